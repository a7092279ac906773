/*
 * Builds the controls of the tab once, then redraws them from the state held by the console link
 * that `routingConsole` selects. A pick in a combo does not write to the console: its handler
 * drops empty or unchanged choices, a box asks for confirmation, and the answer goes to the link.
 * Each answer, OK or Cancel, ends in refreshRoutingPanel(), so the combos return to what the link
 * reports. An X Air takes a branch of that refresh which fills a table instead of the routing
 * status text.
 */
#include "MainComponent.h"
#include "Language.h"

// The Preamps tab: which preamps feed each block of 8 LV1 channels on an X32 or M32, changed on
// the console after an OK/Cancel box; on an X Air a read-only table of its inputs.

namespace
{
    // Pads to at least two digits: 7 gives "07", 33 stays "33".
    juce::String twoDigits (int n)
    {
        return juce::String (n).paddedLeft ('0', 2);
    }

    // `first` is the one-based first channel of a block of 8, so 33 gives "Channels 33-40".
    juce::String channelsText (int first)
    {
        return tr ("Canales ", "Channels ") + juce::String (first) + "-" + juce::String (first + 7);
    }

    // Sources 26 to 31 route a block through User Out, where each channel has its own preamp.
    // Blocks on them are left out of the card and input comparison in refreshRoutingPanel().
    bool isUserOutSource (int source)
    {
        return source >= 26 && source <= 31;
    }

    // Must match the two item loops of the block combos in setUpPreampsTab(). Sources 16 to 25 are
    // not offered there, so a console that uses one is shown as plain text instead of a selected
    // item.
    bool isListedSource (int source)
    {
        return (source >= 0 && source <= 15) || isUserOutSource (source);
    }

    void styleLabel (juce::Label& label, juce::Font font, juce::Colour colour)
    {
        label.setFont (font);
        label.setColour (juce::Label::textColourId, colour);
    }
}

