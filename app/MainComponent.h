#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ConsoleLink.h"
#include "LookAndFeel.h"
#include "Lv1SelectionWatcher.h"
#include "PendingInput.h"
#include "TembraOnline.h"
#include "Widgets.h"

#include <array>
#include <functional>
#include <map>
#include <vector>

// The whole window and the owner of everything behind it: both console links, the LV1 watcher
// and the online service. Its definition is spread by area:
//   MainComponent.cpp            construction, teardown, the title-row handlers
//   MainComponentStrip.cpp       the channel strip and the per-console handlers
//   MainComponentLayout.cpp      layout, painting, page switching, the status dots
//   MainComponentPointer.cpp     mouse, wheel, keys and the channel menu
//   MainComponentConsoleTab.cpp  the Console tab and "console.txt"
//   MainComponentNames.cpp       custom channel names and name presets
//   MainComponentPreamps.cpp     the Preamps tab
//   MainComponentLv1Tab.cpp      the LV1 tab and the watcher's handlers
//   MainComponentUpdate.cpp      the start-up tasks, the update notice, the Help card
// Everything here runs on the message thread.
class MainComponent : public juce::Component
{
public:
    // The scrolling page of titled cards that holds the current tab's widgets.
    class SettingsContent : public juce::Component
    {
    public:
        explicit SettingsContent (MainComponent& ownerToUse);

        void paint (juce::Graphics&) override;
        void resized() override;

        MainComponent& owner;
        juce::Array<juce::Rectangle<int>> cards;
        juce::StringArray titles;
    };

    MainComponent();
    ~MainComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Opens or closes the settings page; the window follows through onSettingsShown.
    void setSettingsOpen (bool open);
    void tabButtonClicked (int index);

    //==============================================================================
    // Members, in the order of construction.
    std::function<void (bool)> onAlwaysOnTopChanged;
    std::function<void (bool)> onSettingsShown;
    std::function<void()> onLanguageChanged;

private:
    friend struct MainComponentProbe;   // tests reach members and handlers through it

    CustomLookAndFeel lookAndFeel;
    std::array<ConsoleLink, 2> consoles;   // [0] strip channels 1-32, [1] channels 33-64
    Lv1SelectionWatcher lv1Watcher;
    TembraOnline online;

    juce::Label titleLabel;
    StatusDots statusDots;
    GearButton gearButton;
    CloseButton closeButton;

    juce::ComponentDragger windowDragger;
    juce::Point<int> pressPosition;
    bool isDraggingWindow = false;
    bool pressedOnChannelArea = false;
    bool canDragWindow = false;

    juce::String consoleStatus;
    juce::Colour consoleStatusColour { Palette::off };
    juce::String console2Status;
    juce::Colour console2StatusColour { Palette::off };
    juce::String lv1Status;
    std::array<int, 2> statusesShown {};   // console 1's and 2's status changes, counted

    juce::TooltipWindow tooltipWindow { nullptr, 500 };   // a window of its own: tips wider than this one show whole
    PendingInputDispatcher pendingInput;   // input that a reply awaited on this thread read early
    juce::Rectangle<int> channelArea;

    juce::Slider gainSlider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Label gainLabel;
    juce::TextButton phaseButton { "PHASE" };
    juce::TextButton phantomButton { "48V" };
    int selectedChannel = 1;

    bool settingsOpen = false;
    int currentTab = 0;
    juce::OwnedArray<juce::TextButton> tabButtons;
    juce::Rectangle<int> settingsStatusArea;
    juce::Rectangle<int> tabBarArea;
    juce::Viewport settingsViewport;
    SettingsContent settingsContent { *this };

    juce::Label consoleStatusLabel;
    juce::ComboBox consoleCombo;
    juce::TextButton searchButton;
    juce::TextEditor ipEditor;
    juce::TextButton connectButton;
    juce::TextButton autoConnectSwitch;
    juce::TextButton alwaysOnTopSwitch;
    juce::Label languageLabel;
    juce::ComboBox languageCombo;
    juce::Array<ConsoleLink::ConsoleInfo> foundConsoles;
    juce::String consoleIp;
    bool autoConnect = true;
    bool autoSearchPending = false;
    bool autoSearchDone = false;
    bool useSecondConsole = false;
    juce::String console2Ip;
    juce::TextButton secondConsoleSwitch;
    juce::Label console2StatusLabel;
    juce::ComboBox console2Combo;
    juce::TextEditor ip2Editor;
    juce::TextButton connect2Button;

    juce::TextButton manualButton { "Manual" };
    juce::TextButton supportButton;

