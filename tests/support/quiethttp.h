#pragma once

#include "platform/httpclient.h"

namespace corvane::testsupport {

// The HTTP client of a test that hands no client of its own: one for the test's process, made at
// its first use (after the application object) and kept until the process ends.
inline platform::HttpClient &quietHttp()
{
    static platform::HttpClient *const http = new platform::HttpClient;
    return *http;
}

} // namespace corvane::testsupport
