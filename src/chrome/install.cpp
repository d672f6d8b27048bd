#include "chrome/install.h"

#include "browser/browsertab.h"
#include "browser/platformbrowserpagestate.h"
#include "chrome/neighbours.h"
#include "i18n/settingsstrings.h"
#include "platform/appnavigator.h"
#include "platform/jsliteral.h"

#include <QFile>
#include <QUrl>

namespace corvane::chrome {

QString readerModeScript()
{
    static const QString script = [] {
        QFile file(QStringLiteral(":/corvane/chrome/readermode.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    // The reading bar's texts, in the language of the moment.
    const QString labels = QStringLiteral("{title: %1, exit: %2}")
                               .arg(platform::jsStringLiteral(i18n::SettingsStrings::get(QStringLiteral("reader_mode_title"))),
                                    platform::jsStringLiteral(i18n::SettingsStrings::get(QStringLiteral("close"))));
    return QString(script).replace(QStringLiteral("__CORVANE_READER_LABELS__"), labels);
}

QFuture<bool> enableReadMode(browser::PlatformBrowserPageState *page)
{
    browser::BrowserTab *tab = page && page->isMounted() ? page->activeTab() : nullptr;
    if (!tab || !tab->controller())
        return QtFuture::makeReadyFuture(false);
    return page->safeRunJS(tab->controller(), readerModeScript(), QStringLiteral("ReaderMode"));
}

void openCustomizeToolbarPage()
{
    platform::AppNavigator::instance().push(QUrl(QStringLiteral("qrc:/Corvane/Chrome/qml/CustomizeToolbarPage.qml")));
}

void install(ChromeNeighbours neighbours)
{
    // Page tools the chrome owns itself.
    neighbours.showLiveZoom = [](browser::PlatformBrowserPageState *page) {
        if (page && page->isMounted())
            page->navigation()->setZoomBarVisible(true);
    };
    neighbours.enableReadMode = [](browser::PlatformBrowserPageState *page) { enableReadMode(page); };
    // Callers run it after the frame; a page that has gone by then opens nothing.
    neighbours.openCustomizeToolbarRoot = [](browser::PlatformBrowserPageState *page) {
        if (page && page->isMounted())
            openCustomizeToolbarPage();
    };
    ChromeNeighbours::install(neighbours);
}

} // namespace corvane::chrome
