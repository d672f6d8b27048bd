#pragma once

#include "settings/settingsenums.h"
#include "webview/privacyscripts.h"
#include "webview/usergesturetracker.h"
#include "webview/webviewtypes.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class QWebEngineDownloadRequest;

namespace corvane::platform {
class Launcher;
class Lifecycle;
class MemoryTrim;
} // namespace corvane::platform

namespace corvane::webview {

class IWebViewController;
class NavigationPolicy;
class QuickWebViewController;
class WebProfile;
class WebProfiles;

// Makes each tab's web view once (initWebView): the profile for its privacy, the navigation policy,
// the page channels bound to the tab and the document-creation scripts every page gets. It owns the
// one gesture tracker every view reports its input to, and applies the user's site permissions
// when a page loads. Built by the composition root over the two profiles.
class WebViewHost : public QObject {
    Q_OBJECT
public:
    // How long after a press on a page a navigation of that page counts as the user's.
    static constexpr qint64 linkGestureWindowMs = 1000;

    // trim takes the memory each view's loads and its closing free; the scanner page's mail links
    // open through launcher (both outlive the host's views); leaving the front as lifecycle reports
    // stops the video site's playback.
    WebViewHost(WebProfiles *profiles, platform::MemoryTrim &trim, platform::Launcher &launcher, platform::Lifecycle &lifecycle,
                QObject *parent = nullptr);

    QuickWebViewController *createController(const QString &tabId, bool isPrivate, QObject *parent = nullptr);
    NavigationPolicy *policy() const { return m_policy; }
    WebProfiles *profiles() const { return m_profiles; }
    UserGestureTracker *gestures() { return &m_gestures; }
    // The privacy script every page of the host's views runs (over the browser preferences record).
    PrivacyScriptsService &privacyScripts() { return m_privacyScripts; }

    // The controller whose view is the given engine view item (a download's or a request's own view).
    // The live view whose page asked for an engine download of profile (see viewAskingFor).
    QuickWebViewController *controllerAskingFor(const QWebEngineDownloadRequest &request, const WebProfile &profile) const;
    QuickWebViewController *controllerForTab(const QString &tabId) const;

    // Rebuilds the privacy script in every view (after one of its switches changed); it takes effect
    // from each view's next document.
    void refreshPrivacyScripts();
    // Rebuilds what the site permissions put into pages (autoplay) and the profiles' cookie blocks.
    void refreshSitePermissions();
    // Tells every loaded page the pop-up rules as they now stand (the blocking switch, the site's
    // permission), so that its window.open answers as the rules will decide.
    void refreshPopupMarkers();

    // The page scripts every tab gets for presses on links and images, the clipboard read and the
    // site permission requests.
    static void installPageToolScripts(IWebViewController *controller);
    // Sets the page's pop-up marker from the stored pop-up permission and the blocking switch.
    static QString popupMarkerScript(settings::SitePermissionState state, bool blockPopups);

    // The page zoom, one value for every page (the text-zoom preference, which the menu and the page
    // chrome read and apply): the zoom keys and the engine's own zoom gestures over a page (Ctrl with
    // the wheel, a pinch) move it by steps of 10 % between 50 % and 200 %; no step puts it back at
    // 100 %. The engine never zooms a page by itself.
    static constexpr int pageZoomStep = 10;
    static void stepPageZoom(int steps);

    // The script that keeps media of the given sites (normalised hosts) from starting by itself.
    static QString autoplayBlockScript(const QStringList &hosts);

    // The page style of the forced dark look on a page of light colours: "native" and "balanced"
    // turn the page's colours round and its media back ("balanced" softens the contrast), "deep"
    // puts light text on black everywhere. Media are dimmed too when dimMedia.
    static QString forceDarkStyle(const QString &mode, bool dimMedia);
    // The same on a page whose own ground is dark: "native" keeps the site's dark look (media
    // still dimmed when dimMedia); the other two are as on a light page.
    static QString forceDarkStyleOnDarkGround(const QString &mode, bool dimMedia);
    // The script that puts the given style into the document as the style element of the given
    // id (or takes that element out when css is empty); it waits for the root element when the
    // document has none yet. With a darkGroundCss of its own, the page's own ground decides,
    // read again once its body has come: darkGroundCss on a dark ground, css on a light one.
    static QString pageStyleScript(const QString &elementId, const QString &css,
                                   const std::optional<QString> &darkGroundCss = std::nullopt);
    static QString forceDarkScript(const QString &css, const std::optional<QString> &darkGroundCss)
    {
        return pageStyleScript(QStringLiteral("corvane-force-dark"), css, darkGroundCss);
    }
    // The scrolling style of pages: scripted scrolls and jumps to anchors glide (unless the page
    // asks otherwise) while on, and jump while off.
    static QString scrollingStyle(bool smooth);
    // The video site's page script with the given switches: Shorts off its lists, the up-next
    // column and end cards off its watch pages, its own autoplay-next switch set to autoplayNext.
    // Pages of other sites are left alone.
    static QString videoSiteScript(bool removeShorts, bool removeRecommendations, bool autoplayNext);
    // Pauses what plays on a page of the video site (the app left the front without background play).
    static QString videoSitePauseScript();
    // The forced dark script a page at url gets from the browser preferences (one that takes the
    // style out when it gets none).
    static QString forceDarkScriptFor(const QUrl &url);

signals:
    // A page ran with the fingerprint defence (for the safety centre's block audit).
    void fingerprintDefenceApplied(const QString &host);
    // A tab's view has finished loading a web page (http or https) in its main frame, or failed
    // to: the features that serve later pages (the filter lists' fetches) start from here, behind
    // the first page's own request rather than before it.
    void webPageLoaded();

private:
    // Runs the pop-up marker of url's rules in view.
    void markPopups(QuickWebViewController *view, const QUrl &url);
    void installPrivacyScript(QuickWebViewController *controller);
    void installAutoplayScript(QuickWebViewController *controller);
    // The forced dark style of the document the view loads next at url; with live, also the
    // document it shows now.
    void applyForceDark(QuickWebViewController *controller, const QUrl &url, bool live);
    void refreshForceDark();
    void refreshEngineSettings();
    void installScrollingScript(QuickWebViewController *controller, bool live);
    void installVideoSiteScript(QuickWebViewController *controller, bool live);
    void refreshVideoSiteScripts();
    bool decideNavigation(QuickWebViewController *controller, const NavigationRequest &request);
    void applyPageStartPermissions(QuickWebViewController *controller, const QUrl &url);

    WebProfiles *m_profiles;
    platform::MemoryTrim &m_trim;
    platform::Launcher &m_launcher;
    NavigationPolicy *m_policy;
    UserGestureTracker m_gestures;
    PrivacyScriptsService m_privacyScripts;
    QList<QPointer<QuickWebViewController>> m_controllers;
    QHash<QuickWebViewController *, QString> m_privacyScriptIds;
    QHash<QuickWebViewController *, QString> m_autoplayScriptIds;
    struct ForceDarkScript {
        QString id;
        QString script;
    };
    QHash<QuickWebViewController *, ForceDarkScript> m_forceDarkScripts;
    QHash<QuickWebViewController *, QString> m_scrollingScriptIds;
    QHash<QuickWebViewController *, QString> m_videoSiteScriptIds;
    QStringList m_autoplayBlocked;
};

} // namespace corvane::webview
