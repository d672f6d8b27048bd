/*
 * Holds the state of the audio library page and carries out its actions: it merges the app's and
 * the device's audio files into one filtered, sorted list and turns history, favourites, playlists
 * and recommendations into rows for QML. componentComplete connects the services' change signals
 * and starts the first load; loads number themselves through m_generation so that the newest one
 * publishes. Many actions run as coroutines that hold the page through a QPointer, since it can
 * close while they wait. m_mounted is checked before a message is shown. Playback goes through the
 * shared AudioManager, whose existence is tested first.
 */
#include "library/audiolibrarypagestate.h"

#include "audio/audiomanager.h"
#include "audio/widgetaudiosyncservice.h"
#include "i18n/catalogregistry.h"
#include "i18n/mediastrings.h"
#include "library/libraryservice.h"
#include "library/librarysearchsheetstate.h"
#include "library/libraryviews.h"
#include "library/detachedtask.h"
#include "library/logging.h"
#include "library/onlinesearchhistory.h"
#include "library/playhistoryservice.h"
#include "library/recommendationfeed.h"
#include "platform/prefsstore.h"
#include "library/urlaudiodownloader.h"
#include "platform/clock.h"
#include "platform/appnavigator.h"
#include "platform/messagebarhost.h"
#include "storage/screens.h"
#include "storage/storageservice.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>

namespace corvane::library {

namespace {

// In milliseconds: how long an unforced load goes on using the stored list of downloads before it
// has the list rebuilt.
constexpr qint64 kRescanIntervalMs = 60000;

// Builds the row of one favourite. A local file with a blank title shows a name made from its
// path. An online track gets the general title only when its title is absent, not when it is
// blank, and its subtitle then depends in the same way on the artist: the site's name or the host
// of the track's address. The "track" value is the stored form, the one LibraryTrack::fromJson
// reads.
QVariantMap trackRow(const audio::LibraryTrack &track)
{
    const QString title = track.title.value_or(QString()).trimmed();
    const QString artist = track.artist.value_or(QString()).trimmed();
    QString shownTitle = title;
    QString subtitle = artist;
    if (track.isLocalFile()) {
        if (shownTitle.isEmpty())
            shownTitle = LibraryTiles::fallbackTitle(track.ref);
    } else {
        if (!track.title)
            shownTitle = i18n::AudioPlayerStrings::get(track.kind == audio::LibraryTrackKind::Youtube ? QStringLiteral("youtube_audio")
                                                                                                      : QStringLiteral("online_audio"));
        if (!track.artist)
            subtitle = track.kind == audio::LibraryTrackKind::Youtube ? QStringLiteral("youtube.com")
                                                                      : QUrl(track.ref, QUrl::StrictMode).host();
    }
    return {{QStringLiteral("id"), track.id()},
            {QStringLiteral("ref"), track.ref},
            {QStringLiteral("local"), track.isLocalFile()},
            {QStringLiteral("youtube"), track.kind == audio::LibraryTrackKind::Youtube},
            {QStringLiteral("title"), shownTitle},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("track"), track.toJson().toVariantMap()}};
}

} // namespace

AudioLibraryPageState::AudioLibraryPageState(QObject *parent)
    : QObject(parent)
{
}

AudioLibraryPageState::~AudioLibraryPageState() = default;

void AudioLibraryPageState::componentComplete()
{
    // Set before anything else: refreshHomeContentSources below returns at once without it, and
    // load would discard its own results.
    m_mounted = true;
    connect(&storesOf(*this).history, &PlayHistoryService::changed, this, &AudioLibraryPageState::historyChanged);
    // The counter goes up before the signal, so a binding that reads it on libraryChanged sees the
    // new value.
    connect(&storesOf(*this).library, &LibraryService::changed, this, [this] {
        ++m_libraryRevision;
        emit libraryChanged();
    });
    if (audio::AudioManager::exists()) {
        audio::AudioManager &engine = audio::AudioManager::instance();
        // One handler for both signals, because a new item and a start or stop of playback both
        // change how the rows are marked.
        const auto bump = [this] {
            ++m_playingRevision;
            emit playingChanged();
        };
        connect(&engine, &audio::AudioManager::currentItemChanged, this, bump);
        connect(&engine, &audio::AudioManager::playbackActiveChanged, this, bump);
    }
    connect(&viewsOf(*this).recommendations, &RecommendationFeed::feedChanged, this,
            &AudioLibraryPageState::recommendationsChanged);
    refreshHomeContentSources();
    // The lambda has no captures on purpose. Its parameters are copied into the coroutine's frame
    // and last through the waits, while captures would die with the lambda object at the end of
    // this statement. The services go in as pointers, so the first steps need nothing from the
    // page.
    detach([](QPointer<AudioLibraryPageState> self, LibraryService *library, storage::StorageService *files) -> QCoro::Task<> {
        // Storage comes first, then the library, then the page's load: load reads its lists from
        // the one and prunes the other, so both must be initialised by then.
        co_await files->initialize();
        library->initialize();
        // storesOf needs a living page, hence the test after the wait. The page is also the
        // context object of the connection, so Qt removes the connection with the page and the
        // bare pointer in the slot stays valid.
        if (UrlAudioDownloader *downloader = self ? &storesOf(*self).downloader : nullptr) {
            // A saved download shows up in the lists at once.
            connect(downloader, &UrlAudioDownloader::finished, self, [self = self.data()](const DownloadResult &result) {
                // Forced, because an unforced load within a minute of the last rebuild would skip
                // the rebuild.
                if (result.success)
                    self->loadTracks(true);
            });
            detach(downloader->bootstrap(), "loading the offline download queue");
        }
        if (self)
            co_await self->load(false);
    }(this, &storesOf(*this).library, &storage::storesOf(*this).storage),
           "the library page's start");
}

