// The video site's runs: one stream downloaded on the device, and a playlist's selected videos.
#include "quickdl/quickdownloadruns.h"

#include "downloads/failures.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadtask.h"
#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "platform/clockdelay.h"
#include "platform/notifier.h"
#include "quickdl/logging.h"
#include "quickdl/quickdownloadnames.h"
#include "quickdl/quickdownloadnotices.h"
#include "quickdl/quickdownloadresult.h"
#include "storage/storageservice.h"

#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <vector>

namespace corvane::quickdl {

using downloads::DownloadStatus;

namespace {

// An absent key and an empty value both come back as an empty string, so callers test isEmpty()
// and need no separate check for presence.
QString text(const QVariantMap &map, const char *key) { return map.value(QLatin1String(key)).toString(); }

// Looks the key up in the quick_download catalog; params fill the placeholders of the entry.
QString qs(const char *key, const i18n::Params &params = {}) { return i18n::catalogText(QStringLiteral("quick_download"), QLatin1String(key), params); }
QString number(qsizetype n) { return QString::number(n); }
// A playlist's status while items still run, and once the last ones finish.
const char *batchStatusKey(bool audio, bool finishing)
{
    if (finishing)
        return audio ? "status_batch_audio_finishing" : "status_batch_finishing";
    return audio ? "status_batch_audio_active" : "status_batch_active";
}
// Rounds down, so 0.996 shows as 99 and the text reaches 100 only when the fraction reaches 1.
QString percentOf(double fraction) { return i18n::percentText(int(std::floor(fraction * 100)), i18n::currentLocale()); }

// A format without a stream type is a muxed one.
QString streamTypeOf(const QVariantMap &format)
{
    const QString type = text(format, "streamType");
    return type.isEmpty() ? QStringLiteral("muxed") : type;
}

// A format without a number counts as 0: it sorts behind the numbered ones and passes an "at or
// below" test.
int qualityNumOf(const QVariantMap &format) { return format.value(QStringLiteral("qualityNum")).toInt(); }

// A value that is not a list gives an empty list, and entries that are not maps are dropped, so
// callers can loop over the result without checking types.
QList<QVariantMap> formatMaps(const QVariant &value)
{
    QList<QVariantMap> out;
    for (const QVariant &v : value.toList())
        if (v.typeId() == QMetaType::QVariantMap)
            out.append(v.toMap());
    return out;
}

// Highest qualityNum first. The sort is stable, so formats of equal quality keep the order in
// which the site listed them. Works on its own copy; the caller's list is unchanged.
QList<QVariantMap> bestFirst(QList<QVariantMap> formats)
{
    std::stable_sort(formats.begin(), formats.end(),
                     [](const QVariantMap &a, const QVariantMap &b) { return qualityNumOf(a) > qualityNumOf(b); });
    return formats;
}

// Sorted best first, so callers take first(): streams numbered 48, 160 and 128 come back as 160,
// 128, 48. Empty when the video has no stream marked audioOnly.
QList<QVariantMap> audioStreams(const QList<QVariantMap> &formats)
{
    QList<QVariantMap> out;
    for (const QVariantMap &f : formats)
        if (streamTypeOf(f) == u"audioOnly")
            out.append(f);
    return bestFirst(out);
}

// The shape shared by the failure results here. A cancel is also "not a success"; the separate
// flag lets the reader of the map tell it from a real failure.
QVariantMap failed(const QString &message, bool cancelled = false)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}, {QStringLiteral("cancelled"), cancelled}};
}

// The size is read from the file at the saved path and is 0 when no file can be found under that
// path.
QVariantMap savedResult(const QString &path, const QString &name)
{
    const QFileInfo info(path);
    return {{QStringLiteral("success"), true},
            {QStringLiteral("filePath"), path},
            {QStringLiteral("fileName"), name},
            {QStringLiteral("fileSize"), info.exists() ? info.size() : qint64(0)}};
}

bool isTrueValue(const QVariant &v) { return QuickDownloadFields::isTrueValue(v); }

// One local download: the runs it updates and the caller's progress, reached from the stream's
// callbacks by number.
struct LocalRun {
    // Turns null by itself when the screen is destroyed, so a callback arriving later can test for
    // it.
    QPointer<QuickDownloadRuns> screen;
    QuickDownloadRuns::LocalProgress onProgress;
    bool audio = false;
    bool videoOnly = false;
    double shown = 0; // the fraction last shown, kept for when the screen has gone
};

// Callbacks hold a run number instead of a pointer and look the run up here. Once the run has
// ended its entry is gone, the lookup finds nothing and a late callback does nothing.
QHash<quint64, LocalRun> &localRuns()
{
    static QHash<quint64, LocalRun> table;
    return table;
}

} // namespace

// What one local download needs, fixed when it starts.
struct QuickDownloadRuns::LocalJob {
    // Held through a shared pointer by performYoutubeLocalDownload and downloadAndSave, so that
    // the first can still see in temp what the second left behind after an exception.
    IVideoSiteSource *site = nullptr;
    storage::StorageService *store = nullptr;
    bool audio = false;
    bool videoOnly = false;
    QVariantMap sel;
    QString videoId;
    QString base;
    // Best first; downloadAndSave takes the first one in audio mode.
    QList<QVariantMap> audioFormats;
    LocalProgress onProgress;
    quint64 run = 0;
    std::optional<QString> temp; // the downloaded file until it is saved
};

