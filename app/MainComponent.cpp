#include "MainComponent.h"
#include "Language.h"
#include "Settings.h"

// Construction and teardown. The areas' own steps live in their files; the order here is the
// order of construction.

MainComponent::MainComponent()
    : consoleStatus (tr ("Sin consola", "No console")),
      lv1Status (tr ("Seguimiento de LV1 apagado", "LV1 follow is off")),
      searchButton (tr ("Buscar", "Search")),
      connectButton (tr ("Conectar", "Connect")),
      connect2Button (tr ("Conectar", "Connect")),
      supportButton (tr ("Escribir a soporte", "Contact support")),
      saveNameButton (tr ("Guardar", "Save")),
      clearNamesButton (tr ("Borrar todos", "Clear all")),
      savePresetButton (tr ("Guardar", "Save")),
      loadPresetButton (tr ("Cargar", "Load")),
      deletePresetButton (tr ("Borrar", "Delete")),
      saveCaptureButton (tr ("Guardar captura", "Save capture"))
{
    loadCustomNames();
    loadNamePresets();
    loadConsoleSettings();

    setLookAndFeel (&lookAndFeel);
    tooltipWindow.setLookAndFeel (&lookAndFeel);   // on the desktop it has no parent to take it from
    setWantsKeyboardFocus (true);
    setOpaque (false);

    // The title row.
    titleLabel.setText (tr ("Tembra  \xc2\xb7  Configuraci\xc3\xb3n", "Tembra  \xc2\xb7  Settings"), juce::dontSendNotification);
    titleLabel.setFont (makeUiFont (13.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, Palette::text);
    titleLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (titleLabel);

    statusDots.onClick = [this] { statusDotsClicked(); };
    addAndMakeVisible (statusDots);

    gearButton.setTooltip (tr ("Configuraci\xc3\xb3n", "Settings"));
    gearButton.onClick = [this] { gearButtonClicked(); };
    addAndMakeVisible (gearButton);

    closeButton.setTooltip (tr ("Cerrar", "Close"));
    closeButton.onClick = [this] { closeButtonClicked(); };
    addAndMakeVisible (closeButton);

    setUpStrip();

    // The tab buttons: their names are their texts.
    const juce::String tabNames[] = { tr ("Consola", "Console"), tr ("Canales", "Channels"), "Preamps", "LV1" };
    for (int i = 0; i < 4; ++i)
    {
        auto* button = tabButtons.add (new juce::TextButton (tabNames[i]));
        button->setComponentID ("tab");
        button->onClick = [this, i] { tabButtonClicked (i); };
        addChildComponent (button);
    }

    addChildComponent (settingsViewport);
    settingsViewport.setViewedComponent (&settingsContent, false);
    settingsViewport.setScrollBarsShown (true, false);
    settingsViewport.setScrollBarThickness (6);

    styleSettingsWidgets();
    setUpConsoleTab();
    wireConsoleLinks();
    setUpChannelsTab();
    setUpPreampsTab();
    setUpLv1Tab();
    wireWatcher();
    wireConsoleCallbacks (0);
    wireConsoleCallbacks (1);

    showTab (0);
    refreshRoutingPanel();
    refreshChannelStrip();
    updateStatusDots();

    setSize (176, 156);
    setUpHelpCard();

    // The start-up sequence. Nothing here waits: the posts, the search and the connections run
    // on threads of their owners and report back through the callbacks wired above.
    online.sendEventOnce ("install", {});
    online.sendDailyEvent ("open");

    // Held outside the component, so it must find out whether the component is still there.
    juce::Timer::callAfterDelay (1500, [safe = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (safe != nullptr)
            safe->startupTasks();
    });

    // Following is off only when "lv1_screen.txt" says exactly 0.
    bool follow = true;
    const auto followFile = getSettingsFile ("lv1_screen.txt");
    if (followFile.existsAsFile())
        follow = readSettingsFile (followFile).trim() != "0";
    setLv1Follow (follow);

    if (autoConnect)
    {
        if (consoleIp.isNotEmpty())
            connectConsole (consoleIp);
        else
            searchConsoles (true);

        if (useSecondConsole && console2Ip.isNotEmpty())
            connectConsole2 (console2Ip);
    }
}

MainComponent::~MainComponent()
{
    // The watcher thread reads the custom names and posts to the widgets: it goes first, before
    // any member is destroyed. The members then go in reverse order; the online service and the
    // links clear their alive flags, so their late results do nothing.
    lv1Watcher.stop();
    setLookAndFeel (nullptr);
}

void MainComponent::setSettingsOpen (bool open)
{
    settingsOpen = open;
    updatePageVisibility();
    if (onSettingsShown)
        onSettingsShown (open);
    resized();
    repaint();
}

void MainComponent::tabButtonClicked (int index)
{
    showTab (index);
}

void MainComponent::styleSettingsWidgets()
{
    for (auto* note : { &customNamesNote, &routingNote, &lv1Note, &namesStatusLabel, &presetsStatusLabel,
                        &routingStatusLabel, &lv1StatusLabel, &lv1SessionLabel })
    {
        note->setFont (makeUiFont (12.0f));
        note->setColour (juce::Label::textColourId, Palette::muted);
        note->setJustificationType (juce::Justification::topLeft);
        note->setMinimumHorizontalScale (1.0f);
        settingsContent.addChildComponent (note);
    }

    for (auto* editor : { &ipEditor, &nameEditor, &presetNameEditor })
    {
        editor->setFont (makeUiFont (13.0f));
        editor->setIndents (8, 6);
        settingsContent.addChildComponent (editor);
    }

    for (auto* toggle : { &autoConnectSwitch, &alwaysOnTopSwitch, &lv1FollowSwitch })
    {
        toggle->setComponentID ("switch");
        toggle->setClickingTogglesState (true);
        settingsContent.addChildComponent (toggle);
    }

    for (auto* widget : std::initializer_list<juce::Component*> {
             &consoleCombo, &searchButton, &connectButton, &nameChannelCombo, &saveNameButton,
             &useLv1NameButton, &clearNamesButton, &savePresetButton, &presetCombo, &loadPresetButton,
             &deletePresetButton, &diagnosticsButton, &saveCaptureButton })
        settingsContent.addChildComponent (widget);
}

void MainComponent::gearButtonClicked()
{
    setSettingsOpen (! settingsOpen);
}

void MainComponent::closeButtonClicked()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void MainComponent::statusDotsClicked()
{
    setSettingsOpen (true);
    showTab (0);
}
