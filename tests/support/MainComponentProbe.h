/*
 * Forwards to one live MainComponent and holds nothing but a reference to it, so what a test reads
 * or triggers is the window's real data and code. The macro table hands out references to members;
 * the functions after it call the component's own handlers directly, in the caller's thread, and
 * return when the handler does. A typical test puts the component into a state through an
 * accessor, calls a handler, then reads the outcome through another accessor. The probe adds no
 * checks, and it and every reference taken from it are usable only while the component lives.
 */
#pragma once

#include "MainComponent.h"

// Reaches the members and handlers of a MainComponent for the window tests (a friend of the
// class). One accessor per member of the table, in its order; the handlers follow, by area.
// Each area's engineer adds what their tests need in their own section below.
// Message thread.
struct MainComponentProbe
{
    // Does not take ownership: the component must be built before the probe and outlive it.
    explicit MainComponentProbe (MainComponent& componentToProbe) : c (componentToProbe) {}

    // A reference member stays bound to the same component for good. The const on the probe's
    // functions does not extend to the object referred to, so even a const probe can change the
    // window.
    MainComponent& c;

   // Each use defines a function named after the member, for example auto& gainSlider() const {
   // return c.gainSlider; }. The return type is deduced as a reference to the member itself, so a
   // test can write through it, and for a smart pointer member it gets the pointer, not the object
   // pointed to. Renaming or removing a member in MainComponent breaks the build here until the
   // table follows. The macro is undefined after the table so that it does not leak into the tests
   // that include this header.
   #define TEMBRA_PROBE_MEMBER(name) auto& name() const { return c.name; }
    //==============================================================================
    // Members, in the order of construction.
    TEMBRA_PROBE_MEMBER (onAlwaysOnTopChanged)
    TEMBRA_PROBE_MEMBER (onSettingsShown)
    TEMBRA_PROBE_MEMBER (onLanguageChanged)
    TEMBRA_PROBE_MEMBER (lookAndFeel)
    TEMBRA_PROBE_MEMBER (consoles)
    TEMBRA_PROBE_MEMBER (lv1Watcher)
    TEMBRA_PROBE_MEMBER (online)
    TEMBRA_PROBE_MEMBER (titleLabel)
    TEMBRA_PROBE_MEMBER (statusDots)
    TEMBRA_PROBE_MEMBER (gearButton)
    TEMBRA_PROBE_MEMBER (closeButton)
    TEMBRA_PROBE_MEMBER (windowDragger)
    TEMBRA_PROBE_MEMBER (pressPosition)
    TEMBRA_PROBE_MEMBER (isDraggingWindow)
    TEMBRA_PROBE_MEMBER (pressedOnChannelArea)
    TEMBRA_PROBE_MEMBER (canDragWindow)
    TEMBRA_PROBE_MEMBER (consoleStatus)
    TEMBRA_PROBE_MEMBER (consoleStatusColour)
    TEMBRA_PROBE_MEMBER (console2Status)
    TEMBRA_PROBE_MEMBER (console2StatusColour)
    TEMBRA_PROBE_MEMBER (lv1Status)
    TEMBRA_PROBE_MEMBER (tooltipWindow)
    TEMBRA_PROBE_MEMBER (channelArea)
    TEMBRA_PROBE_MEMBER (gainSlider)
    TEMBRA_PROBE_MEMBER (gainLabel)
    TEMBRA_PROBE_MEMBER (phaseButton)
    TEMBRA_PROBE_MEMBER (phantomButton)
    TEMBRA_PROBE_MEMBER (selectedChannel)
    TEMBRA_PROBE_MEMBER (settingsOpen)
    TEMBRA_PROBE_MEMBER (currentTab)
    TEMBRA_PROBE_MEMBER (tabButtons)
    TEMBRA_PROBE_MEMBER (settingsStatusArea)
    TEMBRA_PROBE_MEMBER (tabBarArea)
    TEMBRA_PROBE_MEMBER (settingsViewport)
    TEMBRA_PROBE_MEMBER (settingsContent)
    TEMBRA_PROBE_MEMBER (consoleStatusLabel)
    TEMBRA_PROBE_MEMBER (consoleCombo)
    TEMBRA_PROBE_MEMBER (searchButton)
    TEMBRA_PROBE_MEMBER (ipEditor)
    TEMBRA_PROBE_MEMBER (connectButton)
    TEMBRA_PROBE_MEMBER (autoConnectSwitch)
    TEMBRA_PROBE_MEMBER (alwaysOnTopSwitch)
    TEMBRA_PROBE_MEMBER (languageLabel)
    TEMBRA_PROBE_MEMBER (languageCombo)
    TEMBRA_PROBE_MEMBER (foundConsoles)
    TEMBRA_PROBE_MEMBER (consoleIp)
    TEMBRA_PROBE_MEMBER (autoConnect)
    TEMBRA_PROBE_MEMBER (autoSearchPending)
    TEMBRA_PROBE_MEMBER (autoSearchDone)
    TEMBRA_PROBE_MEMBER (useSecondConsole)
    TEMBRA_PROBE_MEMBER (console2Ip)
    TEMBRA_PROBE_MEMBER (secondConsoleSwitch)
    TEMBRA_PROBE_MEMBER (console2StatusLabel)
    TEMBRA_PROBE_MEMBER (console2Combo)
    TEMBRA_PROBE_MEMBER (ip2Editor)
    TEMBRA_PROBE_MEMBER (connect2Button)
    TEMBRA_PROBE_MEMBER (manualButton)
    TEMBRA_PROBE_MEMBER (supportButton)
    TEMBRA_PROBE_MEMBER (customNames)
    TEMBRA_PROBE_MEMBER (customNamesNote)
    TEMBRA_PROBE_MEMBER (nameChannelCombo)
    TEMBRA_PROBE_MEMBER (nameEditor)
    TEMBRA_PROBE_MEMBER (saveNameButton)
    TEMBRA_PROBE_MEMBER (useLv1NameButton)
    TEMBRA_PROBE_MEMBER (clearNamesButton)
    TEMBRA_PROBE_MEMBER (namesStatusLabel)
    TEMBRA_PROBE_MEMBER (namePresets)
    TEMBRA_PROBE_MEMBER (presetNameEditor)
    TEMBRA_PROBE_MEMBER (savePresetButton)
    TEMBRA_PROBE_MEMBER (presetCombo)
    TEMBRA_PROBE_MEMBER (loadPresetButton)
    TEMBRA_PROBE_MEMBER (deletePresetButton)
    TEMBRA_PROBE_MEMBER (presetsStatusLabel)
    TEMBRA_PROBE_MEMBER (routingNote)
    TEMBRA_PROBE_MEMBER (routingConsoleCombo)
    TEMBRA_PROBE_MEMBER (routingConsole)
    TEMBRA_PROBE_MEMBER (blockLabels)
    TEMBRA_PROBE_MEMBER (blockCombos)
    TEMBRA_PROBE_MEMBER (routingStatusLabel)
    TEMBRA_PROBE_MEMBER (userOutNote)
    TEMBRA_PROBE_MEMBER (userOutLabels)
    TEMBRA_PROBE_MEMBER (userOutCombos)
    TEMBRA_PROBE_MEMBER (xAirNote)
    TEMBRA_PROBE_MEMBER (xAirChannelLabels)
    TEMBRA_PROBE_MEMBER (xAirInputLabels)
    TEMBRA_PROBE_MEMBER (xAirPhantomLabels)
    TEMBRA_PROBE_MEMBER (lv1Note)
    TEMBRA_PROBE_MEMBER (lv1FollowSwitch)
    TEMBRA_PROBE_MEMBER (lv1StatusLabel)
    TEMBRA_PROBE_MEMBER (lv1SessionLabel)
    TEMBRA_PROBE_MEMBER (diagnosticsButton)
    TEMBRA_PROBE_MEMBER (saveCaptureButton)
    TEMBRA_PROBE_MEMBER (lv1Names)
    TEMBRA_PROBE_MEMBER (lv1SelectedChannel)
   #undef TEMBRA_PROBE_MEMBER

