/*
 * Builds PNG, JPEG and GIF files in memory for tests of picture reading. testPattern and
 * paletteNoise make the same RGBA pixels on each run; writePng and writeJpeg encode them through
 * libpng and libjpeg, while writeGif lays out its own blocks and LZW codes. writePng and writeGif
 * can also hand back the pixels a reader should find, since a format may drop alpha or colours.
 * damagedPictures encodes one pattern per format, locates the parts of the result, and cuts or
 * alters copies, noting whether each should still decode. Random state and output streams are
 * local, so calls do not affect each other.
 */
#include "TestPictures.h"

#include <cstdio>    // jpeglib.h needs FILE
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace testsupport
{
    namespace
    {
        // Advances the caller's state modulo 2^32 and returns its upper 24 bits, enough for three
        // colour bytes per call. The sequence depends on the starting state alone, so a fixed seed
        // gives the same picture on each run.
        std::uint32_t lcg (std::uint32_t& state)
        {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        }

        // The pointer goes into p's own vector and addresses four bytes, R, G, B, A. Coordinates
        // are not checked, and resizing the vector would leave the pointer dangling.
        std::uint8_t* pixelAt (Pixels& p, int x, int y) { return p.rgba.data() + ((size_t) y * (size_t) p.width + (size_t) x) * 4; }

        // Each colour channel to one of `levels` evenly spaced values; alpha to 0 or 255.
        Pixels quantised (const Pixels& source, int levels)
        {
            // Works on a copy, so the source stays as it was.
            auto result = source;
            // Needs at least 2 levels. The callers use 6 and 4, whose steps of 51 and 85 divide
            // 255 exactly, so full brightness stays 255.
            const int step = 255 / (levels - 1);

            for (size_t i = 0; i < result.rgba.size(); i += 4)
            {
                // Adding half a step rounds to the nearest level: with a step of 51, 130 becomes
                // (130 + 25) / 51 = 3, then 153.
                for (size_t c = 0; c < 3; ++c)
                    result.rgba[i + c] = (std::uint8_t) (((result.rgba[i + c] + step / 2) / step) * step);
                // Two alpha values only, which keeps the number of distinct palette entries low:
                // at 4 levels at most 4 * 4 * 4 * 2 = 128.
                result.rgba[i + 3] = result.rgba[i + 3] >= 128 ? 255 : 0;
            }

            return result;
        }

        // Integer weights 3, 6 and 1 add up to 10, so white gives exactly 255 and black 0.
        std::uint8_t luma (const std::uint8_t* p) { return (std::uint8_t) ((p[0] * 3 + p[1] * 6 + p[2]) / 10); }

        //==============================================================================
        void writeToBlock (png_structp png, png_bytep data, size_t length)
        {
            // libpng hands over encoded bytes piece by piece; the io pointer is the stream that
            // writePng registered with png_set_write_fn.
            static_cast<juce::MemoryOutputStream*> (png_get_io_ptr (png))->write (data, length);
        }

        // The stream is in memory, so there is nothing to push out when libpng asks for a flush.
        void flushNothing (png_structp) {}

        // The tests' own pictures never fail to be written; should libpng refuse one, say so and stop.
        [[noreturn]] void writerFailed (png_structp, png_const_charp message)
        {
            // libpng requires that its error handler does not return. Ending the process here is
            // why writePng needs no setjmp.
            std::fprintf (stderr, "libpng could not write a test picture: %s\n", message);
            std::abort();
        }

        void writerWarning (png_structp, png_const_charp) {}

        // The CRC-32 that PNG uses, computed bit by bit without a table: start with all ones,
        // shift right, invert at the end. fixChecksum needs it to give an altered chunk a matching
        // checksum.
        std::uint32_t crc32 (const std::uint8_t* data, size_t length)
        {
            std::uint32_t crc = 0xffffffffu;
            for (size_t i = 0; i < length; ++i)
            {
                crc ^= data[i];
                // 0u - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the
                // polynomial is applied only for a set bit, without a branch.
                for (int k = 0; k < 8; ++k)
                    crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
            }
            return crc ^ 0xffffffffu;
        }

        //==============================================================================
        // Codes written least significant bit first, packed into data sub-blocks.
        class GifCodeWriter
        {
        public:
            // Keeps a reference, so the stream must outlive the writer. Nothing is complete in the
            // stream until finish() has run.
            explicit GifCodeWriter (juce::MemoryOutputStream& o) : out (o) {}

            // Puts the code above the bits still waiting and passes on whole bytes. In 3-bit
            // codes, 4, 1, 7 gives 4 | 1 << 3 | 7 << 6 = 0x1cc: 0xcc goes out and one bit stays
            // behind. At most 7 bits wait between calls, so a 12-bit code fits the 32-bit buffer
            // easily.
            void write (int code, int bits)
            {
                buffer |= (std::uint32_t) code << count;
                count += bits;
                while (count >= 8)
                {
                    put ((std::uint8_t) (buffer & 0xff));
                    buffer >>= 8;
                    count -= 8;
                }
            }

            // Call once, after the last code. The order matters: leftover bits must join the block
            // before the block is written, and the terminator comes last.
            void finish()
            {
                // The unused high bits of this last byte are 0, because the buffer holds nothing
                // above count.
                if (count > 0)
                    put ((std::uint8_t) (buffer & 0xff));
                // An empty block would be written as a length of 0, which a reader takes for the
                // terminator; put() may just have flushed a full one.
                if (! block.empty())
                    flushBlock();
                // A sub-block of length 0 ends the image data.
                out.writeByte (0);
            }

        private:
            void put (std::uint8_t byte)
            {
                // Bytes are collected first because a sub-block's length has to be written ahead
                // of its contents.
                block.push_back (byte);
                // The length is a single byte, so 255 is the most a sub-block can hold.
                if (block.size() == 255)
                    flushBlock();
            }

            void flushBlock()
            {
                out.writeByte ((char) block.size());
                out.write (block.data(), block.size());
                block.clear();
            }

            juce::MemoryOutputStream& out;
            // The sub-block being filled; it holds fewer than 255 bytes between calls.
            std::vector<std::uint8_t> block;
            // Bits not yet written, the oldest lowest; count says how many of them are valid.
            std::uint32_t buffer = 0;
            int count = 0;
        };

        // Writes the LZW stream of a GIF image: a clear code, the codes for the indices, an end
        // code. Each index must be below 1 << minimumBits, or it would collide with the clear and
        // end codes. Four pixels of index 1 at minimumBits 2 give clear (4), 1, 6, 1 in 3 bits
        // each, then end (5) in 4 bits. No indices at all give just clear and end.
        void writeLzw (juce::MemoryOutputStream& out, const std::vector<std::uint8_t>& indices, int minimumBits,
                       bool clearWhenFull)
        {
            const int clearCode = 1 << minimumBits, endCode = clearCode + 1;
            GifCodeWriter codes (out);
            // Maps a known string's code and the colour after it to the code of the longer string.
            // Single colours are not in it: their code is their index.
            std::map<std::pair<int, int>, int> table;
            // Codes start one bit wider than the colours, to make room for clear and end. With
            // minimumBits 2 that is 3 bits, and 6 is the first free code.
            int bits = minimumBits + 1, nextCode = endCode + 1;

            auto emit = [&] (int code)
            {
                // The code goes out in the old width, and the width grows afterwards. The reader's
                // table runs one entry behind this one, so the test comes before the new entry is
                // added. At minimumBits 2 the first three codes after the clear see nextCode 6, 7
                // and 8; the third is still 3 bits wide and the next one has 4.
                codes.write (code, bits);
                // The reader makes its entry for this code now and widens its codes with it.
                if (nextCode >= (1 << bits) && bits < 12)
                    ++bits;
            };

            codes.write (clearCode, bits);

            if (! indices.empty())
            {
                // Holds the code of the longest string matched so far but not yet written.
                int current = indices[0];

                for (size_t i = 1; i < indices.size(); ++i)
                {
                    const int colour = indices[i];
                    const auto found = table.find ({ current, colour });
                    if (found != table.end())
                    {
                        // The string with this colour added is known, so keep extending it and
                        // write nothing yet.
                        current = found->second;
                        continue;
                    }

                    // The match ends here. Emit before adding the entry: emit reads nextCode to
                    // decide the width.
                    emit (current);

                    // Codes have at most 12 bits, so 4095 is the last one that can be given out.
                    if (nextCode < 4096)
                    {
                        table[{ current, colour }] = nextCode++;
                    }
                    else if (clearWhenFull)
                    {
                        // The clear code still has the full 12-bit width; only after it do both
                        // sides go back to the starting width and an empty table. Without
                        // clearWhenFull the full table stays in use as it is, and codes remain 12
                        // bits wide.
                        codes.write (clearCode, bits);
                        table.clear();
                        bits = minimumBits + 1;
                        nextCode = endCode + 1;
                    }

                    // The colour that broke the match was not part of the emitted code, so it
                    // starts the next string.
                    current = colour;
                }

                // The loop writes a string only when it breaks off, so the last one is still
                // pending here.
                emit (current);
            }

            // Uses whatever width the last emit left behind, which may just have grown, as in the
            // four-pixel example above.
            codes.write (endCode, bits);
            codes.finish();
        }

        // GIF stores its 16-bit numbers low byte first; bits above the sixteenth are dropped.
        void littleEndian16 (juce::MemoryOutputStream& out, int value)
        {
            out.writeByte ((char) (value & 0xff));
            out.writeByte ((char) ((value >> 8) & 0xff));
        }

        //==============================================================================
        void flip (juce::MemoryBlock& block, size_t offset, std::uint8_t mask = 0xff)
        {
            // The offset is checked in debug builds only. A non-zero mask is sure to change the
            // byte, whatever its value was, which a plain assignment would not guarantee.
            jassert (offset < block.getSize());
            static_cast<std::uint8_t*> (block.getData())[offset] ^= mask;
        }

        juce::MemoryBlock cut (const juce::MemoryBlock& block, size_t length)
        {
            // A cut must really shorten the file; a length equal to the size would give a whole
            // picture labelled as damaged.
            jassert (length < block.getSize());
            return juce::MemoryBlock (block.getData(), length);
        }

        std::uint8_t* bytesOf (juce::MemoryBlock& block) { return static_cast<std::uint8_t*> (block.getData()); }

        std::uint32_t bigEndian32 (const std::uint8_t* b)
        {
            // Widened before shifting, so a first byte of 0x80 or more does not shift into the
            // sign bit of an int.
            return ((std::uint32_t) b[0] << 24) | ((std::uint32_t) b[1] << 16) | ((std::uint32_t) b[2] << 8) | b[3];
        }

        // The offset is that of the length field, not of the contents. From there the type is at
        // +4, the contents at +8 and the checksum at +8 + length, 12 + length bytes in all.
        struct PngChunk { size_t offset; std::uint32_t length; std::string type; };

        // Lists the chunks in file order. Meant for files as writePng makes them, whose lengths
        // are right; the offsets also hold for altered copies as long as no bytes were inserted or
        // removed.
        std::vector<PngChunk> pngChunks (const juce::MemoryBlock& png)
        {
            std::vector<PngChunk> chunks;
            const auto* b = static_cast<const std::uint8_t*> (png.getData());

            // Starts after the 8-byte signature. Twelve bytes is the size of a chunk without
            // contents, so the length and type can be read for each chunk entered.
            for (size_t at = 8; at + 12 <= png.getSize();)
            {
                const auto length = bigEndian32 (b + at);
                chunks.push_back ({ at, length, std::string ((const char*) b + at + 4, 4) });
                at += 12 + length;
            }

            return chunks;
        }

        // Gives the first chunk of that type, as a reference into the caller's list, which must
        // therefore be kept alive.
        const PngChunk& chunkOf (const std::vector<PngChunk>& chunks, const char* type)
        {
            for (const auto& c : chunks)
                if (c.type == type)
                    return c;
            // Stops the caller at once instead of letting it alter some unrelated chunk.
            throw std::runtime_error (std::string ("no chunk ") + type);
        }

        // Writes the chunk's checksum again after its contents were changed.
        void fixChecksum (juce::MemoryBlock& png, const PngChunk& chunk)
        {
            auto* b = bytesOf (png);
            // The checksum covers the 4 type bytes and the contents but not the length field,
            // hence the start at +4 and the 4 added to the length.
            const auto crc = crc32 (b + chunk.offset + 4, chunk.length + 4);
            auto* at = b + chunk.offset + 8 + chunk.length;
            // PNG stores the checksum high byte first.
            at[0] = (std::uint8_t) (crc >> 24);
            at[1] = (std::uint8_t) (crc >> 16);
            at[2] = (std::uint8_t) (crc >> 8);
            at[3] = (std::uint8_t) crc;
        }

        // Where each marker segment of a JPEG begins (its 0xff), up to the first scan header.
        std::map<int, size_t> jpegSegments (const juce::MemoryBlock& jpeg)
        {
            std::map<int, size_t> segments;
            const auto* b = static_cast<const std::uint8_t*> (jpeg.getData());

            // Starts after the two bytes of the SOI marker, which has no length field.
            for (size_t at = 2; at + 4 <= jpeg.getSize();)
            {
                const int marker = b[at + 1];
                // Table segments may occur several times; the first of each kind is kept.
                if (segments.count (marker) == 0)
                    segments[marker] = at;
                // Compressed data follows the scan header without lengths, so stepping from
                // segment to segment would go astray from here on.
                if (marker == 0xda)
                    break;
                // The stored length counts its own two bytes but not the marker's two. Length
                // bytes 0x00 0x43 mean 67, so the next segment starts 69 bytes on.
                at += 2 + (((size_t) b[at + 2] << 8) | b[at + 3]);
            }

            return segments;
        }

        // Includes the marker, so adding it to the segment's start gives the first byte behind the
        // segment. For the scan header that is where the image data begins.
        size_t segmentLength (const juce::MemoryBlock& jpeg, size_t segment)
        {
            const auto* b = static_cast<const std::uint8_t*> (jpeg.getData());
            return 2 + (((size_t) b[segment + 2] << 8) | b[segment + 3]);
        }

        // Takes ints so that character literals and values up to 255 can stand in one list without
        // narrowing errors; each is reduced to its low byte.
        juce::MemoryBlock bytes (std::initializer_list<int> list)
        {
            juce::MemoryBlock block;
            for (auto b : list)
            {
                const auto byte = (std::uint8_t) b;
                block.append (&byte, 1);
            }
            return block;
        }

        juce::MemoryBlock joined (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
        {
            // Appends to a copy, so one header block can serve several cases.
            auto result = a;
            result.append (b.getData(), b.getSize());
            return result;
        }
    }

    //==============================================================================
    Pixels testPattern (int width, int height, bool alpha)
    {
        Pixels p { width, height, std::vector<std::uint8_t> ((size_t) width * (size_t) height * 4) };
        // Fixed, so the noise below is the same on each call with the same size.
        std::uint32_t seed = 12345;

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                auto* px = pixelAt (p, x, y);
                // A ramp from 0 in the first column to 255 in the last. jmax keeps a picture one
                // pixel wide from dividing by 0.
                px[0] = (std::uint8_t) (x * 255 / juce::jmax (1, width - 1));
                px[1] = (std::uint8_t) (y * 255 / juce::jmax (1, height - 1));
                // Diagonal stripes: the value wraps to 0 again when x + y reaches 64.
                px[2] = (std::uint8_t) ((x + y) * 4);

                // A flat block with sharp edges. At 100 x 80 it covers x 10 to 32 and y 10 to 39.
                if (x >= width / 10 && x < width / 3 && y >= height / 8 && y < height / 2)
                {
                    px[0] = 200; px[1] = 30; px[2] = 40;
                }

                // A block of noise, hard to compress. At 100 x 80 it covers x 50 to 74 and y 40 to
                // 59, clear of the flat block. The generator advances only here, row by row.
                if (x >= width / 2 && x < width * 3 / 4 && y >= height / 2 && y < height * 3 / 4)
                {
                    const auto n = lcg (seed);
                    px[0] = (std::uint8_t) n;
                    px[1] = (std::uint8_t) (n >> 8);
                    px[2] = (std::uint8_t) (n >> 16);
                }

                // With alpha, opacity falls from 255 at the left edge to 0 at the right.
                px[3] = alpha ? (std::uint8_t) (255 - x * 255 / juce::jmax (1, width - 1)) : 255;
            }

        return p;
    }

    // Opaque pixels in random order from a limited set of colours. The order repeats little, so
    // with enough pixels it fills writeLzw's table.
    Pixels paletteNoise (int width, int height, int colours)
    {
        Pixels p { width, height, std::vector<std::uint8_t> ((size_t) width * (size_t) height * 4) };
        std::uint32_t seed = 777;

        for (size_t i = 0; i < p.rgba.size(); i += 4)
        {
            // colours must be at least 1, since it is the divisor.
            const int c = (int) (lcg (seed) % (std::uint32_t) colours);
            // Red and green wrap at 256, but blue differs for each c below 256, so those colours
            // are distinct. c = 10 gives 114, 115, 245. From 256 up all three channels repeat, so
            // the picture never exceeds the 256 colours writeGif accepts.
            p.rgba[i] = (std::uint8_t) (c * 37);
            p.rgba[i + 1] = (std::uint8_t) (c * 11 + 5);
            p.rgba[i + 2] = (std::uint8_t) (255 - c);
            p.rgba[i + 3] = 255;
        }

        return p;
    }

    //==============================================================================
    juce::MemoryBlock writePng (const Pixels& pixels, PngKind kind, Pixels* stored)
    {
        const int w = pixels.width, h = pixels.height;
        // Starts as the source and is changed along with the rows, so it ends up as what a reader
        // should get back.
        Pixels held = pixels;
        int colourType = PNG_COLOR_TYPE_RGB, bitDepth = 8;
        std::vector<std::vector<std::uint8_t>> rows ((size_t) h);
        std::vector<png_color> palette;
        std::vector<png_byte> paletteAlpha;

        switch (kind)
        {
            case PngKind::rgb:
            case PngKind::interlaced:
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        auto* px = pixelAt (held, x, y);
                        // These kinds have no alpha in the file, so the picture reads back opaque.
                        px[3] = 255;
                        rows[(size_t) y].insert (rows[(size_t) y].end(), px, px + 3);
                    }
                break;

            case PngKind::rgba:
                colourType = PNG_COLOR_TYPE_RGB_ALPHA;
                for (int y = 0; y < h; ++y)
                    rows[(size_t) y].assign (pixelAt (held, 0, y), pixelAt (held, 0, y) + (size_t) w * 4);
                break;

            case PngKind::palette:
            case PngKind::paletteTransparent:
            {
                colourType = PNG_COLOR_TYPE_PALETTE;
                const bool transparent = kind == PngKind::paletteTransparent;
                // The levels keep the palette within 256 entries: 6 * 6 * 6 = 216 opaque colours,
                // or 128 when 4 levels are combined with two alpha values.
                held = quantised (pixels, transparent ? 4 : 6);
                std::map<std::uint32_t, int> indexOf;

                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        auto* px = pixelAt (held, x, y);
                        if (! transparent)
                            px[3] = 255;

                        // Alpha is part of the key, so the same colour opaque and transparent gets
                        // two entries.
                        const auto key = ((std::uint32_t) px[0] << 24) | ((std::uint32_t) px[1] << 16) | ((std::uint32_t) px[2] << 8) | px[3];
                        auto found = indexOf.find (key);
                        if (found == indexOf.end())
                        {
                            // The new index is the palette's size before the entry is added.
                            // Colours and alphas must grow together, as tRNS matches them to the
                            // palette by position.
                            found = indexOf.emplace (key, (int) palette.size()).first;
                            palette.push_back ({ px[0], px[1], px[2] });
                            paletteAlpha.push_back (px[3]);
                        }
                        rows[(size_t) y].push_back ((std::uint8_t) found->second);
                    }
                jassert (palette.size() <= 256);
                break;
            }

            case PngKind::grey1:
                colourType = PNG_COLOR_TYPE_GRAY;
                bitDepth = 1;
                for (int y = 0; y < h; ++y)
                {
                    // Eight pixels to a byte, rounded up: a width of 10 needs 2 bytes.
                    rows[(size_t) y].assign ((size_t) (w + 7) / 8, 0);
                    for (int x = 0; x < w; ++x)
                    {
                        auto* px = pixelAt (held, x, y);
                        const bool white = luma (px) >= 128;
                        px[0] = px[1] = px[2] = white ? 255 : 0;
                        px[3] = 255;
                        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the second
                        // byte.
                        if (white)
                            rows[(size_t) y][(size_t) x / 8] |= (std::uint8_t) (0x80 >> (x % 8));
                    }
                }
                break;

            case PngKind::greyAlpha:
                colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        auto* px = pixelAt (held, x, y);
                        // Alpha stays as it is; only the colour is reduced to grey.
                        px[0] = px[1] = px[2] = luma (px);
                        rows[(size_t) y].push_back (px[0]);
                        rows[(size_t) y].push_back (px[3]);
                    }
                break;

            case PngKind::rgb16:
                bitDepth = 16;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        auto* px = pixelAt (held, x, y);
                        px[3] = 255;
                        // The low byte varies; reduced to 8 bits only the high byte is left.
                        for (int c = 0; c < 3; ++c)
                        {
                            // PNG keeps 16-bit samples high byte first, so the original 8-bit
                            // value is written ahead of the varying byte.
                            rows[(size_t) y].push_back (px[c]);
                            rows[(size_t) y].push_back ((std::uint8_t) (x * 7 + c));
                        }
                    }
                break;
        }

        juce::MemoryOutputStream out;
        auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, writerFailed, writerWarning);
        auto* info = png_create_info_struct (png);
        // libpng keeps the address of out and writes to it during the calls below.
        png_set_write_fn (png, &out, writeToBlock, flushNothing);

        // The header is set first, since libpng checks the palette against its colour type.
        png_set_IHDR (png, info, (png_uint_32) w, (png_uint_32) h, bitDepth, colourType,
                      kind == PngKind::interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                      PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);

        if (! palette.empty())
        {
            png_set_PLTE (png, info, palette.data(), (int) palette.size());
            if (kind == PngKind::paletteTransparent)
                png_set_tRNS (png, info, paletteAlpha.data(), (int) paletteAlpha.size(), nullptr);
        }

        // libpng wants an array of row addresses. They point into rows, which must not change
        // until the image is written.
        std::vector<png_bytep> rowPointers;
        for (auto& row : rows)
            rowPointers.push_back (row.data());

        png_write_info (png, info);
        // png_write_image makes the Adam7 passes itself, so interlaced pictures use the same full
        // rows as the others.
        png_write_image (png, rowPointers.data());
        png_write_end (png, nullptr);
        png_destroy_write_struct (&png, &info);

        if (stored != nullptr)
            *stored = held;

        return out.getMemoryBlock();
    }

    // Encodes the colours and ignores alpha. There is no stored output as in writePng, because
    // JPEG is lossy. libjpeg's standard error handler ends the process on an error.
    juce::MemoryBlock writeJpeg (const Pixels& pixels, JpegKind kind)
    {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        // The error handler has to be in place before jpeg_create_compress, which may already
        // report through it.
        info.err = jpeg_std_error (&errors);
        jpeg_create_compress (&info);

        // With a null buffer and size 0, libjpeg allocates the memory itself and enlarges it as
        // needed.
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest (&info, &buffer, &size);

        const bool grey = kind == JpegKind::grey;
        info.image_width = (JDIMENSION) pixels.width;
        info.image_height = (JDIMENSION) pixels.height;
        // The input format must be set before jpeg_set_defaults, which derives the file's colour
        // space from it. Quality and progression then adjust those defaults and so come after.
        info.input_components = grey ? 1 : 3;
        info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults (&info);
        jpeg_set_quality (&info, 90, TRUE);
        if (kind == JpegKind::progressive)
            jpeg_simple_progression (&info);

        jpeg_start_compress (&info, TRUE);
        std::vector<std::uint8_t> row ((size_t) pixels.width * 3);

        // next_scanline is advanced by jpeg_write_scanlines, which is what ends this loop.
        while (info.next_scanline < info.image_height)
        {
            const auto* in = pixels.rgba.data() + (size_t) info.next_scanline * (size_t) pixels.width * 4;
            for (int x = 0; x < pixels.width; ++x, in += 4)
            {
                if (grey)
                    row[(size_t) x] = luma (in);
                else
                    std::memcpy (row.data() + (size_t) x * 3, in, 3);
            }

            JSAMPROW rows[] = { row.data() };
            jpeg_write_scanlines (&info, rows, 1);
        }

        jpeg_finish_compress (&info);
        jpeg_destroy_compress (&info);

        // buffer and size are final only after jpeg_finish_compress. The block copies the bytes,
        // so libjpeg's memory can be freed, and with free, since libjpeg took it from malloc.
        juce::MemoryBlock result (buffer, size);
        std::free (buffer);
        return result;
    }

    // Colours get their indices in order of first appearance, row by row from the top left;
    // options.transparentIndex refers to that order. Throws if there are more than 256.
    juce::MemoryBlock writeGif (const Pixels& pixels, const GifOptions& options, Pixels* stored)
    {
        std::vector<std::uint32_t> colours;
        std::map<std::uint32_t, int> indexOf;
        std::vector<std::uint8_t> indices;

        for (size_t i = 0; i < pixels.rgba.size(); i += 4)
        {
            const auto* p = pixels.rgba.data() + i;
            // Alpha is left out, so pixels that differ only in alpha share an index.
            const auto key = ((std::uint32_t) p[0] << 16) | ((std::uint32_t) p[1] << 8) | p[2];
            auto found = indexOf.find (key);
            if (found == indexOf.end())
            {
                found = indexOf.emplace (key, (int) colours.size()).first;
                colours.push_back (key);
            }
            // The index would wrap past 255, but then the check below throws and nothing of it is
            // used.
            indices.push_back ((std::uint8_t) found->second);
        }

        if (colours.size() > 256)
            throw std::runtime_error ("more than 256 colours for a GIF");

        // Finds the smallest table of 2 << sizeBits entries that holds the colours. Five colours
        // give sizeBits 2, a table of 8 and a minimum code size of 3; one or two colours give a
        // table of 2.
        int sizeBits = 0;
        while ((2 << sizeBits) < (int) colours.size())
            ++sizeBits;
        const int tableColours = 2 << sizeBits;
        // GIF allows no minimum code size below 2, even for two colours.
        const int minimumBits = juce::jmax (2, sizeBits + 1);

        juce::MemoryOutputStream out;
        out.write (options.version87a ? "GIF87a" : "GIF89a", 6);
        littleEndian16 (out, pixels.width);
        littleEndian16 (out, pixels.height);

        auto writeTable = [&]
        {
            for (int i = 0; i < tableColours; ++i)
            {
                // Unused entries are filled with black, because a reader skips as many as the size
                // field announces.
                const auto c = i < (int) colours.size() ? colours[(size_t) i] : 0u;
                out.writeByte ((char) (c >> 16));
                out.writeByte ((char) (c >> 8));
                out.writeByte ((char) c);
            }
        };

        // 0x80 announces a global table, 0x70 is the colour resolution, and the low three bits are
        // sizeBits. With a local table only the resolution is left.
        out.writeByte ((char) (options.localTable ? 0x70 : (0xf0 | sizeBits)));
        out.writeByte (0);
        out.writeByte (0);
        if (! options.localTable)
            writeTable();

        // The control extension must stand before the image it applies to. Its flag byte of 1
        // declares the index transparent; a negative option leaves the extension out.
        if (options.transparentIndex >= 0)
        {
            const unsigned char control[] = { 0x21, 0xf9, 4, 1, 0, 0, (unsigned char) options.transparentIndex, 0 };
            out.write (control, sizeof (control));
        }

        out.writeByte (0x2c);
        littleEndian16 (out, 0);
        littleEndian16 (out, 0);
        littleEndian16 (out, pixels.width);
        littleEndian16 (out, pixels.height);
        // 0x80 announces a local table with its size in the low bits, 0x40 the interlaced row
        // order.
        out.writeByte ((char) ((options.localTable ? (0x80 | sizeBits) : 0) | (options.interlaced ? 0x40 : 0)));
        if (options.localTable)
            writeTable();

        // Interlaced rows are stored by pass.
        std::vector<std::uint8_t> ordered;
        if (options.interlaced)
        {
            // First row and step of each pass. Ten rows are stored in the order 0, 8, 4, 2, 6, 1,
            // 3, 5, 7, 9.
            static const int passes[4][2] = { { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } };
            for (const auto& pass : passes)
                for (int y = pass[0]; y < pixels.height; y += pass[1])
                    ordered.insert (ordered.end(), indices.begin() + (ptrdiff_t) y * pixels.width,
                                    indices.begin() + (ptrdiff_t) (y + 1) * pixels.width);
        }
        else
        {
            ordered = indices;
        }

        // The descriptor above keeps the full size, so a smaller number makes the data end early;
        // a larger one adds pixels of index 0.
        if (options.pixelsWritten >= 0)
            ordered.resize ((size_t) options.pixelsWritten);

        out.writeByte ((char) minimumBits);
        writeLzw (out, ordered, minimumBits, options.clearWhenFull);
        out.writeByte (0x3b);

        if (stored != nullptr)
        {
            *stored = pixels;
            // Uses indices rather than ordered, so the result is in normal row order and complete
            // even if fewer pixels were written. The source's alpha is replaced by 0 or 255.
            for (size_t i = 0; i < indices.size(); ++i)
            {
                stored->rgba[i * 4 + 3] = indices[i] == options.transparentIndex ? 0 : 255;
            }
        }

        return out.getMemoryBlock();
    }

    //==============================================================================
    std::vector<DamagedPicture> damagedPictures()
    {
        // Each case has a name, the file's bytes and whether a reader should still get a picture
        // from it. The alterations start from a fresh copy of the whole file, so a case holds just
        // the damage it names.
        std::vector<DamagedPicture> cases;
        const auto pattern = testPattern (damagedWidth, damagedHeight);

        // PNG: signature, IHDR (13 bytes of data from offset 16), IDAT, IEND.
        {
            const auto png = writePng (pattern, PngKind::rgb);
            const auto chunks = pngChunks (png);
            const auto& header = chunkOf (chunks, "IHDR");
            const auto& data = chunkOf (chunks, "IDAT");
            const auto dataStart = data.offset + 8;
            const auto size = png.getSize();

            cases.push_back ({ "PNG whole", png, true });
            // 8 leaves the signature alone, 20 ends inside IHDR and 33 right behind it. size - 12
            // drops exactly the empty IEND chunk, and size - 13 also the last checksum byte before
            // it.
            for (size_t length : { (size_t) 0, (size_t) 8, (size_t) 20, (size_t) 33, (size_t) 40, dataStart + 10,
                                   size / 2, size - 13, size - 12, size - 1 })
                cases.push_back ({ "PNG cut at " + std::to_string (length) + " of " + std::to_string (size),
                                   cut (png, length), false });

            auto c = png;
            // IHDR has 13 bytes of contents, so this is the first byte of its checksum.
            flip (c, header.offset + 8 + 13);
            cases.push_back ({ "PNG header checksum wrong", c, false });

            c = png;
            // The second byte of a big-endian width: flipping its lowest bit changes the width by
            // 65536.
            flip (c, header.offset + 8 + 1, 0x01);   // width, checksum left as it was
            cases.push_back ({ "PNG header width changed, checksum not", c, false });

            c = png;
            bytesOf (c)[header.offset + 8 + 9] = 5;     // no such colour type
            // With a matching checksum the reader gets as far as the invalid value; otherwise this
            // would only repeat the checksum case.
            fixChecksum (c, header);
            cases.push_back ({ "PNG header colour type invalid", c, false });

            c = png;
            bytesOf (c)[header.offset + 8 + 8] = 7;     // no such bit depth
            fixChecksum (c, header);
            cases.push_back ({ "PNG header bit depth invalid", c, false });

            c = png;
            bytesOf (c)[header.offset + 8 + 12] = 9;    // no such interlace method
            fixChecksum (c, header);
            cases.push_back ({ "PNG header interlace method invalid", c, false });

            c = png;
            flip (c, dataStart + data.length / 2);
            cases.push_back ({ "PNG image data byte flipped", c, false });

            c = png;
            flip (c, data.offset + 8 + data.length);
            cases.push_back ({ "PNG image data checksum wrong", c, false });

            c = png;
            // The low four bits name the method: 8, deflate, becomes 7.
            flip (c, dataStart);                         // the zlib header
            fixChecksum (c, data);
            cases.push_back ({ "PNG compressed stream header broken, checksum right", c, false });

            c = png;
            bytesOf (c)[dataStart + 2] = 0xff;            // the first deflate block: a reserved type
            fixChecksum (c, data);
            cases.push_back ({ "PNG compressed data broken, checksum right", c, false });

            c = png;
            // This is the high byte of the length, which now claims more than 2000 million bytes.
            bytesOf (c)[data.offset] = 0x7f;              // a chunk longer than the file
            cases.push_back ({ "PNG image data chunk length past the end", c, false });

            // The signature, the header and the end, no image data.
            c = juce::MemoryBlock (png.getData(), data.offset);
            // The last 12 bytes are the IEND chunk. The cast is there only because bytesOf takes a
            // non-const block; png is just read.
            c.append (bytesOf (const_cast<juce::MemoryBlock&> (png)) + size - 12, 12);
            cases.push_back ({ "PNG without image data", c, false });

            c = png;
            flip (c, 1);
            cases.push_back ({ "PNG signature changed", c, false });
        }

        // JPEG: SOI, APP0, DQT, SOF0, DHT, SOS, scan data, EOI.
        {
            const auto jpeg = writeJpeg (pattern, JpegKind::baseline);
            auto segments = jpegSegments (jpeg);
            // at() throws if a segment was not found, so no case is built on a wrong offset. From
            // a segment's start the length is at +2 and the contents begin at +4.
            const auto dqt = segments.at (0xdb), sof = segments.at (0xc0), dht = segments.at (0xc4), sos = segments.at (0xda);
            const auto scanStart = sos + segmentLength (jpeg, sos);
            const auto size = jpeg.getSize();

            cases.push_back ({ "JPEG whole", jpeg, true });
            for (size_t length : { (size_t) 0, (size_t) 2, dqt + 3, dqt + 30, sof + 8, dht + 3, dht + 40, sos + 6 })
                cases.push_back ({ "JPEG cut in its header or tables at " + std::to_string (length), cut (jpeg, length), false });

            // Inside the image data libjpeg reads what there is; the rest is grey.
            for (size_t length : { scanStart, scanStart + 20, (scanStart + size) / 2, size - 2 })
                cases.push_back ({ "JPEG cut in its image data at " + std::to_string (length) + " of " + std::to_string (size),
                                   cut (jpeg, length), true });

            auto c = jpeg;
            bytesOf (c)[dht + 5] = 0xff;                  // code counts adding up to more than 256
            cases.push_back ({ "JPEG Huffman table damaged", c, false });

            c = jpeg;
            bytesOf (c)[dht + 4] = 0x35;                  // class 3: no such table class
            cases.push_back ({ "JPEG Huffman table class invalid", c, false });

            c = jpeg;
            bytesOf (c)[dqt + 4] = 0x07;                  // table 7 of four
            cases.push_back ({ "JPEG quantisation table number invalid", c, false });

            c = jpeg;
            bytesOf (c)[sof + 4] = 12;                    // 12-bit samples
            cases.push_back ({ "JPEG frame header precision changed", c, false });

            c = jpeg;
            bytesOf (c)[sof + 9] = 0;                     // no components
            cases.push_back ({ "JPEG frame header without components", c, false });

            c = jpeg;
            bytesOf (c)[sof + 11] = 0x00;                 // sampling factors of 0
            cases.push_back ({ "JPEG frame header sampling factor zero", c, false });

            c = jpeg;
            bytesOf (c)[sof + 1] = 0xc3;                  // a lossless frame
            cases.push_back ({ "JPEG frame type changed to lossless", c, false });

            c = jpeg;
            bytesOf (c)[sos + 5] = 0x09;                  // a component the frame does not have
            cases.push_back ({ "JPEG scan names a missing component", c, false });

            c = jpeg;
            // The high byte of the length, so the segment claims at least 65280 bytes.
            bytesOf (c)[dqt + 2] = 0xff;                  // a table segment running past the file
            cases.push_back ({ "JPEG table segment length past the end", c, false });

            // Flips that make no marker: libjpeg decodes the damage as it comes.
            c = jpeg;
            // Changes a byte every 97 bytes, keeping 10 away from both ends of the scan so that
            // the scan header and the end marker stay intact.
            for (size_t at = scanStart + 10; at < size - 10; at += 97)
            {
                const auto* b = bytesOf (c);
                // Leaves 0xff bytes and the byte after one alone, since together they form a
                // marker or a stuffed 0xff. The last test skips 0xa5, which the mask would turn
                // into 0xff.
                if (b[at] != 0xff && b[at - 1] != 0xff && (b[at] ^ 0x5a) != 0xff)
                    flip (c, at, 0x5a);
            }
            cases.push_back ({ "JPEG image data bytes flipped", c, true });
        }

        // GIF: header, screen, global table, image descriptor, minimum code size, data, trailer.
        {
            // Six levels give at most 216 colours, within writeGif's limit.
            const auto picture = quantised (pattern, 6);
            const auto gif = writeGif (picture);
            const auto* b = static_cast<const std::uint8_t*> (gif.getData());
            // Signature and screen descriptor take 13 bytes, then comes the global table of 3
            // bytes per colour; a size field of 2 means 8 colours and an offset of 37. This holds
            // only for a GIF with a global table and no control extension.
            const size_t descriptor = 13 + (size_t) (3 * (2 << (b[10] & 7)));
            // Behind the 10-byte descriptor and the minimum code size. So dataStart is the length
            // byte of the first sub-block, and dataStart - 1 the minimum code size.
            const size_t dataStart = descriptor + 10 + 1;
            const auto size = gif.getSize();

            cases.push_back ({ "GIF whole", gif, true });
            for (size_t length : { (size_t) 6, (size_t) 10, (size_t) 13, (size_t) 40, descriptor, descriptor + 5,
                                   dataStart, dataStart + 1, dataStart + 30, (dataStart + size) / 2, size - 40, size - 5 })
                cases.push_back ({ "GIF cut at " + std::to_string (length) + " of " + std::to_string (size),
                                   cut (gif, length), false });

            // Every pixel is there before the block terminator and the trailer.
            cases.push_back ({ "GIF without its trailer", cut (gif, size - 1), true });

            auto c = gif;
            bytesOf (c)[dataStart - 1] = 0;
            cases.push_back ({ "GIF minimum code size 0", c, false });

            c = gif;
            bytesOf (c)[dataStart - 1] = 12;
            cases.push_back ({ "GIF minimum code size 12", c, false });

            c = gif;
            bytesOf (c)[descriptor + 5] = 0xff;            // width 65535 + the low byte
            bytesOf (c)[descriptor + 6] = 0xff;
            // The high byte of the height, which makes it at least 65280.
            bytesOf (c)[descriptor + 8] = 0xff;
            cases.push_back ({ "GIF image larger than the limit in a small screen", c, false });

            c = gif;
            bytesOf (c)[descriptor + 5] = 0;
            bytesOf (c)[descriptor + 6] = 0;
            cases.push_back ({ "GIF image of width 0", c, false });

            c = gif;
            bytesOf (c)[descriptor] = 0x99;
            cases.push_back ({ "GIF unknown block", c, false });

            c = gif;
            bytesOf (c)[descriptor] = 0x3b;
            cases.push_back ({ "GIF without an image before the trailer", c, false });

            c = gif;
            // The reader then takes a byte from the middle of the codes for the next block's
            // length.
            bytesOf (c)[dataStart] = 0x01;                 // a data block of 1 byte: the codes end early
            cases.push_back ({ "GIF image data block shortened", c, false });

            GifOptions early;
            early.pixelsWritten = damagedWidth * damagedHeight / 2;
            cases.push_back ({ "GIF whose image data ends before the last pixel", writeGif (picture, early), false });

            // Hand-made data, 2 x 2 pixels, minimum code size 2 (clear 4, end 5, first free 6),
            // codes of 3 bits: clear, 1, then code 7, which the table does not hold yet.
            const auto head = bytes ({ 'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0,
                                       0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0,
                                       0x2c, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2 });
            // clear (100), 1 (001), 7 (111), 1 (001), end (101), least significant bit first.
            cases.push_back ({ "GIF code the table does not hold", joined (head, bytes ({ 2, 0xcc, 0x53, 0, 0x3b })), false });
            // clear, 6: a string code straight after a clear.
            cases.push_back ({ "GIF string code after a clear", joined (head, bytes ({ 1, 0x34, 0, 0x3b })), false });
            // The same picture, well made: clear, 1, 2, 3 (3 bits), 0, end (4 bits).
            cases.push_back ({ "GIF hand-made, whole", joined (head, bytes ({ 3, 0x8c, 0x06, 0x05, 0, 0x3b })), true, 2, 2 });

            // An extension that the file ends inside.
            auto extension = juce::MemoryBlock (gif.getData(), descriptor);
            // The comment block announces 0x20 = 32 bytes, but only 7 follow. The literal is split
            // because the c of "comment" would otherwise be read as another digit of \x20.
            extension.append ("\x21\xfe\x20" "comment", 10);
            cases.push_back ({ "GIF cut inside a comment", extension, false });

            c = gif;
            bytesOf (c)[6] = 0xff;                         // screen 65535 + the low byte wide
            bytesOf (c)[7] = 0xff;
            bytesOf (c)[8] = 0xff;
            bytesOf (c)[9] = 0xff;
            cases.push_back ({ "GIF screen larger than the limit", c, false });
        }

        return cases;
    }

    bool writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        // JUCE's replaceWithData only deletes the file when given no bytes. The cases cut at
        // length 0 need an empty file that exists, so it is created here. deleteFile also succeeds
        // when there was no file.
        if (bytes.getSize() == 0)
            return file.deleteFile() && file.create().wasOk();

        return file.replaceWithData (bytes.getData(), bytes.getSize());
    }
}
