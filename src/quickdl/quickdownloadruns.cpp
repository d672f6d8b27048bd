/*
 * Carries out the downloads that the screen's result asks for: one item, the selected items in
 * turn, or a playlist. download() checks that a run may begin and start() picks its path. The
 * single and multi-item paths are coroutines that copy their choices out of the result before the
 * first wait, because the user may change the result, or close the screen, while they are
 * suspended. Progress callbacks hold a run number and look up the queue task, notice and screen in
 * a shared table for as long as the run is registered. When a run ends, the queue and notices are
 * settled even if the screen has gone, while the screen's own state is touched only if it is still
 * there and mounted.
 */
#include "quickdl/quickdownloadruns.h"

#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadservice.h"
#include "downloads/downloaditem.h"
#include "downloads/downloadtask.h"
#include "downloads/failures.h"
#include "downloads/services.h"
#include "downloads/pagestreamdownloads.h"
#include "downloads/youtubedownloadservice.h"
#include "extractors/multiplatformdownloadservice.h"
#include "i18n/catalogregistry.h"
#include "i18n/downloadstrings.h"
#include "platform/clockdelay.h"
#include "platform/logging.h"
#include "quickdl/logging.h"
#include "quickdl/quickdownloadnames.h"
#include "quickdl/quickdownloadnotices.h"
#include "quickdl/quicklinks.h"
#include "quickdl/quickdownloadqualities.h"
#include "quickdl/quickdownloadresult.h"
#include "storage/filenaming.h"
#include "storage/storageservice.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace corvane::quickdl {

using downloads::DownloadStatus;

namespace {

QString qs(const char *key, const i18n::Params &params = {}) { return i18n::catalogText(QStringLiteral("quick_download"), QLatin1String(key), params); }
QString number(qsizetype n) { return QString::number(n); }
QString failedTitle() { return i18n::catalogText(QStringLiteral("notification"), QStringLiteral("failed_title")); }

bool isTrueValue(const QVariant &v) { return QuickDownloadFields::isTrueValue(v); }

// Judges by the path's ending alone, with the query cut off and case ignored: "a/Photo.JPG?w=640"
// becomes "a/photo.jpg" and counts as an image. A false answer means only that the name does not
// say so; detectImage then asks the transfer service.
bool looksLikeImage(const QString &url)
{
    const QString path = url.section(u'?', 0, 0).toLower();
    for (const char *ext : {".jpg", ".jpeg", ".png", ".webp", ".gif"})
        if (path.endsWith(QLatin1String(ext)))
            return true;
    return false;
}

// One row of the run table: what a callback may touch while its run lasts. A single run fills
// taskId and leaves the notice members empty, a multi-item batch does the reverse, and the
// slideshow audio run leaves both empty and so reports to the screen alone.
struct RunContext {
    downloads::CentralDownloadManager *tasks = nullptr;
    QString taskId{};
    // Turns null when the screen object is destroyed, so a late callback can tell that there is
    // nobody left to update.
    QPointer<QuickDownloadRuns> screen{};
    // A multi-item run's notice, which shows the current item's progress.
    downloads::BackgroundDownloadService *notices = nullptr;
    QString noticeKey{};
    QString noticeName{};
    // A stream copy's ending, as its callbacks report it.
    std::optional<bool> streamSuccess{};
    QString streamError{};
};

// Cuts off the query and the fragment before looking at the ending, so "v/Main.M3U8?t=1#x" is
// tested as "v/main.m3u8" and matches. A manifest named only inside the query does not match.
bool isStreamManifest(const QString &url)
{
    const QString path = url.section(u'?', 0, 0).section(u'#', 0, 0).toLower();
    return path.endsWith(u".m3u8") || path.endsWith(u".mpd");
}

// One table for all QuickDownloadRuns objects, so a run's row survives the screen that started it.
// It has no lock: registering, progress and endings must all happen on one thread. Inserting may
// move the rows, so do not keep a reference or iterator to a row across registerRun.
QHash<quint64, RunContext> &runs()
{
    static QHash<quint64, RunContext> table;
    return table;
}

// Has the shape that finishSingle reads. It looks at "cancelled" before "success", so passing true
// here ends the run as cancelled although success is false as well.
QVariantMap failedResult(const QString &message, bool cancelled = false)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}, {QStringLiteral("cancelled"), cancelled}};
}

} // namespace

// One item's run: what it keeps of the screen, which may close while it waits.
struct QuickDownloadRuns::SingleRun {
    // Taken once at the start, so switching the mode during the transfer does not change what this
    // run saves or says.
    bool audio = false;
    // Kept apart from info below because fetchSingle must tell missing information from an empty
    // map: when it is missing, the request is built from the resolved stream alone.
    std::optional<QVariantMap> infoCopy;
    QVariantMap info;
    QString resolved;
    int index = 0;
    downloads::DownloadService *service = nullptr;
    downloads::CentralDownloadManager *tasks = nullptr;
    downloads::BackgroundDownloadService *background = nullptr;
    downloads::PageStreamDownloads *streams = nullptr;
    storage::StorageService *store = nullptr;
    // The run keeps the extractor alive for as long as it needs it, even when the screen closes.
    std::shared_ptr<IPageExtractor> extractor;
    QString trackingName;
    QString taskId;
    QString noticeKey;
    // registerRun counts from 1, so 0 stands for a run not yet registered.
    quint64 run = 0;
};

// The selected items' run.
struct QuickDownloadRuns::MultiRun {
    bool audio = false;
    QVariantMap info;
    QVariantList items;
    // Indices into items, ascending; n is their count. Both lists are copies, so a tap on a tile
    // during the run does not alter the batch.
    QList<int> order;
    int n = 0;
    int saved = 0;
    // Counts items without a link and transfers that failed. Images passed over in audio mode are
    // not counted, and finishMulti depends on that to choose its message.
    int failed = 0;
    downloads::DownloadService *service = nullptr;
    downloads::CentralDownloadManager *tasks = nullptr;
    downloads::BackgroundDownloadService *background = nullptr;
    QString batchName;
    QString noticeKey;
    // Shared by the whole batch and handed to the name lookup for each video, so that items with
    // the same title can be told apart.
    QSet<QString> usedNames;
    quint64 run = 0;
};

