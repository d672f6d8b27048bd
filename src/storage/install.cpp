#include "storage/install.h"

#include "platform/datawipe.h"
#include "storage/artcache.h"
#include "storage/logging.h"
#include "storage/thumbnailservice.h"

#include <QCoreApplication>

namespace corvane::storage {

Installed::Installed(const platform::Paths &paths, platform::PrefsStore &prefs, platform::SecureStore &secrets)
    : pinGate(prefs, secrets)
    , service(paths, prefs)
    , vault(paths, prefs, secrets, pinGate, service)
{
}

std::unique_ptr<Installed> install(const platform::Paths &paths, platform::PrefsStore &prefs,
                                   platform::SecureStore &secrets)
{
    auto installed = std::make_unique<Installed>(paths, prefs, secrets);
    // The clear copies of locked files being viewed go with the program, however it is closed.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &installed->vault, &PrivateVaultStore::dropViewCopies);
    ThumbnailService::dropOlderCaches(paths);
    ArtCache::moveFromDocuments(paths);
    // "Delete all data" takes every picture made of the user's files, as it takes the other stores.
    StorageService *service = &installed->service;
    platform::DataWipe &wipe = platform::DataWipe::instance();
    wipe.registerStore(QStringLiteral("thumbnails"), service, [service] { service->forgetThumbnails(); });
    wipe.registerStore(QStringLiteral("album art"), service, [service] { service->forgetAlbumArt(); });
    if (installed->vault.hasContent()) {
        installed->vault.open().then([](const platform::Status &opened) {
            if (!opened.ok())
                qCWarning(lcStorage) << "the locked folder could not be opened:" << opened.error().message;
        });
    }
    return installed;
}

} // namespace corvane::storage
