// The page's tools behind its channels: presses on links and images open their sheets, a page
// whose clipboard read the engine refused gets its text from the app, and the permission shim's
// requests (and the engine's own) are answered from the stored site permissions or the user.
#include "browser/pagetools.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "browser/logging.h"
#include "browser/pagetoolsmessages.h"
#include "browser/tablistmodel.h"
#include "i18n/browserwindowstrings.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "settings/sitesettingsservice.h"
#include "webview/cookiemirror.h"
#include "webview/iwebviewcontroller.h"
#include "webview/pagechannels.h"
#include "webview/urlrules.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace corvane::browser {

using settings::SiteCapability;
using settings::SitePermissionState;
using settings::SiteSettingsService;
using webview::IWebViewController;

namespace {

// Both image search helpers register and look up the service host under this one key, so they
// resolve to the same host.
constexpr auto kImageSearchService = "image_search";

// Maps the engine's question to the capabilities stored per site. CameraAndMicrophone gives two
// entries, and decideSitePermission then needs both granted. Other, like a value outside the
// switch, gives an empty list, which handleEngineFeature turns into a refusal.
QList<SiteCapability> capabilitiesOf(webview::EngineFeature feature)
{
    switch (feature) {
    case webview::EngineFeature::Notifications: return {SiteCapability::Notifications};
    case webview::EngineFeature::Geolocation: return {SiteCapability::Location};
    case webview::EngineFeature::Microphone: return {SiteCapability::Microphone};
    case webview::EngineFeature::Camera: return {SiteCapability::Camera};
    case webview::EngineFeature::CameraAndMicrophone: return {SiteCapability::Camera, SiteCapability::Microphone};
    case webview::EngineFeature::Other: break;
    }
    return {};
}

} // namespace

// Takes ownership of the page but keeps only references to the signals and the clipboard, so both
// must outlive this object.
PageTools::PageTools(std::unique_ptr<Page> page, BrowserPageSignals &out, platform::Clipboard &clipboard, QObject *parent)
    : QObject(parent)
    , m_page(std::move(page))
    , m_signals(out)
    , m_clipboard(clipboard)
{
}

PageTools::~PageTools() = default;

void PageTools::dispose()
{
    // Open permission dialogs answer no.
    const auto dialogs = std::exchange(m_permissionDialogs, {});
    // The member was emptied before this loop, so an answer arriving for one of these ids while
    // the promises finish finds nothing in answerSitePermissionDialog and cannot finish a promise
    // twice.
    for (const auto &promise : dialogs) {
        promise->addResult(false);
        promise->finish();
    }
}

// Wires one view to the handlers below. Call it once per controller: the lambda connections are
// not deduplicated, so a second call would purge cookies and answer engine requests twice.
void PageTools::connectPageTools(BrowserTab *tab, IWebViewController *controller)
{
    // The handlers belong to the controller and may run after the tab is gone, so they hold a
    // guarded pointer and each one checks it before use.
    const QPointer<BrowserTab> sender(tab);
    controller->registerChannel(webview::PageChannels::LinkLongPress, [this, sender](const webview::ChannelMessage &m) {
        if (sender)
            handleLinkLongPress(sender, m.payload);
    });
    controller->registerChannel(webview::PageChannels::ImageLongPress, [this, sender](const webview::ChannelMessage &m) {
        if (sender)
            handleImageLongPress(sender, m.payload);
    });
    controller->registerChannel(webview::PageChannels::Clipboard, [this, sender](const webview::ChannelMessage &) {
        if (sender)
            handleClipboardRequest(sender);
    });
    // The handler takes the controller the tab has when the message arrives, not the one
    // registered here, so a tab without a view drops the message.
    controller->registerChannel(webview::PageChannels::SitePermission, [this, sender](const webview::ChannelMessage &m) {
        if (sender && sender->controller())
            handleSitePermRequest(sender->controller(), m.payload);
    });
    // A site whose cookies are blocked keeps none past a load.
    connect(controller, &IWebViewController::pageFinished, this,
            [this, sender, view = QPointer<IWebViewController>(controller)](const QUrl &url, bool ok) {
                // The purge does not look at ok, so cookies set during a failed load go as well.
                // Handing over a picture needs a page that really loaded, hence the separate check
                // after it.
                if (view && webview::UrlRules::isWebScheme(url)
                    && SiteSettingsService::instance().permissionsFor(url.host()).stateFor(SiteCapability::Cookies)
                           == SitePermissionState::Block)
                    purgeCookiesForHost(view, url);
                if (ok && sender && view)
                    pressImageSearchUpload(sender, view, url);
            });
    connect(controller, &IWebViewController::engineFeatureRequested, this,
            [this, sender](const QUrl &origin, webview::EngineFeature feature) {
                if (sender)
                    handleEngineFeature(sender, origin, feature);
            });
}

