#pragma once

#include "library/librarytiles.h"
#include "audio/librarytrack.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::library {

class RecommendationFeed;

// The audio library screen's state: the audio files of the product's folders and of the device,
// the tab, source and sort the user chose, the layout for the window size, and the track, file and
// playlist actions its views call. The play history, the library and the engine's current item
// are followed while the page is shown.
class AudioLibraryPageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool openedFromPlayer READ openedFromPlayer WRITE setOpenedFromPlayer NOTIFY openedFromPlayerChanged)
    Q_PROPERTY(int tabIndex READ tabIndex WRITE setTabIndex NOTIFY tabIndexChanged)
    Q_PROPERTY(int source READ source WRITE setSource NOTIFY listsChanged)
    Q_PROPERTY(int sort READ sort WRITE setSort NOTIFY listsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listsChanged)
    Q_PROPERTY(QStringList visibleTracks READ visibleTracks NOTIFY listsChanged)
    Q_PROPERTY(QStringList allFiles READ allFiles NOTIFY listsChanged)
    Q_PROPERTY(QVariantList recentPlays READ recentPlays NOTIFY historyChanged)
    Q_PROPERTY(bool recentHasArtist READ recentHasArtist NOTIFY historyChanged)
    Q_PROPERTY(QVariantList favourites READ favourites NOTIFY libraryChanged)
    Q_PROPERTY(QVariantList playlists READ playlists NOTIFY libraryChanged)
    Q_PROPERTY(QStringList recentQueries READ recentQueries NOTIFY recentQueriesChanged)
    // The for-you feed: rows {title, artist, artworkUrl (http or https, else empty), searchSeed}.
    Q_PROPERTY(QVariantList recommendations READ recommendations NOTIFY recommendationsChanged)
    // The home feed's first rebuild of an empty for-you feed runs.
    Q_PROPERTY(bool feedLoading READ feedLoading NOTIFY feedLoadingChanged)
    // A pull-to-refresh runs.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(int playingRevision READ playingRevision NOTIFY playingChanged)
    Q_PROPERTY(bool playbackActive READ playbackActive NOTIFY playingChanged)
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool isLargeScreen READ isLargeScreen NOTIFY layoutChanged)
    Q_PROPERTY(bool useSplitLibraryLayout READ useSplitLibraryLayout NOTIFY layoutChanged)
    Q_PROPERTY(double libraryContentMaxWidth READ libraryContentMaxWidth NOTIFY layoutChanged)
