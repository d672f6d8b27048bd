#pragma once

#include "webview/iwebviewcontroller.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace corvane::filtering {
class AdFilterService;
class AdRequestFilter;
} // namespace corvane::filtering

namespace corvane::browser {

class BrowserPageSignals;
class BrowserTab;
class PageExtensions;
class TabListModel;

// The browser page's share of content filtering: the page rules and the hiding style in each loaded
// page, kept in line with the filters and both switches, the reports of the page rules and of the
// hiding script, and the blocked-ad counter they feed. The browser page state owns one and shows
// it to QML and callers as its adBlocking.
class PageAdBlocking : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // The page's ad-blocking flag: either switch on.
    Q_PROPERTY(bool adBlockEnabled READ adBlockEnabled NOTIFY adBlockEnabledChanged)
public:
    // What ad blocking takes from the page it serves.
    class Page {
    public:
        virtual ~Page() = default;
        virtual bool isMounted() const = 0;
        virtual TabListModel *tabs() const = 0;
        virtual void countBlockedAd() = 0;
        virtual QFuture<bool> safeRunJS(webview::IWebViewController *controller, const QString &script, const QString &tag,
                                        webview::ScriptWorld world) = 0;
        // The runtime whose emulated entries' request rules the page holds.
        virtual PageExtensions &extensions() const = 0;
    };

    // The requests the page rules stop in one document that the blocked-ad counter takes at most:
    // a page can make its own reports, so what it claims is bounded.
    static constexpr int pageBlockReportsPerDocument = 100;

    // Over the program's ad filter and the request filter of its profiles' request hooks.
    PageAdBlocking(std::unique_ptr<Page> page, BrowserPageSignals &out, filtering::AdFilterService &filters,
                   filtering::AdRequestFilter &requests, QObject *parent = nullptr);
    ~PageAdBlocking() override;

    // The page's ad-blocking flag: either switch on.
    bool adBlockEnabled() const { return m_adBlockEnabled; }
    // Runs the page rules and the host's hiding style in the page, after each load and whenever the
    // filters or a switch change; nothing for a page not shown, a challenge page or the video site.
    // An allowlisted host (or blocking switched off) has its rules and style taken away again.
    void applyAdBlocking(webview::IWebViewController *controller);
    // Follows both ad-blocking switches: the flag, and the open tabs brought in line.
    void onAdBlockChanged();
    // A challenge page; nothing starts a tab's verification safe mode yet.
    static bool isVerificationSafeForTab(const BrowserTab *tab, const QUrl &url);
    // A tab's view is made: its page-rule reports come here.
    void connectTab(BrowserTab *tab, webview::IWebViewController *controller);
    // A closed tab: what was kept for it goes.
    void forgetTab(const QString &tabId) { m_pageBlockReports.remove(tabId); }

signals:
    void adBlockEnabledChanged();

private:
    bool mounted() const { return m_page->isMounted(); }
    TabListModel *tabs() const { return m_page->tabs(); }
    QFuture<bool> safeRunJS(webview::IWebViewController *controller, const QString &script, const QString &tag,
                            webview::ScriptWorld world = webview::ScriptWorld::Main)
    {
        return m_page->safeRunJS(controller, script, tag, world);
    }
    void handleFilterRevision();
    void handleBlockedRequest(const QUrl &pageUrl);
    void handlePageBlockReport(BrowserTab *tab, const webview::ChannelMessage &message);
    void handleCosmeticNames(BrowserTab *tab, const webview::ChannelMessage &message, const QJsonObject &body);
    void noteRefusedAddress(const QUrl &url, const QUrl &pageUrl);
    void sendRefusedAddresses();

    std::unique_ptr<Page> m_page;
    BrowserPageSignals &m_signals;
    filtering::AdFilterService &m_filters;
    filtering::AdRequestFilter &m_requests;
    bool m_adBlockEnabled = true;
    // By tab id: the key the page rules of the tab's document report with, and what was counted.
    // By tab id as well: the names its element hiding asked about, and the addresses the request
    // hook refused for it (handed to the hiding script, which takes their elements out).
    struct PageBlockReports {
        QString key;
        int counted = 0;
        int namesAsked = 0;
        QStringList refused;
        QStringList refusedToSend;
    };
    bool m_refusedSendQueued = false;
    QHash<QString, PageBlockReports> m_pageBlockReports;
};

} // namespace corvane::browser