void AudioLibraryPageState::setOpenedFromPlayer(bool value)
{
    if (m_openedFromPlayer == value)
        return;
    m_openedFromPlayer = value;
    emit openedFromPlayerChanged();
}

// Tabs are numbered 0 to 2; other numbers and the current tab are ignored without a signal.
// addSearchTrackOffline moves the page to 0, and the handlers of added links move it to 2.
void AudioLibraryPageState::setTabIndex(int index)
{
    if (index < 0 || index > 2 || m_tabIndex == index)
        return;
    m_tabIndex = index;
    emit tabIndexChanged();
}

void AudioLibraryPageState::setSource(int source)
{
    // The range is tested before the cast, so a number outside 0 to 2 never becomes an
    // AudioSource.
    if (source < 0 || source > 2)
        return;
    // Choosing the current pill again is allowed; it changes nothing.
    if (m_source == LibraryTiles::AudioSource(source))
        return;
    m_source = LibraryTiles::AudioSource(source);
    republish();
}

void AudioLibraryPageState::setSort(int sort)
{
    if (sort < 0 || sort > 2 || m_sort == LibraryTiles::SortOption(sort))
        return;
    m_sort = LibraryTiles::SortOption(sort);
    republish();
}

// Derives m_visible from the two raw lists, the source and the sort, so it has to run after a
// change to any of the four. openPlayer takes its index into this same list, which keeps the rows
// and the player's playlist in step.
void AudioLibraryPageState::republish()
{
    m_visible = LibraryTiles::visibleTracks(m_appFiles, m_deviceFiles, m_source, m_sort);
    emit listsChanged();
}

// The offline files of both lists whichever source is chosen: m_source plays no part here, only
// the sort does.
QStringList AudioLibraryPageState::allFetchedOfflineTracks() const
{
    return LibraryTiles::applySort(LibraryTiles::mergeWithoutRepeats(m_appFiles, m_deviceFiles, true), m_sort);
}

void AudioLibraryPageState::setWindowWidth(double width)
{
    // The comparison is relative, so rounding noise causes no new layout, while a change from 0 to
    // any real size gets through.
    if (qFuzzyCompare(m_width, width))
        return;
    m_width = width;
    emit layoutChanged();
}

void AudioLibraryPageState::setWindowHeight(double height)
{
    if (qFuzzyCompare(m_height, height))
        return;
    m_height = height;
    emit layoutChanged();
}

void AudioLibraryPageState::loadTracks(bool force) { detach(load(force), "loading the library's tracks"); }

// Publishes in two stages: first the list storage already has, so the page fills early, then the
// lists after a possible rebuild and the device scan. A later call raises m_generation and takes
// over; the older run stops at its next check and leaves m_loading to the newer one. Example: run
// 3 waits for the rebuild, a finished download starts run 4, and run 3 then ends without touching
// the lists.
QCoro::Task<> AudioLibraryPageState::load(bool force)
{
    QPointer<AudioLibraryPageState> self(this);
    const int generation = ++m_generation;
    const auto latest = [self, generation] { return self && self->m_mounted && self->m_generation == generation; };
    if (!m_loading) {
        m_loading = true;
        emit listsChanged();
    }
    storage::StorageService &storage = storage::storesOf(*this).storage;
    const QStringList quick = co_await storage.getDownloadedFiles(storage::MediaType::Audio);
    if (!latest())
        co_return;
    m_appFiles = quick;
    // An empty first list keeps the loading state on, since the second stage may still find files.
    // The page therefore counts as loaded and empty only once that stage is through.
    if (!quick.isEmpty())
        m_loading = false;
    republish();

    const qint64 now = platform::Clock::instance().nowMs();
    // The first load and a forced one always rebuild. Otherwise, with the last rebuild at 100000,
    // a load at 150000 skips it and one at 160000 runs it, because the difference of 60000 reaches
    // the interval.
    const bool rescan = force || !m_lastRescanMs || now - *m_lastRescanMs >= kRescanIntervalMs;
    if (rescan) {
        // Stored before the wait, so an unforced load that begins meanwhile does not start a
        // second rebuild.
        m_lastRescanMs = now;
        co_await storage.rebuildDownloadedFilesList();
    }
    // The two lookups are quick here (the device scan answers at once on a desktop), so they run
    // one after the other.
    QStringList appFiles = co_await storage.getDownloadedFiles(storage::MediaType::Audio);
    QStringList deviceFiles = co_await audio::DeviceAudioService::scan();
    // Between the start of the rebuild and this test the code uses only storage and local
    // variables, because the page may be gone after any of the waits. Members may be touched again
    // only below it.
    if (!latest())
        co_return;
    m_appFiles = appFiles;
    m_deviceFiles = deviceFiles;
    m_loading = false;
    republish();
    // Runs after the rebuild and only in the newest load. The library asks this function, path by
    // path, whether a file is still on disk.
    storesOf(*this).library.pruneMissing([](const QString &path) { return QFileInfo::exists(path); });
}

