/*
 * Checks how ConsoleLink reads replies, by handing datagrams straight to handlePacket with no
 * socket, thread or message queue, so that each effect can be checked right after the call.
 * FedLink builds a link that has already taken in one "/xinfo" answer, and its recorder collects
 * the callbacks that follow. Most tests walk a table of replies and compare the cached values with
 * the reports made. Some tables feed a single link from top to bottom, so there each row starts
 * from the state the row before it left, and rows cannot be reordered freely.
 */
#include <gtest/gtest.h>
#include <climits>

#include "ConsoleLink.h"
#include "support/ConsoleEmulator.h"
#include "support/LinkRecorder.h"

using testsupport::ConsoleEmulator;
using testsupport::LinkRecorder;
using Value = ConsoleEmulator::Value;

namespace
{
    // A link that has heard from a console, fed datagrams directly: no socket, so the state
    // queries of the first reply go nowhere and each test sees only the reply rules.
    struct FedLink
    {
        ConsoleLink link;
        LinkRecorder r;
        // The port each fed datagram claims to come from. A first reply from 10024 marks an X Air,
        // and the model can do so as well.
        int port;

        // The model goes in as the first reply, which also triggers the report of a new console.
        // Clearing the recorder afterwards leaves the tests with nothing but the reports of their
        // own replies.
        explicit FedLink (const juce::String& model, int fromPort = ConsoleLink::x32Port) : port (fromPort)
        {
            r.attach (link);
            feedBytes (ConsoleEmulator::encodeXinfo ("10.0.0.1", "desk", model, "4.06"));
            r.clear();
        }

        // Takes raw bytes so that malformed datagrams can be fed too; feed encodes well-formed
        // ones and ends up here.
        void feedBytes (const juce::MemoryBlock& b)
        {
            link.handlePacket (static_cast<const char*> (b.getData()), (int) b.getSize(), port);
        }

        void feed (const juce::String& address, const Value& v) { feedBytes (ConsoleEmulator::encode (address, v)); }
    };
}

TEST (ConsoleModelTests, ModelDecidesFamilyAndLocalPreamps)
{
    struct Case { const char* model; bool xair; int preamps; };
    // Case, blanks, dashes and underscores do not matter, so "xr-12" is an XR12 and "x32_core" an
    // X32CORE. The short forms differ by family: X32C has 16 preamps like a COMPACT, but M32C has
    // none, like a CORE. A name must match as a whole: X18R is no X18, and unknown or empty names
    // fall back to an X32 with 32 preamps.
    const Case cases[] = {
        { "XR12", true, 12 }, { "MR12", true, 12 }, { "xr-12", true, 12 },
        { "XR16", true, 16 }, { "XR18", true, 16 }, { "MR18", true, 16 }, { "X18", true, 16 },
        { "X32", false, 32 }, { "M32", false, 32 }, { "", false, 32 }, { "X32X", false, 32 },
        { "X32 RACK", false, 16 }, { "M32-R", false, 16 }, { "M32R", false, 16 },
        { "X32 COMPACT", false, 16 }, { "X32C", false, 16 }, { "X32 Producer", false, 16 }, { "X32P", false, 16 },
        { "X32CORE", false, 0 }, { "x32_core", false, 0 }, { "M32C", false, 0 },
        { "MR8", false, 32 }, { "X18R", false, 32 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ConsoleLink::isXAirModel (c.model), c.xair) << c.model;
        EXPECT_EQ (ConsoleLink::localPreampCountForModel (c.model), c.preamps) << c.model;
    }
}

TEST (ConsoleModelTests, XinfoSetsFamilyAndCountWithoutReportingTheConsoleAgain)
{
    FedLink f ("XR12");   // from the X32 port, yet an X Air by its model
    EXPECT_TRUE (f.link.isXAir);
    EXPECT_EQ (f.link.numLocalPreamps, 12);

    f.feedBytes (ConsoleEmulator::encodeXinfo ("10.0.0.1", "desk", "XR18", "1.17"));
    EXPECT_EQ (f.link.model, "XR18");
    EXPECT_EQ (f.link.numLocalPreamps, 16);
    // The console was already reported with its first reply, so a later answer updates the model
    // and the count without a second onConnected.
    EXPECT_TRUE (f.r.connected.empty());
}

