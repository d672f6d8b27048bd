/*
 * Connects the browser page's toolbar, menu and address bar to the page that is open. Input
 * arrives as action ids or typed text and leaves as calls on m_page, as calls to functions held in
 * ChromeNeighbours, or as signals that ask the view to open something. menuSnapshot and
 * menuCallbacks give the browser menu its state and its actions. Preference changes come back
 * through connections made in the constructor, which reapply zoom and reload the active tab for a
 * new user agent. The page can be missing or unmounted, so m_page is tested at the time of use.
 */
#include "chrome/browserpagechromestate.h"

#include "extensions/pageaccess.h"
#include "browser/browsertab.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "chrome/logging.h"
#include "chrome/neighbours.h"
#include "chrome/quickactions.h"
#include "chrome/toolbarlayout.h"
#include "downloads/centraldownloadmanager.h"
#include "filtering/userscriptviews.h"
#include "browser/pagemedia.h"
#include "media/pagedownloadrecords.h"
#include "navigation/navigationprefs.h"
#include "platform/appnavigator.h"
#include "platform/clipboard.h"
#include "platform/desktoplayers.h"
#include "platform/filepicker.h"
#include "platform/prefsstore.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "settings/browserprefs.h"
#include "settings/searchengine.h"
#include "platform/messagebarhost.h"
#include "storage/filenaming.h"
#include "uikit/qmltables.h"
#include "webview/install.h"
#include "webview/iwebviewcontroller.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/urlrules.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QGuiApplication>
#include <QInputMethod>
#include <QTimer>
#include <algorithm>
#include <QUrl>

namespace corvane::chrome {

using browser::BrowserTab;

namespace {

// Read from the preferences at each call, so a newly chosen engine counts at once. The home page
// is the last resort when no search address can be built.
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
    connect(&settings::BrowserPrefs::instance(), &settings::BrowserPrefs::textZoomPercentChanged, this,
            &BrowserPageChromeState::applyZoom);
    connect(&settings::BrowserPrefs::instance(), &settings::BrowserPrefs::bottomNavActionsChanged, this,
            &BrowserPageChromeState::bottomNavActionsChanged);
    connect(&settings::BrowserPrefs::instance(), &settings::BrowserPrefs::topBarActionsChanged, this,
            &BrowserPageChromeState::toolbarActionsChanged);
    connect(&settings::BrowserPrefs::instance(), &settings::BrowserPrefs::forceDesktopChanged, this,
            &BrowserPageChromeState::applyUserAgent);
    connect(&m_downloadCount, &PageDownloadCount::changed, this, &BrowserPageChromeState::downloadsInProgressChanged);
    connect(&m_extensions, &ExtensionCount::changed, this, &BrowserPageChromeState::extensionCountChanged);
    // Starting value for applyUserAgent, which compares against it to recognise a real change.
    m_desktopSite = settings::BrowserPrefs::instance().forceDesktop();
    // The cast fails under a plain QCoreApplication, which has no input method; the inset then
    // keeps its initial value.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QInputMethod *input = gui->inputMethod();
        // A hidden keyboard counts as 0 whatever rectangle it last had, which is why visibility is
        // followed as well as the rectangle.
        const auto follow = [this, input] { setKeyboardInset(input->isVisible() ? input->keyboardRectangle().height() : 0); };
        connect(input, &QInputMethod::keyboardRectangleChanged, this, follow);
        connect(input, &QInputMethod::visibleChanged, this, follow);
        // The signals report changes, so a keyboard that is already open needs this first call.
        follow();
    }
    // searchLogoUrl depends on these three settings: the AI switch picks the source, and the two
    // ids pick the icon within it. One loop can connect them because the signals share a type.
    for (auto change : {&settings::BrowserPrefs::aiEnabledChanged, &settings::BrowserPrefs::searchEngineIdChanged,
                        &settings::BrowserPrefs::aiProviderIdChanged})
        connect(&settings::BrowserPrefs::instance(), change, this, &BrowserPageChromeState::searchLogoUrlChanged);
}

BrowserPageChromeState::BrowserPageChromeState(filtering::UserScriptService &scripts, QObject *parent)
    : BrowserPageChromeState(parent)
{
    // Following a store here means classBegin finds one in place and does not look up another.
    m_extensions.follow(scripts);
}

void BrowserPageChromeState::classBegin()
{
    if (!m_extensions.scripts())
        m_extensions.follow(filtering::userScriptsOf(*this));
}

QString BrowserPageChromeState::searchLogoUrl()
{
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    // With AI on the provider's icon wins, in line with submissionTarget, which also tests
    // aiEnabled first.
    return prefs.aiEnabled() ? prefs.aiProvider().faviconUrl : prefs.searchEngine().faviconUrl;
}

