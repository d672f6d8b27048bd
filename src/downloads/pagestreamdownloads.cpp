#include "downloads/pagestreamdownloads.h"

#include "downloads/logging.h"
#include "storage/filenaming.h"
#include "downloads/services.h"
#include "downloads/transferutil.h"

#include "channels/methodchannel.h"
#include "platform/canceltoken.h"
#include "platform/clock.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/logging.h"
#include "platform/notifier.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace corvane::downloads {

namespace {

const QString kDownloaderChannel = u"com.tarnwick.corvane/downloader"_s;

StreamError failure(const QString &message)
{
    return StreamError{message};
}

// The page's Accept-Encoding promises codings (br) that neither FFmpeg nor our client undo; each
// asks for what it can decode itself.
bool isAcceptEncoding(const QString &name)
{
    return name.compare("accept-encoding"_L1, Qt::CaseInsensitive) == 0;
}

platform::HttpHeaders toHttpHeaders(const OrderedHeaders &headers)
{
    platform::HttpHeaders out;
    for (const auto &[name, value] : headers.entries())
        if (!name.isEmpty() && !value.isEmpty() && !isAcceptEncoding(name))
            out.append({name.toUtf8(), value.toUtf8()});
    return out;
}

void removeFolder(const QString &folder)
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

QString ivHex(qint64 sequence)
{
    // An HLS key without IV uses the segment's sequence number as a 128-bit big-endian value.
    return u"0x"_s + QString::number(quint64(sequence), 16).rightJustified(32, u'0');
}

} // namespace

struct PageStreamDownloads::SegmentRun {
    HlsPlaylist::MediaPlaylist playlist;
    QString folder;
    QString segmentExt;
    Item item;
    StreamCallbacks callbacks;
    OrderedHeaders headers;
    platform::CancelToken token;
    int next = 0;
    int completed = 0;
    int failed = 0;
    QList<bool> arrived;
    std::optional<QString> fatal;
};

