/*
 * Turns a click on an extension's icon or options entry into a panel, a child tab or a click event
 * in the extension's background. Control runs from show through showAsync, which picks the outcome
 * from the entry's files and the native engine's answer, then to showPanel or fireActionOnClicked.
 * Those steps suspend, so after a wait the code checks again that this object, and where the page
 * is used, the mounted page, still exist. The panel on show is held in m_popup, which showPanel
 * sets and close clears, each announcing the change with extensionPopupChanged.
 */
#include "extensions/runtime/popups.h"

#include "extensions/runtime/extensionruntime.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "extensions/extensionbridgejson.h"
#include "extensions/extensionpopup.h"
#include "browser/logging.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionstorage.h"
#include "filtering/userscriptservice.h"
#include "webview/navigationpolicy.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <QCoroFuture>

namespace corvane::extensions {

using filtering::UserScript;
using filtering::UserScriptService;
using webview::IWebViewController;
using webview::ScriptWorld;
using extjson::jsonText;

ExtensionPopups::ExtensionPopups(ExtensionRuntime &runtime)
    : m_runtime(runtime)
{
}

bool ExtensionPopups::isAppStoreOrExternalLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || scheme == QLatin1StringView("chrome-extension"))
        return false;
    if (!webview::NavigationPolicy::isBrowserScheme(scheme))
        return true;
    if (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))
        return false;
    // The app stores' pages open in their own programs.
    const QString host = url.host().toLower();
    const QString path = url.path().toLower();
    return (host == QLatin1StringView("play.google.com") && path.startsWith(QLatin1StringView("/store/apps")))
           || host == QLatin1StringView("apps.apple.com") || host == QLatin1StringView("itunes.apple.com");
}

QCoro::Task<std::optional<QString>> ExtensionPopups::httpUrlForFilePath(QString filePath)
{
    const std::optional<QString> id = ExtensionPages::extIdFromExtensionFileUrl(filePath);
    // The id read from the path must agree with the one the runtime gives for the same file, so a
    // path that merely looks like an extension's gets no address. This is settled before the
    // server is started.
    if (!id || m_runtime.extensionIdOfPage(QUrl::fromLocalFile(filePath)) != *id)
        co_return std::nullopt;
    const std::optional<QString> relative = ExtensionPages::extRelPathFromFilePath(filePath, *id);
    if (!relative || relative->isEmpty())
        co_return std::nullopt;
    extensions::ExtensionServer &server = m_runtime.extensionServer();
    const bool started = co_await server.start();
    if (!started)
        co_return std::nullopt;
    const QString url = server.urlFor(*id, *relative);
    co_return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
}

void ExtensionPopups::show(const UserScript &entry, bool popup)
{
    if (!m_runtime.currentPage().isMounted())
        return;
    // The task is dropped on purpose of the signature: the coroutine has already started and runs
    // on by itself, with its own copy of entry because showAsync takes it by value.
    showAsync(entry, popup);
}

void ExtensionPopups::close()
{
    if (!m_popup)
        return;
    // m_popup is emptied before the signal and before popup->close(), so listeners already see no
    // current panel, and a closed signal raised by that call fails the m_popup == state test in
    // showPanel instead of entering here again.
    ExtensionPopup *popup = std::exchange(m_popup, nullptr);
    emit m_runtime.pageSignals().extensionPopupChanged();
    popup->close();
    // Its timers and its view go with it once the panel has let go of them.
    popup->deleteLater();
}