void BrowserPageChromeState::setKeyboardInset(qreal inset)
{
    inset = qMax<qreal>(0, inset);
    // qFuzzyCompare does not work when a value is 0, and 0 is the inset without a keyboard, so
    // both sides are shifted by 1. The early return keeps the signal quiet when both input signals
    // report the same height.
    if (qFuzzyCompare(1 + inset, 1 + m_keyboardInset))
        return;
    m_keyboardInset = inset;
    emit keyboardInsetChanged();
}

void BrowserPageChromeState::showBrowserSearchSheet()
{
    if (!m_page || !m_page->isMounted())
        return;
    BrowserTab *tab = m_page->activeTab();
    // Without a library the history list is empty, and without a tab the incognito flag is false;
    // the sheet opens in both cases.
    emit searchSheetRequested(m_page->library() ? m_page->library()->historyList() : QVariantList(), tab && tab->isIncognito());
}

QStringList BrowserPageChromeState::navTrailEntries(const QStringList &trail, int index, bool forward)
{
    // An index outside the trail, such as -1 or 0 with an empty trail, gives an empty list.
    if (index < 0 || index >= trail.size())
        return {};
    if (forward)
        return trail.mid(index + 1);
    // The back list runs from the nearest page outwards, hence the reversal: with trail a, b, c, d
    // and index 2, back gives b, a and forward gives d. The current page c is in neither.
    QStringList back = trail.mid(0, index);
    std::reverse(back.begin(), back.end());
    return back;
}

void BrowserPageChromeState::showNavTrailSheet(bool forward)
{
    BrowserTab *tab = m_page && m_page->isMounted() ? m_page->activeTab() : nullptr;
    if (!tab)
        return;
    // Entries and direction are stored and announced before the sheet is requested, so it opens on
    // the new trail. An empty result still opens the sheet.
    m_navTrail = navTrailEntries(tab->navTrail(), tab->trailIndex(), forward);
    m_navTrailForward = forward;
    emit navTrailChanged();
    emit navTrailSheetRequested();
}

QVariantList BrowserPageChromeState::searchEngineRows()
{
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    QVariantList rows;
    // While AI is on no row is marked selected, even though an engine id is still stored.
    for (const settings::SearchEngine &e : settings::SearchEngine::builtIn())
        rows.append(QVariantMap{{QStringLiteral("id"), e.id},
                                {QStringLiteral("name"), e.name},
                                {QStringLiteral("favicon"), e.faviconUrl},
                                {QStringLiteral("selected"), !prefs.aiEnabled() && prefs.searchEngineId() == e.id}});
    return rows;
}

void BrowserPageChromeState::chooseSearchEngine(const QString &id)
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    // Picking an engine has to switch AI off, because submissionTarget and searchLogoUrl give AI
    // precedence and the engine id alone would change neither.
    prefs.set(settings::BrowserPrefs::Setting::AiEnabled, false);
    prefs.set(settings::BrowserPrefs::Setting::SearchEngineId, id);
}

void BrowserPageChromeState::listenForSearch()
{
    const auto &listen = ChromeNeighbours::current().voiceSearch;
    if (!listen) {
        // An empty transcript goes out instead of silence, so whoever waits for voiceHeard gets an
        // answer.
        emit voiceHeard(QString());
        return;
    }
    // The transcript may arrive after this object is gone; the pointer is null then and the result
    // is dropped. Unlike voiceSearch, this method passes the words on without submitting them.
    QPointer<BrowserPageChromeState> self(this);
    listen([self](const QString &transcript) {
        if (self)
            emit self->voiceHeard(transcript.trimmed());
    });
}

// Ids without a branch do nothing. new_tab leaves for the start screen, as the menu's onNewTab
// does, and settings shares its target with menu.
void BrowserPageChromeState::pillAction(const QString &id)
{
    if (!m_page || !m_page->isMounted())
        return;
    const ChromeNeighbours &n = ChromeNeighbours::current();
    // An unset neighbour is an empty std::function, and calling that would throw, hence the check.
    const auto call = [this](const ChromeNeighbours::PageCall &op) {
        if (op)
            op(m_page);
    };
    if (id == QLatin1StringView("tabs"))
        showTabsOverview();
    else if (id == QLatin1StringView("reload"))
        m_page->navigation()->reload();
    else if (id == QLatin1StringView("new_tab"))
        emit leaveRequested();
    else if (id == QLatin1StringView("bookmarks"))
        call(n.showBookmarks);
    else if (id == QLatin1StringView("history"))
        call(n.showHistory);
    else if (id == QLatin1StringView("extensions"))
        showInstalledExtensionsSheet();
    else if (id == QLatin1StringView("customize_toolbar"))
        openCustomizeToolbarRoot();
    else if (id == QLatin1StringView("settings") || id == QLatin1StringView("menu"))
        showBrowserMenu();
}

