// Custom channel names and name presets: both files, every handler of the Channels tab, the
// names the LV1 watcher gets, and what happens when a file cannot be read or written.
#include "OpenMenu.h"
#include "support/Lv1WatcherProbe.h"
#include "support/UnreadableFile.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

using testsupport::WindowHarness;

namespace
{
    using Names = std::vector<std::pair<int, juce::String>>;

    // JUCE's String constructor from a plain char pointer expects ASCII, so literals with accents
    // or U+FFFD go through here.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Takes a std::string, whose size counts NUL bytes, so a case with a NUL in the middle reaches
    // the file whole.
    juce::MemoryBlock bytes (const std::string& text) { return { text.data(), text.size() }; }

    // Shows the file as it is on disk, with its CR LF and U+FFFD bytes. A missing or unreadable
    // file also gives an empty string, so where that difference matters a test checks for
    // existence as well.
    std::string fileBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    // The index is the channel number, so the list comes out in ascending channel order whatever
    // order the names were set in. Slot 0 is looked at too: a name that landed there would show up
    // and fail the comparison.
    template <typename Array>
    Names namesOf (const Array& names)
    {
        Names list;
        for (size_t channel = 0; channel < names.size(); ++channel)
            if (names[channel].isNotEmpty())
                list.emplace_back ((int) channel, names[channel]);
        return list;
    }

    // Keeps the watcher's own order and, unlike namesOf, does not skip empty names, so an empty
    // name that was handed over would fail a comparison.
    Names watcherNames (Lv1SelectionWatcher& watcher)
    {
        Names list;
        for (const auto& c : Lv1SelectionWatcherProbe (watcher).customNames())
            list.emplace_back (c.channel, c.name);
        return list;
    }

    // The arrays have 65 slots so that channels 1 to 64 index them directly. A preset without
    // names stays in the result with an empty list, which keeps "exists but empty" apart from "not
    // there".
    std::map<juce::String, Names> presetsOf (const std::map<juce::String, std::array<juce::String, 65>>& presets)
    {
        std::map<juce::String, Names> list;
        for (const auto& [name, names] : presets)
            list[name] = namesOf (names);
        return list;
    }

    // Lists the texts in the order the combo shows them, so comparisons also cover the sorting.
    juce::StringArray comboItems (const juce::ComboBox& combo)
    {
        juce::StringArray items;
        for (int i = 0; i < combo.getNumItems(); ++i)
            items.add (combo.getItemText (i));
        return items;
    }

    // lstat looks at a symbolic link itself and not at its target. The mask 07777 leaves the
    // permission bits, and -1 for a failed call cannot be mistaken for mode 000, which is 0.
    int permissionsOf (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
    }

    juce::Colour textColour (const juce::Label& label) { return label.findColour (juce::Label::textColourId); }

    // Stands in for a full disk while it lives: a file-size limit makes every write come up short.
    struct FileSizeLimit
    {
        // The signal is ignored before the limit drops, because SIGXFSZ ends the process by
        // default; with it ignored, the write fails with an error. Only the soft limit changes, so
        // the destructor may raise it again.
        explicit FileSizeLimit (rlim_t bytesAllowed)
        {
            oldHandler = std::signal (SIGXFSZ, SIG_IGN);
            getrlimit (RLIMIT_FSIZE, &old);
            auto tight = old;
            tight.rlim_cur = bytesAllowed;
            setrlimit (RLIMIT_FSIZE, &tight);
        }

        // The limit goes back first, then the handler. In the other order there would be a moment
        // in which the low limit meets the default action of the signal.
        ~FileSizeLimit()
        {
            setrlimit (RLIMIT_FSIZE, &old);
            std::signal (SIGXFSZ, oldHandler);
        }

        rlimit old {};
        void (*oldHandler) (int) = nullptr;
    };

    // A probe works on the component that h holds at that moment. After h.destroy() a test
    // therefore takes a new probe and does not go on with the old one.
    struct ChannelNamesTests : ::testing::Test
    {
        WindowHarness h;

        // The component reads its settings files while it is constructed, so a test writes them
        // before this call. There is no window: tests that use it call the handlers directly or
        // trigger a control in code.
        MainComponentProbe build()
        {
            h.createComponent();
            return h.probe();
        }

        // The real window with the settings page open on the Channels tab, reached by clicks.
        MainComponentProbe openChannelsTab()
        {
            // The checks here are EXPECT because ASSERT needs a function that returns void. A
            // failure does not stop the caller, so callers assert again that the preset combo is
            // showing before they click it.
            h.createWindow();
            auto p = h.probe();
            h.click (p.gearButton());
            EXPECT_TRUE (h.waitUntil ([&] { return p.settingsOpen() && p.c.getWidth() > 176; }, 3000));
            h.click (*p.tabButtons()[1]);
            EXPECT_TRUE (h.waitUntil ([&] { return p.presetCombo().isShowing(); }, 3000));
            return p;
        }

        // Picks a channel in the list as the user does, so the editor shows its name.
        static void chooseChannel (MainComponentProbe& p, int channel)
        {
            // The item ids are the channel numbers. The synchronous notification runs the change
            // handler before this returns, so the next line of a test may already read or fill the
            // editor.
            p.nameChannelCombo().setSelectedId (channel, juce::sendNotificationSync);
        }
    };

    // The same tab in Spanish and in English.
    struct ChannelNamesInLanguageTests : ChannelNamesTests, ::testing::WithParamInterface<const char*>
    {
        bool english() const { return juce::String (GetParam()) == "en"; }
        juce::String text (const char* spanish, const char* english_) const { return utf8 (english() ? english_ : spanish); }

        // Runs before the test body, so the component is built with the language already chosen.
        void SetUp() override { h.setLanguage (GetParam()); }
    };
}

