// Times the reading of the selected channel on drawn 1920 x 1080 frames: one detection per way
// of finding the channel, a detection that reads every area and fails, and the recognition of
// each area on its own. The recognizer answers regions it has just read from memory, so each
// iteration forgets them (and the lines the engine keeps) first; ".../Remembered" shows the cost when nothing changed.
// Run with OMP_THREAD_LIMIT=1 (set here when missing) and, for one-core figures, under taskset.
#include "Lv1SelectionWatcher.h"
#include "support/Lv1FrameRenderer.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <unistd.h>

namespace
{
    using testsupport::Lv1Look;

    const std::vector<Lv1SelectionWatcher::Candidate> names {
        { 1, "Kick" }, { 3, "Snare" }, { 4, "Snare Top" }, { 10, "Vox 2" }, { 12, "Bass DI" },
    };

    lv1screen::Ocr& engine()
    {
        static auto ocr = lv1screen::createOcr();
        return *ocr;
    }

    Lv1Look look (std::function<void (Lv1Look&)> draw)
    {
        Lv1Look l;
        l.width = 1920;
        l.height = 1080;
        draw (l);
        return l;
    }

    struct Scene { const char* name; Lv1Look look; };

    const std::vector<Scene>& scenes()
    {
        static const std::vector<Scene> all {
            { "ChannelViewNumber",  look ([] (Lv1Look& l) { l.channelViewLine = "Channel 12: Bass DI"; l.boxName = "Bass DI"; l.highlighted = 5; l.columnName = "Bass DI"; l.columnNumber = "12"; }) },
            { "ChannelViewName",    look ([] (Lv1Look& l) { l.channelViewLine = "Channel: Snare Top"; l.boxName = "Snare Top"; }) },
            { "ChannelBox",         look ([] (Lv1Look& l) { l.boxName = "Snare Top"; l.highlighted = 5; l.columnName = "Snare Top"; }) },
            { "ColumnFoot",         look ([] (Lv1Look& l) { l.boxName = "Guitar"; l.highlighted = 5; l.columnName = "Vox 2"; l.columnNumber = "10"; }) },
            { "ColumnName",         look ([] (Lv1Look& l) { l.boxName = "Guitar"; l.highlighted = 5; l.columnName = "Vox 2"; }) },
            { "EveryAreaFails",     look ([] (Lv1Look& l) { l.channelViewLine = "Channels: 4"; l.boxName = "Guitar"; l.highlighted = 5; l.columnName = "Keys"; l.columnNumber = "1234"; }) },
        };
        return all;
    }

    void detect (benchmark::State& state, const Lv1Look& l, bool remembered)
    {
        const auto frame = testsupport::renderLv1Frame (l);
        juce::String reading;
        int channel = 0;

        for (auto _ : state)
        {
            if (! remembered)
                lv1screen::forgetReadings (engine());
            channel = Lv1SelectionWatcher::detectChannel (frame, engine(), names, reading).channel;
            benchmark::DoNotOptimize (channel);
        }

        state.SetLabel ("channel " + std::to_string (channel));
    }

    void recognise (benchmark::State& state, const Lv1Look& l, lv1screen::Box area)
    {
        const auto frame = testsupport::renderLv1Frame (l);
        size_t lines = 0;

        for (auto _ : state)
        {
            lv1screen::forgetReadings (engine());
            auto box = area;
            lines = lv1screen::recogniseLines (engine(), frame, box).size();
            benchmark::DoNotOptimize (lines);
        }

        state.SetLabel (std::to_string (lines) + " lines");
    }

    void registerAll()
    {
        for (bool remembered : { false, true })
            for (const auto& scene : scenes())
                benchmark::RegisterBenchmark ((std::string ("Detect/") + scene.name + (remembered ? "/Remembered" : "")).c_str(),
                                              [l = scene.look, remembered] (benchmark::State& s) { detect (s, l, remembered); })
                    ->Unit (benchmark::kMillisecond);

        // The areas detection reads, as it computes them on a 1920 x 1080 frame with the
        // highlighted column at strip 5.
        const auto& l = scenes()[0].look;
        const int W = l.width, H = l.height;
        const int X = testsupport::stripLeft (l, 5) - 2, CW = testsupport::stripWidth (l) + 4;
        const struct { const char* name; lv1screen::Box box; } areas[] {
            { "ChannelView", { 0, (int) (0.93 * H), (int) (0.16 * W), H - (int) (0.93 * H) } },
            { "ChannelBox",  { 0, 0, (int) (0.1 * W), std::min ((int) (0.07 * H), (int) (0.036 * W)) } },
            { "ColumnFoot",  { X, (int) (0.9 * H), CW, H - (int) (0.9 * H) } },
            { "ColumnNames", { X, (int) (0.12 * H), CW, (int) (0.78 * H) } },
        };

        for (const auto& a : areas)
            benchmark::RegisterBenchmark ((std::string ("Recognise/") + a.name).c_str(),
                                          [l, box = a.box] (benchmark::State& s) { recognise (s, l, box); })
                ->Unit (benchmark::kMillisecond);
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

    juce::ScopedJuceInitialiser_GUI juce;

    if (! lv1screen::isOcrAvailable (engine()))
        return 1;

    registerAll();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
