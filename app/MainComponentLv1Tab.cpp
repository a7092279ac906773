/*
 * Connects the watcher that reads LV1's screen to the strip and to the tab's labels. wireWatcher
 * routes the watcher's three callbacks to handlers, and setLv1Follow starts and stops it, so the
 * wiring has to come before the first start. The handlers store what arrives in lv1Status,
 * lv1SelectedChannel and lv1Names, then refresh the dots or the strip, which read those fields.
 * Turning following off resets the status and the selected channel but leaves the session names in
 * place.
 */
#include "MainComponent.h"
#include "ExternalOpener.h"
#include "Language.h"
#include "Settings.h"

// The LV1 tab and the watcher's handlers: following on and off (kept in "lv1_screen.txt"),
// detections into the strip's channel, the status line, the session names, and the two
// diagnostic tools.

namespace
{
    const char* const lv1FollowFileName = "lv1_screen.txt";
    const char* const captureFileName = "lv1_captura.png";
}

void MainComponent::setUpLv1Tab()
{
    lv1Note.setText (tr ("Tembra lee en la pantalla de LV1 el canal seleccionado y toma los nombres "
                         "de la sesión abierta. Deja visible la esquina superior izquierda de LV1.",
                         "Tembra reads the selected channel from the LV1 screen and takes the names "
                         "from the open session. Keep the top-left corner of LV1 visible."),
                     juce::dontSendNotification);

    lv1FollowSwitch.setButtonText (tr ("Seguir el canal seleccionado en LV1", "Follow the channel selected in LV1"));
    lv1FollowSwitch.onClick = [this] { lv1FollowSwitchClicked(); };

    diagnosticsButton.setButtonText (tr ("Diagnóstico", "Diagnostics"));
    diagnosticsButton.onClick = [this] { diagnosticsButtonClicked(); };

    saveCaptureButton.setTooltip (tr ("Guarda lo que Tembra ve de LV1, para revisar si algo no se detecta",
                                      "Saves what Tembra sees of LV1, to check why something is not detected"));
    saveCaptureButton.onClick = [this] { saveCaptureButtonClicked(); };
}

void MainComponent::wireWatcher()
{
    // The callbacks capture this and their handlers change components directly, so they must
    // arrive on the message thread and not after the component is gone.
    lv1Watcher.onStatus = [this] (const juce::String& text, bool isError) { lv1StatusChanged (text, isError); };
    lv1Watcher.onSessionNames = [this] (const std::vector<Lv1SelectionWatcher::Candidate>& names)
    {
        lv1SessionNamesChanged (names);
    };
    lv1Watcher.onDetection = [this] (const Lv1SelectionWatcher::Detection& d) { lv1ChannelDetected (d); };
}

void MainComponent::setLv1Follow (bool on)
{
    // No notification: this is also called from the switch's own click handler, which must not be
    // set off again.
    lv1FollowSwitch.setToggleState (on, juce::dontSendNotification);

    // The switch still works for this run when the file cannot be written.
    writeSettingsFile (getSettingsFile (lv1FollowFileName), on ? "1\n" : "0\n");

    if (on)
    {
        // Sent before the start, so that the watcher has the custom names from its first reading.
        sendCustomNamesToWatcher();
        lv1Watcher.start();
    }
    else
    {
        lv1Watcher.stop();
        // 0 matches no channel, so the badge loses its green outline and the diagnostics show "?".
        lv1SelectedChannel = 0;
        lv1Status = tr ("Seguimiento de LV1 apagado", "LV1 follow is off");
        lv1StatusLabel.setColour (juce::Label::textColourId, Palette::muted);
        lv1StatusLabel.setText (lv1Status, juce::dontSendNotification);
    }

    updateStatusDots();
    repaint();
}

void MainComponent::sendCustomNamesToWatcher()
{
    std::vector<Lv1SelectionWatcher::Candidate> names;

    // Covers all 64 channels even with one console and skips empty names: with only 3 and 40
    // named, the watcher gets two entries. The list is built whole because it is handed over as a
    // complete set.
    for (int channel = 1; channel <= 64; ++channel)
        if (customNames[(size_t) channel].isNotEmpty())
            names.push_back ({ channel, customNames[(size_t) channel] });

    lv1Watcher.setCustomNames (std::move (names));
}

