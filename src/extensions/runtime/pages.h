#pragma once

#include "filtering/userscript.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace corvane::browser {
class BrowserTab;
}
namespace corvane::filtering {
class UserScriptService;
}
namespace corvane::webview {
class IWebViewController;
struct NavigationRequest;
}

namespace corvane::extensions {

class ExtensionRuntime;

// Extensions' own pages in tabs: the loader (served by the extension server, else a wrapper copy
// with the shim and stored data inlined, loaded by its file address), the address mappings, the
// storage seed, the navigation rules for extension files and chrome-extension:// addresses, and the
// fallback to the wrapper when the served load cannot connect.
class ExtensionPages : public QObject {
public:
    // runtime: the page worked in, the store and server it was handed, the backgrounds and the
    // native extensions.
    explicit ExtensionPages(ExtensionRuntime &runtime);

    // Loads the extension page at fileUrl in the tab: served, else (or with forceFile) its wrapper.
    QCoro::Task<> load(browser::BrowserTab *tab, QUrl fileUrl, bool forceFile = false);
    // Navigations to extension files and chrome-extension:// addresses go through the loader
    // (false: prevented, the loader takes over); nothing for every other address.
    std::optional<bool> decideNavigation(browser::BrowserTab *tab, const webview::NavigationRequest &request);
    // The tab's view: its extension pages get their stored data and the extension API, and a
    // served load that cannot connect falls back to the wrapper.
    void watch(browser::BrowserTab *tab, webview::IWebViewController *controller);
    // Tab id to the extension file address of a served load still in flight there.
    const QHash<QString, QUrl> &servedLoads() const { return m_servedLoads; }
    void forgetTab(const QString &tabId) { m_servedLoads.remove(tabId); }
    void clear() { m_servedLoads.clear(); }

    static std::optional<QString> extIdFromExtensionFileUrl(const QString &urlOrPath);
    static std::optional<QString> extRelPathFromFilePath(const QString &filePath, const QString &extId);
    static std::optional<filtering::UserScript> resolveExtensionFromFileUrl(const filtering::UserScriptService &scripts, const QUrl &url);
    // The file address a chrome-extension:// address names (inside the extension's folder), or none.
    static std::optional<QString> remapChromeExtensionUrl(const filtering::UserScriptService &scripts, const QUrl &url,
                                                          const std::optional<filtering::UserScript> &fallback = std::nullopt);
    // "window.__cvExtStorageSeed = <seed>;"
    static QString buildExtensionStorageSeedJs(const filtering::UserScript &entry);

private:
    QCoro::Task<bool> tryLoadOverHttp(browser::BrowserTab *tab, QUrl fileUrl, QString filePath);
    bool mounted() const;

    ExtensionRuntime &m_runtime;
    QHash<QString, QUrl> m_servedLoads;
};

} // namespace corvane::extensions
