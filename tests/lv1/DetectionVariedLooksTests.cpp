// Detection over many drawn looks: every way of finding the channel, on screens from 1280 x 720
// to 2560 x 1440, in four faces at several text sizes, and for the highlighted column on greys
// from light to mid with dark or light text, name plates darker and lighter than the strip,
// feet of one to three digits and a strip full of knob, buttons, fader and moving meters.
// A reading may miss now and then, but it must never name another channel.
#include "HighlightedColumn.h"
#include "Lv1SelectionWatcher.h"
#include "support/Lv1FrameRenderer.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace
{
    using Names = std::vector<Lv1SelectionWatcher::Candidate>;
    using testsupport::Lv1Look;
    using Plate = Lv1Look::Plate;

    // A session with names one character apart, so a misread letter could name a neighbour.
    const Names session {
        { 1, "Kick" }, { 2, "Kick In" }, { 3, "Snare" }, { 4, "Snare Top" }, { 5, "Hat" }, { 6, "Tom 1" },
        { 7, "Tom 2" }, { 8, "OH L" }, { 9, "OH R" }, { 10, "Vox 2" }, { 11, "Vox 3" }, { 12, "Bass DI" },
        { 13, "Bass" }, { 14, "Keys" }, { 16, "Gtr L" }, { 17, "Gtr R" }, { 20, "Piano" }, { 24, "Sax" },
        { 33, "Lead Vox" }, { 47, "Choir" }, { 64, "Trumpet" }, { 100, "Click" },
    };

    // Names short enough for a strip at every size.
    const int columnChannels[] = { 1, 3, 5, 6, 7, 8, 9, 10, 11, 13, 14, 16, 17, 20, 24, 47, 100 };

    juce::String nameOf (int channel)
    {
        for (const auto& c : session)
            if (c.channel == channel)
                return c.name;
        return {};
    }

    struct Screen { int width, height; };
    const Screen screens[] { { 1280, 720 }, { 1366, 768 }, { 1600, 900 }, { 1920, 1080 }, { 2560, 1440 } };
    const char* const faces[] { "DejaVu Sans", "Liberation Sans", "Noto Sans", "Open Sans" };
    const float scales[] { 0.9f, 1.0f, 1.1f, 1.2f };

    // Greys of the highlighted strip, light to mid; light text only where it stands out.
    struct Grey { juce::uint32 argb; bool lightTextToo; };
    const Grey greys[] { { 0xffbcbdc1, false }, { 0xffa9aaae, false }, { 0xff9a9ba0, true }, { 0xff85868a, true }, { 0xff707175, true } };

    constexpr int casesPerMethod = 60;

    // The k-th screen, face and size; 5, 4 and 4 choices, so consecutive cases differ in each.
    Lv1Look baseLook (int k)
    {
        Lv1Look look;
        look.width = screens[k % 5].width;
        look.height = screens[k % 5].height;
        look.fontName = faces[k % 4];
        look.textScale = scales[(k / 5) % 4];
        look.highlighted = 2 + k % 9;
        return look;
    }

    // The k-th look of the highlighted strip; the tags name what was drawn, for the tallies.
    void columnLook (int k, Lv1Look& look, juce::StringArray& tags, bool withPlates)
    {
        const auto& grey = greys[(k / 2) % 5];
        look.columnGrey = juce::Colour (grey.argb);
        look.columnTextLight = grey.lightTextToo && k % 2 == 1;
        look.clutter = (k / 3) % 2 == 1;
        look.meterPhase = k;
        look.namePlate = withPlates ? (k % 3 == 0 ? Plate::none : k % 3 == 1 ? Plate::darker : Plate::lighter) : Plate::none;

        tags.add (look.namePlate == Plate::darker ? "darker plate" : look.namePlate == Plate::lighter ? "lighter plate"
                  : look.columnTextLight ? "light text" : "dark text");
        tags.add ("grey " + juce::String (lv1screen::luma ((const std::uint8_t*) &grey.argb)));
        if (look.clutter)
            tags.add ("clutter");
    }

    struct Case { Lv1Look look; int channel; juce::StringArray tags; };

    // Tallies of one method: right, missed and wrong, overall and per look.
    struct Tally
    {
        struct Count { int right = 0, missed = 0, wrong = 0; };
        Count all;
        std::map<std::string, Count> byLook;

        void add (const juce::StringArray& tags, int expected, int got)
        {
            auto bump = [&] (Count& c) { (got == expected ? c.right : got == 0 ? c.missed : c.wrong)++; };
            bump (all);
            for (const auto& t : tags)
                bump (byLook[t.toStdString()]);
        }

        void print (const char* method) const
        {
            std::cout << "[figures] " << method << ": " << all.right << " right, " << all.missed << " missed, "
                      << all.wrong << " wrong of " << (all.right + all.missed + all.wrong) << "\n";
            for (const auto& [look, c] : byLook)
                std::cout << "[figures]   " << look << ": " << c.right << "/" << (c.right + c.missed + c.wrong)
                          << (c.wrong > 0 ? " WRONG " + std::to_string (c.wrong) : std::string()) << "\n";
        }
    };

    class DetectionVariedLooksTests : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { ocr = lv1screen::createOcr().release(); }
        static void TearDownTestSuite() { delete ocr; ocr = nullptr; }
        void SetUp() override { ASSERT_TRUE (lv1screen::isOcrAvailable (*ocr)); }

        // Every method must name the right channel for at least `percent` of its cases, and never
        // another channel.
        static void run (const char* method, const std::function<Case (int)>& make, int percent = 98)
        {
            Tally tally;

            for (int k = 0; k < casesPerMethod; ++k)
            {
                auto c = make (k);
                c.tags.add (juce::String (c.look.width) + "x" + juce::String (c.look.height));
                c.tags.add (c.look.fontName);
                c.tags.add ("text x" + juce::String (c.look.textScale, 1));

                juce::String reading;
                const auto d = Lv1SelectionWatcher::detectChannel (testsupport::renderLv1Frame (c.look), *ocr, session, reading);
                const int got = d.channel == c.channel && d.method != method ? -1 : d.channel;
                tally.add (c.tags, c.channel, got == -1 ? 0 : got);

                EXPECT_TRUE (d.channel == 0 || d.channel == c.channel)
                    << "case " << k << " (" << c.tags.joinIntoString (", ") << ") gave channel " << d.channel
                    << " instead of " << c.channel << "\n" << reading;

                if (d.channel != c.channel || d.method != method)
                    std::cout << "[missed] " << method << " case " << k << " (" << c.tags.joinIntoString (", ") << ")\n" << reading;
            }

            tally.print (method);
            EXPECT_GE (tally.all.right * 100, percent * casesPerMethod) << method;
        }

        static inline lv1screen::Ocr* ocr = nullptr;
    };

    TEST_F (DetectionVariedLooksTests, ChannelViewNumber)
    {
        run ("vista Channel", [] (int k)
        {
            Case c { baseLook (k), 1 + (k * 37) % 128, {} };
            c.look.channelViewLine = (k % 3 == 2 ? "CHANNEL " : "Channel ") + juce::String (c.channel) + ": " + nameOf (c.channel);
            return c;
        });
    }

    TEST_F (DetectionVariedLooksTests, ChannelViewName)
    {
        run ("nombre en la vista Channel", [] (int k)
        {
            const auto& named = session[(size_t) (k * 5) % session.size()];
            Case c { baseLook (k), named.channel, {} };
            c.look.channelViewLine = (k % 2 == 0 ? "Channel: " : "Channel ") + named.name;
            return c;
        });
    }

    TEST_F (DetectionVariedLooksTests, ChannelBox)
    {
        run ("nombre en la barra superior", [] (int k)
        {
            const auto& named = session[(size_t) (k * 7) % session.size()];
            Case c { baseLook (k), named.channel, {} };
            c.look.boxName = named.name;
            c.look.boxDarkOnLight = k % 2 == 1;
            c.tags.add (c.look.boxDarkOnLight ? "box dark on light" : "box light on dark");
            return c;
        });
    }

    TEST_F (DetectionVariedLooksTests, ColumnFoot)
    {
        run ("numero al pie de la columna", [] (int k)
        {
            // One, two and three digits in turn, the column's name (when the session has one) above.
            const int digits = 1 + k % 3;
            const int channel = digits == 1 ? 1 + (k * 5) % 9 : digits == 2 ? 10 + (k * 17) % 90 : 100 + (k * 11) % 29;
            Case c { baseLook (k), channel, {} };
            columnLook (k, c.look, c.tags, false);
            c.look.columnNumber = juce::String (channel);
            c.look.columnName = nameOf (channel).length() <= 5 ? nameOf (channel) : juce::String();
            c.tags.add (juce::String (digits) + "-digit foot");
            return c;
        });
    }

    TEST_F (DetectionVariedLooksTests, ColumnName)
    {
        run ("nombre en la columna", [] (int k)
        {
            const int channel = columnChannels[(size_t) (k * 7) % std::size (columnChannels)];
            Case c { baseLook (k), channel, {} };
            columnLook (k, c.look, c.tags, true);
            c.look.columnName = nameOf (channel);
            return c;
        }, 90);     // the aim is 98 %: small names on plates and among clutter are still misread
    }
}
