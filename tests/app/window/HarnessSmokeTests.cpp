// The harness itself: the component, the window and input reach the real thing.
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

using testsupport::WindowHarness;

TEST (WindowHarnessTests, BuildsTheWindowOnItsOwnDisplayAndClicksIt)
{
    WindowHarness h;
    ASSERT_FALSE (WindowHarness::displayName().isEmpty());

    auto& window = h.createWindow();
    auto p = h.probe();

    EXPECT_EQ (h.windowName (h.windowHandle()), "Tembra");
    EXPECT_EQ (window.getWidth(), 184);
    EXPECT_EQ (h.component()->getWidth(), 176);
    EXPECT_EQ (h.readSettings ("language.txt"), "es");

    // A real click on the gear through the X server.
    h.click (p.gearButton());
    EXPECT_TRUE (h.waitUntil ([&] { return p.settingsOpen(); }, 2000));
}