// Shows at most the first 20 entries, in the history's order and with none skipped, so a row's
// number is also the index playHistoryEntry expects. Skipping an entry here would make a tap play
// the wrong one.
QVariantList AudioLibraryPageState::recentPlays() const
{
    QVariantList rows;
    const QList<PlayedEntry> recent = storesOf(*this).history.recent();
    for (qsizetype i = 0; i < recent.size() && i < 20; ++i) {
        const audio::LibraryTrack &track = recent[i].track;
        QString title = track.title.value_or(QString()).trimmed();
        // A blank title becomes the file's display name for a local track and the general word for
        // audio for an online one.
        if (title.isEmpty())
            title = track.isLocalFile() ? LibraryTiles::displayName(track.ref) : i18n::MediaPlayerStrings::get(QStringLiteral("audio"));
        rows.append(QVariantMap{{QStringLiteral("id"), track.id()},
                                {QStringLiteral("title"), title},
                                {QStringLiteral("artist"), track.artist.value_or(QString()).trimmed()},
                                {QStringLiteral("track"), track.toJson().toVariantMap()}});
    }
    return rows;
}

// Looks at the same 20 entries as recentPlays, so the shelf makes no room for an artist that none
// of its cards has. The two limits have to change together.
bool AudioLibraryPageState::recentHasArtist() const
{
    const QList<PlayedEntry> recent = storesOf(*this).history.recent();
    for (qsizetype i = 0; i < recent.size() && i < 20; ++i) {
        if (!recent[i].track.artist.value_or(QString()).trimmed().isEmpty())
            return true;
    }
    return false;
}

QVariantList AudioLibraryPageState::favourites() const
{
    QVariantList rows;
    for (const audio::LibraryTrack &track : storesOf(*this).library.favourites())
        rows.append(trackRow(track));
    return rows;
}

QVariantList AudioLibraryPageState::playlists() const
{
    QVariantList rows;
    for (const audio::AudioPlaylist &playlist : storesOf(*this).library.shownPlaylists()) {
        const qsizetype count = playlist.tracks.size();
        // Exactly 1 has a text of its own; 0 and larger counts go through the counted form, so 5
        // puts "5" into the tracks_count text.
        const QString countText = count == 1 ? i18n::AudioPlayerStrings::get(QStringLiteral("track_count_one"))
                                             : i18n::catalogText(QStringLiteral("audio_player"), QStringLiteral("tracks_count"), {{QStringLiteral("count"), QString::number(count)}});
        rows.append(QVariantMap{{QStringLiteral("id"), playlist.id},
                                {QStringLiteral("name"), playlist.name},
                                {QStringLiteral("countText"), countText},
                                {QStringLiteral("hue"), LibraryTiles::playlistHue(playlist.id)},
                                {QStringLiteral("initial"), LibraryTiles::playlistInitial(playlist.name)}});
    }
    return rows;
}

bool AudioLibraryPageState::playbackActive() const
{
    return audio::AudioManager::exists() && audio::AudioManager::instance().activity().playbackActive();
}

// The unnamed second argument is not used here. A QML binding that passes a changing value there
// is evaluated again whenever that value changes, which a plain method call would not bring about.
bool AudioLibraryPageState::isCurrentFile(const QString &path, int) const
{
    if (!audio::AudioManager::exists())
        return false;
    const std::optional<audio::MediaItem> &item = audio::AudioManager::instance().feed().currentItem();
    return item && LibraryTiles::matchesTrackMediaItem(*item, path);
}

bool AudioLibraryPageState::isCurrentFavourite(int index, int) const
{
    // The list is read afresh on each call, so the index must belong to the present favourites. A
    // row number left over from a longer list falls outside and counts as not playing.
    const QList<audio::LibraryTrack> favourites = storesOf(*this).library.favourites();
    if (index < 0 || index >= favourites.size() || !audio::AudioManager::exists())
        return false;
    const std::optional<audio::MediaItem> &item = audio::AudioManager::instance().feed().currentItem();
    return item && LibraryTiles::matchesTrackMediaItem(*item, favourites.at(index));
}

bool AudioLibraryPageState::isFavouritePath(const QString &path, int) const
{
    return storesOf(*this).library.isFavouritePath(path);
}

void AudioLibraryPageState::toggleFavouritePath(const QString &path) { storesOf(*this).library.toggleFavouritePath(path); }

// Rows from favourites() keep the library's order, so the index names the same track here. An
// index outside the list does nothing.
void AudioLibraryPageState::toggleFavourite(int index)
{
    const QList<audio::LibraryTrack> favourites = storesOf(*this).library.favourites();
    if (index >= 0 && index < favourites.size())
        storesOf(*this).library.toggleFavourite(favourites.at(index));
}

double AudioLibraryPageState::recentShelfHeight(double textScale) const
{
    return LibraryTiles::recentShelfHeight(textScale, recentHasArtist());
}

double AudioLibraryPageState::recommendationShelfHeight(double textScale) const
{
    return LibraryTiles::recommendationShelfHeight(textScale);
}

void AudioLibraryPageState::openPlayer(int index) { openPlayerOn(m_visible, index); }

