#include "webview/quickwebviewcontroller.h"

#include "webview/logging.h"
#include "webview/navigationpolicy.h"
#include "webview/pagechannels.h"
#include "webview/urlrules.h"
#include "webview/usergesturetracker.h"
#include "webview/webprofiles.h"

#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QWebEngineDownloadRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJSValue>
#include <QJsonValue>
#include <QQmlWebChannel>
#include <QQuickWebEngineProfile>
#include <QWebEngineLoadingInfo>
#include <QFuture>
#include <QTimer>

namespace corvane::webview {

namespace {

// The walk the page's world measures the view's script values with, in every document of the top
// frame before the page's own code.
QWebEngineScript pageWalkEntry(const QString &source)
{
    QWebEngineScript walk;
    walk.setName(QStringLiteral("corvane-page-walk"));
    walk.setInjectionPoint(QWebEngineScript::DocumentCreation);
    walk.setWorldId(quint32(ScriptWorld::Main));
    walk.setRunsOnSubFrames(false);
    walk.setSourceCode(source);
    return walk;
}

// The engine sends a page's request on a later task of this thread than the one its interceptor
// runs in (2-3 ms later on an idle thread): whoever waits for the request to leave is told this much
// after the interceptor saw it.
constexpr int kRequestLeavesMs = 15;

QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcWebview) << "missing resource" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The outbox of an own world, ahead of any other script there. The world has no web channel (the
// engine attaches it to the application's world alone): its channel objects keep what is posted
// in a list no other world can reach and only raise a signal without content on the document. The
// channel bootstrap of the application's world passes that signal on, and the view collects the
// list with a script of its own run in this world; what it collects is known by the world it ran
// in, which the view chose, not by anything the message says. The list goes only to a caller that
// names the view's secret, kept in the closure (a function's text shows the name, not the value):
// no script of the world can take what another one posted.
QString worldOutboxScript(const QString &secret)
{
    const QString names = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(PageChannels::ownWorldChannels())).toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "(function(){var W=window;if(W.__cvWorldOutbox)return;\n"
               "var define=Object.defineProperty,freeze=Object.freeze,toText=String,doc=document,E=Event,key=%2;\n"
               "var queue=[],size=0,chars=0,dispatch=Function.prototype.call.bind(EventTarget.prototype.dispatchEvent);\n"
               "define(W,'__cvWorldOutbox',{value:function(k){if(k!==key)return [];var out=queue;queue=[];size=0;chars=0;return out;},"
               "writable:false,configurable:false});\n"
               "var names=%1;names.forEach(function(name){\n"
               "define(W,name,{value:freeze({postMessage:function(m){if(size>=500)return;var t=toText(m);"
               "if(t.length>%3||chars+t.length>%4)return;chars+=t.length;"
               "queue[size++]=[name,t];try{dispatch(doc,new E('__cvworldmail'));}catch(e){}}}),"
               "writable:false,configurable:false,enumerable:true});});})();\n")
        .arg(names, u'"' + secret + u'"', QString::number(PageChannels::kMaxMessageChars),
             QString::number(PageChannels::kMaxOutboxChars));
}

} // namespace

QuickWebViewController::QuickWebViewController(const QString &tabId, WebProfile *profile, QObject *parent)
    : IWebViewController(tabId, parent)
    , m_profile(profile)
    , m_channel(new QQmlWebChannel(this))
    , m_outboxSecret(freshScriptSecret())
{
    if (profile)
        setCookieMirror(profile->cookies());
    for (const QString &name : channelNames())
        addEndpoint(name);
    auto *mail = new ChannelEndpoint(PageChannels::WorldMail, this);
    connect(mail, &ChannelEndpoint::posted, this, [this] { collectWorldMail(); });
    m_channel->registerObject(PageChannels::WorldMail, mail);
    rebuildBootstrap();
    m_scripts.append({QStringLiteral("corvane-page-walk"), pageWalkEntry(m_scriptRuns.pageWalk())});
    connect(this, &IWebViewController::urlChanged, this, &QuickWebViewController::updateOtherProgramLinks);
    if (profile) {
        connect(profile, &WebProfile::insecureContentAllowedChanged, this,
                &QuickWebViewController::insecureContentAllowedChanged);
        // The request says which page it is for, not which view: every view of that site counts it.
        if (RequestInterceptor *requests = profile->interceptor()) {
            connect(requests, &RequestInterceptor::insecureRequest, this, [this](const QUrl &page) {
                if (page.scheme() == url().scheme() && page.host() == url().host() && page.port() == url().port())
                    noteInsecureContent();
            });
        }
    }
}

