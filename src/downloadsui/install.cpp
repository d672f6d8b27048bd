#include "downloadsui/install.h"

#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/linkstorageservice.h"
#include "shell/appnavigator.h"
#include "shell/startupsteps.h"

namespace corvane::downloadsui {

void install(const InstallServices &services)
{
    DownloadsRouter &router = DownloadsRouter::instance();
    router.setServices(services.storage, services.launcher, services.shareSheet);
    router.setQuickDownloader(services.quickDownload);
    shell::setSavedLinksSync(&LinkStorageService::syncFromFirestore);
    shell::AppNavigator::instance().registerRoute(QStringLiteral("/storage-manager"),
                                                  QUrl(QStringLiteral("qrc:/Corvane/Downloadsui/qml/StorageManagerPage.qml")));
    if (services.queue)
        router.watch(*services.queue);
    if (services.notices) {
        services.notices->initialize();
        if (services.routeNoticeTaps)
            QObject::connect(services.notices, &downloads::BackgroundDownloadService::notificationTapped, &router,
                             &DownloadsRouter::handleNotificationPayload);
    }
}

} // namespace corvane::downloadsui
