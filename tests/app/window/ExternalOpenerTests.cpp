// The one opener of the window: what it agrees to hand over, and on Linux the command it starts.
// Nothing real is launched: open() goes to a recording replacement, and the one test that starts
// a process puts a recording "xdg-open" of its own first on PATH.
#include "ExternalOpener.h"
#include "RecordingOpener.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"
#include "TembraOnline.h"

#include <gtest/gtest.h>

#include <cstdlib>

using externalopen::Kind;
using windowtest::RecordingOpener;

namespace
{
    // The tests build accepted and refused mail targets from this one value, so they follow the
    // built-in mailbox when it changes.
    const juce::String supportMail = juce::String ("mailto:") + builtInSupportMailbox;

    // The expected command as a list of exactly two elements. Comparing lists rather than a joined
    // line tells one argument with spaces or quotes in it from several arguments.
    juce::StringArray xdgOpen (const juce::String& argument)
    {
        juce::StringArray command;
        command.add ("xdg-open");
        command.add (argument);
        return command;
    }
}

// The rule depends on the kind as well as the text: the support mail passes as mail but is refused
// as a web page, and a web address is refused as mail or as a file.
TEST (ExternalOpenerRuleTests, OnlyWebPagesWithAHostTheSupportMailAndExistingFilesAreAllowed)
{
    testsupport::TempHome home;
    // The space is deliberate: a path may hold one, while a web address with a space is refused.
    // The file has to exist, because the same folder with "missing.png" is a refused row.
    const auto file = home.path().getChildFile ("capture one.png");
    ASSERT_TRUE (file.replaceWithText ("x"));

    struct Case { Kind kind; juce::String target; bool allowed; };
    const Case cases[] = {
        { Kind::webPage, "https://tembra.example/manual.html", true },
        { Kind::webPage, "http://127.0.0.1:8080/download?v=1.3.0#top", true },
        { Kind::webPage, "HTTPS://Example.org", true },
        { Kind::webPage, "https://user@example.org/", true },
        { Kind::webPage, "https://[::1]:80/", true },
        { Kind::webPage, "https://x.example/a?q=$(id)&b=`id`;|'\"", true }, // no shell reads it
        { Kind::webPage, "", false },
        { Kind::webPage, "https://", false },
        { Kind::webPage, "https:///path", false },
        { Kind::webPage, "https://:443/", false },
        { Kind::webPage, "https://[]/", false },
        { Kind::webPage, "https://user@/", false },
        { Kind::webPage, "ftp://example.org/", false },
        { Kind::webPage, "file:///etc/passwd", false },
        { Kind::webPage, "javascript:alert(1)", false },
        { Kind::webPage, "example.org", false },
        { Kind::webPage, "-https://example.org", false },
        { Kind::webPage, "https://example.org/a b", false },
        { Kind::webPage, "https://example.org/\nrm", false },
        { Kind::webPage, juce::String (juce::CharPointer_UTF8 ("https://exa\xc3\xb1mple.org/")), false },
        { Kind::webPage, supportMail, false },
        { Kind::mail, supportMail, true },
        { Kind::mail, supportMail + "?subject=Tembra%201.2.0", true },
        { Kind::mail, supportMail + "?subject=Tembra%201.2.0&cc=someone@else.example", false },
        { Kind::mail, supportMail + "?body=hello", false },
        { Kind::mail, supportMail + "x", false },
        { Kind::mail, "mailto:someone@else.example", false },
        { Kind::mail, "https://tembra.example/", false },
        { Kind::mail, "", false },
        { Kind::fileInFolder, file.getFullPathName(), true },
        { Kind::fileInFolder, home.path().getFullPathName(), false },           // a folder
        { Kind::fileInFolder, home.path().getChildFile ("missing.png").getFullPathName(), false },
        { Kind::fileInFolder, "capture one.png", false },                       // relative
        { Kind::fileInFolder, "", false },
        { Kind::fileInFolder, "https://tembra.example/", false },
    };

    // EXPECT keeps going after a failure, so one run reports every row that is wrong.
    for (const auto& c : cases)
        EXPECT_EQ (externalopen::isAllowed (c.kind, c.target), c.allowed) << c.target;
}

// Refusal comes before the replacement: a refused target returns false and leaves no record, so
// code tested with a recorder sees the same rule as the real opener.
TEST (ExternalOpenerRuleTests, TheReplacementSeesOnlyWhatWouldBeOpened)
{
    // Has to exist before the first open() below, which would otherwise go to the system.
    RecordingOpener recorder;

    EXPECT_TRUE (externalopen::open (Kind::webPage, "https://tembra.example/download"));
    EXPECT_FALSE (externalopen::open (Kind::webPage, ""));
    EXPECT_FALSE (externalopen::open (Kind::webPage, "file:///etc/passwd"));
    EXPECT_FALSE (externalopen::open (Kind::mail, "mailto:someone@else.example"));
    EXPECT_TRUE (externalopen::open (Kind::mail, supportMail + "?subject=Tembra%201.2.0"));

    // ASSERT, because the lines below index both entries. Of the five calls the first and the last
    // are allowed, so they land at 0 and 1 in call order, with their targets unchanged.
    ASSERT_EQ (recorder.opened.size(), 2u);
    EXPECT_EQ (recorder.opened[0].kind, Kind::webPage);
    EXPECT_EQ (recorder.opened[0].target, "https://tembra.example/download");
    EXPECT_EQ (recorder.opened[1].kind, Kind::mail);
    EXPECT_EQ (recorder.opened[1].target, supportMail + "?subject=Tembra%201.2.0");
}

