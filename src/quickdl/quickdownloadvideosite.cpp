/*
 * Downloads video-site streams on the device, either one chosen format or a playlist selection,
 * and saves the files through the storage service. A single download streams to a temporary file,
 * saves it, and may run itself again with a fallback format. A playlist batch passes through two
 * groups of workers, first resolving the items and then downloading them, with their queues and
 * counters in one shared record. Stream callbacks hold numbers that are looked up in static
 * tables, and code resumed after a co_await reaches the screen through a QPointer, because the
 * screen can close while work goes on.
 */
#include "quickdl/quickdownloadpagestate.h"

#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadtask.h"
#include "platform/clock.h"
#include "platform/clockdelay.h"
#include "platform/notifier.h"
#include "quickdl/logging.h"
#include "storage/storageservice.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <vector>

namespace corvane::quickdl {

using downloads::DownloadStatus;

namespace {

// A missing key and an empty value both give an empty string, so callers test isEmpty() for
// either.
QString text(const QVariantMap &map, const char *key) { return map.value(QLatin1String(key)).toString(); }

// A format without a stream type is a muxed one.
QString streamTypeOf(const QVariantMap &format)
{
    const QString type = text(format, "streamType");
    return type.isEmpty() ? QStringLiteral("muxed") : type;
}

// A missing or non-numeric value counts as 0, which sorts the format last and puts it under any
// quality limit.
int qualityNumOf(const QVariantMap &format) { return format.value(QStringLiteral("qualityNum")).toInt(); }

// Entries that are not plain QVariantMaps are dropped without notice, and a value that is no list
// gives an empty result, so the info must be in the plain form by now.
QList<QVariantMap> formatMaps(const QVariant &value)
{
    QList<QVariantMap> out;
    for (const QVariant &v : value.toList())
        if (v.typeId() == QMetaType::QVariantMap)
            out.append(v.toMap());
    return out;
}

// The sort is stable: formats of equal quality keep the order in which the site listed them.
QList<QVariantMap> bestFirst(QList<QVariantMap> formats)
{
    std::stable_sort(formats.begin(), formats.end(),
                     [](const QVariantMap &a, const QVariantMap &b) { return qualityNumOf(a) > qualityNumOf(b); });
    return formats;
}

// Callers take first() as the best sound, after checking that the list is not empty.
QList<QVariantMap> audioStreams(const QList<QVariantMap> &formats)
{
    QList<QVariantMap> out;
    for (const QVariantMap &f : formats)
        if (streamTypeOf(f) == u"audioOnly")
            out.append(f);
    return bestFirst(out);
}

// Failures are returned as a map with the same "success" key as savedResult(), so a caller can
// tell the outcomes apart without an exception.
QVariantMap failed(const QString &message, bool cancelled = false)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}, {QStringLiteral("cancelled"), cancelled}};
}

// A path that QFileInfo cannot find is still a success, with a size of 0.
QVariantMap savedResult(const QString &path, const QString &name)
{
    const QFileInfo info(path);
    return {{QStringLiteral("success"), true},
            {QStringLiteral("filePath"), path},
            {QStringLiteral("fileName"), name},
            {QStringLiteral("fileSize"), info.exists() ? info.size() : qint64(0)}};
}

// Accepts a bool or the exact text "true". An absent key gives false, which matters because
// savedResult() sets no "cancelled" key; the number 1 is false too.
bool isTrueValue(const QVariant &v) { return v.typeId() == QMetaType::Bool ? v.toBool() : v.toString() == u"true"; }

// One local download: the screen it updates and the caller's progress, reached from the stream's
// callbacks by number.
struct LocalRun {
    // Becomes null when the screen is destroyed, while the entry itself stays until its run ends.
    QPointer<QuickDownloadPageState> screen;
    QuickDownloadPageState::LocalProgress onProgress;
    bool audio = false;
    bool videoOnly = false;
    double shown = 0; // the fraction last shown, kept for when the screen has gone
};

// Entries last as long as their run. A callback that comes later finds no entry and returns, where
// a captured pointer would dangle.
QHash<quint64, LocalRun> &localRuns()
{
    static QHash<quint64, LocalRun> table;
    return table;
}

} // namespace

