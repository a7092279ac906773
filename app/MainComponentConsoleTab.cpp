#include "MainComponent.h"
#include "Language.h"
#include "Settings.h"

// The Console tab: search, connection and the console settings in "console.txt".

namespace
{
    const char* const middleDot = "  \xc2\xb7  ";

    // Long enough to read a hint, short enough that it is not taken for the console's state.
    constexpr int addressHintMs = 4000;

    // "Model Name  ·  ip" of an answering console; fallback stands in for an empty model.
    juce::String connectedLabel (const ConsoleLink::ConsoleInfo& info, const juce::String& fallback)
    {
        auto label = info.model.isNotEmpty() ? info.model : fallback;
        if (info.name.isNotEmpty())
            label << " " << info.name;

        return label + juce::String::fromUTF8 (middleDot) + info.ip;
    }

    void fillConsoleCombo (juce::ComboBox& combo, const juce::Array<ConsoleLink::ConsoleInfo>& list,
                           const juce::String& selectedIp)
    {
        combo.clear (juce::dontSendNotification);

        for (int i = 0; i < list.size(); ++i)
        {
            const auto& entry = list.getReference (i);
            combo.addItem (entry.model + " " + entry.name + juce::String::fromUTF8 (middleDot) + entry.ip, i + 1);

            if (entry.ip == selectedIp)
                combo.setSelectedId (i + 1, juce::dontSendNotification);
        }
    }

    void styleStatusLabel (juce::Label& label)
    {
        label.setFont (makeUiFont (13.0f, juce::Font::bold));
        label.setJustificationType (juce::Justification::centredLeft);
    }

    void styleSwitch (juce::TextButton& button, const juce::String& text, bool state)
    {
        button.setButtonText (text);
        button.setToggleState (state, juce::dontSendNotification);
    }
}

void MainComponent::setUpConsoleTab()
{
    styleStatusLabel (consoleStatusLabel);
    settingsContent.addChildComponent (consoleStatusLabel);

    consoleCombo.setTextWhenNothingSelected (tr ("Consolas encontradas", "Consoles found"));
    consoleCombo.setTextWhenNoChoicesAvailable (tr ("Ninguna consola encontrada", "No console found"));
    consoleCombo.onChange = [this] { consoleComboChanged(); };

    searchButton.setTooltip (tr ("Busca consolas X32 / M32 en la red", "Search the network for X32 / M32 consoles"));
    searchButton.onClick = [this] { searchButtonClicked(); };

    ipEditor.setTextToShowWhenEmpty (tr ("IP manual, ej. 192.168.1.10", "Manual IP, e.g. 192.168.1.10"), Palette::dim);
    ipEditor.setText (consoleIp, false);
    ipEditor.onReturnKey = [this] { ipEditorReturnPressed(); };

    connectButton.onClick = [this] { connectButtonClicked(); };

    styleSwitch (autoConnectSwitch, tr ("Conectar autom\xc3\xa1ticamente al abrir", "Connect automatically on launch"), autoConnect);
    autoConnectSwitch.onClick = [this] { autoConnectSwitchClicked(); };

    secondConsoleSwitch.setComponentID ("switch");
    secondConsoleSwitch.setClickingTogglesState (true);
    styleSwitch (secondConsoleSwitch, tr ("Usar una segunda consola (canales 33-64)", "Use a second console (channels 33-64)"),
                 useSecondConsole);
    secondConsoleSwitch.onClick = [this] { secondConsoleSwitchClicked(); };
    settingsContent.addChildComponent (secondConsoleSwitch);

    styleStatusLabel (console2StatusLabel);
    settingsContent.addChildComponent (console2StatusLabel);
    setConsole2Status (tr ("Sin conectar", "Not connected"), Palette::muted);

    console2Combo.setTextWhenNothingSelected (tr ("Consolas encontradas", "Consoles found"));
    console2Combo.setTextWhenNoChoicesAvailable (tr ("Pulsa Buscar arriba", "Press Search above"));
    console2Combo.onChange = [this] { console2ComboChanged(); };
    settingsContent.addChildComponent (console2Combo);

    ip2Editor.setFont (makeUiFont (13.0f));
    ip2Editor.setIndents (8, 6);
    ip2Editor.setTextToShowWhenEmpty (tr ("IP de la consola 2", "Console 2 IP"), Palette::dim);
    ip2Editor.setText (console2Ip, false);
    ip2Editor.onReturnKey = [this] { ip2EditorReturnPressed(); };
    settingsContent.addChildComponent (ip2Editor);

    connect2Button.onClick = [this] { connect2ButtonClicked(); };
    settingsContent.addChildComponent (connect2Button);

    styleSwitch (alwaysOnTopSwitch, tr ("Ventana siempre visible", "Window always on top"), true);
    alwaysOnTopSwitch.onClick = [this] { alwaysOnTopSwitchClicked(); };

    languageLabel.setText (tr ("Idioma", "Language"), juce::dontSendNotification);
    languageLabel.setFont (makeUiFont (13.0f));
    languageLabel.setColour (juce::Label::textColourId, Palette::text);
    settingsContent.addChildComponent (languageLabel);

    languageCombo.addItem (juce::String::fromUTF8 ("Espa\xc3\xb1ol"), 1);
    languageCombo.addItem ("English", 2);
    languageCombo.setSelectedId (useEnglish.load() == 1 ? 2 : 1, juce::dontSendNotification);
    languageCombo.onChange = [this] { languageComboChanged(); };
    settingsContent.addChildComponent (languageCombo);
}