//==============================================================================
TEST_F (ChannelNamesTests, NamesFileLinesAsTable)
{
    struct Case { std::string file; Names names; };
    // Blanks and a plus sign before the number are accepted, the number ends at the first
    // character that is no digit, and the name is all that follows the first "=", spaces included.
    // The last line for a channel wins, even one without a name: "5=x" and then "5" leaves channel
    // 5 empty. Numbers outside 1 to 64 are dropped. 4294967297 is 2^32 + 1 and
    // 18446744073709551617 is 2^64 + 1, so either would turn into channel 1 if it wrapped.
    const Case cases[] = {
        { "1=Kick\n2=Snare\n",            { { 1, "Kick" }, { 2, "Snare" } } },   // LF
        { "1=Kick\r\n2=Snare\r\n",        { { 1, "Kick" }, { 2, "Snare" } } },   // CR LF
        { "1=Kick\r2=Snare\r",            { { 1, "Kick" }, { 2, "Snare" } } },   // lone CR
        { "1=Kick\r\n\r\n2=Snare",        { { 1, "Kick" }, { 2, "Snare" } } },   // a blank line, no last line end
        { "07=Kick\n",                    { { 7, "Kick" } } },
        { " 5=x\n",                       { { 5, "x" } } },
        { "\t+6=y\n",                     { { 6, "y" } } },
        { "12x=after digits\n",           { { 12, "after digits" } } },
        { "9=a=b\n",                      { { 9, "a=b" } } },
        { "3= spaced \n",                 { { 3, " spaced " } } },
        { "4=first\n4=second\n",          { { 4, "second" } } },
        { "5=x\n5\n",                     {} },                                  // a number alone: no name
        { "0=zero\n65=big\n=x\nKick\n-3=neg\n", {} },
        { "4294967297=x\n18446744073709551617=y\n", {} },                        // saturates, never wraps into 1-64
        { "64=last\n",                    { { 64, "last" } } },
        { "8=Caf\xe9\n",                  { { 8, utf8 ("Caf\xef\xbf\xbd") } } }, // a Latin-1 byte
        { "",                             {} },
    };

    auto p = build();
    for (const auto& c : cases)
    {
        h.writeSettingsBytes ("channel_names.txt", bytes (c.file));
        // Emptied by hand, so that a name left by the row before cannot pass for one read from
        // this row's file.
        p.customNames().fill ({});
        p.loadCustomNames();
        EXPECT_EQ (namesOf (p.customNames()), c.names) << ::testing::PrintToString (c.file);
    }

    // At construction, and with no file at all.
    h.destroy();
    // The lines are out of order on purpose: the array places each name by its number, so channel
    // 1 still comes first in the result.
    h.writeSettingsBytes ("channel_names.txt", bytes ("2=Snare\r\n1=Kick\r\n"));
    {
        auto rebuilt = build();
        EXPECT_EQ (namesOf (rebuilt.customNames()), (Names { { 1, "Kick" }, { 2, "Snare" } }));
        EXPECT_EQ (rebuilt.getChannelDisplayName (2), "Snare");
    }

    h.destroy();
    h.removeSettings ("channel_names.txt");
    EXPECT_EQ (namesOf (build().customNames()), Names {});
}

TEST_F (ChannelNamesTests, PresetsFileLinesAsTable)
{
    struct Case { std::string file; std::map<juce::String, Names> presets; };
    // A header is "PRESET=" in capitals, and its name is the whole rest of the line, spaces and
    // further "=" included. A repeated header starts its preset afresh, so Band loses 1=Kick and
    // keeps 2=Snare. After a header without a name, lines are ignored up to the next header.
    // "preset=x" is no header, so the 1=Kick below it still belongs to A.
    const Case cases[] = {
        { "PRESET=Band\r\n1=Kick\r\n2=Snare\r\n",         { { "Band", { { 1, "Kick" }, { 2, "Snare" } } } } },
        { "PRESET=Band\n1=Kick\n2=Snare\n",               { { "Band", { { 1, "Kick" }, { 2, "Snare" } } } } },
        { "PRESET=Band\r1=Kick\r2=Snare",                 { { "Band", { { 1, "Kick" }, { 2, "Snare" } } } } },
        { "PRESET=Band\n1=Kick\nPRESET=Band\n2=Snare\n",  { { "Band", { { 2, "Snare" } } } } },   // the last section counts
        { "PRESET=\n1=Kick\nPRESET=B\n3=Tom\n",           { { "B", { { 3, "Tom" } } } } },        // no name: lines ignored
        { "preset=low\n1=Kick\n",                         {} },                                   // no header in small letters
        { "PRESET=A\npreset=x\n1=Kick\n",                 { { "A", { { 1, "Kick" } } } } },
        { "1=Kick\nPRESET=A\n2=Snare\n",                  { { "A", { { 2, "Snare" } } } } },      // before the first header
        { "PRESET=Empty\r\n",                             { { "Empty", {} } } },
        { "PRESET= spaced \n07=x\n 9=a=b\n0=y\n65=z\n",   { { " spaced ", { { 7, "x" }, { 9, "a=b" } } } } },
        { "PRESET=A=B\nPRESET=PRESET=\n",                 { { "A=B", {} }, { "PRESET=", {} } } },
        { "PRESET=Caf\xe9\n1=Caf\xe9\n",                  { { utf8 ("Caf\xef\xbf\xbd"), { { 1, utf8 ("Caf\xef\xbf\xbd") } } } } },
        { "",                                             {} },
    };

    auto p = build();
    for (const auto& c : cases)
    {
        h.writeSettingsBytes ("channel_name_presets.txt", bytes (c.file));
        // Unlike the names table, nothing is cleared first: the whole map is compared, so loading
        // has to drop the presets of the row before. The last row, an empty file, must leave no
        // preset at all.
        p.loadNamePresets();
        EXPECT_EQ (presetsOf (p.namePresets()), c.presets) << ::testing::PrintToString (c.file);
    }
}

