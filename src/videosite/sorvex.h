#pragma once

#include "videosite/playlists.h"
#include "videosite/videoclient.h"
#include "videosite/youtubehttpclient.h"

#include <memory>

namespace corvane::videosite {

// The video-site client: made, used, closed by its caller. Every member shares httpClient.
class Sorvex {
public:
    Sorvex();
    // The client for one operation: it shares shared's connection, and closes (every request and
    // read of the operation with it) when operation is cancelled or shared closes, leaving the
    // others' reads running.
    Sorvex(const Sorvex &shared, const platform::CancelToken &operation);
    ~Sorvex();
    Sorvex(const Sorvex &) = delete;
    Sorvex &operator=(const Sorvex &) = delete;

    // Ends all further use and cancels every request in flight; a second call does nothing more.
    void close();

    std::unique_ptr<YoutubeHttpClient> httpClient;
    // No script-challenge solver exists in this program.
    std::nullptr_t jsSolver = nullptr;
    VideoClient videos;
    PlaylistClient playlists;
    ChannelClient channels;
    SearchClient search;
};

} // namespace corvane::videosite
