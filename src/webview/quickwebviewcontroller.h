#pragma once

#include "webview/iwebviewcontroller.h"
#include "webview/scriptvalue.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QPromise>

#include <optional>
#include <QWebEngineScript>

#include <memory>

#include <QQmlWebChannel>
#include <QQuickItem>
#include <QQuickWebEngineProfile>

namespace corvane::webview {

class ChannelEndpoint;
class UserGestureTracker;
class WebProfile;

// Drives one TabWebView.qml over the web engine. The QML file binds the view to this object: it
// takes the profile, the web channel and the scripts from here, turns the request signals into
// calls on the view, and reports the view's events back through the handle* calls. Commands given
// before the view exists wait for it.
class QuickWebViewController : public IWebViewController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the web view host")
    Q_PROPERTY(QQuickWebEngineProfile *profile READ profile CONSTANT)
    Q_PROPERTY(QQmlWebChannel *channel READ channel CONSTANT)
    Q_PROPERTY(int channelWorld READ channelWorld CONSTANT)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(bool javaScriptEnabled READ javaScriptEnabled NOTIFY javaScriptEnabledChanged)
    // Whether the view fetches the pictures of its pages (the browser preference).
    Q_PROPERTY(bool autoLoadImages READ autoLoadImages NOTIFY autoLoadImagesChanged)
    // While the view shows the app's own scanner page, the engine hands every link for another
    // program to the navigation handler, started by a gesture or not (the scanner follows an e-mail
    // result by itself); on every other page only those the user's own action started.
    Q_PROPERTY(bool passesOtherProgramLinks READ passesOtherProgramLinks NOTIFY passesOtherProgramLinksChanged)
    // Whether https pages may run scripts and frames from plain http addresses (the profile's switch).
    Q_PROPERTY(bool insecureContentAllowed READ insecureContentAllowed NOTIFY insecureContentAllowedChanged)
    Q_PROPERTY(bool showsPage READ showsPage NOTIFY showsPageChanged)
public:
    QuickWebViewController(const QString &tabId, WebProfile *profile, QObject *parent = nullptr);
    ~QuickWebViewController() override;

    QQuickWebEngineProfile *profile() const;
    QQmlWebChannel *channel() const { return m_channel; }
    int channelWorld() const { return int(ScriptWorld::Application); }
    QColor backgroundColor() const { return m_background; }
    bool javaScriptEnabled() const { return m_jsEnabled; }
    bool autoLoadImages() const { return m_autoLoadImages; }
    void setAutoLoadImages(bool on);
    bool passesOtherProgramLinks() const { return m_passesOtherLinks; }
    bool insecureContentAllowed() const;
    void continueOverHttp() override;
    // True once per load of the app's scanner page, for the mail link it follows: that link goes to
    // the mail program instead of the view. Any other page, or any other link, is refused.
    bool takeScannerMailLink(const QUrl &url);
    WebProfile *webProfile() const { return m_profile; }
    bool isOffTheRecord() const override;
    // The web view host's gesture tracker, which the view's input area reports to.
    UserGestureTracker *gestureTracker() const { return m_gestures; }
    void setGestureTracker(UserGestureTracker *tracker) { m_gestures = tracker; }
    bool hadRecentUserGesture(qint64 windowMs) const override;
    // The engine's view item this controller drives (none before the view exists).
    QQuickItem *viewItem() const { return m_viewItem; }
    // Runs one of the engine's own editing actions on the shown page (see editActionRequested).
    void runEditAction(const QString &action)
    {
        if (m_viewItem)
            emit editActionRequested(action);
    }
    // When this view last let one of its frames go to url (fragment ignored; redirects count as
    // going there): a number that grows with every such step of any view, or none when url is not
    // among the view's last few. A navigation that turns into a download leaves it here.
    std::optional<quint64> lastWentTo(const QUrl &url) const;
    // Whether a save of this page waits for the engine's download.
    bool awaitsSavePageDownload() const { return m_pendingSave.has_value(); }