// The state shared by a playlist's workers. A "position" counts the selected videos from 0 and
// indexes sorted, whose entry is in turn the index into items: with sorted = {2, 5}, position 1
// means items[5]. infos, names, active, taskIds and noticeIds all go by position, not by item
// index.
struct QuickDownloadRuns::PlaylistBatch {
    quint64 id = 0;
    QPointer<QuickDownloadRuns> screen;
    IVideoSiteSource *site = nullptr;
    storage::StorageService *store = nullptr;
    downloads::CentralDownloadManager *tasks = nullptr;
    downloads::BackgroundDownloadService *notices = nullptr;
    bool audio = false;
    std::optional<QString> selectedQuality;
    QVariantList items;
    QList<int> sorted;
    int n = 0;
    // saved and failed leave out cancelled items, while finished counts them too, so saved +
    // failed can be smaller than finished.
    int saved = 0;
    int failed = 0;
    QString batchName;
    QString noticeKey;
    // One slot per position, made empty by startBatch; a slot still empty after resolving marks a
    // video that could not be looked up.
    QList<std::optional<QVariantMap>> infos;
    std::deque<int> resolveQueue;
    int resolved = 0;
    QStringList names;
    std::deque<int> downloadQueue;
    // The fraction reached by each download now running. An item that has ended must not stay
    // here, as finished already counts it as a whole one.
    QMap<int, double> active;
    int finished = 0;
    std::optional<qint64> lastRender;
    // What was last sent to each queue task and when, keyed by task id; playlistItemProgress uses
    // the two to hold back updates.
    QHash<QString, int> lastPct;
    QHash<QString, qint64> lastAt;
    QHash<int, QString> taskIds; // position → its queue task
    QHash<int, int> noticeIds;   // position → its notification, withdrawn when the screen has gone

    // False as soon as the screen is destroyed, unmounted or no longer downloading. Workers ask
    // before taking their next item, so an item already under way still runs to its own end.
    bool running() const { return screen && screen->m_mounted && screen->m_isDownloading; }
    // One more item has ended, well or not.
    void ended(int position)
    {
        // The item leaves active before the render; otherwise it would count once as finished and
        // again by its fraction. The render is forced because the time limit could swallow the
        // last one and leave the display short of the end.
        ++finished;
        active.remove(position);
        renderPlaylistProgress(*this, true);
    }
};

// Keeps a batch reachable by number for its progress callbacks; performYoutubePlaylistBatch adds
// the entry and takes it out when it ends.
QHash<quint64, std::shared_ptr<QuickDownloadRuns::PlaylistBatch>> &QuickDownloadRuns::playlistBatches()
{
    static QHash<quint64, std::shared_ptr<PlaylistBatch>> table;
    return table;
}

// The shown progress only rises: after 0.6, a report of 0.4 still returns 0.6. Starting again from
// zero needs m_youtubeProgress to be reset, as performYoutubeLocalDownload does.
double QuickDownloadRuns::bumpYtProgress(double fraction)
{
    if (fraction > m_youtubeProgress)
        m_youtubeProgress = fraction;
    return m_youtubeProgress;
}

void QuickDownloadRuns::localStreamProgress(quint64 run, double p)
{
    const auto it = localRuns().find(run);
    if (it == localRuns().end())
        return;
    QuickDownloadRuns *screen = it->screen.data();
    // With the screen gone, the fraction kept in the run's entry takes over as the lower bound, so
    // the caller's progress still does not move backwards.
    const double q = screen ? screen->bumpYtProgress(p) : std::max(it->shown, p);
    it->shown = q;
    const i18n::Params percent{{QStringLiteral("percent"), percentOf(q)}};
    QString line;
    QString reported;
    // In audio mode the caller gets the plain status while the screen's line carries the
    // percentage; for video both get the same line.
    if (it->audio) {
        reported = qs("status_downloading_audio");
        line = qs("downloading_audio_text", percent);
    } else {
        line = qs(it->videoOnly ? "status_downloading_percent_merge" : "status_downloading_percent", percent);
        reported = line;
    }
    // Copied out before the call, so the call does not depend on the table entry, which may change
    // or go while the callback runs. The entry is not read again below.
    const LocalProgress onProgress = it->onProgress;
    if (onProgress)
        onProgress(q, reported);
    // A screen that exists but is unmounted gets no updates, though the caller's callback has
    // already had its report.
    if (screen && screen->m_mounted) {
        screen->m_downloadProgress = q;
        screen->m_statusText = line;
        emit screen->changed();
        emit screen->scrollToProgressRequested(false);
    }
}

void QuickDownloadRuns::localStreamStatus(quint64 run, const QString &status)
{
    const auto it = localRuns().find(run);
    if (it == localRuns().end())
        return;
    QuickDownloadRuns *screen = it->screen.data();
    // In audio mode the site's status goes to the screen only. For video the caller gets it with
    // the fraction last shown, since a status brings no progress of its own.
    if (!it->audio && it->onProgress) {
        const LocalProgress onProgress = it->onProgress;
        onProgress(screen ? screen->m_downloadProgress : it->shown, status);
    }
    if (screen && screen->m_mounted) {
        screen->m_statusText = status;
        emit screen->changed();
    }
}

