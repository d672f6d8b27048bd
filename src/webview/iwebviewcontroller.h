#pragma once

#include "webview/webviewtypes.h"

#include <QColor>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

#include <functional>

class QWebEngineDownloadRequest;

namespace corvane::webview {

class CookieMirror;

// The controller of one tab's web view: what the browser page, the chrome and the page services
// call. The Quick controller drives TabWebView.qml over the web engine; the fake one records calls
// for tests. Both share the bookkeeping here: progress, the page error, channel routing and the
// navigation delegate.
class IWebViewController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WebViewController)
    QML_UNCREATABLE("made by the web view host")
    Q_PROPERTY(QString tabId READ tabId CONSTANT)
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY historyChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY historyChanged)
    Q_PROPERTY(bool hasPageError READ hasPageError NOTIFY pageErrorChanged)
    Q_PROPERTY(corvane::webview::PageErrorKind pageErrorKind READ pageErrorKind NOTIFY pageErrorChanged)
    Q_PROPERTY(QString pageErrorTitle READ pageErrorTitle NOTIFY pageErrorChanged)
    Q_PROPERTY(QString pageErrorText READ pageErrorText NOTIFY pageErrorChanged)
    Q_PROPERTY(QString pageErrorDescription READ pageErrorDescription NOTIFY pageErrorChanged)
    Q_PROPERTY(QUrl pageErrorUrl READ pageErrorUrl NOTIFY pageErrorChanged)
    Q_PROPERTY(corvane::webview::PageSecurity security READ security NOTIFY securityChanged)
