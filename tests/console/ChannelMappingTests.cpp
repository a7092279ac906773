/*
 * Checks how ConsoleLink translates input channels to headamp numbers and back, from the routing
 * it has been told about. RoutedLink hands encoded replies straight to handlePacket, so no socket
 * or message loop takes part and results can be read at once. A channel's block of eight has a
 * source, which is either a group of eight headamps or a block of user outs; in the second case
 * the user out's own source names the headamp. The last tests check the static helpers that turn
 * these numbers into text.
 */
#include <gtest/gtest.h>

#include "ConsoleLink.h"
#include "Language.h"
#include "support/ConsoleEmulator.h"

using testsupport::ConsoleEmulator;
using Value = ConsoleEmulator::Value;

namespace
{
    // Routing reaches the link the way the console reports it: as replies.
    struct RoutedLink
    {
        ConsoleLink link;

        // The "/xinfo" reply has to go in before any routing: its model sets how many local
        // preamps exist, and that limits each mapping checked later.
        RoutedLink (const juce::String& model, int port = ConsoleLink::x32Port)
        {
            feedBytes (ConsoleEmulator::encodeXinfo ("10.0.0.1", "desk", model, "4.06"), port);
        }

        void feedBytes (const juce::MemoryBlock& b, int port = ConsoleLink::x32Port)
        {
            link.handlePacket (static_cast<const char*> (b.getData()), (int) b.getSize(), port);
        }

        // The block is the last part of the address, such as "1-8", while user out numbers are
        // padded to two digits, so 9 is sent as "09".
        void card (const char* block, int source) { feedBytes (ConsoleEmulator::encode (juce::String ("/config/routing/CARD/") + block, Value::integer (source))); }
        void userOut (int n, int source)          { feedBytes (ConsoleEmulator::encode ("/config/userrout/out/" + juce::String (n).paddedLeft ('0', 2), Value::integer (source))); }
    };

    struct ChannelMappingTests : ::testing::Test
    {
        // The language is a global that SourceNamesInBothLanguages leaves at 1; resetting it here
        // also covers a test that ends early.
        ~ChannelMappingTests() override { useEnglish = 0; }
    };
}

TEST_F (ChannelMappingTests, UnansweredLinkMapsEachChannelToItsLocalPreamp)
{
    ConsoleLink link;
    for (int n = 1; n <= 32; ++n)
    {
        // Without any reply the four blocks keep sources 0 to 3, so channel n is fed by headamp n
        // - 1. Channels count from 1 and headamps from 0, which is why "none" is -1 in one
        // direction and 0 in the other.
        EXPECT_EQ (link.getHeadampForChannel (n), n - 1);
        EXPECT_EQ (link.getChannelForHeadamp (n - 1), n);
    }

    for (int n : { 0, 33, -1, 1000 })
        EXPECT_EQ (link.getHeadampForChannel (n), -1) << n;
    // 32 and 127 are real AES50 headamps that feed no channel here; -1 and 128 lie outside the
    // range.
    for (int h : { -1, 32, 127, 128 })
        EXPECT_EQ (link.getChannelForHeadamp (h), 0) << h;
}

TEST_F (ChannelMappingTests, ModelsWithoutSomeLocalPreampsMapThoseChannelsToNone)
{
    struct Case { const char* model; int port; int lastWithHeadamp; };
    const Case cases[] = {
        { "X32", 10023, 32 }, { "X32 RACK", 10023, 16 }, { "X32 CORE", 10023, 0 }, { "M32C", 10023, 0 },
        { "XR12", 10024, 12 }, { "XR18", 10024, 16 },
    };

    for (const auto& c : cases)
    {
        RoutedLink r (c.model, c.port);
        for (int n = 1; n <= 32; ++n)
            EXPECT_EQ (r.link.getHeadampForChannel (n), n <= c.lastWithHeadamp ? n - 1 : -1) << c.model << " channel " << n;
        // As headamps count from 0, the last channel number is also the index of the first headamp
        // after it: 16 on an X32 RACK is its missing 17th preamp.
        EXPECT_EQ (r.link.getChannelForHeadamp (c.lastWithHeadamp), 0) << c.model;
    }
}

TEST_F (ChannelMappingTests, XAirIgnoresCardRouting)
{
    RoutedLink r ("XR18", ConsoleLink::xairPort);
    // On an X32 this source would move channel 1 to headamp 32; here it must stay at 0.
    r.card ("1-8", 4);
    EXPECT_EQ (r.link.getHeadampForChannel (1), 0);
    EXPECT_EQ (r.link.getUserOutForChannel (1), -1);
}

TEST_F (ChannelMappingTests, CardBlocksFromAes50MapToThoseHeadamps)
{
    RoutedLink r ("X32 CORE");   // no local preamps, so only AES50 sources feed anything
    r.card ("1-8", 4);           // AES50-A 1-8
    r.card ("9-16", 15);         // AES50-B 41-48
    r.card ("17-24", 16);        // a source no headamp feeds
    r.card ("25-32", 99);        // outside 0-63: stored as none

    // Source s covers headamps s * 8 to s * 8 + 7, so source 15 gives 120 to channel 9 and 127 to
    // channel 16.
    struct Case { int channel; int headamp; const char* label; };
    const Case cases[] = {
        { 1, 32, "A 1" }, { 8, 39, "A 8" }, { 9, 120, "B 41" }, { 16, 127, "B 48" },
        { 17, -1, "-" }, { 24, -1, "-" }, { 25, -1, "-" }, { 32, -1, "-" },
    };

    for (const auto& c : cases)
    {
        const int h = r.link.getHeadampForChannel (c.channel);
        EXPECT_EQ (h, c.headamp) << c.channel;
        EXPECT_EQ (ConsoleLink::headampLabel (h), c.label) << c.channel;
        if (c.headamp >= 0)
        {
            EXPECT_EQ (r.link.getChannelForHeadamp (c.headamp), c.channel);
        }
    }
}

