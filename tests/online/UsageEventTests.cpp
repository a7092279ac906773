/*
 * Checks how TembraOnline posts usage events to a local HTTP test server and records them in
 * usage.txt. An event goes out as a JSON POST, and its name=value line reaches the record only
 * after a 2xx answer. The once and daily variants go by that record, so an event that failed is
 * still due at the next start. Requests finish in the background, so the event tests wait or pump
 * before they look at the server or the file. The record tests need no server and call the static
 * getUsageValue and setUsageValue directly.
 */
#include "OnlineFixture.h"

#include <chrono>
#include <set>

using namespace onlinetest;

namespace
{
    struct UsageEventTests : OnlineTest {};
    // GoogleTest builds a new fixture object for each test, so home is set up before the test body
    // and torn down after it.
    struct UsageRecordTests : ::testing::Test { testsupport::TempHome home; };

    juce::File recordFile() { return getSettingsFile ("usage.txt"); }

    // Line endings come through unchanged, so a test can tell CR LF from LF. A missing file reads
    // as an empty string.
    std::string bytesOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block.toString().toStdString();
    }

    void writeBytes (const juce::File& f, const std::string& bytes)
    {
        // ASSERT_TRUE compiles only in a function that returns void, so this helper has to stay
        // void.
        ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
    }

    std::set<std::string> linesOf (const std::string& text)
    {
        // The set drops order, duplicates and line endings; a test that cares about those has to
        // check the bytes as well.
        std::set<std::string> lines;
        for (const auto& l : juce::StringArray::fromLines (juce::String (text)))
            if (l.isNotEmpty())
                lines.insert (l.toStdString());
        return lines;
    }

    std::string yesterday()
    {
        return (juce::Time::getCurrentTime() - juce::RelativeTime::days (1)).formatted ("%Y-%m-%d").toStdString();
    }
}

TEST_F (UsageEventTests, PostsTheEventAsOneLineOfJsonAndStoresItsEntry)
{
    struct Case { bool english; const char* body; };
    const Case cases[] = {
       #if JUCE_WINDOWS
        { true,  R"({"event": "console", "detail": "xair", "version": "1.2.0", "os": "win", "lang": "en"})" },
        { false, R"({"event": "console", "detail": "xair", "version": "1.2.0", "os": "win", "lang": "es"})" },
       #else
        { true,  R"({"event": "console", "detail": "xair", "version": "1.2.0", "os": "linux", "lang": "en"})" },
        { false, R"({"event": "console", "detail": "xair", "version": "1.2.0", "os": "linux", "lang": "es"})" },
       #endif
    };

    for (const auto& c : cases)
    {
        site.clearRequests();
        // Each pass expects the same bytes in the record, so a file left by the pass before would
        // hide a missing write.
        usageFile().deleteFile();
        setLanguage (c.english);

        TembraOnline online;
        online.sendEvent ("console", "xair", "console", "2026-12-01");
        ASSERT_TRUE (waitForFinished (1));

        ASSERT_EQ (site.requestCount(), 1);
        const auto request = site.requests()[0];
        EXPECT_EQ (request.method, "POST");
        EXPECT_EQ (request.target, "/api/app");
        EXPECT_EQ (request.header ("Content-Type"), "application/json");
        // The whole body is compared as text, so key order and spacing count, not just the JSON
        // values.
        EXPECT_EQ (request.body, c.body);
        EXPECT_EQ (usageBytes(), "console=2026-12-01\r\n");
    }
}

TEST_F (UsageEventTests, OnlyA2xxAnswerStoresTheEntry)
{
    // A 3xx that points elsewhere is in the slow test below.
    struct Case { int status; bool stored; };
    // 299 and 301 sit on either side of the upper limit; 201 and 204 show that success is not tied
    // to 200.
    const Case cases[] = {
        { 200, true }, { 201, true }, { 204, true }, { 299, true },
        { 301, false }, { 304, false }, { 400, false }, { 404, false }, { 500, false }, { 503, false },
    };

    for (const auto& c : cases)
    {
        site.clearRequests();
        usageFile().deleteFile();
        Response answer;
        answer.status = c.status;
        site.setResponse (answer);

        TembraOnline online;
        online.sendEvent ("lv1", "", "lv1", "2026-12-01");
        ASSERT_TRUE (waitForFinished (1)) << c.status;
        EXPECT_EQ (usageBytes(), c.stored ? "lv1=2026-12-01\r\n" : "") << c.status;
    }
}

