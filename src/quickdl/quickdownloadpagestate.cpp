#include "quickdl/quickdownloadpagestate.h"

#include "downloads/backgrounddownloadservice.h"
#include "i18n/downloadstrings.h"
#include "platform/clockdelay.h"
#include "platform/prefsstore.h"
#include "quickdl/logging.h"
#include "quickdl/quicklinks.h"

#include <algorithm>

namespace corvane::quickdl {

namespace {

constexpr auto kPreviewUnavailable = "Preview unavailable but download should work";

QuickDownloadPageState::Services &defaults()
{
    static QuickDownloadPageState::Services services;
    return services;
}

QString qs(const char *key) { return i18n::QuickDownloadStrings::get(QLatin1String(key)); }

} // namespace

// What the analysis asks of the screen, answered by the screen's own operations.
class QuickDownloadPageState::AnalysisScreen final : public QuickLinkAnalysis::Screen {
public:
    explicit AnalysisScreen(QuickDownloadPageState &screen) : m_screen(screen) {}
    QString linkText() const override { return m_screen.linkText(); }
    void setLinkText(const QString &text) override { m_screen.setLinkText(text); }
    std::shared_ptr<IPageExtractor> extractor() const override { return m_screen.m_extractor; }
    void showToast(const QString &message, bool isSuccess) override { m_screen.showToast(message, isSuccess); }
    QCoro::Task<void> openInBrowser(QString link) override { return m_screen.openInBrowser(std::move(link)); }
    void openInBrowserAfter(qint64 ms, const QString &link) override { m_screen.openInBrowserAfter(ms, link); }
    void enableFloatingButton() override { m_screen.autoEnableFloatingButtonForBrowserHandoff(); }
    void showTorrentHandoffDialog(const QString &link) override { m_screen.showTorrentHandoffDialog(link); }
    void showDownloadFailedDialog(const QString &link) override { m_screen.showDownloadFailedDialog(link); }
    QCoro::Task<void> handleLoginRequired(QString source, QString platform) override
    {
        return m_screen.handleLoginRequired(std::move(source), std::move(platform));
    }
    void saveHistory(const QString &link) override { m_screen.saveHistory(link); }
    void showPreview(const QString &url) override { m_screen.setupVideoPlayer(url); }
    void releasePreview() override { m_screen.releasePreview(); }
    void bumpPreview() override { m_screen.m_preview.bumpGeneration(); }
    void resultShown() override { m_screen.maybeAutoStartDownloadAfterSearch(); }

private:
    QuickDownloadPageState &m_screen;
};

void QuickDownloadPageState::setDefaultServices(Services services)
{
    defaults() = std::move(services);
}

const QuickDownloadPageState::Services &QuickDownloadPageState::defaultServices()
{
    return defaults();
}

QuickDownloadPageState::QuickDownloadPageState(QObject *parent) : QuickDownloadPageState(defaults(), {}, parent) {}

QuickDownloadPageState::QuickDownloadPageState(Services services, QuickDownloadPage page, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_page(std::move(page)),
      m_field({[this] { return m_mounted; }, [this] { processVideoUrl(); },
               [this](std::optional<QString> text) { openInBrowser(std::move(text)); },
               [this] { return m_result.videoInfo ? m_result.videoInfo->value(QStringLiteral("sourceUrl")).toString() : QString(); },
               [this](const QString &message, bool isSuccess) { showToast(message, isSuccess); }}),
      m_history(m_services.storeLink),
      m_dialogs(m_services.browser,
                {[this](const QString &message, bool isSuccess) { showToast(message, isSuccess); },
                 [this] { autoEnableFloatingButtonForBrowserHandoff(); }, [this](const QString &link) { openInBrowser(link); },
                 [this] { clearForAnotherLink(); }}),
      m_preview(m_services.videoSite, m_services.makePlayer,
                {[this] { return resolvedUrl(); }, [this] { return videoInfo().value(QStringLiteral("videoId")).toString(); },
                 [this](const QString &fresh, int attempt) {
                     m_result.resolvedUrl = fresh;
                     if (m_result.videoInfo)
                         m_result.videoInfo->insert(QStringLiteral("url"), fresh);
                     setupVideoPlayer(fresh, attempt);
                 }}),
      m_runs({m_services.videoSite, m_services.transfers, m_services.queue, m_services.notices, m_services.storage,
              m_services.streams, m_services.downloadSucceeded},
             m_result, m_notices),
      m_analysisScreen(std::make_unique<AnalysisScreen>(*this)),
      m_analysis({m_services.videoSite, m_services.backend, m_services.reporter}, m_result, *m_analysisScreen)
{
    if (m_services.makeExtractor)
        m_extractor = m_services.makeExtractor();
    connectOwners();
    if (m_services.videoSite)
        m_services.videoSite->warmUp();
}

void QuickDownloadPageState::connectOwners()
{
    connect(&m_field, &QuickLinkField::changed, this, &QuickDownloadPageState::changed);
    connect(&m_history, &QuickDownloadHistory::changed, this, &QuickDownloadPageState::changed);
    connect(&m_history, &QuickDownloadHistory::toastRequested, this, &QuickDownloadPageState::toastRequested);
    connect(&m_notices, &QuickDownloadNotices::bannerChanged, this, &QuickDownloadPageState::bannerChanged);
    connect(&m_dialogs, &QuickDownloadDialogs::changed, this, &QuickDownloadPageState::dialogChanged);
    connect(&m_preview, &QuickDownloadPreview::changed, this, &QuickDownloadPageState::changed);
    connect(&m_preview, &QuickDownloadPreview::unavailable, this,
            [this] { showToast(QLatin1String(kPreviewUnavailable), false); });
    connect(&m_runs, &QuickDownloadRuns::changed, this, &QuickDownloadPageState::changed);
    connect(&m_runs, &QuickDownloadRuns::toastRequested, this, &QuickDownloadPageState::toastRequested);
    connect(&m_runs, &QuickDownloadRuns::bannerRequested, this, &QuickDownloadPageState::showLocalDownloadOverlay);
    connect(&m_runs, &QuickDownloadRuns::maintenanceSheetRequested, this, &QuickDownloadPageState::maintenanceSheetRequested);
    connect(&m_runs, &QuickDownloadRuns::multiDownloadSummary, this, &QuickDownloadPageState::multiDownloadSummary);
    connect(&m_runs, &QuickDownloadRuns::downloadCompleted, this, &QuickDownloadPageState::downloadCompleted);
    connect(&m_runs, &QuickDownloadRuns::scrollToProgressRequested, this, &QuickDownloadPageState::scrollToProgressRequested);
    connect(&m_analysis, &QuickLinkAnalysis::changed, this, &QuickDownloadPageState::changed);
    connect(&m_analysis, &QuickLinkAnalysis::unfocusLinkFieldRequested, this, &QuickDownloadPageState::unfocusLinkFieldRequested);
    connect(&m_analysis, &QuickLinkAnalysis::scrollToVideoSectionRequested, this,
            &QuickDownloadPageState::scrollToVideoSectionRequested);
    connect(&m_analysis, &QuickLinkAnalysis::maintenanceSheetRequested, this, &QuickDownloadPageState::maintenanceSheetRequested);
}

QuickDownloadPageState::~QuickDownloadPageState()
{
    if (m_mounted)
        dispose();
}

void QuickDownloadPageState::setPage(const QString &url, bool startInAudioMode, bool autoStartAfterSearch)
{
    m_page = {url, startInAudioMode, autoStartAfterSearch};
}

// --- Lifecycle -----------------------------------------------------------------------------------

void QuickDownloadPageState::setMounted(bool mounted)
{
    m_mounted = mounted;
    m_dialogs.setMounted(mounted);
    m_preview.setMounted(mounted);
    m_runs.setMounted(mounted);
    m_analysis.setMounted(mounted);
}

void QuickDownloadPageState::initState()
{
    if (m_mounted)
        return;
    setMounted(true);
    auto &prefs = platform::PrefsStore::instance();
    m_storageLocation = prefs.getString(storageKey).value_or(QStringLiteral("Download"));
    if (m_page.startInAudioMode) {
        m_result.isAudioMode = true;
        m_result.dropImagesFromSelectionInAudioMode();
        refreshQualityDisplay();
    }
    m_runs.notices().initialize();
    if (m_services.sessionStarted)
        m_services.sessionStarted();
    m_history.load();
    initializeYoutubeService();
    emitChanged();
    if (!m_page.url.isEmpty()) {
        setLinkText(m_page.url);
        loadLinkPreview(m_page.url);
        autoSearchIfValid(m_page.url);
        showToast(qs("toast_url_received"), true);
    } else {
        checkClipboard();
    }
}

void QuickDownloadPageState::dispose()
{
    if (!m_mounted)
        return;
    setMounted(false);
    m_field.cancelAutoSearch();
    releasePreview();
    m_dialogs.close();
    removeNotificationOverlay();
    // A running run keeps the extractor: it holds its own reference and releases it at its end.
    if (m_extractor && !isDownloading() && !isPreparingDownload())
        m_extractor->dispose();
    m_extractor.reset();
}

void QuickDownloadPageState::setLinkText(const QString &text) { m_field.setText(text); }

bool QuickDownloadPageState::isYouTube() const
{
    return QuickLinks::getPlatformFromUrl(linkText()) == u"youtube";
}

QVariantList QuickDownloadPageState::selectedItemList() const
{
    QVariantList out;
    for (int i : m_result.sortedSelection())
        out.append(i);
    return out;
}

QCoro::Task<void> QuickDownloadPageState::saveHistory(QString link)
{
    m_history.add(link);
    co_return;
}

// --- Dialogs -------------------------------------------------------------------------------------

void QuickDownloadPageState::clearForAnotherLink()
{
    setLinkText({});
    m_result.resolvedUrl.reset();
    m_result.videoInfo.reset();
    m_result.clearItems();
    emitChanged();
    showToast(qs("toast_ready_new_search"), true);
    emit unfocusLinkFieldRequested();
}

// --- Browser hand-off ----------------------------------------------------------------------------

QCoro::Task<void> QuickDownloadPageState::openInBrowser(std::optional<QString> rawInput)
{
    if (!m_mounted)
        co_return;
    const QString text = rawInput.value_or(linkText()).trimmed();
    if (text.isEmpty())
        co_return;
    const QString target = QuickLinks::toSafeBrowserUrl(text);
    autoEnableFloatingButtonForBrowserHandoff();
    showToast(QuickLinkAnalysis::openingInBrowserText(), true);
    if (m_services.browser) {
        BrowserPageRequest request{target, {}, {target}};
        co_await m_services.browser->openBrowserPage(std::move(request));
    }
}

QCoro::Task<void> QuickDownloadPageState::openInBrowserAfter(qint64 ms, QString link)
{
    QPointer<QuickDownloadPageState> self(this);
    platform::ClockDelay wait(ms, this);
    co_await wait;
    if (self && self->m_mounted)
        co_await self->openInBrowser(link);
}

void QuickDownloadPageState::autoEnableFloatingButtonForBrowserHandoff()
{
    if (m_mounted && m_services.enableFloatingButton)
        m_services.enableFloatingButton();
}

// --- The preview ---------------------------------------------------------------------------------

void QuickDownloadPageState::setupVideoPlayer(const QString &url, int refreshAttempt)
{
    if (m_result.isAudioMode) {
        qCInfo(lcQuickdl) << "🔊 Skipping video preview - audio-only mode";
        return;
    }
    m_preview.setup(url, videoInfo(), refreshAttempt);
}

void QuickDownloadPageState::applyPreviewStep(QuickDownloadQualities::PreviewStep step)
{
    if (step == QuickDownloadQualities::PreviewStep::Release)
        releasePreview();
    else if (step == QuickDownloadQualities::PreviewStep::Show)
        setupVideoPlayer(resolvedUrl());
}

// --- The banner ----------------------------------------------------------------------------------

void QuickDownloadPageState::showLocalDownloadOverlay(int seconds, const QString &message, const QString &heading,
                                                      const QString &type)
{
    if (m_mounted)
        m_notices.showBanner(seconds, message, heading, type);
}

// --- The link field ------------------------------------------------------------------------------

void QuickDownloadPageState::clearTextField()
{
    m_analysis.invalidate();
    m_preview.bumpGeneration();
    // The pending automatic analysis goes too: it would only find the empty field and toast.
    m_field.cancelAutoSearch();
    m_field.clear();
    m_result.resolvedUrl.reset();
    m_result.videoInfo.reset();
    m_result.autoStartedSourceUrl.reset();
    m_result.qualityChosen = false;
    m_preview.dispose();
    m_result.clearItems();
    emitChanged();
}

QString QuickDownloadPageState::platformKey(const QString &url) { return QuickLinks::getPlatformFromUrl(url); }

// --- History -------------------------------------------------------------------------------------

void QuickDownloadPageState::useHistoryUrl(const QString &link)
{
    m_field.useLink(link);
    m_history.collapse();
    emitChanged();
    if (QuickLinks::isHomePageUrl(link)) {
        openInBrowser();
        return;
    }
    loadLinkPreview(link);
    processVideoUrl();
}

// --- The carousel --------------------------------------------------------------------------------

void QuickDownloadPageState::toggleItem(int index)
{
    if (m_result.toggleItem(index))
        emitChanged();
}

void QuickDownloadPageState::selectAllItems(bool select)
{
    m_result.selectAll(select);
    emitChanged();
}

void QuickDownloadPageState::openMaintenanceLink(const QString &link)
{
    if (link.isEmpty())
        openInBrowser();
    else
        openInBrowser(link);
}

// --- Qualities -----------------------------------------------------------------------------------

void QuickDownloadPageState::setupYouTubeQualityFormats(const QString &url)
{
    applyPreviewStep(QuickDownloadQualities::setupYouTube(m_result, url));
}

void QuickDownloadPageState::selectQuality(const QVariantMap &format)
{
    if (isYouTube())
        selectYoutubeQuality(format);
    else
        selectExtractedQuality(format);
}

void QuickDownloadPageState::selectYoutubeQuality(const QVariantMap &format)
{
    if (m_result.selectedQuality && *m_result.selectedQuality == format.value(QStringLiteral("quality")).toString()
        && m_result.qualityChosen) {
        startDownload();
        return;
    }
    applyQualitySelection(format);
    maybeAutoStartDownloadAfterSearch();
}

void QuickDownloadPageState::selectExtractedQuality(const QVariantMap &format)
{
    if (QuickDownloadQualities::selectExtracted(m_result, format))
        emitChanged();
}

void QuickDownloadPageState::applyQualitySelection(const QVariantMap &format)
{
    QuickDownloadQualities::applySelection(m_result, format);
    emitChanged();
}

void QuickDownloadPageState::maybeAutoStartDownloadAfterSearch()
{
    if (!m_page.autoStartAfterSearch || isDownloading() || isPreparingDownload() || isYouTube())
        return;
    const std::optional<QString> source = QuickDownloadQualities::autoStartSource(m_result, linkText());
    if (!source)
        return;
    m_result.autoStartedSourceUrl = *source;
    startDownload();
}

void QuickDownloadPageState::selectAudioMode()
{
    if (!m_mounted)
        return;
    m_result.isAudioMode = true;
    releasePreview();
    emitChanged();
    refreshQualityDisplay();
}

void QuickDownloadPageState::selectVideoMode()
{
    m_result.isAudioMode = false;
    emitChanged();
    refreshQualityDisplay();
    // Audio mode ended the preview; back in video mode the frame would wait for a player forever.
    if (m_mounted && !previewController() && !m_result.isMultiItem && !resolvedUrl().isEmpty()
        && !QuickDownloadResult::isTrueValue(videoInfo().value(QStringLiteral("isImageSlideshow"))))
        setupVideoPlayer(resolvedUrl());
}

void QuickDownloadPageState::refreshQualityDisplay()
{
    if (!m_result.videoInfo || QuickLinks::getPlatformFromUrl(linkText()) != u"youtube")
        return;
    QuickDownloadQualities::refreshDisplay(m_result);
    emitChanged();
}

// --- Downloads -----------------------------------------------------------------------------------

void QuickDownloadPageState::startDownload()
{
    if (!m_result.resolvedUrl) {
        showToast(qs("toast_no_video"), false);
        return;
    }
    if (isDownloading() || isPreparingDownload())
        return;
    if (m_result.isMultiItem && m_result.selectedItems.isEmpty()) {
        showToast(QStringLiteral("Please select at least one item"), false);
        return;
    }
    if (isYouTube() && m_result.selectedQuality && !m_result.qualityOptions.isEmpty())
        QuickDownloadQualities::chooseForRun(m_result);
    m_runs.begin();
    emit scrollToProgressRequested(true);
    showToast(qs("dialog_quick_download"), true);
    const QVariantMap info = videoInfo();
    QString message = info.value(QStringLiteral("title")).toString();
    if (message.isEmpty())
        message = info.contains(QStringLiteral("filename")) ? info.value(QStringLiteral("filename")).toString()
                                                             : QStringLiteral("Downloading…");
    showLocalDownloadOverlay(3, message,
                             m_result.isAudioMode ? QStringLiteral("Extracting audio…") : QStringLiteral("Download started"),
                             QStringLiteral("success"));
    m_runs.setPreparing(false);
    emit downloadStarted();
    m_runs.start(m_extractor);
}

void QuickDownloadPageState::cancelDownload()
{
    if (!isDownloading()) {
        resetDownloader();
        return;
    }
    m_runs.cancel(m_extractor.get());
    showToast(qs("toast_download_cancelled"), false);
}

void QuickDownloadPageState::resetDownloader()
{
    if (m_services.videoSite)
        m_services.videoSite->reset();
    m_analysis.setYoutubeServiceReady(true);
    clearForNewLink();
    emitChanged();
    showToast(qs("toast_ready_new_search"), true);
}

void QuickDownloadPageState::clearForNewLink()
{
    setLinkText({});
    m_result.resolvedUrl.reset();
    m_result.videoInfo.reset();
    m_field.clearPreview();
    releasePreview();
    m_runs.clearProgress();
    m_result.isAudioMode = false;
    m_result.qualityChosen = false;
    m_result.autoStartedSourceUrl.reset();
    m_result.clearItems();
}

} // namespace corvane::quickdl
