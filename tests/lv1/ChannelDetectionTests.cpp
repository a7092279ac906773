/*
 * Draws pictures of LV1's screen, reads them with a real OCR engine through
 * Lv1SelectionWatcher::detectChannel, and checks the channel, the method, the message and the log
 * of what was read. A case starts from a look with one of several sizes and fonts, changes it with
 * its draw function, and has it rendered into a frame. The fixture shares one OCR engine across
 * its tests and puts the global language back after each of them. The parsing and box area tests
 * at the end call their functions directly and need neither picture nor OCR.
 */
#include "Lv1SelectionWatcher.h"
#include "Language.h"
#include "support/Lv1FrameRenderer.h"

#include <gtest/gtest.h>

namespace
{
    using Names = std::vector<Lv1SelectionWatcher::Candidate>;
    using testsupport::Lv1Look;

    // The messages contain letters such as "ñ" and "ó", which juce::String reads properly from
    // plain char text only when told that it is UTF-8.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // "Snare" begins "Snare Top" and "Kick" begins "Kick In", so a match on the first word alone
    // would give the wrong channel. "Kik" and "Guitar" match nothing here.
    const Names session { { 1, "Kick" }, { 3, "Snare" }, { 4, "Snare Top" }, { 5, "Kick In" }, { 10, "Vox 2" } };

    // Sizes, fonts and text heights the cases below cycle through, so each behaviour is read
    // from more than one picture.
    struct Variant { int width, height; const char* font; float scale; };
    const Variant variants[] = {
        { 1920, 1080, "DejaVu Sans",     1.0f },
        { 1280, 720,  "Liberation Sans", 1.1f },
        { 2560, 1440, "DejaVu Sans",     0.9f },
        { 1600, 900,  "Liberation Sans", 1.0f },
        { 1366, 768,  "DejaVu Sans",     1.2f },
    };

    // The index wraps round the five variants, so callers can simply count up: index 7 gives
    // variant 2, the 2560 x 1440 one. Text and highlight keep the look's defaults until the case
    // draws them.
    Lv1Look lookFor (size_t index)
    {
        const auto& v = variants[index % std::size (variants)];
        Lv1Look look;
        look.width = v.width;
        look.height = v.height;
        look.fontName = v.font;
        look.textScale = v.scale;
        return look;
    }

    juce::String describe (const Lv1Look& look)
    {
        return juce::String (look.width) + "x" + juce::String (look.height) + " " + look.fontName + " x" + juce::String (look.textScale);
    }

    juce::String columnLine (const Lv1Look& look)
    {
        // The log gives the column two pixels wider on either side than the drawn strip, hence -2
        // for the left edge and +4 for the width. It needs look.highlighted to be set to the strip
        // that is expected.
        return "B: columna x=" + juce::String (testsupport::stripLeft (look, look.highlighted) - 2)
             + " ancho=" + juce::String (testsupport::stripWidth (look) + 4) + "\n";
    }

    class ChannelDetectionTests : public ::testing::Test
    {
    protected:
        // The suite takes ownership from the smart pointer here and must delete the engine itself
        // in TearDownTestSuite. The tests share this one engine.
        static void SetUpTestSuite() { ocr = lv1screen::createOcr().release(); }
        static void TearDownTestSuite() { delete ocr; ocr = nullptr; }
        // A fatal failure in SetUp keeps the test body from running, so a machine without OCR
        // fails here with a clear cause instead of in the readings.
        void SetUp() override { ASSERT_TRUE (lv1screen::isOcrAvailable (*ocr)); savedLanguage = useEnglish.load(); }
        void TearDown() override { useEnglish = savedLanguage; }

        // Renders the look anew on each call. A test that reads one picture several times renders
        // it once and calls detectChannel itself.
        static Lv1SelectionWatcher::Detection detect (const Lv1Look& look, const Names& names, juce::String& reading)
        {
            return Lv1SelectionWatcher::detectChannel (testsupport::renderLv1Frame (look), *ocr, names, reading);
        }

        static inline lv1screen::Ocr* ocr = nullptr;
        int savedLanguage = 0;
    };

    //==============================================================================
    struct FoundCase
    {
        const char* what;
        std::function<void (Lv1Look&)> draw;
        int channel;
        const char* method;
        // The raw text of the area that decided, not the matched name or number: "07" for channel
        // 7, "Channel 130: Kick" for channel 1.
        const char* text;
        std::function<juce::String (const Lv1Look&)> reading;
    };