TEST_F (ChannelNamesTests, FilesAreWrittenByteExact)
{
    auto p = build();
    const auto namesFile = h.settingsFile ("channel_names.txt");
    const auto presetsFile = h.settingsFile ("channel_name_presets.txt");

    // The arrays are filled directly and saved without the button handlers, so this test covers
    // the file format alone and not the trimming of typed text.
    p.customNames()[1] = "Kick";
    p.customNames()[12] = "Lead vocal";
    p.saveCustomNames();
    EXPECT_EQ (fileBytes (namesFile), "1=Kick\r\n12=Lead vocal\r\n");

    // The name holds an "=" and ends in a space. Both are written as they are, which works because
    // the reader splits at the first "=" and does not trim.
    p.customNames()[64] = utf8 ("Caj\xc3\xb3n = box ");
    p.saveCustomNames();
    EXPECT_EQ (fileBytes (namesFile), "1=Kick\r\n12=Lead vocal\r\n64=Caj\xc3\xb3n = box \r\n");

    p.customNames().fill ({});
    p.saveCustomNames();
    // Saving no names leaves a file of zero bytes and does not delete it. The existence check is
    // needed because fileBytes gives an empty string for a missing file too.
    EXPECT_TRUE (namesFile.existsAsFile());
    EXPECT_EQ (fileBytes (namesFile), "");

    p.namePresets().clear();
    p.saveNamePresets();
    EXPECT_TRUE (presetsFile.existsAsFile());
    EXPECT_EQ (fileBytes (presetsFile), "");

    // Byte order: capitals before small letters; a preset without names is its header alone.
    p.namePresets()["alpha"][3] = "Tom";
    p.namePresets()["Zeta"] = {};
    p.namePresets()["Band"][64] = "Last";
    // Channel 64 was set before channel 2, yet 2 is written first: the lines of a preset follow
    // the array index.
    p.namePresets()["Band"][2] = "Snare";
    p.saveNamePresets();
    EXPECT_EQ (fileBytes (presetsFile), "PRESET=Band\r\n2=Snare\r\n64=Last\r\nPRESET=Zeta\r\nPRESET=alpha\r\n3=Tom\r\n");

    // And all of it comes back after a restart.
    const auto presets = presetsOf (p.namePresets());
    // The list in presets is a copy taken from the first component, so it can still be compared
    // once that component is gone.
    h.destroy();
    auto rebuilt = build();
    EXPECT_EQ (presetsOf (rebuilt.namePresets()), presets);
    EXPECT_EQ (comboItems (rebuilt.presetCombo()), juce::StringArray ({ "Band", "Zeta", "alpha" }));
}

// A NUL byte spoils only its own line, in every file the component reads: the other lines are
// read, and the next save writes them back unchanged (the NUL's line with U+FFFD in its place).
TEST_F (ChannelNamesTests, NulByteSpoilsOnlyItsOwnLine)
{
    const std::string r = "\xef\xbf\xbd";
    // The length is passed along, so the conversion does not depend on finding a terminating NUL.
    const auto u = [] (const std::string& text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); };
    using Presets = std::map<juce::String, Names>;
    struct Console { juce::String ip; bool autoConnect; juce::String ip2; bool second; };

    // A row holds the bytes of three files, what the component must have after reading them, and
    // the bytes each file must have after one save. A NUL at the start makes "1=Kick" begin with
    // U+FFFD, which is no number, so channel 1 is gone from the list and from the saved file. A
    // NUL at the end forms a last line of its own that names no channel, so it disappears with the
    // save.
    struct Case
    {
        const char* what;
        std::string names;    Names namesRead;     std::string namesSaved;     // after saving channel 9
        std::string presets;  Presets presetsRead; std::string presetsKept;    // before the preset saved
        std::string console;  Console consoleRead; std::string consoleSaved;   // after the auto switch
    };

    // A header spoiled at the start of the presets file takes its section along, as any line
    // that is no header does.
    const Case cases[] = {
        { "at the start",
          std::string (1, '\0') + "1=Kick\r\n2=Snare\r\n3=Tom\r\n5=Bass\r\n",
          { { 2, "Snare" }, { 3, "Tom" }, { 5, "Bass" } },
          "2=Snare\r\n3=Tom\r\n5=Bass\r\n9=Keys\r\n",
          std::string (1, '\0') + "PRESET=Band\r\n1=Kick\r\n2=Snare\r\nPRESET=Jazz\r\n3=Tom\r\n",
          { { "Jazz", { { 3, "Tom" } } } },
          "PRESET=Jazz\r\n3=Tom\r\n",
          std::string (1, '\0') + "ip=10.0.0.1\r\nauto=0\r\nip2=10.0.0.2\r\nsecond=1\r\n",
          { "", false, "10.0.0.2", true },
          "ip=\r\nauto=0\r\nip2=10.0.0.2\r\nsecond=1\r\n" },
        { "inside a line",
          "1=Kick\r\n2=Sn" + std::string (1, '\0') + "are\r\n3=Tom\r\n5=Bass\r\n",
          { { 1, "Kick" }, { 2, u ("Sn" + r + "are") }, { 3, "Tom" }, { 5, "Bass" } },
          "1=Kick\r\n2=Sn" + r + "are\r\n3=Tom\r\n5=Bass\r\n9=Keys\r\n",
          "PRESET=Band\r\n1=Kick\r\n2=Sn" + std::string (1, '\0') + "are\r\nPRESET=Jazz\r\n3=Tom\r\n",
          { { "Band", { { 1, "Kick" }, { 2, u ("Sn" + r + "are") } } }, { "Jazz", { { 3, "Tom" } } } },
          "PRESET=Band\r\n1=Kick\r\n2=Sn" + r + "are\r\nPRESET=Jazz\r\n3=Tom\r\n",
          "ip=10.0.0.1\r\nauto=0\r\nip2=10.0" + std::string (1, '\0') + ".0.2\r\nsecond=1\r\n",
          { "10.0.0.1", false, u ("10.0" + r + ".0.2"), true },
          "ip=10.0.0.1\r\nauto=0\r\nip2=10.0" + r + ".0.2\r\nsecond=1\r\n" },
        { "at the end",
          "1=Kick\r\n2=Snare\r\n3=Tom\r\n5=Bass\r\n" + std::string (1, '\0'),
          { { 1, "Kick" }, { 2, "Snare" }, { 3, "Tom" }, { 5, "Bass" } },
          "1=Kick\r\n2=Snare\r\n3=Tom\r\n5=Bass\r\n9=Keys\r\n",
          "PRESET=Band\r\n1=Kick\r\n2=Snare\r\nPRESET=Jazz\r\n3=Tom\r\n" + std::string (1, '\0'),
          { { "Band", { { 1, "Kick" }, { 2, "Snare" } } }, { "Jazz", { { 3, "Tom" } } } },
          "PRESET=Band\r\n1=Kick\r\n2=Snare\r\nPRESET=Jazz\r\n3=Tom\r\n",
          "ip=10.0.0.1\r\nauto=0\r\nip2=10.0.0.2\r\nsecond=1\r\n" + std::string (1, '\0'),
          { "10.0.0.1", false, "10.0.0.2", true },
          "ip=10.0.0.1\r\nauto=0\r\nip2=10.0.0.2\r\nsecond=1\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        h.writeSettingsBytes ("channel_names.txt", bytes (c.names));
        h.writeSettingsBytes ("channel_name_presets.txt", bytes (c.presets));
        h.writeSettingsBytes ("console.txt", bytes (c.console));
        // Built anew for each row, after the three files are in place, because this test covers
        // the reading at construction.
        auto p = build();

        EXPECT_EQ (namesOf (p.customNames()), c.namesRead);
        EXPECT_EQ (presetsOf (p.namePresets()), c.presetsRead);
        EXPECT_EQ (p.consoleIp(), c.consoleRead.ip);
        EXPECT_EQ (p.autoConnect(), c.consoleRead.autoConnect);
        EXPECT_EQ (p.console2Ip(), c.consoleRead.ip2);
        EXPECT_EQ (p.useSecondConsole(), c.consoleRead.second);

        // Three saves follow, one for each file, each through its own button handler. Channel 9
        // has no name in the three rows, so "9=Keys" is the one line that the save adds.
        chooseChannel (p, 9);
        p.nameEditor().setText ("Keys");
        p.saveNameButtonClicked();
        EXPECT_EQ (fileBytes (h.settingsFile ("channel_names.txt")), c.namesSaved);

        // "New" sorts last and holds the names just saved.
        p.presetNameEditor().setText ("New");
        p.savePresetButtonClicked();
        // A preset's lines have the same form as those of the names file, so the new section is
        // its header followed by exactly the bytes just saved there.
        EXPECT_EQ (fileBytes (h.settingsFile ("channel_name_presets.txt")), c.presetsKept + "PRESET=New\r\n" + c.namesSaved);

        // The switch itself is not moved, so auto stays 0 and the save shows what became of the
        // other lines.
        p.autoConnectSwitchClicked();
        EXPECT_EQ (fileBytes (h.settingsFile ("console.txt")), c.consoleSaved);

        h.destroy();
    }
}

