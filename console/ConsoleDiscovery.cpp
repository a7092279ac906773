#include "ConsoleLink.h"

#include <algorithm>

namespace
{
    constexpr int searchPasses = 3;
    constexpr juce::uint32 listenMsPerPass = 500;
    constexpr int waitSliceMs = 100;
    constexpr int replyBufferSize = 1024;

    // The limited broadcast first, then each interface's own broadcast address, once each.
    // Search thread.
    juce::StringArray searchTargets()
    {
        juce::StringArray targets { "255.255.255.255" };

        for (const auto& address : juce::IPAddress::getAllAddresses (false))
        {
            if (address.isIPv6 || address.isNull())
                continue;

            const auto broadcast = juce::IPAddress::getInterfaceBroadcastAddress (address).toString();

            if (broadcast != "0.0.0.0" && ! targets.contains (broadcast))
                targets.add (broadcast);
        }

        return targets;
    }

    // Reads what arrives for one pass and adds each console not yet listed. Search thread.
    void collectReplies (juce::DatagramSocket& socket, juce::Array<ConsoleLink::ConsoleInfo>& found)
    {
        char buffer[replyBufferSize];
        const auto start = juce::Time::getMillisecondCounter();

        while (juce::Time::getMillisecondCounter() - start < listenMsPerPass)
        {
            if (socket.waitUntilReady (true, waitSliceMs) != 1)
                continue;

            juce::String senderIp;
            int senderPort = 0;
            const int bytes = socket.read (buffer, replyBufferSize, false, senderIp, senderPort);

            ConsoleLink::ConsoleInfo info;
            // Our own queries, should they come back, fail this parse: their type tag is empty.
            if (bytes < 1 || ! ConsoleLink::parseXinfoReply (buffer, bytes, info))
                continue;

            if (senderIp.isNotEmpty())
                info.ip = senderIp;

            const bool listed = std::any_of (found.begin(), found.end(),
                                             [&] (const ConsoleLink::ConsoleInfo& c) { return c.ip == info.ip; });
            if (! listed)
                found.add (info);
        }
    }
}

void ConsoleLink::startDiscovery()
{
    if (discovering.exchange (true))
        return;

    auto aliveFlag = alive;
    auto* link = this;

    if (juce::Thread::launch ([aliveFlag, link] { runDiscovery (aliveFlag, link); }))
        return;

    // No thread for the search: end it here with nothing found, so it never stays running.
    const bool posted = juce::MessageManager::callAsync ([aliveFlag, link]
    {
        deliverDiscoveryResult (aliveFlag, link, {});
    });

    if (! posted)
        discovering.exchange (false);
}

// Search thread. Uses only its own socket and the static codec; the link is handed on, never
// touched, since it may be gone by the time the search ends.
void ConsoleLink::runDiscovery (std::shared_ptr<std::atomic<bool>> aliveFlag, ConsoleLink* link)
{
    juce::Array<ConsoleInfo> found;
    juce::DatagramSocket socket (true);

    if (socket.bindToPort (0))
    {
        const auto query = makeOscQuery ("/xinfo");
        const auto targets = searchTargets();

        for (int pass = 0; pass < searchPasses; ++pass)
        {
            for (const auto& target : targets)
            {
                socket.write (target, x32Port, query.getData(), (int) query.getSize());
                socket.write (target, xairPort, query.getData(), (int) query.getSize());
            }

            collectReplies (socket, found);
        }
    }

    // Posting fails only once the message loop is shutting down, and the link with it.
    juce::MessageManager::callAsync ([aliveFlag, link, found]
    {
        deliverDiscoveryResult (aliveFlag, link, found);
    });

    socket.shutdown();
}

void ConsoleLink::deliverDiscoveryResult (std::shared_ptr<std::atomic<bool>> aliveFlag, ConsoleLink* link,
                                          juce::Array<ConsoleInfo> found)
{
    if (! aliveFlag->load())
        return;

    link->discovering.exchange (false);

    if (link->onConsolesFound)
        link->onConsolesFound (found);
}
