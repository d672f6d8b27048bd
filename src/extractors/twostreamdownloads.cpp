// Downloads of the two sites whose picture and sound come as separate streams (Reddit, Bilibili):
// both streams are fetched into the temporary root and joined, or one stream is converted, by ffmpeg.

#include "extractors/logging.h"
#include "extractors/multiplatformdownloadservice.h"
#include "extractors/sitehosts.h"

#include "platform/clock.h"
#include "platform/ffmpegrunner.h"
#include "platform/logging.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>

namespace corvane::extractors {

// What one call fetches and makes, read from its format and result.
struct TwoStreamPlan {
    // Starts the file names uniqueStem builds, so it also tells the two sites' temporary files
    // apart.
    QString filePrefix;      // "reddit" or "bili"
    QString ffmpegLogPrefix; // "[MPDS/reddit/ffmpeg] "
    // Tested before mux in runTwoStream, so an audio-only call skips the join even when mux is
    // set.
    bool audioOnly = false;
    platform::HttpHeaders headers;
    QStringList videoUrls; // the address and its backups, tried in order
    // When this list is empty, soundOnly takes the sound out of videoUrls instead.
    QStringList soundUrls;
    // Both callers set it only when soundUrls has an entry. muxedPair relies on that, since
    // fetching an empty list counts as a failure.
    bool mux = false;
    QString audioSourceExtension; // of the sound file an audio-only call converts
    QString muxStreamExtension;   // of the two stream files of a mux
    // One stream: Reddit keeps the file as fetched; Bilibili remuxes it (progress then ends at 0.9).
    bool remuxSingle = false;
    // Picks the extension of a lone Bilibili stream's temporary file, and decides whether that
    // file is renamed to .mp4 when its remux fails.
    bool flv = false;
};

namespace {

// Cancelled is kept apart from Failed because soundOnly answers a failed copy with a second ffmpeg
// run, while a cancel has to end the work.
enum class RunEnd { Succeeded,
                    Failed,
                    Cancelled };

const QString kCancelled = QStringLiteral("Download cancelled");

// The stem already holds folder and unique name, so the suffix brings both the role and the
// extension, as in "_v." plus "m4s".
QString tempPath(const QString &stem, const QString &suffix) { return stem + suffix; }

// <temp root>/<prefix>_<ms>_<process>-<n>: unique per call, even for calls in the same millisecond.
// Empty when the temporary root is refused as not private.
QString uniqueStem(const QString &prefix)
{
    // Shared by both sites and counted up before use, so the first name of a process ends in 1.
    static quint64 sequence = 0;
    const platform::Result<QString> root = platform::Paths::instance().tempRoot();
    if (!root)
        return {};
    const QString dir = root.value();
    const qint64 ms = platform::Clock::instance().now().toMSecsSinceEpoch();
    for (;;) {
        // With prefix "bili", ms 5000, process 42 and the first call of the process, the name is
        // "bili_5000_42-1".
        const QString name = QStringLiteral("%1_%2_%3-%4").arg(prefix).arg(ms).arg(QCoreApplication::applicationPid()).arg(++sequence);
        // The files of a call all begin with its stem, so one leftover such as
        // "bili_5000_42-1_v.m4s" makes the name taken and the loop goes on to -2. Hidden and
        // system files are listed too, as they would collide just the same.
        if (QDir(dir).entryList({name + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System).isEmpty())
            return dir + QLatin1Char('/') + name;
    }
}

// Turns a client failure into the kind callers branch on. A cancel carries status 0, while other
// failures keep their HTTP status and error.
DownloadFailure failureFrom(const HttpFailure &failure)
{
    if (failure.isCancelled())
        return {DownloadFailure::Kind::Cancelled, failure.message(), 0};
    return {DownloadFailure::Kind::Transfer, failure.message(), failure.status(), failure.httpError()};
}

DownloadFailure cancelledFailure() { return {DownloadFailure::Kind::Cancelled, kCancelled, 0}; }

// Addresses inside ffmpeg's text are redacted before the line is logged; the prefix is written as
// it is.
void logFfmpegFailure(const QString &prefix, const QString &text) { logLine(prefix + platform::redactUrlsInText(text)); }

// Fetches one stream to path, trying each address in order. A failed try deletes what it wrote; an
// HTTP failure moves on to the next address, a cancel or a file error ends the list. onFailure hears
// the failure the list ends with before the coroutine returns it.
QCoro::Task<std::optional<DownloadFailure>> fetchStream(SiteClient *client, QStringList urls, QString path,
                                                        platform::HttpHeaders headers, platform::CancelToken token,
                                                        std::function<void(double)> progress,
                                                        std::function<void(const DownloadFailure &)> onFailure)
{
    // Stays empty until a try fails, which is how an empty address list is recognised after the
    // loop.
    std::optional<DownloadFailure> last;
    for (const QString &url : std::as_const(urls)) {
        platform::HttpRequest request;
        request.url = QUrl(url);
        request.headers = headers;
        // The timeout, target file and token are set on the request prepare returns, so they hold
        // whatever prepare changed.
        request = client->prepare(request);
        request.idleTimeoutMs = MultiPlatformDownloadService::kTransferReceiveTimeoutMs;
        request.saveToFile = path;
        request.cancel = token;
        // Freed through deleteLater because the coroutine may be resumed from within one of the
        // transfer's own signals, where a direct delete would destroy the sender while it is still
        // emitting.
        std::unique_ptr<platform::HttpTransfer, void (*)(platform::HttpTransfer *)> transfer(
            client->start(request), [](platform::HttpTransfer *t) { t->deleteLater(); });
        QObject::connect(transfer.get(), &platform::HttpTransfer::progress, transfer.get(),
                         [progress](qint64 received, qint64 total) {
                             // Without a known total there is no fraction, so such a stream
                             // reports nothing while it runs. 50 of 200 bytes reports 0.5.
                             if (total > 0 && progress)
                                 progress(double(received) / double(total));
                         });
        auto waiting = transfer->waitForFinished();
        co_await waiting;
        const std::optional<HttpFailure> failure = SiteClient::failureOf(*transfer);
        // An empty return value means success: the file stands at path and onFailure is not
        // called.
        if (!failure)
            co_return std::nullopt;
        MultiPlatformDownloadService::tryDeleteFile(path);
        // Each failed try replaces the one before, so if three addresses answer 403, 404 and 500,
        // the caller gets the 500.
        last = failureFrom(*failure);
        // The next try would share the cancelled token, or write to the same local path that has
        // just failed, so another address cannot help in either case.
        if (failure->isCancelled() || failure->code() == platform::HttpError::Code::File)
            break;
    }
    // Still empty here only when urls had no entry, because a successful try has already returned.
    if (!last)
        last = DownloadFailure{DownloadFailure::Kind::Transfer, QStringLiteral("No address to download"), 0};
    // Called before the coroutine ends because muxedPair awaits its two streams in turn: a failed
    // sound stream must be able to stop the picture while the picture is still being awaited.
    if (onFailure)
        onFailure(*last);
    co_return last;
}

// Runs ffmpeg once and sorts the end into three cases. A failure's text is logged here, so callers
// just get the RunEnd and deal with the files.
QCoro::Task<RunEnd> runFfmpeg(const platform::FfmpegRunner *ffmpeg, QStringList arguments, QString logPrefix, platform::CancelToken token)
{
    // A cancel that arrives between the fetch and this step starts no process.
    if (token.isCancelled())
        co_return RunEnd::Cancelled;
    platform::FfmpegRequest request;
    request.arguments = arguments;
    // A long sound track takes a while to encode: no cap on the run, only on a silent ffmpeg.
    request.timeout = std::chrono::milliseconds::zero();
    request.reportProgress = true;
    request.idleTimeout = std::chrono::minutes(2);
    const std::unique_ptr<platform::FfmpegJob> job = ffmpeg->start(request);
    platform::FfmpegJob *running = job.get();
    // The lambda holds a bare pointer, valid only as long as job lives, which is until this
    // coroutine returns.
    token.onCancelled(running, [running](const QString &) { running->cancel(); });
    auto waiting = job->waitForFinished();
    const platform::FfmpegResult result = co_await waiting;
    if (result.ok())
        co_return RunEnd::Succeeded;
    // A cancelled run may end with another status, so the token is asked as well. A run that
    // finished well despite a late cancel has already returned Succeeded above.
    if (result.status == platform::FfmpegStatus::Cancelled || token.isCancelled())
        co_return RunEnd::Cancelled;
    logFfmpegFailure(logPrefix, result.errorText);
    co_return RunEnd::Failed;
}

// -vn drops any picture and -c:a copy keeps the sound as it is, which is quick but fails when its
// codec does not fit the M4A container. +faststart moves the index to the front, so playback can
// begin before the whole file is read.
QStringList soundCopyArguments(const QString &source, const QString &result)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-vn"), QStringLiteral("-c:a"),
            QStringLiteral("copy"), QStringLiteral("-movflags"), QStringLiteral("+faststart"), result};
}

// Takes over after a failed copy and writes to the same result path. -y lets it replace whatever
// the copy left there instead of stopping to ask.
QStringList soundEncodeArguments(const QString &source, const QString &result)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-vn"), QStringLiteral("-c:a"),
            QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("192k"), QStringLiteral("-movflags"),
            QStringLiteral("+faststart"), result};
}