// The chosen stream's address has expired: another format with one, a muxed one first.
std::optional<QVariantMap> QuickDownloadRuns::otherStreamWithAddress() const
{
    // Needs videoInfo to be set; the caller checks that first. Both loops follow the list's own
    // order, so this gives the first match and not the best quality.
    const QList<QVariantMap> formats = formatMaps(m_result->videoInfo->value(QStringLiteral("allFormats")));
    for (const QVariantMap &f : formats)
        if (streamTypeOf(f) == u"muxed" && !text(f, "url").isEmpty())
            return f;
    for (const QVariantMap &f : formats)
        if (!text(f, "url").isEmpty())
            return f;
    return std::nullopt;
}

// The format a failed download tries again with: 360p muxed, else any 360p, else the first
// format; none when the failed format already is it (by what made the choice).
std::optional<QVariantMap> QuickDownloadRuns::fallbackFormat() const
{
    // Needs videoInfo to be set. With 720 muxed failed and a 360 muxed in the list, the 360 is
    // returned; once that one is the selected quality, the result is none, so it is not offered
    // again after its own failure.
    const QList<QVariantMap> formats = formatMaps(m_result->videoInfo->value(QStringLiteral("allFormats")));
    const QVariantMap failedFormat = m_result->videoInfo->value(QStringLiteral("selectedQuality")).toMap();
    for (const QVariantMap &f : formats)
        if (qualityNumOf(f) == 360 && streamTypeOf(f) == u"muxed") {
            // The stream type counts here: a failed 360 videoOnly stream may still be followed by
            // the 360 muxed one.
            if (qualityNumOf(failedFormat) == 360 && streamTypeOf(failedFormat) == u"muxed")
                return std::nullopt;
            return f;
        }
    // Reached only when the list has no muxed 360 stream, so the number alone decides.
    for (const QVariantMap &f : formats)
        if (qualityNumOf(f) == 360) {
            if (qualityNumOf(failedFormat) == 360)
                return std::nullopt;
            return f;
        }
    // With no 360 at all, whole maps are compared. For a list of 1080 and 720 with 720 failed,
    // 1080 is tried; if 1080 was the one that failed, there is nothing to try.
    if (!formats.isEmpty() && failedFormat != formats.first())
        return formats.first();
    return std::nullopt;
}

// Runs one download from the selected quality to a result map. The checks return before the run is
// registered; downloadAndSave then does the work. What it returns, failures included, is passed on
// as it is; only an exception leads to the cleanup and the retry with fallbackFormat below.
QCoro::Task<QVariantMap> QuickDownloadRuns::performYoutubeLocalDownload(LocalProgress onProgress)
{
    // The screen can be destroyed while the coroutine is suspended, so after an await members are
    // reached through self and not through this.
    QPointer<QuickDownloadRuns> self(this);
    auto job = std::make_shared<LocalJob>();
    job->site = m_services.videoSite;
    job->store = &storage();
    job->audio = m_result->isAudioMode;
    // bumpYtProgress only raises the value, so without this reset a retry would begin at the point
    // where the failed try stopped.
    m_youtubeProgress = 0;
    if (!m_result->videoInfo)
        co_return failed(qs("error_no_video_info"));
    const QVariant chosen = m_result->videoInfo->value(QStringLiteral("selectedQuality"));
    if (chosen.typeId() != QMetaType::QVariantMap)
        co_return failed(qs("error_no_quality"));
    job->sel = chosen.toMap();
    if (text(job->sel, "url").isEmpty()) {
        const std::optional<QVariantMap> other = otherStreamWithAddress();
        // The replacement becomes the selected quality and the method starts over. As the
        // replacement has an address, the new call gets past this check.
        if (other && m_mounted) {
            m_result.change([&](QuickDownloadFields &r) { r.videoInfo->insert(QStringLiteral("selectedQuality"), *other); });
            auto again = performYoutubeLocalDownload(onProgress);
            co_return co_await again;
        }
        co_return failed(qs("error_stream_expired"));
    }
    // A reference into the screen's fields, read only before the first await; what is needed later
    // is copied into the job.
    const QVariantMap &info = *m_result->videoInfo;
    job->videoId = text(info, "videoId");
    // Presence decides, not content: a title that is there but empty goes on to titleBase and is
    // not replaced by the filename.
    const QString title = info.contains(QStringLiteral("title"))      ? text(info, "title")
                          : info.contains(QStringLiteral("filename")) ? text(info, "filename")
                                                                      : QStringLiteral("media");
    job->base = QuickDownloadNames::titleBase(title);
    job->videoOnly = streamTypeOf(job->sel) == u"videoOnly";
    job->audioFormats = audioStreams(formatMaps(info.value(QStringLiteral("allFormats"))));
    job->onProgress = onProgress;

    // Numbers are not reused, so a late callback of a failed try cannot be taken for one of its
    // retry, which registers under a number of its own.
    static quint64 lastRun = 0;
    job->run = ++lastRun;
    localRuns().insert(job->run, LocalRun{self, onProgress, job->audio, job->videoOnly, 0});
    // Takes the entry out on every way out of the coroutine, by return or by exception. During a
    // retry the first try's entry stays until the retry has returned.
    struct RunEnd {
        quint64 run;
        ~RunEnd() { localRuns().remove(run); }
    } runEnd{job->run};

    // C++ allows no co_await inside a catch block, so the handler only notes the error and the
    // pause and retry follow after it.
    QString errorText;
    QString friendly;
    try {
        auto saving = downloadAndSave(self, job);
        co_return co_await saving;
    } catch (const std::exception &error) {
        errorText = QString::fromUtf8(error.what());
        friendly = QuickDownloadNames::friendlyError(error);
    }
    // Set only when the stream had arrived but was not yet dealt with by the save; an error during
    // the download itself leaves nothing here to delete.
    if (job->temp)
        QuickDownloadNames::tryCleanup(*job->temp);
    // A cancel is recognised by its wording: an error text containing "cancel" in any letter case
    // counts as one and is not retried. An error reworded without it would start the fallback.
    const bool cancelled = errorText.toLower().contains(u"cancel");
    // The tests run from left to right, so self is known to be alive before its fields are read,
    // and videoInfo to be set before fallbackFormat needs it.
    const std::optional<QVariantMap> fallback =
        !cancelled && self && self->m_mounted && self->m_result->videoInfo
                && self->m_result->videoInfo->contains(QStringLiteral("allFormats"))
            ? self->fallbackFormat()
            : std::nullopt;
    if (fallback) {
        qCInfo(lcQuickdl).noquote() << "video-site download failed, retrying at 360p:" << friendly;
        emit self->toastRequested(qs("status_retry_360"), false);
        // Both the chosen format and its quality label change together, so the screen's selection
        // matches what is downloaded next.
        self->m_result.change([&](QuickDownloadFields &r) {
            r.videoInfo->insert(QStringLiteral("selectedQuality"), *fallback);
            r.selectedQuality = text(*fallback, "quality");
        });
        self->m_downloadProgress = 0;
        self->m_statusText = qs("status_retry_360");
        emit self->changed();
        // The pause wakes on a context of the run's own, so a closed screen does not leave the run waiting.
        QObject pauseContext;
        platform::ClockDelay pause(1000, &pauseContext);
        co_await pause;
        // Checked again because the screen may have closed during the pause; then the first
        // failure is returned below.
        if (self && self->m_mounted) {
            auto again = self->performYoutubeLocalDownload(onProgress);
            co_return co_await again;
        }
    }
    co_return failed(cancelled ? qs("toast_download_cancelled") : friendly, cancelled);
}