void MainComponent::lv1FollowSwitchClicked()
{
    setLv1Follow (lv1FollowSwitch.getToggleState());
}

void MainComponent::diagnosticsButtonClicked()
{
    showLv1Diagnostics();
}

void MainComponent::showLv1Diagnostics()
{
    // A snapshot taken when the button is pressed; the box opens asynchronously and does not
    // follow later readings.
    juce::String text;
    text << tr ("Seguimiento: ", "Following: ")
         << (lv1Watcher.isThreadRunning() ? tr ("activo", "on") : tr ("apagado", "off"))
         << tr (" | Ventana de LV1: ", " | LV1 window: ")
         << (lv1Watcher.lv1Visible.load() ? tr ("visible", "visible") : tr ("no encontrada", "not found"))
         << "\n" << tr ("Seleccionado en LV1: ", "Selected in LV1: ")
         << (lv1SelectedChannel > 0 ? juce::String (lv1SelectedChannel) : juce::String ("?"))
         << "\n" << lv1SessionLabel.getText()
         << "\n\n" << tr ("Última lectura:\n", "Last reading:\n")
         << lv1Watcher.getLastReading();

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                            tr ("Diagnóstico LV1", "LV1 diagnostics"),
                                            text, {}, this);
}

void MainComponent::saveCaptureButtonClicked()
{
    const auto file = getSettingsFile (captureFileName);

    // False means that no file was written to show, and the warning below tells the user to turn
    // following on.
    if (lv1Watcher.saveLatestFrame (file))
    {
        // The file manager shows the capture in its folder, through the window's one opener.
        externalopen::open (externalopen::Kind::fileInFolder, file.getFullPathName());
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "LV1",
                                            tr ("Todavía no hay captura: activa el seguimiento con LV1 abierta.",
                                                "No capture yet: turn on following with LV1 open."),
                                            {}, this);
}

void MainComponent::lv1ChannelDetected (const Lv1SelectionWatcher::Detection& detection)
{
    // lv1Status, which feeds the tooltip, stays without the channel number; only the label adds
    // it.
    lv1Status = tr ("Seleccionado en LV1: ", "Selected in LV1: ") + detection.text;
    lv1StatusLabel.setColour (juce::Label::textColourId, Palette::green);
    lv1StatusLabel.setText (lv1Status + tr ("  (canal ", "  (channel ") + juce::String (detection.channel) + ")",
                            juce::dontSendNotification);

    const int channel = detection.channel;

    // A channel the strip does not have leaves the strip as it is; the dots still show that
    // LV1 is seen.
    if (channel >= 1 && channel <= (useSecondConsole ? 64 : 32))
    {
        // Stored before selectChannel, so that a repaint it causes already finds both channels
        // equal and draws the badge green.
        lv1SelectedChannel = channel;
        online.sendEventOnce ("lv1", {});
        selectChannel (channel);
    }

    updateStatusDots();
    repaint();
}

void MainComponent::lv1StatusChanged (const juce::String& text, bool isError)
{
    lv1Status = text;
    lv1StatusLabel.setColour (juce::Label::textColourId, isError ? Palette::amber : Palette::green);
    lv1StatusLabel.setText (text, juce::dontSendNotification);
    updateStatusDots();
}

void MainComponent::lv1SessionNamesChanged (const std::vector<Lv1SelectionWatcher::Candidate>& names)
{
    // Emptied first, or channels that the new session does not name would keep names from the
    // previous one.
    for (auto& name : lv1Names)
        name.clear();

    // The channel number is the index, so entry 0 stays unused and numbers outside 1-128 are
    // dropped. If a channel comes twice, the later name wins.
    for (const auto& entry : names)
        if (entry.channel >= 1 && entry.channel <= 128)
            lv1Names[(size_t) entry.channel] = entry.name;

    lv1SessionLabel.setText (tr ("Nombres de la sesión: ", "Session names: ") + juce::String ((int) names.size())
                                 + tr (" canales", " channels"),
                             juce::dontSendNotification);

    refreshChannelStrip();
}
