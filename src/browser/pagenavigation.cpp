/*
 * Drives the active tab's view: loading addresses, history, zoom, links for other programs and the
 * sign-in capture on leaving. Commands go to the tab that is active at the time of the call, while
 * loading state and progress come from the tab given to followTab and are announced on the page's
 * signals only when they change enough to show. A sign-in page leaves through captureAttempt,
 * which reports its result, possibly empty, as a route pop.
 */
#include "browser/pagenavigation.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "browser/logging.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/downloadpagestrings.h"
#include "platform/clock.h"
#include "platform/launcher.h"
#include "settings/browserprefs.h"
#include "webview/cookiejar.h"
#include "webview/iwebviewcontroller.h"

#include <cmath>

namespace corvane::browser {

using webview::IWebViewController;

PageNavigation::PageNavigation(std::unique_ptr<Page> page, BrowserPageSignals &out, platform::Launcher &launcher, platform::SecureStore &secrets,
                               QObject *parent)
    : QObject(parent)
    , m_page(std::move(page))
    , m_signals(out)
    , m_launcher(launcher)
    , m_secrets(secrets)
{
}

PageNavigation::~PageNavigation() = default;

webview::SearchEngineRef PageNavigation::engine() const
{
    // A set engine source wins over the preferences. Without one, a preference with an empty
    // search address gives an empty reference, so its home address is not used alone.
    if (m_engineSource)
        return m_engineSource();
    const settings::SearchEngine chosen = settings::BrowserPrefs::instance().searchEngine();
    if (chosen.searchUrl.isEmpty())
        return {};
    return {chosen.searchUrl, chosen.homeUrl()};
}

QString PageNavigation::toNavigableUrl(const QString &text) const
{
    return webview::UrlRules::toNavigableUrl(text, engine());
}

void PageNavigation::loadInTab(BrowserTab *tab, const QString &url)
{
    // The tab gets its address before its view is ensured, so the tab already carries the new
    // address while the view is being made. If there is still no view afterwards, the address
    // stays on the tab and nothing is loaded.
    tab->setUrl(url);
    m_page->ensureController(tab);
    if (IWebViewController *c = tab->controller())
        c->load(QUrl(url));
}

void PageNavigation::navigateCurrentTab(const QString &address)
{
    if (!m_page->isMounted())
        return;
    BrowserTab *tab = m_page->activeTab();
    if (!tab) {
        m_page->addNewTab(webview::UrlRules::normaliseTypedAddress(address));
        return;
    }
    const QString url = webview::UrlRules::normaliseTypedAddress(address);
    if (!QUrl(url).isValid()) {
        qCWarning(lcBrowser) << "[Navigation] the address does not parse; loading it as typed";
        loadInTab(tab, address.trimmed());
    } else {
        loadInTab(tab, url);
    }
    // Both branches above have changed the tab's address by now. A private tab's navigation is not
    // announced, since it leaves the ordinary tabs as they were.
    if (!tab->isIncognito())
        emit m_signals.ordinaryTabsChanged();
}

// Does nothing without a tab or while the tab has no view, and the same holds for goBack and
// goForward. Unlike loadInTab, none of the three makes a view.
void PageNavigation::reload()
{
    if (BrowserTab *tab = m_page->activeTab(); tab && tab->controller())
        tab->controller()->reload();
}

void PageNavigation::goBack()
{
    if (BrowserTab *tab = m_page->activeTab(); tab && tab->controller())
        tab->controller()->goBack();
}

void PageNavigation::goForward()
{
    if (BrowserTab *tab = m_page->activeTab(); tab && tab->controller())
        tab->controller()->goForward();
}

void PageNavigation::goBackOrLeaveBrowser()
{
    BrowserTab *tab = m_page->activeTab();
    // A page opened only to sign in closes with the captured session, not through page history.
    if (!m_page->signInCaptureDomain().isEmpty() && tab) {
        captureSignInCookiesAndPop();
        return;
    }
    // Without an active tab the capture above is skipped even when a sign-in domain is set, and
    // the request ends as leaveRequested.
    if (tab && tab->controller() && tab->controller()->canGoBack())
        tab->controller()->goBack();
    else
        emit m_signals.leaveRequested();
}

void PageNavigation::applyLiveZoom(int percent)
{
    BrowserTab *tab = m_page->activeTab();
    if (!tab || !tab->controller())
        return;
    // The percentage becomes a CSS factor: 125 gives 1.25 and 100 gives 1. The script sets it on
    // the body first, and an error there, such as a document without a body, is swallowed by the
    // catch.
    const QString zoom = QString::number(percent / 100.0);
    tab->controller()->runScript(QStringLiteral("(function(){try{document.body.style.zoom='%1';"
                                                "document.documentElement.style.zoom='%1';}catch(e){}return true;})()")
                                     .arg(zoom));
}

// Moves the loading and progress connections to another tab, or to none for null. The old ones go
// first because their lambdas read m_followed, not the tab that sent the signal. The new tab's
// current values are not announced here; showFollowed does that.
void PageNavigation::followTab(BrowserTab *tab)
{
    for (const auto &c : std::as_const(m_followConnections))
        disconnect(c);
    m_followConnections.clear();
    m_followed = tab;
    if (!m_followed)
        return;
    m_followConnections = {
        connect(m_followed, &BrowserTab::progressChanged, this, [this] { setLoadingProgress(m_followed->progress()); }),
        connect(m_followed, &BrowserTab::loadingChanged, this, [this] { setLoading(m_followed->isLoading()); }),
        connect(m_followed, &BrowserTab::urlChanged, &m_signals, &BrowserPageSignals::currentBookmarkedChanged),
    };
}

void PageNavigation::showFollowed()
{
    setLoading(m_followed && m_followed->isLoading());
    setLoadingProgress(m_followed ? m_followed->progress() : 0);
}

void PageNavigation::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit m_signals.loadingChanged();
}

