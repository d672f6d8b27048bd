#pragma once

#include "audio/librarytrack.h"
#include "library/libraryservice_loadend.h"
#include "library/libraryservice_stored.h"
#include "platform/canceltoken.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::library {

// The user's audio library: favourite tracks and named playlists, kept in memory, saved to the
// preferences after every change (migrating the first storage layout), pushed to the cloud after
// every save, merged with the library pulled from the cloud. The library screens, the player and
// the browser page call it on the UI thread; changed() follows every change, after its save.
//
// A stored library past kReadInlineChars is read on a worker (readStoredLibrary, through
// platform::readOffThread): until it
// arrives the service is loading, memory holds only the changes made meanwhile, and nothing is
// saved. Those changes are kept and made again on the stored library when it arrives; then it is
// saved once and changed() follows. Screens show what memory holds and follow changed(); the cloud
// sync waits with untilLoaded(). Going away (or reload()) stops the read.
class LibraryService : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kSchemaVersionKey{"audio_library_schema_version"};
    static constexpr QLatin1StringView kFavouritesKey{"audio_library_favourites_v2"};
    static constexpr QLatin1StringView kPlaylistsKey{"audio_library_playlists_v2"};
    static constexpr QLatin1StringView kFavouritesV1Key{"audio_library_favourites_v1"};
    static constexpr QLatin1StringView kPlaylistsV1Key{"audio_library_playlists_v1"};
    static constexpr int kSchemaVersion = 2;
    // Stored texts up to this many characters together are read at once on the caller's thread.
    static constexpr qsizetype kReadInlineChars = 64 * 1024;


    // push asks the cloud copy to follow a save (the program's starts its media sync's library push); it
    // is not called while a pulled library is merged.
    LibraryService(platform::PrefsStore &prefs, std::function<void()> push, QObject *parent = nullptr);
    ~LibraryService() override;

    // Starts the load once (a small library is loaded when it returns); later calls return at once.
    // Every operation below starts it when needed.
    void initialize();
    bool isLoaded() const { return m_loaded; }
    bool isLoading() const { return m_loading; }
    // Starts the load and ends once it has ended: true when loaded, false when the service went
    // first (its caller then touches it no more).
    QCoro::Task<bool> untilLoaded();
    // The stored library was deleted behind the service's back (all data deleted): what memory
    // holds goes, a read under way is dropped with the changes kept for it, and the preferences are
    // read again, so the next save writes back nothing deleted.
    void reload();

    QList<audio::LibraryTrack> favourites() const;
    QList<audio::AudioPlaylist> playlists() const { return m_playlists; }
    bool isFavourite(const audio::LibraryTrack &track) const;
    bool isFavouritePath(const QString &path) const;
    // True when the track is a favourite afterwards.
    bool toggleFavourite(const audio::LibraryTrack &track);
    bool toggleFavouritePath(const QString &path);

    audio::AudioPlaylist createPlaylist(const QString &name);
    void renamePlaylist(const QString &id, const QString &name);
    void deletePlaylist(const QString &id);
    void addToPlaylist(const QString &playlistId, const audio::LibraryTrack &track);
    void removeFromPlaylist(const QString &playlistId, const audio::LibraryTrack &track);
    void addPathToPlaylist(const QString &playlistId, const QString &trackPath);
    void removePathFromPlaylist(const QString &playlistId, const QString &trackPath);
    std::optional<audio::AudioPlaylist> playlistFor(const QString &id) const;
    // The playlist the add-by-link sheet fills. It is known by the id recorded when it was made, so
    // a rename or a change of language keeps it; when the record names no playlist held (a library
    // stored before it existed, one pulled on a new device, another account's), the first playlist
    // of that stored name is adopted, when the library is read and before one is made.
    audio::AudioPlaylist getOrCreateFromLinksPlaylist();
    bool isFromLinks(const QString &playlistId) const;
    // The name a view shows: that playlist, under the name it was made with, is named in the app's
    // language; any other name as the user gave it.
    QString shownName(const audio::AudioPlaylist &playlist) const;
    // The playlists as views list them: each under its shown name.
    QList<audio::AudioPlaylist> shownPlaylists() const;
    // Drops local-file tracks whose file the test reports missing.
    void pruneMissing(const std::function<bool(const QString &path)> &exists);
    // Puts the new track in place of every occurrence of the old id; answers how many places.
    int replaceTrack(const QString &oldId, const audio::LibraryTrack &newTrack);

    QJsonObject exportForSync() const;
    // The same, built on a worker from the lists as they are now (a large library takes a while).
    QCoro::Task<QJsonObject> exportForSyncOffThread() const;
    // Merges a pulled library: adds and updates, never removes, renames or reorders anything local.
    // Each stored list is held to the preferences' cap (PrefsStore::kMaxValueChars): what would take
    // it past is left out, so memory holds what is saved, and the user is told once how many tracks
    // were left out. Answers the records left out (named as syncRecords() names them): they are not
    // this device's copy of the cloud's.
    // The merge runs on a worker over copies of the lists, which also builds the stored texts; the
    // UI thread only takes the result, and only while the lists are as the worker found them (a
    // change meanwhile has the merge made again over the lists as they are then). It waits for the
    // load first, and ends with nothing merged (no answer) when the service goes or is read again
    // meanwhile.
    QCoro::Task<std::optional<QSet<QString>>> applyRemoteSync(QJsonArray remoteFavourites, QJsonArray remotePlaylists);
    // The records a sync sends, by name ("favourite:<track id>", "playlist:<id>"); and the removal of
    // the named ones (another account's, after a switch; or removed on another device, with the
    // tracks of a playlist, "track:<playlist id>/<track id>"), which pushes nothing.
    QStringList syncRecords();
    // Told the record of each track put in a playlist here ("track:<playlist id>/<track id>"), as
    // the sync must know that track as this device's own add.
    void setTrackAdded(std::function<void(const QString &record)> added) { m_trackAdded = std::move(added); }
    void dropSyncRecords(const QSet<QString> &records);
    // True once after a load that could not read a stored list whole (a damaged value): what it
    // lost is no removal of the user's.
    bool takeUnreadable();
    // False from a load that could not read a stored list whole until both lists are saved whole
    // again: what is missing meanwhile may be what the load lost, not what the user removed.
    bool readWhole() const { return !m_partial; }
    // Changes with every change of the lists in memory (a sync's work over a copy of them is
    // stored only while it has not).
    quint64 revision() const { return m_revision; }

    // The track a track path denotes ("yt:", "url:" or "local:" and a reference, else a file path).
    static audio::LibraryTrack trackFromPath(const QString &trackPath);
    // The current time in ms, "_" and six random letters or digits.
    static QString newPlaylistId();