void PageTools::setSwipeProgress(double progress)
{
    // qFuzzyCompare is relative, so next to 0 it would call almost every value different. Adding 1
    // to both sides makes the comparison work at rest, where progress is 0, and keeps repeated
    // zeros from emitting swipeChanged.
    if (qFuzzyCompare(1 + progress, 1 + m_swipeProgress))
        return;
    m_swipeProgress = progress;
    emit swipeChanged();
}

// Starts a swipe only from within swipeEdgeZone of either side. The active tab is remembered with
// the press, so that onWebAreaPointerUp can tell whether it is still the one on screen.
void PageTools::onWebAreaPointerDown(const QPointF &position, double paneWidth)
{
    const double x = position.x();
    if (x <= swipeEdgeZone || x >= paneWidth - swipeEdgeZone) {
        m_swipe = SwipeStart{position, activeTab()};
        // The leading edge wins when a narrow pane puts the press in both zones.
        const bool leading = x <= swipeEdgeZone;
        if (leading != m_swipeFromLeading) {
            m_swipeFromLeading = leading;
            emit swipeChanged();
        }
        setSwipeProgress(0);
    } else {
        // A press in the middle drops any earlier start, so the moves and the release that follow
        // are ignored until a new press lands at an edge.
        m_swipe.reset();
    }
}

void PageTools::onWebAreaPointerMove(const QPointF &position)
{
    if (!m_swipe)
        return;
    const QPointF d = position - m_swipe->position;
    // Distance from the starting edge into the pane: d.x() of 40 from the leading edge and -40
    // from the trailing one both give 40. Progress also needs a mostly sideways move: (60, 50)
    // counts, as 60 >= 1.2 * 50, while (55, 50) puts it back to 0. Moving back towards the edge
    // gives 0 too.
    const double away = m_swipeFromLeading ? d.x() : -d.x();
    if (away > 0 && std::abs(d.x()) >= 1.2 * std::abs(d.y()))
        setSwipeProgress(std::clamp(away / swipeDistance, 0.0, 1.0));
    else
        setSwipeProgress(0);
}

void PageTools::onWebAreaPointerUp(const QPointF &position)
{
    // The start is taken out before any check, so whichever way the release is judged, the swipe
    // is over and the indicator returns to 0.
    const std::optional<SwipeStart> start = std::exchange(m_swipe, std::nullopt);
    setSwipeProgress(0);
    if (!start)
        return;
    const QPointF d = position - start->position;
    // The release is judged more strictly than the move: sideways travel must reach swipeDistance
    // and be at least twice the vertical. A drag of (60, 50) shows progress while moving but
    // navigates nowhere, since 60 < 2 * 50.
    if (d.x() == 0 || std::abs(d.x()) < swipeDistance || std::abs(d.x()) < 2 * std::abs(d.y()))
        return;
    // If the user changed tabs during the swipe, or the pressed tab was closed, the result is null
    // and no other tab navigates in its place.
    BrowserTab *tab = start->tab == activeTab() ? start->tab.data() : nullptr;
    IWebViewController *view = tab ? tab->controller() : nullptr;
    if (!view)
        return;
    // The history answer comes asynchronously and the view may be gone by then, so the
    // continuations hold a guarded pointer and test it again before navigating.
    const QPointer<IWebViewController> target(view);
    if (m_swipeFromLeading && d.x() > 0) {
        view->canGoBackAsync().then(this, [target](bool can) {
            if (can && target)
                target->goBack();
        });
    } else if (!m_swipeFromLeading && d.x() < 0) {
        view->canGoForwardAsync().then(this, [target](bool can) {
            if (can && target)
                target->goForward();
        });
    }
}

