#pragma once

#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadsviews.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "filtering/userscriptviews.h"
#include "library/libraryviews.h"
#include "library/recommendationfeed.h"
#include "navigation/customenginestore.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/navigatorrequests.h"
#include "navigation/shortcutservice.h"
#include "platform/paths.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "storage/keptprivatetabs.h"
#include "storage/lockedfoldercontroller.h"
#include "storage/privatevaultstore.h"
#include "storage/screens.h"
#include "storage/storageservice.h"
#include "support/quiethttp.h"
#include "support/fakedesktop.h"
#include "support/homescreens.h"
#include "uikit/qmltables.h"
#include "video/videoviews.h"
#include "support/downloadsrouting.h"
#include "support/queueservices.h"
#include "support/quietpins.h"

#include <QQmlEngine>

namespace corvane::testsupport {

// The locked folder of a test that keeps no private tabs behind it.
class NoKeptPrivateTabs final : public storage::KeptPrivateTabs {
public:
    QCoro::Task<platform::Status> load() override { co_return platform::Status(); }
    QList<Tab> tabs() const override { return {}; }
    std::optional<Tab> takeForReopen(const QString &) override { return std::nullopt; }
};

// A locked folder over these kept tabs that reopens nothing.
inline storage::LockedFolderNeighbours lockedFolderOver(storage::KeptPrivateTabs &tabs)
{
    return {.privateTabs = tabs, .openPrivateTab = [](const QString &) {}};
}

// Lyrics that are never found.
inline library::LyricsLookup noLyrics()
{
    return [](QString, QString, std::optional<qint64>, bool, platform::CancelToken) -> QCoro::Task<audio::AudioLyricsResult> { co_return {}; };
}

// Art that no catalogue has.
inline library::ArtworkLookup noArtwork()
{
    return [](QString, QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
}

// Link lookups that find nothing: every link is one no service plays.
inline library::LinkLookups noLinks()
{
    return {.resolve = [](QString) -> QCoro::Task<audio::ResolvedAudio> { throw audio::UnsupportedAudioUrlException(); co_return {}; },
            .previewPlaylist = [](QString) -> QCoro::Task<audio::YouTubePlaylistInfo> { throw audio::UnsupportedAudioUrlException(); co_return {}; },
            .resolvePlaylist = [](QString) -> QCoro::Task<QList<audio::ResolvedAudio>> { throw audio::UnsupportedAudioUrlException(); co_return {}; }};
}

// A for-you feed with no songs whose refreshes find none.
class QuietRecommendations final : public library::RecommendationFeed {
public:
    QList<library::RecommendedSong> songs() const override { return {}; }
    QCoro::Task<> refreshFromHistory(QStringList, bool) override { co_return; }
    void requestRefresh() override {}
    void requestRefreshFromHistory(const QStringList &, bool) override {}
};

// The process's quiet feed, for views that recommend nothing.
inline library::RecommendationFeed &quietRecommendations()
{
    static QuietRecommendations feed;
    return feed;
}

// The tag reader of the quiet views, for the test process.
inline audio::AudioMetadataService &quietTags()
{
    static audio::AudioMetadataService tags;
    return tags;
}

// The library views' table that finds no icon, no music, no lyrics, no art and no recommendations.
inline library::LibraryViews quietLibraryViews()
{
    return {.siteIcon = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; },
            .music = {.search = [](QString) -> QCoro::Task<QList<audio::YouTubeMusicSearchResult>> { co_return {}; },
                      .radio = [](QHash<QString, double>, QString, QString, QString) -> QCoro::Task<QList<audio::YouTubeMusicSearchResult>> { co_return {}; },
                      .warm = [](QStringList) {}},
            .lyrics = noLyrics(),
            .artwork = noArtwork(),
            .links = noLinks(),
            .recommendations = quietRecommendations(),
            .tags = quietTags()};
}

// The gallery's and locked folder's stores of a test that follows neither: the storage it is
// handed, and a locked folder of the engine's own over the process's folders and preferences and a
// keychain of the test's own, behind the test's quiet PIN gate.
inline storage::StorageStores quietStorageStores(QQmlEngine &engine, storage::StorageService &files)
{
    static platform::FakeSecureStore secrets;
    auto *vault = new storage::PrivateVaultStore(platform::Paths::instance(), platform::PrefsStore::instance(),
                                                 secrets, quietPins(), files, &engine);
    return {.storage = files, .vault = *vault};
}

// The library views' stores of a test that follows none: a library and a play history of the
// engine's own over the process's preferences, and an offline download queue of its own that keeps
// nothing and fetches nothing (every job it is given fails).
inline library::LibraryStores quietLibraryStores(QQmlEngine &engine)
{
    auto *library = new library::LibraryService(
        platform::PrefsStore::instance(), [] {}, &engine);
    auto *history = new library::PlayHistoryService(
        platform::PrefsStore::instance(), [] {}, &engine);
    auto *downloader = new library::UrlAudioDownloader({}, &engine);
    auto *sleepTimer = new audio::SleepTimerService(&engine);
    return {.library = *library, .history = *history, .downloader = *downloader, .sleepTimer = *sleepTimer};
}

// The start screen's stores of the quiet views, over the test's installed preferences: one of each
// for the test's process.
inline navigation::StartPageStores quietStartPageStores()
{
    static navigation::CustomEngineStore engines;
    static navigation::ShortcutService shortcuts;
    return {.engines = engines, .shortcuts = shortcuts};
}

// For tests whose views open screens but follow none of their links into other subsystems: every
// table the program attaches to its views' engine, each doing nothing, over the saved files of
// files (none handed: the test's quiet storage); the start screen reads the quiet start-page stores.
// The shell's root element and its lock screen take attachQuietShell (quietshell.h) besides.
inline void attachQuietViews(QQmlEngine &engine, storage::StorageService &files = quietStorage())
{
    navigation::attachStartPageStores(engine, quietStartPageStores());
    uikit::attachTable(engine, quietHomeScreens());
    uikit::attachTable(engine, postersOnly());
    static NoKeptPrivateTabs noTabs;
    uikit::attachTable(engine, lockedFolderOver(noTabs));
    storage::attachStores(engine, quietStorageStores(engine, files));
    library::attachViews(engine, quietLibraryViews());
    library::attachStores(engine, quietLibraryStores(engine));
    static const downloadsui::StorageCleaner nothingToClear({.storage = quietStorage()});
    downloadsui::attachStorageManagerViews(engine, {.cleaner = nothingToClear});
    // A queue of the test's own that nothing starts into; a test that shows its downloads
    // attaches its queue after these.
    static downloads::CentralDownloadManager noDownloads{corvane::testsupport::queueServices()};
    downloadsui::attachDownloadsViews(engine, {.queue = noDownloads, .router = quietRouter()});
    downloadsui::attachSavedLinksViews(engine, {.links = quietSavedLinks()});
    // A picture-in-picture no host serves, as the program's.
    static video::PipController noHostPip;
    // Playback options and a subtitle style over the test's preferences, as the program's.
    static video::VideoPlaybackSettings playback;
    static video::SubtitleStyleService subtitleStyle;
    video::attachViews(engine, {.openInBrowser = [](const QString &) {}, .openQuickDownload = [](const QString &) {}, .pip = noHostPip, .playback = playback, .subtitleStyle = subtitleStyle});
    // A store of scripts and extensions no one installs into (a test that does attaches its own).
    static filtering::UserScriptService noScripts{testsupport::quietHttp()};
    filtering::attachUserScripts(engine, {.scripts = noScripts});
    quietDesktop().attachTo(engine);
    // A main navigation's requests of the engine's own that nothing asks; a test that follows them
    // attaches its own.
    navigation::attachNavigatorRequests(engine, *new navigation::NavigatorRequests(&engine));
}

} // namespace corvane::testsupport
