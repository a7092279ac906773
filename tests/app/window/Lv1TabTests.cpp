// The LV1 tab: following switched on and off and kept in "lv1_screen.txt", the watcher's
// detections, status texts and session names, the diagnostics box and the saved capture; at the
// end the real watcher against a real LV1-like window on the harness's X server.
#include "support/Lv1FrameRenderer.h"
#include "support/Lv1TestWindow.h"
#include "support/Lv1WatcherProbe.h"
#include "support/WindowHarness.h"

#include "ExternalOpener.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <optional>

using testsupport::WindowHarness;

namespace
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    std::string fileBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    juce::Colour textColour (const juce::Label& label) { return label.findColour (juce::Label::textColourId); }

    // A point of the channel badge's outline: its left edge, halfway down the 24 px badge.
    juce::Point<int> badgeOutline (juce::Rectangle<int> channelArea)
    {
        return { channelArea.getX(), channelArea.getY() + (channelArea.getHeight() - 24) / 2 + 12 };
    }

    Lv1SelectionWatcher::Detection detection (int channel, const juce::String& text)
    {
        Lv1SelectionWatcher::Detection d;
        d.channel = channel;
        d.method = channel > 0 ? "vista de canal" : "";
        d.text = text;
        return d;
    }

    // The box the window has open, as the user sees it: its title, its text and its icon.
    struct OpenBox
    {
        juce::String title, text;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    };

    std::optional<OpenBox> openBox()
    {
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        if (box == nullptr)
            return std::nullopt;

        // The box keeps its text for screen readers as its title, ". " and the message.
        const auto title = box->getName();
        return OpenBox { title, box->getDescription().fromFirstOccurrenceOf (title + ". ", false, false),
                         box->getAlertType() };
    }

    void closeBoxes()
    {
        while (auto* box = juce::ModalComponentManager::getInstance()->getModalComponent (0))
        {
            box->exitModalState (0);
            WindowHarness::pump (30);
        }
    }

    // Stands in for the system's opener while it lives: records and launches nothing.
    struct OpenerRecorder
    {
        OpenerRecorder()
        {
            externalopen::replaceForTests ([this] (externalopen::Kind kind, const juce::String& target)
            {
                opened.push_back ({ kind, target });
                return true;
            });
        }

        ~OpenerRecorder() { externalopen::replaceForTests ({}); }

        std::vector<std::pair<externalopen::Kind, juce::String>> opened;
    };

    int lv1UsagePosts (testsupport::HttpTestServer& site)
    {
        int count = 0;
        for (const auto& r : site.requests())
            if (r.method == "POST" && juce::String (r.body).contains ("\"lv1\""))
                ++count;
        return count;
    }

    // Each case in Spanish and in English, with an empty LV1 session folder of its own and no
    // usage events but the ones the test causes.
    struct Lv1TabTests : ::testing::TestWithParam<const char*>
    {
        WindowHarness h;
        OpenerRecorder opener;

        bool english() const { return juce::String (GetParam()) == "en"; }
        juce::String text (const char* spanish, const char* english_) const { return utf8 (english() ? english_ : spanish); }

        void SetUp() override
        {
            h.setLanguage (GetParam());
            const auto publicFolder = h.home().path().getChildFile ("public");
            publicFolder.createDirectory();
            setenv ("PUBLIC", publicFolder.getFullPathName().toRawUTF8(), 1);
            h.writeSettings ("usage.txt", "install=2020-01-01\r\nopen=" + TembraOnline::getToday() + "\r\n");
        }

        void TearDown() override { closeBoxes(); }

        MainComponentProbe build (bool following)
        {
            h.writeSettings ("lv1_screen.txt", following ? "1" : "0");
            h.createComponent();
            return h.probe();
        }

        // The text the diagnostics box shows now.
        juce::String diagnosticsText (MainComponentProbe& p)
        {
            closeBoxes();
            p.diagnosticsButtonClicked();
            const auto box = openBox();
            EXPECT_TRUE (box.has_value());
            if (! box.has_value())
                return {};

            EXPECT_EQ (box->title, text ("Diagn\xc3\xb3stico LV1", "LV1 diagnostics"));
            EXPECT_EQ (box->icon, juce::MessageBoxIconType::InfoIcon);
            closeBoxes();
            return box->text;
        }

        juce::String notOpen() const { return text ("No encuentro la ventana de eMotion LV1 abierta.", "eMotion LV1 is not open."); }
    };
}

