#pragma once

#include "Lv1Screen.h"
#include "TextRecognition.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// Follows the channel selected in LV1. The static functions below (name matching and the
// reading of one frame) keep no state and may be called from any thread.
class Lv1SelectionWatcher : public juce::Thread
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
    // The watcher thread: about four times a second it captures LV1's second screen and main
    // window, reads the selection when a frame changed, follows the session's names, and posts
    // what it found to the message thread.

    // Message thread.
    Lv1SelectionWatcher();
    ~Lv1SelectionWatcher() override;

    // Set by the owner before the first start; always called on the message thread.
    std::function<void (const Detection&)> onDetection;
    std::function<void (const juce::String& text, bool isError)> onStatus;
    std::function<void (const std::vector<Candidate>&)> onSessionNames;

    // Message thread. stop waits up to 3000 ms for the pass under way to end; once it returns,
    // no detection or status of that run reaches the owner, even one posted while it waited.
    void start();
    void stop();
    void setCustomNames (std::vector<Candidate> names);
    juce::String getLastReading() const;

    // Writes the frame kept last as a PNG; false when there is none or it could not be written.
    // Message thread.
    bool saveLatestFrame (const juce::File& file);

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

    // Whether the last pass captured an LV1 window; read from any thread.
    std::atomic<bool> lv1Visible { false };

    //==============================================================================
    // The two command-line diagnostics. Each makes its reading on one thread of its own, which
    // it joins at once, and returns the report (Spanish only). Main thread, before the message
    // loop runs.

    // What the image test's thread gets; everything belongs to the caller.
    struct ImageTestJob
    {
        juce::String* report = nullptr;
        const lv1screen::Frame* frame = nullptr;
        const std::vector<Candidate>* names = nullptr;
    };

    // What the live test's thread gets; everything belongs to the caller.
    struct LiveTestJob
    {
        juce::String* report = nullptr;
        const juce::File* pngFile = nullptr;
        const std::vector<Candidate>* names = nullptr;
    };

    // Reads the selected channel from a saved picture of LV1 against the given names.
    static juce::String runImageTest (const juce::File& image, const std::vector<Candidate>& names);

    // Captures LV1 as the watcher does, saves the capture as a PNG file (unless pngFile is the
    // empty File) and reads the selected channel with the open session's names added to names.
    static juce::String runLiveTest (const juce::File& pngFile, const std::vector<Candidate>& names);

    // The bodies of the two diagnostic threads.
    static void imageTestThread (ImageTestJob* job);
    static void liveTestThread (LiveTestJob* job);

private:
    friend struct Lv1SelectionWatcherProbe;

    // What the thread keeps for one screen between passes.
    struct ScreenState
    {
        int secondScreen = 0;
        juce::uint64 lastFrameHash = 0;
        Detection detection;
        juce::String reading;
    };

    // The values of one run of the thread: a stop and a start begin afresh.
    struct RunState
    {
        std::unique_ptr<lv1screen::Ocr> ocr;
        ScreenState screens[2] { { 1, 0, {}, {} }, { 0, 0, {}, {} } };
        int previousChannel = 0;
        int reportedChannel = 0;

        // Frames whose pixel buffers are used again, so a pass copies into memory it already
        // has instead of asking the system for megabytes of fresh pages every time.
        std::vector<std::shared_ptr<lv1screen::Frame>> spareFrames;
    };

    // Watcher thread: a frame nobody else holds, its buffer kept from an earlier pass.
    static std::shared_ptr<lv1screen::Frame> takeFrame (RunState& state);

    void run() override;

    // Message thread, while no thread runs: gives the next run its number and no status yet.
    void beginRun();

    // Watcher thread: one pass; returns how long to wait before the next (ms).
    int runPass (RunState& state);
    void checkSession();
    void setStatus (const juce::String& text, bool isError);

    // Watcher thread: post to the message thread, where nothing runs once alive is false, nor,
    // for a detection or a status, once the run that posted it was stopped.
    void deliverDetection (const Detection& detection);
    void deliverSessionNames (const std::vector<Candidate>& names);
    void deliverStatus (const juce::String& text, bool isError);

    // Any thread: a hash of every second row and column, bytes B, G and R.
    static juce::uint64 frameHash (const lv1screen::Frame& frame);

    // Watcher thread only.
    std::vector<Candidate> sessionNames;
    juce::uint64 sessionStamp = 0;
    juce::uint32 lastSessionCheck = 0;

    juce::CriticalSection lock;                      // guards the three below
    std::vector<Candidate> customNames;
    std::shared_ptr<lv1screen::Frame> latestFrame;
    juce::String lastReading;

    juce::String status;                             // the run's thread; cleared by beginRun

    // The run whose detections and statuses are delivered: start and stop each begin a new one.
    // Written on the message thread; beginRun gives the run its number before its thread begins.
    std::atomic<juce::uint32> currentRun { 0 };
    juce::uint32 postingRun = 0;                     // written by beginRun while no thread runs

    // For the tests (Lv1SelectionWatcherProbe), set while the thread is not running: called on
    // the watcher thread once a pass has captured and read its screens, before it posts.
    std::function<void()> afterCaptureForTests;

    std::shared_ptr<std::atomic<bool>> alive;
};
