#pragma once

#include <juce_core/juce_core.h>

// The few services of the operating system that the settings and the language need; each
// system has its own file beside this one.
namespace systemservices
{
    // The user's roaming application-data folder, or an empty File when the system has none.
    juce::File userAppDataFolder();

    // The ISO 639 name of the user's language ("es", "en", ...); false when it cannot be told.
    bool userLanguageName (juce::String& name);
}
