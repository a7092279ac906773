#include "MainComponent.h"

// The LV1 tab and the watcher's handlers.

void MainComponent::setUpLv1Tab()
{
}

void MainComponent::wireWatcher()
{
}

void MainComponent::setLv1Follow (bool)
{
}

void MainComponent::sendCustomNamesToWatcher()
{
}
