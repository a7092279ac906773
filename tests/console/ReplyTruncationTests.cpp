#include <gtest/gtest.h>

#include "ConsoleLink.h"
#include "support/LinkRecorder.h"

#include <vector>

using testsupport::LinkRecorder;

namespace
{
    // The real replies the fuzzer starts from, committed beside these tests.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> realReplies()
    {
        std::vector<std::pair<juce::String, juce::MemoryBlock>> out;
        for (auto& f : juce::File (TEMBRA_REPLY_CORPUS).findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock b;
            f.loadFileAsData (b);
            out.emplace_back (f.getFileName(), b);
        }
        return out;
    }
}

TEST (ReplyTruncationTests, EveryTruncatedReplyIsReadWithinItsBytes)
{
    const auto replies = realReplies();
    ASSERT_GE (replies.size(), 10u);

    for (const auto& [name, full] : replies)
    {
        const auto* bytes = static_cast<const char*> (full.getData());
        const int size = (int) full.getSize();

        ConsoleLink::OscReply decoded;
        ConsoleLink::ConsoleInfo info;
        const bool isXinfo = ConsoleLink::parseXinfoReply (bytes, size, info);
        ASSERT_TRUE (isXinfo || (ConsoleLink::decodeOscReply (bytes, size, decoded)
                                 && decoded.type != ConsoleLink::OscReply::Type::none)) << name;

        // Each prefix in a buffer of exactly its length, so a read past it is caught by the
        // sanitizer build; both families, as the same bytes mean different headamps to each.
        for (int length = 0; length < size; ++length)
        {
            for (int port : { ConsoleLink::x32Port, ConsoleLink::xairPort })
            {
                std::vector<char> prefix (bytes, bytes + length);
                const char* data = length > 0 ? prefix.data() : nullptr;

                ConsoleLink link;
                LinkRecorder r;
                r.attach (link);
                link.handlePacket (data, length, port);

                ConsoleLink::OscReply ignored;
                ConsoleLink::decodeOscReply (data, length, ignored);
                // Only the padding after the last string may be cut off.
                ConsoleLink::ConsoleInfo part;
                if (ConsoleLink::parseXinfoReply (data, length, part))
                {
                    EXPECT_TRUE (isXinfo && part.version == info.version && size - length < 4) << name << " " << length;
                }

                // Only a string may end early: it runs to the end of the datagram.
                if (decoded.type != ConsoleLink::OscReply::Type::string)
                {
                    EXPECT_TRUE (r.gains.empty() && r.phantoms.empty() && r.inverts.empty() && r.selected.empty()
                                 && r.routing.empty()) << name << " " << length;
                }
                EXPECT_EQ (r.connected.size(), length >= 4 ? 1u : 0u) << name << " " << length;
            }
        }
    }
}
