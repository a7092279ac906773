#pragma once

#include <gtest/gtest.h>

#include "Language.h"
#include "Settings.h"
#include "TembraOnline.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

#include <memory>
#include <optional>

namespace onlinetest
{
    using Response = testsupport::HttpTestServer::Response;

    // A fresh settings folder and this process's web service, answering 200 with an empty body
    // until a test programs it.
    struct OnlineTest : ::testing::Test
    {
        testsupport::TempHome home;
        testsupport::HttpTestServer& site = testsupport::siteServer();

        void SetUp() override
        {
            site.stop();
            site.clearRequests();
            site.setResponse ({});
            ASSERT_TRUE (site.start());
            setLanguage (true);
        }

        void TearDown() override
        {
            site.stop();
            useEnglish = 0;
        }

        static void setLanguage (bool english)
        {
            writeSettingsFile (getLanguageFile(), english ? "en" : "es");
            loadLanguage();
        }

        // Waits until `count` requests have been answered and their clients have hung up. A job
        // posts its result before it closes its connection, so one short pump then delivers it.
        bool waitForFinished (int count, int timeoutMs = 5000)
        {
            const bool done = testsupport::pumpUntil ([&] { return site.finishedCount() >= count; }, timeoutMs);
            testsupport::pumpFor (30);
            return done;
        }

        juce::File usageFile() const { return home.settingsFolder().getChildFile ("usage.txt"); }

        std::string usageBytes() const
        {
            juce::MemoryBlock block;
            usageFile().loadFileAsData (block);
            return block.toString().toStdString();
        }

        // Runs one update check against the current answer and returns what was handed over.
        std::optional<TembraOnline::Update> checkOnce (TembraOnline& online)
        {
            auto got = std::make_shared<std::optional<TembraOnline::Update>>();
            const int before = site.finishedCount();
            online.checkForUpdates ([got] (const TembraOnline::Update& u) { *got = u; });
            EXPECT_TRUE (waitForFinished (before + 1));
            return *got;
        }

        std::optional<TembraOnline::Update> checkOnce()
        {
            TembraOnline online;
            return checkOnce (online);
        }
    };

    inline Response json (const std::string& body)
    {
        Response r;
        r.body = body;
        r.headers = { { "Content-Type", "application/json" } };
        return r;
    }
}
