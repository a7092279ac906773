/*
 * Checks ConsoleLink's static OSC helpers on bytes in memory, without a socket or a running link.
 * It covers building queries and messages, decoding replies, parsing the "/xinfo" answer, reading
 * numbers out of addresses and accepting console addresses. Expected messages are put together by
 * bytesOf and compared byte for byte; input for the decoders comes from the emulator's encoder or
 * from literals with an explicit length. Edge cases are mostly rows in a table, so a new one needs
 * a row and no new code.
 */
#include <gtest/gtest.h>
#include <climits>

#include "ConsoleLink.h"
#include "support/ConsoleEmulator.h"

using testsupport::ConsoleEmulator;

namespace
{
    std::vector<juce::uint8> bytesOf (const juce::MemoryBlock& b)
    {
        auto* p = static_cast<const juce::uint8*> (b.getData());
        // Two pointers in the braces select the vector's range constructor, which copies the
        // block's bytes.
        return { p, p + b.getSize() };
    }

    // Builds the expected bytes: each piece with its NUL padding, then the tail exactly as given.
    // Type tags and arguments go in the tail, already padded by the caller.
    std::vector<juce::uint8> bytesOf (std::initializer_list<const char*> pieces, std::vector<juce::uint8> tail = {})
    {
        std::vector<juce::uint8> out;
        for (auto* piece : pieces)
        {
            const auto n = std::strlen (piece);
            out.insert (out.end(), piece, piece + n);
            // Gives 1 to 4 NULs, never none: 6 characters get 2, 7 get 1, and 8 get 4. A string is
            // thus always terminated and the next item starts on a multiple of four.
            out.insert (out.end(), 4 - n % 4, 0);
        }
        out.insert (out.end(), tail.begin(), tail.end());
        return out;
    }

    // The length is passed along because the literals contain NULs, where a C string would end. It
    // also leaves out the literal's own terminator, which the cases without a NUL depend on.
    juce::MemoryBlock text (const char* s, size_t n) { return juce::MemoryBlock (s, n); }
}

TEST (OscEncodingTests, QueryPadsTheAddressWithOneToFourNuls)
{
    struct Case { const char* address; size_t size; };
    // The size is the padded address plus four bytes for the empty type tag: "/xinfo" takes 6 + 2
    // + 4 = 12, "/xremote" 8 + 4 + 4 = 16.
    const Case cases[] = {
        { "/abc", 12 },            // 4 characters: 4 NULs
        { "/xinfo", 12 },          // 6 characters: 2 NULs
        { "/xremote", 16 },        // 8 characters: 4 NULs
        { "/ch/01/mix/o", 20 },    // 12 characters: 4 NULs
        { "/-stat/selidx", 20 },
    };

    for (const auto& c : cases)
    {
        const auto q = ConsoleLink::makeOscQuery (c.address);
        EXPECT_EQ (q.getSize(), c.size) << c.address;
        auto expected = bytesOf ({ c.address }, { ',', 0, 0, 0 });
        EXPECT_EQ (bytesOf (q), expected) << c.address;
    }
}

TEST (OscEncodingTests, MessageCarriesTypeTagAndBigEndianArgument)
{
    // 0.5 as a big-endian float. The four bytes go into the message as they are, so the caller
    // puts them in network order.
    const juce::uint8 arg[4] { 0x3f, 0x00, 0x00, 0x00 };
    const auto m = ConsoleLink::makeOscMessage ("/headamp/000/gain", 'f', arg);
    // 17 characters and 3 NULs, 4 bytes of type tag, 4 of argument.
    EXPECT_EQ (m.getSize(), 28u);
    EXPECT_EQ (bytesOf (m), bytesOf ({ "/headamp/000/gain" }, { ',', 'f', 0, 0, 0x3f, 0, 0, 0 }));

    const juce::uint8 one[4] { 0, 0, 0, 1 };
    EXPECT_EQ (bytesOf (ConsoleLink::makeOscMessage ("/ch/07/preamp/invert", 'i', one)),
               bytesOf ({ "/ch/07/preamp/invert" }, { ',', 'i', 0, 0, 0, 0, 0, 1 }));
}

TEST (OscEncodingTests, AddressLengthIsCountedInUtf8Bytes)
{
    // Five characters but six bytes: two NULs, not three.
    const auto q = ConsoleLink::makeOscQuery (juce::String::fromUTF8 ("/a\xc3\xb1o"));
    EXPECT_EQ (q.getSize(), 12u);
    EXPECT_EQ (static_cast<const char*> (q.getData())[6], 0);
}

