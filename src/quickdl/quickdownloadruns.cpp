#include "quickdl/quickdownloadpagestate.h"

#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/downloadservice.h"
#include "downloads/downloaditem.h"
#include "downloads/downloadtask.h"
#include "downloads/pagestreamdownloads.h"
#include "downloads/youtubedownloadservice.h"
#include "extractors/multiplatformdownloadservice.h"
#include "i18n/downloadstrings.h"
#include "platform/clock.h"
#include "platform/clockdelay.h"
#include "quickdl/logging.h"
#include "quickdl/quicklinks.h"
#include "storage/filenaming.h"
#include "storage/storageservice.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace corvane::quickdl {

using downloads::DownloadStatus;

namespace {

QString qs(const char *key) { return i18n::QuickDownloadStrings::get(QLatin1String(key)); }

bool isTrueValue(const QVariant &v) { return v.typeId() == QMetaType::Bool ? v.toBool() : v.toString() == u"true"; }

bool looksLikeImage(const QString &url)
{
    const QString path = url.section(u'?', 0, 0).toLower();
    for (const char *ext : {".jpg", ".jpeg", ".png", ".webp", ".gif"})
        if (path.endsWith(QLatin1String(ext)))
            return true;
    return false;
}

struct RunContext {
    downloads::CentralDownloadManager *tasks = nullptr;
    QString taskId;
    QPointer<QuickDownloadPageState> screen;
    // A multi-item run's notice, which shows the current item's progress.
    downloads::BackgroundDownloadService *notices = nullptr;
    QString noticeKey;
    QString noticeName;
    // A stream copy's ending, as its callbacks report it.
    std::optional<bool> streamSuccess;
    QString streamError;
};

bool isStreamManifest(const QString &url)
{
    const QString path = url.section(u'?', 0, 0).section(u'#', 0, 0).toLower();
    return path.endsWith(u".m3u8") || path.endsWith(u".mpd");
}

QHash<quint64, RunContext> &runs()
{
    static QHash<quint64, RunContext> table;
    return table;
}

} // namespace

quint64 QuickDownloadPageState::registerRun(downloads::CentralDownloadManager *tasks, const QString &taskId,
                                            QPointer<QuickDownloadPageState> screen)
{
    static quint64 next = 0;
    runs().insert(++next, {tasks, taskId, screen});
    return next;
}

void QuickDownloadPageState::unregisterRun(quint64 run)
{
    runs().remove(run);
}

void QuickDownloadPageState::runProgress(quint64 run, double p, bool screenToo, bool scroll)
{
    const auto it = runs().constFind(run);
    if (it == runs().constEnd())
        return;
    const double fraction = std::clamp(p, 0.0, 1.0);
    if (!it->taskId.isEmpty())
        it->tasks->updateTrackedTask(it->taskId, int(std::lround(fraction * 100)));
    QuickDownloadPageState *screen = it->screen.data();
    if (!screenToo || !screen || !screen->m_mounted)
        return;
    screen->m_downloadProgress = fraction;
    screen->emitChanged();
    if (scroll)
        emit screen->scrollToProgressRequested(false);
    if (it->notices && !it->noticeKey.isEmpty())
        it->notices->updateProgress(it->noticeKey, it->noticeName, fraction);
}

void QuickDownloadPageState::runStreamEnded(quint64 run, bool success, const QString &error)
{
    const auto it = runs().find(run);
    if (it == runs().end())
        return;
    it->streamSuccess = success;
    it->streamError = error;
}

downloads::DownloadService &QuickDownloadPageState::transfers() const
{
    return m_services.transfers ? *m_services.transfers : downloads::DownloadService::instance();
}

downloads::CentralDownloadManager &QuickDownloadPageState::queue() const
{
    return m_services.queue ? *m_services.queue : downloads::CentralDownloadManager::instance();
}