//==============================================================================
TEST_P (Lv1TabTests, TabTexts)
{
    auto p = build (false);
    EXPECT_EQ (p.lv1Note().getText(), text ("Tembra lee en la pantalla de LV1 el canal seleccionado y toma los nombres de la sesi\xc3\xb3n abierta. "
                                            "Deja visible la esquina superior izquierda de LV1.",
                                            "Tembra reads the selected channel from the LV1 screen and takes the names from the open session. "
                                            "Keep the top-left corner of LV1 visible."));
    EXPECT_EQ (p.lv1FollowSwitch().getButtonText(), text ("Seguir el canal seleccionado en LV1", "Follow the channel selected in LV1"));
    EXPECT_EQ (p.diagnosticsButton().getButtonText(), text ("Diagn\xc3\xb3stico", "Diagnostics"));
    EXPECT_EQ (p.saveCaptureButton().getButtonText(), text ("Guardar captura", "Save capture"));
    EXPECT_EQ (p.saveCaptureButton().getTooltip(), text ("Guarda lo que Tembra ve de LV1, para revisar si algo no se detecta",
                                                         "Saves what Tembra sees of LV1, to check why something is not detected"));
    EXPECT_EQ (p.diagnosticsButton().getComponentID(), "");
    EXPECT_EQ (p.saveCaptureButton().getComponentID(), "");
    EXPECT_EQ (p.lv1SessionLabel().getText(), "");
}