// Neither stream is encoded again. -shortest ends the file with the shorter input, so a 60 second
// picture with 58 seconds of sound gives about 58 seconds.
QStringList muxArguments(const QString &video, const QString &sound, const QString &result)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), video, QStringLiteral("-i"), sound, QStringLiteral("-c:v"),
            QStringLiteral("copy"), QStringLiteral("-c:a"), QStringLiteral("copy"), QStringLiteral("-shortest"),
            QStringLiteral("-movflags"), QStringLiteral("+faststart"), result};
}

// Changes the container and keeps the streams as they are; without -vn, sound that sits in the
// same file as the picture is kept.
QStringList remuxArguments(const QString &source, const QString &result)
{
    return {QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-c"), QStringLiteral("copy"),
            QStringLiteral("-movflags"), QStringLiteral("+faststart"), result};
}

// From the format, else the result.
QVariant chosen(const std::optional<MediaFormat> &format, const ExtractionResult &info, const QString &key)
{
    // has() is false for a null entry, so a key the format sets to null falls through to the
    // result. An empty text is not null and does hide the result's value.
    if (format && format->has(key))
        return format->value(key);
    return info.value(key);
}

// Builds the defaults first and then merges the given headers into them.
platform::HttpHeaders callHeaders(bool bilibili, const std::optional<MediaFormat> &format, const ExtractionResult &info)
{
    platform::HttpHeaders headers;
    if (bilibili)
        headers.emplaceBack("Referer", QByteArray(SiteHosts::kBilibiliReferer));
    headers.emplaceBack("User-Agent", MultiPlatformDownloadService::desktopUserAgent().toUtf8());
    // The headers come whole from one place: when the format has its own, those of the result are
    // not looked at.
    const QVariant given = chosen(format, info, QStringLiteral("headers"));
    // A value that is not a ValueMap is ignored and the defaults stand.
    if (given.metaType() == QMetaType::fromType<ValueMap>())
        headers = SiteClient::mergeHeaders(headers, MultiPlatformDownloadService::toHttpHeaders(given.value<ValueMap>()));
    return headers;
}

