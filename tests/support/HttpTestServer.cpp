/*
 * Runs a real HTTP server inside the test process, on its own threads, so that a client under test
 * talks to actual sockets. The constructor only binds; start() listens and launches acceptLoop,
 * which gives each connection a thread running serve(). That thread parses requests from a byte
 * buffer, records each one, asks the handler for a Response and writes it out, perhaps late or not
 * at all. One mutex guards the handler, the records, the finished count and the list of threads,
 * while the atomic running flag tells the threads to end. stop() joins them and binds the same
 * port again, so start() can follow.
 */
#include "HttpTestServer.h"

#ifdef _WIN32
 #include <winsock2.h>
 #include <ws2tcpip.h>
#else
 #include <arpa/inet.h>
 #include <netinet/in.h>
 #include <poll.h>
 #include <sys/socket.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

namespace testsupport
{
    namespace
    {
        // Upper limit for one blocking poll. The threads look at running between polls, so stop()
        // is noticed after about 20 ms even on a silent connection.
        constexpr int pollSliceMs = 20;

        // The few socket calls the server makes, on POSIX sockets or Winsock. A socket is kept
        // as an int on both (Winsock's handles fit one).
       #ifdef _WIN32
        int openStreamSocket()
        {
            // The local static starts Winsock once, on the first socket made, even if that happens
            // before main. If it fails, each call returns -1, as for a failed socket.
            static const bool started = [] { WSADATA d; return WSAStartup (MAKEWORD (2, 2), &d) == 0; }();
            const SOCKET s = started ? ::socket (AF_INET, SOCK_STREAM, 0) : INVALID_SOCKET;
            return s == INVALID_SOCKET ? -1 : (int) s;
        }
        int acceptConnection (int fd)
        {
            const SOCKET s = ::accept ((SOCKET) fd, nullptr, nullptr);
            return s == INVALID_SOCKET ? -1 : (int) s;
        }
        void closeSocket (int fd)   { ::closesocket ((SOCKET) fd); }
        int pollOne (int fd, short& revents, int timeoutMs)
        {
            WSAPOLLFD p { (SOCKET) fd, POLLRDNORM, 0 };
            const int r = ::WSAPoll (&p, 1, timeoutMs);
            revents = p.revents;
            return r;
        }
        long receive (int fd, char* into, size_t size, int flags) { return ::recv ((SOCKET) fd, into, (int) size, flags); }
        long sendSome (int fd, const char* data, size_t size)     { return ::send ((SOCKET) fd, data, (int) size, 0); }
       #else
        // Close-on-exec keeps the socket out of programs the process starts; an inherited copy
        // would hold the port or connection open after this side closed it.
        int openStreamSocket()              { return ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }
        int acceptConnection (int fd)       { return ::accept4 (fd, nullptr, nullptr, SOCK_CLOEXEC); }
        void closeSocket (int fd)           { ::close (fd); }
        int pollOne (int fd, short& revents, int timeoutMs)
        {
            pollfd p { fd, POLLIN, 0 };
            const int r = ::poll (&p, 1, timeoutMs);
            revents = p.revents;
            return r;
        }
        long receive (int fd, char* into, size_t size, int flags) { return (long) ::recv (fd, into, size, flags); }
        // MSG_NOSIGNAL makes a write to a client that has gone fail with an error instead of
        // raising SIGPIPE, which would end the test process.
        long sendSome (int fd, const char* data, size_t size)     { return (long) ::send (fd, data, size, MSG_NOSIGNAL); }
       #endif

        std::string lower (std::string s)
        {
            // The unsigned char parameter matters: std::tolower is undefined for negative values,
            // which a plain char above 127 may have.
            std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
            return s;
        }

        std::string trim (const std::string& s)
        {
            // For "  a b " first is 2 and the last non-blank is 4, so 4 - 2 + 1 = 3 characters
            // remain: "a b". Text of blanks alone gives an empty string.
            const auto first = s.find_first_not_of (" \t");
            if (first == std::string::npos)
                return {};
            return s.substr (first, s.find_last_not_of (" \t") - first + 1);
        }