// Appends to the widget arrays, so a second call would duplicate the rows. Widgets are added
// hidden, and the numbers written here are those of console 1 until refreshRoutingPanel()
// renumbers them.
void MainComponent::setUpPreampsTab()
{
    routingNote.setText (tr ("Elige de dónde vienen los preamps de cada bloque de 8 canales. Se cambia en "
                             "la consola: la salida de tarjeta hacia LV1 y las entradas de la M32.",
                             "Choose where the preamps of each block of 8 channels come from. It changes "
                             "on the console: the card output to LV1 and the M32 inputs."),
                         juce::dontSendNotification);
    settingsContent.addChildComponent (routingNote);

    // The ids are `routingConsole` + 1, because a ComboBox keeps id 0 for "nothing selected".
    routingConsoleCombo.addItem (tr ("Consola 1 (canales 1-32)", "Console 1 (channels 1-32)"), 1);
    routingConsoleCombo.addItem (tr ("Consola 2 (canales 33-64)", "Console 2 (channels 33-64)"), 2);
    routingConsoleCombo.onChange = [this] { routingConsoleComboChanged(); };
    settingsContent.addChildComponent (routingConsoleCombo);

    // Four blocks of 8 make the 32 channels of one console. The position in both arrays is the
    // block number that the handlers and the link receive.
    for (int b = 0; b < 4; ++b)
    {
        auto* label = blockLabels.add (new juce::Label());
        label->setText (channelsText (b * 8 + 1), juce::dontSendNotification);
        styleLabel (*label, makeUiFont (13.0f), Palette::text);
        settingsContent.addChildComponent (label);

        auto* combo = blockCombos.add (new juce::ComboBox());
        combo->addSectionHeading ("Preamps");
        // Source numbers start at 0, which is not a usable item id, so the id is source + 1:
        // source 0 has id 1 and source 15 has id 16. routingBlockComboChanged() subtracts the 1
        // again.
        for (int source = 0; source <= 15; ++source)
            combo->addItem (ConsoleLink::routingSourceName (source), source + 1);
        combo->addSectionHeading (tr ("User Out (preamp canal por canal)", "User Out (preamp per channel)"));
        for (int source = 26; source <= 31; ++source)
            combo->addItem (ConsoleLink::routingSourceName (source), source + 1);
        // `b` and the pointer are captured by value, since both locals are gone when the user
        // makes a choice.
        combo->onChange = [this, b, combo] { routingBlockComboChanged (b, *combo); };
        settingsContent.addChildComponent (combo);
    }

    settingsContent.addChildComponent (routingStatusLabel);

    userOutNote.setText (tr ("Canal por canal: en la M32 pon Routing → Card Out en User Out 1-8, 9-16, "
                             "17-24 y 25-32. Aquí eliges el preamp de cada canal.",
                             "Per channel: on the M32 set Routing → Card Out to User Out 1-8, 9-16, "
                             "17-24 and 25-32. Here you pick the preamp of each channel."),
                         juce::dontSendNotification);
    styleLabel (userOutNote, makeUiFont (12.0f), Palette::muted);
    userOutNote.setJustificationType (juce::Justification::topLeft);
    settingsContent.addChildComponent (userOutNote);

    // Rows count from 1, the arrays from 0: row r sits at index r - 1.
    for (int row = 1; row <= 32; ++row)
    {
        auto* label = userOutLabels.add (new juce::Label());
        label->setText (twoDigits (row), juce::dontSendNotification);
        styleLabel (*label, makeMonospacedFont (12.0f), Palette::muted);
        settingsContent.addChildComponent (label);

        auto* combo = userOutCombos.add (new juce::ComboBox());
        combo->addSectionHeading ("Local");
        // Here the item id is the source number itself, with no offset, because these sources
        // start at 1. The three groups run on without a gap: 1-32, 33-80 and 81-128.
        for (int id = 1; id <= 32; ++id)
            combo->addItem ("Local " + juce::String (id), id);
        combo->addSectionHeading ("AES50-A");
        // Id 33 reads "AES50-A 1" and id 80 reads "AES50-A 48".
        for (int id = 33; id <= 80; ++id)
            combo->addItem ("AES50-A " + juce::String (id - 32), id);
        combo->addSectionHeading ("AES50-B");
        for (int id = 81; id <= 128; ++id)
            combo->addItem ("AES50-B " + juce::String (id - 80), id);
        combo->onChange = [this, row, combo] { userOutComboChanged (row, *combo); };
        settingsContent.addChildComponent (combo);
    }

    styleLabel (xAirNote, makeUiFont (12.0f), Palette::muted);
    xAirNote.setJustificationType (juce::Justification::topLeft);
    settingsContent.addChildComponent (xAirNote);

    // The three arrays are filled in step, so one index addresses the channel, input and gain
    // labels of a row.
    for (int i = 0; i < 16; ++i)
    {
        auto* channel = xAirChannelLabels.add (new juce::Label());
        styleLabel (*channel, makeMonospacedFont (12.0f), Palette::muted);
        settingsContent.addChildComponent (channel);

        auto* input = xAirInputLabels.add (new juce::Label());
        styleLabel (*input, makeUiFont (13.0f), Palette::text);
        // Long names are squeezed to 80 % of their width before they are cut short.
        input->setMinimumHorizontalScale (0.8f);
        settingsContent.addChildComponent (input);

        // This label shows the gain as well as the 48V mark; refreshXAirPreampTable() writes both
        // into it.
        auto* phantom = xAirPhantomLabels.add (new juce::Label());
        styleLabel (*phantom, makeMonospacedFont (12.5f, juce::Font::bold), Palette::text);
        phantom->setJustificationType (juce::Justification::centredRight);
        settingsContent.addChildComponent (phantom);
    }
}

// Both flags are required: a connection that gets no answers leaves the combos disabled.
bool MainComponent::routingConsoleIsLive() const
{
    const auto& link = consoles[(size_t) routingConsole];
    return link.connected && link.responding;
}

