/*
 * Turns channels into OSC addresses for queries and settings, and sorts the console's replies into
 * cached state and callbacks. The outgoing path goes from channel to headamp to address;
 * handleReply goes back from address to headamp to channel. Both directions depend on isXAir and
 * numLocalPreamps, which decide how headamps are numbered and which channels exist, so a change to
 * one direction needs its match in the other. The gain and phantom setters write the cache at once
 * and schedule a requery, whose reply then comes in through handleReply.
 */
#include "ConsoleLink.h"

#include <cmath>

namespace
{
    // Makes spellings of one model compare equal: "m32 core" and "M32-Core" both become "M32CORE".
    // The literals it is compared with must therefore be in capitals, without spaces, hyphens or
    // underscores.
    juce::String normalisedModel (const juce::String& model)
    {
        return model.toUpperCase().removeCharacters (" -_");
    }

    juce::String twoDigits (int n)
    {
        return juce::String (n).paddedLeft ('0', 2);
    }

    // The number after the first occurrence of prefix, read like atol; 0 without digits.
    int numberAfter (const juce::String& address, const char* prefix)
    {
        return ConsoleLink::parseLeadingNumber (address.fromFirstOccurrenceOf (prefix, false, false));
    }

    constexpr const char* blockTexts[4] { "1-8", "9-16", "17-24", "25-32" };
}

bool ConsoleLink::isXAirModel (const juce::String& model)
{
    const auto m = normalisedModel (model);
    // "X18" must be the whole name, while the other two are prefixes: "xr-18" becomes "XR18" and
    // matches by its start.
    return m.startsWith ("XR") || m.startsWith ("MR1") || m == "X18";
}

int ConsoleLink::localPreampCountForModel (const juce::String& model)
{
    const auto m = normalisedModel (model);

    // The X Air test comes first, so the later name tests see other families only. "XR12" gives 12
    // here, "XR18" gives 16.
    if (isXAirModel (model))
        return m.contains ("12") ? 12 : 16;

    if (m.contains ("CORE") || m == "M32C")
        return 0;

    // A final C means different things by family: "M32C" has already left with 0, while "X32C"
    // gives 16. That is why these short names are compared whole. A model that no test matches
    // falls through to 32.
    if (m.contains ("RACK") || m == "M32R" || m.contains ("COMPACT") || m == "X32C"
        || m.contains ("PRODUCER") || m == "X32P")
        return 16;

    return 32;
}

int ConsoleLink::xairLocalPreamps() const
{
    // Holding the count within 0 to 16 bounds the X Air loops and channel checks, whatever
    // numLocalPreamps contains.
    return juce::jlimit (0, 16, numLocalPreamps);
}

juce::String ConsoleLink::headampAddress (int headamp, const char* name) const
{
    // The headamp parameter counts from 0 for both families, but the address does not: headamp 4
    // is "/headamp/05/gain" on an X Air and "/headamp/004/gain" elsewhere. parseHeadampIndex
    // undoes this, so the two must change together.
    const auto number = isXAir ? juce::String (headamp + 1).paddedLeft ('0', 2)
                               : juce::String (headamp).paddedLeft ('0', 3);
    return "/headamp/" + number + "/" + name;
}

void ConsoleLink::requestConsoleState()
{
    if (isXAir)
    {
        // Here channel i is paired with headamp i - 1. The X Air branch asks for no routing and
        // returns before the block queries.
        const int channels = xairLocalPreamps();

        for (int i = 1; i <= channels; ++i)
        {
            sendStateQuery (headampAddress (i - 1, "gain"));
            sendStateQuery (headampAddress (i - 1, "phantom"));
            sendStateQuery ("/ch/" + twoDigits (i) + "/config/name");
        }

        return;
    }

    // Four blocks on two sides and 48 user outputs make 56 queries. handleReply matches the same
    // blockTexts, so a changed text affects both the question and the recognition of its answer.
    for (auto* block : blockTexts)
    {
        sendStateQuery (juce::String ("/config/routing/CARD/") + block);
        sendStateQuery (juce::String ("/config/routing/IN/") + block);
    }

    for (int n = 1; n <= 48; ++n)
        sendStateQuery ("/config/userrout/out/" + twoDigits (n));
}

