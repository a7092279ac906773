// How the diagnostics read their command line and write their report.
#include "CommandLineDiagnostics.h"

#include <gtest/gtest.h>

namespace
{
    using commandline::Diagnostic;

    // The first argument must match in case, length and quoting. The quoted form is expected to
    // choose nothing, although argument() returns later arguments without their quotes.
    TEST (CommandLineTests, OnlyTheExactFirstArgumentChoosesADiagnostic)
    {
        struct Case { const char* line; Diagnostic diagnostic; };
        const Case cases[] = {
            { "--lv1-test a.png r.txt Kick", Diagnostic::imageTest },
            { "--lv1-test", Diagnostic::imageTest },
            { "--lv1-live shot.png r.txt", Diagnostic::liveTest },
            { "--lv1-live", Diagnostic::liveTest },
            { "", Diagnostic::none },
            { "--LV1-TEST a.png r.txt", Diagnostic::none },
            { "\"--lv1-test\" a.png r.txt", Diagnostic::none },
            { "--lv1-tests a.png", Diagnostic::none },
            { "a.png --lv1-test", Diagnostic::none },
        };

        // The line is streamed into the failure message, since the loop would otherwise not tell
        // which case failed.
        for (const auto& c : cases)
            EXPECT_EQ (commandline::diagnosticFor (commandline::splitArguments (c.line)), c.diagnostic) << c.line;
    }

    TEST (CommandLineTests, QuotedArgumentsStayWholeAndLoseTheirQuotes)
    {
        const auto args = commandline::splitArguments ("--lv1-test \"my shots/lv1 1.png\" report.txt \"Kick, Snare,,Toms\"");
        // The commas and spaces inside quotes must not split, which makes four arguments including
        // the option at index 0. Indexes 4 and 9 lie past the end and must give an empty string.
        ASSERT_EQ (args.size(), 4);
        EXPECT_EQ (commandline::argument (args, 1), "my shots/lv1 1.png");
        EXPECT_EQ (commandline::argument (args, 2), "report.txt");
        EXPECT_EQ (commandline::argument (args, 3), "Kick, Snare,,Toms");
        EXPECT_EQ (commandline::argument (args, 4), "");
        EXPECT_EQ (commandline::argument (args, 9), "");
    }

    TEST (CommandLineTests, NamesKeepTheirPlacesIncludingEmptyOnes)
    {
        // Each pair is a channel, counted from 1, and its name. An empty place still uses up a
        // number, so in "Kick, Snare,,Toms" the last name stays on channel 4, but a wholly empty
        // argument gives no names at all.
        struct Case { const char* argument; std::vector<std::pair<int, const char*>> names; };
        const Case cases[] = {
            { "Kick, Snare,,Toms", { { 1, "Kick" }, { 2, "Snare" }, { 3, "" }, { 4, "Toms" } } },
            { "", {} },
            { "Vox 1", { { 1, "Vox 1" } } },
            { ",Bass,", { { 1, "" }, { 2, "Bass" }, { 3, "" } } },
            { "  Gtr L  ,Gtr R", { { 1, "Gtr L" }, { 2, "Gtr R" } } },
            { "\"Kick\",Snare", { { 1, "\"Kick\"" }, { 2, "Snare" } } },
        };

        for (const auto& c : cases)
        {
            const auto names = commandline::namesFromArgument (c.argument);
            // Must be an ASSERT: with differing sizes the loop below would index past the end of
            // the expected names.
            ASSERT_EQ (names.size(), c.names.size()) << c.argument;
            for (size_t i = 0; i < names.size(); ++i)
            {
                EXPECT_EQ (names[i].channel, c.names[i].first) << c.argument;
                EXPECT_EQ (names[i].name, c.names[i].second) << c.argument;
            }
        }
    }

    TEST (CommandLineTests, FilesComeFromTheWorkingDirectory)
    {
        // Expected paths are built from the current directory, so the test does not depend on
        // where it is started.
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        EXPECT_EQ (commandline::fileFromArgument ("report.txt"), cwd.getChildFile ("report.txt"));
        EXPECT_EQ (commandline::fileFromArgument ("out/../r.txt"), cwd.getChildFile ("r.txt"));
        EXPECT_EQ (commandline::fileFromArgument ("/tmp/x.png"), juce::File ("/tmp/x.png"));
        // An empty argument must give the null file, not the working directory itself.
        EXPECT_EQ (commandline::fileFromArgument (""), juce::File());
    }

    TEST (CommandLineTests, ReportsAreWrittenWithWindowsLineEnds)
    {
        // The random name keeps runs apart and guarantees an empty folder, which the child count
        // further down relies on.
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tembra-report-" + juce::Uuid().toString());
        folder.createDirectory();
        const auto file = folder.getChildFile ("report.txt");

        // Old content longer than the new report would leave a tail behind if the file were
        // overwritten in place.
        file.replaceWithText ("an older, longer report that must go");
        // Mixes both kinds of line end: a lone "\n" must gain its "\r", while the existing "\r\n"
        // must not become "\r\r\n".
        commandline::writeReport (file, juce::String::fromUTF8 ("Imagen 2x2\nA: 'Bajó'\r\nRESULTADO\n"));

        // Raw bytes are compared so that line ends and any leading mark are seen exactly as
        // stored.
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("Imagen 2x2\r\nA: 'Bajó'\r\nRESULTADO\r\n"));
        EXPECT_NE ((unsigned char) bytes[0], 0xef);   // no byte-order mark

        // Nothing is left beside it, and an empty file name writes nothing.
        commandline::writeReport (juce::File(), "x");
        // Counted before the "blocked" folder is made, so the single child is report.txt.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

        // A folder in the way is left alone, even an empty one.
        const auto blocked = folder.getChildFile ("blocked");
        blocked.createDirectory();
        commandline::writeReport (blocked, "text");
        EXPECT_TRUE (blocked.isDirectory());

        folder.deleteRecursively();
    }
}