// The player gets the whole list with the index, so it knows the neighbours of the chosen file. An
// index outside the list opens nothing.
void AudioLibraryPageState::openPlayerOn(const QStringList &files, int index)
{
    if (index < 0 || index >= files.size())
        return;
    const QVariantMap properties{{QStringLiteral("file"), files.at(index)},
                                 {QStringLiteral("playlist"), files},
                                 {QStringLiteral("initialIndex"), index}};
    platform::AppNavigator &navigator = platform::AppNavigator::instance();
    // A library the player opened gives its place to the new player, so back returns to the
    // earlier player and not to this page.
    if (m_openedFromPlayer)
        navigator.replace(QVariant(navigator.route(platform::Routes::audioPlayer)), properties);
    else
        navigator.pushRoute(platform::Routes::audioPlayer, properties);
}

// Queues all favourites and starts at the chosen one. The two kinds open the player in opposite
// order: an online track shows the player first and starts behind it, while a local file is
// started first and the player is pushed afterwards with that file's path.
void AudioLibraryPageState::openFavourite(int index)
{
    const QList<audio::LibraryTrack> favourites = storesOf(*this).library.favourites();
    if (index < 0 || index >= favourites.size() || !audio::AudioManager::exists())
        return;
    const audio::LibraryTrack track = favourites.at(index);
    audio::AudioManager &engine = audio::AudioManager::instance();
    if (!track.isLocalFile()) {
        // The now-playing form shows what the engine plays, as it starts.
        platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer, {{QStringLiteral("file"), QString()},
                                                                                     {QStringLiteral("playlist"), QStringList()},
                                                                                     {QStringLiteral("initialIndex"), 0}});
        detach(engine.runner().playTracks(favourites, int(index)), "playing a favourite");
        return;
    }
    // The tracks are copied into the frame, so a favourite removed during the wait does not shift
    // the index. If the start throws, or the page closes meanwhile, the player is not pushed.
    detach([](QPointer<AudioLibraryPageState> self, QList<audio::LibraryTrack> tracks, int index) -> QCoro::Task<> {
        co_await audio::AudioManager::instance().runner().playTracks(tracks, index);
        if (self && self->m_mounted)
            platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer,
                                                         {{QStringLiteral("file"), tracks.at(index).ref},
                                                          {QStringLiteral("playlist"), QStringList()},
                                                          {QStringLiteral("initialIndex"), 0}});
    }(this, favourites, index),
           "playing a favourite");
}

void AudioLibraryPageState::showSnack(const QString &key)
{
    if (m_mounted)
        platform::MessageBarHost::instance().show(i18n::AudioPlayerChromeStrings::get(key), 2000);
}

// Shows the confirmation only when the engine answers true. The task is already running when it
// arrives, because QCoro tasks start at once; taking it by value makes this coroutine its owner
// for the length of the wait.
QCoro::Task<> AudioLibraryPageState::queueAction(QCoro::Task<bool> action, QString confirmationKey)
{
    QPointer<AudioLibraryPageState> self(this);
    const bool added = co_await std::move(action);
    if (added && self)
        self->showSnack(confirmationKey);
}

void AudioLibraryPageState::playNextFile(const QString &path)
{
    // Without an engine nothing is queued and no message appears, since the confirmation belongs
    // to the engine's answer.
    if (audio::AudioManager::exists())
        detach(queueAction(audio::AudioManager::instance().runner().playNextFile(path), QStringLiteral("play_next_added")), "play next");
}

void AudioLibraryPageState::addFileToQueue(const QString &path)
{
    if (audio::AudioManager::exists())
        detach(queueAction(audio::AudioManager::instance().runner().addFileToQueue(path), QStringLiteral("queue_added")), "add to queue");
}

void AudioLibraryPageState::playNextFavourite(int index)
{
    const QList<audio::LibraryTrack> favourites = storesOf(*this).library.favourites();
    if (index >= 0 && index < favourites.size() && audio::AudioManager::exists())
        detach(queueAction(audio::AudioManager::instance().runner().playNextTrack(favourites.at(index)), QStringLiteral("play_next_added")),
               "play next");
}

void AudioLibraryPageState::addFavouriteToQueue(int index)
{
    const QList<audio::LibraryTrack> favourites = storesOf(*this).library.favourites();
    if (index >= 0 && index < favourites.size() && audio::AudioManager::exists())
        detach(queueAction(audio::AudioManager::instance().runner().addTrackToQueue(favourites.at(index)), QStringLiteral("queue_added")),
               "add to queue");
}

void AudioLibraryPageState::deleteTrackFile(const QString &path) { detach(deleteFile(path), "deleting a track's file"); }