// The result is held by reference and must outlive this object, as nearly all the methods read it
// through that reference.
QuickDownloadRuns::QuickDownloadRuns(Services services, QuickDownloadResult &result, QuickDownloadNotices &notices,
                                     QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_result(result)
    , m_notices(notices)
{
}

// Stops no transfer itself. A run that is still waiting holds a QPointer that becomes null, and
// goes on with the copies and service pointers in its job.
QuickDownloadRuns::~QuickDownloadRuns() = default;

// Numbers rise for the life of the process and are not given out twice, so a callback that arrives
// late from an ended run cannot hit the row of a newer one.
quint64 QuickDownloadRuns::registerRun(downloads::CentralDownloadManager *tasks, const QString &taskId,
                                       QPointer<QuickDownloadRuns> screen)
{
    static quint64 next = 0;
    // The braces fill the first three members in the order they are declared, so reordering
    // RunContext would break this line. The notice and stream members keep their defaults.
    runs().insert(++next, {tasks, taskId, screen});
    return next;
}

void QuickDownloadRuns::unregisterRun(quint64 run)
{
    runs().remove(run);
}

// The one place where a progress callback lands. The flag screenToo is false when the screen is
// updated elsewhere and only the queue should follow; scroll also asks the screen to bring the
// progress into view.
void QuickDownloadRuns::runProgress(quint64 run, double p, bool screenToo, bool scroll)
{
    const auto it = runs().constFind(run);
    // A callback may still come after its run was unregistered; it then finds no row and is
    // dropped.
    if (it == runs().constEnd())
        return;
    // Keeps a source that overshoots within the scale: 1.2 becomes 1 and is stored as 100 percent,
    // while 0.456 is rounded to 46.
    const double fraction = std::clamp(p, 0.0, 1.0);
    if (!it->taskId.isEmpty())
        it->tasks->updateTrackedTask(it->taskId, int(std::lround(fraction * 100)));
    QuickDownloadRuns *screen = it->screen.data();
    if (!screenToo || !screen || !screen->m_mounted)
        return;
    screen->m_downloadProgress = fraction;
    emit screen->changed();
    if (scroll)
        emit screen->scrollToProgressRequested(false);
    // Set for the multi-item batch, whose notice covers all its items; a single run leaves both
    // empty and skips this.
    if (it->notices && !it->noticeKey.isEmpty())
        it->notices->updateProgress(it->noticeKey, it->noticeName, fraction);
}

// Stores the ending for copyStream, which reads it from the row after its wait. If an ending is
// reported twice, the later one replaces the earlier.
void QuickDownloadRuns::runStreamEnded(quint64 run, bool success, const QString &error)
{
    const auto it = runs().find(run);
    if (it == runs().end())
        return;
    it->streamSuccess = success;
    it->streamError = error;
}

downloads::DownloadService &QuickDownloadRuns::transfers() const
{
    return *m_services.transfers; // every owner hands one: there is no process-wide one
}

downloads::CentralDownloadManager &QuickDownloadRuns::queue() const
{
    return *m_services.queue; // every owner hands one: the program's queue is made by its root
}

downloads::BackgroundDownloadService &QuickDownloadRuns::notices() const
{
    return *m_services.notices; // every owner hands them: the page state's own when it was given none
}

// Dereferenced without a check, so the storage service must have been handed over before the first
// single run begins.
storage::StorageService &QuickDownloadRuns::storage() const
{
    return *m_services.storage;
}

void QuickDownloadRuns::download(const std::shared_ptr<IPageExtractor> &extractor, bool videoSiteLink)
{
    // The checks run in this order and change nothing, so a refused tap leaves the result and the
    // progress as they were. Two of them tell the user why; a tap while a download is running is
    // dropped silently.
    if (!m_result->resolvedUrl) {
        emit toastRequested(qs("toast_no_video"), false);
        return;
    }
    if (m_isDownloading || m_isPreparingDownload)
        return;
    if (m_result->isMultiItem && m_result->selectedItems.isEmpty()) {
        emit toastRequested(qs("toast_select_one"), false);
        return;
    }
    // Must come before start(): the run copies the stream and the information at its beginning, so
    // a quality settled later would not reach it.
    if (videoSiteLink && m_result->selectedQuality && !m_result->qualityOptions.isEmpty())
        m_result.change([](QuickDownloadFields &r) { QuickDownloadQualities::chooseForRun(r); });
    begin();
    emit scrollToProgressRequested(true);
    emit toastRequested(qs("dialog_quick_download"), true);
    const QVariantMap info = m_result->info();
    QString message = info.value(QStringLiteral("title")).toString();
    // The title comes first, then the file name when the information has that key, then the
    // button's own words.
    if (message.isEmpty())
        message = info.contains(QStringLiteral("filename")) ? info.value(QStringLiteral("filename")).toString()
                                                            : qs("button_downloading");
    emit bannerRequested(3, message,
                         m_result->isAudioMode ? qs("status_extracting_audio") : i18n::catalogText(QStringLiteral("browser_ui"), QStringLiteral("download_started")),
                         QStringLiteral("success"));
    // Ends the preparing phase only. m_isDownloading stays true until the run's ending or cancel()
    // clears it, which keeps a second tap out meanwhile.
    setPreparing(false);
    emit downloadStarted();
    start(extractor);
}

// Both flags are set before clearProgress() emits changed, so one signal shows the whole new
// state, and a reader that calls download() from it is turned away.
void QuickDownloadRuns::begin()
{
    m_isPreparingDownload = true;
    m_isDownloading = true;
    clearProgress();
}

void QuickDownloadRuns::setPreparing(bool preparing)
{
    m_isPreparingDownload = preparing;
    emit changed();
}

// The playlist is tested first, so a result marked as both playlist and multi-item goes to the
// playlist batch. An empty selection on a multi-item result would fall through to the single
// download, but download() has refused that case already. The coroutines' tasks are not awaited
// here; they run on by themselves after this returns.
void QuickDownloadRuns::start(const std::shared_ptr<IPageExtractor> &extractor)
{
    if (m_result->isPlaylist) {
        performYoutubePlaylistBatch();
        return;
    }
    if (m_result->isMultiItem && !m_result->selectedItems.isEmpty()) {
        performMultiDownload();
        return;
    }
    performDownload(extractor);
}

// Asks every transfer this object can reach to stop, because it does not keep track of which of
// them serves the current run. The flags are cleared at once for the screen; the queue task is not
// touched here but settled by the run itself when its wait returns.
void QuickDownloadRuns::cancel(IPageExtractor *extractor)
{
    transfers().cancelDownload();
    // Present only while copyStream is waiting.
    if (m_streamCancel)
        m_streamCancel->cancel(QStringLiteral("User cancelled"));
    if (extractor && extractor->service())
        extractor->service()->cancel();
    if (m_services.videoSite) {
        // Every video-site transfer stops; the reset lets the service take the next download.
        m_services.videoSite->cancelDownload();
        m_services.videoSite->reset();
    }
    // This flag is also what ends a multi-item batch: its loop tests it before the next item.
    m_isDownloading = false;
    m_isPreparingDownload = false;
    m_statusText.clear();
    emit changed();
}

void QuickDownloadRuns::clearProgress()
{
    m_downloadProgress = 0;
    m_statusText.clear();
    emit changed();
}

// Leaves m_downloadProgress alone, so a caller that wants another value sets it first and the
// single changed signal carries both. The preparing flag needs no reset, since download() cleared
// it before the run began.
void QuickDownloadRuns::endRun()
{
    m_isDownloading = false;
    m_statusText.clear();
    emit changed();
}

void QuickDownloadRuns::succeeded()
{
    if (m_services.downloadSucceeded)
        m_services.downloadSucceeded();
}

// A multi-item run's end: nothing runs, the progress shows whether anything was saved.
void QuickDownloadRuns::finishProgress(double progress)
{
    m_isDownloading = false;
    m_isPreparingDownload = false;
    m_downloadProgress = progress;
    m_statusText.clear();
    m_currentItem = m_totalItems = 0;
    emit changed();
}

// --- One item ------------------------------------------------------------------------------------

QCoro::Task<void> QuickDownloadRuns::performDownload(std::shared_ptr<IPageExtractor> extractor)
{
    // From the first wait on, this object may be gone. Everything after it goes through self,
    // tested before use, or through job, which the coroutine keeps alive.
    QPointer<QuickDownloadRuns> self(this);
    auto job = std::make_shared<SingleRun>();
    // All that the run needs from the result is read before the first co_await; read later, it
    // could belong to another link that was analysed in the meantime.
    job->audio = m_result->isAudioMode;
    job->infoCopy = m_result->videoInfo;
    job->resolved = m_result->resolved();
    // The set has no order, so the smallest index is searched for: {4, 2} gives 2. An empty set
    // gives 0, as min_element would then return the end, which must not be dereferenced.
    job->index = m_result->selectedItems.isEmpty()
                     ? 0
                     : *std::min_element(m_result->selectedItems.cbegin(), m_result->selectedItems.cend());
    job->service = &transfers();
    job->tasks = &queue();
    job->background = &notices();
    job->streams = m_services.streams;
    job->store = &storage();
    job->extractor = std::move(extractor);

    co_await job->store->initialize();
    job->info = job->infoCopy.value_or(QVariantMap{});
    job->trackingName = QuickDownloadNames::safeFileName(
        job->info.contains(QStringLiteral("filename"))
            ? job->info.value(QStringLiteral("filename")).toString()
            : (job->audio ? QStringLiteral("audio.mp3") : QStringLiteral("video.mp4")),
        job->audio);
    if (self)
        self->m_notices.forgetProgress(job->trackingName);
    // From here a queue task exists, and the ways out below must settle it: finishSingle does so,
    // or downloadSlideshowTrack when there is no track.
    job->taskId = job->tasks->trackExternalDownload(job->trackingName, job->audio ? QStringLiteral("audio") : QStringLiteral("video"));
    const QString link = job->info.value(QStringLiteral("url")).toString();
    // The information's own link is kept as the task's source, and the resolved stream stands in
    // when it has none.
    job->tasks->setTrackedSource(job->taskId, link.isEmpty() ? job->resolved : link);
    // Each run's notice is its own registration, so its ending releases exactly this run.
    job->noticeKey = QStringLiteral("quickdl:") + job->taskId;
    job->background->startDownload(job->noticeKey, job->trackingName);

    // The callbacks carry only a run number and plain flags: the transfer service copies them
    // inside co_await expressions, where GCC 12 may destroy a copy twice, which is harmless only
    // for captures without destructors. What they need lives in the run table until the run ends.
    job->run = registerRun(job->tasks, job->taskId, self);
    // Its destructor takes the row out on every way out of the coroutine, the early co_return
    // included. It runs after finishSingle, so the row is there until the ending is done.
    struct RunEnd {
        quint64 run;
        ~RunEnd() { unregisterRun(run); }
    } runEnd{job->run};
    std::optional<QVariantMap> result;
    std::optional<QString> failure;
    try {
        auto fetching = fetchSingle(self, job);
        result = co_await fetching;
        // An empty optional, unlike a map with success false, says that the task, the notice and
        // the screen were settled already; calling finishSingle as well would end the run twice.
        if (!result)
            co_return; // ended on its own
    } catch (const std::exception &error) {
        // A thrown error is kept as a failure code and handled below with the other endings, so
        // there is one place that closes a run.
        failure = QuickDownloadNames::failureCode(error);
    }
    finishSingle(self, *job, result.value_or(QVariantMap{}), failure);
}

// The parameters are taken by value so that they live in the coroutine's frame across the wait,
// whatever the caller does with its own.
QCoro::Task<bool> QuickDownloadRuns::detectImage(std::shared_ptr<SingleRun> job, QString mediaUrl)
{
    if (looksLikeImage(mediaUrl))
        co_return true;
    bool image = false;
    try {
        // No answer and any other kind both compare unequal to "image" and give false.
        image = (co_await job->service->detectMediaType(mediaUrl)) == std::optional<QString>(QStringLiteral("image"));
    } catch (const std::exception &) {
        // Failing to find out does not fail the download: the item is simply treated as not an
        // image.
        image = false;
    }
    co_return image;
}

// Picks the one way to fetch this item; the first case that fits wins. Returns the result map for
// finishSingle, or nothing when the run has been closed on the way. Errors thrown here reach the
// catch in performDownload.
QCoro::Task<std::optional<QVariantMap>> QuickDownloadRuns::fetchSingle(QPointer<QuickDownloadRuns> self,
                                                                       std::shared_ptr<SingleRun> job)
{
    // The reference stays good across the waits because the job parameter shares ownership of the
    // struct it points into.
    const QVariantMap &info = job->info;
    const quint64 run = job->run;
    // Without information the request is a map with the resolved stream as its link; with it, the
    // whole map goes along, headers included.
    const QVariantMap media = job->infoCopy ? info : QVariantMap{{QStringLiteral("url"), job->resolved}};
    QString mediaUrl = media.value(QStringLiteral("url")).toString();
    if (mediaUrl.isEmpty())
        mediaUrl = job->resolved;
    const QString platformKey = info.value(QStringLiteral("platform")).toString().toLower();
    // Both signs are needed: a source link on the video site and a quality recorded in the
    // information. A result from that site without the quality key takes the ordinary ways below.
    const bool videoSiteStream =
        downloads::YoutubeDownloadService::isYouTubeUrl(info.value(QStringLiteral("sourceUrl")).toString())
        && info.contains(QStringLiteral("selectedQuality"));
    bool image = false;
    // Detection may cost a wait, so it is skipped where the answer would not be used. As a result
    // image stays false in audio mode.
    if (!videoSiteStream && !job->audio && !mediaUrl.isEmpty()) {
        auto detecting = detectImage(job, mediaUrl);
        image = co_await detecting;
    }
    const downloads::DownloadService::Progress scrolling = [run](double p) { runProgress(run, p, true, true); };
    const downloads::DownloadService::Progress plain = [run](double p) { runProgress(run, p, true, false); };
    if (videoSiteStream) {
        // The local download updates the screen itself; the queue follows it here. It reads the
        // screen's choice, so a screen closed before it began ends the run as cancelled.
        if (!self)
            co_return QVariantMap{{QStringLiteral("success"), false}, {QStringLiteral("cancelled"), true}};
        // The flag screenToo is false, so this moves the queue's percentage and leaves the
        // screen's to the local download.
        const LocalProgress queueOnly = [run](double p, const QString &) { runProgress(run, p, false, false); };
        auto local = self->performYoutubeLocalDownload(queueOnly);
        co_return co_await local;
    }
    // A slideshow has pictures and a separate sound track rather than a video to take the audio
    // from, so audio mode fetches that track.
    if (job->audio && isTrueValue(info.value(QStringLiteral("isImageSlideshow")))) {
        auto track = downloadSlideshowTrack(self, job);
        co_return co_await track;
    }
    if (image) {
        const QString base = storage::FileNaming::removeForbidden(info.contains(QStringLiteral("title"))
                                                                      ? info.value(QStringLiteral("title")).toString()
                                                                      : QStringLiteral("media"))
                                 .trimmed();
        co_return co_await job->service->downloadImage(mediaUrl, job->index, plain, base);
    }
    // Tested before the two-stream case, so a manifest link is copied as a stream even when the
    // information also asks for joining.
    if (isStreamManifest(mediaUrl)) {
        auto copying = copyStream(self, job, mediaUrl);
        co_return co_await copying;
    }
    // The two sites differ: for reddit needsMux alone decides, while for bilibili requiresHeaders
    // is enough. A bilibili item with needsMux false and requiresHeaders true is still fetched by
    // the extractor.
    if ((platformKey == u"reddit" && isTrueValue(info.value(QStringLiteral("needsMux"))))
        || (platformKey == u"bilibili"
            && (isTrueValue(info.value(QStringLiteral("needsMux"))) || isTrueValue(info.value(QStringLiteral("requiresHeaders")))))) {
        auto joining = performTwoStreamDownload(job->extractor, job->store, platformKey, job->audio, info, run);
        co_return co_await joining;
    }
    // The result's request headers (a Referer some sites demand) go with its transfer.
    co_return co_await job->service->downloadVideo(media, job->audio, scrolling);
}

QCoro::Task<std::optional<QVariantMap>> QuickDownloadRuns::downloadSlideshowTrack(QPointer<QuickDownloadRuns> self,
                                                                                  std::shared_ptr<SingleRun> job)
{
    const QVariantMap &info = job->info;
    const QString track = info.value(QStringLiteral("audio")).toString();
    // Nothing can be fetched, so the run is closed on the spot: the queue task and notice first,
    // as they exist even without the screen, then the screen if it is mounted. The empty optional
    // keeps performDownload from closing it again.
    if (track.isEmpty()) {
        job->tasks->updateTrackedTask(job->taskId, std::nullopt, DownloadStatus::Failed, std::nullopt,
                                      downloads::Failures::ofCatalog(QStringLiteral("quick_download"), QStringLiteral("slideshow_no_audio")));
        job->background->cancelAll(job->noticeKey);
        if (self && self->m_mounted) {
            self->m_downloadProgress = 0;
            self->endRun();
            emit self->toastRequested(qs("slideshow_no_audio"), false);
        }
        co_return std::nullopt;
    }
    const QVariantMap trackMap{
        {QStringLiteral("url"), track},
        {QStringLiteral("filename"),
         QuickDownloadNames::titleBase(info.value(QStringLiteral("title")).toString(), QStringLiteral("audio")) + QStringLiteral(".m4a")},
        {QStringLiteral("headers"), info.value(QStringLiteral("headers"))}};
    const quint64 run = job->run;
    const downloads::DownloadService::Progress plain = [run](double p) { runProgress(run, p, true, false); };
    // The second argument is false although the run is in audio mode: the link already points to a
    // sound track, unlike the ordinary path, which passes job->audio.
    co_return co_await job->service->downloadVideo(trackMap, false, plain);
}

QCoro::Task<QVariantMap> QuickDownloadRuns::copyStream(QPointer<QuickDownloadRuns> self, std::shared_ptr<SingleRun> job,
                                                       QString mediaUrl)
{
    // A playlist or manifest is copied into a playable MP4; saved as it stands it would be a text
    // file posing as a finished video.
    if (!job->streams)
        throw std::runtime_error("This stream cannot be downloaded here.");
    // When there is no stream service, the throw above is caught in performDownload and ends the
    // run as failed, so from here on job->streams may be used.
    const quint64 run = job->run;
    auto item = std::make_shared<downloads::DownloadItem>();
    item->name = downloads::PageStreamDownloads::fixStreamFileName(
        QuickDownloadNames::titleBase(job->info.value(QStringLiteral("title")).toString()) + QStringLiteral(".mp4"));
    item->url = mediaUrl;
    item->type = QStringLiteral("video");
    downloads::StreamCallbacks callbacks;
    // The record counts in percent and runProgress in fractions, so 45 is passed on as 0.45.
    callbacks.onProgress = [run](const downloads::DownloadItem &record) { runProgress(run, record.progress / 100.0, true, true); };
    // The two endings only write into the run's row, since the callbacks may not capture anything
    // with a destructor; the lines after the wait read them back.
    callbacks.onComplete = [run](const downloads::DownloadItem &) { runStreamEnded(run, true, {}); };
    callbacks.onError = [run](const downloads::DownloadItem &, const QString &error) { runStreamEnded(run, false, error); };
    downloads::OrderedHeaders headers;
    const QVariantMap given = job->info.value(QStringLiteral("headers")).toMap();
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        headers.set(it.key(), it.value().toString());
    downloads::StreamOptions options;
    // The transfer, the screen's cancel() and the check after the wait each hold a copy of this
    // token, and the check relies on the copies sharing one state.
    platform::CancelToken cancel;
    options.cancel = cancel;
    if (self && self->m_mounted)
        self->m_streamCancel = cancel;
    const QString name = item->name;
    auto copying = job->streams->attemptHlsDashDownload(mediaUrl, name, item, callbacks, headers, options);
    co_await copying;
    // Dropped once the copy has ended, so that a later cancel() does not act on a finished
    // transfer.
    if (self)
        self->m_streamCancel.reset();
    // Taken as a copy, so no reference into the table is held. The row still exists, because
    // performDownload removes it only at its own end.
    const RunContext context = runs().value(run);
    // Asked before the reported ending: once the user has cancelled, the run counts as cancelled
    // whatever the callbacks said.
    if (cancel.isCancelled())
        co_return QVariantMap{{QStringLiteral("success"), false}, {QStringLiteral("cancelled"), true}};
    // If neither ending was reported the optional is empty, and the run counts as failed with an
    // empty message.
    if (context.streamSuccess.value_or(false))
        co_return QVariantMap{{QStringLiteral("success"), true}, {QStringLiteral("fileName"), name}};
    co_return QVariantMap{{QStringLiteral("success"), false}, {QStringLiteral("message"), context.streamError}};
}

// Closes a single run in one of four ways, tested in this order: thrown error, cancelled,
// unsuccessful, saved. Each settles the queue task and the notice before it looks at the screen,
// so those two end properly even when the screen has closed.
void QuickDownloadRuns::finishSingle(QPointer<QuickDownloadRuns> self, const SingleRun &job, const QVariantMap &result,
                                     const std::optional<QString> &failure)
{
    if (failure) {
        job.tasks->updateTrackedTask(job.taskId, std::nullopt, DownloadStatus::Failed, std::nullopt, *failure);
        job.background->cancelAll(job.noticeKey);
        if (!self || !self->m_mounted)
            return;
        emit self->bannerRequested(5, downloads::Failures::shownText(*failure), failedTitle(), QStringLiteral("error"));
        self->endRun();
        emit self->maintenanceSheetRequested(QString());
        return;
    }
    // Must stay ahead of the success test, because a cancelled result also carries success false
    // and would otherwise be shown as a failure.
    if (isTrueValue(result.value(QStringLiteral("cancelled")))) {
        job.tasks->updateTrackedTask(job.taskId, std::nullopt, DownloadStatus::Cancelled);
        job.background->cancelAll(job.noticeKey);
        if (!self || !self->m_mounted)
            return;
        self->m_downloadProgress = 0;
        self->endRun();
        emit self->toastRequested(qs("toast_download_cancelled"), false);
        return;
    }
    // A missing key reads as not true, so a result that says nothing about success is a failure.
    // The text is taken from "error" first and from "message" when that is empty.
    if (!isTrueValue(result.value(QStringLiteral("success")))) {
        QString text = result.value(QStringLiteral("error")).toString();
        if (text.isEmpty())
            text = result.value(QStringLiteral("message")).toString();
        // Two forms of one reason: the queue stores the code, while the notice and the banner get
        // the text made from it.
        const QString kept = QuickDownloadNames::failureCode(text), friendly = downloads::Failures::shownText(kept);
        job.tasks->updateTrackedTask(job.taskId, std::nullopt, DownloadStatus::Failed, std::nullopt, kept);
        job.background->stopDownload(job.noticeKey, false, job.trackingName, friendly);
        if (!self || !self->m_mounted)
            return;
        self->m_downloadProgress = 0;
        self->endRun();
        emit self->bannerRequested(5, friendly, failedTitle(), QStringLiteral("error"));
        emit self->maintenanceSheetRequested(QString());
        return;
    }
    const QString savedPath = result.value(QStringLiteral("filePath")).toString();
    job.tasks->updateTrackedTask(job.taskId, 100, DownloadStatus::Complete, savedPath);
    job.background->stopDownload(job.noticeKey, true, job.trackingName);
    if (!self || !self->m_mounted)
        return;
    const QString message = job.audio ? qs("snackbar_audio_completed") : qs("snackbar_download_completed");
    // Set before endRun() so that its changed signal already shows the full bar.
    self->m_downloadProgress = 1;
    self->endRun();
    // Called after endRun(), so whoever is told finds the screen idle again.
    self->succeeded();
    emit self->downloadCompleted(savedPath, message);
}

QCoro::Task<QVariantMap> QuickDownloadRuns::performTwoStreamDownload(std::shared_ptr<IPageExtractor> extractor,
                                                                     storage::StorageService *store, QString site, bool audio,
                                                                     QVariantMap info, quint64 run)
{
    const QString failedText = qs("site_download_failed", {{QStringLiteral("site"), site == u"reddit" ? QStringLiteral("Reddit") : QStringLiteral("Bilibili")}});
    if (!extractor)
        co_return failedResult(failedText);
    std::optional<QVariantMap> format;
    // A selectedQuality that is a map is the format itself. A value of another type, such as a
    // plain label, is passed over for the first entry in formats; with neither, the extractor is
    // given no format.
    const QVariant selected = info.value(QStringLiteral("selectedQuality"));
    if (selected.typeId() == QMetaType::QVariantMap)
        format = selected.toMap();
    else if (const QVariantList formats = info.value(QStringLiteral("formats")).toList(); !formats.isEmpty())
        format = formats.first().toMap();
    const std::function<void(double)> progress = [run](double p) { runProgress(run, p, true, true); };
    auto joining = extractor->downloadTwoStream(site, audio, format, info, progress);
    const IPageExtractor::TwoStreamOutcome outcome = co_await joining;
    // A cancellation can come as the flag or merely as wording: an error such as "Operation
    // Cancelled" contains "cancel" in lower case and is treated alike.
    if (outcome.cancelled || outcome.error.value_or(QString()).toLower().contains(u"cancel"))
        co_return failedResult(qs("toast_download_cancelled"), true);
    if (outcome.error)
        co_return failedResult(QuickDownloadNames::friendlyError(*outcome.error));
    // Neither an error nor a path was given, so the site's general failure text is used.
    if (!outcome.path)
        co_return failedResult(failedText);
    QString name = QuickDownloadNames::safeFileName(
        info.contains(QStringLiteral("filename")) ? info.value(QStringLiteral("filename")).toString() : QStringLiteral("video.mp4"),
        audio);
    // Replaces the extension with that of the file really made: the name "clip.final.mp4" is cut
    // at position 10 to "clip.final", and a temporary "out.MKV" makes it "clip.final.mkv". Testing
    // for dot > 0 keeps a name that merely starts with a dot from becoming empty.
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    const QString temp = *outcome.path;
    name += u'.' + temp.section(u'.', -1).toLower();
    auto saving = store->saveFile(temp, name, audio);
    const platform::Result<QString> saved = co_await saving;
    // Removed after the save has ended, whether or not it worked, so a failed save leaves no
    // temporary file behind; removing it before the wait would take the source away.
    QFile::remove(temp);
    if (!saved.ok())
        co_return failedResult(qs(audio ? "error_save_audio_failed" : "error_save_failed"));
    co_return QVariantMap{{QStringLiteral("success"), true},
                          {QStringLiteral("filePath"), saved.value()},
                          {QStringLiteral("fileName"), name},
                          {QStringLiteral("fileSize"), QFileInfo(saved.value()).size()}};
}

// --- The selected items --------------------------------------------------------------------------

QCoro::Task<void> QuickDownloadRuns::performMultiDownload()
{
    QPointer<QuickDownloadRuns> self(this);
    auto job = std::make_shared<MultiRun>();
    job->audio = m_result->isAudioMode;
    job->info = m_result->info();
    job->items = m_result->mediaItems;
    // Ascending, so a selection of {3, 0, 2} is downloaded as 0, 2, 3 whatever the order of the
    // taps.
    job->order = m_result->sortedSelection();
    job->n = int(job->order.size());
    job->service = &transfers();
    job->tasks = &queue();
    job->background = &notices();
    m_currentItem = 0;
    m_totalItems = job->n;
    m_statusText = qs("status_preparing");
    emit changed();

    // All the pictures share one sound track, so a single transfer replaces the loop. It is split
    // off before the batch's notice begins, so there is none to end.
    if (job->audio && isTrueValue(job->info.value(QStringLiteral("isImageSlideshow")))) {
        auto audio = downloadSlideshowAudio(job->info);
        co_await audio;
        co_return;
    }

    job->batchName = QuickDownloadNames::generateFileName(job->audio);
    job->noticeKey = QStringLiteral("quickdl-batch:") + job->batchName;
    job->background->startDownload(job->noticeKey, job->batchName);
    // The run's progress callbacks carry only its number (see performDownload).
    job->run = registerRun(job->tasks, {}, self);
    runs()[job->run].notices = job->background;
    runs()[job->run].noticeKey = job->noticeKey;
    runs()[job->run].noticeName = job->batchName;
    struct RunEnd {
        quint64 run;
        ~RunEnd() { unregisterRun(run); }
    } runEnd{job->run};
    for (int k = 0; k < job->n; ++k) {
        // Tested anew for each item, since the screen can close or cancel() can clear the flag
        // during the waits of the one before.
        if (!self || !self->m_mounted || !self->m_isDownloading)
            break;
        auto downloading = self->downloadMultiItem(job, k);
        const ItemOutcome outcome = co_await downloading;
        if (outcome == ItemOutcome::Stop)
            break;
        // A skipped item made no transfer, so the next follows without the pause.
        if (outcome == ItemOutcome::Skipped)
            continue;
        // The pause lies between items and not after the last: with n = 3 it follows k = 0 and k =
        // 1. A failed item is followed by it too.
        if (k < job->n - 1 && self && self->m_isDownloading) {
            platform::ClockDelay pause(400, self.data());
            co_await pause;
        }
    }
    // Reached however the loop ends, so the batch's notice is closed after a stop as well.
    finishMulti(self, *job);
}

QCoro::Task<void> QuickDownloadRuns::downloadSlideshowAudio(QVariantMap info)
{
    QPointer<QuickDownloadRuns> self(this);
    const QString track = info.value(QStringLiteral("audio")).toString();
    // No finishing method follows on this path, so the flags that download() set are cleared here;
    // otherwise further taps would be refused.
    if (track.isEmpty()) {
        m_isDownloading = false;
        m_isPreparingDownload = false;
        m_statusText.clear();
        emit changed();
        emit toastRequested(qs("slideshow_no_audio"), false);
        co_return;
    }
    m_totalItems = 1;
    m_currentItem = 1;
    m_statusText = qs("status_downloading_audio");
    emit changed();
    QString base = storage::FileNaming::removeForbidden(info.value(QStringLiteral("title")).toString()).trimmed();
    if (base.isEmpty())
        base = QStringLiteral("audio");
    const QVariantMap trackMap{{QStringLiteral("url"), track}, {QStringLiteral("filename"), base + QStringLiteral(".m4a")}, {QStringLiteral("headers"), info.value(QStringLiteral("headers"))}};
    // Without a task id and a notice, progress goes to the screen alone.
    const quint64 run = registerRun(&queue(), {}, self);
    const downloads::DownloadService::Progress progress = [run](double p) { runProgress(run, p, true, false); };
    QVariantMap result;
    try {
        // If this throws, result stays an empty map, which reads as unsuccessful below.
        result = co_await transfers().downloadVideo(trackMap, false, progress);
    } catch (const std::exception &) {
    }
    unregisterRun(run);
    if (!self || !self->m_mounted)
        co_return;
    // Hands back the current value, so the bar stays where the transfer left it while the rest of
    // the run's state is cleared.
    self->finishProgress(self->m_downloadProgress);
    if (isTrueValue(result.value(QStringLiteral("success")))) {
        self->succeeded();
        emit self->toastRequested(qs("toast_audio_saved"), true);
    } else {
        self->reportUntracked(result, trackMap.value(QStringLiteral("url")).toString(), QStringLiteral("slideshow_audio"));
        emit self->toastRequested(qs("toast_audio_failed"), false);
    }
}

// Reports a failure of a transfer that has no queue task of its own. A cancellation is the user's
// choice and is not reported.
void QuickDownloadRuns::reportUntracked(const QVariantMap &result, const QString &url, const QString &stage) const
{
    if (isTrueValue(result.value(QStringLiteral("cancelled"))))
        return;
    QString error = result.value(QStringLiteral("error")).toString();
    if (error.isEmpty())
        error = result.value(QStringLiteral("message")).toString();
    if (error.isEmpty())
        error = QStringLiteral("Download failed");
    // Done before the text is judged or sent, so neither the filter nor the reporter sees the raw
    // message.
    error = platform::redactUrlsInText(error);
    if (!downloads::Failures::shouldReport(error))
        return;
    const QVariantMap meta{{QStringLiteral("source"), QStringLiteral("quick_download")}, {QStringLiteral("stage"), stage}};
    const QString link = downloads::Failures::reportableUrl(url);
    // With no reporter, the stage and the link go to the log and the error text is left out.
    if (m_services.reporter)
        m_services.reporter->report(error, meta, QuickLinks::platformLabelForUrl(url), link);
    else
        qCInfo(lcQuickdl).noquote() << "failure report:" << stage << link;
}

// Handles item k of the batch and tells the loop how to go on: Stop ends the batch, Skipped moves
// on at once, Saved and Failed move on after the pause.
QCoro::Task<QuickDownloadRuns::ItemOutcome> QuickDownloadRuns::downloadMultiItem(std::shared_ptr<MultiRun> job, int k)
{
    QPointer<QuickDownloadRuns> self(this);
    const quint64 run = job->run;
    const bool audio = job->audio;
    const int n = job->n;
    const int index = job->order.at(k);
    // An index outside the list gives an empty map, hence an empty link, and is counted as failed
    // below instead of reading past the end.
    const QVariantMap item = index >= 0 && index < job->items.size() ? job->items.at(index).toMap() : QVariantMap{};
    const QString url = item.value(QStringLiteral("url")).toString();
    bool image = item.value(QStringLiteral("type")).toString().toLower() == u"image";
    // For such a link the service's answer overrides the declared type. If it gives neither kind,
    // or throws, the declared type stands.
    if (url.contains(u"token=")) {
        try {
            const std::optional<QString> kind = co_await job->service->detectMediaType(url);
            if (kind == std::optional<QString>(QStringLiteral("image")))
                image = true;
            else if (kind == std::optional<QString>(QStringLiteral("video")))
                image = false;
        } catch (const std::exception &) {
        }
        // The wait above may have outlasted the screen, and the lines below use self directly.
        if (!self || !self->m_mounted || !self->m_isDownloading)
            co_return ItemOutcome::Stop;
    }
    if (url.isEmpty()) {
        ++job->failed;
        co_return ItemOutcome::Skipped;
    }
    // A title key wins even when its text is blank; the name then comes from the whole post's
    // title, not from the item's file name, and at last from "media".
    QString itemTitle = item.contains(QStringLiteral("title"))      ? item.value(QStringLiteral("title")).toString().trimmed()
                        : item.contains(QStringLiteral("filename")) ? item.value(QStringLiteral("filename")).toString().trimmed()
                                                                    : QString();
    if (itemTitle.isEmpty()) {
        itemTitle = job->info.value(QStringLiteral("title")).toString().trimmed();
        if (itemTitle.isEmpty())
            itemTitle = QStringLiteral("media");
    }
    const QString base = QuickDownloadNames::titleBase(itemTitle);
    // Shown counting from 1, so the first item of three reads as 1 of 3.
    self->m_currentItem = k + 1;
    self->m_downloadProgress = 0;
    const i18n::Params position{{QStringLiteral("current"), number(k + 1)}, {QStringLiteral("total"), number(n)}};
    self->m_statusText = audio ? qs("status_extracting_n", position) : qs("status_item_n", position);
    emit self->changed();
    emit self->scrollToProgressRequested(true);
    // Comes after the position was shown, so the counter still moves past the image. Neither
    // counter of the job changes.
    if (audio && image)
        co_return ItemOutcome::Skipped;
    const downloads::DownloadService::Progress scrolling = [run](double p) { runProgress(run, p, true, true); };
    const downloads::DownloadService::Progress plain = [run](double p) { runProgress(run, p, true, false); };
    QVariantMap result;
    try {
        if (image) {
            result = co_await job->service->downloadImage(url, index, plain, base);
        } else {
            // The headers are those of the post, as they are kept in its information and not read
            // from the item.
            const QVariantMap map{
                {QStringLiteral("url"), url},
                {QStringLiteral("filename"), QuickDownloadNames::resolveUniqueFileName(base + QStringLiteral(".mp4"), job->usedNames)},
                {QStringLiteral("title"), itemTitle},
                {QStringLiteral("headers"), job->info.value(QStringLiteral("headers"))}};
            result = co_await job->service->downloadVideo(map, audio, scrolling);
        }
    } catch (const std::exception &error) {
        qCInfo(lcQuickdl).noquote() << "item" << k + 1 << "failed:" << QuickDownloadNames::friendlyError(error);
        // Carries no text, so reportUntracked falls back to its general wording; the details went
        // to the log above.
        result = {{QStringLiteral("success"), false}};
    }
    // Cancelling one item ends the whole batch, and the item counts neither as saved nor as
    // failed.
    if (isTrueValue(result.value(QStringLiteral("cancelled"))))
        co_return ItemOutcome::Stop;
    if (!isTrueValue(result.value(QStringLiteral("success")))) {
        ++job->failed;
        self->reportUntracked(result, url, image ? QStringLiteral("post_image") : QStringLiteral("post_item"));
        co_return ItemOutcome::Failed;
    }
    ++job->saved;
    const QString path = result.value(QStringLiteral("filePath")).toString();
    // The queue's record needs a path, so a saved item without one is counted but not listed. It
    // goes through the job and works without the screen.
    if (!path.isEmpty()) {
        QString fileName = result.value(QStringLiteral("fileName")).toString();
        if (fileName.isEmpty())
            fileName = base + (audio ? QStringLiteral(".m4a") : QStringLiteral(".mp4"));
        job->tasks->recordCompleted(fileName, audio ? QStringLiteral("audio") : QStringLiteral("video"), path);
    }
    if (self && self->m_mounted)
        emit self->toastRequested(qs(audio ? "toast_audio_n_saved" : "toast_item_n_saved", position), true);
    co_return ItemOutcome::Saved;
}

void QuickDownloadRuns::finishMulti(QPointer<QuickDownloadRuns> self, const MultiRun &job)
{
    if (!self || !self->m_mounted) {
        // The screen closed: the batch's notice still ends.
        job.background->cancelAll(job.noticeKey);
        return;
    }
    // The bar shows whether anything was saved, not the share: one saved item out of five still
    // gives 1.0.
    self->finishProgress(job.saved >= 1 ? 1.0 : 0.0);
    // With nothing saved, an audio run without failures goes to the next branch, since the images
    // it passed over were not counted; the other runs with nothing saved are told that it failed.
    if (job.saved == 0 && (job.failed > 0 || !job.audio)) {
        job.background->stopDownload(job.noticeKey, false, job.batchName);
        emit self->toastRequested(qs("toast_all_failed"), false);
        emit self->maintenanceSheetRequested(QString());
    } else if (job.saved == 0) {
        // Ended as a success, because no transfer went wrong.
        job.background->stopDownload(job.noticeKey, true, job.batchName);
        emit self->toastRequested(qs("toast_only_images"), false);
    } else {
        job.background->stopDownload(job.noticeKey, true, job.batchName);
        self->succeeded();
        // With 3 saved and none failed the text names just the 3; with 3 saved and 2 failed it
        // names both. Images passed over appear in neither number.
        const QString text = job.failed == 0
                                 ? qs(job.audio ? "summary_audio_saved" : "summary_items_saved", {{QStringLiteral("n"), number(job.saved)}})
                                 : qs("summary_saved_failed", {{QStringLiteral("saved"), number(job.saved)}, {QStringLiteral("failed"), number(job.failed)}});
        emit self->multiDownloadSummary(text);
    }
}

} // namespace corvane::quickdl
