#include "MainComponent.h"

// Custom channel names and name presets.

void MainComponent::setUpChannelsTab()
{
}

void MainComponent::loadCustomNames()
{
}

void MainComponent::loadNamePresets()
{
}

void MainComponent::saveCustomNames()
{
}

void MainComponent::saveNamePresets()
{
}

void MainComponent::refreshNameChannelCombo()
{
}

void MainComponent::refreshPresetCombo()
{
}