        const char* reasonFor (int status)
        {
            switch (status)
            {
                case 200: return "OK";
                case 201: return "Created";
                case 204: return "No Content";
                case 301: return "Moved Permanently";
                case 302: return "Found";
                case 303: return "See Other";
                case 304: return "Not Modified";
                case 307: return "Temporary Redirect";
                case 308: return "Permanent Redirect";
                case 400: return "Bad Request";
                case 404: return "Not Found";
                case 500: return "Internal Server Error";
                case 503: return "Service Unavailable";
                // Any other status still gets a word, so the status line keeps its usual three
                // parts.
                default:  return "Status";
            }
        }

        bool sendAll (int fd, const std::string& data)
        {
            // send may take only part of the data, so the loop goes on from the first unsent byte.
            // False means the connection failed, possibly after some bytes had gone out.
            size_t sent = 0;
            while (sent < data.size())
            {
                const auto n = sendSome (fd, data.data() + sent, data.size() - sent);
                if (n <= 0)
                    return false;
                sent += (size_t) n;
            }
            return true;
        }
    }

    std::string HttpTestServer::Request::header (const std::string& name) const
    {
        const auto wanted = lower (name);
        for (const auto& h : headers)
            if (lower (h.first) == wanted)
                return h.second;
        return {};
    }

    HttpTestServer::HttpTestServer (const std::string& addressToUse, int portToUse)
        : address (addressToUse), boundPort (portToUse)
    {
        // A default handler is set before any thread exists, so serve() has something to call even
        // if the test programs nothing.
        handler = [] (const Request&) { return Response(); };
        bindSocket();
    }

    HttpTestServer::~HttpTestServer()
    {
        stop();
        if (listenFd >= 0)
            closeSocket (listenFd);
    }

    // Used by the constructor and again by stop(). On failure listenFd is -1, which makes
    // isBound() and start() return false.
    bool HttpTestServer::bindSocket()
    {
        listenFd = openStreamSocket();
        if (listenFd < 0)
            return false;

        // Connections closed a moment ago can linger in TIME_WAIT on the port. Without this option
        // they could make the second bind, the one from stop(), fail.
        const int one = 1;
        ::setsockopt (listenFd, SOL_SOCKET, SO_REUSEADDR, (const char*) &one, sizeof (one));

        sockaddr_in sa {};
        sa.sin_family = AF_INET;
        sa.sin_port = htons ((uint16_t) boundPort);
        ::inet_pton (AF_INET, address.c_str(), &sa.sin_addr);

        socklen_t len = sizeof (sa);
        if (::bind (listenFd, (sockaddr*) &sa, sizeof (sa)) != 0
            || ::getsockname (listenFd, (sockaddr*) &sa, &len) != 0)
        {
            closeSocket (listenFd);
            listenFd = -1;
            return false;
        }

        // If port 0 was asked for, getsockname has put the port the system picked into sa. Keeping
        // it here makes baseUrl() right and lets a later bindSocket() ask for that same port.
        boundPort = ntohs (sa.sin_port);
        return true;
    }

    std::string HttpTestServer::baseUrl() const
    {
        return "http://" + address + ":" + std::to_string (boundPort);
    }

    bool HttpTestServer::start()
    {
        if (running)
            return true;

        if (listenFd < 0 || ::listen (listenFd, 16) != 0)
            return false;

        // Must be set before the thread starts, since acceptLoop returns at once when it finds
        // running false.
        running = true;
        acceptor = std::thread ([this] { acceptLoop(); });
        return true;
    }

    void HttpTestServer::stop()
    {
        // The exchange lets one caller through per start(), so a second stop(), such as the
        // destructor's after an explicit one, does nothing.
        if (! running.exchange (false))
            return;

        wake.notify_all();
        // The acceptor ends first: after this join no new thread can be added to connections, so
        // the swap below catches them all.
        acceptor.join();

        // The threads are moved out under the lock but joined without it. serve() takes the lock
        // before it returns, so joining while holding it would deadlock.
        std::vector<std::thread> ended;
        {
            std::lock_guard<std::mutex> l (lock);
            ended.swap (connections);
        }
        for (auto& t : ended)
            t.join();

        // A listening socket cannot stop listening: bind the port afresh so that it stays ours
        // and connections to it are refused.
        closeSocket (listenFd);
        bindSocket();
    }

