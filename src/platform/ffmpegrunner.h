#pragma once

#include "platform/canceltoken.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace corvane::platform {

enum class FfmpegProgram { Ffmpeg,
                           Ffprobe };

// How a run ended. Only Succeeded means the program ran and exited with 0.
enum class FfmpegStatus {
    Succeeded,
    Failed,           // the program exited with a non-zero code (errorText says why)
    Crashed,          // killed by a signal we did not send
    TimedOut,         // ran past the request's timeout or idleTimeout, and was killed
    Cancelled,        // cancel() or the job was destroyed; the process was killed
    OutputTooLarge,   // standard output passed maxOutputBytes; the process was killed
    InvalidArguments, // refused before starting (an input that is no absolute path or http(s) URL)
    ProgramMissing,   // ffmpeg/ffprobe not found or not startable
};

struct FfmpegResult {
    FfmpegStatus status = FfmpegStatus::Failed;
    int exitCode = -1;
    // Standard output (an image written to pipe:1, ffprobe's JSON). Empty when progress was asked for,
    // since progress then owns standard output.
    QByteArray output;
    // The tail of standard error (ffmpeg's own messages) or the reason for refusing to start.
    QString errorText;
    bool ok() const { return status == FfmpegStatus::Succeeded; }
};

// One block of `-progress` output. Counters ffmpeg reports as "N/A" stay at -1.
struct FfmpegProgress {
    qint64 frame = -1;
    double fps = -1;
    qint64 outTimeUs = -1;          // media time written so far, in microseconds
    qint64 totalSize = -1;          // bytes written so far
    double speed = -1;              // times real time
    bool ended = false;             // the last block of the run
    QHash<QString, QString> fields; // every key of the block as ffmpeg wrote it
};

// Splits the `-progress` stream (key=value lines, each block closed by a "progress=" line) into
// blocks. Pure, so it is fed whatever chunks the pipe delivers.
// Each byte is looked at once however the stream is cut; a line longer than kMaxLineBytes (none
// of ffmpeg's is) is dropped whole.
class FfmpegProgressParser {
public:
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    QList<FfmpegProgress> feed(QByteArrayView chunk);

private:
    QByteArray m_pending;
    // The bytes of m_pending known to hold no line end.
    qsizetype m_searched = 0;
    // The line under way was too long: everything up to its end goes.
    bool m_dropping = false;
    FfmpegProgress m_current;
};

// One ffmpeg or ffprobe invocation.
struct FfmpegRequest {
    FfmpegProgram program = FfmpegProgram::Ffmpeg;
    // The program's arguments, without the leading options the runner adds itself (-hide_banner,
    // -nostdin, -loglevel error, and -nostats -progress pipe:1 when reportProgress is set). Every
    // "-i" value must be an absolute local path, a "file:" path, or an http(s) URL; "-f lavfi"
    // inputs (generated sources) are taken as they are. Each input gets a -protocol_whitelist
    // unless the arguments give one right before its "-i": "file" for local inputs,
    // networkProtocols for URLs. Outputs should be absolute paths.
    QStringList arguments;
    // Longest the whole run may take; zero means no limit (long downloads: use idleTimeout).
    std::chrono::milliseconds timeout = std::chrono::minutes(10);
    // With reportProgress: the longest gap between two progress blocks; zero means no limit.
    std::chrono::milliseconds idleTimeout = std::chrono::milliseconds::zero();
    bool reportProgress = false;
    QStringList networkProtocols{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("tls"),
                                 QStringLiteral("tcp"), QStringLiteral("crypto")};
    qsizetype maxOutputBytes = 64 * 1024 * 1024;
};

// A running ffmpeg/ffprobe process. Owned by whoever started it: destroying it, or cancel(),
// kills the process. finished() is emitted exactly once, also when the job is destroyed early.
class FfmpegJob : public QObject {
    Q_OBJECT
public:
    ~FfmpegJob() override;