// Downloads to a temporary file and then saves it under the video's name. Failures it can name
// come back as a result map; a thrown one goes to performYoutubeLocalDownload, which cleans up and
// may try another format.
QCoro::Task<QVariantMap> QuickDownloadRuns::downloadAndSave(QPointer<QuickDownloadRuns> self, std::shared_ptr<LocalJob> job)
{
    const quint64 run = job->run;
    // The callbacks carry only the run's number (see performDownload).
    const IVideoSiteSource::Progress progress = [run](double p) { localStreamProgress(run, p); };
    const IVideoSiteSource::Status status = [run](const QString &s) { localStreamStatus(run, s); };
    if (!job->site)
        throw std::runtime_error("The video site cannot be reached from here.");
    QString name;
    if (job->audio) {
        // self is used unchecked here because a QCoro task starts running inside the call and has
        // not been suspended yet. Past the first await it is tested before each use.
        self->m_statusText = qs("status_downloading_audio");
        self->m_downloadProgress = 0;
        emit self->changed();
        if (job->audioFormats.isEmpty())
            co_return failed(qs("error_no_audio_stream"));
        auto downloading = job->site->downloadStream(true, progress, job->audioFormats.first(), job->videoId, status);
        job->temp = co_await downloading;
        name = job->base + QStringLiteral(".m4a");
    } else {
        const QString quality = text(job->sel, "quality");
        self->m_statusText = qs(job->videoOnly ? "status_downloading_quality_merge" : "status_downloading_quality", {{QStringLiteral("quality"), quality}});
        self->m_downloadProgress = 0;
        emit self->changed();
        auto downloading = job->site->downloadStream(false, progress, job->sel, job->videoId, status);
        job->temp = co_await downloading;
        const QFileInfo file(*job->temp);
        // A file under 1024 bytes counts as a failed download. Throwing, not returning, leaves
        // temp set for the caller to delete and lets the fallback format have its turn.
        if (!file.exists() || file.size() < 1024)
            throw std::runtime_error((QStringLiteral("Downloaded file is missing or too small: ") + *job->temp).toStdString());
        name = job->base + QStringLiteral(".mp4");
    }
    // Saving shows at least 97%: a stream that stopped at 0.9 moves up to 0.97, one that reported
    // 1.0 stays there. Without a screen the run's own last fraction is the lower bound.
    const double q = self ? self->bumpYtProgress(0.97) : std::max(0.97, localRuns().value(run).shown);
    if (self && self->m_mounted) {
        self->m_downloadProgress = q;
        self->m_statusText = qs("status_saving");
        emit self->changed();
    }
    if (job->onProgress)
        job->onProgress(q, qs("status_saving"));
    // Goes on without the screen, since the job carries the store, the path and the name.
    auto saving = job->store->saveFile(*job->temp, name, job->audio);
    const platform::Result<QString> saved = co_await saving;
    // The temporary file goes whether or not the save worked, and the reset tells the caller that
    // nothing is left to clean. If the save throws, neither line runs and the caller deletes the
    // file.
    QuickDownloadNames::tryCleanup(*job->temp);
    job->temp.reset();
    if (!saved.ok())
        co_return failed(qs(job->audio ? "error_save_audio_failed" : "error_save_failed"));
    co_return savedResult(saved.value(), name);
}

