/*
 * Keeps the custom names and the named sets of them in memory, mirrors both to text files and
 * serves the buttons that edit them. The load functions fill customNames and namePresets and set
 * flags when a file could not be taken in; the save functions consult those flags, so that a file
 * that was not loaded is never replaced by a shorter one. Button handlers follow one path: change
 * memory, save, refresh the strip or the preset list, then report through showNamesResult. Both
 * loads have to run before setUpChannelsTab, which fills its controls from their results.
 */
#include "MainComponent.h"
#include "Language.h"
#include "Settings.h"

#include <cstring>

// Custom channel names and name presets: the Channels tab, "channel_names.txt" and
// "channel_name_presets.txt".

namespace
{
    const char* const namesFileName = "channel_names.txt";
    const char* const presetsFileName = "channel_name_presets.txt";
    const char* const presetHeader = "PRESET=";

    // No real use comes near these. Every step through the preset list moves each of its items,
    // so a file far beyond them would hold the window for minutes: it is left unloaded (and so
    // never written over), and the presets line says why.
    constexpr juce::int64 maxPresetsFileBytes = 4 * 1024 * 1024;
    // Counts distinct names: 1000 presets load, and the 1001st makes loadNamePresets drop them
    // all.
    constexpr size_t maxNamePresets = 1000;

    juce::String presetsFileTooLargeText()
    {
        return tr ("El archivo de presets es demasiado grande para cargarlo",
                   "The presets file is too large to load");
    }

    // Lines end at LF, CR LF or a lone CR; a last line without an end counts too.
    juce::StringArray splitSettingsLines (const juce::String& text)
    {
        juce::StringArray lines;
        auto p = text.getCharPointer();
        auto lineStart = p;

        while (! p.isEmpty())
        {
            const auto c = *p;

            if (c == '\r' || c == '\n')
            {
                lines.add (juce::String (lineStart, p));
                // c keeps the character that ended the line, so after the step a CR followed by LF
                // is still recognised as one line end. "1=Kick", CR, LF, "2=Snare" gives two lines
                // with no empty one between them.
                ++p;
                if (c == '\r' && *p == '\n')
                    ++p;
                lineStart = p;
            }
            else
            {
                ++p;
            }
        }

        // Text that ends with a line end has lineStart at p here and adds no empty last line.
        if (lineStart != p)
            lines.add (juce::String (lineStart, p));

        return lines;
    }

    // "N=name": the channel (0 when it is not 1-64) and the text after the first "=".
    int parseNameLine (const juce::String& line, juce::String& name)
    {
        // Only the first "=" divides, so a name may contain more of them: "12=Voz=2" gives channel
        // 12 and "Voz=2".
        const int equals = line.indexOfChar ('=');
        const auto number = parseSettingsNumber (equals < 0 ? line : line.substring (0, equals));
        name = equals < 0 ? juce::String() : line.substring (equals + 1);
        // The range is checked before the cast to int, and 0 lets callers skip the line with a
        // plain if. "65=Kick" gives 0.
        return number >= 1 && number <= 64 ? (int) number : 0;
    }

    template <typename Names>
    void appendNameLines (juce::String& text, const Names& names)
    {
        // Channels without a name are left out, and a missing line reads back as no name. Names go
        // in as they are, so the format depends on their holding no line break.
        for (int channel = 1; channel <= 64; ++channel)
            if (names[(size_t) channel].isNotEmpty())
                text << channel << "=" << names[(size_t) channel] << "\n";
    }

    // A result line: its text in its colour.
    void showLine (juce::Label& line, const juce::String& text, juce::Colour colour)
    {
        line.setColour (juce::Label::textColourId, colour);
        line.setText (text, juce::dontSendNotification);
    }
}

//==============================================================================
void MainComponent::loadCustomNames()
{
    const auto file = readSettingsFileChecked (getSettingsFile (namesFileName));
    // Remembered for the whole run: while it is set, saveCustomNames does not touch the file.
    customNamesFileUnreadable = file.status == SettingsFileRead::Status::unreadable;

    for (const auto& line : splitSettingsLines (file.text))
    {
        juce::String name;
        // Lines without a valid channel are skipped; of two lines for the same channel, the later
        // one counts.
        if (const int channel = parseNameLine (line, name))
            customNames[(size_t) channel] = name;
    }
}

