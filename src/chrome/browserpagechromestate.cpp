#include "chrome/browserpagechromestate.h"

#include "browser/browsertab.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "chrome/logging.h"
#include "i18n/browserwindowstrings.h"
#include "platform/clock.h"
#include "settings/browserprefs.h"
#include "settings/searchengine.h"
#include "webview/install.h"
#include "webview/iwebviewcontroller.h"
#include "webview/urlrules.h"

#include <QUrl>

namespace corvane::chrome {

using browser::BrowserTab;

namespace {

webview::SearchEngineRef configuredEngine()
{
    const settings::SearchEngine engine = settings::BrowserPrefs::instance().searchEngine();
    return {engine.searchUrl, engine.homeUrl()};
}

// http and https addresses load from the bar of an existing tab, and a typed file:// address opens
// the local file (searching for it would send a local path to the search engine); anything else is
// searched.
bool isLoadableScheme(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return url.scheme().startsWith(QLatin1StringView("http")) || url.isLocalFile();
}

} // namespace

BrowserPageChromeState::BrowserPageChromeState(QObject *parent)
    : QObject(parent)
{
}

void BrowserPageChromeState::setPage(browser::PlatformBrowserPageState *page)
{
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}

QString BrowserPageChromeState::submissionTarget(const QString &text)
{
    const QString q = text.trimmed();
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    if (prefs.aiEnabled())
        return prefs.buildSearchUrl(q);
    const QString target = webview::UrlRules::toNavigableUrl(q, configuredEngine());
    if (!target.isEmpty())
        return target;
    const QString search = prefs.buildSearchUrl(q);
    return search.isEmpty() ? configuredEngine().homePage : search;
}

void BrowserPageChromeState::onTitleSubmitted(const QString &text)
{
    const QString q = text.trimmed();
    if (q.isEmpty()) {
        qCDebug(lcChrome) << "Empty search query, ignoring";
        return;
    }
    browser::PlatformBrowserPageState *page = m_page;
    if (!page || !page->isMounted())
        return;
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    const QString target = submissionTarget(q);
    qCDebug(lcChrome).noquote() << "Navigating to:" << QUrl(target).toDisplayString(QUrl::RemoveQuery);

    const int index = page->currentIndex();
    const int count = page->tabs()->count();
    if (index < 0 || index >= count) {
        qCDebug(lcChrome) << "Invalid tab index:" << index << ", tabs length:" << count;
        // A new tab loads the target as it is (about:blank included).
        if (!page->addNewTab(target) && page->isMounted())
            emit messageRequested(i18n::BrowserUIStrings::get(QStringLiteral("navigation_failed")), 3000, true);
        return;
    }

    QUrl url(target);
    if (!isLoadableScheme(url)) {
        qCDebug(lcChrome) << "Invalid URL format, searching instead";
        url = QUrl(prefs.buildSearchUrl(q));
        if (!url.isValid())
            url = QUrl(configuredEngine().homePage);
    }
    BrowserTab *tab = page->activeTab();
    webview::IWebViewController *controller = tab ? tab->controller() : nullptr;
    if (!controller || !controller->isViewAlive()) {
        qCWarning(lcChrome) << "Navigation failed: the tab has no web view";
        emit messageRequested(QStringLiteral("Failed to navigate to URL"), 3000, true);
        return;
    }
    const QString urlText = url.toString(QUrl::FullyEncoded);
    controller->load(url, webview::UrlRules::languageHeadersForLoad(urlText, webview::acceptLanguage()));
    tab->setUrl(urlText);
    page->setLoadingProgress(0);
}

void BrowserPageChromeState::handleBack()
{
    browser::PlatformBrowserPageState *page = m_page;
    if (!page)
        return;
    BrowserTab *tab = page->activeTab();
    if (tab && tab->controller() && tab->controller()->canGoBack()) {
        m_lastBackPressMs = -1;
        tab->controller()->goBack();
        return;
    }
    const qint64 now = platform::Clock::instance().nowMs();
    if (m_lastBackPressMs < 0 || now - m_lastBackPressMs >= exitHintWindowMs) {
        m_lastBackPressMs = now;
        if (page->isMounted())
            emit messageRequested(browserChromeLabel(QStringLiteral("browser_back_exit_hint"),
                                                     QStringLiteral("Press back again to exit")),
                                  exitHintDurationMs, false);
        return;
    }
    m_lastBackPressMs = -1;
    if (page->isMounted())
        emit leaveRequested();
}

QStringList BrowserPageChromeState::toolbarIds(const QStringList &topBarActions)
{
    static const QStringList kStripOnly = {QStringLiteral("new_tab"), QStringLiteral("incognito"), QStringLiteral("menu")};
    const QStringList known = settings::BrowserPrefs::defaultQuickActionIds();
    QStringList ids;
    for (QString id : topBarActions) {
        if (id == QLatin1StringView("home"))
            id = QStringLiteral("app_home");
        if (!known.contains(id) || kStripOnly.contains(id) || ids.contains(id))
            continue;
        ids.append(id);
    }
    if (!ids.contains(QStringLiteral("app_home")))
        ids.prepend(QStringLiteral("app_home"));
    if (!ids.contains(QStringLiteral("url_bar")))
        ids.insert(ids.indexOf(QStringLiteral("app_home")) + 1, QStringLiteral("url_bar"));
    return ids;
}

QStringList BrowserPageChromeState::toolbarIds() const
{
    return toolbarIds(settings::BrowserPrefs::instance().topBarActions());
}

QString BrowserPageChromeState::browserChromeLabel(const QString &key, const QString &fallback)
{
    const QString extra = i18n::BrowserExtraStrings::get(key);
    if (!extra.isEmpty() && extra != key)
        return extra;
    const QString settings = i18n::chrome::SettingsStrings::get(key);
    if (!settings.isEmpty() && settings != key)
        return settings;
    return fallback;
}

} // namespace corvane::chrome
