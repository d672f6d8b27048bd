#pragma once

#include "audio/librarytrack.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::library {

// The user's audio library: favourite tracks and named playlists, kept in memory, saved to the
// preferences after every change (migrating the first storage layout), pushed to the cloud after
// every save, merged with the library pulled from the cloud. The library screens, the player and
// the browser page call it on the UI thread; changed() follows every change, after its save.
class LibraryService : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kSchemaVersionKey{"audio_library_schema_version"};
    static constexpr QLatin1StringView kFavouritesKey{"audio_library_favourites_v2"};
    static constexpr QLatin1StringView kPlaylistsKey{"audio_library_playlists_v2"};
    static constexpr QLatin1StringView kFavouritesV1Key{"audio_library_favourites_v1"};
    static constexpr QLatin1StringView kPlaylistsV1Key{"audio_library_playlists_v1"};
    static constexpr int kSchemaVersion = 2;

    // push asks the cloud copy to follow a save (the program's is MediaSyncService::pushLibrary); it
    // is not called while a pulled library is merged.
    LibraryService(platform::PrefsStore &prefs, std::function<void()> push, QObject *parent = nullptr);
    ~LibraryService() override;

    // The instance the composition root installed (one over the app's preferences otherwise).
    static LibraryService &instance();
    static void setInstance(LibraryService *service);

    // Loads once; later calls return at once. Every operation below loads first when needed.
    void initialize();
    bool isLoaded() const { return m_loaded; }
    // The stored library was deleted behind the service's back (all data deleted): what memory
    // holds goes and the preferences are read again, so the next save writes back nothing deleted.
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
    audio::AudioPlaylist getOrCreateFromLinksPlaylist();
    // Drops local-file tracks whose file the test reports missing.
    void pruneMissing(const std::function<bool(const QString &path)> &exists);
    // Puts the new track in place of every occurrence of the old id; answers how many places.
    int replaceTrack(const QString &oldId, const audio::LibraryTrack &newTrack);

    QJsonObject exportForSync() const;
    // Merges a pulled library: adds and updates, never removes, renames or reorders anything local.
    void applyRemoteSync(const QJsonArray &remoteFavourites, const QJsonArray &remotePlaylists);
    // The records a sync sends, by name ("favourite:<track id>", "playlist:<id>"); and the removal of
    // the named ones (another account's, after a switch), which pushes nothing.
    QStringList syncRecords();
    void dropSyncRecords(const QSet<QString> &records);
    // True once after a load that could not read a stored list whole (a damaged value): what it
    // lost is no removal of the user's.
    bool takeUnreadable();

    // The track a track path denotes ("yt:", "url:" or "local:" and a reference, else a file path).
    static audio::LibraryTrack trackFromPath(const QString &trackPath);
    // The current time in ms, "_" and six random letters or digits.
    static QString newPlaylistId();
    static inline const QString kFromLinksName = QStringLiteral("From Links");

signals:
    void changed();

private:
    void ensureLoaded();
    void migrateFromV1();
    void persistFavourites();
    void persistPlaylists();
    void schedulePush();
    qsizetype indexOfPlaylist(const QString &id) const;

    platform::PrefsStore &m_prefs;
    std::function<void()> m_push;
    bool m_loaded = false;
    bool m_unreadable = false;
    bool m_applyingRemote = false;
    // Favourites in insertion order, with an index by id.
    QList<audio::LibraryTrack> m_favourites;
    QList<audio::AudioPlaylist> m_playlists;
};

} // namespace corvane::library
