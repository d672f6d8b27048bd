#include "webview/webprofiles.h"

#include "webview/cookiemirror.h"
#include "webview/logging.h"

#include <QBuffer>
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
    if (m_doNotTrack)
        info.setHttpHeader(QByteArrayLiteral("DNT"), QByteArrayLiteral("1"));
    for (const auto &hook : m_hooks)
        hook(info);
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

WebProfile::WebProfile(bool offTheRecord, const QString &storagePath, QObject *parent)
    : QObject(parent)
    , m_offTheRecord(offTheRecord)
{
    m_profile = new QQuickWebEngineProfile(this);
    if (offTheRecord) {
        m_profile->setOffTheRecord(true);
    } else {
        m_profile->setStorageName(QStringLiteral("Default"));
        m_profile->setPersistentStoragePath(storagePath + QStringLiteral("/storage"));
        m_profile->setCachePath(storagePath + QStringLiteral("/cache"));
        m_profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::AllowPersistentCookies);
        m_profile->setHttpCacheType(QQuickWebEngineProfile::DiskHttpCache);
    }
    m_interceptor = new RequestInterceptor(this);
    m_profile->setUrlRequestInterceptor(m_interceptor);
    m_scheme = new CorvaneSchemeHandler(this);
    m_profile->installUrlSchemeHandler(QByteArrayLiteral("corvane"), m_scheme);
    m_cookies = new CookieMirror(this);
    m_cookies->attach(m_profile->cookieStore());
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
}

QByteArray WebProfiles::chromiumFlags()
{
    return {};
}

void WebProfiles::prepareEngine()
{
    // Whatever the environment held, the engine runs with our flags only.
    const QByteArray flags = chromiumFlags();
    if (flags.isEmpty())
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    else
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
}

WebProfiles::WebProfiles(const QString &storageRoot, QObject *parent)
    : QObject(parent)
{
    QDir().mkpath(storageRoot);
    m_ordinary = new WebProfile(false, storageRoot, this);
    m_private = new WebProfile(true, {}, this);
}

} // namespace corvane::webview