void MainComponent::wireConsoleLinks()
{
    auto& console1 = consoles[0];
    auto& console2 = consoles[1];

    console2.onConnected = [this] (const ConsoleLink::ConsoleInfo& info) { console2Connected (info); };
    console2.onStatus = [this] (const juce::String& text) { console2StatusChanged (text); };

    console1.onConnected = [this] (const ConsoleLink::ConsoleInfo& info) { consoleConnected (info); };
    console1.onStatus = [this] (const juce::String& text) { consoleStatusChanged (text); };
    console1.onConsolesFound = [this] (const juce::Array<ConsoleLink::ConsoleInfo>& list) { consolesFound (list); };
}

//==============================================================================
void MainComponent::setConsoleStatus (const juce::String& text, juce::Colour colour)
{
    const auto neutral = colour == Palette::muted;

    ++statusesShown[0];
    consoleStatus = text;
    consoleStatusColour = neutral ? Palette::off : colour;
    consoleStatusLabel.setText (text, juce::dontSendNotification);
    consoleStatusLabel.setColour (juce::Label::textColourId, neutral ? Palette::text : colour);

    updateStatusDots();
    repaint (settingsStatusArea);
    settingsContent.repaint();
}

void MainComponent::setConsole2Status (const juce::String& text, juce::Colour colour)
{
    const auto neutral = colour == Palette::muted;

    ++statusesShown[1];
    console2Status = text;
    console2StatusColour = neutral ? Palette::off : colour;
    console2StatusLabel.setText (text, juce::dontSendNotification);
    console2StatusLabel.setColour (juce::Label::textColourId, neutral ? Palette::text : colour);

    updateStatusDots();
    settingsContent.repaint();
}

void MainComponent::showAddressHint (int index, const juce::String& hint)
{
    // The hint says nothing about the console: what the line said before is its state, given
    // again in the colour it was given in (neutral is kept as off).
    const auto before = index == 0 ? consoleStatus : console2Status;
    const auto stored = index == 0 ? consoleStatusColour : console2StatusColour;
    const auto colour = stored == Palette::off ? Palette::muted : stored;

    const auto show = [index] (MainComponent& c, const juce::String& text, juce::Colour textColour)
    {
        if (index == 0)
            c.setConsoleStatus (text, textColour);
        else
            c.setConsole2Status (text, textColour);
    };

    show (*this, hint, Palette::red);
    const auto shown = statusesShown[(size_t) index];

    juce::Timer::callAfterDelay (addressHintMs, [safe = juce::Component::SafePointer<MainComponent> (this),
                                                 index, shown, before, colour, show]
    {
        if (safe != nullptr && safe->statusesShown[(size_t) index] == shown)
            show (*safe, before, colour);
    });
}

bool MainComponent::consoleWorks (int index) const
{
    return consoles[(size_t) index].connected && consoles[(size_t) index].responding;
}