// The type is checked because toBool() alone would also turn the number 1 or a text such as "yes"
// into true. A missing key means no mux.
bool wantsMux(const std::optional<MediaFormat> &format, const ExtractionResult &info)
{
    const QVariant needsMux = chosen(format, info, QStringLiteral("needsMux"));
    return needsMux.metaType().id() == QMetaType::Bool && needsMux.toBool();
}

// What both sites read the same way: the call's headers and the picture address.
std::shared_ptr<TwoStreamPlan> planFor(bool bilibili, bool audioOnly, const std::optional<MediaFormat> &format,
                                       const ExtractionResult &info)
{
    // Made mutable so that the two site methods can fill in the rest; runTwoStream then takes it
    // as pointer to const.
    auto plan = std::make_shared<TwoStreamPlan>();
    plan->filePrefix = bilibili ? QStringLiteral("bili") : QStringLiteral("reddit");
    plan->ffmpegLogPrefix = bilibili ? QStringLiteral("[MPDS/bilibili/ffmpeg] ") : QStringLiteral("[MPDS/reddit/ffmpeg] ");
    plan->audioOnly = audioOnly;
    plan->headers = callHeaders(bilibili, format, info);
    const QString videoUrl = ValueMap::textOf(chosen(format, info, QStringLiteral("url")));
    // The list stays empty without an address, which is what the callers test before they start.
    if (!videoUrl.isEmpty())
        plan->videoUrls = {videoUrl};
    return plan;
}

} // namespace

