#pragma once

#include <juce_core/juce_core.h>

// The program's name and version as the application reports them.
namespace tembraapp
{
    juce::String applicationName();
    juce::String applicationVersion();
}
