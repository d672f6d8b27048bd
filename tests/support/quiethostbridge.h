#pragma once

#include "assistant/osselhostbridge.h"

namespace corvane::testsupport {

// For tests that make the start screen's table as the program does but act through none of the
// assistant's host bridge: a bridge of the tests' own that the start screens attach to.
inline assistant::OsselHostBridge &quietHostBridge()
{
    static assistant::OsselHostBridge bridge;
    return bridge;
}

} // namespace corvane::testsupport
