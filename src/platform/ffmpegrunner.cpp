/*
 * Turns a request into an argument list, runs the program as a child process and reports one
 * result. start() finds the program and prepares the arguments, then launches the job or queues
 * its failure. The job collects output through the process's signals, and complete() keeps the
 * first outcome and announces it. Stopping a running job only records a reason and kills the
 * process; the result is formed once its exit is seen. run() and probe() wait on such a job, and
 * probe() then has the JSON read on a worker.
 */
#include "platform/ffmpegrunner.h"
#include "platform/offthreadread.h"

#include "platform/logging.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace corvane::platform {

namespace {

using namespace Qt::StringLiterals;

// Only the end of standard error is kept, so a talkative run cannot fill memory.
constexpr qsizetype kStderrTailBytes = 16 * 1024;

// Text that is no whole number, such as "N/A", gives -1, the value FfmpegProgress uses for
// unknown.
qint64 toInt(const QString &value)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return ok ? n : -1;
}

double toDouble(QString value)
{
    if (value.endsWith(u'x'))
        value.chop(1);
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    return ok ? d : -1;
}

// ffmpeg echoes input URLs in its messages; their queries can carry tokens.
QString withoutQueries(QString text)
{
    // Matches from a URL's scheme up to the next blank or quote after its "?". Scheme, host and
    // path are captured and put back, so the message still tells which input it is about.
    static const QRegularExpression query(QStringLiteral(R"((\b[a-zA-Z][a-zA-Z0-9+.-]*://[^\s?#]*)\?[^\s"']*)"));
    return text.replace(query, QStringLiteral("\\1?…"));
}

// An input as it is handed to "-i"; network decides which default protocol whitelist goes with it.
struct Input {
    QString argument;
    bool network = false;
};

// No value means the input is refused. "/a/../b.mp4" becomes "file:/b.mp4", while "clip.mp4" and
// "concat:/a|/b" are neither a URL nor an absolute path.
std::optional<Input> classifyInput(const QString &value)
{
    if (value.startsWith("http://"_L1, Qt::CaseInsensitive) || value.startsWith("https://"_L1, Qt::CaseInsensitive)) {
        const QUrl url(value, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return Input{value, true};
    }
    QString path = value;
    if (value.startsWith("file://"_L1, Qt::CaseInsensitive))
        path = QUrl(value).toLocalFile();
    else if (value.startsWith("file:"_L1, Qt::CaseInsensitive))
        path = value.mid(5);
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    // The explicit protocol keeps a path containing ':' from being read as another protocol.
    return Input{QStringLiteral("file:") + QDir::cleanPath(path), false};
}

} // namespace

// An unfinished line waits in m_pending for the next call: "fra" followed by "me=5" and a line end
// gives frame 5. A block is returned only once its "progress" line is complete.
QList<FfmpegProgress> FfmpegProgressParser::feed(QByteArrayView chunk)
{
    QList<FfmpegProgress> blocks;
    m_pending.append(chunk.data(), chunk.size());
    qsizetype start = 0;
    // The first search skips the bytes that earlier calls already looked through; later ones begin
    // right after the last line end.
    for (qsizetype nl = m_pending.indexOf('\n', m_searched); nl >= 0; nl = m_pending.indexOf('\n', start)) {
        const QByteArray line = m_pending.mid(start, nl - start).trimmed();
        start = nl + 1;
        // This line end closes an overlong line whose beginning is gone, so the rest of it is
        // skipped and parsing resumes with the next line.
        if (std::exchange(m_dropping, false))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = QString::fromUtf8(line.left(eq)).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        m_current.fields.insert(key, value);
        if (key == "frame"_L1)
            m_current.frame = toInt(value);
        else if (key == "fps"_L1)
            m_current.fps = toDouble(value);
        else if (key == "out_time_us"_L1)
            m_current.outTimeUs = toInt(value);
        else if (key == "out_time_ms"_L1 && m_current.outTimeUs < 0)
            m_current.outTimeUs = toInt(value); // despite its name, also microseconds
        else if (key == "total_size"_L1)
            m_current.totalSize = toInt(value);
        else if (key == "speed"_L1)
            m_current.speed = toDouble(value);
        else if (key == "progress"_L1) {
            m_current.ended = value == "end"_L1;
            // The exchange leaves a fresh block, so a key absent from the next one reads as
            // unknown and does not keep its old value.
            blocks.append(std::exchange(m_current, FfmpegProgress()));
        }
    }
    // Finished lines are removed in one go. What remains holds no line end, hence all of it counts
    // as searched.
    m_pending.remove(0, start);
    m_searched = m_pending.size();
    if (m_pending.size() > kMaxLineBytes) {
        m_pending.clear();
        m_searched = 0;
        m_dropping = true;
    }
    return blocks;
}

FfmpegJob::FfmpegJob(const QString &program, const QStringList &arguments, const FfmpegRequest &request)
    : m_programPath(program)
    , m_arguments(arguments)
    , m_request(request)
{
    m_timeout.setSingleShot(true);
    m_idle.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] { stop(FfmpegStatus::TimedOut); });
    connect(&m_idle, &QTimer::timeout, this, [this] { stop(FfmpegStatus::TimedOut); });
}

