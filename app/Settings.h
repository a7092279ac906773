#pragma once

#include <juce_core/juce_core.h>

// Settings live in the folder "Tembra" of the user's application-data folder. Paths are built
// afresh on every access, and the folder is made when missing. Message thread only.
juce::File getSettingsFile (const juce::String& fileName);
juce::File getLanguageFile();

// The whole file as text; a missing or unreadable file reads as an empty text.
juce::String readSettingsFile (const juce::File& file);

// Writes the whole text as UTF-8 without a byte-order mark, every line end as CR LF, through a
// hidden temporary file in the same folder that replaces the target only once every byte is
// on disk. On any failure the target is left as it was and false is returned.
bool writeSettingsFile (const juce::File& file, const juce::String& text);
