#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::platform {
class FfmpegRunner;
}

namespace corvane::video {

// A horizontal scrub over a playing video: where it started, where it points now (a drag across
// the whole window moves four minutes, held within the video), the texts of its HUD, and the
// preview frame of the target, made one at a time in two-second buckets while only the latest wish
// is kept. The gesture layer starts, moves and ends it; its HUD reads it.
class GestureScrub : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qint64 startMs READ startMs NOTIFY changed)
    Q_PROPERTY(qint64 targetMs READ targetMs NOTIFY changed)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY changed)
    Q_PROPERTY(QString deltaText READ deltaText NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
    Q_PROPERTY(QString previewSource READ previewSource NOTIFY previewChanged)
    Q_PROPERTY(int previewBucket READ previewBucket NOTIFY previewChanged)
public:
    // One JPEG of the file at a position, at most 320 wide; nothing when it cannot be made.
    using FrameExtractor = std::function<QCoro::Task<std::optional<QByteArray>>(QString path, qint64 positionMs)>;

    explicit GestureScrub(QObject *parent = nullptr);

    // Preview frames' maker; without one (and without a video path) no preview is made.
    void setFrameExtractor(FrameExtractor extractor) { m_extract = std::move(extractor); }
    bool hasFrameExtractor() const { return bool(m_extract); }
    static FrameExtractor ffmpegExtractor(const platform::FfmpegRunner &ffmpeg);

    QString videoPath() const { return m_videoPath; }
    // False when the path is the one it had.
    bool setVideoPath(const QString &path);

    // A scrub from the position, within the duration; the previous preview goes.
    void begin(qint64 positionMs, qint64 durationMs);
    void move(double dx, double windowWidth);
    // The scrub is over (ended or cancelled): a preview still being made is dropped.
    void stop() { m_active = false; }
    bool active() const { return m_active; }
    void clearPreview();
    void requestPreviewFrame(qint64 targetMs);

    qint64 startMs() const { return m_startMs; }
    qint64 targetMs() const { return m_targetMs; }
    qint64 durationMs() const { return m_durationMs; }
    QString deltaText() const;
    QString positionText() const;
    QByteArray previewFrame() const { return m_previewFrame; }
    QString previewSource() const;
    int previewBucket() const { return m_previewBucket; }
    bool previewBusy() const { return m_previewBusy; }

signals:
    void changed();
    void previewChanged();

private:
    QCoro::Task<> generateWantedPreview();

    FrameExtractor m_extract;
    QString m_videoPath;
    bool m_active = false;
    qint64 m_startMs = 0;
    qint64 m_targetMs = 0;
    qint64 m_durationMs = 0;
    QByteArray m_previewFrame;
    int m_previewBucket = -1;
    std::optional<int> m_wantedBucket;
    bool m_previewBusy = false;
};

} // namespace corvane::video
