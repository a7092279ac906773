/*
 * Takes the folder from JUCE and the language from the first locale variable that is set and not
 * empty.
 */
#include "SystemServices.h"

#include <cstdlib>

namespace systemservices
{
    juce::File userAppDataFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    }

    bool userLanguageName (juce::String& name)
    {
        // The locale variables in the order glibc consults them for messages.
        for (auto* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
        {
            const char* value = std::getenv (variable);
            if (value == nullptr || *value == 0)
                continue;

            const auto locale = juce::String::fromUTF8 (value);
            // "es_ES.UTF-8" becomes "es", and "C.UTF-8" becomes "C".
            const auto language = locale.upToFirstOccurrenceOf ("_", false, false)
                                        .upToFirstOccurrenceOf (".", false, false)
                                        .upToFirstOccurrenceOf ("@", false, false);

            // The search ends here instead of trying the next variable: LC_ALL=C hides LANG=es_ES,
            // and loadLanguage then falls back to English.
            if (language.isEmpty() || language == "C" || language == "POSIX")
                return false;

            name = language;
            return true;
        }

        return false;
    }
}