public:
    using ChannelHandler = std::function<void(const ChannelMessage &)>;
    using NavigationDelegate = std::function<bool(const NavigationRequest &)>;
    using Headers = QHash<QByteArray, QByteArray>;

    explicit IWebViewController(const QString &tabId, QObject *parent = nullptr);
    ~IWebViewController() override;

    QString tabId() const { return m_tabId; }
    QUrl url() const { return m_url; }
    QString title() const { return m_title; }
    bool isLoading() const { return m_loading; }
    double progress() const { return m_progress; }
    bool canGoBack() const { return m_canGoBack; }
    bool canGoForward() const { return m_canGoForward; }
    bool hasPageError() const { return m_errorKind != PageErrorKind::None; }
    PageErrorKind pageErrorKind() const { return m_errorKind; }
    // The title and the explanation the error overlay shows, from the catalog; the engine's own
    // description stays in pageErrorDescription.
    QString pageErrorTitle() const;
    QString pageErrorText() const;
    QString pageErrorDescription() const { return m_errorDescription; }
    QUrl pageErrorUrl() const { return m_errorUrl; }
    // The one word on the shown document's connection every security marker reads.
    PageSecurity security() const { return m_security; }
    // Whether the view is there to take commands (a script to a view that is gone fails).
    virtual bool isViewAlive() const = 0;

    // Loading. load() returns once the load is issued; headers go with the first request for that address.
    Q_INVOKABLE virtual void load(const QUrl &url) { load(url, {}); }
    virtual void load(const QUrl &url, const Headers &headers) = 0;
    Q_INVOKABLE virtual void loadHtml(const QString &html, const QUrl &baseUrl) = 0;
    Q_INVOKABLE virtual void goBack() = 0;
    Q_INVOKABLE virtual void goForward() = 0;
    Q_INVOKABLE virtual void reload() = 0;
    Q_INVOKABLE virtual void stop() = 0;
    QFuture<bool> canGoBackAsync() const;
    QFuture<bool> canGoForwardAsync() const;

    // Runs a script; the future fails (ok false) when the view is gone or the value is null or undefined.
    virtual QFuture<ScriptResult> runScript(const QString &script, ScriptWorld world = ScriptWorld::Main) = 0;

    // Scripts injected at every document creation. add() gives an id, or an empty text when it was not
    // registered (an empty script).
    virtual QString addDocumentCreationScript(const QString &source, ScriptWorld world = ScriptWorld::Main,
                                              bool subFrames = false) = 0;
    virtual bool removeDocumentCreationScript(const QString &id) = 0;

    virtual void setJavaScriptEnabled(bool enabled) = 0;
    virtual void setBackgroundColor(const QColor &color) = 0;

    // Browser extensions the engine runs itself, in the view's profile: list them, add one from an
    // unpacked folder, enable or disable one, remove one. This engine hosts none: every call
    // answers the error code engineExtensionsUnsupportedCode().
    static QString engineExtensionsUnsupportedCode() { return QStringLiteral("not_supported"); }
    struct EngineExtension {
        QString id;
        QString name;
        bool enabled = false;
    };
    struct EngineExtensionResult {
        QList<EngineExtension> extensions; // the list, or the one record added
        QString errorCode;                 // a platform error's code (empty: none)
        QString error;
        bool ok() const { return errorCode.isEmpty() && error.isEmpty(); }
    };
    virtual QFuture<EngineExtensionResult> listEngineExtensions();
    virtual QFuture<EngineExtensionResult> addEngineExtension(const QString &folder);
    virtual QFuture<EngineExtensionResult> setEngineExtensionEnabled(const QString &id, bool enabled);
    virtual QFuture<EngineExtensionResult> removeEngineExtension(const QString &id);

    // Saving the page through the engine's own save-page facility: one file, either the page's
    // HTML alone or the page with its resources inlined (MIME HTML). The future holds an empty
    // text once the file is written, else the reason it was not. One save per view at a time.
    enum class SavePageFormat { HtmlOnly,
                                Complete };
    virtual QFuture<QString> savePage(const QString &filePath, SavePageFormat format);
    // The engine's download for a save this view asked for; false when none is waiting (the
    // caller refuses the download then).
    virtual bool takeSavePageDownload(QWebEngineDownloadRequest *request)
    {
        Q_UNUSED(request)
        return false;
    }

    // Channels. Every named channel of PageChannels exists from the start; a handler replaces the
    // quiet default. A name outside that list is added on first registration.
    bool registerChannel(const QString &name, ChannelHandler handler);
    QStringList channelNames() const { return m_channels; }

    // Decides every navigation; returning false prevents it. Without a delegate everything goes.
    void setNavigationDelegate(NavigationDelegate delegate) { m_delegate = std::move(delegate); }
    NavigationDelegate navigationDelegate() const { return m_delegate; }

    // The cookies of this view's profile (none for a view without an engine behind it).
    CookieMirror *cookieMirror() const { return m_cookieMirror; }
    void setCookieMirror(CookieMirror *mirror) { m_cookieMirror = mirror; }
    // Whether the view keeps nothing (a private tab's).
    virtual bool isOffTheRecord() const { return false; }
    // Whether the user's own press or key reached this view within windowMs, by the web view host's
    // gesture tracker; false for a view that reports to none.
    virtual bool hadRecentUserGesture(qint64 windowMs) const
    {
        Q_UNUSED(windowMs);
        return false;
    }

    // While newWindowRequested is being handled: hands the window the engine made for the request
    // to target, whose view takes it over when it is made (so the new page keeps window.opener and
    // the request's method and body). False when there is no such window to hand over.
    virtual bool handOverNewWindow(IWebViewController *target)
    {
        Q_UNUSED(target)
        return false;
    }
    // Whether this view took over a window handed to it; one that did not drops it.
    virtual bool tookNewWindow() { return false; }

    // Answers the engine's own permission request (engineFeatureRequested) for origin.
    virtual void answerEngineFeature(const QUrl &origin, EngineFeature feature, bool granted)
    {
        Q_UNUSED(origin)
        Q_UNUSED(feature)
        Q_UNUSED(granted)
    }

    // For QML overlays: clears the recorded page error and loads the failed address again.
    Q_INVOKABLE void retryAfterError();
    // After an HTTPS-only page failed over https: opens it over plain http, and lets that host
    // through over http for the rest of the session.
    Q_INVOKABLE virtual void continueOverHttp() {}

    // The next file chooser that a page of origin's opens is answered with files, once; a chooser
    // of any other page is the engine's own dialog.
    void answerNextFileChooser(const QUrl &origin, const QStringList &files);
    // For the view: the files a chooser of the page at pageUrl is answered with (taking them), or
    // none, when the user is asked.
    Q_INVOKABLE QStringList takeFileChooserAnswer(const QUrl &pageUrl);

    // For the pane that shows this tab: the view made for it before any screen was (the launch's
    // page), from now on the pane's child; null when there is none and the pane makes its own.
    Q_INVOKABLE virtual QObject *adoptPreparedView(QObject *pane)
    {
        Q_UNUSED(pane)
        return nullptr;
    }

