#include "TestSite.h"

#include <cstdlib>

namespace testsupport
{
    namespace
    {
        struct Site
        {
            Site() : server ("127.0.30.1")
            {
                if (server.isBound())
                    setenv ("TEMBRA_SITE", server.baseUrl().c_str(), 1);
                else // no port: point at one that refuses, never at the built-in site
                    setenv ("TEMBRA_SITE", "http://127.0.39.254:9", 1);
            }

            HttpTestServer server;
        };

        // Priority 101 runs before every ordinary static initialiser, the program's own
        // base address among them.
        __attribute__ ((init_priority (101))) Site site;
    }

    HttpTestServer& siteServer() { return site.server; }
}
