/*
 * Binds the route names of the gallery and the locked folder to QML pages in the program's
 * resources, and hands an engine its neighbours through the table attached to that engine.
 */
#include "storage/screens.h"

#include "platform/appnavigator.h"
#include "uikit/qmltables.h"

#include <QUrl>

namespace corvane::storage {

void registerScreens()
{
    auto &navigator = platform::AppNavigator::instance();
    navigator.registerRoute(platform::Routes::gallery, QUrl(QStringLiteral("qrc:/Corvane/Storage/qml/GalleryPage.qml")));
    navigator.registerRoute(platform::Routes::lockedFolder, QUrl(QStringLiteral("qrc:/Corvane/Storage/qml/LockedFolderPage.qml")));
}

void attachViews(QQmlEngine &engine, LockedFolderNeighbours neighbours) { uikit::attachTable(engine, std::move(neighbours)); }

} // namespace corvane::storage