//==============================================================================
void MainComponent::connectConsole (const juce::String& ip)
{
    // A typo is refused before anything changes: the console that works keeps its connection,
    // and the refusal is no console that fails to answer, so no search follows it.
    if (! ConsoleLink::isUsableConsoleAddress (ip))
    {
        setConsoleStatus (ConsoleLink::invalidAddressText (ip), Palette::red);
        return;
    }

    // Nothing is saved here: an address reaches "console.txt" only once a console answered at it.
    setConsoleStatus (tr ("Conectando a ", "Connecting to ") + ip + "...", Palette::amber);
    consoles[0].connect (ip);
}

void MainComponent::connectConsole2 (const juce::String& ip)
{
    // Console 1's address counts whether or not a console answers there.
    if (ip == consoles[0].consoleIp)
    {
        setConsole2Status (tr ("Esa IP es la de la consola 1", "That IP is console 1"), Palette::red);
        return;
    }

    setConsole2Status (tr ("Conectando a ", "Connecting to ") + ip + "...", Palette::amber);
    consoles[1].connect (ip);
}

void MainComponent::searchConsoles (bool automatic)
{
    if (automatic)
    {
        autoSearchPending = true;
        autoSearchDone = true;
    }

    searchButton.setEnabled (false);

    // A working console 1 keeps its status during a search.
    if (! consoleWorks (0))
        setConsoleStatus (tr ("Buscando consolas en la red...", "Searching the network for consoles..."), Palette::amber);

    // A search already running serves this request too.
    consoles[0].startDiscovery();
}

//==============================================================================
void MainComponent::consoleComboChanged()
{
    const auto index = consoleCombo.getSelectedItemIndex();
    if (juce::isPositiveAndBelow (index, foundConsoles.size()))
        connectConsole (foundConsoles.getReference (index).ip);
}

void MainComponent::searchButtonClicked()
{
    searchConsoles (false);
}

void MainComponent::connectButtonClicked()
{
    const auto ip = ipEditor.getText().trim();

    if (ip.isEmpty())
        showAddressHint (0, tr ("Escribe la IP de la consola", "Type the console IP"));
    else
        connectConsole (ip);
}

void MainComponent::ipEditorReturnPressed()
{
    connectButton.triggerClick();
}

void MainComponent::autoConnectSwitchClicked()
{
    autoConnect = autoConnectSwitch.getToggleState();
    saveConsoleSettings();
}

void MainComponent::alwaysOnTopSwitchClicked()
{
    if (onAlwaysOnTopChanged)
        onAlwaysOnTopChanged (alwaysOnTopSwitch.getToggleState());
}

void MainComponent::languageComboChanged()
{
    const auto english = languageCombo.getSelectedId() == 2;
    if (english == (useEnglish.load() == 1))
        return;

    // The language itself changes only when the application reads the file again, as it
    // rebuilds the window; this component is deleted after the handler returns.
    writeSettingsFile (getLanguageFile(), english ? "en" : "es");

    if (onLanguageChanged)
        onLanguageChanged();
}

void MainComponent::secondConsoleSwitchClicked()
{
    const auto on = secondConsoleSwitch.getToggleState();
    useSecondConsole = on;
    secondConsoleSwitch.setToggleState (on, juce::dontSendNotification);

    saveConsoleSettings();

    if (on)
    {
        // A console 2 that still answers keeps its connection.
        if (console2Ip.isNotEmpty() && ! consoleWorks (1))
            connectConsole2 (console2Ip);
    }
    else
    {
        // Console 2's link stays as it is: an open connection keeps its keep-alive.
        routingConsole = 0;
        selectChannel (selectedChannel);
    }

    refreshNameChannelCombo();
    refreshRoutingPanel();
    refreshChannelStrip();
    updatePageVisibility();
    layoutSettings();
    updateStatusDots();
    repaint();
}

void MainComponent::console2ComboChanged()
{
    const auto index = console2Combo.getSelectedItemIndex();
    if (juce::isPositiveAndBelow (index, foundConsoles.size()))
        connectConsole2 (foundConsoles.getReference (index).ip);
}

void MainComponent::ip2EditorReturnPressed()
{
    connect2Button.triggerClick();
}

void MainComponent::connect2ButtonClicked()
{
    const auto ip = ip2Editor.getText().trim();

    if (ip.isEmpty())
        showAddressHint (1, tr ("Escribe la IP de la consola 2", "Type the console 2 IP"));
    else
        connectConsole2 (ip);
}