TEST (ConsoleModelTests, LaterXinfoThatMovesTheMappingIsReportedAsARoutingChange)
{
    // A console first heard through an update from the X32 port, so taken for a 32-preamp X32.
    ConsoleLink link;
    LinkRecorder r;
    r.attach (link);
    const auto update = ConsoleEmulator::encode ("/-stat/selidx", Value::integer (0));
    link.handlePacket (static_cast<const char*> (update.getData()), (int) update.getSize(), ConsoleLink::x32Port);
    ASSERT_EQ (r.connected.size(), 1u);
    // Channel 20 takes its signal from the twentieth local input, which is headamp 19 counted from
    // zero. This holds as long as the console has 32 preamps.
    ASSERT_EQ (link.getHeadampForChannel (20), 19);

    // In the reports, -1 stands for the whole mapping and a number from 0 to 3 for one block of
    // eight channels.
    struct Case { const char* model; int preamps; bool xair; std::vector<int> fired; int headampOf20; };
    // A report is due when the preamp count or the family changes, not when the name does. M32R
    // after X32 RACK keeps 16 and stays quiet, while going back to X32 changes 16 to 32 and is
    // reported. XR18 to XR16 is quiet again, and XR12 lowers the count from 16 to 12.
    const Case cases[] = {
        { "X32", 32, false, {}, 19 },                  // what it was taken for: nothing moves
        { "X32 RACK", 16, false, { -1 }, -1 },         // channels 17-32 lose their headamps
        { "M32R", 16, false, {}, -1 },                 // another model, the same count
        { "X32", 32, false, { -1 }, 19 },
        { "XR18", 16, true, { -1 }, -1 },              // now an X Air, and stays one
        { "XR16", 16, true, {}, -1 },
        { "XR12", 12, true, { -1 }, -1 },
    };

    for (const auto& c : cases)
    {
        r.routing.clear();
        const auto info = ConsoleEmulator::encodeXinfo ("10.0.0.1", "desk", c.model, "4.06");
        // The port remains that of the X32 for all rows, so it is the model that turns the link
        // into an X Air.
        link.handlePacket (static_cast<const char*> (info.getData()), (int) info.getSize(), ConsoleLink::x32Port);

        EXPECT_EQ (link.numLocalPreamps, c.preamps) << c.model;
        EXPECT_EQ (link.isXAir, c.xair) << c.model;
        EXPECT_EQ (r.routing, c.fired) << c.model;
        EXPECT_EQ (link.getHeadampForChannel (20), c.headampOf20) << c.model;
    }
    // Still the one report from the first update: none of the seven answers announced the console
    // again.
    EXPECT_EQ (r.connected.size(), 1u);
}

