#pragma once

#include "downloads/hlsplaylist.h"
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
class PageStreamDownloads;
} // namespace corvane::downloads

namespace corvane::platform {
class HttpClient;
}

namespace corvane::webview {
class IWebViewController;
class RequestInterceptor;
} // namespace corvane::webview

namespace corvane::media {

// What the pill's download button does on a page.
enum class PillRoute { QuickDownloader, DirectSheet };
// The strict-download gate's answer for a download the site started.
enum class GateDecision { Allow, Block, Ask };

// The download side of one browser page: it wires the tab's web view to media detection (the
// detector script and the media channel), routes the pill's tap (the quick downloader on its sites,
// else the direct-download sheet), builds the request's cookies and headers on confirm and hands
// the download to the queue, runs HLS and DASH streams as tracked tasks, and puts the engine's own
// downloads through the strict gate into the queue. The browser page owns one; its sheets bind to it.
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
public:
    enum class SheetStatus { Closed, Detecting, Ready, NotFound, ChoosingVariant };
    Q_ENUM(SheetStatus)

    struct Services {
        downloads::CentralDownloadManager *queue = nullptr; // null: CentralDownloadManager::instance()
        downloads::PageStreamDownloads *streams = nullptr;
        downloads::PlatformDownloadService *requests = nullptr;
        // The site values the requests of page downloads carry (read for each download; null: none).
        std::function<downloads::PlatformDownloadService::SiteValues()> siteValues;
        // The quick downloader's sites (none until it exists).
        std::function<bool(const QUrl &)> isQuickDownloaderSite;
        // The strict gate's settings: the switch, and the per-host answer ("allow", "block", "").
        std::function<bool()> strictDownloadsEnabled;
        std::function<QString(const QString &host)> hostPolicy;
        std::function<void(const QString &host, const QString &policy)> setHostPolicy;
        // The names already saved, so a new download gets a free one.
        std::function<QStringList()> savedFiles;
        // Where files the engine saved itself (blob and data downloads) go.
        downloads::IFileSaver *saver = nullptr;
        // Folder for the engine's own temporary files (empty: Paths::instance().tempRoot()).
        QString tempDir;
        bool desktopMode = true;
        platform::HttpClient *http = nullptr; // null: HttpClient::instance()
    };

    explicit PageDownloadCoordinator(Services services, QObject *parent = nullptr);
    ~PageDownloadCoordinator() override;

    // Binds a tab's view: detector script, media channel, navigation resets. One view at a time.
    void attach(webview::IWebViewController *controller);
    MediaDetectionService *detection() const { return m_detection; }
    MediaPillController *pill() const { return m_pill; }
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
    QString strictHost() const { return m_strictHost; }
    QString strictFileName() const { return m_strictName; }

    // The pill's download action.
    Q_INVOKABLE void onFloatingButtonPressed();
    Q_INVOKABLE void confirmDirectDownload();
    Q_INVOKABLE void chooseVariant(int index);
    Q_INVOKABLE void closeSheet();
    Q_INVOKABLE void reinjectMediaDetection();
    // Queues an image of the page (a long press, a context menu) with the page's cookies.
    Q_INVOKABLE void directDownloadImage(const QString &address, const QString &title);
    // The strict dialog's answer for the download waiting on it.
    Q_INVOKABLE void answerStrictPrompt(bool allow, bool remember);

    // A download the engine was asked for (a link, a navigation, a blob): cancelled there and
    // queued here with the page's cookies, after the strict gate.
    void handleEngineDownload(QWebEngineDownloadRequest *request);
    // A download the site started, by address: the strict gate, then the queue.
    void requestSiteDownload(const QUrl &url, const QString &suggestedName, bool userGesture);

    // Once per profile, by the composition root: media requests the interceptor sees go to the
    // page they belong to (by the request's top-level address), and the engine's own downloads go
    // to the page target() names (the active one).
    static void watchRequests(webview::RequestInterceptor *interceptor);
    static void routeProfileDownloads(QQuickWebEngineProfile *profile,
                                      std::function<PageDownloadCoordinator *()> target);

    // The queue tasks this page started, newest last (for tests and the downloads pop-over).
    QStringList startedTaskIds() const { return m_startedTasks; }

signals:
    void sheetChanged();
    void strictPromptChanged();
    void strictPromptRequested(const QString &host, const QString &fileName);
    void quickDownloaderRequested(const QUrl &url);
    void noticeRequested(const QString &text);
    void taskStarted(const QString &taskId);

private:
    QCoro::Task<void> runDirectDownload(MediaInfo media, QString name);
    QCoro::Task<void> openVariants(MediaInfo media, QString name);
    QCoro::Task<void> runStreamDownload(QUrl url, QString name, std::optional<int> variant);
    QCoro::Task<downloads::OrderedHeaders> headersFor(QUrl url);
    QCoro::Task<void> runImageDownload(QUrl url, QString title);
    QCoro::Task<void> runSiteDownload(QUrl url, QString name);
    void queueDownload(const QUrl &url, const QString &name, const QString &type,
                       const std::optional<downloads::OrderedHeaders> &headers);
    void setSheet(SheetStatus status);
    QString uniqueName(const QString &name) const;
    downloads::CentralDownloadManager &queue() const;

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
    QString m_scriptId;
    QString m_strictHost;
    QString m_strictName;
    QUrl m_strictUrl;
    QStringList m_startedTasks;
    quint64 m_generation = 0;
};

} // namespace corvane::media