void BrowserPageChromeState::openCustomizeToolbarRoot() { openCustomizeToolbar(); }

QStringList BrowserPageChromeState::bottomNavActions() const { return settings::BrowserPrefs::instance().bottomNavActions(); }

QStringList BrowserPageChromeState::bottomNavIds(const QStringList &stored, double windowWidth)
{
    return NavPill::limitedBottomIds(stored, windowWidth);
}

bool BrowserPageChromeState::bottomNavSearchField(const QStringList &shown, double windowWidth)
{
    return NavPill::showsSearchField(shown, windowWidth);
}

void BrowserPageChromeState::setPage(browser::PlatformBrowserPageState *page)
{
    if (m_page == page)
        return;
    // The old page's connections go first; otherwise its loads would still reapply zoom and its
    // print requests would still arrive here. On the first call there is nothing to disconnect,
    // and Qt just returns false.
    disconnect(m_loadConnection);
    disconnect(m_printConnection);
    m_page = page;
    m_downloadCount.follow(page);
    if (m_page) {
        // A page's own print request goes the way of the menu's print.
        m_printConnection = connect(m_page, &browser::PlatformBrowserPageState::printRequested, this,
                                    [this](BrowserTab *tab) { printTab(tab); });
        // Acts when loading has ended, not when it starts, and skips 100, where there is no
        // scaling to restore. m_page is tested again because the handler runs later.
        m_loadConnection = connect(m_page, &browser::PlatformBrowserPageState::loadingChanged, this, [this] {
            if (m_page && !m_page->isLoading() && settings::BrowserPrefs::instance().textZoomPercent() != 100)
                applyZoom();
        });
    }
    emit pageChanged();
}

// Tries in order: the search address if AI is on, the text as an address, the search address, and
// the engine's home page. With AI on, even text that is an address goes to buildSearchUrl.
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
    // The query is stripped from the log line because a search address can carry the user's words
    // there.
    qCDebug(lcChrome).noquote() << "Navigating to:" << QUrl(target).toDisplayString(QUrl::RemoveQuery);

    const int index = page->currentIndex();
    const int count = page->tabs()->count();
    // Without a valid tab index there is no view to load into, so the target opens in a new tab
    // instead.
    if (index < 0 || index >= count) {
        qCDebug(lcChrome) << "Invalid tab index:" << index << ", tabs length:" << count;
        // A new tab loads the target as it is (about:blank included).
        if (!page->pageTabs()->addNewTab(target) && page->isMounted())
            emit messageRequested(i18n::BrowserUIStrings::get(QStringLiteral("navigation_failed")), 3000, true);
        return;
    }

    QUrl url(target);
    // The target can still be something an existing tab does not open from the bar, such as
    // about:blank. The search then uses q, the text as typed, and falls back to the engine's home
    // page if the search address is invalid.
    if (!isLoadableScheme(url)) {
        qCDebug(lcChrome) << "Invalid URL format, searching instead";
        url = QUrl(prefs.buildSearchUrl(q));
        if (!url.isValid())
            url = QUrl(configuredEngine().homePage);
    }
    BrowserTab *tab = page->activeTab();
    webview::IWebViewController *controller = tab ? tab->controller() : nullptr;
    // A tab can exist without a usable view, so both the controller and the view behind it are
    // tested. The user gets a message, since the page would otherwise stay as it is without
    // explanation.
    if (!controller || !controller->isViewAlive()) {
        qCWarning(lcChrome) << "Navigation failed: the tab has no web view";
        emit messageRequested(i18n::BrowserUIStrings::get(QStringLiteral("navigation_failed")), 3000, true);
        return;
    }
    const QString urlText = url.toString(QUrl::FullyEncoded);
    // Marked before the load begins, so the mark is in place when the navigation starts.
    page->gestures().markTypedAddress(tab->id(), url);
    controller->load(url, webview::UrlRules::languageHeadersForLoad(urlText, webview::acceptLanguage()));
    // The tab takes the address and the progress returns to 0 without waiting for the view to
    // report, so neither keeps the previous page's value.
    tab->setUrl(urlText);
    page->navigation()->setLoadingProgress(0);
}

