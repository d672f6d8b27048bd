// The browser page's share of content filtering: the page rules and the hiding style in each loaded
// page, kept in line with the filters and both switches, and the blocked-ad counter.
#include "browser/pageadblocking.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "browser/pageextensions.h"
#include "browser/logging.h"
#include "browser/pagescripttokens.h"
#include "browser/tablistmodel.h"
#include "filtering/adfilterservice.h"
#include "filtering/adrequestfilter.h"
#include "filtering/cosmeticscript.h"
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

// What a document whose hiding is off keeps: nothing hidden, nothing asked (and, from before the
// hiding script, no style of an older build).
const QString kNoHiding = QStringLiteral(
    "(function(){var s=window.__cvCosmeticV1;if(s&&typeof s.reset==='function'){s.reset('',false,[]);return;}"
    "var el=document.getElementById('__cvAdblockCss');if(el)el.remove();})();");

} // namespace

PageAdBlocking::PageAdBlocking(std::unique_ptr<Page> page, BrowserPageSignals &out, filtering::AdFilterService &filters,
                               filtering::AdRequestFilter &requests, QObject *parent)
    : QObject(parent)
    , m_page(std::move(page))
    , m_signals(out)
    , m_filters(filters)
    , m_requests(requests)
{
    m_adBlockEnabled = filters.blockingEnabled();
    connect(&filters, &filtering::AdFilterService::revisionChanged, this, &PageAdBlocking::handleFilterRevision);
    connect(&filters, &filtering::AdFilterService::blockingEnabledChanged, this, &PageAdBlocking::onAdBlockChanged);
    connect(&m_requests, &filtering::AdRequestFilter::requestBlocked, this,
            [this](const QUrl &url, const QUrl &pageUrl, bool) {
                handleBlockedRequest(pageUrl);
                noteRefusedAddress(url, pageUrl);
            });
}

PageAdBlocking::~PageAdBlocking() = default;

bool PageAdBlocking::isVerificationSafeForTab(const BrowserTab *tab, const QUrl &url)
{
    Q_UNUSED(tab)
    return filtering::isChallengeUrl(url);
}

void PageAdBlocking::applyAdBlocking(webview::IWebViewController *controller)
{
    if (!mounted() || !controller)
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
    filtering::AdFilterService &filters = m_filters;
    const QString host = url.host();
    QString script;
    QString headerRules = kNoHeaderRules;
    QString hidingScript = kNoHiding;
    if (filters.isAllowlisted(host)) {
        script = kClearRules;
    } else {
        // The ad filter's network rules stay out of the page: the request hook sees every request
        // the page makes (fetch, XMLHttpRequest and WebSocket among them) and refuses it there. What
        // the page holds are the emulated entries' rules, for their header changes (the hook can set a
        // header but not take one away) and the blocks that go with them.
        static const QList<filtering::DnrRule> none;
        const bool on = filters.blockingEnabled();
        const QList<filtering::UserScript> entries = m_page->extensions().emulatedNetworkRuleScripts(m_page->extensions().isPrivateView(controller));
        QString rules = filtering::DnrCompiler::buildInterceptorJs(entries, none);
        headerRules = filtering::DnrCompiler::buildHeaderRulesJs(entries, none);
        QString hiding = kNoHiding;
        if (owner) {
            // One key per document: a later injection into it only swaps the rules and keeps the
            // reporter of the first.
            PageBlockReports &reports = m_pageBlockReports[owner->id()];
            if (reports.key.isEmpty())
                reports.key = PageScriptTokens::freshToken();
            if (!rules.isEmpty())
                rules = filtering::DnrCompiler::withBlockReports(rules, webview::PageChannels::AdBlock, reports.key);
            reports.refusedToSend.clear();
            reports.namesAsked = 0;
            hiding = filtering::CosmeticScript::build(on ? filters.cosmeticHostCssFor(host) : QString(), on,
                                                      webview::PageChannels::AdBlock, reports.key, reports.refused);
        }
        script = rules.isEmpty() ? kClearRules : rules;
        hidingScript = hiding;
    }
    // The rules wrap the page's own fetch, XMLHttpRequest and WebSocket: the page's world, no channel.
    safeRunJS(controller, script + QStringLiteral("\ntrue;"), QStringLiteral("AdBlock"));
    // The content scripts' fetch takes its header rules in its own world, where the element hiding
    // runs too.
    safeRunJS(controller, headerRules + QLatin1Char('\n') + hidingScript + QStringLiteral("\ntrue;"), QStringLiteral("AdBlock"),
              webview::ScriptWorld::Application);
}

void PageAdBlocking::onAdBlockChanged()
{
    if (!mounted())
        return;
    const bool on = m_filters.blockingEnabled();
    if (on != m_adBlockEnabled) {
        m_adBlockEnabled = on;
        emit adBlockEnabledChanged();
    }
    handleFilterRevision();
}

