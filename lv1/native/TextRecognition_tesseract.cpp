// Text recognition with Tesseract. Its headers (and Leptonica's global Box) stay in this file.
#include "TextRecognitionEngine.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace lv1screen
{
    struct Ocr::Engine
    {
        tesseract::TessBaseAPI api;
    };

    Ocr::Ocr() = default;
    Ocr::~Ocr() = default;

    std::unique_ptr<Ocr> createOcr()
    {
        auto holder = std::make_unique<Ocr>();

        try
        {
            auto engine = std::make_unique<Ocr::Engine>();

            if (engine->api.Init (nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0)
            {
                engine->api.SetPageSegMode (tesseract::PSM_SINGLE_BLOCK);
                engine->api.SetVariable ("debug_file", "/dev/null");
                holder->engine = std::move (engine);
            }
        }
        catch (...)
        {
        }

        return holder;
    }
}

namespace lv1screen::native
{
    namespace
    {
        // Tesseract reads UI text poorly as it is (tinted backgrounds, light text on dark, a
        // strip of another colour at the edges of a crop). So the bitmap is turned into clean
        // black ink on white first: ink is whatever stands clearly apart from the dominant
        // (median) brightness, and ink touching the crop's edge belongs to a neighbour, not to
        // the text.
        constexpr int inkContrast = 40;
        constexpr int padding = 16;

        struct InkImage
        {
            int width = 0, height = 0;
            std::vector<std::uint8_t> grey;     // 0 ink, 255 paper, with the padding around
            bool hasInk = false;
        };

        InkImage toInk (const std::vector<std::uint8_t>& bgra, int width, int height)
        {
            const size_t count = (size_t) width * (size_t) height;
            std::vector<std::uint8_t> luma (count);
            std::array<size_t, 256> histogram {};

            for (size_t i = 0; i < count; ++i)
            {
                const auto* p = bgra.data() + i * 4;
                luma[i] = (std::uint8_t) ((299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000);
                ++histogram[luma[i]];
            }

            int median = 0;
            for (size_t seen = 0; median < 255; ++median)
            {
                seen += histogram[(size_t) median];
                if (seen * 2 >= count)
                    break;
            }

            // 1 ink, 0 background, 2 ink reached from the edge
            std::vector<std::uint8_t> mark (count);
            for (size_t i = 0; i < count; ++i)
                mark[i] = std::abs ((int) luma[i] - median) > inkContrast ? 1 : 0;

            std::vector<size_t> stack;
            const auto seed = [&] (int x, int y)
            {
                const size_t i = (size_t) y * (size_t) width + (size_t) x;
                if (mark[i] == 1) { mark[i] = 2; stack.push_back (i); }
            };

            for (int x = 0; x < width; ++x)  { seed (x, 0); seed (x, height - 1); }
            for (int y = 0; y < height; ++y) { seed (0, y); seed (width - 1, y); }

            while (! stack.empty())
            {
                const size_t i = stack.back();
                stack.pop_back();
                const int x = (int) (i % (size_t) width), y = (int) (i / (size_t) width);

                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height)
                            seed (x + dx, y + dy);
            }

            InkImage ink;
            ink.width = width + 2 * padding;
            ink.height = height + 2 * padding;
            ink.grey.assign ((size_t) ink.width * (size_t) ink.height, 255);

            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (mark[(size_t) y * (size_t) width + (size_t) x] == 1)
                    {
                        ink.grey[(size_t) (y + padding) * (size_t) ink.width + (size_t) (x + padding)] = 0;
                        ink.hasInk = true;
                    }

            return ink;
        }

        // One visual line, words separated by single spaces, no leading or trailing space.
        std::wstring tidyLine (const char* utf8)
        {
            const auto words = juce::StringArray::fromTokens (juce::String::fromUTF8 (utf8), " \t\r\n", "");
            juce::StringArray kept;
            for (const auto& w : words)
                if (w.isNotEmpty())
                    kept.add (w);
            return kept.joinIntoString (" ").toWideCharPointer();
        }
    }

    void readBitmap (Ocr::Engine& engine, const std::vector<std::uint8_t>& bgra,
                     int width, int height, std::vector<std::wstring>& lines)
    {
        try
        {
            const auto ink = toInk (bgra, width, height);

            // Tesseract makes up text on an empty strip.
            if (! ink.hasInk)
                return;

            auto& api = engine.api;
            api.SetImage (ink.grey.data(), ink.width, ink.height, 1, ink.width);
            api.SetSourceResolution (300);

            // A stop request of the reading thread ends the recognition early, so that stopping
            // the watcher never has to wait for (or kill) a long recognition.
            tesseract::ETEXT_DESC monitor;
            monitor.cancel = [] (void*, int) { return juce::Thread::currentThreadShouldExit(); };

            if (api.Recognize (&monitor) != 0)
            {
                api.Clear();
                return;
            }

            std::unique_ptr<tesseract::ResultIterator> it (api.GetIterator());

            if (it != nullptr && ! it->Empty (tesseract::RIL_TEXTLINE))
            {
                do
                {
                    std::unique_ptr<char[]> text (it->GetUTF8Text (tesseract::RIL_TEXTLINE));
                    if (text == nullptr)
                        continue;

                    auto line = tidyLine (text.get());
                    if (! line.empty())
                        lines.push_back (std::move (line));
                }
                while (it->Next (tesseract::RIL_TEXTLINE));
            }

            it.reset();
            api.Clear();
        }
        catch (...)
        {
            engine.api.Clear();
        }
    }
}
