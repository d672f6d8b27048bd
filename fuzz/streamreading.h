#pragma once

// What the client reads of each stream a manifest or the player JSON describes, and a guard for the
// readers' FormatError and friends: shared by the harnesses of the video site's formats.
#include "videosite/streams.h"

#include <QList>

#include <exception>
#include <memory>

namespace corvane::videosite {

inline void readStreams(const QList<std::shared_ptr<StreamInfoProvider>> &streams)
{
    int n = 0;
    for (const auto &stream : streams) {
        (void)stream->tag();
        (void)stream->url();
        (void)stream->contentLength();
        (void)stream->bitrate();
        (void)stream->container();
        (void)stream->audioCodec();
        (void)stream->videoCodec();
        (void)stream->qualityLabel();
        (void)stream->videoWidth();
        (void)stream->videoHeight();
        (void)stream->framerate();
        (void)stream->fragments();
        (void)stream->audioTrack();
        if (++n >= 16)
            break;
    }
}

template <typename F>
inline void guarded(F &&read)
{
    try {
        read();
    } catch (const std::exception &) {
    }
}

} // namespace corvane::videosite