TEST (ConsoleReplyTests, RoutingRepliesStoreSourcesAndAnythingOutside0To63AsNone)
{
    FedLink f ("X32");

    // The arrays hold all four blocks of both routings as they must stand after the reply, so a
    // value stored in the wrong block or the wrong routing shows up too.
    struct Case { const char* address; Value value; int card[4]; int in[4]; std::vector<int> fired; };
    // Unset blocks start as 0, 1, 2, 3, the straight mapping. The first row changes block 0 to 4
    // and is reported; the same reply again changes nothing and is not. The value 63 is the last
    // one accepted, and 64 becomes -1. The -1 that follows is already stored as such, so it is
    // quiet. Other addresses, a longer address and values that are not integers leave everything
    // as it was.
    const Case cases[] = {
        { "/config/routing/CARD/1-8", Value::integer (4), { 4, 1, 2, 3 }, { 0, 1, 2, 3 }, { 0 } },
        { "/config/routing/CARD/1-8", Value::integer (4), { 4, 1, 2, 3 }, { 0, 1, 2, 3 }, {} },
        { "/config/routing/IN/9-16", Value::integer (63), { 4, 1, 2, 3 }, { 0, 63, 2, 3 }, { 1 } },
        { "/config/routing/CARD/25-32", Value::integer (64), { 4, 1, 2, -1 }, { 0, 63, 2, 3 }, { 3 } },
        { "/config/routing/CARD/25-32", Value::integer (-1), { 4, 1, 2, -1 }, { 0, 63, 2, 3 }, {} },
        { "/config/routing/IN/17-24", Value::integer (INT_MIN), { 4, 1, 2, -1 }, { 0, 63, -1, 3 }, { 2 } },
        { "/config/routing/AES50A/1-8", Value::integer (5), { 4, 1, 2, -1 }, { 0, 63, -1, 3 }, {} },
        { "/config/routing/CARD/33-40", Value::integer (5), { 4, 1, 2, -1 }, { 0, 63, -1, 3 }, {} },
        { "/config/routing/CARD/1-8x", Value::integer (5), { 4, 1, 2, -1 }, { 0, 63, -1, 3 }, {} },
        { "/config/routing/CARD/1-8", Value::floating (5.0f), { 4, 1, 2, -1 }, { 0, 63, -1, 3 }, {} },
        { "/config/routing/CARD/1-8", Value::string ("5"), { 4, 1, 2, -1 }, { 0, 63, -1, 3 }, {} },
    };

    for (const auto& c : cases)
    {
        f.r.routing.clear();
        f.feed (c.address, c.value);

        for (int b = 0; b < 4; ++b)
        {
            EXPECT_EQ (f.link.getCardRouting (b), c.card[b]) << c.address << " block " << b;
            EXPECT_EQ (f.link.getInRouting (b), c.in[b]) << c.address << " block " << b;
        }
        EXPECT_EQ (f.r.routing, c.fired) << c.address;
    }

    // Blocks run from 0 to 3, so 4 and -1 lie just outside at either end and read as none.
    EXPECT_EQ (f.link.getCardRouting (4), -1);
    EXPECT_EQ (f.link.getInRouting (-1), -1);
}

TEST (ConsoleReplyTests, UserOutRepliesStoreAnyValueOnceAndOnlyForOutputs1To48)
{
    FedLink f ("X32");

    // The output is the one to look at after the reply, which for a bad address is the one that a
    // careless reading of the number would have hit.
    struct Case { const char* address; Value value; int output; int stored; bool fires; };
    // Unlike the block routings, values are stored as they come, even 200 or -7. Numbers need no
    // leading zero: "05" and "5" are the same output. The huge number must not be cut down to the
    // last output, so 48 keeps its 0, and "-1" must not be read as 1. An output that was not set
    // reads as -1.
    const Case cases[] = {
        { "/config/userrout/out/05", Value::integer (200), 5, 200, true },
        { "/config/userrout/out/05", Value::integer (200), 5, 200, false },
        { "/config/userrout/out/5", Value::integer (-7), 5, -7, true },
        { "/config/userrout/out/48", Value::integer (0), 48, 0, true },
        { "/config/userrout/out/49", Value::integer (3), 49, -1, false },
        { "/config/userrout/out/00", Value::integer (3), 0, -1, false },
        { "/config/userrout/out/99999999999999", Value::integer (3), 48, 0, false },
        { "/config/userrout/out/-1", Value::integer (3), 1, -1, false },
        { "/config/userrout/out/07", Value::floating (3.0f), 7, -1, false },
    };

    for (const auto& c : cases)
    {
        f.r.routing.clear();
        f.feed (c.address, c.value);
        EXPECT_EQ (f.link.getUserOut (c.output), c.stored) << c.address;
        // A change of one user output is reported as -1, the whole mapping, and not as a block.
        EXPECT_EQ (f.r.routing, c.fires ? std::vector<int> { -1 } : std::vector<int> {}) << c.address;
    }
}