FfmpegJob::~FfmpegJob()
{
    // waitForFinished() delivers the process's finished signal here, so handleFinished() normally
    // completes the job as Cancelled. The complete() below covers a job whose process never ran or
    // whose exit was not seen within five seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_stopReason = FfmpegStatus::Cancelled;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    if (!m_finished)
        complete(FfmpegResult{FfmpegStatus::Cancelled, -1, {}, QStringLiteral("cancelled")});
}

void FfmpegJob::start()
{
    m_process.setProgram(m_programPath);
    m_process.setArguments(m_arguments);
    // With an empty standard input the program can neither wait for input nor take the parent's.
    m_process.setStandardInputFile(QProcess::nullDevice());
    // Connected before the process starts, since a failed start may be reported from within
    // start() itself.
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &FfmpegJob::handleStdout);
    connect(&m_process, &QProcess::readyReadStandardError, this, &FfmpegJob::handleStderr);
    connect(&m_process, &QProcess::finished, this, &FfmpegJob::handleFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &FfmpegJob::handleError);
    if (m_request.timeout > std::chrono::milliseconds::zero())
        m_timeout.start(m_request.timeout);
    // Runs from the start, so the wait for the first block counts too. Without progress blocks
    // nothing would restart this timer, so it stays off.
    if (m_request.reportProgress && m_request.idleTimeout > std::chrono::milliseconds::zero())
        m_idle.start(m_request.idleTimeout);
    qCDebug(lcPlatform) << "starting" << m_programPath << "with" << m_arguments.size() << "arguments";
    m_process.start();
}

void FfmpegJob::fail(FfmpegStatus status, const QString &why)
{
    // Queued, so whoever got the job from start() can still connect to finished().
    QTimer::singleShot(0, this, [this, status, why] { complete(FfmpegResult{status, -1, {}, why}); });
}

QCoro::Task<FfmpegResult> FfmpegJob::waitForFinished()
{
    // finished() is emitted once; awaiting it after the end would never resume.
    if (m_finished) {
        const FfmpegResult finished = m_result; // co_return of the member would move it out
        co_return finished;
    }
    auto ended = qCoro(this, &FfmpegJob::finished);
    const FfmpegResult result = co_await ended;
    co_return result;
}

void FfmpegJob::cancel() { stop(FfmpegStatus::Cancelled); }

void FfmpegJob::stop(FfmpegStatus reason)
{
    // The first reason stands: a run that timed out and is then cancelled reports TimedOut. A job
    // whose failure is queued has no process and keeps that failure.
    if (m_finished || m_process.state() == QProcess::NotRunning || m_stopReason)
        return;
    // Set before the kill, because handleFinished() reads it to tell our own kill from a crash.
    m_stopReason = reason;
    m_process.kill();
}

void FfmpegJob::handleStdout()
{
    const QByteArray chunk = m_process.readAllStandardOutput();
    if (m_request.reportProgress) {
        for (const FfmpegProgress &block : m_progress.feed(chunk)) {
            // Each block begins a new idle period. A timer that is off stays off.
            if (m_idle.isActive())
                m_idle.start();
            emit progressed(block);
        }
        return;
    }
    m_output.append(chunk);
    // Measured after appending, so the buffer can pass the limit by one chunk before the kill;
    // handleFinished() then leaves that output out of the result.
    if (m_output.size() > m_request.maxOutputBytes)
        stop(FfmpegStatus::OutputTooLarge);
}

void FfmpegJob::handleStderr()
{
    m_stderrTail.append(m_process.readAllStandardError());
    if (m_stderrTail.size() > kStderrTailBytes)
        m_stderrTail = m_stderrTail.right(kStderrTailBytes);
}

