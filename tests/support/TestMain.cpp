// Every test executable runs its tests on JUCE's message thread, which is this main thread.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

#if ! defined (_WIN32)
 #include <unistd.h>
#endif

namespace
{
    // Tests never reach a real web address. This runs before the program's static initialisers
    // (after a test's own web service, tests/support/TestSite.cpp, has set TEMBRA_SITE), so a
    // test that made no site of its own gets one that refuses at once instead of the built-in
    // address; and requests go straight to loopback, never through a proxy.
    struct NoRealWebService
    {
        NoRealWebService()
        {
            setenv ("TEMBRA_SITE", "http://127.0.39.254:9", 0);

            for (const char* name : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                      "all_proxy", "ALL_PROXY" })
                unsetenv (name);

            setenv ("no_proxy", "*", 1);
            setenv ("NO_PROXY", "*", 1);
        }
    };

    __attribute__ ((init_priority (102))) NoRealWebService noRealWebService;

   #if ! defined (_WIN32)
    // Tests never start the system's opener (a browser, a mail program, a file manager): an
    // "xdg-open" of their own that opens nothing stands first on PATH in every test process.
    // A test that looks at what would be opened puts its own recording one before it.
    struct NoSystemOpener
    {
        NoSystemOpener()
        {
            if (! folder.createDirectory())
                return;

            const auto stub = folder.getChildFile ("xdg-open");
            if (! stub.replaceWithText ("#!/bin/sh\nexit 3\n", false, false, "\n") || ! stub.setExecutePermission (true))
                return;

            const char* path = std::getenv ("PATH");
            setenv ("PATH", (folder.getFullPathName() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).toRawUTF8(), 1);
        }

        ~NoSystemOpener() { folder.deleteRecursively(); }

        const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("tembra-no-opener-" + juce::String ((int) ::getpid())) };
    };
   #endif
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
   #if ! defined (_WIN32)
    const NoSystemOpener noSystemOpener;
   #endif
    return RUN_ALL_TESTS();
}