// Page history comes first; with none left, leaving takes two presses. m_lastBackPressMs holds the
// time of the first press, and -1 means that none is pending.
void BrowserPageChromeState::handleBack()
{
    browser::PlatformBrowserPageState *page = m_page;
    if (!page)
        return;
    BrowserTab *tab = page->activeTab();
    if (tab && tab->controller() && tab->controller()->canGoBack()) {
        // Going back in the page cancels a pending first press, so a later press at the start of
        // the history shows the hint again instead of leaving.
        m_lastBackPressMs = -1;
        tab->controller()->goBack();
        return;
    }
    const qint64 now = platform::Clock::instance().nowMs();
    // With a first press at time t, a press before t + exitHintWindowMs leaves; one at exactly
    // that time or later counts as a new first press and renews the hint.
    if (m_lastBackPressMs < 0 || now - m_lastBackPressMs >= exitHintWindowMs) {
        m_lastBackPressMs = now;
        if (page->isMounted())
            emit messageRequested(i18n::BrowserExtraStrings::get(QStringLiteral("browser_back_exit_hint")), exitHintDurationMs, false);
        return;
    }
    m_lastBackPressMs = -1;
    if (page->isMounted())
        emit leaveRequested();
}

// Turns the stored list into one the toolbar can show, without unknown or repeated ids and with
// app_home and url_bar present. If the catalogue knows app_home and reload, the list home, menu,
// reload, reload becomes app_home, url_bar, reload.
QStringList BrowserPageChromeState::toolbarIds(const QStringList &topBarActions)
{
    static const QStringList kStripOnly = {QStringLiteral("new_tab"), QStringLiteral("incognito"), QStringLiteral("menu")};
    QStringList ids;
    for (QString id : topBarActions) {
        // Renamed before the duplicate check, so a list with both home and app_home yields one
        // button. The loop variable is a copy to allow this.
        if (id == QLatin1StringView("home"))
            id = QStringLiteral("app_home");
        if (!quickActionById(id) || kStripOnly.contains(id) || ids.contains(id))
            continue;
        ids.append(id);
    }
    // Must come before the url_bar step, which places the bar right after app_home. With app_home
    // absent, indexOf would give -1 and the bar would land first.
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

// An empty result or the key itself counts as missing, so the lookup moves on from the browser
// strings to the settings strings and then to fallback.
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

namespace corvane::chrome {

void BrowserPageChromeState::showBrowserMenu()
{
    // The signal carries no data; BrowserMenu::setChromeState fetches the content through
    // menuSnapshot and menuCallbacks.
    if (m_page && m_page->isMounted())
        emit browserMenuRequested();
}

// Reads the percent at call time, which suits both callers: the preference's change signal and the
// end of a load in setPage.
void BrowserPageChromeState::applyZoom()
{
    if (m_page && m_page->isMounted())
        m_page->navigation()->applyLiveZoom(settings::BrowserPrefs::instance().textZoomPercent());
}

void BrowserPageChromeState::handleExtensionsPageResult(const QString &result)
{
    if (m_page)
        extensions::extensionInstallsOf(m_page)->handleExtensionsPageResult(result);
}

void BrowserPageChromeState::shareLink(const QString &url)
{
    if (const auto &share = ChromeNeighbours::current().shareLink)
        share(url);
}

void BrowserPageChromeState::showTabsOverview()
{
    const ChromeNeighbours::PageCall &show = ChromeNeighbours::current().showTabsOverview;
    // Needs both a registered function and a mounted page; if either is missing the request is
    // dropped.
    if (show && m_page && m_page->isMounted())
        show(m_page);
}

void BrowserPageChromeState::showHistory()
{
    const ChromeNeighbours::PageCall &show = ChromeNeighbours::current().showHistory;
    if (show && m_page && m_page->isMounted())
        show(m_page);
}

void BrowserPageChromeState::showInstalledExtensionsSheet()
{
    if (m_page)
        extensions::extensionInstallsOf(m_page)->showInstalledExtensionsSheet();
}

// Copies plain values, so the menu keeps the state of this moment even if the page changes.
// Without a page the defaults stand: empty address, flags false, 0 tabs.
BrowserMenu::Snapshot BrowserPageChromeState::menuSnapshot() const
{
    BrowserMenu::Snapshot snap;
    browser::PlatformBrowserPageState *page = m_page;
    if (!page)
        return snap;
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    BrowserTab *tab = page->activeTab();
    snap.tabUrl = tab ? tab->url() : QString();
    snap.isSecure = tab && tab->isSecure();
    // The three switches live in different places: desktop mode in BrowserPrefs, ad blocking in
    // the page and the bottom bar in NavigationPrefs.
    snap.isDesktopMode = prefs.forceDesktop();
    snap.isAdBlockEnabled = page->adBlocking()->adBlockEnabled();
    snap.isBottomNavEnabled = navigation::NavigationPrefs::instance().bottomNavEnabled();
    snap.tabCount = page->tabs()->count();
    // Without a controller both history flags stay false, and the menu's back and forward then do
    // nothing.
    if (tab && tab->controller()) {
        snap.canGoBack = tab->controller()->canGoBack();
        snap.canGoForward = tab->controller()->canGoForward();
    }
    return snap;
}

// Runs the action from the event loop after the current handlers have returned, which gives a
// closing menu its turn first. The page is tested at that later time, since it may have gone or
// changed, and the action gets the one current then. With this as context, Qt drops the call if
// the object is destroyed.
void BrowserPageChromeState::afterFrame(std::function<void(browser::PlatformBrowserPageState *)> action)
{
    QTimer::singleShot(0, this, [this, action = std::move(action)] {
        if (m_page && m_page->isMounted())
            action(m_page);
    });
}

void BrowserPageChromeState::runInActiveTab(const QString &script)
{
    BrowserTab *tab = m_page ? m_page->activeTab() : nullptr;
    if (tab && tab->controller())
        tab->controller()->runScript(script); // failures are ignored
}

QString BrowserPageChromeState::adBlockSettingsHost(const QString &url)
{
    const QUrl parsed(url);
    // An empty or invalid address gives an empty host.
    return parsed.isValid() ? parsed.host().toLower() : QString();
}

void BrowserPageChromeState::clearFinishedDownloadRecords()
{
    // Covers two absences, no page and a page without a record list.
    if (media::PageDownloadRecordList *records = m_page ? m_page->media()->downloadRecords() : nullptr)
        records->clearFinished();
}

// The page is read when the callback runs, not when it is made, so it follows a change of page.
// The returned function is non-empty even if call is empty, so the menu's test for a set callback
// passes either way.
std::function<void()> BrowserPageChromeState::withPage(std::function<void(browser::PlatformBrowserPageState *)> call)
{
    return [this, call] {
        if (call && m_page)
            call(m_page);
    };
}

// Like withPage, but put off through afterFrame, which also requires the page to be mounted. This
// suits actions that should start once the menu has closed.
std::function<void()> BrowserPageChromeState::afterFrameCall(std::function<void(browser::PlatformBrowserPageState *)> call)
{
    return [this, call] {
        if (call)
            afterFrame(call);
    };
}

// Takes a member function pointer, so the page it runs on is again chosen at the time of the call.
std::function<void()> BrowserPageChromeState::pageAction(void (browser::PlatformBrowserPageState::*op)())
{
    return [this, op] {
        if (m_page)
            (m_page->*op)();
    };
}

// Leaving the page, moving in its history and the screens of the browser's own records.
void BrowserPageChromeState::addPageCallbacks(BrowserMenuCallbacks &cb, const ChromeNeighbours &n)
{
    using Page = browser::PlatformBrowserPageState;
    // Home and app home leave the browser page for the start screen in one request.
    cb.onHome = [this] {
        if (m_page && m_page->isMounted())
            emit leaveRequested();
    };
    // A std::function is copied as it stands, so onHome must already be set here and for onNewTab
    // below; setting it afterwards would not reach the copies.
    cb.onAppHome = cb.onHome;
    cb.onBack = [this] {
        if (m_page)
            m_page->navigation()->goBack();
    };
    cb.onForward = [this] {
        if (m_page)
            m_page->navigation()->goForward();
    };
    cb.onReload = [this] {
        if (m_page)
            m_page->navigation()->reload();
    };
    cb.onOpenDownloads = [this] {
        if (m_page && m_page->isMounted())
            emit downloadsPageRequested();
    };
    cb.onOpenHistory = withPage(n.showHistory);
    cb.onOpenBookmarks = withPage(n.showBookmarks);
    cb.onOpenExtensions = [this] {
        // The page argument is ignored because afterFrame has already tested the page and the
        // signal needs nothing from it.
        afterFrame([this](Page *) { emit extensionsPageRequested(); });
    };
    cb.onAddBookmark = [this] {
        if (m_page)
            m_page->pageLibrary()->addBookmark();
    };
    cb.onClearDownloads = [this] { clearFinishedDownloadRecords(); };
    cb.onShowDebugInfo = [this] {
        // With no open tabs the request is dropped.
        if (m_page && m_page->isMounted() && m_page->tabs()->count() > 0)
            emit debugInfoRequested();
    };
    // A new tab starts from the start screen; the tab store keeps the open tabs.
    cb.onNewTab = cb.onHome;
}

// The menu's switches: desktop mode, ad blocking and the bottom bar.
void BrowserPageChromeState::addSwitchCallbacks(BrowserMenuCallbacks &cb)
{
    cb.onToggleDesktopMode = [](bool on) {
        // Storing is enough: forceDesktopChanged leads to applyUserAgent, which reloads the active
        // tab.
        settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::ForceDesktop, on);
    };
    cb.onToggleAdBlock = [this](bool on) {
        // The setting is kept in two stores. Both are written before the page is told, and also
        // when there is no page.
        navigation::NavigationPrefs::instance().setAdBlock(on);
        settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::AdBlockEnabled, on);
        if (!m_page)
            return;
        m_page->adBlocking()->onAdBlockChanged();
        BrowserTab *tab = m_page->activeTab();
        if (!tab || !tab->controller())
            return;
        // Switching on is applied to the running view, while switching off goes through a reload
        // of the page.
        if (on)
            m_page->adBlocking()->applyAdBlocking(tab->controller());
        else
            m_page->navigation()->reload();
    };
    cb.onToggleBottomNav = [](bool on) { navigation::NavigationPrefs::instance().setBottomNav(on); };
    cb.onOpenAdBlockSettings = [this] {
        // The host comes from the live tab, not from the menu's snapshot, and is empty without a
        // tab.
        BrowserTab *tab = m_page ? m_page->activeTab() : nullptr;
        const QString host = adBlockSettingsHost(tab ? tab->url() : QString());
        emit toolPageRequested(QUrl(QStringLiteral("qrc:/Corvane/Filtering/qml/AdBlockSettingsPage.qml")),
                               {{QStringLiteral("host"), host}}, 760, 720);
    };
}

