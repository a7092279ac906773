// Saved pictures of LV1 turned into frames, with the size checked before anything is decoded:
// the image readers allocate the whole picture from the size its header claims.
#include "ImageFrame.h"
#include "PictureDecoding.h"

#include <cstring>
#include <new>

namespace lv1screen
{
    namespace
    {
        bool readBytes (juce::InputStream& in, std::uint8_t* bytes, int count)
        {
            // A short read counts as failure, so a caller that checks the result does not go on
            // with a half-filled buffer.
            return in.read (bytes, count) == count;
        }

        std::uint32_t bigEndian16 (const std::uint8_t* b)    { return ((std::uint32_t) b[0] << 8) | b[1]; }
        std::uint32_t littleEndian16 (const std::uint8_t* b) { return ((std::uint32_t) b[1] << 8) | b[0]; }
        std::uint32_t bigEndian32 (const std::uint8_t* b)
        {
            // The bytes are widened before shifting; a byte of 0x80 or more shifted by 24 as a
            // plain int would run into the sign bit.
            return ((std::uint32_t) b[0] << 24) | ((std::uint32_t) b[1] << 16) | ((std::uint32_t) b[2] << 8) | b[3];
        }

        bool isJpegFrameStart (std::uint8_t marker)
        {
            // SOF0-SOF15 without DHT (C4), JPG (C8) and DAC (CC).
            return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        }

        // Expects the stream just behind the opening FF D8 and walks from segment to segment until
        // a frame header gives the size. On false, width and height are left as they were.
        bool readJpegSize (juce::InputStream& in, std::uint32_t& width, std::uint32_t& height)
        {
            for (;;)
            {
                std::uint8_t marker = 0;
                // Looks for the next FF, stepping over stray bytes between segments.
                do
                {
                    if (! readBytes (in, &marker, 1))
                        return false;
                } while (marker != 0xff);

                // Several FF bytes may stand before a marker code as filling, so FF FF C0 gives
                // C0.
                do
                {
                    if (! readBytes (in, &marker, 1))
                        return false;
                } while (marker == 0xff);

                // Markers without a segment.
                if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
                    continue;

                if (marker == 0xd9 || marker == 0xda)
                    return false;   // the picture's data begins without a frame header

                std::uint8_t length[2];
                // The stored length includes its own two bytes: 17 leaves a segment of 15. A value
                // below 2 must fail here, because the unsigned subtraction below would wrap to a
                // huge skip.
                if (! readBytes (in, length, 2) || bigEndian16 (length) < 2)
                    return false;

                const auto segment = bigEndian16 (length) - 2;

                if (isJpegFrameStart (marker))
                {
                    std::uint8_t header[5];
                    if (segment < 5 || ! readBytes (in, header, 5))
                        return false;

                    // The header holds one byte of sample precision, then the height before the
                    // width: 01 E0 02 80 means 480 high and 640 wide.
                    height = bigEndian16 (header + 1);
                    width = bigEndian16 (header + 3);
                    return true;
                }

                if (! in.setPosition (in.getPosition() + segment))
                    return false;
            }
        }
    }

    bool readImageSize (juce::InputStream& in, std::uint32_t& width, std::uint32_t& height)
    {
        // 24 bytes reach just to the end of the PNG height: signature 8, chunk length 4, "IHDR" 4,
        // width 4, height 4. The other formats need fewer, so a short read is judged by each test
        // below. The stream is left moved, and a caller that goes on to decode has to rewind it.
        std::uint8_t head[24] = {};
        const auto got = in.read (head, (int) sizeof (head));

        static const std::uint8_t pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        if (got >= 24 && std::memcmp (head, pngSignature, 8) == 0 && std::memcmp (head + 12, "IHDR", 4) == 0)
        {
            width = bigEndian32 (head + 16);
            height = bigEndian32 (head + 20);
            return true;
        }

        if (got >= 10 && (std::memcmp (head, "GIF87a", 6) == 0 || std::memcmp (head, "GIF89a", 6) == 0))
        {
            // This is the size of the GIF's whole screen, not of its first image; decodeGif checks
            // that image's own size against the limit again.
            width = littleEndian16 (head + 6);
            height = littleEndian16 (head + 8);
            return true;
        }

        // The first read has run past the start of the segments, so the stream goes back to right
        // behind FF D8.
        if (got >= 2 && head[0] == 0xff && head[1] == 0xd8)
            return in.setPosition (2) && readJpegSize (in, width, height);

        return false;
    }

