#include "downloads/platformdownloadservice.h"

#include "downloads/failures.h"
#include "downloads/logging.h"
#include "downloads/filenames.h"
#include "platform/origins.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"

#include <QUrl>

namespace corvane::downloads {

namespace {

const QString kMobileAgent = QStringLiteral(
    "Mozilla/5.0 (Linux; Android 11; SM-G998B) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile "
    "Safari/537.36");
const QString kDesktopAgent = QStringLiteral(
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120 "
    "Safari/537.36");
const QString kWindowsAgent = QStringLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120 Safari/537.36");
const QString kWindowsAgentFull = QStringLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36");

QString originOf(const QString &pageUrl)
{
    const QUrl url(pageUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QString();
    return platform::webOrigin(url);
}

QList<QPair<QString, QRegularExpression>> buildSitePatterns()
{
    const QList<QPair<const char *, const char *>> rows = {
        {"instagram", R"(instagram\.com|instagram\.)"},
        {"twitter", R"(twitter\.com|x\.com)"},
        {"pinterest", R"(pinterest\.com|pin\.it)"},
        {"threads", R"(threads\.net|threads\.com)"},
        {"tiktok", R"(tiktok\.com|vm\.tiktok\.com|vt\.tiktok\.com)"},
        {"facebook", R"(facebook\.com|fb\.com|fb\.watch)"},
        {"youtube", R"(youtube\.com|youtu\.be)"},
        {"reddit", R"(reddit\.com|redd\.it)"},
        {"soundcloud", R"(soundcloud\.com)"},
        {"spotify", R"(spotify\.com)"},
        {"snapchat", R"(snapchat\.com)"},
        {"vimeo", R"(vimeo\.com)"},
        {"dailymotion", R"(dailymotion\.com|dai\.ly)"},
        {"twitch", R"(twitch\.tv)"},
        {"rumble", R"(rumble\.com)"},
        {"tumblr", R"(tumblr\.com)"},
        {"bilibili", R"(bilibili\.com|b23\.tv)"},
        {"linkedin", R"(linkedin\.com)"},
        {"telegram", R"(telegram\.org|telegram\.me|t\.me)"},
        {"whatsapp", R"(whatsapp\.com)"},
        {"douyin", R"(douyin\.com|v\.douyin\.com|iesdouyin\.com|toutiao\.com|ixigua\.com|xigua\.com)"},
        {"vk", R"(vk\.com|vkvideo\.ru|vk\.ru)"},
        {"rutube", R"(rutube\.ru)"},
        {"weibo", R"(weibo\.com|weibo\.cn)"},
        {"streamable", R"(streamable\.com)"},
        {"imgur", R"(imgur\.com)"},
        {"flickr", R"(flickr\.com)"},
        {"kick", R"(kick\.com)"},
        {"naver", R"(naver\.com|tv\.naver\.com)"},
        {"odysee", R"(odysee\.com|lbry\.tv)"},
        {"peertube", R"(peertube|framatube)"},
    };
    QList<QPair<QString, QRegularExpression>> patterns;
    for (const auto &[key, pattern] : rows)
        patterns.append({QString::fromLatin1(key), QRegularExpression(QString::fromLatin1(pattern))});
    return patterns;
}

} // namespace

void OrderedHeaders::set(const QString &name, const QString &value)
{
    for (auto &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    m_entries.append({name, value});
}

void OrderedHeaders::remove(const QString &name)
{
    m_entries.removeIf([&name](const auto &e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

std::optional<QString> OrderedHeaders::value(const QString &name) const
{
    for (const auto &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return std::nullopt;
}

QStringList OrderedHeaders::names() const
{
    QStringList out;
    for (const auto &entry : m_entries)
        out.append(entry.first);
    return out;
}

QMap<QString, QString> OrderedHeaders::toMap() const
{
    QMap<QString, QString> map;
    for (const auto &entry : m_entries)
        map.insert(entry.first, entry.second);
    return map;
}

PlatformDownloadService::PlatformDownloadService(ICookieJar *jar, storage::StorageService *storage, SiteValues values)
    : m_jar(jar)
    , m_storage(storage)
    , m_values(std::move(values))
    , m_sitePatterns(buildSitePatterns())
{
}

QCoro::Task<bool> PlatformDownloadService::checkStoragePermission(
    std::function<void(const QString &message, int ms)> showMessage)
{
    const bool allowed = m_storage ? co_await m_storage->requestStoragePermission() : true;
    if (!allowed && showMessage)
        showMessage(Failures::shownText(Failures::kPermission), 4000);
    co_return allowed;
}

QCoro::Task<QString> PlatformDownloadService::getUniqueFileName(QString proposed)
{
    if (m_storage && !m_storage->isReady())
        co_await m_storage->initialize();
    co_return FileNames::uniqueFileName(proposed, m_storage ? m_storage->downloadedFiles() : QStringList());
}

PlatformDownloadService::SiteValues PlatformDownloadService::siteValuesFromPrefs()
{
    auto &prefs = platform::PrefsStore::instance();
    return {prefs.getString(QStringLiteral("downloads.photoSiteAppId")).value_or(QString()),
            prefs.getString(QStringLiteral("downloads.shortMessageBearerToken")).value_or(QString())};
}

bool PlatformDownloadService::hostMatches(const QString &host, const QString &target)
{
    if (host.isEmpty() || target.isEmpty())
        return false;
    const QString h = host.toLower();
    const QString t = target.toLower();
    return h == t || h.endsWith(QLatin1Char('.') + t);
}

void PlatformDownloadService::mergeCookieHeader(OrderedHeaders &map, const QString &header)
{
    if (header.trimmed().isEmpty())
        return;
    for (const QString &piece : header.split(QLatin1Char(';'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = piece.left(eq).trimmed();
        const QString value = piece.mid(eq + 1).trimmed();
        if (name.isEmpty())
            continue;
        map.set(name, value);
    }
}

std::optional<QString> PlatformDownloadService::detectPlatformFromUrl(const QString &url) const
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    const QString host = parsed.host().toLower();
    for (const auto &[key, pattern] : m_sitePatterns) {
        if (pattern.match(host).hasMatch())
            return key;
    }
    return std::nullopt;
}

QCoro::Task<OrderedHeaders> PlatformDownloadService::getWebViewCookiesAndHeaders(QString downloadUrl,
                                                                                 IPageCookieReader *page,
                                                                                 bool desktopMode, QString pageUrl)
{
    const QString agent = desktopMode ? kDesktopAgent : kMobileAgent;
    const QString origin = originOf(pageUrl);
    OrderedHeaders headers;
    headers.set(QStringLiteral("User-Agent"), agent);
    headers.set(QStringLiteral("Accept"), QStringLiteral("*/*"));
    headers.set(QStringLiteral("Accept-Language"), QStringLiteral("en-US,en;q=0.9"));
    headers.set(QStringLiteral("Accept-Encoding"), QStringLiteral("gzip, deflate, br"));
    headers.set(QStringLiteral("Referer"), pageUrl);
    headers.set(QStringLiteral("Origin"), origin);
    headers.set(QStringLiteral("Connection"), QStringLiteral("keep-alive"));
    const OrderedHeaders fallback = headers;
    headers.set(QStringLiteral("Cache-Control"), QStringLiteral("max-age=0"));
    headers.set(QStringLiteral("Sec-Fetch-Dest"), QStringLiteral("document"));
    headers.set(QStringLiteral("Sec-Fetch-Mode"), QStringLiteral("navigate"));
    headers.set(QStringLiteral("Sec-Fetch-Site"), QStringLiteral("same-origin"));
    headers.set(QStringLiteral("Sec-Fetch-User"), QStringLiteral("?1"));
    headers.set(QStringLiteral("Pragma"), QStringLiteral("no-cache"));

    std::optional<QString> pageCookies;
    if (page)
        pageCookies = co_await page->readDocumentCookie();
    if (page && !pageCookies) {
        qCWarning(lcDownloads) << "Error getting WebView cookies: the page could not evaluate document.cookie";
        co_return fallback;
    }

    const QUrl download(downloadUrl);
    const QString host = download.isValid() ? download.host().toLower() : QString();

    OrderedHeaders cookies;
    if (m_jar)
        mergeCookieHeader(cookies, co_await m_jar->liveCookieHeaderForUrl(downloadUrl));
    // The page's cookies belong to the page's host: they go only to that host and its subdomains.
    const QString pageHost = QUrl(pageUrl).host();
    if (pageCookies && !pageCookies->isEmpty() && *pageCookies != QLatin1String("null")
        && hostMatches(host, pageHost)) {
        QString text = *pageCookies;
        text.remove(QLatin1Char('"'));
        mergeCookieHeader(cookies, text);
    }
    if (!cookies.entries().isEmpty()) {
        QStringList pairs;
        for (const auto &[name, value] : cookies.entries())
            pairs.append(name + QLatin1Char('=') + value);
        headers.set(QStringLiteral("Cookie"), pairs.join(QStringLiteral("; ")));
    }
    qCDebug(lcDownloads) << "page download headers with" << cookies.entries().size() << "cookies";

    // No sign-in service for the cloud drive here: its downloads go out without Authorization.

    const auto has = [&host](const char *domain) { return host.contains(QLatin1String(domain)); };
    if (has("instagram.com") || has("threads.net")) {
        if (!m_values.photoSiteAppId.isEmpty())
            headers.set(QStringLiteral("X-IG-App-ID"), m_values.photoSiteAppId);
        headers.set(QStringLiteral("X-Instagram-AJAX"), QStringLiteral("1"));
        headers.set(QStringLiteral("X-ASBD-ID"), QStringLiteral("198387"));
        headers.set(QStringLiteral("X-IG-WWW-Claim"), QStringLiteral("0"));
    } else if (has("twitter.com") || has("x.com")) {
        headers.set(QStringLiteral("x-twitter-client-language"), QStringLiteral("en"));
        headers.set(QStringLiteral("x-twitter-active-user"), QStringLiteral("yes"));
        // The bearer token goes only to the site's own hosts, never to a name that merely contains them.
        if (!m_values.shortMessageBearerToken.isEmpty()
            && (hostMatches(host, QStringLiteral("twitter.com")) || hostMatches(host, QStringLiteral("x.com"))))
            headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + m_values.shortMessageBearerToken);
    } else if (has("tiktok.com")) {
        headers.set(QStringLiteral("sec-ch-ua-platform"), QStringLiteral("\"Android\""));
        headers.set(QStringLiteral("sec-ch-ua-mobile"), QStringLiteral("?1"));
    } else if (has("facebook.com") || has("fb.com")) {
        headers.set(QStringLiteral("User-Agent"), kWindowsAgent);
        headers.remove(QStringLiteral("sec-ch-ua-mobile"));
        headers.remove(QStringLiteral("sec-ch-ua-platform"));
    } else if (has("reddit.com")) {
        headers.set(QStringLiteral("User-Agent"), kMobileAgent);
    } else if (has("vimeo.com")) {
        headers.set(QStringLiteral("User-Agent"), kWindowsAgentFull);
    }
    co_return headers;
}

} // namespace corvane::downloads
