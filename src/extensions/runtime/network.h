#pragma once

#include "extensions/runtime/requester.h"
#include "filtering/userscript.h"
#include "platform/httpclient.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

namespace corvane::webview {
class CookieMirror;
}
namespace corvane::filtering {
class UserScriptService;
}

namespace corvane::extensions {

class ExtensionRuntime;

// Extensions' cookies, fetch proxy and file reads. Cookies are those of the requesting view's
// profile (never the private one for an extension that does not run there) and only for addresses
// the extension declared (and domains it reaches); the fetch carries no cookies, reaches declared
// addresses only, redirects included, and stops at 32 MiB and 30 s; a resource is read only from
// the calling extension's own folder, or from another's where that one lets the page load it.
class ExtensionNetwork : public QObject {
public:
    static constexpr qint64 proxyFetchLimitMs = 30000;
    static constexpr qint64 proxyFetchMaxBytes = 32 * 1024 * 1024;

    // runtime: which views are private and whose own page an address is.
    ExtensionNetwork(ExtensionRuntime &runtime, filtering::UserScriptService &scripts);

    static bool extensionHasPermission(const filtering::UserScript &entry, const QString &permission);
    // The check every address a request of the extension is redirected to must pass: the same host
    // access as the first address (an extension's fetches and downloads).
    static platform::RedirectCheck grantedHostsCheck(const filtering::UserScript &entry);
    webview::CookieMirror *cookieMirror(const ExtRequester &requester, const filtering::UserScript &entry, QString *error) const;
    QJsonObject performCookieAction(const ExtRequester &requester, const QString &action, const QJsonObject &request,
                                    const filtering::UserScript &entry);
    QCoro::Task<QJsonObject> performProxyFetch(QJsonObject request, filtering::UserScript entry);
    static QJsonObject performGetExtResource(const QJsonObject &request, const filtering::UserScript &entry);
    // A file of another installed extension (owner, its id) asked by the asking one's page or
    // content script: only what the owner lets that page load.
    QJsonObject performOtherExtensionResource(const QJsonObject &request, const filtering::UserScript &asking,
                                              const QString &owner, const QUrl &pageUrl);
    // Whether the extension lets the page at pageUrl load its file (the manifest's
    // web_accessible_resources: a list of globs, or groups of globs for matching sites or, for a
    // chrome-extension:// page, for the extension ids they name).
    static bool isWebAccessibleResource(const filtering::UserScript &entry, const QString &path, const QUrl &pageUrl);

private:
    ExtensionRuntime &m_runtime;
    filtering::UserScriptService &m_scripts;
};

} // namespace corvane::extensions