// The state shared by all workers of one playlist download. A position counts within the
// selection, not within the playlist: with items 7, 2 and 4 selected, sorted is 2, 4, 7 and
// position 1 means item 4. The lists infos and names and the maps below use positions as their
// keys, except lastPct and lastAt, which use task ids.
struct QuickDownloadPageState::PlaylistBatch {
    quint64 id = 0;
    QPointer<QuickDownloadPageState> screen;
    // The services are taken from the screen at the start, so that a worker can finish its item
    // after the screen has gone; they must outlive the batch.
    IVideoSiteSource *site = nullptr;
    storage::StorageService *store = nullptr;
    downloads::CentralDownloadManager *tasks = nullptr;
    downloads::BackgroundDownloadService *notices = nullptr;
    bool audio = false;
    std::optional<QString> selectedQuality;
    // A copy of the screen's list, so a later change there cannot shift what a position refers to.
    QVariantList items;
    QList<int> sorted;
    int n = 0;
    int saved = 0;
    int failed = 0;
    QString batchName;
    QString noticeKey;
    QList<std::optional<QVariantMap>> infos;
    std::deque<int> resolveQueue;
    int resolved = 0;
    QStringList names;
    std::deque<int> downloadQueue;
    // Position to fraction, for the items being downloaded now; an item leaves it when it is
    // counted in finished.
    QMap<int, double> active;
    // Counts every ended item, cancelled ones included, so it can exceed saved plus failed.
    int finished = 0;
    // Empty until the first render, which therefore is not held back by the time limit.
    std::optional<qint64> lastRender;
    QHash<QString, int> lastPct;
    QHash<QString, qint64> lastAt;
    QHash<int, QString> taskIds;  // position → its queue task
    QHash<int, int> noticeIds;    // position → its notification, withdrawn when the screen has gone

    // Workers ask this before taking another item. Clearing m_isDownloading, unmounting or
    // destroying the screen thus stops the batch between items, without breaking off an item under
    // way.
    bool running() const { return screen && screen->m_mounted && screen->m_isDownloading; }
};

// Holds a batch from its start to its end, so that progress callbacks can find it by number.
QHash<quint64, std::shared_ptr<QuickDownloadPageState::PlaylistBatch>> &QuickDownloadPageState::playlistBatches()
{
    static QHash<quint64, std::shared_ptr<PlaylistBatch>> table;
    return table;
}

// The name is built from the clock in milliseconds, for example download_1700000000000.m4a for
// audio, so two calls within one millisecond give the same name.
QString QuickDownloadPageState::generateFileName(bool audio)
{
    return QStringLiteral("download_") + QString::number(platform::Clock::instance().now().toMSecsSinceEpoch())
        + (audio ? QStringLiteral(".m4a") : QStringLiteral(".mp4"));
}

