#pragma once

#include "downloadsui/downloadsrouter.h"
#include "downloadsui/linkstorageservice.h"
#include "support/fakedesktop.h"
#include "support/queueservices.h"

namespace corvane::testsupport {

// A router of the download surfaces for a test that opens none of them through it: over the
// test's quiet storage and the quiet desktop's launcher and share sheet (which take nothing). A test
// that watches what the router opens makes one of its own over its fakes.
inline downloadsui::DownloadsRouter &quietRouter()
{
    static downloadsui::DownloadsRouter router(quietStorage(), quietDesktop().launcher, quietDesktop().shareSheet);
    return router;
}

// The saved links of a test that follows none of them into the cloud: kept in the test's
// preferences, over no document store.
inline downloadsui::LinkStorageService &quietSavedLinks()
{
    static downloadsui::LinkStorageService links(nullptr);
    return links;
}

} // namespace corvane::testsupport