// Every text and selection is set with dontSendNotification. Otherwise filling a combo would run
// its change handler as if the user had picked something.
void MainComponent::refreshRoutingPanel()
{
    auto& link = consoles[(size_t) routingConsole];
    const bool live = routingConsoleIsLive();
    const int n = link.numLocalPreamps;

    routingConsoleCombo.setSelectedId (routingConsole + 1, juce::dontSendNotification);

    for (int r = 1; r <= userOutLabels.size(); ++r)
        userOutLabels[r - 1]->setText (twoDigits (r + routingConsole * 32), juce::dontSendNotification);

    juce::String warnings;

    for (int b = 0; b < blockCombos.size(); ++b)
    {
        // For the second console and block 2: 1 * 32 + 2 * 8 + 1 = 49, so the label reads
        // "Channels 49-56".
        const int first = routingConsole * 32 + b * 8 + 1;
        blockLabels[b]->setText (channelsText (first), juce::dontSendNotification);

        auto& combo = *blockCombos[b];
        const int card = link.getCardRouting (b);

        // A source missing from the list selects id 0, which clears the selection and lets the
        // text set on the next line show its name.
        combo.setSelectedId (isListedSource (card) ? card + 1 : 0, juce::dontSendNotification);
        combo.setTextWhenNothingSelected (ConsoleLink::routingSourceName (card));
        combo.setEnabled (live);

        // A mismatch is reported only with a live console. User Out blocks are exempt, as their
        // card source is not meant to equal the input source. Each warning starts with a line
        // break because they are joined under one heading.
        const int in = link.getInRouting (b);
        if (live && ! isUserOutSource (card) && card != in)
            warnings << "\n" << channelsText (first)
                     << tr (": la tarjeta usa ", ": the card uses ") << ConsoleLink::routingSourceName (card)
                     << tr (", las entradas de la M32 ", ", the M32 inputs ") << ConsoleLink::routingSourceName (in)
                     << ".";

        // Ids 1 to 4 are sources 0 to 3, each needing local inputs beyond (id - 1) * 8. With n =
        // 16, ids 1 and 2 stay enabled and id 3 fails, since 16 > 16 is false.
        for (int id = 1; id <= 4; ++id)
            combo.setItemEnabled (id, n > (id - 1) * 8);
    }

    for (int r = 1; r <= userOutCombos.size(); ++r)
    {
        auto& combo = *userOutCombos[r - 1];

        // Only the Local items depend on the model: with n = 16, Local 17 to 32 are disabled and
        // the AES50 items stay available.
        for (int id = 1; id <= 32; ++id)
            combo.setItemEnabled (id, n >= id);

        // A result below 1 means the channel's block is not on User Out, so there is no output to
        // query and the row is disabled with a text that says so.
        const int out = link.getUserOutForChannel (r);
        const int value = out >= 1 ? link.getUserOut (out) : -1;

        // A value outside 1-128 has no item, so nothing is selected and its source name is shown
        // instead.
        combo.setSelectedId (out >= 1 && value >= 1 && value <= 128 ? value : 0, juce::dontSendNotification);
        combo.setTextWhenNothingSelected (out >= 1 ? ConsoleLink::userOutSourceName (value)
                                                   : tr ("Bloque no está en User Out", "Block is not on User Out"));
        combo.setEnabled (live && out >= 1);
    }

    // This early return has to repeat the visibility and layout calls that end the normal path.
    if (link.isXAir)
    {
        refreshXAirPreampTable();
        updatePageVisibility();
        layoutSettings();
        return;
    }

    // Each branch sets the colour too, so amber does not linger once the warnings are gone.
    if (live && warnings.isNotEmpty())
    {
        routingStatusLabel.setColour (juce::Label::textColourId, Palette::amber);
        routingStatusLabel.setText (tr ("Atención:", "Warning:") + warnings, juce::dontSendNotification);
    }
    else if (live)
    {
        auto text = tr ("Ruteo leído de la consola.", "Routing read from the console.");
        if (link.model.isNotEmpty())
            text << " " << link.model << ": " << n << tr (" entradas locales.", " local inputs.");

        routingStatusLabel.setColour (juce::Label::textColourId, Palette::muted);
        routingStatusLabel.setText (text, juce::dontSendNotification);
    }
    else
    {
        routingStatusLabel.setColour (juce::Label::textColourId, Palette::muted);
        routingStatusLabel.setText (tr ("Conecta la consola para ver y cambiar el ruteo.",
                                        "Connect the console to see and change the routing."),
                                    juce::dontSendNotification);
    }

    updatePageVisibility();
    layoutSettings();
}

