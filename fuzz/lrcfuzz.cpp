// Feeds the lyrics service's inputs from outside to its readers: an answer of the lyrics server (JSON
// with LRC text inside) on the service's body cap, the LRC text itself, and a media title (from a file
// or a page) cleaned into the query. Inputs starting "[" or "{" are answers, the rest LRC and titles.
#include "video/lrclyricsservice.h"

#include <QByteArray>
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
    if (size <= 4096) { // a title
        (void)LrcLyricsService::cleanTitle(text);
        (void)LrcLyricsService::queryFor(text);
    }
    return 0;
}
