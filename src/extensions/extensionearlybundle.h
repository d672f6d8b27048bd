#pragma once

#include "filtering/userscript.h"
#include "platform/clock.h"
#include "platform/required.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace corvane::browser {
class BrowserTab;
}

namespace corvane::extensions {


// The extension early bundle: two document-creation scripts per tab, built once and shared until
// invalidated. In the application world the guard, the user-script bridge and the extension API
// shim; in the page's world the guard and the request rules (allow-list first), which wrap the
// page's own fetch and XHR and hold no channel. It owns the built texts (one for ordinary tabs, one
// for private tabs: their request rules differ), which tabs hold the current text and under which
// registrations. One of the extension runtime's owners.
class ExtensionEarlyBundle : public QObject {
    Q_OBJECT
public:
    // What the owner takes from the runtime it serves.
    struct Runtime {
        // Whether the runtime works in a page that is on screen.
        platform::Required<bool()> mounted;
        // The tabs of that page.
        platform::Required<QList<browser::BrowserTab *>()> tabs;
        // The installed entries whose request rules the page emulates (forPrivate: those allowed in
        // private tabs).
        platform::Required<QList<filtering::UserScript>(bool forPrivate)> emulatedEntries;
        // Whether the tab shows a verification page at url, which gets nothing registered.
        platform::Required<bool(const browser::BrowserTab *tab, const QUrl &url)> verificationPage;
        // The hosts the ad filter's allowlist holds, which get no request rules, and whether it
        // holds one.
        platform::Required<QStringList()> allowlistedHosts;
        platform::Required<bool(const QString &host)> isAllowlisted;
    };
    struct Scripts {
        QString isolated;
        QString main; // empty: no rules
        // What each own world gets ahead of its entries, once per document: the header rules of its
        // fetch, the bridge and the extension API shim.
        QString world;
    };
    static constexpr qint64 debounceMs = 450;
    static constexpr qint64 setupWaitMs = 250;
    static constexpr auto kGuardHostsKey = "corvane_ext_early_guard_hosts_v1";
    static QStringList defaultGuardHosts();

    explicit ExtensionEarlyBundle(Runtime runtime, QObject *parent = nullptr);

    Scripts build(bool forPrivate = false);
    // Registers the current bundle in the tab's view unless it holds it already (nothing for a
    // verification page, nor while no page is on screen). A view that refuses a registration holds
    // none of it, and the next page start tries again.
    void install(browser::BrowserTab *tab);
    // The next page start of every tab registers a rebuilt bundle; the open documents' worlds take
    // the new header rules at once.
    void invalidate();
    // The tab closed: its registrations go.
    void forgetTab(browser::BrowserTab *tab);
    // The runtime ended: no tab holds anything.
    void clear();

    bool stale() const { return m_stale; }
    const QSet<QString> &tabs() const { return m_tabs; }
    const QHash<QString, QStringList> &scriptIds() const { return m_scriptIds; }

private:
    Runtime m_runtime;
    std::optional<Scripts> m_built[2]; // ordinary tabs, private tabs
    bool m_stale = true;
    QSet<QString> m_tabs;
    QHash<QString, QStringList> m_scriptIds;
    platform::TimerHandle m_timer;
};

} // namespace corvane::extensions