    ConsoleLink& console (int index) const   { return c.consoles[(size_t) index]; }

    //==============================================================================
    // Construction and the title row.
    void gearButtonClicked() const    { c.gearButtonClicked(); }
    void closeButtonClicked() const   { c.closeButtonClicked(); }
    void statusDotsClicked() const    { c.statusDotsClicked(); }
    // Lets a test choose the moment this work starts; each call runs it again, as the probe does
    // not remember earlier calls.
    void startupTasks() const         { c.startupTasks(); }

    //==============================================================================
    // Channel strip.
    void selectChannel (int channel) const                  { c.selectChannel (channel); }
    void refreshChannelStrip() const                        { c.refreshChannelStrip(); }
    juce::String getChannelDisplayName (int channel) const  { return c.getChannelDisplayName (channel); }
    // Static, like the function it forwards to, so the text can be checked for many knob values
    // without building a window.
    static juce::String gainLabelText (double knobValue)    { return MainComponent::gainLabelText (knobValue); }
    // Enters where a console's report would arrive, so no console has to answer. In these four
    // calls index comes first and channel second; both are plain ints, so swapped arguments still
    // compile.
    void consoleGainChanged (int index, int channel, float gain) const     { c.consoleGainChanged (index, channel, gain); }
    void consoleInvertChanged (int index, int channel, bool on) const      { c.consoleInvertChanged (index, channel, on); }
    void consolePhantomChanged (int index, int channel, bool on) const     { c.consolePhantomChanged (index, channel, on); }
    void consoleChannelSelected (int index, int channel) const             { c.consoleChannelSelected (index, channel); }