TEST (ConsoleReplyTests, GainAndPhantomRepliesFillTheCacheAndReportTheChannelFedByTheHeadamp)
{
    FedLink f ("X32");

    // Sent twice on purpose: a gain is reported for each reply, even when the cached value stays
    // the same, whereas routings are reported on change.
    f.feed ("/headamp/004/gain", Value::floating (0.5f));
    f.feed ("/headamp/004/gain", Value::floating (0.5f));
    // Any value other than zero means on, so 5 is reported as true.
    f.feed ("/headamp/007/phantom", Value::integer (5));
    f.feed ("/headamp/007/phantom", Value::integer (0));
    EXPECT_FLOAT_EQ (f.link.getGain (4), 0.5f);
    EXPECT_EQ (f.link.getPhantom (7), 0);
    // Headamps count from 0 and channels from 1, so with straight routing headamp 4 reports
    // channel 5 and headamp 7 channel 8.
    EXPECT_EQ (f.r.gains, (std::vector<std::pair<int, float>> { { 5, 0.5f }, { 5, 0.5f } }));
    EXPECT_EQ (f.r.phantoms, (std::vector<std::pair<int, bool>> { { 8, true }, { 8, false } }));

    // A headamp that feeds no channel: cached, not reported.
    f.r.clear();
    f.feed ("/headamp/100/gain", Value::floating (0.25f));
    EXPECT_FLOAT_EQ (f.link.getGain (100), 0.25f);
    EXPECT_TRUE (f.r.gains.empty());

    // Wrong types and numbers past the last headamp change nothing.
    f.feed ("/headamp/005/gain", Value::integer (1));
    f.feed ("/headamp/005/phantom", Value::floating (1.0f));
    // The cache covers headamps 0 to 127, so 128 is the first one past its end. The next number is
    // too large for an integer and must not wrap round to a valid headamp.
    f.feed ("/headamp/128/gain", Value::floating (0.9f));
    f.feed ("/headamp/99999999999999999999/phantom", Value::integer (1));
    EXPECT_FLOAT_EQ (f.link.getGain (5), -1.0f);
    EXPECT_EQ (f.link.getPhantom (5), -1);
    EXPECT_FLOAT_EQ (f.link.getGain (128), -1.0f);
    EXPECT_FLOAT_EQ (f.link.getGain (1), -1.0f);
    EXPECT_TRUE (f.r.gains.empty());
    EXPECT_TRUE (f.r.phantoms.empty());
    EXPECT_EQ (f.r.xairChanges, 0);
}

TEST (ConsoleReplyTests, HeadampFeedingTwoChannelsIsReportedForTheLowerOnly)
{
    FedLink f ("X32");
    // Sends channels 9 to 16 to the user outputs, the tenth of which is then pointed at local
    // input 3. Channel 3 keeps its straight routing, so both channels now hang on headamp 2.
    f.feed ("/config/routing/CARD/9-16", Value::integer (27));   // user outs 9-16
    f.feed ("/config/userrout/out/10", Value::integer (3));       // local 3 feeds channel 10 and channel 3

    f.feed ("/headamp/002/gain", Value::floating (0.75f));
    f.feed ("/headamp/002/phantom", Value::integer (1));
    // The search for the channel of a headamp stops at the lowest one, 3. Code that shows values
    // by channel must not expect a report for channel 10 as well.
    EXPECT_EQ (f.r.gains, (std::vector<std::pair<int, float>> { { 3, 0.75f } }));
    EXPECT_EQ (f.r.phantoms, (std::vector<std::pair<int, bool>> { { 3, true } }));
}

