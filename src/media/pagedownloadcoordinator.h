#pragma once

#include "downloads/hlsplaylist.h"
#include "downloads/pagestreamdownloads.h"
#include "downloads/platformdownloadservice.h"
#include "media/mediadetectionservice.h"
#include "media/mediapill.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QQuickWebEngineProfile;
class QWebEngineDownloadRequest;

namespace corvane::downloads {
class CentralDownloadManager;
class IFileSaver;
} // namespace corvane::downloads

namespace corvane::platform {
class HttpClient;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::webview {
class IWebViewController;
class RequestInterceptor;
} // namespace corvane::webview

namespace corvane::media {

class PageDownloadRecordList;

// What the pill's download button does on a page.
enum class PillRoute { QuickDownloader,
                       DirectSheet };
// The strict-download gate's answer for a download the site started.
enum class GateDecision { Allow,
                          Block,
                          Ask };

// The download side of one browser page: it wires the active tab's web view to media detection
// (the detector script and the media channel), routes the pill's tap (the quick downloader on its
// sites, else the direct-download sheet), builds the request's cookies and headers on confirm and
// hands the download to the queue, runs HLS and DASH streams as tracked tasks, and puts the
// engine's own downloads of any of the page's tabs through the strict gate: each is judged by the
// tab that asked (its gesture, its site's answer, its privacy), and a question waits its turn. The
// browser page owns one; its sheets bind to it.
class PageDownloadCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the browser page")
    Q_PROPERTY(corvane::media::MediaPillController *pill READ pill CONSTANT)
    Q_PROPERTY(SheetStatus sheetStatus READ sheetStatus NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetFileName READ sheetFileName NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetMediaType READ sheetMediaType NOTIFY sheetChanged)
    Q_PROPERTY(QString sheetText READ sheetText NOTIFY sheetChanged)
    Q_PROPERTY(QStringList variantLabels READ variantLabels NOTIFY sheetChanged)
    Q_PROPERTY(QString strictHost READ strictHost NOTIFY strictPromptChanged)
    Q_PROPERTY(QString strictFileName READ strictFileName NOTIFY strictPromptChanged)
    Q_PROPERTY(int strictWaiting READ strictWaiting NOTIFY strictPromptChanged)
    Q_PROPERTY(bool strictPromptShown READ strictPromptShown NOTIFY strictPromptChanged)
public:
    enum class SheetStatus { Closed,
                             Detecting,
                             Ready,
                             NotFound,
                             ChoosingVariant };
    Q_ENUM(SheetStatus)

    struct Services {
        downloads::CentralDownloadManager &queue; // where the page's downloads go
        platform::HttpClient &http;               // what the page's own fetches (a picture saved) go through
        downloads::PageStreamDownloads *streams = nullptr;
        downloads::PlatformDownloadService *requests = nullptr;
        // The site values the requests of page downloads carry (read for each download; null: none).
        std::function<downloads::PlatformDownloadService::SiteValues()> siteValues{};
        // The quick downloader's sites (none until it exists), and its screen for such a page's link.
        std::function<bool(const QUrl &)> isQuickDownloaderSite{};
        std::function<void(const QUrl &)> openQuickDownloader{};
        // The quick downloader's floating-button switch, applied now and on each change while context lives (none: the settings key).
        std::function<void(QObject *context, std::function<void(bool)> apply)> followFloatingButton{};
        // The strict gate's settings: the switch, and the per-host answer ("allow", "block", "").
        // Whether the user's own press or key reached a tab's view just now (the web view host's
        // gesture tracker; none: never).
        std::function<bool(const QString &tabId)> recentUserGesture{};
        // Whether url is the address the user just typed into the tab's address bar (or where its
        // load was redirected), which asks for the file as plainly as a press on its link; a yes is
        // used up (none: never).
        std::function<bool(const QString &tabId, const QUrl &url)> typedDownload{};
        std::function<bool()> strictDownloadsEnabled{};
        std::function<QString(const QString &host)> hostPolicy{};
        std::function<void(const QString &host, const QString &policy)> setHostPolicy{};
        // The names already saved, so a new download gets a free one.
        std::function<QStringList()> savedFiles{};
        // Where files the engine saved itself (blob and data downloads) go.
        downloads::IFileSaver *saver = nullptr;
        // Such a file reached the product folders, under this name (none: nobody is told).
        std::function<void(const QString &fileName)> pageFileSaved{};
        // Folder for the engine's own files until they are allowed (empty: the private temp root).
        QString tempDir{};
        bool desktopMode = true;
        // The settings the pill follows (its floating-button switch); none: always shown.
        platform::PrefsStore *settings = nullptr;
        PageDownloadRecordList *records = nullptr; // the window's records of its pages' downloads (null: none kept)
    };

    // Questions that may wait behind the one shown; more are refused with a notice.
    static constexpr int maxWaitingQuestions = 8;

    // The tab a download belongs to, taken when it was asked for.
    struct Source {
        QPointer<webview::IWebViewController> view;
        QString tabId;
        QUrl pageUrl;
        bool isPrivate = false;
    };
    static Source sourceOf(webview::IWebViewController *view);

    explicit PageDownloadCoordinator(Services services, QObject *parent = nullptr);
    ~PageDownloadCoordinator() override;

    // Binds a tab's view: detector script, media channel, navigation resets. One view at a time.
    void attach(webview::IWebViewController *controller);
    MediaDetectionService *detection() const { return m_detection; }
    MediaPillController *pill() const { return m_pill; }
    PageDownloadRecordList *records() const { return m_services.records; }
    // The page's links on which the quick downloader failed; they take the direct road.
    void setFailedLinks(const QSet<QUrl> &links) { m_failedLinks = links; }