TEST_F (UsageEventTests, InstallOnceAndOpenOncePerDay)
{
    const auto today = TembraOnline::getToday().toStdString();

    {
        TembraOnline online;
        online.sendEventOnce ("install", "");
        online.sendDailyEvent ("open");
        ASSERT_TRUE (waitForFinished (2));
    }

    // The two posts may arrive in either order, so the event names are compared as a set.
    std::set<std::string> events;
    for (const auto& r : site.requests())
        events.insert (juce::JSON::parse (juce::String (r.body)).getProperty ("event", {}).toString().toStdString());
    EXPECT_EQ (events, (std::set<std::string> { "install", "open" }));

    // Both accepted, in whichever order: one CR LF line each.
    const auto record = usageBytes();
    EXPECT_EQ (linesOf (record), (std::set<std::string> { "install=" + today, "open=" + today }));
    // Catches what linesOf hides. With a ten-character date the lines take 20 and 17 bytes, 37 in
    // all; bare LF endings would give 35, and a repeated line would give more.
    EXPECT_EQ (record.size(), ("install=" + today + "\r\nopen=" + today + "\r\n").size());
    EXPECT_EQ (record.substr (record.size() - 2), "\r\n");

    // A second start on the same day sends nothing.
    site.clearRequests();
    {
        TembraOnline online;
        online.sendEventOnce ("install", "");
        online.sendDailyEvent ("open");
        // No request is expected, so there is no completion to wait for; the fixed time lets an
        // unwanted one show up.
        testsupport::pumpFor (300);
    }
    EXPECT_EQ (site.requestCount(), 0);

    // A start on the next day sends "open" only.
    writeSettingsFile (recordFile(), "install=" + yesterday() + "\nopen=" + yesterday() + "\n");
    {
        TembraOnline online;
        online.sendEventOnce ("install", "");
        online.sendDailyEvent ("open");
        ASSERT_TRUE (waitForFinished (1));
    }
    ASSERT_EQ (site.requestCount(), 1);
    EXPECT_EQ (juce::JSON::parse (juce::String (site.requests()[0].body)).getProperty ("event", {}).toString(), "open");
    // "install" keeps its old date because nothing was sent for it, while "open" is replaced. The
    // rewrite also turns the LF endings into CR LF.
    EXPECT_EQ (usageBytes(), "install=" + yesterday() + "\r\nopen=" + today + "\r\n");
}

TEST_F (UsageEventTests, UnreachableServiceLeavesTheRecordAsItWas)
{
    site.stop();
    writeSettingsFile (recordFile(), "update-shown=1.1.0\n");
    const auto before = usageBytes();

    // The second start shows that a failed first attempt leaves no trace in the record either.
    for (int start = 0; start < 2; ++start)
    {
        TembraOnline online;
        online.sendEventOnce ("install", "");
        online.sendDailyEvent ("open");
        testsupport::pumpFor (400);
    }

    EXPECT_EQ (usageBytes(), before);
}

TEST_F (UsageEventTests, OwnerGoneBeforeTheAnswerStoresNothing)
{
    Response slow;
    slow.delayMs = 300;
    site.setResponse (slow);

    // Held by pointer so that it can be destroyed while the answer is still 300 ms away. The
    // request itself must still finish, but without writing the record.
    auto online = std::make_unique<TembraOnline>();
    online->sendEventOnce ("install", "");
    online.reset();

    ASSERT_TRUE (waitForFinished (1));
    EXPECT_FALSE (usageFile().exists());
}

