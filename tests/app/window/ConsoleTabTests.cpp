// The Console tab against emulated consoles on loopback addresses of this process's own: the
// settings file, the status lines, the automatic choice after a search, the second console and
// the language choice. Searches broadcast, so every test here runs in a network namespace of its
// own (scripts/in-netns.sh) and refuses to run where anything but loopback is up.
#include "support/OnlyLoopback.h"
#include "support/WindowHarness.h"
#include "RecordingOpener.h"

#include "Language.h"

#include <gtest/gtest.h>


#include <cmath>
#include <set>

using testsupport::ConsoleEmulator;
using testsupport::onlyLoopbackIsUp;
using testsupport::WindowHarness;
using testsupport::loopbackAddress;

namespace
{

    const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  ");

    // The language of a case: the harness writes "es" unless told otherwise.
    struct Language
    {
        bool english;
        juce::String code() const { return english ? "en" : "es"; }
        juce::String pick (const char* es, const char* en) const { return juce::String::fromUTF8 (english ? en : es); }
    };

    const Language bothLanguages[] = { { false }, { true } };

    struct ConsoleTabTest : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (onlyLoopbackIsUp()) << "refusing to search: run these tests through scripts/in-netns.sh";
        }

        windowtest::RecordingOpener opener;   // nothing is ever launched

        // A console that also hears the search's broadcasts, with its "/xinfo" answer.
        static ConsoleEmulator& addConsole (WindowHarness& h, int n, const juce::String& model = "X32",
                                            const juce::String& name = "Stage")
        {
            auto& c = h.addConsole (n, ConsoleEmulator::Family::x32, model);
            c.setInfo (c.address(), name, model, "4.06");
            return c;
        }

        static ConsoleEmulator& addSearchableConsole (WindowHarness& h, int n, const juce::String& model = "X32",
                                                      const juce::String& name = "Stage")
        {
            auto& c = addConsole (h, n, model, name);
            EXPECT_TRUE (c.listenForBroadcasts());
            return c;
        }

        static bool works (MainComponentProbe& p, int index)
        {
            return p.console (index).connected && p.console (index).responding;
        }

        // A search is three passes of about 500 ms each.
        static constexpr int searchMs = 5000;
        // A console that never answers is reported after two keep-alive periods.
        static constexpr int silenceMs = 9000;
    };

    struct ConsoleSettingsFileTests : ConsoleTabTest {};
    struct ConsoleStatusTests : ConsoleTabTest {};
    struct AutomaticSearchTests : ConsoleTabTest {};
    struct ConsoleAddressTests : ConsoleTabTest {};
    struct SecondConsoleTests : ConsoleTabTest {};
    struct LanguageChoiceTests : ConsoleTabTest {};
}