#if JUCE_LINUX
TEST (ExternalOpenerLinuxTests, AnAddressWithShellCharactersIsOneArgumentOfXdgOpen)
{
    // Holds a command substitution, backticks, a semicolon, a pipe, both quotes and a redirection,
    // but no space, which the rule would refuse. The command must carry it without quoting or
    // escaping.
    const juce::String address = "https://x.example/a?q=$(touch${IFS}/tmp/owned)&b=`id`;x|y'z\"w>v";

    EXPECT_EQ (externalopen::commandLineFor (Kind::webPage, address),
               xdgOpen (address));

    const auto mail = supportMail + "?subject=Tembra%201.2.0";
    EXPECT_EQ (externalopen::commandLineFor (Kind::mail, mail), xdgOpen (mail));

    // A refused target gives an empty command, not "xdg-open" without an argument: commandLineFor
    // applies the rule itself.
    EXPECT_TRUE (externalopen::commandLineFor (Kind::webPage, "").isEmpty());
    EXPECT_TRUE (externalopen::commandLineFor (Kind::webPage, "file:///etc/passwd").isEmpty());
}

// The command names the parent folder, not the file, although the rule is checked on the file.
TEST (ExternalOpenerLinuxTests, AFileIsShownByOpeningItsFolder)
{
    testsupport::TempHome home;
    // The space, the semicolon and the substitution in the folder's name show that a path is
    // passed as one raw argument too.
    const auto folder = home.path().getChildFile ("a folder; $(id)");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("capture.png");
    ASSERT_TRUE (file.replaceWithText ("x"));

    EXPECT_EQ (externalopen::commandLineFor (Kind::fileInFolder, file.getFullPathName()),
               xdgOpen (folder.getFullPathName()));
}

// The system backend, with a recording "xdg-open" first on PATH: the address arrives as the one
// argument, unchanged, and the program holds none of this process's open files but the standard three.
TEST (ExternalOpenerLinuxTests, TheSystemOpenerExecsXdgOpenWithTheAddressAlone)
{
    testsupport::TempHome home;
    const auto bin = home.path().getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = home.path().getChildFile ("record.txt");
    const auto fake = bin.getChildFile ("xdg-open");
    // The script writes the number of its arguments, the first argument and the targets of its own
    // open descriptors. It writes to a ".part" file and renames it at the end, so "record.txt"
    // never exists half written and its existence is enough to wait for. The last argument asks
    // for plain line feeds: a carriage return after "/bin/sh" would break the first line.
    ASSERT_TRUE (fake.replaceWithText ("#!/bin/sh\n"
                                       "{ echo \"$#\"; printf '%s\\n' \"$1\"; readlink /proc/$$/fd/*; } > \""
                                       + record.getFullPathName() + ".part\"\n"
                                       "mv \"" + record.getFullPathName() + ".part\" \""
                                       + record.getFullPathName() + "\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE (fake.setExecutePermission (true));

    const juce::String oldPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    // The old PATH stays behind the new folder because the script itself needs mv and readlink.
    setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    // An open file of this process that the opener must not pass on.
    juce::FileOutputStream held (home.path().getChildFile ("held.txt"));
    ASSERT_TRUE (held.openedOk());

    // A file that appears only if some shell runs the substitution in the address. ${IFS} would
    // give that shell its space, since a literal one would make the address refused before
    // anything started.
    const auto marker = home.path().getChildFile ("owned");
    const auto address = "https://x.example/?a=$(touch${IFS}" + marker.getFullPathName() + ")&b='\"`;|";
    const auto started = externalopen::detail::openWithSystem (Kind::webPage, address);
    // Restored before the ASSERT, which leaves the test on failure and would hand the changed PATH
    // to the tests after it.
    setenv ("PATH", oldPath.toRawUTF8(), 1);
    ASSERT_TRUE (started);

    // The script runs as a process of its own, so its record turns up some time after the opener
    // has returned.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return record.existsAsFile(); }, 5000));
    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    // The count, the address and at least one descriptor; the lines below index the first two.
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], address);
    EXPECT_FALSE (marker.exists());
    // The held file is still open here. Had the script inherited it, readlink would have printed
    // its path among the descriptors.
    EXPECT_FALSE (record.loadFileAsString().contains ("held.txt"));
}
#endif