    std::array<juce::String, 65> customNames;   // [1..64] strip channels 1-64
    juce::Label customNamesNote;
    juce::ComboBox nameChannelCombo;
    juce::TextEditor nameEditor;
    juce::TextButton saveNameButton;
    juce::TextButton useLv1NameButton;
    juce::TextButton clearNamesButton;
    juce::Label namesStatusLabel;
    std::map<juce::String, std::array<juce::String, 65>> namePresets;
    juce::TextEditor presetNameEditor;
    juce::TextButton savePresetButton;
    juce::ComboBox presetCombo;
    juce::TextButton loadPresetButton;
    juce::TextButton deletePresetButton;
    juce::Label presetsStatusLabel;
    bool customNamesFileUnreadable = false;    // "channel_names.txt" was there but unreadable
    bool namePresetsFileUnreadable = false;    // the same for "channel_name_presets.txt"
    bool namePresetsFileTooLarge = false;      // beyond any real use: not loaded, never written

    juce::Label routingNote;
    juce::ComboBox routingConsoleCombo;
    int routingConsole = 0;
    juce::OwnedArray<juce::Label> blockLabels;
    juce::OwnedArray<juce::ComboBox> blockCombos;
    juce::Label routingStatusLabel;
    juce::Label userOutNote;
    juce::OwnedArray<juce::Label> userOutLabels;
    juce::OwnedArray<juce::ComboBox> userOutCombos;
    juce::Label xAirNote;
    juce::OwnedArray<juce::Label> xAirChannelLabels;
    juce::OwnedArray<juce::Label> xAirInputLabels;
    juce::OwnedArray<juce::Label> xAirPhantomLabels;

    juce::Label lv1Note;
    juce::TextButton lv1FollowSwitch;
    juce::Label lv1StatusLabel;
    juce::Label lv1SessionLabel;
    juce::TextButton diagnosticsButton;
    juce::TextButton saveCaptureButton;
    std::array<juce::String, 129> lv1Names;   // [1..128] LV1 channels 1-128
    int lv1SelectedChannel = 0;

    //==============================================================================
    // Construction and the title row (MainComponent.cpp).
    void styleSettingsWidgets();
    void gearButtonClicked();
    void closeButtonClicked();
    void statusDotsClicked();

    //==============================================================================
    // Channel strip (MainComponentStrip.cpp).
    void setUpStrip();
    void wireConsoleCallbacks (int index);
    void selectChannel (int channel);
    void refreshChannelStrip();
    void updateGainLabel();
    juce::String getChannelDisplayName (int channel) const;

    void gainSliderChanged();
    void phaseButtonClicked();
    void phantomButtonClicked();

    // Handlers of link index (0 or 1); channel is the console's own, 1-32.
    void consoleGainChanged (int index, int channel, float gain);
    void consoleInvertChanged (int index, int channel, bool inverted);
    void consolePhantomChanged (int index, int channel, bool on);
    void consoleChannelSelected (int index, int channel);
    void consoleXAirChanged (int index);
    void consoleRoutingChanged (int index, int block);

    // Strip channels 1-32 belong to console 1, 33-64 to console 2 as channel - 32.
    static int consoleIndexForChannel (int channel) { return channel > 32 ? 1 : 0; }
    static int consoleChannelFor (int channel)      { return (channel - 1) % 32 + 1; }
    ConsoleLink& linkForChannel (int channel)       { return consoles[(size_t) consoleIndexForChannel (channel)]; }
    const ConsoleLink& linkForChannel (int channel) const { return consoles[(size_t) consoleIndexForChannel (channel)]; }
    int highestChannel() const                      { return useSecondConsole ? 64 : 32; }

    // The gain label's text for a knob value: decibels with one decimal, "+" above 0.05 dB.
    static juce::String gainLabelText (double knobValue);

    //==============================================================================
    // Layout, painting and page switching (MainComponentLayout.cpp).
    void layoutSettings();
    void updatePageVisibility();
    void showTab (int index);
    void updateStatusDots();

    static void layoutRowHalves (juce::Rectangle<int> row, juce::Component& left, juce::Component& right);
    static void layoutRowRightFixed (juce::Rectangle<int> row, juce::Component& left, juce::Component& right,
                                     int rightWidth);
    void drawStatusLine (juce::Graphics&, juce::Rectangle<int> area, juce::Colour colour,
                         const juce::String& text) const;
    void paintChannelArea (juce::Graphics&) const;

    // The compact title row's lower line: the selected channel's preamp, "C1 · "/"C2 · " first
    // with the second console on.
    juce::String preampLineText() const;
    // The name line above it: the channel's name, or "Channel " and its number (drawn dim).
    juce::String channelNameText() const;
    static juce::String preampText (int headamp);
    bool routingConsoleIsXAir() const;

    //==============================================================================
    // Pointer and keyboard (MainComponentPointer.cpp).
    void showChannelMenu();
    void channelMenuItemChosen (int result);
    juce::PopupMenu makeChannelMenu() const;

