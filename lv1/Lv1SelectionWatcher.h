#pragma once

#include "Lv1Screen.h"
#include "TextRecognition.h"

#include <juce_core/juce_core.h>

#include <vector>

// Follows the channel selected in LV1. The static functions below (name matching and the
// reading of one frame) keep no state and may be called from any thread.
class Lv1SelectionWatcher
{
public:
    // One channel name that read text is matched against.
    struct Candidate
    {
        int channel = 0;
        juce::String name;
    };

    // The result of one reading: channel 0 with a message for the user when nothing was found.
    struct Detection
    {
        int channel = 0;
        juce::String method;    // how it was found (Spanish only); empty on failure
        juce::String text;      // the recognized line it came from, as read; empty on failure
        juce::String message;   // empty on success
    };

    //==============================================================================
    // Name matching.

    // The text in capitals with everything but A-Z and 0-9 dropped.
    static juce::String normaliseName (const juce::String& text);

    // Levenshtein distance over code points.
    static int editDistance (const juce::String& a, const juce::String& b);

    // The channel the text names, or 0: 2-4 normalised characters must match exactly, longer
    // texts may be one edit away; a tie between two channels names none.
    static int matchName (const juce::String& text, const std::vector<Candidate>& names);

    //==============================================================================
    // Detection of the selected channel in one frame.

    // Reads the Channel view line, then the channel box, then the highlighted column, and stops
    // at the first that names a channel. Clears reading and writes into it what was read and
    // decided. Runs on the thread that made ocr; reads the language flag.
    static Detection detectChannel (const lv1screen::Frame& frame, lv1screen::Ocr& ocr,
                                    const std::vector<Candidate>& names, juce::String& reading);

    // LV1's channel box at the top left of the content.
    static lv1screen::Box channelBoxArea (const lv1screen::Frame& frame);

    // The number of a "Channel N: ..." line (1-128), or 0.
    static int parseChannelLine (const juce::String& line);

    // The number at a column's foot (1 to 3 digits, at most 128), or 0.
    static int parseColumnNumber (const juce::String& line);

    // The failure for the user: a covered channel box first, then a box text that named no
    // channel, else the given message. Reads the language flag.
    static Detection explainFailure (bool boxCovered, const juce::String& boxText,
                                     const std::vector<Candidate>& names, const juce::String& message);
};