PageStreamDownloads::PageStreamDownloads(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

PageStreamDownloads::~PageStreamDownloads() = default;

platform::HttpClient &PageStreamDownloads::http() const
{
    return m_services.http ? *m_services.http : platform::HttpClient::instance();
}

const platform::FfmpegRunner &PageStreamDownloads::ffmpeg() const
{
    return m_services.ffmpeg ? *m_services.ffmpeg : platform::FfmpegRunner::instance();
}

platform::Notifier &PageStreamDownloads::notifier() const
{
    return m_services.notifier ? *m_services.notifier : platform::Notifier::instance();
}

QString PageStreamDownloads::defaultUserAgent()
{
    return u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
           "Chrome/136.0.7103.49 Safari/537.36"_s;
}

QString PageStreamDownloads::fixStreamFileName(const QString &name)
{
    const QString lower = name.toLower();
    for (const auto ext : {".m3u8"_L1, ".mpd"_L1, ".ts"_L1, ".m4s"_L1})
        if (lower.endsWith(ext))
            return storage::FileNaming::baseNameOf(name) + u".mp4"_s;
    for (const auto ext : {".mp4"_L1, ".mkv"_L1, ".m4a"_L1, ".mp3"_L1})
        if (lower.endsWith(ext))
            return name;
    return name + u".mp4"_s;
}

QString PageStreamDownloads::safeComponent(const QString &name)
{
    QString out = storage::FileNaming::replaceForbidden(name).trimmed();
    // Leading dots and dashes would hide the file or read as an option.
    while (out.startsWith(u'.') || out.startsWith(u'-'))
        out.remove(0, 1);
    if (out.isEmpty() || out.startsWith(u'.'))
        out = u"video.mp4"_s;
    // Room for the ".ts" the joined copy may take instead.
    return storage::FileNaming::fitName(storage::FileNaming::split(out), 4);
}

QString PageStreamDownloads::headerBlock(const OrderedHeaders &headers)
{
    QStringList lines;
    bool hasAgent = false;
    for (const auto &[name, value] : headers.entries()) {
        if (name.isEmpty() || value.isEmpty() || isAcceptEncoding(name))
            continue;
        // A header value with a line break would smuggle another header into FFmpeg's request.
        if (name.contains(u'\r') || name.contains(u'\n') || value.contains(u'\r') || value.contains(u'\n'))
            continue;
        if (name.compare("user-agent"_L1, Qt::CaseInsensitive) == 0)
            hasAgent = true;
        lines << name + u": "_s + value;
    }
    if (!hasAgent)
        lines << u"User-Agent: "_s + defaultUserAgent();
    return lines.join(u"\r\n"_s) + u"\r\n"_s;
}

QStringList PageStreamDownloads::ffmpegArguments(const QString &url, const OrderedHeaders &headers,
                                                 const QString &output, std::optional<int> mapProgram)
{
    QStringList args{u"-reconnect"_s, u"1"_s, u"-reconnect_streamed"_s, u"1"_s, u"-reconnect_delay_max"_s, u"5"_s,
                     u"-rw_timeout"_s, u"30000000"_s};
    args << u"-headers"_s << headerBlock(headers);
    // Encoded, so spaces and quotes in a page's address reach FFmpeg as one valid URL.
    args << u"-i"_s << QUrl(url).toString(QUrl::FullyEncoded);
    if (mapProgram)
        args << u"-map"_s << u"0:p:%1"_s.arg(*mapProgram);
    args << u"-c"_s << u"copy"_s << u"-bsf:a"_s << u"aac_adtstoasc"_s << u"-movflags"_s << u"+faststart"_s
         << u"-y"_s << output;
    return args;
}

int PageStreamDownloads::noticeIdFor(const QString &fileName, bool fresh)
{
    auto it = m_noticeIds.find(fileName);
    if (it == m_noticeIds.end() || fresh)
        it = m_noticeIds.insert(fileName, m_nextNoticeId++);
    return it.value();
}

void PageStreamDownloads::showProgressNotification(const QString &fileName, int percent)
{
    platform::Notice notice;
    notice.id = noticeIdFor(fileName);
    notice.title = fileName;
    notice.body = u"Downloading: %1%"_s.arg(percent);
    notice.progress = percent;
    notice.importance = platform::Notice::Importance::High;
    notifier().show(notice);
}

void PageStreamDownloads::showDownloadCompletedNotification(const QString &fileName)
{
    platform::Notice notice;
    notice.id = noticeIdFor(fileName);
    notice.title = fileName;
    notice.body = u"Download complete"_s;
    notice.importance = platform::Notice::Importance::High;
    notifier().show(notice);
}

void PageStreamDownloads::showDownloadErrorNotification(const QString &fileName, const QString &error)
{
    platform::Notice notice;
    notice.id = noticeIdFor(fileName);
    notice.title = fileName;
    notice.body = u"Download failed: "_s + error;
    notice.importance = platform::Notice::Importance::High;
    notifier().show(notice);
}

void PageStreamDownloads::setProgress(const Item &item, const StreamCallbacks &callbacks, int percent)
{
    item->progress = percent;
    if (callbacks.onProgress)
        callbacks.onProgress(*item);
    showProgressNotification(item->name, percent);
}

QString PageStreamDownloads::makeTempFolder(const QString &prefix) const
{
    const platform::Result<QString> tempRoot =
        m_services.tempDir.isEmpty() ? platform::Paths::instance().tempRoot() : platform::Result<QString>(m_services.tempDir);
    if (!tempRoot)
        return {};
    const QString root = tempRoot.value();
    QDir().mkpath(root);
    // Two downloads started in the same millisecond must not share a folder.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = prefix + QString::number(QDateTime::currentMSecsSinceEpoch()) + u'_'
                             + QString::number(QRandomGenerator::global()->generate(), 16);
        QDir dir(root);
        if (dir.mkdir(name))
            return dir.filePath(name);
    }
    return {};
}

QCoro::Task<std::optional<QString>> PageStreamDownloads::fetchText(QUrl url, OrderedHeaders headers, int *status)
{
    platform::HttpRequest request;
    request.url = url;
    request.headers = toHttpHeaders(headers);
    request.connectTimeoutMs = 30000;
    const platform::HttpResult result = co_await http().fetch(request);
    if (!result) {
        if (status)
            *status = 0;
        co_return std::nullopt;
    }
    if (status)
        *status = result->status;
    co_return QString::fromUtf8(result->body);
}