TEST (OscDecodingTests, ReadsAddressAndFirstArgument)
{
    using T = ConsoleLink::OscReply::Type;
    // One datagram and what should come out of it. The fields after decoded are compared only when
    // decoding succeeds, and of i, f and s only the one that belongs to the type.
    struct Case
    {
        const char* what;
        juce::MemoryBlock datagram;
        bool decoded;
        const char* address;
        T type;
        int i;
        float f;
        const char* s;
    };

    // In the literals "/abc" fills bytes 0 to 7, the type tag starts at 8 and the argument at 12.
    // A 15-byte message holds only three bytes of its int, so it still decodes but with type none.
    // An 11-byte one ends before the argument could start and is refused.
    const Case cases[] = {
        { "int", ConsoleEmulator::encode ("/-stat/selidx", ConsoleEmulator::Value::integer (-7)), true, "/-stat/selidx", T::integer, -7, 0, "" },
        { "float", ConsoleEmulator::encode ("/headamp/005/gain", ConsoleEmulator::Value::floating (0.625f)), true, "/headamp/005/gain", T::floating, 0, 0.625f, "" },
        { "string", ConsoleEmulator::encode ("/ch/01/config/name", ConsoleEmulator::Value::string ("Kick")), true, "/ch/01/config/name", T::string, 0, 0, "Kick" },
        { "empty string", ConsoleEmulator::encode ("/ch/01/config/name", ConsoleEmulator::Value::string ("")), true, "/ch/01/config/name", T::string, 0, 0, "" },
        { "string without NUL runs to the end", text ("/abc\0\0\0\0,s\0\0Kick", 16), true, "/abc", T::string, 0, 0, "Kick" },
        { "extra arguments are ignored", text ("/abc\0\0\0\0,ii\0\0\0\0\5\0\0\0\6", 20), true, "/abc", T::integer, 5, 0, "" },
        { "no type characters", text ("/abc\0\0\0\0,\0\0\0", 12), true, "/abc", T::none, 0, 0, "" },
        { "unknown type", text ("/abc\0\0\0\0,T\0\0", 12), true, "/abc", T::none, 0, 0, "" },
        { "int argument cut short", text ("/abc\0\0\0\0,i\0\0\0\0\5", 15), true, "/abc", T::none, 0, 0, "" },
        { "argument starts beyond the end", text ("/abc\0\0\0\0,i\0", 11), false, "/abc", T::none, 0, 0, "" },
        { "type tag without NUL", text ("/abc\0\0\0\0,iii", 12), false, "/abc", T::none, 0, 0, "" },
        { "no type tag", text ("/abc\0\0\0\0", 8), false, "/abc", T::none, 0, 0, "" },
        { "type tag not a comma", text ("/abc\0\0\0\0xi\0\0\0\0\0\1", 16), false, "/abc", T::none, 0, 0, "" },
        { "address without NUL", text ("/abcdefg", 8), false, "", T::none, 0, 0, "" },
        { "too short", text ("/ab", 3), false, "", T::none, 0, 0, "" },
        { "not an address", text ("#bundle\0", 8), false, "", T::none, 0, 0, "" },
    };

    for (const auto& c : cases)
    {
        ConsoleLink::OscReply r;
        const bool ok = ConsoleLink::decodeOscReply (static_cast<const char*> (c.datagram.getData()), (int) c.datagram.getSize(), r);
        EXPECT_EQ (ok, c.decoded) << c.what;
        // After a refusal the contents of the reply are left unchecked, so callers should not
        // count on them.
        if (! ok)
            continue;
        EXPECT_EQ (r.address, c.address) << c.what;
        EXPECT_EQ (r.type, c.type) << c.what;
        if (c.type == T::integer)  { EXPECT_EQ (r.intValue, c.i) << c.what; }
        if (c.type == T::floating) { EXPECT_FLOAT_EQ (r.floatValue, c.f) << c.what; }
        if (c.type == T::string)   { EXPECT_EQ (r.stringValue, c.s) << c.what; }
    }
}