void MainComponent::loadNamePresets()
{
    namePresets.clear();
    namePresetsFileTooLarge = false;

    const auto presetsFile = getSettingsFile (presetsFileName);
    // The size is checked before anything is read. A file of exactly 4 MiB (4194304 bytes) still
    // loads.
    if (presetsFile.getSize() > maxPresetsFileBytes)
    {
        namePresetsFileTooLarge = true;
        return;
    }

    const auto file = readSettingsFileChecked (presetsFile);
    namePresetsFileUnreadable = file.status == SettingsFileRead::Status::unreadable;

    // Points into the map at the preset being filled. It is set again at each header, and no
    // preset is added or removed while name lines are written through it.
    std::array<juce::String, 65>* section = nullptr;   // null before a header with a name

    for (const auto& line : splitSettingsLines (file.text))
    {
        if (line.startsWith (presetHeader))
        {
            const auto presetName = line.substring ((int) std::strlen (presetHeader));
            // Reset before the name is looked at, so the lines under a header without a name are
            // ignored and do not end up in the preset above it.
            section = nullptr;

            if (presetName.isNotEmpty())
            {
                section = &namePresets[presetName];
                *section = {};   // a repeated name starts afresh: its last section counts

                // Checked after each insertion, so loading stops at the first name too many. A
                // partial list is not kept, and the flag stops saveNamePresets from writing over
                // the file.
                if (namePresets.size() > maxNamePresets)
                {
                    namePresets.clear();
                    namePresetsFileTooLarge = true;
                    return;
                }
            }

            continue;
        }

        juce::String name;
        if (section != nullptr)
            if (const int channel = parseNameLine (line, name))
                (*section)[(size_t) channel] = name;
    }
}

MainComponent::NamesSave MainComponent::saveCustomNames()
{
    // Stays fileKept when the file could not be read at start: customNames then lacks what the
    // file holds, and writing it would lose those names.
    auto result = NamesSave::fileKept;

    if (! customNamesFileUnreadable)
    {
        juce::String text;
        appendNameLines (text, customNames);
        result = writeSettingsFile (getSettingsFile (namesFileName), text) ? NamesSave::saved
                                                                           : NamesSave::writeFailed;
    }

    // The names hold for this run whether or not they reached the disk.
    sendCustomNamesToWatcher();
    return result;
}

MainComponent::NamesSave MainComponent::saveNamePresets()
{
    // Both refusals come before any text is built. The file is always rewritten whole from
    // namePresets, which is missing the stored presets in either case.
    if (namePresetsFileTooLarge)
        return NamesSave::fileTooLarge;

    if (namePresetsFileUnreadable)
        return NamesSave::fileKept;

    juce::String text;
    for (const auto& [presetName, names] : namePresets)
    {
        // The header goes out even for a preset with no names, so an empty preset survives a
        // reload.
        text << presetHeader << presetName << "\n";
        appendNameLines (text, names);
    }

    return writeSettingsFile (getSettingsFile (presetsFileName), text) ? NamesSave::saved
                                                                       : NamesSave::writeFailed;
}

void MainComponent::showNamesResult (juce::Label& line, NamesSave result, bool presetsFile,
                                     const juce::String& successText, juce::Colour successColour)
{
    // Callers pass the success text without checking the result first; it is replaced here when
    // the save did not go through. presetsFile says which file was being written, not which label
    // shows the line.
    juce::String text = successText;
    auto colour = successColour;

    if (result == NamesSave::fileKept)
    {
        text = presetsFile ? tr ("No se guardó: el archivo de presets no se pudo leer al iniciar",
                                 "Not saved: the presets file could not be read at start")
                           : tr ("No se guardó: el archivo de nombres no se pudo leer al iniciar",
                                 "Not saved: the names file could not be read at start");
        colour = Palette::red;
    }
    else if (result == NamesSave::fileTooLarge)
    {
        // Needs no presetsFile choice, since only saveNamePresets returns this result.
        text = tr ("No se guardó: el archivo de presets es demasiado grande",
                   "Not saved: the presets file is too large");
        colour = Palette::red;
    }
    else if (result == NamesSave::writeFailed)
    {
        text = presetsFile ? tr ("No se pudo guardar el archivo de presets", "Could not save the presets file")
                           : tr ("No se pudo guardar el archivo de nombres", "Could not save the names file");
        colour = Palette::red;
    }

    showLine (line, text, colour);
}