void FfmpegJob::handleFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // Takes what is still in the pipes, before the error text and output are put into the result.
    handleStdout();
    handleStderr();
    FfmpegResult result;
    result.exitCode = exitStatus == QProcess::NormalExit ? exitCode : -1;
    result.errorText = withoutQueries(QString::fromUtf8(m_stderrTail).trimmed());
    // Comes first because a killed process also shows as CrashExit and would otherwise be reported
    // as Crashed.
    if (m_stopReason)
        result.status = *m_stopReason;
    else if (exitStatus == QProcess::CrashExit)
        result.status = FfmpegStatus::Crashed;
    else
        result.status = exitCode == 0 ? FfmpegStatus::Succeeded : FfmpegStatus::Failed;
    // Output cut short by a kill or crash is dropped; a program that exited by itself with an
    // error keeps what it wrote.
    if (result.status == FfmpegStatus::Succeeded || result.status == FfmpegStatus::Failed)
        result.output = std::move(m_output);
    complete(std::move(result));
}

void FfmpegJob::handleError(QProcess::ProcessError error)
{
    // Only a failed start is not followed by finished().
    if (error == QProcess::FailedToStart && !m_finished)
        complete(FfmpegResult{FfmpegStatus::ProgramMissing, -1, {}, m_process.errorString()});
}

void FfmpegJob::complete(FfmpegResult result)
{
    // Several paths may end a job, such as its exit and then the destructor; only the first gets
    // through, which keeps finished() to one emission.
    if (m_finished)
        return;
    m_finished = true;
    m_timeout.stop();
    m_idle.stop();
    // Stored before the signal, so slots that call result() find the outcome.
    m_result = std::move(result);
    if (!m_result.ok())
        qCDebug(lcPlatform) << m_programPath << "ended with status" << int(m_result.status) << m_result.exitCode;
    emit finished(m_result);
}

std::optional<double> FfprobeResult::durationSeconds() const
{
    bool ok = false;
    // ffprobe writes the duration as text: "12.480000" gives 12.48. A missing key gives empty
    // text, which fails the conversion and so returns nothing.
    const double seconds = json.value("format"_L1).toObject().value("duration"_L1).toString().toDouble(&ok);
    if (!ok || seconds < 0)
        return std::nullopt;
    return seconds;
}

FfmpegRunner::FfmpegRunner(Programs programs)
    : m_programs(std::move(programs))
{
}

// Looked up anew on each call, so a program installed meanwhile is found. An empty path means not
// found, and start() turns it into ProgramMissing.
QString FfmpegRunner::programPath(FfmpegProgram program) const
{
    const QString name = program == FfmpegProgram::Ffmpeg ? m_programs.ffmpeg : m_programs.ffprobe;
    if (QDir::isAbsolutePath(name))
        return QFileInfo(name).isExecutable() ? name : QString();
    return QStandardPaths::findExecutable(name);
}

bool FfmpegRunner::isAvailable(FfmpegProgram program) const { return !programPath(program).isEmpty(); }

FfmpegRunner::Prepared FfmpegRunner::prepareArguments(const FfmpegRequest &request)
{
    Prepared prepared;
    QStringList &out = prepared.arguments;
    out << QStringLiteral("-hide_banner");
    // ffprobe does not take ffmpeg's "-nostdin" or "-progress", so both are added for ffmpeg
    // alone.
    if (request.program == FfmpegProgram::Ffmpeg)
        out << QStringLiteral("-nostdin");
    out << QStringLiteral("-loglevel") << QStringLiteral("error");
    if (request.program == FfmpegProgram::Ffmpeg && request.reportProgress)
        out << QStringLiteral("-nostats") << QStringLiteral("-progress") << QStringLiteral("pipe:1");

    const QStringList &args = request.arguments;
    // Options given since the previous input apply to the next one.
    QString format;
    bool whitelisted = false;
    // Copies the arguments in order and rewrites each input. After the leading options, "-ss 5 -i
    // /v/a.mp4 /v/b.mp4" becomes "-ss 5 -protocol_whitelist file -i file:/v/a.mp4 /v/b.mp4"; the
    // output path passes unchanged.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == "-f"_L1 && i + 1 < args.size()) {
            format = args.at(i + 1);
            out << arg << format;
            ++i;
            continue;
        }
        if (arg == "-protocol_whitelist"_L1)
            whitelisted = true;
        if (arg != "-i"_L1) {
            out << arg;
            continue;
        }
        if (i + 1 >= args.size()) {
            prepared.error = QStringLiteral("\"-i\" without an input");
            return prepared;
        }
        const QString &value = args.at(++i);
        // A lavfi value describes a generated source and is no path, so it would fail the check
        // below.
        if (format == "lavfi"_L1) {
            out << arg << value;
        } else {
            const auto input = classifyInput(value);
            if (!input) {
                // Gives the position in the arguments and not the value, whose query could carry a
                // token: for "-i clip.mp4" it says input 1.
                prepared.error = QStringLiteral("input %1 is neither an absolute path nor an http(s) URL").arg(i);
                return prepared;
            }
            // The whitelist must stand before its "-i" to apply to that input; one given by the
            // caller is kept.
            if (!whitelisted) {
                out << QStringLiteral("-protocol_whitelist")
                    << (input->network ? request.networkProtocols.join(u',') : QStringLiteral("file"));
            }
            out << arg << input->argument;
        }
        // Options count for one input only. If the format stayed, "-f lavfi" on a first input
        // would exempt the second from the check.
        format.clear();
        whitelisted = false;
    }
    return prepared;
}