//==============================================================================
TEST_F (ConsoleSettingsFileTests, ReadsEachSettingByItsNameAndKeepsTheDefaultsOtherwise)
{
    struct Case
    {
        const char* name;
        const char* bytes;   // nullptr: no file
        const char* ip;
        bool autoConnect;
        const char* ip2;
        bool second;
    };

    const Case cases[] = {
        { "missing file",         nullptr,                                            "",          true,  "",         false },
        { "empty file",           "",                                                 "",          true,  "",         false },
        { "as written",           "ip=10.0.0.1\r\nauto=1\r\nip2=10.0.0.2\r\nsecond=1\r\n", "10.0.0.1", true, "10.0.0.2", true },
        { "plain line feeds",     "ip=10.0.0.1\nauto=0\nip2=10.0.0.2\nsecond=0",      "10.0.0.1",  false, "10.0.0.2", false },
        { "any order",            "second=1\nip2=10.0.0.2\nauto=0\nip=10.0.0.1\n",    "10.0.0.1",  false, "10.0.0.2", true },
        { "values trimmed",       "ip=  10.0.0.5 \t\nip2=\t10.0.0.6  \n",             "10.0.0.5",  true,  "10.0.0.6", false },
        { "capitals ignored",     "IP=10.0.0.1\nAuto=0\nIP2=10.0.0.2\nSECOND=1\n",    "",          true,  "",         false },
        { "indented ignored",     " ip=10.0.0.1\n auto=0\n",                          "",          true,  "",         false },
        { "last value wins",      "ip=10.0.0.1\nip=10.0.0.9\nauto=0\nauto=1\n",       "10.0.0.9",  true,  "",         false },
        { "auto= 0 ",             "auto= 0 \n",                                       "",          false, "",         false },
        { "auto=no",              "auto=no\n",                                        "",          true,  "",         false },
        { "auto=",                "auto=\n",                                          "",          true,  "",         false },
        { "auto=00",              "auto=00\n",                                        "",          true,  "",         false },
        { "second=true",          "second=true\n",                                    "",          true,  "",         false },
        { "second= 1 ",           "second= 1 \n",                                     "",          true,  "",         true },
        { "value after first =",  "ip=a=b\n",                                         "a=b",       true,  "",         false },
        { "other lines ignored",  "# console\nip2\nipx=1\nip=10.0.0.3\n",             "10.0.0.3",  true,  "",         false },
        { "Latin-1 byte",         "ip=10.0.0.\xe9\nauto=0\n",                         "10.0.0.\xef\xbf\xbd", false, "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WindowHarness h;

        if (c.bytes == nullptr)
            h.removeSettings ("console.txt");
        else
            h.writeSettingsBytes ("console.txt", juce::MemoryBlock (c.bytes, std::strlen (c.bytes)));

        h.createComponent();
        auto p = h.probe();

        EXPECT_EQ (p.consoleIp(), juce::String::fromUTF8 (c.ip));
        EXPECT_EQ (p.autoConnect(), c.autoConnect);
        EXPECT_EQ (p.console2Ip(), juce::String::fromUTF8 (c.ip2));
        EXPECT_EQ (p.useSecondConsole(), c.second);

        // The widgets show what was read.
        EXPECT_EQ (p.ipEditor().getText(), juce::String::fromUTF8 (c.ip));
        EXPECT_EQ (p.ip2Editor().getText(), juce::String::fromUTF8 (c.ip2));
        EXPECT_EQ (p.autoConnectSwitch().getToggleState(), c.autoConnect);
        EXPECT_EQ (p.secondConsoleSwitch().getToggleState(), c.second);
    }
}

// Byte-exact (CR LF, a final line end) on every answer of either console and on each switch;
// never with an address that no console answered at.
TEST_F (ConsoleSettingsFileTests, WrittenOnlyWithAddressesThatAnswered)
{
    WindowHarness h;
    auto& one = addConsole (h, 1);
    auto& two = addConsole (h, 2);
    h.writeSettings ("console.txt", WindowHarness::consoleFile ({}, false));
    const auto initial = h.readSettings ("console.txt");

    h.createComponent();
    auto p = h.probe();

    // An address the link refuses: its own refusal text in red, nothing saved.
    p.ipEditor().setText ("console.local", false);
    p.connectButtonClicked();
    EXPECT_EQ (p.consoleStatus(), juce::String::fromUTF8 ("Direcci\xc3\xb3n de consola no v\xc3\xa1lida: console.local"));
    EXPECT_EQ (p.consoleStatusColour(), Palette::red);
    EXPECT_EQ (h.readSettings ("console.txt"), initial);

    // Connecting saves nothing; the answer does.
    p.connectConsole (one.address());
    EXPECT_EQ (h.readSettings ("console.txt"), initial);
    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 0); }));
    EXPECT_EQ (h.readSettings ("console.txt"), "ip=" + one.address() + "\r\nauto=0\r\nip2=\r\nsecond=0\r\n");

    // The switches write at once.
    p.autoConnectSwitch().setToggleState (true, juce::dontSendNotification);
    p.autoConnectSwitchClicked();
    EXPECT_EQ (h.readSettings ("console.txt"), "ip=" + one.address() + "\r\nauto=1\r\nip2=\r\nsecond=0\r\n");

    p.secondConsoleSwitch().setToggleState (true, juce::dontSendNotification);
    p.secondConsoleSwitchClicked();
    EXPECT_EQ (h.readSettings ("console.txt"), "ip=" + one.address() + "\r\nauto=1\r\nip2=\r\nsecond=1\r\n");

    // Console 2's answer rewrites the file with both addresses.
    h.writeSettings ("console.txt", "stale");
    p.connectConsole2 (two.address());
    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 1); }));
    const auto both = "ip=" + one.address() + "\r\nauto=1\r\nip2=" + two.address() + "\r\nsecond=1\r\n";
    EXPECT_EQ (h.readSettings ("console.txt"), both);

    // And so does every later answer of console 1.
    h.writeSettings ("console.txt", "stale");
    p.connectConsole (one.address());
    ASSERT_TRUE (h.waitUntil ([&] { return h.readSettings ("console.txt") == both; }));

    // A console 1 address where nothing answers is never saved, not even once it is reported
    // (auto-connect off again first, so that the report starts no search).
    p.autoConnectSwitch().setToggleState (false, juce::dontSendNotification);
    p.autoConnectSwitchClicked();
    const auto bothOff = "ip=" + one.address() + "\r\nauto=0\r\nip2=" + two.address() + "\r\nsecond=1\r\n";
    EXPECT_EQ (h.readSettings ("console.txt"), bothOff);

    const auto nobody = loopbackAddress (9);
    p.connectConsole (nobody);
    ASSERT_TRUE (h.waitUntil ([&] { return p.consoleStatusColour() == Palette::red; }, silenceMs));
    EXPECT_EQ (p.consoleStatus(), "La consola no responde en " + nobody);
    EXPECT_EQ (h.readSettings ("console.txt"), bothOff);
}