QCoro::Task<QList<HlsPlaylist::Variant>> PageStreamDownloads::fetchVariants(QString url, OrderedHeaders headers)
{
    int status = 0;
    const auto text = co_await fetchText(QUrl(url), headers, &status);
    if (!text || status != 200)
        co_return {};
    co_return HlsPlaylist::variants(*text, QUrl(url));
}

QCoro::Task<std::optional<double>> PageStreamDownloads::probeHlsTotalDuration(QString url, OrderedHeaders headers,
                                                                             std::optional<int> variantIndex)
{
    if (!url.contains(".m3u8"_L1))
        co_return std::nullopt;
    int status = 0;
    const auto text = co_await fetchText(QUrl(url), headers, &status);
    if (!text || status != 200)
        co_return std::nullopt;
    if (text->contains("#EXTINF"_L1))
        co_return HlsPlaylist::sumExtinfDurations(*text);
    const auto variants = HlsPlaylist::variants(*text, QUrl(url));
    std::optional<HlsPlaylist::Variant> chosen;
    for (const auto &v : variants)
        if (variantIndex && v.index == *variantIndex)
            chosen = v;
    if (!chosen)
        chosen = HlsPlaylist::bestVariant(variants);
    if (!chosen)
        co_return std::nullopt;
    const auto media = co_await fetchText(chosen->url, headers, &status);
    if (!media || status != 200)
        co_return std::nullopt;
    co_return HlsPlaylist::sumExtinfDurations(*media);
}

QCoro::Task<void> PageStreamDownloads::attemptHlsDashDownload(QString url, QString fileName, Item item,
                                                              StreamCallbacks callbacks, OrderedHeaders headers,
                                                              std::optional<int> variantIndex)
{
    SavedPath result = failure(u"URL does not appear to be a valid HLS or DASH stream"_s);
    if (url.contains(".m3u8"_L1) || url.contains(".mpd"_L1)) {
        const QString name = safeComponent(fixStreamFileName(fileName));
        auto viaFfmpeg = downloadStreamWithFfmpeg(url, name, item, callbacks, headers, variantIndex);
        result = co_await viaFfmpeg;
        if (!result) {
            qCWarning(lcDownloads).noquote() << "FFmpeg HLS/DASH path failed:" << result.error().message
                                             << "— falling back to manual segment downloader";
            if (url.contains(".m3u8"_L1)) {
                auto bySegments = downloadHlsStream(url, name, item, callbacks, headers, variantIndex);
                result = co_await bySegments;
            } else {
                auto dash = downloadDashStream(url, name, item, callbacks, headers);
                result = co_await dash;
            }
        }
    }
    if (result)
        co_return;
    const QString error = u"Exception: "_s + result.error().message;
    qCWarning(lcDownloads).noquote() << "HLS/DASH download error:" << error;
    item->isFailed = true;
    item->error = error;
    if (callbacks.onError)
        callbacks.onError(*item, error);
    showDownloadErrorNotification(item->name, error);
}

