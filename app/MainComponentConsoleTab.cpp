#include "MainComponent.h"

// The Console tab: search, connection and the console settings in "console.txt".

void MainComponent::setUpConsoleTab()
{
}

void MainComponent::wireConsoleLinks()
{
}

void MainComponent::setConsoleStatus (const juce::String&, juce::Colour)
{
}

void MainComponent::setConsole2Status (const juce::String&, juce::Colour)
{
}

void MainComponent::connectConsole (const juce::String&)
{
}

void MainComponent::connectConsole2 (const juce::String&)
{
}

void MainComponent::searchConsoles (bool)
{
}

void MainComponent::saveConsoleSettings()
{
}

void MainComponent::loadConsoleSettings()
{
}
