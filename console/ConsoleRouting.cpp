/*
 * Works out which headamp feeds a channel, changes the routing and names headamps and sources. On
 * an X32 a channel belongs to a CARD block of eight, whose source leads to a headamp directly or
 * through a user output; an X Air maps channels one to one. The setters send the change, update
 * the cache and notify the owner at once, then query the same addresses half a second later, and
 * handleReply() takes in the answers.
 */
#include "ConsoleLink.h"
#include "Language.h"

namespace
{
    constexpr const char* blockTexts[4] { "1-8", "9-16", "17-24", "25-32" };
    constexpr int requeryDelayMs = 500;

    // Sources 0 to 15 are blocks of eight headamps, 128 in all; the range below, 26 to 31, holds
    // six blocks of eight user outputs, 48 in all.
    bool isHeadampSource (int source)  { return source >= 0 && source <= 15; }
    bool isUserOutSource (int source)  { return source >= 26 && source <= 31; }

    juce::String rangeOfBlock (int block)
    {
        return juce::String (8 * block + 1) + "-" + juce::String (8 * block + 8);
    }

    juce::String otherSource()
    {
        return tr ("Otra fuente", "Other source");
    }
}

//==============================================================================
int ConsoleLink::firstHeadampOfSource (int source)
{
    // Source 4 gives 32, the first headamp after the 32 local ones.
    return isHeadampSource (source) ? source * 8 : -1;
}

bool ConsoleLink::isUserOutBlock (int block) const
{
    return block >= 0 && block < 4 && isUserOutSource (cardRouting[block]);
}

int ConsoleLink::getHeadampForChannel (int channel) const
{
    if (channel < 1 || channel > 32)
        return -1;

    if (isXAir)
        return channel <= xairLocalPreamps() ? channel - 1 : -1;

    // Channel 13 is position 4 of block 1; with source 5 there, its headamp is 5 * 8 + 4 = 44.
    const int k = (channel - 1) % 8;
    const int s = cardRouting[(channel - 1) / 8];
    int h = -1;

    if (isHeadampSource (s))
    {
        h = s * 8 + k;
    }
    else if (isUserOutSource (s))
    {
        // User outputs name headamps from 1, with 0 for off. Channel 2 on source 27 uses output 8
        // + 1 + 1 = 10; if that holds 33, the headamp is 32. An output not reported yet holds -1
        // and feeds nothing.
        const int u = userOuts[(s - 26) * 8 + k + 1];
        h = u >= 1 && u <= 128 ? u - 1 : -1;
    }

    // A local preamp that this model lacks feeds nothing.
    if (h >= 0 && h < 32 && h >= numLocalPreamps)
        return -1;

    return h;
}

int ConsoleLink::getChannelForHeadamp (int headamp) const
{
    if (headamp < 0 || headamp > 127)
        return 0;

    // Several channels can share one headamp; the lowest is returned. Channels count from 1, so 0
    // can mean none.
    for (int channel = 1; channel <= 32; ++channel)
        if (getHeadampForChannel (channel) == headamp)
            return channel;

    return 0;
}

int ConsoleLink::getUserOutForChannel (int channel) const
{
    if (channel < 1 || channel > 32)
        return -1;

    const int s = cardRouting[(channel - 1) / 8];
    // The same output number that getHeadampForChannel() looks up: channel 10 on source 26 gives 0
    // + 1 + 1 = 2.
    return isUserOutSource (s) ? (s - 26) * 8 + (channel - 1) % 8 + 1 : -1;
}

int ConsoleLink::getCardRouting (int block) const
{
    return block >= 0 && block < 4 ? cardRouting[block] : -1;
}

int ConsoleLink::getInRouting (int block) const
{
    return block >= 0 && block < 4 ? inRouting[block] : -1;
}

int ConsoleLink::getUserOut (int output) const
{
    return output >= 1 && output <= 48 ? userOuts[output] : -1;
}