int ConsoleLink::parseHeadampIndex (const juce::String& address) const
{
    const auto number = address.fromFirstOccurrenceOf ("/headamp/", false, false)
                               .upToFirstOccurrenceOf ("/", false, false);
    const int n = parseLeadingNumber (number);

    // "/headamp/004/gain" gives 4 here. The number is returned as parsed, so handleReply tests it
    // against the 128 cache entries before using it as an index.
    if (! isXAir)
        return n;

    // An X Air counts its headamps from 01 and has only its local preamps: any other number
    // names no headamp, so it can never reach a cache entry of a preamp the mixer lacks.
    return n >= 1 && n <= xairLocalPreamps() ? n - 1 : -1;
}

float ConsoleLink::getGain (int headamp) const
{
    // -1 lies outside the 0 to 1 range of a gain, so a caller can tell a bad index from a gain of
    // zero.
    return headamp >= 0 && headamp < 128 ? headampGains[headamp] : -1.0f;
}

int ConsoleLink::getPhantom (int headamp) const
{
    return headamp >= 0 && headamp < 128 ? headampPhantoms[headamp] : -1;
}

juce::String ConsoleLink::getChannelName (int index) const
{
    // Names are indexed by channel number, from 1; handleReply stores them at 1 to 32 only.
    return index >= 0 && index <= 32 ? channelNames[index] : juce::String();
}

//==============================================================================
void ConsoleLink::requestChannelValues (int channel)
{
    if (! connected || channel < 1 || channel > 32)
        return;

    const int h = getHeadampForChannel (channel);
    // A negative result means there is no headamp to ask. The invert query below is still sent,
    // because its address uses the channel and not the headamp.
    if (h >= 0)
    {
        sendQuery (headampAddress (h, "gain"));
        sendQuery (headampAddress (h, "phantom"));
    }

    if (! (isXAir && channel > xairLocalPreamps()))
        sendQuery ("/ch/" + twoDigits (channel) + "/preamp/invert");
}

void ConsoleLink::setGain (int channel, float value)
{
    const int h = getHeadampForChannel (channel);
    // The finite test has to come before the clamp: comparisons with NaN are false, so jlimit
    // would pass it through to the console and the cache.
    if (h < 0 || ! std::isfinite (value))
        return;

    value = juce::jlimit (0.0f, 1.0f, value);
    sendFloat (headampAddress (h, "gain"), value);
    // getGain returns the new value without waiting for the console. The requery's reply later
    // overwrites it with what the console really holds.
    headampGains[h] = value;
    scheduleValueRequery (headampAddress (h, "gain"));

    if (isXAir && onXAirValuesChanged)
        onXAirValuesChanged();
}

void ConsoleLink::setPhantom (int channel, bool on)
{
    const int h = getHeadampForChannel (channel);
    if (h < 0)
        return;

    sendInt (headampAddress (h, "phantom"), on ? 1 : 0);
    headampPhantoms[h] = on ? 1 : 0;
    scheduleValueRequery (headampAddress (h, "phantom"));

    // The cache is already written at this point, so a listener that calls getPhantom reads the
    // new state.
    if (isXAir && onXAirValuesChanged)
        onXAirValuesChanged();
}

void ConsoleLink::setInvert (int channel, bool inverted)
{
    // Only the channels of this console: any other number would address no channel or another.
    if (channel < 1 || channel > 32 || (isXAir && channel > xairLocalPreamps()))
        return;

    const auto address = "/ch/" + twoDigits (channel) + "/preamp/invert";
    sendInt (address, inverted ? 1 : 0);
    // No cached invert is written here; the console's answer reaches the owner through
    // onInvertChanged.
    scheduleValueRequery (address);
}