//==============================================================================
TEST_P (ChannelNamesInLanguageTests, EveryHandlerWithItsResultLine)
{
    auto p = build();
    const auto namesFile = h.settingsFile ("channel_names.txt");
    const auto presetsFile = h.settingsFile ("channel_name_presets.txt");
    // The labels belong to the component, so these references hold until it is destroyed. The
    // steps below point to one of the two.
    auto& namesLine = p.namesStatusLabel();
    auto& presetsLine = p.presetsStatusLabel();

    // The tab as built.
    EXPECT_EQ (p.nameChannelCombo().getNumItems(), 32);
    EXPECT_EQ (p.nameChannelCombo().getItemText (0), text ("Canal 1", "Channel 1"));
    EXPECT_EQ (p.nameChannelCombo().getSelectedId(), 1);
    EXPECT_EQ (p.nameEditor().getTextToShowWhenEmpty(), text ("Nombre (ej. Kick, Voz principal)", "Name (e.g. Kick, Lead vocal)"));
    EXPECT_EQ (p.presetNameEditor().getTextToShowWhenEmpty(), text ("Nombre del preset (ej. Vallenato)", "Preset name (e.g. Sunday band)"));
    EXPECT_EQ (p.useLv1NameButton().getButtonText(), text ("Usar nombre de LV1", "Use LV1 name"));
    EXPECT_EQ (p.presetCombo().getTextWhenNothingSelected(), text ("Elige un preset", "Pick a preset"));
    EXPECT_EQ (p.presetCombo().getTextWhenNoChoicesAvailable(), text ("Todav\xc3\xad" "a no hay presets", "No presets yet"));
    EXPECT_EQ (namesLine.getText(), "");
    EXPECT_EQ (presetsLine.getText(), "");

    // Moves away from channel 1, which is chosen at the start, so the first messages show that the
    // chosen channel's number is used.
    chooseChannel (p, 5);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        juce::Label* line;
        const char* spanish;
        const char* english;
        juce::Colour colour;
        std::function<void()> check;
    };

    // The steps form one chain on one component. Each starts with the names, presets, files and
    // chosen channel that the one before left, so moving or removing a step changes what later
    // ones must expect.
    const Step steps[] = {
        { "save",
          [&] { p.nameEditor().setText ("  Kick  "); p.saveNameButtonClicked(); },
          &namesLine, "Guardado el canal 5", "Saved channel 5", Palette::green,
          [&] {
              // The stored name is trimmed, while the editor keeps the spaces as typed.
              EXPECT_EQ (namesOf (p.customNames()), (Names { { 5, "Kick" } }));
              EXPECT_EQ (p.nameEditor().getText(), "  Kick  ");
              EXPECT_EQ (p.getChannelDisplayName (5), "Kick");
              EXPECT_EQ (fileBytes (namesFile), "5=Kick\r\n");
          } },
        { "save with a blank editor",
          [&] { p.nameEditor().setText ("   "); p.saveNameButtonClicked(); },
          &namesLine, "Guardado el canal 5", "Saved channel 5", Palette::green,
          [&] {
              // A name that is blank after trimming counts as no name: the channel's entry is
              // removed and its line leaves the file, but the message is the same as for a normal
              // save.
              EXPECT_EQ (namesOf (p.customNames()), Names {});
              EXPECT_EQ (fileBytes (namesFile), "");
          } },
        { "Return in the editor",
          [&] {
              // Channel 7 stays chosen for the next two steps. The result is waited for here
              // because the save may come after onReturnKey has returned, unlike the direct calls
              // of the button handlers.
              chooseChannel (p, 7);
              p.nameEditor().setText ("Snare");
              p.nameEditor().onReturnKey();
              WindowHarness::waitUntil ([&] { return p.customNames()[7] == "Snare"; }, 2000);
          },
          &namesLine, "Guardado el canal 7", "Saved channel 7", Palette::green,
          [&] { EXPECT_EQ (fileBytes (namesFile), "7=Snare\r\n"); } },
        { "use the LV1 name",
          [&] { p.useLv1NameButtonClicked(); },
          &namesLine, "El canal 7 vuelve a usar el nombre de LV1", "Channel 7 uses the LV1 name again", Palette::muted,
          [&] {
              EXPECT_EQ (namesOf (p.customNames()), Names {});
              EXPECT_EQ (p.nameEditor().getText(), "");
              EXPECT_EQ (fileBytes (namesFile), "");
          } },
        { "clear all",
          [&] {
              // Channel 7 is still chosen, so Tom goes there and Kick goes to channel 1. With two
              // names set, clearing the chosen channel alone would not pass.
              p.nameEditor().setText ("Tom");
              p.saveNameButtonClicked();
              chooseChannel (p, 1);
              p.nameEditor().setText ("Kick");
              p.saveNameButtonClicked();
              p.clearNamesButtonClicked();
          },
          &namesLine, "Se borraron todos los nombres propios", "All custom names were cleared", Palette::muted,
          [&] {
              EXPECT_EQ (namesOf (p.customNames()), Names {});
              EXPECT_EQ (p.nameEditor().getText(), "");
              EXPECT_EQ (fileBytes (namesFile), "");
          } },
        { "save a preset without a name",
          [&] { p.presetNameEditor().setText ("  "); p.savePresetButtonClicked(); },
          &presetsLine, "Escribe un nombre para el preset", "Type a name for the preset", Palette::red,
          [&] {
              // A name of blanks is refused before anything changes: no preset, no file, and the
              // typed text stays in the editor.
              EXPECT_TRUE (p.namePresets().empty());
              EXPECT_FALSE (presetsFile.exists());
              EXPECT_EQ (p.presetNameEditor().getText(), "  ");
          } },
        { "save a preset",
          [&] {
              chooseChannel (p, 2);
              p.nameEditor().setText ("Snare");
              p.saveNameButtonClicked();
              p.presetNameEditor().setText (" Band ");
              p.savePresetButtonClicked();
          },
          &presetsLine, "Preset guardado: Band", "Preset saved: Band", Palette::green,
          [&] {
              // " Band " is stored trimmed and holds a copy of the current names. The list is
              // filled again with nothing chosen, which is id 0, and the name editor is emptied.
              EXPECT_EQ (presetsOf (p.namePresets()), (std::map<juce::String, Names> { { "Band", { { 2, "Snare" } } } }));
              EXPECT_EQ (fileBytes (presetsFile), "PRESET=Band\r\n2=Snare\r\n");
              EXPECT_EQ (comboItems (p.presetCombo()), juce::StringArray ("Band"));
              EXPECT_EQ (p.presetCombo().getSelectedId(), 0);
              EXPECT_EQ (p.presetNameEditor().getText(), "");
          } },
        { "save a preset under a name that exists",
          [&] {
              p.nameEditor().setText ("Snare 2");
              p.saveNameButtonClicked();
              // Zeta is saved before Band is saved again, so the file shows that Band was
              // replaced: there is one Band section, still ahead of Zeta, with the new name.
              p.presetNameEditor().setText ("Zeta");
              p.savePresetButtonClicked();
              p.presetNameEditor().setText ("Band");
              p.savePresetButtonClicked();
          },
          &presetsLine, "Preset guardado: Band", "Preset saved: Band", Palette::green,
          [&] {
              EXPECT_EQ (fileBytes (presetsFile), "PRESET=Band\r\n2=Snare 2\r\nPRESET=Zeta\r\n2=Snare 2\r\n");
              EXPECT_EQ (comboItems (p.presetCombo()), juce::StringArray ({ "Band", "Zeta" }));
              EXPECT_EQ (p.presetCombo().getSelectedId(), 0);
          } },
        { "load with no preset chosen",
          [&] { p.clearNamesButtonClicked(); p.loadPresetButtonClicked(); },
          &presetsLine, "Elige un preset de la lista", "Pick a preset from the list", Palette::red,
          [&] { EXPECT_EQ (namesOf (p.customNames()), Names {}); } },
        { "delete with no preset chosen",
          [&] { p.deletePresetButtonClicked(); },
          &presetsLine, "Elige un preset de la lista", "Pick a preset from the list", Palette::red,
          [&] { EXPECT_EQ (p.namePresets().size(), 2u); } },
        { "load a preset",
          [&] { p.presetCombo().setSelectedId (1); p.loadPresetButtonClicked(); },
          &presetsLine, "Preset cargado: Band", "Preset loaded: Band", Palette::green,
          [&] {
              // The names were cleared two steps earlier, so what is here now came from the
              // preset. Loading also refreshes the editor for channel 2, writes the names file and
              // leaves the preset chosen.
              EXPECT_EQ (namesOf (p.customNames()), (Names { { 2, "Snare 2" } }));
              EXPECT_EQ (p.nameEditor().getText(), "Snare 2");
              EXPECT_EQ (p.presetCombo().getSelectedId(), 1);
              EXPECT_EQ (fileBytes (namesFile), "2=Snare 2\r\n");
          } },
        { "delete a preset",
          [&] { p.deletePresetButtonClicked(); },
          &presetsLine, "Preset borrado: Band", "Preset deleted: Band", Palette::muted,
          [&] {
              // Band is still chosen from the step before. Deleting it takes it out of the list
              // and the file, but the names that were loaded from it stay in use.
              EXPECT_EQ (fileBytes (presetsFile), "PRESET=Zeta\r\n2=Snare 2\r\n");
              EXPECT_EQ (comboItems (p.presetCombo()), juce::StringArray ("Zeta"));
              EXPECT_EQ (namesOf (p.customNames()), (Names { { 2, "Snare 2" } }));
          } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // Both lines are emptied before each step. Otherwise a message from the step before could
        // pass for this one: the first two steps expect the same text.
        namesLine.setText ({}, juce::dontSendNotification);
        presetsLine.setText ({}, juce::dontSendNotification);

        step.act();

        EXPECT_EQ (step.line->getText(), text (step.spanish, step.english));
        EXPECT_EQ (textColour (*step.line), step.colour);
        step.check();
    }
}

