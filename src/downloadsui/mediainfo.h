#pragma once

#include "platform/canceltoken.h"

#include "storage/mediafactscache.h"

#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

namespace corvane::platform {
class FfmpegRunner;
struct FfprobeResult;
} // namespace corvane::platform

namespace corvane::downloadsui {

// The facts the downloads screen shows about a stored file: display texts under the keys
// "size", "format", "resolution", "quality", "duration" and "bitrate" (absent when unknown).
using storage::MediaFacts;

// The display rules of the facts. Pure, so the tables are tested directly.
namespace MediaInfoFormat {
enum class Kind { Video,
                  Audio,
                  Image,
                  Other };
// By the lower-cased extension with its dot.
Kind kindOf(const QString &path);
QString size(qint64 bytes);
QString duration(qint64 seconds);
QString resolution(int width, int height);
// The quality label of a video (shorter side), an image (longer side) or audio (kbps); empty when none.
QString videoQuality(int width, int height);
QString imageQuality(int width, int height);
QString audioQuality(qint64 kbps);
// size × 8 / 1000 / seconds, rounded; 0 when it cannot be worked out.
qint64 bitrateKbps(qint64 bytes, qint64 seconds);
// Facts from what was measured (width, height and seconds <= 0 when unknown; bytes < 0: no file).
MediaFacts build(const QString &path, qint64 bytes, int width, int height, qint64 seconds);
// What ffprobe's answer about a file of that kind gives: whole seconds, and for a video the first
// video stream's width and height (0 when unknown).
struct Probed {
    int width = 0;
    int height = 0;
    qint64 seconds = 0;
};
Probed fromProbe(const platform::FfprobeResult &probe, Kind kind);
// A picture's header is read from at most this much of the file: a real header sits in its first
// kilobytes, while a JPEG can carry any number of comments before it (each kept as it is read).
constexpr qint64 kImageHeaderBytes = 4 * 1024 * 1024;
// The size a raster picture's header states (PNG, JPEG, GIF, WebP or BMP, by its content, not its
// name; invalid when it is none of these, or its header is not within kImageHeaderBytes). Blocking:
// the probe runs it off the UI thread.
QSize imageHeaderSize(const QString &path);
} // namespace MediaInfoFormat

// Measures stored files (ffprobe for video and audio, the image header for pictures) into the
// storage service's facts cache, which keeps them across restarts and drops them when a file
// leaves by the delete road. A different file under an old name is measured again, never shown
// with the old file's facts.
class MediaInfoProbe : public QObject {
    Q_OBJECT
public:
    MediaInfoProbe(const platform::FfmpegRunner &runner, storage::MediaFactsCache &cache, QObject *parent = nullptr);
    ~MediaInfoProbe() override;

    // The cached facts when they belong to the file now at path.
    std::optional<MediaFacts> cached(const QString &path) const;
    // The cached facts or a fresh measurement (which is cached and persisted).
    QCoro::Task<MediaFacts> probe(QString path);
    // Starts one measurement of a file that has no valid entry and none running.
    void triggerIfNeeded(const QString &path);
    bool isProbing(const QString &path) const { return m_inFlight.contains(path); }

signals:
    void probed(const QString &path);

private:
    QCoro::Task<MediaFacts> measure(QString path);

    const platform::FfmpegRunner &m_runner;
    storage::MediaFactsCache &m_cache;
    QSet<QString> m_inFlight;
    platform::CancelToken m_stop; // cancelled as the probe goes: its measurements end with it
};

} // namespace corvane::downloadsui