bool QuickWebViewController::insecureContentAllowed() const
{
    return m_profile && m_profile->insecureContentAllowed();
}

namespace {

// The https:// address HTTPS-only sent a failed plain page to, given what the engine reported.
std::optional<QUrl> upgradedAddress(const WebProfile *profile, const QUrl &url)
{
    if (!profile)
        return std::nullopt;
    QUrl secure = url;
    if (url.scheme() == QLatin1StringView("http")) {
        secure.setScheme(QStringLiteral("https"));
        if (secure.port() == 80)
            secure.setPort(-1);
    }
    if (!profile->interceptor()->wasUpgraded(secure))
        return std::nullopt;
    return secure;
}

} // namespace

void QuickWebViewController::continueOverHttp()
{
    if (pageErrorKind() != PageErrorKind::HttpsUnavailable || !m_profile)
        return;
    QUrl plain = pageErrorUrl();
    plain.setScheme(QStringLiteral("http"));
    m_profile->interceptor()->allowHttpFor(plain.host());
    notePageError(PageErrorKind::None, {}, {});
    load(plain);
}

void QuickWebViewController::updateOtherProgramLinks()
{
    const bool passes = !m_ownHtml.isEmpty() && url() == m_ownHtml && m_ownHtml == UrlRules::internalScannerUrl();
    if (passes == m_passesOtherLinks)
        return;
    m_passesOtherLinks = passes;
    emit passesOtherProgramLinksChanged();
}

bool QuickWebViewController::takeScannerMailLink(const QUrl &url)
{
    if (!m_passesOtherLinks || m_scannerMailTaken || !UrlRules::isScannerMailLink(url))
        return false;
    m_scannerMailTaken = true;
    return true;
}

QuickWebViewController::~QuickWebViewController()
{
    failPendingScripts();
    // The view item goes later than its controller (a closed tab's view is deleted on the next
    // turn of the event loop) and may still set itself up in between: the channel it was handed
    // stays with it until then, emptied of the objects that go with this controller.
    if (m_viewItem) {
        const QHash<QString, QObject *> registered = m_channel->QWebChannel::registeredObjects();
        for (QObject *object : registered)
            m_channel->deregisterObject(object);
        m_channel->setParent(m_viewItem);
    }
    // A view made ahead that no pane took goes the same way.
    if (m_preparedView && m_preparedView->parent() == this) {
        m_preparedView->setParent(nullptr);
        m_preparedView->deleteLater();
    }
}

QQuickWebEngineProfile *QuickWebViewController::profile() const
{
    return m_profile ? m_profile->engineProfile() : nullptr;
}

void QuickWebViewController::addEndpoint(const QString &name)
{
    auto *endpoint = new ChannelEndpoint(name, this);
    connect(endpoint, &ChannelEndpoint::posted, this,
            [this](const QString &channel, const QString &message) { deliverChannelMessage(channel, message); });
    m_channel->registerObject(name, endpoint);
}

void QuickWebViewController::channelAdded(const QString &name)
{
    addEndpoint(name);
    rebuildBootstrap();
}

void QuickWebViewController::rebuildBootstrap()
{
    static const QString client = resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    static const QString bootstrap = resourceText(QStringLiteral(":/corvane/webview/scripts/channelbootstrap.js"));
    const QString names = QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(channelNames() + QStringList{PageChannels::WorldMail}))
            .toJson(QJsonDocument::Compact));
    QString source = bootstrap;
    source.replace(QStringLiteral("__CV_CHANNEL_NAMES__"), names);
    source.replace(QStringLiteral("__CV_WORLD_MAIL__"), QLatin1Char('"') + PageChannels::WorldMail + QLatin1Char('"'));

    QWebEngineScript script;
    script.setName(QStringLiteral("corvane-channels"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(quint32(ScriptWorld::Application));
    script.setRunsOnSubFrames(false);
    script.setSourceCode(client + QLatin1Char('\n') + source);
    if (!m_scripts.isEmpty() && m_scripts.first().id.isEmpty())
        m_scripts.first().script = script;
    else
        m_scripts.prepend({QString(), script});
    emit userScriptsChanged();
}

QWebEngineScript QuickWebViewController::scriptAt(int index) const
{
    if (index < 0 || index >= m_scripts.size())
        return {};
    return m_scripts.at(index).script;
}

void QuickWebViewController::whenAttached(std::function<void()> command)
{
    if (m_attached)
        command();
    else
        m_waiting.push_back(std::move(command));
}

void QuickWebViewController::attachView(QQuickItem *view)
{
    if (view)
        m_viewItem = view;
    if (m_attached)
        return;
    m_attached = true;
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto &command : waiting)
        command();
}

