// The main component's construction and start-up sequence: the start states, the settings files
// that matter (missing, present, malformed), the usage events by the record's state, the update
// check 1500 ms later, LV1 following from "lv1_screen.txt" and the automatic connection. An empty
// console address searches by broadcast, so every case runs in a network namespace of its own
// (scripts/in-netns.sh).
#include "support/OnlyLoopback.h"
#include "support/WindowHarness.h"

#include "Language.h"

#include <gtest/gtest.h>


using testsupport::ConsoleEmulator;
using testsupport::onlyLoopbackIsUp;
using testsupport::HttpTestServer;
using testsupport::WindowHarness;

namespace
{

    // GoogleTest builds a fresh fixture per test, so every test here starts with a new harness and
    // no component; the body decides when one is created.
    struct StartupTest : ::testing::Test
    {
        void SetUp() override
        {
            // A fatal failure in SetUp keeps the test body from running, so no component is built
            // and nothing is broadcast on a real network.
            ASSERT_TRUE (onlyLoopbackIsUp()) << "refusing to search: run these tests through scripts/in-netns.sh";
            h.site().clearRequests();
        }

        // The events posted to "/api/app", in order.
        juce::StringArray postedEvents() const
        {
            juce::StringArray events;
            // A body that does not parse, or has no "event", still adds an empty string, so a
            // malformed post shows up in the comparison instead of vanishing.
            for (const auto& r : h.site().requests())
                if (r.target == "/api/app")
                    events.add (juce::JSON::parse (juce::String::fromUTF8 (r.body.c_str())).getProperty ("event", {}).toString());
            return events;
        }

        // Matches on the start of the target, so the count does not depend on the version sent
        // after "v=".
        int versionRequests() const
        {
            int n = 0;
            for (const auto& r : h.site().requests())
                n += juce::String (r.target).startsWith ("/version.json?v=") ? 1 : 0;
            return n;
        }

        // Some tests leave this one without a component and build a local harness per case, to
        // keep settings files from passing between cases.
        WindowHarness h;
    };

    // Empty subclasses share the fixture but give the tests separate suite names, so one group can
    // be run through a filter.
    struct ConstructionTests : StartupTest {};
    struct StartupUsageEventTests : StartupTest {};
    struct StartupTaskTests : StartupTest {};
    struct FollowingAtStartTests : StartupTest {};
    struct AutomaticConnectionTests : StartupTest {};

    // juce::String's plain const char* constructor is meant for ASCII; the accented letters and
    // the middle dot in these tests need explicit UTF-8 decoding.
    juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }
}