TEST_P (ChannelNamesInLanguageTests, FileUnreadableAtStartIsNeverWrittenOver)
{
    // Root reads a file of mode 000, so the component is built without the permission override;
    // an input error (EIO) on read is the other way a file that is there cannot be read.
    enum class Unreadable { noPermission, inputError };

    for (const auto how : { Unreadable::noPermission, Unreadable::inputError })
    {
        SCOPED_TRACE (how == Unreadable::noPermission ? "mode 000" : "input error");
        const std::string namesBytes = "1=Kick\r\n2=Snare\r\n";
        const std::string presetsBytes = "PRESET=Band\r\n1=Kick\r\n";
        const auto namesFile = h.settingsFile ("channel_names.txt");
        const auto presetsFile = h.settingsFile ("channel_name_presets.txt");
        namesFile.deleteFile();
        presetsFile.deleteFile();

        // Lets the probe be made inside a branch, where the permission override can be given up
        // just for the construction, and be used after that branch has ended.
        std::optional<MainComponentProbe> built;

        if (how == Unreadable::noPermission)
        {
            ASSERT_TRUE (testsupport::makeUnreadableFile (namesFile, bytes (namesBytes)));
            ASSERT_TRUE (testsupport::makeUnreadableFile (presetsFile, bytes (presetsBytes)));
            // Given up only after both files are made, and back at the end of the branch. Run as
            // root, the test can then read the files of mode 000 again in leftAsItWas.
            testsupport::NoPermissionOverride asAnyUser;
            ASSERT_TRUE (asAnyUser.active());
            built.emplace (build());
        }
        else
        {
            ASSERT_TRUE (testsupport::makeFileThatFailsToRead (namesFile));
            ASSERT_TRUE (testsupport::makeFileThatFailsToRead (presetsFile));
            built.emplace (build());
        }

        auto& p = *built;
        EXPECT_EQ (namesOf (p.customNames()), Names {});
        EXPECT_TRUE (p.namePresets().empty());

        // With mode 000 the bytes and the mode are compared: a save that put a new file in place
        // would show in the mode even if the bytes agreed. A file that fails to read has no bytes
        // to compare, so there the test looks for the symbolic link, which a replaced file would
        // no longer be.
        const auto leftAsItWas = [&]
        {
            if (how == Unreadable::noPermission)
            {
                EXPECT_EQ (fileBytes (namesFile), namesBytes);
                EXPECT_EQ (fileBytes (presetsFile), presetsBytes);
                EXPECT_EQ (permissionsOf (namesFile), 0);
                EXPECT_EQ (permissionsOf (presetsFile), 0);
            }
            else
            {
                EXPECT_TRUE (namesFile.isSymbolicLink());
                EXPECT_TRUE (presetsFile.isSymbolicLink());
            }
        };

        // The edit holds for this run: the strip, the watcher and the editor have it.
        chooseChannel (p, 3);
        p.nameEditor().setText ("Tom");
        p.saveNameButtonClicked();
        EXPECT_EQ (p.namesStatusLabel().getText(), text ("No se guard\xc3\xb3: el archivo de nombres no se pudo leer al iniciar",
                                                         "Not saved: the names file could not be read at start"));
        EXPECT_EQ (textColour (p.namesStatusLabel()), Palette::red);
        EXPECT_EQ (p.getChannelDisplayName (3), "Tom");
        // The names go to the watcher although the file was not written, so the edit does not
        // depend on the save.
        EXPECT_EQ (watcherNames (p.lv1Watcher()), (Names { { 3, "Tom" } }));
        leftAsItWas();

        p.clearNamesButtonClicked();
        // Clearing is an edit that would be saved as well, so its line is red here and not the
        // muted colour it has when the file can be written.
        EXPECT_EQ (textColour (p.namesStatusLabel()), Palette::red);
        leftAsItWas();

        p.presetNameEditor().setText ("Live");
        p.savePresetButtonClicked();
        EXPECT_EQ (p.presetsStatusLabel().getText(), text ("No se guard\xc3\xb3: el archivo de presets no se pudo leer al iniciar",
                                                           "Not saved: the presets file could not be read at start"));
        EXPECT_EQ (textColour (p.presetsStatusLabel()), Palette::red);
        // The preset exists in memory and in the list for this run, which the load below relies
        // on.
        EXPECT_EQ (comboItems (p.presetCombo()), juce::StringArray ("Live"));
        leftAsItWas();

        // Loading writes the names file: its line says so.
        p.presetCombo().setSelectedId (1);
        p.loadPresetButtonClicked();
        EXPECT_EQ (p.presetsStatusLabel().getText(), text ("No se guard\xc3\xb3: el archivo de nombres no se pudo leer al iniciar",
                                                           "Not saved: the names file could not be read at start"));
        // The preset is still chosen after the load. It leaves the map, while the file stays as it
        // was.
        p.deletePresetButtonClicked();
        EXPECT_EQ (textColour (p.presetsStatusLabel()), Palette::red);
        EXPECT_TRUE (p.namePresets().empty());
        leftAsItWas();

        h.destroy();
        namesFile.deleteFile();
        presetsFile.deleteFile();
    }
}

