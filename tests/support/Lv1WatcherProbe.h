#pragma once

#include "Lv1SelectionWatcher.h"

// Runs the watcher's passes one at a time on the calling thread, with the state one run of its
// thread would keep, so tests and benchmarks can place each pass exactly.
struct Lv1SelectionWatcherProbe
{
    explicit Lv1SelectionWatcherProbe (Lv1SelectionWatcher& w) : watcher (w)
    {
        state.ocr = lv1screen::createOcr();
        watcher.postingRun = watcher.currentRun.load();
    }

    // One pass; returns how long the thread would wait after it (ms).
    int pass() { return watcher.runPass (state); }

    // What a stop and a new start do to the run's own values; the engine is kept.
    void restart()
    {
        auto ocr = std::move (state.ocr);
        state = {};
        state.ocr = std::move (ocr);
        watcher.beginRun();
    }

    // Runs the hook on the watcher's thread in every pass, after its captures and before it
    // posts anything; set it while the thread is not running.
    static void afterCapture (Lv1SelectionWatcher& w, std::function<void()> hook)
    {
        w.afterCaptureForTests = std::move (hook);
    }

    // Makes the last look at the session file lie the given time back, instead of waiting.
    void lastSessionCheckAgo (juce::uint32 ms) { watcher.lastSessionCheck = juce::Time::getMillisecondCounter() - ms; }

    void setStatus (const juce::String& text, bool isError) { watcher.setStatus (text, isError); }

    // The custom names the owner handed over last, as the next pass will use them.
    std::vector<Lv1SelectionWatcher::Candidate> customNames() const
    {
        const juce::ScopedLock sl (watcher.lock);
        return watcher.customNames;
    }

    static juce::uint64 frameHash (const lv1screen::Frame& frame) { return Lv1SelectionWatcher::frameHash (frame); }

    Lv1SelectionWatcher& watcher;
    Lv1SelectionWatcher::RunState state;
};