QCoro::Task<PageStreamDownloads::SavedPath>
PageStreamDownloads::downloadStreamWithFfmpeg(QString url, QString fileName, Item item, StreamCallbacks callbacks,
                                              OrderedHeaders headers, std::optional<int> variantIndex)
{
    const QString folder = makeTempFolder(u"corvane_hls_"_s);
    if (folder.isEmpty())
        co_return failure(u"Could not create a temporary folder"_s);
    const QString output = QDir(folder).filePath(fileName);

    std::optional<double> total;
    std::optional<int> mapProgram;
    if (url.contains(".m3u8"_L1)) {
        total = co_await probeHlsTotalDuration(url, headers, variantIndex);
        if (!total)
            qCInfo(lcDownloads) << "HLS duration probe failed (non-fatal)";
        // A master playlist holds every variant; copy only the chosen (or best) one.
        int status = 0;
        const auto text = co_await fetchText(QUrl(url), headers, &status);
        if (text && status == 200 && HlsPlaylist::isMaster(*text)) {
            const auto variants = HlsPlaylist::variants(*text, QUrl(url));
            for (const auto &v : variants)
                if (variantIndex && v.index == *variantIndex)
                    mapProgram = v.index;
            if (!mapProgram) {
                if (const auto best = HlsPlaylist::bestVariant(variants))
                    mapProgram = best->index;
            }
        }
    }

    platform::FfmpegRequest request;
    request.arguments = ffmpegArguments(url, headers, output, mapProgram);
    request.reportProgress = true;
    request.timeout = std::chrono::milliseconds::zero();
    request.idleTimeout = std::chrono::seconds(60);
    qCInfo(lcDownloads).noquote() << "FFmpeg HLS cmd: -i" << platform::redactUrlForLog(url) << "->" << fileName;

    setProgress(item, callbacks, 1);
    int last = 1;
    std::unique_ptr<platform::FfmpegJob> job = ffmpeg().start(request);
    if (total && *total > 0) {
        connect(job.get(), &platform::FfmpegJob::progressed, this,
                [this, item, callbacks, total, &last](const platform::FfmpegProgress &p) {
                    if (p.outTimeUs < 0)
                        return;
                    const double percent = std::clamp(p.outTimeUs / 1e6 / *total * 100.0, 1.0, 99.0);
                    const int rounded = int(std::lround(percent));
                    if (rounded == last)
                        return;
                    last = rounded;
                    setProgress(item, callbacks, rounded);
                });
    }
    const platform::FfmpegResult run = co_await job->waitForFinished();
    job.reset();

    SavedPath outcome = failure(QString());
    if (!run.ok()) {
        QString log = run.errorText;
        if (log.size() > 1000)
            log = log.right(1000);
        outcome = failure(u"FFmpeg exit %1 — %2"_s.arg(run.exitCode).arg(platform::redactUrlsInText(log)));
    } else if (!QFileInfo::exists(output)) {
        outcome = failure(u"FFmpeg reported success but no output file"_s);
    } else if (QFileInfo(output).size() < minimumFfmpegOutputBytes()) {
        outcome = failure(u"FFmpeg output too small (%1 bytes) — likely a failed remux"_s.arg(QFileInfo(output).size()));
    } else {
        auto saving = save(output, fileName);
        const auto saved = co_await saving;
        if (!saved) {
            outcome = failure(u"Failed to save HLS output to user storage"_s);
        } else {
            item->progress = 100;
            item->isComplete = true;
            if (callbacks.onComplete)
                callbacks.onComplete(*item);
            showDownloadCompletedNotification(item->name);
            outcome = *saved;
        }
    }
    removeFolder(folder);
    co_return outcome;
}

