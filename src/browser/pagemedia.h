#pragma once

#include "media/pagedownloadcoordinator.h"
#include "platform/required.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvane::browser {

class BrowserPageSignals;
class BrowserTab;

// The browser page's media: the detection and download coordinator the composition root hands in,
// kept on the active tab's view, and the pill's add-to-playlist with its chooser. The browser page
// state owns one and shows it to QML and callers as its media; the chooser is asked for on the
// page's own signals.
class PageMedia : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // Media detection and page downloads (the pill, the sheets), following the active tab; none
    // leaves the page without them.
    Q_PROPERTY(corvane::media::PageDownloadCoordinator *coordinator READ coordinator NOTIFY coordinatorChanged)
public:
    // What the media take from the page they serve.
    class Page {
    public:
        virtual ~Page() = default;
        virtual BrowserTab *activeTab() const = 0;
        // The links the page was opened with that failed to download before.
        virtual QStringList failedLinks() const = 0;
    };

    // The online-video playlists the pill's add-to-playlist fills, given whole by whoever makes the
    // page: offered (the three calls), or none (the pill then offers no add-to-playlist).
    class VideoPlaylists {
    public:
        struct Calls {
            // (id, name) of each playlist, in the store's order.
            platform::Required<QList<std::pair<QString, QString>>()> playlists;
            // The new playlist's id, none for a blank name.
            platform::Required<std::optional<QString>(const QString &name)> create;
            // False when the playlist holds the link already (or is not there).
            platform::Required<bool(const QString &playlistId, const QString &url, const QString &title)> add;
        };
        static VideoPlaylists offered(Calls calls) { return VideoPlaylists(std::move(calls)); }
        static VideoPlaylists none() { return VideoPlaylists(std::nullopt); }
        // The calls; null for none.
        const Calls *calls() const { return m_calls ? &*m_calls : nullptr; }

    private:
        explicit VideoPlaylists(std::optional<Calls> calls)
            : m_calls(std::move(calls))
        {
        }
        std::optional<Calls> m_calls;
    };

    PageMedia(std::unique_ptr<Page> page, VideoPlaylists playlists, BrowserPageSignals &out, QObject *parent = nullptr);
    ~PageMedia() override;

    media::PageDownloadCoordinator *coordinator() const { return m_media; }
    // The window's records of the page's own downloads (none without a coordinator, or one that keeps none).
    media::PageDownloadRecordList *downloadRecords() const;
    void setCoordinator(media::PageDownloadCoordinator *coordinator);
    // The coordinator follows the active tab's view (called whenever the active tab changes).
    void followActiveTab();

    // The pill's add-to-playlist: the active tab's address and title wait for the chooser
    // (playlistChooserRequested); with no web address the pill's error message shows.
    Q_INVOKABLE void pillAddToPlaylist();
    // The chooser's rows: {id, name} per playlist; its last row ("New playlist") is the view's.
    Q_INVOKABLE QVariantList playlistChoices() const;
    // The chooser's texts (the browser catalog's "vid_lp_" keys).
    Q_INVOKABLE static QString playlistText(const QString &key);
    // The chooser's answers: a playlist, or the name of a new one (a blank name makes nothing).
    Q_INVOKABLE void addPillVideoTo(const QString &playlistId);
    Q_INVOKABLE void addPillVideoToNewPlaylist(const QString &name);

signals:
    void coordinatorChanged();

private:
    std::unique_ptr<Page> m_page;
    const VideoPlaylists m_playlists;
    BrowserPageSignals &m_signals;
    QPointer<media::PageDownloadCoordinator> m_media;
    QMetaObject::Connection m_mediaTabConnection;
    QMetaObject::Connection m_pillPlaylistConnection;
    QMetaObject::Connection m_recordsConnection;
    // The page the pill's add-to-playlist was tapped on, until the chooser answers.
    QString m_playlistUrl;
    QString m_playlistTitle;
};

} // namespace corvane::browser
