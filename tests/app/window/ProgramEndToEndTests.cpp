// The whole program as a user meets it: the built Tembra started as a child process on this
// process's Xvfb with openbox, a rendered LV1 window beside it with a session database under
// PUBLIC, an emulated X32 as console 1 and an XR18 as console 2 on loopback addresses of the
// test's own, the web service on loopback offering a newer version, and a home of its own. The
// test touches the program only through the X server (XTest input, the screen's pixels, read
// with the program's own recognizer), the consoles' network and the files a user sees.
#include "support/Lv1FrameRenderer.h"
#include "support/Lv1TestWindow.h"
#include "support/ProgramRunner.h"
#include "support/SessionDatabase.h"
#include "support/WindowHarness.h"

#include "TextRecognition.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>

using testsupport::ConsoleEmulator;
using testsupport::RunningProgram;
using testsupport::residentKb;
using testsupport::WindowHarness;
using Value = ConsoleEmulator::Value;

namespace
{
    juce::String two (int n)   { return juce::String (n).paddedLeft ('0', 2); }

    // An LV1 main window whose Channel view names the selected channel.
    juce::Image lv1Selecting (int channel, const juce::String& name)
    {
        testsupport::Lv1Look look;
        look.width = 1280;
        look.height = 720;
        look.fontName = "Liberation Sans";
        look.textScale = 1.6f * 800.0f / 720.0f;
        look.channelViewLine = "CHANNEL " + juce::String (channel) + ": " + name;
        return testsupport::renderLv1Image (look);
    }

    unsigned long programWindow()
    {
        const auto windows = WindowHarness::topLevelWindowsNamed ("Tembra");
        return windows.empty() ? 0 : windows.front();
    }

    // A top-level window whose name starts with the text (the update box, named by its title).
    unsigned long windowNameStartingWith (const juce::String& start)
    {
        auto* d = XOpenDisplay (nullptr);
        if (d == nullptr)
            return 0;

        unsigned long found = 0;
        std::function<void (Window)> search = [&] (Window w)
        {
            XTextProperty property {};
            if (XGetWMName (d, w, &property) && property.value != nullptr)
            {
                char** list = nullptr;
                int count = 0;
                if (Xutf8TextPropertyToTextList (d, &property, &list, &count) >= Success && count > 0 && list != nullptr)
                {
                    if (juce::String::fromUTF8 (list[0]).startsWith (start))
                        found = w;
                    XFreeStringList (list);
                }
                XFree (property.value);
            }

            Window root, parent, *children = nullptr;
            unsigned int count = 0;
            if (found == 0 && XQueryTree (d, w, &root, &parent, &children, &count))
            {
                for (unsigned int i = 0; i < count && found == 0; ++i)
                    search (children[i]);
                if (children != nullptr)
                    XFree (children);
            }
        };
        search (DefaultRootWindow (d));
        XCloseDisplay (d);
        return found;
    }

    // The wheel at a point of the screen (> 0 away from the user), a notch at a time: each notch
    // after the program has taken the one before, as taken (given the notches so far) tells.
    void scrollAt (WindowHarness& h, juce::Point<int> screen, int notches, const std::function<bool (int)>& taken)
    {
        h.moveToScreen (screen);
        auto* d = XOpenDisplay (nullptr);
        ASSERT_NE (d, nullptr);
        for (int i = 1; i <= std::abs (notches); ++i)
        {
            XTestFakeButtonEvent (d, notches > 0 ? 4 : 5, True, CurrentTime);
            XTestFakeButtonEvent (d, notches > 0 ? 4 : 5, False, CurrentTime);
            XSync (d, False);
            EXPECT_TRUE (h.waitUntil ([&] { return taken (i); }, 10000)) << "notch " << i;
        }
        XCloseDisplay (d);
        h.settle();
    }

    float floatAt (const ConsoleEmulator& e, const juce::String& address)
    {
        Value v;
        return e.getValue (address, v) ? v.f : -2.0f;
    }

    int intAt (const ConsoleEmulator& e, const juce::String& address)
    {
        Value v;
        return e.getValue (address, v) ? v.i : -2;
    }

    juce::String decibels (float value)
    {
        const double d = (double) value * 72.0 - 12.0;
        return (d > 0.05 ? "+" : "") + juce::String (d, 1);
    }