downloads::BackgroundDownloadService &QuickDownloadPageState::notices() const
{
    return m_services.notices ? *m_services.notices : downloads::BackgroundDownloadService::instance();
}

storage::StorageService &QuickDownloadPageState::storage() const
{
    return m_services.storage ? *m_services.storage : storage::StorageService::instance();
}

QString QuickDownloadPageState::titleBase(const QString &title, const QString &fallback)
{
    QString base = storage::FileNaming::removeForbidden(title).trimmed();
    if (base.isEmpty())
        base = fallback;
    return base.left(80);
}

QString QuickDownloadPageState::safeFileName(const QString &name, bool audio)
{
    const QString cleaned = storage::FileNaming::removeForbidden(name).trimmed();
    if (cleaned.isEmpty())
        return audio ? QStringLiteral("media.m4a") : QStringLiteral("media.mp4");
    const qsizetype dot = cleaned.lastIndexOf(u'.');
    const QString base = dot < 0 ? cleaned : cleaned.left(dot);
    const QString extension = dot < 0 ? QString() : cleaned.mid(dot);
    return base.left(80) + extension;
}

void QuickDownloadPageState::startDownload()
{
    if (!m_resolvedUrl) {
        showToast(qs("toast_no_video"), false);
        return;
    }
    if (m_isDownloading || m_isPreparingDownload)
        return;
    if (m_isMultiItem && m_selectedItems.isEmpty()) {
        showToast(QStringLiteral("Please select at least one item"), false);
        return;
    }
    if (isYouTube() && m_selectedQuality && !m_qualityOptions.isEmpty()) {
        QVariantMap chosen;
        for (const QVariant &v : std::as_const(m_qualityOptions))
            if (v.toMap().value(QStringLiteral("quality")).toString() == *m_selectedQuality) {
                chosen = v.toMap();
                break;
            }
        if (chosen.isEmpty())
            for (const QVariant &v : std::as_const(m_qualityOptions))
                if (v.toMap().value(QStringLiteral("quality")).toString().contains(u"360")) {
                    chosen = v.toMap();
                    break;
                }
        if (chosen.isEmpty())
            chosen = m_qualityOptions.first().toMap();
        // An option without a stream address (a playlist's labels) keeps the link: the screen's
        // download area stays up while it runs.
        if (!chosen.value(QStringLiteral("url")).toString().isEmpty()) {
            m_resolvedUrl = chosen.value(QStringLiteral("url")).toString();
            if (m_videoInfo) {
                m_videoInfo->insert(QStringLiteral("url"), *m_resolvedUrl);
                m_videoInfo->insert(QStringLiteral("selectedQuality"), chosen);
            }
        }
    }
    m_isPreparingDownload = true;
    m_isDownloading = true;
    m_downloadProgress = 0;
    m_statusText.clear();
    emitChanged();
    emit scrollToProgressRequested(true);
    showToast(qs("dialog_quick_download"), true);
    const QVariantMap info = videoInfo();
    QString message = info.value(QStringLiteral("title")).toString();
    if (message.isEmpty())
        message = info.contains(QStringLiteral("filename")) ? info.value(QStringLiteral("filename")).toString()
                                                             : QStringLiteral("Downloading…");
    showLocalDownloadOverlay(3, message, m_isAudioMode ? QStringLiteral("Extracting audio…") : QStringLiteral("Download started"),
                             QStringLiteral("success"));
    m_isPreparingDownload = false;
    emitChanged();
    emit downloadStarted();
    if (m_isPlaylist) {
        performYoutubePlaylistBatch();
        return;
    }
    if (m_isMultiItem && !m_selectedItems.isEmpty()) {
        performMultiDownload();
        return;
    }
    performDownload();
}

void QuickDownloadPageState::endRun()
{
    m_isDownloading = false;
    m_statusText.clear();
    emitChanged();
}

void QuickDownloadPageState::downloadSucceeded()
{
    if (m_services.downloadSucceeded)
        m_services.downloadSucceeded();
}

