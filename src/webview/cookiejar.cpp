#include "webview/cookiejar.h"

#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "webview/cookiemirror.h"
#include "webview/iwebviewcontroller.h"
#include "webview/logging.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace corvane::webview {

namespace {

// Name → value in first-seen order; a later value replaces an earlier one in place.
class OrderedCookies {
public:
    void put(const QString &name, const QString &value)
    {
        if (name.isEmpty())
            return;
        for (auto &pair : m_pairs) {
            if (pair.first == name) {
                pair.second = value;
                return;
            }
        }
        m_pairs.append({name, value});
    }
    bool isEmpty() const { return m_pairs.isEmpty(); }
    qsizetype size() const { return m_pairs.size(); }
    bool has(const QString &name) const
    {
        return std::any_of(m_pairs.begin(), m_pairs.end(), [&](const auto &p) { return p.first == name; });
    }
    QStringList names() const
    {
        QStringList out;
        for (const auto &p : m_pairs)
            out.append(p.first);
        return out;
    }
    QString header() const
    {
        QStringList parts;
        for (const auto &p : m_pairs)
            parts.append(p.first + QLatin1Char('=') + p.second);
        return parts.join(QStringLiteral("; "));
    }

private:
    QList<std::pair<QString, QString>> m_pairs;
};

// The host itself or one of its subdomains; never a host that merely contains the name.
bool isOrUnder(const QString &host, QLatin1StringView domain)
{
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

} // namespace

std::optional<QString> CookieJar::safeHost(const QString &url)
{
    QString text = url.trimmed();
    if (!text.startsWith(QLatin1StringView("http://")) && !text.startsWith(QLatin1StringView("https://")))
        text.prepend(QStringLiteral("https://"));
    const QUrl parsed(text, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    return parsed.host().toLower();
}

std::optional<QString> CookieJar::domainKeyForUrl(const QString &url)
{
    const auto host = safeHost(url);
    if (!host)
        return std::nullopt;
    const QString &h = *host;
    if (isOrUnder(h, QLatin1StringView("facebook.com")) || isOrUnder(h, QLatin1StringView("fb.watch"))
        || isOrUnder(h, QLatin1StringView("fb.com")))
        return QStringLiteral("facebook");
    if (isOrUnder(h, QLatin1StringView("instagram.com")) || h == QLatin1StringView("instagr.am"))
        return QStringLiteral("instagram");
    if (isOrUnder(h, QLatin1StringView("twitter.com")) || isOrUnder(h, QLatin1StringView("x.com")))
        return QStringLiteral("twitter");
    if (isOrUnder(h, QLatin1StringView("tiktok.com")))
        return QStringLiteral("tiktok");
    if (isOrUnder(h, QLatin1StringView("youtube.com")) || h == QLatin1StringView("youtu.be"))
        return QStringLiteral("youtube");
    return std::nullopt;
}

QString CookieJar::loginUrlForDomain(const QString &key)
{
    if (key == QLatin1StringView("facebook"))
        return QStringLiteral("https://m.facebook.com/login/");
    if (key == QLatin1StringView("instagram"))
        return QStringLiteral("https://www.instagram.com/accounts/login/");
    if (key == QLatin1StringView("twitter"))
        return QStringLiteral("https://x.com/i/flow/login");
    if (key == QLatin1StringView("tiktok"))
        return QStringLiteral("https://www.tiktok.com/login");
    if (key == QLatin1StringView("youtube"))
        return QStringLiteral("https://accounts.google.com/ServiceLogin?service=youtube");
    return QStringLiteral("https://www.google.com/");
}

QStringList CookieJar::captureUrlsForDomain(const QString &key)
{
    if (key == QLatin1StringView("facebook"))
        return {QStringLiteral("https://www.facebook.com/"), QStringLiteral("https://m.facebook.com/"),
                QStringLiteral("https://mbasic.facebook.com/")};
    if (key == QLatin1StringView("instagram"))
        return {QStringLiteral("https://www.instagram.com/"), QStringLiteral("https://i.instagram.com/")};
    if (key == QLatin1StringView("twitter"))
        return {QStringLiteral("https://x.com/"), QStringLiteral("https://twitter.com/")};
    if (key == QLatin1StringView("tiktok"))
        return {QStringLiteral("https://www.tiktok.com/")};
    if (key == QLatin1StringView("youtube"))
        return {QStringLiteral("https://www.youtube.com/"), QStringLiteral("https://accounts.google.com/")};
    return {key};
}

QStringList CookieJar::authMarkersForDomain(const QString &key)
{
    if (key == QLatin1StringView("facebook"))
        return {QStringLiteral("xs"), QStringLiteral("c_user")};
    if (key == QLatin1StringView("instagram"))
        return {QStringLiteral("sessionid"), QStringLiteral("ds_user_id")};
    if (key == QLatin1StringView("twitter"))
        return {QStringLiteral("auth_token"), QStringLiteral("twid")};
    if (key == QLatin1StringView("tiktok"))
        return {QStringLiteral("sessionid"), QStringLiteral("sid_tt"), QStringLiteral("sid_guard")};
    if (key == QLatin1StringView("youtube"))
        return {QStringLiteral("SAPISID"), QStringLiteral("SID"), QStringLiteral("SSID"), QStringLiteral("__Secure-3PSID")};
    return {};
}

QCoro::Task<std::optional<QString>> CookieJar::captureFromController(IWebViewController *controller, QString key, platform::SecureStore &secrets)
{
    QPointer<IWebViewController> view(controller);
    const QStringList urls = captureUrlsForDomain(key);
    const QStringList markers = authMarkersForDomain(key);
    qCInfo(lcWebview).noquote() << "[CookieJar] capture" << key << "from" << urls.size() << "addresses";
    OrderedCookies cookies;
    CookieMirror *mirror = view ? view->cookieMirror() : nullptr;
    for (const QString &url : urls) {
        if (!mirror) {
            qCInfo(lcWebview).noquote() << "[CookieJar] no cookie store for" << url;
            continue;
        }
        const auto found = mirror->cookiesForUrl(QUrl(url));
        qCInfo(lcWebview).noquote() << "[CookieJar]" << url << "gave" << found.size() << "cookies";
        for (const auto &c : found)
            cookies.put(QString::fromUtf8(c.name()), QString::fromUtf8(c.value()));
    }
    if (cookies.isEmpty() && view) {
        qCInfo(lcWebview).noquote() << "[CookieJar] reading the page's cookies by script";
        // In the app's isolated world: no getter the page defines answers in its place.
        const ScriptResult result = co_await view->runScript(QStringLiteral("document.cookie"), ScriptWorld::Application);
        if (result.ok) {
            const auto parsed = parseCookieText(decodeJsString(result.json));
            for (const auto &[name, value] : parsed)
                cookies.put(name, value);
            qCInfo(lcWebview).noquote() << "[CookieJar] the page showed" << parsed.size() << "cookies";
        } else {
            qCWarning(lcWebview).noquote() << "[CookieJar] JS read failed:" << result.error;
        }
    }
    if (cookies.isEmpty()) {
        qCInfo(lcWebview).noquote() << "[CookieJar] no cookies for" << key;
        co_return std::nullopt;
    }
    if (!markers.isEmpty() && std::none_of(markers.begin(), markers.end(), [&](const QString &m) { return cookies.has(m); }))
        qCWarning(lcWebview).noquote() << "[CookieJar] none of the sign-in cookies" << markers.join(QStringLiteral(", "))
                                       << "among" << cookies.names().mid(0, 10).join(QStringLiteral(", "));
    const QString header = cookies.header();
    const platform::Status saved = co_await saveForDomain(key, header, secrets);
    if (!saved) {
        qCWarning(lcWebview).noquote() << "[CookieJar] storing the header failed:" << saved.error().message;
        co_return std::nullopt;
    }
    qCInfo(lcWebview).noquote() << "[CookieJar] stored a header of" << header.size() << "characters for" << key;
    co_return header;
}

QCoro::Task<QMap<QString, QString>> CookieJar::getAllStored(platform::SecureStore &secrets)
{
    QString text;
    const auto secret = co_await secrets.read(storeKey);
    if (secret.ok() && secret.value())
        text = *secret.value();
    else
        text = platform::PrefsStore::instance().getString(storeKey).value_or(QString());
    QMap<QString, QString> out;
    const auto doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        co_return out;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString() && !it.value().toString().isEmpty())
            out.insert(it.key(), it.value().toString());
    }
    co_return out;
}