// Does nothing for an empty path or a missing file and ignores a failed removal, so it can be
// called for results ffmpeg may never have written.
void MultiPlatformDownloadService::tryDeleteFile(const QString &path)
{
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path);
}

// The picture address may come from the format, but the sound address is read from the result
// alone. An outcome holding an empty optional means there was nothing to fetch, as opposed to a
// DownloadFailure. The parameters are taken by value because they must outlive the suspensions.
QCoro::Task<DownloadOutcome> MultiPlatformDownloadService::downloadRedditMedia(bool audioOnly,
                                                                               std::optional<MediaFormat> format,
                                                                               ExtractionResult info,
                                                                               ProgressCallback progress)
{
    const std::shared_ptr<TwoStreamPlan> plan = planFor(false, audioOnly, format, info);
    const QString soundUrl = info.text(QStringLiteral("audioUrl"));
    const bool hasSound = !soundUrl.isEmpty();
    if (hasSound)
        plan->soundUrls = {soundUrl};
    // A format that asks for a mux but has no sound address is fetched as a single stream.
    plan->mux = wantsMux(format, info) && hasSound;
    plan->audioSourceExtension = QStringLiteral("mp4");
    plan->muxStreamExtension = QStringLiteral("mp4");

    // A missing picture address is accepted only when the call wants sound and has an address for
    // it.
    if (plan->videoUrls.isEmpty() && !(audioOnly && hasSound))
        co_return DownloadOutcome(std::optional<QString>());
    // Without this return, soundOnly would fall back to the picture stream. Bilibili relies on
    // that fallback; a Reddit call ends here.
    if (audioOnly && !hasSound)
        co_return DownloadOutcome(std::optional<QString>());
    auto running = runTwoStream(plan, std::move(progress));
    DownloadOutcome outcome = co_await running;
    co_return outcome;
}