//==============================================================================
void MainComponent::setUpChannelsTab()
{
    customNamesNote.setText (tr ("Un nombre propio reemplaza en Tembra al nombre que viene de LV1.",
                                 "A custom name replaces the LV1 name inside Tembra."),
                             juce::dontSendNotification);

    refreshNameChannelCombo();
    nameChannelCombo.setSelectedId (1, juce::dontSendNotification);
    nameChannelCombo.onChange = [this] { nameChannelComboChanged(); };

    nameEditor.setTextToShowWhenEmpty (tr ("Nombre (ej. Kick, Voz principal)", "Name (e.g. Kick, Lead vocal)"),
                                       Palette::dim);
    nameEditor.onReturnKey = [this] { nameEditorReturnPressed(); };

    saveNameButton.onClick = [this] { saveNameButtonClicked(); };

    useLv1NameButton.setButtonText (tr ("Usar nombre de LV1", "Use LV1 name"));
    useLv1NameButton.onClick = [this] { useLv1NameButtonClicked(); };

    clearNamesButton.onClick = [this] { clearNamesButtonClicked(); };

    presetNameEditor.setTextToShowWhenEmpty (tr ("Nombre del preset (ej. Vallenato)", "Preset name (e.g. Sunday band)"),
                                             Palette::dim);

    savePresetButton.onClick = [this] { savePresetButtonClicked(); };

    loadPresetButton.onClick = [this] { loadPresetButtonClicked(); };

    deletePresetButton.onClick = [this] { deletePresetButtonClicked(); };

    refreshPresetCombo();

    // Put up once at start, so the reason is on the tab before the user tries to save a preset.
    if (namePresetsFileTooLarge)
        showLine (presetsStatusLabel, presetsFileTooLargeText(), Palette::red);
}

void MainComponent::refreshNameChannelCombo()
{
    const int highest = useSecondConsole ? 64 : 32;
    // Read before clear drops the selection. With nothing selected the id is 0 and becomes 1; with
    // the second console off, channel 40 becomes 32.
    const int keep = juce::jlimit (1, highest, nameChannelCombo.getSelectedId());

    nameChannelCombo.clear (juce::dontSendNotification);
    // Each item's id is its channel number, which lets the handlers use getSelectedId as a
    // channel.
    for (int channel = 1; channel <= highest; ++channel)
        nameChannelCombo.addItem (tr ("Canal ", "Channel ") + juce::String (channel), channel);

    nameChannelCombo.setSelectedId (keep, juce::dontSendNotification);
}

void MainComponent::refreshPresetCombo()
{
    presetCombo.clear (juce::dontSendNotification);

    // Ids start at 1 because a JUCE combo uses 0 for no selection. They are dealt out anew on each
    // refill, so a preset is identified by its text and not by its id.
    int id = 1;
    for (const auto& preset : namePresets)
        presetCombo.addItem (preset.first, id++);

    presetCombo.setTextWhenNothingSelected (tr ("Elige un preset", "Pick a preset"));
    presetCombo.setTextWhenNoChoicesAvailable (namePresetsFileTooLarge ? presetsFileTooLargeText()
                                                                       : tr ("Todavía no hay presets", "No presets yet"));
}

juce::String MainComponent::chosenPresetName() const
{
    // The index is -1 with nothing selected, as after each refreshPresetCombo, and the empty name
    // returned then makes the load and delete handlers ask for a choice.
    const int index = presetCombo.getSelectedItemIndex();
    return index >= 0 ? presetCombo.getItemText (index) : juce::String();
}

//==============================================================================
void MainComponent::nameChannelComboChanged()
{
    const int channel = nameChannelCombo.getSelectedId();
    // With nothing selected the id is 0, and the editor keeps its text. The false keeps the editor
    // from reporting this as a change.
    if (channel >= 1 && channel <= 64)
        nameEditor.setText (customNames[(size_t) channel], false);
}

void MainComponent::nameEditorReturnPressed()
{
    // Goes through the button so that both ways share one handler; JUCE posts the click, so the
    // save happens just after this returns.
    saveNameButton.triggerClick();
}

