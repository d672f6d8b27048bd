#pragma once

#include "platform/result.h"
#include "platform/videoplayer.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>

namespace corvane::downloadsui {

class DownloadsPageState;

// The control overlay of the downloads screen's inline player: its aspect ratio (fixed when the
// video opened), no looping, the speed menu's speeds and the speed chosen there, and the clock text
// of its times (the players' own, as the library's player writes them: "05:07", "1:02:03").
class InlineVideoControls : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double aspectRatio READ aspectRatio CONSTANT)
    Q_PROPERTY(bool looping READ looping CONSTANT)
    Q_PROPERTY(QVariantList speeds READ speeds CONSTANT)
    Q_PROPERTY(double playbackSpeed READ playbackSpeed NOTIFY playbackSpeedChanged)
public:
    static constexpr double kSpeeds[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

    InlineVideoControls(platform::VideoPlayer *player, double aspectRatio, QObject *parent = nullptr);

    double aspectRatio() const { return m_aspectRatio; }
    bool looping() const { return false; }
    QVariantList speeds() const;
    double playbackSpeed() const { return m_speed; }
    Q_INVOKABLE void setSpeed(double speed);
    Q_INVOKABLE static QString clockText(qint64 ms);

signals:
    void playbackSpeedChanged();

private:
    QPointer<platform::VideoPlayer> m_player;
    double m_aspectRatio;
    double m_speed = 1.0;
};

// The downloads screen's inline player: the file that plays (inline, or in the audio player the
// screen pushed), the video's player and its control overlay, and whether the video plays. A player
// that opens after playback stopped is dropped. Its players come from the screen's services.
class DownloadsInlinePlayer : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString playingFilePath READ playingFilePath NOTIFY playingFilePathChanged)
    Q_PROPERTY(corvane::platform::VideoPlayer *videoController READ videoController NOTIFY videoPlayerChanged)
    Q_PROPERTY(corvane::downloadsui::InlineVideoControls *videoControlsController READ videoControlsController NOTIFY videoPlayerChanged)
    Q_PROPERTY(bool isVideoPlaying READ isVideoPlaying NOTIFY videoPlayerChanged)
public:
    explicit DownloadsInlinePlayer(DownloadsPageState &page);
    ~DownloadsInlinePlayer() override;

    QString playingFilePath() const { return m_playingFilePath; }
    platform::VideoPlayer *videoController() const { return m_videoController.get(); }
    InlineVideoControls *videoControlsController() const { return m_videoControls.get(); }
    bool isVideoPlaying() const { return m_isVideoPlaying; }

    // The file that plays now ("" for none).
    void setPlaying(const QString &path);
    // Opens the inline player on a video and starts it; fails when the file is missing or the
    // player cannot open it.
    QCoro::Task<platform::Status> setupVideoPlayer(QString path);
    // Pauses and releases the inline player and its controls.
    Q_INVOKABLE void stopPlayback();
    // The inline player's box: the full width, the height from the aspect ratio (16:9 when it is not
    // above 0), clamped to the offered height (300 when there is no bound, a negative height).
    Q_INVOKABLE static QSizeF inlinePlayerSize(double width, double offeredHeight, double aspectRatio);

signals:
    void playingFilePathChanged();
    void videoPlayerChanged();

private:
    DownloadsPageState &m_page;
    QString m_playingFilePath;
    std::unique_ptr<platform::VideoPlayer> m_videoController;
    std::unique_ptr<InlineVideoControls> m_videoControls;
    bool m_isVideoPlaying = false;
    // Bumped whenever playback stops, so an inline player that opens late is dropped.
    quint64 m_playbackSeq = 0;
};

} // namespace corvane::downloadsui