//==============================================================================
void MainComponent::consoleConnected (const ConsoleLink::ConsoleInfo& info)
{
    consoleIp = info.ip;
    saveConsoleSettings();

    ipEditor.setText (info.ip, false);
    setConsoleStatus (connectedLabel (info, tr ("Consola", "Console")), Palette::green);

    online.sendEventOnce ("console", consoles[0].isXAir ? "xair" : "x32");

    // The console's family and model decide which channels have a headamp.
    refreshRoutingPanel();
    refreshChannelStrip();

    if (selectedChannel <= 32)
        consoles[0].requestChannelValues (selectedChannel);
}

void MainComponent::console2Connected (const ConsoleLink::ConsoleInfo& info)
{
    console2Ip = info.ip;
    saveConsoleSettings();

    ip2Editor.setText (info.ip, false);
    setConsole2Status (connectedLabel (info, tr ("Consola 2", "Console 2")), Palette::green);

    online.sendEventOnce ("console", consoles[1].isXAir ? "xair" : "x32");

    refreshRoutingPanel();
    refreshChannelStrip();

    if (selectedChannel > 32)
        consoles[1].requestChannelValues ((selectedChannel - 1) % 32 + 1);
}

void MainComponent::consoleStatusChanged (const juce::String& text)
{
    setConsoleStatus (text, Palette::red);
    refreshRoutingPanel();

    // A console 1 that does not answer leads to one automatic search per window life.
    if (autoConnect && ! autoSearchDone)
        searchConsoles (true);
}

void MainComponent::console2StatusChanged (const juce::String& text)
{
    setConsole2Status (text, Palette::red);
    refreshRoutingPanel();
}

void MainComponent::consolesFound (const juce::Array<ConsoleLink::ConsoleInfo>& list)
{
    foundConsoles = list;
    searchButton.setEnabled (true);

    fillConsoleCombo (consoleCombo, foundConsoles, consoles[0].consoleIp);
    fillConsoleCombo (console2Combo, foundConsoles, consoles[1].consoleIp);

    const auto automatic = autoSearchPending;
    autoSearchPending = false;

    const auto count = foundConsoles.size();
    const auto works = consoleWorks (0);

    if (count == 0)
    {
        if (! works)
            setConsoleStatus (tr ("Consola no encontrada", "Console not found"), Palette::red);
        return;
    }

    if (automatic && ! works)
    {
        const auto choice = chooseFoundConsole();
        if (choice >= 0)
            connectConsole (foundConsoles.getReference (choice).ip);
        else
            setConsoleStatus (juce::String (count) + tr (" consolas: elige una en Configuraci\xc3\xb3n",
                                                         " consoles: pick one in Settings"),
                              Palette::amber);
        return;
    }

    if (! works)
        setConsoleStatus (juce::String (count) + (count == 1 ? tr (" consola encontrada", " console found")
                                                             : tr (" consolas encontradas", " consoles found")),
                          Palette::muted);
}

int MainComponent::chooseFoundConsole() const
{
    const auto count = foundConsoles.size();

    // The saved console 1 first.
    for (int i = 0; i < count; ++i)
        if (foundConsoles.getReference (i).ip == consoleIp)
            return i;

    // Of two, the one that is not the saved console 2.
    if (count == 2 && useSecondConsole)
    {
        if (foundConsoles.getReference (0).ip == console2Ip)
            return 1;
        if (foundConsoles.getReference (1).ip == console2Ip)
            return 0;
    }

    // The only one, whatever its address.
    return count == 1 ? 0 : -1;
}

//==============================================================================
void MainComponent::saveConsoleSettings()
{
    juce::String text;
    text << "ip=" << consoleIp << "\n"
         << "auto=" << (autoConnect ? "1" : "0") << "\n"
         << "ip2=" << console2Ip << "\n"
         << "second=" << (useSecondConsole ? "1" : "0") << "\n";

    // A failed write leaves the old file as it was; nothing is reported.
    writeSettingsFile (getSettingsFile ("console.txt"), text);
}

void MainComponent::loadConsoleSettings()
{
    juce::StringArray lines;
    lines.addLines (readSettingsFile (getSettingsFile ("console.txt")));

    for (const auto& line : lines)
    {
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim();

        if (line.startsWith ("ip="))
            consoleIp = value;
        else if (line.startsWith ("auto="))
            autoConnect = value != "0";
        else if (line.startsWith ("ip2="))
            console2Ip = value;
        else if (line.startsWith ("second="))
            useSecondConsole = value == "1";
    }
}
