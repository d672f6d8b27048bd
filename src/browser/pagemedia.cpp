/*
 * Keeps the media coordinator attached to the active tab's view and carries a video from the pill
 * to a playlist. Replacing the coordinator or changing the tab ends in followActiveTab, which
 * drops the old tab connection and attaches the current view. The playlist part runs in two steps:
 * pillAddToPlaylist stores address and title and asks for the chooser, then one of the
 * addPillVideo methods uses them up.
 */
#include "browser/pagemedia.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "i18n/browserwindowstrings.h"
#include "media/mediapill.h"
#include "media/pagedownloadcoordinator.h"
#include "media/pagedownloadrecords.h"

#include <QSet>
#include <QUrl>
#include <QVariantMap>

namespace corvane::browser {

PageMedia::PageMedia(std::unique_ptr<Page> page, VideoPlaylists playlists, BrowserPageSignals &out, QObject *parent)
    : QObject(parent)
    , m_page(std::move(page))
    , m_playlists(std::move(playlists))
    , m_signals(out)
{
}

PageMedia::~PageMedia() = default;

media::PageDownloadRecordList *PageMedia::downloadRecords() const { return m_media ? m_media->records() : nullptr; }

void PageMedia::setCoordinator(media::PageDownloadCoordinator *coordinator)
{
    if (m_media == coordinator)
        return;
    // The outgoing coordinator lets go of its view before the new one is attached below, so two
    // never hold the same view through this class. It may already have been destroyed, hence the
    // check.
    if (m_media)
        m_media->attach(nullptr);
    disconnect(m_pillPlaylistConnection);
    disconnect(m_recordsConnection);
    m_media = coordinator;
    if (m_media) {
        m_media->pill()->setPlaylistsAvailable(m_playlists.calls() != nullptr);
        m_pillPlaylistConnection = connect(m_media->pill(), &media::MediaPillController::addToPlaylistRequested, this,
                                           &PageMedia::pillAddToPlaylist);
        // Each download the page starts gets its record; a private tab's leaves none.
        m_recordsConnection = connect(m_media, &media::PageDownloadCoordinator::taskStarted, this,
                                      [media = m_media](const QString &taskId, bool isPrivate) {
                                          if (media::PageDownloadRecordList *records = media->records(); records && !isPrivate)
                                              records->track(taskId);
                                      });
    }
    followActiveTab();
    emit coordinatorChanged();
}

void PageMedia::followActiveTab()
{
    disconnect(m_mediaTabConnection);
    if (!m_media)
        return;
    // The failed links are handed over before the view is attached, and the set is rebuilt on each
    // call; links listed twice count once.
    QSet<QUrl> failed;
    for (const QString &link : m_page->failedLinks())
        failed.insert(QUrl(link));
    m_media->setFailedLinks(failed);
    BrowserTab *tab = m_page->activeTab();
    m_media->attach(tab ? tab->controller() : nullptr);
    if (!tab)
        return;
    // A restored tab gets its view when first shown.
    m_mediaTabConnection = connect(tab, &BrowserTab::controllerChanged, this, [this, tab = QPointer<BrowserTab>(tab)] {
        // The tab may have closed or lost its place by the time its view changes. Without this
        // check a background tab's new view would take the coordinator away from the active one.
        if (m_media && tab && m_page->activeTab() == tab)
            m_media->attach(tab->controller());
    });
}

void PageMedia::pillAddToPlaylist()
{
    const BrowserTab *tab = m_page->activeTab();
    const QUrl url(tab ? tab->url() : QString());
    const QString scheme = url.scheme().toLower();
    // With no tab the address is empty and so has no host, which ends the method here; tab can
    // therefore be used without a check below.
    if (!m_playlists.calls() || url.host().isEmpty() || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))) {
        emit m_signals.noticeRequested(i18n::BrowserUIStrings::get(QStringLiteral("could_not_detect_media")), 3000);
        return;
    }
    m_playlistUrl = url.toString();
    m_playlistTitle = tab->title().trimmed();
    emit m_signals.playlistChooserRequested();
}

QVariantList PageMedia::playlistChoices() const
{
    QVariantList rows;
    if (!m_playlists.calls())
        return rows;
    for (const auto &[id, name] : m_playlists.calls()->playlists())
        rows.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    return rows;
}

QString PageMedia::playlistText(const QString &key)
{
    return i18n::BrowserExtraStrings::get(key);
}

void PageMedia::addPillVideoTo(const QString &playlistId)
{
    if (m_playlistUrl.isEmpty() || !m_playlists.calls())
        return;
    // A link the playlist holds already stays as it was; the notice is the same.
    m_playlists.calls()->add(playlistId, m_playlistUrl, m_playlistTitle);
    // Clearing the address marks the request as answered, so a second answer from the chooser
    // returns at the first check and adds nothing.
    m_playlistUrl.clear();
    m_playlistTitle.clear();
    emit m_signals.noticeRequested(i18n::BrowserExtraStrings::get(QStringLiteral("vid_lp_added_to_playlist_toast")), 3000);
}

void PageMedia::addPillVideoToNewPlaylist(const QString &name)
{
    if (m_playlistUrl.isEmpty() || !m_playlists.calls())
        return;
    const std::optional<QString> id = m_playlists.calls()->create(name);
    // No new playlist means the stored address stays, so the chooser can answer again with another
    // name.
    if (!id)
        return;
    addPillVideoTo(*id);
}

} // namespace corvane::browser