TEST_P (ChannelNamesInLanguageTests, FailedWriteIsReportedAndTheNamesStay)
{
    // The two files can be read at the start, so saving is allowed and only the write itself
    // fails. That sets this test apart from the one with unreadable files.
    h.writeSettings ("channel_names.txt", "1=Old\r\n");
    h.writeSettings ("channel_name_presets.txt", "PRESET=Old\r\n");
    auto p = build();
    const auto namesFile = h.settingsFile ("channel_names.txt");
    const auto presetsFile = h.settingsFile ("channel_name_presets.txt");

    {
        // "1=Kick\r\n" takes 8 bytes and a preset header alone takes more, so both files go past a
        // limit of 4. The limit ends with the block, before the files are compared and saved
        // again.
        const FileSizeLimit fullDisk (4);

        p.nameEditor().setText ("Kick");
        p.saveNameButtonClicked();
        EXPECT_EQ (p.namesStatusLabel().getText(), text ("No se pudo guardar el archivo de nombres", "Could not save the names file"));
        EXPECT_EQ (textColour (p.namesStatusLabel()), Palette::red);

        p.presetNameEditor().setText ("Band");
        p.savePresetButtonClicked();
        EXPECT_EQ (p.presetsStatusLabel().getText(), text ("No se pudo guardar el archivo de presets", "Could not save the presets file"));
        EXPECT_EQ (textColour (p.presetsStatusLabel()), Palette::red);

        // Id 1 is Band, which sorts before Old and was kept in memory although its save failed. It
        // holds the same name for channel 1, so the load changes no name and its write of the
        // names file is what fails.
        p.presetCombo().setSelectedId (1);
        p.loadPresetButtonClicked();
        EXPECT_EQ (p.presetsStatusLabel().getText(), text ("No se pudo guardar el archivo de nombres", "Could not save the names file"));
        EXPECT_EQ (textColour (p.presetsStatusLabel()), Palette::red);
    }

    EXPECT_EQ (p.getChannelDisplayName (1), "Kick");
    EXPECT_EQ (watcherNames (p.lv1Watcher()), (Names { { 1, "Kick" } }));
    EXPECT_EQ (comboItems (p.presetCombo()), juce::StringArray ({ "Band", "Old" }));
    // Three failed saves have left both files with their first bytes.
    EXPECT_EQ (fileBytes (namesFile), "1=Old\r\n");
    EXPECT_EQ (fileBytes (presetsFile), "PRESET=Old\r\n");

    // Once the disk has room again, the next save writes everything.
    p.saveNameButtonClicked();
    // Nothing was typed again: the editor still reads Kick after the load of Band. A failed write
    // does not block later ones, whereas a file that was unreadable at the start stays blocked.
    EXPECT_EQ (textColour (p.namesStatusLabel()), Palette::green);
    EXPECT_EQ (fileBytes (namesFile), "1=Kick\r\n");
}

