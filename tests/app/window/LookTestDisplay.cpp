// Linux: the pop-up lists and alert boxes of these suites are real desktop windows, and JUCE on
// an X server without a window manager fails on the window manager's atoms. So before any test
// touches the desktop, this process gets the harness's display: an Xvfb of its own with openbox.
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    struct OwnDisplay : testing::Environment
    {
        void SetUp() override { harness = std::make_unique<testsupport::WindowHarness>(); }
        void TearDown() override { harness.reset(); }

        std::unique_ptr<testsupport::WindowHarness> harness;
    };

    [[maybe_unused]] testing::Environment* const ownDisplay = testing::AddGlobalTestEnvironment (new OwnDisplay);
}
