// The watcher against real windows on an X server of its own, with real capture and recognition.
#include <gtest/gtest.h>
#include <unistd.h>

#include "Language.h"
#include "Lv1Session.h"
#include "support/Lv1FrameRenderer.h"
#include "support/Lv1TestWindow.h"
#include "support/Lv1WatcherProbe.h"
#include "support/MessagePump.h"
#include "support/OwnXDisplay.h"
#include "support/SessionDatabase.h"

using testsupport::Lv1Look;

namespace
{
    // Everything the watcher posts, in order.
    struct Recorder
    {
        // The callbacks capture this, so the recorder must stay in place while the watcher can
        // still call them. They run only while the test pumps messages, so a check made before
        // pumping sees the old lists.
        explicit Recorder (Lv1SelectionWatcher& w)
        {
            w.onDetection = [this] (const Lv1SelectionWatcher::Detection& d) { detections.push_back (d.channel); };
            w.onStatus = [this] (const juce::String& text, bool isError) { statuses.push_back ({ text, isError }); };
            w.onSessionNames = [this] (const std::vector<Lv1SelectionWatcher::Candidate>& names)
            {
                // Candidates are copied into plain pairs, which EXPECT_EQ can compare as whole
                // lists, order included.
                std::vector<std::pair<int, juce::String>> list;
                for (const auto& c : names)
                    list.emplace_back (c.channel, c.name);
                sessions.push_back (list);
            };
        }

        std::vector<int> detections;
        std::vector<std::pair<juce::String, bool>> statuses;
        std::vector<std::vector<std::pair<int, juce::String>>> sessions;
    };

    juce::Image lv1Image (const juce::String& channelLine, int width = 1280, int height = 800)
    {
        Lv1Look look;
        look.width = width;
        look.height = height;
        // The scale grows as the height shrinks: 1.6 at 800 high and about 2.13 at 600.
        look.textScale = 1.6f * 800.0f / (float) height;
        look.channelViewLine = channelLine;
        return testsupport::renderLv1Image (look);
    }

    // Channel 0 stands for an LV1 window that shows no channel, since its line is left empty. Any
    // other number gives a line such as "Channel 5: Kick".
    juce::Image channelImage (int channel)
    {
        return lv1Image (channel > 0 ? "Channel " + juce::String (channel) + ": Kick" : juce::String());
    }

    // These are the English texts, compared whole with what the watcher posts, so they hold only
    // while useEnglish is 1, as SetUp leaves it.
    const char* const notOpen = "eMotion LV1 is not open.";
    const char* const reading = "Reading LV1 on screen.";

    // Each test process has its own X server, session folder, temporary folder and home.
    struct WatcherTests : ::testing::Test
    {
        static void SetUpTestSuite()
        {
            // Runs before the first test, because the windows need a display to open on. A
            // negative result means there is none, and the suite stops here.
            ASSERT_GE (testsupport::useOwnXDisplay (180, 189), 0);
            setenv ("OMP_THREAD_LIMIT", "1", 1);
        }

        // The process id in the name keeps test processes that run at the same time from deleting
        // each other's files.
        juce::File root = juce::File ("/tmp").getChildFile ("tembra-watcher-" + juce::String (::getpid()));
        juce::File sessionFile = root.getChildFile ("public/Waves Audio/eMotion/Sessions/CurrentLV1.dat");
        // Read while the fixture is being built, before SetUp changes the language, so TearDown
        // can put back the value found.
        int oldLanguage = useEnglish.load();

