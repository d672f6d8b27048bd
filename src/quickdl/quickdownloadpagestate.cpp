/*
 * Ties together the owners that make up the quick-download screen: link field, browser, history,
 * dialogs, preview, choice, runs and analysis. They do not know the screen; they reach it through
 * callbacks and the AnalysisScreen adapter, and report back through signals that connectOwners()
 * relays. The media found for a link sits in m_result, which choice, runs and analysis share.
 * Control runs from a link in the field to the analysis, then to the result and preview, and on to
 * a download. initState() opens the screen and dispose() closes it, both steered by m_mounted.
 */
#include "quickdl/quickdownloadpagestate.h"

#include "downloads/backgrounddownloadservice.h"
#include "i18n/downloadstrings.h"
#include "platform/prefsstore.h"
#include "quickdl/logging.h"
#include "quickdl/quicklinks.h"

namespace corvane::quickdl {

namespace {

constexpr auto kPreviewUnavailable = "Preview unavailable but download should work";

QString qs(const char *key) { return i18n::QuickDownloadStrings::get(QLatin1String(key)); }

} // namespace

// What the analysis asks of the screen, answered by the screen and its other owners.
class QuickDownloadPageState::AnalysisScreen final : public QuickLinkAnalysis::Screen {
public:
    explicit AnalysisScreen(QuickDownloadPageState &screen)
        : m_screen(screen)
    {
    }
    QString linkText() const override { return m_screen.m_field.text(); }
    void setLinkText(const QString &text) override { m_screen.m_field.setText(text); }
    // Hands out a shared reference, so an extractor in use stays alive after the screen has
    // dropped its own.
    std::shared_ptr<IPageExtractor> extractor() const override { return m_screen.m_extractor; }
    void showToast(const QString &message, bool isSuccess) override { m_screen.showToast(message, isSuccess); }
    QCoro::Task<void> openInBrowser(QString link) override { return m_screen.m_browser.open(std::move(link)); }
    void openInBrowserAfter(qint64 ms, const QString &link) override { m_screen.m_browser.openAfter(ms, link); }
    void enableFloatingButton() override { m_screen.m_browser.enableFloatingButton(); }
    void showTorrentHandoffDialog(const QString &link) override { m_screen.m_dialogs.showTorrentHandoff(link); }
    void showDownloadFailedDialog(const QString &link) override { m_screen.m_dialogs.showDownloadFailed(link); }
    QCoro::Task<void> handleLoginRequired(QString source, QString platform) override
    {
        return m_screen.m_dialogs.handleLoginRequired(std::move(source), std::move(platform));
    }
    void saveHistory(const QString &link) override { m_screen.m_history.add(link); }
    void showPreview(const QString &url) override { m_screen.setupVideoPlayer(url); }
    void releasePreview() override { m_screen.m_preview.release(); }
    void bumpPreview() override { m_screen.m_preview.bumpGeneration(); }
    // This is where a finished analysis can lead straight on to a download, if the choice decides
    // so.
    void resultShown() override { m_screen.m_choice.maybeAutoStartDownloadAfterSearch(); }

private:
    QuickDownloadPageState &m_screen;
};

namespace {

// The services with the notices they were handed, or with own ones made into own.
QuickDownloadPageState::Services withNotices(QuickDownloadPageState::Services services,
                                             std::unique_ptr<downloads::BackgroundDownloadService> &own)
{
    if (!services.notices) {
        own = std::make_unique<downloads::BackgroundDownloadService>(*services.notifier);
        services.notices = own.get();
    }
    return services;
}

} // namespace

// The callbacks capture this and name members that are constructed later, so an owner may store
// them but must not call them from its constructor. m_ownNotices is assigned while m_services is
// being initialised and therefore has to be declared before it. http, clipboard, launcher and
// secrets are dereferenced here and must not be null, whereas videoSite and makeExtractor are
// checked before use below.
QuickDownloadPageState::QuickDownloadPageState(Services services, QuickDownloadPage page, QObject *parent)
    : QObject(parent)
    , m_services(withNotices(std::move(services), m_ownNotices))
    , m_page(std::move(page))
    , m_field(*m_services.http, {[this] { return m_mounted; }, [this] { m_analysis.process(); }, [this](std::optional<QString> text) { m_browser.open(std::move(text)); }, [this] { return m_result->info().value(QStringLiteral("sourceUrl")).toString(); }, [this](const QString &message, bool isSuccess) { showToast(message, isSuccess); }},
              *m_services.clipboard, this)
    , m_browser(m_services.browser, {[this] { return m_mounted; }, [this] { return m_field.text(); },
                                     [this](const QString &message, bool isSuccess) { showToast(message, isSuccess); },
                                     m_services.enableFloatingButton})
    , m_history(m_services.storeLink, *m_services.clipboard)
    , m_dialogs(m_services.browser, *m_services.launcher,
                {[this](const QString &message, bool isSuccess) { showToast(message, isSuccess); },
                 [this] { m_browser.enableFloatingButton(); }, [this](const QString &link) { m_browser.open(link); },
                 [this] { clearForAnotherLink(); }},
                *m_services.clipboard, *m_services.secrets)
    , m_preview(m_services.videoSite, m_services.makePlayer,
                {[this] { return m_result->resolved(); }, [this] { return m_result->info().value(QStringLiteral("videoId")).toString(); },
                 [this](const QString &fresh, int attempt) {
                     // A refreshed address goes into both places that hold it before the player is
                     // set up again, because setupVideoPlayer() hands the result's info to the
                     // preview. The attempt number travels along, so the preview can count its
                     // refreshes.
                     m_result.change([&](QuickDownloadFields &r) {
                         r.resolvedUrl = fresh;
                         if (r.videoInfo)
                             r.videoInfo->insert(QStringLiteral("url"), fresh);
                     });
                     setupVideoPlayer(fresh, attempt);
                 }})
    , m_choice(m_result, {[this] { return m_mounted; }, [this] { return m_field.text(); },
                          [this] { return m_page.autoStartAfterSearch; }, [this] { return busy(); },
                          [this](const QString &url) { setupVideoPlayer(url); }, [this] { m_preview.release(); },
                          [this] { return m_preview.player() != nullptr; }, [this] { startDownload(); }})
    , m_runs({m_services.videoSite, m_services.transfers, m_services.queue, m_services.notices, m_services.storage,
              m_services.streams, m_services.downloadSucceeded, m_services.reporter},
             m_result, m_notices)
    , m_analysisScreen(std::make_unique<AnalysisScreen>(*this))
    , m_analysis({m_services.videoSite, m_services.backend, m_services.reporter, m_services.secrets}, m_result, *m_analysisScreen)
{
    if (m_services.makeExtractor)
        m_extractor = m_services.makeExtractor();
    // Connected before the warm-up, so that a signal caused by it would already reach the screen.
    connectOwners();
    if (m_services.videoSite)
        m_services.videoSite->warmUp();
}

// Each owner tells the view of its own changes only; changed() is the screen's sum of them, for
// callers that follow the whole screen.
void QuickDownloadPageState::connectOwners()
{
    // Asks m_ending at the time of the signal, not of the connection, so one flag silences all six
    // relays during destruction.
    const auto relay = [this] {
        if (!m_ending)
            emit changed();
    };
    connect(&m_field, &QuickLinkField::changed, this, relay);
    connect(&m_history, &QuickDownloadHistory::changed, this, relay);
    connect(&m_preview, &QuickDownloadPreview::changed, this, relay);
    connect(&m_runs, &QuickDownloadRuns::changed, this, relay);
    connect(&m_analysis, &QuickLinkAnalysis::changed, this, relay);
    connect(&m_result, &QuickDownloadResult::changed, this, relay);
    connect(&m_history, &QuickDownloadHistory::toastRequested, this, &QuickDownloadPageState::toastRequested);
    connect(&m_notices, &QuickDownloadNotices::bannerChanged, this, &QuickDownloadPageState::bannerChanged);
    connect(&m_dialogs, &QuickDownloadDialogs::changed, this, &QuickDownloadPageState::dialogChanged);
    connect(&m_preview, &QuickDownloadPreview::unavailable, this,
            [this] { showToast(QLatin1String(kPreviewUnavailable), false); });
    connect(&m_runs, &QuickDownloadRuns::downloadStarted, this, &QuickDownloadPageState::downloadStarted);
    connect(&m_runs, &QuickDownloadRuns::toastRequested, this, &QuickDownloadPageState::toastRequested);
    // Goes through a method of the screen instead of straight to m_notices, because the banner
    // depends on the screen being open.
    connect(&m_runs, &QuickDownloadRuns::bannerRequested, this, &QuickDownloadPageState::showLocalDownloadOverlay);
    connect(&m_runs, &QuickDownloadRuns::maintenanceSheetRequested, this, &QuickDownloadPageState::maintenanceSheetRequested);
    connect(&m_runs, &QuickDownloadRuns::multiDownloadSummary, this, &QuickDownloadPageState::multiDownloadSummary);
    connect(&m_runs, &QuickDownloadRuns::downloadCompleted, this, &QuickDownloadPageState::downloadCompleted);
    connect(&m_runs, &QuickDownloadRuns::scrollToProgressRequested, this, &QuickDownloadPageState::scrollToProgressRequested);
    connect(&m_analysis, &QuickLinkAnalysis::unfocusLinkFieldRequested, this, &QuickDownloadPageState::unfocusLinkFieldRequested);
    connect(&m_analysis, &QuickLinkAnalysis::scrollToVideoSectionRequested, this,
            &QuickDownloadPageState::scrollToVideoSectionRequested);
    connect(&m_analysis, &QuickLinkAnalysis::maintenanceSheetRequested, this, &QuickDownloadPageState::maintenanceSheetRequested);
}

QuickDownloadPageState::~QuickDownloadPageState()
{
    // Closes an open screen while all owners still exist, since dispose() calls several of them.
    if (m_mounted)
        dispose();
    // The owners go one by one from here: what one still says is no change of the screen.
    m_ending = true;
}

void QuickDownloadPageState::setPage(const QString &url, bool startInAudioMode, bool autoStartAfterSearch)
{
    m_page = {url, startInAudioMode, autoStartAfterSearch};
}

// --- Lifecycle -----------------------------------------------------------------------------------

void QuickDownloadPageState::setMounted(bool mounted)
{
    // Dialogs, preview, runs and analysis keep a flag of their own and are told here. Field,
    // browser and choice read m_mounted through their callbacks, so they need no call. An owner
    // added with its own flag has to join this list.
    m_mounted = mounted;
    m_dialogs.setMounted(mounted);
    m_preview.setMounted(mounted);
    m_runs.setMounted(mounted);
    m_analysis.setMounted(mounted);
}

void QuickDownloadPageState::initState()
{
    // A second call while open does nothing, so the session is not announced twice and a link is
    // not taken up again.
    if (m_mounted)
        return;
    // Comes first because the steps below work through owners that ask whether the screen is open.
    setMounted(true);
    m_storageLocation = platform::PrefsStore::instance().getString(storageKey).value_or(QStringLiteral("Download"));
    if (m_page.startInAudioMode)
        m_choice.startInAudioMode();
    m_runs.notices().initialize();
    if (m_services.sessionStarted)
        m_services.sessionStarted();
    m_history.load();
    m_analysis.initializeVideoSite();
    emit storageLocationChanged();
    // A link handed over with the page takes precedence; the clipboard is looked at only when
    // there is none. The field gets its text before the automatic search is started.
    if (!m_page.url.isEmpty()) {
        m_field.setText(m_page.url);
        m_field.loadLinkPreview(m_page.url);
        m_field.autoSearchIfValid(m_page.url);
        showToast(qs("toast_url_received"), true);
    } else {
        m_field.checkClipboard();
    }
}

void QuickDownloadPageState::dispose()
{
    if (!m_mounted)
        return;
    // The screen counts as closed before anything is torn down, so callbacks set off by the steps
    // below already see it that way.
    setMounted(false);
    m_field.cancelAutoSearch();
    m_preview.release();
    m_dialogs.close();
    m_notices.removeBanner();
    // A running run keeps the extractor: it holds its own reference and releases it at its end.
    if (m_extractor && !busy())
        m_extractor->dispose();
    // Gives up only the screen's reference. With a run still going, the extractor lives on until
    // the last holder lets go.
    m_extractor.reset();
}

void QuickDownloadPageState::showLocalDownloadOverlay(int seconds, const QString &message, const QString &heading,
                                                      const QString &type)
{
    // Runs can outlast the screen, as dispose() does not stop them. Without this check a late
    // request would bring back a banner after dispose() had removed it.
    if (m_mounted)
        m_notices.showBanner(seconds, message, heading, type);
}

void QuickDownloadPageState::setupVideoPlayer(const QString &url, int refreshAttempt)
{
    // Audio mode leaves the preview untouched: a player already set up is neither replaced nor
    // released here.
    if (m_result->isAudioMode) {
        qCInfo(lcQuickdl) << "🔊 Skipping video preview - audio-only mode";
        return;
    }
    m_preview.setup(url, m_result->info(), refreshAttempt);
}

void QuickDownloadPageState::clearTextField()
{
    // Analysis and preview are told to drop work in progress before the field and the result are
    // emptied, so that it is not measured against the new state.
    m_analysis.invalidate();
    m_preview.bumpGeneration();
    // The pending automatic analysis goes too: it would only find the empty field and toast.
    m_field.cancelAutoSearch();
    m_field.clear();
    // All fields are changed in one call. isAudioMode is left out on purpose of the user's choice:
    // emptying the field keeps audio mode, while clearForNewLink() ends it.
    m_result.change([](QuickDownloadFields &r) {
        r.forgetMedia();
        r.autoStartedSourceUrl.reset();
        r.qualityChosen = false;
    });
    m_preview.dispose();
}

void QuickDownloadPageState::useHistoryUrl(const QString &link)
{
    // The field has to hold the link before process() runs, because the analysis reads its link
    // from there and is not given one.
    m_field.useLink(link);
    m_history.collapse();
    // A home page has no single medium to analyse, so the browser opens and both preview and
    // analysis are skipped. The section is already closed by then.
    if (QuickLinks::isHomePageUrl(link)) {
        m_browser.open();
        return;
    }
    m_field.loadLinkPreview(link);
    m_analysis.process();
}

// The lightest of the three resets: it empties the field and forgets the media, but keeps audio
// mode, the quality choice and the progress of runs. The dialogs call it through their last
// callback.
void QuickDownloadPageState::clearForAnotherLink()
{
    m_field.setText({});
    m_result.change([](QuickDownloadFields &r) { r.forgetMedia(); });
    showToast(qs("toast_ready_new_search"), true);
    emit unfocusLinkFieldRequested();
}

// --- Downloads -----------------------------------------------------------------------------------

void QuickDownloadPageState::cancelDownload()
{
    // With nothing downloading, the same action serves as a reset and shows the toast for a new
    // search. With a download running, it only cancels: the link and its result stay, so the
    // download can be started again.
    if (!m_runs.isDownloading()) {
        resetDownloader();
        return;
    }
    // The pointer is lent for the call and is null when no extractor was made.
    m_runs.cancel(m_extractor.get());
    showToast(qs("toast_download_cancelled"), false);
}

void QuickDownloadPageState::resetDownloader()
{
    if (m_services.videoSite)
        m_services.videoSite->reset();
    // Set ready again along with the service's reset; this happens even when there is no video
    // service.
    m_analysis.setYoutubeServiceReady(true);
    clearForNewLink();
    showToast(qs("toast_ready_new_search"), true);
}

// The fullest reset: beyond the media it also returns to video mode, drops the quality choice and
// the note of the link that was started automatically, and clears the link preview, the player and
// the shown progress. It shows no toast itself; resetDownloader() adds one.
void QuickDownloadPageState::clearForNewLink()
{
    m_field.setText({});
    m_result.change([](QuickDownloadFields &r) {
        r.forgetMedia();
        r.isAudioMode = false;
        r.qualityChosen = false;
        r.autoStartedSourceUrl.reset();
    });
    m_field.clearPreview();
    m_preview.release();
    m_runs.clearProgress();
}

} // namespace corvane::quickdl