void QuickWebViewController::prepareView(QQmlEngine &engine, const QSizeF &size, std::function<void()> requested)
{
    auto pending = std::make_shared<std::function<void()>>(std::move(requested));
    const auto tell = [pending] {
        if (*pending)
            std::exchange(*pending, {})();
    };
    if (m_attached || m_preparedView) {
        tell();
        return;
    }
    // The first page request of the profile is this view's: no other view loads before the screens.
    if (m_profile)
        connect(
            m_profile->interceptor(), &RequestInterceptor::pageRequested, this,
            [this, tell] { QTimer::singleShot(kRequestLeavesMs, this, tell); }, Qt::SingleShotConnection);
    connect(this, &IWebViewController::pageFinished, this, tell, Qt::SingleShotConnection);
    connect(this, &IWebViewController::viewGone, this, tell, Qt::SingleShotConnection);
    QQmlComponent component(&engine, viewComponent());
    QObject *made = component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(this)},
                                                           {QStringLiteral("width"), size.width()},
                                                           {QStringLiteral("height"), size.height()}});
    auto *view = qobject_cast<QQuickItem *>(made);
    if (!view) {
        qCWarning(lcWebview).noquote() << "the tab's view could not be made ahead of its screen:" << component.errorString();
        delete made;
        tell();
        return;
    }
    // Kept by this controller until a pane takes it; never the script engine's to collect.
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    view->setParent(this);
    m_preparedView = view;
}

QUrl QuickWebViewController::viewComponent()
{
    return QUrl(QStringLiteral("qrc:/Corvane/Webview/qml/TabWebView.qml"));
}

QObject *QuickWebViewController::adoptPreparedView(QObject *paneObject)
{
    QQuickItem *view = m_preparedView.data();
    auto *pane = qobject_cast<QQuickItem *>(paneObject);
    if (!view || !pane)
        return nullptr;
    // The pane's from now on: it goes with the pane, as a view the pane made would.
    view->setParent(pane);
    view->setParentItem(pane);
    return view;
}

void QuickWebViewController::detachView()
{
    if (!m_attached)
        return;
    m_attached = false;
    failPendingScripts();
    // The list that showed the view has let go of it: its QML context is going, and the item itself
    // would be deleted on a later turn of the event loop. An answer of a script still running in the
    // page that came in between would find no context to take it, which the engine does not
    // survive; deleting the view now ends its page, and every answer still to come goes with it.
    if (QQuickItem *view = m_viewItem.data()) {
        m_viewItem.clear();
        delete view;
    }
    emit viewGone();
}

void QuickWebViewController::failPendingScripts()
{
    m_scriptRuns.failAll(QStringLiteral("the web view is gone"));
    auto pdfs = std::move(m_pendingPdfs);
    m_pendingPdfs.clear();
    for (auto &promise : pdfs) {
        promise->addResult(false);
        promise->finish();
    }
}

void QuickWebViewController::load(const QUrl &url, const Headers &headers)
{
    if (m_profile)
        m_profile->interceptor()->addPendingHeaders(url, headers);
    whenAttached([this, url] { emit loadRequested(url); });
}

void QuickWebViewController::loadHtml(const QString &html, const QUrl &baseUrl)
{
    whenAttached([this, html, baseUrl] {
        m_htmlBase = baseUrl;
        emit htmlRequested(html, baseUrl);
    });
}

void QuickWebViewController::goBack()
{
    whenAttached([this] { emit backRequested(); });
}

void QuickWebViewController::goForward()
{
    whenAttached([this] { emit forwardRequested(); });
}

void QuickWebViewController::reload()
{
    whenAttached([this] { emit reloadRequested(); });
}

void QuickWebViewController::stop()
{
    if (m_attached)
        emit stopRequested();
}

