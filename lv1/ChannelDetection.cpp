/*
 * Works out which LV1 channel is selected from one captured frame, by reading text in three
 * places. detectChannel tries the Channel view line at the bottom left, then the box at the top
 * left, then the highlighted column, and stops at the first number or name that fits. Cheap misses
 * fall through to the next place, while the texts seen pile up in the caller's reading string.
 * When nothing fits, explainFailure turns what the box showed into a message for the user. The
 * parsers return 0 for "no channel", so callers test for a value above 0.
 */
#include "Lv1SelectionWatcher.h"
#include "HighlightedColumn.h"

#include "Language.h"

#include <algorithm>

namespace
{
    // Cuts the fraction off, so areas computed from proportions round down to whole pixels.
    int t (double v) { return (int) v; }

    // Decimal value of a text of digits, held at 1000 so that long texts cannot overflow.
    int digitsValue (const juce::String& digits)
    {
        // Expects digits alone; both callers check that first. "1289" goes 1, 12, 128, then 1000,
        // which the callers' limit of 128 turns away.
        int value = 0;
        for (auto p = digits.getCharPointer(); ! p.isEmpty();)
            value = std::min (1000, value * 10 + (int) (p.getAndAdvance() - '0'));
        return value;
    }

    juce::String quoted (const char* prefix, const juce::String& line)
    {
        return juce::String (prefix) + "'" + line + "'\n";
    }

    using Lines = std::vector<juce::String>;

    // Keeps the order in which the lines were recognised. This matters because detectChannel
    // returns on the first line that fits.
    Lines readArea (lv1screen::Ocr& ocr, const lv1screen::Frame& frame, lv1screen::Box area)
    {
        Lines lines;
        for (const auto& line : lv1screen::recogniseLines (ocr, frame, area))
            lines.push_back (juce::String (line.c_str()));
        return lines;
    }

    // The message stays empty on success; explainFailure is what fills it. The method names are
    // written without accents because juce::String expects plain ASCII in a const char*.
    Lv1SelectionWatcher::Detection found (int channel, const char* method, const juce::String& text)
    {
        return { channel, juce::String (method), text, {} };
    }

    // Shown when there is no single highlighted column and the box gave no usable text either.
    juce::String cannotFindMessage()
    {
        return tr ("No encuentro el canal seleccionado en LV1 (deja visible la casilla de arriba a la izquierda).",
                   "I cannot find the selected channel in LV1 (keep the top-left box visible).");
    }

    // Used when both the foot and the name area of the column are hidden; if the foot was visible,
    // couldNotReadMessage is used instead.
    juce::String columnCoveredMessage()
    {
        return tr ("La columna del canal seleccionado está tapada por otra ventana.",
                   "The selected channel column is covered by another window.");
    }

    juce::String couldNotReadMessage()
    {
        return tr ("No pude leer el canal en la columna seleccionada.",
                   "I could not read the channel in the selected column.");
    }
}

// The height is the smaller of 7% of the content height and 3.6% of the width, so a tall window
// does not stretch the box. At 1920 x 1080 with no offset this gives 192 x 69, since 69 is below
// 75.
lv1screen::Box Lv1SelectionWatcher::channelBoxArea (const lv1screen::Frame& frame)
{
    const int W = frame.width;
    const int top = frame.contentTop;
    const int H = frame.height - top;
    return { 0, top, t (0.1 * W), std::min (t (0.07 * H), t (0.036 * W)) };
}

// Skips the seven letters of "Channel", which detectChannel has already checked. In "Channel 12:
// Vox" the colon is at 10, so characters 7 to 9 give "12". A number outside 1 to 128 gives 0, and
// the caller then tries the name.
int Lv1SelectionWatcher::parseChannelLine (const juce::String& line)
{
    const auto trimmed = line.trim();
    const int colon = trimmed.indexOfChar (':');
    if (colon < 0)
        return 0;

    const auto number = trimmed.substring (7, colon).trim();
    if (number.isEmpty() || ! number.containsOnly ("0123456789"))
        return 0;

    const int n = digitsValue (number);
    return n >= 1 && n <= 128 ? n : 0;
}

// The whole line must be one to three digits, so a number mixed with other text is refused. "0"
// also gives 0, which means no channel.
int Lv1SelectionWatcher::parseColumnNumber (const juce::String& line)
{
    const auto trimmed = line.trim();
    if (trimmed.length() < 1 || trimmed.length() > 3 || ! trimmed.containsOnly ("0123456789"))
        return 0;

    const int n = digitsValue (trimmed);
    return n <= 128 ? n : 0;
}

