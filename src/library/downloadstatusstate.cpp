/*
 * Turns the download queue's signals into values that QML can bind to, for the whole queue and for
 * one track. The bar copies the counts from each dashboard and runs a timer that clears ended
 * jobs. The ring takes a signal only as a cue and reads its track's progress back from the
 * downloader, so a new track id and a progress step share one path.
 */
#include "library/downloadstatusstate.h"

#include "library/libraryviews.h"
#include "library/urlaudiodownloader.h"

#include <cmath>

namespace corvane::library {

UrlDownloadStatusBarState::UrlDownloadStatusBarState(QObject *parent)
    : QObject(parent)
{
}

UrlDownloadStatusBarState::UrlDownloadStatusBarState(UrlAudioDownloader *downloader, QObject *parent)
    : QObject(parent)
    , m_downloader(downloader)
{
}

UrlDownloadStatusBarState::~UrlDownloadStatusBarState() { m_timer.cancel(); }

void UrlDownloadStatusBarState::classBegin() { m_downloader = &storesOf(*this).downloader; }

void UrlDownloadStatusBarState::componentComplete()
{
    if (!m_downloader)
        return;
    connect(m_downloader, &UrlAudioDownloader::dashboardChanged, this, &UrlDownloadStatusBarState::follow);
    // The signal reports later changes only, so the counts that already stand are taken here.
    follow(m_downloader->lastDashboard());
}

void UrlDownloadStatusBarState::follow(const DownloadDashboard &dashboard)
{
    // With 0 active, 0 queued and 2 completed the countdown starts; a further ended job doesn't
    // restart it, but a newly queued one cancels it.
    if (dashboard.active > 0 || dashboard.queued > 0 || (dashboard.completed == 0 && dashboard.failed == 0)) {
        m_timer.cancel();
    } else if (!m_timer.isActive()) {
        // Only ended jobs remain: they are cleared a moment later; the timer dies with the bar.
        m_timer = platform::Clock::instance().singleShot(kAutoDismissMs, this, [this] { dismiss(); });
    }
    // Comes after the timer step, so unchanged counts still arm or cancel the timer and only the
    // signal is spared.
    if (m_active == dashboard.active && m_queued == dashboard.queued && m_completed == dashboard.completed
        && m_failed == dashboard.failed)
        return;
    m_active = dashboard.active;
    m_queued = dashboard.queued;
    m_completed = dashboard.completed;
    m_failed = dashboard.failed;
    emit changed();
}

void UrlDownloadStatusBarState::dismiss()
{
    if (m_downloader)
        m_downloader->dismissCompleted();
}

TrackDownloadProgressState::TrackDownloadProgressState(QObject *parent)
    : QObject(parent)
{
}

TrackDownloadProgressState::TrackDownloadProgressState(UrlAudioDownloader *downloader, QObject *parent)
    : QObject(parent)
{
    follow(downloader);
}

void TrackDownloadProgressState::classBegin() { follow(&storesOf(*this).downloader); }

void TrackDownloadProgressState::follow(UrlAudioDownloader *downloader)
{
    m_downloader = downloader;
    if (!downloader)
        return;
    connect(downloader, &UrlAudioDownloader::progressed, this, [this](const DownloadProgress &progress) {
        if (progress.trackId == m_trackId)
            refresh();
    });
}

void TrackDownloadProgressState::setTrackId(const QString &id)
{
    if (m_trackId == id)
        return;
    m_trackId = id;
    refresh();
}

void TrackDownloadProgressState::setIdle(bool idle)
{
    if (m_idle == idle)
        return;
    m_idle = idle;
    emit changed();
}

void TrackDownloadProgressState::refresh()
{
    const std::optional<DownloadProgress> progress = m_downloader ? m_downloader->progressFor(m_trackId) : std::nullopt;
    m_known = progress.has_value();
    // The 0 for an unknown track is a filler, so m_known has to be tested before the stage is.
    m_stage = progress ? int(progress->stage) : 0;
    m_fraction = progress ? std::clamp(progress->fraction, 0.0, 1.0) : 0.0;
    emit changed();
}

bool TrackDownloadProgressState::shown() const
{
    if (!m_known)
        return m_idle;
    return m_stage != int(DownloadStage::Done) && m_stage != int(DownloadStage::Failed);
}

// An unknown track gets here as shown only when idle is set, and then spins.
bool TrackDownloadProgressState::spinning() const { return shown() && (!m_known || m_stage != int(DownloadStage::Downloading)); }

double TrackDownloadProgressState::fraction() const { return m_fraction; }

QString TrackDownloadProgressState::percentFor(double fraction)
{
    // Clamped before rounding: 1.2 reads 100, and 0.996 reads 100 too, before the transfer is
    // complete.
    return QString::number(int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100)));
}

} // namespace corvane::library
