// The "--lv1-live" diagnostic, run as the built program against real windows on an X server of
// this test process's own.
#include "support/Lv1FrameRenderer.h"
#include "support/Lv1TestWindow.h"
#include "support/MessagePump.h"
#include "support/OwnXDisplay.h"
#include "support/ProgramRunner.h"
#include "support/SessionDatabase.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
    using testsupport::Lv1Look;

    const int runTimeoutMs = 60000;

    // Unlike a fixed scale, the text scale grows as the picture gets lower, down to a height of
    // 720. At 720 it is 1.6 * 800 / 720, about 1.78, and at 600 it is the same because max holds
    // the divisor at 720.
    juce::Image lv1Image (int width, int height, const std::function<void (Lv1Look&)>& draw)
    {
        Lv1Look look;
        look.width = width;
        look.height = height;
        look.fontName = "Liberation Sans";
        look.textScale = 1.6f * 800.0f / (float) std::max (height, 720);
        // Runs after the defaults are set, so a case can override any of them.
        draw (look);
        return testsupport::renderLv1Image (look);
    }

    // The two lines that open every report. The first code is for the second screen and the second
    // for the capture itself, with its legend printed by the program. Line ends are CR LF already,
    // so expected texts are appended in the same form.
    juce::String captureLines (int secondScreenCode, int code, int width, int height)
    {
        return "segunda pantalla: " + juce::String (secondScreenCode) + "\r\ncaptura: " + juce::String (code)
             + " (0=ok 1=sin ventana 2=minimizada 3=fallo) " + juce::String (width) + "x" + juce::String (height) + "\r\n";
    }

    juce::String readReport (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return "<no report>";
        // Decoded without changing line ends, so CR LF is part of what is compared.
        return juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());
    }

    // Each test process has its own X server, LV1 session folder, temporary folder and home.
    struct LiveDiagnosticProgramTests : ::testing::Test
    {
        static void SetUpTestSuite()
        {
            // Runs once, before the first test, so all tests of the suite share one display. A
            // negative result means that none was obtained, and the tests could not open their
            // windows.
            ASSERT_GE (testsupport::useOwnXDisplay (190, 199), 0);
        }

        // The process id keeps two test processes running at once in separate folders. The members
        // below are built from root, so it has to stay declared first.
        juce::File root = juce::File ("/tmp").getChildFile ("tembra-live-diagnostic-" + juce::String (::getpid()));
        // Lies under the folder that runLive passes as PUBLIC, which is how the program gets to
        // this session and not to a real one.
        juce::File sessionFile = root.getChildFile ("public/Waves Audio/eMotion/Sessions/CurrentLV1.dat");
        juce::File temp = root.getChildFile ("tmp");
        juce::File png = root.getChildFile ("capture.png");
        juce::File report = root.getChildFile ("report.txt");

        void SetUp() override
        {
            // A test process that was cut short may have left a folder behind, and its process id
            // can come up again.
            root.deleteRecursively();
            // Only the folder is made. A test that wants session names writes the file itself, and
            // without it the session counts as missing.
            ASSERT_TRUE (sessionFile.getParentDirectory().createDirectory());
            ASSERT_TRUE (temp.createDirectory());
        }

        void TearDown() override { root.deleteRecursively(); }

        // Runs the diagnostic while this process keeps serving its windows.
        testsupport::ProgramResult runLive (const juce::File& pngArgument, const juce::File& tessdata = {})
        {
            // A test may call this more than once; without the deletion, a run that wrote nothing
            // would be judged by the report before it.
            report.deleteFile();
            std::map<std::string, std::string> environment {
                { "OMP_THREAD_LIMIT", "1" },
                { "PUBLIC", root.getChildFile ("public").getFullPathName().toStdString() },
                { "TMPDIR", temp.getFullPathName().toStdString() },
                { "HOME", root.getFullPathName().toStdString() } };
            // A default juce::File means that the normal recognizer data is used.
            if (tessdata != juce::File())
                environment["TESSDATA_PREFIX"] = tessdata.getFullPathName().toStdString();

            // An empty juce::File has an empty path, so it reaches the program as an empty
            // argument in the capture's place.
            testsupport::RunningProgram program (testsupport::tembraProgram(),
                                                 { "--lv1-live", pngArgument.getFullPathName(), report.getFullPathName() },
                                                 environment);
            // The windows belong to this process and are served by its message loop. Blocking in
            // wait instead would leave them unserved while the program tries to capture them.
            testsupport::pumpUntil ([&] { return program.hasFinished(); }, runTimeoutMs);
            // The waiting was done above, so this only collects the result and adds no time.
            return program.wait (0);
        }
    };

    TEST_F (LiveDiagnosticProgramTests, WithoutLv1TheReportStopsAfterTheCapture)
    {
        // No window is open here, so both codes are 1 and the size is 0x0. Neither a reading nor a
        // picture file may follow.
        const auto r = runLive (png);
        EXPECT_EQ (r.exitCode, 0) << r.output;
        EXPECT_EQ (readReport (report), captureLines (1, 1, 0, 0));
        EXPECT_FALSE (png.exists());
    }

    TEST_F (LiveDiagnosticProgramTests, MainWindowIsReadWithTheSessionNamesAndSaved)
    {
        // Session channels count from 0 and reported ones from 1, so "Snare" at 2 is expected as
        // channel 3. Only two names are stored, and the report counts those two.
        testsupport::writeSessionDatabase (sessionFile, { { 0, "Kick" }, { 2, "Snare" } });
        const auto image = lv1Image (1280, 720, [] (Lv1Look& l) { l.boxName = "Snare"; });
        // The window lives until the end of the test, so it stays open for the whole run.
        testsupport::Lv1TestWindow window ("eMotion LV1 - Tembra test", image, 40, 30);

        // A file in the way is replaced.
        png.replaceWithText ("an old capture");

        const auto r = runLive (png);
        EXPECT_EQ (r.exitCode, 0) << r.output;
        EXPECT_EQ (readReport (report),
                   captureLines (1, 0, 1280, 720)
                   + "nombres de la sesion: 2 \r\n"
                     "A: 'Snare'\r\n"
                     "RESULTADO: canal 3 via 'nombre en la barra superior' texto 'Snare'\r\n") << r.output;

        // The capture holds what the window shows, opaque.
        const auto saved = juce::PNGImageFormat::loadFrom (png);
        // ASSERT, because the pixel loop below makes sense only with a valid picture of the right
        // size.
        ASSERT_TRUE (saved.isValid());
        ASSERT_EQ (saved.getWidth(), 1280);
        ASSERT_EQ (saved.getHeight(), 720);
        EXPECT_FALSE (saved.hasAlphaChannel());
        int differing = 0;
        // Every seventh pixel in both directions gives 183 x 103 samples, enough to catch shifted
        // or wrong colours. Counting them yields one failure message instead of thousands.
        for (int y = 0; y < 720; y += 7)
            for (int x = 0; x < 1280; x += 7)
                if (saved.getPixelAt (x, y).getARGB() != image.getPixelAt (x, y).getARGB())
                    ++differing;
        EXPECT_EQ (differing, 0);

        // The session was copied into the diagnostic's own private work folder, not the watcher's.
        EXPECT_TRUE (temp.getChildFile ("Tembra_LV1_test/CurrentLV1.dat").existsAsFile());
        EXPECT_FALSE (temp.getChildFile ("Tembra_LV1").exists());
    }

    TEST_F (LiveDiagnosticProgramTests, WithoutASessionTheReportSaysWhyAndStillReadsNumbers)
    {
        // The line carries its own channel number, so 12 can be found without any session names.
        const auto image = lv1Image (1280, 720, [] (Lv1Look& l) { l.channelViewLine = "Channel 12: Kick"; });
        testsupport::Lv1TestWindow window ("eMotion LV1", image, 0, 0);

        // Something other than a file at the capture's path is left alone.
        png.createDirectory();

        const auto r = runLive (png);
        EXPECT_EQ (r.exitCode, 0) << r.output;
        EXPECT_EQ (readReport (report),
                   captureLines (1, 0, 1280, 720)
                   + "nombres de la sesion: 0 No se pudo abrir la copia de la sesion de la LV1.\r\n"
                     "C: 'Channel 12: Kick'\r\n"
                     "RESULTADO: canal 12 via 'vista Channel' texto 'Channel 12: Kick'\r\n") << r.output;
        EXPECT_TRUE (png.isDirectory());

        // An empty capture path writes no capture, and the report is the same.
        const auto again = runLive (juce::File());
        EXPECT_EQ (again.exitCode, 0) << again.output;
        // Only the opening lines are compared; they show that the capture itself still worked.
        EXPECT_TRUE (readReport (report).startsWith (captureLines (1, 0, 1280, 720))) << readReport (report);
        // capture.png still exists as a folder, so only plain files are counted.
        EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, "*.png"), 0);

        // Without recognizer data the reading goes on without text.
        const auto tessdata = root.getChildFile ("tessdata");
        ASSERT_TRUE (tessdata.createDirectory());
        // The picture still shows its channel line, but nothing can be read from it. The reading
        // therefore passes on to the columns, finds none highlighted and ends with channel 0,
        // where the image diagnostic stops with one line instead.
        const auto blind = runLive (juce::File(), tessdata);
        EXPECT_EQ (blind.exitCode, 0) << blind.output;
        EXPECT_EQ (readReport (report),
                   captureLines (1, 0, 1280, 720)
                   + "nombres de la sesion: 0 No se pudo abrir la copia de la sesion de la LV1.\r\n"
                     "B: no hay una columna resaltada clara\r\n"
                     "RESULTADO: canal 0 via '' texto ''\r\n") << blind.output;
    }

    TEST_F (LiveDiagnosticProgramTests, SecondScreenIsReadBeforeTheMainWindow)
    {
        // The two windows differ in size and in channel, so the report and the saved picture both
        // tell which one was used.
        const auto main = lv1Image (1280, 720, [] (Lv1Look& l) { l.channelViewLine = "Channel 3: Snare"; });
        const auto second = lv1Image (1024, 600, [] (Lv1Look& l) { l.channelViewLine = "Channel 21: Bass"; });
        testsupport::Lv1TestWindow mainWindow ("eMotion LV1 - Tembra test", main, 0, 0);
        // Placed over the lower right part of the main window, which reaches to 1280 x 720, so the
        // two overlap on the display.
        testsupport::Lv1TestWindow secondWindow ("Second screen", second, 860, 440);

        const auto r = runLive (png);
        EXPECT_EQ (r.exitCode, 0) << r.output;
        // The first code is now 0, and the main window's channel 3 appears nowhere.
        EXPECT_EQ (readReport (report),
                   captureLines (0, 0, 1024, 600)
                   + "nombres de la sesion: 0 No se pudo abrir la copia de la sesion de la LV1.\r\n"
                     "C: 'Channel 21: Bass'\r\n"
                     "RESULTADO: canal 21 via 'vista Channel' texto 'Channel 21: Bass'\r\n") << r.output;

        const auto saved = juce::PNGImageFormat::loadFrom (png);
        // The saved picture must come from the same window as the report.
        EXPECT_EQ (saved.getWidth(), 1024);
        EXPECT_EQ (saved.getHeight(), 600);
    }
}