QFuture<QString> QuickWebViewController::savePage(const QString &filePath, SavePageFormat format)
{
    if (!m_attached || !m_viewItem)
        return QtFuture::makeReadyFuture(QStringLiteral("The page is not shown."));
    // A save whose download never came (the engine declined the page) gives way to the new one.
    if (m_pendingSave) {
        m_pendingSave->done->addResult(QStringLiteral("Another save of this page started."));
        m_pendingSave->done->finish();
    }
    auto done = std::make_shared<QPromise<QString>>();
    done->start();
    m_pendingSave = PendingSave{filePath, format, done};
    emit savePageRequested();
    return done->future();
}

bool QuickWebViewController::takeSavePageDownload(QWebEngineDownloadRequest *request)
{
    if (!request || !m_pendingSave)
        return false;
    const PendingSave save = *std::exchange(m_pendingSave, std::nullopt);
    const QFileInfo target(save.filePath);
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
    request->setSavePageFormat(save.format == SavePageFormat::Complete ? QWebEngineDownloadRequest::MimeHtmlSaveFormat
                                                                       : QWebEngineDownloadRequest::SingleHtmlSaveFormat);
    const std::shared_ptr<QPromise<QString>> done = save.done;
    const auto report = [request, done] {
        if (!request->isFinished() || done->future().isFinished())
            return;
        const bool ok = request->state() == QWebEngineDownloadRequest::DownloadCompleted;
        QString reason = request->interruptReasonString();
        if (reason.isEmpty())
            reason = QStringLiteral("The page could not be saved.");
        done->addResult(ok ? QString() : reason);
        done->finish();
    };
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, report);
    // A request that goes away unfinished leaves no waiting caller behind.
    connect(request, &QObject::destroyed, this, [done] {
        if (done->future().isFinished())
            return;
        done->addResult(QStringLiteral("The page could not be saved."));
        done->finish();
    });
    request->accept();
    report();
    return true;
}

QString QuickWebViewController::inOwnWorld(const QString &script, ScriptWorld world)
{
    if (!isOwnWorld(world))
        return script;
    if (!m_mailWorlds.contains(int(world)))
        m_mailWorlds.append(int(world));
    if (m_outbox.isEmpty()) // the world's bound first, before all its code
        m_outbox = m_scriptRuns.takingScript() + worldOutboxScript(m_outboxSecret);
    return m_outbox + script;
}

void QuickWebViewController::collectWorldMail()
{
    // One round at a time: a signal during a round asks for one more after it, so a flood of
    // signals (anyone can raise one) costs no more than two rounds.
    if (m_mailRounds > 0) {
        m_mailAgain = true;
        return;
    }
    m_mailAgain = false;
    // The signal does not say which world wrote: every own world of the view is asked, and each
    // answers with what it holds (most with nothing).
    m_mailRounds = int(m_mailWorlds.size());
    for (const int number : std::as_const(m_mailWorlds)) {
        const ScriptWorld world = ownWorld(number);
        evaluate(QStringLiteral("(typeof __cvWorldOutbox==='function')?__cvWorldOutbox(\"%1\"):[]").arg(m_outboxSecret), world)
            .then(this, [this, world](const ScriptResult &result) {
                if (result.ok) {
                    for (const PageChannels::WorldLetter &letter : PageChannels::readWorldMail(result.json))
                        deliverChannelMessage(letter.channel, letter.message, world);
                }
                if (--m_mailRounds == 0 && m_mailAgain)
                    collectWorldMail();
            });
    }
}

QFuture<ScriptResult> QuickWebViewController::runScript(const QString &script, ScriptWorld world)
{
    return evaluate(inOwnWorld(script, world), world);
}

QFuture<ScriptResult> QuickWebViewController::evaluate(const QString &script, ScriptWorld world)
{
    if (!m_attached)
        return QtFuture::makeReadyFuture(ScriptResult{false, {}, QStringLiteral("the web view is gone")});
    const int id = m_nextRequestId++;
    const BoundedScriptRuns::Run run = m_scriptRuns.start(id, script, int(world));
    emit scriptRunRequested(id, run.script, int(world));
    return run.result;
}

QFuture<bool> QuickWebViewController::printToPdf(const QString &filePath)
{
    // One print per file at a time: the engine reports the end by the path alone.
    if (!m_attached || filePath.isEmpty() || m_pendingPdfs.contains(filePath))
        return QtFuture::makeReadyFuture(false);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    m_pendingPdfs.insert(filePath, promise);
    emit pdfPrintRequested(filePath);
    return future;
}

