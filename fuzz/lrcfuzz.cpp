// Feeds the lyrics services' inputs from outside to their readers: an answer of the lyrics server (JSON
// with LRC text inside) on the service's body cap, the LRC text itself (as the video player and the
// audio player each read it), and a media title (from a file or a page) cleaned into the query.
// Inputs starting "[" or "{" are answers, the rest LRC and titles.
#include "audio/audiolyricsservice.h"
#include "video/lrclyricsservice.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane::video;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(LrcLyricsService::kMaxBodyBytes))
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size > 0 && (data[0] == '[' || data[0] == '{')) {
        QString error;
        (void)LrcLyricsService::cuesFromAnswer(body, &error);
    }
    const QString text = QString::fromUtf8(body);
    const CueList cues = LrcLyricsService::parseLrc(text);
    for (qsizetype i = 1; i < cues.size(); ++i) {
        if (cues[i].startUs < cues[i - 1].startUs)
            __builtin_trap(); // cues come out in time order
    }
    const QList<corvane::audio::SyncedLyricLine> lines = corvane::audio::AudioLyricsService::parseSyncedLyrics(text);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].timeMs <= lines[i - 1].timeMs)
            __builtin_trap(); // one line per moment, in time order
    }
    if (size > 0 && data[0] == '{')
        (void)corvane::audio::AudioLyricsResult::fromJson(QJsonDocument::fromJson(body).object());
    if (size <= 4096) { // a title
        (void)LrcLyricsService::cleanTitle(text);
        (void)LrcLyricsService::queryFor(text);
        (void)corvane::audio::AudioLyricsService::cleanTitle(text);
        (void)corvane::audio::AudioLyricsService::cleanArtist(text);
        (void)corvane::audio::AudioLyricsService::splitArtistTitle(text);
    }
    return 0;
}
