// GIF (87a and 89a): the first image of the file, read with bounds checked at every step. The
// image's pixels must all be there: a file that ends inside the image data, a code the LZW
// table does not hold yet, or a block that runs past the file is a damaged picture.
#include "PictureDecoding.h"

#include <array>
#include <cstring>
#include <vector>

namespace lv1screen::decoding
{
    namespace
    {
        constexpr int maxCodeBits = 12;
        constexpr int tableSize = 1 << maxCodeBits;

        bool readBytes (juce::InputStream& in, std::uint8_t* bytes, int count)
        {
            return in.read (bytes, count) == count;
        }

        int littleEndian16 (const std::uint8_t* b) { return b[0] | (b[1] << 8); }

        struct ColourTable
        {
            std::array<std::uint8_t, 256 * 3> rgb {};
            int size = 0;   // 0: the file has none
        };

        // A table of 2^(bits + 1) colours, as its descriptor's three size bits give it.
        bool readColourTable (juce::InputStream& in, int sizeBits, ColourTable& table)
        {
            table.size = 2 << sizeBits;
            return readBytes (in, table.rgb.data(), table.size * 3);
        }

        // Data sub-blocks (a length byte, then that many bytes) up to the empty one.
        bool skipSubBlocks (juce::InputStream& in)
        {
            std::uint8_t block[255];

            for (;;)
            {
                std::uint8_t length = 0;
                if (! readBytes (in, &length, 1))
                    return false;
                if (length == 0)
                    return true;
                if (! readBytes (in, block, length))
                    return false;
            }
        }

        // The codes of the image data, least significant bit first across the sub-blocks.
        class CodeReader
        {
        public:
            explicit CodeReader (juce::InputStream& input) : in (input) {}

            // The next code of that many bits; false at the end of the data (its empty block)
            // or when the file ends first, which cut tells apart.
            bool next (int bits, int& code)
            {
                while (bitCount < bits)
                {
                    if (position == length && ! nextBlock())
                        return false;

                    bitBuffer |= (std::uint32_t) block[position++] << bitCount;
                    bitCount += 8;
                }

                code = (int) (bitBuffer & ((1u << bits) - 1));
                bitBuffer >>= bits;
                bitCount -= bits;
                return true;
            }

            bool cut = false;

        private:
            bool nextBlock()
            {
                if (ended)
                    return false;

                std::uint8_t size = 0;
                if (! readBytes (in, &size, 1) || (size > 0 && ! readBytes (in, block, size)))
                {
                    cut = true;
                    ended = true;
                    return false;
                }

                if (size == 0)
                {
                    ended = true;
                    return false;
                }

                length = size;
                position = 0;
                return true;
            }

            juce::InputStream& in;
            std::uint8_t block[255] {};
            int length = 0, position = 0;
            std::uint32_t bitBuffer = 0;
            int bitCount = 0;
            bool ended = false;
        };

        // LZW as GIF uses it (a minimum of 2 to 8 bits): codes start at minimum + 1 bits and grow to 12; a clear code empties
        // the table; a full table is kept until the next clear. Fills exactly pixelCount colour
        // indices, or fails.
        bool decodeIndices (juce::InputStream& in, int minimumBits, std::uint8_t* indices, std::size_t pixelCount)
        {
            const int clearCode = 1 << minimumBits;
            const int endCode = clearCode + 1;

            std::vector<std::uint16_t> prefix (tableSize);
            std::vector<std::uint8_t> suffix (tableSize), first (tableSize);
            std::vector<std::uint8_t> string (tableSize);

            for (int code = 0; code < clearCode; ++code)
            {
                suffix[(size_t) code] = (std::uint8_t) code;
                first[(size_t) code] = (std::uint8_t) code;
            }

            CodeReader codes (in);
            int bits = minimumBits + 1;
            int nextCode = endCode + 1;
            int previous = -1;
            std::size_t written = 0;

            while (written < pixelCount)
            {
                int code = 0;
                if (! codes.next (bits, code) || code == endCode)
                    return false;   // the data ends before the picture does

                if (code == clearCode)
                {
                    bits = minimumBits + 1;
                    nextCode = endCode + 1;
                    previous = -1;
                    continue;
                }

                if (previous < 0)
                {
                    // After a clear only a single colour can follow.
                    if (code > clearCode)
                        return false;

                    indices[written++] = (std::uint8_t) code;
                    previous = code;
                    continue;
                }

                if (code > nextCode || (code == nextCode && nextCode >= tableSize))
                    return false;   // a code the table does not hold

                // The new entry is the previous string and the first colour of this one; for the
                // code about to be made (code == nextCode) that first colour is the previous one's.
                const auto firstColour = code == nextCode ? first[(size_t) previous] : first[(size_t) code];

                if (nextCode < tableSize)
                {
                    prefix[(size_t) nextCode] = (std::uint16_t) previous;
                    suffix[(size_t) nextCode] = firstColour;
                    first[(size_t) nextCode] = first[(size_t) previous];
                    ++nextCode;

                    if (nextCode == (1 << bits) && bits < maxCodeBits)
                        ++bits;
                }

                // Each entry's prefix is an older code, so the walk ends within the table's size.
                std::size_t length = 0;
                for (int c = code; ; c = prefix[(size_t) c])
                {
                    if (length == string.size())
                        return false;

                    string[length++] = suffix[(size_t) c];
                    if (c < clearCode)
                        break;
                }

                while (length > 0 && written < pixelCount)
                    indices[written++] = string[--length];

                previous = code;
            }

            return true;
        }

