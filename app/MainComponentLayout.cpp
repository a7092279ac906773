#include "MainComponent.h"

// Where every widget goes in both faces, what the component paints, and page switching.

MainComponent::SettingsContent::SettingsContent (MainComponent& ownerToUse)
    : owner (ownerToUse)
{
}

void MainComponent::SettingsContent::paint (juce::Graphics&)
{
}

void MainComponent::SettingsContent::resized()
{
}

void MainComponent::paint (juce::Graphics&)
{
}

void MainComponent::paintOverChildren (juce::Graphics&)
{
}

void MainComponent::resized()
{
}

void MainComponent::layoutSettings()
{
}

void MainComponent::updatePageVisibility()
{
}

void MainComponent::showTab (int)
{
}

void MainComponent::updateStatusDots()
{
}