// Takes the path by value, because the caller's string may be gone after the first wait. The order
// is stop, delete, reload, message, and the page is tested again after the waits before it is
// used.
QCoro::Task<> AudioLibraryPageState::deleteFile(QString path)
{
    QPointer<AudioLibraryPageState> self(this);
    if (!m_mounted)
        co_return;
    storage::StorageService &files = storage::storesOf(*this).storage; // outlives this page
    if (audio::AudioManager::exists()) {
        audio::AudioManager &engine = audio::AudioManager::instance();
        // Stops playback only when the engine's current file is the one to be deleted. It has to
        // happen before the deletion, because some systems refuse to remove a file that is still
        // open.
        if (engine.playQueue().currentFile() && LibraryTiles::sameAudioPath(*engine.playQueue().currentFile(), path)) {
            // A failed stop is swallowed, so it does not keep the file from being deleted.
            try {
                co_await engine.stop();
            } catch (const std::exception &) {
            }
        }
    }
    const platform::Status deleted = files.deleteFile(path); // only in the product's own folders: a favourite pulled from the cloud may name any file
    if (!self)
        co_return;
    if (!deleted.ok()) {
        if (self->m_mounted)
            platform::MessageBarHost::instance().show(i18n::catalogText(QStringLiteral("downloads"), QStringLiteral("file_delete_failed")), 3000);
        co_return;
    }
    // The reload is forced so the file leaves the lists through a fresh rebuild, and the message
    // waits until that is done.
    co_await self->load(true);
    if (self && self->m_mounted)
        platform::MessageBarHost::instance().show(i18n::AudioPlayerStrings::get(QStringLiteral("delete")), 2000);
}

void AudioLibraryPageState::renamePlaylist(const QString &id, const QString &name) { storesOf(*this).library.renamePlaylist(id, name); }

void AudioLibraryPageState::deletePlaylist(const QString &id) { storesOf(*this).library.deletePlaylist(id); }

// Changes the stored history first and then reads it back instead of editing m_recentQueries, so
// the page shows just what is stored.
void AudioLibraryPageState::removeRecentQueryFromHome(const QString &query)
{
    OnlineSearchHistory::removeOne(platform::PrefsStore::instance(), query);
    m_recentQueries = OnlineSearchHistory::read(platform::PrefsStore::instance());
    emit recentQueriesChanged();
}

void AudioLibraryPageState::clearRecentQueriesFromHome()
{
    OnlineSearchHistory::clear(platform::PrefsStore::instance());
    m_recentQueries.clear();
    emit recentQueriesChanged();
}

void AudioLibraryPageState::showLibrarySearch() { emit librarySearchRequested(QString()); }

void AudioLibraryPageState::showLibrarySearchFor(const QString &query)
{
    if (m_mounted)
        emit librarySearchRequested(query);
}

QVariantList AudioLibraryPageState::recommendations() const { return recommendationRows(viewsOf(*this).recommendations); }

QVariantList AudioLibraryPageState::recommendationRows(const RecommendationFeed &feed)
{
    QVariantList rows;
    for (const RecommendedSong &item : feed.songs()) {
        // The chart names the picture; only a web address is loaded.
        rows.append(QVariantMap{{QStringLiteral("title"), item.title},
                                {QStringLiteral("artist"), item.artist},
                                {QStringLiteral("artworkUrl"), LibrarySearchSheetState::webAddress(item.artworkUrl.value_or(QString()))},
                                {QStringLiteral("searchSeed"), item.searchSeed}});
    }
    return rows;
}

// Raises the loading flag only while the feed has no songs. With songs present the refresh runs
// quietly, and the flag stays down throughout.
void AudioLibraryPageState::ensureFeedData()
{
    RecommendationFeed &recs = viewsOf(*this).recommendations;
    if (m_feedLoading)
        return;
    if (recs.songs().isEmpty()) {
        m_feedLoading = true;
        emit feedLoadingChanged();
    }
    // The stored queries are read before the coroutine begins and travel as a parameter, so the
    // rebuild itself needs no page. The feed is passed as a pointer for the same reason.
    detach([](QPointer<AudioLibraryPageState> self, RecommendationFeed *feed, QStringList queries) -> QCoro::Task<> {
        auto rebuilding = feed->refreshFromHistory(queries, false);
        co_await rebuilding;
        // A quiet refresh never raised the flag, so it sends no signal here.
        if (self && self->m_feedLoading) {
            self->m_feedLoading = false;
            emit self->feedLoadingChanged();
        }
    }(this, &recs, OnlineSearchHistory::read(platform::PrefsStore::instance())),
           "the for-you feed's first rebuild");
}

// Reads the stored queries again and lets them steer the feed; with none stored it asks for the
// plain refresh. The request is not a forced one, unlike the rebuild refreshAll can start itself.
void AudioLibraryPageState::refreshHomeContentSources()
{
    if (!m_mounted)
        return;
    m_recentQueries = OnlineSearchHistory::read(platform::PrefsStore::instance());
    emit recentQueriesChanged();
    if (RecommendationFeed &recs = viewsOf(*this).recommendations; m_recentQueries.isEmpty())
        recs.requestRefresh();
    else
        recs.requestRefreshFromHistory(m_recentQueries, false);
}

// refreshAll raises m_refreshing before its first wait and starts running inside this call, so a
// second request during a refresh is turned away by this test.
void AudioLibraryPageState::refresh(bool rebuildRecommendations)
{
    if (m_refreshing)
        return;
    detach(refreshAll(rebuildRecommendations), "refreshing the library page");
}

QCoro::Task<> AudioLibraryPageState::refreshAll(bool rebuildRecommendations)
{
    QPointer<AudioLibraryPageState> self(this);
    m_refreshing = true;
    emit refreshingChanged();
    // The home feed's forced rebuild runs beside the page's reload; the indicator waits for both.
    std::optional<QCoro::Task<>> rebuild;
    if (rebuildRecommendations)
        rebuild.emplace(viewsOf(*this).recommendations.refreshFromHistory(m_recentQueries, true));
    co_await load(true);
    if (self)
        self->refreshHomeContentSources();
    // The task belongs to the local optional, so waiting for it needs no page. Members are used
    // only after the test that follows.
    if (rebuild)
        co_await std::move(*rebuild);
    if (self) {
        self->m_refreshing = false;
        emit self->refreshingChanged();
    }
}