// --- A playlist ----------------------------------------------------------------------------------

QCoro::Task<std::optional<QVariantMap>> QuickDownloadRuns::fetchPlaylistItemInfoSafe(IVideoSiteSource *site, QVariantMap item)
{
    // Gives none for an item without a link, for a missing site and for a lookup that throws, so
    // one bad video does not stop the worker that goes through the rest.
    const QString url = text(item, "url");
    if (url.isEmpty() || !site)
        co_return std::nullopt;
    std::optional<QVariantMap> info;
    try {
        auto fetching = site->fetchVideoInfo(url);
        info = co_await fetching;
    } catch (const std::exception &error) {
        qCInfo(lcQuickdl).noquote() << "playlist video" << text(item, "videoId")
                                    << "could not be resolved:" << QuickDownloadNames::friendlyError(error);
    }
    co_return info;
}

// The overall fraction is the finished items plus the parts of the running ones, over the total:
// with 4 items, 1 finished and two at 0.5 and 0.25, it is 1.75 / 4 = 0.4375.
void QuickDownloadRuns::renderPlaylistProgress(PlaylistBatch &batch, bool force)
{
    QuickDownloadRuns *screen = batch.screen.data();
    if (!screen || !screen->m_mounted)
        return;
    const qint64 now = platform::Clock::instance().nowMs();
    // Unforced renders closer than 200 ms to the last one are dropped, as several downloads report
    // at once. The first render goes through because lastRender is still unset.
    if (!force && batch.lastRender && now - *batch.lastRender < 200)
        return;
    batch.lastRender = now;
    double sum = batch.finished;
    for (const double fraction : std::as_const(batch.active))
        sum += fraction;
    screen->m_downloadProgress = batch.n > 0 ? std::clamp(sum / batch.n, 0.0, 1.0) : 0.0;
    screen->m_currentItem = batch.finished;
    // With nothing running, the status takes its finishing wording.
    screen->m_statusText = qs(batchStatusKey(batch.audio, batch.active.isEmpty()), {{QStringLiteral("done"), number(batch.finished)}, {QStringLiteral("total"), number(batch.n)}, {QStringLiteral("active"), number(batch.active.size())}});
    emit screen->changed();
}

// Called from the stream's callback with numbers only. One report feeds the item's notice, its
// queue task and the screen's overall progress, the last two at a limited rate.
void QuickDownloadRuns::playlistItemProgress(quint64 batchId, int position, double p)
{
    const std::shared_ptr<PlaylistBatch> batch = playlistBatches().value(batchId);
    if (!batch)
        return;
    const double fraction = std::clamp(p, 0.0, 1.0);
    batch->active[position] = fraction;
    const QString name = batch->names.value(position);
    if (QuickDownloadRuns *screen = batch->screen.data())
        screen->m_notices.updateProgress(
            name,
            qs(batch->audio ? "notice_audio_progress" : "notice_item_progress",
               {{QStringLiteral("current"), number(position + 1)}, {QStringLiteral("total"), number(batch->n)}, {QStringLiteral("percent"), percentOf(fraction)}}),
            fraction, screen->m_result->isAudioMode);
    const QString taskId = batch->taskIds.value(position);
    // Rounded to the nearest here, while the notice's text rounds down: 0.996 gives the task 100
    // and the notice 99.
    const int pct = int(std::lround(fraction * 100));
    const qint64 now = platform::Clock::instance().nowMs();
    const auto lastAt = batch->lastAt.constFind(taskId);
    // The task is told only of a changed percentage, at most every 500 ms. The default of -1 lets
    // a first report of 0 through, and an item without a task id is skipped.
    if (!taskId.isEmpty() && pct != batch->lastPct.value(taskId, -1)
        && (lastAt == batch->lastAt.constEnd() || now - *lastAt >= 500)) {
        batch->lastPct.insert(taskId, pct);
        batch->lastAt.insert(taskId, now);
        batch->tasks->updateTrackedTask(taskId, pct);
    }
    renderPlaylistProgress(*batch, false);
}

