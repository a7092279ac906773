// JPEG through libjpeg, with an error manager that jumps out of the library on a fatal error
// (a damaged table, a cut header) instead of returning into it. Warnings, such as data that
// ends inside the image, let libjpeg go on as it was built to: the missing part comes out grey.
#include "PictureDecoding.h"

#include <cstdio>    // jpeglib.h needs FILE
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

namespace lv1screen::decoding
{
    namespace
    {
        struct ErrorManager
        {
            jpeg_error_mgr manager;   // first, so libjpeg's pointer to it is a pointer to this
            std::jmp_buf jump;
        };

        [[noreturn]] void leaveDecoder (j_common_ptr info)
        {
            std::longjmp (reinterpret_cast<ErrorManager*> (info->err)->jump, 1);
        }

        void ignoreMessage (j_common_ptr) {}

        // The stream as libjpeg's source, read in pieces. Past its end the source gives an end
        // marker for ever, so libjpeg finishes what it has.
        struct StreamSource
        {
            jpeg_source_mgr manager;   // first, as above
            juce::InputStream* in;
            JOCTET buffer[4096];
        };

        void startSource (j_decompress_ptr) {}
        void endSource (j_decompress_ptr) {}

        boolean fillBuffer (j_decompress_ptr info)
        {
            auto* source = reinterpret_cast<StreamSource*> (info->src);
            auto got = source->in->read (source->buffer, (int) sizeof (source->buffer));

            if (got <= 0)
            {
                source->buffer[0] = 0xff;
                source->buffer[1] = JPEG_EOI;
                got = 2;
            }

            source->manager.next_input_byte = source->buffer;
            source->manager.bytes_in_buffer = (size_t) got;
            return TRUE;
        }

        void skipBytes (j_decompress_ptr info, long count)
        {
            auto* source = reinterpret_cast<StreamSource*> (info->src);
            if (count <= 0)
                return;

            if ((size_t) count <= source->manager.bytes_in_buffer)
            {
                source->manager.next_input_byte += count;
                source->manager.bytes_in_buffer -= (size_t) count;
                return;
            }

            // Beyond the buffer: skip in the stream and let the next read fill it again.
            source->in->skipNextBytes ((juce::int64) count - (juce::int64) source->manager.bytes_in_buffer);
            source->manager.next_input_byte = source->buffer;
            source->manager.bytes_in_buffer = 0;
        }

        // Sets the jump; everything it fills lives in the caller's frame.
        bool readPicture (jpeg_decompress_struct& info, ErrorManager& errors, StreamSource& source,
                          std::uint64_t maxPixels, Picture& picture, std::unique_ptr<JSAMPLE[]>& row)
        {
            if (setjmp (errors.jump) != 0)
                return false;

            jpeg_create_decompress (&info);
            info.src = &source.manager;

            jpeg_read_header (&info, TRUE);

            if (info.image_width == 0 || info.image_height == 0
                || (std::uint64_t) info.image_width * info.image_height > maxPixels)
                return false;

            info.out_color_space = JCS_RGB;
            jpeg_start_decompress (&info);

            const auto width = info.output_width;
            const auto height = info.output_height;
            if (info.output_components != 3 || width == 0 || height == 0
                || (std::uint64_t) width * height > maxPixels)
                return false;

            picture.rgba = allocatePixels ((int) width, (int) height);
            row.reset (new (std::nothrow) JSAMPLE[(size_t) width * 3]);
            if (picture.rgba == nullptr || row == nullptr)
                return false;

            while (info.output_scanline < height)
            {
                auto* out = picture.rgba.get() + (size_t) info.output_scanline * width * 4;
                JSAMPROW rows[] = { row.get() };

                if (jpeg_read_scanlines (&info, rows, 1) != 1)
                    return false;

                const auto* in = row.get();
                for (JDIMENSION x = 0; x < width; ++x, in += 3, out += 4)
                {
                    out[0] = in[0];
                    out[1] = in[1];
                    out[2] = in[2];
                    out[3] = 255;
                }
            }

            jpeg_finish_decompress (&info);

            picture.width = (int) width;
            picture.height = (int) height;
            picture.hasAlpha = false;
            return true;
        }
    }

    bool decodeJpeg (juce::InputStream& in, std::uint64_t maxPixels, Picture& picture)
    {
        picture = Picture();

        jpeg_decompress_struct info;
        std::memset (&info, 0, sizeof (info));

        ErrorManager errors;
        info.err = jpeg_std_error (&errors.manager);
        errors.manager.error_exit = leaveDecoder;
        errors.manager.output_message = ignoreMessage;

        StreamSource source;
        source.manager.init_source = startSource;
        source.manager.fill_input_buffer = fillBuffer;
        source.manager.skip_input_data = skipBytes;
        source.manager.resync_to_restart = jpeg_resync_to_restart;
        source.manager.term_source = endSource;
        source.manager.next_input_byte = source.buffer;
        source.manager.bytes_in_buffer = 0;
        source.in = &in;

        Picture decoded;
        std::unique_ptr<JSAMPLE[]> row;
        const bool ok = readPicture (info, errors, source, maxPixels, decoded, row);

        // Safe on a half-made or failed decompressor: it frees whatever libjpeg allocated.
        jpeg_destroy_decompress (&info);

        if (! ok)
            return false;

        picture = std::move (decoded);
        return true;
    }
}