    // User plus system CPU time of a process (or of one of its threads: "pid/task/tid"), in seconds.
    double cpuSeconds (const std::string& pid)
    {
        std::ifstream stat ("/proc/" + pid + "/stat");
        std::string all ((std::istreambuf_iterator<char> (stat)), std::istreambuf_iterator<char>());
        const auto close = all.rfind (')');
        if (close == std::string::npos)
            return -1.0;

        std::istringstream fields (all.substr (close + 2));
        std::string field;
        long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
        {
            if (i == 14) utime = std::atoll (field.c_str());
            if (i == 15) stime = std::atoll (field.c_str());
        }
        return (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK);
    }

    // What a user sees of the running program: its window on the screen, read back.
    struct ProgramOnScreen
    {
        WindowHarness& h;
        std::unique_ptr<lv1screen::Ocr> ocr = lv1screen::createOcr();

        unsigned long window() const { return programWindow(); }

        // The component's origin on the screen: inside JUCE's 4 px border.
        juce::Point<int> origin() const { return h.screenBoundsOf (window()).getPosition() + juce::Point<int> (4, 4); }
        juce::Point<int> at (int x, int y) const { return origin() + juce::Point<int> (x, y); }

        juce::Colour pixel (int x, int y) const { return h.screenPixel (at (x, y)); }

        // The text in an area of the component, as the recognizer reads it from the screen.
        juce::String read (juce::Rectangle<int> area) const
        {
            auto image = h.screenPixels (area + origin());
            auto frame = testsupport::frameFromImage (image);
            lv1screen::Box box { 0, 0, frame.width, frame.height };
            juce::StringArray lines;
            for (auto& line : lv1screen::recogniseLines (*ocr, frame, box))
                lines.add (juce::String (line.c_str()));
            return lines.joinIntoString (" ").trim();
        }

        // The readout's face draws its zero with a mark inside, which the recognizer may take
        // for a 6 or an 8: those three are told apart by neither side.
        static juce::String withoutZeroDoubt (const juce::String& text)
        {
            return text.removeCharacters (" ").replaceCharacters ("68", "00");
        }

        bool showsGain (const juce::String& expected) const
        {
            return withoutZeroDoubt (read ({ 90, 64, 77, 24 })) == withoutZeroDoubt (expected);
        }

        juce::String gainText() const    { return read ({ 90, 64, 77, 24 }); }
        juce::String channelName() const { return read ({ 46, 3, 56, 16 }); }

        void click (int x, int y) { h.clickScreen (at (x, y)); h.settle (150); }
    };

    bool near (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) < 24 && std::abs (a.getGreen() - b.getGreen()) < 24
               && std::abs (a.getBlue() - b.getBlue()) < 24;
    }

    struct ProgramEndToEndTest : ::testing::Test
    {
        WindowHarness h;
        juce::TemporaryFile publicFolder { "public" };
        juce::File fakeTools;
        ConsoleEmulator* x32 = nullptr;
        ConsoleEmulator* xr18 = nullptr;

        void SetUp() override
        {
            ASSERT_FALSE (WindowHarness::displayName().isEmpty());

            x32 = &h.addConsole (71, ConsoleEmulator::Family::x32, "X32");
            xr18 = &h.addConsole (72, ConsoleEmulator::Family::xair, "XR18");
            // Channel 12 of console 1 is fed by local headamp 11.
            x32->setValue ("/headamp/011/gain", Value::floating (0.5f));
            x32->setValue ("/headamp/011/phantom", Value::integer (1));
            x32->setValue ("/ch/12/preamp/invert", Value::integer (1));

            h.writeSettings ("console.txt", WindowHarness::consoleFile (x32->address(), true, xr18->address(), true));
            h.removeSettings ("lv1_screen.txt");   // following is on by default

            h.site().setHandler ([] (const testsupport::HttpTestServer::Request& r)
            {
                testsupport::HttpTestServer::Response response;
                if (r.target.rfind ("/version.json", 0) == 0)
                {
                    response.body = R"({"version":"9.9.9","url":"http://127.0.0.1:9/download","notes":"Faster."})";
                    response.headers = { { "Content-Type", "application/json" } };
                }
                return response;
            });
            h.site().start();

            // LV1's session under PUBLIC, as LV1 keeps it.
            auto sessions = publicFolder.getFile().getChildFile ("Waves Audio/eMotion/Sessions");
            ASSERT_TRUE (sessions.createDirectory());
            testsupport::writeSessionDatabase (sessions.getChildFile ("CurrentLV1.dat"),
                                               { { 2, "Kick" }, { 11, "Tom" } });

            // Whatever the program would hand to a browser or mail program is recorded instead.
            fakeTools = publicFolder.getFile().getChildFile ("bin");
            ASSERT_TRUE (fakeTools.createDirectory());
            auto opener = fakeTools.getChildFile ("xdg-open");
            ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n"));
            ASSERT_TRUE (opener.setExecutePermission (true));
        }

        std::map<std::string, std::string> environment() const
        {
            const char* path = std::getenv ("PATH");
            return { { "OMP_THREAD_LIMIT", "1" },
                     { "PUBLIC", publicFolder.getFile().getFullPathName().toStdString() },
                     { "PATH", fakeTools.getFullPathName().toStdString() + ":" + (path != nullptr ? path : "/usr/bin:/bin") } };
        }

        bool waitForWindow (RunningProgram& program, int timeoutMs = 15000)
        {
            return h.waitUntil ([&] { return programWindow() != 0 || program.hasFinished(); }, timeoutMs) && programWindow() != 0;
        }

        // A box answered by its key (Return its first button, Escape its second): the box is
        // given the focus with a click on its text first (the pointer may rest over another
        // window), and the key pressed until the box is gone.
        bool answerBox (const juce::String& title, unsigned long key)
        {
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                const auto box = windowNameStartingWith (title);
                if (box == 0)
                    return true;

                const auto area = h.screenBoundsOf (box);
                h.clickScreen ({ area.getCentreX(), area.getY() + 20 });
                h.pressKey (key);
                if (h.waitUntil ([&] { return windowNameStartingWith (title) == 0; }, 3000))
                    return true;
            }
            return false;
        }

        int versionRequests() const
        {
            int n = 0;
            for (auto& r : h.site().requests())
                n += r.target.rfind ("/version.json", 0) == 0;
            return n;
        }
    };
}

