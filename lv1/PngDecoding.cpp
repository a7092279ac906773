// PNG through libpng, whose errors jump straight back here: a damaged chunk, a bad checksum or
// a file cut short ends the reading instead of going on inside the library.
#include "PictureDecoding.h"

#include <png.h>

#include <climits>
#include <new>
#include <vector>

namespace lv1screen::decoding
{
    namespace
    {
        void readFromStream (png_structp png, png_bytep data, size_t length)
        {
            auto* in = static_cast<juce::InputStream*> (png_get_io_ptr (png));

            if (length > (size_t) INT_MAX || in->read (data, (int) length) != (int) length)
                png_error (png, "file cut short");
        }

        [[noreturn]] void leaveDecoder (png_structp png, png_const_charp)
        {
            png_longjmp (png, 1);
        }

        void ignoreWarning (png_structp, png_const_charp) {}

        // What the jump back must find as it was: it lives in the caller's frame, outside the
        // function that sets the jump.
        struct Reading
        {
            Picture picture;
            std::vector<png_bytep> rows;
        };

        // The same conversions as JUCE's own reader: 8 bits per channel, palettes and grey
        // expanded to RGB, transparency (alpha channel or tRNS) to alpha, 255 where there is none.
        bool readPicture (png_structp png, png_infop info, std::uint64_t maxPixels, Reading& reading)
        {
            if (setjmp (png_jmpbuf (png)) != 0)
                return false;

            png_read_info (png, info);

            png_uint_32 width = 0, height = 0;
            int bitDepth = 0, colourType = 0;
            png_get_IHDR (png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

            if (width == 0 || height == 0 || width > (png_uint_32) INT_MAX || height > (png_uint_32) INT_MAX
                || (std::uint64_t) width * height > maxPixels)
                return false;

            const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0
                               || png_get_valid (png, info, PNG_INFO_tRNS) != 0;

            if (bitDepth == 16)
                png_set_strip_16 (png);

            if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || png_get_valid (png, info, PNG_INFO_tRNS) != 0)
                png_set_expand (png);

            if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                png_set_gray_to_rgb (png);

            png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
            png_set_interlace_handling (png);
            png_read_update_info (png, info);

            // Whatever the file held, every row is now width RGBA pixels.
            if (png_get_channels (png, info) != 4 || png_get_bit_depth (png, info) != 8
                || png_get_rowbytes (png, info) != (size_t) width * 4)
                return false;

            auto& picture = reading.picture;
            picture.rgba = allocatePixels ((int) width, (int) height);
            if (picture.rgba == nullptr)
                return false;

            try
            {
                reading.rows.resize (height);
            }
            catch (const std::bad_alloc&)
            {
                return false;
            }

            for (png_uint_32 y = 0; y < height; ++y)
                reading.rows[y] = picture.rgba.get() + (size_t) y * width * 4;

            png_read_image (png, reading.rows.data());

            // The rest of the file, so that the checksum of the last image chunk is checked too.
            png_read_end (png, nullptr);

            picture.width = (int) width;
            picture.height = (int) height;
            picture.hasAlpha = hasAlpha;
            return true;
        }
    }

    bool decodePng (juce::InputStream& in, std::uint64_t maxPixels, Picture& picture)
    {
        picture = Picture();

        auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, leaveDecoder, ignoreWarning);
        if (png == nullptr)
            return false;

        auto* info = png_create_info_struct (png);
        if (info == nullptr)
        {
            png_destroy_read_struct (&png, nullptr, nullptr);
            return false;
        }

        png_set_read_fn (png, &in, readFromStream);

        Reading reading;
        const bool ok = readPicture (png, info, maxPixels, reading);
        png_destroy_read_struct (&png, &info, nullptr);

        if (! ok)
            return false;

        picture = std::move (reading.picture);
        return true;
    }
}