//==============================================================================
TEST_F (ConsoleStatusTests, ConsoleOneStatusFromEachEventInBothLanguages)
{
    for (const auto& language : bothLanguages)
    {
        SCOPED_TRACE (language.code());
        WindowHarness h;
        h.setLanguage (language.code());
        auto& one = addConsole (h, 1, "M32", "FOH");
        h.createComponent();
        auto p = h.probe();

        // At the start the label itself is empty.
        EXPECT_EQ (p.consoleStatus(), language.pick ("Sin consola", "No console"));
        EXPECT_EQ (p.consoleStatusColour(), Palette::off);
        EXPECT_EQ (p.consoleStatusLabel().getText(), "");

        p.ipEditor().setText ("  \t ", false);
        p.connectButtonClicked();
        EXPECT_EQ (p.consoleStatus(), language.pick ("Escribe la IP de la consola", "Type the console IP"));
        EXPECT_EQ (p.consoleStatusColour(), Palette::red);
        EXPECT_EQ (p.consoleStatusLabel().findColour (juce::Label::textColourId), Palette::red);
        EXPECT_FALSE (p.console (0).connected);

        // The link's own text for an address it refuses, in red.
        p.connectConsole ("10.0.0.256");
        EXPECT_EQ (p.consoleStatus(), language.pick ("Direcci\xc3\xb3n de consola no v\xc3\xa1lida: ",
                                                     "Not a valid console address: ") + "10.0.0.256");
        EXPECT_EQ (p.consoleStatusColour(), Palette::red);

        // A manual search where nothing answers.
        p.searchButtonClicked();
        EXPECT_EQ (p.consoleStatus(), language.pick ("Buscando consolas en la red...", "Searching the network for consoles..."));
        EXPECT_EQ (p.consoleStatusColour(), Palette::amber);
        EXPECT_FALSE (p.searchButton().isEnabled());
        ASSERT_TRUE (h.waitUntil ([&] { return p.searchButton().isEnabled(); }, searchMs));
        EXPECT_EQ (p.consoleStatus(), language.pick ("Consola no encontrada", "Console not found"));
        EXPECT_EQ (p.consoleStatusColour(), Palette::red);
        EXPECT_EQ (p.consoleCombo().getNumItems(), 0);
        EXPECT_EQ (p.consoleCombo().getTextWhenNoChoicesAvailable(),
                   language.pick ("Ninguna consola encontrada", "No console found"));

        // A manual search that finds one, then two: neutral, shown in the text colour.
        ASSERT_TRUE (one.listenForBroadcasts());
        p.searchButtonClicked();
        ASSERT_TRUE (h.waitUntil ([&] { return p.searchButton().isEnabled(); }, searchMs));
        EXPECT_EQ (p.consoleStatus(), language.pick ("1 consola encontrada", "1 console found"));
        EXPECT_EQ (p.consoleStatusColour(), Palette::off);
        EXPECT_EQ (p.consoleStatusLabel().findColour (juce::Label::textColourId), Palette::text);
        EXPECT_FALSE (p.console (0).connected);   // a manual search connects nothing

        auto& two = addSearchableConsole (h, 2, "X32", "Mon");
        p.searchButtonClicked();
        ASSERT_TRUE (h.waitUntil ([&] { return p.searchButton().isEnabled(); }, searchMs));
        EXPECT_EQ (p.consoleStatus(), language.pick ("2 consolas encontradas", "2 consoles found"));
        EXPECT_EQ (p.consoleStatusColour(), Palette::off);
        ASSERT_EQ (p.consoleCombo().getNumItems(), 2);
        EXPECT_TRUE (p.consoleCombo().getText().isEmpty());   // console 1 has no address in the list

        juce::StringArray items { p.consoleCombo().getItemText (0), p.consoleCombo().getItemText (1) };
        EXPECT_TRUE (items.contains ("M32 FOH" + dot + one.address())) << items.joinIntoString ("|");
        EXPECT_TRUE (items.contains ("X32 Mon" + dot + two.address())) << items.joinIntoString ("|");

        // Picking an entry connects console 1 to it.
        const auto index = items.indexOf ("X32 Mon" + dot + two.address());
        p.consoleCombo().setSelectedItemIndex (index, juce::sendNotificationSync);
        EXPECT_EQ (p.console (0).consoleIp, two.address());
        ASSERT_TRUE (h.waitUntil ([&] { return p.consoleStatusColour() == Palette::green; }));
        EXPECT_EQ (p.consoleStatus(), "X32 Mon" + dot + two.address());

        // Typed into the editor while console 1 works elsewhere.
        p.ipEditor().setText (" " + one.address() + " ", false);
        p.connectButtonClicked();
        EXPECT_EQ (p.consoleStatus(), language.pick ("Conectando a ", "Connecting to ") + one.address() + "...");
        EXPECT_EQ (p.consoleStatusColour(), Palette::amber);
        EXPECT_EQ (p.consoleStatusLabel().getText(), p.consoleStatus());

        ASSERT_TRUE (h.waitUntil ([&] { return p.consoleStatusColour() == Palette::green; }));
        EXPECT_EQ (p.consoleStatus(), "M32 FOH" + dot + one.address());
        EXPECT_EQ (p.ipEditor().getText(), one.address());

        // An answer without a model, or without a name.
        p.consoleConnected ({ one.address(), {}, {}, {} });
        EXPECT_EQ (p.consoleStatus(), language.pick ("Consola", "Console") + dot + one.address());
        p.consoleConnected ({ one.address(), {}, "X32", {} });
        EXPECT_EQ (p.consoleStatus(), "X32" + dot + one.address());

        // The link's report of a silence, in red.
        const auto nobody = loopbackAddress (9);
        p.connectConsole (nobody);
        ASSERT_TRUE (h.waitUntil ([&] { return p.consoleStatusColour() == Palette::red; }, silenceMs));
        EXPECT_EQ (p.consoleStatus(), language.pick ("La consola no responde en ", "The console does not answer at ") + nobody);
    }
}

