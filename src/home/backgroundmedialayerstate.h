#pragma once

#include "home/bgtheme.h"
#include "platform/clock.h"
#include "platform/lifecycle.h"
#include "platform/required.h"
#include "platform/videoplayer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace corvane::home {

// The video back-end the background layers play on. The composition root makes it and attaches it
// to the views' engine (home::attachBackgroundVideo); a layer made in C++ takes it in its constructor.
struct BackgroundVideo {
    // A (muted, not yet opened) player for a file or a network address; null when it cannot (the
    // layer keeps its poster).
    platform::Required<std::unique_ptr<platform::VideoPlayer>(const platform::MediaSource &source)> makePlayer;
};

// The state of one mounted background layer (BackgroundMediaLayer.qml paints it): which entry it
// shows and, for a video entry, whether it owns the app's one background video. All mounted layers
// share one rule: the newest one that is visible while the app is in front owns and plays the video
// (muted, looping, from the local copy when there is one); every other video layer shows its poster.
// Each layer runs its video work as a chain of jobs with a generation counter, so a job overtaken by
// a newer one or by disposal does nothing; a failed start is retried after 2 s and 4 s. The views'
// engine makes it as BackgroundMediaLayerView.
class BackgroundMediaLayerState : public QObject {
    Q_OBJECT
    Q_PROPERTY(corvane::home::BgTheme theme READ theme WRITE setTheme NOTIFY inputsChanged)
    Q_PROPERTY(QUrl localFile READ localFileUrl WRITE setLocalFileUrl NOTIFY inputsChanged)
    // The subtree may animate: on screen, not in a covered route.
    Q_PROPERTY(bool tickerEnabled READ tickerEnabled WRITE setTickerEnabled NOTIFY tickerEnabledChanged)
    Q_PROPERTY(bool appResumed READ appResumed NOTIFY appResumedChanged)
    Q_PROPERTY(bool videoOwner READ isVideoOwner NOTIFY videoOwnerChanged)
    Q_PROPERTY(bool videoReady READ videoReady NOTIFY videoChanged)
    // The player for the view's video item, null while there is none.
    Q_PROPERTY(QObject *controller READ controllerObject NOTIFY videoChanged)
public:
    // The state that owns the video now, and the mounted layers (oldest first), for tests.
    static BackgroundMediaLayerState *videoOwner();
    static int mountedLayers();

    // Leaves the front and comes back as lifecycle reports.
    BackgroundMediaLayerState(BackgroundVideo video, platform::Lifecycle &lifecycle, QObject *parent = nullptr);
    ~BackgroundMediaLayerState() override;

    BgTheme theme() const { return m_theme; }
    void setTheme(const BgTheme &theme);
    QString localFile() const { return m_localFile; }
    QUrl localFileUrl() const { return m_localFile.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_localFile); }
    void setLocalFileUrl(const QUrl &url);
    void setLocalFile(const QString &path);
    bool tickerEnabled() const { return m_tickerEnabled; }
    void setTickerEnabled(bool enabled);
    bool appResumed() const { return m_appResumed; }
    bool isVideoOwner() const { return videoOwner() == this; }
    bool videoReady() const { return m_videoReady; }
    platform::VideoPlayer *controller() const { return m_controller.get(); }
    QObject *controllerObject() const;
    bool mounted() const { return m_mounted; }
    int retryCount() const { return m_retryCount; }

    bool shouldRenderVideo() const { return m_theme.hasVideo(); }
    bool canOwnVideo() const { return shouldRenderVideo() && m_tickerEnabled && m_appResumed; }
    // The owner's source: the local file when it exists, else the entry's address; null otherwise.
    QString resolvedVideoSource() const;

    // The view is in place: the layer joins the shared list (and may take the video).
    Q_INVOKABLE void mount();
    // The view is gone: queued jobs stop, the video passes to the next layer.
    Q_INVOKABLE void dispose();

signals:
    void inputsChanged();
    void tickerEnabledChanged();
    void appResumedChanged();
    void videoOwnerChanged();
    void videoChanged();

protected:
    // The view's state, whose back-end and lifecycle its engine hands it as it starts it (take).
    BackgroundMediaLayerState() = default;
    void take(BackgroundVideo video, platform::Lifecycle &lifecycle)
    {
        m_video.emplace(std::move(video));
        m_lifecycle = &lifecycle;
    }

private:
    static void refreshVideoOwner();
    void handleInputsUpdated();
    void setAppResumed(bool resumed);
    void scheduleVideoSync();
    void scheduleVideoRelease();
    void enqueue(std::function<QCoro::Task<>()> job);
    QCoro::Task<> runJobs();
    QCoro::Task<> syncVideo(QString source, int number);
    QCoro::Task<> releaseVideo(int number);
    void scheduleRetry(const QString &source);
    void setVideoReady(bool ready);
    void handlePlaybackFailure(platform::VideoPlayer *player, const QString &message);
    std::unique_ptr<platform::VideoPlayer> takeController();
    static void disposeController(std::unique_ptr<platform::VideoPlayer> player);
    static void safelyPlay(platform::VideoPlayer *player);
    static void safelyPause(platform::VideoPlayer *player);

    BgTheme m_theme;
    QString m_localFile;
    std::unique_ptr<platform::VideoPlayer> m_controller;
    QString m_loadedSource;
    QString m_requestedSource;
    std::deque<std::function<QCoro::Task<>()>> m_jobs;
    bool m_running = false;
    int m_generation = 0;
    platform::TimerHandle m_retryTimer;
    int m_retryCount = 0;
    bool m_videoReady = false;
    bool m_tickerEnabled = true;
    bool m_appResumed = true;
    bool m_mounted = false;
    bool m_disposed = false;
    std::optional<BackgroundVideo> m_video;
    QPointer<platform::Lifecycle> m_lifecycle;
};

// BackgroundMediaLayer.qml's BackgroundMediaLayerState: the engine makes it and hands it the
// BackgroundVideo attached to it.
class BackgroundMediaLayerView : public BackgroundMediaLayerState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(BackgroundMediaLayerState)
public:
    BackgroundMediaLayerView() = default;
    void classBegin() override;
    void componentComplete() override {}
};

} // namespace corvane::home
