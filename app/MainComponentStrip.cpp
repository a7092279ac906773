#include "MainComponent.h"

// The channel strip: the gain knob, PHASE and 48V of the selected channel.

void MainComponent::setUpStrip()
{
}

void MainComponent::wireConsoleCallbacks (int)
{
}

void MainComponent::selectChannel (int)
{
}

void MainComponent::refreshChannelStrip()
{
}

void MainComponent::updateGainLabel()
{
}

juce::String MainComponent::getChannelDisplayName (int channel) const
{
    return juce::String (channel);
}
