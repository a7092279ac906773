/*
 * Copies each well-formed sequence whole, judged by the length its first byte announces and the
 * limits on its second byte, and puts U+FFFD for a byte that starts none. The juce::String version
 * makes the same pass first.
 */
#include "Utf8Text.h"

std::string wellFormedUtf8 (const char* data, size_t length)
{
    const auto* b = reinterpret_cast<const juce::uint8*> (data);
    std::string text;
    text.reserve (length);

    for (size_t i = 0; i < length;)
    {
        const auto c = b[i];
        const size_t n = c < 0x80 ? 1 : (c >= 0xc2 && c <= 0xdf) ? 2 : (c >= 0xe0 && c <= 0xef) ? 3 : (c >= 0xf0 && c <= 0xf4) ? 4 : 0;
        bool valid = n > 0 && n <= length - i;

        for (size_t k = 1; valid && k < n; ++k)
            valid = (b[i + k] & 0xc0) == 0x80;

        // Overlong forms, surrogates and code points above U+10FFFF.
        if (valid && n >= 3)
        {
            const auto next = b[i + 1];
            valid = ! ((c == 0xe0 && next < 0xa0) || (c == 0xed && next >= 0xa0)
                       || (c == 0xf0 && next < 0x90) || (c == 0xf4 && next >= 0x90));
        }

        if (valid)
        {
            text.append (data + i, n);
            i += n;
        }
        else
        {
            text.append ("\xef\xbf\xbd");
            // Only one byte is skipped, so the next is tried afresh: e2 82 41 gives two U+FFFD and
            // then "A".
            ++i;
        }
    }

    return text;
}

juce::String stringFromUtf8Bytes (const char* data, size_t length)
{
    const auto text = wellFormedUtf8 (data, length);
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}
