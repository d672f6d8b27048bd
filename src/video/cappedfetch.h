#pragma once

// The subtitle and lyrics clients' capped exchanges are the platform's.
#include "platform/cappedfetch.h"

namespace corvane::video {
using platform::CappedFetch;
using platform::fetchCapped;
} // namespace corvane::video