TEST_F (ProgramEndToEndTest, AUserFollowsLv1ChangesValuesAndSettingsAndComesBack)
{
    testsupport::Lv1TestWindow lv1 ("eMotion LV1 - Show", lv1Selecting (3, "Kick"), 0, 300);

    RunningProgram program (testsupport::tembraProgram(), {}, environment());
    ProgramOnScreen screen { h };

    // 1. The window opens at its default place, on top; both consoles connect.
    ASSERT_TRUE (waitForWindow (program)) << program.wait (0).output;
    // The window manager frames the window just after it is mapped.
    EXPECT_TRUE (h.waitUntil ([&] { return h.screenBoundsOf (screen.window()) == juce::Rectangle<int> (1920 - 16 - 184, 16, 184, 164); }, 10000))
        << h.screenBoundsOf (screen.window()).toString();
    EXPECT_TRUE (h.isAboveState (screen.window()));

    // 5 (it comes 1500 ms after the start). The update box appears once; Later closes it.
    ASSERT_TRUE (h.waitUntil ([] { return windowNameStartingWith (juce::String::fromUTF8 ("Hay una versi\xc3\xb3n nueva de Tembra: 9.9.9")) != 0; }, 10000))
        << versionRequests() << " " << h.site().requests().size() << " " << program.wait (0).output;
    ASSERT_TRUE (answerBox ("Hay una", XK_Escape));
    EXPECT_EQ (versionRequests(), 1);

    ASSERT_TRUE (h.waitUntil ([&] { return x32->countReceived ("/config/userrout/out/48") > 0
                                           && xr18->countReceived ("/ch/16/config/name") > 0; }, 10000));
    // The console dot turns green only when both consoles answer.
    EXPECT_TRUE (h.waitUntil ([&] { return near (screen.pixel (110, 17), juce::Colour (0xff4cb26b)); }, 5000))
        << screen.pixel (110, 17).toDisplayString (false);

    // 2. Channel 12 selected in LV1: the strip asks console 1 and shows its answers.
    lv1.show (lv1Selecting (12, "Tom"));
    ASSERT_TRUE (h.waitUntil ([&] { return x32->countReceived ("/ch/12/preamp/invert") > 0; }, 10000));
    EXPECT_TRUE (h.waitUntil ([&] { return screen.showsGain ("+24.0"); }, 5000)) << screen.gainText();

    // The answers after the gain's (polarity is asked last) and the session's names, as drawn.
    EXPECT_TRUE (h.waitUntil ([&] { return near (screen.pixel (18, 135), juce::Colour (0xff8cc2f5)); }, 10000)) << "PHASE on";
    EXPECT_TRUE (h.waitUntil ([&] { return near (screen.pixel (100, 135), juce::Colour (0xffd9443f)); }, 10000)) << "48V on";
    EXPECT_TRUE (h.waitUntil ([&] { return screen.channelName() == "Tom"; }, 10000)) << screen.channelName();
    // The LV1 dot: following and seeing LV1.
    EXPECT_TRUE (h.waitUntil ([&] { return near (screen.pixel (119, 17), juce::Colour (0xff4cb26b)); }, 10000))
        << screen.pixel (119, 17).toDisplayString (false);

    // 3. The knob dragged up raises the console's gain; the readout shows what the console holds.
    const auto before = x32->countReceived ("/headamp/011/gain");
    h.moveToScreen (screen.at (45, 78));
    h.press();
    for (int step = 1; step <= 10; ++step)
        h.moveToScreen (screen.at (45, 78 - step * 8));
    h.release();
    ASSERT_TRUE (h.waitUntil ([&] { return floatAt (*x32, "/headamp/011/gain") > 0.52f; }, 10000))
        << x32->countReceived ("/headamp/011/gain") - before << " " << floatAt (*x32, "/headamp/011/gain");
    EXPECT_GT (x32->countReceived ("/headamp/011/gain"), before + 3);
    h.pump (800);   // the value asked again after the last set
    EXPECT_TRUE (h.waitUntil ([&] { return screen.showsGain (decibels (floatAt (*x32, "/headamp/011/gain"))); }, 10000))
        << screen.gainText() << " / " << decibels (floatAt (*x32, "/headamp/011/gain"));

    screen.click (47, 135);   // PHASE
    EXPECT_TRUE (h.waitUntil ([&] { return intAt (*x32, "/ch/12/preamp/invert") == 0; }, 10000));
    screen.click (129, 135);  // 48V
    EXPECT_TRUE (h.waitUntil ([&] { return intAt (*x32, "/headamp/011/phantom") == 0; }, 10000));
    EXPECT_TRUE (h.waitUntil ([&] { return near (screen.pixel (18, 135), juce::Colour (0xff3a3e45))
                                           && near (screen.pixel (100, 135), juce::Colour (0xff3a3e45)); }, 10000));

    // A change made at the console moves the knob.
    x32->setValue ("/headamp/011/gain", Value::floating (0.25f));
    x32->pushValue ("/headamp/011/gain", Value::floating (0.25f));
    EXPECT_TRUE (h.waitUntil ([&] { return screen.showsGain ("+6.0"); }, 10000)) << screen.gainText();

    // 4. The wheel over the channel goes past 32 to 33, on console 2, and back: a notch is taken
    // when the strip asks the channel's console about the channel it moved to.
    const auto invertAsked = [&] (int channel)
    {
        return channel <= 32 ? x32->countReceived ("/ch/" + two (channel) + "/preamp/invert")
                             : xr18->countReceived ("/ch/" + two (channel - 32) + "/preamp/invert");
    };
    const auto turnTo = [&] (int from, int to)
    {
        std::map<int, int> askedBefore;
        for (int channel = std::min (from, to); channel <= std::max (from, to); ++channel)
            askedBefore[channel] = invertAsked (channel);
        const int step = to > from ? 1 : -1;
        scrollAt (h, screen.at (60, 17), -step * std::abs (to - from),
                  [&] (int notch) { return invertAsked (from + step * notch) > askedBefore[from + step * notch]; });
    };
    turnTo (12, 33);
    EXPECT_TRUE (h.waitUntil ([&] { return xr18->countReceived ("/headamp/01/gain") > 1; }, 10000));
    EXPECT_TRUE (h.waitUntil ([&] { return screen.read ({ 8, 5, 32, 24 }) == "33"; }, 10000)) << screen.read ({ 8, 5, 32, 24 });
    turnTo (33, 12);
    EXPECT_TRUE (h.waitUntil ([&] { return screen.read ({ 8, 5, 32, 24 }) == "12"; }, 10000)) << screen.read ({ 8, 5, 32, 24 });

    // 6. The settings page: a custom name for channel 12, a routing change, the language.
    screen.click (137, 17);   // the gear
    ASSERT_TRUE (h.waitUntil ([&] { return h.screenBoundsOf (screen.window()).getWidth() == 400; }, 10000));
    const auto page = h.screenBoundsOf (screen.window());
    EXPECT_EQ (page, juce::Rectangle<int> (1920 - 400, 16, 400, 620));
    const int W = page.getWidth() - 8;
    const int tabWidth = (W - 12) / 4;
    auto tab = [&] (int index) { screen.click (6 + index * tabWidth + tabWidth / 2, 57 + 16); };
    // Widgets of the page: the viewport starts at (1, 89) of the component.
    auto onPage = [] (int x, int y) { return juce::Point<int> (1 + x, 89 + y); };

    tab (1);
    {
        // The channel list, then channel 12 chosen with the keys (it starts on channel 1).
        const auto combo = onPage (140, 107);
        screen.click (combo.x, combo.y);
        for (int i = 0; i < 11; ++i)
            h.pressKey (XK_Down);
        h.pressKey (XK_Return);
        h.settle (200);

        const auto editor = onPage (140, 145);
        screen.click (editor.x, editor.y);
        h.typeText ("Voz");
        h.pressKey (XK_Return);
        EXPECT_TRUE (h.waitUntil ([&] { return h.readSettings ("channel_names.txt").contains ("12=Voz"); }, 10000))
            << h.readSettings ("channel_names.txt");
    }

    tab (2);
    {
        // Block 1-8 from Local 9-16: the box asks first; Return is its first button, Change.
        const auto combo = onPage (240, 159);
        screen.click (combo.x, combo.y);
        h.pressKey (XK_Down);
        h.pressKey (XK_Return);
        ASSERT_TRUE (h.waitUntil ([] { return windowNameStartingWith ("Cambiar ruteo") != 0; }, 10000));
        EXPECT_EQ (intAt (*x32, "/config/routing/CARD/1-8"), 0) << "nothing before the answer";
        ASSERT_TRUE (answerBox ("Cambiar ruteo", XK_Return));
        EXPECT_TRUE (h.waitUntil ([&] { return intAt (*x32, "/config/routing/CARD/1-8") == 1
                                               && intAt (*x32, "/config/routing/IN/1-8") == 1; }, 10000));
    }

    tab (0);
    {
        // Window card: the language list at the right of its second row.
        const auto combo = onPage (288, 500);
        screen.click (combo.x, combo.y);
        h.pressKey (XK_Down);
        h.pressKey (XK_Return);
        EXPECT_TRUE (h.waitUntil ([&] { return h.readSettings ("language.txt") == "en"; }, 10000));
        // The window comes back in English, on the settings page.
        EXPECT_TRUE (h.waitUntil ([&] { return screen.window() != 0 && screen.read ({ 10, 0, 316, 34 }).contains ("Settings"); }, 8000))
            << screen.read ({ 10, 0, 316, 34 });
    }

    // The rebuilt window checks again, and says nothing of a version it already announced.
    EXPECT_TRUE (h.waitUntil ([&] { return versionRequests() == 2; }, 5000));
    h.pump (500);
    EXPECT_EQ (windowNameStartingWith ("A new Tembra version"), 0u);

    // 7. Back to the compact face, moved, closed by the window manager.
    screen.click (W - 6 - 22 - 22 + 11, 17);   // the gear in the settings face
    ASSERT_TRUE (h.waitUntil ([&] { return h.screenBoundsOf (screen.window()).getWidth() == 184; }, 10000));
    EXPECT_TRUE (h.waitUntil ([&] { return screen.channelName() == "Voz"; }, 10000)) << screen.channelName();
    // Moved by the window manager: the program hears of it before the close request that follows.
    h.moveWindow (screen.window(), { 600, 200 });
    ASSERT_TRUE (h.waitUntil ([&] { return h.screenBoundsOf (screen.window()).getPosition() == juce::Point<int> (600, 200); }, 10000))
        << h.screenBoundsOf (screen.window()).toString();
    h.requestClose (screen.window());
    const auto result = program.wait (10000);
    EXPECT_FALSE (result.timedOut);
    EXPECT_EQ (result.exitCode, 0) << result.output;

    EXPECT_EQ (h.readSettings ("window_pos.txt"), "600,200");
    EXPECT_EQ (h.readSettings ("language.txt"), "en");
    EXPECT_EQ (h.readSettings ("lv1_screen.txt"), "1\r\n");
    EXPECT_EQ (h.readSettings ("channel_names.txt"), "12=Voz\r\n");
    const auto console = h.readSettings ("console.txt");
    EXPECT_TRUE (console.contains ("ip=" + x32->address() + "\r\n")) << console;
    EXPECT_TRUE (console.contains ("ip2=" + xr18->address() + "\r\n")) << console;
    EXPECT_TRUE (console.contains ("second=1\r\n")) << console;
    EXPECT_TRUE (h.readSettings ("usage.txt").contains ("update-shown=9.9.9")) << h.readSettings ("usage.txt");
    EXPECT_FALSE (fakeTools.getChildFile ("opened.txt").exists()) << "nothing was opened";

    // A second start: where it was, both consoles again, the name and the language kept.
    const auto x32Clients = x32->countReceived ("/xremote");
    RunningProgram again (testsupport::tembraProgram(), {}, environment());
    ASSERT_TRUE (waitForWindow (again)) << again.wait (0).output;
    EXPECT_TRUE (h.waitUntil ([&] { return h.screenBoundsOf (screen.window()) == juce::Rectangle<int> (600, 200, 184, 164); }, 10000))
        << h.screenBoundsOf (screen.window()).toString();
    EXPECT_TRUE (h.waitUntil ([&] { return x32->countReceived ("/xremote") > x32Clients && xr18->countReceived ("/ch/16/config/name") > 1; }, 10000));
    EXPECT_TRUE (h.waitUntil ([&] { return screen.channelName() == "Voz"; }, 10000)) << screen.channelName();
    screen.click (137, 17);
    EXPECT_TRUE (h.waitUntil ([&] { return screen.read ({ 10, 0, 316, 34 }).contains ("Settings"); }, 5000));

    h.requestClose (screen.window());
    EXPECT_EQ (again.wait (10000).exitCode, 0);
}


