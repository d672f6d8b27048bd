#pragma once

#include "platform/videoplayer.h"
#include "quickdl/quickbrowserhandoff.h"
#include "quickdl/quickdownloadchoice.h"
#include "quickdl/quickdownloaddialogs.h"
#include "quickdl/quickdownloadhistory.h"
#include "quickdl/quickdownloadnotices.h"
#include "quickdl/quickdownloadpreview.h"
#include "quickdl/quickdownloadresult.h"
#include "quickdl/quickdownloadruns.h"
#include "quickdl/quickdownloadsources.h"
#include "quickdl/quicklinkanalysis.h"
#include "quickdl/quicklinkfield.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::downloads {
class PageStreamDownloads;
class BackgroundDownloadService;
class CentralDownloadManager;
class DownloadService;
class IFailureReporter;
} // namespace corvane::downloads
namespace corvane::storage {
class StorageService;
}


namespace corvane::quickdl {

// What another screen hands the quick-download screen when it opens it.
struct QuickDownloadPage {
    QString url;
    bool startInAudioMode = false;
    bool autoStartAfterSearch = false;
};

// The quick-download screen's state, the one object its view sees. The screen's work belongs to
// its owners, each of one job, which the view and callers reach through it: the link field (field),
// the history (history), the link's analysis (analysis), the result with the user's choice of it
// (choice), the preview player (preview), the downloads (runs), the notices and banner (notices),
// the open dialog (dialogs) and the hand-off to the in-app browser (browser). What stays here is
// what ties them together: the lifecycle, the start and end of a download and the clearing of the
// screen for another link. It runs headless: what the user sees goes out as toasts, dialog state and
// requests, so the view (or a test) decides how to draw them.
class QuickDownloadPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("QuickDownloadScreens.makePage makes a screen's state")
    Q_PROPERTY(corvane::quickdl::QuickLinkField *field READ field CONSTANT)
    Q_PROPERTY(corvane::quickdl::QuickDownloadHistory *history READ history CONSTANT)
    Q_PROPERTY(corvane::quickdl::QuickLinkAnalysis *analysis READ analysis CONSTANT)
    Q_PROPERTY(corvane::quickdl::QuickDownloadChoice *choice READ choice CONSTANT)
    Q_PROPERTY(corvane::quickdl::QuickDownloadPreview *preview READ preview CONSTANT)
    Q_PROPERTY(corvane::quickdl::QuickDownloadRuns *runs READ runs CONSTANT)
    Q_PROPERTY(corvane::quickdl::QuickDownloadNotices *notices READ notices CONSTANT)
    Q_PROPERTY(corvane::quickdl::QuickDownloadDialogs *dialogs READ dialogs CONSTANT)
    Q_PROPERTY(corvane::quickdl::QuickBrowserHandoff *browser READ browser CONSTANT)
    Q_PROPERTY(QString storageLocation READ storageLocation NOTIFY storageLocationChanged)
public:
    static inline const QString historyKey = QuickDownloadHistory::key;
    static inline const QString storageKey = QStringLiteral("storage_location");

    struct Services {
        IVideoSiteSource *videoSite = nullptr;
        IExtractionBackend *backend = nullptr;
        IBrowserOpener *browser = nullptr;
        downloads::IFailureReporter *reporter = nullptr; // null: failures are only logged
        std::function<std::shared_ptr<IPageExtractor>()> makeExtractor{};
        // Switches the browser page's floating download button on; empty while no service offers it.
        std::function<void()> enableFloatingButton{};
        // The runs' shared services: the page-link downloads and the queue, which must be handed;
        // null notices: the page state's own; the saved files go into storage.
        downloads::DownloadService *transfers = nullptr;
        downloads::CentralDownloadManager *queue = nullptr;
        downloads::BackgroundDownloadService *notices = nullptr;
        platform::Given<storage::StorageService> storage;
        // Where the screen's system notices (and own notices') are shown.
        platform::Given<platform::Notifier> notifier;
        // Where the torrent dialog hands its link to the system.
        platform::Given<platform::Launcher> launcher;
        // What the link field's preview picture is fetched through.
        platform::Given<platform::HttpClient> http;
        // HLS playlists and DASH manifests are copied into an MP4 here; null: such links fail.
        downloads::PageStreamDownloads *streams = nullptr;
        // The rating prompt's counting: a run that saved something, and a screen that opened.
        std::function<void()> downloadSucceeded{};
        std::function<void()> sessionStarted{};
        // Keeps a link among the saved links (true when stored); none: nothing is stored.
        std::function<QCoro::Task<bool>(QString url, QString title)> storeLink{};
        // Makes the preview's player; none: the preview shows no player.
        std::function<std::unique_ptr<platform::VideoPlayer>(const platform::MediaSource &)> makePlayer{};
        // What the link field reads, and the history and the torrent dialog copy into.
        platform::Given<platform::Clipboard> clipboard;
        // Where the sites' sign-in cookies are kept (the link analysis and the sign-in dialogs read them).
        platform::Given<platform::SecureStore> secrets;
    };
    QuickDownloadPageState(Services services, QuickDownloadPage page, QObject *parent = nullptr);
    ~QuickDownloadPageState() override;