        void SetUp() override
        {
            // A run that ended early may have left a folder under the same process id, and an old
            // session file in it would change what the watcher reads.
            root.deleteRecursively();
            ASSERT_TRUE (sessionFile.getParentDirectory().createDirectory());
            ASSERT_TRUE (root.getChildFile ("tmp").createDirectory());
            ASSERT_TRUE (root.getChildFile ("home").createDirectory());
            // The session path is built from PUBLIC, so this value and the tail of sessionFile
            // must stay in step. If they differ, the tests write a file the watcher does not look
            // at.
            setenv ("PUBLIC", root.getChildFile ("public").getFullPathName().toRawUTF8(), 1);
            setenv ("TMPDIR", root.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
            setenv ("HOME", root.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
            useEnglish = 1;
        }

        void TearDown() override
        {
            useEnglish = oldLanguage;
            root.deleteRecursively();
        }

        // One pass, then the posted calls are delivered.
        static int pass (Lv1SelectionWatcherProbe& probe)
        {
            // The result is the wait in milliseconds that the pass asks for before the next one.
            // Nothing sleeps for it here, so tests run passes back to back and check the number
            // alone.
            const int wait = probe.pass();
            testsupport::pumpFor (20);
            return wait;
        }
    };
}

TEST_F (WatcherTests, SelectionIsPostedOnceOnTheSecondPassThatKeepsIt)
{
    // postedAfterPass[i] is the whole list of detections so far, not just what pass i + 1 added.
    // That is why the last case expects { 5 } twice: the third pass adds nothing.
    struct Case { std::vector<int> shown; std::vector<std::vector<int>> postedAfterPass; };
    const Case cases[] = {
        { { 5, 0, 5 }, { {}, {}, { 5 } } },       // a pass without a channel does not break the run
        { { 5, 7, 7 }, { {}, {}, { 7 } } },
        { { 5, 5, 5 }, { {}, { 5 }, { 5 } } },    // an unchanged frame still counts, and 5 is posted once
    };

    testsupport::Lv1TestWindow window ("eMotion LV1 Mixer", channelImage (0));

    for (const auto& c : cases)
    {
        // A new watcher for each case, so neither a half-confirmed channel nor the last reported
        // one carries over. The window is shared, and its image is replaced before each pass.
        Lv1SelectionWatcher watcher;
        Recorder recorder (watcher);
        Lv1SelectionWatcherProbe probe (watcher);

        for (size_t i = 0; i < c.shown.size(); ++i)
        {
            window.show (channelImage (c.shown[i]));
            // The wait is 250 ms whenever the LV1 window is found, even in the pass where it shows
            // no channel.
            EXPECT_EQ (pass (probe), 250);
            EXPECT_EQ (recorder.detections, c.postedAfterPass[i]) << "pass " << i + 1 << " of " << ::testing::PrintToString (c.shown);
        }
        EXPECT_TRUE (watcher.lv1Visible.load());
    }
}

TEST_F (WatcherTests, ClosedAndReopenedLv1KeepsTheReportedChannel)
{
    auto window = std::make_unique<testsupport::Lv1TestWindow> ("eMotion LV1 Mixer", channelImage (5));
    Lv1SelectionWatcher watcher;
    Recorder recorder (watcher);
    Lv1SelectionWatcherProbe probe (watcher);

    // The first pass only sees channel 5 and the second confirms it. Both read the window, yet the
    // "reading" status is expected once.
    pass (probe);
    pass (probe);
    ASSERT_EQ (recorder.detections, std::vector<int> { 5 });
    ASSERT_EQ (recorder.statuses.size(), 1u);
    EXPECT_EQ (recorder.statuses.back(), std::make_pair (juce::String (reading), false));

    // Closed: passes wait longer, and the status is posted once however many passes see it.
    window.reset();
    // Leaves time for the closed window to be gone from the display before the next pass looks for
    // it.
    testsupport::pumpFor (60);
    EXPECT_EQ (pass (probe), 1000);
    EXPECT_EQ (pass (probe), 1000);
    EXPECT_FALSE (watcher.lv1Visible.load());
    ASSERT_EQ (recorder.statuses.size(), 2u);
    EXPECT_EQ (recorder.statuses.back(), std::make_pair (juce::String (notOpen), true));

    // Reopened on the same channel: read again, but not reported again.
    window = std::make_unique<testsupport::Lv1TestWindow> ("eMotion LV1 Mixer", channelImage (5));
    // Two passes would be enough to confirm channel 5, so a repeated report would show up within
    // these three.
    pass (probe);
    pass (probe);
    pass (probe);
    EXPECT_TRUE (watcher.lv1Visible.load());
    EXPECT_EQ (recorder.detections, std::vector<int> { 5 });
    EXPECT_EQ (recorder.statuses.back(), std::make_pair (juce::String (reading), false));

    // A new run of the thread reports it again.
    probe.restart();
    pass (probe);
    pass (probe);
    EXPECT_EQ (recorder.detections, (std::vector<int> { 5, 5 }));
}

TEST_F (WatcherTests, SameStatusTextIsPostedOnceWhateverItsFlag)
{
    Lv1SelectionWatcher watcher;
    Recorder recorder (watcher);
    Lv1SelectionWatcherProbe probe (watcher);

    probe.setStatus ("one", true);
    probe.setStatus ("one", false);
    probe.setStatus ("two", false);
    probe.setStatus ("one", false);
    testsupport::pumpFor (20);

    // Each text is compared with the last one posted, not with all earlier ones. The second "one"
    // is dropped though its flag differs, and the last "one" is posted because "two" came between.
    const std::vector<std::pair<juce::String, bool>> expected { { "one", true }, { "two", false }, { "one", false } };
    EXPECT_EQ (recorder.statuses, expected);

    // No LV1 on this display: one status for many passes.
    pass (probe);
    pass (probe);
    ASSERT_EQ (recorder.statuses.size(), 4u);
    EXPECT_EQ (recorder.statuses.back(), std::make_pair (juce::String (notOpen), true));
}

TEST_F (WatcherTests, SecondScreenWithAChannelIsKeptOverTheMainWindow)
{
    testsupport::Lv1TestWindow main ("eMotion LV1 Mixer", channelImage (5));
    testsupport::Lv1TestWindow second ("LV1 second screen", lv1Image ("Channel 9: Vox", 800, 600), 1100, 0);

    Lv1SelectionWatcher watcher;
    Recorder recorder (watcher);
    Lv1SelectionWatcherProbe probe (watcher);

    pass (probe);
    pass (probe);
    EXPECT_EQ (recorder.detections, std::vector<int> { 9 });
    EXPECT_TRUE (watcher.getLastReading().contains ("Channel 9")) << watcher.getLastReading();

    const auto saved = root.getChildFile ("second.png");
    ASSERT_TRUE (watcher.saveLatestFrame (saved));
    const auto image = juce::ImageFileFormat::loadFrom (saved);
    // The main window is 1280 by 800, so a saved image of 800 by 600 can only be the second
    // screen's frame.
    EXPECT_EQ (image.getWidth(), 800);
    EXPECT_EQ (image.getHeight(), 600);

    // The second screen shows no channel: the main window is read too and kept.
    second.show (lv1Image ({}, 800, 600));
    // Channel 5 is new to the watcher, as the earlier passes kept 9, so it needs two passes of its
    // own before it is posted.
    pass (probe);
    pass (probe);
    EXPECT_EQ (recorder.detections, (std::vector<int> { 9, 5 }));
    EXPECT_TRUE (watcher.getLastReading().contains ("Channel 5: Kick")) << watcher.getLastReading();
}

TEST_F (WatcherTests, SessionNamesFollowTheSessionFileAtEachCheck)
{
    // The session stores channels counted from 0 and the watcher reports them from 1, so 2 and 5
    // here are expected as 3 and 6.
    testsupport::OpenWalSession session (sessionFile, { { 2, "Kick" }, { 5, "Snare" } });
    // The line carries a name and no number, so the channel can come only from the session names.
    testsupport::Lv1TestWindow window ("eMotion LV1 Mixer", lv1Image ("Channel Kick"));

    Lv1SelectionWatcher watcher;
    Recorder recorder (watcher);
    Lv1SelectionWatcherProbe probe (watcher);

    pass (probe);
    using Names = std::vector<std::pair<int, juce::String>>;
    ASSERT_EQ (recorder.sessions.size(), 1u);
    EXPECT_EQ (recorder.sessions[0], (Names { { 3, "Kick" }, { 6, "Snare" } }));

    // LV1 adds a channel; until the next check the old names are used.
    session.add ({ { 9, "Tom" } });
    window.show (lv1Image ("Channel Tom"));
    // Sets the last check to just now, so this pass keeps the names it has. "Tom" matches neither
    // "Kick" nor "Snare", and the status is an error.
    probe.lastSessionCheckAgo (0);
    pass (probe);
    EXPECT_EQ (recorder.sessions.size(), 1u);
    EXPECT_TRUE (recorder.statuses.back().second) << recorder.statuses.back().first;

    window.show (lv1Image ("Channel Kick"));
    probe.lastSessionCheckAgo (1000);
    pass (probe);
    EXPECT_EQ (recorder.sessions.size(), 1u);
    // This is the second sight of "Kick": the first was the opening pass, and the unmatched "Tom"
    // pass between them does not break the run.
    EXPECT_EQ (recorder.detections, std::vector<int> { 3 });

    // The check 2000 ms after the last one reads the new names, used in that same pass.
    window.show (lv1Image ("Channel Tom"));
    probe.lastSessionCheckAgo (2000);
    pass (probe);
    ASSERT_EQ (recorder.sessions.size(), 2u);
    EXPECT_EQ (recorder.sessions[1], (Names { { 3, "Kick" }, { 6, "Snare" }, { 10, "Tom" } }));
    // The pass before this one was the first to match "Tom", so channel 10 is posted only now. The
    // frame has not changed, and still counts.
    pass (probe);
    EXPECT_EQ (recorder.detections, (std::vector<int> { 3, 10 }));
}

TEST_F (WatcherTests, SessionReadResultsAndFailuresArePosted)
{
    using Names = std::vector<std::pair<int, juce::String>>;

    struct Case { const char* what; int english; std::function<void()> prepare; Names names; juce::String status; };
    const Case cases[] = {
        { "empty session", 1, [this] { testsupport::writeSessionDatabase (sessionFile, {}); }, Names {}, {} },
        { "no database (English)", 1, [this] { ASSERT_TRUE (sessionFile.replaceWithText ("not a database")); },
          {}, "Could not read the LV1 session." },
        { "no database (Spanish)", 0, [this] { ASSERT_TRUE (sessionFile.replaceWithText ("not a database")); },
          {}, "La sesion de la LV1 tiene un formato desconocido: file is not a database" },
        { "no session file", 1, [this] { sessionFile.deleteFile(); }, {}, {} },
    };

    for (const auto& c : cases)
    {
        // Set before the pass, since the text of a failed read depends on the language at that
        // time. TearDown restores the old value.
        useEnglish = c.english;
        c.prepare();

        // A new watcher reads the session in its first pass, so each case needs one pass only.
        Lv1SelectionWatcher watcher;
        Recorder recorder (watcher);
        Lv1SelectionWatcherProbe probe (watcher);
        pass (probe);

        // An empty session is still a good read and posts an empty list. A missing file posts no
        // list and no error, and a file that cannot be read posts only the error.
        const bool posted = c.status.isEmpty() && sessionFile.exists();
        ASSERT_EQ (recorder.sessions.size(), posted ? 1u : 0u) << c.what;
        if (posted)
        {
            EXPECT_EQ (recorder.sessions[0], c.names) << c.what;
        }

        // Without LV1 the pass's own status follows a failed read.
        if (c.status.isNotEmpty())
        {
            // At least one, not exactly one, because the "not open" status comes after the read
            // error. The error must be the first.
            ASSERT_GE (recorder.statuses.size(), 1u) << c.what;
            EXPECT_EQ (recorder.statuses[0], std::make_pair (c.status, true)) << c.what;
        }
        else
        {
            ASSERT_EQ (recorder.statuses.size(), 1u) << c.what;
            EXPECT_EQ (recorder.statuses[0].first, juce::String (notOpen)) << c.what;
        }
    }
}

TEST_F (WatcherTests, LatestFrameIsSavedAsPng)
{
    Lv1SelectionWatcher watcher;
    Lv1SelectionWatcherProbe probe (watcher);
    const auto file = root.getChildFile ("lv1_captura.png");

    // No pass has run, so there is no frame to save, and the call must not leave an empty file
    // behind.
    EXPECT_FALSE (watcher.saveLatestFrame (file));
    EXPECT_FALSE (file.exists());

    const auto shown = channelImage (5);
    auto window = std::make_unique<testsupport::Lv1TestWindow> ("eMotion LV1 Mixer", shown);
    pass (probe);
    window.reset();
    testsupport::pumpFor (60);
    pass (probe);   // captures nothing: the kept frame stays

    ASSERT_TRUE (watcher.saveLatestFrame (file));
    const auto saved = juce::ImageFileFormat::loadFrom (file);
    ASSERT_EQ (saved.getWidth(), shown.getWidth());
    ASSERT_EQ (saved.getHeight(), shown.getHeight());

    int different = 0;
    // Every seventh pixel in both directions is compared, 183 by 115 of them at 1280 by 800, which
    // keeps the test quick. The shown pixels are made opaque first, so that only colour can
    // differ.
    for (int y = 0; y < shown.getHeight(); y += 7)
        for (int x = 0; x < shown.getWidth(); x += 7)
            different += saved.getPixelAt (x, y).getARGB() != shown.getPixelAt (x, y).withAlpha ((juce::uint8) 255).getARGB();
    EXPECT_EQ (different, 0);

    EXPECT_FALSE (watcher.saveLatestFrame (root));   // a folder cannot be written
}

TEST_F (WatcherTests, ThreadFollowsLv1AndReportsAgainAfterARestart)
{
    auto window = std::make_unique<testsupport::Lv1TestWindow> ("eMotion LV1 Mixer", channelImage (5));
    Lv1SelectionWatcher watcher;
    Recorder recorder (watcher);

    watcher.start();
    watcher.start();   // already running: nothing
    // The real thread sets its own pace here, so the test waits for a result up to a limit instead
    // of counting passes.
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! recorder.detections.empty(); }, 8000));
    EXPECT_TRUE (watcher.lv1Visible.load());

    window.reset();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return recorder.statuses.back().first == notOpen; }, 3000));
    EXPECT_FALSE (watcher.lv1Visible.load());

    window = std::make_unique<testsupport::Lv1TestWindow> ("eMotion LV1 Mixer", channelImage (5));
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return recorder.statuses.back().first == reading; }, 4000));
    // Long enough for further passes 250 ms apart, in which a second report of channel 5 could
    // arrive.
    testsupport::pumpFor (700);
    EXPECT_EQ (recorder.detections, std::vector<int> { 5 });

    const auto before = juce::Time::getMillisecondCounter();
    watcher.stop();
    // Without LV1 a pass may wait 1000 ms and recognition takes time too, so stop is given a limit
    // rather than an exact time.
    EXPECT_LT (juce::Time::getMillisecondCounter() - before, 2000u);
    EXPECT_FALSE (watcher.isThreadRunning());
    EXPECT_FALSE (watcher.lv1Visible.load());

    watcher.start();
    ASSERT_TRUE (testsupport::pumpUntil ([&] { return recorder.detections.size() == 2; }, 8000));
    // The second 5 comes from the new run alone: a restart forgets the reported channel, while
    // closing and reopening LV1 did not.
    EXPECT_EQ (recorder.detections, (std::vector<int> { 5, 5 }));
}