// Needs a picture address even for sound only, since that stream is the source when the result
// names no sound address.
QCoro::Task<DownloadOutcome> MultiPlatformDownloadService::downloadBilibiliMedia(bool audioOnly,
                                                                                 std::optional<MediaFormat> format,
                                                                                 ExtractionResult info,
                                                                                 ProgressCallback progress)
{
    const std::shared_ptr<TwoStreamPlan> plan = planFor(true, audioOnly, format, info);
    if (plan->videoUrls.isEmpty())
        co_return DownloadOutcome(std::optional<QString>());
    const QString videoUrl = plan->videoUrls.first();
    // Backups are listed per format, so a call without a format has just the one picture address
    // to try.
    if (format)
        plan->videoUrls += format->texts(QStringLiteral("backupUrls"));
    const QString soundUrl = info.text(QStringLiteral("audioUrl"));
    if (!soundUrl.isEmpty())
        plan->soundUrls = QStringList{soundUrl} + info.texts(QStringLiteral("audioBackupUrls"));
    plan->mux = wantsMux(format, info) && !plan->soundUrls.isEmpty();
    // The query is cut off and the case dropped before the extension is tested: "clip.FLV?x=1"
    // becomes "clip.flv".
    const QString bare = videoUrl.toLower().section(QLatin1Char('?'), 0, 0);
    plan->flv = (format && format->text(QStringLiteral("extension")) == QLatin1String("flv"))
                || bare.endsWith(QLatin1String(".flv"));
    // Follows the choice soundOnly makes: the sound address comes first, and without one the
    // picture stream is the source, either FLV or MP4.
    plan->audioSourceExtension = !plan->soundUrls.isEmpty() ? QStringLiteral("m4s")
                                 : plan->flv                ? QStringLiteral("flv")
                                                            : QStringLiteral("mp4");
    plan->muxStreamExtension = QStringLiteral("m4s");
    // Takes effect only when the call is neither audio-only nor a mux, as runTwoStream tests those
    // first.
    plan->remuxSingle = true;

    auto running = runTwoStream(plan, std::move(progress));
    DownloadOutcome outcome = co_await running;
    co_return outcome;
}