    TEST_F (ChannelDetectionTests, EachPlaceNamesTheChannel)
    {
        // Reading stops at the first area that names a channel: with "Channel 12: Kick" the box's
        // "Snare" is never logged, and the answer is 12 although Kick is channel 1. 130 is above
        // 128, so the name after the colon decides and gives 1. "Channels: 4" is logged but yields
        // nothing, while "Chan 12" is not even logged. In the "07" case the box's "Kik" matches no
        // name, so the column is tried, and its foot wins before "Vox 2" is read.
        const std::vector<FoundCase> cases {
            { "Channel view number",
              [] (Lv1Look& l) { l.channelViewLine = "Channel 12: Kick"; l.boxName = "Snare"; },
              12, "vista Channel", "Channel 12: Kick",
              [] (const Lv1Look&) { return juce::String ("C: 'Channel 12: Kick'\n"); } },
            { "Channel view number in capitals",
              [] (Lv1Look& l) { l.channelViewLine = "CHANNEL 12: Kick"; },
              12, "vista Channel", "CHANNEL 12: Kick",
              [] (const Lv1Look&) { return juce::String ("C: 'CHANNEL 12: Kick'\n"); } },
            { "Channel view number out of range, name after ':'",
              [] (Lv1Look& l) { l.channelViewLine = "Channel 130: Kick"; },
              1, "nombre en la vista Channel", "Channel 130: Kick",
              [] (const Lv1Look&) { return juce::String ("C: 'Channel 130: Kick'\n"); } },
            { "Channel view name without ':'",
              [] (Lv1Look& l) { l.channelViewLine = "Channel Kick In"; },
              5, "nombre en la vista Channel", "Channel Kick In",
              [] (const Lv1Look&) { return juce::String ("C: 'Channel Kick In'\n"); } },
            { "'Channels: 4' gives nothing, the box names it",
              [] (Lv1Look& l) { l.channelViewLine = "Channels: 4"; l.boxName = "Snare"; },
              3, "nombre en la barra superior", "Snare",
              [] (const Lv1Look&) { return juce::String ("C: 'Channels: 4'\nA: 'Snare'\n"); } },
            { "'Chan 12' is no Channel line",
              [] (Lv1Look& l) { l.channelViewLine = "Chan 12"; l.boxName = "Snare Top"; },
              4, "nombre en la barra superior", "Snare Top",
              [] (const Lv1Look&) { return juce::String ("A: 'Snare Top'\n"); } },
            { "box dark on light",
              [] (Lv1Look& l) { l.boxName = "Snare Top"; l.boxDarkOnLight = true; },
              4, "nombre en la barra superior", "Snare Top",
              [] (const Lv1Look&) { return juce::String ("A: 'Snare Top'\n"); } },
            { "foot number '07'",
              [] (Lv1Look& l) { l.boxName = "Kik"; l.highlighted = 3; l.columnName = "Vox 2"; l.columnNumber = "07"; },
              7, "numero al pie de la columna", "07",
              [] (const Lv1Look& l) { return "A: 'Kik'\n" + columnLine (l) + "B pie: '07'\n"; } },
            { "foot number '7'",
              [] (Lv1Look& l) { l.highlighted = 6; l.columnNumber = "7"; },
              7, "numero al pie de la columna", "7",
              [] (const Lv1Look& l) { return columnLine (l) + "B pie: '7'\n"; } },
            { "foot number '128'",
              [] (Lv1Look& l) { l.highlighted = 0; l.columnNumber = "128"; },
              128, "numero al pie de la columna", "128",
              [] (const Lv1Look& l) { return columnLine (l) + "B pie: '128'\n"; } },
            { "column name, no foot",
              [] (Lv1Look& l) { l.highlighted = 2; l.columnName = "Vox 2"; },
              10, "nombre en la columna", "Vox 2",
              [] (const Lv1Look& l) { return columnLine (l) + "B: 'Vox 2'\n"; } },
        };

        // Eleven cases over five variants: the first variant is used three times, the others
        // twice. Inserting a case shifts the size and font of those after it.
        size_t variant = 0;
        for (const auto& c : cases)
        {
            auto look = lookFor (variant++);
            c.draw (look);
            juce::String reading;
            const auto d = detect (look, session, reading);

            EXPECT_EQ (d.channel, c.channel) << c.what << " / " << describe (look) << "\n" << reading;
            EXPECT_EQ (d.method, c.method) << c.what;
            EXPECT_EQ (d.text, c.text) << c.what;
            EXPECT_TRUE (d.message.isEmpty()) << c.what;
            // Comparing the whole log also proves which areas were not read, and in what order the
            // others were.
            EXPECT_EQ (reading, c.reading (look)) << c.what << " / " << describe (look);
        }
    }

