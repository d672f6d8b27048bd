#pragma once

#include "platform/result.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

namespace corvane::video {

// One timed cue: shown while the position lies between start and end, both included.
struct SubCue {
    qint64 startUs = 0;
    qint64 endUs = 0;
    QString text;

    bool operator==(const SubCue &) const = default;
};

using CueList = QList<SubCue>;

// The subtitle formats every source turns into a cue list: SRT, WebVTT and ASS/SSA text, the choice
// among them for a loaded file, and the SRT the cache stores. The parsers are pure and never fail:
// what they cannot read they skip. Cues keep the order of their source.
namespace SubtitleFormats {

// The largest subtitle file read; beyond it a load fails with a clear message.
inline constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

CueList parseSrt(const QString &text);
CueList parseWebVtt(const QString &text);
CueList parseAss(const QString &text);

enum class Format { Srt,
                    WebVtt,
                    Ass };
// By the content first (a WebVTT header, an ASS script), then by the file name's extension.
Format chooseFormat(const QString &text, const QString &fileName);
// The chosen parser on the whole text.
CueList parse(const QString &text, const QString &fileName);

// The bytes as UTF-8, or an error when they are not well-formed UTF-8 (no other encoding is tried).
platform::Result<QString> decodeUtf8(const QByteArray &bytes);
// Reads, decodes and parses a subtitle file off the UI thread; no cue is a failure ("No subtitle
// cues found").
QCoro::Task<platform::Result<CueList>> loadFile(QString path);

// The cues as SRT: numbered from 1, "00:00:01,500 --> 00:00:03,000", the text, an empty line.
QString serializeCuesToSrt(const CueList &cues);
// hh:mm:ss,mmm (hours at least two digits; milliseconds truncated from the microseconds).
QString srtTime(qint64 us);

// The text shown at a position: of the cues whose start ≤ position ≤ end, the last in list order
// (the media viewer) or the first (the online page); empty when none is current.
enum class Pick { Last,
                  First };
QString currentText(const CueList &cues, qint64 positionUs, Pick pick = Pick::Last);

// Trims Unicode white space and the byte-order mark U+FEFF at both ends.
QString trimmed(QStringView text);

} // namespace SubtitleFormats

} // namespace corvane::video