TEST (OscDecodingTests, XinfoParseNeedsFourStringsInsideTheDatagram)
{
    const auto good = ConsoleEmulator::encodeXinfo ("192.168.1.50", "FOH", "X32", "4.06");
    ConsoleLink::ConsoleInfo info;
    ASSERT_TRUE (ConsoleLink::parseXinfoReply (static_cast<const char*> (good.getData()), (int) good.getSize(), info));
    // The parser returns the address the console reports. The search lists the sender's address
    // instead.
    EXPECT_EQ (info.ip, "192.168.1.50");
    EXPECT_EQ (info.name, "FOH");
    EXPECT_EQ (info.model, "X32");
    EXPECT_EQ (info.version, "4.06");

    // Every truncation that cuts into the last string fails; the full datagram succeeds.
    const auto* data = static_cast<const char*> (good.getData());
    for (int n = 0; n < (int) good.getSize(); ++n)
    {
        ConsoleLink::ConsoleInfo partial;
        const bool ok = ConsoleLink::parseXinfoReply (data, n, partial);
        // The datagram is 48 bytes: 8 of address, 8 of type tag, then 16, 4, 4 and 8 for the
        // strings. "4.06" starts at 40 and its first NUL is byte 44, so 45 bytes are enough and 44
        // are not.
        EXPECT_EQ (ok, n >= (int) good.getSize() - 3) << "size " << n;   // the last string's padding may go
    }

    struct Case { const char* what; juce::MemoryBlock datagram; bool ok; };
    juce::MemoryBlock threeStrings;
    {
        auto m = ConsoleEmulator::encodeXinfo ("1.2.3.4", "n", "X32", "v");
        // The address takes bytes 0 to 7, the comma is at 8 and the four s are at 9 to 12.
        // Overwriting the last one leaves the tag's length alone, so the strings still start at
        // 16.
        threeStrings = m;
        // Replace ",ssss" by ",sss" keeps the strings but fails the type-tag check.
        static_cast<char*> (threeStrings.getData())[12] = 0;
    }
    juce::MemoryBlock moreTypes;
    // Comma, five s and two NULs fill eight bytes, so the strings start at 16 here too.
    moreTypes.append ("/xinfo\0\0,sssss\0\0", 16);
    for (auto* s : { "1.2.3.4", "n", "XR18", "1.1", "extra" })
    {
        moreTypes.append (s, std::strlen (s));
        moreTypes.append ("\0\0\0\0", 4 - std::strlen (s) % 4);
    }
    // A query of our own has the right address but a bare comma as its type tag. It must fail
    // here, or a query that is sent back would be taken for a console.
    const Case cases[] = {
        { "fewer than four s", threeStrings, false },
        { "more type characters are fine", moreTypes, true },
        { "another address", ConsoleEmulator::encode ("/xinfoo", ConsoleEmulator::Value::string ("a")), false },
        { "our own query", ConsoleLink::makeOscQuery ("/xinfo"), false },
        { "empty strings are strings", ConsoleEmulator::encodeXinfo ("", "", "", ""), true },
    };

    for (const auto& c : cases)
    {
        ConsoleLink::ConsoleInfo i;
        EXPECT_EQ (ConsoleLink::parseXinfoReply (static_cast<const char*> (c.datagram.getData()), (int) c.datagram.getSize(), i), c.ok) << c.what;
    }
}

TEST (OscDecodingTests, NumbersInAddressesReadLikeAtolAndSaturate)
{
    struct Case { const char* text; int value; };
    // Reading stops at the first character that is not a digit, so "127/gain" can be passed as the
    // rest of an address. Text that starts with no digit gives 0, and so does a minus sign, unlike
    // atol. 2147483648 is one more than an int holds and stays at INT_MAX.
    const Case cases[] = {
        { "05", 5 }, { "127/gain", 127 }, { "", 0 }, { "x12", 0 }, { "12a", 12 },
        { "2147483647", INT_MAX }, { "2147483648", INT_MAX }, { "99999999999999999999999", INT_MAX },
        { "-3", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ConsoleLink::parseLeadingNumber (c.text), c.value) << c.text;
}

TEST (ConsoleAddressTests, OnlyNumericUnicastIpv4IsAConsole)
{
    struct Case { const char* ip; bool ok; };
    // The first number must be 1 to 223: 0 is no host, and multicast starts at 224. Loopback
    // passes, which the tests with emulated consoles need. The text must be exactly four plain
    // decimal numbers: names are not resolved, spaces are not trimmed, and "01" is refused because
    // some parsers read a leading zero as octal.
    const Case cases[] = {
        { "192.168.1.50", true }, { "10.0.0.1", true }, { "127.0.10.1", true }, { "223.255.255.254", true },
        { "0.0.0.0", false }, { "0.1.2.3", false }, { "255.255.255.255", false }, { "224.0.0.1", false },
        { "239.255.255.250", false }, { "240.0.0.1", false }, { "192.168.1", false }, { "192.168.1.1.1", false },
        { "256.1.1.1", false }, { "192.168.01.1", false }, { "console.local", false }, { "localhost", false },
        { "", false }, { " 192.168.1.5", false }, { "192.168.1.5 ", false }, { "1..2.3", false }, { "::1", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ConsoleLink::isUsableConsoleAddress (c.ip), c.ok) << c.ip;
}