    void HttpTestServer::setResponse (const Response& response)
    {
        // The lambda keeps its own copy of the response, but heldUntil is a shared pointer, so the
        // test can still release held answers through its flag.
        setHandler ([response] (const Request&) { return response; });
    }

    void HttpTestServer::setHandler (Handler newHandler)
    {
        std::lock_guard<std::mutex> l (lock);
        handler = std::move (newHandler);
    }

    std::vector<HttpTestServer::Request> HttpTestServer::requests() const
    {
        // Returns a copy, so the caller can go through it while connection threads keep recording.
        std::lock_guard<std::mutex> l (lock);
        return recorded;
    }

    int HttpTestServer::requestCount() const
    {
        std::lock_guard<std::mutex> l (lock);
        return (int) recorded.size();
    }

    int HttpTestServer::finishedCount() const
    {
        std::lock_guard<std::mutex> l (lock);
        return finished;
    }

    void HttpTestServer::clearRequests()
    {
        std::lock_guard<std::mutex> l (lock);
        recorded.clear();
        finished = 0;
    }

    void HttpTestServer::acceptLoop()
    {
        while (running)
        {
            short revents = 0;
            // A timeout or error leads back to the check of running; a plain blocking accept could
            // keep stop() waiting until the next client came.
            if (pollOne (listenFd, revents, pollSliceMs) <= 0)
                continue;

            const int fd = acceptConnection (listenFd);
            if (fd < 0)
                continue;

            std::lock_guard<std::mutex> l (lock);
            connections.emplace_back ([this, fd] { serve (fd); });
        }
    }

    // Waits up to timeoutMs, or without limit if it is negative. True means the server is stopping
    // or the client has closed; false means the time ran out with the connection still open.
    bool HttpTestServer::waitForStopOrClose (int fd, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (timeoutMs < 0 || std::chrono::steady_clock::now() < end)
        {
            if (! running)
                return true;

            short revents = 0;
            if (pollOne (fd, revents, pollSliceMs) > 0)
            {
                char c;
                // MSG_PEEK looks at a byte without taking it, so a following request stays in the
                // socket for serve() to read. A result of 0 is the client's orderly close.
                if ((revents & (POLLHUP | POLLERR)) != 0 || receive (fd, &c, 1, MSG_PEEK) <= 0)
                    return true;

                // More data from the client while we wait: leave it for later.
                std::this_thread::sleep_for (std::chrono::milliseconds (pollSliceMs));
            }
        }

        return false;
    }

