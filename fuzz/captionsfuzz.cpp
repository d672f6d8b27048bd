// Feeds the caption services' answers to their readers on the services' caps: a timed-text answer
// of the video site (the <text start= dur=> elements of a caption track, with their character
// references), read as the caption search reads it after the UTF-8 check, and a subtitle search
// answer (JSON with the results under "data"). An input starting "{" is a search answer; the rest
// is timed text, and its first 4 KiB is also read as one cue's text through the entity decoder.
#include "quietlog.h"

#include "video/subtitlecues.h"
#include "video/subtitleservice.h"
#include "video/youtubesubtitleservice.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace corvane::video;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(YouTubeSubtitleService::kMaxTimedTextBytes))
        return 0;
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (size > 0 && data[0] == '{') {
        if (size > size_t(SubtitleService::kMaxAnswerBytes))
            return 0;
        QString error;
        const auto results = SubtitleService::parseResults(body, QStringLiteral("Blade Runner"), QStringLiteral("en"), &error);
        if (results && results->size() > SubtitleService::kMaxResults)
            __builtin_trap(); // an answer gives no more results than the list shows
        return 0;
    }
    const auto text = SubtitleFormats::decodeUtf8(body);
    if (!text.ok())
        return 0;
    const CueList cues = YouTubeSubtitleService::parseTimedTextXml(text.value());
    for (const SubCue &cue : cues) {
        if (cue.text.isEmpty() || cue.text != cue.text.trimmed())
            __builtin_trap(); // a cue keeps its text trimmed, and none is empty
    }
    (void)YouTubeSubtitleService::decodeXmlEntities(text.value().left(4096));
    return 0;
}
