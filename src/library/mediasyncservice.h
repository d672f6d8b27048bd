#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {
class CloudAuth;
class CloudDocs;
class CloudSyncPolicy;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::library {

class LibraryService;
class PlayHistoryService;

// The online-video playlists of the saved links, as far as cloud sync needs them. The library does
// not own them: the composition root hands in the downloads screens' playlist store.
struct VideoPlaylistSync {
    std::function<QJsonArray()> exportForSync;
    std::function<QCoro::Task<>(QJsonArray remote)> applyRemoteSync;
    // Removes the playlists of these ids from the store, pushing nothing (null: nothing to remove).
    std::function<void(const QSet<QString> &ids)> dropPlaylists;
    // True once after the store could not read what it keeps (null: it always can).
    std::function<bool()> takeUnreadable = {};
    // A count that changes with every change of the store (null: none is told, and the sync's
    // work on its records is done on this thread, where nothing changes it meanwhile).
    std::function<quint64()> revision = {};
};

// Copies the audio library, the play history and the online-video playlists between this machine
// and the signed-in user's cloud documents (userLibrary, userPlayHistory, userVideoPlaylists). A push
// merges the local record into the document; a pull hands the document to the owning service's
// merge. Every operation ends normally, with at most one console line; a switched-off sync switch,
// no store or nobody signed in ends it silently. The services call the pushes after each save; the
// account service runs the full sync. Each record belongs to the account it was made under, which
// the store's ledger keeps (platform::SyncedRecords, told at every save): after an account switch,
// what was made under or synced with another account is set aside on this device
// (platform::HeldRecords) before anything reaches the new account's documents, and comes back
// when its account syncs here again; what was made signed out goes to the next account. The same
// ledger stamps the removal of a favourite, an audio playlist or a video playlist (and its addition
// again): a push carries the stamps in the document's "deleted" map, and a pull leaves out and drops
// what stands removed, so a removal made here, online or not, stays removed on the other devices.
// The play history trims itself and has no removal of its own: its records are not stamped.
class MediaSyncService {
public:
    static constexpr QLatin1StringView kLibrarySwitch{"sync_toggle_library"};
    static constexpr QLatin1StringView kHistorySwitch{"sync_toggle_play_history"};
    static constexpr int kTimeoutMs = 8000;
    // The preferences key of a document's records synced per account ("media_synced_<collection>").
    static QString syncedRecordsKey(QLatin1StringView collection);

    struct Services {
        platform::PrefsStore *prefs = nullptr;
        LibraryService *library = nullptr;
        PlayHistoryService *history = nullptr;
        // The store of the default cloud app (none: not set up).
        std::function<platform::CloudDocs *()> docs;
        // Who is signed in: a sign-in or sign-out ends a call made for the account before at once
        // (none: nobody signs in while the sync runs).
        platform::CloudAuth *auth = nullptr;
        VideoPlaylistSync videoPlaylists;
        // Whose documents the sync reads and writes, if anyone's (none: nothing leaves the device).
        const platform::CloudSyncPolicy *policy = nullptr;
    };

    // The services must outlive the sync; work still running when it goes reaches none of them again.
    explicit MediaSyncService(Services services);
    // Takes the tracks put back whose batch has not been stored yet out of the synced set at once.
    ~MediaSyncService();
    MediaSyncService(const MediaSyncService &) = delete;
    MediaSyncService &operator=(const MediaSyncService &) = delete;

    // A playlist track put in here ("track:<playlist id>/<track id>"): this device's own add from
    // now on, not the copy of the cloud's it last synced, so the copy's lacking it (another
    // device took it out before) is no removal of it here.
    void forgetSyncedTrack(const QString &record);
    // For tests: called on the worker as a piece of the sync's work on its stored values begins there,
    // with the keys it works on (null: none). A test may hold it to see what the UI thread does meanwhile.
    void setStoredWorkWatchForTests(std::function<void(const QStringList &keys)> watch);

    // Each answers false only when it tried and failed.
    QCoro::Task<bool> pushLibrary();
    QCoro::Task<bool> pushPlayHistory();
    QCoro::Task<bool> pushVideoPlaylists();
    QCoro::Task<bool> pullLibrary();
    QCoro::Task<bool> pullPlayHistory();
    QCoro::Task<bool> pullVideoPlaylists();
    // The three together; false when any of them failed.
    QCoro::Task<bool> pushAll();
    QCoro::Task<bool> pullAll();

    // One push of each document at a time: a push asked for while one of the same document runs
    // waits for it, and that one then pushes again from the lists as they are by then (so a change
    // made during a push is never lost and never written over by an older list).

    // The pushes a save starts and does not wait for.
    void startLibraryPush();
    void startPlayHistoryPush();
    void startVideoPlaylistsPush();
    // The pushes started that way and not yet ended (a save's push is not waited for).
    int pushesUnderWay() const;

    // What the sync works with and keeps between its operations; an operation under way holds it.
    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace corvane::library