#if ! JUCE_WINDOWS
// (Linux only: it relies on curl's low-speed limit; Wine's WinINet ignores the receive time-out.)
// The one slow test: a service that takes the requests and never answers, and one that redirects
// the post, which JUCE's curl transfer does not complete (it cannot send the body again). The
// 8000 ms time-out bounds only the connection; curl's low-speed limit ends each silent transfer
// after about as long.
TEST_F (UsageEventTests, StalledOrRedirectedServiceEndsWithNothingStoredOrShown)
{
    site.setHandler ([] (const testsupport::HttpTestServer::Request& r)
    {
        Response answer;
        // The body tells the requests apart: the "lv1" event is redirected, while "install" and
        // the update check get no answer.
        if (r.body.find ("\"lv1\"") != std::string::npos)
        {
            answer.status = 302;
            answer.headers = { { "Location", "/api/elsewhere" } };
        }
        else
        {
            answer.stall = true;
        }
        return answer;
    });

    // Shared with the callback, so the flag stays valid for as long as either side holds it.
    auto called = std::make_shared<bool> (false);
    TembraOnline online;
    const auto start = std::chrono::steady_clock::now();
    online.checkForUpdates ([called] (const TembraOnline::Update&) { *called = true; });
    online.sendEventOnce ("install", "");
    online.sendEventOnce ("lv1", "");

    ASSERT_TRUE (waitForFinished (3, 20000));
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    // Under 7 s the silent transfers would not have run into their limit. Two of them one after
    // the other would take about 16 s, so the upper bound also shows that they overlap.
    EXPECT_GT (seconds, 7.0);
    EXPECT_LT (seconds, 14.0);
    EXPECT_FALSE (*called);
    EXPECT_FALSE (usageFile().exists());
}
#endif

//==============================================================================
TEST_F (UsageRecordTests, ReadsTheFirstLineOfTheExactName)
{
    struct Case { const char* record; const char* name; const char* value; };
    // The first line with the name wins, even one without "=", and the value starts after the
    // first "=". CR, LF and CR LF each end a line, and the last line needs no ending. A missing
    // entry and an empty value both read as "".
    const Case cases[] = {
        { "open=2026-01-01\r\nopen=2026-01-02\r\n", "open",   "2026-01-01" },
        { "open =2026-01-01\r\n",                   "open",   "" },          // another entry's name
        { "open =2026-01-01\r\n",                   "open ",  "2026-01-01" },
        { "Open=x\r\n",                             "open",   "" },
        { "open\r\nopen=x\r\n",                     "open",   "" },          // no "=": empty value
        { "a=b=c\n",                                "a",      "b=c" },
        { "x=1\ry=2\nz=3",                          "z",      "3" },
        { "",                                       "open",   "" },
    };

    for (const auto& c : cases)
    {
        writeSettingsFile (recordFile(), c.record);
        EXPECT_EQ (TembraOnline::getUsageValue (c.name), c.value) << c.record << " / " << c.name;
    }

    recordFile().deleteFile();
    EXPECT_EQ (TembraOnline::getUsageValue ("open"), "");
    EXPECT_FALSE (recordFile().exists());
}

TEST_F (UsageRecordTests, SettingKeepsOtherLinesAndPutsTheEntryLast)
{
    // Both "open" entries and the blank line go, while the line without "=" stays. "open =3" has a
    // different name because of its space, so it stays too and gains the line ending it lacked.
    writeBytes (recordFile(), "open=1\r\n\r\nsomething by hand\nopen=2\rupdate-shown=1.3.0\r\nopen =3");

    EXPECT_TRUE (TembraOnline::setUsageValue ("open", "2026-12-01"));
    EXPECT_EQ (bytesOf (recordFile()), "something by hand\r\nupdate-shown=1.3.0\r\nopen =3\r\nopen=2026-12-01\r\n");

    recordFile().deleteFile();
    EXPECT_TRUE (TembraOnline::setUsageValue ("install", ""));
    EXPECT_EQ (bytesOf (recordFile()), "install=\r\n");
}

TEST_F (UsageRecordTests, RefusesWhatWouldReadBackAsOtherEntries)
{
    writeBytes (recordFile(), "install=2026-01-01\r\n");
    const auto before = bytesOf (recordFile());

    struct Case { const char* name; const char* value; };
    // Written out, the first case would add an "install=" line of its own, and "install=x" with
    // value "1" would give "install=x=1", which reads back as "install" with value "x=1".
    const Case cases[] = {
        { "update-shown", "1.3.0\ninstall=" },
        { "update-shown", "1.3.0\r" },
        { "open\nx",      "1" },
        { "install=x",    "1" },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (TembraOnline::setUsageValue (c.name, c.value)) << c.name;
        EXPECT_EQ (bytesOf (recordFile()), before) << c.name;
    }
}
