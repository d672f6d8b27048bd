// The extension popup panel: loading the popup document (served, else its wrapper), the scripts of
// every page in it, measuring its content, the one splash reload, the panel's navigation rules and
// its own extension channel, and promotion to a tab.
#include "extensions/extensionpopup.h"
#include "extensions/pageaccess.h"
#include "uikit/pictureprovider.h"

#include "browser/browsertab.h"
#include "extensions/extensionbridgejson.h"
#include "browser/logging.h"
#include "browser/platformbrowserpagestate.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionstorage.h"
#include "filtering/userscriptservice.h"
#include "browser/tablistmodel.h"
#include "webview/pagechannels.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>

#include <QCoroFuture>

#include <algorithm>

namespace corvane::extensions {

using extensions::ExtensionServer;
using filtering::UserScript;
using filtering::UserScriptService;
using webview::ScriptResult;
using webview::ScriptWorld;
using extjson::scriptTask;

namespace {

// A script's text value without its JSON quotes.
QString unquoted(QString text)
{
    // Only the outer quotes go; escapes inside stay as they are. That is enough for the plain
    // answers of the measure and probe scripts, such as "320x240x1". A lone quote mark is left
    // alone.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

// Finds the installed entry by its extension key and returns a copy. The id must already be lower
// case, since only the entry's key is lowered. An entry that is switched off is found too; callers
// that care must check enabled themselves.
std::optional<UserScript> entryOfExtension(const UserScriptService &scripts, const QString &extensionId)
{
    // A page that belongs to no extension has an empty id, which must not match an entry whose key
    // is empty.
    if (extensionId.isEmpty())
        return std::nullopt;
    for (const UserScript &entry : scripts.scripts()) {
        if (ExtensionRuntime::extensionKeyOf(entry).toLower() == extensionId)
            return entry;
    }
    return std::nullopt;
}

} // namespace

// Works out the panel's size and place from the screen and, once known, the content's size. It
// reads no members, so the same input gives the same layout.
ExtensionPopup::Layout ExtensionPopup::layoutFor(const QSizeF &screen, const std::optional<QSizeF> &measured)
{
    Layout l;
    l.narrow = screen.width() < narrowBelow;
    l.maxWidth = 0.96 * screen.width();
    l.maxHeight = 0.88 * screen.height();
    if (measured) {
        // On a screen too small for the least size, the screen wins.
        l.width = std::min(std::max(measured->width(), minWidth), l.maxWidth);
        l.height = std::min(std::max(measured->height(), minHeight), l.maxHeight);
        // On a screen 1000 wide the limit is 960: content 970 wide is shown at 960 and sets
        // promote, as 970 is over 964, while content 963 wide is only cut to 960.
        l.promote = measured->width() > l.maxWidth + 4;
    } else {
        // Before the first measurement a fixed starting size is used. These values aren't held to
        // the maximum height, so the limits matter only for measured content.
        l.width = l.narrow ? 0.92 * screen.width() : 340;
        l.height = 320;
    }
    if (l.narrow) {
        l.x = (screen.width() - l.width) / 2;
        l.y = (screen.height() - l.height) / 2;
    } else {
        // A wide screen puts the panel 16 from the right edge: at width 1000 and panel width 340,
        // x is 644.
        l.x = screen.width() - 16 - l.width;
        l.y = 24;
    }
    return l;
}

ExtensionPopup::ExtensionPopup(ExtensionRuntime &runtime, browser::PlatformBrowserPageState *page, UserScript entry, QString pagePath,
                               QString seedJson, webview::IWebViewController *view, QObject *parent)
    : browser::ExtensionPopupView(parent)
    , m_runtime(runtime)
    , m_page(page)
    , m_entry(std::move(entry))
    , m_pagePath(std::move(pagePath))
    , m_seedJson(std::move(seedJson))
    , m_seedScript(QStringLiteral("window.__cvExtStorageSeed = ") + m_seedJson + u';')
    , m_view(view)
{
    view->setJavaScriptEnabled(true);
    view->setBackgroundColor(Qt::transparent);
    // Every handler is in place before anything loads.
    const QPointer<ExtensionPopup> self(this);
    // The view may call its handlers after the panel is gone, so they hold a guarded pointer
    // instead of a bare this.
    view->registerChannel(webview::PageChannels::ExtBridge, [self](const webview::ChannelMessage &message) {
        if (self)
            self->handleBridgeMessage(message);
    });
    view->setNavigationDelegate([self](const webview::NavigationRequest &request) {
        // Without a panel there is nobody to decide, and the navigation is refused.
        return self ? self->decideNavigation(request) : false;
    });
    // The engine runs page-start scripts in the document being left; the size fix also goes into
    // every new document as it is created, so it holds for the page that loads.
    view->addDocumentCreationScript(sizeFixScript(), ScriptWorld::Main);
    connect(view, &webview::IWebViewController::pageStarted, this, &ExtensionPopup::onPageStarted);
    // The success flag is dropped: a page that failed to load is measured like any other, and its
    // loading state ends the same way.
    connect(view, &webview::IWebViewController::pageFinished, this, [this](const QUrl &, bool) { onPageFinished(); });
    connect(view, &webview::IWebViewController::consoleMessage, this, [this](int level, const QString &text) {
        static const char *const levels[] = {"info", "warning", "error"};
        // Levels 0 to 2 get a name; any other is logged as its number, which also keeps the array
        // index in range.
        const QString name = level >= 0 && level < 3 ? QString::fromLatin1(levels[level]) : QString::number(level);
        qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtConsole:popup:%1:%2]").arg(m_entry.name, name) << text;
    });
}

QString ExtensionPopup::iconSource() const
{
    uikit::PictureProvider::attachFor(this);
    return m_entry.iconSource();
}

QVariantMap ExtensionPopup::panelLayout(double screenWidth, double screenHeight) const
{
    // The last measured size goes in as well as the screen, so the answer for the same screen
    // changes after measuredSizeChanged.
    const Layout l = layoutFor(QSizeF(screenWidth, screenHeight), m_measured);
    return {{QStringLiteral("narrow"), l.narrow}, {QStringLiteral("maxWidth"), l.maxWidth}, {QStringLiteral("maxHeight"), l.maxHeight}, {QStringLiteral("width"), l.width}, {QStringLiteral("height"), l.height}, {QStringLiteral("x"), l.x}, {QStringLiteral("y"), l.y}, {QStringLiteral("promote"), l.promote}};
}

bool ExtensionPopup::pageMounted() const { return m_page && m_page->isMounted(); }

browser::BrowserTab *ExtensionPopup::activeTab() const
{
    // An empty list has to be ruled out first: the clamp below would get an upper bound of -1,
    // under its lower one, which std::clamp doesn't allow.
    if (!m_page || m_page->tabs()->count() == 0)
        return nullptr;
    return m_page->tabs()->at(std::clamp(m_page->currentIndex(), 0, m_page->tabs()->count() - 1));
}

void ExtensionPopup::close()
{
    if (!m_open)
        return;
    // Cleared before the signal, so a handler that calls close() again returns at once and closed
    // isn't emitted twice.
    m_open = false;
    emit closed();
}

void ExtensionPopup::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void ExtensionPopup::openFromActiveTab(const QString &url, bool foreground)
{
    if (!m_page)
        return;
    // With an active tab the page opens as its child and foreground applies; with no tab open it
    // becomes a plain new tab.
    if (browser::BrowserTab *opener = activeTab())
        m_page->pageTabs()->openChildTab(url, opener, foreground);
    else
        m_page->pageTabs()->addNewTab(url);
}

void ExtensionPopup::promoteToTab(const QString &filePath)
{
    close();
    const QPointer<ExtensionPopup> self(this);
    // The tab opens on a later turn of the event loop, after the handlers of closed have run. By
    // then the panel or the page may be gone, so both are checked again, as is the file.
    platform::Clock::instance().singleShot(0, this, [self, filePath] {
        if (!self || !self->pageMounted() || !QFileInfo(filePath).isFile())
            return;
        self->openFromActiveTab(QUrl::fromLocalFile(filePath).toString(), true);
    });
}

// Loads the popup by the first way that works: the native address, the address served by the
// runtime, the wrapper file, and last the bare file. Each co_await may outlast the panel, so self
// is tested before any member is touched again.
QCoro::Task<> ExtensionPopup::loadPopupDocument()
{
    const QPointer<ExtensionPopup> self(this);
    if (m_warmUp && !m_warmUp->isComplete()) {
        const platform::SharedCompletion<bool> warm = *m_warmUp;
        // A slow background start does not hold the popup up; the splash recovery covers it.
        co_await platform::withTimeout(
            [](platform::SharedCompletion<bool> shared) -> QCoro::Task<bool> {
                // A warm-up that fails is treated like one that ended: the exception stops here
                // and the popup still loads.
                try {
                    co_return co_await shared.wait();
                } catch (...) {
                    co_return false;
                }
            }(warm),
            warmUpWaitMs, this);
        if (!self)
            co_return;
    }
    // The view and the page can go away during the wait, even where the panel itself is still
    // there.
    if (!m_view || !m_page)
        co_return;
    if (!m_nativeUrl.isEmpty()) {
        m_view->load(QUrl(m_nativeUrl));
        qCInfo(lcBrowser).noquote() << "[ExtUI] popup loaded through WebView2:" << m_nativeUrl;
        co_return;
    }
    const std::optional<QString> served = co_await extensionRuntimeOf(*m_page)->httpUrlForExtFilePath(m_pagePath);
    if (!self || !m_view)
        co_return;
    if (served) {
        m_view->load(QUrl(*served));
        qCInfo(lcBrowser).noquote() << "[ExtUI] popup served over http origin:" << *served;
        co_return;
    }
    // If no wrapper could be written, the popup file itself is loaded.
    const std::optional<QString> wrapper = UserScriptService::writeShimmedExtensionWrapper(m_pagePath, m_seedJson);
    m_view->load(QUrl::fromLocalFile(wrapper.value_or(m_pagePath)));
}

QString ExtensionPopup::sizeFixScript()
{
    // The script is injected more than once per document, so a flag on window makes later runs
    // return. install() may itself run twice, hence the marks on its meta and style elements.
    // Where there is no body yet it looks again every 16 ms and gives up after 2 seconds. Width
    // follows the content up to 800px.
    return QStringLiteral(
        "(function(){try{if(window.__cvaPopupSizeFix)return;window.__cvaPopupSizeFix=true;"
        "var install=function(){try{var d=document;var head=d.head||d.getElementsByTagName('head')[0];"
        "if(head&&!d.querySelector('meta[name=\"viewport\"][data-cva-popup]')){var m=d.createElement('meta');m.name='viewport';"
        "m.setAttribute('data-cva-popup','1');m.content='width=device-width, initial-scale=1, shrink-to-fit=no';"
        "head.insertBefore(m,head.firstChild);}"
        "if(!d.getElementById('__cva_popup_fit_css')){var s=d.createElement('style');s.id='__cva_popup_fit_css';"
        "s.textContent='html,body{margin:0;padding:0;}'+'html{width:max-content;max-width:800px;min-width:0;}'"
        "+'body{width:max-content;max-width:800px;min-width:0;box-sizing:border-box;overflow-x:hidden;}'"
        "+'body>#root,body>#app,body>.container,body>.popup,body>main{box-sizing:border-box;}';"
        "(head||d.documentElement).appendChild(s);}}catch(e){}};"
        "install();if(!document.body){var t0=Date.now();var iv=setInterval(function(){"
        "if(document.body){clearInterval(iv);install();}else if(Date.now()-t0>2000){clearInterval(iv);}},16);}"
        "}catch(e){}})()");
}

QString ExtensionPopup::measureScript()
{
    // Answers "widthxheightxcontent", as in "320x240x1". The last part is 1 when the body has text
    // or a direct child that takes up space. An exception gives "0x0x0", which measure() takes as
    // a reason to try again.
    return QStringLiteral(
        "(function(){try{var b=document.body,r=document.documentElement;"
        "var n=function(v){return typeof v==='number'&&isFinite(v)?v:0;};"
        "var big=function(e,k){return e?Math.max(n(e['scroll'+k]),n(e['offset'+k]),n(e['client'+k])):0;};"
        "var w=Math.max(big(b,'Width'),big(r,'Width')),h=Math.max(big(b,'Height'),big(r,'Height'));"
        "var c=0;if(b){if((b.textContent||'').trim())c=1;else{for(var i=0;i<b.children.length;i++){var k=b.children[i];"
        "if(k.offsetWidth>0||k.offsetHeight>0||(k.textContent||'').trim()){c=1;break;}}}}"
        "return Math.round(w)+'x'+Math.round(h)+'x'+c;}catch(e){return '0x0x0';}})()");
}

QString ExtensionPopup::probeScript()
{
    // Answers "controls|characters": how many visible controls the page has and how long its text
    // is with whitespace collapsed. An exception gives "1|1", which splashRecovery() reads as a
    // working page, so a failed probe never causes a reload.
    return QStringLiteral(
        "(function(){try{var els=document.querySelectorAll('button,input,select,textarea,a[href],[role=\"button\"],[tabindex]');"
        "var v=0;for(var i=0;i<els.length;i++){var e=els[i];var r=e.getBoundingClientRect();var s=getComputedStyle(e);"
        "if(r.width>0&&r.height>0&&s.display!=='none'&&s.visibility!=='hidden')v++;}"
        "var t=document.body?String(document.body.innerText||'').replace(/\\s+/g,' ').trim():'';"
        "return v+'|'+t.length;}catch(e){return '1|1';}})()");
}

void ExtensionPopup::onPageStarted(const QUrl &url)
{
    if (!m_view)
        return;
    // A native page has the engine's own extension API.
    if (!m_nativeUrl.isEmpty()) {
        // The closing true makes the script's value a plain boolean, and the newline before it
        // ends any line comment the script might finish with.
        m_view->runScript(sizeFixScript() + QStringLiteral("\n;true;"), ScriptWorld::Main);
        return;
    }
    // A page of another extension shown here gets its own extension's stored data.
    QString seed = m_seedScript;
    // An empty owner means the address belongs to no known extension; the panel's own seed is kept
    // then.
    const QString owner = m_runtime.extensionIdOfPage(url);
    if (!owner.isEmpty() && owner != ExtensionRuntime::extensionKeyOf(m_entry).toLower())
        seed = ExtensionPages::buildExtensionStorageSeedJs(entryOfExtension(m_runtime.userScripts(), owner).value_or(UserScript{.id = owner, .name = owner}));
    // The seed goes in ahead of the shim, so the stored data is already on window when the shim
    // runs.
    m_view->runScript(seed + QStringLiteral("\n;true;"), ScriptWorld::Main);
    // The page's own world holds no channel objects: the shim posts through the relay.
    m_view->runScript(QStringLiteral("window.__cvRelayChannels=true;\n") + UserScriptService::kExtensionChromeShim()
                          + QStringLiteral("\n;true;"),
                      ScriptWorld::Main);
    m_view->runScript(sizeFixScript() + QStringLiteral("\n;true;"), ScriptWorld::Main);
}

void ExtensionPopup::onPageFinished()
{
    // Each finished load gets a new number. A splash check still waiting from an earlier load sees
    // that its number is old and does nothing.
    const int generation = ++m_generation;
    measure(0);
    const QPointer<ExtensionPopup> self(this);
    // An upper limit for the loading state: a page in which measure() never finds content is still
    // uncovered after this time.
    platform::Clock::instance().singleShot(overlayTimeoutMs, this, [self] {
        if (self)
            self->setLoading(false);
    });
    platform::Clock::instance().singleShot(splashCheckMs, this, [self, generation] {
        if (self)
            self->splashRecovery(generation);
    });
}

QCoro::Task<> ExtensionPopup::measure(int attempt)
{
    const QPointer<ExtensionPopup> self(this);
    bool retry = false;
    if (!m_view) {
        // A missing view counts as a failed attempt and uses up one of the tries.
        retry = true;
    } else {
        const ScriptResult result = co_await m_view->runScript(measureScript(), ScriptWorld::Main);
        if (!self)
            co_return;
        if (!result.ok) {
            retry = true;
        } else {
            const QStringList parts = unquoted(result.json).split(u'x');
            // An answer without both sizes isn't from measureScript()'s normal path, and measuring
            // ends without another try.
            if (parts.size() < 2)
                co_return;
            const double width = parts.at(0).toDouble();
            const double height = parts.at(1).toDouble();
            const bool content = parts.size() > 2 && parts.at(2) == QLatin1StringView("1");
            // Zero sizes never replace a good measurement, and an unchanged size sends no signal.
            if (width > 0 && height > 0 && m_measured != QSizeF(width, height)) {
                m_measured = QSizeF(width, height);
                emit measuredSizeChanged();
            }
            if (content)
                setLoading(false);
            // A size alone isn't enough: "320x240x0" is stored as the panel's size, but the
            // loading state stays and the page is measured again.
            retry = width <= 0 || height <= 0 || !content;
        }
    }
    if (!retry || attempt >= maxMeasureAttempt)
        co_return;
    // The wait grows by 200 ms with each attempt: 200, 400, 600 and so on, until attempt reaches
    // maxMeasureAttempt.
    platform::Clock::instance().singleShot(qint64(attempt + 1) * 200, this, [self, attempt] {
        if (self)
            self->measure(attempt + 1);
    });
}

QCoro::Task<> ExtensionPopup::splashRecovery(int generation)
{
    const QPointer<ExtensionPopup> self(this);
    // The panel reloads at most once in its life, and only for the load this check was started
    // for.
    if (m_reloadedOnce || generation != m_generation || !m_view)
        co_return;
    const ScriptResult result = co_await m_view->runScript(probeScript(), ScriptWorld::Main);
    // The probe was a suspension point, so another check may have reloaded the page meanwhile.
    if (!self || !m_view || m_reloadedOnce)
        co_return;
    if (!result.ok) {
        qCInfo(lcBrowser).noquote() << "[ExtUI] popup recovery probe failed:" << result.error;
        co_return;
    }
    const QStringList parts = unquoted(result.json).split(u'|');
    const auto number = [&parts](int i) {
        bool ok = false;
        const int n = parts.value(i).toInt(&ok);
        // A missing or unreadable number counts as 1, so an answer whose control count can't be
        // read doesn't lead to a reload.
        return ok ? n : 1;
    };
    // "0|2" reloads, as there is no control and hardly any text; "0|40" and "1|0" don't.
    if (number(0) == 0 && number(1) < 3) {
        // Set before the reload, because the reloaded page finishes too and starts a check of its
        // own, which must end at once.
        m_reloadedOnce = true;
        setLoading(true);
        qCInfo(lcBrowser).noquote() << "[ExtUI] popup stayed on a non-interactive splash; reloading once after background warm-up:"
                                    << m_entry.name;
        m_view->reload();
    }
}

// True lets the panel load the address itself; false cancels it, in some cases after arranging for
// it to open elsewhere. The order of the tests matters, since an address can fit more than one.
bool ExtensionPopup::decideNavigation(const webview::NavigationRequest &request)
{
    const QUrl url = request.url;
    // Tested ahead of the web schemes: the popup's own pages may be served over http and would
    // otherwise be sent to a tab.
    if (m_runtime.extensionServer().isServedUrl(url))
        return true;
    // Lowered only to compare schemes; what gets opened is built from the unchanged url.
    const QString lower = url.toString().toLower();
    const QPointer<ExtensionPopup> self(this);
    if (lower.startsWith(QLatin1StringView("chrome-extension://"))) {
        if (m_page && extensionRuntimeOf(*m_page)->nativeExtensions().isWindowsNativeExtensionUrl(url))
            return true;
        // No extension runs natively on this engine: the address names a file of an installed one,
        // which loads here through its wrapper with its own extension's stored data.
        const std::optional<QString> file = ExtensionPages::remapChromeExtensionUrl(m_runtime.userScripts(), url, m_entry);
        if (!file)
            return false;
        const QString path = QUrl(*file).toLocalFile();
        if (!QFileInfo(path).isFile())
            return false;
        // The replacement load waits until this navigation has been refused, instead of starting
        // inside the decision. The owner is looked up then, from the file's path.
        platform::Clock::instance().singleShot(0, this, [self, path] {
            if (!self || !self->pageMounted() || !self->m_view)
                return;
            const QString owner = self->m_runtime.extensionIdOfPage(QUrl::fromLocalFile(path));
            const std::optional<UserScript> entry = entryOfExtension(self->m_runtime.userScripts(), owner);
            // A file of no listed extension falls back to the panel's own seed.
            const QString seed = entry ? extensions::ExtensionStorage::seedJson(ExtensionRuntime::extensionKeyOf(*entry))
                                       : self->m_seedJson;
            const std::optional<QString> wrapper = UserScriptService::writeShimmedExtensionWrapper(path, seed);
            self->m_view->load(QUrl::fromLocalFile(wrapper.value_or(path)));
        });
        return false;
    }
    if (ExtensionRuntime::isAppStoreOrExternalLink(url)) {
        // Closing and handing over the link happen after the decision has returned, so handlers of
        // closed don't run inside the view's callback.
        platform::Clock::instance().singleShot(0, this, [self, url] {
            if (!self || !self->pageMounted())
                return;
            self->close();
            self->m_page->navigation()->handleExternalLink(url);
        });
        return false;
    }
    // Whatever isn't a web address stays in the panel, including the file: addresses under which
    // the wrapper and the bare popup are loaded.
    if (!lower.startsWith(QLatin1StringView("http://")) && !lower.startsWith(QLatin1StringView("https://")))
        return true;
    if (pageMounted()) {
        close();
        openFromActiveTab(url.toString(), true);
    }
    // A web address is never shown in the panel, even when no mounted page was there to take it
    // over.
    return false;
}

// Answers a request posted by a page in the panel. Opening a tab and opening the options are
// handled here because they close the panel; other actions go to the shared bridge. The message is
// taken by value so that it lives in the coroutine's frame.
QCoro::Task<> ExtensionPopup::handleBridgeMessage(webview::ChannelMessage message)
{
    const QPointer<ExtensionPopup> self(this);
    const QString tag = QStringLiteral("[ExtBridge:popup ext=%1] handler threw —").arg(m_entry.id);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(message.payload.toUtf8(), &error);
    // A payload that is no JSON object is logged and dropped, with no reply to the page.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCInfo(lcBrowser).noquote() << tag << (error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object"));
        co_return;
    }
    const QJsonObject request = doc.object();
    const QString action = request.value(u"action").toString();
    // value() gives Undefined for a missing key, so an absent reqId is turned into Null
    // explicitly.
    const QJsonValue reqId = request.contains(u"reqId") ? request.value(u"reqId") : QJsonValue(QJsonValue::Null);
    if (!pageMounted())
        co_return;
    // The request is the extension's whose page the panel shows now, never just the panel's.
    const QString owner = m_runtime.extensionIdOfPage(message.pageUrl);
    // For the panel's own extension the copy held since construction is used; for any other the
    // current list is searched.
    const std::optional<UserScript> entry = owner == ExtensionRuntime::extensionKeyOf(m_entry).toLower()
                                                ? std::optional<UserScript>(m_entry)
                                                : entryOfExtension(m_runtime.userScripts(), owner);
    if (!entry || !entry->enabled) {
        qCInfo(lcBrowser).noquote() << tag << "request from a page of no enabled extension:"
                                    << message.pageUrl.adjusted(QUrl::RemoveQuery).toString();
        co_return;
    }
    if (action == QLatin1StringView("openTab")) {
        const QString url = request.value(u"url").toString();
        // A url that is missing or isn't text reads as empty and is ignored; the panel stays open,
        // as it does when the runtime refuses the address.
        if (url.isEmpty() || !m_runtime.mayOpenFor(*entry, QUrl(url)))
            co_return;
        close();
        if (ExtensionRuntime::isAppStoreOrExternalLink(QUrl(url)))
            m_page->navigation()->handleExternalLink(QUrl(url));
        else
            openFromActiveTab(url, request.value(u"active").toBool(true));
        co_return;
    }
    if (action == QLatin1StringView("openOptions")) {
        close();
        // The options file is preferred and the homepage is the second choice; with neither, the
        // panel just closes.
        if (const std::optional<QString> options = entry->optionsFilePath(); options && QFileInfo(*options).isFile())
            openFromActiveTab(QUrl::fromLocalFile(*options).toString(), true);
        else if (entry->hasHomepage())
            openFromActiveTab(*entry->homepageUrl, true);
        co_return;
    }
    // Named first: GCC destroys a braced temporary of a co_await expression twice.
    const ExtensionRuntime::ExtRequester requester{m_view, ScriptWorld::Main};
    co_await extensionRuntimeOf(*m_page)->bridge().handleExtBridgeRequest(requester, action, request, reqId, *entry);
}

} // namespace corvane::extensions
