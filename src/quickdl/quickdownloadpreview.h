#pragma once

#include "platform/videoplayer.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace corvane::quickdl {

class IVideoSiteSource;

// The quick-download screen's preview player: it makes one for a stream, keeps it paused and
// looping, drops it when the stream changes, and on a failed start asks the video site once or
// twice for a fresh address. A generation number makes a late start of an old player change nothing.
class QuickDownloadPreview : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(corvane::platform::VideoPlayer *player READ player NOTIFY changed)
public:
    using MakePlayer = std::function<std::unique_ptr<platform::VideoPlayer>(const platform::MediaSource &)>;
    // What it reads and tells of the screen it serves.
    struct Hooks {
        // The screen's current stream, which a started player must still show.
        std::function<QString()> currentUrl;
        // The video the stream belongs to; empty when it is none of the video site's.
        std::function<QString()> videoId;
        // A fresh address for the same video: the screen takes it and sets up again.
        std::function<void(const QString &fresh, int attempt)> refreshed;
    };

    QuickDownloadPreview(IVideoSiteSource *site, MakePlayer makePlayer, Hooks hooks, QObject *parent = nullptr);
    ~QuickDownloadPreview() override;

    // The frame: the picture's aspect ratio within 9:16 … 16:9 (16:9 when unknown), and the height
    // of a 16:9 picture of the width, kept within 220 … 360.
    Q_INVOKABLE static double clampAR(double ratio);
    Q_INVOKABLE static double previewFrameHeight(double width);

    void setMounted(bool mounted) { m_mounted = mounted; }
    // A player for url, with the request headers the info asks for; attempt counts refreshes.
    void setup(const QString &url, const QVariantMap &info, int attempt);
    // Drops the player and makes any start still on its way stale.
    void release();
    // Drops the player, later (the frame may still draw it).
    void dispose();
    void bumpGeneration() { ++m_generation; }
    Q_INVOKABLE void togglePlayPause();

    qint64 generation() const { return m_generation; }
    platform::VideoPlayer *player() const { return m_player.get(); }

signals:
    void changed();
    // Neither the stream nor a fresh one started: the download may still work.
    void unavailable();

private:
    static QCoro::Task<void> start(QPointer<QuickDownloadPreview> self, QPointer<platform::VideoPlayer> player, QString url,
                                   int attempt, qint64 generation);
    QCoro::Task<void> retryWithFreshUrl(QString url, int attempt, qint64 generation);

    IVideoSiteSource *m_site = nullptr;
    MakePlayer m_makePlayer;
    Hooks m_hooks;
    bool m_mounted = false;
    qint64 m_generation = 0;
    std::unique_ptr<platform::VideoPlayer> m_player;
};

} // namespace corvane::quickdl
