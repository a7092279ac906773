/*
 * Finds which channel a piece of recognized text names. matchName normalises the text and each
 * candidate, measures their edit distance and accepts the nearest channel only if it is close
 * enough and unrivalled.
 */
#include "Lv1SelectionWatcher.h"

juce::String Lv1SelectionWatcher::normaliseName (const juce::String& text)
{
    // Accented letters are dropped, not replaced: "Niño 2" becomes "NIO2".
    return text.toUpperCase().retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

int Lv1SelectionWatcher::editDistance (const juce::String& a, const juce::String& b)
{
    std::vector<juce::juce_wchar> left, right;
    for (auto p = a.getCharPointer(); ! p.isEmpty();)
        left.push_back (p.getAndAdvance());
    for (auto p = b.getCharPointer(); ! p.isEmpty();)
        right.push_back (p.getAndAdvance());

    const size_t m = right.size();
    // Two rows of the distance table are enough, as each cell needs only its left, upper and
    // upper-left neighbours.
    std::vector<int> previous (m + 1), current (m + 1);

    for (size_t k = 0; k <= m; ++k)
        previous[k] = (int) k;

    for (size_t i = 1; i <= left.size(); ++i)
    {
        current[0] = (int) i;

        for (size_t j = 1; j <= m; ++j)
        {
            const int cost = left[i - 1] == right[j - 1] ? 0 : 1;
            current[j] = std::min ({ previous[j - 1] + cost, current[j - 1] + 1, previous[j] + 1 });
        }

        std::swap (previous, current);
    }

    // The swap leaves the finished row in previous; with a empty, this is still the starting row
    // and gives b's length.
    return previous[m];
}

int Lv1SelectionWatcher::matchName (const juce::String& text, const std::vector<Candidate>& names)
{
    const auto wanted = normaliseName (text);
    if (wanted.length() < 2)
        return 0;

    int best = 1000, bestChannel = 0;
    bool tie = false;

    for (const auto& candidate : names)
    {
        const auto name = normaliseName (candidate.name);
        if (name.isEmpty())
            continue;

        const int d = editDistance (wanted, name);

        if (d < best)
        {
            best = d;
            bestChannel = candidate.channel;
            // A nearer name cancels an earlier tie: distances 1, 1, 0 choose the third.
            tie = false;
        }
        else if (d == best && candidate.channel != bestChannel)
        {
            tie = true;
        }
    }

    // "VOX1" against "VOX2" is one edit away and fails at four characters; "VOCAI" still matches
    // "VOCAL".
    const int limit = wanted.length() >= 5 ? 1 : 0;
    return (tie || best > limit) ? 0 : bestChannel;
}