    bool isViewAlive() const override { return m_attached; }
    using IWebViewController::load;
    void load(const QUrl &url, const Headers &headers) override;
    void loadHtml(const QString &html, const QUrl &baseUrl) override;
    void goBack() override;
    void goForward() override;
    void reload() override;
    void stop() override;
    QFuture<ScriptResult> runScript(const QString &script, ScriptWorld world = ScriptWorld::Main) override;
    // The engine prints the page to a PDF file at filePath; true once it was written.
    QFuture<bool> printToPdf(const QString &filePath);
    QString addDocumentCreationScript(const QString &source, ScriptWorld world = ScriptWorld::Main,
                                      bool subFrames = false) override;
    bool removeDocumentCreationScript(const QString &id) override;
    void setJavaScriptEnabled(bool enabled) override;
    void setBackgroundColor(const QColor &color) override;
    bool handOverNewWindow(IWebViewController *target) override;
    bool tookNewWindow() override;

    // Makes this tab's view now, while no screen shows the tab (the launch's page, before the screens
    // are made): its page starts loading at once, and the pane that later shows the tab takes the
    // view over (adoptPreparedView) instead of making one. requested is called once: when the
    // profile's first page request has gone out, when the load ended first, or at once when no view
    // could be made.
    void prepareView(QQmlEngine &engine, const QSizeF &size, std::function<void()> requested);
    // The view's QML (TabWebView.qml), for the panes and whoever reads it ahead.
    static QUrl viewComponent();
    QObject *adoptPreparedView(QObject *pane) override;

    // For TabWebView.qml.
    Q_INVOKABLE int scriptCount() const { return int(m_scripts.size()); }
    Q_INVOKABLE QWebEngineScript scriptAt(int index) const;
    Q_INVOKABLE void attachView(QQuickItem *view = nullptr);
    Q_INVOKABLE void detachView();
    // The window an opener's request handed to this view, for its view to take over (openIn) once,
    // before anything else loads in it; null when there is none.
    Q_INVOKABLE QObject *takeNewWindow();
    // False while the view holds a window an opener made and no page of its own has loaded in it
    // yet: TabWebView.qml keeps the engine's view hidden then (see takeNewWindow).
    bool showsPage() const { return m_showsPage; }
    Q_INVOKABLE bool handleNavigationRequest(const QUrl &url, bool isMainFrame, int navigationType);
    Q_INVOKABLE void handleLoadingChanged(const QUrl &url, int status, int errorCode, const QString &errorString,
                                          int errorDomain, bool isErrorPage);
    Q_INVOKABLE void handleLoadProgress(int percent);
    Q_INVOKABLE void handleUrlChanged(const QUrl &url);
    Q_INVOKABLE void handleTitleChanged(const QString &title);
    Q_INVOKABLE void handleHistoryChanged(bool canGoBack, bool canGoForward);
    Q_INVOKABLE void handleScriptResult(int requestId, const QVariant &result);
    Q_INVOKABLE void handlePdfPrintingFinished(const QString &filePath, bool success);
    Q_INVOKABLE void handleConsoleMessage(int level, const QString &message);
    // The engine's new-window request (valid only during this call).
    Q_INVOKABLE void handleNewWindowRequested(QObject *request);
    Q_INVOKABLE void handleWindowCloseRequested();
    // The page's process ended under the view (it crashed or was killed).
    Q_INVOKABLE void handleRenderProcessEnded();
    Q_INVOKABLE void handlePrintRequested() { emit printRequested(); }
    Q_INVOKABLE void handleFeaturePermissionRequested(const QUrl &origin, corvane::webview::EngineFeature feature)
    {
        emit engineFeatureRequested(origin, feature);
    }
    void answerEngineFeature(const QUrl &origin, EngineFeature feature, bool granted) override
    {
        emit engineFeatureAnswered(origin, feature, granted);
    }

