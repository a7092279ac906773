#include "Language.h"
#include "Settings.h"
#include "native/SystemServices.h"

std::atomic<int> useEnglish { 0 };

juce::String tr (const char* spanish, const char* english)
{
    const char* chosen = useEnglish.load() == 1 ? english : spanish;
    return chosen != nullptr ? juce::String::fromUTF8 (chosen) : juce::String();
}

void loadLanguage()
{
    const auto stored = readSettingsFile (getLanguageFile()).trim();

    if (stored == "es" || stored == "en")
    {
        useEnglish = stored == "en" ? 1 : 0;
        return;
    }

    // Never written back: a user who never picks a language follows the system on every start.
    juce::String name;
    if (! systemservices::userLanguageName (name))
        name = "en";

    useEnglish = name.startsWithIgnoreCase ("es") ? 0 : 1;
}
