#pragma once

#include "platform/clock.h"
#include "platform/videoplayer.h"
#include "quickdl/quickdownloaddialogs.h"
#include "quickdl/quickdownloadhistory.h"
#include "quickdl/quickdownloadnames.h"
#include "quickdl/quickdownloadnotices.h"
#include "quickdl/quickdownloadpreview.h"
#include "quickdl/quickdownloadqualities.h"
#include "quickdl/quickdownloadresult.h"
#include "quickdl/quickdownloadruns.h"
#include "quickdl/quickdownloadsources.h"
#include "quickdl/quicklinkanalysis.h"
#include "quickdl/quicklinkfield.h"
#include "quickdl/quicklinkpreview.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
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

// The quick-download screen's state, the one object its view sees: the lifecycle, the choice of
// mode, quality and items, and the hand-off to the in-app browser, over owners of one job each that
// it holds and forwards to: the link field (QuickLinkField), the history (QuickDownloadHistory), the
// link's analysis (QuickLinkAnalysis), the preview player (QuickDownloadPreview), the downloads
// (QuickDownloadRuns), the notices and banner (QuickDownloadNotices) and the open dialog
// (QuickDownloadDialogs). It runs headless: what the user sees goes out as toasts, dialog state and
// requests, so the view (or a test) decides how to draw them.
class QuickDownloadPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString linkText READ linkText WRITE setLinkText NOTIFY changed)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY changed)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY changed)
    Q_PROPERTY(bool isPreparingDownload READ isPreparingDownload NOTIFY changed)
    Q_PROPERTY(QVariantMap videoInfo READ videoInfo NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString resolvedUrl READ resolvedUrl NOTIFY changed)
    Q_PROPERTY(QVariantList qualityOptions READ qualityOptions NOTIFY changed)
    Q_PROPERTY(QString selectedQuality READ selectedQuality NOTIFY changed)
    Q_PROPERTY(bool needsQualityChoice READ needsQualityChoice NOTIFY changed)
    Q_PROPERTY(bool qualityChosen READ qualityChosen NOTIFY changed)
    Q_PROPERTY(QVariantList mediaItems READ mediaItems NOTIFY changed)
    Q_PROPERTY(QVariantList selectedItems READ selectedItemList NOTIFY changed)
    Q_PROPERTY(bool isMultiItem READ isMultiItem NOTIFY changed)
    Q_PROPERTY(bool isPlaylist READ isPlaylist NOTIFY changed)
    Q_PROPERTY(bool isAudioMode READ isAudioMode NOTIFY changed)
    Q_PROPERTY(bool isValidUrl READ isValidUrl NOTIFY changed)
    Q_PROPERTY(bool isYouTube READ isYouTube NOTIFY changed)
    Q_PROPERTY(QStringList historyUrls READ historyUrls NOTIFY changed)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(int currentItem READ currentItem NOTIFY changed)
    Q_PROPERTY(int totalItems READ totalItems NOTIFY changed)
    Q_PROPERTY(QString storageLocation READ storageLocation NOTIFY changed)
    Q_PROPERTY(QString downloadButtonLabel READ downloadButtonLabel NOTIFY changed)
    Q_PROPERTY(corvane::quickdl::QuickDownloadPageState::Dialog dialog READ dialog NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogBody READ dialogBody NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogPlatform READ dialogPlatform NOTIFY dialogChanged)
    // The open dialog's buttons in order: maps of action, text and primary.
    Q_PROPERTY(QVariantList dialogButtons READ dialogButtons NOTIFY dialogChanged)
    // The in-app banner while one is shown.
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerMessage READ bannerMessage NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerHeading READ bannerHeading NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerType READ bannerType NOTIFY bannerChanged)
    Q_PROPERTY(bool historyExpanded READ historyExpanded WRITE setHistoryExpanded NOTIFY changed)
    // The history entries the section shows: the newest ten.
    Q_PROPERTY(QStringList shownHistory READ shownHistory NOTIFY changed)
    Q_PROPERTY(QString previewUrl READ previewUrl NOTIFY changed)
    Q_PROPERTY(QVariantMap linkPreview READ linkPreview NOTIFY changed)
    Q_PROPERTY(bool hasLinkPreview READ hasLinkPreview NOTIFY changed)
    Q_PROPERTY(corvane::platform::VideoPlayer *previewController READ previewController NOTIFY changed)
    // The paste button shakes while this holds.
    Q_PROPERTY(bool shaking READ shaking NOTIFY changed)