    QFuture<QString> savePage(const QString &filePath, SavePageFormat format) override;
    bool takeSavePageDownload(QWebEngineDownloadRequest *request) override;

signals:
    // For TabWebView.qml: what the view is asked to do.
    void loadRequested(const QUrl &url);
    void htmlRequested(const QString &html, const QUrl &baseUrl);
    void backRequested();
    void forwardRequested();
    void reloadRequested();
    void stopRequested();
    void scriptRunRequested(int requestId, const QString &script, int worldId);
    void pdfPrintRequested(const QString &filePath);
    void userScriptsChanged();
    void showsPageChanged();
    void backgroundColorChanged();
    void javaScriptEnabledChanged();
    void autoLoadImagesChanged();
    void passesOtherProgramLinksChanged();
    void insecureContentAllowedChanged();
    void engineFeatureAnswered(const QUrl &origin, corvane::webview::EngineFeature feature, bool granted);
    // The engine's save-page action on this view; its download comes back to takeSavePageDownload.
    void savePageRequested();
    // One of the engine's own editing actions ("Undo", "Redo", "Cut", "Copy", "Paste",
    // "SelectAll") on the page's focused element.
    void editActionRequested(const QString &action);

protected:
    void channelAdded(const QString &name) override;

private:
    void addEndpoint(const QString &name);
    void rebuildBootstrap();
    // The script of an own world with that world's outbox in front of it (see worldOutboxScript).
    QString inOwnWorld(const QString &script, ScriptWorld world);
    void collectWorldMail();
    QFuture<ScriptResult> evaluate(const QString &script, ScriptWorld world);
    void whenAttached(std::function<void()> command);
    void failPendingScripts();
    void updateOtherProgramLinks();

    struct ScriptEntry {
        QString id;
        QWebEngineScript script;
    };

    WebProfile *m_profile;
    UserGestureTracker *m_gestures = nullptr;
    QPointer<QQuickItem> m_viewItem;
    QPointer<QQuickItem> m_preparedView;
    // The save waiting for the engine's download.
    struct PendingSave {
        QString filePath;
        SavePageFormat format = SavePageFormat::Complete;
        std::shared_ptr<QPromise<QString>> done;
    };
    std::optional<PendingSave> m_pendingSave;
    struct Step {
        QUrl url;
        quint64 order = 0;
    };
    QList<Step> m_steps;               // the newest last
    QPointer<QObject> m_windowRequest; // while newWindowRequested is handled
    QPointer<QObject> m_newWindow;     // handed to this view, not yet taken
    bool m_tookNewWindow = false;
    bool m_showsPage = true;
    QUrl m_windowLoad; // the load under way in a window not shown yet
    // The base address of the HTML handed to the view: the engine reports it on the load, not as a
    // change of the view's address.
    QUrl m_htmlBase;
    // The address of the HTML the app loaded, while that document is the one shown.
    QUrl m_ownHtml;
    bool m_scannerMailTaken = false;
    bool m_passesOtherLinks = false;
    QQmlWebChannel *m_channel;
    QList<ScriptEntry> m_scripts; // the channel bootstrap first, the page world's walk, then the added ones
    QList<int> m_mailWorlds;      // the own worlds this view ran or registered scripts in
    QString m_outboxSecret;       // what the collector names to empty a world's outbox
    QString m_outbox;             // the outbox script, with that secret
    int m_mailRounds = 0;         // collections of the current round still to answer
    bool m_mailAgain = false;     // a signal came during the round
    BoundedScriptRuns m_scriptRuns;
    QHash<QString, std::shared_ptr<QPromise<bool>>> m_pendingPdfs; // by file path
    std::vector<std::function<void()>> m_waiting;
    bool m_attached = false;
    bool m_jsEnabled = true;
    bool m_autoLoadImages = true;
    QColor m_background = Qt::white;
    int m_nextRequestId = 1;
    int m_nextScriptId = 1;
};

} // namespace corvane::webview
