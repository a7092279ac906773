// The channel strip's three timings, in the real Tembra window on an X server of the benchmark's
// own (the window harness), against emulated consoles on loopback:
//   Lv1SelectionToStrip  a channel shown in a rendered LV1 window -> the strip shows that
//                        channel's gain, phantom and polarity from the console (p50 and p95);
//   KnobToDatagram       a knob change -> its datagram at the emulator (p50, p99);
//   Drag1000PerSecond    1000 knob changes posted at 1 kHz, as a fast drag delivers them: every
//                        one sent, in order, the console's final value the last one, and how far
//                        the message thread fell behind.
// Run with OMP_THREAD_LIMIT=1 (set here when missing).
#include "support/Lv1FrameRenderer.h"
#include "support/Lv1TestWindow.h"
#include "support/WindowHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <thread>

using testsupport::ConsoleEmulator;
using testsupport::WindowHarness;

namespace
{
    // One clock for all stamps, so a time taken on the producer thread can be subtracted from one
    // taken on the message thread.
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    // Nearest-rank percentile: the result is a value that was measured, not a mean of two. With 24
    // values, p 95 gives index ceil (22.8) - 1 = 22, the second largest, and p 100 gives 23, the
    // largest.
    double percentile (std::vector<double> v, double p)
    {
        if (v.empty())
            return 0;
        std::sort (v.begin(), v.end());
        const auto at = (size_t) std::min ((double) v.size() - 1, std::ceil (p / 100.0 * (double) v.size()) - 1);
        return v[at];
    }

    juce::Image lv1Showing (int channel)
    {
        testsupport::Lv1Look look;
        look.width = 1280;
        look.height = 800;
        look.textScale = 1.6f;
        look.channelViewLine = "Channel " + juce::String (channel) + ": Kick";
        return testsupport::renderLv1Image (look);
    }

    // Counts the gain sets that reached the emulator and keeps them in order.
    std::vector<float> gainSets (const ConsoleEmulator& console, const juce::String& address)
    {
        std::vector<float> values;
        for (const auto& d : console.receivedAt (console.port()))
        {
            if (d.oscAddress != address || d.bytes.getSize() < 8)
                continue;
            // An OSC float is big-endian and here ends the datagram: 3f 80 00 00 becomes
            // 0x3f800000, which is 1.0f. The length check above keeps this read inside the bytes.
            const auto* b = static_cast<const unsigned char*> (d.bytes.getData()) + d.bytes.getSize() - 4;
            const juce::uint32 raw = ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | b[3];
            float f;
            std::memcpy (&f, &raw, 4);
            values.push_back (f);
        }
        return values;
    }

