/*
 * Checks how versions are ordered and what an update check does with the server's reply. Most
 * tests program the local server's answer, run one check through the fixture and compare the
 * update handed over with the bytes of usage.txt. That file is the state to watch: a version
 * handed over is recorded there and is not offered again, so tests that reuse a version delete the
 * file first. The replies are built to be newer than 1.2.0, the version the check reports as its
 * own, unless being older or equal is the point.
 */
#include "OnlineFixture.h"

using namespace onlinetest;

namespace
{
    // The text goes into the JSON unescaped, so a caller's "\\n" reaches the parser as the escape
    // \n and becomes a real line break in the version.
    std::string withVersion (const std::string& version) { return "{\"version\": \"" + version + "\"}"; }

    // Goes through the JSON writer, so quotes, backslashes and control characters in an address
    // arrive as part of its value instead of breaking the reply.
    std::string quoted (const std::string& s) { return juce::JSON::toString (juce::String (s)).toStdString(); }

    // Comparing versions needs no server or settings folder, so this one skips the online fixture.
    struct VersionOrderTests : ::testing::Test {};
    struct UpdateCheckTests : OnlineTest {};
    struct UpdateReplyTests : OnlineTest {};
}

TEST_F (VersionOrderTests, ComparesDottedVersionsPartByPart)
{
    struct Case { const char* a; const char* b; bool newer; };
    // The first part that differs decides, and missing parts count as 0: "1.10" beats "1.2.0"
    // because 10 > 2. In "1.2.0-beta" the last part reads as 0, which makes it equal to "1.2.0".
    // "99999999999" is held at 2147483647, so it only ties with that number.
    const Case cases[] = {
        { "1.2.1",       "1.2.0", true },
        { "1.10",        "1.2.0", true },  // parts are numbers, not text
        { "1.2.0.1",     "1.2.0", true },
        { "2",           "1.2.0", true },
        { "2.0.0-beta",  "1.2.0", true },
        { " 1.3.0 ",     "1.2.0", true },
        { "1.2",         "1.2.0", false },
        { "1.2.0",       "1.2.0", false },
        { "1.2.0.0",     "1.2.0", false },
        { "1.2.0-beta",  "1.2.0", false },
        { "1.1.9",       "1.2.0", false },
        { "v1.3.0",      "1.2.0", false }, // a letter first reads 0
        { "1.2.0",       "1.2.1", false },
        { "",            "",      false },
        { "",            "1",     false },
        { "1",           "",      true },
        { "1..3",        "1.0.2", true },  // the empty part counts, as 0
        { "1.2.",        "1.2",   false },
        { "1.-1",        "1",     false }, // signs are read
        { "1.+2",        "1.1",   true },
        { "1. 3",        "1.2",   true },  // leading white space is skipped
        { "99999999999", "2147483647", false }, // held to 32 bits
        { "1.2.0",       "-1",    true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TembraOnline::isNewerVersion (c.a, c.b), c.newer) << '"' << c.a << "\" vs \"" << c.b << '"';
}

TEST_F (UpdateCheckTests, AsksWithOnePlainGetAndHandsOverTheNewerVersion)
{
    site.setResponse (json (R"({"version": "1.3.0", "url": "https://example.com/get/tembra-1.3.0", "notes": {"en": "Faster", "es": "Más rápido"}})"));

    const auto update = checkOnce();

    // Stops the test here if no request came, since the next line takes the first one.
    ASSERT_EQ (site.requestCount(), 1);
    const auto request = site.requests()[0];
    EXPECT_EQ (request.method, "GET");
    EXPECT_EQ (request.target, "/version.json?v=1.2.0");
    EXPECT_EQ (request.body, "");
    EXPECT_EQ (request.header ("Content-Type"), "");

    ASSERT_TRUE (update.has_value());
    EXPECT_EQ (update->version, "1.3.0");
    EXPECT_EQ (update->url, "https://example.com/get/tembra-1.3.0");
    // The fixture's SetUp chose English, so the "en" text is expected.
    EXPECT_EQ (update->notes, "Faster");
    EXPECT_EQ (usageBytes(), "update-shown=1.3.0\r\n");
}

TEST_F (UpdateCheckTests, NotesComeInTheLanguageTheCheckStartedIn)
{
    struct Case { bool english; const char* notes; const char* expected; };
    const Case cases[] = {
        { true,  R"({"en": "Faster", "es": "Rápido"})", "Faster" },
        { false, R"({"en": "Faster", "es": "Rápido"})", "Rápido" },
        { false, R"({"en": "Faster"})",                 "" },
        { true,  R"("Faster")",                         "" },   // not an object
        { true,  R"(null)",                             "" },
        { true,  "{\"en\": \"Fast\xff\xc3\"}",              "Fast\xef\xbf\xbd\xef\xbf\xbd" },   // malformed UTF-8
    };

    for (const auto& c : cases)
    {
        // Each case offers 1.3.0 again; with the record of the last one still there, the check
        // would stay silent.
        usageFile().deleteFile();
        setLanguage (c.english);
        site.setResponse (json (std::string (R"({"version": "1.3.0", "notes": )") + c.notes + "}"));

        const auto update = checkOnce();
        ASSERT_TRUE (update.has_value()) << c.notes;
        EXPECT_EQ (update->notes, juce::String::fromUTF8 (c.expected)) << c.notes;
    }

    // A reply that starts with a UTF-8 byte-order mark is read all the same.
    usageFile().deleteFile();
    site.setResponse (json ("\xef\xbb\xbf" + withVersion ("1.3.0")));
    ASSERT_TRUE (checkOnce().has_value());

    // Without "notes" at all.
    usageFile().deleteFile();
    site.setResponse (json (withVersion ("1.3.0")));
    const auto bare = checkOnce();
    ASSERT_TRUE (bare.has_value());
    EXPECT_EQ (bare->notes, "");

    // A change of language while the request is on its way does not change its notes.
    usageFile().deleteFile();
    auto slow = json (R"({"version": "1.3.0", "notes": {"en": "Faster", "es": "Rápido"}})");
    // The delay keeps the request open long enough for the language to change under it.
    slow.delayMs = 300;
    site.setResponse (slow);
    setLanguage (true);

    TembraOnline online;
    auto got = std::make_shared<std::optional<TembraOnline::Update>>();
    online.checkForUpdates ([got] (const TembraOnline::Update& u) { *got = u; });
    setLanguage (false);
    // The count is read after the request has started. That works because the 300 ms delay keeps
    // this request out of the finished count until the wait has begun.
    ASSERT_TRUE (waitForFinished (site.finishedCount() + 1));
    ASSERT_TRUE (got->has_value());
    EXPECT_EQ ((*got)->notes, "Faster");
}

TEST_F (UpdateCheckTests, EachVersionIsHandedOverOnceAcrossRestarts)
{
    site.setResponse (json (withVersion ("1.3.0")));
    // Each checkOnce() call without an argument builds a new TembraOnline, which stands for a
    // restart; only usage.txt carries over.
    ASSERT_TRUE (checkOnce().has_value());

    // The next start is asked the same and stays silent.
    EXPECT_FALSE (checkOnce().has_value());
    // The second check did ask the server, so a known version is held back after the reply and not
    // by skipping the request.
    EXPECT_EQ (site.requestCount(), 2);

    // A still newer version is handed over again, and only once.
    site.setResponse (json (withVersion ("1.4.0")));
    const auto later = checkOnce();
    ASSERT_TRUE (later.has_value());
    EXPECT_EQ (later->version, "1.4.0");
    EXPECT_FALSE (checkOnce().has_value());

    // The newer version takes the place of 1.3.0 in the record, which stays one line long.
    EXPECT_EQ (usageBytes(), "update-shown=1.4.0\r\n");
}

TEST_F (UpdateCheckTests, OwnerGoneBeforeTheAnswerDropsIt)
{
    auto slow = json (withVersion ("1.3.0"));
    slow.delayMs = 300;
    site.setResponse (slow);

    // The flag is shared with the callback, so it stays valid however long the callback lives.
    auto called = std::make_shared<bool> (false);
    auto online = std::make_unique<TembraOnline>();
    online->checkForUpdates ([called] (const TembraOnline::Update&) { *called = true; });
    // The owner goes while the server is still holding back its answer.
    online.reset();

    // Waiting for the request to finish gives a late callback its chance to run; without that, the
    // flag could be false just because no answer had come yet.
    ASSERT_TRUE (waitForFinished (1));
    EXPECT_FALSE (*called);
    EXPECT_FALSE (usageFile().exists());

    // Nothing was recorded, so the next check offers the version.
    site.setResponse (json (withVersion ("1.3.0")));
    EXPECT_TRUE (checkOnce().has_value());
}

TEST_F (UpdateCheckTests, RefusedConnectionGivesNoUpdate)
{
    site.stop();

    auto called = std::make_shared<bool> (false);
    TembraOnline online;
    online.checkForUpdates ([called] (const TembraOnline::Update&) { *called = true; });
    // No request gets answered here, so waitForFinished would only time out. A fixed pump gives
    // the failure time to come through.
    testsupport::pumpFor (500);

    EXPECT_FALSE (*called);
    EXPECT_FALSE (usageFile().exists());
}

TEST_F (UpdateReplyTests, UnsafeOrMissingAddressFallsBackToTheBase)
{
    const auto base = siteBaseUrl.toStdString();
    // The fallback cases compare with this base, so it must first be shown to be the test server's
    // address.
    ASSERT_EQ (base, site.baseUrl());

    struct Case { std::string url; std::string expected; };
    // Each url is raw JSON text: null and 42 are sent as values that are not strings, while quoted
    // ("") sends an empty string. An entry with no text at all leaves the member out.
    const std::vector<Case> cases = {
        { quoted ("https://example.com/get/tembra-1.3.0.exe"), "https://example.com/get/tembra-1.3.0.exe" },
        { quoted ("http://example.com:8080/dl?v=1.3.0#top"),    "http://example.com:8080/dl?v=1.3.0#top" },
        { quoted ("HTTPS://Example.com/"),                      "HTTPS://Example.com/" },
        { "",                                       base },  // no "url" member
        { "null",                                   base },
        { "42",                                     base },
        { quoted (""),                              base },
        { quoted ("javascript:alert(1)"),           base },
        { quoted ("file:///etc/passwd"),            base },
        { quoted ("ftp://example.com/tembra"),      base },
        { quoted ("https://"),                      base },
        { quoted ("https:///tembra"),               base },
        { quoted ("https://user@/tembra"),          base },
        { quoted ("https://:443/tembra"),           base },
        { quoted ("https://example.com/\"; touch /tmp/owned; \""), base },
        { quoted ("https://example.com/$(id)"),     base },
        { quoted ("https://example.com/`id`"),      base },
        { quoted ("https://example.com/a b"),       base },
        { quoted ("https://example.com/a\tb"),      base },
        { quoted ("https://example.com/a\nb"),      base },
        { quoted ("https://example.com/?a=1&b=2"),  base },
        { quoted ("https://example.com/a|b"),       base },
        { quoted ("https://example.com/a;b"),       base },
        { quoted ("https://exam'ple.com/"),         base },
        { quoted ("https://example.com/a\\b"),      base },
        { quoted ("https://example.com/\xc3\xbc"),  base },
    };

    for (const auto& c : cases)
    {
        usageFile().deleteFile();
        site.setResponse (json (c.url.empty() ? withVersion ("1.3.0")
                                              : "{\"version\": \"1.3.0\", \"url\": " + c.url + "}"));

        const auto update = checkOnce();
        // A refused address costs only the address: the version is still handed over, with the
        // base in its place.
        ASSERT_TRUE (update.has_value()) << c.url;
        EXPECT_EQ (update->url.toStdString(), c.expected) << c.url;
    }
}

TEST_F (UpdateReplyTests, BadOrOversizedRepliesGiveNoUpdate)
{
    // With 60000 open brackets the reply stays below 64 KiB, so size is not what turns it down.
    const std::string deepArray = R"({"version": "9.9.9", "x": )" + std::string (60000, '[');
    // Sixteen arrays inside the reply's object make 17 levels, one more than is accepted.
    std::string nested16 = "0";
    for (int i = 0; i < 16; ++i)
        nested16 = "[" + nested16 + "]";

    const std::string padded = R"({"version": "9.9.9", "pad": ")";
    // The 2 stands for the closing quote and brace, which brings the whole reply to 65537 bytes,
    // one over 64 KiB.
    const std::string tooBig = padded + std::string (65537 - padded.size() - 2, 'x') + "\"}";
    ASSERT_EQ (tooBig.size(), 65537u);

    struct Case { const char* what; std::string body; };
    // Cases about the shape of the reply carry 9.9.9 where they can, so that only the defect can
    // explain the refusal. The long version has 6 + 27 = 33 characters.
    const std::vector<Case> cases = {
        { "not JSON",              "<html>Service Unavailable</html>" },
        { "empty",                 "" },
        { "an array",              R"(["9.9.9"])" },
        { "no version",            R"({"url": "https://example.com/"})" },
        { "empty version",         withVersion ("") },
        { "same version",          withVersion ("1.2.0") },
        { "older version",         withVersion ("1.1.9") },
        { "letter first",          withVersion ("v1.3.0") },
        { "line break inside",     withVersion ("1.3.0\\nupdate-shown=0") },
        { "carriage return",       withVersion ("1.3.0\\rx") },
        { "space inside",          withVersion ("1.3.0 beta") },
        { "shell characters",      withVersion ("1.3.0;reboot") },
        { "33 characters",         withVersion ("1.3.0-" + std::string (27, 'a')) },
        { "object as version",     R"({"version": {"major": 9}})" },
        { "deep nesting",          deepArray },
        { "17 levels deep",        R"({"version": "9.9.9", "x": )" + nested16 + "}" },
        { "over 64 KiB",           tooBig },
    };

    for (const auto& c : cases)
    {
        site.setResponse (json (c.body));
        EXPECT_FALSE (checkOnce().has_value()) << c.what;
        // The file is not deleted between cases, because none of them may create it.
        EXPECT_FALSE (usageFile().exists()) << c.what;
    }
}

TEST_F (UpdateReplyTests, RepliesAtTheLimitsStillCount)
{
    // Fifteen arrays and the enclosing object make 16 levels, the deepest reply still read.
    std::string nested15 = "0";
    for (int i = 0; i < 15; ++i)
        nested15 = "[" + nested15 + "]";

    const std::string padded = R"({"version": "9.9.9", "pad": ")";
    const std::string justFits = padded + std::string (65536 - padded.size() - 2, 'x') + "\"}";

    struct Case { const char* what; std::string body; const char* version; };
    // The same limits from the inside: 6 + 26 = 32 characters are accepted, and brackets within a
    // string do not count as nesting. A null version means that only acceptance and the record are
    // checked.
    const std::vector<Case> cases = {
        { "trimmed",               withVersion ("  1.3.0\\n"),                       "1.3.0" },
        { "a number",              R"({"version": 2})",                              "2" },
        { "32 characters",         withVersion ("1.3.0-" + std::string (26, 'a')),  nullptr },
        { "plus and minus",        withVersion ("1.3.0-rc.1+build.7"),              "1.3.0-rc.1+build.7" },
        { "brackets inside text",  R"({"version": "1.3.0", "x": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})", "1.3.0" },
        { "16 levels deep",        R"({"version": "1.3.0", "x": )" + nested15 + "}",  "1.3.0" },
        { "exactly 64 KiB",        justFits,                                         "9.9.9" },
    };
    ASSERT_EQ (justFits.size(), 65536u);

    for (const auto& c : cases)
    {
        usageFile().deleteFile();
        site.setResponse (json (c.body));
        const auto update = checkOnce();
        ASSERT_TRUE (update.has_value()) << c.what;
        if (c.version != nullptr)
        {
            EXPECT_EQ (update->version, c.version) << c.what;
        }
        // The record is compared with the version handed over, so it must hold the trimmed text,
        // and the case without an expected version is covered too.
        EXPECT_EQ (usageBytes(), "update-shown=" + update->version.toStdString() + "\r\n") << c.what;
    }
}