void PageNavigation::setLoadingProgress(double fraction)
{
    // A NaN or infinite fraction counts as 0, since clamping would let NaN through and each later
    // comparison with it would fail.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // The exact value is kept even when no signal follows. Steps are measured from the last
    // announced value, so small ones add up: after 0.500 is announced, 0.503 stays silent and
    // 0.506 is announced.
    m_progress = f;
    if (f == m_notifiedProgress)
        return;
    // Small steps are not worth a redraw, but the ends always are (0.997 → 1 must show).
    if (std::abs(f - m_notifiedProgress) >= 0.005 || f == 0.0 || f == 1.0) {
        m_notifiedProgress = f;
        emit m_signals.progressChanged();
    }
}

void PageNavigation::setFindBarVisible(bool visible)
{
    if (m_findBar == visible)
        return;
    m_findBar = visible;
    emit findBarVisibleChanged();
}

void PageNavigation::setZoomBarVisible(bool visible)
{
    if (m_zoomBar == visible)
        return;
    m_zoomBar = visible;
    emit zoomBarVisibleChanged();
}

void PageNavigation::handleExternalLink(const QUrl &url)
{
    if (!m_page->isMounted() || !url.isValid())
        return;
    // One question at a time: a page that keeps asking does not swap the link under the user.
    if (!m_externalLink.isEmpty()) {
        qCInfo(lcBrowser) << "a link for another program arrived while one is being asked about; dropped";
        return;
    }
    m_externalLink = url;
    emit externalLinkPromptChanged();
    emit m_signals.externalLinkRequested(url.toString());
}

void PageNavigation::answerExternalLink(bool open)
{
    if (m_externalLink.isEmpty())
        return;
    // The stored link is cleared before the launcher runs, which ends the question for either
    // answer. A second answer then finds nothing to open, and the next external link can be asked
    // about.
    const QUrl url = std::exchange(m_externalLink, {});
    emit externalLinkPromptChanged();
    if (!open)
        return;
    if (!m_launcher.openUrl(url))
        emit m_signals.noticeRequested(i18n::BrowserUIStrings::get(QStringLiteral("could_not_open")) + QStringLiteral(": ")
                                           + url.toDisplayString(),
                                       3000);
}

QString PageNavigation::signInCompletionText() const
{
    return i18n::AuthCookieStrings::get(QStringLiteral("sign_in_done_button"),
                                        {{QStringLiteral("platform"), i18n::AuthCookieStrings::platformDisplay(m_page->signInCaptureDomain())}});
}

void PageNavigation::captureSignInCookiesAndPop()
{
    captureAttempt(1);
}

void PageNavigation::captureAttempt(int attempt)
{
    // Domain and tab are read anew on each attempt, so the second one uses whichever tab is active
    // by then, and the route still pops with an empty result if none is left.
    const QString key = m_page->signInCaptureDomain();
    BrowserTab *tab = m_page->activeTab();
    if (key.isEmpty() || !tab || !tab->controller()) {
        qCInfo(lcBrowser).noquote() << "[SIGN-IN CAPTURE] nothing to capture (no key or no tab)";
        emit m_signals.routePopRequested({});
        return;
    }
    // The capture can finish after this object is gone, so the continuation holds a guarded
    // pointer and checks it before touching the page. An unmounted page gets no pop request.
    QPointer<PageNavigation> self(this);
    auto task = webview::CookieJar::captureFromController(tab->controller(), key, m_secrets);
    task.then([self, attempt, key](const std::optional<QString> &header) {
        if (!self || !self->m_page->isMounted())
            return;
        if (header) {
            qCInfo(lcBrowser).noquote() << "[SIGN-IN CAPTURE] captured" << key << "cookies on attempt" << attempt;
            emit self->m_signals.routePopRequested(*header);
        } else if (attempt == 1) {
            qCInfo(lcBrowser).noquote() << "[SIGN-IN CAPTURE] nothing yet for" << key << "; trying once more";
            // A first miss waits 600 ms and tries again. The second call carries attempt 2, so
            // another miss falls to the last branch and the retries end there.
            platform::Clock::instance().singleShot(600, self, [self] {
                if (self)
                    self->captureAttempt(2);
            });
        } else {
            qCInfo(lcBrowser).noquote() << "[SIGN-IN CAPTURE] no session for" << key;
            emit self->m_signals.routePopRequested({});
        }
    });
}

} // namespace corvane::browser