    // Shows one channel after another in the LV1 window and times each change through hooks placed
    // round the window's own callbacks: the detection hook marks when the reading arrives, the
    // answer hooks when the strip is complete. The start waits until channel 1 has been read, so
    // the first target is already a change.
    void Lv1SelectionToStrip (benchmark::State& state)
    {
        WindowHarness h;
        auto& x32 = h.addConsole (1);
        h.writeSettings ("console.txt", WindowHarness::consoleFile (x32.address(), true));
        h.writeSettings ("lv1_screen.txt", "1");
        testsupport::Lv1TestWindow lv1 ("eMotion LV1 Mixer", lv1Showing (1), 0, 0);
        h.createWindow();
        auto p = h.probe();
        if (! h.waitUntil ([&] { return p.console (0).responding && p.lv1SelectedChannel() == 1; }, 20000))
        {
            state.SkipWithError ("no console or no LV1 reading");
            return;
        }

        // The moment the strip has taken all three answers for the channel it selects.
        auto& link = p.console (0);
        int target = 0, answers = 0;
        double shownAt = 0;
        // Called after the original callback, so the strip has already taken the answer. Answers
        // for an earlier channel are not counted, and a fourth answer leaves shownAt as it is.
        auto stamp = [&] (int channel) { if (channel == target && p.selectedChannel() == target && ++answers == 3) shownAt = nowMs(); };
        auto gain = link.onGainChanged;
        auto invert = link.onInvertChanged;
        auto phantom = link.onPhantomChanged;
        link.onGainChanged = [&, gain] (int n, float g) { gain (n, g); stamp (n); };
        link.onInvertChanged = [&, invert] (int n, bool on) { invert (n, on); stamp (n); };
        link.onPhantomChanged = [&, phantom] (int n, bool on) { phantom (n, on); stamp (n); };

        // The part after the watcher: its detection reaching the message thread -> the strip.
        double detectedAt = 0;
        auto detection = p.lv1Watcher().onDetection;
        p.lv1Watcher().onDetection = [&, detection] (const Lv1SelectionWatcher::Detection& d)
        {
            // Stamped before the detection is passed on, so the work its handler does counts in
            // strip_p95_ms.
            if (d.channel == target)
                detectedAt = nowMs();
            detection (d);
        };
        std::vector<double> afterDetection;

        // No channel occurs twice and 1 is absent, so each of the 24 iterations shows a channel
        // not shown before and brings a real change.
        const int channels[] = { 5, 12, 3, 20, 7, 28, 14, 2, 31, 9, 17, 24, 6, 30, 11, 19, 4, 26, 13, 22, 8, 32, 15, 27 };
        std::vector<double> latencies;
        size_t next = 0;

        for (auto _ : state)
        {
            target = channels[next++ % std::size (channels)];
            answers = 0;
            shownAt = 0;
            detectedAt = 0;
            const double t0 = nowMs();
            lv1.show (lv1Showing (target));
            if (! h.waitUntil ([&] { return shownAt > 0; }, 5000))
            {
                state.SkipWithError (("channel " + juce::String (target) + " never reached the strip").toRawUTF8());
                break;
            }
            latencies.push_back (shownAt - t0);
            afterDetection.push_back (shownAt - detectedAt);
            state.SetIterationTime ((shownAt - t0) / 1000.0);
            // Waits 50 to 249 ms, outside the counted time: next is already 1 after the first
            // change, which gives 87 ms.
            h.pump (50 + (int) (next * 37 % 200));   // changes land anywhere in the watcher's cycle
        }

        // The hooks refer to locals of this function, which are destroyed before h, so none may
        // stay in the window.
        link.onGainChanged = gain;
        link.onInvertChanged = invert;
        link.onPhantomChanged = phantom;
        p.lv1Watcher().onDetection = detection;
        state.counters["strip_p95_ms"] = percentile (afterDetection, 95);
        state.counters["p50_ms"] = percentile (latencies, 50);
        state.counters["p95_ms"] = percentile (latencies, 95);
        state.counters["max_ms"] = percentile (latencies, 100);
        state.counters["changes"] = (double) latencies.size();
    }

    // Moves the slider on the message thread and waits until the emulator has counted a datagram
    // for that gain before the next change.
    void KnobToDatagram (benchmark::State& state)
    {
        WindowHarness h;
        auto& x32 = h.addConsole (2);
        h.writeSettings ("console.txt", WindowHarness::consoleFile (x32.address(), true));
        h.createWindow();
        auto p = h.probe();
        if (! h.waitUntil ([&] { return p.console (0).responding; }, 5000))
        {
            state.SkipWithError ("no console");
            return;
        }
        h.pump (500);

        std::vector<double> latencies;
        int step = 1;
        for (auto _ : state)
        {
            x32.clearReceived();
            // Runs 0.002, 0.003 and so on up to 1.0, then 0.001 and round again: each value
            // differs from the one before, without which the slider would send no notification.
            const double value = (double) (step++ % 1000 + 1) / 1000.0;
            const double t0 = nowMs();
            p.gainSlider().setValue (value, juce::sendNotificationSync);
            // Spinning keeps a sleep's wake-up delay out of a figure in microseconds; the message
            // loop does not run meanwhile. A datagram that does not come within a second is
            // recorded as a latency of about 1000 ms, not as an error.
            while (x32.countReceived ("/headamp/000/gain", x32.port()) == 0 && nowMs() - t0 < 1000)
                ;
            const double t = nowMs() - t0;
            latencies.push_back (t);
            state.SetIterationTime (t / 1000.0);
        }
        state.counters["p50_ms"] = percentile (latencies, 50);
        state.counters["p99_ms"] = percentile (latencies, 99);
        state.counters["max_ms"] = percentile (latencies, 100);
    }

