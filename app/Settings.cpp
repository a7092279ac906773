/*
 * Builds the paths of the settings files and reads or replaces such files whole.
 */
#include "Settings.h"
#include "native/SystemServices.h"

juce::File getSettingsFile (const juce::String& fileName)
{
    auto folder = systemservices::userAppDataFolder().getChildFile ("Tembra");
    folder.createDirectory();
    return folder.getChildFile (fileName);
}

juce::File getLanguageFile()
{
    return getSettingsFile ("language.txt");
}

juce::String readSettingsFile (const juce::File& file)
{
    return file.loadFileAsString();
}

bool writeSettingsFile (const juce::File& file, const juce::String& text)
{
    // On every early return below, the destructor of this object deletes the temporary file.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk())
            return false;

        // A short write (full disk) must never reach the target: check after the flush.
        if (! out.writeText (text, false, false, "\r\n"))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // The inner block has closed the stream by now, which matters on Windows, where a file still
    // open for writing generally cannot be moved.
    return temp.overwriteTargetFileWithTemporary();
}
