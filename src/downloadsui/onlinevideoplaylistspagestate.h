#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::downloadsui {

class OnlineVideoPlaylistService;

// The playlists screen's state: the store's playlists as rows for the cards (redrawn on each of
// the store's changes while the screen lives), and the screen's actions on them. Opening an entry
// leaves for the browser.
class OnlineVideoPlaylistsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    // Each: {id, name, countText, entries: [{url, title, label, yt}]}, in the store's order.
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY playlistsChanged)
public:
    explicit OnlineVideoPlaylistsPageState(QObject *parent = nullptr);

    // The store the screen shows (default: the process-wide one); for tests.
    void setService(OnlineVideoPlaylistService *service);

    bool isLoading() const { return m_loading; }
    QVariantList playlists() const { return m_rows; }

    Q_INVOKABLE void removeEntry(const QString &playlistId, const QString &url);
    Q_INVOKABLE void deletePlaylist(const QString &playlistId);
    // The delete confirmation's text, with the playlist's name in curly quotation marks.
    Q_INVOKABLE static QString deleteMessage(const QString &name);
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

    QPointer<OnlineVideoPlaylistService> m_service;
    QMetaObject::Connection m_listener;
    QVariantList m_rows;
    bool m_loading = true;
};

} // namespace corvane::downloadsui