namespace {

using Plan = std::shared_ptr<const TwoStreamPlan>;
using Report = MultiPlatformDownloadService::ProgressCallback;
using Service = MultiPlatformDownloadService;

// Sound only: the stream copied into an M4A, or encoded into one when a copy fails.
QCoro::Task<DownloadOutcome> soundOnly(SiteClient *client, const platform::FfmpegRunner *ffmpeg, Plan plan, QString stem, platform::CancelToken token, Report report)
{
    // When the picture stream stands in for the sound, the -vn in the ffmpeg arguments drops its
    // picture.
    const QStringList urls = plan->soundUrls.isEmpty() ? plan->videoUrls : plan->soundUrls;
    const QString source = tempPath(stem, QStringLiteral("_audio_src.") + plan->audioSourceExtension);
    const QString result = tempPath(stem, QStringLiteral("_audio.m4a"));
    // The fetch fills the first nine tenths and leaves the rest for ffmpeg, so a half-fetched
    // stream reports 0.45.
    auto fetching = fetchStream(client, urls, source, plan->headers, token, [report](double p) { report(p * 0.9); }, {});
    // Nothing to delete here: fetchStream has removed its own partial file.
    if (const std::optional<DownloadFailure> failure = co_await fetching)
        co_return *failure;
    auto copying = runFfmpeg(ffmpeg, soundCopyArguments(source, result), plan->ffmpegLogPrefix, token);
    RunEnd end = co_await copying;
    // Only a failed copy is followed by an encode; a cancelled one falls through to the clean-up.
    if (end == RunEnd::Failed) {
        auto encoding = runFfmpeg(ffmpeg, soundEncodeArguments(source, result), plan->ffmpegLogPrefix, token);
        end = co_await encoding;
    }
    // Deleted after both runs, because the encode reads the same source as the copy.
    Service::tryDeleteFile(source);
    if (end != RunEnd::Succeeded)
        Service::tryDeleteFile(result);
    // Returns before the final report, so a cancelled call does not reach 1.0.
    if (end == RunEnd::Cancelled)
        co_return cancelledFailure();
    report(1.0);
    // When copy and encode have both failed, the outcome is an empty optional and not a
    // DownloadFailure.
    co_return DownloadOutcome(end == RunEnd::Succeeded ? std::optional<QString>(result) : std::nullopt);
}

// Picture and sound fetched side by side, then joined into one MP4.
QCoro::Task<DownloadOutcome> muxedPair(SiteClient *client, const platform::FfmpegRunner *ffmpeg, QObject *context, Plan plan, QString stem,
                                       platform::CancelToken token, Report report)
{
    const QString video = tempPath(stem, QStringLiteral("_v.") + plan->muxStreamExtension);
    const QString sound = tempPath(stem, QStringLiteral("_a.") + plan->muxStreamExtension);
    const QString result = tempPath(stem, QStringLiteral("_merged.mp4"));
    // Both streams stop when the call is cancelled or when the other one fails.
    struct Pair {
        // Separate from the call's token, so that one failed stream can stop the other without
        // making the call itself look cancelled.
        platform::CancelToken token;
        double video = 0;
        double sound = 0;
        // The failure that came first, which is the one the caller should see.
        std::optional<DownloadFailure> first;
    };
    auto pair = std::make_shared<Pair>();
    // Passes a cancel of the call on to both streams. Nothing flows back from the pair to the
    // call's token.
    token.onCancelled(context, [pair](const QString &reason) { pair->token.cancel(reason); });
    // Each stream weighs 0.45: a finished picture and half the sound give 0.45 + 0.225 = 0.675.
    // The top value, 0.9, is where the mux begins.
    auto combined = [pair, report] { report(qBound(0.0, 0.45 * pair->video + 0.45 * pair->sound, 0.9)); };
    auto failed = [pair](const DownloadFailure &failure) {
        // If the picture fails with 404, the sound then ends as cancelled through the shared
        // token. Keeping the first entry stops that cancel from hiding the 404.
        if (!pair->first)
            pair->first = failure;
        pair->token.cancel(QStringLiteral("The other stream failed"));
    };
    // A QCoro task runs as soon as it is called, up to its first suspension, so both fetches are
    // under way before either is awaited.
    auto fetchingVideo = fetchStream(
        client, plan->videoUrls, video, plan->headers, pair->token,
        [pair, combined](double p) { pair->video = p; combined(); }, failed);
    auto fetchingSound = fetchStream(
        client, plan->soundUrls, sound, plan->headers, pair->token,
        [pair, combined](double p) { pair->sound = p; combined(); }, failed);
    // The return values are dropped because the failed callback has recorded them in pair. Both
    // tasks are awaited even after a failure, so neither is still writing when the files are
    // deleted.
    co_await fetchingVideo;
    co_await fetchingSound;
    // One stream may have arrived complete, so both files are removed.
    if (pair->first) {
        Service::tryDeleteFile(video);
        Service::tryDeleteFile(sound);
        // The call's own token decides first, so a cancel by the user always gives the same
        // message and not the reason passed to the pair.
        co_return token.isCancelled() ? cancelledFailure() : *pair->first;
    }
    report(0.9);
    auto muxing = runFfmpeg(ffmpeg, muxArguments(video, sound, result), plan->ffmpegLogPrefix, token);
    const RunEnd end = co_await muxing;
    Service::tryDeleteFile(video);
    Service::tryDeleteFile(sound);
    if (end != RunEnd::Succeeded) {
        Service::tryDeleteFile(result);
        if (end == RunEnd::Cancelled)
            co_return cancelledFailure();
        // A failed mux is reported as a failure of its own kind, unlike soundOnly, which ends with
        // an empty optional.
        co_return DownloadFailure{DownloadFailure::Kind::Mux, QStringLiteral("FFmpeg mux failed"), 0};
    }
    report(1.0);
    co_return DownloadOutcome(std::optional<QString>(result));
}

// One stream remuxed into an MP4; when that fails, the site's own stream is the file.
QCoro::Task<DownloadOutcome> remuxedSingle(SiteClient *client, const platform::FfmpegRunner *ffmpeg, Plan plan, QString stem, platform::CancelToken token,
                                           Report report)
{
    // The flv flag sets the name here and is asked again below, when the source itself becomes the
    // result.
    const QString source = tempPath(stem, plan->flv ? QStringLiteral(".flv") : QStringLiteral(".m4s"));
    const QString result = tempPath(stem, QStringLiteral("_out.mp4"));
    auto fetching = fetchStream(client, plan->videoUrls, source, plan->headers, token,
                                [report](double p) { report(p * 0.9); }, {});
    if (const std::optional<DownloadFailure> failure = co_await fetching)
        co_return *failure;
    auto remuxing = runFfmpeg(ffmpeg, remuxArguments(source, result), plan->ffmpegLogPrefix, token);
    const RunEnd end = co_await remuxing;
    // A cancel leaves neither file behind, while a failed remux keeps the source.
    if (end == RunEnd::Cancelled) {
        Service::tryDeleteFile(source);
        Service::tryDeleteFile(result);
        co_return cancelledFailure();
    }
    report(1.0);
    if (end == RunEnd::Succeeded) {
        Service::tryDeleteFile(source);
        co_return DownloadOutcome(std::optional<QString>(result));
    }
    // The site's own stream is still a file the user can keep.
    Service::tryDeleteFile(result);
    // An FLV keeps its name, since the .mp4 extension would not match its container.
    if (plan->flv)
        co_return DownloadOutcome(std::optional<QString>(source));
    const QString raw = tempPath(stem, QStringLiteral("_raw.mp4"));
    // If the rename fails, the stream is still at its first path, so that path is returned.
    co_return DownloadOutcome(std::optional<QString>(QFile::rename(source, raw) ? raw : source));
}

} // namespace

