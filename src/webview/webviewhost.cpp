#include "webview/webviewhost.h"

#include "webview/downloadattribution.h"

#include "platform/launcher.h"
#include "platform/lifecycle.h"
#include "platform/memorytrim.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "settings/sitesettingsservice.h"
#include "webview/browsersettingsservice.h"
#include "webview/cookiemirror.h"
#include "webview/logging.h"
#include "webview/navigationpolicy.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/urlrules.h"
#include "webview/webprofiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QWebEngineCookieStore>
#include <QWebEngineNavigationRequest>

namespace corvane::webview {

using settings::SiteCapability;
using settings::SitePermissionState;
using settings::SiteSettingsService;

namespace {

bool isWebPage(const QUrl &url)
{
    return UrlRules::isWebScheme(url) && !url.host().isEmpty();
}

SitePermissionState stateFor(const QUrl &url, SiteCapability capability)
{
    return SiteSettingsService::instance().permissionsFor(url.host()).stateFor(capability);
}

QString scriptResource(const QString &name)
{
    QFile file(QStringLiteral(":/corvane/webview/scripts/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcWebview) << "missing page script" << name;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

WebViewHost::WebViewHost(WebProfiles *profiles, platform::MemoryTrim &trim, platform::Launcher &launcher, platform::Lifecycle &lifecycle,
                         QObject *parent)
    : QObject(parent)
    , m_profiles(profiles)
    , m_trim(trim)
    , m_launcher(launcher)
    , m_policy(new NavigationPolicy(this))
    , m_privacyScripts(PrivacyScriptsService::browserPrefsRecord())
{
    connect(m_policy, &NavigationPolicy::externalLinkRequested, this, [this](const QUrl &url, const QString &tabId) {
        if (QuickWebViewController *controller = controllerForTab(tabId))
            emit controller->externalLinkRequested(url);
    });
    // The privacy script follows its three switches.
    auto &prefs = settings::BrowserPrefs::instance();
    connect(&prefs, &settings::BrowserPrefs::doNotTrackChanged, this, &WebViewHost::refreshPrivacyScripts);
    connect(&prefs, &settings::BrowserPrefs::blockNotificationPromptsChanged, this, &WebViewHost::refreshPrivacyScripts);
    connect(&platform::PrefsStore::instance(), &platform::PrefsStore::valueChanged, this, [this](const QString &key) {
        if (key == BrowserSettingsService::fingerprintKey)
            refreshPrivacyScripts();
    });
    connect(&SiteSettingsService::instance(), &SiteSettingsService::changed, this, &WebViewHost::refreshSitePermissions);
    connect(&SiteSettingsService::instance(), &SiteSettingsService::changed, this, &WebViewHost::refreshPopupMarkers);
    connect(&prefs, &settings::BrowserPrefs::blockPopupsChanged, this, &WebViewHost::refreshPopupMarkers);
    // The look of pages follows the display switches in the open views too.
    connect(&prefs, &settings::BrowserPrefs::forceDarkChanged, this, &WebViewHost::refreshForceDark);
    connect(&prefs, &settings::BrowserPrefs::forceDarkModeChanged, this, &WebViewHost::refreshForceDark);
    connect(&prefs, &settings::BrowserPrefs::forceDarkDimMediaChanged, this, &WebViewHost::refreshForceDark);
    connect(&prefs, &settings::BrowserPrefs::forceDarkExcludedSitesChanged, this, &WebViewHost::refreshForceDark);
    connect(&prefs, &settings::BrowserPrefs::showImagesChanged, this, &WebViewHost::refreshEngineSettings);
    connect(&prefs, &settings::BrowserPrefs::smoothScrollingChanged, this, &WebViewHost::refreshEngineSettings);
    // The video site's pages follow the video switches while open.
    connect(&prefs, &settings::BrowserPrefs::ytRemoveShortsChanged, this, &WebViewHost::refreshVideoSiteScripts);
    connect(&prefs, &settings::BrowserPrefs::ytRemoveRecommendationsChanged, this, &WebViewHost::refreshVideoSiteScripts);
    connect(&prefs, &settings::BrowserPrefs::youtubeAutoplayNextChanged, this, &WebViewHost::refreshVideoSiteScripts);
    // Leaving the front stops the video site's playback unless background play is on.
    connect(&lifecycle, &platform::Lifecycle::suspended, this, [this] {
        if (settings::BrowserPrefs::instance().backgroundAudioEnabled())
            return;
        for (const auto &view : std::as_const(m_controllers)) {
            if (view)
                view->runScript(videoSitePauseScript(), ScriptWorld::Application);
        }
    });
}

QuickWebViewController *WebViewHost::createController(const QString &tabId, bool isPrivate, QObject *parent)
{
    auto *controller = new QuickWebViewController(tabId, m_profiles->forTab(isPrivate), parent);
    controller->setGestureTracker(&m_gestures);
    QPointer<QuickWebViewController> view(controller);
    controller->setNavigationDelegate([this, view](const NavigationRequest &request) {
        return view ? decideNavigation(view, request) : false;
    });
    connect(controller, &QObject::destroyed, this, [this, controller, tabId] {
        m_privacyScriptIds.remove(controller);
        m_autoplayScriptIds.remove(controller);
        m_forceDarkScripts.remove(controller);
        m_scrollingScriptIds.remove(controller);
        m_videoSiteScriptIds.remove(controller);
        m_controllers.removeAll(nullptr);
        m_gestures.forgetTab(tabId);
        // A closed tab frees much of what its page held.
        m_trim.request();
    });
    // A load, finished or failed, allocates and frees a great deal in this process too (its
    // requests, frames and scripts).
    connect(controller, &IWebViewController::pageFinished, &m_trim, &platform::MemoryTrim::request);
    connect(controller, &IWebViewController::pageStarted, this, [this, view](const QUrl &url) {
        if (!view || !isWebPage(url))
            return;
        applyPageStartPermissions(view, url);
        // A document that came without a navigation request of its own (history) gets its style now.
        if (forceDarkScriptFor(url) != m_forceDarkScripts.value(view).script)
            applyForceDark(view, url, true);
        if (m_privacyScripts.fingerprintNoiseIncluded())
            emit fingerprintDefenceApplied(url.host());
    });
    connect(controller, &IWebViewController::pageFinished, this, [this, view](const QUrl &url, bool ok) {
        if (!isWebPage(url))
            return;
        // Loaded or failed, the page's request has gone out: what waited for it may start now.
        emit webPageLoaded();
        if (!ok)
            return;
        SiteSettingsService::instance().noteVisit(url.host());
        if (view)
            markPopups(view, url);
    });
    m_controllers.append(controller);
    const auto &prefs = settings::BrowserPrefs::instance();
    controller->setAutoLoadImages(prefs.showImages());
    installScrollingScript(controller, false);
    installVideoSiteScript(controller, false);
    installPrivacyScript(controller);
    installAutoplayScript(controller);
    installPageToolScripts(controller);
    return controller;
}

void WebViewHost::refreshEngineSettings()
{
    const auto &prefs = settings::BrowserPrefs::instance();
    for (const auto &view : std::as_const(m_controllers)) {
        if (!view)
            continue;
        view->setAutoLoadImages(prefs.showImages());
        installScrollingScript(view, true);
    }
}

QString WebViewHost::videoSiteScript(bool removeShorts, bool removeRecommendations, bool autoplayNext)
{
    static const QString body = scriptResource(QStringLiteral("videosite.js")).trimmed();
    const QJsonObject config{{QStringLiteral("removeShorts"), removeShorts},
                             {QStringLiteral("removeRecommendations"), removeRecommendations},
                             {QStringLiteral("autoplayNext"), autoplayNext}};
    return body + QLatin1Char('(') + QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)) + QStringLiteral(");");
}

QString WebViewHost::videoSitePauseScript()
{
    return QStringLiteral("(function(){var h=String(location.hostname||'').toLowerCase();"
                          "if(h!=='youtube.com'&&!/\\.youtube\\.com$/.test(h))return;"
                          "document.querySelectorAll('video,audio').forEach(function(m){if(!m.paused)m.pause();});})();");
}

void WebViewHost::installVideoSiteScript(QuickWebViewController *controller, bool live)
{
    const auto &prefs = settings::BrowserPrefs::instance();
    const QString script = videoSiteScript(prefs.ytRemoveShorts(), prefs.ytRemoveRecommendations(), prefs.youtubeAutoplayNext());
    if (const QString old = m_videoSiteScriptIds.take(controller); !old.isEmpty())
        controller->removeDocumentCreationScript(old);
    const QString id = controller->addDocumentCreationScript(script, ScriptWorld::Application, false);
    if (!id.isEmpty())
        m_videoSiteScriptIds.insert(controller, id);
    if (live)
        controller->runScript(script, ScriptWorld::Application);
}

void WebViewHost::refreshVideoSiteScripts()
{
    for (const auto &view : std::as_const(m_controllers)) {
        if (view)
            installVideoSiteScript(view, true);
    }
}

QString WebViewHost::scrollingStyle(bool smooth)
{
    return smooth ? QStringLiteral(":where(html){scroll-behavior:smooth}") : QStringLiteral("html{scroll-behavior:auto!important}");
}

void WebViewHost::installScrollingScript(QuickWebViewController *controller, bool live)
{
    // The engine of this build offers its views no scroll animation switch; the page's own
    // scrolling style is what follows the preference.
    const QString script = pageStyleScript(QStringLiteral("corvane-scrolling"),
                                           scrollingStyle(settings::BrowserPrefs::instance().smoothScrolling()));
    if (const QString old = m_scrollingScriptIds.take(controller); !old.isEmpty())
        controller->removeDocumentCreationScript(old);
    const QString id = controller->addDocumentCreationScript(script, ScriptWorld::Application, false);
    if (!id.isEmpty())
        m_scrollingScriptIds.insert(controller, id);
    if (live)
        controller->runScript(script, ScriptWorld::Application);
}

namespace {

const QString mediaSelector = QStringLiteral("img,video,picture,canvas,embed,object,svg image");

// The page turned round and its media turned back. The outer turn applies after the media's own
// filter, so media are dimmed before they are turned: turned twice, they come out darker.
QString turnedRound(const QString &pageFilter, bool dimMedia)
{
    return QStringLiteral(":where(html){background-color:#fff}html{filter:") + pageFilter + QStringLiteral("!important}")
           + mediaSelector + QStringLiteral("{filter:") + (dimMedia ? QStringLiteral("brightness(0.7) ") : QString())
           + QStringLiteral("invert(1) hue-rotate(180deg)!important}");
}

QString dimmedMedia(bool dimMedia)
{
    return dimMedia ? mediaSelector + QStringLiteral("{filter:brightness(0.7)!important}") : QString();
}

} // namespace

QString WebViewHost::forceDarkStyle(const QString &mode, bool dimMedia)
{
    if (mode == QLatin1StringView("native"))
        return turnedRound(QStringLiteral("invert(1) hue-rotate(180deg)"), dimMedia);
    if (mode == QLatin1StringView("deep")) {
        return QStringLiteral(
                   ":root{color-scheme:dark!important}"
                   "html,body{background-color:#000!important;color:#ddd!important}"
                   "body *:not(img):not(video):not(picture):not(canvas):not(svg):not(iframe){"
                   "background-color:transparent!important;color:inherit!important;border-color:#333!important}"
                   "a,a *{color:#8ab4f8!important}")
               + dimmedMedia(dimMedia);
    }
    // Balanced (and any other value): the whole page turned round, its pictures turned back.
    return turnedRound(QStringLiteral("invert(1) hue-rotate(180deg) contrast(0.9)"), dimMedia);
}

QString WebViewHost::forceDarkStyleOnDarkGround(const QString &mode, bool dimMedia)
{
    // The site's own dark look is kept as it is: only its media are dimmed (an empty style still
    // marks the page as looked at).
    if (mode == QLatin1StringView("native"))
        return dimmedMedia(dimMedia);
    return forceDarkStyle(mode, dimMedia);
}

QString WebViewHost::pageStyleScript(const QString &elementId, const QString &css, const std::optional<QString> &darkGroundCss)
{
    const bool looks = !css.isEmpty() && darkGroundCss && *darkGroundCss != css;
    const QString text = QString::fromUtf8(
        QJsonDocument(QJsonArray{css, elementId, looks ? *darkGroundCss : css}).toJson(QJsonDocument::Compact));
    return QStringLiteral(
               "(function(){var css=%1[0];var id=%1[1];var dark=%1[2];var looks=%2;"
               // The page's own ground, read from its body, else its root (our style only filters
               // them, so what they compute is the page's own): dark when its colour is dark, or,
               // with none, when the page declares a dark colour scheme.
               "var ownGroundDark=function(){var d=document;var els=[d.body,d.documentElement];"
               "for(var i=0;i<els.length;i++){var e=els[i];if(!e)continue;"
               "var m=/rgba?\\(([^)]*)\\)/.exec(getComputedStyle(e).backgroundColor);if(!m)continue;"
               "var p=m[1].split(',').map(parseFloat);if(p.length>3&&!(p[3]>=0.5))continue;"
               "return (0.2126*p[0]+0.7152*p[1]+0.0722*p[2])/255<0.35;}"
               "var meta=d.querySelector&&d.querySelector('meta[name=\"color-scheme\" i]');"
               "var scheme=((meta&&meta.content)||(d.documentElement?getComputedStyle(d.documentElement).colorScheme:'')||'').trim();"
               "return /^dark\\b/i.test(scheme);};"
               "var pick=function(){return looks&&ownGroundDark()?dark:css;};"
               // Our own elements are kept in this world's window (the page cannot see it): an
               // element of the page's that takes the same id is never written to.
               "var mine=window.__cvStyleElements||(window.__cvStyleElements={});"
               "var ours=function(){var el=mine[id];return el&&el.ownerDocument===document?el:null;};"
               "var put=function(){var root=document.documentElement;if(!root)return false;"
               "var el=ours();"
               "if(!css){if(el)el.remove();delete mine[id];return true;}"
               "if(!el){el=document.createElement('style');el.id=id;mine[id]=el;}"
               "if(!el.isConnected)root.appendChild(el);"
               "el.__cvStyle=css;var t=pick();if(el.textContent!==t)el.textContent=t;return true;};"
               "if(!put()){var o=new MutationObserver(function(){if(put())o.disconnect();});"
               "o.observe(document,{childList:true});}"
               // The page's ground is known once its body has come, and read again when the page
               // changes its root's or body's classes or style (a theme switch of its own); a later
               // style of ours takes over.
               "if(looks){var again=function(){var el=ours();"
               "if(el&&el.__cvStyle===css){var t=pick();if(el.textContent!==t)el.textContent=t;}};"
               "var watch=function(){again();var w=new MutationObserver(again);"
               "[document.documentElement,document.body].forEach(function(e){"
               "if(e)w.observe(e,{attributes:true,attributeFilter:['class','style']});});};"
               "if(document.readyState==='loading')document.addEventListener('DOMContentLoaded',watch);else watch();"
               "window.addEventListener('load',again);}})();")
        .arg(text, looks ? QStringLiteral("true") : QStringLiteral("false"));
}

QString WebViewHost::forceDarkScriptFor(const QUrl &url)
{
    const auto &prefs = settings::BrowserPrefs::instance();
    if (!prefs.forceDark() || !isWebPage(url) || prefs.isForceDarkExcluded(url.toString()))
        return forceDarkScript({}, std::nullopt);
    const QString mode = prefs.forceDarkMode();
    return forceDarkScript(forceDarkStyle(mode, prefs.forceDarkDimMedia()), forceDarkStyleOnDarkGround(mode, prefs.forceDarkDimMedia()));
}

void WebViewHost::applyForceDark(QuickWebViewController *controller, const QUrl &url, bool live)
{
    const QString script = forceDarkScriptFor(url);
    const bool none = script == forceDarkScript({}, std::nullopt);
    ForceDarkScript &installed = m_forceDarkScripts[controller];
    if (installed.script != script || (installed.id.isEmpty() != none)) {
        if (!installed.id.isEmpty())
            controller->removeDocumentCreationScript(installed.id);
        installed.id = none ? QString() : controller->addDocumentCreationScript(script, ScriptWorld::Application, false);
        installed.script = script;
    }
    // The isolated world shares the document, so its style reaches the page and no page script
    // sees where it came from.
    if (live)
        controller->runScript(script, ScriptWorld::Application);
}

void WebViewHost::refreshForceDark()
{
    for (const auto &view : std::as_const(m_controllers)) {
        if (view)
            applyForceDark(view, view->url(), true);
    }
}

void WebViewHost::installPageToolScripts(IWebViewController *controller)
{
    // The press scripts talk to their channels, so they live in the application world; the two
    // shims replace the page's own APIs and so run in the main world, holding no channel.
    static const QString longPress = scriptResource(QStringLiteral("longpress.js"));
    static const QString clipboard = scriptResource(QStringLiteral("clipboardshim.js"));
    static const QString sitePermissions = scriptResource(QStringLiteral("sitepermshim.js"));
    controller->addDocumentCreationScript(longPress, ScriptWorld::Application, false);
    controller->addDocumentCreationScript(clipboard, ScriptWorld::Main, false);
    controller->addDocumentCreationScript(sitePermissions, ScriptWorld::Main, false);
}

void WebViewHost::markPopups(QuickWebViewController *view, const QUrl &url)
{
    view->runScript(popupMarkerScript(stateFor(url, SiteCapability::Popups), settings::BrowserPrefs::instance().blockPopups()));
}

void WebViewHost::refreshPopupMarkers()
{
    for (const auto &view : std::as_const(m_controllers)) {
        if (view && isWebPage(view->url()) && !view->isLoading())
            markPopups(view, view->url());
    }
}

void WebViewHost::stepPageZoom(int steps)
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.setTextZoomPercent(steps == 0 ? 100 : std::clamp(prefs.textZoomPercent() + steps * pageZoomStep, 50, 200));
}

QString WebViewHost::popupMarkerScript(SitePermissionState state, bool blockPopups)
{
    // The pop-up rules of the browser page, as the page's shim can tell them apart: a blocked site
    // opens nothing; with blocking off every window opens; a granted site opens addresses, and a
    // blank window on the user's action alone, as every window elsewhere.
    const char *marker = state == SitePermissionState::Block   ? "block"
                         : !blockPopups                        ? "allow"
                         : state == SitePermissionState::Grant ? "grant"
                                                               : "ask";
    return QStringLiteral("window.__cvSitePermPopups='%1';").arg(QLatin1StringView(marker));
}

QuickWebViewController *WebViewHost::controllerAskingFor(const QWebEngineDownloadRequest &request,
                                                         const WebProfile &profile) const
{
    QList<QuickWebViewController *> views;
    for (const auto &controller : m_controllers) {
        if (controller)
            views.append(controller);
    }
    return viewAskingFor(request, profile, views);
}

QuickWebViewController *WebViewHost::controllerForTab(const QString &tabId) const
{
    for (const auto &controller : m_controllers) {
        if (controller && controller->tabId() == tabId)
            return controller;
    }
    return nullptr;
}

bool WebViewHost::decideNavigation(QuickWebViewController *controller, const NavigationRequest &request)
{
    NavigationRequest r = request;
    const QString tabId = controller->tabId();
    // The app's scanner page follows a scanned e-mail address to the mail program, once.
    if (r.isMainFrame && controller->takeScannerMailLink(r.url)) {
        m_launcher.openUrl(r.url);
        return false;
    }
    // The user led to it only when their own press or key reached this view just before, or when
    // they started this tab's load from the app.
    r.userInitiated = m_gestures.hadRecentUserGesture(tabId, linkGestureWindowMs)
                      || m_gestures.hadUserInitiatedLoad(tabId, linkGestureWindowMs);
    const bool go = m_policy->decide(r, tabId);
    if (go && r.isMainFrame && r.navigationType == int(QWebEngineNavigationRequest::RedirectNavigation))
        m_gestures.noteRedirect(tabId, r.url);
    if (go && r.isMainFrame && isWebPage(r.url)) {
        // The stored overrides are read when the first page of a run loads, not at start-up.
        SiteSettingsService &sites = SiteSettingsService::instance();
        if (!sites.isLoaded())
            sites.load();
        // Before the request leaves, so that the new document already runs with it.
        controller->setJavaScriptEnabled(stateFor(r.url, SiteCapability::Javascript) != SitePermissionState::Block);
    }
    if (go && r.isMainFrame)
        applyForceDark(controller, r.url, false);
    return go;
}

void WebViewHost::applyPageStartPermissions(QuickWebViewController *controller, const QUrl &url)
{
    if (stateFor(url, SiteCapability::Cookies) != SitePermissionState::Block)
        return;
    // The profile refuses the site its cookies from now on; what it already stored goes.
    WebProfile *profile = controller->webProfile();
    if (!profile || !profile->cookies())
        return;
    const QString host = SiteSettingsService::normalizeHost(url.host());
    for (const QNetworkCookie &cookie : profile->cookies()->all()) {
        QString domain = cookie.domain().toLower();
        if (domain.startsWith(QLatin1Char('.')))
            domain.remove(0, 1);
        if (SiteSettingsService::normalizeHost(domain) == host || domain.endsWith(QLatin1Char('.') + host))
            profile->engineProfile()->cookieStore()->deleteCookie(cookie);
    }
}

void WebViewHost::refreshSitePermissions()
{
    QStringList autoplay;
    QSet<QString> cookies;
    for (const settings::SitePermissions &site : SiteSettingsService::instance().sites()) {
        if (site.stateFor(SiteCapability::Autoplay) == SitePermissionState::Block)
            autoplay.append(site.host);
        if (site.stateFor(SiteCapability::Cookies) == SitePermissionState::Block)
            cookies.insert(site.host);
    }
    for (WebProfile *profile : {m_profiles->ordinary(), m_profiles->offTheRecord()})
        profile->setCookieBlockedSites(cookies);
    autoplay.sort();
    if (autoplay == m_autoplayBlocked)
        return;
    m_autoplayBlocked = autoplay;
    for (const auto &view : std::as_const(m_controllers)) {
        if (view)
            installAutoplayScript(view);
    }
}

QString WebViewHost::autoplayBlockScript(const QStringList &hosts)
{
    if (hosts.isEmpty())
        return {};
    const QString list = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(hosts)).toJson(QJsonDocument::Compact));
    // The top page's site decides, also inside its frames. play() goes on only with the user's
    // activation, and the autoplay attribute is taken off media as the parser adds them.
    return QStringLiteral(
               "(function(){try{var hosts=%1;var top=location.hostname;"
               "try{var a=location.ancestorOrigins;if(a&&a.length)top=new URL(a[a.length-1]).hostname;}catch(e){}"
               "top=String(top).toLowerCase().replace(/^www\\./,'');if(hosts.indexOf(top)<0)return;"
               "var play=HTMLMediaElement.prototype.play;"
               "HTMLMediaElement.prototype.play=function(){if(navigator.userActivation&&navigator.userActivation.isActive)"
               "return play.apply(this,arguments);return Promise.reject(new DOMException('play() needs the user','NotAllowedError'));};"
               "var strip=function(el){if(el.hasAttribute('autoplay')||el.autoplay){el.autoplay=false;el.removeAttribute('autoplay');}};"
               "new MutationObserver(function(ms){ms.forEach(function(m){m.addedNodes.forEach(function(n){"
               "if(n instanceof HTMLMediaElement)strip(n);else if(n.querySelectorAll)n.querySelectorAll('video,audio').forEach(strip);"
               "});});}).observe(document,{childList:true,subtree:true});}catch(e){}})();")
        .arg(list);
}

