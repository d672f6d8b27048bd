// Feeds a subtitle file to the loader's steps on the loader's cap: the UTF-8 check, the choice of
// format and its parser (the first byte picks the file name's extension), then the cues as the cache
// stores them (SRT, read back) and the text shown at a few positions.
#include "video/subtitlecues.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace corvane::video;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > size_t(SubtitleFormats::kMaxFileBytes))
        return 0;
    static const QString names[] = {QStringLiteral("film.srt"), QStringLiteral("film.vtt"),
                                    QStringLiteral("film.ass"), QStringLiteral("film.ssa"),
                                    QStringLiteral("film")};
    const QString &name = names[data[0] % 5];
    const auto text = SubtitleFormats::decodeUtf8(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    if (!text.ok())
        return 0;
    const CueList cues = SubtitleFormats::parse(text.value(), name);
    (void)SubtitleFormats::parseSrt(text.value());
    (void)SubtitleFormats::parseWebVtt(text.value());
    (void)SubtitleFormats::parseAss(text.value());
    (void)SubtitleFormats::parseSrt(SubtitleFormats::serializeCuesToSrt(cues));
    for (const SubCue &cue : cues) {
        (void)SubtitleFormats::currentText(cues, cue.startUs, SubtitleFormats::Pick::Last);
        (void)SubtitleFormats::currentText(cues, cue.endUs, SubtitleFormats::Pick::First);
        if (&cue - cues.data() >= 8)
            break;
    }
    return 0;
}
