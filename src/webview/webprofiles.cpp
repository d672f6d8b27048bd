#include "webview/webprofiles.h"

#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "uikit/themenotifier.h"

#include "webview/cookiemirror.h"
#include "webview/logging.h"
#include "webview/urlrules.h"

#include "platform/hostnames.h"
#include "settings/sitesettingsservice.h"

#include <QAtomicInt>
#include <QBuffer>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QWebEngineCookieStore>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQuickWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QtWebEngineQuick>

namespace corvane::webview {

RequestInterceptor::RequestInterceptor(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

void RequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // The scanner's pseudo-origin is the app's own: nothing from the network may stand in for it.
    if (UrlRules::isInternalScannerOrigin(info.requestUrl())) {
        info.block(true);
        return;
    }
    if (m_httpsOnly && info.requestUrl().scheme() == QLatin1StringView("http")) {
        const QString host = info.requestUrl().host();
        if (!isLoopbackHost(host) && !isHttpAllowedFor(host)) {
            QUrl secure = info.requestUrl();
            secure.setScheme(QStringLiteral("https"));
            if (secure.port() == 80)
                secure.setPort(-1);
            if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
                if (m_upgraded.size() >= 64)
                    m_upgraded.removeFirst();
                m_upgraded.append(secure.adjusted(QUrl::RemoveFragment));
                // The headers this load asked for go with it to its secure address.
                const QUrl plain = info.requestUrl().adjusted(QUrl::RemoveFragment);
                for (Pending &pending : m_pending) {
                    if (pending.url == plain)
                        pending.url = secure.adjusted(QUrl::RemoveFragment);
                }
            }
            info.redirect(secure);
            return;
        }
    }
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame && !m_pending.isEmpty()) {
        const QUrl target = info.requestUrl().adjusted(QUrl::RemoveFragment);
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            if (m_pending.at(i).url == target) {
                const Headers headers = m_pending.takeAt(i).headers;
                for (auto it = headers.cbegin(); it != headers.cend(); ++it)
                    info.setHttpHeader(it.key(), it.value());
                break;
            }
        }
    }
    const auto type = info.resourceType();
    if (type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame || type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame) {
        if (m_frameRequests.size() >= 256)
            m_frameRequests.removeFirst();
        m_frameRequests.append({info.requestUrl().adjusted(QUrl::RemoveFragment),
                                info.firstPartyUrl().adjusted(QUrl::RemoveFragment)});
    }
    if (m_doNotTrack)
        info.setHttpHeader(QByteArrayLiteral("DNT"), QByteArrayLiteral("1"));
    for (const auto &hook : m_hooks)
        hook(info);
    if (type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        emit pageRequested();
    else if (info.requestUrl().scheme() == QLatin1StringView("http")
             && info.firstPartyUrl().scheme() == QLatin1StringView("https"))
        emit insecureRequest(info.firstPartyUrl());
}

bool RequestInterceptor::isLoopbackHost(const QString &host)
{
    // The engine resolves every name under ".localhost" to this machine itself.
    return platform::isLoopbackHost(host) || host.endsWith(QLatin1StringView(".localhost"), Qt::CaseInsensitive);
}

void RequestInterceptor::allowHttpFor(const QString &host)
{
    if (!host.isEmpty())
        m_httpAllowed.insert(host.toLower());
}

bool RequestInterceptor::isHttpAllowedFor(const QString &host) const
{
    return m_httpAllowed.contains(host.toLower());
}

bool RequestInterceptor::wasUpgraded(const QUrl &url) const
{
    return url.scheme() == QLatin1StringView("https") && m_upgraded.contains(url.adjusted(QUrl::RemoveFragment));
}

std::optional<QUrl> RequestInterceptor::pageOfFrameRequest(const QUrl &url) const
{
    const QUrl target = url.adjusted(QUrl::RemoveFragment);
    for (auto it = m_frameRequests.crbegin(); it != m_frameRequests.crend(); ++it) {
        if (it->url == target)
            return it->page;
    }
    return std::nullopt;
}