TEST_P (Lv1TabTests, FollowingOffAndOnWithTheFileAndTheDiagnostics)
{
    auto p = build (true);
    const auto file = h.settingsFile ("lv1_screen.txt");
    EXPECT_EQ (fileBytes (file), "1\r\n");
    EXPECT_TRUE (p.lv1FollowSwitch().getToggleState());
    EXPECT_TRUE (p.lv1Watcher().isThreadRunning());

    // No LV1 on this display: the watcher says so, in amber.
    ASSERT_TRUE (h.waitUntil ([&] { return p.lv1StatusLabel().getText() == notOpen(); }, 8000)) << p.lv1StatusLabel().getText();
    EXPECT_EQ (textColour (p.lv1StatusLabel()), Palette::amber);
    EXPECT_EQ (p.lv1Status(), notOpen());
    EXPECT_EQ (p.statusDots().lv1Colour, Palette::amber);

    EXPECT_EQ (diagnosticsText (p), text ("Seguimiento: activo | Ventana de LV1: no encontrada\nSeleccionado en LV1: ?\n\n\n\xc3\x9altima lectura:\n",
                                          "Following: on | LV1 window: not found\nSelected in LV1: ?\n\n\nLast reading:\n"));

    p.lv1SessionNamesChanged ({ { 1, "Kick" }, { 2, "Snare" }, { 3, "Hat" } });
    p.lv1ChannelDetected (detection (5, "Channel 5: Tom"));
    EXPECT_EQ (diagnosticsText (p), text ("Seguimiento: activo | Ventana de LV1: no encontrada\nSeleccionado en LV1: 5\n"
                                          "Nombres de la sesi\xc3\xb3n: 3 canales\n\n\xc3\x9altima lectura:\n",
                                          "Following: on | LV1 window: not found\nSelected in LV1: 5\n"
                                          "Session names: 3 channels\n\nLast reading:\n"));

    // Off, by a click on the switch.
    p.lv1FollowSwitch().triggerClick();
    ASSERT_TRUE (h.waitUntil ([&] { return ! p.lv1FollowSwitch().getToggleState(); }, 2000));
    EXPECT_FALSE (p.lv1Watcher().isThreadRunning());
    EXPECT_EQ (fileBytes (file), "0\r\n");
    EXPECT_EQ (p.lv1SelectedChannel(), 0);
    EXPECT_EQ (p.lv1Status(), text ("Seguimiento de LV1 apagado", "LV1 follow is off"));
    EXPECT_EQ (p.lv1StatusLabel().getText(), p.lv1Status());
    EXPECT_EQ (textColour (p.lv1StatusLabel()), Palette::muted);
    EXPECT_EQ (p.statusDots().lv1Colour, Palette::off);
    EXPECT_EQ (p.lv1Names()[2], "Snare");   // the session's names and their count stay
    EXPECT_EQ (p.lv1SessionLabel().getText(), text ("Nombres de la sesi\xc3\xb3n: 3 canales", "Session names: 3 channels"));

    EXPECT_EQ (diagnosticsText (p), text ("Seguimiento: apagado | Ventana de LV1: no encontrada\nSeleccionado en LV1: ?\n"
                                          "Nombres de la sesi\xc3\xb3n: 3 canales\n\n\xc3\x9altima lectura:\n",
                                          "Following: off | LV1 window: not found\nSelected in LV1: ?\n"
                                          "Session names: 3 channels\n\nLast reading:\n"));

    // On again: the new run says what it sees, though the run before said the same last.
    p.lv1FollowSwitch().triggerClick();
    ASSERT_TRUE (h.waitUntil ([&] { return p.lv1FollowSwitch().getToggleState(); }, 2000));
    EXPECT_TRUE (p.lv1Watcher().isThreadRunning());
    EXPECT_EQ (fileBytes (file), "1\r\n");
    ASSERT_TRUE (h.waitUntil ([&] { return p.lv1StatusLabel().getText() == notOpen(); }, 8000)) << p.lv1StatusLabel().getText();
    EXPECT_EQ (textColour (p.lv1StatusLabel()), Palette::amber);

    p.lv1ChannelDetected (detection (6, "Channel 6: Vox"));
    EXPECT_EQ (p.lv1StatusLabel().getText(), text ("Seleccionado en LV1: Channel 6: Vox  (canal 6)", "Selected in LV1: Channel 6: Vox  (channel 6)"));

    // Every switch rewrites the file, whatever it held.
    h.writeSettings ("lv1_screen.txt", "  1 junk");
    p.setLv1Follow (true);
    EXPECT_EQ (fileBytes (file), "1\r\n");
    p.setLv1Follow (false);
    EXPECT_EQ (fileBytes (file), "0\r\n");
}

