// Pictures of the real window as the X server shows it: the compact face and every tab of the
// settings page, in Spanish and English, with an X32 and with an X Air as console 1. They are
// written to "window-pictures" in the working directory (ctest: the build's tests/app/window);
// docs/ keeps two of them for the README.
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

using testsupport::ConsoleEmulator;
using testsupport::WindowHarness;

namespace
{
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // A JUCE file stream opens an existing file at its end, so without this deletion a second
        // run would append the new picture behind the old one and viewers would go on showing the
        // old.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        return out.openedOk() && png.writeImageToStream (image, out);
    }

    // One pass of the test. The family picks the emulator to connect to, while the model is both
    // the name to wait for and a part of the file names.
    struct Look { const char* language; ConsoleEmulator::Family family; const char* model; };
}

TEST (WindowPicturesTests, CompactFaceAndEveryTabInBothLanguagesWithBothConsoleKinds)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("window-pictures");
    ASSERT_TRUE (folder.createDirectory());

    WindowHarness h;
    auto& x32 = h.addConsole (1, ConsoleEmulator::Family::x32, "X32");
    auto& xair = h.addConsole (2, ConsoleEmulator::Family::xair, "XR18");
    for (auto* console : { &x32, &xair })
    {
        // The same preamp under two numberings: the X32 counts headamps from 000 and the X Air
        // from 01, so 004 and 05 both belong to channel 5, which is selected below.
        console->setValue (console == &x32 ? "/headamp/004/gain" : "/headamp/05/gain", ConsoleEmulator::Value::floating (0.5f));
        console->setValue (console == &x32 ? "/headamp/004/phantom" : "/headamp/05/phantom", ConsoleEmulator::Value::integer (1));
    }
    h.writeSettings ("channel_names.txt", "1=Kick\r\n2=Snare\r\n5=Lead Vox\r\n6=Bass DI\r\n");

    const Look looks[] = {
        { "en", ConsoleEmulator::Family::x32, "X32" }, { "es", ConsoleEmulator::Family::x32, "X32" },
        { "en", ConsoleEmulator::Family::xair, "XR18" }, { "es", ConsoleEmulator::Family::xair, "XR18" },
    };
    const char* const tabNames[] = { "console", "channels", "preamps", "lv1" };

    for (const auto& look : looks)
    {
        SCOPED_TRACE (juce::String (look.language) + " " + look.model);
        const auto& console = look.family == ConsoleEmulator::Family::x32 ? x32 : xair;
        h.setLanguage (look.language);
        h.writeSettings ("console.txt", WindowHarness::consoleFile (console.address(), true));
        h.createWindow();
        auto p = h.probe();
        ASSERT_TRUE (h.waitUntil ([&] { return p.console (0).responding && p.console (0).model == look.model; }));
        p.selectChannel (5);
        // These are the values set on both emulators above. Waiting for them keeps a picture from
        // showing the face before the console's answers are in.
        ASSERT_TRUE (h.waitUntil ([&] { return p.gainSlider().getValue() == 0.5 && p.phantomButton().getToggleState(); }));
        h.pump (300);

        const auto prefix = juce::String ("window-") + look.language + "-" + juce::String (look.model).toLowerCase() + "-";
        // A failed ASSERT in here leaves the lambda, not the test, so the remaining pictures are
        // still attempted.
        auto shoot = [&] (const juce::String& name)
        {
            h.pump (200);
            const auto image = h.screenPixels (h.screenBoundsOf (h.windowHandle()));
            ASSERT_TRUE (image.isValid()) << name;
            EXPECT_TRUE (writePng (image, folder.getChildFile (prefix + name + ".png"))) << name;
        };

        shoot ("compact");
        h.click (p.gearButton());
        // The flag alone is not enough: the window must also have grown wider before the tabs are
        // clicked and photographed.
        ASSERT_TRUE (h.waitUntil ([&] { return p.settingsOpen() && p.c.getWidth() > 176; }));
        for (int tab = 0; tab < 4; ++tab)
        {
            h.click (*p.tabButtons()[tab]);
            ASSERT_TRUE (h.waitUntil ([&] { return p.currentTab() == tab; }));
            shoot (juce::String ("settings-") + tabNames[tab]);
        }
        h.destroy();
    }

    // Four looks with five pictures each, the compact face and four tabs, make 20. Pictures of an
    // earlier run have the same names and are replaced, so they do not raise the count.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "window-*.png"), 4 * 5);
}