TEST_F (ConsoleStatusTests, ConsoleTwoStatusFromEachEventInBothLanguages)
{
    for (const auto& language : bothLanguages)
    {
        SCOPED_TRACE (language.code());
        WindowHarness h;
        h.setLanguage (language.code());
        auto& one = addConsole (h, 1);
        auto& two = addConsole (h, 2, "X32", "Monitors");
        h.writeSettings ("console.txt", WindowHarness::consoleFile ({}, false, {}, true));
        h.createComponent();
        auto p = h.probe();

        // Neutral at the start: the dot is off, the label in the text colour.
        EXPECT_EQ (p.console2Status(), language.pick ("Sin conectar", "Not connected"));
        EXPECT_EQ (p.console2StatusColour(), Palette::off);
        EXPECT_EQ (p.console2StatusLabel().getText(), p.console2Status());
        EXPECT_EQ (p.console2StatusLabel().findColour (juce::Label::textColourId), Palette::text);
        EXPECT_EQ (p.console2Combo().getTextWhenNoChoicesAvailable(), language.pick ("Pulsa Buscar arriba", "Press Search above"));

        p.ip2Editor().setText ("   ", false);
        p.connect2ButtonClicked();
        EXPECT_EQ (p.console2Status(), language.pick ("Escribe la IP de la consola 2", "Type the console 2 IP"));
        EXPECT_EQ (p.console2StatusColour(), Palette::red);
        EXPECT_EQ (p.console2StatusLabel().findColour (juce::Label::textColourId), Palette::red);
        EXPECT_FALSE (p.console (1).connected);

        p.connectConsole2 ("256.1.1.1");
        EXPECT_EQ (p.console2Status(), language.pick ("Direcci\xc3\xb3n de consola no v\xc3\xa1lida: ",
                                                      "Not a valid console address: ") + "256.1.1.1");
        EXPECT_EQ (p.console2StatusColour(), Palette::red);

        p.connectConsole (one.address());
        p.connectConsole2 (one.address());
        EXPECT_EQ (p.console2Status(), language.pick ("Esa IP es la de la consola 1", "That IP is console 1"));
        EXPECT_EQ (p.console2StatusColour(), Palette::red);

        p.ip2Editor().setText (two.address(), false);
        p.connect2ButtonClicked();
        EXPECT_EQ (p.console2Status(), language.pick ("Conectando a ", "Connecting to ") + two.address() + "...");
        EXPECT_EQ (p.console2StatusColour(), Palette::amber);

        ASSERT_TRUE (h.waitUntil ([&] { return p.console2StatusColour() == Palette::green; }));
        EXPECT_EQ (p.console2Status(), "X32 Monitors" + dot + two.address());

        p.console2Connected ({ two.address(), {}, {}, {} });
        EXPECT_EQ (p.console2Status(), language.pick ("Consola 2", "Console 2") + dot + two.address());

        // Console 1's status is its own.
        ASSERT_TRUE (h.waitUntil ([&] { return p.consoleStatusColour() == Palette::green; }));
        EXPECT_EQ (p.consoleStatus(), "X32 Stage" + dot + one.address());
    }
}

// Connect with an empty address while the console answers: the hint shows in red, then the line,
// the band and the dot say again that the console answers, and its connection was never touched.
TEST_F (ConsoleStatusTests, TheEmptyAddressHintGivesWayToTheConsolesState)
{
    WindowHarness h;
    auto& one = addConsole (h, 1);
    auto& two = addConsole (h, 2, "X32", "Monitors");
    h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), true, two.address(), true));
    h.createWindow();
    auto p = h.probe();
    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 0) && works (p, 1); }));

    h.click (p.gearButton());
    ASSERT_TRUE (h.waitUntil ([&] { return p.settingsOpen() && p.connect2Button().isShowing(); }, 2000));

    const auto dot = [&]
    {
        auto& dots = p.statusDots();
        return h.screenPixel (dots.localPointToGlobal (juce::Point<int> (dots.getWidth() / 2 - 5, dots.getHeight() / 2)));
    };
    const auto bandDot = [&] { return h.screenPixel (p.c.localPointToGlobal (juce::Point<int> (15, 46))); };

    struct Case
    {
        int index;
        juce::TextEditor& editor;
        juce::Button& button;
        const char* hint;
        ConsoleEmulator& console;
    };
    const Case cases[] = {
        { 0, p.ipEditor(), p.connectButton(), "Escribe la IP de la consola", one },
        { 1, p.ip2Editor(), p.connect2Button(), "Escribe la IP de la consola 2", two },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hint);
        const auto status = [&] { return c.index == 0 ? p.consoleStatus() : p.console2Status(); };
        const auto colour = [&] { return c.index == 0 ? p.consoleStatusColour() : p.console2StatusColour(); };
        const auto label = [&] () -> juce::Label& { return c.index == 0 ? p.consoleStatusLabel() : p.console2StatusLabel(); };

        const auto working = status();
        ASSERT_EQ (colour(), Palette::green);
        const auto clientPort = c.console.clientPort();

        h.click (c.editor);
        h.pressKey (0x61, { 0xffe3 });   // Ctrl+A
        h.typeText ("   ");
        h.click (c.button);
        EXPECT_EQ (status(), juce::String::fromUTF8 (c.hint));
        EXPECT_EQ (colour(), Palette::red);
        EXPECT_EQ (p.statusDots().consoleColour, Palette::red);
        // The band's line is console 1's alone.
        const auto band = c.index == 0 ? Palette::red : Palette::green;
        ASSERT_TRUE (h.waitUntil ([&]
        {
            return testsupport::closeColours (dot(), Palette::red) && testsupport::closeColours (bandDot(), band);
        }, 2000));

        ASSERT_TRUE (h.waitUntil ([&]
        {
            return status() == working && colour() == Palette::green && testsupport::closeColours (dot(), Palette::green)
                && testsupport::closeColours (bandDot(), Palette::green);
        }, 10000)) << status();
        EXPECT_EQ (label().getText(), working);
        EXPECT_EQ (label().findColour (juce::Label::textColourId), Palette::green);
        EXPECT_EQ (p.statusDots().consoleColour, Palette::green);
        EXPECT_TRUE (works (p, c.index));
        EXPECT_EQ (c.console.clientPort(), clientPort);
    }
}

