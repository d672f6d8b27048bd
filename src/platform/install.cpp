#include "platform/install.h"

#include "platform/datawipe.h"
#include "platform/logging.h"
#include "platform/paths.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace corvane::platform {

std::unique_ptr<Installed> install(const QString &appDataDir)
{
    Paths::ensureDir(appDataDir);
    auto layers = std::make_unique<Installed>(appDataDir + QStringLiteral("/prefs.json"));
    if (const auto loaded = layers->prefs.load(); !loaded)
        qCWarning(lcPlatform).noquote() << "preferences:" << loaded.error().message;
    PrefsStore::setInstance(&layers->prefs);
    // A wipe made by another process over this profile reaches every store of this one, as the
    // user's own would.
    QObject::connect(&layers->prefs, &JsonFilePrefsStore::clearedByAnotherProcess, &layers->prefs,
                     [] { DataWipe::instance().announce(); });
    return layers;
}

void Installed::attachWindow(QQmlEngine &engine, QQuickWindow &window)
{
    lifecycle.watch(&window);
    filePicker.attach(&engine, &window);
    qmlNetwork = std::make_unique<CachedQmlNetwork>(Paths::instance().cacheDir() + QStringLiteral("/qml-network"));
    engine.setNetworkAccessManagerFactory(qmlNetwork.get());
}

} // namespace corvane::platform
