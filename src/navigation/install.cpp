#include "navigation/install.h"

#include "browser/platformbrowserpagestate.h"
#include "filtering/adfilterservice.h"
#include "navigation/navigationprefs.h"
#include "navigation/browsersession.h"
#include "navigation/platformglyphs.h"
#include "webview/urlrules.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

namespace corvane::navigation {

void install(const InstallServices &services)
{
    PlatformGlyphs::loadFonts();
    installAdBlockSwitch();
    BrowserSession &session = BrowserSession::instance();
    for (webview::WebProfile *profile : {services.profiles->ordinary(), services.profiles->offTheRecord()}) {
        media::PageDownloadCoordinator::routeProfileDownloads(profile->engineProfile(), [&session] {
            browser::PlatformBrowserPageState *page = session.activePage();
            return page ? page->mediaDownloads() : nullptr;
        });
    }
    session.setPageFactory([library = services.library, webViews = services.webViews,
                            pageDownloads = services.pageDownloads](QObject *parent) {
        auto *page = new browser::PlatformBrowserPageState(
            library, browser::PlatformBrowserPageState::webViewFactory(webViews), parent);
        page->setMediaDownloads(new media::PageDownloadCoordinator(*pageDownloads, page));
        return page;
    });
    session.setPageView(services.pageView);
}

void installAdBlockSwitch()
{
    filtering::AdFilterService &filters = filtering::AdFilterService::instance();
    NavigationPrefs &prefs = NavigationPrefs::instance();
    filters.setNavigationSwitch([&prefs] { return prefs.adBlockEnabled(); });
    filters.setNavigationSwitchWriter([&prefs](bool value) { prefs.setAdBlock(value); });
    QObject::connect(&prefs, &NavigationPrefs::adBlockEnabledChanged, &filters,
                     &filtering::AdFilterService::noteNavigationSwitchChanged);
}

void openLaunchAddress(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty() && webview::UrlRules::isWebScheme(url)) {
            BrowserSession::instance().openInNewTab(url.toString());
            return;
        }
    }
}

} // namespace corvane::navigation