TEST_F (WatcherTests, MissingRecognizerEndsTheThreadWithOneStatus)
{
    const auto empty = root.getChildFile ("tessdata");
    ASSERT_TRUE (empty.createDirectory());
    // Tesseract looks for its language data in this folder. It is empty, so the recognizer cannot
    // load, and the thread ends by itself without a call to stop.
    setenv ("TESSDATA_PREFIX", empty.getFullPathName().toRawUTF8(), 1);

    testsupport::Lv1TestWindow window ("eMotion LV1 Mixer", channelImage (5));
    Lv1SelectionWatcher watcher;
    Recorder recorder (watcher);
    watcher.start();

    ASSERT_TRUE (testsupport::pumpUntil ([&] { return ! watcher.isThreadRunning() && ! recorder.statuses.empty(); }, 5000));
    // Gives a second status or a late detection time to arrive before the lists are checked.
    testsupport::pumpFor (50);
    const std::vector<std::pair<juce::String, bool>> expected {
        { "Windows text recognition is not available (is the language pack missing?).", true } };
    EXPECT_EQ (recorder.statuses, expected);
    EXPECT_TRUE (recorder.detections.empty());
    EXPECT_FALSE (watcher.lv1Visible.load());
    // The variable belongs to the whole process, so a later test would find no recognizer if it
    // stayed set.
    unsetenv ("TESSDATA_PREFIX");
}

TEST_F (WatcherTests, CustomNamesAreUsedFromTheNextPass)
{
    testsupport::Lv1TestWindow window ("eMotion LV1 Mixer", lv1Image ("Channel Tom"));
    Lv1SelectionWatcher watcher;
    Recorder recorder (watcher);
    Lv1SelectionWatcherProbe probe (watcher);

    // Two passes are enough to post a known channel, so an empty list shows that "Tom" has no
    // match yet.
    pass (probe);
    pass (probe);
    EXPECT_TRUE (recorder.detections.empty());

    // Names given while no frame changes are used once the frame changes again.
    watcher.setCustomNames ({ { 12, "Tom" } });
    // The added colon changes the picture but not the name, so the frame is read again with the
    // new names. This is the first match of channel 12.
    window.show (lv1Image ("Channel: Tom"));
    pass (probe);
    // Back to the first picture, which matched nothing earlier. It now gives 12 as well, the
    // second match in a row, so the channel is posted.
    window.show (lv1Image ("Channel Tom"));
    pass (probe);
    EXPECT_EQ (recorder.detections, std::vector<int> { 12 });
}