// The causes are tested in order of precedence: a covered box comes first, then a box without
// text, where the caller's message about the column is used. After that, a missing name list is
// told apart from a name that matches nothing.
Lv1SelectionWatcher::Detection Lv1SelectionWatcher::explainFailure (bool boxCovered, const juce::String& boxText,
                                                                    const std::vector<Candidate>& names,
                                                                    const juce::String& message)
{
    Detection failure;

    if (boxCovered)
        failure.message = tr ("La casilla del canal (arriba a la izquierda de LV1) está tapada por otra ventana.",
                              "The channel box (top-left of LV1) is covered by another window.");
    else if (boxText.isEmpty())
        failure.message = message;
    else if (names.empty())
        failure.message = useEnglish.load() == 1
            ? "I read '" + boxText + "' but I have no channel names: open a session in LV1 or set custom names."
            : "Leo '" + boxText + juce::String::fromUTF8 ("' pero no tengo la lista de nombres: abre una sesión en LV1 o pon nombres propios.");
    else
        failure.message = useEnglish.load() == 1
            ? "I read '" + boxText + "' but it does not match any channel name."
            : "Leo '" + boxText + juce::String::fromUTF8 ("' pero no coincide con ningún nombre de canal.");

    return failure;
}

Lv1SelectionWatcher::Detection Lv1SelectionWatcher::detectChannel (const lv1screen::Frame& frame, lv1screen::Ocr& ocr,
                                                                   const std::vector<Candidate>& names,
                                                                   juce::String& reading)
{
    reading.clear();

    const int W = frame.width;
    const int top = frame.contentTop;
    const int H = frame.height - top;

    // Area C: the Channel view line at the bottom left.
    const lv1screen::Box areaC { 0, top + t (0.93 * H), t (0.16 * W), H - t (0.93 * H) };

    if (lv1screen::isAreaVisible (frame, areaC))
    {
        for (const auto& line : readArea (ocr, frame, areaC))
        {
            if (! line.trim().startsWithIgnoreCase ("Channel"))
                continue;

            reading << quoted ("C: ", line);

            // The number goes first because it needs no name list and cannot be confused by two
            // channels with the same name.
            if (const int n = parseChannelLine (line); n > 0)
                return found (n, "vista Channel", line);

            // Reached when the number was misread: "Channel l2: Kick" has a letter in it, so the
            // text after the colon is tried as a name.
            const auto name = line.containsChar (':') ? line.fromFirstOccurrenceOf (":", false, false)
                                                      : line.trim().substring (7);

            if (const int channel = matchName (name, names); channel > 0)
                return found (channel, "nombre en la vista Channel", line);
        }
    }

    // Area A: the channel box at the top left.
    bool boxCovered = false;
    juce::String boxText;
    const auto areaA = channelBoxArea (frame);

    if (! lv1screen::isAreaVisible (frame, areaA))
    {
        boxCovered = true;
        reading << "A: la casilla esta tapada por otra ventana\n";
    }
    else
    {
        for (const auto& line : readArea (ocr, frame, areaA))
        {
            reading << quoted ("A: ", line);

            if (const int channel = matchName (line, names); channel > 0)
                return found (channel, "nombre en la barra superior", line);

            // Remembers the first line with at least two characters left after normalising, for
            // explainFailure; shorter scraps would make a misleading message.
            if (boxText.isEmpty() && normaliseName (line).length() >= 2)
                boxText = line.trim();
        }
    }

    // Area B: the highlighted column, its number at the foot, else its name.
    lv1screen::Box column;

    if (W < 200 || H < 150 || ! lv1screen::findHighlightedColumn (frame, column))
    {
        reading << "B: no hay una columna resaltada clara\n";
        return explainFailure (boxCovered, boxText, names, cannotFindMessage());
    }

    // Widens the column by two pixels on each side so that edge letters are not cut. At x = 0 the
    // spare pixels all go to the right, where the search limit of 89% of the width leaves room.
    const int X = std::max (0, column.x - 2);
    const int CW = column.width + 4;
    reading << "B: columna x=" << X << " ancho=" << CW << "\n";

    const lv1screen::Box foot { X, column.y + t (0.9 * column.height), CW, column.height - t (0.9 * column.height) };
    // Kept for later: if the name area is hidden but the foot was read, the failure is reported as
    // unreadable, not as covered.
    const bool footVisible = lv1screen::isAreaVisible (frame, foot);

    if (footVisible)
    {
        for (const auto& line : readArea (ocr, frame, foot))
        {
            reading << quoted ("B pie: ", line);

            if (const int n = parseColumnNumber (line); n > 0)
                return found (n, "numero al pie de la columna", line);
        }
    }

    // Runs from 12% to about 90% of the height, stopping where the foot begins. For a height of
    // 1080 it covers rows 129 to 970, and the foot starts at 972.
    const lv1screen::Box nameArea { X, column.y + t (0.12 * column.height), CW, t (0.78 * column.height) };

    if (! lv1screen::isAreaVisible (frame, nameArea))
    {
        if (footVisible)
            return explainFailure (boxCovered, boxText, names, couldNotReadMessage());

        reading << "B: la columna esta tapada por otra ventana\n";
        return explainFailure (boxCovered, boxText, names, columnCoveredMessage());
    }

    for (const auto& line : readArea (ocr, frame, nameArea))
    {
        reading << quoted ("B: ", line);

        if (const int channel = matchName (line, names); channel > 0)
            return found (channel, "nombre en la columna", line);
    }

    return explainFailure (boxCovered, boxText, names, couldNotReadMessage());
}
