#pragma once

#include "settings/settingsenums.h"
#include "webview/iwebviewcontroller.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QPromise>
#include <QQmlEngine>
#include <QSet>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace corvane::platform {
class Clipboard;
}

namespace corvane::browser {

class BrowserPageSignals;
class BrowserTab;
class TabListModel;

// Where an edge swipe began, and on which tab: it acts on that tab alone, and only while the tab is
// still the active one (a tab switched, closed or split away meanwhile takes no step it was not shown).
struct SwipeStart {
    QPointF position;
    QPointer<BrowserTab> tab;
};

// The browser page's tools behind its channels: the edge swipe, presses on links and images and
// their sheets, the clipboard read, the image-search upload, the site permission requests and
// dialogs, the cookie purge of blocked sites and the site information sheet. The browser page
// state owns one and shows it to QML and callers as its pageTools; the tools emit the page's
// signals themselves (the swipe's on their own) and reach the page operations they need through Page.
class PageTools : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double swipeProgress READ swipeProgress NOTIFY swipeChanged)
    Q_PROPERTY(bool swipeFromLeading READ swipeFromLeading NOTIFY swipeChanged)
public:
    // What the tools take from the page they serve.
    class Page {
    public:
        virtual ~Page() = default;
        virtual bool isMounted() const = 0;
        virtual TabListModel *tabs() const = 0;
        virtual int currentIndex() const = 0;
        virtual BrowserTab *activeTab() const = 0;
        virtual bool hadRecentUserGesture(const QString &tabId) const = 0;
        virtual QFuture<bool> safeRunJS(webview::IWebViewController *controller, const QString &script, const QString &tag) = 0;
        // The picture the page was opened to search with (empty: none).
        virtual QString imageSearchUploadPath() const = 0;
        // The browsing history's rows.
        virtual QJsonArray history() const = 0;
    };

    // Its sheets, dialogs and messages go out on the page's signals; clipboard takes its copies.
    PageTools(std::unique_ptr<Page> page, BrowserPageSignals &out, platform::Clipboard &clipboard, QObject *parent = nullptr);
    ~PageTools() override;

    // A tab's view is made: its channels of presses, clipboard and permissions are served here.
    void connectPageTools(BrowserTab *tab, webview::IWebViewController *controller);
    // The page goes: open permission dialogs answer no.
    void dispose();

    // Edge swipes on the web area: from the leading edge back, from the other edge forward, with the
    // progress the indicator shows. Positions are the pane's own, x read from its leading edge.
    static constexpr double swipeEdgeZone = 40;
    static constexpr double swipeDistance = 64;
    double swipeProgress() const { return m_swipeProgress; }
    bool swipeFromLeading() const { return m_swipeFromLeading; }
    Q_INVOKABLE void onWebAreaPointerDown(const QPointF &position, double paneWidth);
    Q_INVOKABLE void onWebAreaPointerMove(const QPointF &position);
    Q_INVOKABLE void onWebAreaPointerUp(const QPointF &position);
    Q_INVOKABLE void onWebAreaPointerCancel();

    // Presses on links and images (their sheets), clipboard reads, site permission requests: every tab's.
    static constexpr qint64 imageSheetGapMs = 800;
    static constexpr qsizetype sheetShortLength = 60;
    void handleLinkLongPress(BrowserTab *tab, const QString &payload);
    void handleImageLongPress(BrowserTab *tab, const QString &payload);
    void handleClipboardRequest(BrowserTab *tab);
    Q_INVOKABLE void showLinkLongPressSheet(corvane::browser::BrowserTab *tab, const QString &url, const QString &text);
    Q_INVOKABLE void showImageLongPressSheet(corvane::browser::BrowserTab *tab, const QString &url, const QString &title);
    qint64 lastImageSheetMs() const { return m_lastImageSheetMs; }
    // A sheet's display form: past 60 characters, the first 57 and an ellipsis.
    Q_INVOKABLE static QString shortenForSheet(const QString &text);
    // The answer to a clipboard read: the text for a single-quoted script string.
    static QString clipboardReplyScript(const QString &text);
    // The image search page for an image address (its host a service setting, "image_search").
    Q_INVOKABLE static QString imageSearchUrl(const QString &imageUrl);
    // Whether url is a page of that image-search service.
    static bool isImageSearchPage(const QUrl &url);
    // Hands a file to the first file input of an image-search page, as a pick in its chooser
    // would (the page's change handlers run); "none" when the page has no file input.
    static QString imageSearchUploadScript(const QString &fileName, const QString &mimeType, const QByteArray &bytes);
    // The largest picture handed over by script.
    static constexpr qint64 imageSearchUploadCap = 20 * 1024 * 1024;
    // A page opened with an image-search upload path: each finished page of the service gets the
    // file in its upload control once, and its next file chooser is answered with that file.
    void pressImageSearchUpload(BrowserTab *tab, webview::IWebViewController *controller, const QUrl &url);
    // Puts text on the clipboard and shows the message of the key for 2 s.
    Q_INVOKABLE void copyText(const QString &text, const QString &messageKey);

    // One request of the page's permission shim; completes once the reply has gone into the page.
    QFuture<void> handleSitePermRequest(webview::IWebViewController *controller, const QString &message);
    // True only when the user chose Allow in the dialog.
    QFuture<bool> showPerSitePermissionDialog(const QString &host, const QList<settings::SiteCapability> &capabilities);
    Q_INVOKABLE void answerSitePermissionDialog(int id, bool allowed);
    int openPermissionDialogs() const { return int(m_permissionDialogs.size()); }
    static QString sitePermReplyScript(const QJsonValue &reqId, bool allowed);
    // The reply for a request that is neither allowed nor refused ("default").
    static QString sitePermUndecidedReplyScript(const QJsonValue &reqId);
    // Deletes every cookie of the page's host from the view's profile (after each finished load of
    // a site whose cookies are blocked); the number deleted.
    int purgeCookiesForHost(webview::IWebViewController *controller, const QUrl &url);
    // The site information sheet of the current tab: the connection, the last visit (from the
    // history) and the page's description, gathered and handed to the view (siteInfoSheetRequested);
    // nothing for an empty tab or about:blank.
    Q_INVOKABLE void showSiteInfoSheet();
    // The script that reads the page's description (first of four meta tags, cut to 217 characters
    // and an ellipsis past 220) and answers it JSON-encoded.
    static QString siteInfoProbeScript();
    // The description from the probe's answer (the JSON of the script's value); empty when unusable.
    static QString aboutTextFromProbe(const webview::ScriptResult &result);
    // The newest readable visit of the host (or of exactly this address) in the history list.
    static std::optional<QDateTime> lastVisitIn(const QJsonArray &history, const QString &host, const QString &url);
    // The history row's title for a last visit (an invalid one: not in the history).
    Q_INVOKABLE static QString formatLastVisited(const QDateTime &visit, const QDateTime &now);
    // Asks the view for the clear-cookies confirmation for the display host.
    Q_INVOKABLE void confirmClearSiteCookies(const QString &displayHost);
    // The confirmation's action: every cookie of the current tab's profile, then the message and a
    // reload of the current tab.
    Q_INVOKABLE void clearSiteCookies();
    // The engine's own request for a device or feature, answered from the same stored decision.
    void handleEngineFeature(BrowserTab *tab, const QUrl &origin, webview::EngineFeature feature);