// The page tools and the screens they open.
void BrowserPageChromeState::addToolCallbacks(BrowserMenuCallbacks &cb, const ChromeNeighbours &n, bool sidePanel)
{
    using Page = browser::PlatformBrowserPageState;
    // The neighbour function is copied while the callbacks are built; one registered later takes
    // effect with the next menuCallbacks call.
    cb.onShowTabs = afterFrameCall(n.showTabsOverview);
    // Once the menu has closed, and only while the page is still shown.
    cb.onPickSearchEngine = [this] {
        afterFrame([this](Page *) { emit searchEnginePickerRequested(); });
    };
    cb.onOpenSettings = pageAction(&Page::openSettings);
    cb.onOpenSafetyCenter = [this] {
        afterFrame([this](Page *) {
            emit toolPageRequested(platform::AppNavigator::instance().route(platform::Routes::safetyCenter), {}, 900, 820);
        });
    };
    cb.onFindInPage = [this] {
        if (m_page)
            m_page->navigation()->setFindBarVisible(true);
    };
    cb.onSavePage = afterFrameCall(n.saveCurrentPage);
    // Left empty for the sheet, which is how BrowserMenu::zoomRowTapped knows to do nothing there.
    if (sidePanel)
        cb.onShowLiveZoom = withPage(n.showLiveZoom);
    cb.onTranslate = afterFrameCall(n.translatePage);
    cb.onReadMode = afterFrameCall(n.enableReadMode);
    cb.onVoiceSearch = [this] {
        afterFrame([this](Page *) { voiceSearch(); });
    };
    cb.onNewIncognitoTab = [this] {
        afterFrame([](Page *page) { page->pageTabs()->addNewTab({}, true); });
    };
    // The window's full screen is the window chrome's; until it has one, the window is maximised.
    cb.onEnterFullscreen = [] {
        // The reply handler is empty, so the outcome is not reported to the user.
        channels::ChannelRegistry::instance().invoke(channels::kWindowChromeChannel, QStringLiteral("toggleMaximize"),
                                                     {}, [](const channels::MethodReply &) {});
    };
}

