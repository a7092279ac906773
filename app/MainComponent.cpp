#include "MainComponent.h"
#include "Language.h"

// Construction and teardown. The areas' own steps live in their files; the order here is the
// order of construction.

MainComponent::MainComponent()
{
    loadCustomNames();
    loadNamePresets();
    loadConsoleSettings();

    setLookAndFeel (&lookAndFeel);
    setWantsKeyboardFocus (true);
    setOpaque (false);

    setUpStrip();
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
}

MainComponent::~MainComponent()
{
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