signals:
    void swipeChanged();

private:
    bool mounted() const { return m_page->isMounted(); }
    TabListModel *tabs() const { return m_page->tabs(); }
    int currentIndex() const { return m_page->currentIndex(); }
    BrowserTab *activeTab() const { return m_page->activeTab(); }
    bool hadRecentUserGesture(const QString &tabId) const { return m_page->hadRecentUserGesture(tabId); }
    QFuture<bool> safeRunJS(webview::IWebViewController *controller, const QString &script, const QString &tag)
    {
        return m_page->safeRunJS(controller, script, tag);
    }
    QFuture<bool> decideSitePermission(BrowserTab *tab, const QString &host,
                                       const QList<settings::SiteCapability> &capabilities);
    void setSwipeProgress(double progress);

    std::unique_ptr<Page> m_page;
    BrowserPageSignals &m_signals;
    platform::Clipboard &m_clipboard;
    QSet<QString> m_uploadPressedPages; // tab id and page address of each image-search page pressed
    qint64 m_lastImageSheetMs = 0;
    std::optional<SwipeStart> m_swipe;
    bool m_swipeFromLeading = true;
    double m_swipeProgress = 0;
    int m_nextPermissionDialog = 1;
    QHash<int, std::shared_ptr<QPromise<bool>>> m_permissionDialogs;
    QSet<QString> m_privateGrants;
};

} // namespace corvane::browser