TEST (ConsoleReplyTests, PolarityIsReportedOnlyForAnInputChannelOfThisConsole)
{
    FedLink f ("X32");
    f.feed ("/ch/05/preamp/invert", Value::integer (1));
    f.feed ("/ch/40/preamp/invert", Value::integer (0));
    f.feed ("/ch/00/preamp/invert", Value::integer (1));
    f.feed ("/ch/7/preamp/invert", Value::integer (-3));
    f.feed ("/ch/32/preamp/invert", Value::integer (1));
    f.feed ("/ch/08/preamp/invert", Value::floating (1.0f));
    // Channels 1 to 32 pass, with or without a leading zero, and -3 counts as inverted because it
    // is not zero. Channel 40, channel 0 and the float are dropped without a report.
    EXPECT_EQ (f.r.inverts, (std::vector<std::pair<int, bool>> { { 5, true }, { 7, true }, { 32, true } }));

    // An XR12 has 12 input channels with a preamp, so 12 is the last one reported and 13 is
    // already outside.
    FedLink xr12 ("XR12", 10024);
    xr12.feed ("/ch/12/preamp/invert", Value::integer (1));
    xr12.feed ("/ch/13/preamp/invert", Value::integer (1));
    EXPECT_EQ (xr12.r.inverts, (std::vector<std::pair<int, bool>> { { 12, true } }));
}

TEST (ConsoleReplyTests, SelectionIsReportedOnlyForAnInputChannelOfThisConsole)
{
    // A reported value of 0 stands for no report at all, which is possible because channels count
    // from 1.
    struct Case { const char* model; int port; int value; int reported; };
    // The console counts its selection from 0, so 31 is channel 32 and 32 is no input channel.
    // INT_MAX is there because adding one to it would overflow. An X32CORE has no local preamps
    // but still 32 channels, so 20 gives channel 21. On the X Air models the limit is the preamp
    // count: 15 gives channel 16 on an XR18, and 12 gives nothing on an XR12.
    const Case cases[] = {
        { "X32", 10023, 0, 1 }, { "X32", 10023, 31, 32 }, { "X32", 10023, 32, 0 }, { "X32", 10023, 47, 0 },
        { "X32", 10023, 71, 0 }, { "X32", 10023, -1, 0 }, { "X32", 10023, INT_MAX, 0 }, { "X32", 10023, INT_MIN, 0 },
        { "X32CORE", 10023, 20, 21 },
        { "XR18", 10024, 0, 1 }, { "XR18", 10024, 15, 16 }, { "XR18", 10024, 16, 0 }, { "XR18", 10024, 31, 0 },
        { "XR12", 10024, 11, 12 }, { "XR12", 10024, 12, 0 },
    };

    for (const auto& c : cases)
    {
        FedLink f (c.model, c.port);
        f.feed ("/-stat/selidx", Value::integer (c.value));
        // Neither a float nor an address with one letter more may add a report to that of the
        // first reply.
        f.feed ("/-stat/selidx", Value::floating (0.0f));
        f.feed ("/-stat/selidxx", Value::integer (0));
        EXPECT_EQ (f.r.selected, c.reported ? std::vector<int> { c.reported } : std::vector<int> {})
            << c.model << " " << c.value;
    }
}