namespace
{
    // A full-screen LV1 mixer with its meters moving: the base frame with bars redrawn in each
    // strip's lower part.
    juce::Image lv1WithMeters (const juce::Image& base, const testsupport::Lv1Look& look, juce::Random& random)
    {
        auto image = base.createCopy();
        juce::Graphics g (image);
        for (int strip = 0; strip < testsupport::stripCount (look); ++strip)
        {
            const int x = testsupport::stripLeft (look, strip) + testsupport::stripWidth (look) - 12;
            const int top = look.height * 55 / 100, bottom = look.height * 85 / 100;
            const int level = top + random.nextInt (juce::jmax (1, bottom - top));
            g.setColour (juce::Colour (0xff202226));
            g.fillRect (x, top, 6, bottom - top);
            g.setColour (juce::Colour (0xff4cb26b));
            g.fillRect (x, level, 6, bottom - level);
        }
        return image;
    }

    double cpuSeconds (int pid) { return cpuSeconds (std::to_string (pid)); }

    // Each thread's CPU time, by thread id, with its name.
    std::map<std::string, std::pair<std::string, double>> threadTimes (int pid)
    {
        std::map<std::string, std::pair<std::string, double>> times;
        for (auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto id = task.getFileName().toStdString();
            times[id] = { task.getChildFile ("comm").loadFileAsString().trim().toStdString(),
                          cpuSeconds (std::to_string (pid) + "/task/" + id) };
        }
        return times;
    }

