#include "navigation/install.h"

#include "browser/platformbrowserpagestate.h"
#include "filtering/adfilterservice.h"
#include "platform/appnavigator.h"
#include "navigation/navigationprefs.h"
#include "navigation/browsersession.h"
#include "uikit/platformglyphs.h"
#include "navigation/tabgroupstore.h"
#include "settings/browserprefs.h"
#include "settings/safetyauditservice.h"
#include "webview/navigationpolicy.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"
#include "webview/webviewhost.h"

namespace corvane::navigation {

void install(const InstallServices &services)
{
    uikit::PlatformGlyphs::loadFonts();
    filtering::AdFilterService &filters = services.pages.adFilters;
    installAdBlockSwitch(filters);
    // The groups follow every change of the tab store from the start, whichever screen makes it.
    TabGroupStore::instance();
    platform::AppNavigator::instance().registerRoute(platform::Routes::tabsManagement, tabsManagementPage());
    BrowserSession &session = BrowserSession::instance();
    webview::WebViewHost *webViews = services.webViews;
    // The filter lists are fetched once the first web page of a run has loaded, not at start-up
    // and not ahead of that page's request.
    QObject::connect(webViews, &webview::WebViewHost::webPageLoaded, &filters, &filtering::AdFilterService::noteWebPageOpening);
    // An engine download belongs to the tab whose view asked for it, in whichever page holds it.
    for (webview::WebProfile *profile : {services.profiles->ordinary(), services.profiles->offTheRecord()}) {
        media::PageDownloadCoordinator::routeProfileDownloads(
            profile->engineProfile(),
            [&session, webViews, profile](QWebEngineDownloadRequest *request) -> media::PageDownloadCoordinator::Owner {
                webview::IWebViewController *view = webViews->controllerAskingFor(*request, *profile);
                browser::PlatformBrowserPageState *page = view ? session.pageOwning(view) : nullptr;
                if (!page || !page->media()->coordinator())
                    return {};
                return {page->media()->coordinator(), view};
            });
    }
    // corvane://newtab, from a link or a shortcut, is the engine's home page in that tab.
    webViews->policy()->setInternalPageHandler([webViews](const QUrl &url, const QString &tabId) {
        if (url.host().compare(QLatin1StringView("newtab"), Qt::CaseInsensitive) != 0)
            return false;
        QPointer<webview::QuickWebViewController> view = webViews->controllerForTab(tabId);
        // After the view has finished deciding this navigation.
        QMetaObject::invokeMethod(
            webViews,
            [view] {
                if (view)
                    view->load(QUrl(settings::BrowserPrefs::instance().searchEngine().homeUrl()));
            },
            Qt::QueuedConnection);
        return true;
    });
    session.setPageFactory([library = services.library, extensions = services.extensions, webViews,
                            pageDownloads = services.pageDownloads, pages = services.pages](QObject *parent) {
        auto *page = new browser::PlatformBrowserPageState(
            library, browser::PlatformBrowserPageState::webViewFactory(webViews), *extensions, pages, parent);
        page->setGestureTracker(webViews->gestures());
        media::PageDownloadCoordinator::Services downloads = *pageDownloads;
        webview::UserGestureTracker *gestures = webViews->gestures();
        downloads.recentUserGesture = [gestures](const QString &tabId) { return gestures->hadRecentUserGesture(tabId); };
        downloads.typedDownload = [gestures](const QString &tabId, const QUrl &url) {
            return gestures->takeTypedDownload(tabId, url);
        };
        page->media()->setCoordinator(new media::PageDownloadCoordinator(downloads, page));
        // A refused pop-up is one block of its kind in the safety centre.
        QObject::connect(page, &browser::PlatformBrowserPageState::popupBlocked,
                         &settings::SafetyAuditService::instance(), [](const QString &host) {
                             settings::SafetyAuditService::instance().recordBlock(settings::SafetyAuditCategory::Popups,
                                                                                  host);
                         });
        return page;
    });
    session.setPageView(services.pageView);
}

void installAdBlockSwitch(filtering::AdFilterService &filters)
{
    NavigationPrefs &prefs = NavigationPrefs::instance();
    filters.setNavigationSwitch([&prefs] { return prefs.adBlockEnabled(); });
    filters.setNavigationSwitchWriter([&prefs](bool value) { prefs.setAdBlock(value); });
    QObject::connect(&prefs, &NavigationPrefs::adBlockEnabledChanged, &filters,
                     &filtering::AdFilterService::noteNavigationSwitchChanged);
}

} // namespace corvane::navigation
