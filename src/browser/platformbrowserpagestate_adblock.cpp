// The browser page's share of content filtering: the page rules and the hiding style in each loaded
// page, kept in line with the filters and both switches, and the blocked-ad counter.
#include "browser/platformbrowserpagestate.h"

#include "browser/browsertab.h"
#include "browser/logging.h"
#include "browser/pagescripttokens.h"
#include "filtering/adfilterservice.h"
#include "filtering/adrequestfilter.h"
#include "filtering/dnrcompiler.h"
#include "filtering/dnrmatcher.h"
#include "filtering/userscriptservice.h"
#include "webview/pagechannels.h"
#include "webview/webviewtypes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace corvane::browser {

namespace {

// Takes the rules of an earlier injection away (the page keeps its hooks, which then let all through).
const QString kClearRules = QStringLiteral(
    "(function(){var s=window.__cvDnrV1;if(s&&typeof s==='object'&&typeof s.clear==='function')s.clear();"
    "window.__cvHeaderRules=[];})();");

const QString kNoHeaderRules = QStringLiteral("window.__cvHeaderRules=[];");

QString styleScript(const QString &cssJson)
{
    if (cssJson.isEmpty())
        return QStringLiteral("(function(){var el=document.getElementById('__cvAdblockCss');if(el)el.remove();})();");
    return QStringLiteral("(function(css){var el=document.getElementById('__cvAdblockCss');if(!el){"
                          "el=document.createElement('style');el.id='__cvAdblockCss';"
                          "(document.head||document.documentElement).appendChild(el);}el.textContent=css;})(")
        + cssJson + QStringLiteral(");");
}

} // namespace

void PlatformBrowserPageState::connectContentFiltering()
{
    filtering::AdFilterService &filters = filtering::AdFilterService::instance();
    m_adBlockEnabled = filters.blockingEnabled();
    connect(&filters, &filtering::AdFilterService::revisionChanged, this, &PlatformBrowserPageState::handleFilterRevision);
    connect(&filters, &filtering::AdFilterService::blockingEnabledChanged, this, &PlatformBrowserPageState::onAdBlockChanged);
    connect(&filtering::AdRequestFilter::instance(), &filtering::AdRequestFilter::requestBlocked, this,
            [this](const QUrl &, const QUrl &pageUrl, bool) { handleBlockedRequest(pageUrl); });
}

bool PlatformBrowserPageState::isVerificationSafeForTab(const BrowserTab *tab, const QUrl &url) const
{
    Q_UNUSED(tab)
    return filtering::isChallengeUrl(url);
}

void PlatformBrowserPageState::applyAdBlocking(webview::IWebViewController *controller)
{
    if (!m_mounted || !controller)
        return;
    const QUrl url = controller->url();
    const QString scheme = url.scheme();
    if (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))
        return;
    BrowserTab *owner = nullptr;
    for (BrowserTab *tab : tabs()->tabs()) {
        if (tab->controller() == controller)
            owner = tab;
    }
    if (isVerificationSafeForTab(owner, url) || filtering::isVideoSiteHost(url.host()))
        return;
    filtering::AdFilterService &filters = filtering::AdFilterService::instance();
    const QString host = url.host();
    QString script;
    QString headerRules = kNoHeaderRules;
    if (filters.isAllowlisted(host)) {
        script = kClearRules + styleScript({});
    } else {
        static const QList<filtering::DnrRule> none;
        const bool on = filters.blockingEnabled();
        const QList<filtering::UserScript> entries = m_ext->emulatedNetworkRuleScripts(m_ext->isPrivateView(controller));
        const QList<filtering::DnrRule> &extra = on ? filters.networkRules() : none;
        QString rules = filtering::DnrCompiler::buildInterceptorJs(entries, extra);
        headerRules = filtering::DnrCompiler::buildHeaderRulesJs(entries, extra);
        if (!rules.isEmpty() && owner) {
            // One key per document: a later injection into it only swaps the rules and keeps the
            // reporter of the first.
            PageBlockReports &reports = m_pageBlockReports[owner->id()];
            if (reports.key.isEmpty())
                reports.key = PageScriptTokens::freshToken();
            rules = filtering::DnrCompiler::withBlockReports(rules, webview::PageChannels::AdBlock, reports.key);
        }
        script = (rules.isEmpty() ? kClearRules : rules) + QLatin1Char('\n')
            + styleScript(on ? filters.cosmeticCssJsonFor(host) : QString());
    }
    // The rules wrap the page's own fetch, XMLHttpRequest and WebSocket: the page's world, no channel.
    safeRunJS(controller, script + QStringLiteral("\ntrue;"), QStringLiteral("AdBlock"));
    // The content scripts' fetch takes its header rules in its own world.
    safeRunJS(controller, headerRules + QStringLiteral("\ntrue;"), QStringLiteral("AdBlock"), webview::ScriptWorld::Application);
}