QCoro::Task<void> QuickDownloadPageState::performDownload()
{
    QPointer<QuickDownloadPageState> self(this);
    // The run keeps what it needs of the screen, which may close while it waits.
    const bool audio = m_isAudioMode;
    const std::optional<QVariantMap> videoInfoCopy = m_videoInfo;
    const QString resolved = resolvedUrl();
    const int index = m_selectedItems.isEmpty() ? 0 : *std::min_element(m_selectedItems.cbegin(), m_selectedItems.cend());
    downloads::DownloadService *service = &transfers();
    downloads::CentralDownloadManager *tasks = &queue();
    downloads::BackgroundDownloadService *background = &notices();
    downloads::PageStreamDownloads *streams = m_services.streams;
    storage::StorageService *store = &storage();
    // The run keeps the extractor alive for as long as it needs it, even when the screen closes.
    const std::shared_ptr<IPageExtractor> extractor = m_extractor;

    co_await store->initialize();
    const QVariantMap info = videoInfoCopy.value_or(QVariantMap{});
    const QString trackingName = safeFileName(
        info.contains(QStringLiteral("filename")) ? info.value(QStringLiteral("filename")).toString()
                                                   : (audio ? QStringLiteral("audio.mp3") : QStringLiteral("video.mp4")),
        audio);
    if (self) {
        self->m_lastNotifiedProgress.remove(trackingName);
        self->m_lastNotifiedAt.remove(trackingName);
    }
    const QString taskId = tasks->trackExternalDownload(trackingName, audio ? QStringLiteral("audio") : QStringLiteral("video"));
    // Each run's notice is its own registration, so its ending releases exactly this run.
    const QString noticeKey = QStringLiteral("quickdl:") + taskId;
    background->startDownload(noticeKey, trackingName);

    // The callbacks carry only a run number and plain flags: the transfer service copies them
    // inside co_await expressions, where GCC 12 may destroy a copy twice, which is harmless only
    // for captures without destructors. What they need lives in the run table until the run ends.
    const quint64 run = registerRun(tasks, taskId, self);
    const downloads::DownloadService::Progress scrolling = [run](double p) { runProgress(run, p, true, true); };
    const downloads::DownloadService::Progress plain = [run](double p) { runProgress(run, p, true, false); };
    struct RunEnd {
        quint64 run;
        ~RunEnd() { unregisterRun(run); }
    } runEnd{run};
    QVariantMap result;
    std::optional<QString> failure;
    try {
        const QVariantMap media = videoInfoCopy ? info : QVariantMap{{QStringLiteral("url"), resolved}};
        QString mediaUrl = media.value(QStringLiteral("url")).toString();
        if (mediaUrl.isEmpty())
            mediaUrl = resolved;
        const QString platformKey = info.value(QStringLiteral("platform")).toString().toLower();
        const bool videoSiteStream =
            downloads::YoutubeDownloadService::isYouTubeUrl(info.value(QStringLiteral("sourceUrl")).toString())
            && info.contains(QStringLiteral("selectedQuality"));
        bool image = false;
        if (!videoSiteStream && !audio && !mediaUrl.isEmpty()) {
            image = looksLikeImage(mediaUrl);
            if (!image) {
                try {
                    image = (co_await service->detectMediaType(mediaUrl)) == std::optional<QString>(QStringLiteral("image"));
                } catch (const std::exception &) {
                    image = false;
                }
            }
        }
        if (videoSiteStream) {
            // The local download updates the screen itself; the queue follows it here. It reads the
            // screen's choice, so a screen closed before it began ends the run as cancelled.
            if (self) {
                const LocalProgress queueOnly = [run](double p, const QString &) { runProgress(run, p, false, false); };
                auto local = self->performYoutubeLocalDownload(queueOnly);
                result = co_await local;
            } else {
                result = {{QStringLiteral("success"), false}, {QStringLiteral("cancelled"), true}};
            }
        } else if (audio && isTrueValue(info.value(QStringLiteral("isImageSlideshow")))) {
            const QString track = info.value(QStringLiteral("audio")).toString();
            if (track.isEmpty()) {
                tasks->updateTrackedTask(taskId, std::nullopt, DownloadStatus::Failed, std::nullopt,
                                         QStringLiteral("No audio track found for this slideshow"));
                background->cancelAll(noticeKey);
                if (self && self->m_mounted) {
                    self->m_downloadProgress = 0;
                    self->endRun();
                    self->showToast(QStringLiteral("No audio track found for this slideshow"), false);
                }
                co_return;
            }
            const QVariantMap trackMap{{QStringLiteral("url"), track},
                                       {QStringLiteral("filename"), titleBase(info.value(QStringLiteral("title")).toString(),
                                                                              QStringLiteral("audio"))
                                                                        + QStringLiteral(".m4a")},
                                       {QStringLiteral("headers"), info.value(QStringLiteral("headers"))}};
            result = co_await service->downloadVideo(trackMap, false, plain);
        } else if (image) {
            const QString base = storage::FileNaming::removeForbidden(
                                     info.contains(QStringLiteral("title")) ? info.value(QStringLiteral("title")).toString()
                                                                             : QStringLiteral("media"))
                                     .trimmed();
            result = co_await service->downloadImage(mediaUrl, index, plain, base);
        } else if (isStreamManifest(mediaUrl)) {
            // A playlist or manifest is copied into a playable MP4; saved as it stands it would be
            // a text file posing as a finished video.
            if (!streams)
                throw std::runtime_error("This stream cannot be downloaded here.");
            auto item = std::make_shared<downloads::DownloadItem>();
            item->name = downloads::PageStreamDownloads::fixStreamFileName(
                titleBase(info.value(QStringLiteral("title")).toString()) + QStringLiteral(".mp4"));
            item->url = mediaUrl;
            item->type = QStringLiteral("video");
            downloads::StreamCallbacks callbacks;
            callbacks.onProgress = [run](const downloads::DownloadItem &record) {
                runProgress(run, record.progress / 100.0, true, true);
            };
            callbacks.onComplete = [run](const downloads::DownloadItem &) { runStreamEnded(run, true, {}); };
            callbacks.onError = [run](const downloads::DownloadItem &, const QString &error) { runStreamEnded(run, false, error); };
            downloads::OrderedHeaders headers;
            const QVariantMap given = info.value(QStringLiteral("headers")).toMap();
            for (auto it = given.cbegin(); it != given.cend(); ++it)
                headers.set(it.key(), it.value().toString());
            downloads::StreamOptions options;
            platform::CancelToken cancel;
            options.cancel = cancel;
            if (self && self->m_mounted)
                self->m_streamCancel = cancel;
            const QString name = item->name;
            auto copying = streams->attemptHlsDashDownload(mediaUrl, name, item, callbacks, headers, options);
            co_await copying;
            if (self)
                self->m_streamCancel.reset();
            const RunContext context = runs().value(run);
            if (cancel.isCancelled())
                result = {{QStringLiteral("success"), false}, {QStringLiteral("cancelled"), true}};
            else if (context.streamSuccess.value_or(false))
                result = {{QStringLiteral("success"), true}, {QStringLiteral("fileName"), name}};
            else
                result = {{QStringLiteral("success"), false}, {QStringLiteral("message"), context.streamError}};
        } else if ((platformKey == u"reddit" && isTrueValue(info.value(QStringLiteral("needsMux"))))
                   || (platformKey == u"bilibili"
                       && (isTrueValue(info.value(QStringLiteral("needsMux")))
                           || isTrueValue(info.value(QStringLiteral("requiresHeaders")))))) {
            auto joining = performTwoStreamDownload(extractor, store, platformKey, audio, info, run);
            result = co_await joining;
        } else {
            // The result's request headers (a Referer some sites demand) go with its transfer.
            result = co_await service->downloadVideo(media, audio, scrolling);
        }
    } catch (const std::exception &error) {
        failure = friendlyError(error);
    }

    if (failure) {
        tasks->updateTrackedTask(taskId, std::nullopt, DownloadStatus::Failed, std::nullopt, *failure);
        background->cancelAll(noticeKey);
        if (!self || !self->m_mounted)
            co_return;
        self->showLocalDownloadOverlay(5, *failure, QStringLiteral("Download failed"), QStringLiteral("error"));
        self->endRun();
        emit self->maintenanceSheetRequested(QString());
        co_return;
    }
    if (isTrueValue(result.value(QStringLiteral("cancelled")))) {
        tasks->updateTrackedTask(taskId, std::nullopt, DownloadStatus::Cancelled);
        background->cancelAll(noticeKey);
        if (!self || !self->m_mounted)
            co_return;
        self->m_downloadProgress = 0;
        self->endRun();
        self->showToast(qs("toast_download_cancelled"), false);
        co_return;
    }
    if (!isTrueValue(result.value(QStringLiteral("success")))) {
        QString text = result.value(QStringLiteral("error")).toString();
        if (text.isEmpty())
            text = result.value(QStringLiteral("message")).toString();
        const QString friendly = friendlyError(text);
        tasks->updateTrackedTask(taskId, std::nullopt, DownloadStatus::Failed, std::nullopt, friendly);
        background->stopDownload(noticeKey, false, trackingName, friendly);
        if (!self || !self->m_mounted)
            co_return;
        self->m_downloadProgress = 0;
        self->endRun();
        self->showLocalDownloadOverlay(5, friendly, QStringLiteral("Download failed"), QStringLiteral("error"));
        emit self->maintenanceSheetRequested(QString());
        co_return;
    }
    const QString savedPath = result.value(QStringLiteral("filePath")).toString();
    tasks->updateTrackedTask(taskId, 100, DownloadStatus::Complete, savedPath);
    background->stopDownload(noticeKey, true, trackingName);
    if (!self || !self->m_mounted)
        co_return;
    const QString message = audio ? qs("snackbar_audio_completed") : qs("snackbar_download_completed");
    self->m_downloadProgress = 1;
    self->endRun();
    self->downloadSucceeded();
    emit self->downloadCompleted(savedPath, message);
}