// Plays the track at index as the seed of a radio queue; the other tracks of the list are not
// queued. The index is clamped, so with 5 tracks 9 becomes 4 and -1 becomes 0. The empty list has
// to be ruled out first, as it has no valid index.
void AudioLibraryPageState::playOnlineSearchTracks(const QList<audio::LibraryTrack> &tracks, int index)
{
    if (!m_mounted || tracks.isEmpty())
        return;
    const audio::LibraryTrack seed = tracks.at(qBound(0, index, int(tracks.size()) - 1));
    // The now-playing form: the player follows the engine while the seed starts.
    platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer, {{QStringLiteral("file"), QString()},
                                                                                 {QStringLiteral("playlist"), QStringList()},
                                                                                 {QStringLiteral("initialIndex"), 0}});
    startOnlineRadioQueue(seed);
}

QCoro::Task<void> AudioLibraryPageState::startOnlineRadioQueue(audio::LibraryTrack seed)
{
    if (!audio::AudioManager::exists())
        co_return;
    QPointer<audio::AudioManager> mgr = &audio::AudioManager::instance();
    // The seed is played alone first, so it need not wait for the radio lookup. Tracks found later
    // are appended behind it.
    try {
        audio::QueueRunner::TrackOptions options;
        options.strictOrder = true;
        QList<audio::LibraryTrack> alone;
        alone.append(seed);
        auto start = mgr->runner().playTracks(alone, 0, options);
        co_await start;
    } catch (const std::exception &) {
        co_return; // the engine reports a failed start itself
    }
    try {
        QHash<QString, double> affinity;
        const QMap<QString, double> weights = storesOf(*this).history.normalizedAffinity();
        for (auto it = weights.begin(); it != weights.end(); ++it)
            affinity.insert(it.key(), it.value());
        // The ref goes along only for a site track; for other kinds the radio is asked with the
        // artist, the title and the listening weights alone.
        const QString seedId = seed.kind == audio::LibraryTrackKind::Youtube ? seed.ref : QString();
        const OnlineMusic music = viewsOf(*this).music;
        auto asking = music.radio(affinity, seed.artist.value_or(QString()), seed.title.value_or(QString()), seedId);
        const QList<audio::YouTubeMusicSearchResult> hits = co_await asking;
        // The seed's id is in the set from the start, so the playing track is not appended again,
        // and a repeated hit gets in once. Example: with seed B, the hits A, B, A leave just A.
        QSet<QString> seen{seed.id()};
        QList<audio::LibraryTrack> radio;
        for (const audio::YouTubeMusicSearchResult &hit : hits) {
            const audio::LibraryTrack track = trackFromYouTubeSearchResult(hit);
            if (seen.contains(track.id()))
                continue;
            seen.insert(track.id());
            radio.append(track);
        }
        // The engine is held through a QPointer, which turns null if it was destroyed during the
        // lookup.
        if (radio.isEmpty() || !mgr)
            co_return;
        // The engine appends only while the seed is still its current track.
        auto append = mgr->runner().appendTracksToCurrentQueue(radio, seed.id());
        co_await append;
    } catch (const std::exception &e) {
        qCWarning(lcLibrary).noquote() << "AudioLibraryPage: online radio queue failed:" << e.what();
    }
}

// Queues the download first, then moves to tab 0 and names the track in a message. A blank title
// is replaced by the text for an unknown one. The page is tested after the wait, before any member
// is used.
QCoro::Task<void> AudioLibraryPageState::addSearchTrackOffline(audio::LibraryTrack track)
{
    QPointer<AudioLibraryPageState> self(this);
    auto enqueue = storesOf(*this).downloader.enqueueTrack(track);
    co_await enqueue;
    if (!self)
        co_return;
    setTabIndex(0);
    if (!m_mounted)
        co_return;
    QString title = track.title.value_or(QString()).trimmed();
    if (title.isEmpty())
        title = i18n::AudioPlayerChromeStrings::get(QStringLiteral("queue_unknown_title"));
    platform::MessageBarHost::instance().show(
        i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("added_offline_downloading"), {{QStringLiteral("title"), title}}),
        2000);
}

// The library is initialised before the request goes out, so a picker opened by the signal finds
// its playlists ready.
void AudioLibraryPageState::showSearchTrackPlaylistPicker(const audio::LibraryTrack &track)
{
    storesOf(*this).library.initialize();
    if (m_mounted)
        emit searchTrackPlaylistPickerRequested(track.toJson().toVariantMap());
}

void AudioLibraryPageState::playRecommendationSeed(const QString &seed) { runRecommendationSeed(seed); }