//==============================================================================
void ConsoleLink::setCardRouting (int block, int source)
{
    // Only sources that getHeadampForChannel() can follow are accepted; anything else is refused
    // before a packet goes out.
    if (block < 0 || block > 3 || ! (isHeadampSource (source) || isUserOutSource (source)))
        return;

    const juce::String blockText (blockTexts[block]);
    sendInt ("/config/routing/CARD/" + blockText, source);

    // The input channels follow a preamp block; user outputs feed only the card.
    if (isHeadampSource (source))
        sendInt ("/config/routing/IN/" + blockText, source);

    // Stored before the callback, so the owner already sees the new mapping when it asks for
    // headamps there.
    cardRouting[block] = source;
    if (isHeadampSource (source))
        inRouting[block] = source;

    if (onRoutingChanged)
        onRoutingChanged (block);

    auto aliveFlag = alive;
    auto* link = this;
    // The link may be gone when the delay ends, so the lambda carries the shared flag and its own
    // copy of the block text.
    juce::Timer::callAfterDelay (requeryDelayMs, [aliveFlag, link, blockText]
    {
        requeryRoutingBlock (aliveFlag, link, blockText);
    });
}

void ConsoleLink::setUserOut (int output, int source)
{
    // Source 0 switches the output off; 1 to 128 are the headamps counted from 1.
    if (output < 1 || output > 48 || source < 0 || source > 128)
        return;

    const auto address = "/config/userrout/out/" + juce::String (output).paddedLeft ('0', 2);
    sendInt (address, source);
    userOuts[output] = source;

    if (onRoutingChanged)
        onRoutingChanged (-1);

    auto aliveFlag = alive;
    auto* link = this;
    juce::Timer::callAfterDelay (requeryDelayMs, [aliveFlag, link, address]
    {
        requeryUserOut (aliveFlag, link, address);
    });
}

// The console's answers to these correct the caches when it did not take the change.
void ConsoleLink::requeryRoutingBlock (std::shared_ptr<std::atomic<bool>> aliveFlag, ConsoleLink* link,
                                       juce::String blockText)
{
    if (! aliveFlag->load())
        return;

    link->sendQuery ("/config/routing/CARD/" + blockText);
    link->sendQuery ("/config/routing/IN/" + blockText);
}

void ConsoleLink::requeryUserOut (std::shared_ptr<std::atomic<bool>> aliveFlag, ConsoleLink* link,
                                  juce::String address)
{
    if (! aliveFlag->load())
        return;

    link->sendQuery (address);
}

//==============================================================================
juce::String ConsoleLink::headampLabel (int headamp)
{
    if (headamp < 0)
        return "-";
    // 32 local headamps come first, then 48 on A and 48 on B: 31 is "L 32", 32 is "A 1", 79 is "A
    // 48" and 80 is "B 1".
    if (headamp < 32)
        return "L " + juce::String (headamp + 1);
    if (headamp < 80)
        return "A " + juce::String (headamp - 31);
    return "B " + juce::String (headamp - 79);
}

juce::String ConsoleLink::routingSourceName (int source)
{
    if (source >= 0 && source <= 3)
        return "Local " + rangeOfBlock (source);
    // Each range restarts its count: source 4 gives "AES50-A 1-8", source 10 "AES50-B 1-8".
    if (source >= 4 && source <= 9)
        return "AES50-A " + rangeOfBlock (source - 4);
    if (source >= 10 && source <= 15)
        return "AES50-B " + rangeOfBlock (source - 10);
    if (isUserOutSource (source))
        return "User Out " + rangeOfBlock (source - 26);
    return otherSource();
}

juce::String ConsoleLink::userOutSourceName (int source)
{
    // These numbers are one above the headamp index, so source 33 is headamp 32, which
    // headampLabel() calls "A 1".
    if (source >= 1 && source <= 32)
        return "Local " + juce::String (source);
    if (source >= 33 && source <= 80)
        return "AES50-A " + juce::String (source - 32);
    if (source >= 81 && source <= 128)
        return "AES50-B " + juce::String (source - 80);
    if (source == 0)
        return "OFF";
    return otherSource();
}