// A video's stream: the best audio, or the chosen quality's muxed stream, else the best muxed one
// at or below it (720p when none was chosen), else the lowest.
std::optional<QVariantMap> QuickDownloadRuns::playlistItemFormat(const PlaylistBatch &batch, const QVariantMap &info)
{
    const QList<QVariantMap> formats = formatMaps(info.value(QStringLiteral("allFormats")));
    if (batch.audio) {
        const QList<QVariantMap> audio = audioStreams(formats);
        return audio.isEmpty() ? std::nullopt : std::optional<QVariantMap>(audio.first());
    }
    QList<QVariantMap> muxed;
    for (const QVariantMap &f : formats)
        if (streamTypeOf(f) == u"muxed" && !text(f, "url").isEmpty())
            muxed.append(f);
    muxed = bestFirst(muxed);
    // An exact match of the quality label wins over the comparison by number below.
    if (batch.selectedQuality)
        for (const QVariantMap &f : std::as_const(muxed))
            if (text(f, "quality") == *batch.selectedQuality)
                return f;
    // The label is reduced to its digits, so "480p" becomes 480. A label without digits fails the
    // conversion and 720 is used.
    QString digits = batch.selectedQuality.value_or(QStringLiteral("720"));
    digits.removeIf([](QChar c) { return !c.isDigit(); });
    bool ok = false;
    int target = digits.toInt(&ok);
    if (!ok)
        target = 720;
    // The list is best first, so the first fit is the highest one allowed: for a target of 720 and
    // streams of 1080, 480 and 360, this picks 480.
    for (const QVariantMap &f : std::as_const(muxed))
        if (qualityNumOf(f) <= target)
            return f;
    // Every muxed stream is above the target, and the last is the lowest: a target of 360 with
    // 1080 and 720 on offer gives 720.
    if (!muxed.isEmpty())
        return muxed.last();
    return std::nullopt;
}

// Downloads and saves one video. Missing streams, a cancel and a failed save come back as result
// maps; other errors are thrown on to playlistDownloadWorker, which turns them into a failure
// code.
QCoro::Task<QVariantMap> QuickDownloadRuns::downloadSinglePlaylistItem(std::shared_ptr<PlaylistBatch> batch, QString name,
                                                                       QVariantMap info, quint64 batchId, int position)
{
    if (formatMaps(info.value(QStringLiteral("allFormats"))).isEmpty())
        co_return failed(i18n::catalogText(QStringLiteral("youtube"), QStringLiteral("no_streams")));
    const QString videoId = text(info, "videoId");
    const std::optional<QVariantMap> format = playlistItemFormat(*batch, info);
    if (!format)
        co_return failed(qs(batch->audio ? "error_no_audio_stream" : "error_no_video_stream"));
    // The progress callback carries only numbers (see performDownload).
    const IVideoSiteSource::Progress progress = [batchId, position](double p) { playlistItemProgress(batchId, position, p); };
    QString temp;
    bool cancelled = false;
    try {
        // No status callback is passed: the batch writes its own status line from the progress of
        // its items.
        auto downloading = batch->site->downloadStream(batch->audio, progress, *format, videoId, {});
        temp = co_await downloading;
    } catch (const std::exception &error) {
        // The cancel of the video site ends its running downloads: a cancelled result, not a failure.
        if (!QString::fromUtf8(error.what()).toLower().contains(u"cancel"))
            throw;
        cancelled = true;
    }
    if (cancelled)
        co_return failed(qs("toast_download_cancelled"), true);
    auto saving = batch->store->saveFile(temp, name, batch->audio);
    const platform::Result<QString> saved = co_await saving;
    // Deleted before the outcome is looked at, so a failed save leaves no temporary file either.
    QuickDownloadNames::tryCleanup(temp);
    if (!saved.ok())
        co_return failed(qs(batch->audio ? "error_save_audio_failed" : "error_save_failed"));
    co_return savedResult(saved.value(), name);
}

// Several of these run side by side on one queue, each taking the next position until the queue is
// empty or the batch stops running.
QCoro::Task<void> QuickDownloadRuns::playlistResolveWorker(std::shared_ptr<PlaylistBatch> batch)
{
    while (!batch->resolveQueue.empty()) {
        if (!batch->running())
            co_return;
        // The position leaves the queue before the await; otherwise another worker, resumed
        // meanwhile, would fetch the same video.
        const int position = batch->resolveQueue.front();
        batch->resolveQueue.pop_front();
        const QVariantMap item = batch->items.value(batch->sorted.at(position)).toMap();
        auto fetching = fetchPlaylistItemInfoSafe(batch->site, item);
        // Stored by position, so lookups may finish in any order without mixing up the videos.
        batch->infos[position] = co_await fetching;
        // Counts attempts, failed ones included, so the preparing progress reaches the total even
        // when some videos cannot be resolved.
        ++batch->resolved;
        if (QuickDownloadRuns *screen = batch->screen.data(); screen && screen->m_mounted) {
            screen->m_statusText = qs("status_preparing_n", {{QStringLiteral("current"), number(batch->resolved)}, {QStringLiteral("total"), number(batch->n)}});
            screen->m_downloadProgress = double(batch->resolved) / batch->n;
            emit screen->changed();
        }
    }
}