QCoro::Task<DownloadOutcome> MultiPlatformDownloadService::runTwoStream(std::shared_ptr<const TwoStreamPlan> plan,
                                                                        ProgressCallback progress)
{
    // A call made after dispose() fetches nothing.
    if (m_client->isClosed())
        co_return cancelledFailure();
    // Each call has a token of its own, so cancel() reaches every download under way.
    platform::CancelToken token;
    const quint64 id = registerDownload(token);
    // Its destructor runs on every way out of the coroutine, exceptions included, so the id does
    // not stay registered. The QPointer turns null if the service is destroyed while the coroutine
    // is suspended, and unregistering is then skipped.
    struct Registration {
        QPointer<MultiPlatformDownloadService> service;
        quint64 id;
        ~Registration()
        {
            if (service)
                service->unregisterDownload(id);
        }
    } registration{this, id};
    // progress may be an empty function, and the helpers call report without testing it.
    const ProgressCallback report = [progress](double fraction) {
        if (progress)
            progress(fraction);
    };
    const QString stem = uniqueStem(plan->filePrefix);
    if (stem.isEmpty())
        co_return DownloadFailure{DownloadFailure::Kind::Transfer, QStringLiteral("No private folder for the streams"), 0};

    // The order matters: audioOnly comes before mux, and the plain fetch is left for a plan with
    // neither flag set nor remuxSingle.
    if (plan->audioOnly) {
        auto running = soundOnly(m_client, &m_ffmpeg, plan, stem, token, report);
        const DownloadOutcome outcome = co_await running;
        co_return outcome;
    }
    if (plan->mux) {
        auto running = muxedPair(m_client, &m_ffmpeg, this, plan, stem, token, report);
        const DownloadOutcome outcome = co_await running;
        co_return outcome;
    }
    if (!plan->remuxSingle) {
        const QString result = tempPath(stem, QStringLiteral(".mp4"));
        // Written straight to the final name, and with unscaled progress, because no ffmpeg step
        // follows.
        auto fetching = fetchStream(m_client, plan->videoUrls, result, plan->headers, token, report, {});
        if (const std::optional<DownloadFailure> failure = co_await fetching)
            co_return *failure;
        // Needed for a stream of unknown size, which has reported nothing so far.
        report(1.0);
        co_return DownloadOutcome(std::optional<QString>(result));
    }
    auto running = remuxedSingle(m_client, &m_ffmpeg, plan, stem, token, report);
    const DownloadOutcome outcome = co_await running;
    co_return outcome;
}

} // namespace corvane::extractors
