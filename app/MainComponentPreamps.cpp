#include "MainComponent.h"

// The Preamps tab: card routing and User Out preamps, or an X Air's inputs.

void MainComponent::setUpPreampsTab()
{
}

void MainComponent::refreshRoutingPanel()
{
}

void MainComponent::refreshXAirPreampTable()
{
}
