#pragma once

#include <QDateTime>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QWebEngineCookieStore;

namespace corvane::webview {

// The cookie rules of RFC 6265 section 5 for choosing which stored cookies a request carries.
namespace CookieMatch {
// A cookie whose domain starts with "." is a domain cookie; one without is host-only.
bool domainMatches(const QNetworkCookie &cookie, const QString &host);
bool pathMatches(const QString &cookiePath, const QString &requestPath);
bool matchesUrl(const QNetworkCookie &cookie, const QUrl &url, const QDateTime &now);
// Whether a cookie goes with a request to url that a page at initiator makes: same-site requests
// carry every cookie, cross-site ones only SameSite=None cookies. A cookie whose SameSite is not
// known counts as Lax, as the engine treats one set without the attribute.
bool allowedForInitiator(const QNetworkCookie &cookie, const QUrl &url, const QUrl &initiator);
} // namespace CookieMatch

// A copy of one profile's cookies, kept current from the engine's cookieAdded/cookieRemoved signals,
// because the engine's store cannot be asked for the cookies of one address. Each cookie is kept
// whole, its SameSite policy with it. The sign-in cookie jar and page downloads read it.
class CookieMirror : public QObject {
    Q_OBJECT
public:
    explicit CookieMirror(QObject *parent = nullptr);

    // Follows the store from now on and asks it for everything it already holds.
    void attach(QWebEngineCookieStore *store);

    void insert(const QNetworkCookie &cookie);
    void remove(const QNetworkCookie &cookie);
    void clear();
    // Deletes the cookie from the profile's store (the mirror follows its removal signal) and from
    // the mirror at once, so a reader right after sees it gone.
    void deleteCookie(const QNetworkCookie &cookie);
    // Deletes every cookie of the profile's store, and empties the mirror at once.
    void deleteAll();
    // Stores the cookie in the profile's store and the mirror at once (an expired one drops the
    // cookie it replaces, as the store does).
    void setCookie(const QNetworkCookie &cookie);
    // Every cookie of host: host-only ones of exactly that host, domain cookies that match it.
    QList<QNetworkCookie> cookiesForHost(const QString &host) const;

    QList<QNetworkCookie> all() const { return m_cookies; }
    // The cookies a request to url would carry, longest path first (RFC 6265 5.4). With an
    // initiator (the page the request is made for), SameSite decides as well.
    QList<QNetworkCookie> cookiesForUrl(const QUrl &url, const QUrl &initiator = {}) const;
    // Those cookies as one Cookie header value ("a=1; b=2"), empty when none.
    QString cookieHeaderForUrl(const QUrl &url, const QUrl &initiator = {}) const;

signals:
    void changed();

private:
    QList<QNetworkCookie> m_cookies;
    QPointer<QWebEngineCookieStore> m_store;
};

} // namespace corvane::webview