// Ends the swipe without judging it: with the start gone, a release that still arrives does
// nothing.
void PageTools::onWebAreaPointerCancel()
{
    m_swipe.reset();
    setSwipeProgress(0);
}

void PageTools::handleLinkLongPress(BrowserTab *tab, const QString &payload)
{
    if (!mounted())
        return;
    // Only web addresses come back: a page must not get "javascript:" into a new tab.
    const std::optional<pagetoolsmessages::LinkPress> press = pagetoolsmessages::decodeLinkPress(payload);
    if (!press)
        return;
    showLinkLongPressSheet(tab, press->url, press->text);
}

void PageTools::showLinkLongPressSheet(BrowserTab *tab, const QString &url, const QString &text)
{
    if (!mounted())
        return;
    emit m_signals.linkSheetRequested(tab, url, text);
}

// Opens the image sheet if the tab is the current one, no sheet was opened within imageSheetGapMs,
// and the payload decodes. The index is tested for -1 first, because a tab missing from the list
// would otherwise match a current index of -1.
void PageTools::handleImageLongPress(BrowserTab *tab, const QString &payload)
{
    if (!mounted())
        return;
    // Only the tab on top: a background page cannot put a sheet over the one the user looks at.
    if (tabs()->indexOf(tab) < 0 || tabs()->indexOf(tab) != currentIndex())
        return;
    const qint64 now = platform::Clock::instance().nowMs();
    // The held press and the context menu of one press both arrive: one sheet.
    if (now - m_lastImageSheetMs < imageSheetGapMs)
        return;
    const std::optional<pagetoolsmessages::ImagePress> press = pagetoolsmessages::decodeImagePress(payload);
    if (!press)
        return;
    // The time is noted only once the payload has decoded, so a malformed message does not hold
    // back the valid one that follows it.
    m_lastImageSheetMs = now;
    showImageLongPressSheet(tab, press->url, press->title);
}

void PageTools::showImageLongPressSheet(BrowserTab *tab, const QString &url, const QString &title)
{
    if (!mounted())
        return;
    const QUrl parsed(url);
    // The host is passed along with the address, and is empty when the address does not parse.
    emit m_signals.imageSheetRequested(tab, url, title.trimmed(), parsed.isValid() ? parsed.host() : QString());
}

// Text up to sheetShortLength passes unchanged. Longer text keeps sheetShortLength - 3 characters
// plus a single ellipsis character, so the result is two short of the limit: one character too
// many costs four and adds one.
QString PageTools::shortenForSheet(const QString &text)
{
    if (text.size() <= sheetShortLength)
        return text;
    return text.left(sheetShortLength - 3) + QChar(0x2026);
}

