#include "browser/platformbrowserpagestate.h"

#include "browser/browsertab.h"
#include "i18n/browserwindowstrings.h"
#include "media/mediapill.h"
#include "media/pagedownloadcoordinator.h"

#include <QUrl>

// The media side of the browser page: one detection and download coordinator that follows the
// active tab's view.

namespace corvane::browser {

namespace {

PlatformBrowserPageState::VideoPlaylists &videoPlaylists()
{
    static PlatformBrowserPageState::VideoPlaylists playlists;
    return playlists;
}

} // namespace

void PlatformBrowserPageState::setVideoPlaylists(VideoPlaylists playlists) { videoPlaylists() = std::move(playlists); }

void PlatformBrowserPageState::setMediaDownloads(media::PageDownloadCoordinator *coordinator)
{
    if (m_media == coordinator)
        return;
    if (m_media)
        m_media->attach(nullptr);
    disconnect(m_pillPlaylistConnection);
    m_media = coordinator;
    if (m_media) {
        m_media->pill()->setPlaylistsAvailable(bool(videoPlaylists().add));
        m_pillPlaylistConnection = connect(m_media->pill(), &media::MediaPillController::addToPlaylistRequested, this,
                                           &PlatformBrowserPageState::pillAddToPlaylist);
    }
    followMediaTab();
    emit mediaDownloadsChanged();
}

void PlatformBrowserPageState::followMediaTab()
{
    disconnect(m_mediaTabConnection);
    if (!m_media)
        return;
    QSet<QUrl> failed;
    for (const QString &link : std::as_const(m_args.failedLinks))
        failed.insert(QUrl(link));
    m_media->setFailedLinks(failed);
    BrowserTab *tab = activeTab();
    m_media->attach(tab ? tab->controller() : nullptr);
    if (!tab)
        return;
    // A restored tab gets its view when first shown.
    m_mediaTabConnection = connect(tab, &BrowserTab::controllerChanged, this, [this, tab = QPointer<BrowserTab>(tab)] {
        if (m_media && tab && activeTab() == tab)
            m_media->attach(tab->controller());
    });
}

void PlatformBrowserPageState::pillAddToPlaylist()
{
    const BrowserTab *tab = activeTab();
    const QUrl url(tab ? tab->url() : QString());
    const QString scheme = url.scheme().toLower();
    if (!videoPlaylists().add || url.host().isEmpty() || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))) {
        emit noticeRequested(i18n::BrowserUIStrings::get(QStringLiteral("could_not_detect_media")), 3000);
        return;
    }
    m_playlistUrl = url.toString();
    m_playlistTitle = tab->title().trimmed();
    emit playlistChooserRequested();
}

QVariantList PlatformBrowserPageState::playlistChoices() const
{
    QVariantList rows;
    if (!videoPlaylists().playlists)
        return rows;
    for (const auto &[id, name] : videoPlaylists().playlists())
        rows.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    return rows;
}

QString PlatformBrowserPageState::playlistText(const QString &key)
{
    return i18n::BrowserExtraStrings::get(key);
}

void PlatformBrowserPageState::addPillVideoTo(const QString &playlistId)
{
    if (m_playlistUrl.isEmpty() || !videoPlaylists().add)
        return;
    // A link the playlist holds already stays as it was; the notice is the same.
    videoPlaylists().add(playlistId, m_playlistUrl, m_playlistTitle);
    m_playlistUrl.clear();
    m_playlistTitle.clear();
    emit noticeRequested(i18n::BrowserExtraStrings::get(QStringLiteral("vid_lp_added_to_playlist_toast")), 3000);
}

void PlatformBrowserPageState::addPillVideoToNewPlaylist(const QString &name)
{
    if (m_playlistUrl.isEmpty() || !videoPlaylists().create)
        return;
    const std::optional<QString> id = videoPlaylists().create(name);
    if (!id)
        return;
    addPillVideoTo(*id);
}

} // namespace corvane::browser
