// The watcher's thread and its owner: once stop returns, nothing that run posted is delivered.
// Runs on every platform, with text recognition or without it (as under Wine).
#include <gtest/gtest.h>

#include "Lv1SelectionWatcher.h"
#include "support/Lv1WatcherProbe.h"
#include "support/MessagePump.h"
#include "support/WindowsEnv.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
    // Runs the message loop until everything posted before the call has been delivered.
    bool deliverPosted()
    {
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
        return testsupport::pumpUntil ([&] { return delivered->load(); }, 5000);
    }
}

TEST (WatcherRunTests, NothingAStoppedRunPostedReachesTheOwner)
{
    Lv1SelectionWatcher watcher;
    int detections = 0;
    std::vector<juce::String> statuses;
    watcher.onDetection = [&] (const Lv1SelectionWatcher::Detection&) { ++detections; };
    watcher.onStatus = [&] (const juce::String& text, bool) { statuses.push_back (text); };

    // With text recognition the first pass is held after its captures until the stop has been
    // asked for, and then posts its status; without it the thread posts its one status and ends
    // before any pass. Either way the run has posted when stop is called, and nothing has been
    // delivered yet, since the message loop does not run until then.
    juce::WaitableEvent held;
    Lv1SelectionWatcherProbe::afterCapture (watcher, [&]
    {
        held.signal();
        while (! watcher.threadShouldExit())
            juce::Thread::sleep (1);
    });

    watcher.start();
    while (watcher.isThreadRunning() && ! held.wait (1)) {}
    watcher.stop();
    EXPECT_FALSE (watcher.isThreadRunning());

    ASSERT_TRUE (deliverPosted());
    EXPECT_TRUE (statuses.empty()) << statuses.front();
    EXPECT_EQ (detections, 0);
}

// A stop that comes before the new thread has begun its run: the run still belongs to the start
// that asked for it, so its one status (text recognition missing) is dropped like any other.
TEST (WatcherRunTests, AStopBeforeTheThreadHasBegunDropsWhatItsRunPosts)
{
    // An empty data folder leaves Tesseract without an engine; Wine has none anyway.
    const auto empty = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getNonexistentChildFile ("no-tessdata", "");
    ASSERT_TRUE (empty.createDirectory());
    const char* previous = std::getenv ("TESSDATA_PREFIX");
    const std::string saved = previous != nullptr ? previous : "";
    setenv ("TESSDATA_PREFIX", empty.getFullPathName().toRawUTF8(), 1);

    // Each watcher is kept until the end, so that what its run posted is looked at on delivery.
    std::vector<std::unique_ptr<Lv1SelectionWatcher>> watchers;
    std::vector<juce::String> statuses;

    for (int i = 0; i < 50; ++i)
    {
        auto& watcher = *watchers.emplace_back (std::make_unique<Lv1SelectionWatcher>());
        watcher.onStatus = [&] (const juce::String& text, bool) { statuses.push_back (text); };
        watcher.start();
        watcher.stop();
        EXPECT_FALSE (watcher.isThreadRunning());
    }

    const bool delivered = deliverPosted();
    if (previous != nullptr)
        setenv ("TESSDATA_PREFIX", saved.c_str(), 1);
    else
        unsetenv ("TESSDATA_PREFIX");
    empty.deleteRecursively();

    ASSERT_TRUE (delivered);
    EXPECT_TRUE (statuses.empty()) << statuses.size() << " delivered, the first: " << statuses.front();
}