//==============================================================================
TEST_F (ConstructionTests, StartStatesInBothLanguages)
{
    for (const bool english : { false, true })
    {
        SCOPED_TRACE (english ? "en" : "es");
        // The language has to be set before the component is built, because the button texts
        // checked below are chosen during construction.
        h.setLanguage (english ? "en" : "es");
        auto& c = h.createComponent();
        auto p = h.probe();
        // Takes the Spanish text first and the English second, and decodes either as UTF-8, so
        // expected values can be written as escaped bytes.
        const auto pick = [english] (const char* es, const char* en) { return text (english ? en : es); };

        EXPECT_EQ (c.getWidth(), 176);
        EXPECT_EQ (c.getHeight(), 156);
        EXPECT_FALSE (c.isOpaque());
        EXPECT_TRUE (c.getWantsKeyboardFocus());
        // Compares addresses: the component must use the very object the probe exposes, not an
        // equal one or JUCE's default.
        EXPECT_EQ (&c.getLookAndFeel(), &p.lookAndFeel());
        EXPECT_FALSE (p.settingsOpen());
        EXPECT_EQ (p.currentTab(), 0);
        EXPECT_EQ (p.selectedChannel(), 1);
        EXPECT_EQ (p.gainSlider().getValue(), 0.0);

        // The title row.
        EXPECT_EQ (p.titleLabel().getText(), pick ("Tembra  \xc2\xb7  Configuraci\xc3\xb3n", "Tembra  \xc2\xb7  Settings"));
        EXPECT_FALSE (p.titleLabel().isVisible());
        // Both flags start as true so that the call has to write false into each; starting from
        // false would let a call that wrote nothing pass.
        bool clicks = true, childClicks = true;
        p.titleLabel().getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks || childClicks);
        EXPECT_EQ (p.titleLabel().findColour (juce::Label::textColourId), Palette::text);
        EXPECT_TRUE (p.titleLabel().getFont().isBold());
        // The expected height comes from the same font factory, so the check still holds if
        // makeUiFont scales the 13 it is given.
        EXPECT_FLOAT_EQ (p.titleLabel().getFont().getHeight(), makeUiFont (13.0f, juce::Font::bold).getHeight());
        EXPECT_TRUE (p.statusDots().isVisible());
        EXPECT_TRUE (p.gearButton().isVisible());
        EXPECT_TRUE (p.closeButton().isVisible());
        EXPECT_EQ (p.gearButton().getTooltip(), pick ("Configuraci\xc3\xb3n", "Settings"));
        EXPECT_EQ (p.closeButton().getTooltip(), pick ("Cerrar", "Close"));

        // The tabs, named by their texts, hidden until the page opens.
        ASSERT_EQ (p.tabButtons().size(), 4);
        // The order is the tab index order, so currentTab() == 0 above means the console tab. The
        // last two names are the same in both languages.
        const juce::String tabNames[] = { pick ("Consola", "Console"), pick ("Canales", "Channels"), "Preamps", "LV1" };
        for (int i = 0; i < 4; ++i)
        {
            auto* tab = p.tabButtons()[i];
            EXPECT_EQ (tab->getName(), tabNames[i]);
            EXPECT_EQ (tab->getButtonText(), tabNames[i]);
            EXPECT_EQ (tab->getComponentID(), "tab");
            // The tabs belong to the component itself and not to the viewport's content, so
            // scrolling the page does not move them.
            EXPECT_EQ (tab->getParentComponent(), &c);
        }

        // The page: a viewport over the content, vertical bar only, 6 px.
        EXPECT_EQ (p.settingsViewport().getParentComponent(), &c);
        EXPECT_EQ (p.settingsViewport().getViewedComponent(), &p.settingsContent());
        // These two getters report which bars the viewport is allowed to show, not whether one is
        // on screen now, so they can be tested while the page is closed.
        EXPECT_TRUE (p.settingsViewport().isVerticalScrollBarShown());
        EXPECT_FALSE (p.settingsViewport().isHorizontalScrollBarShown());
        EXPECT_EQ (p.settingsViewport().getScrollBarThickness(), 6);

        // The common styles.
        for (auto* note : { &p.customNamesNote(), &p.routingNote(), &p.lv1Note(), &p.namesStatusLabel(),
                            &p.presetsStatusLabel(), &p.routingStatusLabel(), &p.lv1StatusLabel(), &p.lv1SessionLabel() })
        {
            EXPECT_FLOAT_EQ (note->getFont().getHeight(), makeUiFont (12.0f).getHeight());
            EXPECT_EQ (note->getJustificationType(), juce::Justification::topLeft);
            // A minimum scale of 1 stops the label from squeezing long text horizontally to make
            // it fit.
            EXPECT_EQ (note->getMinimumHorizontalScale(), 1.0f);
            EXPECT_EQ (note->getParentComponent(), &p.settingsContent());
        }
        for (auto* editor : { &p.ipEditor(), &p.nameEditor(), &p.presetNameEditor() })
        {
            EXPECT_EQ (editor->getLeftIndent(), 8);
            EXPECT_EQ (editor->getTopIndent(), 6);
            EXPECT_EQ (editor->getParentComponent(), &p.settingsContent());
        }
        for (auto* toggle : { &p.autoConnectSwitch(), &p.alwaysOnTopSwitch(), &p.lv1FollowSwitch() })
        {
            EXPECT_EQ (toggle->getComponentID(), "switch");
            EXPECT_TRUE (toggle->getClickingTogglesState());
            EXPECT_EQ (toggle->getParentComponent(), &p.settingsContent());
        }
        // The element type is spelled out because the list mixes combo boxes and buttons; a bare
        // braced list, as in the loops above, needs pointers of one type.
        for (auto* widget : std::initializer_list<juce::Component*> {
                 &p.consoleCombo(), &p.searchButton(), &p.connectButton(), &p.nameChannelCombo(), &p.saveNameButton(),
                 &p.useLv1NameButton(), &p.clearNamesButton(), &p.savePresetButton(), &p.presetCombo(),
                 &p.loadPresetButton(), &p.deletePresetButton(), &p.diagnosticsButton(), &p.saveCaptureButton() })
            EXPECT_EQ (widget->getParentComponent(), &p.settingsContent());

        // Texts chosen when the members were built.
        EXPECT_EQ (p.searchButton().getButtonText(), pick ("Buscar", "Search"));
        EXPECT_EQ (p.connectButton().getButtonText(), pick ("Conectar", "Connect"));
        EXPECT_EQ (p.connect2Button().getButtonText(), pick ("Conectar", "Connect"));
        EXPECT_EQ (p.manualButton().getButtonText(), "Manual");
        EXPECT_EQ (p.supportButton().getButtonText(), pick ("Escribir a soporte", "Contact support"));
        EXPECT_EQ (p.saveNameButton().getButtonText(), pick ("Guardar", "Save"));
        EXPECT_EQ (p.clearNamesButton().getButtonText(), pick ("Borrar todos", "Clear all"));
        EXPECT_EQ (p.savePresetButton().getButtonText(), pick ("Guardar", "Save"));
        EXPECT_EQ (p.loadPresetButton().getButtonText(), pick ("Cargar", "Load"));
        EXPECT_EQ (p.deletePresetButton().getButtonText(), pick ("Borrar", "Delete"));
        EXPECT_EQ (p.saveCaptureButton().getButtonText(), pick ("Guardar captura", "Save capture"));
        EXPECT_EQ (p.phaseButton().getName(), "PHASE");
        EXPECT_EQ (p.phantomButton().getName(), "48V");

        // Nothing in the constructor calls the window's callbacks, which are not set yet.
        EXPECT_FALSE (p.onSettingsShown() != nullptr);

        // Ends this pass's component before the next language is set, so the second pass is a
        // complete construction of its own.
        h.destroy();
    }
}