    void HttpTestServer::serve (int fd)
    {
        // Outlives the single request: bytes read beyond the end of one request are the start of
        // the next and stay here for it.
        std::string buffer;
        int served = 0;

        // Reads until the buffer holds at least `wanted` bytes; false when the connection ends.
        auto fill = [&] (size_t wanted)
        {
            while (buffer.size() < wanted)
            {
                if (! running)
                    return false;

                short revents = 0;
                // The timeout is not a failure; it only brings the loop back to the check of
                // running.
                if (pollOne (fd, revents, pollSliceMs) <= 0)
                    continue;

                char chunk[16384];
                const auto n = receive (fd, chunk, sizeof (chunk), 0);
                if (n <= 0)
                    return false;
                buffer.append (chunk, (size_t) n);
            }
            return true;
        };

        auto readLine = [&] (std::string& line)
        {
            size_t eol;
            // Asking for one byte more than is held means "wait for anything new", as the length
            // of the line is not known yet.
            while ((eol = buffer.find ("\r\n")) == std::string::npos)
                if (! fill (buffer.size() + 1))
                    return false;
            line = buffer.substr (0, eol);
            buffer.erase (0, eol + 2);
            return true;
        };

        for (;;)
        {
            Request request;
            std::string line;

            if (! readLine (line))
                break;

            // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 10 - 3 - 1
            // = 6 characters from index 4. A line without two spaces ends the connection and is
            // not recorded.
            const auto sp1 = line.find (' ');
            const auto sp2 = line.find (' ', sp1 + 1);
            if (sp1 == std::string::npos || sp2 == std::string::npos)
                break;
            request.method = line.substr (0, sp1);
            request.target = line.substr (sp1 + 1, sp2 - sp1 - 1);

            bool headersOk = true;
            for (;;)
            {
                if (! readLine (line)) { headersOk = false; break; }
                if (line.empty())
                    break;
                const auto colon = line.find (':');
                if (colon != std::string::npos)
                    request.headers.emplace_back (line.substr (0, colon), trim (line.substr (colon + 1)));
            }
            if (! headersOk)
                break;

            // A client that sends this header may hold its body back until it sees the interim
            // answer, so it must go out before the body is read.
            if (lower (request.header ("Expect")) == "100-continue")
                sendAll (fd, "HTTP/1.1 100 Continue\r\n\r\n");

            if (lower (request.header ("Transfer-Encoding")).find ("chunked") != std::string::npos)
            {
                bool ok = true;
                for (;;)
                {
                    if (! readLine (line)) { ok = false; break; }
                    // strtoul stops at the first character that is not a hex digit, so "1a;x"
                    // gives 26 and the extension is ignored.
                    const auto size = std::strtoul (line.c_str(), nullptr, 16);
                    // The 2 extra bytes are the CRLF after the data. For a chunk of 5, "hello" and
                    // its CRLF make 7 bytes: 5 go to the body and all 7 leave the buffer.
                    if (! fill (size + 2)) { ok = false; break; }
                    request.body.append (buffer, 0, size);
                    buffer.erase (0, size + 2);
                    if (size == 0)
                        break;
                }
                if (! ok)
                    break;
            }
            else if (const auto length = request.header ("Content-Length"); ! length.empty())
            {
                const auto size = (size_t) std::strtoul (length.c_str(), nullptr, 10);
                if (! fill (size))
                    break;
                request.body = buffer.substr (0, size);
                buffer.erase (0, size);
            }

            // Recording comes before answering, so a test can see a request whose answer is still
            // stalled or held. The handler is copied and then called without the lock, so a slow
            // one blocks nobody and it may itself call requests() or setHandler().
            Handler respond;
            {
                std::lock_guard<std::mutex> l (lock);
                recorded.push_back (request);
                respond = handler;
            }
            ++served;

            const auto response = respond (request);

            // stall is tested first, so a stalled answer skips its delay and waits with no time
            // limit. In both cases the connection ends without a byte of the answer.
            if (response.stall || (response.delayMs > 0 && waitForStopOrClose (fd, response.delayMs)))
            {
                if (response.stall)
                    waitForStopOrClose (fd, -1);
                break;
            }

            bool gone = false;
            // Waits in slices of 20 ms to look at the flag in between; a client that leaves or a
            // stop() ends the wait too.
            while (response.heldUntil != nullptr && ! response.heldUntil->load() && ! gone)
                gone = waitForStopOrClose (fd, pollSliceMs);
            if (gone)
                break;

            std::string out = "HTTP/1.1 " + std::to_string (response.status) + " " + reasonFor (response.status) + "\r\n";
            const bool bodyAllowed = response.status >= 200 && response.status != 204 && response.status != 304;
            if (bodyAllowed)
                out += "Content-Length: " + std::to_string (response.body.size()) + "\r\n";
            for (const auto& h : response.headers)
                out += h.first + ": " + h.second + "\r\n";
           #ifdef _WIN32
            // WinINet keeps idle connections in a pool of the process for a long while, so the
            // end of a connection would not mark the client's end: each answer ends its own.
            out += "Connection: close\r\n";
           #endif
            out += "\r\n";
            // An answer to HEAD carries the Content-Length of the body but not the body itself;
            // sending it would make the client take those bytes for the next answer.
            if (bodyAllowed && request.method != "HEAD")
                out += response.body;

            if (! sendAll (fd, out))
                break;

           #ifdef _WIN32
            // Wait for the client to close its side after reading, as on Linux.
            waitForStopOrClose (fd, 2000);
            break;
           #endif
        }

        // Each way out of the loop arrives here. The socket is closed before finished goes up, so
        // a test that sees the new count knows this side has closed too.
        closeSocket (fd);

        std::lock_guard<std::mutex> l (lock);
        finished += served;
    }
}