//==============================================================================
TEST_F (AutomaticSearchTests, TwoConsolesWithoutASavedAddressAskTheUserToPick)
{
    for (const auto& language : bothLanguages)
    {
        SCOPED_TRACE (language.code());
        WindowHarness h;
        h.setLanguage (language.code());
        addSearchableConsole (h, 1);
        addSearchableConsole (h, 2);
        h.writeSettings ("console.txt", WindowHarness::consoleFile ({}, true));
        h.createComponent();
        auto p = h.probe();

        EXPECT_TRUE (p.autoSearchDone());
        EXPECT_EQ (p.consoleStatus(), language.pick ("Buscando consolas en la red...", "Searching the network for consoles..."));
        ASSERT_TRUE (h.waitUntil ([&] { return p.searchButton().isEnabled(); }, searchMs));

        EXPECT_EQ (p.consoleStatus(), language.pick ("2 consolas: elige una en Configuraci\xc3\xb3n",
                                                     "2 consoles: pick one in Settings"));
        EXPECT_EQ (p.consoleStatusColour(), Palette::amber);
        EXPECT_FALSE (p.console (0).connected);
        EXPECT_FALSE (p.autoSearchPending());
        EXPECT_EQ (p.consoleCombo().getNumItems(), 2);
        EXPECT_EQ (p.console2Combo().getNumItems(), 2);
    }
}

// The four rules of the choice, each on its own search.
TEST_F (AutomaticSearchTests, TheChoiceFollowsTheSavedAddressesThenTheOnlyConsole)
{
    struct Case
    {
        const char* name;
        int consoles;        // emulators 1..n answer the search
        int saved1, saved2;  // saved console 1 and console 2 addresses, by emulator (0: none)
        bool second;
        int chosen;          // emulator console 1 connects to (0: none)
    };

    const Case cases[] = {
        { "the saved console 1 among three",       3, 2, 0, false, 2 },
        { "the saved console 1 over console 2",    2, 1, 2, true,  1 },
        { "of two, the one not saved as console 2", 2, 0, 1, true,  2 },
        { "console 2 rule needs the second console", 2, 0, 1, false, 0 },
        { "the only one, even console 2's address", 1, 0, 1, true,  1 },
        { "the only one, whatever its address",    1, 7, 0, false, 1 },
        { "three without a saved one",             3, 0, 1, true,  0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WindowHarness h;
        for (int n = 1; n <= c.consoles; ++n)
            addSearchableConsole (h, n);

        const auto address = [] (int n) { return n == 0 ? juce::String() : loopbackAddress (n); };

        // Auto-connect off, so that only the search under test runs.
        h.writeSettings ("console.txt", WindowHarness::consoleFile (address (c.saved1), false, address (c.saved2), c.second));
        h.createComponent();
        auto p = h.probe();

        p.searchConsoles (true);
        ASSERT_TRUE (h.waitUntil ([&] { return p.searchButton().isEnabled(); }, searchMs));

        if (c.chosen == 0)
        {
            EXPECT_FALSE (p.console (0).connected);
            EXPECT_EQ (p.consoleStatus(), juce::String (c.consoles)
                                            + juce::String::fromUTF8 (" consolas: elige una en Configuraci\xc3\xb3n"));
            EXPECT_EQ (p.consoleStatusColour(), Palette::amber);
        }
        else
        {
            EXPECT_EQ (p.console (0).consoleIp, address (c.chosen));
            ASSERT_TRUE (h.waitUntil ([&] { return works (p, 0); }));
            EXPECT_EQ (p.consoleIp(), address (c.chosen));
        }
    }
}

// At start with the second console on: console 1 searches and takes the other console, console 2
// connects to its own.
TEST_F (AutomaticSearchTests, AtStartConsoleOneTakesTheConsoleThatIsNotConsoleTwos)
{
    WindowHarness h;
    auto& one = addSearchableConsole (h, 1);
    auto& two = addSearchableConsole (h, 2);
    h.writeSettings ("console.txt", WindowHarness::consoleFile ({}, true, two.address(), true));
    h.createComponent();
    auto p = h.probe();

    EXPECT_EQ (p.console (1).consoleIp, two.address());
    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 0) && works (p, 1); }, searchMs + 2000));
    EXPECT_EQ (p.console (0).consoleIp, one.address());
    EXPECT_EQ (h.readSettings ("console.txt"),
               "ip=" + one.address() + "\r\nauto=1\r\nip2=" + two.address() + "\r\nsecond=1\r\n");
}

// A saved address that does not answer leads to one automatic search in the window's life; later
// silences start none. The emulator hears every broadcast and answers none, so each search shows.
TEST_F (AutomaticSearchTests, OneAutomaticSearchPerWindowLife)
{
    WindowHarness h;
    auto& listener = addSearchableConsole (h, 1);
    listener.setSilent (true);
    const auto nobody = loopbackAddress (9);
    h.writeSettings ("console.txt", WindowHarness::consoleFile (nobody, true));
    h.createComponent();
    auto p = h.probe();

    const auto searches = [&] { return listener.countReceived ("/xinfo"); };
    const auto silence = "La consola no responde en " + nobody;

    // The report and the search that follows it come in one message.
    ASSERT_TRUE (h.waitUntil ([&] { return p.autoSearchDone(); }, silenceMs));
    EXPECT_EQ (p.consoleStatus(), "Buscando consolas en la red...");
    EXPECT_FALSE (p.searchButton().isEnabled());
    ASSERT_TRUE (h.waitUntil ([&] { return p.searchButton().isEnabled(); }, searchMs));
    EXPECT_EQ (p.consoleStatus(), "Consola no encontrada");
    const auto afterFirst = searches();
    EXPECT_GT (afterFirst, 0);

    // The next report of the same silence: its text stays, and nothing is broadcast.
    ASSERT_TRUE (h.waitUntil ([&] { return p.consoleStatus() == silence; }, silenceMs));
    h.pump (2000);
    EXPECT_EQ (p.consoleStatus(), silence);
    EXPECT_EQ (p.consoleStatusColour(), Palette::red);
    EXPECT_TRUE (p.searchButton().isEnabled());
    EXPECT_EQ (searches(), afterFirst);
}

