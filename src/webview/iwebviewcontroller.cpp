#include "webview/iwebviewcontroller.h"

#include "webview/logging.h"
#include "webview/pagechannels.h"

#include "i18n/browserwindowstrings.h"

#include <QDateTime>
#include <QFuture>

#include <cmath>
#include <utility>

namespace corvane::webview {

PageErrorKind pageErrorKindFor(int netError)
{
    if (netError == 0 || netError == NetError::Aborted)
        return PageErrorKind::None;
    if (netError == NetError::InternetDisconnected || netError == NetError::NameNotResolved
        || netError == NetError::AddressUnreachable || netError == -137 /* name resolution failed */)
        return PageErrorKind::NoInternet;
    if (netError == NetError::BlockedByClient || netError == NetError::BlockedByAdministrator
        || netError == -27 /* blocked by response */)
        return PageErrorKind::Blocked;
    if (netError <= -200 && netError > -300)
        return PageErrorKind::Certificate;
    if (netError <= -100 && netError > -200)
        return PageErrorKind::PageUnavailable;
    return PageErrorKind::Generic;
}

namespace {

// What a document at url that the engine shows tells of its connection. complete: it is the whole
// document of that address (not a load stopped on its way, which may leave the one before shown).
PageSecurity shownSecurity(const QUrl &url, bool insecureContent, bool complete)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("http"))
        return PageSecurity::NotSecure;
    if (scheme == QLatin1StringView("https") && complete)
        return insecureContent ? PageSecurity::NotSecure : PageSecurity::Secure;
    return PageSecurity::None;
}

} // namespace

IWebViewController::IWebViewController(const QString &tabId, QObject *parent)
    : QObject(parent)
    , m_tabId(tabId)
    , m_channels(PageChannels::all())
{
}

IWebViewController::~IWebViewController() = default;

namespace {

// The catalog keys of each kind of page error: its title and its explanation.
std::pair<QString, QString> errorKeys(PageErrorKind kind)
{
    switch (kind) {
    case PageErrorKind::None:
        return {};
    case PageErrorKind::NoInternet:
        return {QStringLiteral("err_no_internet_title"), QStringLiteral("err_no_internet_body")};
    case PageErrorKind::PageUnavailable:
        return {QStringLiteral("err_page_unavailable_title"), QStringLiteral("err_page_unavailable_body")};
    case PageErrorKind::Certificate:
        return {QStringLiteral("err_certificate_title"), QStringLiteral("err_certificate_body")};
    case PageErrorKind::Blocked:
        return {QStringLiteral("err_blocked_title"), QStringLiteral("err_blocked_body")};
    case PageErrorKind::HttpsUnavailable:
        return {QStringLiteral("site_info_connection_insecure"), QStringLiteral("site_info_insecure_dialog")};
    case PageErrorKind::Generic:
        break;
    }
    return {QStringLiteral("err_generic_title"), QStringLiteral("err_generic_body")};
}

} // namespace

QString IWebViewController::pageErrorTitle() const
{
    const QString key = errorKeys(m_errorKind).first;
    return key.isEmpty() ? QString() : i18n::BrowserExtraStrings::get(key);
}

QString IWebViewController::pageErrorText() const
{
    const QString key = errorKeys(m_errorKind).second;
    return key.isEmpty() ? QString() : i18n::BrowserExtraStrings::get(key);
}

QFuture<bool> IWebViewController::canGoBackAsync() const
{
    return QtFuture::makeReadyFuture(m_canGoBack);
}

QFuture<bool> IWebViewController::canGoForwardAsync() const
{
    return QtFuture::makeReadyFuture(m_canGoForward);
}

bool IWebViewController::registerChannel(const QString &name, ChannelHandler handler)
{
    if (!PageChannels::isValidName(name))
        return false;
    addChannelName(name);
    m_handlers.insert(name, std::move(handler));
    return true;
}

void IWebViewController::addChannelName(const QString &name)
{
    if (m_channels.contains(name))
        return;
    m_channels.append(name);
    channelAdded(name);
}

void IWebViewController::retryAfterError()
{
    const QUrl failed = m_errorUrl.isValid() ? m_errorUrl : m_url;
    setError(PageErrorKind::None, {}, {});
    if (failed.isValid() && !failed.isEmpty())
        load(failed);
    else
        reload();
}

void IWebViewController::answerNextFileChooser(const QUrl &origin, const QStringList &files)
{
    m_chooserOrigin = origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    m_chooserFiles = files;
}

QStringList IWebViewController::takeFileChooserAnswer(const QUrl &pageUrl)
{
    // Only the page the answer was meant for gets the files: a local file never goes to another site.
    const QUrl origin = pageUrl.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    if (m_chooserFiles.isEmpty() || m_chooserOrigin.isEmpty() || origin != m_chooserOrigin)
        return {};
    m_chooserOrigin.clear();
    return std::exchange(m_chooserFiles, {});
}

bool IWebViewController::decideNavigation(const QUrl &url, bool isMainFrame, int navigationType)
{
    if (!m_delegate)
        return true;
    // Whether the user led to it is the delegate's to say: it asks the gesture tracker.
    NavigationRequest request{url, isMainFrame, false, navigationType};
    return m_delegate(request);
}