QCoro::Task<> ExtensionPopups::showAsync(UserScript entry, bool popup)
{
    // The coroutine can outlive this object while it is suspended; self turns null then, and no
    // member may be touched before it is tested.
    const QPointer<ExtensionPopups> self(this);
    if (!m_runtime.currentPage().isMounted())
        co_return;
    const std::optional<QString> page = popup ? entry.popupFilePath() : entry.optionsFilePath();
    if (!page || page->isEmpty()) {
        if (!popup)
            co_return;
        // A native extension's action is the engine's: its options page opens instead; an
        // emulated one gets its click in its background.
        std::optional<QString> native;
        if (IWebViewController *controller = m_runtime.nativeExtensions().windowsNativeExtensionController())
            native = co_await m_runtime.nativeExtensions().ensureWindowsNativeExtension(entry, controller);
        if (!self || !m_runtime.currentPage().isMounted())
            co_return;
        // No native id, either because there is no controller or because the engine gave none,
        // means the extension is emulated.
        if (!native) {
            co_await fireActionOnClicked(entry);
            co_return;
        }
        // Without an existing options file the click of a native extension ends here with nothing
        // opened.
        if (const std::optional<QString> options = entry.optionsFilePath(); options && QFileInfo(*options).isFile())
            m_runtime.currentPage().openChildFromActiveTab(QUrl::fromLocalFile(*options).toString());
        co_return;
    }
    if (!QFileInfo(*page).isFile()) {
        qCInfo(lcBrowser).noquote() << "[ExtUI] popup/options file missing:" << *page;
        if (popup)
            co_await fireActionOnClicked(entry);
        co_return;
    }
    // The page's address in the engine when the extension runs natively there.
    QString nativeUrl;
    if (IWebViewController *controller = m_runtime.nativeExtensions().windowsNativeExtensionController(); controller && entry.extensionDir
                                                                                                          && !entry.extensionDir->isEmpty()) {
        const std::optional<QString> native = co_await m_runtime.nativeExtensions().ensureWindowsNativeExtension(entry, controller);
        if (!self || !m_runtime.currentPage().isMounted())
            co_return;
        QString relative = QDir(*entry.extensionDir).relativeFilePath(*page);
        relative.replace(u'\\', u'/');
        // Only a page inside the extension's folder has an address there. With the folder /x/ext,
        // the page /x/ext/ui/popup.html gives ui/popup.html and so the path /ui/popup.html under
        // the native id as host; a page at /x/other.html gives ../other.html and leaves nativeUrl
        // empty.
        if (native && !relative.isEmpty() && relative != QLatin1StringView(".") && !relative.startsWith(QLatin1StringView("../"))) {
            QUrl url;
            url.setScheme(QStringLiteral("chrome-extension"));
            url.setHost(*native);
            url.setPath(u'/' + relative);
            nativeUrl = url.toString();
        }
    }
    if (!popup) {
        const QUrl fileUrl = QUrl::fromLocalFile(*page);
        if (!fileUrl.isValid()) {
            qCInfo(lcBrowser).noquote() << "[ExtUI] options file-url build failed:" << fileUrl.errorString();
            co_return;
        }
        m_runtime.currentPage().openChildFromActiveTab(fileUrl.toString());
        co_return;
    }
    // Tested before the warm-up, so no background is started for a panel that cannot be made.
    if (!m_runtime.currentPage().makesViews())
        co_return;
    // The background is started or woken on the side; the first load waits for it a little.
    platform::SharedCompletion<bool> warm;
    if (nativeUrl.isEmpty()) {
        // The lambda captures nothing and takes its values as parameters, since those are copied
        // into the coroutine's frame while captures would die with the temporary lambda at the end
        // of this statement. It is not awaited, so the panel opens without waiting for it.
        [](ExtensionRuntime *page, QUrl url, platform::SharedCompletion<bool> done) -> QCoro::Task<> {
            co_await page->backgrounds().ensureExtensionBackgroundWarm(url);
            done.complete(true);
        }(&m_runtime, QUrl::fromLocalFile(*page), warm);
    } else {
        warm.complete(true);
    }
    // The warm-up above runs inline up to its first suspension, so the state is checked again
    // although nothing was awaited here.
    if (!self || !m_runtime.currentPage().isMounted())
        co_return;
    showPanel(entry, *page, nativeUrl, warm);
}