// The result of the removal is ignored, so calling this again for a file already deleted does no
// harm.
void QuickDownloadPageState::tryCleanup(const QString &path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

// Keeps the bar from moving backwards: reports of 0.4, 0.2 and 0.6 give 0.4, 0.4 and 0.6. Each run
// must set m_youtubeProgress to 0 first, or it would begin at the previous run's end.
double QuickDownloadPageState::bumpYtProgress(double fraction)
{
    if (fraction > m_youtubeProgress)
        m_youtubeProgress = fraction;
    return m_youtubeProgress;
}

// Passes one progress report to the caller and to the screen. It works through the table alone, so
// it can run after the screen has been destroyed.
void QuickDownloadPageState::localStreamProgress(quint64 run, double p)
{
    const auto it = localRuns().find(run);
    if (it == localRuns().end())
        return;
    QuickDownloadPageState *screen = it->screen.data();
    // Without a screen, the entry's own last fraction keeps the value from falling.
    const double q = screen ? screen->bumpYtProgress(p) : std::max(it->shown, p);
    it->shown = q;
    // Rounded down, so 0.996 shows as 99% and 100% appears only at a full 1.0.
    const QString percent = QString::number(int(std::floor(q * 100))) + u'%';
    QString line;
    QString reported;
    // For audio, the caller gets the text without the percentage, since the fraction goes with it;
    // at 0.42 the screen's own line reads "Downloading audio… 42%".
    if (it->audio) {
        reported = QStringLiteral("Downloading audio…");
        line = reported + u' ' + percent;
    } else {
        line = QStringLiteral("Downloading… ") + percent + (it->videoOnly ? QStringLiteral("  (video + audio)") : QString());
        reported = line;
    }
    // Copied out before the call: the callback may start or end a run, which changes the table and
    // invalidates the iterator, so the iterator is not used after it.
    const LocalProgress onProgress = it->onProgress;
    if (onProgress)
        onProgress(q, reported);
    if (screen && screen->m_mounted) {
        screen->m_downloadProgress = q;
        screen->m_statusText = line;
        screen->emitChanged();
        emit screen->scrollToProgressRequested(false);
    }
}

// Changes the text and leaves the fraction as it was. Status texts of an audio run reach the
// screen but not the caller's callback.
void QuickDownloadPageState::localStreamStatus(quint64 run, const QString &status)
{
    const auto it = localRuns().find(run);
    if (it == localRuns().end())
        return;
    QuickDownloadPageState *screen = it->screen.data();
    if (!it->audio && it->onProgress) {
        const LocalProgress onProgress = it->onProgress;
        onProgress(screen ? screen->m_downloadProgress : it->shown, status);
    }
    if (screen && screen->m_mounted) {
        screen->m_statusText = status;
        screen->emitChanged();
    }
}

// Returns a result map for success, failure and cancel alike; standard exceptions from the stream
// or the save are turned into a failed result. What it needs from the screen is read before the
// first co_await, and afterwards the screen is used through self.
QCoro::Task<QVariantMap> QuickDownloadPageState::performYoutubeLocalDownload(LocalProgress onProgress)
{
    QPointer<QuickDownloadPageState> self(this);
    IVideoSiteSource *site = m_services.videoSite;
    storage::StorageService *store = &storage();
    const bool audio = m_isAudioMode;
    m_youtubeProgress = 0;
    if (!m_videoInfo)
        co_return failed(QStringLiteral("Video info not available"));
    // The chosen quality has to be the whole format map; a bare label such as "720p" is refused.
    const QVariant chosen = m_videoInfo->value(QStringLiteral("selectedQuality"));
    if (chosen.typeId() != QMetaType::QVariantMap)
        co_return failed(QStringLiteral("Quality not selected"));
    const QVariantMap sel = chosen.toMap();
    if (text(sel, "url").isEmpty()) {
        // The chosen stream's address has expired: another format with one, a muxed one first.
        const QList<QVariantMap> formats = formatMaps(m_videoInfo->value(QStringLiteral("allFormats")));
        std::optional<QVariantMap> other;
        for (const QVariantMap &f : formats)
            if (streamTypeOf(f) == u"muxed" && !text(f, "url").isEmpty()) {
                other = f;
                break;
            }
        if (!other)
            for (const QVariantMap &f : formats)
                if (!text(f, "url").isEmpty()) {
                    other = f;
                    break;
                }
        // The replacement has an address, so the repeated call gets past this check. It is stored
        // as the selected quality because that call reads its format from there.
        if (other && m_mounted) {
            m_videoInfo->insert(QStringLiteral("selectedQuality"), *other);
            emitChanged();
            auto again = performYoutubeLocalDownload(onProgress);
            co_return co_await again;
        }
        co_return failed(QStringLiteral("Stream URL expired — re-search the video."));
    }

    const QString videoId = text(*m_videoInfo, "videoId");
    // The presence of the key decides, not its content: an empty "title" is used as it is and does
    // not fall back to "filename".
    const QString title = m_videoInfo->contains(QStringLiteral("title"))      ? text(*m_videoInfo, "title")
                        : m_videoInfo->contains(QStringLiteral("filename")) ? text(*m_videoInfo, "filename")
                                                                              : QStringLiteral("media");
    const QString base = titleBase(title);
    const bool videoOnly = streamTypeOf(sel) == u"videoOnly";
    const QList<QVariantMap> audioFormats = audioStreams(formatMaps(m_videoInfo->value(QStringLiteral("allFormats"))));

    // Numbers are not reused, so a late callback of an earlier run cannot reach the entry of a
    // newer one.
    static quint64 lastRun = 0;
    const quint64 run = ++lastRun;
    localRuns().insert(run, LocalRun{self, onProgress, audio, videoOnly, 0});
    // The destructor removes the entry on every way out, including early returns and exceptions. A
    // retry has its own number and entry, while this one stays until the retry has returned.
    struct RunEnd {
        quint64 run;
        ~RunEnd() { localRuns().remove(run); }
    } runEnd{run};
    // The callbacks carry only the run's number (see performDownload).
    const IVideoSiteSource::Progress progress = [run](double p) { localStreamProgress(run, p); };
    const IVideoSiteSource::Status status = [run](const QString &s) { localStreamStatus(run, s); };

    // Set once the stream has delivered a file, which tells the code after the catch whether there
    // is something to delete.
    std::optional<QString> temp;
    QString errorText;
    QString friendly;
    // C++ allows no co_await inside a catch handler, so the handler only records the texts, and
    // the retry with its pause comes after the block.
    try {
        if (!site)
            throw std::runtime_error("The video site cannot be reached from here.");
        QString name;
        if (audio) {
            m_statusText = QStringLiteral("Downloading audio…");
            m_downloadProgress = 0;
            emitChanged();
            if (audioFormats.isEmpty())
                co_return failed(QStringLiteral("No audio stream found for this video"));
            // Audio mode takes the best sound stream from all formats; the quality chosen on the
            // screen is not used for it.
            auto downloading = site->downloadStream(true, progress, audioFormats.first(), videoId, status);
            temp = co_await downloading;
            name = base + QStringLiteral(".m4a");
        } else {
            const QString quality = text(sel, "quality");
            m_statusText = videoOnly ? QStringLiteral("Downloading ") + quality + QStringLiteral("… (video + audio)")
                                     : QStringLiteral("Downloading ") + quality + QStringLiteral("…");
            m_downloadProgress = 0;
            emitChanged();
            auto downloading = site->downloadStream(false, progress, sel, videoId, status);
            temp = co_await downloading;
            const QFileInfo file(*temp);
            // A stream can end without an error and still leave nothing useful: a file of 500
            // bytes, say, is thrown as a failure and so reaches the fallback below.
            if (!file.exists() || file.size() < 1024)
                throw std::runtime_error((QStringLiteral("Downloaded file is missing or too small: ") + *temp).toStdString());
            name = base + QStringLiteral(".mp4");
        }
        // Saving is shown as at least 97%: a stream that stopped at 0.9 moves to 0.97, and one
        // that reached 1.0 stays there.
        const double q = self ? self->bumpYtProgress(0.97) : std::max(0.97, localRuns().value(run).shown);
        if (self && self->m_mounted) {
            self->m_downloadProgress = q;
            self->m_statusText = QStringLiteral("Saving…");
            self->emitChanged();
        }
        if (onProgress)
            onProgress(q, QStringLiteral("Saving…"));
        auto saving = store->saveFile(*temp, name, audio);
        const platform::Result<QString> saved = co_await saving;
        // The temporary file goes whether or not the save worked. A save that reports failure
        // returns right after this, without a retry at another quality, since the stream itself
        // was good.
        tryCleanup(*temp);
        if (!saved.ok())
            co_return failed(audio ? QStringLiteral("Failed to save audio file") : QStringLiteral("Failed to save file"));
        co_return savedResult(saved.value(), name);
    } catch (const std::exception &error) {
        errorText = QString::fromUtf8(error.what());
        friendly = friendlyError(error);
    }
    if (temp)
        tryCleanup(*temp);
    // A cancel arrives as an exception and is known only by its text, in any letter case. It must
    // be recognised here, or a cancelled download would start again at 360p.
    const bool cancelled = errorText.toLower().contains(u"cancel");
    if (!cancelled && self && self->m_mounted && self->m_videoInfo
        && self->m_videoInfo->contains(QStringLiteral("allFormats"))) {
        const QList<QVariantMap> formats = formatMaps(self->m_videoInfo->value(QStringLiteral("allFormats")));
        const QVariantMap failedFormat = self->m_videoInfo->value(QStringLiteral("selectedQuality")).toMap();
        // The fallback: 360p muxed, else any 360p, else the first format. The failed format already
        // is the fallback when it has what made the choice.
        std::optional<QVariantMap> fallback;
        // Prevents a retry of the format that just failed. After a failed 1080p video-only stream,
        // a 360p muxed one is tried; if the 360p muxed one was itself the failure, the error is
        // returned.
        bool alreadyIt = false;
        for (const QVariantMap &f : formats)
            if (qualityNumOf(f) == 360 && streamTypeOf(f) == u"muxed") {
                fallback = f;
                alreadyIt = qualityNumOf(failedFormat) == 360 && streamTypeOf(failedFormat) == u"muxed";
                break;
            }
        if (!fallback)
            for (const QVariantMap &f : formats)
                if (qualityNumOf(f) == 360) {
                    fallback = f;
                    alreadyIt = qualityNumOf(failedFormat) == 360;
                    break;
                }
        if (!fallback && !formats.isEmpty()) {
            fallback = formats.first();
            alreadyIt = failedFormat == formats.first();
        }
        if (fallback && !alreadyIt) {
            qCInfo(lcQuickdl).noquote() << "video-site download failed, retrying at 360p:" << friendly;
            self->showToast(QStringLiteral("Retrying at 360p…"), false);
            // The retry reads its format from the video info, so the fallback has to be stored
            // before the call; m_selectedQuality keeps the screen's label in step.
            self->m_videoInfo->insert(QStringLiteral("selectedQuality"), *fallback);
            self->m_selectedQuality = text(*fallback, "quality");
            self->m_downloadProgress = 0;
            self->m_statusText = QStringLiteral("Retrying at 360p…");
            self->emitChanged();
            // The pause wakes on a context of the run's own, so a closed screen does not leave the run waiting.
            QObject pauseContext;
            platform::ClockDelay pause(1000, &pauseContext);
            co_await pause;
            // The screen may have closed during the pause, and the retry is a member call on it,
            // so both conditions are tested again.
            if (self && self->m_mounted) {
                auto again = self->performYoutubeLocalDownload(onProgress);
                co_return co_await again;
            }
        }
    }
    co_return failed(cancelled ? QStringLiteral("Download cancelled") : friendly, cancelled);
}

// Turns a failed request into an empty result, so one broken video does not end the whole batch;
// the download worker later counts that item as failed. The item is taken by value because it is
// still read after the await.
QCoro::Task<std::optional<QVariantMap>> QuickDownloadPageState::fetchPlaylistItemInfoSafe(IVideoSiteSource *site,
                                                                                          QVariantMap item)
{
    const QString url = text(item, "url");
    if (url.isEmpty() || !site)
        co_return std::nullopt;
    std::optional<QVariantMap> info;
    try {
        auto fetching = site->fetchVideoInfo(url);
        info = co_await fetching;
    } catch (const std::exception &error) {
        qCInfo(lcQuickdl).noquote() << "playlist video" << text(item, "videoId")
                                    << "could not be resolved:" << friendlyError(error);
    }
    co_return info;
}

// Draws the whole batch as one bar, and does nothing once the screen has closed.
void QuickDownloadPageState::renderPlaylistProgress(PlaylistBatch &batch, bool force)
{
    QuickDownloadPageState *screen = batch.screen.data();
    if (!screen || !screen->m_mounted)
        return;
    const qint64 now = platform::Clock::instance().nowMs();
    // Stream reports can come in quick succession, so redraws are kept at least 200 ms apart;
    // force skips the limit when an item ends, so its count shows at once.
    if (!force && batch.lastRender && now - *batch.lastRender < 200)
        return;
    batch.lastRender = now;
    // Ended items count as 1 and active ones as their fraction: with 4 items, 1 finished and two
    // at 0.5 and 0.25, the bar stands at 1.75 / 4, about 0.44.
    double sum = batch.finished;
    for (const double fraction : std::as_const(batch.active))
        sum += fraction;
    screen->m_downloadProgress = batch.n > 0 ? std::clamp(sum / batch.n, 0.0, 1.0) : 0.0;
    screen->m_currentItem = batch.finished;
    screen->m_statusText = (batch.audio ? QStringLiteral("Extracting audio — ") : QStringLiteral("Downloading — "))
        + QString::number(batch.finished) + QStringLiteral(" / ") + QString::number(batch.n) + QStringLiteral(" done (")
        + (batch.active.isEmpty() ? QStringLiteral("finishing") : QString::number(batch.active.size()) + QStringLiteral(" active"))
        + u')';
    screen->emitChanged();
}

// Feeds one item's progress to its notification, its queue task and the shared bar. A batch that
// has ended is no longer in the table, so its late reports are dropped.
void QuickDownloadPageState::playlistItemProgress(quint64 batchId, int position, double p)
{
    const std::shared_ptr<PlaylistBatch> batch = playlistBatches().value(batchId);
    if (!batch)
        return;
    const double fraction = std::clamp(p, 0.0, 1.0);
    batch->active[position] = fraction;
    const QString name = batch->names.value(position);
    if (QuickDownloadPageState *screen = batch->screen.data())
        screen->updateProgressNotification(
            name,
            (batch->audio ? QStringLiteral("Audio ") : QStringLiteral("Item ")) + QString::number(position + 1) + u'/'
                + QString::number(batch->n) + QStringLiteral("… ") + QString::number(int(std::floor(fraction * 100))) + u'%',
            fraction);
    const QString taskId = batch->taskIds.value(position);
    const int pct = int(std::lround(fraction * 100));
    const qint64 now = platform::Clock::instance().nowMs();
    const auto lastAt = batch->lastAt.constFind(taskId);
    // The queue is told of a new percentage at most every 500 ms: after 10% at 0 ms, 11% at 300 ms
    // is skipped and 12% at 500 ms is sent. The default of -1 lets a first report of 0% through.
    if (!taskId.isEmpty() && pct != batch->lastPct.value(taskId, -1)
        && (lastAt == batch->lastAt.constEnd() || now - *lastAt >= 500)) {
        batch->lastPct.insert(taskId, pct);
        batch->lastAt.insert(taskId, now);
        batch->tasks->updateTrackedTask(taskId, pct);
    }
    renderPlaylistProgress(*batch, false);
}

// Picks a format, downloads it and saves it. Cancels and failed saves come back as results, but
// other stream errors are thrown on to the worker, which records them as failures.
QCoro::Task<QVariantMap> QuickDownloadPageState::downloadSinglePlaylistItem(std::shared_ptr<PlaylistBatch> batch,
                                                                            QString name, QVariantMap info,
                                                                            quint64 batchId, int position)
{
    const QList<QVariantMap> formats = formatMaps(info.value(QStringLiteral("allFormats")));
    if (formats.isEmpty())
        co_return failed(QStringLiteral("No streams available"));
    const QString videoId = text(info, "videoId");
    std::optional<QVariantMap> format;
    if (batch->audio) {
        const QList<QVariantMap> audio = audioStreams(formats);
        if (audio.isEmpty())
            co_return failed(QStringLiteral("No audio stream"));
        format = audio.first();
    } else {
        // Batch videos use muxed streams that have an address, so video-only formats are left out
        // even when they offer a higher quality.
        QList<QVariantMap> muxed;
        for (const QVariantMap &f : formats)
            if (streamTypeOf(f) == u"muxed" && !text(f, "url").isEmpty())
                muxed.append(f);
        muxed = bestFirst(muxed);
        // An exact match of the quality label wins; the numeric search below is for videos that
        // lack it.
        if (batch->selectedQuality)
            for (const QVariantMap &f : std::as_const(muxed))
                if (text(f, "quality") == *batch->selectedQuality) {
                    format = f;
                    break;
                }
        if (!format) {
            // The label is reduced to its digits, so "480p" gives 480. A label without digits
            // fails the conversion and means 720, as does no selection.
            QString digits = batch->selectedQuality.value_or(QStringLiteral("720"));
            digits.removeIf([](QChar c) { return !c.isDigit(); });
            bool ok = false;
            int target = digits.toInt(&ok);
            if (!ok)
                target = 720;
            // The list runs from best to worst, so the first hit is the closest quality not above
            // the target: for 480, with 720 and 360 on offer, 360 is taken.
            for (const QVariantMap &f : std::as_const(muxed))
                if (qualityNumOf(f) <= target) {
                    format = f;
                    break;
                }
            // Everything on offer is above the target, so the lowest quality is the nearest.
            if (!format && !muxed.isEmpty())
                format = muxed.last();
        }
        if (!format)
            co_return failed(QStringLiteral("No video stream"));
    }
    // The progress callback carries only numbers (see performDownload).
    const IVideoSiteSource::Progress progress = [batchId, position](double p) { playlistItemProgress(batchId, position, p); };
    QString temp;
    bool cancelled = false;
    try {
        auto downloading = batch->site->downloadStream(batch->audio, progress, *format, videoId, {});
        temp = co_await downloading;
    } catch (const std::exception &error) {
        // The cancel of the video site ends its running downloads: a cancelled result, not a failure.
        if (!QString::fromUtf8(error.what()).toLower().contains(u"cancel"))
            throw;
        cancelled = true;
    }
    if (cancelled)
        co_return failed(QStringLiteral("Cancelled"), true);
    auto saving = batch->store->saveFile(temp, name, batch->audio);
    const platform::Result<QString> saved = co_await saving;
    tryCleanup(temp);
    if (!saved.ok())
        co_return failed(QStringLiteral("Save failed"));
    co_return savedResult(saved.value(), name);
}

// Several of these share one queue, and each takes positions until it is empty. The batch is held
// by shared_ptr, so it lives as long as any worker does.
QCoro::Task<void> QuickDownloadPageState::playlistResolveWorker(std::shared_ptr<PlaylistBatch> batch)
{
    while (!batch->resolveQueue.empty()) {
        if (!batch->running())
            co_return;
        // No co_await lies between the emptiness check and the removal, so workers taking turns on
        // one thread cannot get the same position.
        const int position = batch->resolveQueue.front();
        batch->resolveQueue.pop_front();
        const QVariantMap item = batch->items.value(batch->sorted.at(position)).toMap();
        auto fetching = fetchPlaylistItemInfoSafe(batch->site, item);
        // Requests can end in any order; writing by position keeps each answer with its item.
        batch->infos[position] = co_await fetching;
        ++batch->resolved;
        if (QuickDownloadPageState *screen = batch->screen.data(); screen && screen->m_mounted) {
            screen->m_statusText = QStringLiteral("Preparing %1 / %2…").arg(batch->resolved).arg(batch->n);
            // The division is sound because n is at least 1 whenever the queue held a position.
            screen->m_downloadProgress = double(batch->resolved) / batch->n;
            screen->emitChanged();
        }
    }
}

// Takes items one after another and brings each to one of three ends: cancelled, saved or failed.
// Whichever it is, the item is counted in finished, leaves active and forces a redraw, so the bar
// can reach its end.
QCoro::Task<void> QuickDownloadPageState::playlistDownloadWorker(std::shared_ptr<PlaylistBatch> batch)
{
    const QString kind = batch->audio ? QStringLiteral("audio") : QStringLiteral("video");
    while (!batch->downloadQueue.empty()) {
        if (!batch->running())
            co_return;
        const int position = batch->downloadQueue.front();
        batch->downloadQueue.pop_front();
        const std::optional<QVariantMap> info = batch->infos.value(position);
        const QString name = batch->names.value(position);
        batch->active.insert(position, 0.0);
        renderPlaylistProgress(*batch, false);
        // An item that could not be resolved counts as failed straight away, without a queue task
        // or a notification.
        if (!info) {
            ++batch->failed;
            ++batch->finished;
            batch->active.remove(position);
            renderPlaylistProgress(*batch, true);
            continue;
        }
        const QString taskId = batch->tasks->trackExternalDownload(name, kind);
        // Stored before the download starts, because playlistItemProgress() finds the task by
        // position.
        batch->taskIds.insert(position, taskId);
        if (QuickDownloadPageState *screen = batch->screen.data()) {
            screen->showProgressNotification(name);
            // The id is kept in the batch because the screen, which knows it by name, may be gone
            // when the notification has to be withdrawn.
            batch->noticeIds.insert(position, screen->notificationIdFor(name));
        }
        QVariantMap result;
        std::optional<QString> thrown;
        try {
            auto downloading = downloadSinglePlaylistItem(batch, name, *info, batch->id, position);
            result = co_await downloading;
        } catch (const std::exception &error) {
            thrown = friendlyError(error);
        }
        // Read again after the await, since the screen may have been destroyed during the
        // download.
        QuickDownloadPageState *screen = batch->screen.data();
        // Goes through the screen while it exists, and otherwise straight to the notifier with the
        // stored id.
        const auto withdrawNotice = [&] {
            if (screen)
                screen->cancelItemNotification(name);
            else if (batch->noticeIds.contains(position))
                platform::Notifier::instance().remove({batch->noticeIds.value(position)});
        };
        if (!thrown && isTrueValue(result.value(QStringLiteral("cancelled")))) {
            withdrawNotice();
            batch->tasks->updateTrackedTask(taskId, std::nullopt, DownloadStatus::Cancelled);
            // Emptying the shared queue stops the other workers too, once their current items have
            // ended.
            batch->downloadQueue.clear();
            ++batch->finished;
            batch->active.remove(position);
            renderPlaylistProgress(*batch, true);
            co_return;
        }
        if (!thrown && isTrueValue(result.value(QStringLiteral("success")))) {
            ++batch->saved;
            // Sent directly, past the 500 ms limit, so the task does not stay at its last reported
            // percentage.
            batch->tasks->updateTrackedTask(taskId, 100, DownloadStatus::Complete, text(result, "filePath"));
            if (screen) {
                screen->showDownloadCompletedNotification(name);
                if (screen->m_mounted)
                    screen->showToast(QStringLiteral("✓ ") + (batch->audio ? QStringLiteral("Audio") : QStringLiteral("Item"))
                                          + QStringLiteral(" saved: ") + name,
                                      true);
            } else {
                // With no screen to announce the saved file, the progress notification is taken
                // down so that it does not linger.
                withdrawNotice();
            }
        } else {
            ++batch->failed;
            QString message = thrown ? *thrown : text(result, "message");
            if (message.isEmpty())
                message = QStringLiteral("Failed");
            batch->tasks->updateTrackedTask(taskId, std::nullopt, DownloadStatus::Failed, std::nullopt, message);
            if (screen)
                screen->showDownloadErrorNotification(name, message);
            else
                withdrawNotice();
        }
        ++batch->finished;
        batch->active.remove(position);
        renderPlaylistProgress(*batch, true);
    }
}

// Runs a playlist download in two phases. All items are resolved first, because the file names are
// settled from the resolved titles before any download starts. The screen's choices are copied
// into the batch at the outset, and each way out below ends the batch notice opened here.
QCoro::Task<void> QuickDownloadPageState::performYoutubePlaylistBatch()
{
    static quint64 lastBatch = 0;
    auto batch = std::make_shared<PlaylistBatch>();
    batch->id = ++lastBatch;
    batch->screen = this;
    batch->site = m_services.videoSite;
    batch->store = &storage();
    batch->tasks = &queue();
    batch->notices = &notices();
    batch->audio = m_isAudioMode;
    batch->selectedQuality = m_selectedQuality;
    batch->items = m_mediaItems;
    // A set has no useful order, so the indexes are sorted to download in playlist order.
    batch->sorted = m_selectedItems.values();
    std::sort(batch->sorted.begin(), batch->sorted.end());
    batch->n = int(batch->sorted.size());
    m_currentItem = 0;
    m_totalItems = batch->n;
    m_statusText = QStringLiteral("Preparing %1 items…").arg(batch->n);
    m_downloadProgress = 0;
    emitChanged();
    batch->batchName = generateFileName(batch->audio);
    batch->noticeKey = QStringLiteral("quickdl-batch:") + batch->batchName;
    batch->notices->startDownload(batch->noticeKey, batch->batchName);
    // Registered before any worker starts, since the progress callbacks look the batch up by its
    // number.
    playlistBatches().insert(batch->id, batch);
    struct BatchEnd {
        quint64 id;
        ~BatchEnd() { playlistBatches().remove(id); }
    } batchEnd{batch->id};

    // infos gets its full length now, so the workers can write to any position in it.
    for (int position = 0; position < batch->n; ++position) {
        batch->infos.append(std::nullopt);
        batch->resolveQueue.push_back(position);
    }
    {
        // A QCoro task runs as soon as it is called, up to its first suspension, so the workers
        // overlap from here on. Awaiting them in turn only waits until the last has ended.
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
    // Not null here: running() has just confirmed that the screen exists.
    QuickDownloadPageState *screen = batch->screen.data();
    screen->m_downloadProgress = 0;
    screen->m_statusText.clear();
    screen->emitChanged();
    emit screen->scrollToProgressRequested(true);

    // One set serves the whole batch, so that names are checked against those of the earlier
    // items.
    QSet<QString> usedNames;
    for (int position = 0; position < batch->n; ++position) {
        const QVariantMap item = batch->items.value(batch->sorted.at(position)).toMap();
        // The resolved title is preferred, then the one from the playlist, then a number. That
        // number is the place in the playlist, not in the selection: index 4 gives "Video 5".
        QString title = batch->infos.at(position) ? text(*batch->infos.at(position), "title") : QString();
        if (title.isEmpty())
            title = text(item, "title");
        if (title.isEmpty())
            title = QStringLiteral("Video %1").arg(batch->sorted.at(position) + 1);
        const QString base = titleBase(title);
        // Names are appended in position order, for unresolved items too, so that names and
        // positions stay in step.
        batch->names.append(resolveUniqueFileName(base + (batch->audio ? QStringLiteral(".m4a") : QStringLiteral(".mp4")), usedNames));
        batch->downloadQueue.push_back(position);
    }
    {
        std::vector<QCoro::Task<void>> workers;
        for (int i = 0; i < kPlaylistDownloaders; ++i)
            workers.push_back(playlistDownloadWorker(batch));
        for (QCoro::Task<void> &worker : workers)
            co_await worker;
    }

    // The downloads may have outlasted the screen, so the earlier pointer cannot be used any
    // longer.
    screen = batch->screen.data();
    if (!screen || !screen->m_mounted) {
        // The screen closed: its batch notice still ends.
        batch->notices->cancelAll(batch->noticeKey);
        co_return;
    }
    screen->m_isDownloading = false;
    screen->m_isPreparingDownload = false;
    // One saved file is enough to show a full bar; the failures appear in the summary.
    screen->m_downloadProgress = batch->saved >= 1 ? 1.0 : 0.0;
    screen->m_statusText.clear();
    screen->m_currentItem = screen->m_totalItems = 0;
    screen->emitChanged();
    if (batch->saved == 0) {
        batch->notices->stopDownload(batch->noticeKey, false, batch->batchName);
        screen->showToast(QStringLiteral("All downloads failed"), false);
        emit screen->maintenanceSheetRequested(QString());
        co_return;
    }
    batch->notices->stopDownload(batch->noticeKey, true, batch->batchName);
    screen->downloadSucceeded();
    // With 3 saved and 1 failed the text is "3 saved, 1 failed"; the "All" wording needs a failed
    // count of 0.
    const QString summary = batch->failed == 0
        ? (batch->audio ? QStringLiteral("All %1 audio file(s) saved!").arg(batch->saved)
                        : QStringLiteral("All %1 item(s) saved!").arg(batch->saved))
        : QStringLiteral("%1 saved, %2 failed").arg(batch->saved).arg(batch->failed);
    emit screen->multiDownloadSummary(summary);
}

} // namespace corvane::quickdl