// What the page's link and content go to: sharing, the clipboard, the home screen, a PDF.
void BrowserPageChromeState::addShareCallbacks(BrowserMenuCallbacks &cb, const ChromeNeighbours &n)
{
    using Page = browser::PlatformBrowserPageState;
    // Copied as it is and possibly empty; the menu tests it before the call.
    cb.shareLink = n.shareLink;
    cb.copyLink = [this](const QString &url) { uikit::tableOf<platform::DesktopLayers>(*this).clipboard.setText(url); };
    cb.runScript = [this](const QString &script) { runInActiveTab(script); };
    cb.addToHome = [this] {
        // The address is read when the put-off action runs, so it belongs to the tab active then;
        // no tab gives an empty string.
        afterFrame([this](Page *page) {
            emit addToHomeRequested(page->activeTab() ? page->activeTab()->url() : QString());
        });
    };
    cb.openCustomizeToolbar = afterFrameCall(n.openCustomizeToolbarRoot);
    cb.scanQr = [this, scan = n.scanQr] {
        BrowserTab *tab = m_page ? m_page->activeTab() : nullptr;
        scan(tab ? tab->controller() : nullptr, &platform::MessageBarHost::instance());
    };
    cb.print = [this] { afterFrame([this](Page *) { printToPdf(); }); };
    cb.mediaButtonEnabled = n.mediaButtonEnabled;
    // Reads the state and stores its opposite, so two calls cancel out. That is why
    // BrowserMenu::setTileSwitch compares the state first. With either function unset nothing
    // happens.
    cb.toggleMediaButton = [get = n.mediaButtonEnabled, set = n.setMediaButtonEnabled] {
        if (get && set)
            set(!get());
    };
}

