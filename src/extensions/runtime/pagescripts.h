#pragma once

#include "filtering/userscript.h"
#include "webview/webviewtypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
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
}

namespace corvane::extensions {

class ExtensionRuntime;
class ExtensionThemeService;

// The browser page's share of user scripts and extension content scripts: running the matching
// entries at the page's three moments (document start, document end, document idle), each at most
// once per tab, address, entry and moment within 1.5 s (the recent-injection map, keyed
// "tabId|url|entryId|runAt"), and the store's events: every one rebuilds the early bundle;
// installed and enabled extensions run in the open tabs at once (stamped, so the load that follows
// does not run them again), disabled and removed ones lose their injections and theme, and a
// removed one its background and, once, its uninstall page.
class PageScripts : public QObject {
public:
    static constexpr qint64 recentInjectionWindowMs = 1500;

    // runtime: the page worked in, which pages scripts may run on, the early bundle, the native
    // extensions and the backgrounds.
    PageScripts(ExtensionRuntime &runtime, filtering::UserScriptService &scripts, ExtensionThemeService &themes);

    // A tab's view is made: its documents get their page scripts.
    void watch(browser::BrowserTab *tab, webview::IWebViewController *controller);
    // A main-frame navigation is about to start in the tab: its document-start entries are registered.
    void prepareDocumentStart(browser::BrowserTab *tab, const QUrl &url);
    void onStoreEvent(const filtering::UserScriptEvent &event);
    // The log line of a store event.
    static QString eventLogLine(const filtering::UserScriptEvent &event);
    void reinjectIntoOpenTabs(const filtering::UserScript &entry);
    // The scripts that run these entries in the view, one per world: each extension's entries in
    // the extension's own world, each user script in one of its own (see PageScriptTokens::worldOf).
    struct WorldScript {
        webview::ScriptWorld world;
        QString source;
    };
    QList<WorldScript> byWorld(webview::IWebViewController *view, const QList<filtering::UserScript> &entries, bool forPrivate);
    // The world an entry's scripts run in, in this view.
    static std::optional<webview::ScriptWorld> worldOfEntry(webview::IWebViewController *view, const filtering::UserScript &entry);
    const QHash<QString, qint64> &recentInjections() const { return m_recentInjections; }
    // A tab closed: its injections and registered scripts are forgotten.
    void forgetTab(const QString &tabId);

private:
    bool mounted() const;
    void injectAfterLoad(browser::BrowserTab *tab, webview::IWebViewController *controller, const QUrl &url);
    // The matching entries of a moment not injected within the window, stamped as injected now.
    QList<filtering::UserScript> takeDueEntries(const browser::BrowserTab *tab, const QUrl &url, const QString &runAt);
    void forgetRecentInjections(const QString &tabId);

    ExtensionRuntime &m_runtime;
    filtering::UserScriptService &m_scripts;
    ExtensionThemeService &m_themes;
    QHash<QString, qint64> m_recentInjections;
    QHash<QString, QStringList> m_documentStartScripts; // tab id to its registered document-start scripts
};

} // namespace corvane::extensions