QCoro::Task<PageStreamDownloads::SavedPath>
PageStreamDownloads::downloadHlsStream(QString url, QString fileName, Item item, StreamCallbacks callbacks,
                                       OrderedHeaders headers, std::optional<int> variantIndex)
{
    int status = 0;
    const auto master = co_await fetchText(QUrl(url), headers, &status);
    if (!master)
        co_return failure(u"Failed to download master playlist: network error"_s);
    if (status != 200)
        co_return failure(u"Failed to download master playlist: %1"_s.arg(status));

    QUrl mediaUrl(url);
    const auto variants = HlsPlaylist::variants(*master, QUrl(url));
    std::optional<HlsPlaylist::Variant> chosen;
    for (const auto &v : variants)
        if (variantIndex && v.index == *variantIndex)
            chosen = v;
    if (!chosen)
        chosen = HlsPlaylist::bestVariant(variants);
    if (chosen) {
        qCInfo(lcDownloads).noquote() << "Selected HLS stream: Bandwidth=" << chosen->bandwidth
                                      << ", Resolution=" << chosen->resolution;
        mediaUrl = chosen->url;
    }
    if (!mediaUrl.isValid())
        co_return failure(u"Invalid stream URL"_s);

    const auto mediaText = co_await fetchText(mediaUrl, headers, &status);
    if (!mediaText)
        co_return failure(u"Failed to download stream playlist: network error"_s);
    if (status != 200)
        co_return failure(u"Failed to download stream playlist: %1"_s.arg(status));
    const HlsPlaylist::MediaPlaylist playlist = HlsPlaylist::parseMedia(*mediaText, mediaUrl);
    if (playlist.segments.isEmpty())
        co_return failure(u"No segments found in playlist"_s);
    if (playlist.byteRanges)
        co_return failure(u"This stream is cut into byte ranges, which cannot be saved as one file"_s);
    for (const auto &key : playlist.keys) {
        if (key.method != "AES-128"_L1 || !key.uri.isValid())
            co_return failure(u"This stream is encrypted with %1, which cannot be saved"_s.arg(key.method));
    }

    const QString folder = makeTempFolder(u"corvane_hls_"_s);
    if (folder.isEmpty())
        co_return failure(u"Could not create a temporary folder"_s);
    setProgress(item, callbacks, 1);

    // Keys and initialisation sections first: without them no segment can be played.
    platform::CancelToken runToken;
    for (int i = 0; i < playlist.keys.size(); ++i) {
        auto fetch = fetchToFile(playlist.keys[i].uri, QDir(folder).filePath(u"key_%1.key"_s.arg(i)), headers, runToken);
        const auto error = co_await fetch;
        if (error) {
            removeFolder(folder);
            co_return failure(u"Failed to download the stream's key: "_s + *error);
        }
    }
    for (int i = 0; i < playlist.maps.size(); ++i) {
        auto fetch = fetchToFile(playlist.maps[i], QDir(folder).filePath(u"init_%1.mp4"_s.arg(i)), headers, runToken);
        const auto error = co_await fetch;
        if (error) {
            removeFolder(folder);
            co_return failure(u"Failed to download the stream's initialisation section: "_s + *error);
        }
    }

    const int count = int(playlist.segments.size());
    auto run = std::make_shared<SegmentRun>();
    run->playlist = playlist;
    run->folder = folder;
    run->segmentExt = playlist.maps.isEmpty() ? u".ts"_s : u".m4s"_s;
    run->item = item;
    run->callbacks = callbacks;
    run->headers = headers;
    run->token = runToken;
    run->arrived = QList<bool>(count, false);
    std::vector<QCoro::Task<void>> workers;
    for (int i = 0; i < std::min(6, count); ++i)
        workers.push_back(segmentWorker(run));
    // Every worker is waited for, also after one failed; only then are open requests cancelled.
    for (auto &w : workers)
        co_await w;
    if (run->fatal) {
        runToken.cancel(u"HLS download cancelled"_s);
        removeFolder(folder);
        co_return failure(*run->fatal);
    }
    const auto &shared = run;
    QList<int> arrived;
    for (int i = 0; i < count; ++i)
        if (shared->arrived[i])
            arrived << i;
    if (arrived.size() < 0.7 * count) {
        removeFolder(folder);
        co_return failure(u"Failed to download enough segments"_s);
    }

    auto assemble = assembleSegments(folder, playlist, arrived, int(playlist.mediaSequence), fileName);
    SavedPath assembled = co_await assemble;
    if (!assembled) {
        removeFolder(folder);
        co_return assembled;
    }
    const QString output = assembled.value();
    const qint64 size = QFileInfo(output).size();
    if (size < minimumJoinedBytes()) {
        removeFolder(folder);
        co_return failure(u"Final file too small: %1 bytes"_s.arg(size));
    }
    auto saving = save(output, QFileInfo(output).fileName());
    const auto saved = co_await saving;
    removeFolder(folder);
    if (!saved)
        co_return failure(u"Failed to save HLS stream to final location"_s);
    item->progress = 100;
    item->isComplete = true;
    if (callbacks.onComplete)
        callbacks.onComplete(*item);
    showDownloadCompletedNotification(item->name);
    co_return *saved;
}


QCoro::Task<std::optional<QString>> PageStreamDownloads::save(QString path, QString name)
{
    if (!m_services.saver)
        co_return std::nullopt;
    if (!m_services.saver->isReady()) {
        auto init = m_services.saver->initialize();
        co_await init;
    }
    auto saving = m_services.saver->saveFile(path, name, false);
    co_return co_await saving;
}

QCoro::Task<std::optional<QString>> PageStreamDownloads::fetchToFile(QUrl source, QString target,
                                                                     OrderedHeaders headers,
                                                                     platform::CancelToken token)
{
    QString lastError;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        platform::HttpRequest request;
        request.url = source;
        request.headers = toHttpHeaders(headers);
        request.connectTimeoutMs = 0;
        request.idleTimeoutMs = 30000;
        request.maxRedirects = 5;
        request.saveToFile = target;
        request.cancel = token;
        auto fetching = http().fetch(request);
        const platform::HttpResult result = co_await fetching;
        if (!result && result.error().code == platform::HttpError::Code::Cancelled)
            co_return result.error().message;
        if (!result)
            lastError = result.error().message;
        else if (result->status != 200 && result->status != 206)
            lastError = u"Failed to download segment: %1"_s.arg(result->status);
        else if (QFileInfo(target).size() <= 0)
            lastError = u"Segment file is empty"_s;
        else
            co_return std::nullopt;
        QFile::remove(target);
        qCWarning(lcDownloads).noquote() << "Error downloading" << QFileInfo(target).fileName() << "(attempt"
                                         << attempt << "):" << platform::redactUrlsInText(lastError);
        if (token.isCancelled())
            co_return token.reason();
        if (attempt < 3)
            co_await ClockDelay{attempt * 1000, this, token};
    }
    co_return lastError;
}

