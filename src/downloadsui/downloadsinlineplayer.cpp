/*
 * Opens, runs and releases the one video player shown inside the downloads screen.
 * setupVideoPlayer() creates the player, waits for it to open, then adds the controls and starts
 * it; stopPlayback() takes all of this down. Both raise m_playbackSeq, so a setup that resumes
 * with an outdated number knows it was overtaken and reports Cancelled. The playing path is kept
 * apart from this: setup does not set it, so the caller does so through setPlaying(), while
 * stopPlayback() clears it.
 */
#include "downloadsui/downloadsinlineplayer.h"

#include "downloadsui/downloadspagestate.h"
#include "platform/clocktext.h"

#include <QFileInfo>

#include <cmath>

namespace corvane::downloadsui {

InlineVideoControls::InlineVideoControls(platform::VideoPlayer *player, double aspectRatio, QObject *parent)
    : QObject(parent)
    , m_player(player)
    , m_aspectRatio(aspectRatio)
{
}

QVariantList InlineVideoControls::speeds() const
{
    QVariantList out;
    for (const double s : kSpeeds)
        out.append(s);
    return out;
}

QString InlineVideoControls::clockText(qint64 ms) { return platform::clockText(ms, platform::ClockMinutes::Padded); }

void InlineVideoControls::setSpeed(double speed)
{
    if (speed <= 0)
        return;
    // The chosen speed is remembered even when the player is already gone.
    if (m_player)
        m_player->setSpeed(speed);
    if (speed != m_speed) {
        m_speed = speed;
        emit playbackSpeedChanged();
    }
}

DownloadsInlinePlayer::DownloadsInlinePlayer(DownloadsPageState &page)
    : QObject(&page)
    , m_page(page)
{
}

DownloadsInlinePlayer::~DownloadsInlinePlayer() = default;

void DownloadsInlinePlayer::setPlaying(const QString &path)
{
    if (path == m_playingFilePath)
        return;
    m_playingFilePath = path;
    emit playingFilePathChanged();
}

void DownloadsInlinePlayer::stopPlayback()
{
    // Raised first, so that a setup still waiting for its player gives up when it resumes.
    ++m_playbackSeq;
    if (m_videoController)
        m_videoController->pause();
    // Noted before the resets, which would erase the answer; stopping an idle player then sends no
    // videoPlayerChanged().
    const bool hadPlayer = m_videoController || m_videoControls || m_isVideoPlaying;
    m_isVideoPlaying = false;
    m_videoControls.reset();
    m_videoController.reset();
    if (hadPlayer)
        emit videoPlayerChanged();
    setPlaying({});
}

QSizeF DownloadsInlinePlayer::inlinePlayerSize(double width, double offeredHeight, double aspectRatio)
{
    const double aspect = std::isfinite(aspectRatio) && aspectRatio > 0 ? aspectRatio : 16.0 / 9.0;
    const double bound = offeredHeight < 0 || !std::isfinite(offeredHeight) ? 300.0 : offeredHeight;
    // With width 800 and aspect ratio 0, 16:9 applies and the height would be 450; an offered
    // height of -1 sets the bound to 300, so the box is 800 by 300.
    return QSizeF(width, qBound(0.0, width / aspect, bound));
}

QCoro::Task<platform::Status> DownloadsInlinePlayer::setupVideoPlayer(QString path)
{
    using platform::Error;
    // This check precedes the new sequence number, so a missing file leaves a current player
    // undisturbed.
    if (!QFileInfo(path).isFile())
        co_return Error{Error::Code::NotFound, QStringLiteral("Video file not found")};
    const quint64 seq = ++m_playbackSeq;
    std::unique_ptr<platform::VideoPlayer> made = m_page.videoPlayers()(platform::MediaSource::file(path));
    if (!made)
        co_return Error{Error::Code::Unavailable, QStringLiteral("no video player")};
    m_videoController = std::move(made);
    platform::VideoPlayer *player = m_videoController.get();
    emit videoPlayerChanged();
    QPointer<DownloadsInlinePlayer> self(this);
    QPointer<platform::VideoPlayer> guard(player);
    const platform::Status opened = co_await player->initialize();
    // The order matters: self must be known to live before its m_playbackSeq is read. The guard
    // covers a player that was released during the wait.
    if (!self || !guard || seq != m_playbackSeq)
        co_return Error{Error::Code::Cancelled, QStringLiteral("playback was stopped")};
    // The player stays in place on failure; playMedia() releases it through stopPlayback().
    if (!opened.ok())
        co_return opened;
    m_videoControls = std::make_unique<InlineVideoControls>(player, player->aspectRatio());
    player->play();
    m_isVideoPlaying = true;
    emit videoPlayerChanged();
    co_return platform::Status();
}

} // namespace corvane::downloadsui