void PlatformBrowserPageState::onAdBlockChanged()
{
    if (!m_mounted)
        return;
    const bool on = filtering::AdFilterService::instance().blockingEnabled();
    if (on != m_adBlockEnabled) {
        m_adBlockEnabled = on;
        emit adBlockEnabledChanged();
    }
    handleFilterRevision();
}

void PlatformBrowserPageState::handleFilterRevision()
{
    if (!m_mounted)
        return;
    filtering::DnrCompiler::invalidate();
    m_ext->invalidateExtensionEarlyBundle();
    for (BrowserTab *tab : tabs()->tabs()) {
        if (webview::IWebViewController *c = tab->controller(); c && !c->isLoading())
            applyAdBlocking(c);
    }
}

void PlatformBrowserPageState::connectPageBlockReports(BrowserTab *tab, webview::IWebViewController *controller)
{
    const QPointer<BrowserTab> sender(tab);
    controller->registerChannel(webview::PageChannels::AdBlock, [this, sender](const webview::ChannelMessage &message) {
        if (sender)
            handlePageBlockReport(sender, message);
    });
    // A new document gets a new key and its own share; what the old one knew is worth nothing.
    connect(controller, &webview::IWebViewController::pageStarted, this,
            [this, id = tab->id()](const QUrl &) { m_pageBlockReports.remove(id); });
}

void PlatformBrowserPageState::handlePageBlockReport(BrowserTab *tab, const webview::ChannelMessage &message)
{
    webview::IWebViewController *view = tab->controller();
    if (!m_mounted || !view || message.tabId != view->tabId())
        return;
    const auto reports = m_pageBlockReports.find(tab->id());
    if (reports == m_pageBlockReports.end() || reports->key.isEmpty()
        || reports->counted >= pageBlockReportsPerDocument)
        return;
    const QJsonObject body = QJsonDocument::fromJson(message.payload.toUtf8()).object();
    if (body.value(QStringLiteral("t")).toString() != reports->key)
        return;
    const QString type = body.value(QStringLiteral("type")).toString();
    if (type != QLatin1StringView("xmlhttprequest") && type != QLatin1StringView("websocket"))
        return;
    const QString method = body.value(QStringLiteral("method")).toString().toUpper();
    static const QRegularExpression methodForm(QStringLiteral("^[A-Z]{1,16}$"));
    if (!methodForm.match(method).hasMatch())
        return;
    const QUrl url(body.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return;
    // The app's own rules decide, for the page the view shows: an address they let through is no
    // block whatever the report says. A block goes the interceptor's road, to the counter and the
    // block audit.
    if (filtering::AdRequestFilter::instance().shouldBlock(url, type, method, message.pageUrl, tab->isIncognito()))
        ++reports->counted;
}

void PlatformBrowserPageState::handleBlockedRequest(const QUrl &pageUrl)
{
    if (!m_mounted)
        return;
    const QString host = pageUrl.host();
    for (const BrowserTab *tab : tabs()->tabs()) {
        if (QUrl(tab->url()).host() == host) {
            countBlockedAd();
            return;
        }
    }
}

} // namespace corvane::browser