// Takes positions from the shared queue, gives each video a queue task and a notice, downloads it,
// and hands the outcome to settlePlaylistItem. The next item starts only after the current one has
// ended.
QCoro::Task<void> QuickDownloadRuns::playlistDownloadWorker(std::shared_ptr<PlaylistBatch> batch)
{
    const QString kind = batch->audio ? QStringLiteral("audio") : QStringLiteral("video");
    while (!batch->downloadQueue.empty()) {
        if (!batch->running())
            co_return;
        const int position = batch->downloadQueue.front();
        batch->downloadQueue.pop_front();
        const std::optional<QVariantMap> info = batch->infos.value(position);
        const QString name = batch->names.value(position);
        // Entered at 0 before anything has arrived, so the status line counts the item as active
        // at once.
        batch->active.insert(position, 0.0);
        renderPlaylistProgress(*batch, false);
        // An unresolved video is counted as failed without a queue task or a notice, but must
        // still be marked as ended or the batch's progress would stop short.
        if (!info) {
            ++batch->failed;
            batch->ended(position);
            continue;
        }
        const QString taskId = batch->tasks->trackExternalDownload(name, kind);
        // The failure report's link: the video's page as the site gave it, else the item's.
        const QString source = text(*info, "sourceUrl");
        batch->tasks->setTrackedSource(
            taskId, source.isEmpty() ? text(batch->items.value(batch->sorted.at(position)).toMap(), "url") : source);
        // Stored before the download starts, as playlistItemProgress finds the task through it.
        batch->taskIds.insert(position, taskId);
        if (QuickDownloadRuns *screen = batch->screen.data()) {
            screen->m_notices.showProgress(name, screen->m_result->isAudioMode);
            // Noted while the screen is still there: if it closes during the download, this number
            // is the only way left to withdraw the notice.
            batch->noticeIds.insert(position, screen->m_notices.notificationIdFor(name));
        }
        QVariantMap result;
        std::optional<QString> thrown;
        try {
            auto downloading = downloadSinglePlaylistItem(batch, name, *info, batch->id, position);
            result = co_await downloading;
        } catch (const std::exception &error) {
            // Kept apart from the result map, so settlePlaylistItem can tell an exception from a
            // failure that was returned.
            thrown = QuickDownloadNames::failureCode(error);
        }
        // Settling comes first, so the item's counts and task are final before ended() renders the
        // batch.
        settlePlaylistItem(*batch, position, taskId, result, thrown);
        batch->ended(position);
    }
}

// One video's ending: its queue task, its notice and toast; a cancelled one empties the queue.
void QuickDownloadRuns::settlePlaylistItem(PlaylistBatch &batch, int position, const QString &taskId,
                                           const QVariantMap &result, const std::optional<QString> &thrown)
{
    const QString name = batch.names.value(position);
    QuickDownloadRuns *screen = batch.screen.data();
    // With a screen the item is withdrawn by name through its notices; without one, by the number
    // the worker noted, if there is any.
    const auto withdrawNotice = [&] {
        if (screen)
            screen->m_notices.cancelItem(name);
        else if (batch.noticeIds.contains(position)) // the screen's notices show where the batch's do
            batch.notices->notifier().remove({batch.noticeIds.value(position)});
    };
    // Clearing the queue keeps the workers from starting further videos; those already running end
    // through their own results. The item counts as neither saved nor failed.
    if (!thrown && isTrueValue(result.value(QStringLiteral("cancelled")))) {
        withdrawNotice();
        batch.tasks->updateTrackedTask(taskId, std::nullopt, DownloadStatus::Cancelled);
        batch.downloadQueue.clear();
        return;
    }
    if (!thrown && isTrueValue(result.value(QStringLiteral("success")))) {
        ++batch.saved;
        batch.tasks->updateTrackedTask(taskId, 100, DownloadStatus::Complete, text(result, "filePath"));
        // The file is saved and the task complete even without a screen; then the progress notice
        // is just taken down and no completion is announced.
        if (!screen) {
            withdrawNotice();
            return;
        }
        screen->m_notices.showCompleted(name);
        if (screen->m_mounted)
            emit screen->toastRequested(qs(batch.audio ? "toast_audio_saved_name" : "toast_item_saved_name", {{QStringLiteral("name"), name}}), true);
        return;
    }
    ++batch.failed;
    // An exception's code goes before the result's message, and the catalog's general failure
    // entry stands in when the text is empty, so a failed task has a reason.
    QString message = thrown ? *thrown : text(result, "message");
    if (message.isEmpty())
        message = downloads::Failures::ofCatalog(QStringLiteral("downloads"), QStringLiteral("failed_status"));
    // The task keeps the message in its stored form; the notice below shows it through shownText.
    batch.tasks->updateTrackedTask(taskId, std::nullopt, DownloadStatus::Failed, std::nullopt, message);
    if (screen)
        screen->m_notices.showError(name, downloads::Failures::shownText(message));
    else
        withdrawNotice();
}

// Copies the mode, quality, items and selection out of the screen's fields, so a later change of
// selection does not alter a batch under way. Services are kept as pointers because the workers
// may outlive the screen.
std::shared_ptr<QuickDownloadRuns::PlaylistBatch> QuickDownloadRuns::startBatch()
{
    static quint64 lastBatch = 0;
    auto batch = std::make_shared<PlaylistBatch>();
    batch->id = ++lastBatch;
    batch->screen = this;
    batch->site = m_services.videoSite;
    batch->store = &storage();
    batch->tasks = &queue();
    batch->notices = &notices();
    batch->audio = m_result->isAudioMode;
    batch->selectedQuality = m_result->selectedQuality;
    batch->items = m_result->mediaItems;
    batch->sorted = m_result->sortedSelection();
    batch->n = int(batch->sorted.size());
    m_currentItem = 0;
    m_totalItems = batch->n;
    m_statusText = qs("status_preparing_items", {{QStringLiteral("n"), number(batch->n)}});
    m_downloadProgress = 0;
    emit changed();
    batch->batchName = QuickDownloadNames::generateFileName(batch->audio);
    // The same key must be used to end the notice; performYoutubePlaylistBatch and finishBatch
    // both take it from here.
    batch->noticeKey = QStringLiteral("quickdl-batch:") + batch->batchName;
    batch->notices->startDownload(batch->noticeKey, batch->batchName);
    // The empty slots have to exist before the workers start, since playlistResolveWorker assigns
    // to infos by index.
    for (int position = 0; position < batch->n; ++position) {
        batch->infos.append(std::nullopt);
        batch->resolveQueue.push_back(position);
    }
    return batch;
}