public:
    enum class Dialog { None, SignInRequired, SessionExpired, UnsupportedSignIn, DownloadFailed, Torrent };
    Q_ENUM(Dialog)

    static constexpr quint32 kSuccessColour = 0xFF34C759;
    static constexpr int kHistoryCap = QuickDownloadHistory::kCap;
    static inline const QString historyKey = QuickDownloadHistory::key;
    static inline const QString storageKey = QStringLiteral("storage_location");

    struct Services {
        IVideoSiteSource *videoSite = nullptr;
        IExtractionBackend *backend = nullptr;
        IBrowserOpener *browser = nullptr;
        downloads::IFailureReporter *reporter = nullptr; // null: failures are only logged
        std::function<std::shared_ptr<IPageExtractor>()> makeExtractor;
        // Switches the browser page's floating download button on; empty while no service offers it.
        std::function<void()> enableFloatingButton;
        // The runs' shared services; null: the process-wide instances.
        downloads::DownloadService *transfers = nullptr;
        downloads::CentralDownloadManager *queue = nullptr;
        downloads::BackgroundDownloadService *notices = nullptr;
        storage::StorageService *storage = nullptr;
        // HLS playlists and DASH manifests are copied into an MP4 here; null: such links fail.
        downloads::PageStreamDownloads *streams = nullptr;
        // The rating prompt's counting: a run that saved something, and a screen that opened.
        std::function<void()> downloadSucceeded;
        std::function<void()> sessionStarted;
        // Keeps a link among the saved links (true when stored); none: nothing is stored.
        std::function<QCoro::Task<bool>(QString url, QString title)> storeLink;
        // Makes the preview's player; none: the registered video back-end.
        std::function<std::unique_ptr<platform::VideoPlayer>(const platform::MediaSource &)> makePlayer;
    };
    // What screens made by QML get.
    static void setDefaultServices(Services services);
    static const Services &defaultServices();

    explicit QuickDownloadPageState(QObject *parent = nullptr);
    QuickDownloadPageState(Services services, QuickDownloadPage page, QObject *parent = nullptr);
    ~QuickDownloadPageState() override;

    // What the opener handed over; read by initState.
    Q_INVOKABLE void setPage(const QString &url, bool startInAudioMode, bool autoStartAfterSearch);
    const QuickDownloadPage &page() const { return m_page; }

    // Lifecycle: the view calls initState once it is shown and dispose when it goes.
    Q_INVOKABLE void initState();
    Q_INVOKABLE void dispose();
    bool isMounted() const { return m_mounted; }

    // The analysis of the link field.
    Q_INVOKABLE void search() { processVideoUrl(); }
    QCoro::Task<void> processVideoUrl() { return m_analysis.process(); }
    QCoro::Task<void> saveHistory(QString link);
    void initializeYoutubeService() { m_analysis.initializeVideoSite(); }
    const QuickLinkAnalysis &analysis() const { return m_analysis; }

    // Sign-in and failure dialogs.
    QCoro::Task<void> handleLoginRequired(QString source, QString platform)
    {
        return m_dialogs.handleLoginRequired(std::move(source), std::move(platform));
    }
    QCoro::Task<void> openSignInBrowser(QString source, QString key)
    {
        return m_dialogs.openSignInBrowser(std::move(source), std::move(key));
    }
    void showDownloadFailedDialog(const QString &source) { m_dialogs.showDownloadFailed(source); }
    void showTorrentHandoffDialog(const QString &link) { m_dialogs.showTorrentHandoff(link); }
    // The dialog's buttons.
    QVariantList dialogButtons() const { return m_dialogs.buttons(); }
    // One of the actions dialogButtons names.
    Q_INVOKABLE void dialogAction(const QString &action) { m_dialogs.action(action); }
    Q_INVOKABLE void dismissDialog() { m_dialogs.close(); }
    Q_INVOKABLE void dialogSignIn() { m_dialogs.signIn(); }
    Q_INVOKABLE void dialogOpenInBrowser() { m_dialogs.openInBrowser(); }
    Q_INVOKABLE void dialogTryAnotherLink() { m_dialogs.tryAnotherLink(); }
    Q_INVOKABLE void dialogCopyTorrentLink() { m_dialogs.copyTorrentLink(); }
    Q_INVOKABLE void dialogOpenTorrentApp() { m_dialogs.openTorrentApp(); }

    // Browser hand-off.
    QCoro::Task<void> openInBrowser(std::optional<QString> rawInput = std::nullopt);
    Q_INVOKABLE void openLinkInBrowser() { openInBrowser(); }
    void autoEnableFloatingButtonForBrowserHandoff();
    void showToast(const QString &message, bool isSuccess = false) { emit toastRequested(message, isSuccess); }

    // The screen's frame: the preview's aspect ratio within 9:16 … 16:9 (16:9 when unknown), and
    // the height of a 16:9 picture of the width, kept within 220 … 360.
    Q_INVOKABLE static double clampAR(double ratio) { return QuickDownloadPreview::clampAR(ratio); }
    Q_INVOKABLE static double previewFrameHeight(double width) { return QuickDownloadPreview::previewFrameHeight(width); }

    // The preview player.
    void setupVideoPlayer(const QString &url, int refreshAttempt = 0);
    Q_INVOKABLE void togglePlayPause() { m_preview.togglePlayPause(); }
    platform::VideoPlayer *previewController() const { return m_preview.player(); }

    // The link field: its edits, the clipboard, the paste button, the clear button.
    Q_INVOKABLE void editLink(const QString &text) { m_field.edit(text); }
    Q_INVOKABLE void submitLink() { m_field.submit(); }
    Q_INVOKABLE void analyse() { m_field.analyse(); }
    Q_INVOKABLE void checkClipboard() { m_field.checkClipboard(); }
    Q_INVOKABLE void pasteFromClipboard() { m_field.paste(); }
    Q_INVOKABLE void clearTextField();
    void autoSearchIfValid(const QString &link) { m_field.autoSearchIfValid(link); }
    bool autoSearchPending() const { return m_field.autoSearchPending(); }
    bool shaking() const { return m_field.shaking(); }

    // The link preview, made from the link text alone.
    void loadLinkPreview(const QString &link) { m_field.loadLinkPreview(link); }
    QString previewUrl() const { return m_field.previewUrl(); }
    QVariantMap linkPreview() const { return m_field.linkPreview(); }
    bool hasLinkPreview() const { return m_field.hasLinkPreview(); }
    // A platform's glyph (a navigation Glyph: text and font family) and its colour.
    Q_INVOKABLE static QVariant platformIcon(const QString &name) { return QuickLinkPreview::platformIcon(name); }
    Q_INVOKABLE static QString platformColor(const QString &name) { return QuickLinkPreview::platformColor(name); }
    Q_INVOKABLE static QString platformKey(const QString &url);

    // The history section.
    bool historyExpanded() const { return m_history.expanded(); }
    void setHistoryExpanded(bool expanded) { m_history.setExpanded(expanded); }
    QStringList shownHistory() const { return m_history.shown(); }
    Q_INVOKABLE void useHistoryUrl(const QString &link);
    Q_INVOKABLE void copyUrlToClipboard(const QString &link) { m_history.copy(link); }
    Q_INVOKABLE void storeHistoryLink(const QString &link) { storeHistoryLinkTask(link); }
    QCoro::Task<void> storeHistoryLinkTask(QString link) { return m_history.store(std::move(link)); }
    Q_INVOKABLE void clearHistory() { m_history.clear(); }

    // The media carousel: a tile tap (none on an image in audio mode), and select or deselect all.
    Q_INVOKABLE void toggleItem(int index);
    Q_INVOKABLE void selectAllItems(bool select);

    // The maintenance sheet's browser button: the link it was opened for, else the field's text.
    Q_INVOKABLE void openMaintenanceLink(const QString &link);

    // Qualities.
    Q_INVOKABLE static QString formatQualityLabel(const QVariant &value) { return QuickDownloadQualities::formatQualityLabel(value); }
    void setupYouTubeQualityFormats(const QString &url);
    Q_INVOKABLE void selectQuality(const QVariantMap &format);
    void selectYoutubeQuality(const QVariantMap &format);
    void selectExtractedQuality(const QVariantMap &format);
    void applyQualitySelection(const QVariantMap &format);
    void maybeAutoStartDownloadAfterSearch();
    Q_INVOKABLE void selectAudioMode();
    Q_INVOKABLE void selectVideoMode();
    void refreshQualityDisplay();
    QString downloadButtonLabel() const { return QuickDownloadQualities::downloadButtonLabel(m_result); }

    // System notices of downloads and the banner.
    QuickDownloadNotices &notices() { return m_notices; }
    // The in-app banner: 1 to 5 seconds, a newer one replaces it.
    void showLocalDownloadOverlay(int seconds, const QString &message, const QString &heading, const QString &type);
    Q_INVOKABLE void removeNotificationOverlay() { m_notices.removeBanner(); }
    bool bannerVisible() const { return m_notices.bannerVisible(); }
    QString bannerMessage() const { return m_notices.bannerMessage(); }
    QString bannerHeading() const { return m_notices.bannerHeading(); }
    QString bannerType() const { return m_notices.bannerType(); }

    // Downloads.
    Q_INVOKABLE void startDownload();
    QuickDownloadRuns &runs() { return m_runs; }
    // Stops the running download, or clears the screen for a new link when none runs.
    Q_INVOKABLE void cancelDownload();
    Q_INVOKABLE void resetDownloader();
    QString linkText() const { return m_field.text(); }
    void setLinkText(const QString &text);
    bool isFetching() const { return m_analysis.isFetching(); }
    bool isDownloading() const { return m_runs.isDownloading(); }
    bool isPreparingDownload() const { return m_runs.isPreparingDownload(); }
    QVariantMap videoInfo() const { return m_result.info(); }
    bool hasResult() const { return m_result.videoInfo.has_value(); }
    QString resolvedUrl() const { return m_result.resolved(); }
    QVariantList qualityOptions() const { return m_result.qualityOptions; }
    QString selectedQuality() const { return m_result.selectedQuality.value_or(QString()); }
    bool needsQualityChoice() const { return m_result.needsQualityChoice; }
    bool qualityChosen() const { return m_result.qualityChosen; }
    QVariantList mediaItems() const { return m_result.mediaItems; }
    QSet<int> selectedItems() const { return m_result.selectedItems; }
    QVariantList selectedItemList() const;
    bool isMultiItem() const { return m_result.isMultiItem; }
    bool isPlaylist() const { return m_result.isPlaylist; }
    bool isAudioMode() const { return m_result.isAudioMode; }
    bool isValidUrl() const { return m_field.isValidUrl(); }
    bool isYouTube() const;
    QStringList historyUrls() const { return m_history.urls(); }
    double downloadProgress() const { return m_runs.downloadProgress(); }
    QString statusText() const { return m_runs.statusText(); }
    int currentItem() const { return m_runs.currentItem(); }
    int totalItems() const { return m_runs.totalItems(); }
    QString storageLocation() const { return m_storageLocation; }
    qint64 fetchGeneration() const { return m_analysis.fetchGeneration(); }
    qint64 previewGeneration() const { return m_preview.generation(); }
    bool youtubeServiceReady() const { return m_analysis.youtubeServiceReady(); }
    std::optional<QString> autoStartedSourceUrl() const { return m_result.autoStartedSourceUrl; }
    std::shared_ptr<IPageExtractor> extractor() const { return m_extractor; }

    Dialog dialog() const { return static_cast<Dialog>(m_dialogs.kind()); }
    QString dialogLink() const { return m_dialogs.link(); }
    QString dialogTitle() const { return m_dialogs.title(); }
    QString dialogBody() const { return m_dialogs.body(); }
    QString dialogPlatform() const { return m_dialogs.platformName(); }

signals:
    void changed();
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
    QCoro::Task<void> openInBrowserAfter(qint64 ms, QString link);
    void releasePreview() { m_preview.release(); }
    void applyPreviewStep(QuickDownloadQualities::PreviewStep step);
    // The link field empties and the result with it, for a new search.
    void clearForNewLink();
    void clearForAnotherLink();
    void emitChanged() { emit changed(); }

    Services m_services;
    QuickDownloadPage m_page;
    bool m_mounted = false;

    std::shared_ptr<IPageExtractor> m_extractor;
    QString m_storageLocation = QStringLiteral("Download");

    // The owners, in the order they are made: the result first, the analysis (which asks the
    // screen through its adapter) last.
    QuickDownloadResult m_result;
    QuickLinkField m_field;
    QuickDownloadHistory m_history;
    QuickDownloadNotices m_notices;
    QuickDownloadDialogs m_dialogs;
    QuickDownloadPreview m_preview;
    QuickDownloadRuns m_runs;
    std::unique_ptr<AnalysisScreen> m_analysisScreen;
    QuickLinkAnalysis m_analysis;
};

} // namespace corvane::quickdl