public:
    explicit AudioLibraryPageState(QObject *parent = nullptr);
    ~AudioLibraryPageState() override;

    void classBegin() override {}
    void componentComplete() override;

    bool openedFromPlayer() const { return m_openedFromPlayer; }
    void setOpenedFromPlayer(bool value);
    int tabIndex() const { return m_tabIndex; }
    void setTabIndex(int index);
    int source() const { return int(m_source); }
    void setSource(int source);
    int sort() const { return int(m_sort); }
    void setSort(int sort);
    bool loading() const { return m_loading; }
    QStringList visibleTracks() const { return m_visible; }
    QStringList allFiles() const { return m_appFiles + m_deviceFiles; }
    QStringList allFetchedOfflineTracks() const;
    QVariantList recentPlays() const;
    bool recentHasArtist() const;
    QVariantList favourites() const;
    QVariantList playlists() const;
    QStringList recentQueries() const { return m_recentQueries; }
    Q_INVOKABLE void removeRecentQueryFromHome(const QString &query);
    Q_INVOKABLE void clearRecentQueriesFromHome();
    Q_INVOKABLE void playRecommendationSeed(const QString &seed);
    QVariantList recommendations() const;
    // The recommendations service's feed as the views' rows.
    static QVariantList recommendationRows(const RecommendationFeed &feed);
    bool feedLoading() const { return m_feedLoading; }
    bool refreshing() const { return m_refreshing; }
    // The home feed is shown: an empty for-you feed is rebuilt from the recent queries.
    Q_INVOKABLE void ensureFeedData();
    // Pull-to-refresh: the lists reloaded with a rescan, then the recent queries and the
    // recommendations; the home feed also has the recommendations rebuilt from the queries at once.
    Q_INVOKABLE void refresh(bool rebuildRecommendations);
    QCoro::Task<> refreshAll(bool rebuildRecommendations);
    // The recent queries read again; the recommendations refreshed from the charts when there are
    // none, else rebuilt from them.
    void refreshHomeContentSources();
    int playingRevision() const { return m_playingRevision; }
    bool playbackActive() const;
    double windowWidth() const { return m_width; }
    void setWindowWidth(double width);
    double windowHeight() const { return m_height; }
    void setWindowHeight(double height);
    bool isLargeScreen() const { return LibraryTiles::isLargeScreen(m_width, m_height); }
    bool useSplitLibraryLayout() const { return LibraryTiles::useSplitLibraryLayout(m_width, m_height); }
    double libraryContentMaxWidth() const { return LibraryTiles::libraryContentMaxWidth(m_width); }

    // Both lists again; force rescans the folders even when the last rescan is recent.
    Q_INVOKABLE void loadTracks(bool force = false);
    QCoro::Task<> load(bool force);

    // Whether the engine's current item is this file or this library track (by index into the
    // favourites); the revision argument lets bindings follow the engine.
    Q_INVOKABLE bool isCurrentFile(const QString &path, int revision) const;
    Q_INVOKABLE bool isCurrentFavourite(int index, int revision) const;
    Q_INVOKABLE bool isFavouritePath(const QString &path, int libraryRevision) const;
    Q_INVOKABLE void toggleFavouritePath(const QString &path);
    Q_INVOKABLE void toggleFavourite(int index);
    Q_INVOKABLE QString fallbackTitle(const QString &path) const { return LibraryTiles::fallbackTitle(path); }
    Q_INVOKABLE double recentShelfHeight(double textScale) const;
    Q_INVOKABLE double recommendationShelfHeight(double textScale) const;

    // The player on the visible tracks from index.
    Q_INVOKABLE void openPlayer(int index);
    void openPlayerOn(const QStringList &files, int index);
    Q_INVOKABLE void openFavourite(int index);
    Q_INVOKABLE void playNextFile(const QString &path);
    Q_INVOKABLE void addFileToQueue(const QString &path);
    Q_INVOKABLE void playNextFavourite(int index);
    Q_INVOKABLE void addFavouriteToQueue(int index);
    // After the user confirmed: stops the file when it plays, deletes it, reloads.
    Q_INVOKABLE void deleteTrackFile(const QString &path);
    QCoro::Task<> deleteFile(QString path);
    Q_INVOKABLE void renamePlaylist(const QString &id, const QString &name);
    Q_INVOKABLE void deletePlaylist(const QString &id);
    Q_INVOKABLE void playHistoryEntry(int index);
    QCoro::Task<void> playHistoryTrack(audio::LibraryTrack track);
    // Asks the view for the search sheet.
    Q_INVOKABLE void showLibrarySearch();
    // The search sheet, opened with query searched online.
    void showLibrarySearchFor(const QString &query);
    // The search sheet's requests: the chosen hit plays alone in the now-playing player, then a
    // radio for it is appended; a hit saved for offline play; a hit into a playlist.
    void playOnlineSearchTracks(const QList<audio::LibraryTrack> &tracks, int index);
    QCoro::Task<void> startOnlineRadioQueue(audio::LibraryTrack seed);
    QCoro::Task<void> addSearchTrackOffline(audio::LibraryTrack track);
    void showSearchTrackPlaylistPicker(const audio::LibraryTrack &track);
    QCoro::Task<void> runRecommendationSeed(QString seed);
    // Asks the view for the add-from-link sheet, whose results come back below.
    Q_INVOKABLE void showAddUrlSheet();
    // A track the sheet put into "From Links": queued for download and played from the playlist.
    Q_INVOKABLE void onTrackAdded(const QVariantMap &track);
    // Playlist entries the sheet appended to "From Links": queued, and played from the first one.
    Q_INVOKABLE void onTracksAdded(const QVariantList &tracks);
    Q_INVOKABLE void openPlaylist(const QString &id);

signals:
    void openedFromPlayerChanged();
    void tabIndexChanged();
    void listsChanged();
    void historyChanged();
    void libraryChanged();
    void playingChanged();
    void recentQueriesChanged();
    void layoutChanged();
    // query: searched at once when not empty.
    void librarySearchRequested(const QString &query);
    void recommendationsChanged();
    void feedLoadingChanged();
    void refreshingChanged();
    // The playlist picker for a search hit, the track in its stored form.
    void searchTrackPlaylistPickerRequested(const QVariantMap &track);
    void addUrlSheetRequested();

private:
    void republish();
    void showSnack(const QString &key);
    // Pushes the now-playing player and plays "From Links" from index.
    void playFromLinks(const audio::AudioPlaylist &playlist, int index);
    // The engine plays or resolves an online source.
    static bool audioBusy();
    QCoro::Task<> queueAction(QCoro::Task<bool> action, QString confirmationKey);

    bool m_openedFromPlayer = false;
    bool m_mounted = false;
    int m_tabIndex = 0;
    LibraryTiles::AudioSource m_source = LibraryTiles::AudioSource::Home;
    LibraryTiles::SortOption m_sort = LibraryTiles::SortOption::Recent;
    bool m_loading = true;
    QStringList m_appFiles;
    QStringList m_deviceFiles;
    QStringList m_visible;
    int m_generation = 0;
    std::optional<qint64> m_lastRescanMs;
    QStringList m_recentQueries;
    bool m_feedLoading = false;
    bool m_refreshing = false;
    int m_playingRevision = 0;
    int m_libraryRevision = 0;
    double m_width = 0;
    double m_height = 0;
};

} // namespace corvane::library