void QuickWebViewController::handlePdfPrintingFinished(const QString &filePath, bool success)
{
    const auto promise = m_pendingPdfs.take(filePath);
    if (!promise)
        return;
    promise->addResult(success);
    promise->finish();
}

void QuickWebViewController::handleScriptResult(int requestId, const QVariant &result)
{
    if (const auto rerun = m_attached ? m_scriptRuns.rerunFor(requestId, result) : std::nullopt) {
        emit scriptRunRequested(requestId, rerun->first, rerun->second);
        return;
    }
    m_scriptRuns.finish(requestId, result);
}

QString QuickWebViewController::addDocumentCreationScript(const QString &source, ScriptWorld world, bool subFrames)
{
    if (source.trimmed().isEmpty())
        return {};
    const QString id = QStringLiteral("dcs_") + QString::number(m_nextScriptId++);
    QWebEngineScript script;
    script.setName(id);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(quint32(world));
    script.setRunsOnSubFrames(subFrames);
    script.setSourceCode(inOwnWorld(source, world));
    m_scripts.append({id, script});
    emit userScriptsChanged();
    return id;
}

bool QuickWebViewController::removeDocumentCreationScript(const QString &id)
{
    if (id.isEmpty() || m_scripts.removeIf([&](const ScriptEntry &e) { return e.id == id; }) == 0)
        return false;
    emit userScriptsChanged();
    return true;
}

void QuickWebViewController::setJavaScriptEnabled(bool enabled)
{
    if (m_jsEnabled == enabled)
        return;
    m_jsEnabled = enabled;
    emit javaScriptEnabledChanged();
}

void QuickWebViewController::setAutoLoadImages(bool on)
{
    if (m_autoLoadImages == on)
        return;
    m_autoLoadImages = on;
    emit autoLoadImagesChanged();
}

void QuickWebViewController::setBackgroundColor(const QColor &color)
{
    if (m_background == color)
        return;
    m_background = color;
    emit backgroundColorChanged();
}

bool QuickWebViewController::handleNavigationRequest(const QUrl &url, bool isMainFrame, int navigationType)
{
    if (!decideNavigation(url, isMainFrame, navigationType))
        return false;
    static quint64 order = 0;
    if (m_steps.size() >= 64)
        m_steps.removeFirst();
    m_steps.append({url.adjusted(QUrl::RemoveFragment), ++order});
    return true;
}

std::optional<quint64> QuickWebViewController::lastWentTo(const QUrl &url) const
{
    const QUrl target = url.adjusted(QUrl::RemoveFragment);
    for (auto it = m_steps.crbegin(); it != m_steps.crend(); ++it) {
        if (it->url == target)
            return it->order;
    }
    return std::nullopt;
}

void QuickWebViewController::handleLoadingChanged(const QUrl &url, int status, int errorCode,
                                                  const QString &errorString, int errorDomain, bool isErrorPage)
{
    // The engine's own error page loads after a failure; it must not clear the recorded error.
    if (isErrorPage && QWebEngineLoadingInfo::LoadStatus(status) != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    const auto loadStatus = QWebEngineLoadingInfo::LoadStatus(status);
    // The HTML the app hands over starts as a data: address and ends at its base address.
    const bool ownHtml = !m_htmlBase.isEmpty() && (url == m_htmlBase || (loadStatus == QWebEngineLoadingInfo::LoadStartedStatus && url.scheme() == QLatin1StringView("data")));
    if (!m_htmlBase.isEmpty() && url == m_htmlBase) {
        if (loadStatus != QWebEngineLoadingInfo::LoadStartedStatus)
            m_htmlBase.clear();
        noteUrl(url);
    }
    if (ownHtml && loadStatus == QWebEngineLoadingInfo::LoadSucceededStatus) {
        m_ownHtml = url;
        m_scannerMailTaken = false;
    } else if (!ownHtml && NavigationPolicy::isBrowserScheme(url.scheme())) {
        // Any other document, even one at the same address, is not the app's. (A link for another
        // program reports a load of its own too, but leaves the document as it is.)
        m_ownHtml.clear();
    }
    updateOtherProgramLinks();
    // The window's first document is blank (or the opener's, written into it); one loaded from an
    // address replaces it. Writing into the window starts no load (it reports the opener's address
    // then), and a write while the window's own address loads stops that load.
    if (!m_showsPage) {
        const bool blank = url.isEmpty() || url.scheme() == QLatin1StringView("about");
        if (loadStatus == QWebEngineLoadingInfo::LoadStartedStatus)
            m_windowLoad = blank ? QUrl() : url;
        else if (!blank && url == m_windowLoad && loadStatus != QWebEngineLoadingInfo::LoadStoppedStatus) {
            m_showsPage = true;
            emit showsPageChanged();
        }
    }
    switch (QWebEngineLoadingInfo::LoadStatus(status)) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        noteLoadStarted(url);
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        noteLoadSucceeded(url, ownHtml);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        noteLoadFailed(url, NetError::Aborted, errorString, false);
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        const auto domain = QWebEngineLoadingInfo::ErrorDomain(errorDomain);
        const bool network = domain == QWebEngineLoadingInfo::ConnectionErrorDomain
                             || domain == QWebEngineLoadingInfo::CertificateErrorDomain
                             || domain == QWebEngineLoadingInfo::DnsErrorDomain
                             || domain == QWebEngineLoadingInfo::InternalErrorDomain;
        noteLoadFailed(url, errorCode, errorString, network);
        // A plain page HTTPS-only sent to https:// that failed there: say so, and offer http.
        if (network && hasPageError()) {
            if (const std::optional<QUrl> secure = upgradedAddress(m_profile, url))
                notePageError(PageErrorKind::HttpsUnavailable, errorString, *secure);
        }
        break;
    }
    }
}