signals:
    void urlChanged();
    void titleChanged();
    void loadingChanged();
    void progressChanged();
    void historyChanged();
    void pageErrorChanged();
    void securityChanged();
    void pageStarted(const QUrl &url);
    void pageFinished(const QUrl &url, bool ok);
    void resourceError(int code, const QString &description);
    void consoleMessage(int level, const QString &message);
    void channelMessageReceived(const corvane::webview::ChannelMessage &message);
    // A page asked for a new window; userInitiated is the engine's own word that the page acted on a
    // user's activation (the caller also asks the gesture tracker). Handled synchronously.
    void newWindowRequested(const QUrl &url, bool userInitiated);
    // The page asked to close its window (window.close() of a window a script opened).
    void windowCloseRequested();
    // The page asked to be printed (window.print()).
    void printRequested();
    // A link for another program, after the user's own action; the browser asks before opening it.
    void externalLinkRequested(const QUrl &url);
    void viewGone();
    // The engine asks whether origin may use a device or feature; answered with answerEngineFeature
    // (an unanswered request stays refused).
    void engineFeatureRequested(const QUrl &origin, corvane::webview::EngineFeature feature);

protected:
    // For implementations: report what the view did.
    bool decideNavigation(const QUrl &url, bool isMainFrame, int navigationType);
    void noteUrl(const QUrl &url);
    void noteTitle(const QString &title);
    void noteHistory(bool canGoBack, bool canGoForward);
    void noteProgress(double fraction);
    void noteLoadStarted(const QUrl &url);
    // ownDocument: the document is the program's own (HTML it handed over), whatever its address.
    void noteLoadSucceeded(const QUrl &url, bool ownDocument = false);
    // A failed main-frame load; code is the engine's net error, domainIsNetwork false for HTTP statuses.
    void noteLoadFailed(const QUrl &url, int code, const QString &description, bool domainIsNetwork);
    // The shown document had something come in the clear (a script, a picture or a frame over
    // http): it is no longer secure, until the next document.
    void noteInsecureContent();
    // Records (or, with None, clears) the page error an implementation found out itself.
    // An error shown over the page leaves nothing for the security marker to tell.
    void notePageError(PageErrorKind kind, const QString &description, const QUrl &url)
    {
        setError(kind, description, url);
        if (kind != PageErrorKind::None)
            setSecurity(PageSecurity::None);
    }
    void deliverChannelMessage(const QString &channel, const QString &payload,
                               ScriptWorld world = ScriptWorld::Application);

    void addChannelName(const QString &name);
    virtual void channelAdded(const QString &name) { Q_UNUSED(name); }

private:
    void setLoading(bool loading);
    void setError(PageErrorKind kind, const QString &description, const QUrl &url);
    void setSecurity(PageSecurity security);

    QString m_tabId;
    QUrl m_url;
    QString m_title;
    bool m_loading = false;
    double m_progress = 0;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    PageErrorKind m_errorKind = PageErrorKind::None;
    QString m_errorDescription;
    QUrl m_errorUrl;
    PageSecurity m_security = PageSecurity::None;
    bool m_insecureContent = false;
    QStringList m_channels;
    QHash<QString, ChannelHandler> m_handlers;
    NavigationDelegate m_delegate;
    CookieMirror *m_cookieMirror = nullptr;
    QUrl m_chooserOrigin;
    QStringList m_chooserFiles;
};

// Maps an engine net error to the kind of page the overlay shows (None: show nothing).
PageErrorKind pageErrorKindFor(int netError);

} // namespace corvane::webview
