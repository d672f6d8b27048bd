#pragma once

#include "platform/canceltoken.h"
#include "video/subtitlecues.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace corvane::platform {
class HttpClient;
}

namespace corvane::video {

// Synced lyrics from LRCLIB as a cue list, for music videos without captions: the title is cleaned,
// split into artist and track where it can be, searched, and the first result with time-stamped
// lyrics becomes the cues. Stateless: no cache, every call is one request. The service's base URL
// is the ServiceHosts entry "lrclib" (shared with the audio player's lyrics).
class LrcLyricsService {
public:
    static constexpr QLatin1StringView kService{"lrclib"};
    // The largest answer read; a longer one gives nothing.
    static constexpr qint64 kMaxBodyBytes = 4 * 1024 * 1024;
    // The whole answer's: a server that sends its answer a byte at a time gives nothing.
    static constexpr qint64 kAnswerDeadlineMs = 15000;

    // Registers LRCLIB's public address unless a base URL is set already.
    static void registerHost();

    // The cues of the first usable synced lyrics, or nothing (never fails to its caller). cancel is
    // the asker's: cancelled (its track or screen gone), the request and the read of the answer
    // stop and nothing comes back. The request goes through http, the asker's client.
    static QCoro::Task<std::optional<CueList>> fetchByTitle(platform::HttpClient &http, QString title, platform::CancelToken cancel = {});
    // The query sent for a title: the track first when it splits, else the cleaned title; empty
    // when nothing is left to ask.
    static QString queryFor(const QString &title);

    static CueList parseLrc(const QString &text);
    static std::optional<std::pair<QString, QString>> splitArtistTrack(const QString &cleanedTitle);
    static QString cleanTitle(const QString &title);
    // The answer's cues: the first of its first eight results with synced lyrics; nothing for an
    // answer that is no array, or a "syncedLyrics" of the wrong type (error says which).
    static std::optional<CueList> cuesFromAnswer(const QByteArray &body, QString *error = nullptr);
};

} // namespace corvane::video