// Row i stands for input i + 1 of the selected console. Labels are reused when the console
// changes, so both text and colour are set again on each pass.
void MainComponent::refreshXAirPreampTable()
{
    auto& link = consoles[(size_t) routingConsole];
    const int n = link.numLocalPreamps;

    xAirNote.setText (useEnglish == 1
                          ? link.model + ": LV1 channel 1 is input 1, channel 2 is input 2... up to input "
                                + juce::String (n) + ". Values are read live from the console; change gain from the mini window."
                          : link.model + ": el canal 1 de LV1 es la entrada 1, el 2 la entrada 2... hasta la "
                                + juce::String (n) + ". Valores leídos en vivo de la consola; la ganancia se cambia desde la ventana mini.",
                      juce::dontSendNotification);

    for (int i = 0; i < xAirChannelLabels.size(); ++i)
    {
        xAirChannelLabels[i]->setText (twoDigits (routingConsole * 32 + 1 + i), juce::dontSendNotification);

        auto& input = *xAirInputLabels[i];
        auto& gain = *xAirPhantomLabels[i];

        // Rows past the model's input count stay in the table, dimmed and without a gain.
        if (i >= n)
        {
            input.setText (tr ("(no existe en este modelo)", "(not on this model)"), juce::dontSendNotification);
            input.setColour (juce::Label::textColourId, Palette::dim);
            gain.setText ({}, juce::dontSendNotification);
        }
        else
        {
            // Names are looked up by one-based channel, while getGain() and getPhantom() below
            // take the zero-based index.
            auto name = link.getChannelName (i + 1);
            if (name.isEmpty())
                name = tr ("Entrada ", "Input ") + juce::String (i + 1);

            input.setText (name, juce::dontSendNotification);
            input.setColour (juce::Label::textColourId, Palette::text);

            // A negative gain stands for no value and is shown as a dash.
            const float g = link.getGain (i);
            juce::String text;
            if (g >= 0.0f)
            {
                // Maps 0..1 linearly to -12..+60 dB: 0.5 gives 0.5 * 72 - 12 = 24, shown as "+24.0
                // dB". The 0.05 limit keeps a value that rounds to 0.0 from getting a plus sign.
                const double d = (double) g * 72.0 - 12.0;
                text << (d > 0.05 ? "+" : "") << juce::String (d, 1) << " dB";
            }
            else
            {
                text = juce::String::charToString ((juce::juce_wchar) 0x2014);
            }
            gain.setText (text, juce::dontSendNotification);
        }

        // Reads the label back and appends to it, so the gain text must already be set.
        if (link.getPhantom (i) == 1)
        {
            gain.setText (gain.getText() + "   48V", juce::dontSendNotification);
            gain.setColour (juce::Label::textColourId, Palette::red);
        }
        else
        {
            gain.setColour (juce::Label::textColourId, Palette::text);
        }
    }
}

void MainComponent::routingConsoleComboChanged()
{
    // With nothing selected the id is 0, giving -1, which is clamped to 0. This keeps
    // `routingConsole` a valid index into `consoles`.
    routingConsole = juce::jlimit (0, 1, routingConsoleCombo.getSelectedId() - 1);
    refreshRoutingPanel();
}

// The combo already shows the new choice at this point, although the console still has the old one
// until the box is accepted.
void MainComponent::routingBlockComboChanged (int block, juce::ComboBox& combo)
{
    const int source = combo.getSelectedId() - 1;
    if (source < 0)
        return;

    // Picking the current source again opens no box.
    if (source == consoles[(size_t) routingConsole].getCardRouting (block))
        return;

    confirmRoutingChange (block, source);
}

// `row` is the channel within the selected console, 1 to 32. The link translates it to the User
// Out that feeds it, and without one there is nothing to change.
void MainComponent::userOutComboChanged (int row, juce::ComboBox& combo)
{
    auto& link = consoles[(size_t) routingConsole];

    const int out = link.getUserOutForChannel (row);
    if (out < 1)
        return;

    const int source = combo.getSelectedId();
    if (source < 1)
        return;

    if (source == link.getUserOut (out))
        return;

    confirmUserOutChange (row, source);
}

