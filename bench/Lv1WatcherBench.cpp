// Times one watcher pass, capture included, on a real 1920 x 1080 window of an X server of the
// benchmark's own, drawn like LV1 with meters that move between passes (as LV1's do, so the frame
// hash changes on nearly every pass). The time counted is the CPU time of the thread that runs
// the pass; "share" is that time over the pass's wall time plus the 250 ms wait that follows it,
// i.e. the watcher thread's share of one core while it follows LV1.
// Run with OMP_THREAD_LIMIT=1 (set here when missing).
#include "Lv1SelectionWatcher.h"
#include "support/Lv1FrameRenderer.h"
#include "support/Lv1TestWindow.h"
#include "support/Lv1WatcherProbe.h"
#include "support/MessagePump.h"
#include "support/OwnXDisplay.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ctime>
#include <unistd.h>

namespace
{
    using testsupport::Lv1Look;

    const std::vector<Lv1SelectionWatcher::Candidate> names {
        { 1, "Kick" }, { 3, "Snare" }, { 4, "Snare Top" }, { 10, "Vox 2" }, { 12, "Bass DI" },
    };

    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
    }

    // The LV1 look with a green meter beside every strip's fader, of a height that changes with
    // the seed, the selected strip's included.
    juce::Image meteredFrame (const Lv1Look& look, int seed)
    {
        auto image = testsupport::renderLv1Image (look);
        juce::Graphics g (image);
        juce::Random random (seed);
        const int top = (int) (look.height * 0.45), span = (int) (look.height * 0.38);
        const int sw = testsupport::stripWidth (look);

        for (int i = 0; i < testsupport::stripCount (look); ++i)
        {
            const int x = testsupport::stripLeft (look, i) + sw * 3 / 4;
            const int level = random.nextInt (span);
            g.setColour (juce::Colour (0xff1a1a1a));
            g.fillRect (x, top, 4, span);
            g.setColour (juce::Colour (0xff20c040));
            g.fillRect (x, top + span - level, 4, level);
        }

        return image;
    }

    struct Scene { const char* name; std::function<void (Lv1Look&)> draw; };

    const Scene scenes[] {
        { "ChannelBox", [] (Lv1Look& l) { l.boxName = "Snare Top"; l.highlighted = 5; l.columnName = "Snare Top"; l.columnNumber = "4"; } },
        { "ColumnFoot", [] (Lv1Look& l) { l.boxName = "Guitar"; l.highlighted = 5; l.columnName = "Vox 2"; l.columnNumber = "10"; } },
        { "ColumnName", [] (Lv1Look& l) { l.boxName = "Guitar"; l.highlighted = 5; l.columnName = "Vox 2"; } },
    };

    // The scene on a 1920x1080 window, in eight versions whose meters differ.
    std::vector<juce::Image> meteredFrames (const Scene& scene)
    {
        Lv1Look look;
        look.width = 1920;
        look.height = 1080;
        scene.draw (look);

        std::vector<juce::Image> frames;
        for (int seed = 1; seed <= 8; ++seed)
            frames.push_back (meteredFrame (look, seed));
        return frames;
    }

    void watcherPass (benchmark::State& state, const Scene& scene)
    {
        const auto frames = meteredFrames (scene);

        testsupport::Lv1TestWindow window ("eMotion LV1 Mixer", frames[0]);
        Lv1SelectionWatcher watcher;
        watcher.setCustomNames (names);
        Lv1SelectionWatcherProbe probe (watcher);
        probe.pass();   // the first capture of a window is a screen copy; later ones are not

        size_t next = 1;
        double cpu = 0, wall = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            window.show (frames[next++ % frames.size()]);
            state.ResumeTiming();

            const double c0 = threadCpuSeconds();
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            benchmark::DoNotOptimize (probe.pass());
            wall += (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
            const double spent = threadCpuSeconds() - c0;
            cpu += spent;
            state.SetIterationTime (spent);
        }

        const auto n = (double) state.iterations();
        state.counters["cpu_ms"] = cpu / n * 1000.0;
        state.counters["wall_ms"] = wall / n * 1000.0;
        state.counters["share_%"] = 100.0 * (cpu / n) / (wall / n + 0.250);
        state.SetLabel (watcher.getLastReading().upToFirstOccurrenceOf ("\n", false, false).toStdString());
    }

    // This process's threads (ids) and the CPU time each has used, in seconds, from /proc.
    std::map<juce::String, double> threadCpuTimes()
    {
        std::map<juce::String, double> times;

        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            // Files of /proc report no size, so they are read as streams.
            std::ifstream in (task.getChildFile ("stat").getFullPathName().toStdString());
            const juce::String stat (std::string (std::istreambuf_iterator<char> (in), {}));

            // Fields after the command's closing parenthesis: state is the first, utime the 12th.
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
            if (fields.size() > 13)
                times[task.getFileName()] = (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK);
        }
        return times;
    }

    // The real thread following the window for about ten seconds while its meters move more
    // often than the thread passes: the watcher thread's own CPU time over that time.
    void followingThread (benchmark::State& state, const Scene& scene)
    {
        const auto frames = meteredFrames (scene);

        testsupport::Lv1TestWindow window ("eMotion LV1 Mixer", frames[0]);
        Lv1SelectionWatcher watcher;
        watcher.setCustomNames (names);
        juce::String lastStatus;
        int detections = 0;
        watcher.onStatus = [&] (const juce::String& text, bool) { lastStatus = text; };
        watcher.onDetection = [&] (const Lv1SelectionWatcher::Detection&) { ++detections; };

        for (auto _ : state)
        {
            // The watcher's is the thread that start adds (Linux keeps its name only to 15 bytes,
            // so it cannot be told by name).
            const auto before = threadCpuTimes();
            watcher.start();
            testsupport::pumpFor (1000);    // the engine is made and the first passes run

            const auto atStart = threadCpuTimes();
            const auto t0 = juce::Time::getMillisecondCounterHiRes();
            for (int i = 0; i < 150; ++i)
                window.show (frames[(size_t) i % frames.size()]);
            const double seconds = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
            const auto atEnd = threadCpuTimes();
            watcher.stop();

            double cpu = 0;
            for (const auto& [id, time] : atEnd)
                if (before.count (id) == 0 && atStart.count (id) != 0)
                    cpu += time - atStart.at (id);

            state.SetIterationTime (cpu);
            state.counters["share_%"] = 100.0 * cpu / seconds;
            state.counters["seconds"] = seconds;
        }

        state.SetLabel ((juce::String (detections) + " detection(s), status: " + lastStatus).toStdString());
    }

    // The two steps of a pass that do not depend on the picture: copying the window and hashing
    // the frame.
    void captureAndHash (benchmark::State& state, bool hash)
    {
        Lv1Look look;
        look.width = 1920;
        look.height = 1080;
        testsupport::Lv1TestWindow window ("eMotion LV1 Mixer", meteredFrame (look, 1));
        lv1screen::Frame warm;
        lv1screen::captureWindow (warm, 0);

        for (auto _ : state)
        {
            const double c0 = threadCpuSeconds();
            auto frame = std::make_shared<lv1screen::Frame>();
            benchmark::DoNotOptimize (lv1screen::captureWindow (*frame, 0));
            if (hash)
                benchmark::DoNotOptimize (Lv1SelectionWatcherProbe::frameHash (*frame));
            state.SetIterationTime (threadCpuSeconds() - c0);
        }
    }
}