        // The order in which an interlaced image stores its rows: every 8th from 0, every 8th
        // from 4, every 4th from 2, every 2nd from 1.
        std::vector<int> interlacedRows (int height)
        {
            std::vector<int> rows;
            rows.reserve ((size_t) height);

            static const int passes[4][2] = { { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } };

            for (const auto& pass : passes)
                for (int y = pass[0]; y < height; y += pass[1])
                    rows.push_back (y);

            return rows;
        }
    }

    bool decodeGif (juce::InputStream& in, std::uint64_t maxPixels, Picture& picture)
    {
        picture = Picture();

        std::uint8_t header[13];
        if (! readBytes (in, header, 13)
            || (std::memcmp (header, "GIF87a", 6) != 0 && std::memcmp (header, "GIF89a", 6) != 0))
            return false;

        ColourTable globalTable;
        if ((header[10] & 0x80) != 0 && ! readColourTable (in, header[10] & 7, globalTable))
            return false;

        int transparentIndex = -1;

        for (;;)
        {
            std::uint8_t introducer = 0;
            if (! readBytes (in, &introducer, 1))
                return false;

            if (introducer == 0x21)   // an extension
            {
                std::uint8_t label = 0;
                if (! readBytes (in, &label, 1))
                    return false;

                // Graphic control: its first block says which colour of the next image is clear.
                if (label == 0xf9)
                {
                    std::uint8_t length = 0;
                    if (! readBytes (in, &length, 1))
                        return false;

                    if (length > 0)
                    {
                        std::uint8_t block[255];
                        if (! readBytes (in, block, length))
                            return false;

                        transparentIndex = (length >= 4 && (block[0] & 1) != 0) ? block[3] : -1;
                    }

                    if (length > 0 && ! skipSubBlocks (in))
                        return false;
                }
                else if (! skipSubBlocks (in))
                {
                    return false;
                }

                continue;
            }

            if (introducer != 0x2c)   // the trailer, or anything else: no image to read
                return false;

            std::uint8_t descriptor[9];
            if (! readBytes (in, descriptor, 9))
                return false;

            // The picture is the first image at its own size, as JUCE's reader gives it.
            const int width = littleEndian16 (descriptor + 4);
            const int height = littleEndian16 (descriptor + 6);
            const bool interlaced = (descriptor[8] & 0x40) != 0;

            if (width == 0 || height == 0 || (std::uint64_t) width * (std::uint64_t) height > maxPixels)
                return false;

            ColourTable localTable;
            if ((descriptor[8] & 0x80) != 0 && ! readColourTable (in, descriptor[8] & 7, localTable))
                return false;

            const auto& colours = localTable.size > 0 ? localTable : globalTable;

            std::uint8_t minimumBits = 0;
            if (! readBytes (in, &minimumBits, 1) || minimumBits < 2 || minimumBits > 8)
                return false;

            const auto pixelCount = (std::size_t) width * (std::size_t) height;
            std::unique_ptr<std::uint8_t[]> indices (new (std::nothrow) std::uint8_t[pixelCount]);
            auto rgba = allocatePixels (width, height);
            if (indices == nullptr || rgba == nullptr)
                return false;

            if (! decodeIndices (in, minimumBits, indices.get(), pixelCount))
                return false;

            const auto rows = interlaced ? interlacedRows (height) : std::vector<int>();
            const auto* index = indices.get();

            for (int i = 0; i < height; ++i)
            {
                const int y = interlaced ? rows[(size_t) i] : i;
                auto* out = rgba.get() + (size_t) y * (size_t) width * 4;

                for (int x = 0; x < width; ++x, ++index, out += 4)
                {
                    // A colour the table does not have is black.
                    if (*index < colours.size)
                        std::memcpy (out, colours.rgb.data() + *index * 3, 3);
                    else
                        out[0] = out[1] = out[2] = 0;

                    out[3] = *index == transparentIndex ? 0 : 255;
                }
            }

            picture.width = width;
            picture.height = height;
            picture.hasAlpha = transparentIndex >= 0;
            picture.rgba = std::move (rgba);
            return true;
        }
    }
}
