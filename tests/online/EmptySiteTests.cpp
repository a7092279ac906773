// Run with TEMBRA_SITE defined but empty: the base address is then the empty text, so every
// request is a path with no host, and fails at once like an unreachable server.
#include <gtest/gtest.h>

#include "TembraOnline.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

TEST (EmptySiteTests, AnEmptyVariableStillWinsAndEveryRequestFails)
{
    const char* variable = std::getenv ("TEMBRA_SITE");
    ASSERT_NE (variable, nullptr);
    ASSERT_STREQ (variable, "");
    EXPECT_EQ (siteBaseUrl, "");

    testsupport::TempHome home;
    auto called = std::make_shared<bool> (false);

    TembraOnline online;
    online.checkForUpdates ([called] (const TembraOnline::Update&) { *called = true; });
    online.sendEventOnce ("install", "");
    online.sendDailyEvent ("open");
    testsupport::pumpFor (500);

    EXPECT_FALSE (*called);
    EXPECT_FALSE (home.settingsFolder().getChildFile ("usage.txt").exists());
}
