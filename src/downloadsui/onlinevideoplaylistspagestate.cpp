#include "downloadsui/onlinevideoplaylistspagestate.h"

#include "downloadsui/onlinevideoplaylistservice.h"
#include "navigation/browsersession.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace corvane::downloadsui {

OnlineVideoPlaylistsPageState::OnlineVideoPlaylistsPageState(QObject *parent)
    : QObject(parent)
{
    // The store is read after the screen's first frame.
    QTimer::singleShot(0, this, &OnlineVideoPlaylistsPageState::start);
}

OnlineVideoPlaylistsPageState::OnlineVideoPlaylistsPageState(VideoPlaylistViews views, QObject *parent)
    : OnlineVideoPlaylistsPageState(parent)
{
    m_service = &views.playlists;
}

void OnlineVideoPlaylistsPageState::classBegin()
{
    if (!m_service)
        m_service = &uikit::tableOf<VideoPlaylistViews>(*this).playlists;
}

OnlineVideoPlaylistService &OnlineVideoPlaylistsPageState::service() const { return *m_service; }

void OnlineVideoPlaylistsPageState::start()
{
    disconnect(m_listener);
    m_listener = connect(&service(), &OnlineVideoPlaylistService::changed, this, &OnlineVideoPlaylistsPageState::rebuild);
    service().initialize();
    rebuild();
    if (m_loading) {
        m_loading = false;
        emit isLoadingChanged();
    }
}

void OnlineVideoPlaylistsPageState::rebuild()
{
    QVariantList rows;
    for (const OnlineVideoPlaylist &playlist : service().playlists()) {
        QVariantList entries;
        for (const OnlineVideoPlaylistEntry &entry : playlist.entries)
            entries.append(QVariantMap{{u"url"_s, entry.url},
                                       {u"title"_s, entry.title},
                                       {u"label"_s, entry.title.isEmpty() ? entry.url : entry.title},
                                       {u"yt"_s, entry.yt}});
        rows.append(QVariantMap{{u"id"_s, playlist.id},
                                {u"name"_s, playlist.name},
                                {u"countText"_s, OnlineVideoPlaylistService::countText(int(playlist.entries.size()))},
                                {u"entries"_s, entries}});
    }
    m_rows = rows;
    emit playlistsChanged();
}

void OnlineVideoPlaylistsPageState::removeEntry(const QString &playlistId, const QString &url)
{
    service().removeEntry(playlistId, url);
}

void OnlineVideoPlaylistsPageState::deletePlaylist(const QString &playlistId)
{
    service().deletePlaylist(playlistId);
}

bool OnlineVideoPlaylistsPageState::openUrl(const QString &url)
{
    if (!OnlineVideoPlaylistService::isOpenableUrl(url))
        return false;
    const QString link = QUrl(url).toString();
    emit browserPageRequested(link);
    navigation::BrowserSession::instance().openInNewTab(link);
    return true;
}

} // namespace corvane::downloadsui