TEST (ConsoleReplyTests, XAirHeadampNumbersCountFrom01AndStopAtTheLocalPreamps)
{
    FedLink f ("XR12", ConsoleLink::xairPort);

    // The number on the wire starts at 01 and the index at 0, so 03 gives 2 and 12, the last on
    // this model, gives 11. Anything outside 1 to 12, and anything that is not a number, gives -1.
    EXPECT_EQ (f.link.parseHeadampIndex ("/headamp/03/gain"), 2);
    EXPECT_EQ (f.link.parseHeadampIndex ("/headamp/12/phantom"), 11);
    EXPECT_EQ (f.link.parseHeadampIndex ("/headamp/13/gain"), -1);
    EXPECT_EQ (f.link.parseHeadampIndex ("/headamp/00/gain"), -1);
    EXPECT_EQ (f.link.parseHeadampIndex ("/headamp/x/gain"), -1);
    EXPECT_EQ (f.link.parseHeadampIndex ("/headamp/999999999999/gain"), -1);

    // A gain reply with an integer stores nothing, but the X Air's values are shown anew.
    f.feed ("/headamp/03/gain", Value::integer (1));
    EXPECT_FLOAT_EQ (f.link.getGain (2), -1.0f);
    EXPECT_EQ (f.r.xairChanges, 1);
    EXPECT_TRUE (f.r.gains.empty());

    f.feed ("/headamp/03/gain", Value::floating (0.3f));
    f.feed ("/headamp/12/phantom", Value::integer (1));
    EXPECT_FLOAT_EQ (f.link.getGain (2), 0.3f);
    EXPECT_EQ (f.link.getPhantom (11), 1);
    EXPECT_EQ (f.r.gains, (std::vector<std::pair<int, float>> { { 3, 0.3f } }));
    EXPECT_EQ (f.r.phantoms, (std::vector<std::pair<int, bool>> { { 12, true } }));
    // One from the integer reply above and one from each of the two valid replies. Gain and
    // phantom are therefore reported both by channel and as a general change on an X Air.
    EXPECT_EQ (f.r.xairChanges, 3);

    // Past the mixer's preamps: no cache entry, no report.
    f.feed ("/headamp/13/gain", Value::floating (0.4f));
    f.feed ("/headamp/16/phantom", Value::integer (1));
    f.feed ("/headamp/00/gain", Value::floating (0.4f));
    // These are the indexes that numbers 13 and 16 would have had. They are within the cache, so
    // it is the preamp count that keeps them empty.
    EXPECT_FLOAT_EQ (f.link.getGain (12), -1.0f);
    EXPECT_EQ (f.link.getPhantom (15), -1);
    // A number past the last preamp does not even ask for the values to be shown anew, unlike a
    // wrong type on a valid one.
    EXPECT_EQ (f.r.xairChanges, 3);
    EXPECT_EQ (f.r.gains.size(), 1u);
}

TEST (ConsoleReplyTests, ChannelNamesAreStoredOnChangeAndShownOnlyOnAnXAir)
{
    struct Case { const char* model; int port; int xairChanges; };
    // Two changes on the XR18: "Kick" on channel 1 and "Spare" on channel 32. The repeated name,
    // the channels 33 and 00 and the integer do not count. The X32 stores the same names but
    // reports none of them in this way.
    const Case cases[] = { { "XR18", 10024, 2 }, { "X32", 10023, 0 } };

    for (const auto& c : cases)
    {
        FedLink f (c.model, c.port);
        f.feed ("/ch/01/config/name", Value::string ("Kick"));
        f.feed ("/ch/01/config/name", Value::string ("Kick"));
        f.feed ("/ch/32/config/name", Value::string ("Spare"));
        f.feed ("/ch/33/config/name", Value::string ("Nope"));
        f.feed ("/ch/00/config/name", Value::string ("Nope"));
        f.feed ("/ch/02/config/name", Value::integer (3));

        EXPECT_EQ (f.link.getChannelName (1), "Kick") << c.model;
        // Names are kept for 32 channels on both families, even though an XR18 has only 16
        // preamps.
        EXPECT_EQ (f.link.getChannelName (32), "Spare") << c.model;
        EXPECT_EQ (f.link.getChannelName (0), juce::String()) << c.model;
        EXPECT_EQ (f.link.getChannelName (33), juce::String()) << c.model;
        EXPECT_EQ (f.link.getChannelName (2), juce::String()) << c.model;
        EXPECT_EQ (f.r.xairChanges, c.xairChanges) << c.model;
    }
}

TEST (ConsoleReplyTests, GettersAnswerNothingOutsideTheirRange)
{
    FedLink f ("X32");
    // The number 128 lies past the end of all four caches, and -1 before their start. The two
    // extremes would expose a range check that first adds or subtracts and overflows.
    for (int i : { -1, 128, INT_MAX, INT_MIN })
    {
        EXPECT_FLOAT_EQ (f.link.getGain (i), -1.0f);
        EXPECT_EQ (f.link.getPhantom (i), -1);
        EXPECT_EQ (f.link.getUserOut (i), -1);
        EXPECT_EQ (f.link.getChannelName (i), juce::String());
    }
}

