#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

// The process-wide language: 1 is English, anything else Spanish. Only loadLanguage writes it;
// it is read from every thread, so it is atomic.
extern std::atomic<int> useEnglish;

// The English text when useEnglish is 1, else the Spanish one; a null choice gives an empty text.
juce::String tr (const char* spanish, const char* english);

// Sets useEnglish from "language.txt" or, failing that, from the user's locale. Message thread.
void loadLanguage();
