/*
 * Pulls the audio track out of a media file by running FFmpeg, first as a plain stream copy and,
 * if that run fails, again as an AAC re-encode. The input is checked before FFmpeg starts, so a
 * missing or empty source leaves an existing output file untouched. Once a run has been awaited,
 * each failure or cancel path deletes the target. Failures come back as Io or Cancelled errors in
 * the Result. The runner is held by reference across suspensions, so the caller must keep it alive
 * until the task ends.
 */
#include "audio/audioextractorservice.h"

#include "audio/logging.h"
#include "platform/ffmpegrunner.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace corvane::audio {

namespace {

platform::Error failure(const QString &message) { return platform::Error{platform::Error::Code::Io, message}; }

// Overwrite, drop the video, and copy the audio stream or re-encode it to AAC at 192 kbit/s.
QStringList extractionArguments(const QString &source, const QString &target, bool reencode)
{
    // "-c:a" is left without its value here; the branch below must supply it before the target
    // goes on. A copy ends up as -y -i source -vn -c:a copy target.
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-i"), source, QStringLiteral("-vn"), QStringLiteral("-c:a")};
    if (reencode)
        arguments << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("192k");
    else
        arguments << QStringLiteral("copy");
    arguments << target;
    return arguments;
}

// One FFmpeg run that a cancel of token kills.
QCoro::Task<platform::FfmpegResult> runStoppable(const platform::FfmpegRunner &runner, platform::FfmpegRequest request,
                                                 platform::CancelToken token)
{
    // The job is owned by this coroutine's frame, so it outlives the wait and the raw pointer
    // stays valid during it.
    const std::unique_ptr<platform::FfmpegJob> job = runner.start(std::move(request));
    platform::FfmpegJob *running = job.get();
    token.onCancelled(running, [running](const QString &) { running->cancel(); });
    auto waiting = job->waitForFinished();
    co_return co_await waiting;
}

platform::Error cancelled() { return platform::Error{platform::Error::Code::Cancelled, QStringLiteral("Cancelled")}; }

} // namespace

QCoro::Task<platform::Result<QString>> AudioExtractorService::extractAudio(QString input, Progress progress, QString output,
                                                                           const platform::FfmpegRunner &runner,
                                                                           platform::CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return cancelled();
    qCDebug(lcAudio).noquote() << "in:" << input << "out:" << output;
    const QFileInfo in(input);
    if (!in.isFile())
        co_return failure(QStringLiteral("Input file not found: ") + input);
    if (in.size() == 0)
        co_return failure(QStringLiteral("Input file is empty: ") + input);
    qCDebug(lcAudio).noquote() << "size:" << in.size() / 1024 << "KB";
    if (progress) {
        progress(0.05, QStringLiteral("Preparing…"));
        progress(0.15, QStringLiteral("Extracting audio…"));
    }

    // Absolute paths: a name that starts with "-" can never read as an option.
    const QString source = in.absoluteFilePath();
    const QString target = QFileInfo(output).absoluteFilePath();
    platform::FfmpegRequest copy;
    copy.arguments = extractionArguments(source, target, false);
    // The copy goes first because it avoids a lossy second encoding.
    const platform::FfmpegResult copied = co_await runStoppable(runner, copy, cancel);
    // Nothing half-written stays behind a failed or cancelled run.
    const auto drop = [&target](platform::Error error) {
        QFile::remove(target);
        return error;
    };
    // Cancellation is tested before the result; otherwise a killed copy would count as failed and
    // start the re-encode.
    if (cancel.isCancelled())
        co_return drop(cancelled());
    if (!copied.ok()) {
        qCDebug(lcAudio).noquote() << "stream copy failed, re-encoding to AAC:" << copied.errorText;
        platform::FfmpegRequest encode;
        encode.arguments = extractionArguments(source, target, true);
        const platform::FfmpegResult encoded = co_await runStoppable(runner, encode, cancel);
        if (cancel.isCancelled())
            co_return drop(cancelled());
        if (!encoded.ok()) {
            qCWarning(lcAudio).noquote() << "audio extraction failed:" << encoded.errorText;
            co_return drop(failure(QStringLiteral("Audio extraction failed.")));
        }
    }
    // Built only after the runs, since QFileInfo caches what it reads. FFmpeg's success alone is
    // not enough: the file must exist and hold at least kMinOutputBytes.
    const QFileInfo out(target);
    if (!out.isFile())
        co_return drop(failure(QStringLiteral("Audio extraction failed.")));
    if (out.size() < kMinOutputBytes)
        co_return drop(failure(QStringLiteral("Audio extraction produced an empty file.")));
    if (progress)
        progress(1.0, QStringLiteral("Done"));
    // Hands back the caller's own spelling: a relative "a.m4a" returns unchanged, though the file
    // was written through its absolute path.
    co_return output;
}

} // namespace corvane::audio
