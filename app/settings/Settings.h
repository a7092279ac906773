#pragma once

#include <juce_core/juce_core.h>

// Settings live in the folder "Tembra" of the user's application-data folder. Paths are built
// afresh on every access, and the folder is made when missing. Message thread only.
juce::File getSettingsFile (const juce::String& fileName);
juce::File getLanguageFile();

// The whole file as text; a missing or unreadable file, or a folder of that name, reads as an
// empty text. The bytes are read as well-formed UTF-8 (a file saved by an editor as Latin-1
// gives U+FFFD for each byte that starts no valid sequence, and so does a NUL byte, so that
// every line is read); a byte-order mark is dropped.
juce::String readSettingsFile (const juce::File& file);

// The same reading, telling a file that is not there from one that is there but could not be
// read (no permission, an input error, a folder of that name): a writer must not replace a file
// whose contents it never saw.
struct SettingsFileRead
{
    enum class Status { missing, read, unreadable };

    Status status = Status::missing;
    juce::String text;   // empty unless status is read
};

SettingsFileRead readSettingsFileChecked (const juce::File& file);

// Reads a number the way C's atol reads it (white space skipped, an optional sign, then decimal
// digits up to the first other character; no digits give 0), except that a value beyond the
// range of a 32-bit long holds at its limit instead of overflowing.
long parseSettingsNumber (const juce::String& text);

// Writes the whole text as UTF-8 without a byte-order mark, every line end as CR LF, through a
// hidden temporary file in the same folder that replaces the target only once every byte is
// on disk. On any failure the target is left as it was and false is returned.
bool writeSettingsFile (const juce::File& file, const juce::String& text);
