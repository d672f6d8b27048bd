#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::video {

// A cache hit: the entry's subtitle file.
struct CachedSubtitle {
    QString file;
};

// The subtitles the user last attached to each video, so that they come back when the video opens
// again: per video path (exactly as the viewer holds it, hashed with SHA-1) a "<key>.srt" with the
// subtitle text and an informational "<key>.meta", in "subtitles_cache" under the app-data folder.
// An entry exists while its .srt does. Every operation ends quietly: failures act as misses.
class SubtitleCacheService {
public:
    // The folder, made on first use; the outcome is kept for the process (empty: no cache).
    static QString cacheDir();
    // 40 lower-case hexadecimal digits of the SHA-1 of the path's UTF-8.
    static QString keyFor(const QString &videoPath);

    static QCoro::Task<std::optional<CachedSubtitle>> read(QString videoPath);
    // Writes the entry unless the path or the text is blank.
    static QCoro::Task<> writeSrt(QString videoPath, QString sourceLabel, QString text);
    // The subtitle file's own text (UTF-8) as the entry, unless it is blank.
    static QCoro::Task<> ingestFile(QString videoPath, QString subtitleFile, QString sourceLabel);
    static QCoro::Task<> clear(QString videoPath);

    // The .meta text: source, savedAt (local time, milliseconds), language (null) and videoPath.
    static QByteArray metaJson(const QString &sourceLabel, const QDateTime &savedAt, const QString &videoPath);
};

} // namespace corvane::video
