#include "ConsoleLink.h"

namespace
{
    juce::String normalisedModel (const juce::String& model)
    {
        return model.toUpperCase().removeCharacters (" -_");
    }

    juce::String twoDigits (int n)
    {
        return juce::String (n).paddedLeft ('0', 2);
    }
}

bool ConsoleLink::isXAirModel (const juce::String& model)
{
    const auto m = normalisedModel (model);
    return m.startsWith ("XR") || m.startsWith ("MR1") || m == "X18";
}

int ConsoleLink::localPreampCountForModel (const juce::String& model)
{
    const auto m = normalisedModel (model);

    if (isXAirModel (model))
        return m.contains ("12") ? 12 : 16;

    if (m.contains ("CORE") || m == "M32C")
        return 0;

    if (m.contains ("RACK") || m == "M32R" || m.contains ("COMPACT") || m == "X32C"
        || m.contains ("PRODUCER") || m == "X32P")
        return 16;

    return 32;
}

juce::String ConsoleLink::headampAddress (int headamp, const char* name) const
{
    const auto number = isXAir ? juce::String (headamp + 1).paddedLeft ('0', 2)
                               : juce::String (headamp).paddedLeft ('0', 3);
    return "/headamp/" + number + "/" + name;
}

void ConsoleLink::requestConsoleState()
{
    if (isXAir)
    {
        const int channels = juce::jmin (numLocalPreamps, 32);

        for (int i = 1; i <= channels; ++i)
        {
            sendQuery (headampAddress (i - 1, "gain"));
            sendQuery (headampAddress (i - 1, "phantom"));
            sendQuery ("/ch/" + twoDigits (i) + "/config/name");
        }

        return;
    }

    for (auto* block : { "1-8", "9-16", "17-24", "25-32" })
    {
        sendQuery (juce::String ("/config/routing/CARD/") + block);
        sendQuery (juce::String ("/config/routing/IN/") + block);
    }

    for (int n = 1; n <= 48; ++n)
        sendQuery ("/config/userrout/out/" + twoDigits (n));
}

// The reply rules, the value commands and the getters come with the cached state.
void ConsoleLink::handleReply (const OscReply&) {}