int main (int argc, char** argv)
{
    // OpenMP reads its limit when the library loads, so a missing one needs a fresh start.
    if (std::getenv ("OMP_THREAD_LIMIT") == nullptr)
    {
        setenv ("OMP_THREAD_LIMIT", "1", 1);
        execv ("/proc/self/exe", argv);
    }

    if (testsupport::useOwnXDisplay (180, 189) < 0)
        return 1;

    // Nothing else of the session is read: no LV1 session folder here.
    setenv ("PUBLIC", "/nonexistent", 1);

    juce::ScopedJuceInitialiser_GUI juce;

    for (const auto& scene : scenes)
        benchmark::RegisterBenchmark ((std::string ("WatcherPass/") + scene.name).c_str(),
                                      [&scene] (benchmark::State& s) { watcherPass (s, scene); })
            ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (40);

    for (const auto& scene : scenes)
        benchmark::RegisterBenchmark ((std::string ("FollowingThread/") + scene.name).c_str(),
                                      [&scene] (benchmark::State& s) { followingThread (s, scene); })
            ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (1);

    benchmark::RegisterBenchmark ("Capture", [] (benchmark::State& s) { captureAndHash (s, false); })
        ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (40);
    benchmark::RegisterBenchmark ("CaptureAndHash", [] (benchmark::State& s) { captureAndHash (s, true); })
        ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (40);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
