#include "Settings.h"
#include "Utf8Text.h"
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

namespace
{
    juce::String textFromFileBytes (const juce::MemoryBlock& bytes)
    {
        auto* data = static_cast<const char*> (bytes.getData());
        auto size = bytes.getSize();

        if (size >= 3 && (unsigned char) data[0] == 0xef && (unsigned char) data[1] == 0xbb
                      && (unsigned char) data[2] == 0xbf)
        {
            data += 3;
            size -= 3;
        }

        // A juce::String ends at its first NUL, so one NUL would hide every later line of the
        // file (and the next save would drop them): it reads as U+FFFD, like any other byte
        // that cannot be shown.
        const auto wellFormed = wellFormedUtf8 (data, size);
        std::string text;
        text.reserve (wellFormed.size());

        for (const auto c : wellFormed)
        {
            if (c == '\0')
                text.append ("\xef\xbf\xbd");
            else
                text.push_back (c);
        }

        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }
}

juce::String readSettingsFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};

    return textFromFileBytes (bytes);
}

SettingsFileRead readSettingsFileChecked (const juce::File& file)
{
    using Status = SettingsFileRead::Status;

    if (! file.exists())
        return {};

    if (file.isDirectory())
        return { Status::unreadable, {} };

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return { Status::unreadable, {} };

    // A failed read() leaves its error in the stream's status, which loadFileAsData never looks at.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes);
    if (in.getStatus().failed())
        return { Status::unreadable, {} };

    return { Status::read, textFromFileBytes (bytes) };
}

long parseSettingsNumber (const juce::String& text)
{
    // Windows's long is 32 bits: the same limits on every system, so a file reads the same.
    constexpr long long limit = 2147483647LL;

    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = (*p == '-');
        ++p;
    }

    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (value * 10 + (long long) (*p - '0'), limit + 1);

    if (negative)
        return (long) -juce::jmin (value, limit + 1);

    return (long) juce::jmin (value, limit);
}

bool writeSettingsFile (const juce::File& file, const juce::String& text)
{
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    juce::int64 length = 0;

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

        length = out.getPosition();
    }

    // The stream's flush reports a write cut short only through its result, which it drops:
    // a text that fitted its buffer and was then cut by a full disk leaves a shorter file.
    if (temp.getFile().getSize() != length)
        return false;

    return temp.overwriteTargetFileWithTemporary();
}
