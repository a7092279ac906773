// Where the window's boxes open: the real window at its default place in the top-right corner of
// the harness's display, every box it can show, as the X server places it.
#include "support/AlertBoxes.h"
#include "support/WindowHarness.h"
#include "RecordingOpener.h"

#include <gtest/gtest.h>

using testsupport::ConsoleEmulator;
using testsupport::WindowHarness;

namespace
{
    testsupport::HttpTestServer::Response updateReply()
    {
        testsupport::HttpTestServer::Response r;
        r.body = "{\"version\": \"1.3.0\", \"url\": \"https://example.com/get/tembra-1.3.0\", "
                 "\"notes\": {\"en\": \"Faster\", \"es\": \"M\xc3\xa1s r\xc3\xa1pido\"}}";
        r.headers = { { "Content-Type", "application/json" } };
        return r;
    }

    // The box that is open lies wholly inside the area, as the window system has it; then it is
    // answered with its last button (Cancel, Later or OK), which changes nothing.
    ::testing::AssertionResult openBoxInside (WindowHarness& h, juce::Rectangle<int> area, int waitMs = 3000)
    {
        if (! h.waitUntil ([] { return testsupport::openAlertBox() != nullptr; }, waitMs))
            return ::testing::AssertionFailure() << "no box opened";

        auto& box = *testsupport::openAlertBox();
        const auto handle = (unsigned long) (juce::pointer_sized_uint) box.getWindowHandle();
        const bool inside = h.waitUntil ([&] { return h.isMapped (handle) && area.contains (h.screenBoundsOf (handle)); });
        const auto where = h.screenBoundsOf (handle);
        const auto name = box.getName();

        box.exitModalState (0);
        h.waitUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });

        if (! inside)
            return ::testing::AssertionFailure() << "\"" << name << "\" at " << where.toString()
                                                 << ", outside " << area.toString();
        return ::testing::AssertionSuccess();
    }
}

TEST (AlertBoxPlacementTests, EveryBoxLiesInsideTheUserAreaOfTheWindowsDisplay)
{
    for (const char* language : { "es", "en" })
    {
        SCOPED_TRACE (language);
        windowtest::RecordingOpener opener;
        WindowHarness h;
        h.setLanguage (language);
        auto& console = h.addConsole (1);
        console.setValue ("/config/routing/CARD/9-16", ConsoleEmulator::Value::integer (27));   // User Out 9-16
        h.writeSettings ("console.txt", WindowHarness::consoleFile (console.address(), true));
        h.site().setResponse (updateReply());
        ASSERT_TRUE (h.site().start());

        auto& window = h.createWindow();   // no saved place: the top-right corner
        auto p = h.probe();
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
        ASSERT_NE (display, nullptr);
        const auto userArea = display->userArea;

        // The update notice comes 1500 ms after start, over the compact window.
        EXPECT_TRUE (openBoxInside (h, userArea, 6000)) << "update notice";

        h.click (p.gearButton());
        ASSERT_TRUE (h.waitUntil ([&] { return window.getWidth() == 400 && h.screenBoundsOf (h.windowHandle()).getWidth() == 400; }));

        h.click (*p.tabButtons()[2]);
        ASSERT_TRUE (h.waitUntil ([&] { return p.blockCombos()[0]->isShowing() && p.blockCombos()[0]->isEnabled(); }));
        p.blockCombos()[0]->setSelectedId (27, juce::sendNotificationSync);      // User Out 1-8
        EXPECT_TRUE (openBoxInside (h, userArea)) << "routing";
        ASSERT_TRUE (h.waitUntil ([&] { return p.userOutCombos()[8]->isEnabled(); }));
        p.userOutCombos()[8]->setSelectedId (90, juce::sendNotificationSync);    // AES50-B 10
        EXPECT_TRUE (openBoxInside (h, userArea)) << "preamp";

        h.click (*p.tabButtons()[3]);
        ASSERT_TRUE (h.waitUntil ([&] { return p.diagnosticsButton().isShowing(); }));
        h.click (p.diagnosticsButton());
        EXPECT_TRUE (openBoxInside (h, userArea)) << "LV1 diagnostics";
        h.click (p.saveCaptureButton());
        EXPECT_TRUE (openBoxInside (h, userArea)) << "no capture yet";
    }
}
