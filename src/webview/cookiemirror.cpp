#include "webview/cookiemirror.h"

#include "webview/urlrules.h"

#include "platform/hostnames.h"

#include <QDateTime>
#include <QHostAddress>
#include <QWebEngineCookieStore>

#include <algorithm>

namespace corvane::webview {

namespace CookieMatch {

bool domainMatches(const QNetworkCookie &cookie, const QString &host)
{
    // Both sides in the form the engine stores: A-labels for international names, brackets
    // around IPv6 literals (RFC 6265 section 5.1.2 canonicalises hosts to ASCII).
    const QString h = platform::asciiHost(host);
    QString domain = platform::asciiHost(cookie.domain());
    if (h.isEmpty() || domain.isEmpty())
        return false;
    const bool hostOnly = !domain.startsWith(QLatin1Char('.'));
    if (hostOnly)
        return h == domain;
    domain.remove(0, 1);
    if (domain.isEmpty())
        return false;
    if (h == domain)
        return true;
    // A domain cookie never applies to an IP address other than its own.
    if (h.startsWith(QLatin1Char('[')) || QHostAddress(h).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol)
        return false;
    return h.endsWith(QLatin1Char('.') + domain);
}

bool pathMatches(const QString &cookiePath, const QString &requestPath)
{
    const QString cp = cookiePath.isEmpty() ? QStringLiteral("/") : cookiePath;
    const QString rp = requestPath.isEmpty() ? QStringLiteral("/") : requestPath;
    if (cp == rp)
        return true;
    if (!rp.startsWith(cp))
        return false;
    return cp.endsWith(QLatin1Char('/')) || rp.at(cp.size()) == QLatin1Char('/');
}

bool matchesUrl(const QNetworkCookie &cookie, const QUrl &url, const QDateTime &now)
{
    if (!url.isValid() || cookie.name().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (cookie.isSecure() && scheme != QLatin1StringView("https") && scheme != QLatin1StringView("wss"))
        return false;
    if (cookie.expirationDate().isValid() && cookie.expirationDate() <= now)
        return false;
    return domainMatches(cookie, url.host()) && pathMatches(cookie.path(), url.path(QUrl::FullyEncoded));
}

bool allowedForInitiator(const QNetworkCookie &cookie, const QUrl &url, const QUrl &initiator)
{
    if (!initiator.isValid() || initiator.isEmpty() || UrlRules::isSameSite(initiator, url))
        return true;
    return cookie.sameSitePolicy() == QNetworkCookie::SameSite::None;
}

} // namespace CookieMatch

CookieMirror::CookieMirror(QObject *parent)
    : QObject(parent)
{
}

void CookieMirror::attach(QWebEngineCookieStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        m_store->disconnect(this);
    m_store = store;
    if (!store)
        return;
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &CookieMirror::insert);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &CookieMirror::remove);
    store->loadAllCookies();
}

void CookieMirror::insert(const QNetworkCookie &cookie)
{
    for (auto &existing : m_cookies) {
        if (existing.hasSameIdentifier(cookie)) {
            existing = cookie;
            emit changed();
            return;
        }
    }
    m_cookies.append(cookie);
    emit changed();
}

void CookieMirror::remove(const QNetworkCookie &cookie)
{
    const auto removed = m_cookies.removeIf([&](const QNetworkCookie &c) { return c.hasSameIdentifier(cookie); });
    if (removed > 0)
        emit changed();
}

void CookieMirror::deleteCookie(const QNetworkCookie &cookie)
{
    if (m_store)
        m_store->deleteCookie(cookie);
    remove(cookie);
}

void CookieMirror::deleteAll()
{
    if (m_store)
        m_store->deleteAllCookies();
    clear();
}

void CookieMirror::setCookie(const QNetworkCookie &cookie)
{
    if (m_store)
        m_store->setCookie(cookie);
    if (!cookie.isSessionCookie() && cookie.expirationDate() <= QDateTime::currentDateTimeUtc())
        remove(cookie);
    else
        insert(cookie);
}

QList<QNetworkCookie> CookieMirror::cookiesForHost(const QString &host) const
{
    QList<QNetworkCookie> out;
    for (const QNetworkCookie &cookie : m_cookies) {
        if (CookieMatch::domainMatches(cookie, host))
            out.append(cookie);
    }
    return out;
}

void CookieMirror::clear()
{
    if (m_cookies.isEmpty())
        return;
    m_cookies.clear();
    emit changed();
}

QList<QNetworkCookie> CookieMirror::cookiesForUrl(const QUrl &url, const QUrl &initiator) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> out;
    for (const auto &c : m_cookies) {
        if (CookieMatch::matchesUrl(c, url, now) && CookieMatch::allowedForInitiator(c, url, initiator))
            out.append(c);
    }
    std::stable_sort(out.begin(), out.end(), [](const QNetworkCookie &a, const QNetworkCookie &b) {
        return a.path().size() > b.path().size();
    });
    return out;
}

QString CookieMirror::cookieHeaderForUrl(const QUrl &url, const QUrl &initiator) const
{
    QStringList pairs;
    for (const auto &c : cookiesForUrl(url, initiator))
        pairs.append(QString::fromUtf8(c.name()) + QLatin1Char('=') + QString::fromUtf8(c.value()));
    return pairs.join(QStringLiteral("; "));
}

} // namespace corvane::webview