void ExtensionPopups::showPanel(const UserScript &entry, const QString &pagePath, const QString &nativeUrl,
                                const platform::SharedCompletion<bool> &warm)
{
    const QString seed = extensions::ExtensionStorage::seedJson(ExtensionRuntime::extensionKeyOf(entry));
    browser::BrowserTab::Options options;
    options.id = QStringLiteral("popup_") + entry.id;
    // The holder has no parent yet, so it must be deleted by hand when no view comes. That exit
    // lies before close(), and a panel already shown stays.
    auto *holder = new browser::BrowserTab(entry.name, {}, options, nullptr);
    browser::PlatformBrowserPageState *page = m_runtime.currentPage().state();
    IWebViewController *view = page ? m_runtime.currentPage().makeView(holder) : nullptr;
    if (!view) {
        delete holder;
        return;
    }
    // The panel is the page's child, like the page's own objects.
    auto *state = new ExtensionPopup(m_runtime, page, entry, pagePath, seed, view, page);
    // Ownership becomes a chain: the page owns the panel, the panel the holder, and the holder the
    // view unless makeView gave it another parent. Deleting the panel therefore frees the holder
    // too.
    holder->setParent(state);
    if (!view->parent())
        view->setParent(holder);
    holder->setController(view);
    state->setWarmUp(warm);
    state->setNativeUrl(nativeUrl);
    connect(state, &ExtensionPopup::closed, this, [this, state] {
        // A replaced panel may report its closing late; the comparison keeps it from closing its
        // successor.
        if (m_popup == state)
            close();
    });
    // One panel at a time: a new popup replaces the one shown.
    close();
    state->loadPopupDocument();
    m_popup = state;
    emit m_runtime.pageSignals().extensionPopupChanged();
}

QString ExtensionPopups::actionClickTabJson() const
{
    const int current = m_runtime.currentPage().currentIndex();
    // With no current tab the index is out of range, and a fixed object stands in so that
    // listeners still receive a tab.
    if (current < 0 || current >= m_runtime.currentPage().tabs()->count())
        return QStringLiteral(R"({"id":0,"url":"","title":""})");
    // The tab as the tab actions give it, the current one, whose load counts as complete.
    QJsonObject object = m_runtime.tabActions().tabObject(current, current);
    object.insert(QStringLiteral("status"), QStringLiteral("complete"));
    return jsonText(object);
}

QCoro::Task<> ExtensionPopups::fireActionOnClicked(UserScript entry)
{
    const QPointer<ExtensionPopups> self(this);
    // Backgrounds are looked up by extension id, with the entry's own id as the fallback.
    const QString id = UserScriptService::extensionIdOf(entry).value_or(entry.id);
    IWebViewController *view = m_runtime.backgrounds().backgroundControllerFor(id);
    if (!view) {
        bool started = true;
        try {
            co_await m_runtime.backgrounds().runBackgroundOnInstall(entry);
        } catch (...) {
            // A failed start skips the wait and the second lookup, so view stays null and the
            // click ends in the log line below.
            started = false;
        }
        if (!self)
            co_return;
        if (started) {
            // The controller is looked up once more, 300 ms after the start has returned; there is
            // no further retry.
            co_await platform::afterMs(300, this);
            if (!self)
                co_return;
            view = m_runtime.backgrounds().backgroundControllerFor(id);
        }
    }
    if (!view) {
        qCInfo(lcBrowser).noquote() << "[ExtAction] no bg controller for" << entry.name + QStringLiteral(", icon tap is a no-op");
        co_return;
    }
    // The tab's JSON goes in as an object literal, and a title containing "%1" stays as it is
    // because arg runs once. For each of the three API objects, _fire is preferred and the loop
    // moves on, so its listeners are not called a second time through _listeners. Each call has
    // its own try, so one listener that throws does not stop the next.
    const QString script = QStringLiteral(
                               "(function(){try{var tab=%1;var fired=false;var scopes=[window.chrome&&chrome.action,window.chrome&&chrome.browserAction,"
                               "window.chrome&&chrome.pageAction];for(var i=0;i<scopes.length;i++){var s=scopes[i];if(!s||!s.onClicked)continue;"
                               "var ev=s.onClicked;if(typeof ev._fire==='function'){try{ev._fire(tab);fired=true;}catch(e){}continue;}"
                               "var ls=typeof ev._listeners==='function'?ev._listeners():(Array.isArray(ev._listeners)?ev._listeners:[]);"
                               "for(var j=0;j<ls.length;j++){try{ls[j](tab);fired=true;}catch(e){}}}return fired;}catch(e){return false;}})()")
                               .arg(actionClickTabJson());
    co_await view->runScript(script, ScriptWorld::Main);
}

} // namespace corvane::extensions
