// The Windows recognizer as far as it can be checked without Windows itself: Wine implements no
// Windows.Media.Ocr, so there createOcr must give a holder without an engine, quietly, on any
// thread and in any apartment, and reading with it must change nothing.
#include "TextRecognition.h"
#include "Language.h"
#include "Lv1SelectionWatcher.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <thread>
#include <utility>
#include <vector>

namespace
{
    bool runningUnderWine()
    {
        HMODULE ntdll = GetModuleHandleW (L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
    }

    lv1screen::Frame greyFrame (int width, int height)
    {
        lv1screen::Frame frame;
        frame.width = width;
        frame.height = height;
        frame.pixels.assign ((size_t) width * (size_t) height * 4, 128);
        return frame;
    }

    // Whether a holder made on a fresh thread (after an optional apartment of its own) has an
    // engine; -1 when no holder came back.
    int engineOnFreshThread (DWORD apartment)
    {
        int result = -1;
        std::thread worker ([&]
        {
            const bool joined = apartment != (DWORD) -1 && SUCCEEDED (CoInitializeEx (nullptr, apartment));
            if (auto ocr = lv1screen::createOcr())
                result = lv1screen::isOcrAvailable (*ocr) ? 1 : 0;
            if (joined)
                CoUninitialize();
        });
        worker.join();
        return result;
    }
}

TEST (WindowsRecognizerTests, WithoutARecognizerTheHolderHasNoEngineAndReadsNothing)
{
    if (! runningUnderWine())
        GTEST_SKIP() << "Windows itself has the recognizer";

    const auto ocr = lv1screen::createOcr();
    ASSERT_NE (ocr, nullptr);
    EXPECT_FALSE (lv1screen::isOcrAvailable (*ocr));

    const auto frame = greyFrame (100, 60);
    lv1screen::Box area { -3, 0, 500, 10 };
    EXPECT_TRUE (lv1screen::recogniseLines (*ocr, frame, area).empty());
    EXPECT_EQ (area.x, -3) << "no engine: the area is not clamped";
    EXPECT_EQ (area.width, 500);

    lv1screen::Ocr empty;
    EXPECT_FALSE (lv1screen::isOcrAvailable (empty));
    EXPECT_TRUE (lv1screen::recogniseLines (empty, frame, area).empty());
}

TEST (WindowsRecognizerTests, EveryThreadGetsAHolderWhateverItsApartment)
{
    if (! runningUnderWine())
        GTEST_SKIP() << "Windows itself has the recognizer";

    struct Case { const char* name; DWORD apartment; };
    const Case cases[] = {
        { "no apartment yet",           (DWORD) -1 },
        { "multithreaded already",      COINIT_MULTITHREADED },
        { "single-threaded apartment",  COINIT_APARTMENTTHREADED },   // joining the MTA fails quietly
    };

    for (const auto& c : cases)
        EXPECT_EQ (engineOnFreshThread (c.apartment), 0) << c.name;
}

// What the follower does on a system without the recognizer: says so, as an error, in the
// current language, and its thread ends.
TEST (WindowsRecognizerTests, WatcherWithoutTheRecognizerReportsItAndStops)
{
    if (! runningUnderWine())
        GTEST_SKIP() << "Windows itself has the recognizer";

    const int savedLanguage = useEnglish.load();

    for (int english : { 0, 1 })
    {
        useEnglish = english;
        std::vector<std::pair<juce::String, bool>> statuses;

        Lv1SelectionWatcher watcher;
        watcher.onStatus = [&statuses] (const juce::String& text, bool isError) { statuses.emplace_back (text, isError); };
        watcher.start();

        EXPECT_TRUE (testsupport::pumpUntil ([&] { return ! statuses.empty() && ! watcher.isThreadRunning(); }, 10000));
        testsupport::pumpFor (50);   // nothing else follows
        watcher.stop();

        ASSERT_EQ (statuses.size(), 1u);
        EXPECT_TRUE (statuses[0].second);
        EXPECT_EQ (statuses[0].first,
                   english == 1 ? juce::String ("Windows text recognition is not available (is the language pack missing?).")
                                : juce::String::fromUTF8 ("El reconocimiento de texto de Windows no est\xc3\xa1 disponible (\xc2\xbf"
                                                          "falta el paquete de idioma?)."));
    }

    useEnglish = savedLanguage;
}