void IWebViewController::noteUrl(const QUrl &url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
}

void IWebViewController::noteTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void IWebViewController::noteHistory(bool canGoBack, bool canGoForward)
{
    if (m_canGoBack == canGoBack && m_canGoForward == canGoForward)
        return;
    m_canGoBack = canGoBack;
    m_canGoForward = canGoForward;
    emit historyChanged();
}

void IWebViewController::noteProgress(double fraction)
{
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (f == m_progress)
        return;
    m_progress = f;
    emit progressChanged();
}

void IWebViewController::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void IWebViewController::setError(PageErrorKind kind, const QString &description, const QUrl &url)
{
    if (m_errorKind == kind && m_errorDescription == description && m_errorUrl == url)
        return;
    m_errorKind = kind;
    m_errorDescription = description;
    m_errorUrl = url;
    emit pageErrorChanged();
}

void IWebViewController::setSecurity(PageSecurity security)
{
    if (m_security == security)
        return;
    m_security = security;
    emit securityChanged();
}

void IWebViewController::noteInsecureContent()
{
    m_insecureContent = true;
    if (m_security == PageSecurity::Secure)
        setSecurity(PageSecurity::NotSecure);
}

void IWebViewController::noteLoadStarted(const QUrl &url)
{
    // Until the new document has loaded, nothing is said about it (and nothing of the one before).
    m_insecureContent = false;
    setSecurity(PageSecurity::None);
    setError(PageErrorKind::None, {}, {});
    noteProgress(0);
    setLoading(true);
    emit pageStarted(url);
}

void IWebViewController::noteLoadSucceeded(const QUrl &url, bool ownDocument)
{
    // A certificate the engine did not trust fails the load, so a loaded https document is one the
    // engine trusted.
    setSecurity(ownDocument ? PageSecurity::None : shownSecurity(url, m_insecureContent, true));
    noteProgress(1);
    setLoading(false);
    emit pageFinished(url, true);
}

void IWebViewController::noteLoadFailed(const QUrl &url, int code, const QString &description, bool domainIsNetwork)
{
    noteProgress(1);
    setLoading(false);
    // A page that never loaded shows no marker, and a certificate the engine refused is said to be
    // not secure. An answer with an error status is a document shown like any other; a stopped load
    // may show part of one, or still the one before it.
    if (domainIsNetwork)
        setSecurity(pageErrorKindFor(code) == PageErrorKind::Certificate ? PageSecurity::NotSecure : PageSecurity::None);
    else
        setSecurity(shownSecurity(url, m_insecureContent, code != NetError::Aborted));
    if (domainIsNetwork) {
        const PageErrorKind kind = pageErrorKindFor(code);
        if (kind != PageErrorKind::None) {
            setError(kind, description, url);
            emit resourceError(code, description);
        }
    }
    emit pageFinished(url, false);
}

void IWebViewController::deliverChannelMessage(const QString &channel, const QString &payload, ScriptWorld world)
{
    // Whichever way it came (the web channel, an own world's mail), a message longer than any page
    // script sends is dropped before anyone reads it.
    if (payload.size() > PageChannels::kMaxMessageChars) {
        qCDebug(lcWebview) << "channel" << channel << "message of" << payload.size() << "characters dropped";
        return;
    }
    const ChannelMessage message{channel, m_tabId, m_url, payload, world};
    emit channelMessageReceived(message);
    const auto handler = m_handlers.constFind(channel);
    if (handler == m_handlers.constEnd() || !*handler) {
        qCDebug(lcWebview) << "channel" << channel << "has no handler yet; message dropped";
        return;
    }
    (*handler)(message);
}

namespace {

QFuture<IWebViewController::EngineExtensionResult> unsupported()
{
    return QtFuture::makeReadyFuture(IWebViewController::EngineExtensionResult{
        {}, IWebViewController::engineExtensionsUnsupportedCode(), QStringLiteral("browser extensions are not supported by this web engine")});
}

} // namespace

QFuture<QString> IWebViewController::savePage(const QString &filePath, SavePageFormat format)
{
    Q_UNUSED(filePath)
    Q_UNUSED(format)
    return QtFuture::makeReadyFuture(QStringLiteral("This page cannot be saved."));
}

QFuture<IWebViewController::EngineExtensionResult> IWebViewController::listEngineExtensions() { return unsupported(); }

QFuture<IWebViewController::EngineExtensionResult> IWebViewController::addEngineExtension(const QString &folder)
{
    Q_UNUSED(folder)
    return unsupported();
}

QFuture<IWebViewController::EngineExtensionResult> IWebViewController::setEngineExtensionEnabled(const QString &id, bool enabled)
{
    Q_UNUSED(id)
    Q_UNUSED(enabled)
    return unsupported();
}

QFuture<IWebViewController::EngineExtensionResult> IWebViewController::removeEngineExtension(const QString &id)
{
    Q_UNUSED(id)
    return unsupported();
}

} // namespace corvane::webview
