#include "MainComponent.h"
#include "Language.h"

// The channel strip: the gain knob, PHASE and 48V of the selected channel. What the knob and the
// buttons show is only a picture of the console: every matching answer replaces it, and it is set
// without notification so that an answer is never sent back.

void MainComponent::setUpStrip()
{
    gainSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    gainSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    gainSlider.setRange (0.0, 1.0, 0.001);
    gainSlider.setValue (0.0, juce::dontSendNotification);
    gainSlider.setMouseDragSensitivity (1200);
    gainSlider.setRotaryParameters (1.2f * juce::MathConstants<float>::pi,
                                    2.8f * juce::MathConstants<float>::pi, true);
    gainSlider.onValueChange = [this] { gainSliderChanged(); };
    addAndMakeVisible (gainSlider);

    gainLabel.setFont (makeMonospacedFont (18.0f, juce::Font::bold));
    gainLabel.setColour (juce::Label::textColourId, Palette::text);
    gainLabel.setJustificationType (juce::Justification::centredLeft);
    gainLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (gainLabel);
    updateGainLabel();

    phaseButton.setButtonText (juce::String::charToString ((juce::juce_wchar) 0x00d8));
    phaseButton.setTooltip (tr ("Invertir fase", "Invert phase"));
    phaseButton.setClickingTogglesState (true);
    phaseButton.setComponentID ("phase");
    phaseButton.onClick = [this] { phaseButtonClicked(); };
    addAndMakeVisible (phaseButton);

    phantomButton.setButtonText ("48V");
    phantomButton.setTooltip ("Phantom +48V");
    phantomButton.setClickingTogglesState (true);
    phantomButton.setComponentID ("phantom");
    phantomButton.onClick = [this] { phantomButtonClicked(); };
    addAndMakeVisible (phantomButton);
}

void MainComponent::wireConsoleCallbacks (int index)
{
    auto& link = consoles[(size_t) index];
    link.onGainChanged       = [this, index] (int channel, float gain)  { consoleGainChanged (index, channel, gain); };
    link.onInvertChanged     = [this, index] (int channel, bool on)     { consoleInvertChanged (index, channel, on); };
    link.onPhantomChanged    = [this, index] (int channel, bool on)     { consolePhantomChanged (index, channel, on); };
    link.onChannelSelected   = [this, index] (int channel)              { consoleChannelSelected (index, channel); };
    link.onXAirValuesChanged = [this, index]                            { consoleXAirChanged (index); };
    link.onRoutingChanged    = [this, index] (int block)                { consoleRoutingChanged (index, block); };
}

void MainComponent::selectChannel (int channel)
{
    const int chosen = juce::jlimit (1, highestChannel(), channel);
    if (chosen == selectedChannel)
        return;

    selectedChannel = chosen;
    linkForChannel (chosen).requestChannelValues (consoleChannelFor (chosen));
    refreshChannelStrip();
}

void MainComponent::refreshChannelStrip()
{
    const bool hasHeadamp = linkForChannel (selectedChannel)
                                .getHeadampForChannel (consoleChannelFor (selectedChannel)) >= 0;
    gainSlider.setEnabled (hasHeadamp);
    phantomButton.setEnabled (hasHeadamp);

    // A channel without a headamp has no gain or phantom power to show: the knob leaves the
    // position of the channel shown before, the readout says nothing and 48V is off, until a
    // channel with a headamp gets its console's answer (or the knob is moved).
    if (! hasHeadamp)
    {
        gainSlider.setValue (0.0, juce::dontSendNotification);
        gainLabel.setText (juce::String::fromUTF8 ("\xe2\x80\x94"), juce::dontSendNotification);
        phantomButton.setToggleState (false, juce::dontSendNotification);
    }

    repaint (channelArea.expanded (2));
}

juce::String MainComponent::gainLabelText (double knobValue)
{
    const float db = (float) knobValue * 72.0f - 12.0f;
    const juce::String text (db, 1);
    return db > 0.05f ? "+" + text : text;
}

void MainComponent::updateGainLabel()
{
    gainLabel.setText (gainLabelText (gainSlider.getValue()), juce::dontSendNotification);
}

juce::String MainComponent::getChannelDisplayName (int channel) const
{
    if (channel < 1 || channel > 64)
        return {};

    const auto& custom = customNames[(size_t) channel];
    return custom.isNotEmpty() ? custom : lv1Names[(size_t) channel];
}

//==============================================================================
void MainComponent::gainSliderChanged()
{
    updateGainLabel();
    linkForChannel (selectedChannel).setGain (consoleChannelFor (selectedChannel),
                                              (float) gainSlider.getValue());
}

void MainComponent::phaseButtonClicked()
{
    linkForChannel (selectedChannel).setInvert (consoleChannelFor (selectedChannel),
                                                phaseButton.getToggleState());
}

void MainComponent::phantomButtonClicked()
{
    linkForChannel (selectedChannel).setPhantom (consoleChannelFor (selectedChannel),
                                                 phantomButton.getToggleState());
}

//==============================================================================
// A link reports its own channels 1-32; anything else (a polarity reply for "/ch/40", say) is
// not a channel of that console and must not land on a channel of the other one.
static bool isConsoleChannel (int channel)
{
    return channel >= 1 && channel <= 32;
}

void MainComponent::consoleGainChanged (int index, int channel, float gain)
{
    if (! isConsoleChannel (channel) || index * 32 + channel != selectedChannel)
        return;

    gainSlider.setValue (gain, juce::dontSendNotification);
    updateGainLabel();
}

void MainComponent::consoleInvertChanged (int index, int channel, bool inverted)
{
    if (isConsoleChannel (channel) && index * 32 + channel == selectedChannel)
        phaseButton.setToggleState (inverted, juce::dontSendNotification);
}

void MainComponent::consolePhantomChanged (int index, int channel, bool on)
{
    if (isConsoleChannel (channel) && index * 32 + channel == selectedChannel)
        phantomButton.setToggleState (on, juce::dontSendNotification);
}

void MainComponent::consoleChannelSelected (int index, int channel)
{
    // The second console's own selection means nothing while its channels are not on the strip.
    if (! isConsoleChannel (channel) || (index == 1 && ! useSecondConsole))
        return;

    selectChannel (index * 32 + channel);
}

void MainComponent::consoleXAirChanged (int index)
{
    if (routingConsole == index)
        refreshXAirPreampTable();
}

void MainComponent::consoleRoutingChanged (int index, int)
{
    refreshRoutingPanel();
    refreshChannelStrip();

    // The change may have moved the selected channel to another headamp.
    if (consoleIndexForChannel (selectedChannel) == index)
        consoles[(size_t) index].requestChannelValues (consoleChannelFor (selectedChannel));
}