    // False means the header claims too many pixels. True does not promise a readable picture: a
    // file whose size cannot be found also gives true and is left to the reader.
    bool imageFitsInFrame (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return true;   // the reader will fail on it by itself

        std::uint32_t width = 0, height = 0;
        if (! readImageSize (in, width, height))
            return true;

        // The product needs 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
        return (std::uint64_t) width * (std::uint64_t) height <= maxImagePixels;
    }

    namespace
    {
        enum class PictureFormat { unknown, png, jpeg, gif };

        // Moves the stream by up to 8 bytes, so decodePicture rewinds before handing it on.
        PictureFormat formatOf (juce::InputStream& in)
        {
            std::uint8_t head[8] = {};
            const auto got = in.read (head, (int) sizeof (head));

            static const std::uint8_t pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
            if (got == 8 && std::memcmp (head, pngSignature, 8) == 0)
                return PictureFormat::png;
            if (got >= 2 && head[0] == 0xff && head[1] == 0xd8)
                return PictureFormat::jpeg;
            if (got >= 6 && (std::memcmp (head, "GIF87a", 6) == 0 || std::memcmp (head, "GIF89a", 6) == 0))
                return PictureFormat::gif;

            return PictureFormat::unknown;
        }

        bool decodePicture (juce::InputStream& in, std::uint64_t maxPixels, decoding::Picture& picture)
        {
            // readImageSize has already moved the stream, and the signature can only be recognised
            // from the start.
            if (! in.setPosition (0))
                return false;

            // By the file's own signature, whatever its name says.
            const auto format = formatOf (in);
            // The decoder reads the signature again itself, as decodeGif does with its 13-byte
            // header.
            if (! in.setPosition (0))
                return false;

            switch (format)
            {
                case PictureFormat::png:  return decoding::decodePng (in, maxPixels, picture);
                case PictureFormat::jpeg: return decoding::decodeJpeg (in, maxPixels, picture);
                case PictureFormat::gif:  return decoding::decodeGif (in, maxPixels, picture);
                case PictureFormat::unknown:
                default:                  return false;
            }
        }
    }

    namespace decoding
    {
        // Gives null both for a size that is not positive and when memory runs out, so one pointer
        // test covers both. The bytes are not initialised; a decoder has to write all four of each
        // pixel. The limit on the size is the caller's to check beforehand.
        std::unique_ptr<std::uint8_t[]> allocatePixels (int width, int height)
        {
            if (width <= 0 || height <= 0)
                return {};

            return std::unique_ptr<std::uint8_t[]> (new (std::nothrow) std::uint8_t[(size_t) width * (size_t) height * 4]);
        }
    }