TEST (ConsoleReplyTests, XAirKnownOnlyByItsPortStaysWithinSixteenPreamps)
{
    // Before its "/xinfo" answer the count is still that of no model (32), which no X Air has.
    ConsoleLink link;
    LinkRecorder r;
    r.attach (link);
    // The port makes this an X Air, and the update says nothing of the model. Index 16 would be
    // channel 17, which 32 preamps would allow but an X Air does not have.
    const auto first = ConsoleEmulator::encode ("/-stat/selidx", Value::integer (16));
    link.handlePacket (static_cast<const char*> (first.getData()), (int) first.getSize(), ConsoleLink::xairPort);

    ASSERT_TRUE (link.isXAir);
    // The count itself is left at 32 until a model is known. The limit of 16 has to be applied
    // where the count is used, as the checks below show for both channels and headamp numbers.
    EXPECT_EQ (link.numLocalPreamps, 32);
    EXPECT_TRUE (r.selected.empty());
    EXPECT_EQ (link.getHeadampForChannel (16), 15);
    EXPECT_EQ (link.getHeadampForChannel (17), -1);
    EXPECT_EQ (link.parseHeadampIndex ("/headamp/16/gain"), 15);
    EXPECT_EQ (link.parseHeadampIndex ("/headamp/17/gain"), -1);
    EXPECT_EQ (link.parseHeadampIndex ("/headamp/32/gain"), -1);
}

TEST (ConsoleReplyTests, MalformedUtf8InRepliesIsReadAsReplacementCharacters)
{
    const juce::String replacement = juce::String::charToString ((juce::juce_wchar) 0xfffd);

    struct Case { const char* bytes; int size; juce::String name; };
    // Text that is well formed comes through unchanged. Otherwise each rejected byte gives one
    // replacement character, so a bad sequence of three bytes gives three, and reading goes on
    // with the next byte: "ab" survives behind two bad ones.
    const Case cases[] = {
        { "K\xc3\xa9", 3, juce::String::fromUTF8 ("K\xc3\xa9") },         // well formed
        { "K\xc3", 2, "K" + replacement },                                 // cut off
        { "\xff\xfe" "ab", 4, replacement + replacement + "ab" },          // no such lead byte
        { "\xe0\x80\x80", 3, replacement + replacement + replacement },    // overlong
        { "\xed\xa0\x80", 3, replacement + replacement + replacement },    // surrogate
        { "\xf4\x90\x80\x80", 4, replacement + replacement + replacement + replacement },
        { "\xf0\x9f\x8e\xb8", 4, juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8") },
    };

    for (const auto& c : cases)
    {
        FedLink f ("XR18", ConsoleLink::xairPort);
        juce::MemoryBlock reply;
        // OSC pads its strings with NULs to a multiple of four: the address has 18 characters and
        // takes 20 bytes, the type tag takes 4, which makes 24. The name follows from there.
        reply.append ("/ch/03/config/name\0\0,s\0\0", 24);
        reply.append (c.bytes, (size_t) c.size);   // no NUL: the string runs to the end
        f.feedBytes (reply);
        EXPECT_EQ (f.link.getChannelName (3), c.name) << c.size;

        // The model of an "/xinfo" answer goes through the same reading.
        juce::MemoryBlock info;
        // Again 24 bytes: 8 for the address, 8 for the type tags and 4 each for the address and
        // name arguments. The third string, the model, comes next.
        info.append ("/xinfo\0\0,ssss\0\0\0" "1\0\0\0" "n\0\0\0", 24);
        info.append (c.bytes, (size_t) c.size);
        // The NULs close the model whatever its size in the table, so here, unlike in the name
        // reply, the text ends before the datagram does.
        info.append ("\0\0\0\0" "1\0\0\0", 8);
        ConsoleLink::ConsoleInfo parsed;
        ASSERT_TRUE (ConsoleLink::parseXinfoReply (static_cast<const char*> (info.getData()), (int) info.getSize(), parsed));
        EXPECT_EQ (parsed.model, c.name) << c.size;
        // A model with replacement characters matches no known name, so damaged text cannot turn
        // the link into an X Air.
        EXPECT_FALSE (ConsoleLink::isXAirModel (parsed.model));
    }
}
