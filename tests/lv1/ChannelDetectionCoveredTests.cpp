// Screen-copied frames whose areas lie under other windows of a real X display.
#include "DetectionDesktop.h"
#include "Language.h"
#include "Lv1SelectionWatcher.h"
#include "support/Lv1FrameRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    using Names = std::vector<Lv1SelectionWatcher::Candidate>;
    using testsupport::Lv1Look;

    // "Guitar" is absent, so a case can have text that is read but matches nothing. The numbers 3
    // and 10 differ from the 12 and 9 drawn as numbers in the cases, so the channel found tells
    // which area it came from.
    const Names session { { 3, "Snare" }, { 10, "Vox 2" } };

    struct Cover { double x, y, width, height; };   // in parts of the LV1 window

    // One picture, the windows laid over it and the outcome expected. Channel 0 goes with an empty
    // method and a message in both languages; a found channel goes with a method and empty
    // messages.
    struct CoveredCase
    {
        const char* what;
        std::function<void (Lv1Look&)> draw;
        std::vector<Cover> covers;
        int channel;
        const char* method;
        const char* spanish;
        const char* english;
        // A function of the look rather than a fixed string, because the column line holds pixel
        // positions that depend on the look's size.
        std::function<juce::String (const Lv1Look&)> reading;
    };

    juce::String columnLine (const Lv1Look& look)
    {
        // The column is reported with two pixels of margin on both sides of the drawn strip: a
        // strip at 400, 50 wide, gives x=398 and ancho=54.
        return "B: columna x=" + juce::String (testsupport::stripLeft (look, look.highlighted) - 2)
             + " ancho=" + juce::String (testsupport::stripWidth (look) + 4) + "\n";
    }

    // Covers over the highlighted strip (index 4 of a 1600 x 900 look): its foot, and the middle
    // of its name area.
    Cover overColumn (double y, double height)
    {
        // Only the width is set, and it has to equal W in the test below, because the test
        // multiplies the fractions by W to get pixels again.
        Lv1Look look;
        look.width = 1600;
        // The cover reaches 10 pixels past both edges of the strip, hence the 20 added to the
        // width. The strip index is fixed at 4, so a case using these covers must highlight strip
        // 4.
        return { (testsupport::stripLeft (look, 4) - 10) / 1600.0, y, (testsupport::stripWidth (look) + 20) / 1600.0, height };
    }

    const Cover overBox { 0.02, 0.0, 0.05, 0.05 };
    const Cover overChannelView { 0.0, 0.94, 0.17, 0.06 };
    // On the 900 pixel high window the foot cover takes y 810 to 900 and the name cover y 360 to
    // 540, so either can be hidden while the other stays readable.
    const Cover overFoot = overColumn (0.9, 0.1);
    const Cover overNames = overColumn (0.4, 0.2);

    TEST (ChannelDetectionCoveredTests, CoveredAreasDecideWhatIsReadAndSaid)
    {
        // Static: the capture layer's connection of this thread closes at thread exit, which
        // comes before static destruction, so the server outlives it.
        static DetectionDesktop desktop (170, 179, 1920, 1080);
        ASSERT_TRUE (desktop.isReady());
        setenv ("DISPLAY", desktop.name().toRawUTF8(), 1);   // the capture layer connects on first use

        auto ocr = lv1screen::createOcr();
        ASSERT_TRUE (lv1screen::isOcrAvailable (*ocr));
        // The language is global to the process and the loop below changes it. No fatal assertion
        // follows the first change, so the restore at the end is reached even when an expectation
        // fails.
        const int savedLanguage = useEnglish.load();

        const char* boxCoveredEs = "La casilla del canal (arriba a la izquierda de LV1) está tapada por otra ventana.";
        const char* boxCoveredEn = "The channel box (top-left of LV1) is covered by another window.";
        const char* couldNotReadEs = "No pude leer el canal en la columna seleccionada.";
        const char* couldNotReadEn = "I could not read the channel in the selected column.";

        // The readings show the order in which areas are tried: Channel view, then box (A), then
        // column (B), with the foot before the name. A covered Channel view, foot or name leaves
        // no line of its own; a covered box does, and so does a column whose foot and name are
        // both hidden. A covered box is blamed only when the column gives no channel: with "Vox 2"
        // in the column the answer is 10 and there is no message.
        const std::vector<CoveredCase> cases {
            { "covered Channel view is skipped in silence",
              [] (Lv1Look& l) { l.channelViewLine = "Channel 12: Snare"; l.boxName = "Snare"; },
              { overChannelView }, 3, "nombre en la barra superior", "", "",
              [] (const Lv1Look&) { return juce::String ("A: 'Snare'\n"); } },
            { "covered box, column read but unknown: the box is blamed",
              [] (Lv1Look& l) { l.boxName = "Snare"; l.highlighted = 4; l.columnName = "Guitar"; },
              { overBox }, 0, "", boxCoveredEs, boxCoveredEn,
              [] (const Lv1Look& l) { return "A: la casilla esta tapada por otra ventana\n" + columnLine (l) + "B: 'Guitar'\n"; } },
            { "covered box, no column: the box is blamed",
              [] (Lv1Look& l) { l.boxName = "Snare"; },
              { overBox }, 0, "", boxCoveredEs, boxCoveredEn,
              [] (const Lv1Look&) { return juce::String ("A: la casilla esta tapada por otra ventana\nB: no hay una columna resaltada clara\n"); } },
            { "covered box, the column still names the channel",
              [] (Lv1Look& l) { l.highlighted = 4; l.columnName = "Vox 2"; },
              { overBox }, 10, "nombre en la columna", "", "",
              [] (const Lv1Look& l) { return "A: la casilla esta tapada por otra ventana\n" + columnLine (l) + "B: 'Vox 2'\n"; } },
            { "covered foot is skipped, the name is read",
              [] (Lv1Look& l) { l.highlighted = 4; l.columnName = "Vox 2"; l.columnNumber = "9"; },
              { overFoot }, 10, "nombre en la columna", "", "",
              [] (const Lv1Look& l) { return columnLine (l) + "B: 'Vox 2'\n"; } },
            { "covered foot, unreadable name",
              [] (Lv1Look& l) { l.highlighted = 4; l.columnName = "Guitar"; l.columnNumber = "9"; },
              { overFoot }, 0, "", couldNotReadEs, couldNotReadEn,
              [] (const Lv1Look& l) { return columnLine (l) + "B: 'Guitar'\n"; } },
            { "covered names, foot read without a number",
              [] (Lv1Look& l) { l.highlighted = 4; l.columnName = "Vox 2"; l.columnNumber = "1234"; },
              { overNames }, 0, "", couldNotReadEs, couldNotReadEn,
              [] (const Lv1Look& l) { return columnLine (l) + "B pie: '1234'\n"; } },
            { "covered foot and names",
              [] (Lv1Look& l) { l.highlighted = 4; l.columnName = "Vox 2"; l.columnNumber = "9"; },
              { overFoot, overNames }, 0, "",
              "La columna del canal seleccionado está tapada por otra ventana.",
              "The selected channel column is covered by another window.",
              [] (const Lv1Look& l) { return columnLine (l) + "B: la columna esta tapada por otra ventana\n"; } },
        };

        // The "LV1" window, off the screen's origin so positions are really added up.
        const int left = 200, top = 100, W = 1600, H = 900;
        // This window only supplies position and stacking on the display; the picture that is read
        // comes from the renderer. It stays open for the whole loop, beneath the covers of the
        // case in hand.
        const auto lv1 = desktop.addWindow (left, top, W, H);
        ASSERT_NE (lv1, 0u);

        for (const auto& c : cases)
        {
            Lv1Look look;
            look.width = W;
            look.height = H;
            look.fontName = "Liberation Sans";
            c.draw (look);

            // The rendered pixels still hold the text under a cover, so an area counts as hidden
            // only through the window stacking. That needs fromScreen set, and the handle and
            // screen position must match the window opened above.
            auto frame = testsupport::renderLv1Frame (look);
            frame.fromScreen = true;
            frame.window = lv1;
            frame.screenX = left;
            frame.screenY = top;

            std::vector<lv1screen::WindowHandle> covers;
            // The fractions become desktop pixels: overBox gives x 200 + 32 = 232, y 100, 80 wide
            // and 45 high. These windows open after LV1's and are raised, so they lie over it.
            for (const auto& cover : c.covers)
                covers.push_back (desktop.addWindow (left + (int) (cover.x * W), top + (int) (cover.y * H),
                                                     (int) (cover.width * W), (int) (cover.height * H)));

            for (int english : { 0, 1 })
            {
                useEnglish = english;
                juce::String reading;
                const auto d = Lv1SelectionWatcher::detectChannel (frame, *ocr, session, reading);

                EXPECT_EQ (d.channel, c.channel) << c.what << "\n" << reading;
                EXPECT_EQ (d.method, c.method) << c.what;
                // The expected messages hold accented letters, so their bytes must be decoded as
                // UTF-8. The reading is the same in both languages and is written without accents.
                EXPECT_EQ (d.message, juce::String::fromUTF8 (english == 1 ? c.english : c.spanish)) << c.what;
                EXPECT_EQ (reading, c.reading (look)) << c.what;
            }

            // A frame the window drew itself is never covered: every area is read.
            if (c.covers.front().y == overChannelView.y)
            {
                // The cover is still open here, so the flag alone moves the answer from 3 (the
                // box's "Snare") to 12 (the Channel view's number), which needs no entry in the
                // session names.
                frame.fromScreen = false;
                juce::String reading;
                const auto d = Lv1SelectionWatcher::detectChannel (frame, *ocr, session, reading);
                EXPECT_EQ (d.channel, 12) << reading;
                EXPECT_EQ (d.method, "vista Channel");
            }

            // Covers must go before the next case, or they would hide areas that it expects to be
            // read.
            for (auto window : covers)
                desktop.removeWindow (window);
        }

        useEnglish = savedLanguage;
    }
}