    // Every false return leaves a frame without pixels, because the frame is reset first and the
    // one failure after that which touches it clears it again.
    bool frameFromStream (juce::InputStream& in, Frame& frame, std::uint64_t maxPixels)
    {
        frame = Frame();

        // A caller can lower the limit with maxPixels but not raise it above maxImagePixels.
        const auto limit = juce::jmin (maxPixels, maxImagePixels);

        // The header's size first: nothing is allocated for a picture that could not be held.
        std::uint32_t width = 0, height = 0;
        if (! in.setPosition (0) || ! readImageSize (in, width, height)
            || width == 0 || height == 0 || (std::uint64_t) width * height > limit)
            return false;

        decoding::Picture picture;
        if (! decodePicture (in, limit, picture))
            return false;

        // The decoded size counts from here, not the header's: a GIF with an 800 x 600 screen
        // whose first image is 100 x 50 gives 5000 pixels, or 20000 bytes.
        const auto pixelCount = (size_t) picture.width * (size_t) picture.height;

        try
        {
            // The decoded picture is still held here, so both copies exist at once: 1920 x 1080
            // takes 8294400 bytes twice. Running out of memory becomes a false result, not an
            // exception.
            frame.pixels.resize (pixelCount * 4);
        }
        catch (const std::bad_alloc&)
        {
            frame.pixels = {};
            return false;
        }

        frame.width = picture.width;
        frame.height = picture.height;

        // The colours a JUCE image of the picture gives: an image with transparency holds its
        // pixels premultiplied, so a pixel is read back by its unpremultiplied colour.
        const auto* rgba = picture.rgba.get();
        auto* out = frame.pixels.data();

        for (size_t i = 0; i < pixelCount; ++i, rgba += 4, out += 4)
        {
            if (picture.hasAlpha)
            {
                // The constructor takes alpha first. The round trip is meant to lose precision: at
                // alpha 0 the colour becomes black, and at low alpha it comes back only roughly.
                juce::PixelARGB argb (rgba[3], rgba[0], rgba[1], rgba[2]);
                argb.premultiply();
                argb.unpremultiply();
                out[0] = argb.getBlue();
                out[1] = argb.getGreen();
                out[2] = argb.getRed();
            }
            else
            {
                // The picture is stored R, G, B and the frame B, G, R, the order luma and
                // colourSpread read.
                out[0] = rgba[2];
                out[1] = rgba[1];
                out[2] = rgba[0];
            }

            // The frame is opaque whatever the picture's alpha was.
            out[3] = 255;
        }

        return true;
    }

    bool frameFromFile (const juce::File& file, Frame& frame)
    {
        // Needed here as well: when the file does not open, frameFromStream is not reached and
        // could not clear an old frame.
        frame = Frame();

        juce::FileInputStream in (file);
        return in.openedOk() && frameFromStream (in, frame);
    }

    bool frameFromImage (const juce::Image& image, Frame& frame)
    {
        frame = Frame();

        const int width = image.getWidth();
        const int height = image.getHeight();
        // A null JUCE image has no width or height and ends here with an empty frame.
        if (width <= 0 || height <= 0)
            return false;

        // In 64 bits: width * height * 4 passes 2^31 at about 23170 x 23170.
        const auto pixelCount = (std::uint64_t) width * (std::uint64_t) height;
        if (pixelCount > maxImagePixels)
            return false;

        try
        {
            frame.pixels.resize ((size_t) pixelCount * 4);
        }
        catch (const std::bad_alloc&)
        {
            frame.pixels = {};
            return false;
        }

        frame.width = width;
        frame.height = height;

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        auto* out = frame.pixels.data();

        for (int y = 0; y < height; ++y)
        {
            const auto* line = data.getLinePointer (y);

            for (int x = 0; x < width; ++x, out += 4)
            {
                // Steps by the image's own pixelStride, because an RGB image can take 3 or 4 bytes
                // a pixel depending on the platform. Rows are likewise found through
                // getLinePointer, since they may be padded.
                const auto* p = line + (size_t) x * (size_t) data.pixelStride;

                switch (data.pixelFormat)
                {
                    case juce::Image::RGB:
                    {
                        const auto* rgb = reinterpret_cast<const juce::PixelRGB*> (p);
                        out[0] = rgb->getBlue();
                        out[1] = rgb->getGreen();
                        out[2] = rgb->getRed();
                        break;
                    }
                    case juce::Image::ARGB:
                    {
                        // Works on a copy: unpremultiply changes the pixel in place, and the image
                        // was opened for reading only.
                        auto argb = *reinterpret_cast<const juce::PixelARGB*> (p);
                        argb.unpremultiply();
                        out[0] = argb.getBlue();
                        out[1] = argb.getGreen();
                        out[2] = argb.getRed();
                        break;
                    }
                    case juce::Image::SingleChannel:
                        // The single byte serves as all three colours, so a value of 90 becomes
                        // the grey 90, 90, 90.
                        out[0] = out[1] = out[2] = *p;
                        break;
                    case juce::Image::UnknownFormat:
                    default:
                        // An unknown format gives a black frame of the right size, and the
                        // function still returns true.
                        out[0] = out[1] = out[2] = 0;
                        break;
                }

                out[3] = 255;
            }
        }

        return true;
    }
}