    TEST_F (ChannelDetectionTests, FootTextThatIsNoChannelFallsBackToTheName)
    {
        // One below the range 1 to 128, one just above it, one with too many digits and one with a
        // letter. None may be cut down to a valid number, such as "12a" to 12.
        const char* feet[] = { "0", "129", "1234", "12a" };

        size_t variant = 1;
        for (const auto* foot : feet)
        {
            auto look = lookFor (variant++);
            look.highlighted = 4;
            look.columnName = "Vox 2";
            look.columnNumber = foot;
            juce::String reading;
            const auto d = detect (look, session, reading);

            EXPECT_EQ (d.channel, 10) << foot << " / " << describe (look) << "\n" << reading;
            EXPECT_EQ (d.method, "nombre en la columna") << foot;
            // The rejected foot stays in the log ahead of the name, so the log shows why the name
            // was used.
            EXPECT_EQ (reading, columnLine (look) + "B pie: '" + foot + "'\nB: 'Vox 2'\n") << foot;
        }
    }

    //==============================================================================
    struct FailureCase
    {
        const char* what;
        std::function<void (Lv1Look&)> draw;
        // Given per case because one case needs an empty list, which has a message of its own.
        Names names;
        const char* spanish;
        const char* english;
        std::function<juce::String (const Lv1Look&)> reading;
    };

    // The reasons have an order. Box text of at least two characters that matches nothing comes
    // first, then a highlighted column that could not be read, then the general message. So "Kik"
    // in the box with "Guitar" in the column reports 'Kik', while "1" in the box leaves the
    // column's message.
    TEST_F (ChannelDetectionTests, FailuresExplainTheMostUsefulReason)
    {
        const char* cannotFindEs = "No encuentro el canal seleccionado en LV1 (deja visible la casilla de arriba a la izquierda).";
        const char* cannotFindEn = "I cannot find the selected channel in LV1 (keep the top-left box visible).";
        const char* couldNotReadEs = "No pude leer el canal en la columna seleccionada.";
        const char* couldNotReadEn = "I could not read the channel in the selected column.";

        // With two grey columns neither is taken as the selected one, so the foot number "3" is
        // not read and the outcome is the same as for an empty screen.
        const std::vector<FailureCase> cases {
            { "nothing on screen",
              [] (Lv1Look&) {}, session, cannotFindEs, cannotFindEn,
              [] (const Lv1Look&) { return juce::String ("B: no hay una columna resaltada clara\n"); } },
            { "two grey columns",
              [] (Lv1Look& l) { l.highlighted = 2; l.columnNumber = "3"; l.alsoGrey = { 7 }; },
              session, cannotFindEs, cannotFindEn,
              [] (const Lv1Look&) { return juce::String ("B: no hay una columna resaltada clara\n"); } },
            { "column name unknown",
              [] (Lv1Look& l) { l.highlighted = 5; l.columnName = "Guitar"; },
              session, couldNotReadEs, couldNotReadEn,
              [] (const Lv1Look& l) { return columnLine (l) + "B: 'Guitar'\n"; } },
            { "box under 2 characters leaves the column's message",
              [] (Lv1Look& l) { l.boxName = "1"; l.highlighted = 5; },
              session, couldNotReadEs, couldNotReadEn,
              [] (const Lv1Look& l) { return "A: '1'\n" + columnLine (l); } },
            { "box read without names",
              [] (Lv1Look& l) { l.boxName = "Kick"; },
              {},
              "Leo 'Kick' pero no tengo la lista de nombres: abre una sesión en LV1 o pon nombres propios.",
              "I read 'Kick' but I have no channel names: open a session in LV1 or set custom names.",
              [] (const Lv1Look&) { return juce::String ("A: 'Kick'\nB: no hay una columna resaltada clara\n"); } },
            { "box read without a match explains the column's failure",
              [] (Lv1Look& l) { l.boxName = "Kik"; l.highlighted = 1; l.columnName = "Guitar"; },
              session,
              "Leo 'Kik' pero no coincide con ningún nombre de canal.",
              "I read 'Kik' but it does not match any channel name.",
              [] (const Lv1Look& l) { return "A: 'Kik'\n" + columnLine (l) + "B: 'Guitar'\n"; } },
        };

        // Six cases starting at 2 run through variants 2, 3, 4, 0, 1 and 2 again.
        size_t variant = 2;
        for (const auto& c : cases)
        {
            auto look = lookFor (variant++);
            c.draw (look);
            const auto frame = testsupport::renderLv1Frame (look);

            // Both languages read the same frame. The message must change with the language,
            // whereas the log must stay the same.
            for (int english : { 0, 1 })
            {
                useEnglish = english;
                juce::String reading;
                const auto d = Lv1SelectionWatcher::detectChannel (frame, *ocr, c.names, reading);

                EXPECT_EQ (d.channel, 0) << c.what;
                // Text that was read without naming a channel, such as 'Kik', appears in the
                // message and the log but is not returned as the detection's text.
                EXPECT_TRUE (d.method.isEmpty() && d.text.isEmpty()) << c.what;
                EXPECT_EQ (d.message, utf8 (english == 1 ? c.english : c.spanish)) << c.what << " / " << describe (look);
                EXPECT_EQ (reading, c.reading (look)) << c.what << " / " << describe (look);
            }
        }
    }

