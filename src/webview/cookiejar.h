#pragma once

#include "platform/result.h"

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace corvane::platform {
class SecureStore;
}

namespace corvane::webview {

class CookieMirror;
class IWebViewController;

// Keeps the sign-in cookies of five media sites, captured from a web view after the user signed in,
// as one Cookie header per site in the secure store, and answers the live Cookie header of any
// address from the cookies of the profile its caller names. The quick downloader reads the stored
// headers. The store is the caller's (the program's keychain), handed to each call that touches it.
class CookieJar {
public:
    static inline const QString storeKey = QStringLiteral("corvane_signin_cookies_v1");

    // The site key ("facebook", "instagram", "twitter", "tiktok", "youtube") of an address, if any.
    static std::optional<QString> domainKeyForUrl(const QString &url);
    static QString loginUrlForDomain(const QString &key);
    static QStringList captureUrlsForDomain(const QString &key);
    static QStringList authMarkersForDomain(const QString &key);

    // Captures the site's cookies from the view's profile (the page's document.cookie when none were
    // found), stores the header and returns it; nothing when no cookie could be read.
    static QCoro::Task<std::optional<QString>> captureFromController(IWebViewController *controller, QString key, platform::SecureStore &secrets);
    // The stored headers; an empty map when nothing usable is stored.
    static QCoro::Task<QMap<QString, QString>> getAllStored(platform::SecureStore &secrets);
    static QCoro::Task<platform::Status> saveForDomain(QString key, QString header, platform::SecureStore &secrets);
    // The Cookie header a request to url would carry from the profile's cookies (RFC 6265 matching),
    // or an empty text for an address that is not a web host.
    static QString liveCookieHeaderForUrl(const CookieMirror &cookies, const QUrl &url);

    static bool errorIndicatesLoginRequired(const QString &error);
    static QString decodeJsString(const QString &result);
    // document.cookie text as name → value in order (parts without "=" or with a blank name skipped).
    static QList<std::pair<QString, QString>> parseCookieText(const QString &text);
    static std::optional<QString> safeHost(const QString &url);
};

} // namespace corvane::webview
