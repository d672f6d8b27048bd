#include "downloadsui/install.h"

#include "downloads/backgrounddownloadservice.h"
#include "browser/platformbrowserpagestate.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/youtubedownloadservice.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/linkstorageservice.h"
#include "downloadsui/pages.h"
#include "downloadsui/onlinevideoplaylistservice.h"
#include "downloadsui/savedlinksbookmarkpickerpagestate.h"
#include "library/mediasyncservice.h"
#include "platform/clockwait.h"
#include "platform/datawipe.h"
#include "settings/neighbours.h"
#include "platform/appnavigator.h"

#include <QCoreApplication>

namespace corvane::downloadsui {

namespace {

const QUrl kPlaylistsPage(QStringLiteral("qrc:/Corvane/Downloadsui/qml/OnlineVideoPlaylistsPage.qml"));

// Opens a page on the app's navigator; completes with what it closed with once it has gone.
QCoro::Task<QVariant> showUntilClosed(QUrl page)
{
    platform::Completion<QVariant> closed;
    const bool shown = platform::AppNavigator::instance().pushForResult(
        page, {}, [closed](const QVariant &result) mutable { closed.complete(result); });
    if (!shown)
        co_return QVariant();
    auto wait = closed.wait();
    co_return co_await wait;
}

class SettingsScreens : public settings::NeighbourScreens {
public:
    QCoro::Task<QVariant> open(Screen screen) override
    {
        if (screen == Screen::OnlineVideoPlaylists)
            co_return co_await showUntilClosed(kPlaylistsPage);
        if (screen == Screen::BookmarkPicker)
            co_return co_await showUntilClosed(SavedLinksBookmarkPickerPageState::page());
        co_return QVariant();
    }
};

} // namespace

void install(const InstallServices &services)
{
    DownloadsRouter &router = services.router;
    router.setQuickDownloader(services.quickDownload);
    router.attach(services.navigator);
    auto &navigator = platform::AppNavigator::instance();
    navigator.registerRoute(platform::Routes::storageManager, QUrl(QStringLiteral("qrc:/Corvane/Downloadsui/qml/StorageManagerPage.qml")));
    navigator.registerRoute(platform::Routes::downloads, QUrl(QStringLiteral("qrc:/Corvane/Downloadsui/qml/DownloadsPage.qml")));
    navigator.registerRoute(platform::Routes::savedLinks, QUrl(QStringLiteral("qrc:/Corvane/Downloadsui/qml/LinkStoragePage.qml")));
    navigator.registerRoute(platform::Routes::downloadsPopover, Pages::downloadsPopover());
    navigator.registerRoute(platform::Routes::downloadCompletePopup, Pages::downloadCompletePopup());
    if (services.queue)
        router.watch(*services.queue);
    if (services.notices) {
        services.notices->initialize();
        if (services.routeNoticeTaps)
            QObject::connect(services.notices, &downloads::BackgroundDownloadService::notificationTapped, &router,
                             &DownloadsRouter::handleNotificationPayload);
    }
}

void installVideoPlaylists(OnlineVideoPlaylistService &store, std::function<void()> push)
{
    store.setPushHook(std::move(push));
    // After all data is deleted the next save writes back none of the deleted playlists.
    platform::DataWipe::instance().registerStore(QStringLiteral("video playlists"), &store, [&store] { store.reload(); });
    // The gallery's playlists button opens the screen by this route.
    platform::AppNavigator::instance().registerRoute(platform::Routes::onlineVideoPlaylists, kPlaylistsPage);
}

browser::PageMedia::VideoPlaylists pageVideoPlaylists(OnlineVideoPlaylistService &store)
{
    return browser::PageMedia::VideoPlaylists::offered({
        .playlists =
            [&store] {
                store.initialize();
                QList<std::pair<QString, QString>> rows;
                for (const OnlineVideoPlaylist &playlist : store.playlists())
                    rows.append({playlist.id, playlist.name});
                return rows;
            },
        .create = [&store](const QString &name) { return store.createPlaylist(name); },
        .add =
            [&store](const QString &id, const QString &url, const QString &title) {
                return store.addEntry(id, url, title, std::nullopt, downloads::YoutubeDownloadService::isYouTubeUrl(url));
            },
    });
}

library::VideoPlaylistSync videoPlaylistSync(OnlineVideoPlaylistService &store)
{
    return {
        .exportForSync =
            [&store] {
                store.initialize();
                return store.exportForSync();
            },
        .applyRemoteSync = [&store](QJsonArray remote) { return store.applyRemoteSyncTask(std::move(remote)); },
        .dropPlaylists = [&store](const QSet<QString> &ids) { store.dropSyncedPlaylists(ids); },
        .takeUnreadable = [&store] { return store.takeUnreadable(); },
        .revision = [&store] { return store.revision(); },
    };
}

settings::NeighbourScreens &settingsScreens()
{
    static SettingsScreens screens;
    return screens;
}

} // namespace corvane::downloadsui
