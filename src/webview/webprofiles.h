#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <memory>
#include <optional>

class QQuickWebEngineProfile;

namespace corvane::webview {

class CookieMirror;

// Sees every request of one profile (on the UI thread in this engine): adds the headers a load asked
// for and runs the hooks other subsystems attach. Quick, never blocking.
class RequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using Headers = QHash<QByteArray, QByteArray>;
    using Hook = std::function<void(QWebEngineUrlRequestInfo &)>;

    explicit RequestInterceptor(QObject *parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // Headers for the next main-frame request to url (fragment ignored), used once.
    void addPendingHeaders(const QUrl &url, const Headers &headers);
    void addHook(Hook hook) { m_hooks.push_back(std::move(hook)); }
    void setDoNotTrack(bool on) { m_doNotTrack = on; }
    // With HTTPS-only on, plain http:// requests (pages and what they load) go to https:// instead,
    // except to this machine and to the hosts the user let through over http for the session.
    void setHttpsOnly(bool on) { m_httpsOnly = on; }
    bool httpsOnly() const { return m_httpsOnly; }
    void allowHttpFor(const QString &host);
    bool isHttpAllowedFor(const QString &host) const;
    // Whether url is the https:// address a plain http:// page request was sent to instead.
    bool wasUpgraded(const QUrl &url) const;
    // This machine's names, never upgraded: 127.0.0.0/8, ::1 and localhost.
    static bool isLoopbackHost(const QString &host);
    // The page (first-party address) of the newest frame request to url (fragment ignored) among the
    // last few hundred: a link with a download attribute or a navigation that becomes a download
    // passes here before the engine hands the download over.
    std::optional<QUrl> pageOfFrameRequest(const QUrl &url) const;

signals:
    // Every hook has seen a main-frame request: it goes out now (or was blocked).
    void pageRequested();
    // A document of page (an https address) asked for something over plain http, which the engine
    // let go out (the engine itself stops what mixed-content blocking refuses, before this sees it).
    void insecureRequest(const QUrl &page);

private:
    struct Pending {
        QUrl url;
        Headers headers;
    };
    QList<Pending> m_pending;
    struct FrameRequest {
        QUrl url;
        QUrl page;
    };
    QList<FrameRequest> m_frameRequests;
    std::vector<Hook> m_hooks;
    bool m_doNotTrack = false;
    bool m_httpsOnly = false;
    QSet<QString> m_httpAllowed;
    QList<QUrl> m_upgraded;
};

// Serves corvane:// addresses from the pages other subsystems register; unknown ones fail as not found.
class CorvaneSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using PageProvider = std::function<std::optional<QByteArray>(const QUrl &url)>;
    explicit CorvaneSchemeHandler(QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;
    void setPageProvider(PageProvider provider) { m_provider = std::move(provider); }

private:
    PageProvider m_provider;
};

// Serves corvane-asset://web/<name>.js: the app's own scripts for its own pages, read from the
// resources (":/corvane/assets/<name>.js"), to the scanner's pseudo-origin only; any other page is
// denied and any other address is not found.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit AssetSchemeHandler(QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;
    static QByteArray scheme() { return QByteArrayLiteral("corvane-asset"); }
};

// One storage partition of the engine and what is attached to it once: the request interceptor,
// the corvane:// handler and the cookie mirror.
class WebProfile : public QObject {
    Q_OBJECT
public:
    WebProfile(bool offTheRecord, const QString &storagePath, QObject *parent);
    ~WebProfile() override;

    bool isOffTheRecord() const { return m_offTheRecord; }
    QQuickWebEngineProfile *engineProfile() const { return m_profile; }
    CookieMirror *cookies() const { return m_cookies; }
    RequestInterceptor *interceptor() const { return m_interceptor; }
    CorvaneSchemeHandler *schemeHandler() const { return m_scheme; }
    AssetSchemeHandler *assetHandler() const { return m_assets; }
    void setAcceptLanguage(const QString &value);
    void setUserAgent(const QString &value);
    // The engine's own user agent, as it was before any was set.
    QString defaultUserAgent() const { return m_defaultUserAgent; }
    // Sites (normalised hosts, their subdomains with them) that may neither read nor set cookies,
    // as pages or as the requests of other pages.
    void setCookieBlockedSites(const QSet<QString> &hosts);
    bool cookiesBlockedFor(const QUrl &url) const;
    // Which cookies pages get at all: every one, none from other sites than the page's, or none.
    enum class CookieMode { AllowAll = 0,
                            BlockThirdParty = 1,
                            BlockAll = 2 };
    void setCookieMode(CookieMode mode);
    CookieMode cookieMode() const;
    // Whether pages served over https may run scripts and frames from plain http addresses.
    void setInsecureContentAllowed(bool allowed);
    bool insecureContentAllowed() const { return m_insecureContentAllowed; }

signals:
    void insecureContentAllowedChanged();

private:
    struct CookieBlocks;
    bool m_offTheRecord;
    bool m_insecureContentAllowed = false;
    QString m_defaultUserAgent;
    std::shared_ptr<CookieBlocks> m_cookieBlocks;
    QQuickWebEngineProfile *m_profile = nullptr;
    CookieMirror *m_cookies = nullptr;
    RequestInterceptor *m_interceptor = nullptr;
    CorvaneSchemeHandler *m_scheme = nullptr;
    AssetSchemeHandler *m_assets = nullptr;
};

// The two profiles of the browser: the ordinary one, kept under the app-data folder, and an
// off-the-record one shared by the private tabs. Built by the composition root after the engine
// is prepared.
class WebProfiles : public QObject {
    Q_OBJECT
public:
    // Before the application object: registers corvane:// and fixes the engine's flags.
    static void registerSchemes();
    // Before the application object too: shared GL contexts and the engine's own start.
    static void prepareEngine();
    // The engine's command-line flags are ours alone; this is the whole set. The engine animates
    // scrolling (the wheel, the keys and the scrolls a page asks to glide) only while
    // smoothScrolling; the engine reads its flags once, when the first profile starts it.
    static QByteArray chromiumFlags(bool smoothScrolling = true);

    // The name under which the engine knows the app's language code ("de", "pt_BR", "zh_TW"): the
    // language of the pages it draws itself (its error pages); empty for a code it cannot name.
    static QString engineLanguage(const QString &appLanguageCode);

    explicit WebProfiles(const QString &storageRoot, QObject *parent = nullptr);

    WebProfile *ordinary() const { return m_ordinary; }
    WebProfile *offTheRecord() const { return m_private; }
    WebProfile *forTab(bool isPrivate) const { return isPrivate ? m_private : m_ordinary; }

    // The user agents of the two modes: the engine's own with its product token left out (sites
    // refuse a sign-in to a browser they do not know), or a desktop one when desktop sites are forced.
    static QString userAgentFor(bool forceDesktop, const QString &engineDefault);
    // Accept-Language for the app's language ("de-AT,de;q=0.9,en;q=0.8"); English alone for English.
    static QString acceptLanguageFor(const QString &language, const QString &country);

private:
    WebProfile *m_ordinary;
    WebProfile *m_private;
};

} // namespace corvane::webview
