#pragma once

#include "desktop/sharehelper.h"
#include "platform/prefsstore.h"

namespace corvane::testsupport {

// The share helper of a test that follows no share of its own: one for the test's process, over a
// store of its own in memory, made at its first use (after the application object) and kept until
// the process ends.
inline desktop::ShareHelper &quietShare()
{
    static platform::PrefsStore *const prefs = new platform::PrefsStore;
    static desktop::ShareHelper *const share = new desktop::ShareHelper(*prefs);
    return *share;
}

} // namespace corvane::testsupport