// Searches for the text and plays the first hit as a radio seed. A search without hits opens the
// library search instead and leaves the history as it was; a text that is blank after trimming
// does nothing.
QCoro::Task<void> AudioLibraryPageState::runRecommendationSeed(QString seed)
{
    const QString text = seed.trimmed();
    if (text.isEmpty())
        co_return;
    QPointer<AudioLibraryPageState> self(this);
    try {
        // A copy in the coroutine's frame, so the lookup functions stay alive through the wait
        // even if the page closes.
        const OnlineMusic music = viewsOf(*this).music;
        auto searching = music.search(text);
        const QList<audio::YouTubeMusicSearchResult> hits = co_await searching;
        if (hits.isEmpty()) {
            if (self && self->m_mounted)
                self->showLibrarySearch();
            co_return;
        }
        QList<audio::LibraryTrack> tracks;
        for (const audio::YouTubeMusicSearchResult &hit : hits)
            tracks.append(trackFromYouTubeSearchResult(hit));
        // Online play needs the page; a page closed meanwhile plays nothing but keeps the query.
        if (self)
            self->playOnlineSearchTracks(tracks, 0);
        platform::PrefsStore &prefs = platform::PrefsStore::instance();
        OnlineSearchHistory::push(prefs, text);
        // Only a page still there reads the stored history back and asks for a feed rebuilt around
        // it.
        if (self && self->m_mounted) {
            self->m_recentQueries = OnlineSearchHistory::read(prefs);
            emit self->recentQueriesChanged();
            viewsOf(*self).recommendations.requestRefreshFromHistory(self->m_recentQueries, true);
        }
    } catch (const std::exception &e) {
        qCWarning(lcLibrary).noquote() << "AudioLibraryPage: recommendation play failed:" << e.what();
    }
}

void AudioLibraryPageState::playHistoryEntry(int index)
{
    const QList<PlayedEntry> recent = storesOf(*this).history.recent();
    if (index >= 0 && index < recent.size())
        playHistoryTrack(recent.at(index).track);
}

// Chooses by where the track can be played: a file on disk opens in the player, a missing file is
// searched for online, and an online track starts a radio queue of its own.
QCoro::Task<void> AudioLibraryPageState::playHistoryTrack(audio::LibraryTrack track)
{
    if (track.isLocalFile()) {
        if (QFileInfo::exists(track.ref)) {
            openPlayerOn({track.ref}, 0);
            co_return;
        }
        // A file that is gone plays online by its title and artist.
        QStringList parts;
        // Absent and blank parts are left out, so a title "Song" with the artist "Band" searches
        // for "Song Band", and without an artist for "Song". With both blank nothing is played.
        for (const std::optional<QString> &part : {track.title, track.artist}) {
            if (part && !part->trimmed().isEmpty())
                parts.append(part->trimmed());
        }
        const QString text = parts.join(QLatin1Char(' ')).trimmed();
        if (!text.isEmpty())
            runRecommendationSeed(text);
        co_return;
    }
    playOnlineSearchTracks({track}, 0);
}

void AudioLibraryPageState::showAddUrlSheet()
{
    storesOf(*this).library.initialize();
    if (m_mounted)
        emit addUrlSheetRequested();
}

// Wider than the add sheet's isAudioPlaying: a track still being resolved counts as busy too, so a
// newly added link does not push aside a song that is about to start.
bool AudioLibraryPageState::audioBusy()
{
    if (!audio::AudioManager::exists())
        return false;
    const audio::AudioManager &mgr = audio::AudioManager::instance();
    return mgr.playing() || mgr.activity().resolving();
}

// Shows the player in its now-playing form, then starts the playlist at index. The empty playlist
// must be turned away before the clamp, since its upper bound would be -1.
void AudioLibraryPageState::playFromLinks(const audio::AudioPlaylist &playlist, int index)
{
    if (playlist.tracks.isEmpty() || !audio::AudioManager::exists())
        return;
    platform::AppNavigator::instance().pushRoute(platform::Routes::audioPlayer, {{QStringLiteral("file"), QString()},
                                                                                 {QStringLiteral("playlist"), QStringList()},
                                                                                 {QStringLiteral("initialIndex"), 0}});
    detach(audio::AudioManager::instance().runner().playTracks(playlist.tracks, qBound(0, index, int(playlist.tracks.size()) - 1)),
           "playing From Links");
}

void AudioLibraryPageState::onTrackAdded(const QVariantMap &value)
{
    const std::optional<audio::LibraryTrack> parsed = audio::LibraryTrack::fromJson(QJsonObject::fromVariantMap(value));
    if (!parsed)
        return;
    const audio::LibraryTrack track = *parsed;
    LibraryService &library = storesOf(*this).library;
    const audio::AudioPlaylist before = library.getOrCreateFromLinksPlaylist();
    library.addToPlaylist(before.id, track);
    // before is a copy from ahead of the addition and may lack the new track, so the playlist is
    // read again by its id. The copy serves if that finds nothing.
    const audio::AudioPlaylist links = library.playlistFor(before.id).value_or(before);
    // The download is queued whether or not something plays, as the branches below decide only
    // about playback and messages.
    detach(storesOf(*this).downloader.enqueueTrack(track), "queueing a link's download");
    // The added track when it was new, else the playlist's last one.
    const int last = int(links.tracks.size()) - 1;
    // While other audio is busy the added track does not interrupt it; a message offers to play it
    // instead. Otherwise playback starts at once.
    if (audioBusy()) {
        if (!m_mounted)
            return;
        QString title = track.title.value_or(QString()).trimmed();
        if (title.isEmpty())
            title = i18n::AudioPlayerChromeStrings::get(QStringLiteral("queue_unknown_title"));
        platform::MessageBarHost &bars = platform::MessageBarHost::instance();
        const int bar = bars.show(i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("track_added_from_links"), {{QStringLiteral("title"), title}}),
                                  2000, i18n::AudioPlayerChromeStrings::get(QStringLiteral("play_now")));
        QPointer<AudioLibraryPageState> self(this);
        // The slot has to cut its own connection, which exists only once connect has returned, so
        // both share this holder. Disconnecting after the matching bar has closed makes the slot
        // act once and releases its copies; without it, a slot would stay behind for each added
        // link.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(&bars, &platform::MessageBarHost::closed, this, [self, bar, links, last, connection](int id, platform::MessageBarHost::CloseReason reason) {
            // The signal reports the closing of other bars too, so the id picks out the one shown
            // here.
            if (id != bar)
                return;
            QObject::disconnect(*connection);
            if (reason == platform::MessageBarHost::CloseReason::Action && self)
                self->playFromLinks(links, last);
        });
        setTabIndex(2);
        return;
    }
    setTabIndex(2);
    if (m_mounted)
        playFromLinks(links, last);
}

