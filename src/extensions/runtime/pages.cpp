#include "extensions/runtime/pages.h"

#include "browser/browsertab.h"
#include "browser/logging.h"
#include "extensions/extensionserver.h"
#include "extensions/extensionstorage.h"
#include "extensions/runtime/extensionruntime.h"
#include "filtering/userscriptservice.h"
#include "platform/extensionids.h"
#include "platform/paths.h"
#include "webview/webviewtypes.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <QCoroFuture>

namespace corvane::extensions {

using extensions::ExtensionServer;
using filtering::UserScript;
using filtering::UserScriptService;
using webview::IWebViewController;

namespace {

const QString kWrapperPrefix = QStringLiteral("__corvane_wrapper_");

// The canonical form of a local path (links resolved where the file exists).
QString realPath(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
}

// A file of the extensions folder (links resolved on both sides), or nothing.
std::optional<QString> insideExtensionsFolder(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString root = realPath(platform::Paths::instance().extensionsDir());
    const QString path = realPath(url.toLocalFile());
    if (!path.startsWith(root + u'/'))
        return std::nullopt;
    return path;
}

bool isHtmlFile(const QString &path)
{
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1StringView(".html")) || lower.endsWith(QLatin1StringView(".htm"));
}

} // namespace

ExtensionPages::ExtensionPages(ExtensionRuntime &runtime)
    : m_runtime(runtime)
{
}

bool ExtensionPages::mounted() const { return m_runtime.currentPage().isMounted(); }

std::optional<QString> ExtensionPages::extIdFromExtensionFileUrl(const QString &urlOrPath)
{
    QString text = urlOrPath;
    text.replace(u'\\', u'/');
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("corvane_extensions/(%1)").arg(platform::kExtensionIdForm), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:\\d+/(%1)").arg(platform::kExtensionIdForm), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("(%1)\\.localhost:\\d+").arg(platform::kExtensionIdForm), QRegularExpression::CaseInsensitiveOption),
    };
    for (const QRegularExpression &re : patterns) {
        if (const QRegularExpressionMatch m = re.match(text); m.hasMatch())
            return m.captured(1).toLower();
    }
    return std::nullopt;
}

std::optional<QString> ExtensionPages::extRelPathFromFilePath(const QString &filePath, const QString &extId)
{
    QString path = filePath;
    path.replace(u'\\', u'/');
    const QString marker = QStringLiteral("/corvane_extensions/") + extId + u'/';
    const qsizetype at = path.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    return path.mid(at + marker.size());
}

std::optional<UserScript> ExtensionPages::resolveExtensionFromFileUrl(const UserScriptService &scripts, const QUrl &url)
{
    const std::optional<QString> id = extIdFromExtensionFileUrl(url.toString());
    if (!id)
        return std::nullopt;
    for (const UserScript &entry : scripts.scripts()) {
        if (UserScriptService::extensionIdOf(entry).value_or(QString()).toLower() == *id)
            return entry;
    }
    return std::nullopt;
}

std::optional<QString> ExtensionPages::remapChromeExtensionUrl(const UserScriptService &scripts, const QUrl &url,
                                                               const std::optional<UserScript> &fallback)
{
    if (url.scheme().toLower() != QLatin1StringView("chrome-extension"))
        return std::nullopt;
    std::optional<UserScript> entry;
    for (const UserScript &e : scripts.scripts()) {
        if (UserScriptService::extensionIdOf(e).value_or(QString()) == url.host().toLower() && e.extensionDir) {
            entry = e;
            break;
        }
    }
    if (!entry)
        entry = fallback;
    if (!entry || !entry->extensionDir || entry->extensionDir->isEmpty())
        return std::nullopt;
    QString path = url.path();
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.isEmpty())
        return std::nullopt;
    // The file must stay inside the extension's folder.
    const QString folder = realPath(*entry->extensionDir);
    const QString file = realPath(*entry->extensionDir + u'/' + path);
    if (!file.startsWith(folder + u'/') || !QFileInfo(file).isFile())
        return std::nullopt;
    return QUrl::fromLocalFile(file).toString();
}

QString ExtensionPages::buildExtensionStorageSeedJs(const UserScript &entry)
{
    return QStringLiteral("window.__cvExtStorageSeed = ") + extensions::ExtensionStorage::seedJson(ExtensionRuntime::extensionKeyOf(entry))
           + u';';
}