//==============================================================================
void ConsoleLink::handleReply (const OscReply& reply)
{
    const auto& address = reply.address;
    const bool isInt = reply.type == OscReply::Type::integer;

    // Only a finite gain is a gain; one outside the knob's range is held at its end.
    const bool isFloat = reply.type == OscReply::Type::floating && std::isfinite (reply.floatValue);
    const float floatValue = isFloat ? juce::jlimit (0.0f, 1.0f, reply.floatValue) : 0.0f;

    // This runs before the branches because they return early. A reply without a usable value,
    // such as a NaN gain, leaves its query marked as unanswered.
    if (! unansweredQueries.empty() && (isInt || isFloat || reply.type == OscReply::Type::string))
        unansweredQueries.erase (address);

    if (address.startsWith ("/config/userrout/out/") && isInt)
    {
        const int n = parseLeadingNumber (address.fromLastOccurrenceOf ("/", false, false));

        // A repeated value raises no callback. The -1 passed below stands for no particular block,
        // since block indices run from 0 to 3.
        if (n >= 1 && n <= 48 && userOuts[n] != reply.intValue)
        {
            userOuts[n] = reply.intValue;
            if (onRoutingChanged)
                onRoutingChanged (-1);
        }

        return;
    }

    if (address.startsWith ("/config/routing/") && isInt)
    {
        const bool card = address.startsWith ("/config/routing/CARD/");
        if (! card && ! address.startsWith ("/config/routing/IN/"))
            return;

        const auto blockText = address.fromLastOccurrenceOf ("/", false, false);
        // Values outside 0 to 63 are folded into -1 before the comparison, so 70 followed by 80
        // reports at most one change.
        const int value = reply.intValue >= 0 && reply.intValue <= 63 ? reply.intValue : -1;

        for (int b = 0; b < 4; ++b)
        {
            // "9-16" selects index 1. A text that matches no block leaves the cache alone.
            if (blockText != blockTexts[b])
                continue;

            auto& cached = card ? cardRouting[b] : inRouting[b];
            if (cached != value)
            {
                cached = value;
                if (onRoutingChanged)
                    onRoutingChanged (b);
            }
        }

        return;
    }

    if (address.startsWith ("/ch/") && address.endsWith ("/config/name") && reply.type == OscReply::Type::string)
    {
        const int n = numberAfter (address, "/ch/");

        if (n >= 1 && n <= 32 && channelNames[n] != reply.stringValue)
        {
            channelNames[n] = reply.stringValue;
            if (isXAir && onXAirValuesChanged)
                onXAirValuesChanged();
        }

        return;
    }

    const bool headamp = address.startsWith ("/headamp/");
    const bool gain = headamp && address.endsWith ("/gain");
    const bool phantom = headamp && address.endsWith ("/phantom");

    if (gain || phantom)
    {
        const int h = parseHeadampIndex (address);

        // The cache takes the value even when no channel uses the headamp; the channel callbacks
        // further down need a channel above 0.
        if (h >= 0 && h < 128)
        {
            if (gain && isFloat)
                headampGains[h] = floatValue;
            else if (phantom && isInt)
                headampPhantoms[h] = reply.intValue != 0 ? 1 : 0;

            if (isXAir && onXAirValuesChanged)
                onXAirValuesChanged();
        }
    }

    if (gain && isFloat)
    {
        const int channel = getChannelForHeadamp (parseHeadampIndex (address));
        if (channel > 0 && onGainChanged)
            onGainChanged (channel, floatValue);
        return;
    }

    if (phantom && isInt)
    {
        const int channel = getChannelForHeadamp (parseHeadampIndex (address));
        if (channel > 0 && onPhantomChanged)
            onPhantomChanged (channel, reply.intValue != 0);
        return;
    }

    if (address.startsWith ("/ch/") && address.endsWith ("/preamp/invert") && isInt)
    {
        // Only the input channels of this console: another number is no channel of this link,
        // and reported as one it would change what the strip shows for another console.
        const int n = parseLeadingNumber (address.fromFirstOccurrenceOf ("/ch/", false, false)
                                                 .upToFirstOccurrenceOf ("/", false, false));
        const int inputChannels = isXAir ? xairLocalPreamps() : 32;

        if (n >= 1 && n <= inputChannels && onInvertChanged)
            onInvertChanged (n, reply.intValue != 0);
        return;
    }

    if (address == "/-stat/selidx" && isInt)
    {
        // The console also selects buses, matrices, FX returns and the main bus this way (an
        // X32 counts 0-71); only its input channels are channels of this link, else the owner
        // would jump to a channel of the other console and the next knob move would change
        // the wrong preamp.
        const int inputChannels = isXAir ? xairLocalPreamps() : 32;

        // The index counts from 0 and channels from 1: index 0 selects channel 1, and with 32
        // inputs index 31 is the last one accepted.
        if (reply.intValue >= 0 && reply.intValue < inputChannels && onChannelSelected)
            onChannelSelected (reply.intValue + 1);
    }
}