TEST_P (Lv1TabTests, DetectionsSelectTheStripsChannelsOnly)
{
    h.site().clearRequests();
    h.site().start();
    auto& console2 = h.addConsole (2);
    auto p = build (false);

    struct Case
    {
        const char* what;
        int channel;
        const char* read;
        int selected, lv1Selected, lv1Posts;
    };

    // The strip starts on channel 1; the usage record holds no "lv1" entry yet.
    const Case cases[] = {
        { "channel 40 without the second console", 40, "Channel 40: Vox", 1, 0, 0 },
        { "channel 0",                              0,  "",                1, 0, 0 },
        { "channel 5",                              5,  "Channel 5: Kick", 5, 5, 1 },
        { "channel 33 without the second console", 33, "Channel 33: X",   5, 5, 1 },
        { "channel 7, once lv1 is in the record",   7,  "KICK 2",          7, 7, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.lv1ChannelDetected (detection (c.channel, c.read));

        EXPECT_EQ (p.lv1Status(), text ("Seleccionado en LV1: ", "Selected in LV1: ") + c.read);
        EXPECT_EQ (p.lv1StatusLabel().getText(), p.lv1Status() + text ("  (canal ", "  (channel ") + juce::String (c.channel) + ")");
        EXPECT_EQ (textColour (p.lv1StatusLabel()), Palette::green);
        EXPECT_EQ (p.selectedChannel(), c.selected);
        EXPECT_EQ (p.lv1SelectedChannel(), c.lv1Selected);
        EXPECT_TRUE (p.statusDots().getTooltip().endsWith ("\nLV1: " + p.lv1Status())) << p.statusDots().getTooltip();   // the dots too

        // The post runs as a job: wait for what should come, then a moment for what should not.
        h.waitUntil ([&] { return lv1UsagePosts (h.site()) >= c.lv1Posts && (c.lv1Posts == 0 || h.readSettings ("usage.txt").contains ("lv1=")); }, 5000);
        h.pump (200);
        EXPECT_EQ (lv1UsagePosts (h.site()), c.lv1Posts);
    }

    // With the second console: channel 40 is console 2's channel 8.
    p.secondConsoleSwitch().triggerClick();
    ASSERT_TRUE (h.waitUntil ([&] { return p.useSecondConsole(); }, 2000));
    p.connectConsole2 (console2.address());
    ASSERT_TRUE (h.waitUntil ([&] { return p.console2StatusColour() == Palette::green; }, 5000));
    h.pump (200);
    const auto before = console2.received().size();

    p.lv1ChannelDetected (detection (40, "Channel 40: Vox"));
    EXPECT_EQ (p.selectedChannel(), 40);
    EXPECT_EQ (p.lv1SelectedChannel(), 40);
    ASSERT_TRUE (h.waitUntil ([&]
    {
        const auto all = console2.received();
        for (auto i = before; i < all.size(); ++i)
            if (all[i].oscAddress == "/ch/08/preamp/invert")
                return true;
        return false;
    }, 3000));

    // Above 64 the strip has no channel even with the second console.
    p.lv1ChannelDetected (detection (65, "Channel 65: Far"));
    EXPECT_EQ (p.selectedChannel(), 40);
    EXPECT_EQ (p.lv1SelectedChannel(), 40);
    EXPECT_EQ (lv1UsagePosts (h.site()), 1);
}

TEST_P (Lv1TabTests, SessionNamesForTheStrip)
{
    h.writeSettings ("channel_names.txt", "2=Custom\r\n");
    auto p = build (false);

    std::vector<Lv1SelectionWatcher::Candidate> names;
    for (int channel = 1; channel <= 300; ++channel)
        names.push_back ({ channel, "Session " + juce::String (channel) });
    names.push_back ({ 0, "Zero" });
    names.push_back ({ -1, "Negative" });
    names.push_back ({ 7, "Later 7" });   // a later entry for a channel wins

    p.lv1SessionNamesChanged (names);
    EXPECT_EQ (p.lv1SessionLabel().getText(), text ("Nombres de la sesi\xc3\xb3n: 303 canales", "Session names: 303 channels"));
    EXPECT_EQ (p.lv1Names()[0], "");
    EXPECT_EQ (p.lv1Names()[1], "Session 1");
    EXPECT_EQ (p.lv1Names()[7], "Later 7");
    EXPECT_EQ (p.lv1Names()[128], "Session 128");
    EXPECT_EQ (p.getChannelDisplayName (1), "Session 1");
    EXPECT_EQ (p.getChannelDisplayName (2), "Custom");   // a custom name wins

    names.resize (300);
    p.lv1SessionNamesChanged (names);
    EXPECT_EQ (p.lv1SessionLabel().getText(), text ("Nombres de la sesi\xc3\xb3n: 300 canales", "Session names: 300 channels"));
    EXPECT_EQ (p.lv1Names()[7], "Session 7");

    p.lv1SessionNamesChanged ({});
    EXPECT_EQ (p.lv1SessionLabel().getText(), text ("Nombres de la sesi\xc3\xb3n: 0 canales", "Session names: 0 channels"));
    for (int channel = 0; channel <= 128; ++channel)
        EXPECT_EQ (p.lv1Names()[(size_t) channel], "") << channel;
    EXPECT_EQ (p.getChannelDisplayName (1), "");
}

TEST_P (Lv1TabTests, StatusTextsFromTheWatcher)
{
    auto p = build (false);

    p.lv1StatusChanged ("Reading LV1 on screen.", false);
    EXPECT_EQ (p.lv1Status(), "Reading LV1 on screen.");
    EXPECT_EQ (p.lv1StatusLabel().getText(), "Reading LV1 on screen.");
    EXPECT_EQ (textColour (p.lv1StatusLabel()), Palette::green);

    p.lv1StatusChanged ("Could not read the LV1 session.", true);
    EXPECT_EQ (p.lv1StatusLabel().getText(), "Could not read the LV1 session.");
    EXPECT_EQ (textColour (p.lv1StatusLabel()), Palette::amber);
    EXPECT_TRUE (p.statusDots().getTooltip().endsWith ("\nLV1: Could not read the LV1 session."));
}

TEST_P (Lv1TabTests, SaveCaptureBeforeAnyFrameWarns)
{
    auto p = build (false);
    p.saveCaptureButtonClicked();

    const auto box = openBox();
    ASSERT_TRUE (box.has_value());
    EXPECT_EQ (box->title, "LV1");
    EXPECT_EQ (box->text, text ("Todav\xc3\xad" "a no hay captura: activa el seguimiento con LV1 abierta.",
                                "No capture yet: turn on following with LV1 open."));
    EXPECT_EQ (box->icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (opener.opened.empty());
    EXPECT_FALSE (h.settingsFile ("lv1_captura.png").exists());
}

TEST_P (Lv1TabTests, WatcherWithoutARecognizer)
{
    const auto empty = h.home().path().getChildFile ("no-tessdata");
    empty.createDirectory();
    setenv ("TESSDATA_PREFIX", empty.getFullPathName().toRawUTF8(), 1);

    auto p = build (true);
    const auto missing = text ("El reconocimiento de texto de Windows no est\xc3\xa1 disponible (\xc2\xbf" "falta el paquete de idioma?).",
                               "Windows text recognition is not available (is the language pack missing?).");
    ASSERT_TRUE (h.waitUntil ([&] { return p.lv1StatusLabel().getText() == missing; }, 5000)) << p.lv1StatusLabel().getText();
    ASSERT_TRUE (h.waitUntil ([&] { return ! p.lv1Watcher().isThreadRunning(); }, 3000));
    unsetenv ("TESSDATA_PREFIX");

    EXPECT_TRUE (p.lv1FollowSwitch().getToggleState());
    EXPECT_EQ (textColour (p.lv1StatusLabel()), Palette::amber);
    EXPECT_EQ (p.lv1Status(), missing);
    EXPECT_TRUE (diagnosticsText (p).startsWith (text ("Seguimiento: apagado | ", "Following: off | ")));
    EXPECT_EQ (fileBytes (h.settingsFile ("lv1_screen.txt")), "1\r\n");
}

//==============================================================================
// The real watcher reading a real LV1-like window on the harness's display.
TEST_P (Lv1TabTests, FollowsARealLv1Window)
{
    testsupport::Lv1TestWindow lv1 ("eMotion LV1 Mixer", testsupport::renderLv1Selecting (5, "Kick"), 600, 100);

    auto p = build (true);
    ASSERT_TRUE (h.waitUntil ([&] { return p.lv1SelectedChannel() == 5; }, 15000)) << p.lv1StatusLabel().getText();
    EXPECT_EQ (p.selectedChannel(), 5);
    EXPECT_TRUE (p.lv1Watcher().lv1Visible.load());
    EXPECT_EQ (p.statusDots().lv1Colour, Palette::green);
    EXPECT_TRUE (p.lv1StatusLabel().getText().endsWith (text ("  (canal 5)", "  (channel 5)"))) << p.lv1StatusLabel().getText();

    const auto diagnostics = diagnosticsText (p);
    EXPECT_TRUE (diagnostics.startsWith (text ("Seguimiento: activo | Ventana de LV1: visible\nSeleccionado en LV1: 5\n",
                                               "Following: on | LV1 window: visible\nSelected in LV1: 5\n"))) << diagnostics;
    EXPECT_TRUE (diagnostics.fromFirstOccurrenceOf (text ("\xc3\x9altima lectura:\n", "Last reading:\n"), false, false)
                            .contains ("Channel 5")) << diagnostics;

    // The badge's outline: green while the strip shows LV1's channel, blue once it does not.
    const auto area = p.channelArea();
    const auto outline = badgeOutline (area);
    ASSERT_FALSE (area.isEmpty());
    EXPECT_EQ (h.snapshot().getPixelAt (outline.x, outline.y), Palette::green);
    p.selectChannel (6);
    EXPECT_EQ (h.snapshot().getPixelAt (outline.x, outline.y), Palette::accent);
    p.selectChannel (5);
    EXPECT_EQ (h.snapshot().getPixelAt (outline.x, outline.y), Palette::green);

    // Save capture: the PNG of what the watcher kept, shown in its folder through the opener.
    p.saveCaptureButtonClicked();
    const auto png = h.settingsFile ("lv1_captura.png");
    ASSERT_EQ (opener.opened.size(), 1u);
    EXPECT_EQ (opener.opened[0].first, externalopen::Kind::fileInFolder);
    EXPECT_EQ (opener.opened[0].second, png.getFullPathName());
    EXPECT_FALSE (openBox().has_value());
    const auto image = juce::ImageFileFormat::loadFrom (png);
    EXPECT_EQ (image.getWidth(), 1280);
    EXPECT_EQ (image.getHeight(), 800);

    p.setLv1Follow (false);
    EXPECT_FALSE (p.lv1Watcher().lv1Visible.load());
    EXPECT_EQ (h.snapshot().getPixelAt (outline.x, outline.y), Palette::accent);
}

// On the window as the X server shows it: the badge's outline and the settings page's LV1 line
// follow LV1 closing and coming back, without a change of channel.
TEST_P (Lv1TabTests, BadgeAndLv1LineFollowLv1GoingAwayAndComingBack)
{
    testsupport::Lv1TestWindow lv1 ("eMotion LV1 Mixer", testsupport::renderLv1Selecting (5, "Kick"), 0, 200);

    h.writeSettings ("lv1_screen.txt", "1");
    h.createWindow();
    auto p = h.probe();
    ASSERT_TRUE (h.waitUntil ([&] { return p.lv1SelectedChannel() == 5 && p.selectedChannel() == 5; }, 15000))
        << p.lv1StatusLabel().getText();

    const auto onScreen = [&] (juce::Point<int> local) { return h.screenPixel (p.c.localPointToGlobal (local)); };

    const auto area = p.channelArea();
    ASSERT_FALSE (area.isEmpty());
    const auto outline = badgeOutline (area);
    const auto outlineIs = [&] (juce::Colour c) { return testsupport::closeColours (onScreen (outline), c); };
    ASSERT_TRUE (h.waitUntil ([&] { return outlineIs (Palette::green); }, 3000)) << onScreen (outline).toDisplayString (false);

    // Closed: blue once the watcher has looked again, which is about a second.
    lv1.setOpen (false);
    const auto closedAt = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (h.waitUntil ([&] { return outlineIs (Palette::accent); }, 5000)) << onScreen (outline).toDisplayString (false);
    std::cout << "[ figure ] LV1 closed to the badge drawn blue: " << juce::Time::getMillisecondCounter() - closedAt << " ms" << std::endl;
    EXPECT_EQ (p.lv1Status(), notOpen());
    EXPECT_EQ (p.selectedChannel(), 5);

    // Back with the same channel: green again once it is read.
    lv1.setOpen (true);
    EXPECT_TRUE (h.waitUntil ([&] { return outlineIs (Palette::green); }, 8000)) << onScreen (outline).toDisplayString (false);

    // The settings page's LV1 line: its dot, right of the console line, goes amber and green.
    h.click (p.gearButton());
    ASSERT_TRUE (h.waitUntil ([&] { return p.settingsOpen() && p.c.getWidth() > 176 && ! p.settingsStatusArea().isEmpty(); }, 3000));
    const auto band = p.settingsStatusArea();
    const juce::Point<int> dot (band.getX() + 12 + 3 * (band.getWidth() - 24) / 5 + 3, band.getY() + band.getHeight() / 2);
    const auto dotIs = [&] (juce::Colour c) { return testsupport::closeColours (onScreen (dot), c); };
    EXPECT_TRUE (h.waitUntil ([&] { return dotIs (Palette::green); }, 3000)) << onScreen (dot).toDisplayString (false);
    lv1.setOpen (false);
    EXPECT_TRUE (h.waitUntil ([&] { return dotIs (Palette::amber); }, 5000)) << onScreen (dot).toDisplayString (false);
    lv1.setOpen (true);
    EXPECT_TRUE (h.waitUntil ([&] { return dotIs (Palette::green); }, 8000)) << onScreen (dot).toDisplayString (false);
}

// Following switched off and on again by the user, on the window as the X server shows it: the
// status line, the LV1 dot and the settings page's LV1 line end as they were after the start,
// with no LV1 window and with LV1 showing a channel the strip does not have.
TEST_P (Lv1TabTests, FollowingSwitchedOffAndOnShowsWhatAFreshStartShows)
{
    struct Case
    {
        const char* what;
        int lv1Channel;   // 0: no LV1 window
    };
    const Case cases[] = {
        { "no LV1 window", 0 },
        { "LV1 on channel 45 without the second console", 45 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<testsupport::Lv1TestWindow> lv1;
        if (c.lv1Channel > 0)
            lv1 = std::make_unique<testsupport::Lv1TestWindow> ("eMotion LV1 Mixer",
                                                                testsupport::renderLv1Selecting (c.lv1Channel, "Far"), 0, 200);

        h.writeSettings ("lv1_screen.txt", "1");
        h.createWindow();
        auto p = h.probe();

        h.click (p.gearButton());
        ASSERT_TRUE (h.waitUntil ([&] { return p.settingsOpen() && p.c.getWidth() > 176 && ! p.settingsStatusArea().isEmpty(); }, 3000));
        h.click (*p.tabButtons()[3]);
        ASSERT_TRUE (h.waitUntil ([&] { return p.currentTab() == 3; }, 3000));

        // The band's LV1 line, its dot and its text, right of the console line.
        const auto band = p.settingsStatusArea();
        const int lineX = band.getX() + 12 + 3 * (band.getWidth() - 24) / 5;
        const auto lv1Line = p.c.localAreaToGlobal (juce::Rectangle<int> (lineX, band.getY(), band.getRight() - 12 - lineX, band.getHeight()));

        // As the start shows it, once the watcher has said what it sees.
        const auto settledAfterStart = [&]
        {
            if (c.lv1Channel == 0)
                return p.lv1StatusLabel().getText() == notOpen();
            return p.lv1StatusLabel().getText().endsWith (text ("  (canal 45)", "  (channel 45)"))
                && p.statusDots().lv1Colour == Palette::green;
        };
        ASSERT_TRUE (h.waitUntil (settledAfterStart, 15000)) << p.lv1StatusLabel().getText();
        h.pump (300);
        const auto startLine = p.lv1StatusLabel().getText();
        const auto startColour = textColour (p.lv1StatusLabel());
        const auto startDot = p.statusDots().lv1Colour;
        const auto startBand = h.screenPixels (lv1Line);
        EXPECT_EQ (startDot, c.lv1Channel == 0 ? Palette::amber : Palette::green);
        EXPECT_EQ (p.selectedChannel(), 1);

        h.click (p.lv1FollowSwitch());
        ASSERT_TRUE (h.waitUntil ([&] { return ! p.lv1Watcher().isThreadRunning(); }, 5000));
        EXPECT_EQ (p.lv1StatusLabel().getText(), text ("Seguimiento de LV1 apagado", "LV1 follow is off"));
        EXPECT_EQ (p.statusDots().lv1Colour, Palette::off);
        ASSERT_TRUE (h.waitUntil ([&] { return ! testsupport::closeImages (h.screenPixels (lv1Line), startBand); }, 3000));

        h.click (p.lv1FollowSwitch());
        ASSERT_TRUE (h.waitUntil ([&] { return p.lv1FollowSwitch().getToggleState(); }, 3000));
        EXPECT_TRUE (h.waitUntil ([&]
        {
            return p.lv1StatusLabel().getText() == startLine && textColour (p.lv1StatusLabel()) == startColour
                && p.statusDots().lv1Colour == startDot && testsupport::closeImages (h.screenPixels (lv1Line), startBand);
        }, 15000)) << p.lv1StatusLabel().getText() << ", dot " << p.statusDots().lv1Colour.toDisplayString (false);
        EXPECT_EQ (p.selectedChannel(), 1);
        h.destroy();
    }
}

// Switching following off while a pass of the watcher is under way: what that pass posts after
// its captures never reaches the window. The pass is held between its captures and its posts
// until the switch has asked the thread to end.
TEST_P (Lv1TabTests, APassUnderWayWhenFollowingIsSwitchedOffChangesNothing)
{
    testsupport::Lv1TestWindow lv1 ("eMotion LV1 Mixer", testsupport::renderLv1Selecting (5, "Kick"), 0, 200);

    struct Case { const char* posted; int heldPass; };
    const Case cases[] = {
        { "the status of the first reading", 1 },
        { "the detection of the pass that confirms it", 2 },
    };

    h.site().start();   // where a detection that got through would post its usage event

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.posted);
        auto p = build (false);
        auto& watcher = p.lv1Watcher();

        juce::WaitableEvent held;
        std::atomic<int> passes { 0 };
        Lv1SelectionWatcherProbe::afterCapture (watcher, [&, heldPass = c.heldPass]
        {
            if (++passes != heldPass)
                return;
            held.signal();
            while (! watcher.threadShouldExit())
                juce::Thread::sleep (1);
        });

        p.setLv1Follow (true);
        ASSERT_TRUE (h.waitUntil ([&] { return held.wait (0); }, 15000)) << p.lv1StatusLabel().getText();
        p.setLv1Follow (false);

        // Everything posted until now is delivered before the flag below is set.
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        ASSERT_TRUE (h.waitUntil ([&] { return *delivered; }, 5000));

        EXPECT_EQ (p.lv1StatusLabel().getText(), text ("Seguimiento de LV1 apagado", "LV1 follow is off"));
        EXPECT_EQ (textColour (p.lv1StatusLabel()), Palette::muted);
        EXPECT_EQ (p.lv1Status(), text ("Seguimiento de LV1 apagado", "LV1 follow is off"));
        EXPECT_EQ (p.lv1SelectedChannel(), 0);
        EXPECT_EQ (p.selectedChannel(), 1);
        EXPECT_EQ (p.statusDots().lv1Colour, Palette::off);
        EXPECT_TRUE (diagnosticsText (p).startsWith (text ("Seguimiento: apagado | Ventana de LV1: no encontrada\nSeleccionado en LV1: ?\n",
                                                           "Following: off | LV1 window: not found\nSelected in LV1: ?\n")))
            << diagnosticsText (p);
        EXPECT_EQ (lv1UsagePosts (h.site()), 0);
        h.destroy();
    }
}

INSTANTIATE_TEST_SUITE_P (BothLanguages, Lv1TabTests, ::testing::Values ("es", "en"));
