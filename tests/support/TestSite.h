#pragma once

#include "HttpTestServer.h"

namespace testsupport
{
    // The web service of a test process. Before any static initialiser of the program's code
    // runs, a free port on 127.0.30.1 is reserved for it and TEMBRA_SITE is pointed there, so
    // the program's base address is this server, different in every process. Until start()
    // connections are refused. Linking this file into a test executable is what sets it up.
    HttpTestServer& siteServer();
}