TEST_F (ConstructionTests, EverySettingsFileMissingPresentOrMalformed)
{
    // Each case writes its files over the harness's defaults (auto-connect off, following off).
    struct Case
    {
        const char* what;
        // std::string carries its own length, which lets the junk cases hold zero bytes that a C
        // string would end at.
        std::vector<std::pair<const char*, std::string>> files;   // name, bytes; "" bytes with a "/" name: a folder
        // Runs after construction. An ASSERT inside it returns from the lambda alone, so the loop
        // still reaches destroy().
        std::function<void (MainComponentProbe&)> check;
    };

    // 0xF1 is a letter in Latin-1, but in UTF-8 it opens a four-byte sequence. The line end after
    // it is no continuation byte, so the sequence is invalid; the expected result is one
    // replacement character, with the second line still read.
    const std::string latin1Name = "1=Voz \xf1\n2=Bajo\n";
    const std::string cutSequence = "3=Gu\xc3";   // a UTF-8 sequence cut by the end of the file

    const Case cases[] = {
        { "the defaults", {}, [] (MainComponentProbe& p)
          {
              EXPECT_TRUE (p.consoleIp().isEmpty());
              EXPECT_FALSE (p.autoConnect());
              EXPECT_TRUE (p.customNames()[1].isEmpty());
              EXPECT_TRUE (p.namePresets().empty());
          } },
        { "channel names", { { "channel_names.txt", "1=Kick\r\n64=Last\r\n65=none\r\n" } }, [] (MainComponentProbe& p)
          {
              // The list is indexed by channel number, starting at 1. The line for 65 is there to
              // show that a number past 64 does not disturb the names before it.
              EXPECT_EQ (p.customNames()[1], "Kick");
              EXPECT_EQ (p.customNames()[64], "Last");
          } },
        { "Latin-1 channel names", { { "channel_names.txt", latin1Name } }, [] (MainComponentProbe& p)
          {
              // The three bytes EF BF BD are U+FFFD, the replacement character, standing here for
              // the single bad byte.
              EXPECT_EQ (p.customNames()[1], text ("Voz \xef\xbf\xbd"));
              EXPECT_EQ (p.customNames()[2], "Bajo");
          } },
        { "a cut UTF-8 sequence", { { "channel_names.txt", cutSequence } }, [] (MainComponentProbe& p)
          {
              EXPECT_EQ (p.customNames()[3], text ("Gu\xef\xbf\xbd"));
          } },
        { "presets", { { "channel_name_presets.txt", "PRESET=Show\r\n1=Vox\r\n" } }, [] (MainComponentProbe& p)
          {
              // Checked with ASSERT because at() throws when the preset is missing.
              ASSERT_EQ (p.namePresets().count ("Show"), 1u);
              EXPECT_EQ (p.namePresets().at ("Show")[1], "Vox");
          } },
        { "binary junk everywhere", { { "channel_names.txt", std::string ("\0\xff\xfe=\x01\n", 6) },
                                      { "channel_name_presets.txt", std::string ("PRESET=\0\xff", 9) },
                                      { "console.txt", std::string ("ip=\xff\xfe\nauto=0\n", 13) },
                                      { "usage.txt", std::string ("\xff\0", 2) },
                                      { "lv1_screen.txt", std::string ("\xff", 1) } }, [] (MainComponentProbe& p)
          {
              // The file still has a good "auto=0" after the unreadable address, and the bad line
              // must not keep it from being honoured.
              EXPECT_FALSE (p.autoConnect());
              EXPECT_TRUE (p.lv1Watcher().isThreadRunning());   // anything but "0" follows
          } },
        { "folders in the files' places", { { "channel_names.txt/", "" }, { "channel_name_presets.txt/", "" },
                                            { "lv1_screen.txt/", "" }, { "usage.txt/", "" } }, [] (MainComponentProbe& p)
          {
              // A folder cannot be read as text, so construction has to go on as if there were no
              // names.
              EXPECT_TRUE (p.customNames()[1].isEmpty());
              EXPECT_TRUE (p.lv1Watcher().isThreadRunning());
          } },
        { "a byte-order mark", { { "channel_names.txt", "\xef\xbb\xbf" "1=Kick\n" } }, [] (MainComponentProbe& p)
          {
              // The mark has to be skipped, or the first key would not be "1". The literal is
              // split in two because a hex escape swallows following hex digits: "\xbf1" would be
              // read as one escape.
              EXPECT_EQ (p.customNames()[1], "Kick");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new harness per case brings back the default files, so a file written for one case
        // cannot affect the next.
        WindowHarness local;
        for (const auto& [name, bytes] : c.files)
        {
            const juce::String fileName (name);
            if (fileName.endsWith ("/"))
            {
                // The default file, if there is one, has to go first: a directory cannot be
                // created where a file of that name exists.
                local.removeSettings (fileName.dropLastCharacters (1));
                ASSERT_TRUE (local.settingsFile (fileName.dropLastCharacters (1)).createDirectory());
            }
            else
            {
                // Written as raw bytes with an explicit size, so zero bytes and invalid UTF-8
                // reach the disk unchanged.
                local.writeSettingsBytes (fileName, juce::MemoryBlock (bytes.data(), bytes.size()));
            }
        }

        auto& component = local.createComponent();
        EXPECT_EQ (component.getWidth(), 176);
        auto p = local.probe();
        c.check (p);
        local.destroy();
    }
}

//==============================================================================
TEST_F (StartupUsageEventTests, PostedByTheRecordsState)
{
    const auto today = TembraOnline::getToday();
    const auto yesterday = (juce::Time::getCurrentTime() - juce::RelativeTime::days (1)).formatted ("%Y-%m-%d");

    struct Case
    {
        const char* what;
        // "-" is a marker the loop tests for, which keeps a missing file distinct from one with
        // empty contents.
        juce::String record;   // "usage.txt"; "-" for none
        juce::StringArray expected;
    };

    // "install" is due when the record has no install value, and any value counts, even "x".
    // "open" is due unless its value matches today's text exactly: the same day written with
    // slashes is still posted. With neither line, both are due.
    const Case cases[] = {
        { "no record",                       "-",                                                     { "install", "open" } },
        { "installed, never opened",         "install=2020-01-01\r\n",                                { "open" } },
        { "installed, opened today",         "install=2020-01-01\r\nopen=" + today + "\r\n",          {} },
        { "installed, opened yesterday",     "install=2020-01-01\r\nopen=" + yesterday + "\r\n",      { "open" } },
        { "today written in another form",   "install=x\r\nopen=" + today.replace ("-", "/") + "\r\n", { "open" } },
        { "opened today, never installed",   "open=" + today + "\r\n",                                { "install" } },
    };

    h.site().setResponse ({ 200, "{}" });
    // The reply is set and the server started before any component exists, because the posts begin
    // with construction.
    ASSERT_TRUE (h.site().start());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One server serves all the cases, so the previous case's posts must be dropped before
        // counting.
        h.site().clearRequests();
        if (c.record == "-")
            h.removeSettings ("usage.txt");
        else
            h.writeSettings ("usage.txt", c.record);

        h.createComponent();
        // Nothing is waited for: the constructor has returned before any post arrived.
        h.waitUntil ([&] { return postedEvents().size() >= c.expected.size(); }, 5000);
        // Gives surplus posts time to arrive. It matters most where nothing is expected: the wait
        // above then ends at once, since 0 >= 0.
        h.pump (300);
        auto events = postedEvents();
        // Both lists are sorted, so the test does not depend on whether "install" or "open"
        // arrives first.
        events.sort (false);
        auto expected = c.expected;
        expected.sort (false);
        EXPECT_EQ (events, expected);

        // An accepted post stores today's date.
        for (const auto& event : c.expected)
            EXPECT_TRUE (h.waitUntil ([&] { return TembraOnline::getUsageValue (event) == today; }, 3000)) << event;

        h.destroy();
    }
}

TEST_F (StartupUsageEventTests, ARefusedPostLeavesTheRecordAsItWas)
{
    h.site().setResponse ({ 500, "no" });
    ASSERT_TRUE (h.site().start());
    // With the install line present just one event is due, "open", which is why the wait below
    // looks for exactly one post.
    h.writeSettings ("usage.txt", "install=2020-01-01\r\n");

    h.createComponent();
    // Waiting for the post alone would not be enough: the record is bound to be unchanged before
    // the refusal has been answered. The pump that follows leaves time to handle the reply.
    ASSERT_TRUE (h.waitUntil ([&] { return postedEvents().size() == 1 && h.site().finishedCount() >= 1; }, 5000));
    h.pump (300);
    EXPECT_EQ (h.readSettings ("usage.txt"), "install=2020-01-01\r\n");
}

//==============================================================================
TEST_F (StartupTaskTests, TheUpdateCheckRuns1500MsAfterConstruction)
{
    // Both usage events are already accounted for, so this start posts none and the update check
    // is what reaches the server.
    h.writeSettings ("usage.txt", "install=x\r\nopen=" + TembraOnline::getToday() + "\r\n");
    h.site().setResponse ({ 200, "{\"version\":\"1.0.0\"}" });
    ASSERT_TRUE (h.site().start());

    // Taken before construction, so the time spent building counts too. If building takes 200 ms,
    // the request is seen at about 1700 ms, within the limits of 1500 and 2500. The unsigned
    // subtraction stays right if the counter wraps.
    const auto start = juce::Time::getMillisecondCounter();
    h.createComponent();
    ASSERT_TRUE (h.waitUntil ([&] { return versionRequests() > 0; }, 4000));
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (elapsed, 1500u);
    EXPECT_LT (elapsed, 2500u);

    // A further second shows that the check is not repeated soon after the first.
    h.pump (1000);
    EXPECT_EQ (versionRequests(), 1);
}

TEST_F (StartupTaskTests, NeverWhenTheComponentWentEarlier)
{
    // The server has to be running, otherwise a count of zero would only mean that nothing could
    // be reached.
    ASSERT_TRUE (h.site().start());
    h.createComponent();
    h.pump (1000);
    h.destroy();
    // 1000 ms with the component and 1500 without make 2500 in all, well past the 1500 ms mark, so
    // a check that outlived the component would have been seen.
    h.pump (1500);
    EXPECT_EQ (versionRequests(), 0);
}

//==============================================================================
TEST_F (FollowingAtStartTests, OffOnlyForAZeroInTheFile)
{
    struct Case
    {
        const char* what;
        const char* bytes;   // nullptr: no file; "/": a folder
        bool follows;
    };

    // The text is trimmed and compared with "0", not read as a number: "  0 " becomes "0" and
    // turns following off, while "00" differs as text and leaves it on, though its numeric value
    // is zero.
    const Case cases[] = {
        { "zero and a line end", "0\r\n",  false },
        { "zero between spaces", "  0 ",   false },
        { "zero",                "0",      false },
        { "two zeros",           "00",     true },
        { "the word off",        "off",    true },
        { "empty",               "",       true },
        { "one",                 "1\r\n",  true },
        { "missing",             nullptr,  true },
        { "a folder",            "/",      true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WindowHarness local;
        // The harness's default file turns following off, so it must go for the "missing" case to
        // mean what it says, and to make room for the folder.
        local.removeSettings ("lv1_screen.txt");
        // nullptr is ruled out before the pointer is turned into a string. An empty string is not
        // nullptr, so it falls through to the next branch and writes an empty file.
        if (c.bytes != nullptr && juce::String (c.bytes) == "/")
            ASSERT_TRUE (local.settingsFile ("lv1_screen.txt").createDirectory());
        else if (c.bytes != nullptr)
            local.writeSettings ("lv1_screen.txt", c.bytes);

        local.createComponent();
        auto p = local.probe();
        // The thread and the switch are checked separately, because either could be right while
        // the other disagrees.
        EXPECT_EQ (p.lv1Watcher().isThreadRunning(), c.follows);
        EXPECT_EQ (p.lv1FollowSwitch().getToggleState(), c.follows);

        // The switch's write makes the file say what the component does (a folder stays).
        if (c.bytes == nullptr || juce::String (c.bytes) != "/")
        {
            // Following cases are normalised: "00", "off" and an empty file all become "1", and a
            // missing file is created with "1".
            EXPECT_EQ (local.readSettings ("lv1_screen.txt").trim(), c.follows ? "1" : "0");
        }
        local.destroy();
    }
}

//==============================================================================
TEST_F (AutomaticConnectionTests, TheMatrixOfSavedAddressesAndSwitches)
{
    struct Case
    {
        const char* what;
        bool autoConnect;
        bool saveIp1;
        bool second;
        bool saveIp2;
        // The expected outcome: which consoles are contacted and whether a broadcast search
        // begins.
        bool console1Connects, search, console2Connects;
    };

    // A search needs automatic connection on and no first address. Console 2 needs automatic
    // connection, its own switch and a saved address, whatever happens to console 1: in the third
    // row a search runs while console 2 connects. With automatic connection off, saved addresses
    // change nothing.
    const Case cases[] = {
        { "auto, console 1 only",                  true,  true,  false, true,  true,  false, false },
        { "auto, both consoles",                   true,  true,  true,  true,  true,  false, true },
        { "auto, no address 1, console 2 saved",   true,  false, true,  true,  false, true,  true },
        { "auto, second on without its address",   true,  true,  true,  false, true,  false, false },
        { "auto, nothing saved",                   true,  false, false, false, false, true,  false },
        { "off, both saved",                       false, true,  true,  true,  false, false, false },
        { "off, nothing saved",                    false, false, true,  false, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WindowHarness local;
        auto& one = local.addConsole (11);
        auto& two = local.addConsole (12);
        auto& listener = local.addConsole (13);   // hears broadcasts only
        // No row saves this emulator's address, so a search is expected to reach it by broadcast
        // and not by a direct connection.
        ASSERT_TRUE (listener.listenForBroadcasts());
        listener.setSilent (true);

        // An unsaved address is passed as an empty string. The file has to be in place before
        // construction, where the start-up decision is taken.
        local.writeSettings ("console.txt", WindowHarness::consoleFile (c.saveIp1 ? one.address() : juce::String(), c.autoConnect,
                                                                        c.saveIp2 ? two.address() : juce::String(), c.second));
        local.createComponent();
        auto p = local.probe();

        // Read before the pump, so the search must already be marked as under way when
        // createComponent returns. Index 0 is console 1.
        EXPECT_EQ (p.console (0).discovering.load(), c.search);
        // A fixed wait, because several rows expect that nothing happens, and there is no event to
        // wait for in that case.
        local.pump (1200);

        const auto broadcasts = [&listener]
        {
            int n = 0;
            // Datagrams are told apart by destination: one sent to the listener's own address adds
            // 0, one sent to another address, such as the broadcast address, adds 1.
            for (const auto& d : listener.received())
                n += d.toAddress != listener.address() ? 1 : 0;
            return n;
        };

        // Comparing truth values tests both directions: a console that should connect must have
        // been asked, and one that should not must have heard no "/xinfo" at all.
        EXPECT_EQ (one.countReceived ("/xinfo") > 0, c.console1Connects);
        EXPECT_EQ (two.countReceived ("/xinfo") > 0, c.console2Connects);
        EXPECT_EQ (broadcasts() > 0, c.search);
        // Traffic alone does not prove a connection, so the component's own state is checked
        // against the same columns.
        EXPECT_EQ (p.console (0).connected, c.console1Connects);
        EXPECT_EQ (p.console (1).connected, c.console2Connects);
        local.destroy();
    }
}
