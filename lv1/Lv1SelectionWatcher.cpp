// The watcher thread: captures LV1's screens, reads the selection, follows the session's names.
#include "Lv1SelectionWatcher.h"
#include "Lv1Session.h"
#include "Language.h"

#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace
{
    const juce::uint32 sessionCheckIntervalMs = 2000;
    // The wait comes after each pass, so the real period is this plus the time the pass took. The
    // session check falls on roughly every eighth pass at most.
    const int passIntervalMs = 250;
    const int noWindowIntervalMs = 1000;
}

Lv1SelectionWatcher::Lv1SelectionWatcher()
    : juce::Thread ("Lv1SelectionWatcher"),
      alive (std::make_shared<std::atomic<bool>> (true))
{
}

Lv1SelectionWatcher::~Lv1SelectionWatcher()
{
    // Cleared before anything else: callbacks already queued hold their own share of the flag, so
    // they can still look at it once this object is gone, and then touch nothing.
    alive->store (false);
    stop();
}

void Lv1SelectionWatcher::start()
{
    // A start while the thread runs changes nothing: the run keeps its number and its last status.
    if (! isThreadRunning())
    {
        beginRun();
        startThread (juce::Thread::Priority::low);
    }
}

void Lv1SelectionWatcher::beginRun()
{
    // The run is this start's from here, not from when its thread first gets to run: a stop
    // that comes before that still drops what the run posts.
    postingRun = ++currentRun;

    // The owner shows its own text while following is off, so a new run tells what it sees
    // even when that is what the run before said last.
    status.clear();
}

void Lv1SelectionWatcher::stop()
{
    // First, so that what the run posts from here on, and what it posted before but has not
    // been delivered yet, is dropped: switched off means no more readings.
    ++currentRun;
    signalThreadShouldExit();
    // Wakes the thread if it is in the wait between two passes.
    notify();
    // JUCE kills a thread that has not ended within this time, so long work inside a pass has to
    // watch threadShouldExit.
    stopThread (3000);
    // Only after the thread has ended, because a last pass could still set it to true.
    lv1Visible = false;
}

void Lv1SelectionWatcher::setCustomNames (std::vector<Candidate> names)
{
    const juce::ScopedLock sl (lock);
    customNames = std::move (names);
}

juce::String Lv1SelectionWatcher::getLastReading() const
{
    const juce::ScopedLock sl (lock);
    return lastReading;
}

bool Lv1SelectionWatcher::saveLatestFrame (const juce::File& file)
{
    std::shared_ptr<lv1screen::Frame> frame;
    {
        const juce::ScopedLock sl (lock);
        // Sharing the pointer keeps the lock short, and the extra owner stops takeFrame from
        // reusing these pixels while the picture is being written.
        frame = latestFrame;
    }

    if (frame == nullptr || frame->width <= 0 || frame->height <= 0
        || frame->pixels.size() < (size_t) frame->width * (size_t) frame->height * 4)
        return false;

    juce::Image image (juce::Image::RGB, frame->width, frame->height, false);
    {
        // The inner scope ends the pixel access before the image is encoded.
        const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
        const auto* p = frame->pixels.data();

        for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x, p += 4)
                out.setPixelColour (x, y, juce::Colour (p[2], p[1], p[0]));
    }

    // FileOutputStream writes after whatever a file already holds, so the old picture has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream stream (file, 16384);
    if (! stream.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}

//==============================================================================
void Lv1SelectionWatcher::setStatus (const juce::String& text, bool isError)
{
    // Passes repeat several times a second; only a change of text reaches the owner. A change of
    // isError alone does not count.
    if (text == status)
        return;

    status = text;
    deliverStatus (text, isError);
}

void Lv1SelectionWatcher::deliverDetection (const Detection& detection)
{
    juce::MessageManager::callAsync ([this, flag = alive, run = postingRun, detection]
    {
        // The flag is tested first because currentRun and onDetection belong to this object. A
        // reading posted in run 3 is dropped once stop has moved currentRun to 4, and stays
        // dropped when the next start makes it 5.
        if (flag->load() && run == currentRun.load() && onDetection)
            onDetection (detection);
    });
}

// The session's names are delivered whatever became of the run: they belong to the session, and
// an unchanged session is not read again after a restart.
void Lv1SelectionWatcher::deliverSessionNames (const std::vector<Candidate>& names)
{
    juce::MessageManager::callAsync ([this, flag = alive, names]
    {
        if (flag->load() && onSessionNames)
            onSessionNames (names);
    });
}

void Lv1SelectionWatcher::deliverStatus (const juce::String& text, bool isError)
{
    juce::MessageManager::callAsync ([this, flag = alive, run = postingRun, text, isError]
    {
        if (flag->load() && run == currentRun.load() && onStatus)
            onStatus (text, isError);
    });
}

