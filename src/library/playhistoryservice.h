#pragma once

#include "audio/librarytrack.h"
#include "library/libraryservice_loadend.h"
#include "platform/canceltoken.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class PrefsStore;
}
namespace corvane::audio {
class AudioManager;
struct MediaItem;
}

namespace corvane::library {

// One row of the play history: a track as last played, when, and how often.
struct PlayedEntry {
    audio::LibraryTrack track;
    qint64 at = 0;
    qint64 n = 1;

    QJsonObject toJson() const;
    // None for an element without a track or with a number field of the wrong type.
    static std::optional<PlayedEntry> fromJson(const QJsonObject &object);
};

// What the stored texts hold: the readable entries, the first kMaxRecent (no more are ever saved),
// and the artists' counts. Any thread.
struct StoredHistory {
    QList<PlayedEntry> recent;
    QMap<QString, qint64> artists;
};
StoredHistory readStoredHistory(const QStringList &entries, const QString &affinity);

// What the user listens to: the 50 most recent distinct tracks and a play count per artist. It
// follows the audio engine's current item by itself, so no screen reports plays; the library's home
// feed and radio read it, and cloud sync exports and merges it. changed() follows every change.
//
// Stored texts past kReadInlineChars are read on a worker (platform::readOffThread): meanwhile the
// history is loading, plays and removals change memory only and are made again on the stored
// history when it arrives, then saved; nothing is saved before. The cloud sync waits with
// untilLoaded(). Going away (or reload()) stops the read.
class PlayHistoryService : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kHistoryKey{"corvane_play_history_v1"};
    static constexpr QLatin1StringView kAffinityKey{"corvane_artist_affinity_v1"};
    static constexpr int kMaxRecent = 50;
    static constexpr qsizetype kReadInlineChars = 64 * 1024;

    // push asks the cloud copy to follow a save (the program's starts its media sync's history push);
    // it is not called while a pulled history is merged.
    PlayHistoryService(platform::PrefsStore &prefs, std::function<void()> push, QObject *parent = nullptr);
    ~PlayHistoryService() override;

    // Loads, then follows the running engine (none: records nothing); a second call re-attaches.
    QCoro::Task<> bootstrap();
    void attach(audio::AudioManager &engine);
    // Starts the load once (a small history is loaded when it returns).
    void ensureLoaded();
    bool isLoaded() const { return m_loaded; }
    bool isLoading() const { return m_loading; }
    // Starts the load and ends once it has ended: true when loaded, false when the service went.
    QCoro::Task<bool> untilLoaded();
    // Counts every change of what memory holds: work made on a copy meanwhile is made again.
    quint64 revision() const { return m_revision; }
    // The stored history was deleted behind the service's back (all data deleted): what memory
    // holds goes and the preferences are read again.
    void reload();

    QList<PlayedEntry> recent() const { return m_recent; }
    QMap<QString, qint64> artists() const { return m_artists; }
    // Loose artist key to count over the largest count, in (0, 1].
    QMap<QString, double> normalizedAffinity() const;
    QJsonObject exportForSync() const;
    // Merges a pulled history without asking for a push; bad elements are skipped one by one.
    QCoro::Task<> applyRemoteSync(QJsonObject remoteArtists, QJsonArray remoteEntries);
    bool applyingRemote() const { return m_applyingRemote; }
    // The records a sync sends, by name ("recent:<track id>", "artist:<name>"); and the removal of
    // the named ones (another account's, after a switch), which pushes nothing.
    QStringList syncRecords();
    void dropSyncRecords(const QSet<QString> &records);

    // Records the item when it names a library track other than the one recorded last.
    void handleMediaItem(const std::optional<audio::MediaItem> &item);

    static QString looseArtistKey(const QString &artist);
    // The artist map's key: "- Topic" and " VEVO" endings and placeholder or host-like names dropped.
    static QString normalizeArtist(const QString &artist);
    static std::optional<audio::LibraryTrack> trackFromMediaItem(const audio::MediaItem &item);

signals:
    void changed();

private:
    struct Pending {
        std::function<bool()> make;
        bool quiet = false;
    };
    void record(const audio::LibraryTrack &track);
    void recordAt(const audio::LibraryTrack &track, qint64 at);
    // Makes the change on memory and saves it (pushed unless quiet), or keeps it for the stored
    // history while that is read.
    void change(std::function<bool()> make, bool quiet);
    void save();
    QCoro::Task<> readStoredOffThread(platform::CancelToken stop, QStringList entries, QString affinity);
    void finishLoading(StoredHistory stored);

    platform::PrefsStore &m_prefs;
    std::function<void()> m_push;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_applyingRemote = false;
    quint64 m_revision = 0;
    platform::CancelToken m_stop;
    std::shared_ptr<LoadEnd> m_wait;
    QList<Pending> m_pending;
    QList<PlayedEntry> m_recent;
    QMap<QString, qint64> m_artists;
    QMetaObject::Connection m_subscription;
    std::optional<QString> m_lastRecordedId;
};

} // namespace corvane::library
