#include "MainComponent.h"

// The start-up tasks, the update notice and the Help card.

void MainComponent::setUpHelpCard()
{
}

void MainComponent::startupTasks()
{
}