    void printThreadShares (const char* what, const std::map<std::string, std::pair<std::string, double>>& before,
                            const std::map<std::string, std::pair<std::string, double>>& after, double seconds)
    {
        for (auto& [id, named] : after)
        {
            const auto it = before.find (id);
            const double used = named.second - (it != before.end() ? it->second.second : 0.0);
            if (used > 0.0)
                std::cout << "[ figure ]   " << what << ", thread " << named.first << " (" << id << "): "
                          << juce::String (used / seconds * 100.0, 2) << " %" << std::endl;
        }
    }

    double percentile (std::vector<double> v, double p)
    {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : v[(size_t) juce::jlimit (0, (int) v.size() - 1, (int) std::ceil (p * (double) v.size()) - 1)];
    }
}

// The figures of the whole program, measured as a user runs it: memory and CPU while following a
// 1920 x 1080 LV1 with moving meters and both consoles connected, CPU while idle without LV1, and
// the time from a selection in LV1 to the strip asking the console for that channel.
TEST_F (ProgramEndToEndTest, FiguresOfTheRunningProgram)
{
    testsupport::Lv1Look look;
    look.width = 1920;
    look.height = 1080;
    look.fontName = "Liberation Sans";
    look.channelViewLine = "CHANNEL 3: Kick";
    const auto base = testsupport::renderLv1Image (look);
    testsupport::Lv1TestWindow lv1 ("eMotion LV1 - Show", base, 0, 0);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    RunningProgram program (testsupport::tembraProgram(), {}, environment());
    ASSERT_TRUE (waitForWindow (program)) << program.wait (0).output;
    const auto mappedMs = juce::Time::getMillisecondCounterHiRes() - started;
    const int pid = h.windowProcessId (programWindow());
    ASSERT_GT (pid, 0);

    ASSERT_TRUE (h.waitUntil ([] { return windowNameStartingWith ("Hay una") != 0; }, 10000));
    ASSERT_TRUE (answerBox ("Hay una", XK_Escape));
    ASSERT_TRUE (h.waitUntil ([&] { return x32->countReceived ("/config/userrout/out/48") > 0
                                           && xr18->countReceived ("/ch/16/config/name") > 0
                                           && x32->countReceived ("/ch/03/preamp/invert") > 0; }, 15000));

    // LV1 selection to the strip: each change is drawn, then timed until the console is asked.
    std::vector<double> latencies;
    for (int i = 0; i < 20; ++i)
    {
        const int channel = 5 + i;
        look.channelViewLine = "CHANNEL " + juce::String (channel) + ": Ch";
        const auto asked = x32->countReceived ("/ch/" + two (channel) + "/preamp/invert");
        lv1.show (testsupport::renderLv1Image (look));
        const auto shown = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (h.waitUntil ([&] { return x32->countReceived ("/ch/" + two (channel) + "/preamp/invert") > asked; }, 5000))
            << channel;
        latencies.push_back (juce::Time::getMillisecondCounterHiRes() - shown);
    }

    // Following with the meters moving, ten frames a second.
    look.channelViewLine = "CHANNEL 24: Ch";
    const auto following = testsupport::renderLv1Image (look);
    juce::Random random (3);
    const auto threadsBefore = threadTimes (pid);
    const double cpuBefore = cpuSeconds (pid);
    const double wallBefore = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - wallBefore < 10000.0)
    {
        lv1.show (lv1WithMeters (following, look, random));
        h.pump (100);
    }
    const double followingShare = (cpuSeconds (pid) - cpuBefore) / ((juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0);
    const long followingKb = residentKb (pid);
    printThreadShares ("following", threadsBefore, threadTimes (pid), (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0);

    // Idle: LV1 closed, both consoles still connected.
    lv1.setOpen (false);
    h.pump (1500);
    const auto idleThreadsBefore = threadTimes (pid);
    const double idleCpuBefore = cpuSeconds (pid);
    const double idleWallBefore = juce::Time::getMillisecondCounterHiRes();
    h.pump (10000);
    const double idleShare = (cpuSeconds (pid) - idleCpuBefore) / ((juce::Time::getMillisecondCounterHiRes() - idleWallBefore) / 1000.0);
    printThreadShares ("idle", idleThreadsBefore, threadTimes (pid), (juce::Time::getMillisecondCounterHiRes() - idleWallBefore) / 1000.0);

    const auto p50 = percentile (latencies, 0.5), p95 = percentile (latencies, 0.95);
    std::cout << "[ figure ] start to window mapped: " << juce::roundToInt (mappedMs) << " ms\n"
              << "[ figure ] resident memory while following, both consoles connected: " << followingKb / 1024 << " MB\n"
              << "[ figure ] CPU while following 1920 x 1080 with moving meters: " << juce::String (followingShare * 100.0, 2) << " % of one core\n"
              << "[ figure ] CPU while idle without LV1: " << juce::String (idleShare * 100.0, 2) << " % of one core\n"
              << "[ figure ] LV1 selection to the console asked: p50 " << juce::roundToInt (p50) << " ms, p95 "
              << juce::roundToInt (p95) << " ms" << std::endl;

    // Bounds well above the targets (under 150 MB, 5 %, 0.5 %, 450 / 600 ms), so that a loaded
    // machine does not fail the run while a real regression still does.
    EXPECT_LT (followingKb, 300 * 1024);
    EXPECT_LT (followingShare, 0.25);
    EXPECT_LT (idleShare, 0.05);
    EXPECT_LT (p50, 1500.0);

    h.requestClose (programWindow());
    EXPECT_EQ (program.wait (10000).exitCode, 0);
}