// A presets file far beyond any real one (the list then takes minutes for each step through
// it): left unloaded and never written over, and the window answers as usual.
TEST_P (ChannelNamesInLanguageTests, PresetsFileBeyondAnyRealUseIsLeftAloneAndTheWindowAnswers)
{
    // Builds numbered sections, each followed by the given lines. Inside this test the name hides
    // the function above that turns a map of presets into lists.
    const auto presetsOf = [] (int count, const char* lines)
    {
        std::string file;
        for (int i = 0; i < count; ++i)
            file += "PRESET=Preset " + std::to_string (i) + "\r\n" + lines;
        return file;
    };

    struct Case { const char* what; std::string file; };
    // The first row is large in bytes: a header takes 14 characters, its digits and CR LF, which
    // makes 10374662 bytes in all. The second is small but has 1001 presets, one more than the
    // file at the end of the test, which does load.
    const Case cases[] = {
        { "10 MB of presets", presetsOf (476626, "") },
        { "1001 small presets", presetsOf (1001, "1=Kick\r\n") },
    };

    const auto tooLarge = text ("El archivo de presets es demasiado grande para cargarlo", "The presets file is too large to load");
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        h.writeSettingsBytes ("channel_name_presets.txt", bytes (c.file));
        const auto presetsFile = h.settingsFile ("channel_name_presets.txt");

        auto p = openChannelsTab();
        ASSERT_TRUE (p.presetCombo().isShowing());

        // The presets line says why the list is empty, whole on its line; so does the list.
        auto& line = p.presetsStatusLabel();
        EXPECT_EQ (line.getText(), tooLarge);
        EXPECT_EQ (textColour (line), Palette::red);
        EXPECT_LE (line.getFont().getStringWidthFloat (tooLarge), (float) line.getWidth());
        EXPECT_EQ (p.presetCombo().getTextWhenNoChoicesAvailable(), tooLarge);
        EXPECT_TRUE (p.namePresets().empty());

        // The list opens, takes a wheel notch and closes, each within a second.
        auto start = now();
        // The clock was read before the click. The wait has a limit of its own, but a click that
        // blocks would run outside it, so the whole stretch is measured as well.
        h.click (p.presetCombo());
        ASSERT_TRUE (h.waitUntil ([&] { return openMenu() != nullptr; }, 1000));
        EXPECT_LT (now() - start, 1000.0) << "opening the list";
        start = now();
        h.scroll (*openMenu(), -1);
        h.pressKey (XK_Escape);
        EXPECT_TRUE (h.waitUntil ([&] { return openMenu() == nullptr; }, 1000));
        EXPECT_LT (now() - start, 1000.0) << "a notch and closing the list";

        // Names work as usual; the presets file stays as it was, whatever is saved.
        chooseChannel (p, 4);
        // The names file is an ordinary one here, so its saves succeed. The refusal belongs to the
        // presets file alone.
        p.nameEditor().setText ("Tom");
        p.saveNameButtonClicked();
        EXPECT_EQ (textColour (p.namesStatusLabel()), Palette::green);
        EXPECT_EQ (fileBytes (h.settingsFile ("channel_names.txt")), "4=Tom\r\n");
        EXPECT_EQ (p.getChannelDisplayName (4), "Tom");

        p.presetNameEditor().setText ("Live");
        p.savePresetButtonClicked();
        // The message for a refused save differs from the one shown after loading, which the same
        // line held until now.
        EXPECT_EQ (line.getText(), text ("No se guard\xc3\xb3: el archivo de presets es demasiado grande",
                                         "Not saved: the presets file is too large"));
        EXPECT_EQ (textColour (line), Palette::red);
        EXPECT_EQ (fileBytes (presetsFile), c.file);

        h.destroy();
        // Compared once more after the component is gone, so a write during its destruction would
        // be noticed too.
        EXPECT_EQ (fileBytes (presetsFile), c.file);
    }

    // At the bound every preset loads.
    const auto atTheBound = presetsOf (1000, "1=Kick\r\n");
    h.writeSettingsBytes ("channel_name_presets.txt", bytes (atTheBound));
    auto p = build();
    // The bound is inclusive: 1000 presets load and leave the line empty, while 1001 in the row
    // above were refused.
    EXPECT_EQ (p.namePresets().size(), 1000u);
    EXPECT_EQ (p.presetsStatusLabel().getText(), "");
}

// A preset name of hundreds of characters is cut in the list, which keeps a bounded width; the
// name stays whole, and the presets after it can be picked.
TEST_F (ChannelNamesTests, ALongPresetNameKeepsTheListNarrow)
{
    // 12 characters 50 times make a name of 600, far wider than the combo.
    const auto longName = juce::String::repeatedString ("Long preset ", 50);
    h.writeSettings ("channel_name_presets.txt", "PRESET=" + longName + "\r\n1=Kick\r\nPRESET=Zeta\r\n2=Snare\r\n");
    auto p = openChannelsTab();
    ASSERT_TRUE (p.presetCombo().isShowing());

    h.click (p.presetCombo());
    ASSERT_TRUE (h.waitUntil ([&] { return openMenu() != nullptr; }, 2000));
    // Read as soon as the list is seen to be open, because menuTakesClickAt below needs the time
    // of opening as well as the position.
    const auto openedAt = juce::Time::getMillisecondCounter();
    auto* list = openMenu();
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    EXPECT_TRUE (screen.contains (list->getScreenBounds())) << list->getScreenBounds().toString();
    // The list may be at most 20 pixels wider than the combo it belongs to, whatever the length of
    // its entries.
    EXPECT_LE (list->getWidth(), p.presetCombo().getWidth() + 20);

    // "Long preset …" sorts first: Zeta is the second entry. A list takes a click only once the
    // pointer has moved over it.
    ASSERT_EQ (list->getNumChildComponents(), 2);
    const auto item = list->getChildComponent (1)->getScreenBounds().getCentre();
    // The first move brings the pointer onto the entry and the second, 2 pixels to the right, is
    // movement over it. The click then lands another 2 pixels on.
    h.moveToScreen (item);
    h.moveToScreen (item + juce::Point<int> (2, 0));
    ASSERT_TRUE (h.waitUntil ([&] { return menuTakesClickAt (item + juce::Point<int> (2, 0), openedAt); }, 2000));
    h.clickScreen (item + juce::Point<int> (4, 0));
    ASSERT_TRUE (h.waitUntil ([&] { return openMenu() == nullptr; }, 2000));
    EXPECT_EQ (p.presetCombo().getText(), "Zeta");

    // Only the drawing in the list is cut. The combo's item still has the full text.
    EXPECT_EQ (comboItems (p.presetCombo()), juce::StringArray (longName, "Zeta"));
}