TEST_F (AutomaticSearchTests, NoneWithAutoConnectOff)
{
    WindowHarness h;
    auto& listener = addSearchableConsole (h, 1);
    listener.setSilent (true);
    const auto nobody = loopbackAddress (9);
    h.writeSettings ("console.txt", WindowHarness::consoleFile ({}, false));
    h.createComponent();
    auto p = h.probe();

    // An empty address starts no search either.
    EXPECT_FALSE (p.autoSearchDone());
    EXPECT_EQ (p.consoleStatus(), "Sin consola");

    p.connectConsole (nobody);
    ASSERT_TRUE (h.waitUntil ([&] { return p.consoleStatusColour() == Palette::red; }, silenceMs));
    h.pump (2000);
    EXPECT_EQ (p.consoleStatus(), "La consola no responde en " + nobody);
    EXPECT_FALSE (p.autoSearchDone());
    EXPECT_EQ (listener.countReceived ("/xinfo"), 0);
}

// A manual search while console 1 works refills the combos only.
TEST_F (AutomaticSearchTests, AManualSearchLeavesAWorkingConsoleOneAlone)
{
    WindowHarness h;
    auto& one = addSearchableConsole (h, 1);
    auto& two = addSearchableConsole (h, 2);
    h.writeSettings ("console.txt", WindowHarness::consoleFile (two.address(), true));
    h.createComponent();
    auto p = h.probe();

    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 0); }));
    const auto status = p.consoleStatus();

    // The ports console 1's link has sent from to the console's own address: one per connection.
    const auto linkPorts = [&]
    {
        std::set<int> ports;
        for (const auto& d : two.received())
            if (d.toAddress == two.address())
                ports.insert (d.senderPort);
        return ports;
    };
    ASSERT_EQ (linkPorts().size(), 1u);

    p.searchButtonClicked();
    EXPECT_EQ (p.consoleStatus(), status);
    ASSERT_TRUE (h.waitUntil ([&] { return p.searchButton().isEnabled(); }, searchMs));

    EXPECT_EQ (p.consoleStatus(), status);
    EXPECT_EQ (p.consoleStatusColour(), Palette::green);
    EXPECT_EQ (p.console (0).consoleIp, two.address());
    EXPECT_EQ (linkPorts().size(), 1u);   // the same connection

    ASSERT_EQ (p.consoleCombo().getNumItems(), 2);
    EXPECT_EQ (p.consoleCombo().getText(), "X32 Stage" + dot + two.address());
    EXPECT_TRUE (p.console2Combo().getText().isEmpty());
    juce::ignoreUnused (one);
}

//==============================================================================
TEST_F (ConsoleAddressTests, ConsoleTwoRefusesConsoleOnesAddressAnsweringOrNot)
{
    WindowHarness h;
    auto& one = addConsole (h, 1);
    h.writeSettings ("console.txt", WindowHarness::consoleFile ({}, false, {}, true));
    h.createComponent();
    auto p = h.probe();

    for (const auto& address : { loopbackAddress (9), one.address() })
    {
        SCOPED_TRACE (address);
        p.connectConsole (address);
        if (address == one.address())
        {
            ASSERT_TRUE (h.waitUntil ([&] { return works (p, 0); }));
        }

        p.ip2Editor().setText (address, false);
        p.connect2ButtonClicked();
        EXPECT_EQ (p.console2Status(), "Esa IP es la de la consola 1");
        EXPECT_EQ (p.console2StatusColour(), Palette::red);
        EXPECT_FALSE (p.console (1).connected);
        EXPECT_TRUE (p.console (1).consoleIp.isEmpty());
    }

    // Console 1 may take console 2's address.
    auto& two = addConsole (h, 2);
    p.connectConsole2 (two.address());
    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 1); }));
    p.ipEditor().setText (two.address(), false);
    p.connectButtonClicked();
    ASSERT_TRUE (h.waitUntil ([&] { return p.console (0).consoleIp == two.address() && works (p, 0); }));
    EXPECT_TRUE (works (p, 1));
}

// Return in an address editor clicks its Connect button, one message later.
TEST_F (ConsoleAddressTests, ReturnInAnAddressEditorActsAsItsConnectButton)
{
    WindowHarness h;
    // Nothing answers at these, so the status stays at "Connecting" once the click ran.
    const auto one = loopbackAddress (8), two = loopbackAddress (9);
    h.writeSettings ("console.txt", WindowHarness::consoleFile ({}, false, {}, true));
    h.createComponent();
    auto p = h.probe();

    p.ipEditor().setText (one, false);
    p.ipEditorReturnPressed();
    EXPECT_EQ (p.consoleStatus(), "Sin consola");
    EXPECT_FALSE (p.console (0).connected);
    ASSERT_TRUE (h.waitUntil ([&] { return p.console (0).connected; }, 1000));
    EXPECT_EQ (p.consoleStatus(), "Conectando a " + one + "...");

    p.ip2Editor().setText (two, false);
    p.ip2EditorReturnPressed();
    EXPECT_EQ (p.console2Status(), "Sin conectar");
    ASSERT_TRUE (h.waitUntil ([&] { return p.console (1).connected; }, 1000));
    EXPECT_EQ (p.console2Status(), "Conectando a " + two + "...");

    // A blank editor asks for the address, also through Return.
    p.ipEditor().setText ("   ", false);
    p.ipEditorReturnPressed();
    ASSERT_TRUE (h.waitUntil ([&] { return p.consoleStatus() == "Escribe la IP de la consola"; }, 1000));
    EXPECT_EQ (p.consoleStatusColour(), Palette::red);
}