    //==============================================================================
    TEST (ChannelLineParsingTests, NumbersOfChannelLinesAndColumnFeet)
    {
        struct Case { const char* line; int channel; };
        // Zero stands for no channel. Spaces before the word and before the colon are accepted,
        // and so is a leading zero: "012" is 12. The digits must be the whole number, so "1a" is
        // refused, and the long run of nines, too big for an int, must give 0 and not wrap round
        // into the valid range.
        const Case channelLines[] = {
            { "Channel 12: Kick", 12 }, { "CHANNEL 12: Kick", 12 }, { "  Channel 7 :x", 7 }, { "Channel 128:", 128 },
            { "Channel 130: Kick", 0 }, { "Channel 0: Kick", 0 }, { "Channels: 4", 0 }, { "Channel Kick", 0 },
            { "Channel : Kick", 0 }, { "Channel 1a: Kick", 0 }, { "Channel 99999999999999999999: x", 0 },
            { "Channel 012: x", 12 },
        };
        for (const auto& c : channelLines)
            EXPECT_EQ (Lv1SelectionWatcher::parseChannelLine (c.line), c.channel) << c.line;

        // Outer spaces are dropped but inner ones are not, so "1 2" is no 12. An empty text, a
        // sign or a letter gives 0, as does a value outside 1 to 128.
        const Case feet[] = {
            { "07", 7 }, { " 7 ", 7 }, { "128", 128 }, { "1", 1 }, { "0", 0 }, { "00", 0 }, { "129", 0 },
            { "1234", 0 }, { "12a", 0 }, { "", 0 }, { "-1", 0 }, { "1 2", 0 },
        };
        for (const auto& c : feet)
            EXPECT_EQ (Lv1SelectionWatcher::parseColumnNumber (c.line), c.channel) << c.line;
    }

    TEST (ChannelLineParsingTests, ChannelBoxFollowsTheFrame)
    {
        // Only width and height are set: the area follows from the frame's size, so no pixels are
        // needed.
        lv1screen::Frame frame;
        frame.width = 1920;
        frame.height = 1080;
        const auto box = Lv1SelectionWatcher::channelBoxArea (frame);
        EXPECT_EQ (box.x, 0);
        EXPECT_EQ (box.y, 0);
        EXPECT_EQ (box.width, 192);
        EXPECT_EQ (box.height, 69);    // min (75, 69)

        // Here the other limit is the smaller one. 75 and 28 are about 7 % of the heights 1080 and
        // 400; 69 and 36 are about 3.6 % of the widths 1920 and 1000.
        frame.width = 1000;
        frame.height = 400;
        EXPECT_EQ (Lv1SelectionWatcher::channelBoxArea (frame).height, 28);    // min (28, 36)
    }
}