void MainComponent::saveNameButtonClicked()
{
    const int channel = nameChannelCombo.getSelectedId();
    if (channel < 1 || channel > 64)
        return;

    // Text made only of spaces is trimmed to nothing, which amounts to removing the channel's
    // custom name.
    customNames[(size_t) channel] = nameEditor.getText().trim();
    const auto result = saveCustomNames();
    // Runs whatever the result was: the new name is already in memory, and the strip shows it even
    // when the file was not written.
    refreshChannelStrip();

    showNamesResult (namesStatusLabel, result, false,
                     tr ("Guardado el canal ", "Saved channel ") + juce::String (channel), Palette::green);
}

void MainComponent::useLv1NameButtonClicked()
{
    const int channel = nameChannelCombo.getSelectedId();
    if (channel < 1 || channel > 64)
        return;

    // An empty entry is what marks a channel as having no custom name; there is no separate flag.
    customNames[(size_t) channel].clear();
    nameEditor.clear();
    const auto result = saveCustomNames();
    refreshChannelStrip();

    showNamesResult (namesStatusLabel, result, false,
                     useEnglish == 1 ? "Channel " + juce::String (channel) + " uses the LV1 name again"
                                     : "El canal " + juce::String (channel) + " vuelve a usar el nombre de LV1",
                     Palette::muted);
}

void MainComponent::clearNamesButtonClicked()
{
    // Clears all 64, including the second console's channels while that console is off and the
    // combo lists only 32. The presets are untouched.
    for (int channel = 1; channel <= 64; ++channel)
        customNames[(size_t) channel].clear();

    nameEditor.clear();
    const auto result = saveCustomNames();
    refreshChannelStrip();

    showNamesResult (namesStatusLabel, result, false,
                     tr ("Se borraron todos los nombres propios", "All custom names were cleared"), Palette::muted);
}

void MainComponent::savePresetButtonClicked()
{
    const auto presetName = presetNameEditor.getText().trim();

    if (presetName.isEmpty())
    {
        showLine (presetsStatusLabel, tr ("Escribe un nombre para el preset", "Type a name for the preset"), Palette::red);
        return;
    }

    // Copies the whole set of names as it is now, so later edits do not reach the preset. An
    // existing preset of that name is replaced without a question. If the save fails, the preset
    // still stands in the list for this run.
    namePresets[presetName] = customNames;
    const auto result = saveNamePresets();
    refreshPresetCombo();
    presetNameEditor.clear();

    showNamesResult (presetsStatusLabel, result, true,
                     tr ("Preset guardado: ", "Preset saved: ") + presetName, Palette::green);
}

void MainComponent::loadPresetButtonClicked()
{
    const auto presetName = chosenPresetName();
    const auto preset = namePresets.find (presetName);

    if (presetName.isEmpty() || preset == namePresets.end())
    {
        showLine (presetsStatusLabel, tr ("Elige un preset de la lista", "Pick a preset from the list"), Palette::red);
        return;
    }

    // Empty entries are copied too: a channel the preset does not name loses its custom name, so
    // nothing of the earlier set is mixed in.
    for (int channel = 1; channel <= 64; ++channel)
        customNames[(size_t) channel] = preset->second[(size_t) channel];

    const auto result = saveCustomNames();
    refreshChannelStrip();

    // The editor would otherwise still show the old name of the selected channel, and pressing
    // save would put it back.
    const int channel = nameChannelCombo.getSelectedId();
    if (channel >= 1 && channel <= 64)
        nameEditor.setText (customNames[(size_t) channel], false);

    // The names file is the one written here.
    showNamesResult (presetsStatusLabel, result, false,
                     tr ("Preset cargado: ", "Preset loaded: ") + presetName, Palette::green);
}

void MainComponent::deletePresetButtonClicked()
{
    // A copy of the text, needed for the message below after the entry is erased and the combo
    // refilled.
    const auto presetName = chosenPresetName();
    const auto preset = namePresets.find (presetName);

    if (presetName.isEmpty() || preset == namePresets.end())
    {
        showLine (presetsStatusLabel, tr ("Elige un preset de la lista", "Pick a preset from the list"), Palette::red);
        return;
    }

    // The iterator is invalid from here on. The preset is gone from memory even if the save that
    // follows does not reach the file.
    namePresets.erase (preset);
    const auto result = saveNamePresets();
    refreshPresetCombo();

    showNamesResult (presetsStatusLabel, result, true,
                     tr ("Preset borrado: ", "Preset deleted: ") + presetName, Palette::muted);
}