// The same through the real window: a click in the editor, typing, Return.
TEST_F (ConsoleAddressTests, TypingAnAddressAndReturnConnects)
{
    WindowHarness h;
    auto& one = addConsole (h, 1);
    h.createWindow();
    auto p = h.probe();

    h.click (p.gearButton());
    ASSERT_TRUE (h.waitUntil ([&] { return p.settingsOpen() && p.ipEditor().isShowing(); }, 2000));
    h.click (p.ipEditor());
    h.typeText (one.address());
    h.pressKey (0xff0d);   // XK_Return
    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 0); }));
    EXPECT_EQ (p.consoleStatus(), "X32 Stage" + dot + one.address());
}

// A typo in either address box, typed and sent with Return while both consoles work: the refusal
// stays on its line, both links keep their console, caches and socket (so the consoles go on
// getting their keep-alives), nothing is sent elsewhere, no search starts (auto-connect is on,
// so a report of trouble from console 1 would start one) and "console.txt" stays as it was.
TEST_F (ConsoleAddressTests, AnInvalidAddressLeavesTheWorkingConsoleAlone)
{
    WindowHarness h;
    auto& one = addConsole (h, 1);
    auto& two = addConsole (h, 2, "X32", "Monitors");
    auto& elsewhere = addSearchableConsole (h, 3);   // hears every broadcast, answers nothing
    elsewhere.setSilent (true);
    h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), true, two.address(), true));
    h.createWindow();
    auto p = h.probe();

    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 0) && works (p, 1) && p.console (0).getGain (0) >= 0.0f; }));
    const auto saved = h.readSettings ("console.txt");
    ASSERT_EQ (saved, "ip=" + one.address() + "\r\nauto=1\r\nip2=" + two.address() + "\r\nsecond=1\r\n");
    const auto port1 = one.clientPort(), port2 = two.clientPort();

    h.click (p.gearButton());
    ASSERT_TRUE (h.waitUntil ([&] { return p.settingsOpen() && p.ip2Editor().isShowing(); }, 2000));

    const auto enter = [&] (juce::TextEditor& editor, const juce::String& text)
    {
        h.click (editor);
        h.pressKey (0x61, { 0xffe3 });   // Ctrl+A: the whole address
        h.typeText (text);
        h.pressKey (0xff0d);             // XK_Return
    };

    for (const char* bad : { "192.168.1.300", "console.local", "255.255.255.255" })
    {
        SCOPED_TRACE (bad);
        const auto refusal = juce::String::fromUTF8 ("Direcci\xc3\xb3n de consola no v\xc3\xa1lida: ") + bad;
        const auto keepAlives1 = one.countReceived ("/xremote"), keepAlives2 = two.countReceived ("/xremote");

        enter (p.ipEditor(), bad);
        enter (p.ip2Editor(), bad);
        ASSERT_TRUE (h.waitUntil ([&] { return p.consoleStatus() == refusal && p.console2Status() == refusal; }, 2000))
            << p.consoleStatus() << " | " << p.console2Status();

        // The next keep-alive of each link reaches its console from the same port.
        ASSERT_TRUE (h.waitUntil ([&]
        {
            return one.countReceived ("/xremote") > keepAlives1 && two.countReceived ("/xremote") > keepAlives2;
        }, 3 * ConsoleLink::keepAliveMs));
        EXPECT_EQ (one.clientPort(), port1);
        EXPECT_EQ (two.clientPort(), port2);

        EXPECT_EQ (p.consoleStatus(), refusal);
        EXPECT_EQ (p.consoleStatusColour(), Palette::red);
        EXPECT_EQ (p.console2Status(), refusal);
        EXPECT_EQ (p.console2StatusColour(), Palette::red);

        for (int index : { 0, 1 })
        {
            EXPECT_TRUE (works (p, index));
            EXPECT_EQ (p.console (index).consoleIp, (index == 0 ? one : two).address());
        }
        EXPECT_FLOAT_EQ (p.console (0).getGain (0), ConsoleEmulator::presetGain (0));

        EXPECT_FALSE (p.autoSearchDone());
        EXPECT_TRUE (p.searchButton().isEnabled());
        EXPECT_TRUE (elsewhere.received().empty());
        EXPECT_EQ (h.readSettings ("console.txt"), saved);
    }
}

// Connect pressed again and again on the console in use: the console serves one subscription of
// the program's (an X32 serves four), so a change made on its surface still reaches the strip.
TEST_F (ConsoleAddressTests, ConnectPressedAgainAndAgainKeepsOneSubscription)
{
    WindowHarness h;
    auto& one = addConsole (h, 1);
    h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), true));
    h.createWindow();
    auto p = h.probe();
    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 0); }));

    h.click (p.gearButton());
    ASSERT_TRUE (h.waitUntil ([&] { return p.settingsOpen() && p.connectButton().isShowing(); }, 2000));
    for (int i = 0; i < 20; ++i)
        h.click (p.connectButton());

    ASSERT_EQ (p.console (0).consoleIp, one.address());
    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 0) && p.console (0).getGain (0) >= 0.0f; }));
    const auto subscribers = one.subscribers();
    EXPECT_EQ (subscribers.size(), 1u);
    EXPECT_EQ (subscribers.back().port, one.clientPort());

    one.changeOnSurface ("/headamp/000/gain", ConsoleEmulator::Value::floating (0.75f));
    ASSERT_TRUE (h.waitUntil ([&] { return std::abs (p.gainSlider().getValue() - 0.75) < 0.001; }, 1000))
        << "knob at " << p.gainSlider().getValue();
}