std::unique_ptr<FfmpegJob> FfmpegRunner::start(const FfmpegRequest &request) const
{
    const QString program = programPath(request.program);
    const Prepared prepared = prepareArguments(request);
    // The constructor is private to the runner's friendship, which make_unique does not share.
    std::unique_ptr<FfmpegJob> job(new FfmpegJob(program, prepared.arguments, request));
    if (!prepared.error.isEmpty())
        job->fail(FfmpegStatus::InvalidArguments, prepared.error);
    else if (program.isEmpty())
        job->fail(FfmpegStatus::ProgramMissing,
                  QStringLiteral("%1 not found")
                      .arg(request.program == FfmpegProgram::Ffmpeg ? m_programs.ffmpeg : m_programs.ffprobe));
    else
        job->start();
    return job;
}

QCoro::Task<FfmpegResult> FfmpegRunner::run(FfmpegRequest request) const
{
    // The job lives in the coroutine's frame until the wait is over; destroying it sooner would
    // kill the process.
    const std::unique_ptr<FfmpegJob> job = start(request);
    auto waiting = job->waitForFinished();
    const FfmpegResult result = co_await waiting;
    co_return result;
}

QCoro::Task<FfprobeResult> FfmpegRunner::probe(QString input, std::chrono::milliseconds timeout, CancelToken stop) const
{
    FfmpegRequest request;
    request.program = FfmpegProgram::Ffprobe;
    request.timeout = timeout;
    request.arguments = QStringList{QStringLiteral("-print_format"), QStringLiteral("json"),
                                    QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                                    QStringLiteral("-i"), input};
    // A longer answer ends the run as OutputTooLarge, so no partial JSON reaches the parser.
    request.maxOutputBytes = FfprobeResult::kMaxOutputBytes;
    const std::unique_ptr<FfmpegJob> job = start(request);
    stop.onCancelled(job.get(), [job = job.get()](const QString &) { job->cancel(); });
    auto waiting = job->waitForFinished();
    FfmpegResult ran = co_await waiting;
    FfprobeResult stopped;
    stopped.run.status = FfmpegStatus::Cancelled;
    // Checked whatever the run's own status, since the cancel may come when the process has
    // already ended well.
    if (stop.isCancelled())
        co_return stopped;
    // The file's tags are outside input: the document is read on a worker.
    auto reading = readOffThread(stop, [ran = std::move(ran)]() mutable { return FfprobeResult::read(std::move(ran)); });
    std::optional<FfprobeResult> result = co_await reading;
    // An empty answer from the worker is reported like a cancelled run.
    co_return result ? std::move(*result) : stopped;
}

FfprobeResult FfprobeResult::read(FfmpegResult run)
{
    FfprobeResult result;
    result.run = std::move(run);
    // A failed run is passed on with its own status and is not marked unreadable.
    if (!result.run.ok())
        return result;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(result.run.output, &error);
    // An empty object is readable, though ok() is still false for it. An array is valid JSON yet
    // counts as unreadable, and parseError then holds the parser's text for no error.
    if (doc.isObject()) {
        result.json = doc.object();
        return result;
    }
    result.unreadable = true;
    result.parseError = error.errorString();
    return result;
}

} // namespace corvane::platform