// Starts from empty callbacks, and the four helpers fill separate fields, so their order does not
// matter. sidePanel reaches addToolCallbacks alone, where it decides about onShowLiveZoom.
BrowserMenuCallbacks BrowserPageChromeState::menuCallbacks(bool sidePanel)
{
    const ChromeNeighbours &n = ChromeNeighbours::current();
    BrowserMenuCallbacks cb;
    addPageCallbacks(cb, n);
    addSwitchCallbacks(cb);
    addToolCallbacks(cb, n, sidePanel);
    addShareCallbacks(cb, n);
    return cb;
}

} // namespace corvane::chrome

namespace corvane::chrome {

namespace {

// The name the save dialog starts with: the page's title made a safe file name.
QString pdfNameFor(const QString &title)
{
    // Trimmed a second time because the cut can leave a space at the end. The limit of 200 applies
    // before .pdf is added, so the suffix is kept.
    QString base = storage::FileNaming::cutToBytes(storage::FileNaming::replaceForbidden(title.simplified()), 200).trimmed();
    // A title with nothing usable left, or one like .profile that would make a hidden file on
    // Unix-like systems, becomes page.pdf.
    if (base.isEmpty() || base.startsWith(u'.'))
        base = QStringLiteral("page");
    return base + QStringLiteral(".pdf");
}

// Waits twice, for the save dialog and for the printing. The object and the view can be destroyed
// during either wait, hence the QPointers; title is taken by value so that it lives in the
// coroutine's own frame.
QCoro::Task<> printActivePage(QPointer<BrowserPageChromeState> self, QPointer<webview::QuickWebViewController> view,
                              QString title)
{
    const QString dialogTitle = BrowserPageChromeState::browserChromeLabel(QStringLiteral("qa_print"), QStringLiteral("Print"));
    // Dereferencing self without a test works here because a QCoro task starts at once and nothing
    // has been awaited yet.
    platform::FilePicker &picker = uikit::tableOf<platform::DesktopLayers>(*self).filePicker;
    auto picking = picker.saveFile(dialogTitle, pdfNameFor(title), {QStringLiteral("pdf")});
    const std::optional<QString> path = co_await picking;
    // Having no path to write to ends the task without a message, and so does losing the object or
    // the view while the dialog was open.
    if (!path || !self || !view)
        co_return;
    QFuture<bool> printing = view->printToPdf(*path);
    const bool written = co_await printing;
    // Tested again after the second wait, since the message goes out through self. The view is no
    // longer used and needs no test.
    if (!self)
        co_return;
    if (written)
        emit self->messageRequested(
            i18n::catalogText(QStringLiteral("browser_ui"), QStringLiteral("saved_as_pdf"), {{QStringLiteral("name"), storage::FileNaming::fileNameOf(*path)}}),
            3000, false);
    else
        emit self->messageRequested(i18n::BrowserUIStrings::get(QStringLiteral("pdf_save_failed")), 3000, true);
}

} // namespace

void BrowserPageChromeState::printToPdf()
{
    // This route prints the active tab, while a page's own request reaches printTab directly with
    // the tab it names. An unmounted page gives null, which printTab ignores.
    printTab(m_page && m_page->isMounted() ? m_page->activeTab() : nullptr);
}

void BrowserPageChromeState::printTab(BrowserTab *tab)
{
    // Only the engine's own view prints.
    auto *view = tab ? qobject_cast<webview::QuickWebViewController *>(tab->controller()) : nullptr;
    if (!view)
        return;
    // The returned task is not kept: the coroutine carries on by itself and reports through
    // messageRequested. The title is read now, so the suggested file name belongs to the page as
    // it was when printing was requested.
    printActivePage(this, view, tab->title());
}

void BrowserPageChromeState::applyUserAgent()
{
    const bool desktop = settings::BrowserPrefs::instance().forceDesktop();
    // Limits desktopSiteChanged to real changes; the reload below does not depend on this test.
    if (desktop != m_desktopSite) {
        m_desktopSite = desktop;
        emit desktopSiteChanged();
    }
    // The tab's profile has the new agent already (the web view host follows the same setting);
    // the page asks again with it.
    BrowserTab *tab = m_page && m_page->isMounted() ? m_page->activeTab() : nullptr;
    // An empty or blank tab has no page to ask for again, so it is left alone.
    if (!tab || !tab->controller() || tab->url().isEmpty() || tab->url() == QLatin1StringView("about:blank"))
        return;
    tab->controller()->reload();
}

int BrowserPageChromeState::downloadsInProgress() const { return m_downloadCount.count(); }

QString BrowserPageChromeState::actionIcon(const QString &id)
{
    const QuickAction *action = quickActionById(id);
    // An unknown id gives an empty icon name, whereas actionLabel falls back to the id itself.
    return action ? action->icon : QString();
}

QString BrowserPageChromeState::actionLabel(const QString &id)
{
    const QuickAction *action = quickActionById(id);
    return action ? quickActionLabel(*action) : id;
}

QStringList BrowserPageChromeState::tabContextTexts()
{
    using i18n::DesktopTabContextStrings;
    // The texts carry no keys, so a reader can tell them apart by position alone; inserting one in
    // the middle would shift the rest.
    return {DesktopTabContextStrings::openSplitView(), DesktopTabContextStrings::splitLeft(),
            DesktopTabContextStrings::splitRight(), DesktopTabContextStrings::closeSplitView(),
            DesktopTabContextStrings::duplicateTab()};
}

void BrowserPageChromeState::voiceSearch()
{
    const auto &listen = ChromeNeighbours::current().voiceSearch;
    if (!listen || !m_page || !m_page->isMounted())
        return;
    QPointer<BrowserPageChromeState> self(this);
    listen([self](const QString &transcript) {
        // The page may have closed while the user spoke, so it is tested again. An empty
        // transcript is dropped, and other text takes the same path as typed input.
        if (self && self->m_page && self->m_page->isMounted() && !transcript.trimmed().isEmpty())
            self->onTitleSubmitted(transcript.trimmed());
    });
}

void BrowserPageChromeState::openCustomizeToolbar()
{
    // afterFrame takes the function by value, so the reference into the neighbours need not last
    // until it runs.
    if (const ChromeNeighbours::PageCall &open = ChromeNeighbours::current().openCustomizeToolbarRoot)
        afterFrame(open);
}

void BrowserPageChromeState::runDesktopCommand(const QString &commandId)
{
    browser::PlatformBrowserPageState *page = m_page;
    if (!page || !page->isMounted())
        return;
    // A missing runCommand leaves a warning with the command id, so an ignored command can be
    // traced in the log.
    if (const auto &run = ChromeNeighbours::current().runCommand)
        run(page, commandId);
    else
        qCWarning(lcChrome) << "no command road for" << commandId;
}

// Works on the live page, not on the menu's snapshot, and treats some ids differently from the
// menu: back calls goBackOrLeaveBrowser, and downloads asks for a popover instead of the downloads
// page. Ids without a branch, such as url_bar, do nothing.
void BrowserPageChromeState::runToolbarAction(const QString &id)
{
    browser::PlatformBrowserPageState *page = m_page;
    if (!page || !page->isMounted())
        return;
    const ChromeNeighbours &n = ChromeNeighbours::current();
    auto call = [page](const ChromeNeighbours::PageCall &op) {
        if (op)
            op(page);
    };
    BrowserTab *tab = page->activeTab();
    if (id == QLatin1StringView("back"))
        page->navigation()->goBackOrLeaveBrowser();
    else if (id == QLatin1StringView("forward"))
        page->navigation()->goForward();
    else if (id == QLatin1StringView("reload"))
        page->navigation()->reload();
    else if (id == QLatin1StringView("app_home"))
        emit leaveRequested();
    else if (id == QLatin1StringView("tabs"))
        showTabsOverview();
    else if (id == QLatin1StringView("downloads"))
        emit page->downloadsPopoverRequested(false);
    else if (id == QLatin1StringView("extensions"))
        showInstalledExtensionsSheet();
    else if (id == QLatin1StringView("bookmarks"))
        call(n.showBookmarks);
    else if (id == QLatin1StringView("history"))
        call(n.showHistory);
    else if (id == QLatin1StringView("find"))
        page->navigation()->setFindBarVisible(true);
    else if (id == QLatin1StringView("translate"))
        call(n.translatePage);
    else if (id == QLatin1StringView("read_mode"))
        call(n.enableReadMode);
    else if (id == QLatin1StringView("save_page"))
        call(n.saveCurrentPage);
    else if (id == QLatin1StringView("add_bookmark"))
        page->pageLibrary()->addBookmark();
    else if (id == QLatin1StringView("voice_search"))
        voiceSearch();
    else if (id == QLatin1StringView("share_page")) {
        // Without a tab or an address there is nothing to share, so shareLink is not called.
        if (tab && !tab->url().isEmpty())
            shareLink(tab->url());
    }
}

} // namespace corvane::chrome