//==============================================================================
juce::uint64 Lv1SelectionWatcher::frameHash (const lv1screen::Frame& frame)
{
    // Every second row, eight bytes at a time in four independent lanes; the fourth byte of a
    // pixel is not part of the picture and is left out.
    constexpr juce::uint64 prime = 0x100000001B3ull;
    constexpr juce::uint64 colourBytes = 0x00ffffff00ffffffull;
    juce::uint64 lanes[4] { 0x14650FB0739D0383ull, 0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull };

    const auto rowBytes = (size_t) frame.width * 4;
    // A width of 1003 gives 4012 bytes, so 501 words: 125 rounds of the four lanes take 500, the
    // next loop takes one, and the last 4 bytes, a single pixel, go to lane 1.
    const auto words = rowBytes / 8;

    for (int y = 0; y < frame.height; y += 2)
    {
        const auto* row = frame.pixels.data() + (size_t) y * rowBytes;
        size_t i = 0;

        for (; i + 4 <= words; i += 4)
        {
            for (int lane = 0; lane < 4; ++lane)
            {
                juce::uint64 w;
                std::memcpy (&w, row + (i + (size_t) lane) * 8, 8);
                lanes[lane] = (lanes[lane] ^ (w & colourBytes)) * prime;
                // Multiplying carries differences only towards the high bits; the shift brings
                // them back down so they affect the whole lane.
                lanes[lane] ^= lanes[lane] >> 29;
            }
        }

        for (; i < words; ++i)
        {
            juce::uint64 w;
            std::memcpy (&w, row + i * 8, 8);
            lanes[0] = (lanes[0] ^ (w & colourBytes)) * prime;
        }

        if ((rowBytes % 8) != 0)
        {
            juce::uint32 w;
            std::memcpy (&w, row + words * 8, 4);
            lanes[1] = (lanes[1] ^ (w & 0x00ffffffu)) * prime;
        }
    }

    // The different factors keep two equal lanes from cancelling out and make exchanged lanes
    // count as a change.
    return lanes[0] ^ (lanes[1] * 3) ^ (lanes[2] * 5) ^ (lanes[3] * 7);
}

std::shared_ptr<lv1screen::Frame> Lv1SelectionWatcher::takeFrame (RunState& state)
{
    for (auto it = state.spareFrames.begin(); it != state.spareFrames.end(); ++it)
    {
        // A count of 1 means only the spare list holds the frame. One that saveLatestFrame is
        // still writing out is passed over until it lets go.
        if (it->use_count() == 1)
        {
            auto frame = std::move (*it);
            state.spareFrames.erase (it);
            return frame;
        }
    }

    return std::make_shared<lv1screen::Frame>();
}

void Lv1SelectionWatcher::checkSession()
{
    const auto now = juce::Time::getMillisecondCounter();
    // Zero stands for no check yet. The unsigned difference stays right when the counter wraps:
    // from 4294966296 to 1000 it is 2000, so the check is due.
    if (lastSessionCheck != 0 && now - lastSessionCheck < sessionCheckIntervalMs)
        return;

    // Set before the reading, so a session that fails to read also waits out the interval before
    // the next try.
    lastSessionCheck = now;

    const auto path = lv1session::sessionFilePath();
    const auto stamp = lv1session::sessionStamp (path);
    if (stamp == 0 || stamp == sessionStamp)
        return;

    const auto workFolder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Tembra_LV1");
    std::vector<lv1session::ChannelName> rows;
    std::string error;

    if (! lv1session::readChannelNames (path, workFolder.getFullPathName().toWideCharPointer(), rows, error))
    {
        // Cut short by a stop request: nothing to tell.
        if (threadShouldExit())
            return;

        setStatus (useEnglish.load() == 1 ? juce::String ("Could not read the LV1 session.")
                                          : juce::String::fromUTF8 (error.c_str()),
                   true);
        return;
    }

    // Recorded only after a successful read; a failed one leaves the old stamp, and the same
    // session is tried again at the next check.
    sessionStamp = stamp;
    sessionNames.clear();
    sessionNames.reserve (rows.size());
    for (const auto& row : rows)
        sessionNames.push_back ({ row.channel, juce::String::fromUTF8 (row.name.data(), (int) row.name.size()) });

    deliverSessionNames (sessionNames);
}

