/*
 * Finds a site's icon by host and hands it to views as a picture source. A lookup tries the memory
 * map, then a request already running for that host, then the disk, then the site itself; the
 * outcome, including "no icon", goes into the map and is announced by a signal. Each view state
 * shows what the map knows, waits for that signal, or starts the lookup. Since lookups suspend,
 * the code after each wait checks whether its object still exists, whether data was wiped, or
 * whether the view has moved to another address.
 */
#include "navigation/faviconservice.h"

#include "navigation/logging.h"
#include "navigation/timedfetch.h"
#include "platform/clock.h"
#include "platform/datawipe.h"
#include "platform/httpclient.h"
#include "platform/paths.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace corvane::navigation {

namespace {

constexpr qint64 kCacheLimitMs = 8000;

// An empty file counts as absent, so load() goes on to ask the site instead of returning an icon
// without bytes.
std::optional<QByteArray> readNonEmpty(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace

// A lookup under way; its result lands in the memory map.
struct FaviconCacheService::Lookup {};

std::unique_ptr<FaviconCacheService> makeSiteIconCache(platform::HttpClient &http)
{
    auto cache = std::make_unique<FaviconCacheService>(QString(), http);
    // The wipe callback keeps this plain pointer, which stays valid when the unique_ptr is moved
    // to the caller, as the object itself does not move.
    FaviconCacheService *icons = cache.get();
    platform::DataWipe::instance().registerStore(QStringLiteral("site icons"), icons, [icons] { icons->forgetAll(); });
    return cache;
}

void FaviconCacheService::forgetAll()
{
    // Running lookups are left in m_inFlight. They notice the wipe through their own marks, store
    // nothing, and still emit resolved, so waiting views are released.
    m_memory.clear();
    QDir dir(folder());
    for (const QString &name : dir.entryList(QDir::Files))
        QFile::remove(dir.filePath(name));
}

FaviconCacheService::FaviconCacheService(QString folder, platform::HttpClient &http, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_http(http)
{
}

QString FaviconCacheService::defaultFolder()
{
    return platform::Paths::instance().cacheDir() + QStringLiteral("/favicons");
}

QString FaviconCacheService::folder() const
{
    return m_folder.isEmpty() ? defaultFolder() : m_folder;
}

QString FaviconCacheService::hostOf(const QString &url)
{
    if (url.isEmpty())
        return {};
    // A scheme is needed for QUrl to see a host: "example.org/a" alone would parse as a path. If
    // no host comes out even so, the text itself serves as the key.
    const QString text = url.contains(QLatin1StringView("://")) ? url : QStringLiteral("https://") + url;
    const QUrl parsed(text);
    QString host = parsed.isValid() && !parsed.host().isEmpty() ? parsed.host() : url;
    // Only a leading "www." goes: "pwww.aypal.com" is not "paypal.com".
    if (host.startsWith(QLatin1StringView("www."), Qt::CaseInsensitive))
        host.remove(0, 4);
    return host;
}

QString FaviconCacheService::fileKey(const QString &host)
{
    // Lower-casing comes first because the test below keeps only a-z, 0-9, dot and hyphen. A slash
    // becomes "_", so the key remains a single file name; "bücher.example" gives "b_cher.example".
    QString key = host.toLower();
    for (QChar &c : key) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '-';
        if (!keep)
            c = QLatin1Char('_');
    }
    return key;
}

IconBytes FaviconCacheService::memoryBytes(const QString &url) const
{
    // An unknown host and one known to have no icon both give an empty value here. bytesFor()
    // tells them apart with contains().
    return m_memory.value(hostOf(url));
}

QCoro::Task<IconBytes> FaviconCacheService::bytesFor(QString url)
{
    const QString host = hostOf(url);
    if (host.isEmpty())
        co_return std::nullopt;
    // A remembered absence is a hit as well, so a host without an icon is not looked up again by
    // each view.
    if (m_memory.contains(host))
        co_return m_memory.value(host);
    QSharedPointer<Lookup> lookup = m_inFlight.value(host);
    if (lookup) {
        // Joins the lookup under way: one request for every view of the host.
        QPointer<FaviconCacheService> self(this);
        // The signal fires for other hosts too, hence the loop. The service may be gone after a
        // wait, so self is tested before the map is touched.
        while (self && m_inFlight.contains(host))
            co_await qCoro(this, &FaviconCacheService::resolved);
        co_return self ? m_memory.value(host) : IconBytes{};
    }
    // Pictures switched off: an icon already on disk is shown, and no site is asked (nor is the
    // absence remembered, so the icon comes once pictures are on again).
    if (!settings::BrowserPrefs::instance().showImages())
        co_return readNonEmpty(folder() + QLatin1Char('/') + fileKey(host) + QStringLiteral(".img"));
    const QUrl address = requestAddressOf(url);
    if (!address.isValid())
        co_return std::nullopt;
    lookup = QSharedPointer<Lookup>::create();
    // Registered before the first suspension, so a second call for this host joins this lookup
    // rather than sending another request.
    m_inFlight.insert(host, lookup);
    QPointer<FaviconCacheService> self(this);
    const platform::WipeMark started;
    const IconBytes bytes = co_await load(host, address);
    if (!self)
        co_return bytes;
    // Without this test an icon loaded before a wipe would return to the map that forgetAll() has
    // just emptied.
    if (!started.wiped())
        m_memory.insert(host, bytes);
    // Removal must precede the signal: a waiter that still found the host in m_inFlight would go
    // back to waiting for a signal that has already passed.
    m_inFlight.remove(host);
    emit resolved(host);
    co_return bytes;
}

QUrl FaviconCacheService::iconAddressOf(const QString &url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return {};
    const QUrl parsed(text.contains(QLatin1StringView("://")) ? text : QStringLiteral("https://") + text,
                      QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty()
        || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")))
        return {};
    QUrl address;
    address.setScheme(scheme);
    address.setHost(parsed.host());
    address.setPort(parsed.port());
    address.setPath(QStringLiteral("/favicon.ico"));
    return address;
}

QUrl FaviconCacheService::requestAddressOf(const QString &url)
{
    const QUrl address = iconAddressOf(url);
    const platform::ServiceHosts &hosts = platform::ServiceHosts::instance();
    if (!address.isValid() || !hosts.contains(testSiteService()))
        return address;
    // With a test site service registered, the host moves into the path, as in
    // "example.org/favicon.ico", so one server can answer for many sites.
    return hosts.url(testSiteService(), address.host() + QStringLiteral("/favicon.ico"));
}

// The type is judged by the leading bytes, not by what the server declares. An empty result means
// no known image, which load() treats as a missing icon.
QString FaviconCacheService::imageTypeOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("image/png");
    // The explicit length matters: read as a C string, the literal would end at its first zero
    // byte, and the empty prefix would match everything.
    if (bytes.startsWith(QByteArray("\0\0\1\0", 4)) || bytes.startsWith(QByteArray("\0\0\2\0", 4)))
        return QStringLiteral("image/x-icon");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("image/gif");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("image/jpeg");
    // RIFF is a general container, so the format name at offset 8 is checked as well.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    if (bytes.startsWith("BM"))
        return QStringLiteral("image/bmp");
    const QByteArray head = bytes.left(256).trimmed().toLower();
    if (head.startsWith("<svg") || (head.startsWith("<?xml") && head.contains("<svg")))
        return QStringLiteral("image/svg+xml");
    return {};
}

QCoro::Task<IconBytes> FaviconCacheService::load(QString host, QUrl address)
{
    const QString dir = folder();
    if (!QDir().mkpath(dir))
        co_return std::nullopt;
    const QString stem = dir + QLatin1Char('/') + fileKey(host);
    const QString path = stem + QStringLiteral(".img");
    // An icon on disk is used whatever its age, and before the miss mark is read, so an old mark
    // beside it has no effect.
    if (const auto bytes = readNonEmpty(path))
        co_return bytes;
    // A site that had no icon is asked again a day later at the earliest, not by every view.
    const QString miss = stem + QStringLiteral(".miss");
    const qint64 nowMs = platform::Clock::instance().now().toMSecsSinceEpoch();
    if (QFile missFile(miss); missFile.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 at = missFile.readAll().trimmed().toLongLong(&ok);
        // A mark from the future, left when the clock has been set back, is ignored: with 2000
        // stored and 1000 now, the first comparison fails and the site is asked. So does
        // unreadable content.
        if (ok && nowMs >= at && nowMs - at < kMissLifetimeMs)
            co_return std::nullopt;
    }
    platform::HttpRequest request;
    request.url = address;
    const platform::WipeMark started;
    // From here on the code uses locals and static members only, so it can finish even if the
    // service is destroyed during the request.
    const platform::HttpResult result = co_await fetchWithin(m_http, std::move(request), kCacheLimitMs, kMaxIconBytes);
    // All data was deleted while the site answered: its icon is not written back.
    if (started.wiped())
        co_return std::nullopt;
    // A failed request, another status and a body that is no known image all count as a miss, and
    // the mark then holds the time taken before the request.
    const bool good = result && result->status == 200 && !imageTypeOf(result->body).isEmpty();
    QSaveFile file(good ? path : miss);
    const QByteArray written = good ? result->body : QByteArray::number(nowMs);
    // QSaveFile replaces the target at commit(), so an interrupted write leaves no truncated icon
    // for a later read. A failed write is only logged; a good icon is still returned.
    if (!file.open(QIODevice::WriteOnly) || file.write(written) != written.size() || !file.commit())
        qCWarning(lcNavigation).noquote() << "FaviconCacheService: cache write failed:" << file.errorString();
    if (!good)
        co_return std::nullopt;
    co_return result->body;
}

FaviconImageState::FaviconImageState(QObject *parent)
    : QObject(parent)
{
}

FaviconImageState::FaviconImageState(FaviconCacheService &cache, QObject *parent)
    : QObject(parent)
    , m_cache(&cache)
{
}

void FaviconImageState::classBegin()
{
    // The QML engine calls this before it assigns properties, so the cache is in place when
    // setUrl() runs. One given to the constructor is kept.
    if (!m_cache)
        m_cache = &uikit::tableOf<SiteIcons>(*this).cache;
}

void FaviconImageState::setUrl(const QString &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
    // The new number makes answers to earlier lookups stale, and the old picture is cleared so
    // that it does not stand for the new address meanwhile.
    ++m_request;
    show(std::nullopt);
    if (url.isEmpty())
        return;
    if (!m_cache)
        qFatal("FaviconImageState was given a url before its icon cache");
    FaviconCacheService &service = *m_cache;
    // Drops a wait for the previous address's host, which would otherwise call show() for a lookup
    // this view no longer needs.
    disconnect(m_waiting);
    if (service.knows(url)) {
        show(service.memoryBytes(url));
        return;
    }
    // Views of a host whose lookup is under way wait for its end by a plain connection, never by a
    // suspended coroutine of their own: a view can go (a list rebuilt) while the lookup runs.
    if (service.isLoading(url)) {
        const QString host = FaviconCacheService::hostOf(url);
        m_waiting = connect(&service, &FaviconCacheService::resolved, this, [this, &service, host](const QString &done) {
            if (done != host)
                return;
            disconnect(m_waiting);
            show(service.memoryBytes(m_url));
        });
        return;
    }
    lookUp(url);
}

QCoro::Task<> FaviconImageState::lookUp(QString url)
{
    const int request = m_request;
    QPointer<FaviconImageState> self(this);
    FaviconCacheService &service = *m_cache;
    const IconBytes bytes = co_await service.bytesFor(url);
    // If address A started as request 1 and B as request 2, A's late bytes find m_request at 2 and
    // are dropped. The pointer is tested first because the view may be gone.
    if (self && request == m_request)
        show(bytes);
}

void FaviconImageState::show(const IconBytes &bytes)
{
    const bool image = bytes && !FaviconCacheService::imageTypeOf(*bytes).isEmpty();
    const uikit::Picture picture = uikit::Picture::hold(image ? *bytes : QByteArray());
    // An unchanged picture sends no signal, for instance when an already empty view is cleared
    // again.
    if (picture == m_picture)
        return;
    // The provider is attached before the source is announced, because a view may ask for the
    // picture as soon as it hears the signal.
    uikit::PictureProvider::attachFor(this);
    m_picture = picture;
    m_source = QUrl(picture.source());
    emit sourceChanged();
}

} // namespace corvane::navigation