    //==============================================================================
    // Layout, painting and page switching.
    void showTab (int index) const    { c.showTab (index); }
    void layoutSettings() const       { c.layoutSettings(); }
    // Writing settingsOpen or currentTab through its accessor only changes the value. A test that
    // does so has to call this, and layoutSettings where positions matter, for the component to
    // act on it.
    void updatePageVisibility() const { c.updatePageVisibility(); }
    void updateStatusDots() const     { c.updateStatusDots(); }
    // The text functions return a String by value: a snapshot that does not follow later changes,
    // unlike the references from the accessors. Call again after each change.
    juce::String preampLineText() const               { return c.preampLineText(); }
    juce::String channelNameText() const              { return c.channelNameText(); }
    static juce::String preampText (int headamp)      { return MainComponent::preampText (headamp); }

    //==============================================================================
    // Pointer and keyboard.
    juce::PopupMenu makeChannelMenu() const            { return c.makeChannelMenu(); }
    // makeChannelMenu returns the menu as a value, so its items can be examined with nothing on
    // screen; this one runs the component's own showing code instead.
    void showChannelMenu() const                       { c.showChannelMenu(); }

    //==============================================================================
    // Console tab.
    void connectConsole (const juce::String& ip) const    { c.connectConsole (ip); }
    // The second console has its own handlers here rather than an index parameter, so a test that
    // covers both sides has to call both sets.
    void connectConsole2 (const juce::String& ip) const   { c.connectConsole2 (ip); }
    // The flag has no default and is passed on unchanged, so a test must say which kind of search
    // it starts.
    void searchConsoles (bool automatic) const            { c.searchConsoles (automatic); }
    void consoleComboChanged() const                      { c.consoleComboChanged(); }
    void searchButtonClicked() const                      { c.searchButtonClicked(); }
    void connectButtonClicked() const                     { c.connectButtonClicked(); }
    void ipEditorReturnPressed() const                    { c.ipEditorReturnPressed(); }
    // Calling a click handler sends no click through the control. The handler takes no argument,
    // so anything it depends on, such as the state of the switch, must be set through the
    // accessors first.
    void autoConnectSwitchClicked() const                 { c.autoConnectSwitchClicked(); }
    void alwaysOnTopSwitchClicked() const                 { c.alwaysOnTopSwitchClicked(); }
    void languageComboChanged() const                     { c.languageComboChanged(); }
    void secondConsoleSwitchClicked() const               { c.secondConsoleSwitchClicked(); }
    void console2ComboChanged() const                     { c.console2ComboChanged(); }
    void ip2EditorReturnPressed() const                   { c.ip2EditorReturnPressed(); }
    void connect2ButtonClicked() const                    { c.connect2ButtonClicked(); }
    // The info can be filled in by hand, which lets a test play a successful connection without
    // any network traffic to establish it.
    void consoleConnected (const ConsoleLink::ConsoleInfo& info) const    { c.consoleConnected (info); }
    void console2Connected (const ConsoleLink::ConsoleInfo& info) const   { c.console2Connected (info); }