//==============================================================================
TEST_F (SecondConsoleTests, OffKeepsConsoleTwoConnectedAndOnAgainDoesNotReconnect)
{
    WindowHarness h;
    auto& one = addConsole (h, 1);
    auto& two = addConsole (h, 2);
    h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), true, two.address(), true));
    h.createComponent();
    auto p = h.probe();

    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 0) && works (p, 1); }));
    p.selectChannel (40);
    ASSERT_EQ (p.selectedChannel(), 40);
    const auto clientPort = two.clientPort();

    p.secondConsoleSwitch().triggerClick();
    ASSERT_TRUE (h.waitUntil ([&] { return ! p.useSecondConsole(); }, 1000));
    EXPECT_FALSE (p.secondConsoleSwitch().getToggleState());
    EXPECT_EQ (p.selectedChannel(), 32);
    EXPECT_EQ (p.routingConsole(), 0);
    EXPECT_EQ (h.readSettings ("console.txt"),
               "ip=" + one.address() + "\r\nauto=1\r\nip2=" + two.address() + "\r\nsecond=0\r\n");

    // Console 2 keeps its connection and its keep-alive.
    h.pump (3500);
    EXPECT_TRUE (works (p, 1));
    EXPECT_EQ (two.clientPort(), clientPort);

    const auto status = p.console2Status();
    p.secondConsoleSwitch().triggerClick();
    ASSERT_TRUE (h.waitUntil ([&] { return p.useSecondConsole(); }, 1000));
    EXPECT_EQ (p.console2Status(), status);
    EXPECT_EQ (p.console2StatusColour(), Palette::green);
    h.pump (300);
    EXPECT_EQ (two.clientPort(), clientPort);
    EXPECT_EQ (h.readSettings ("console.txt"),
               "ip=" + one.address() + "\r\nauto=1\r\nip2=" + two.address() + "\r\nsecond=1\r\n");
}

TEST_F (SecondConsoleTests, OnAgainConnectsASavedConsoleTwoThatIsNotWorking)
{
    WindowHarness h;
    auto& two = addConsole (h, 2);
    h.writeSettings ("console.txt", WindowHarness::consoleFile ({}, false, two.address(), false));
    h.createComponent();
    auto p = h.probe();

    EXPECT_FALSE (p.console (1).connected);

    // The click's handler itself, so that the status is seen before the console answers.
    p.secondConsoleSwitch().setToggleState (true, juce::dontSendNotification);
    p.secondConsoleSwitchClicked();
    EXPECT_TRUE (p.useSecondConsole());
    EXPECT_EQ (p.console2Status(), "Conectando a " + two.address() + "...");
    EXPECT_EQ (p.console (1).consoleIp, two.address());
    ASSERT_TRUE (h.waitUntil ([&] { return works (p, 1); }));
}

//==============================================================================
TEST_F (LanguageChoiceTests, TheLanguageInUseWritesNothing)
{
    for (const auto& language : bothLanguages)
    {
        SCOPED_TRACE (language.code());
        WindowHarness h;
        h.setLanguage (language.code());
        // Read the same way, but not as the program would write it.
        h.writeSettings ("language.txt", " " + language.code() + " \r\n");
        h.createWindow();
        auto p = h.probe();

        EXPECT_EQ (p.languageCombo().getSelectedId(), language.english ? 2 : 1);
        p.languageCombo().setSelectedId (language.english ? 2 : 1, juce::sendNotificationSync);
        p.languageComboChanged();
        h.pump (200);

        EXPECT_EQ (h.readSettings ("language.txt"), " " + language.code() + " \r\n");
        EXPECT_EQ (h.languageChangeRequests(), 0);
    }
}

// The other language is written and the window comes back in it, on the Console tab.
namespace
{
    void changeLanguageFrom (const Language& from)
    {
        const Language to { ! from.english };
        WindowHarness h;
        h.setLanguage (from.code());
        h.startApplication();
        ASSERT_NE (h.component(), nullptr);

        auto p = h.probe();
        EXPECT_EQ (p.searchButton().getButtonText(), from.pick ("Buscar", "Search"));
        p.languageCombo().setSelectedId (to.english ? 2 : 1, juce::sendNotificationSync);

        EXPECT_EQ (h.readSettings ("language.txt"), to.code());
        // The new component may well sit where the old one was: it is told by its texts.
        ASSERT_TRUE (h.waitUntil ([&]
        {
            auto* now = h.component();
            return now != nullptr && MainComponentProbe (*now).searchButton().getButtonText() == to.pick ("Buscar", "Search");
        }, 3000));
        ASSERT_EQ (useEnglish.load() == 1, to.english);

        auto q = h.probe();
        EXPECT_TRUE (q.settingsOpen());
        EXPECT_EQ (q.currentTab(), 0);
        EXPECT_TRUE (q.searchButton().isShowing());
        EXPECT_EQ (q.searchButton().getButtonText(), to.pick ("Buscar", "Search"));
        EXPECT_EQ (q.languageCombo().getSelectedId(), to.english ? 2 : 1);
        EXPECT_EQ (q.consoleStatus(), to.pick ("Sin consola", "No console"));
    }
}

TEST_F (LanguageChoiceTests, EnglishRebuildsTheWindowInEnglish)   { changeLanguageFrom ({ false }); }
TEST_F (LanguageChoiceTests, SpanishRebuildsTheWindowInSpanish)   { changeLanguageFrom ({ true }); }