TEST_F (ChannelMappingTests, UserOutBlocksMapThroughEachUserOutsSource)
{
    RoutedLink r ("X32 RACK");
    // User out blocks start at source 26, so 27 is the second one. A user out's source v from 1 to
    // 128 means headamp v - 1: 40 gives 39. User out 11 gets no reply and so maps to none.
    r.card ("9-16", 27);          // user outs 9-16 feed channels 9-16
    r.userOut (9, 40);            // AES50-A 8
    r.userOut (10, 0);            // off
    r.userOut (12, 129);          // no headamp
    r.userOut (13, 128);          // AES50-B 48
    r.userOut (14, 1);            // local 1, which also feeds channel 1
    r.userOut (15, 20);           // local 20, which a rack lacks
    r.userOut (16, 81);           // AES50-B 1

    struct Case { int channel; int userOut; int headamp; };
    const Case cases[] = {
        { 9, 9, 39 }, { 10, 10, -1 }, { 11, 11, -1 }, { 12, 12, -1 }, { 13, 13, 127 }, { 14, 14, 0 },
        { 15, 15, -1 }, { 16, 16, 80 }, { 1, -1, 0 }, { 17, -1, -1 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (r.link.getUserOutForChannel (c.channel), c.userOut) << c.channel;
        EXPECT_EQ (r.link.getHeadampForChannel (c.channel), c.headamp) << c.channel;
    }

    // The argument is the block index from 0 to 3, and block 1 holds channels 9-16.
    EXPECT_TRUE (r.link.isUserOutBlock (1));
    EXPECT_FALSE (r.link.isUserOutBlock (0));
    EXPECT_FALSE (r.link.isUserOutBlock (4));
    EXPECT_FALSE (r.link.isUserOutBlock (-1));
    EXPECT_EQ (r.link.getChannelForHeadamp (0), 1);    // the lowest of channels 1 and 14
    EXPECT_EQ (r.link.getChannelForHeadamp (39), 9);

    // The last block from user outs 41-48.
    r.card ("25-32", 31);
    // Source 31 is user out block 5, which starts at 5 * 8 + 1 = 41. Channel 32 is the eighth of
    // its block and so takes user out 48.
    r.userOut (48, 33);
    EXPECT_EQ (r.link.getUserOutForChannel (32), 48);
    EXPECT_EQ (r.link.getHeadampForChannel (32), 32);
}

TEST_F (ChannelMappingTests, FirstHeadampOfEachSource)
{
    for (int s = 0; s <= 15; ++s)
        EXPECT_EQ (ConsoleLink::firstHeadampOfSource (s), s * 8);
    // 26 and 31 are valid sources, but they name user outs, which have no fixed headamps.
    for (int s : { -1, 16, 26, 31, 63 })
        EXPECT_EQ (ConsoleLink::firstHeadampOfSource (s), -1) << s;
}

TEST_F (ChannelMappingTests, HeadampLabels)
{
    const std::pair<int, const char*> cases[] = {
        { -1, "-" }, { -100, "-" }, { 0, "L 1" }, { 31, "L 32" }, { 32, "A 1" }, { 79, "A 48" }, { 80, "B 1" }, { 127, "B 48" },
    };
    for (const auto& [h, label] : cases)
        EXPECT_EQ (ConsoleLink::headampLabel (h), label) << h;
}

TEST_F (ChannelMappingTests, SourceNamesInBothLanguages)
{
    const char* names[] = {
        "Local 1-8", "Local 9-16", "Local 17-24", "Local 25-32",
        "AES50-A 1-8", "AES50-A 9-16", "AES50-A 17-24", "AES50-A 25-32", "AES50-A 33-40", "AES50-A 41-48",
        "AES50-B 1-8", "AES50-B 9-16", "AES50-B 17-24", "AES50-B 25-32", "AES50-B 33-40", "AES50-B 41-48",
    };
    const char* userOutBlocks[] = { "User Out 1-8", "User Out 9-16", "User Out 17-24", "User Out 25-32", "User Out 33-40", "User Out 41-48" };

    const std::pair<int, const char*> userOutSources[] = {
        { 0, "OFF" }, { 1, "Local 1" }, { 32, "Local 32" }, { 33, "AES50-A 1" }, { 80, "AES50-A 48" },
        { 81, "AES50-B 1" }, { 128, "AES50-B 48" },
    };

    for (int english : { 0, 1 })
    {
        useEnglish = english;
        // Only the fallback text depends on the language, so both passes share the same name
        // tables.
        const juce::String other = english ? "Other source" : "Otra fuente";

        for (int s = 0; s < 16; ++s)
            EXPECT_EQ (ConsoleLink::routingSourceName (s), names[s]) << s;
        for (int s = 26; s < 32; ++s)
            EXPECT_EQ (ConsoleLink::routingSourceName (s), userOutBlocks[s - 26]) << s;
        for (int s : { -1, 16, 20, 25, 32, 63 })
            EXPECT_EQ (ConsoleLink::routingSourceName (s), other) << s;

        for (const auto& [s, name] : userOutSources)
            EXPECT_EQ (ConsoleLink::userOutSourceName (s), name) << s;
        for (int s : { -1, 129, 200 })
            EXPECT_EQ (ConsoleLink::userOutSourceName (s), other) << s;
    }
}