QCoro::Task<QVariantMap> QuickDownloadPageState::performTwoStreamDownload(std::shared_ptr<IPageExtractor> extractor,
                                                                           storage::StorageService *store, QString site,
                                                                           bool audio, QVariantMap info, quint64 run)
{
    const QString failedText = site == u"reddit" ? QStringLiteral("Reddit download failed") : QStringLiteral("Bilibili download failed");
    if (!extractor)
        co_return QVariantMap{{QStringLiteral("success"), false}, {QStringLiteral("message"), failedText},
                              {QStringLiteral("cancelled"), false}};
    std::optional<QVariantMap> format;
    const QVariant selected = info.value(QStringLiteral("selectedQuality"));
    if (selected.typeId() == QMetaType::QVariantMap)
        format = selected.toMap();
    else if (const QVariantList formats = info.value(QStringLiteral("formats")).toList(); !formats.isEmpty())
        format = formats.first().toMap();
    const std::function<void(double)> progress = [run](double p) { runProgress(run, p, true, true); };
    auto joining = extractor->downloadTwoStream(site, audio, format, info, progress);
    const IPageExtractor::TwoStreamOutcome outcome = co_await joining;
    if (outcome.cancelled || outcome.error.value_or(QString()).toLower().contains(u"cancel"))
        co_return QVariantMap{{QStringLiteral("success"), false}, {QStringLiteral("message"), QStringLiteral("Cancelled")},
                              {QStringLiteral("cancelled"), true}};
    if (outcome.error)
        co_return QVariantMap{{QStringLiteral("success"), false}, {QStringLiteral("message"), friendlyError(*outcome.error)},
                              {QStringLiteral("cancelled"), false}};
    if (!outcome.path)
        co_return QVariantMap{{QStringLiteral("success"), false}, {QStringLiteral("message"), failedText},
                              {QStringLiteral("cancelled"), false}};
    QString name = safeFileName(info.contains(QStringLiteral("filename")) ? info.value(QStringLiteral("filename")).toString()
                                                                          : QStringLiteral("video.mp4"),
                                audio);
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    const QString temp = *outcome.path;
    name += u'.' + temp.section(u'.', -1).toLower();
    auto saving = store->saveFile(temp, name, audio);
    const platform::Result<QString> saved = co_await saving;
    QFile::remove(temp);
    if (!saved.ok())
        co_return QVariantMap{{QStringLiteral("success"), false}, {QStringLiteral("message"), QStringLiteral("Save failed")},
                              {QStringLiteral("cancelled"), false}};
    co_return QVariantMap{{QStringLiteral("success"), true},
                          {QStringLiteral("filePath"), saved.value()},
                          {QStringLiteral("fileName"), name},
                          {QStringLiteral("fileSize"), QFileInfo(saved.value()).size()}};
}

