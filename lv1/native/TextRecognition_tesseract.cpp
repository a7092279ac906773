// Text recognition with Tesseract. Its headers (and Leptonica's global Box) stay in this file.
#include "TextRecognitionEngine.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace lv1screen
{
    struct Ocr::Engine
    {
        tesseract::TessBaseAPI api;

        // Lines read lately, as the images the recognizer was given, with what it made of them.
        // A region changes whenever a meter in it moves, while its text lines stay the same.
        struct Line
        {
            int width = 0, height = 0;
            std::vector<std::uint8_t> grey;
            std::wstring text;
            bool read = false;      // false: the line gave no trustworthy text
        };
        std::vector<Line> lines;    // the most recently used last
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
                engine->api.SetPageSegMode (tesseract::PSM_SINGLE_LINE);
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
        // Tesseract reads UI text poorly as LV1 draws it: tinted strips, light text on dark, name
        // plates of another shade, knobs, buttons and meters around the text, text far larger or
        // smaller than it was trained on. So the enlarged bitmap is first turned into clean ink:
        //  - parts: pixels standing clearly apart from the region's dominant (median) brightness,
        //    joined only through their sides, so letters never join a plate they touch corner to
        //    corner (between the two, a side-by-side path always crosses the dominant shade);
        //  - a part that touches the region's edge, is too tall for a line of text or holds a
        //    solid block (plate, knob, button) is no text; the text on a block is, so a block is
        //    looked at again against its own shade;
        //  - a letter part ringed by letters of the other shade is a hole (the plate seen through
        //    an O), no ink;
        //  - each letter part is then judged against its local background (the shade around it)
        //    and grown to the pixels that stand apart from that background, drawn as dark as they
        //    stand apart, so the letters keep their soft edges.
        // Then the lines are found from the rows holding ink and read one at a time, each brought
        // to the height the recognizer reads best, in single-line mode (and as a word or a single
        // character when a short line gives nothing).
        constexpr int partContrast = 40;
        constexpr int minimumContrast = 24;     // a part fainter than this against its background is no ink
        constexpr float sureEnough = 97.0f;     // of the least sure character; below, a second reading
        constexpr int faintestStroke = 16;      // the least a pixel of a letter stands apart from its background
        constexpr int tallestGlyph = 3 * 48;    // enlarged pixels; UI text is far smaller
        constexpr int thickestStroke = 3 * 12;  // a part holding a solid square this wide is no letter
        constexpr int lineHeight = 36;          // height of a line as the recognizer reads it best
        constexpr size_t rememberedLines = 16;  // enough for every line of every region of a pass

        using Bytes = std::vector<std::uint8_t>;

        struct Rect
        {
            int x0, y0, x1, y1;     // inclusive
            int width() const  { return x1 - x0 + 1; }
            int height() const { return y1 - y0 + 1; }
        };

        struct Part
        {
            Rect box;
            int area = 0;
            bool edge = false;      // touches the edge of the rectangle searched
            bool light = false;     // brighter than its background
        };

        int medianOf (const std::array<int, 256>& histogram, int count)
        {
            int seen = 0;
            for (int v = 0; v < 256; ++v)
                if ((seen += histogram[(size_t) v]) * 2 >= count)
                    return v;
            return 255;
        }

        class InkFinder
        {
        public:
            InkFinder (const Bytes& l, int w, int h)
                : luma (l), width (w), height (h), label ((size_t) w * (size_t) h, 0),
                  ink ((size_t) w * (size_t) h, 0), strength ((size_t) w * (size_t) h, 0), reached ((size_t) w * (size_t) h, 0)
            {
            }

            // Finds the text's ink in the whole region, looking once more inside parts that are no
            // text. The holes of letters are no ink (the plate seen through an O).
            void run()
            {
                std::array<int, 256> histogram {};
                for (auto v : luma)
                    ++histogram[v];

                const auto parts = findParts ({ 0, 0, width - 1, height - 1 }, medianOf (histogram, (int) luma.size()));

                // Letters first: looking inside the other parts labels their pixels anew.
                for (const auto& part : parts)
                    if (kind[(size_t) part.first] != 0 && ! isHole (part.first, part.second))
                        growInk (part.first, part.second);

                // Only a solid part (plate, knob, button) can carry text of its own.
                for (const auto& part : parts)
                    if (kind[(size_t) part.first] == 0 && isBlock (part.first, part.second))
                        lookInside (part.first, part.second);

                for (size_t i = 0; i < ink.size(); ++i)
                    if (ink[i] == 0)
                        strength[i] = 0;
            }

            // How dark each pixel is drawn for the recognizer: 0 paper, 255 full ink.
            const Bytes& inkMask() const { return strength; }

        private:
            const Bytes& luma;
            const int width, height;
            std::vector<int> label;     // part of each pixel (0 none), for the last search only
            Bytes ink;                  // bit 1 dark ink, bit 2 light ink
            Bytes strength;             // how far from its background, 255 at the glyph's extreme
            std::vector<int> reached;   // the growth that last reached each pixel
            int growth = 0;
            int nextLabel = 0;
            std::vector<size_t> stack;

            std::vector<std::uint8_t> kind;     // of each label: 0 no letter, 1 dark letter, 2 light letter

            // A letter part ringed by letters of the other shade is a hole in them.
            bool isHole (int id, const Part& part) const
            {
                const std::uint8_t other = part.light ? 1 : 2;
                int marked = 0, letters = 0;

                const auto look = [&] (int x, int y)
                {
                    const int l = label[at (x, y)];
                    if (l == 0 || l == id)
                        return;
                    ++marked;
                    letters += kind[(size_t) l] == other ? 1 : 0;
                };

                const auto ring = grown (part.box, 2);
                for (int x = ring.x0; x <= ring.x1; ++x) { look (x, ring.y0); look (x, ring.y1); }
                for (int y = ring.y0 + 1; y < ring.y1; ++y) { look (ring.x0, y); look (ring.x1, y); }
                return marked > 0 && letters * 2 > marked;
            }

            size_t at (int x, int y) const { return (size_t) y * (size_t) width + (size_t) x; }

            bool isGlyph (int id, const Part& p) const
            {
                return ! p.edge && p.area >= 4 && p.box.height() <= tallestGlyph && ! isBlock (id, p);
            }

            // Whether the part holds a solid square wider than any letter's stroke.
            bool isBlock (int id, const Part& p) const
            {
                const int side = thickestStroke, w = p.box.width(), h = p.box.height();
                if (w < side || h < side)
                    return false;

                // Sums of the part's pixels over the rectangles from the box's top left.
                std::vector<int> sums ((size_t) (w + 1) * (size_t) (h + 1), 0);
                const auto sum = [&] (int x, int y) -> int& { return sums[(size_t) y * (size_t) (w + 1) + (size_t) x]; };

                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        sum (x + 1, y + 1) = sum (x, y + 1) + sum (x + 1, y) - sum (x, y)
                                           + (label[at (p.box.x0 + x, p.box.y0 + y)] == id ? 1 : 0);

                for (int y = side; y <= h; ++y)
                    for (int x = side; x <= w; ++x)
                        if (sum (x, y) - sum (x - side, y) - sum (x, y - side) + sum (x - side, y - side) == side * side)
                            return true;
                return false;
            }

            // The parts of a rectangle against one background shade, with their labels.
            std::vector<std::pair<int, Part>> findParts (Rect r, int background)
            {
                std::vector<std::pair<int, Part>> parts;
                const auto stands = [&] (size_t i) { return std::abs ((int) luma[i] - background) > partContrast; };
                const int first = nextLabel + 1;

                for (int y = r.y0; y <= r.y1; ++y)
                    for (int x = r.x0; x <= r.x1; ++x)
                    {
                        const size_t i = at (x, y);
                        if (! stands (i) || label[i] >= first)
                            continue;

                        const int id = ++nextLabel;
                        Part part { { x, y, x, y }, 0, false, luma[i] > background };
                        label[i] = id;
                        stack.assign (1, i);

                        while (! stack.empty())
                        {
                            const size_t j = stack.back();
                            stack.pop_back();
                            const int px = (int) (j % (size_t) width), py = (int) (j / (size_t) width);
                            ++part.area;
                            part.box = { std::min (part.box.x0, px), std::min (part.box.y0, py),
                                         std::max (part.box.x1, px), std::max (part.box.y1, py) };
                            part.edge = part.edge || px == r.x0 || py == r.y0 || px == r.x1 || py == r.y1;

                            const auto visit = [&] (int qx, int qy)
                            {
                                if (qx < r.x0 || qx > r.x1 || qy < r.y0 || qy > r.y1)
                                    return;
                                const size_t k = at (qx, qy);
                                if (label[k] < first && stands (k))
                                {
                                    label[k] = id;
                                    stack.push_back (k);
                                }
                            };
                            visit (px - 1, py); visit (px + 1, py); visit (px, py - 1); visit (px, py + 1);
                        }

                        parts.push_back ({ id, part });
                    }

                kind.resize ((size_t) nextLabel + 1, 0);
                for (const auto& p : parts)
                    kind[(size_t) p.first] = isGlyph (p.first, p.second) ? (p.second.light ? 2 : 1) : 0;
                return parts;
            }

            Rect grown (const Rect& r, int by) const
            {
                return { std::max (0, r.x0 - by), std::max (0, r.y0 - by),
                         std::min (width - 1, r.x1 + by), std::min (height - 1, r.y1 + by) };
            }

            // A part that is no text, looked at against its own shade: the letters on a plate.
            void lookInside (int id, const Part& part)
            {
                std::array<int, 256> histogram {};
                int count = 0;
                for (int y = part.box.y0; y <= part.box.y1; ++y)
                    for (int x = part.box.x0; x <= part.box.x1; ++x)
                        if (label[at (x, y)] == id)
                        {
                            ++histogram[luma[at (x, y)]];
                            ++count;
                        }

                for (const auto& inner : findParts (part.box, medianOf (histogram, count)))
                    if (kind[(size_t) inner.first] != 0 && ! isHole (inner.first, inner.second))
                        growInk (inner.first, inner.second);
            }

            // The part judged against the shade around it: its ink is what lies nearer the part's
            // extreme than that shade, reached from the part through its sides.
            void growInk (int id, const Part& part)
            {
                const auto around = grown (part.box, 3);
                std::array<int, 256> histogram {};
                int count = 0, extreme = part.light ? 0 : 255;

                for (int y = around.y0; y <= around.y1; ++y)
                    for (int x = around.x0; x <= around.x1; ++x)
                    {
                        const size_t i = at (x, y);
                        if (label[i] == id)
                            extreme = part.light ? std::max (extreme, (int) luma[i]) : std::min (extreme, (int) luma[i]);
                        else
                        {
                            ++histogram[luma[i]];
                            ++count;
                        }
                    }

                if (count == 0)
                    return;

                const int background = medianOf (histogram, count);
                if (std::abs (extreme - background) < minimumContrast || (extreme > background) != part.light)
                    return;

                // A thin stroke drawn smooth is fainter than the part's extreme, so the line
                // between ink and background lies near the background.
                const int step = std::max (faintestStroke, std::abs (extreme - background) / 4);
                const int threshold = part.light ? background + step : background - step;
                const int contrast = std::abs (extreme - background);
                const auto isInk = [&] (size_t i) { return part.light ? luma[i] > threshold : luma[i] < threshold; };

                // The faint strokes of a letter (the thin diagonal of a 7) may reach well beyond
                // the part that stood out, but never farther than a letter is high.
                const auto reach = grown (part.box, std::max (12, part.box.height()));
                const std::uint8_t bit = part.light ? 2 : 1;
                ++growth;
                const auto take = [&] (size_t i)
                {
                    reached[i] = growth;
                    ink[i] = (std::uint8_t) (ink[i] | bit);
                    strength[i] = std::max (strength[i], (std::uint8_t) std::min (255, 255 * std::abs (luma[i] - background) / contrast));
                    stack.push_back (i);
                };

                stack.clear();
                for (int y = part.box.y0; y <= part.box.y1; ++y)
                    for (int x = part.box.x0; x <= part.box.x1; ++x)
                        if (const size_t i = at (x, y); label[i] == id && isInk (i) && reached[i] != growth)
                            take (i);

                while (! stack.empty())
                {
                    const size_t j = stack.back();
                    stack.pop_back();
                    const int px = (int) (j % (size_t) width), py = (int) (j / (size_t) width);

                    const auto visit = [&] (int qx, int qy)
                    {
                        if (qx < reach.x0 || qx > reach.x1 || qy < reach.y0 || qy > reach.y1)
                            return;
                        const size_t k = at (qx, qy);
                        if (reached[k] != growth && isInk (k))
                            take (k);
                    };
                    visit (px - 1, py); visit (px + 1, py); visit (px, py - 1); visit (px, py + 1);
                }

            }
        };

        // Bands of rows holding ink, top to bottom. A thin band close to a taller one (the dots
        // of i and j, accents, a stray row of a letter) belongs to it.
        std::vector<Rect> findLines (const Bytes& ink, int width, int height)
        {
            std::vector<Rect> bands;
            for (int y = 0; y < height; ++y)
            {
                int x0 = width, x1 = -1;
                for (int x = 0; x < width; ++x)
                    if (ink[(size_t) y * (size_t) width + (size_t) x] != 0)
                    {
                        x0 = std::min (x0, x);
                        x1 = x;
                    }

                if (x1 < 0)
                    continue;

                if (! bands.empty() && bands.back().y1 == y - 1)
                    bands.back() = { std::min (bands.back().x0, x0), bands.back().y0, std::max (bands.back().x1, x1), y };
                else
                    bands.push_back ({ x0, y, x1, y });
            }

            std::vector<Rect> lines;
            for (const auto& band : bands)
            {
                if (! lines.empty())
                {
                    auto& last = lines.back();
                    const int gap = band.y0 - last.y1 - 1;
                    const int taller = std::max (last.height(), band.height());
                    const int shorter = std::min (last.height(), band.height());

                    if (gap * 4 <= taller && shorter * 2 <= taller)
                    {
                        last = { std::min (last.x0, band.x0), last.y0, std::max (last.x1, band.x1), band.y1 };
                        continue;
                    }
                }
                lines.push_back (band);
            }
            return lines;
        }

        // One line's ink, scaled to the working height with area averaging (so the letters keep
        // soft edges), black on white with a margin.
        struct LineImage
        {
            int width = 0, height = 0;
            Bytes grey;
        };

        LineImage lineImage (const Bytes& ink, int inkWidth, const Rect& line, int size)
        {
            const double scale = std::clamp ((double) size / line.height(), 0.2, 2.0);
            const int margin = size / 2;
            const int w = std::max (1, (int) std::lround (line.width() * scale));
            const int h = std::max (1, (int) std::lround (line.height() * scale));

            LineImage image;
            image.width = w + 2 * margin;
            image.height = h + 2 * margin;
            image.grey.assign ((size_t) image.width * (size_t) image.height, 255);

            for (int y = 0; y < h; ++y)
            {
                const double sy0 = line.y0 + y / scale, sy1 = line.y0 + (y + 1) / scale;

                for (int x = 0; x < w; ++x)
                {
                    const double sx0 = line.x0 + x / scale, sx1 = line.x0 + (x + 1) / scale;
                    double covered = 0, total = 0;

                    for (int sy = (int) sy0; sy < (int) std::ceil (sy1) && sy <= line.y1; ++sy)
                    {
                        const double fy = std::min (sy1, sy + 1.0) - std::max (sy0, (double) sy);
                        for (int sx = (int) sx0; sx < (int) std::ceil (sx1) && sx <= line.x1; ++sx)
                        {
                            const double f = fy * (std::min (sx1, sx + 1.0) - std::max (sx0, (double) sx));
                            total += f;
                            covered += f * ink[(size_t) sy * (size_t) inkWidth + (size_t) sx] / 255.0;
                        }
                    }

                    if (total > 0)
                        image.grey[(size_t) (y + margin) * (size_t) image.width + (size_t) (x + margin)]
                            = (std::uint8_t) std::lround (255.0 * (1.0 - covered / total));
                }
            }

            return image;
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

        // What one page mode made of a line image. Complete: every stretch of ink across the
        // line lies under a character the engine read, and no ink as wide as two digits was read
        // as one, so nothing drawn was left out (116 read as 16 would be another channel).
        struct LineReading
        {
            std::wstring text;
            bool complete = false;
            float leastSure = 0;    // the engine's confidence in its least sure character, 0-100
        };

        struct Stretch { int first, last, top, bottom; };

        std::vector<Stretch> inkStretches (const LineImage& image)
        {
            std::vector<Stretch> stretches;
            Stretch open { -1, -1, image.height, -1 };
            int mass = 0;
            const int least = std::max (4, lineHeight * lineHeight / 80);   // specks are no letters

            for (int x = 0; x <= image.width; ++x)
            {
                int column = 0;
                for (int y = 0; x < image.width && y < image.height; ++y)
                    if (image.grey[(size_t) y * (size_t) image.width + (size_t) x] < 128)
                    {
                        ++column;
                        open.top = std::min (open.top, y);
                        open.bottom = std::max (open.bottom, y);
                    }

                if (column > 0)
                {
                    open.first = open.first < 0 ? x : open.first;
                    open.last = x;
                    mass += column;
                }
                else if (open.first >= 0)
                {
                    if (mass >= least)
                        stretches.push_back (open);
                    open = { -1, -1, image.height, -1 };
                    mass = 0;
                }
            }
            return stretches;
        }

        // Reads one line image in one page mode; false when the recognition failed or was stopped.
        bool readLine (tesseract::TessBaseAPI& api, const LineImage& image, tesseract::PageSegMode mode, LineReading& reading)
        {
            api.SetPageSegMode (mode);
            api.SetImage (image.grey.data(), image.width, image.height, 1, image.width);
            api.SetSourceResolution (300);

            // A stop request of the reading thread ends the recognition early, so that stopping
            // the watcher never has to wait for (or kill) a long recognition.
            tesseract::ETEXT_DESC monitor;
            monitor.cancel = [] (void*, int) { return juce::Thread::currentThreadShouldExit(); };

            if (api.Recognize (&monitor) != 0 || juce::Thread::currentThreadShouldExit())
            {
                api.Clear();
                return false;
            }

            std::unique_ptr<char[]> utf8 (api.GetUTF8Text());
            reading.text = utf8 != nullptr ? tidyLine (utf8.get()) : std::wstring();

            struct Symbol { int left, right; bool digit; };
            reading.leastSure = 100.0f;
            std::vector<Symbol> symbols;
            if (std::unique_ptr<tesseract::ResultIterator> it (api.GetIterator()); it != nullptr && ! it->Empty (tesseract::RIL_SYMBOL))
                do
                {
                    int left = 0, top = 0, right = 0, bottom = 0;
                    if (! it->BoundingBox (tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
                        continue;
                    std::unique_ptr<char[]> symbol (it->GetUTF8Text (tesseract::RIL_SYMBOL));
                    reading.leastSure = std::min (reading.leastSure, it->Confidence (tesseract::RIL_SYMBOL));
                    symbols.push_back ({ left, right, symbol != nullptr && symbol[0] >= '0' && symbol[0] <= '9' });
                }
                while (it->Next (tesseract::RIL_SYMBOL));

            api.Clear();

            const auto stretches = inkStretches (image);
            // A number's digits stand apart (or touch, making fewer stretches): fewer digits than
            // stretches means one was left out.
            const bool number = ! reading.text.empty()
                                 && std::all_of (reading.text.begin(), reading.text.end(), [] (wchar_t c) { return c >= L'0' && c <= L'9'; });
            int tallest = 0, digitHigh = 0;
            for (const auto& stretch : stretches)
                tallest = std::max (tallest, stretch.bottom - stretch.top + 1);
            for (const auto& stretch : stretches)
                digitHigh += (stretch.bottom - stretch.top + 1) * 2 >= tallest ? 1 : 0;     // not a 1's flag or a speck
            reading.complete = ! reading.text.empty() && ! (number && (int) reading.text.size() < digitHigh);
            for (const auto& stretch : stretches)
            {
                int under = 0;
                bool read = false, digit = false;
                for (const auto& symbol : symbols)
                {
                    read = read || (symbol.left <= stretch.last + 1 && symbol.right + 1 >= stretch.first);
                    if (const int centre = (symbol.left + symbol.right) / 2; centre >= stretch.first && centre <= stretch.last)
                    {
                        ++under;
                        digit = symbol.digit;
                    }
                }

                // A digit is narrower than it is high; wider ink read as one digit is two of them
                // touching (11 read as 1).
                const bool swallowed = under == 1 && digit && stretch.last - stretch.first > stretch.bottom - stretch.top;
                reading.complete = reading.complete && read && ! swallowed;
            }
            return true;
        }
    }

    void forgetReadings (Ocr::Engine& engine)
    {
        engine.lines.clear();
    }

    void readBitmap (Ocr::Engine& engine, const std::vector<std::uint8_t>& bgra,
                     int width, int height, std::vector<std::wstring>& lines)
    {
        try
        {
            const size_t count = (size_t) width * (size_t) height;
            Bytes luma (count);
            for (size_t i = 0; i < count; ++i)
            {
                const auto* p = bgra.data() + i * 4;
                luma[i] = (std::uint8_t) ((299 * p[2] + 587 * p[1] + 114 * p[0]) / 1000);
            }

            InkFinder finder (luma, width, height);
            finder.run();
            const auto& ink = finder.inkMask();

            // Tesseract makes up text on an empty strip, so only lines with ink reach it. A line
            // is read as a line; a short one that gives nothing as a word, then as one character.
            // A reading that leaves ink unread or is unsure of a character is tried once more at
            // another size and the surer one kept; a line never read completely is left out
            // rather than reported wrong. A line drawn exactly as one read lately is answered
            // as it was then.
            for (const auto& line : findLines (ink, width, height))
            {
                // A lone upright bar (a meter, a fader's track, an l or a |) names no channel:
                // digits, even a 1, are wider.
                if (line.width() * 5 < line.height())
                    continue;

                LineReading best;
                const bool isShort = line.width() <= 4 * line.height();
                auto first = lineImage (ink, width, line, lineHeight);
                auto& memory = engine.lines;

                const auto known = std::find_if (memory.begin(), memory.end(), [&] (const Ocr::Engine::Line& l)
                                                 { return l.width == first.width && l.height == first.height && l.grey == first.grey; });
                if (known != memory.end())
                {
                    std::rotate (known, known + 1, memory.end());
                    if (memory.back().read)
                        lines.push_back (memory.back().text);
                    continue;
                }

                for (const int size : { lineHeight, lineHeight * 5 / 6 })
                {
                    const auto image = size == lineHeight ? first : lineImage (ink, width, line, size);
                    LineReading reading;

                    if (! readLine (engine.api, image, tesseract::PSM_SINGLE_LINE, reading))
                        return;

                    if (isShort && ! reading.complete)
                        for (auto mode : { tesseract::PSM_SINGLE_WORD, tesseract::PSM_SINGLE_CHAR })
                            if (! reading.complete && ! readLine (engine.api, image, mode, reading))
                                return;

                    if (reading.complete && (! best.complete || reading.leastSure > best.leastSure))
                        best = std::move (reading);

                    if (best.complete && best.leastSure >= sureEnough)
                        break;
                }

                if (memory.size() >= rememberedLines)
                    memory.erase (memory.begin());
                memory.push_back ({ first.width, first.height, std::move (first.grey), best.text, best.complete });

                if (best.complete)
                    lines.push_back (std::move (best.text));
            }
        }
        catch (...)
        {
            engine.api.Clear();
        }
    }
}