    QuickLinkField *field() { return &m_field; }
    QuickDownloadHistory *history() { return &m_history; }
    QuickLinkAnalysis *analysis() { return &m_analysis; }
    QuickDownloadChoice *choice() { return &m_choice; }
    QuickDownloadPreview *preview() { return &m_preview; }
    QuickDownloadRuns *runs() { return &m_runs; }
    QuickDownloadNotices *notices() { return &m_notices; }
    QuickDownloadDialogs *dialogs() { return &m_dialogs; }
    QuickBrowserHandoff *browser() { return &m_browser; }

    // What the opener handed over; read by initState.
    Q_INVOKABLE void setPage(const QString &url, bool startInAudioMode, bool autoStartAfterSearch);
    const QuickDownloadPage &page() const { return m_page; }

    // Lifecycle: the view calls initState once it is shown and dispose when it goes.
    Q_INVOKABLE void initState();
    Q_INVOKABLE void dispose();
    bool isMounted() const { return m_mounted; }

    void showToast(const QString &message, bool isSuccess = false) { emit toastRequested(message, isSuccess); }
    // The in-app banner while the screen is open: 1 to 5 seconds, a newer one replaces it.
    void showLocalDownloadOverlay(int seconds, const QString &message, const QString &heading, const QString &type);

    // The field's clear button: the link, its analysis, preview and result all go.
    Q_INVOKABLE void clearTextField();
    // A history entry becomes the field's link and is analysed (a home page goes to the browser).
    Q_INVOKABLE void useHistoryUrl(const QString &link);

    // Downloads: the start button; stops the running download, or clears the screen for a new
    // link when none runs.
    Q_INVOKABLE void startDownload() { m_runs.download(m_extractor, m_choice.isYouTube()); }
    Q_INVOKABLE void cancelDownload();
    Q_INVOKABLE void resetDownloader();

    QString storageLocation() const { return m_storageLocation; }
    std::shared_ptr<IPageExtractor> extractor() const { return m_extractor; }

signals:
    // Some owner's state changed (the sum of the owners' own signals, for callers that follow the
    // whole screen; the view binds to each owner's own).
    void changed();
    void storageLocationChanged();
    void dialogChanged();
    void bannerChanged();
    // A short message at the bottom of the screen: the success colour, or the accent for failures.
    void toastRequested(const QString &message, bool isSuccess);
    // The server maintenance sheet for a link every attempt failed on.
    void maintenanceSheetRequested(const QString &link);
    // Keyboard focus leaves the link field.
    void unfocusLinkFieldRequested();
    // The media section is scrolled into view.
    void scrollToVideoSectionRequested();
    void downloadStarted();
    // A multi-item run's summary bar: its text; the view offers the downloads screen with it.
    void multiDownloadSummary(const QString &text);
    // A finished download: the saved file (may be empty) and the completion message.
    void downloadCompleted(const QString &filePath, const QString &message);
    // The progress section is scrolled into view.
    void scrollToProgressRequested(bool force);

private:
    class AnalysisScreen;
    void connectOwners();
    void setMounted(bool mounted);
    // The preview for url, unless the screen is in audio mode.
    void setupVideoPlayer(const QString &url, int refreshAttempt = 0);
    bool busy() const { return m_runs.isDownloading() || m_runs.isPreparingDownload(); }
    // The link field empties and the result with it, for a new search or another link.
    void clearForNewLink();
    void clearForAnotherLink();

    std::unique_ptr<downloads::BackgroundDownloadService> m_ownNotices; // when none were handed
    Services m_services;
    QuickDownloadPage m_page;
    bool m_mounted = false;
    // Set once the screen ends: the owners going one by one are no change of it.
    bool m_ending = false;

    std::shared_ptr<IPageExtractor> m_extractor;
    QString m_storageLocation = QStringLiteral("Download");

    // The owners, in the order they are made: the result first, the analysis (which asks the
    // screen through its adapter) last.
    QuickDownloadResult m_result;
    QuickLinkField m_field;
    QuickBrowserHandoff m_browser;
    QuickDownloadHistory m_history;
    QuickDownloadNotices m_notices{*m_services.notifier};
    QuickDownloadDialogs m_dialogs;
    QuickDownloadPreview m_preview;
    QuickDownloadChoice m_choice;
    QuickDownloadRuns m_runs;
    std::unique_ptr<AnalysisScreen> m_analysisScreen;
    QuickLinkAnalysis m_analysis;
};

} // namespace corvane::quickdl