QCoro::Task<void> PageStreamDownloads::segmentWorker(std::shared_ptr<SegmentRun> run)
{
    const int count = int(run->playlist.segments.size());
    while (!run->fatal && run->next < count) {
        const int index = run->next++;
        const QString target = QDir(run->folder).filePath(u"segment_%1%2"_s.arg(index).arg(run->segmentExt));
        auto fetch = fetchToFile(run->playlist.segments[index].url, target, run->headers, run->token);
        const auto error = co_await fetch;
        if (run->token.isCancelled())
            co_return;
        if (!error) {
            run->arrived[index] = true;
            ++run->completed;
            // 100 is kept for the saved file.
            const int percent = std::clamp(int(std::lround(run->completed * 100.0 / count)), 1, 99);
            if (percent != run->item->progress)
                setProgress(run->item, run->callbacks, percent);
            continue;
        }
        ++run->failed;
        qCWarning(lcDownloads) << "Permanently failed to download segment" << index << "after 3 attempts";
        if (run->failed > 0.3 * count) {
            run->fatal = u"Too many segments failed to download"_s;
            co_return;
        }
    }
}

QCoro::Task<PageStreamDownloads::SavedPath>
PageStreamDownloads::assembleSegments(QString folder, HlsPlaylist::MediaPlaylist playlist, QList<int> arrived,
                                      int mediaSequence, QString fileName)
{
    const QDir dir(folder);
    const bool fragmented = !playlist.maps.isEmpty();
    const QString segmentExt = fragmented ? u".m4s"_s : u".ts"_s;

    // A playlist of our own over the files we fetched, so FFmpeg can decrypt, apply the
    // initialisation sections and remux into MP4 without touching the network.
    QString local = u"#EXTM3U\n#EXT-X-VERSION:7\n#EXT-X-PLAYLIST-TYPE:VOD\n"_s;
    local += u"#EXT-X-TARGETDURATION:%1\n"_s.arg(std::max(1, int(std::ceil(playlist.targetDuration))));
    local += u"#EXT-X-MEDIA-SEQUENCE:%1\n"_s.arg(mediaSequence);
    int currentMap = -1;
    for (const int index : arrived) {
        const auto &segment = playlist.segments[index];
        if (segment.mapIndex >= 0 && segment.mapIndex != currentMap) {
            currentMap = segment.mapIndex;
            local += u"#EXT-X-MAP:URI=\"%1\"\n"_s.arg(dir.filePath(u"init_%1.mp4"_s.arg(currentMap)));
        }
        if (segment.keyIndex >= 0) {
            const auto &key = playlist.keys[segment.keyIndex];
            // The IV is written out: a left-out segment must not shift the implicit one.
            const QString iv = key.iv.isEmpty() ? ivHex(mediaSequence + index) : key.iv;
            local += u"#EXT-X-KEY:METHOD=AES-128,URI=\"%1\",IV=%2\n"_s
                         .arg(dir.filePath(u"key_%1.key"_s.arg(segment.keyIndex)), iv);
        } else if (!playlist.keys.isEmpty()) {
            local += u"#EXT-X-KEY:METHOD=NONE\n"_s;
        }
        local += u"#EXTINF:%1,\n%2\n"_s.arg(segment.duration > 0 ? segment.duration : 1.0)
                     .arg(dir.filePath(u"segment_%1%2"_s.arg(index).arg(segmentExt)));
    }
    local += u"#EXT-X-ENDLIST\n"_s;
    const QString localPlaylist = dir.filePath(u"local.m3u8"_s);
    {
        QSaveFile file(localPlaylist);
        if (!file.open(QIODevice::WriteOnly) || file.write(local.toUtf8()) < 0 || !file.commit())
            co_return failure(u"Could not write the stream's playlist"_s);
    }

    const QString mp4 = dir.filePath(fileName.endsWith(".mp4"_L1, Qt::CaseInsensitive) ? fileName
                                                                                          : fileName + u".mp4"_s);
    if (ffmpeg().isAvailable()) {
        platform::FfmpegRequest request;
        // Our own playlist names only the files above, so only those extensions are allowed.
        request.arguments = {u"-allowed_extensions"_s, u"ts,m4s,mp4,key"_s, u"-protocol_whitelist"_s,
                             u"file,crypto"_s, u"-i"_s, localPlaylist, u"-c"_s, u"copy"_s, u"-bsf:a"_s,
                             u"aac_adtstoasc"_s, u"-movflags"_s, u"+faststart"_s, u"-y"_s, mp4};
        request.timeout = std::chrono::minutes(30);
        const platform::FfmpegResult run = co_await ffmpeg().run(request);
        if (run.ok() && QFileInfo(mp4).size() > 0)
            co_return mp4;
        qCWarning(lcDownloads).noquote() << "Remuxing the joined stream failed:" << run.errorText.right(300);
        QFile::remove(mp4);
    }
    if (playlist.encrypted())
        co_return failure(u"The encrypted stream could not be turned into a playable file"_s);

    // Without FFmpeg: the segments' own container. Fragmented MP4 plays once its initialisation
    // section leads; MPEG-TS keeps its own extension rather than pretending to be MP4.
    const QString joined = fragmented ? mp4 : dir.filePath(storage::FileNaming::baseNameOf(mp4) + u".ts"_s);
    QFile out(joined);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return failure(u"Could not write the joined stream"_s);
    currentMap = -1;
    auto append = [&out](const QString &path) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        return out.write(in.readAll()) >= 0;
    };
    for (const int index : arrived) {
        const auto &segment = playlist.segments[index];
        if (segment.mapIndex >= 0 && segment.mapIndex != currentMap) {
            currentMap = segment.mapIndex;
            if (!append(dir.filePath(u"init_%1.mp4"_s.arg(currentMap))))
                co_return failure(u"Could not read the stream's initialisation section"_s);
        }
        append(dir.filePath(u"segment_%1%2"_s.arg(index).arg(segmentExt)));
    }
    out.close();
    co_return joined;
}

