/*
 * Builds the client around one HTTP client that videos, playlists and search borrow as a raw
 * pointer; httpClient is declared before them, so it is constructed first and destroyed last.
 */
#include "videosite/sorvex.h"

namespace corvane::videosite {

Sorvex::Sorvex()
    : httpClient(std::make_unique<YoutubeHttpClient>(std::make_unique<platform::HttpClient>()))
    , videos(httpClient.get())
    , playlists(httpClient.get())
    , search(httpClient.get())
{
}

Sorvex::Sorvex(const Sorvex &shared, const platform::CancelToken &operation)
    : httpClient(shared.httpClient->forOperation(operation))
    , videos(httpClient.get())
    , playlists(httpClient.get())
    , search(httpClient.get())
{
}

Sorvex::~Sorvex() { close(); }

void Sorvex::close() { httpClient->close(); }

} // namespace corvane::videosite