QString PageTools::imageSearchUrl(const QString &imageUrl)
{
    auto &hosts = platform::ServiceHosts::instance();
    // The default is registered before the lookup, here and in isImageSearchPage, so neither
    // function relies on the other having run first.
    hosts.setDefault(QString::fromLatin1(kImageSearchService), QUrl(QStringLiteral("https://lens.google.com")));
    // Form encoding: a space is "+", and "&", "+" and "=" are escaped so the value stays one.
    QString value = QString::fromUtf8(QUrl::toPercentEncoding(imageUrl, " "));
    // Spaces were left out of the percent encoding so that they can be turned into "+" here, when
    // any "+" of the address is already "%2B": "a b+c" becomes "a b%2Bc", then "a+b%2Bc".
    // Replacing them before encoding would escape the new "+" as well.
    value.replace(QLatin1Char(' '), QLatin1Char('+'));
    QUrl url = hosts.url(QString::fromLatin1(kImageSearchService), QStringLiteral("uploadbyurl"));
    url.setQuery(QStringLiteral("url=") + value, QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

// Tells whether an address is on the image search host, whatever its path. pressImageSearchUpload
// relies on it to keep the user's picture from going to other sites.
bool PageTools::isImageSearchPage(const QUrl &url)
{
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setDefault(QString::fromLatin1(kImageSearchService), QUrl(QStringLiteral("https://lens.google.com")));
    const QUrl base = hosts.baseUrl(QString::fromLatin1(kImageSearchService));
    // Ports are compared as written: QUrl gives -1 when an address names none, so an explicit
    // ":443" does not equal a base address without a port.
    return webview::UrlRules::isWebScheme(url) && !url.host().isEmpty()
           && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && url.port() == base.port();
}

QString PageTools::imageSearchUploadScript(const QString &fileName, const QString &mimeType,
                                           const QByteArray &bytes)
{
    // Values go in as JSON strings, so no file name can end the script's text.
    const auto quoted = [](const QString &text) {
        // A one-element array is serialised and its brackets are cut off, since the document is
        // built from an array and not from a bare string: ["a.png"] becomes "a.png" with its
        // quotes and escapes intact.
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
    };
    // The bytes travel as base64 and are rebuilt one character code at a time. A file input takes
    // only a file list, which the DataTransfer supplies, and setting it from script fires no
    // events, so input and change are sent by hand, bubbling to reach listeners further up. The
    // three-argument arg() fills all places in one pass, so a "%1" inside a file name is left
    // alone.
    return QStringLiteral("(function () {"
                          "  var input = document.querySelector('input[type=\"file\"]');"
                          "  if (!input) return 'none';"
                          "  var text = atob(%3);"
                          "  var bytes = new Uint8Array(text.length);"
                          "  for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);"
                          "  var picked = new DataTransfer();"
                          "  picked.items.add(new File([bytes], %1, {type: %2}));"
                          "  input.files = picked.files;"
                          "  input.dispatchEvent(new Event('input', {bubbles: true}));"
                          "  input.dispatchEvent(new Event('change', {bubbles: true}));"
                          "  return 'input';"
                          "})()")
        .arg(quoted(fileName), quoted(mimeType), quoted(QString::fromLatin1(bytes.toBase64())));
}

// Hands the picture waiting in imageSearchUploadPath to a loaded image search page, in two ways:
// as the answer to the next file chooser, and through a script that fills the page's file input.
void PageTools::pressImageSearchUpload(BrowserTab *tab, IWebViewController *controller, const QUrl &url)
{
    const QString path = m_page->imageSearchUploadPath();
    if (path.isEmpty() || !tab || !controller || !isImageSearchPage(url))
        return;
    // The key joins the tab and the address without its fragment, so a page that finishes again as
    // "#a" and then "#b" counts as one, while the same address in another tab gets its own try.
    const QString page = tab->id() + u'\n' + url.adjusted(QUrl::RemoveFragment).toString();
    if (m_uploadPressedPages.contains(page))
        return;
    // Marked before the file is looked at, so a missing or unreadable file is reported once and
    // not again at each reload.
    m_uploadPressedPages.insert(page);
    const QFileInfo info(path);
    if (!info.isFile()) {
        qCWarning(lcBrowser) << "[ImageSearch] the file to upload is not there any more";
        return;
    }
    // The engine opens no file chooser for a script without the user's own press, so the script
    // hands the file over itself; a chooser the user opens on the page gets the file as well.
    controller->answerNextFileChooser(url, {path});
    // The chooser answer is already in place here, so a picture over the cap is only kept out of
    // the script, where base64 would make it a third larger; the user can still hand it over
    // through the page's own chooser.
    if (info.size() > imageSearchUploadCap) {
        qCWarning(lcBrowser) << "[ImageSearch] the picture is too large to hand over:" << info.size() << "bytes";
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcBrowser) << "[ImageSearch] the picture cannot be read:" << file.errorString();
        return;
    }
    // The type comes from the file name alone, so the contents are read just once, for the script.
    const QString mimeType = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).name();
    safeRunJS(controller, imageSearchUploadScript(info.fileName(), mimeType, file.readAll()), QStringLiteral("ImageSearch"));
}

// The text is copied even when the page is not mounted; only the confirmation message depends on
// that.
void PageTools::copyText(const QString &text, const QString &messageKey)
{
    m_clipboard.setText(text);
    if (mounted())
        emit m_signals.messageRequested(i18n::BrowserExtraStrings::get(messageKey), 2000);
}