void WebViewHost::installAutoplayScript(QuickWebViewController *controller)
{
    if (const QString old = m_autoplayScriptIds.take(controller); !old.isEmpty())
        controller->removeDocumentCreationScript(old);
    const QString script = autoplayBlockScript(m_autoplayBlocked);
    if (script.isEmpty())
        return;
    const QString id = controller->addDocumentCreationScript(script, ScriptWorld::Main, true);
    if (!id.isEmpty())
        m_autoplayScriptIds.insert(controller, id);
}

void WebViewHost::installPrivacyScript(QuickWebViewController *controller)
{
    QPointer<QuickWebViewController> view(controller);
    auto task = m_privacyScripts.buildEarlyScript();
    task.then([this, view](const QString &script) {
        if (!view)
            return;
        if (const QString old = m_privacyScriptIds.take(view.data()); !old.isEmpty())
            view->removeDocumentCreationScript(old);
        if (script.isEmpty())
            return;
        // Sub-frames too: a fingerprinting script in an embedded frame is as likely as in the page.
        const QString id = view->addDocumentCreationScript(script, ScriptWorld::Main, true);
        if (!id.isEmpty())
            m_privacyScriptIds.insert(view.data(), id);
    });
}

void WebViewHost::refreshPrivacyScripts()
{
    for (const auto &view : std::as_const(m_controllers)) {
        if (view)
            installPrivacyScript(view);
    }
}

} // namespace corvane::webview