// Runs each TEST_P of the fixture twice, once with "es" and once with "en" as its parameter.
INSTANTIATE_TEST_SUITE_P (BothLanguages, ChannelNamesInLanguageTests, ::testing::Values ("es", "en"));

//==============================================================================
TEST_F (ChannelNamesTests, LoadingAPresetOfThreeChannelsClearsTheOthers)
{
    juce::String names;
    // All 64 channels get a name, so one that the preset fails to clear would show up in the
    // comparison, wherever it is.
    for (int channel = 1; channel <= 64; ++channel)
        names << channel << "=Old " << channel << "\n";
    h.writeSettings ("channel_names.txt", names);
    h.writeSettings ("channel_name_presets.txt", "PRESET=Trio\r\n1=Kick\r\n2=Snare\r\n3=Hat\r\n");
    auto p = build();

    // Channel 2 is named both before and after the load, so the editor has to change from "Old 2"
    // to "Snare" and not just become empty.
    chooseChannel (p, 2);
    EXPECT_EQ (p.nameEditor().getText(), "Old 2");
    p.presetCombo().setSelectedId (1);
    p.loadPresetButtonClicked();

    // Loading replaces and does not merge: the preset names 3 channels, and the other 61 lose
    // their names in memory and in the file.
    EXPECT_EQ (namesOf (p.customNames()), (Names { { 1, "Kick" }, { 2, "Snare" }, { 3, "Hat" } }));
    EXPECT_EQ (p.nameEditor().getText(), "Snare");
    EXPECT_EQ (fileBytes (h.settingsFile ("channel_names.txt")), "1=Kick\r\n2=Snare\r\n3=Hat\r\n");
    EXPECT_EQ (p.getChannelDisplayName (4), "");
}

TEST_F (ChannelNamesTests, WatcherGetsExactlyTheNonEmptyNames)
{
    h.writeSettings ("channel_names.txt", "3=Kick\r\n40=Vox\r\n");
    h.writeSettings ("channel_name_presets.txt", "PRESET=Band\r\n64=Last\r\n1=First\r\n");
    auto p = build();
    auto& watcher = p.lv1Watcher();

    // Following is off at start: nothing was handed over yet.
    EXPECT_EQ (watcherNames (watcher), Names {});

    // Switching following on hands over what is loaded.
    p.lv1FollowSwitch().setToggleState (true, juce::dontSendNotification);
    // The switch was set without a notification, so its handler runs once, from this call, and
    // finds the switch already on.
    p.lv1FollowSwitchClicked();
    EXPECT_EQ (watcherNames (watcher), (Names { { 3, "Kick" }, { 40, "Vox" } }));

    struct Step { const char* what; std::function<void()> act; Names expected; };
    // Each step starts from the names the one before left: 7 joins 3 and 40, then 3 goes, then 7,
    // then the rest. The expected lists are in channel order, so Tom on 7 stands between Kick on 3
    // and Vox on 40.
    const Step steps[] = {
        { "save a name", [&] { chooseChannel (p, 7); p.nameEditor().setText ("Tom"); p.saveNameButtonClicked(); },
          { { 3, "Kick" }, { 7, "Tom" }, { 40, "Vox" } } },
        { "save a blank name", [&] { chooseChannel (p, 3); p.nameEditor().setText (" "); p.saveNameButtonClicked(); },
          { { 7, "Tom" }, { 40, "Vox" } } },
        { "use the LV1 name", [&] { chooseChannel (p, 7); p.useLv1NameButtonClicked(); },
          { { 40, "Vox" } } },
        { "clear all", [&] { p.clearNamesButtonClicked(); },
          {} },
        { "load a preset", [&] { p.presetCombo().setSelectedId (1); p.loadPresetButtonClicked(); },
          { { 1, "First" }, { 64, "Last" } } },
    };

    for (const auto& step : steps)
    {
        // Following off: the names still reach the watcher, for its next start.
        watcher.setCustomNames ({ { 99, "stale" } });
        // The watcher holds only the stale name for 99 at this point. A handler that did not hand
        // over its names, or added to the old ones, would leave that entry behind and fail the
        // comparison.
        step.act();
        EXPECT_EQ (watcherNames (watcher), step.expected) << step.what;
    }

    p.setLv1Follow (false);
    // Emptied while following is off, so the names found below can only have come from switching
    // it on again.
    watcher.setCustomNames ({});
    p.setLv1Follow (true);
    EXPECT_EQ (watcherNames (watcher), (Names { { 1, "First" }, { 64, "Last" } }));
    p.setLv1Follow (false);
}

TEST_F (ChannelNamesTests, SecondConsoleOffWithChannel40Chosen)
{
    h.setLanguage ("en");
    // The last argument switches the second console on, which gives the list 64 channels and makes
    // channel 40 available to choose.
    h.writeSettings ("console.txt", WindowHarness::consoleFile ({}, false, {}, true));
    h.writeSettings ("channel_names.txt", "40=Vox\r\n");
    auto p = build();

    ASSERT_EQ (p.nameChannelCombo().getNumItems(), 64);
    chooseChannel (p, 40);
    EXPECT_EQ (p.nameEditor().getText(), "Vox");
    // Typed but not saved, so the editor and the stored name differ from here on.
    p.nameEditor().setText ("Vox typed");

    p.secondConsoleSwitch().triggerClick();
    // triggerClick posts the click and returns before it is handled, so the result has to be
    // waited for.
    ASSERT_TRUE (WindowHarness::waitUntil ([&] { return ! p.useSecondConsole(); }, 2000));

    EXPECT_EQ (p.nameChannelCombo().getNumItems(), 32);
    EXPECT_EQ (p.nameChannelCombo().getItemText (31), "Channel 32");
    // Channel 40 is no longer in the list, so the choice moves to the last one that is, 32.
    EXPECT_EQ (p.nameChannelCombo().getSelectedId(), 32);
    // The move to channel 32 does not load that channel's name over the typed text. The stored
    // name of channel 40 also stays as it was, although the list no longer offers the channel.
    EXPECT_EQ (p.nameEditor().getText(), "Vox typed");
    EXPECT_EQ (p.customNames()[40], "Vox");
}
