#pragma once

#include "platform/videoplayer.h"

namespace corvane::testsupport {

// libmpv's players, as the program's, for a test that starts what plays on them (the audio engine,
// a viewer, a background layer).
inline const platform::PlayerBackends &mpvPlayers()
{
    static const platform::PlayerBackends players = platform::mpvPlayerBackends();
    return players;
}

} // namespace corvane::testsupport