    bool isFinished() const { return m_finished; }
    // The outcome; meaningful once isFinished().
    const FfmpegResult &result() const { return m_result; }
    // Resumes when the run has ended (at once when it already has).
    QCoro::Task<FfmpegResult> waitForFinished();

public slots:
    void cancel();

signals:
    void progressed(const corvane::platform::FfmpegProgress &progress);
    void finished(const corvane::platform::FfmpegResult &result);

private:
    friend class FfmpegRunner;
    FfmpegJob(const QString &program, const QStringList &arguments, const FfmpegRequest &request);
    void start();
    void fail(FfmpegStatus status, const QString &why);
    void stop(FfmpegStatus reason);
    void handleStdout();
    void handleStderr();
    void handleFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void handleError(QProcess::ProcessError error);
    void complete(FfmpegResult result);

    QProcess m_process;
    QString m_programPath;
    QStringList m_arguments;
    FfmpegRequest m_request;
    QTimer m_timeout;
    QTimer m_idle;
    FfmpegProgressParser m_progress;
    QByteArray m_output;
    QByteArray m_stderrTail;
    std::optional<FfmpegStatus> m_stopReason;
    FfmpegResult m_result;
    bool m_finished = false;
};

// What ffprobe said about an input.
struct FfprobeResult {
    // The most of ffprobe's answer that is read: the format and streams of any real file take
    // kilobytes; a file's own tags (which it prints) are what could make it longer.
    static constexpr qsizetype kMaxOutputBytes = 4 * 1024 * 1024;

    FfmpegResult run;
    // The parsed "-print_format json" document ("format" and "streams"); empty on failure.
    QJsonObject json;
    // The run ended well but its output was no JSON document of an object; the parser's own words
    // for the log in parseError.
    bool unreadable = false;
    QString parseError;
    bool ok() const { return run.ok() && !json.isEmpty(); }
    // format.duration in seconds, when ffprobe knows it.
    std::optional<double> durationSeconds() const;

    // The result of a finished run: its output read as the JSON document, or unreadable. probe()
    // runs it on a worker.
    static FfprobeResult read(FfmpegResult run);
};

// The programs a runner starts: names looked up on PATH, or absolute paths.
struct FfmpegPrograms {
    QString ffmpeg = QStringLiteral("ffmpeg");
    QString ffprobe = QStringLiteral("ffprobe");
};

// Runs the ffmpeg and ffprobe programs through QProcess with argument lists, never through a shell.
// The composition root makes the program's one (platform::Installed) and hands it to the services
// that transcode, mux, grab frames or read media facts; a test hands its own, which may point at
// other programs.
class FfmpegRunner {
public:
    using Programs = FfmpegPrograms;

    explicit FfmpegRunner(Programs programs = Programs());

    // Whether the program is found (a name is looked up on PATH).
    bool isAvailable(FfmpegProgram program = FfmpegProgram::Ffmpeg) const;

    // Starts a run. The job is never null; a refused or unstartable request finishes it at once
    // (queued, so connections made right after this call still see finished()).
    std::unique_ptr<FfmpegJob> start(const FfmpegRequest &request) const;
    // Starts a run and waits for it; use start() to watch progress or to cancel.
    QCoro::Task<FfmpegResult> run(FfmpegRequest request) const;
    // ffprobe -show_format -show_streams as JSON for one input (same input rules as FfmpegRequest).
    // stop is its owner's: cancelled, the process is killed, the answer is read no further and what
    // was read of it is dropped; the result is then Cancelled with nothing in it.
    QCoro::Task<FfprobeResult> probe(QString input, std::chrono::milliseconds timeout = std::chrono::seconds(30),
                                     CancelToken stop = {}) const;

    // The full argument list for a request, or the reason it is refused. Pure; start() uses it.
    struct Prepared {
        QStringList arguments;
        QString error; // non-empty: refused
    };
    static Prepared prepareArguments(const FfmpegRequest &request);

private:
    QString programPath(FfmpegProgram program) const;

    Programs m_programs;
};

} // namespace corvane::platform
