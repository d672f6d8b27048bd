#pragma once

#include "platform/datawipe.h"

#include <QByteArray>
#include <QCache>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::platform {
class FfmpegRunner;
class Paths;
} // namespace corvane::platform

namespace corvane::storage {

// Makes one-frame JPEG thumbnails of saved videos with ffmpeg. Each screen that shows videos (the
// downloads screen, the gallery, the audio engine) keeps its own instance; all share the one disk
// cache, whose files the views show directly. Results are keyed by the file's path, size and
// times, so a new file under an old name gets a new thumbnail. The storage service's delete road
// calls forget(), so no thumbnail of a file outlives it in any cache.
class ThumbnailService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMemoryCacheSize = 50;

    // runner makes the frames (it outlives the service); diskCacheDir is diskCacheDir(paths).
    ThumbnailService(const platform::FfmpegRunner &runner, QString diskCacheDir, QObject *parent = nullptr);
    ~ThumbnailService() override;

    // The one disk cache of thumbnails: <cache>/thumbnails.
    static QString diskCacheDir(const platform::Paths &paths);
    // Drops every thumbnail of the file at path: its files in the disk cache and the memory
    // cache of every live instance.
    static void forget(const QString &path, const QString &diskCacheDir);
    // Drops every thumbnail of every file, on disk and in every live instance.
    static void forgetAll(const QString &diskCacheDir);
    // Removes the thumbnail caches of older versions: the views' own copies (gallery-thumbs,
    // downloads-thumbs) and disk files named without their path's part, which forget() cannot
    // find. Start-up runs it once.
    static void dropOlderCaches(const platform::Paths &paths);

    // True when the lower-cased path ends with .mp4 .mov .m4v .mkv .webm .avi .3gp or .flv.
    static bool isVideoFile(const QString &path);

    // JPEG bytes of a frame about a second in (the first frame of a shorter video), or nothing
    // when the file is missing or no frame could be made. Served from this instance's memory
    // cache, from a generation already running for the same file, from the disk cache, or made
    // anew. Never throws.
    QCoro::Task<std::optional<QByteArray>> getVideoThumbnail(QString file);
    // The thumbnail as a file of the disk cache, for views that show pictures by their address;
    // nothing when no thumbnail could be made or kept.
    QCoro::Task<std::optional<QString>> getVideoThumbnailFile(QString file);
    // Starts a thumbnail for every video among files that is not in the memory cache, all at
    // once, and returns without waiting for them.
    QCoro::Task<void> preloadThumbnails(QStringList files);

private:
    QCoro::Task<std::optional<QByteArray>> produce(QString path, QString key, platform::WipeMark started);
    void dropMemory(const QString &absolutePath);

    const platform::FfmpegRunner &m_runner;
    QString m_diskDir;
    QCache<QString, QByteArray> m_memory;
    QHash<QString, QFuture<std::optional<QByteArray>>> m_inFlight;
};

} // namespace corvane::storage
