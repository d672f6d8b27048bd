#pragma once

#include <functional>
#include <utility>

// Whether the online lookups of a song may run: its lyrics, its artwork and its real length, each
// of which sends the song's title and artist to an outside service. The artwork and lyrics services
// ask it before they send anything; audio::install hands it the user's setting. Allowed until then.
namespace corvane::audio::MusicLookups {

inline std::function<bool()> &source()
{
    static std::function<bool()> allowedNow;
    return allowedNow;
}

inline bool allowed()
{
    const std::function<bool()> &allowedNow = source();
    return !allowedNow || allowedNow();
}

inline void setSource(std::function<bool()> allowedNow) { source() = std::move(allowedNow); }

} // namespace corvane::audio::MusicLookups