    //==============================================================================
    // Console tab (MainComponentConsoleTab.cpp).
    void setUpConsoleTab();
    void wireConsoleLinks();
    void setConsoleStatus (const juce::String& text, juce::Colour colour);
    void setConsole2Status (const juce::String& text, juce::Colour colour);
    // A hint that asks for console index's address, in red on its status line for a few
    // seconds; then the line shows again what it showed, unless something else came meanwhile.
    void showAddressHint (int index, const juce::String& hint);
    void connectConsole (const juce::String& ip);
    void connectConsole2 (const juce::String& ip);
    void searchConsoles (bool automatic);
    void saveConsoleSettings();
    void loadConsoleSettings();

    void consoleComboChanged();
    void searchButtonClicked();
    void connectButtonClicked();
    void ipEditorReturnPressed();
    void autoConnectSwitchClicked();
    void alwaysOnTopSwitchClicked();
    void languageComboChanged();
    void secondConsoleSwitchClicked();
    void console2ComboChanged();
    void ip2EditorReturnPressed();
    void connect2ButtonClicked();

    void console2Connected (const ConsoleLink::ConsoleInfo& info);
    void console2StatusChanged (const juce::String& text);
    void consoleConnected (const ConsoleLink::ConsoleInfo& info);
    void consoleStatusChanged (const juce::String& text);
    void consolesFound (const juce::Array<ConsoleLink::ConsoleInfo>& list);

    // True when console index (0 or 1) is connected and answering.
    bool consoleWorks (int index) const;
    // The entry of foundConsoles that an automatic search connects console 1 to; -1 for none.
    int chooseFoundConsole() const;

    //==============================================================================
    // Custom names and presets (MainComponentNames.cpp).
    void setUpChannelsTab();
    void loadCustomNames();
    void loadNamePresets();

    // How a save of a names file ended. A file that was there but could not be read when the
    // window was built is never written over: it may hold names that were never loaded.
    enum class NamesSave { saved, fileKept, fileTooLarge, writeFailed };
    NamesSave saveCustomNames();
    NamesSave saveNamePresets();

    void refreshNameChannelCombo();
    void refreshPresetCombo();
    void nameChannelComboChanged();
    void nameEditorReturnPressed();
    void saveNameButtonClicked();
    void useLv1NameButtonClicked();
    void clearNamesButtonClicked();
    void savePresetButtonClicked();
    void loadPresetButtonClicked();
    void deletePresetButtonClicked();

    // The result line for a save: the success text in its colour, else why nothing was saved.
    static void showNamesResult (juce::Label& line, NamesSave result, bool presetsFile,
                                 const juce::String& successText, juce::Colour successColour);
    juce::String chosenPresetName() const;

    //==============================================================================
    // Preamps tab (MainComponentPreamps.cpp).
    void setUpPreampsTab();
    void refreshRoutingPanel();
    void refreshXAirPreampTable();
    bool routingConsoleIsLive() const;
    void routingConsoleComboChanged();
    void routingBlockComboChanged (int block, juce::ComboBox& combo);
    void userOutComboChanged (int row, juce::ComboBox& combo);
    // The boxes act on the console, block or user out and source captured when they opened.
    void confirmRoutingChange (int block, int source);
    void confirmUserOutChange (int row, int source);
    void routingChangeConfirmed (int result, int console, int block, int source);
    void userOutChangeConfirmed (int result, int console, int out, int source);

    //==============================================================================
    // LV1 tab (MainComponentLv1Tab.cpp).
    void setUpLv1Tab();
    void wireWatcher();
    void setLv1Follow (bool on);
    void sendCustomNamesToWatcher();
    void showLv1Diagnostics();
    void lv1FollowSwitchClicked();
    void diagnosticsButtonClicked();
    void saveCaptureButtonClicked();
    void lv1ChannelDetected (const Lv1SelectionWatcher::Detection& detection);
    void lv1StatusChanged (const juce::String& text, bool isError);
    void lv1SessionNamesChanged (const std::vector<Lv1SelectionWatcher::Candidate>& names);

    //==============================================================================
    // Start-up tasks, update notice and Help card (MainComponentUpdate.cpp).
    void setUpHelpCard();
    void startupTasks();

    void updateAvailable (const TembraOnline::Update& update);
    void showUpdateDialog (const TembraOnline::Update& update);
    void manualButtonClicked();
    void supportButtonClicked();

    // The update box's answer, holding its own copy of the update's address: a result other
    // than 0 (Download) hands the address to the opener, 0 (Later, or the box closed) nothing.
    static juce::ModalComponentManager::Callback* updateDialogClosed (const juce::String& url);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