void MainComponent::confirmRoutingChange (int block, int source)
{
    // The answer arrives later, when another console may be selected. The copy sends the change to
    // the console named in the message.
    const int console = routingConsole;
    // Console 1, block 2 gives (1 * 4 + 2) * 8 + 1 = 49, the same number the block label shows.
    const int first = (console * 4 + block) * 8 + 1;
    const auto range = juce::String (first) + "-" + juce::String (first + 7);

    juce::String message = useEnglish == 1
        ? "Channels " + range + " will use " + ConsoleLink::routingSourceName (source)
        : "Los canales " + range + " pasarán a usar " + ConsoleLink::routingSourceName (source);

    if (source < 26)
        message << tr (".\n\nSe cambia en la consola la salida de tarjeta (lo que recibe LV1) y las entradas "
                       "de la M32. El audio de esos canales cambia al instante.",
                       ".\n\nThe card output (what LV1 receives) and the M32 inputs change on the console. "
                       "The audio of those channels changes instantly.");
    else
        message << tr (".\n\nSe cambia la salida de tarjeta (lo que recibe LV1). Después eliges el preamp de "
                       "cada canal abajo, en \"Preamp por canal\". El audio cambia al instante.",
                       ".\n\nThe card output (what LV1 receives) changes. Then pick the preamp of each "
                       "channel below, in \"Preamp per channel (User Out)\". The audio changes instantly.");

    // The component may be deleted while the box is open. The pointer then becomes null and the
    // answer is dropped.
    juce::Component::SafePointer<MainComponent> safe (this);

    // With a callback the call returns at once, so nothing has changed yet when this method ends.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                        tr ("Cambiar ruteo", "Change routing"), message,
                                        tr ("Cambiar", "Change"), tr ("Cancelar", "Cancel"), this,
                                        juce::ModalCallbackFunction::create ([safe, console, block, source] (int result)
                                        {
                                            if (auto* c = safe.getComponent())
                                                c->routingChangeConfirmed (result, console, block, source);
                                        }));
}

void MainComponent::confirmUserOutChange (int row, int source)
{
    const int console = routingConsole;
    // The output is looked up now and passed on, so the confirmed change goes to the User Out that
    // the message names, even if the routing moves meanwhile.
    const int out = consoles[(size_t) console].getUserOutForChannel (row);
    // Row 5 on the second console is channel 37.
    const int channel = row + console * 32;

    const auto message = useEnglish == 1
        ? "Channel " + juce::String (channel) + " will use preamp " + ConsoleLink::userOutSourceName (source)
              + " (User Out " + juce::String (out) + ").\n\nThe audio of that channel changes instantly."
        : "El canal " + juce::String (channel) + " pasará a usar el preamp " + ConsoleLink::userOutSourceName (source)
              + " (User Out " + juce::String (out) + ").\n\nEl audio de ese canal cambia al instante.";

    juce::Component::SafePointer<MainComponent> safe (this);

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                        tr ("Cambiar preamp", "Change preamp"), message,
                                        tr ("Cambiar", "Change"), tr ("Cancelar", "Cancel"), this,
                                        juce::ModalCallbackFunction::create ([safe, console, out, source] (int result)
                                        {
                                            if (auto* c = safe.getComponent())
                                                c->userOutChangeConfirmed (result, console, out, source);
                                        }));
}

// A `result` of 0 is Cancel. `console` comes from the moment of asking, not from the current
// selection.
void MainComponent::routingChangeConfirmed (int result, int console, int block, int source)
{
    if (result != 0)
        consoles[(size_t) console].setCardRouting (block, source);

    // Needed after Cancel as well: it puts the combo back to the source the link still reports.
    refreshRoutingPanel();
}

// `out` is a User Out number, not the row of the combo.
void MainComponent::userOutChangeConfirmed (int result, int console, int out, int source)
{
    if (result != 0)
        consoles[(size_t) console].setUserOut (out, source);

    refreshRoutingPanel();
}