QCoro::Task<platform::Status> CookieJar::saveForDomain(QString key, QString header, platform::SecureStore &secrets)
{
    QMap<QString, QString> all = co_await getAllStored(secrets);
    all.insert(key, header);
    QJsonObject object;
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        object.insert(it.key(), it.value());
    const platform::Status written = co_await secrets.write(
        storeKey, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    // The copy an earlier version kept in the preferences goes once the secure store holds it.
    if (written && platform::PrefsStore::instance().contains(storeKey))
        platform::PrefsStore::instance().remove(storeKey);
    co_return written;
}

QString CookieJar::liveCookieHeaderForUrl(const CookieMirror &cookies, const QUrl &url)
{
    if (!safeHost(url.toString()))
        return {};
    return cookies.cookieHeaderForUrl(url);
}

bool CookieJar::errorIndicatesLoginRequired(const QString &error)
{
    const QString e = error.toLower();
    static const QLatin1StringView needles[] = {
        QLatin1StringView("login required"), QLatin1StringView("requires login"),
        QLatin1StringView("redirected to login"), QLatin1StringView("cookie appears stale"),
        QLatin1StringView("cookie rejected"), QLatin1StringView("private account"),
        QLatin1StringView("private profile"), QLatin1StringView("login_required")};
    return std::any_of(std::begin(needles), std::end(needles), [&](QLatin1StringView n) { return e.contains(n); });
}

} // namespace corvane::webview