void RequestInterceptor::addPendingHeaders(const QUrl &url, const Headers &headers)
{
    if (headers.isEmpty())
        return;
    // Loads that never reach the network (a blocked address) leave their entry behind; keep few.
    if (m_pending.size() >= 16)
        m_pending.removeFirst();
    m_pending.append({url.adjusted(QUrl::RemoveFragment), headers});
}

CorvaneSchemeHandler::CorvaneSchemeHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{
}

void CorvaneSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const std::optional<QByteArray> page = m_provider ? m_provider(job->requestUrl()) : std::nullopt;
    if (!page) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *buffer = new QBuffer(job);
    buffer->setData(*page);
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html"), buffer);
}

AssetSchemeHandler::AssetSchemeHandler(QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
{
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (!UrlRules::isInternalScannerOrigin(job->initiator())) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = url.path();
    // Plain file names only: the resources hold scripts, nothing is reached by "..".
    static const QRegularExpression plainName(QStringLiteral("^/[A-Za-z0-9_.-]+\\.js$"));
    auto *file = new QFile(QStringLiteral(":/corvane/assets") + path, job);
    if (url.host() != QLatin1StringView("web") || !plainName.match(path).hasMatch() || path.contains(QLatin1StringView(".."))
        || !file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(QByteArrayLiteral("text/javascript"), file);
}

// Read by the engine's cookie filter, which may run off the UI thread.
struct WebProfile::CookieBlocks {
    mutable QMutex mutex;
    QSet<QString> hosts;
    QAtomicInt mode = int(CookieMode::AllowAll);

    bool accepts(const QWebEngineCookieStore::FilterRequest &r) const
    {
        const auto current = CookieMode(mode.loadRelaxed());
        if (current == CookieMode::BlockAll)
            return false;
        if (current == CookieMode::BlockThirdParty && r.thirdParty)
            return false;
        return !blocks(r.firstPartyUrl) && !blocks(r.origin);
    }

    bool blocks(const QUrl &url) const
    {
        if (!url.isValid() || url.host().isEmpty())
            return false;
        const QString host = settings::SiteSettingsService::normalizeHost(url.host());
        QMutexLocker lock(&mutex);
        if (hosts.isEmpty())
            return false;
        for (const QString &blocked : hosts) {
            if (host == blocked || host.endsWith(QLatin1Char('.') + blocked))
                return true;
        }
        return false;
    }
};

WebProfile::WebProfile(bool offTheRecord, const QString &storagePath, QObject *parent)
    : QObject(parent)
    , m_offTheRecord(offTheRecord)
    , m_cookieBlocks(std::make_shared<CookieBlocks>())
{
    // A profile made without a name is off the record, whatever its storage name says later: the
    // ordinary one is named, given its folders and then turned to disk before anything (the cookie
    // store below, a page) makes the engine open its storage.
    m_profile = new QQuickWebEngineProfile(this);
    if (offTheRecord) {
        m_profile->setOffTheRecord(true);
    } else {
        m_profile->setStorageName(QStringLiteral("Default"));
        m_profile->setPersistentStoragePath(storagePath + QStringLiteral("/storage"));
        m_profile->setCachePath(storagePath + QStringLiteral("/cache"));
        m_profile->setOffTheRecord(false);
        m_profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::AllowPersistentCookies);
        m_profile->setHttpCacheType(QQuickWebEngineProfile::DiskHttpCache);
    }
    m_interceptor = new RequestInterceptor(this);
    m_profile->setUrlRequestInterceptor(m_interceptor);
    m_scheme = new CorvaneSchemeHandler(this);
    m_profile->installUrlSchemeHandler(QByteArrayLiteral("corvane"), m_scheme);
    m_assets = new AssetSchemeHandler(this);
    m_profile->installUrlSchemeHandler(AssetSchemeHandler::scheme(), m_assets);
    m_cookies = new CookieMirror(this);
    m_cookies->attach(m_profile->cookieStore());
    m_defaultUserAgent = m_profile->httpUserAgent();
    // A site the user blocked cookies for gets none, in its own pages and in others'; the cookie
    // mode may refuse those of other sites, or all.
    m_profile->cookieStore()->setCookieFilter([blocks = m_cookieBlocks](const QWebEngineCookieStore::FilterRequest &r) {
        return blocks->accepts(r);
    });
}

void WebProfile::setCookieBlockedSites(const QSet<QString> &hosts)
{
    QMutexLocker lock(&m_cookieBlocks->mutex);
    m_cookieBlocks->hosts = hosts;
}

bool WebProfile::cookiesBlockedFor(const QUrl &url) const
{
    return m_cookieBlocks->blocks(url);
}

void WebProfile::setCookieMode(CookieMode mode)
{
    m_cookieBlocks->mode.storeRelaxed(int(mode));
}

WebProfile::CookieMode WebProfile::cookieMode() const
{
    return CookieMode(m_cookieBlocks->mode.loadRelaxed());
}

void WebProfile::setInsecureContentAllowed(bool allowed)
{
    if (allowed == m_insecureContentAllowed)
        return;
    m_insecureContentAllowed = allowed;
    emit insecureContentAllowedChanged();
}

WebProfile::~WebProfile()
{
    m_profile->setUrlRequestInterceptor(nullptr);
}

void WebProfile::setAcceptLanguage(const QString &value)
{
    m_profile->setHttpAcceptLanguage(value);
}

void WebProfile::setUserAgent(const QString &value)
{
    m_profile->setHttpUserAgent(value);
}

void WebProfiles::registerSchemes()
{
    QWebEngineUrlScheme scheme(QByteArrayLiteral("corvane"));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    // The app's own scripts, fetched by its pages of other origins (an integrity check needs CORS).
    QWebEngineUrlScheme assets(AssetSchemeHandler::scheme());
    assets.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    assets.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(assets);
}

QByteArray WebProfiles::chromiumFlags(bool smoothScrolling)
{
    // Plain TCP for every site: the request hooks and the download paths see the same transport.
    // The tabs of one site share a renderer process, as their frames of other sites still get one
    // of their own: each renderer holds some 20 MiB of its own, paid again for every tab otherwise.
    // The engine's views offer no scroll animation setting of their own: its switch is a flag.
    return QByteArrayLiteral("--disable-quic --process-per-site ")
           + (smoothScrolling ? QByteArrayLiteral("--enable-smooth-scrolling") : QByteArrayLiteral("--disable-smooth-scrolling"));
}

namespace {

void setEngineFlags(const QByteArray &flags)
{
    if (flags.isEmpty())
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    else
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

// flags with the scroll animation flag of smooth in place of any other (the rest as they were).
QByteArray withScrollAnimation(const QByteArray &flags, bool smooth)
{
    const QByteArray on = QByteArrayLiteral("--enable-smooth-scrolling");
    const QByteArray off = QByteArrayLiteral("--disable-smooth-scrolling");
    QList<QByteArray> kept;
    for (const QByteArray &part : flags.split(' ')) {
        if (part != on && part != off)
            kept.append(part);
    }
    while (!kept.isEmpty() && kept.last().isEmpty())
        kept.removeLast();
    kept.append(smooth ? on : off);
    return kept.join(' ').trimmed();
}

// flags with the engine's language set to language (any earlier choice of it left out); none keeps
// the engine's own, the system's.
QByteArray withLanguage(const QByteArray &flags, const QString &language)
{
    const QByteArray switchName = QByteArrayLiteral("--lang=");
    QList<QByteArray> kept;
    for (const QByteArray &part : flags.split(' ')) {
        if (!part.isEmpty() && !part.startsWith(switchName))
            kept.append(part);
    }
    if (!language.isEmpty())
        kept.append(switchName + language.toLatin1());
    return kept.join(' ');
}

// flags with the engine's own pages (a failed load's) and the pages' prefers-color-scheme dark while
// dark; light leaves the switch out.
QByteArray withDarkScheme(const QByteArray &flags, bool dark)
{
    const QByteArray switchName = QByteArrayLiteral("--force-dark-mode");
    QList<QByteArray> kept;
    for (const QByteArray &part : flags.split(' ')) {
        if (!part.isEmpty() && part != switchName)
            kept.append(part);
    }
    if (dark)
        kept.append(switchName);
    return kept.join(' ');
}

// Where the language picker keeps the app's language code.
const QString kLanguageCode = QStringLiteral("languageCode");

} // namespace

QString WebProfiles::engineLanguage(const QString &appLanguageCode)
{
    static const QRegularExpression shape(QStringLiteral("^[a-z]{2,3}(-[A-Za-z0-9]{2,8})*$"));
    QString code = appLanguageCode.trimmed();
    code.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (!shape.match(code).hasMatch())
        return {};
    // The engine's own names of the languages it carries where they are not the plain code.
    if (code == QLatin1StringView("en"))
        return QStringLiteral("en-US");
    if (code == QLatin1StringView("zh"))
        return QStringLiteral("zh-CN");
    if (code == QLatin1StringView("pt"))
        return QStringLiteral("pt-PT");
    if (code == QLatin1StringView("tl"))
        return QStringLiteral("fil");
    return code;
}

void WebProfiles::prepareEngine()
{
    // Whatever the environment held, the engine runs with our flags only.
    setEngineFlags(chromiumFlags());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
}

QString WebProfiles::userAgentFor(bool forceDesktop, const QString &engineDefault)
{
    static const QRegularExpression productToken(QStringLiteral("\\s*QtWebEngine/\\S+"));
    static const QRegularExpression chrome(QStringLiteral("Chrome/[0-9.]+"));
    QString agent = engineDefault;
    agent.remove(productToken);
    if (!forceDesktop)
        return agent;
    const QString version = chrome.match(agent).captured(0);
    return QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) ")
           + (version.isEmpty() ? QStringLiteral("Chrome/102.0.0.0") : version) + QStringLiteral(" Safari/537.36");
}

QString WebProfiles::acceptLanguageFor(const QString &language, const QString &country)
{
    const QString lang = language.trimmed().toLower();
    if (lang.isEmpty())
        return QStringLiteral("en-US,en;q=0.9");
    QStringList parts;
    if (!country.trimmed().isEmpty())
        parts << lang + QLatin1Char('-') + country.trimmed().toUpper() << lang + QStringLiteral(";q=0.9");
    else
        parts << lang;
    if (lang != QLatin1StringView("en"))
        parts << QStringLiteral("en;q=0.8");
    return parts.join(QLatin1Char(','));
}

WebProfiles::WebProfiles(const QString &storageRoot, QObject *parent)
    : QObject(parent)
{
    QDir().mkpath(storageRoot);
    // The first profile starts the engine, which reads its flags then: the user's stored choice of
    // scroll animation goes with them (the preferences themselves are loaded later in the start).
    // Only that flag changes; what else the flags hold by now stays.
    const bool smooth = settings::BrowserPrefs::storedValue(platform::PrefsStore::instance(),
                                                            settings::BrowserPrefs::Setting::SmoothScrolling)
                            .toBool();
    // The pages the engine draws itself (a failed load's) speak the language the user chose for the
    // app, as it was when the program started.
    const QString language = engineLanguage(platform::PrefsStore::instance().getString(kLanguageCode).value_or(QString()));
    // They are dark in the dark theme, as it was at the start: the engine has no colour scheme to
    // change while it runs.
    const bool dark = uikit::ThemeNotifier(platform::PrefsStore::instance()).isDark();
    setEngineFlags(withDarkScheme(withLanguage(withScrollAnimation(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), smooth), language), dark));
    m_ordinary = new WebProfile(false, storageRoot, this);
    m_private = new WebProfile(true, {}, this);
}

} // namespace corvane::webview
