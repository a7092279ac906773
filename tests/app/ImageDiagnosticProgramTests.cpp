// The "--lv1-test" diagnostic, run as the built program on pictures drawn here.
#include "support/Lv1FrameRenderer.h"
#include "support/ProgramRunner.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace
{
    using testsupport::Lv1Look;

    // Milliseconds allowed for each wait on a program. checkRuns gives every run the full time
    // again, so it does not bound a whole test.
    const int runTimeoutMs = 60000;

    // A folder of the test's own, removed afterwards.
    struct TempFolder
    {
        // The Uuid keeps tests that run at the same time out of each other's files. Each test
        // declares its TempFolder first, so it is destroyed last, after the program objects that
        // use files inside it.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tembra-image-diagnostic-" + juce::Uuid().toString());
        TempFolder()  { folder.createDirectory(); }
        ~TempFolder() { folder.deleteRecursively(); }
    };

    // The environment every run gets: one recognizer thread, a temporary folder of the test's.
    std::map<std::string, std::string> runEnvironment (const juce::File& folder)
    {
        // The runs of a table overlap, so each is held to one OpenMP thread to keep them from
        // crowding each other. HOME and TMPDIR point into the test's folder, which keeps the
        // user's own home out of the result.
        return { { "OMP_THREAD_LIMIT", "1" },
                 { "TMPDIR", folder.getFullPathName().toStdString() },
                 { "HOME", folder.getFullPathName().toStdString() } };
    }

    // The assertions return from this helper only, not from the test that called it; a picture
    // that could not be written then shows up as a wrong report.
    void writeImage (const juce::Image& image, const juce::File& file, juce::ImageFileFormat& format)
    {
        file.getParentDirectory().createDirectory();
        // A FileOutputStream on an existing file appends to it, so an old picture has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (format.writeImageToStream (image, out));
    }

    void writePng (const juce::Image& image, const juce::File& file)
    {
        juce::PNGImageFormat png;
        writeImage (image, file, png);
    }

    // The common starting point: a test changes only the fields it is about, and everything else
    // in the picture stays the same from case to case.
    Lv1Look look1280()
    {
        Lv1Look look;
        look.width = 1280;
        look.height = 720;
        look.fontName = "Liberation Sans";
        look.textScale = 1.1f;
        return look;
    }

    // The program is expected to report the column two pixels wider on each side than the strip
    // was drawn. A strip starting at 100 and 60 wide gives "x=98 ancho=64".
    juce::String columnLine (const Lv1Look& look)
    {
        return "B: columna x=" + juce::String (testsupport::stripLeft (look, look.highlighted) - 2)
             + " ancho=" + juce::String (testsupport::stripWidth (look) + 4) + "\n";
    }

    juce::String imageLine (const Lv1Look& look)
    {
        return "Imagen " + juce::String (look.width) + "x" + juce::String (look.height) + "\n";
    }

    // When no channel is found the arguments are 0 and two empty texts, and the line still
    // appears, as "RESULTADO: canal 0 via '' texto ''".
    juce::String result (int channel, const char* method, const char* text)
    {
        return "RESULTADO: canal " + juce::String (channel) + " via '" + method + "' texto '" + text + "'\n";
    }

    // The report file as the program wrote it: every line end must be CR LF.
    juce::String crlf (const juce::String& text)
    {
        // Expected texts are built with a bare "\n" and converted once, as a whole; converting
        // twice would double the CR. The one-line failure reports have no line end and do not pass
        // through here.
        return text.replace ("\n", "\r\n");
    }

    juce::StringArray args (std::initializer_list<juce::String> list)
    {
        juce::StringArray result;
        for (const auto& a : list)
            result.add (a);
        return result;
    }

    juce::String readReport (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        // A report that was never written reads as this marker, so a failed comparison tells it
        // apart from an empty report.
        if (! file.loadFileAsData (bytes))
            return "<no report>";
        return juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());
    }

    // One program run of a table: started at once, waited for later, so the runs overlap.
    struct ProgramCase
    {
        juce::String what;
        juce::File report;
        juce::String expected;
        // Held by pointer so that a case can be moved into the vector while its program is already
        // running.
        std::unique_ptr<testsupport::RunningProgram> program;
    };

    // Waits in starting order. The checks are EXPECT, not ASSERT, so one failed run does not hide
    // the results of those after it, and each failure prints the case and the program's own
    // output.
    void checkRuns (std::vector<ProgramCase>& runs)
    {
        for (auto& run : runs)
        {
            // The report may be read only after this wait, since the program writes it while it
            // runs. Exit code 0 is expected even where the report says that the picture could not
            // be opened.
            const auto r = run.program->wait (runTimeoutMs);
            EXPECT_EQ (r.exitCode, 0) << run.what << "\n" << r.output;
            EXPECT_EQ (readReport (run.report), run.expected) << run.what << "\n" << r.output;
        }
    }

    //==============================================================================
    struct DrawnCase
    {
        const char* what;
        // Applied to a fresh look1280() before the picture is rendered and before the expected
        // text is built.
        std::function<void (Lv1Look&)> draw;
        const char* names;      // nullptr: no names argument at all
        // A function rather than a fixed text, because the column line depends on the finished
        // look; it covers the lines between the picture's size and the result.
        std::function<juce::String (const Lv1Look&)> reading;
        int channel;
        const char* method;
        const char* text;
    };

    // The names on the command line; the empty piece keeps its place, so 'Vox 2' is channel 4.
    const char* const names = "Kick, Snare,,Vox 2";

    // Together the cases fix the order in which places are read: the Channel view (C), the box
    // (A), then the column (B), its foot before its name. A place that yields a channel ends the
    // reading, so later places leave no line even when something is drawn there, as "Snare" is in
    // the first case.
    TEST (ImageDiagnosticProgramTests, ReportsWhatEachPlaceOfThePictureGave)
    {
        // Some expectations are easy to misread. "Channel 130: Kick" gives channel 1, by the name
        // Kick and not by its number. A foot of "07" is quoted as read but counts as channel 7.
        // "Vox 2" is channel 4 because of its place in the list, not because of the 2 in it. "Kik"
        // matches no name, so reading goes on to the column.
        const std::vector<DrawnCase> cases {
            { "Channel view number",
              [] (Lv1Look& l) { l.channelViewLine = "Channel 12: Kick"; l.boxName = "Snare"; }, names,
              [] (const Lv1Look&) { return juce::String ("C: 'Channel 12: Kick'\n"); },
              12, "vista Channel", "Channel 12: Kick" },
            { "Channel view name",
              [] (Lv1Look& l) { l.channelViewLine = "Channel 130: Kick"; }, names,
              [] (const Lv1Look&) { return juce::String ("C: 'Channel 130: Kick'\n"); },
              1, "nombre en la vista Channel", "Channel 130: Kick" },
            { "channel box",
              [] (Lv1Look& l) { l.boxName = "Snare"; }, names,
              [] (const Lv1Look&) { return juce::String ("A: 'Snare'\n"); },
              2, "nombre en la barra superior", "Snare" },
            { "column foot",
              [] (Lv1Look& l) { l.boxName = "Kik"; l.highlighted = 3; l.columnName = "Guitar"; l.columnNumber = "07"; }, names,
              [] (const Lv1Look& l) { return "A: 'Kik'\n" + columnLine (l) + "B pie: '07'\n"; },
              7, "numero al pie de la columna", "07" },
            { "column name after an empty name",
              [] (Lv1Look& l) { l.highlighted = 2; l.columnName = "Vox 2"; }, names,
              [] (const Lv1Look& l) { return columnLine (l) + "B: 'Vox 2'\n"; },
              4, "nombre en la columna", "Vox 2" },
            { "column foot without a names argument",
              [] (Lv1Look& l) { l.highlighted = 6; l.columnNumber = "7"; }, nullptr,
              [] (const Lv1Look& l) { return columnLine (l) + "B pie: '7'\n"; },
              7, "numero al pie de la columna", "7" },
            { "no highlighted column",
              [] (Lv1Look&) {}, names,
              [] (const Lv1Look&) { return juce::String ("B: no hay una columna resaltada clara\n"); },
              0, "", "" },
            { "two grey columns",
              [] (Lv1Look& l) { l.highlighted = 2; l.columnNumber = "3"; l.alsoGrey = { 7 }; }, names,
              [] (const Lv1Look&) { return juce::String ("B: no hay una columna resaltada clara\n"); },
              0, "", "" },
            { "column name that matches nothing",
              [] (Lv1Look& l) { l.boxName = "Kik"; l.highlighted = 5; l.columnName = "Guitar"; }, names,
              [] (const Lv1Look& l) { return "A: 'Kik'\n" + columnLine (l) + "B: 'Guitar'\n"; },
              0, "", "" },
        };

        TempFolder temp;
        std::vector<ProgramCase> runs;

        for (size_t i = 0; i < cases.size(); ++i)
        {
            const auto& c = cases[i];
            auto look = look1280();
            // Has to come before both the rendering and the expected text, which must describe the
            // same look.
            c.draw (look);

            const auto image = temp.folder.getChildFile ("case" + juce::String ((int) i) + ".png");
            writePng (testsupport::renderLv1Image (look), image);

            ProgramCase run;
            run.what = c.what;
            run.report = temp.folder.getChildFile ("report" + juce::String ((int) i) + ".txt");
            // For the "channel box" case this is three lines, each ending in CR LF: "Imagen
            // 1280x720", "A: 'Snare'" and "RESULTADO: canal 2 via 'nombre en la barra superior'
            // texto 'Snare'".
            run.expected = crlf (imageLine (look) + c.reading (look) + result (c.channel, c.method, c.text));

            auto arguments = args ({ "--lv1-test", image.getFullPathName(), run.report.getFullPathName() });
            // A null leaves the argument out altogether, which is a different command line from
            // one with an empty list of names.
            if (c.names != nullptr)
                arguments.add (c.names);

            // The program is started here, so its picture must already be complete on disk.
            run.program = std::make_unique<testsupport::RunningProgram> (testsupport::tembraProgram(), arguments,
                                                                         runEnvironment (temp.folder));
            runs.push_back (std::move (run));
        }

        // Waiting begins only once every program has been started; waiting inside the loop would
        // run them one after another.
        checkRuns (runs);
    }

    //==============================================================================
    TEST (ImageDiagnosticProgramTests, ReadsEveryImageFormatByItsColours)
    {
        TempFolder temp;
        std::vector<ProgramCase> runs;

        // One picture is written in three forms, and all three must give the very same report, so
        // a difference can only come from how a format is read.
        auto look = look1280();
        look.highlighted = 4;
        look.columnNumber = "9";
        const auto picture = testsupport::renderLv1Image (look);
        const auto expected = crlf (imageLine (look) + columnLine (look) + "B pie: '9'\n"
                                    + result (9, "numero al pie de la columna", "9"));

        // Half transparent: read by its unpremultiplied colours, so the grey column stays grey.
        auto faded = picture.createCopy();
        // Done on a copy because juce::Image handles share their pixels, and picture itself would
        // fade otherwise. JUCE keeps such pixels premultiplied: a grey of 100 is held as about 50
        // after this.
        faded.multiplyAllAlphas (0.5f);

        const auto jpeg = temp.folder.getChildFile ("shot.jpg");
        juce::JPEGImageFormat jpegFormat;
        // JPEG loses detail; a high quality keeps the digit and the grey column close enough to
        // the original to expect the same report.
        jpegFormat.setQuality (0.95f);
        writeImage (picture.convertedToFormat (juce::Image::RGB), jpeg, jpegFormat);

        const auto fadedPng = temp.folder.getChildFile ("faded.png");
        writePng (faded, fadedPng);

        const auto rgbPng = temp.folder.getChildFile ("rgb.png");
        writePng (picture.convertedToFormat (juce::Image::RGB), rgbPng);

        for (const auto& file : { jpeg, fadedPng, rgbPng })
        {
            // The program is left empty at first because its arguments need run.report, which
            // exists only once the case does. Report names keep the picture's extension, as in
            // "faded.png.txt".
            ProgramCase run { file.getFileName(), temp.folder.getChildFile (file.getFileName() + ".txt"), expected, {} };
            run.program = std::make_unique<testsupport::RunningProgram> (
                testsupport::tembraProgram(),
                args ({ "--lv1-test", file.getFullPathName(), run.report.getFullPathName(), names }),
                runEnvironment (temp.folder));
            runs.push_back (std::move (run));
        }

        // A picture too small for the column finder.
        const auto small = temp.folder.getChildFile ("small.png");
        // The last argument leaves the new pixels uncleared, so the fill on the next line is what
        // gives them a defined colour.
        juce::Image tiny (juce::Image::RGB, 150, 100, false);
        tiny.clear (tiny.getBounds(), juce::Colour (0xff1c1d21));
        writePng (tiny, small);
        {
            // A small picture is not an error: the report has the same lines as a full-size
            // picture without a highlighted column.
            ProgramCase run { "150 x 100", temp.folder.getChildFile ("small.txt"),
                      crlf ("Imagen 150x100\nB: no hay una columna resaltada clara\n" + result (0, "", "")), {} };
            run.program = std::make_unique<testsupport::RunningProgram> (
                testsupport::tembraProgram(),
                args ({ "--lv1-test", small.getFullPathName(), run.report.getFullPathName(), names }),
                runEnvironment (temp.folder));
            runs.push_back (std::move (run));
        }

        checkRuns (runs);
    }

    //==============================================================================
    // A PNG whose header claims a picture far too large to hold; no pixel data follows.
    void writeGiantPngHeader (const juce::File& file)
    {
        // At a million by a million there are 10^12 pixels, so even one byte for each would take a
        // terabyte. The file itself stays tiny, and the refusal has to come from the header alone.
        const unsigned char bytes[] = {
            0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
            0, 0, 0, 13, 'I', 'H', 'D', 'R',
            0x00, 0x0f, 0x42, 0x40,    // width 1 000 000
            0x00, 0x0f, 0x42, 0x40,    // height 1 000 000
            8, 6, 0, 0, 0,
            0, 0, 0, 0,                // CRC (not checked before the size)
        };
        file.replaceWithData (bytes, sizeof (bytes));
    }

    // Each case expects a single line without a line end, and checkRuns still demands exit code 0,
    // so a picture that cannot be read counts as a normal end.
    TEST (ImageDiagnosticProgramTests, OneLineReportsForWhatCannotBeRead)
    {
        TempFolder temp;
        std::vector<ProgramCase> runs;

        const auto missing = temp.folder.getChildFile ("missing.png");
        const auto giant = temp.folder.getChildFile ("giant.png");
        writeGiantPngHeader (giant);
        // The name says PNG but the content is plain text, so the file has to be refused for what
        // it holds.
        const auto notAnImage = temp.folder.getChildFile ("notes.png");
        notAnImage.replaceWithText ("not a picture");

        // This picture is readable and has a name in its box, so the only thing that can stop the
        // last case is the recognizer's missing data.
        auto look = look1280();
        look.boxName = "Snare";
        const auto good = temp.folder.getChildFile ("good.png");
        writePng (testsupport::renderLv1Image (look), good);

        const auto emptyTessdata = temp.folder.getChildFile ("tessdata");
        emptyTessdata.createDirectory();

        struct Case { const char* what; juce::File image; juce::String expected; bool withoutRecognizer; };
        const Case cases[] = {
            { "missing image", missing, "No se pudo abrir la imagen " + missing.getFullPathName(), false },
            { "image too large to hold", giant, "No se pudo abrir la imagen " + giant.getFullPathName(), false },
            { "no image at all", notAnImage, "No se pudo abrir la imagen " + notAnImage.getFullPathName(), false },
            { "no recognizer data", good, "OCR no disponible", true },
        };

        for (const auto& c : cases)
        {
            // Copied for each case, so the setting made for the case without a recognizer does not
            // reach the others.
            auto env = runEnvironment (temp.folder);
            // Tesseract looks for its language data where TESSDATA_PREFIX points; an existing but
            // empty folder leaves it none to load.
            if (c.withoutRecognizer)
                env["TESSDATA_PREFIX"] = emptyTessdata.getFullPathName().toStdString();

            // The report is named after the case with its spaces replaced, as in
            // "missing_image.txt", so the names must differ between cases.
            ProgramCase run { c.what, temp.folder.getChildFile (juce::String (c.what).replaceCharacter (' ', '_') + ".txt"),
                      c.expected, {} };
            run.program = std::make_unique<testsupport::RunningProgram> (
                testsupport::tembraProgram(),
                args ({ "--lv1-test", c.image.getFullPathName(), run.report.getFullPathName(), names }),
                env);
            runs.push_back (std::move (run));
        }

        checkRuns (runs);
    }

    //==============================================================================
    // Cut and damaged PNG, JPEG and GIF files: the one-line report and a normal end, never a
    // crash; what can still be read (a JPEG cut inside its image data) gives its usual report.
    TEST (ImageDiagnosticProgramTests, DamagedPicturesGiveTheOneLineReport)
    {
        TempFolder temp;
        std::vector<ProgramCase> runs;
        const auto cases = testsupport::damagedPictures();

        for (size_t i = 0; i < cases.size(); ++i)
        {
            const auto& c = cases[i];
            // The extension is the first word of the description in lower case, so one that begins
            // with "GIF " gives a name ending in ".gif". The index keeps pictures of the same
            // format apart.
            const auto image = temp.folder.getChildFile ("damaged" + juce::String ((int) i) + "."
                                                         + juce::String (c.what.substr (0, c.what.find (' '))).toLowerCase());
            // This assertion stands in the test body, so a picture that cannot be written ends the
            // whole test, unlike one inside writeImage.
            ASSERT_TRUE (testsupport::writeFile (image, c.bytes));

            // Pictures this small hold no column to find.
            const auto expected = c.readable
                ? crlf ("Imagen " + juce::String (c.width) + "x" + juce::String (c.height) + "\n"
                        + "B: no hay una columna resaltada clara\n" + result (0, "", ""))
                : "No se pudo abrir la imagen " + image.getFullPathName();

            ProgramCase run { c.what, temp.folder.getChildFile ("damaged" + juce::String ((int) i) + ".txt"), expected, {} };
            run.program = std::make_unique<testsupport::RunningProgram> (
                testsupport::tembraProgram(),
                args ({ "--lv1-test", image.getFullPathName(), run.report.getFullPathName(), names }),
                runEnvironment (temp.folder));
            runs.push_back (std::move (run));
        }

        // A crash shows up here as an exit code other than 0, or as a report that was never
        // written.
        checkRuns (runs);
    }

    //==============================================================================
    TEST (ImageDiagnosticProgramTests, PathsComeFromTheWorkingDirectory)
    {
        TempFolder temp;

        auto look = look1280();
        look.boxName = "Snare";
        // The folder "my shots" does not exist yet; writeImage creates it.
        writePng (testsupport::renderLv1Image (look), temp.folder.getChildFile ("my shots/lv1 picture.png"));
        const auto expected = crlf (imageLine (look) + "A: 'Snare'\n" + result (2, "nombre en la barra superior", "Snare"));

        // A path with spaces is one argument; JUCE hands it over in quotes, which are stripped.
        testsupport::RunningProgram program (testsupport::tembraProgram(),
                                             { "--lv1-test", "my shots/lv1 picture.png", "report out.txt", names },
                                             runEnvironment (temp.folder), temp.folder);
        // The run was given temp.folder as its working directory, so the relative report name must
        // lead to a file there, which the check below opens by its full path.
        const auto r = program.wait (runTimeoutMs);
        EXPECT_EQ (r.exitCode, 0) << r.output;
        EXPECT_EQ (readReport (temp.folder.getChildFile ("report out.txt")), expected) << r.output;

        // A missing image is named by its full path, without a line end.
        testsupport::RunningProgram missing (testsupport::tembraProgram(),
                                             { "--lv1-test", "gone.png", "gone.txt" },
                                             runEnvironment (temp.folder), temp.folder);
        EXPECT_EQ (missing.wait (runTimeoutMs).exitCode, 0);
        EXPECT_EQ (readReport (temp.folder.getChildFile ("gone.txt")),
                   "No se pudo abrir la imagen " + temp.folder.getChildFile ("gone.png").getFullPathName());
    }

    //==============================================================================
    TEST (ImageDiagnosticProgramTests, EndsWithoutAWindowOrAReportWhenThereIsNothingToDo)
    {
        TempFolder temp;
        // Kept apart from temp.folder, which serves as HOME and TMPDIR and may receive files for
        // other reasons. The programs start in this inner folder, so a relative "report.txt" would
        // land here and spoil the final count of 0.
        const auto work = temp.folder.getChildFile ("work");
        work.createDirectory();

        struct Case { const char* what; juce::StringArray args; bool normalStart; };
        // The switch counts only as the first argument, in lower case and without quotes; anything
        // else is a normal start. The first two cases are diagnostics that lack a usable report
        // path and must end quietly.
        const Case cases[] = {
            { "switch alone", { "--lv1-test" }, false },
            { "empty report path", { "--lv1-test", "picture.png", "" }, false },
            { "no arguments", {}, true },
            { "switch in capitals", { "--LV1-TEST", "picture.png", "report.txt" }, true },
            { "switch in quotes", { "\"--lv1-test\"", "picture.png", "report.txt" }, true },
            { "switch not first", { "picture.png", "--lv1-test", "report.txt" }, true },
        };

        // Without a display a normal start says so and ends with an error code, where a
        // diagnostic, which needs none, ends normally (the window itself: tests/app/window).
        auto environment = runEnvironment (temp.folder);
        environment["DISPLAY"] = "";

        // These runs have no report to compare, so the plain program objects are kept, in the same
        // order as the cases.
        std::vector<std::unique_ptr<testsupport::RunningProgram>> programs;
        for (const auto& c : cases)
            programs.push_back (std::make_unique<testsupport::RunningProgram> (
                testsupport::tembraProgram(), c.args, environment, work));

        for (size_t i = 0; i < std::size (cases); ++i)
        {
            const auto r = programs[i]->wait (runTimeoutMs);
            EXPECT_EQ (r.exitCode, cases[i].normalStart ? 1 : 0) << cases[i].what << "\n" << r.output;
            // Checked in both directions: a normal start must print the message, and a diagnostic
            // must not. Only its beginning is compared, so the rest of the wording may vary.
            EXPECT_EQ (r.output.startsWith ("Tembra: no "), cases[i].normalStart)
                << cases[i].what << "\n" << r.output;
        }

        // Neither a diagnostic without a report path nor a normal start wrote anything.
        EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}