    //==============================================================================
    // Custom names and presets.
    void setUpChannelsTab() const           { c.setUpChannelsTab(); }
    void loadCustomNames() const            { c.loadCustomNames(); }
    void loadNamePresets() const            { c.loadNamePresets(); }
    void saveCustomNames() const            { c.saveCustomNames(); }
    void saveNamePresets() const            { c.saveNamePresets(); }
    // Changing customNames through its accessor runs no handler, so a test that edits the names
    // directly calls the refresh itself before it looks at the combo. The same goes for
    // namePresets and refreshPresetCombo.
    void refreshNameChannelCombo() const    { c.refreshNameChannelCombo(); }
    void refreshPresetCombo() const         { c.refreshPresetCombo(); }
    void nameChannelComboChanged() const    { c.nameChannelComboChanged(); }
    void nameEditorReturnPressed() const    { c.nameEditorReturnPressed(); }
    void saveNameButtonClicked() const      { c.saveNameButtonClicked(); }
    void useLv1NameButtonClicked() const    { c.useLv1NameButtonClicked(); }
    void clearNamesButtonClicked() const    { c.clearNamesButtonClicked(); }
    void savePresetButtonClicked() const    { c.savePresetButtonClicked(); }
    void loadPresetButtonClicked() const    { c.loadPresetButtonClicked(); }
    void deletePresetButtonClicked() const  { c.deletePresetButtonClicked(); }

    //==============================================================================
    // Preamps tab.
    void refreshRoutingPanel() const      { c.refreshRoutingPanel(); }
    void refreshXAirPreampTable() const   { c.refreshXAirPreampTable(); }

    //==============================================================================
    // LV1 tab.
    void setLv1Follow (bool on) const   { c.setLv1Follow (on); }
    // What arrives on the other side can be read with Lv1SelectionWatcherProbe::customNames, which
    // takes the watcher's lock for the copy.
    void sendCustomNamesToWatcher() const   { c.sendCustomNamesToWatcher(); }
    void showLv1Diagnostics() const         { c.showLv1Diagnostics(); }
    void lv1FollowSwitchClicked() const     { c.lv1FollowSwitchClicked(); }
    void diagnosticsButtonClicked() const   { c.diagnosticsButtonClicked(); }
    void saveCaptureButtonClicked() const   { c.saveCaptureButtonClicked(); }
    // Takes a hand-made detection straight to the window, so neither a screen capture nor a
    // running watcher thread is needed.
    void lv1ChannelDetected (const Lv1SelectionWatcher::Detection& d) const   { c.lv1ChannelDetected (d); }
    // Enters on the window's side; Lv1SelectionWatcherProbe::setStatus enters on the watcher's
    // side, for tests that want the way between them included.
    void lv1StatusChanged (const juce::String& text, bool isError) const      { c.lv1StatusChanged (text, isError); }
    // Session names use the same Candidate type as the custom names handed to the watcher, so the
    // compiler cannot tell the two lists apart.
    void lv1SessionNamesChanged (const std::vector<Lv1SelectionWatcher::Candidate>& names) const
    {
        c.lv1SessionNamesChanged (names);
    }

    //==============================================================================
    // Start-up tasks, update notice and Help card.
    void showUpdateDialog (const TembraOnline::Update& update) const   { c.showUpdateDialog (update); }
    void manualButtonClicked() const    { c.manualButtonClicked(); }
    // Runs the real action of the button, as the probe puts no substitute in its place.
    void supportButtonClicked() const   { c.supportButtonClicked(); }
};