QCoro::Task<bool> ExtensionPages::tryLoadOverHttp(browser::BrowserTab *tab, QUrl fileUrl, QString filePath)
{
    const QPointer<browser::BrowserTab> guard(tab);
    std::optional<QString> id = extIdFromExtensionFileUrl(fileUrl.toString());
    if (!id)
        id = extIdFromExtensionFileUrl(filePath);
    if (!id)
        co_return false;
    const std::optional<QString> relative = extRelPathFromFilePath(filePath, *id);
    if (!relative || relative->contains(kWrapperPrefix) || relative->contains(QLatin1StringView("__corvane_bg_harness")))
        co_return false;
    ExtensionServer &server = m_runtime.extensionServer();
    const bool started = co_await server.start();
    if (!started || !guard || !guard->controller())
        co_return false;
    QString served = server.urlFor(*id, *relative);
    if (served.isEmpty())
        co_return false;
    if (fileUrl.hasQuery())
        served += u'?' + fileUrl.query(QUrl::FullyEncoded);
    if (fileUrl.hasFragment())
        served += u'#' + fileUrl.fragment(QUrl::FullyEncoded);
    guard->setLocalPageUrl(fileUrl.toString());
    m_servedLoads.insert(guard->id(), fileUrl);
    guard->controller()->load(QUrl(served));
    qCInfo(lcBrowser).noquote() << "[ExtTab]   loaded over http origin:" << QUrl(served).adjusted(QUrl::RemoveQuery).toString();
    co_return true;
}

QCoro::Task<> ExtensionPages::load(browser::BrowserTab *tab, QUrl fileUrl, bool forceFile)
{
    const QPointer<browser::BrowserTab> guard(tab);
    if (!tab)
        co_return;
    qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtTab] load start — fileUrl=") + fileUrl.adjusted(QUrl::RemoveQuery).toString()
                                       + QStringLiteral(" tabId=") + tab->id() + (forceFile ? QStringLiteral(" (forceFile)") : QString());
    const QString filePath = fileUrl.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toLocalFile();
    // The page's background is started or woken on the side; nothing waits for it.
    m_runtime.backgrounds().ensureExtensionBackgroundWarm(fileUrl);
    // No extension runs natively on this engine: served, else the wrapper.
    if (!forceFile) {
        const bool served = co_await tryLoadOverHttp(tab, fileUrl, filePath);
        if (served || !guard)
            co_return;
    }
    QString seed = extensions::ExtensionStorage::fallbackSeed();
    if (const std::optional<UserScript> entry = resolveExtensionFromFileUrl(m_runtime.userScripts(), fileUrl)) {
        seed = extensions::ExtensionStorage::seedJson(ExtensionRuntime::extensionKeyOf(*entry));
    } else if (const std::optional<QString> id = extIdFromExtensionFileUrl(fileUrl.toString())) {
        seed = extensions::ExtensionStorage::seedJson(*id);
        qCInfo(lcBrowser).noquote() << "[ExtTab]   seed via path fallback for" << *id;
    }
    const std::optional<QString> wrapper = UserScriptService::writeShimmedExtensionWrapper(filePath, seed);
    const QString loadPath = wrapper.value_or(filePath);
    qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtTab]   wrapper=%1 seed=%2B loadPath=%3")
                                       .arg(wrapper ? QStringLiteral("YES") : QStringLiteral("NO"))
                                       .arg(seed.size())
                                       .arg(loadPath);
    if (!QFileInfo(loadPath).isFile()) {
        qCWarning(lcBrowser).noquote() << "[ExtTab] FAIL — file missing for" << fileUrl.toString();
        co_return;
    }
    if (!guard || !guard->controller())
        co_return;
    // Loaded by its file address: the view keeps local file access off, and the wrapper has its
    // scripts, styles and images inlined.
    guard->setLocalPageUrl(fileUrl.toString());
    guard->controller()->load(QUrl::fromLocalFile(loadPath));
    qCInfo(lcBrowser).noquote() << "[ExtTab]   load issued OK — platform=" << QSysInfo::productType();
}