QCoro::Task<PageStreamDownloads::SavedPath>
PageStreamDownloads::downloadDashStream(QString url, QString fileName, Item item, StreamCallbacks callbacks,
                                        OrderedHeaders headers)
{
    SavedPath second = co_await downloadStreamWithFfmpeg(url, fileName, item, callbacks, headers, std::nullopt);
    if (second)
        co_return second;
    qCWarning(lcDownloads).noquote() << "DASH ffmpeg path failed:" << second.error().message << "— using native fallback";
    co_return co_await downloadUsingDedicatedDownloader(url, fileName, item, callbacks);
}

QCoro::Task<PageStreamDownloads::SavedPath>
PageStreamDownloads::downloadUsingDedicatedDownloader(QString url, QString fileName, Item item,
                                                      StreamCallbacks callbacks)
{
    item->progress = 1;
    if (callbacks.onProgress)
        callbacks.onProgress(*item);
    noticeIdFor(item->name, true);
    showProgressNotification(item->name, 1);
    // Nothing on this platform serves the downloader channel; a host that does answers here.
    const QVariantMap arguments{{u"url"_s, url}, {u"filename"_s, fileName}, {u"format"_s, u"best"_s},
                                {u"includeSubtitles"_s, false}};
    const channels::MethodReply reply =
        co_await channels::ChannelRegistry::instance().call(kDownloaderChannel, u"downloadWithSpecialDownloader"_s,
                                                            arguments);
    QString error;
    if (reply.kind == channels::MethodReply::Kind::NotImplemented)
        error = u"MissingPluginException(No implementation found for method downloadWithSpecialDownloader on "
                "channel %1)"_s.arg(kDownloaderChannel);
    else if (reply.kind == channels::MethodReply::Kind::Error)
        error = reply.message;
    else
        error = u"The platform downloader is not supported here"_s;
    qCWarning(lcDownloads).noquote() << "Special downloader error:" << error;
    co_return failure(error);
}

} // namespace corvane::downloads
