#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport
{
    // A small HTTP/1.1 server on a loopback address that records every request it gets and
    // answers as the test programmed it. Each connection has its own thread, so one stalled
    // answer holds up no other. Plain POSIX sockets: it can be made before main runs.
    class HttpTestServer
    {
    public:
        struct Request
        {
            std::string method, target; // target: path and query, as sent
            std::vector<std::pair<std::string, std::string>> headers;
            std::string body;

            // The first header of that name (ignoring case), or an empty text.
            std::string header (const std::string& name) const;
        };

        struct Response
        {
            int status = 200;
            std::string body;
            std::vector<std::pair<std::string, std::string>> headers; // e.g. Location
            int delayMs = 0;    // wait this long before answering
            bool stall = false; // never answer: hold the connection until the client gives up
            // When set, the answer waits (after delayMs) until this turns true; a client that
            // gives up first gets nothing.
            std::shared_ptr<std::atomic<bool>> heldUntil;
        };

        using Handler = std::function<Response (const Request&)>;

        // Binds address:port (0 picks a free port) but does not listen yet, so connections are
        // refused until start().
        explicit HttpTestServer (const std::string& address, int port = 0);
        ~HttpTestServer();

        bool isBound() const { return listenFd >= 0; }
        int port() const { return boundPort; }
        std::string baseUrl() const; // "http://address:port"

        // Starts listening and answering.
        bool start();

        // Stops answering: releases stalled answers, ends every connection and waits for them.
        // The address stays reserved, so later connections are refused.
        void stop();

        // Every request gets this answer (a 200 with an empty body until told otherwise).
        void setResponse (const Response& response);

        // Or each request gets what the handler makes of it (called on a connection thread).
        void setHandler (Handler handler);

        std::vector<Request> requests() const;
        int requestCount() const;

        // Requests whose connection has since ended (closed by the client, or by stop()).
        // A client that closes its connection is done with the answer.
        int finishedCount() const;

        void clearRequests();

    private:
        void acceptLoop();
        void serve (int fd);
        bool waitForStopOrClose (int fd, int timeoutMs); // true when the connection should end
        bool bindSocket();

        std::string address;
        int listenFd = -1;
        int boundPort = 0;

        mutable std::mutex lock;
        std::condition_variable wake;
        Handler handler;
        std::vector<Request> recorded;
        int finished = 0;

        std::atomic<bool> running { false };
        std::thread acceptor;
        std::vector<std::thread> connections;
    };
}