    static QString detectorScript();
    static PillRoute routeFor(const QUrl &pageUrl, bool quickDownloaderSite, const QSet<QUrl> &failedLinks);
    static GateDecision strictGate(bool strictEnabled, const QString &hostPolicy, bool recentUserGesture);
    // The extension of an image download: by the HEAD answer's type, else the address's ending, else ".jpg".
    static QString imageExtensionFor(const QString &contentType, const QUrl &url);
    // A file name for the media at url: its last path segment, else "video"/"audio" by kind.
    static QString proposedName(const QUrl &url, MediaKind kind);

    SheetStatus sheetStatus() const { return m_sheetStatus; }
    QString sheetFileName() const { return m_sheetName; }
    QString sheetMediaType() const { return m_sheetType; }
    QString sheetText() const;
    QStringList variantLabels() const;
    QString strictHost() const;
    QString strictFileName() const;
    bool strictPromptShown() const { return !m_strict.isEmpty(); }
    // Questions behind the one shown.
    int strictWaiting() const { return std::max(0, int(m_strict.size()) - 1); }

    // The pill's download action.
    Q_INVOKABLE void onFloatingButtonPressed();
    Q_INVOKABLE void confirmDirectDownload();
    Q_INVOKABLE void chooseVariant(int index);
    Q_INVOKABLE void closeSheet();
    Q_INVOKABLE void reinjectMediaDetection();
    // Queues an image of the page (a long press, a context menu) with the page's cookies.
    Q_INVOKABLE void directDownloadImage(const QString &address, const QString &title);
    // The strict dialog's answer for the download it names (the first waiting); "remember" also
    // answers the others waiting from the same site.
    Q_INVOKABLE void answerStrictPrompt(bool allow, bool remember);

    // A download the engine was asked for in the source's view (a link, a navigation, a blob). An
    // http(s) one is cancelled there and queued here with the tab's cookies, after the strict gate;
    // a blob or data one exists only in the page, so the engine writes it into the private temp
    // root, where it stays until the gate lets it into the product folders or deletes it.
    void handleEngineDownload(QWebEngineDownloadRequest *request, const Source &source);
    // A download the site started, by address: the strict gate, then the queue.
    void requestSiteDownload(const QUrl &url, const QString &suggestedName, const Source &source);

    // Once per profile, by the composition root: media requests the interceptor sees go to the
    // page they belong to (by the request's top-level address), and the engine's own downloads go
    // to the page whose tab asked for them, which owner() finds for the request (none when that tab
    // has closed: the download is refused).
    struct Owner {
        PageDownloadCoordinator *coordinator = nullptr;
        webview::IWebViewController *view = nullptr;
    };
    static void watchRequests(webview::RequestInterceptor *interceptor);
    static void routeProfileDownloads(QQuickWebEngineProfile *profile, std::function<Owner(QWebEngineDownloadRequest *request)> owner);

    // The queue tasks this page started, newest last (for tests and the downloads pop-over).
    QStringList startedTaskIds() const { return m_startedTasks; }

    downloads::CentralDownloadManager &queue() const; // where the page's downloads go
signals:
    void sheetChanged();
    void strictPromptChanged();
    void strictPromptRequested(const QString &host, const QString &fileName);
    void quickDownloaderRequested(const QUrl &url);
    void noticeRequested(const QString &text);
    void taskStarted(const QString &taskId, bool isPrivate);

private:
    // A download waiting for the strict dialog: the site's own address, or the engine's file of a
    // blob or data address (held in the temp root until the answer).
    struct StrictRequest {
        QString host;
        QString name;
        QUrl url;
        Source source;
        QPointer<QObject> file;
    };
    QCoro::Task<void> runDirectDownload(MediaInfo media, QString name, Source source);
    QCoro::Task<void> openVariants(MediaInfo media, QString name);
    QCoro::Task<void> runStreamDownload(QUrl url, QString name, std::optional<int> variant, Source source,
                                        downloads::StreamPlaylistsPtr playlists);
    // The cookies of the tab's profile for each address of a stream.
    static downloads::StreamCookies streamCookies(const Source &source);
    QCoro::Task<downloads::OrderedHeaders> headersFor(QUrl url, Source source);
    QCoro::Task<void> runImageDownload(QUrl url, QString title, Source source);
    QCoro::Task<void> runSiteDownload(QUrl url, QString name, Source source);
    void queueDownload(const QUrl &url, const QString &name, const QString &type,
                       const std::optional<downloads::OrderedHeaders> &headers, const Source &source);
    // Who asked, for the queue's de-duplication: the origin of the source's page.
    static QString requesterOf(const Source &source);
    GateDecision gateFor(const QString &host, const QUrl &url, const Source &source) const;
    void ask(const StrictRequest &request);
    void settle(const StrictRequest &request, bool allow);
    void setSheet(SheetStatus status);
    QString uniqueName(const QString &name) const;

    Services m_services;
    QPointer<webview::IWebViewController> m_controller;
    MediaDetectionService *m_detection;
    MediaPillController *m_pill;
    QSet<QUrl> m_failedLinks;
    SheetStatus m_sheetStatus = SheetStatus::Closed;
    QString m_sheetName;
    QString m_sheetType;
    std::optional<MediaInfo> m_sheetMedia;
    QList<downloads::HlsPlaylist::Variant> m_variants; // best first
    downloads::StreamPlaylistsPtr m_sheetPlaylists;    // what the quality sheet fetched, for the download
    QString m_scriptId;
    QList<StrictRequest> m_strict; // the first is the one asked about
    QStringList m_startedTasks;
    quint64 m_generation = 0;
};

} // namespace corvane::media