QString QuickDownloadPageState::resolveUniqueFileName(const QString &name, QSet<QString> &usedNames)
{
    if (!usedNames.contains(name)) {
        usedNames.insert(name);
        return name;
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    for (int n = 1;; ++n) {
        const QString candidate = base + QStringLiteral(" (%1)").arg(n) + extension;
        if (!usedNames.contains(candidate)) {
            usedNames.insert(candidate);
            return candidate;
        }
    }
}

QCoro::Task<void> QuickDownloadPageState::performMultiDownload()
{
    QPointer<QuickDownloadPageState> self(this);
    const bool audio = m_isAudioMode;
    const QVariantMap info = videoInfo();
    const QVariantList items = m_mediaItems;
    QList<int> order = m_selectedItems.values();
    std::sort(order.begin(), order.end());
    const int n = int(order.size());
    int saved = 0;
    int failed = 0;
    downloads::DownloadService *service = &transfers();
    downloads::CentralDownloadManager *tasks = &queue();
    downloads::BackgroundDownloadService *background = &notices();
    m_currentItem = 0;
    m_totalItems = n;
    m_statusText = QStringLiteral("Preparing…");
    emitChanged();

    if (audio && isTrueValue(info.value(QStringLiteral("isImageSlideshow")))) {
        const QString track = info.value(QStringLiteral("audio")).toString();
        if (track.isEmpty()) {
            m_isDownloading = false;
            m_isPreparingDownload = false;
            m_statusText.clear();
            emitChanged();
            showToast(QStringLiteral("No audio track found for this slideshow"), false);
            co_return;
        }
        m_totalItems = 1;
        m_currentItem = 1;
        m_statusText = QStringLiteral("Downloading audio…");
        emitChanged();
        QString base = storage::FileNaming::removeForbidden(info.value(QStringLiteral("title")).toString()).trimmed();
        if (base.isEmpty())
            base = QStringLiteral("audio");
        const QVariantMap trackMap{{QStringLiteral("url"), track}, {QStringLiteral("filename"), base + QStringLiteral(".m4a")},
                                   {QStringLiteral("headers"), info.value(QStringLiteral("headers"))}};
        const quint64 run = registerRun(tasks, {}, self);
        const downloads::DownloadService::Progress progress = [run](double p) { runProgress(run, p, true, false); };
        QVariantMap result;
        try {
            result = co_await service->downloadVideo(trackMap, false, progress);
        } catch (const std::exception &) {
        }
        unregisterRun(run);
        if (!self || !self->m_mounted)
            co_return;
        self->m_isDownloading = false;
        self->m_isPreparingDownload = false;
        self->m_statusText.clear();
        self->m_currentItem = self->m_totalItems = 0;
        self->emitChanged();
        if (isTrueValue(result.value(QStringLiteral("success")))) {
            self->downloadSucceeded();
            self->showToast(QStringLiteral("Audio saved!"), true);
        } else {
            self->showToast(QStringLiteral("Audio download failed"), false);
        }
        co_return;
    }

    const QString batchName = generateFileName(audio);
    const QString noticeKey = QStringLiteral("quickdl-batch:") + batchName;
    background->startDownload(noticeKey, batchName);
    QSet<QString> usedNames;
    // The run's progress callbacks carry only its number (see performDownload).
    const quint64 run = registerRun(tasks, {}, self);
    runs()[run].notices = background;
    runs()[run].noticeKey = noticeKey;
    runs()[run].noticeName = batchName;
    struct RunEnd {
        quint64 run;
        ~RunEnd() { unregisterRun(run); }
    } runEnd{run};
    const downloads::DownloadService::Progress scrolling = [run](double p) { runProgress(run, p, true, true); };
    const downloads::DownloadService::Progress plain = [run](double p) { runProgress(run, p, true, false); };
    for (int k = 0; k < n; ++k) {
        if (!self || !self->m_mounted || !self->m_isDownloading)
            break;
        const int index = order.at(k);
        const QVariantMap item = index >= 0 && index < items.size() ? items.at(index).toMap() : QVariantMap{};
        const QString url = item.value(QStringLiteral("url")).toString();
        bool image = item.value(QStringLiteral("type")).toString().toLower() == u"image";
        if (url.contains(u"token=")) {
            try {
                const std::optional<QString> kind = co_await service->detectMediaType(url);
                if (kind == std::optional<QString>(QStringLiteral("image")))
                    image = true;
                else if (kind == std::optional<QString>(QStringLiteral("video")))
                    image = false;
            } catch (const std::exception &) {
            }
            if (!self || !self->m_mounted || !self->m_isDownloading)
                break;
        }
        if (url.isEmpty()) {
            ++failed;
            continue;
        }
        QString itemTitle = item.contains(QStringLiteral("title")) ? item.value(QStringLiteral("title")).toString().trimmed()
                          : item.contains(QStringLiteral("filename")) ? item.value(QStringLiteral("filename")).toString().trimmed()
                                                                       : QString();
        if (itemTitle.isEmpty()) {
            itemTitle = info.value(QStringLiteral("title")).toString().trimmed();
            if (itemTitle.isEmpty())
                itemTitle = QStringLiteral("media");
        }
        const QString base = titleBase(itemTitle);
        self->m_currentItem = k + 1;
        self->m_downloadProgress = 0;
        self->m_statusText = audio ? QStringLiteral("Extracting audio %1 of %2…").arg(k + 1).arg(n)
                                   : QStringLiteral("Item %1 of %2…").arg(k + 1).arg(n);
        self->emitChanged();
        emit self->scrollToProgressRequested(true);
        if (audio && image)
            continue;
        QVariantMap result;
        try {
            if (image) {
                result = co_await service->downloadImage(url, index, plain, base);
            } else {
                const QVariantMap map{{QStringLiteral("url"), url},
                                      {QStringLiteral("filename"), resolveUniqueFileName(base + QStringLiteral(".mp4"), usedNames)},
                                      {QStringLiteral("title"), itemTitle},
                                      {QStringLiteral("headers"), info.value(QStringLiteral("headers"))}};
                result = co_await service->downloadVideo(map, audio, scrolling);
            }
        } catch (const std::exception &error) {
            qCInfo(lcQuickdl).noquote() << "item" << k + 1 << "failed:" << friendlyError(error);
            result = {{QStringLiteral("success"), false}};
        }
        if (isTrueValue(result.value(QStringLiteral("cancelled"))))
            break;
        if (isTrueValue(result.value(QStringLiteral("success")))) {
            ++saved;
            const QString path = result.value(QStringLiteral("filePath")).toString();
            if (!path.isEmpty()) {
                QString fileName = result.value(QStringLiteral("fileName")).toString();
                if (fileName.isEmpty())
                    fileName = base + (audio ? QStringLiteral(".m4a") : QStringLiteral(".mp4"));
                tasks->recordCompleted(fileName, audio ? QStringLiteral("audio") : QStringLiteral("video"), path);
            }
            if (self && self->m_mounted)
                self->showToast(QStringLiteral("✓ %1 %2/%3 saved").arg(audio ? QStringLiteral("Audio") : QStringLiteral("Item")).arg(k + 1).arg(n),
                                true);
        } else {
            ++failed;
        }
        if (k < n - 1 && self && self->m_isDownloading) {
            platform::ClockDelay pause(400, self.data());
            co_await pause;
        }
    }
    if (!self || !self->m_mounted) {
        // The screen closed: the batch's notice still ends.
        background->cancelAll(noticeKey);
        co_return;
    }
    self->m_isDownloading = false;
    self->m_isPreparingDownload = false;
    self->m_downloadProgress = saved >= 1 ? 1.0 : 0.0;
    self->m_statusText.clear();
    self->m_currentItem = self->m_totalItems = 0;
    self->emitChanged();
    if (saved == 0 && (failed > 0 || !audio)) {
        background->stopDownload(noticeKey, false, batchName);
        self->showToast(QStringLiteral("All downloads failed"), false);
        emit self->maintenanceSheetRequested(QString());
    } else if (saved == 0) {
        background->stopDownload(noticeKey, true, batchName);
        self->showToast(QStringLiteral("This post contains only images — no audio to extract"), false);
    } else {
        background->stopDownload(noticeKey, true, batchName);
        self->downloadSucceeded();
        const QString text = failed == 0 ? (audio ? QStringLiteral("All %1 audio file(s) saved!").arg(saved)
                                                  : QStringLiteral("All %1 item(s) saved!").arg(saved))
                                         : QStringLiteral("%1 saved, %2 failed").arg(saved).arg(failed);
        emit self->multiDownloadSummary(text);
    }
}

void QuickDownloadPageState::cancelDownload()
{
    if (!m_isDownloading) {
        resetDownloader();
        return;
    }
    transfers().cancelDownload();
    if (m_streamCancel)
        m_streamCancel->cancel(QStringLiteral("User cancelled"));
    if (m_extractor && m_extractor->service())
        m_extractor->service()->cancel();
    if (m_services.videoSite) {
        // Every video-site transfer stops; the reset lets the service take the next download.
        m_services.videoSite->cancelDownload();
        m_services.videoSite->reset();
    }
    qCInfo(lcQuickdl) << "AudioExtractorService::cancel: nothing to stop on this platform";
    m_isDownloading = false;
    m_isPreparingDownload = false;
    m_statusText.clear();
    emitChanged();
    showToast(qs("toast_download_cancelled"), false);
}

void QuickDownloadPageState::resetDownloader()
{
    if (m_services.videoSite)
        m_services.videoSite->reset();
    m_youtubeServiceReady = true;
    setLinkText({});
    m_resolvedUrl.reset();
    m_videoInfo.reset();
    m_previewUrl.reset();
    m_linkPreview.reset();
    releasePreview();
    m_downloadProgress = 0;
    m_statusText.clear();
    m_isAudioMode = false;
    m_qualityChosen = false;
    m_autoStartedSourceUrl.reset();
    m_mediaItems.clear();
    m_isMultiItem = false;
    m_selectedItems = {0};
    emitChanged();
    showToast(qs("toast_ready_new_search"), true);
}

} // namespace corvane::quickdl
