#include "settingsui/install.h"

#include "platform/appnavigator.h"
#include "uikit/qmltables.h"

namespace corvane::settingsui {

void install()
{
    auto &navigator = platform::AppNavigator::instance();
    navigator.registerRoute(platform::Routes::settings, QUrl(QStringLiteral("qrc:/Corvane/Settings/qml/SettingsPage.qml")));
    navigator.registerRoute(platform::Routes::safetyCenter, QUrl(QStringLiteral("qrc:/Corvane/Settings/qml/SafetyCenterPage.qml")));
    navigator.registerRoute(platform::Routes::siteSettings, QUrl(QStringLiteral("qrc:/Corvane/Settings/qml/SiteSettingsPage.qml")));
    navigator.registerRoute(platform::Routes::privateBrowsingIntro, QUrl(QStringLiteral("qrc:/Corvane/Settings/qml/IncognitoIntroSheet.qml")));
}

void attachViews(QQmlEngine &engine, ScreenNeighbours neighbours) { uikit::attachTable(engine, std::move(neighbours)); }

} // namespace corvane::settingsui