// Each video is saved under its title (else its item's, else its number), made unique.
void QuickDownloadRuns::nameBatchItems(PlaylistBatch &batch)
{
    // Must run after resolving, as titles come from infos first, and before the download workers,
    // as it fills their queue. Names are appended in position order, so an index into names is a
    // position.
    QSet<QString> usedNames;
    for (int position = 0; position < batch.n; ++position) {
        const QVariantMap item = batch.items.value(batch.sorted.at(position)).toMap();
        QString title = batch.infos.at(position) ? text(*batch.infos.at(position), "title") : QString();
        if (title.isEmpty())
            title = text(item, "title");
        // The number is the video's place in the whole playlist, not in the selection: for sorted
        // = {2, 5}, the second selected video is numbered 6.
        if (title.isEmpty())
            title = qs("video_number", {{QStringLiteral("n"), number(batch.sorted.at(position) + 1)}});
        const QString base = QuickDownloadNames::titleBase(title);
        // usedNames is carried through the loop, so two videos of the same title in one batch get
        // different file names.
        batch.names.append(QuickDownloadNames::resolveUniqueFileName(
            base + (batch.audio ? QStringLiteral(".m4a") : QStringLiteral(".mp4")), usedNames));
        batch.downloadQueue.push_back(position);
    }
}

// Runs a batch in two phases: look up all selected videos, name them, then download. The second
// phase begins only when every resolver has ended, because the names must be settled first.
QCoro::Task<void> QuickDownloadRuns::performYoutubePlaylistBatch()
{
    const std::shared_ptr<PlaylistBatch> batch = startBatch();
    playlistBatches().insert(batch->id, batch);
    // Removes the batch from the table on each way out; the workers' shared pointers may keep the
    // object itself a little longer.
    struct BatchEnd {
        quint64 id;
        ~BatchEnd() { playlistBatches().remove(id); }
    } batchEnd{batch->id};
    {
        // Creating the tasks starts them, as QCoro tasks run at once, so the workers overlap.
        // Awaiting one after another then just waits for the slowest.
        std::vector<QCoro::Task<void>> workers;
        for (int i = 0; i < kPlaylistResolvers; ++i)
            workers.push_back(playlistResolveWorker(batch));
        for (QCoro::Task<void> &worker : workers)
            co_await worker;
    }
    if (!batch->running()) {
        // Cancelled (or closed) while resolving: no summary.
        batch->notices->stopDownload(batch->noticeKey, false, batch->batchName);
        co_return;
    }
    // Not null: running() has just confirmed the screen, and there is no await in between.
    QuickDownloadRuns *screen = batch->screen.data();
    screen->m_downloadProgress = 0;
    screen->m_statusText.clear();
    emit screen->changed();
    emit screen->scrollToProgressRequested(true);
    nameBatchItems(*batch);
    {
        std::vector<QCoro::Task<void>> workers;
        for (int i = 0; i < kPlaylistDownloaders; ++i)
            workers.push_back(playlistDownloadWorker(batch));
        for (QCoro::Task<void> &worker : workers)
            co_await worker;
    }
    finishBatch(*batch);
}

void QuickDownloadRuns::finishBatch(PlaylistBatch &batch)
{
    QuickDownloadRuns *screen = batch.screen.data();
    // The batch's own pointer to the notices is used, as the screen that started it may no longer
    // exist.
    if (!screen || !screen->m_mounted) {
        // The screen closed: its batch notice still ends.
        batch.notices->cancelAll(batch.noticeKey);
        return;
    }
    // One saved video is enough to show the bar as full; with none saved it goes back to 0.
    screen->finishProgress(batch.saved >= 1 ? 1.0 : 0.0);
    if (batch.saved == 0) {
        batch.notices->stopDownload(batch.noticeKey, false, batch.batchName);
        emit screen->toastRequested(qs("toast_all_failed"), false);
        emit screen->maintenanceSheetRequested(QString());
        return;
    }
    batch.notices->stopDownload(batch.noticeKey, true, batch.batchName);
    screen->succeeded();
    // The plain wording is for a batch without failures; otherwise both counts are given, for
    // example 3 saved and 1 failed. Cancelled videos appear in neither.
    const QString summary = batch.failed == 0
                                ? qs(batch.audio ? "summary_audio_saved" : "summary_items_saved", {{QStringLiteral("n"), number(batch.saved)}})
                                : qs("summary_saved_failed", {{QStringLiteral("saved"), number(batch.saved)}, {QStringLiteral("failed"), number(batch.failed)}});
    emit screen->multiDownloadSummary(summary);
}

} // namespace corvane::quickdl