void PageAdBlocking::handleFilterRevision()
{
    if (!mounted())
        return;
    filtering::DnrCompiler::invalidate();
    m_page->extensions().invalidateExtensionEarlyBundle();
    for (BrowserTab *tab : tabs()->tabs()) {
        if (webview::IWebViewController *c = tab->controller(); c && !c->isLoading())
            applyAdBlocking(c);
    }
}

void PageAdBlocking::connectTab(BrowserTab *tab, webview::IWebViewController *controller)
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

void PageAdBlocking::handlePageBlockReport(BrowserTab *tab, const webview::ChannelMessage &message)
{
    webview::IWebViewController *view = tab->controller();
    if (!mounted() || !view || message.tabId != view->tabId())
        return;
    const auto reports = m_pageBlockReports.find(tab->id());
    if (reports == m_pageBlockReports.end() || reports->key.isEmpty())
        return;
    const QJsonObject body = QJsonDocument::fromJson(message.payload.toUtf8()).object();
    if (body.value(QStringLiteral("t")).toString() != reports->key)
        return;
    if (body.contains(QStringLiteral("names"))) {
        handleCosmeticNames(tab, message, body);
        return;
    }
    if (reports->counted >= pageBlockReportsPerDocument)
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
    if (m_requests.shouldBlock(url, type, method, message.pageUrl, tab->isIncognito()))
        ++reports->counted;
}

// The names the hiding script found in the document: the generic selectors for them, less the
// host's exceptions, go back to it. The host is the one the view shows, whatever the page says.
void PageAdBlocking::handleCosmeticNames(BrowserTab *tab, const webview::ChannelMessage &message,
                                         const QJsonObject &body)
{
    webview::IWebViewController *view = tab->controller();
    PageBlockReports &reports = m_pageBlockReports[tab->id()];
    filtering::AdFilterService &filters = m_filters;
    const QString host = message.pageUrl.host();
    if (host.isEmpty() || host != view->url().host() || !filters.blockingEnabled() || filters.isAllowlisted(host))
        return;
    const QJsonValue generation = body.value(QStringLiteral("g"));
    const QJsonArray names = body.value(QStringLiteral("names")).toArray();
    if (!generation.isDouble() || names.isEmpty() || names.size() > filtering::CosmeticScript::kNamesPerMessage)
        return;
    QStringList keys;
    for (const QJsonValue &name : names) {
        if (reports.namesAsked >= filtering::CosmeticScript::kNamesPerDocument)
            break;
        const QString text = name.toString();
        if (!filtering::CosmeticScript::isName(text))
            continue;
        ++reports.namesAsked;
        keys.append(text);
    }
    const QStringList selectors = filters.cosmeticSelectorsFor(host, keys);
    if (!selectors.isEmpty())
        safeRunJS(view, filtering::CosmeticScript::answer(selectors, generation.toInt()) + QStringLiteral("\ntrue;"),
                  QStringLiteral("AdBlock"), webview::ScriptWorld::Application);
}

void PageAdBlocking::noteRefusedAddress(const QUrl &url, const QUrl &pageUrl)
{
    if (!mounted())
        return;
    const QString host = pageUrl.host();
    const QString address = url.toString(QUrl::FullyEncoded);
    for (const BrowserTab *tab : tabs()->tabs()) {
        if (QUrl(tab->url()).host() != host)
            continue;
        const auto reports = m_pageBlockReports.insert(tab->id(), m_pageBlockReports.value(tab->id()));
        if (reports->refused.size() >= 256 || reports->refused.contains(address))
            continue;
        reports->refused.append(address);
        reports->refusedToSend.append(address);
        if (!m_refusedSendQueued) {
            m_refusedSendQueued = true;
            QMetaObject::invokeMethod(this, &PageAdBlocking::sendRefusedAddresses, Qt::QueuedConnection);
        }
    }
}

// The addresses the hook refused since the last round go to each document's hiding script at once.
void PageAdBlocking::sendRefusedAddresses()
{
    m_refusedSendQueued = false;
    for (BrowserTab *tab : tabs()->tabs()) {
        const auto reports = m_pageBlockReports.find(tab->id());
        if (reports == m_pageBlockReports.end() || reports->refusedToSend.isEmpty() || !tab->controller())
            continue;
        safeRunJS(tab->controller(), filtering::CosmeticScript::collapse(std::exchange(reports->refusedToSend, {})) + QStringLiteral("\ntrue;"),
                  QStringLiteral("AdBlock"), webview::ScriptWorld::Application);
    }
}

void PageAdBlocking::handleBlockedRequest(const QUrl &pageUrl)
{
    if (!mounted())
        return;
    const QString host = pageUrl.host();
    for (const BrowserTab *tab : tabs()->tabs()) {
        if (QUrl(tab->url()).host() == host) {
            m_page->countBlockedAd();
            return;
        }
    }
}

} // namespace corvane::browser
