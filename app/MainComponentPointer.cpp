#include "MainComponent.h"

// Dragging the window, the channel menu, the wheel and the arrow keys.

void MainComponent::mouseDown (const juce::MouseEvent&)
{
}

void MainComponent::mouseDrag (const juce::MouseEvent&)
{
}

void MainComponent::mouseUp (const juce::MouseEvent&)
{
}

void MainComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
}

bool MainComponent::keyPressed (const juce::KeyPress&)
{
    return false;
}
