#pragma once

#include "uikit/qmltables.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::downloadsui {

class OnlineVideoPlaylistService;

// What the playlists screens an engine makes show: the program's playlists store (which outlives
// the engine), attached to the engine (attachVideoPlaylists).
struct VideoPlaylistViews {
    OnlineVideoPlaylistService &playlists;
};

// The playlists screens this engine makes show and edit views.playlists.
inline void attachVideoPlaylists(QQmlEngine &engine, VideoPlaylistViews views) { uikit::attachTable(engine, views); }

// The playlists screen's state: the store's playlists as rows for the cards (redrawn on each of
// the store's changes while the screen lives), and the screen's actions on them. Opening an entry
// leaves for the browser. Made by QML, the store is its engine's (VideoPlaylistViews, from
// classBegin); made in C++, the views it is given. Either way it reads the store after the first
// turn of the event loop.
class OnlineVideoPlaylistsPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // Each: {id, name, countText, entries: [{url, title, label, yt}]}, in the store's order.
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY playlistsChanged)
public:
    explicit OnlineVideoPlaylistsPageState(QObject *parent = nullptr);
    explicit OnlineVideoPlaylistsPageState(VideoPlaylistViews views, QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    bool isLoading() const { return m_loading; }
    QVariantList playlists() const { return m_rows; }

    Q_INVOKABLE void removeEntry(const QString &playlistId, const QString &url);
    Q_INVOKABLE void deletePlaylist(const QString &playlistId);
    // An http or https link with a host opens in a new browser tab (true); anything else does
    // nothing (false).
    Q_INVOKABLE bool openUrl(const QString &url);

signals:
    void isLoadingChanged();
    void playlistsChanged();
    // The screen leaves for the browser, which opens the link in a new tab right after.
    void browserPageRequested(const QString &url);

private:
    OnlineVideoPlaylistService &service() const;
    void start();
    void rebuild();

    OnlineVideoPlaylistService *m_service = nullptr;
    QMetaObject::Connection m_listener;
    QVariantList m_rows;
    bool m_loading = true;
};

} // namespace corvane::downloadsui