void AudioLibraryPageState::onTracksAdded(const QVariantList &values)
{
    QList<audio::LibraryTrack> tracks;
    for (const QVariant &value : values) {
        // Values that fromJson cannot read are left out; if none remain, nothing is queued or
        // shown.
        if (const std::optional<audio::LibraryTrack> track = audio::LibraryTrack::fromJson(QJsonObject::fromVariantMap(value.toMap())))
            tracks.append(*track);
    }
    if (tracks.isEmpty())
        return;
    LibraryService &library = storesOf(*this).library;
    const audio::AudioPlaylist links = library.getOrCreateFromLinksPlaylist();
    QPointer<AudioLibraryPageState> self(this);
    // State goes in as parameters here too, so it outlives the lambda. The queueing works on the
    // downloader alone and carries on when the page closes; the page is tested before it is used
    // again.
    [](QPointer<AudioLibraryPageState> self, UrlAudioDownloader *downloader, QList<audio::LibraryTrack> tracks, audio::AudioPlaylist links) -> QCoro::Task<void> {
        auto enqueue = downloader->enqueueTracks(tracks);
        const int queued = co_await enqueue;
        qCInfo(lcLibrary).noquote() << QStringLiteral("Library: enqueued %1 / %2 playlist downloads").arg(queued).arg(tracks.size());
        if (!self)
            co_return;
        const int length = int(links.tracks.size());
        // Finds the first of the new tracks, which sit at the playlist's end. With 10 tracks in
        // the playlist and 3 added, start is 7. With 5 in the playlist and 8 handed over, 5 - 8 is
        // -3 and is raised to 0. An empty playlist gives 0 as well.
        const int start = qBound(0, length - int(tracks.size()), qMax(0, length - 1));
        const QString count = QString::number(tracks.size());
        // Moves the download of the track about to be played to the front of the queue. The test
        // covers the empty playlist, where start is 0 but no track exists.
        const auto prioritise = [downloader, links, start] {
            if (start < links.tracks.size())
                detach(downloader->prioritiseTrack(links.tracks.at(start).id()), "moving a link's download to the front");
        };
        if (audioBusy()) {
            if (!self->m_mounted)
                co_return;
            self->setTabIndex(2);
            platform::MessageBarHost &bars = platform::MessageBarHost::instance();
            const int bar = bars.show(i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("tracks_added_from_links_downloading"), {{QStringLiteral("count"), count}}),
                                      3000, i18n::AudioPlayerChromeStrings::get(QStringLiteral("play_now")));
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(&bars, &platform::MessageBarHost::closed, self.data(),
                                           [self, bar, links, start, prioritise, connection](int id, platform::MessageBarHost::CloseReason reason) {
                                               if (id != bar)
                                                   return;
                                               QObject::disconnect(*connection);
                                               // Only the bar's button starts playback; a bar that
                                               // closes in another way just has its connection
                                               // removed.
                                               if (reason != platform::MessageBarHost::CloseReason::Action || !self || links.tracks.isEmpty())
                                                   return;
                                               prioritise();
                                               self->playFromLinks(links, start);
                                           });
            co_return;
        }
        self->setTabIndex(2);
        if (links.tracks.isEmpty()) {
            if (self->m_mounted)
                platform::MessageBarHost::instance().show(i18n::AudioPlayerStrings::get(QStringLiteral("url_generic_error")));
            co_return;
        }
        // The download moves forward even when the page is not mounted, while playback and the
        // message need the page.
        prioritise();
        if (!self->m_mounted)
            co_return;
        self->playFromLinks(links, start);
        platform::MessageBarHost::instance().show(
            i18n::catalogText(QStringLiteral("audio_player_chrome"), QStringLiteral("tracks_added_downloading"), {{QStringLiteral("count"), count}}), 3000);
    }(self, &storesOf(*this).downloader, tracks, links);
}

// The detail page gets the playlist's id, not its contents, together with the files this page
// knows at the moment of opening.
void AudioLibraryPageState::openPlaylist(const QString &id)
{
    platform::AppNavigator::instance().push(QVariant(QUrl(QStringLiteral("qrc:/Corvane/Library/qml/PlaylistDetailPage.qml"))),
                                            {{QStringLiteral("playlistId"), id}, {QStringLiteral("knownFiles"), allFiles()}});
}

} // namespace corvane::library