void QuickWebViewController::handleLoadProgress(int percent)
{
    noteProgress(percent / 100.0);
}

void QuickWebViewController::handleUrlChanged(const QUrl &url)
{
    noteUrl(url);
}

void QuickWebViewController::handleTitleChanged(const QString &title)
{
    noteTitle(title);
}

void QuickWebViewController::handleHistoryChanged(bool canGoBack, bool canGoForward)
{
    noteHistory(canGoBack, canGoForward);
}

void QuickWebViewController::handleConsoleMessage(int level, const QString &message)
{
    emit consoleMessage(level, message);
}

bool QuickWebViewController::isOffTheRecord() const
{
    return m_profile && m_profile->isOffTheRecord();
}

void QuickWebViewController::handleNewWindowRequested(QObject *request)
{
    if (!request)
        return;
    // The engine drops its new window unless a view takes it over before this call returns.
    m_windowRequest = request;
    emit newWindowRequested(request->property("requestedUrl").toUrl(), request->property("userInitiated").toBool());
    m_windowRequest = nullptr;
}

void QuickWebViewController::handleWindowCloseRequested()
{
    // After the view's signal handler: closing the tab destroys the view, which QML does not allow
    // while one of its handlers runs (a page calling window.close() ended the program).
    QMetaObject::invokeMethod(
        this, [this] { emit windowCloseRequested(); }, Qt::QueuedConnection);
}

void QuickWebViewController::handleRenderProcessEnded()
{
    // The view would stay frozen or blank; the tab says the page failed and offers to load it again,
    // which starts a new process.
    notePageError(PageErrorKind::Generic, {}, url());
}

bool QuickWebViewController::handOverNewWindow(IWebViewController *target)
{
    auto *view = qobject_cast<QuickWebViewController *>(target);
    if (!m_windowRequest || !view || view == this || view->m_attached)
        return false;
    // A window lives in its opener's profile; a view of the other one cannot take it.
    if (view->profile() != profile())
        return false;
    view->m_newWindow = m_windowRequest;
    m_windowRequest = nullptr;
    return true;
}

QObject *QuickWebViewController::takeNewWindow()
{
    QObject *request = m_newWindow;
    m_newWindow = nullptr;
    if (request) {
        m_tookNewWindow = true;
        // The engine (6.4) ends the whole process when it draws the first document of a window it
        // made for an opener after the opener wrote into it (document.write, or any change to its
        // DOM), and the opener may do so before the window's own address has loaded, or instead of
        // it. Hidden, the view draws nothing: it is shown once a page of its own has loaded in it.
        // A window the opener only writes into keeps its title and stays blank.
        if (m_showsPage) {
            m_showsPage = false;
            emit showsPageChanged();
        }
    }
    return request;
}

bool QuickWebViewController::tookNewWindow()
{
    m_newWindow = nullptr;
    return m_tookNewWindow;
}

bool QuickWebViewController::hadRecentUserGesture(qint64 windowMs) const
{
    return m_gestures && m_gestures->hadRecentUserGesture(tabId(), windowMs);
}

} // namespace corvane::webview
