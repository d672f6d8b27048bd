#pragma once

#include "downloadsui/downloadsrouter.h"
#include "platform/launcher.h"
#include "platform/sharesheet.h"
#include "support/queueservices.h"

namespace corvane::testsupport {

// A router of the download surfaces for a test that opens none of them through it: over the
// test's quiet storage and the launcher and share sheet installed by default. A test that watches
// what the router opens makes one of its own over its fakes.
inline downloadsui::DownloadsRouter &quietRouter()
{
    static downloadsui::DownloadsRouter router(quietStorage(), platform::Launcher::instance(),
                                               platform::ShareSheet::instance());
    return router;
}

} // namespace corvane::testsupport