std::optional<bool> ExtensionPages::decideNavigation(browser::BrowserTab *tab, const webview::NavigationRequest &request)
{
    if (!request.isMainFrame)
        return std::nullopt;
    const QUrl &url = request.url;
    std::optional<QUrl> page;
    if (url.scheme().toLower() == QLatin1StringView("chrome-extension")) {
        // The engine's own extension pages load as they are.
        if (m_runtime.nativeExtensions().isWindowsNativeExtensionUrl(url))
            return std::nullopt;
        // Otherwise the address names a file of an emulated extension.
        const std::optional<QString> file = remapChromeExtensionUrl(m_runtime.userScripts(), url);
        if (!file)
            return false;
        page = QUrl(*file);
        page->setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
        page->setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    } else if (const std::optional<QString> path = insideExtensionsFolder(url)) {
        const QFileInfo info(*path);
        if (info.isDir()) {
            for (const QString &name : {QStringLiteral("index.html"), QStringLiteral("options.html"), QStringLiteral("popup.html"),
                                        QStringLiteral("main.html")}) {
                if (QFileInfo(*path + u'/' + name).isFile()) {
                    page = QUrl::fromLocalFile(*path + u'/' + name);
                    break;
                }
            }
            if (!page)
                return std::nullopt;
            page->setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
            page->setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
        } else if (info.isFile() && isHtmlFile(*path) && !info.fileName().startsWith(kWrapperPrefix)) {
            page = url;
        }
    }
    if (!page)
        return std::nullopt;
    // The loader navigates the tab itself, after this decision.
    QMetaObject::invokeMethod(
        this,
        [this, tab = QPointer<browser::BrowserTab>(tab), target = *page] {
            if (tab && mounted())
                load(tab, target);
        },
        Qt::QueuedConnection);
    return false;
}

void ExtensionPages::watch(browser::BrowserTab *tab, IWebViewController *controller)
{
    const QPointer<browser::BrowserTab> guard(tab);
    const QPointer<IWebViewController> view(controller);
    connect(controller, &IWebViewController::pageStarted, this, [this, guard, view](const QUrl &url) {
        if (!guard || !view || !mounted())
            return;
        const QString id = m_runtime.extensionIdOfPage(url);
        if (id.isEmpty())
            return;
        // The extension's page gets its stored data and the extension API in its own world.
        for (const UserScript &entry : m_runtime.userScripts().scripts()) {
            if (ExtensionRuntime::extensionKeyOf(entry).toLower() != id)
                continue;
            view->runScript(buildExtensionStorageSeedJs(entry) + QStringLiteral("\n;true;"), webview::ScriptWorld::Main);
            view->runScript(QStringLiteral("window.__cvRelayChannels=true;\n") + UserScriptService::kExtensionChromeShim()
                                + QStringLiteral("\n;true;"),
                            webview::ScriptWorld::Main);
            break;
        }
    });
    connect(controller, &IWebViewController::pageFinished, this, [this, guard](const QUrl &url, bool) {
        if (!guard)
            return;
        m_servedLoads.remove(guard->id());
        NativeEngineExtensions &native = m_runtime.nativeExtensions();
        if (mounted() && native.isWindowsNativeExtensionUrl(url))
            native.recoverBlankWindowsNativeExtensionPage(guard, url);
    });
    connect(controller, &IWebViewController::resourceError, this, [this, guard](int code, const QString &description) {
        if (!guard || !mounted() || !m_servedLoads.contains(guard->id()))
            return;
        // Chromium's connection refused, timed out and reset: the server is not there for this load.
        const QString lower = description.toLower();
        const bool unreachable = code == -102 || code == -118 || code == -101 || lower.contains(QLatin1StringView("err_connection_refused"))
                                 || lower.contains(QLatin1StringView("err_connection_timed_out")) || lower.contains(QLatin1StringView("err_connection_reset"));
        if (!unreachable)
            return;
        const QUrl fileUrl = m_servedLoads.take(guard->id());
        qCInfo(lcBrowser).noquote() << QStringLiteral("[ExtTab] served http load unreachable (code %1) — falling back to file:// wrapper for %2")
                                           .arg(code)
                                           .arg(fileUrl.adjusted(QUrl::RemoveQuery).toString());
        load(guard, fileUrl, true);
    });
}

} // namespace corvane::extensions