signals:
    void changed();

private:
    // What a change touched, so what it saves: Quiet asks for no push (a merge of pulled data).
    enum Touched { Nothing = 0,
                   Favourites = 1,
                   Playlists = 2,
                   Both = 3,
                   Quiet = 4 };
    using Change = std::function<int()>;

    void ensureLoaded();
    QCoro::Task<> readStoredOffThread(platform::CancelToken stop, std::shared_ptr<std::atomic_bool> stopped, QString favouritesText,
                                      QString playlistsText);
    void finishLoading(StoredLibrary stored);
    void migrateFromV1();
    QString fromLinksId() const;
    void adoptStoredFromLinks();
    // Makes the change on memory; saves what it touched, or keeps it for the stored library while
    // that is read. The one way anything is changed or saved.
    int change(Change make);
    // False when the store refused a list (past its cap).
    bool save(int touched);
    // After a refused save: memory goes back to what it held before (what the store holds), and
    // the user hears that the library is full.
    void undoUnsaved(QList<audio::LibraryTrack> favourites, QList<audio::AudioPlaylist> playlists, int touched);
    // Each checks on the spot that the list's stored text fits under the store's cap (counted, not
    // built), then has a worker build it; the saves asked for while one is built are made once after it.
    bool persistFavourites();
    bool persistPlaylists();
    QCoro::Task<> saveOffThread();
    // The lists whose text the next save writes, those a worker builds now, and whether one does.
    int m_unsaved = 0;
    int m_saving = 0;
    bool m_saveRunning = false;
    // Counts reload()s: a text built before one is not written.
    quint64 m_saveEpoch = 0;
    // The store while it lives (a service may outlive it at the program's end).
    QPointer<platform::PrefsStore> m_store;
    qsizetype indexOfPlaylist(const QString &id) const;
    int replaceIn(const QString &oldId, const audio::LibraryTrack &newTrack);
    void tellLeftOut(int tracks);
    // A copy of the records the last merge left out, to hand out of a task (a member named in a
    // co_return would be moved out).
    QSet<QString> leftOutOfPull() const { return m_leftOutOfPull; }

    platform::PrefsStore &m_prefs;
    std::function<void()> m_push;
    std::function<void(const QString &record)> m_trackAdded;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_unreadable = false;
    bool m_partial = false;
    // The records the last merge of a pulled library left out, and whether the user was told.
    QSet<QString> m_leftOutOfPull;
    bool m_toldFull = false;
    // Counts every change of the lists in memory: a merge made on a worker meanwhile is made again.
    quint64 m_revision = 0;
    platform::CancelToken m_stop;
    // The same stop, for the worker's walk of the elements.
    std::shared_ptr<std::atomic_bool> m_stopped = std::make_shared<std::atomic_bool>(false);
    std::shared_ptr<LoadEnd> m_wait;
    // The changes made while the stored library is read, in order.
    QList<Change> m_pending;
    // A "From Links" playlist made while loading, when the stored library had one: its id to the
    // stored one's.
    QHash<QString, QString> m_aliases;
    // Favourites in insertion order, with an index by id.
    QList<audio::LibraryTrack> m_favourites;
    QList<audio::AudioPlaylist> m_playlists;
};

// The characters of the favourites' and the playlists' stored texts, which the store's cap counts;
// counted without building the texts.
qsizetype storedChars(const QList<audio::LibraryTrack> &tracks);
qsizetype storedChars(const QList<audio::AudioPlaylist> &playlists);

} // namespace corvane::library
