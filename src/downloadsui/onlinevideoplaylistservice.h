#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::downloadsui {

struct OnlineVideoPlaylistEntry {
    QString url;
    QString title;
    std::optional<QString> thumb;
    bool yt = false;
    qint64 ts = 0;

    static OnlineVideoPlaylistEntry fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

struct OnlineVideoPlaylist {
    QString id;
    QString name;
    QList<OnlineVideoPlaylistEntry> entries; // newest added first

    static OnlineVideoPlaylist fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
};

// The user's online-video playlists: named lists of page links (no file is downloaded), newest
// playlist first, kept as one JSON text under "online_video_playlists_v1". The browser page's
// add-to-playlist adds to it, the playlists screen shows and edits it, and the media sync copies it
// to and merges it from the user's cloud document. Every change is saved at once and, outside a
// merge, pushed through the hook the composition root sets.
class OnlineVideoPlaylistService : public QObject {
    Q_OBJECT
public:
    static inline const QString prefsKey = QStringLiteral("online_video_playlists_v1");
    // Where a stored value that cannot be read is kept, so the next save does not lose it.
    static inline const QString unreadableKey = QStringLiteral("online_video_playlists_v1_unreadable");

    // A store over prefs (null: the process-wide preferences). The composition root makes the
    // program's one and hands it to the pages, the sync, the wipe and the playlists screen.
    explicit OnlineVideoPlaylistService(platform::PrefsStore *prefs = nullptr, QObject *parent = nullptr);

    bool isInitialized() const { return m_initialized; }
    bool isApplyingRemote() const { return m_applyingRemote; }
    // The push after each save outside a merge; not awaited.
    void setPushHook(std::function<void()> push) { m_push = std::move(push); }

    // Reads the stored copy once per run. Every operation below reads it first; each runs to its
    // end in one turn of the UI thread (the preferences answer from memory), so none interleave.
    void initialize();
    // The stored copy was deleted behind the service's back (all data deleted): the playlists in
    // memory go and the stored copy is read again, so the next save writes back nothing deleted.
    void reload();
    QList<OnlineVideoPlaylist> playlists() const { return m_playlists; }
    // The new playlist's id ("pl_" and the creation time in epoch microseconds), or none for a name
    // that is blank once trimmed.
    std::optional<QString> createPlaylist(QString name);
    // Nothing (false) for no id, an unknown id or a URL the playlist holds already.
    bool addEntry(std::optional<QString> playlistId, QString url, QString title, std::optional<QString> thumb,
                  bool isVideoSite);
    void removeEntry(QString playlistId, QString url);
    void deletePlaylist(QString playlistId);
    QJsonArray exportForSync() const;
    // The union with a cloud copy: unknown playlists appended, unknown entries of known ones
    // appended; local names stay and nothing local goes.
    void applyRemoteSync(QJsonArray remote);
    // The same, in the form cloud sync awaits.
    QCoro::Task<> applyRemoteSyncTask(QJsonArray remote);
    // Removes the playlists of these ids (another account's, after a switch) without a push.
    void dropSyncedPlaylists(const QSet<QString> &ids);
    // True once after a load that could not read the stored list (kept aside): what it lost is no
    // removal of the user's.
    bool takeUnreadable();
    // Counts every change of the playlists held (each one announced, and the first read).
    quint64 revision() const { return m_revision; }
    void persist();

    // A playlist's count line: "1 video", "0 videos".
    static QString countText(int count);
    // Whether a stored entry's link may open in the browser: http or https with a host.
    static bool isOpenableUrl(const QString &text);

signals:
    void changed();

private:
    platform::PrefsStore &prefs() const;
    int indexOf(const QString &id) const;

    platform::PrefsStore *m_prefs;
    QList<OnlineVideoPlaylist> m_playlists;
    bool m_initialized = false;
    quint64 m_revision = 0;
    bool m_unreadable = false;
    bool m_applyingRemote = false;
    std::function<void()> m_push;
    qint64 m_lastIdMicros = 0;
};

} // namespace corvane::downloadsui