    void Drag1000PerSecond (benchmark::State& state)
    {
        WindowHarness h;
        auto& x32 = h.addConsole (3);
        h.writeSettings ("console.txt", WindowHarness::consoleFile (x32.address(), true));
        h.createWindow();
        auto p = h.probe();
        if (! h.waitUntil ([&] { return p.console (0).responding; }, 5000))
        {
            state.SkipWithError ("no console");
            return;
        }
        h.pump (500);

        double worstLag = 0, allInOrder = 1, lastIsFinal = 1;
        for (auto _ : state)
        {
            // Back to 0 without a notification, so that the first event, 0.001, is a change and
            // the reset itself adds no datagram to the count.
            p.gainSlider().setValue (0.0, juce::dontSendNotification);
            x32.clearReceived();

            // A drag's events reach the message thread through its queue, one a millisecond.
            constexpr int count = 1000;
            // -1 marks an event not yet handled. Events run in the order posted, so a last entry
            // of 0 or more means that all have run.
            std::vector<double> lags (count, -1.0);
            std::atomic<int> posted { 0 };
            auto* slider = &p.gainSlider();
            const double start = nowMs() + 20;
            std::thread producer ([&]
            {
                for (int i = 0; i < count; ++i)
                {
                    // Due times count from start, not from the event before, so one late post does
                    // not push back the rest.
                    const double due = start + i;
                    while (nowMs() < due)
                        std::this_thread::yield();
                    juce::MessageManager::callAsync ([&lags, slider, i, due]
                    {
                        lags[(size_t) i] = nowMs() - due;
                        slider->setValue ((double) (i + 1) / 1000.0, juce::sendNotificationSync);
                    });
                    ++posted;
                }
            });

            const double t0 = nowMs();
            // This thread is the message thread, so the wait must run its loop while the producer
            // posts. Joining first would hold every event back until the last was posted, and that
            // would show up as lag.
            h.waitUntil ([&] { return posted.load() == count && lags.back() >= 0; }, 5000);
            producer.join();
            h.waitUntil ([&] { return gainSets (x32, "/headamp/000/gain").size() >= (size_t) count; }, 3000);
            state.SetIterationTime ((nowMs() - t0) / 1000.0);

            const auto sent = gainSets (x32, "/headamp/000/gain");
            // The floats are compared exactly: event 1 must arrive as the float nearest 0.001 and
            // event 1000 as 1.0. A lost, extra or swapped datagram clears the flag.
            bool inOrder = sent.size() == (size_t) count;
            for (size_t i = 0; inOrder && i < sent.size(); ++i)
                inOrder = sent[i] == (float) ((double) (i + 1) / 1000.0);
            ConsoleEmulator::Value final;
            const bool finalOk = x32.getValue ("/headamp/000/gain", final) && ! sent.empty() && final.f == sent.back()
                                 && final.f == 1.0f;
            // The worst iteration is kept, so a single bad drag out of the five shows in the
            // result.
            allInOrder = std::min (allInOrder, inOrder ? 1.0 : 0.0);
            lastIsFinal = std::min (lastIsFinal, finalOk ? 1.0 : 0.0);
            worstLag = std::max (worstLag, *std::max_element (lags.begin(), lags.end()));
            state.counters["sent"] = (double) sent.size();
        }
        state.counters["in_order"] = allInOrder;
        state.counters["final_is_last"] = lastIsFinal;
        state.counters["max_lag_ms"] = worstLag;
    }
}

BENCHMARK (Lv1SelectionToStrip)->UseManualTime()->Iterations (24)->Unit (benchmark::kMillisecond);
BENCHMARK (KnobToDatagram)->UseManualTime()->Iterations (2000)->Unit (benchmark::kMicrosecond);
BENCHMARK (Drag1000PerSecond)->UseManualTime()->Iterations (5)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    setenv ("OMP_THREAD_LIMIT", "1", 0);
    // Makes this the message thread for as long as the object lives, which the slider calls and
    // callAsync above depend on.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