QString PageTools::clipboardReplyScript(const QString &text)
{
    QString escaped = text;
    // Backslashes go first. Done after the quotes, this step would double the backslash just
    // added: "it's" would become it\\'s, and the quote would end the string early.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    // With line feeds already escaped, dropping carriage returns turns a Windows line ending into
    // a single \n in the page.
    escaped.remove(QLatin1Char('\r'));
    // The page's callback is cleared after the call, so a second reply to the same read does
    // nothing, and a page with no read pending is left alone.
    return QStringLiteral("if(window.__corvaneClipRes){window.__corvaneClipRes('") + escaped
           + QStringLiteral("');window.__corvaneClipRes=null;}");
}

void PageTools::handleClipboardRequest(BrowserTab *tab)
{
    if (!mounted() || !tab || !tab->controller())
        return;
    // The page reads the clipboard only right after the user acted on it; otherwise its read
    // completes empty.
    const QString text = hadRecentUserGesture(tab->id()) ? m_clipboard.text() : QString();
    tab->controller()->runScript(clipboardReplyScript(text), webview::ScriptWorld::Main);
}

QString PageTools::sitePermReplyScript(const QJsonValue &reqId, bool allowed)
{
    // The id goes back as JSON, whatever the page sent: it can never become script text.
    QString id = QStringLiteral("null");
    if (!reqId.isUndefined() && !reqId.isNull()) {
        const QByteArray json = QJsonDocument(QJsonArray{reqId}).toJson(QJsonDocument::Compact);
        // Cutting the brackets off the array leaves the id in JSON form: [7] becomes 7 and ["a"]
        // becomes "a", still quoted. A missing id stays the word null.
        id = QString::fromUtf8(json.mid(1, json.size() - 2));
    }
    return QStringLiteral("window.__cvSitePermReply(") + id + QStringLiteral(", ")
           + (allowed ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(");");
}

QString PageTools::sitePermUndecidedReplyScript(const QJsonValue &reqId)
{
    // The same reply with "nothing decided" in place of the answer.
    QString script = sitePermReplyScript(reqId, false);
    // The last "false" is the answer. The id comes before it and may contain the same word, so
    // searching from the front could change the id. With id 7 the arguments go from (7, false) to
    // (7, 'default').
    script.replace(script.lastIndexOf(QStringLiteral("false")), 5, QStringLiteral("'default'"));
    return script;
}

// Answers a permission request from the page's shim. Once a message has decoded and has a view,
// the page gets a reply on every path while that view lives, so its pending request is not left
// open. Notifications take a longer route, because the engine must be told too.
QFuture<void> PageTools::handleSitePermRequest(IWebViewController *controller, const QString &message)
{
    QString error;
    const std::optional<pagetoolsmessages::SitePermRequest> request = pagetoolsmessages::decodeSitePermRequest(message, &error);
    if (!request) {
        // The decoder may reject a message without giving an error; that one is dropped without a
        // log entry.
        if (!error.isEmpty())
            qCWarning(lcBrowser).noquote() << "[SitePerm] channel handler failed:" << error;
        return QtFuture::makeReadyFuture();
    }
    if (!controller)
        return QtFuture::makeReadyFuture();
    const QJsonValue reqId = request->reqId;
    const QList<SiteCapability> &wanted = request->capabilities;
    // The site is the one the view shows, never the host the message names.
    const QString host = SiteSettingsService::normalizeHost(controller->url().host());
    const QPointer<IWebViewController> view(controller);
    // The reply may come long after the request, once the user has answered a dialog, so it goes
    // through a guarded pointer and is dropped if the view is gone.
    const auto reply = [view](const QJsonValue &id, bool allowed) {
        if (view)
            view->runScript(sitePermReplyScript(id, allowed), webview::ScriptWorld::Main);
    };
    if (reqId.isUndefined() || host.isEmpty() || wanted.isEmpty()) {
        reply(reqId, false);
        return QtFuture::makeReadyFuture();
    }
    // The app's own scanner page has the camera, and only the camera, without a question.
    if (webview::UrlRules::isInternalScannerUrl(controller->url().toString())) {
        // The lists must be equal: a scanner request for camera and microphone together is refused
        // as a whole, not granted in part.
        reply(reqId, wanted == QList<SiteCapability>{SiteCapability::Camera});
        return QtFuture::makeReadyFuture();
    }
    // Stays null when no listed tab owns this view. decideSitePermission then treats the request
    // as private and stores nothing for the site.
    BrowserTab *tab = nullptr;
    for (int i = 0; i < tabs()->count(); ++i) {
        if (tabs()->at(i)->controller() == controller)
            tab = tabs()->at(i);
    }
    if (wanted != QList<SiteCapability>{SiteCapability::Notifications})
        return decideSitePermission(tab, host, wanted).then(this, [reply, reqId](bool allowed) { reply(reqId, allowed); });

    // Notifications. With the quiet prompts on, a site nobody decided for hears "nothing decided" and
    // no prompt shows; a decision the site has, or the prompt's answer, is handed to the engine
    // before the page's own request reaches it, so Notification.permission reads the same.
    SiteSettingsService &sites = SiteSettingsService::instance();
    // Loaded here because the quiet prompt check below reads the stored state before
    // decideSitePermission gets to load it.
    if (!sites.isLoaded())
        sites.load();
    if (settings::BrowserPrefs::instance().blockNotificationPrompts()
        && sites.permissionsFor(host).stateFor(SiteCapability::Notifications) == SitePermissionState::Ask) {
        view->runScript(sitePermUndecidedReplyScript(reqId), webview::ScriptWorld::Main);
        return QtFuture::makeReadyFuture();
    }
    QUrl origin = controller->url().adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    return decideSitePermission(tab, host, wanted).then(this, [view, reply, reqId, origin](bool allowed) {
        if (view)
            view->answerEngineFeature(origin, webview::EngineFeature::Notifications, allowed);
        reply(reqId, allowed);
    });
}

// Decides for the whole list at once: one blocked capability refuses everything, all granted
// allows it, and any other mix asks the user. With the camera granted and the microphone
// undecided, the dialog names both and its answer is stored for both. The list must not be empty,
// since that would count as all granted; handleSitePermRequest and handleEngineFeature refuse an
// empty one beforehand.
QFuture<bool> PageTools::decideSitePermission(BrowserTab *tab, const QString &host,
                                              const QList<SiteCapability> &capabilities)
{
    SiteSettingsService &sites = SiteSettingsService::instance();
    if (!sites.isLoaded())
        sites.load();
    const settings::SitePermissions stored = sites.permissionsFor(host);
    bool anyBlocked = false;
    bool allGranted = true;
    for (SiteCapability capability : capabilities) {
        const SitePermissionState state = stored.stateFor(capability);
        anyBlocked = anyBlocked || state == SitePermissionState::Block;
        allGranted = allGranted && state == SitePermissionState::Grant;
    }
    if (anyBlocked)
        return QtFuture::makeReadyFuture(false);
    if (allGranted)
        return QtFuture::makeReadyFuture(true);
    if (!mounted())
        return QtFuture::makeReadyFuture(false);
    // A request with no known tab counts as private, so its answer is never written to the site
    // settings.
    const bool isPrivate = !tab || tab->isIncognito();
    // A private tab stores nothing; what its user allowed holds only for the engine's own request
    // that follows the page's (so one "Allow" is not asked twice).
    const auto grantKey = [tabId = tab ? tab->id() : QString(), host](SiteCapability capability) {
        // Both handlers pass a normalised host, so the page's request and the engine's that
        // follows build the same key. Having the tab id in it keeps one private tab's answer from
        // serving another.
        return tabId + QLatin1Char('\n') + host + QLatin1Char('\n') + pagetoolsmessages::wordOfCapability(capability);
    };
    if (isPrivate && tab) {
        // Each grant is removed as it is used, so it serves once: the page asks for the camera and
        // the user allows it, the engine's request takes the grant without a dialog, and the next
        // request asks again.
        bool allAllowed = true;
        for (SiteCapability capability : capabilities)
            allAllowed = allAllowed && m_privateGrants.remove(grantKey(capability));
        if (allAllowed)
            return QtFuture::makeReadyFuture(true);
    }
    return showPerSitePermissionDialog(host, capabilities)
        .then(this, [this, host, capabilities, isPrivate, grantKey](bool allowed) {
            // An ordinary tab stores yes and no alike, so the site is not asked about again. In a
            // private tab only a yes is kept, and a refusal leaves no trace, so a later request
            // shows the dialog anew.
            for (SiteCapability capability : capabilities) {
                if (!isPrivate)
                    SiteSettingsService::instance().setPermission(
                        host, capability, allowed ? SitePermissionState::Grant : SitePermissionState::Block);
                else if (allowed)
                    m_privateGrants.insert(grantKey(capability));
            }
            return allowed;
        });
}

// Asks the user and returns a future that stays pending until answerSitePermissionDialog is called
// with the same id or dispose refuses it. When the page is not mounted nobody could answer, so it
// is refused at once.
QFuture<bool> PageTools::showPerSitePermissionDialog(const QString &host,
                                                     const QList<SiteCapability> &capabilities)
{
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    if (!mounted()) {
        promise->addResult(false);
        promise->finish();
        return future;
    }
    const int id = m_nextPermissionDialog++;
    // Recorded before the signal goes out: a receiver that answers directly from its slot must
    // already find the promise under this id.
    m_permissionDialogs.insert(id, promise);
    QStringList words;
    for (SiteCapability capability : capabilities)
        words.append(pagetoolsmessages::wordOfCapability(capability));
    emit m_signals.sitePermissionDialogRequested(id, host, words);
    return future;
}

void PageTools::answerSitePermissionDialog(int id, bool allowed)
{
    // take() removes the entry, so a second answer for the same dialog, or one with an unknown id,
    // gets a null promise and is ignored.
    const auto promise = m_permissionDialogs.take(id);
    if (!promise)
        return;
    promise->addResult(allowed);
    promise->finish();
}

// Deletes the cookies the view's mirror holds for the address's host and returns how many were
// found; 0 also covers a missing view, mirror or host.
int PageTools::purgeCookiesForHost(IWebViewController *controller, const QUrl &url)
{
    webview::CookieMirror *cookies = controller ? controller->cookieMirror() : nullptr;
    const QString host = url.host();
    if (!cookies || host.isEmpty())
        return 0;
    const QList<QNetworkCookie> found = cookies->cookiesForHost(host);
    if (found.isEmpty())
        return 0;
    for (const QNetworkCookie &cookie : found)
        cookies->deleteCookie(cookie);
    qCInfo(lcBrowser).noquote() << "[SitePerm] purged" << found.size() << "cookies for" << host;
    return int(found.size());
}

// The engine's own permission request, decided by the same rules as the page's. As long as the
// view exists each path ends in answerEngineFeature, so the engine is not left waiting.
void PageTools::handleEngineFeature(BrowserTab *tab, const QUrl &origin, webview::EngineFeature feature)
{
    IWebViewController *view = tab ? tab->controller() : nullptr;
    if (!view)
        return;
    // The app's own scanner page gets the camera, and nothing else, without asking.
    if (webview::UrlRules::isInternalScannerOrigin(origin)) {
        // An origin carries no path, so the view's full address must also be the scanner page.
        // CameraAndMicrophone is refused here, as it is a different feature from Camera.
        view->answerEngineFeature(origin, feature,
                                  feature == webview::EngineFeature::Camera
                                      && webview::UrlRules::isInternalScannerUrl(view->url().toString()));
        return;
    }
    const QList<SiteCapability> capabilities = capabilitiesOf(feature);
    // Decided for the page the view shows: a frame of another origin gets nothing.
    const QString host = SiteSettingsService::normalizeHost(view->url().host());
    // A page on a.example with a frame from b.example fails the host comparison, so the frame is
    // refused without a dialog and cannot use what the user granted to the page around it.
    if (capabilities.isEmpty() || host.isEmpty() || SiteSettingsService::normalizeHost(origin.host()) != host) {
        view->answerEngineFeature(origin, feature, false);
        return;
    }
    // The decision may wait for a dialog, so the view is guarded and the engine's answer is
    // skipped if the view has gone in the meantime.
    const QPointer<IWebViewController> target(view);
    decideSitePermission(tab, host, capabilities).then(this, [target, origin, feature](bool allowed) {
        if (target)
            target->answerEngineFeature(origin, feature, allowed);
    });
}

} // namespace corvane::browser
