#include "Lv1SelectionWatcher.h"

#include <gtest/gtest.h>

namespace
{
    using Names = std::vector<Lv1SelectionWatcher::Candidate>;

    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    TEST (NameMatchingTests, NormalisingKeepsOnlyCapitalLettersAndDigits)
    {
        EXPECT_EQ (Lv1SelectionWatcher::normaliseName ("Vox 1 (lead)"), "VOX1LEAD");
        EXPECT_EQ (Lv1SelectionWatcher::normaliseName (utf8 ("Bajó-ñ")), "BAJ");
        EXPECT_EQ (Lv1SelectionWatcher::normaliseName (" - "), "");
    }

    TEST (NameMatchingTests, EditDistanceCountsCodePoints)
    {
        EXPECT_EQ (Lv1SelectionWatcher::editDistance ("", ""), 0);
        EXPECT_EQ (Lv1SelectionWatcher::editDistance ("KICK", ""), 4);
        EXPECT_EQ (Lv1SelectionWatcher::editDistance ("", "AB"), 2);
        EXPECT_EQ (Lv1SelectionWatcher::editDistance ("KITTEN", "SITTING"), 3);
        EXPECT_EQ (Lv1SelectionWatcher::editDistance ("SNARETOP", "SNAREBOT"), 2);
        EXPECT_EQ (Lv1SelectionWatcher::editDistance (utf8 ("BAJÓ"), "BAJO"), 1);    // one code point, two UTF-8 bytes
    }

    struct MatchCase
    {
        const char* text;
        Names names;
        int expected;
    };

    TEST (NameMatchingTests, MatchesWithinTheLimitAndRefusesTies)
    {
        const Names vox { { 9, "Vox 1" }, { 10, "Vox 2" } };
        const Names toms { { 7, "Toms 2" }, { 8, "Toms 3" } };

        const std::vector<MatchCase> cases {
            { "7",          { { 7, "7" } },                     0 },    // under 2 characters
            { "-",          { { 1, "Kick" } },                  0 },
            { "",           { { 1, "Kick" } },                  0 },
            { "kick",       { { 1, "Kick" } },                  1 },
            { "KICX",       { { 1, "Kick" } },                  0 },    // 4 characters must be exact
            { "SNARF",      { { 2, "Snare" } },                 2 },    // 5 allow one edit
            { "SNARFF",     { { 2, "Snare" } },                 0 },    // two edits
            { "Vox 1",      vox,                                9 },
            { "VOX 3",      vox,                                0 },
            { "Kick",       { { 1, "Kick" }, { 5, "KICK" } },   0 },    // tie between channels
            { "Kick",       { { 3, "Kick" }, { 3, "Kick" } },   3 },    // session and custom name of one channel
            { "SNARE TOP",  { { 4, "Snare Top" }, { 5, "Snare Bot" } }, 4 },
            { "Kick",       { { 2, "---" }, { 1, "Kick" } },    1 },    // a name without letters is skipped
            { "Kick",       {},                                 0 },
            { "TOMS1",      toms,                               0 },    // tie at distance 1
            { "TOMS1",      { { 7, "Toms 2" }, { 8, "Toms 3" }, { 6, "Toms 1" } }, 6 },
            { "TOMS1",      { { 6, "Toms 1" }, { 7, "Toms 2" }, { 8, "Toms 3" } }, 6 },
            { "Bajo",       { { 4, utf8 ("Bajó") } },           0 },
            { "Guitar L",   { { 11, "Guitar R" } },             11 },   // 7 characters, one edit
        };

        for (const auto& c : cases)
            EXPECT_EQ (Lv1SelectionWatcher::matchName (utf8 (c.text), c.names), c.expected) << c.text;
    }

    TEST (NameMatchingTests, ATieIsClearedOnlyByAStrictlyCloserName)
    {
        // Two names one edit away tie; a later exact one wins, a later one two edits away does not.
        EXPECT_EQ (Lv1SelectionWatcher::matchName ("SNARE", { { 1, "SNARX" }, { 2, "SNARY" }, { 3, "SNARE" } }), 3);
        EXPECT_EQ (Lv1SelectionWatcher::matchName ("SNARE", { { 1, "SNARX" }, { 2, "SNARY" }, { 3, "SNAXY" } }), 0);
        // A closer name first, then two farther ones that tie among themselves: no tie.
        EXPECT_EQ (Lv1SelectionWatcher::matchName ("SNARE", { { 3, "SNARE" }, { 1, "SNARX" }, { 2, "SNARY" } }), 3);
    }
}