int Lv1SelectionWatcher::runPass (RunState& state)
{
    checkSession();

    std::vector<Candidate> names;
    {
        // Recognition works on this copy, so setCustomNames never has to wait for it.
        const juce::ScopedLock sl (lock);
        names.reserve (sessionNames.size() + customNames.size());
        names.insert (names.end(), sessionNames.begin(), sessionNames.end());
        names.insert (names.end(), customNames.begin(), customNames.end());
    }

    ScreenState* kept = nullptr;
    std::shared_ptr<lv1screen::Frame> keptFrame;
    int mainWindowResult = 0;
    bool changed = false;

    for (auto& screen : state.screens)
    {
        // The pixel buffer moves over with its allocated memory, while every other field returns
        // to its default and nothing of the earlier capture remains.
        auto frame = takeFrame (state);
        *frame = lv1screen::Frame { 0, 0, std::move (frame->pixels) };
        const int result = lv1screen::captureWindow (*frame, screen.secondScreen);

        if (screen.secondScreen == 0)
            mainWindowResult = result;

        if (result != 0)
        {
            // Forgetting the hash makes the window count as changed when it comes back, so it is
            // read anew and its status replaces the error.
            screen.lastFrameHash = 0;
            screen.detection = {};
            screen.reading = {};
            if (state.spareFrames.size() < 3)
                state.spareFrames.push_back (std::move (frame));
            continue;
        }

        const auto h = frameHash (*frame);
        // For an unchanged picture the detection and reading of the earlier pass still stand, and
        // the costly recognition is skipped.
        if (h != screen.lastFrameHash)
        {
            screen.lastFrameHash = h;
            screen.detection = detectChannel (*frame, *state.ocr, names, screen.reading);
            changed = true;

            // A stop may have cut the recognition short: such a reading is never reported.
            if (threadShouldExit())
                return 0;
        }

        // The screen before this one showed no channel; its frame gives way to the newer one.
        if (keptFrame != nullptr)
            state.spareFrames.push_back (std::move (keptFrame));

        kept = &screen;
        keptFrame = std::move (frame);

        // The first screen with a channel wins and the rest are not captured. If none has one, the
        // last screen captured is kept.
        if (screen.detection.channel > 0)
            break;
    }

    if (afterCaptureForTests)
        afterCaptureForTests();

    if (kept == nullptr)
    {
        lv1Visible = false;
        setStatus (mainWindowResult == 2 ? tr ("La ventana de LV1 está minimizada.", "The LV1 window is minimised.")
                 : mainWindowResult == 1 ? tr ("No encuentro la ventana de eMotion LV1 abierta.", "eMotion LV1 is not open.")
                                         : tr ("No se pudo capturar la ventana de LV1.", "Could not capture the LV1 window."),
                   true);
        return noWindowIntervalMs;
    }

    lv1Visible = true;
    std::shared_ptr<lv1screen::Frame> previous;
    {
        // Frame and reading change under one lock. The old frame is taken out here and goes to the
        // spares after the lock is released.
        const juce::ScopedLock sl (lock);
        previous = std::move (latestFrame);
        latestFrame = std::move (keptFrame);
        lastReading = kept->reading;
    }

    if (previous != nullptr && state.spareFrames.size() < 3)
        state.spareFrames.push_back (std::move (previous));

    const auto& detection = kept->detection;

    if (changed)
    {
        if (detection.channel > 0)
            setStatus (tr ("Leyendo LV1 en pantalla.", "Reading LV1 on screen."), false);
        else if (detection.message.isNotEmpty())
            setStatus (detection.message, true);
    }

    if (detection.channel > 0)
    {
        // A channel is reported once two passes agree on it. With 12 newly selected, the first
        // pass only stores it in previousChannel, the second delivers it, and the third finds it
        // already reported. A pass without a channel leaves previousChannel alone, so 12, none, 12
        // also delivers.
        if (detection.channel == state.previousChannel && detection.channel != state.reportedChannel)
        {
            state.reportedChannel = detection.channel;
            deliverDetection (detection);
        }

        state.previousChannel = detection.channel;
    }

    return passIntervalMs;
}

void Lv1SelectionWatcher::run()
{
    // Made anew for each run, so hashes, spare frames and the last reported channel do not carry
    // over a restart.
    RunState state;
    state.ocr = lv1screen::createOcr();

    if (! lv1screen::isOcrAvailable (*state.ocr))
    {
        setStatus (tr ("El reconocimiento de texto de Windows no está disponible (¿falta el paquete de idioma?).",
                       "Windows text recognition is not available (is the language pack missing?)."),
                   true);
        return;
    }

    while (! threadShouldExit())
    {
        // Zero comes back only when a stop was requested during recognition, and the loop
        // condition then ends the run.
        const int waitMs = runPass (state);
        if (waitMs > 0)
            wait ((double) waitMs);
    }

    lv1Visible = false;
}
