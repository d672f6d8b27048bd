/*
 * Tests the ffmpeg and ffprobe wrapper at three levels: the static step that rewrites a caller's
 * arguments, the parser for progress text, and real processes started through run(), start() and
 * probe(). Runs that must be stopped part-way share endlessRun(), and their tests mostly wait for
 * a first progress signal before they act. Most other runs draw their input from ffmpeg's own
 * generated sources, so the tests need the two programs installed but no media files.
 */
#include "platform/ffmpegrunner.h"
#include "support/awaittask.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace corvane::platform;
using corvane::testsupport::awaitTask;

// The macro specialises a Qt template, so it stands outside any namespace and names the type in
// full.
Q_DECLARE_METATYPE(corvane::platform::FfmpegStatus)

namespace {

// Lets rows be written as plain literals. Each literal becomes one list entry, so an argument with
// spaces in it stays one argument.
QStringList args(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *a : list)
        out << QString::fromUtf8(a);
    return out;
}

// ffmpeg applies options to the next file named, so -f lavfi has to come before the -i it
// describes.
QStringList lavfiVideo(const QString &spec)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), spec};
}

// A run that lasts about a minute unless stopped: real-time reading of a generated source.
FfmpegRequest endlessRun()
{
    FfmpegRequest request;
    // -re is an input option too and must precede the input. Without it ffmpeg would generate the
    // 300 frames (60 s at 5 a second) as fast as it can, and the run could end before a test stops
    // it.
    request.arguments = QStringList{QStringLiteral("-re")} + lavfiVideo(QStringLiteral("testsrc=duration=60:size=32x32:rate=5"))
                        + QStringList{QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
    // The tests use the first progress signal as proof that the process is running.
    request.reportProgress = true;
    return request;
}

} // namespace

class FfmpegRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void prepareArguments_data();
    void prepareArguments();
    void refusedInputs_data();
    void refusedInputs();
    void progressParserJoinsChunks();
    void frameToStandardOutput();
    void progressIsReported();
    void cancelKills();
    void timeoutKills();
    void destroyingTheJobKills();
    void argumentsNeverReachAShell();
    void failureCarriesNoQuery();
    void missingProgram();
    void probeGivesJson();

private:
    QString m_dir;
};

// Qt Test calls this first and runs no test function if it fails, so a machine without ffmpeg
// gives one clear failure. The directory made here is shared by the tests that write files.
void FfmpegRunnerTest::initTestCase()
{
    m_dir = corvane::testsupport::makeScratchDir(QStringLiteral("ffmpeg"));
    QVERIFY(FfmpegRunner().isAvailable());
}

void FfmpegRunnerTest::prepareArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<QStringList>("expected"); // after -hide_banner -nostdin -loglevel error
    // The input gains an explicit file: prefix and a whitelist of its own, while the output is
    // passed through as given, even though it is relative. A relative input is refused, as
    // refusedInputs() shows.
    QTest::addRow("local path") << args({"-i", "/m/a:b.mp4", "out.jpg"}) << false
                                << args({"-protocol_whitelist", "file", "-i", "file:/m/a:b.mp4", "out.jpg"});
    QTest::addRow("file url") << args({"-i", "file:///m/x.mkv"}) << false
                              << args({"-protocol_whitelist", "file", "-i", "file:/m/x.mkv"});
    QTest::addRow("network") << args({"-i", "https://h.test/a.m3u8", "-c", "copy", "/o.mp4"}) << false
                             << args({"-protocol_whitelist", "http,https,tls,tcp,crypto", "-i", "https://h.test/a.m3u8", "-c", "copy", "/o.mp4"});
    // No second whitelist is added, but the input path still gets its prefix.
    QTest::addRow("caller's whitelist kept") << args({"-protocol_whitelist", "file,http", "-f", "hls", "-i", "/p.m3u8"}) << false
                                             << args({"-protocol_whitelist", "file,http", "-f", "hls", "-i", "file:/p.m3u8"});
    // The whitelist is repeated because an input option covers only the input after it: the first
    // -i gets file alone, the second the network set.
    QTest::addRow("two inputs") << args({"-i", "/v.mp4", "-i", "http://h.test/a"}) << false
                                << args({"-protocol_whitelist", "file", "-i", "file:/v.mp4", "-protocol_whitelist", "http,https,tls,tcp,crypto", "-i", "http://h.test/a"});
    // With lavfi the text after -i describes a filter graph, not a file, so it gets neither prefix
    // nor whitelist.
    QTest::addRow("generated source") << args({"-f", "lavfi", "-i", "sine=duration=1"}) << false
                                      << args({"-f", "lavfi", "-i", "sine=duration=1"});
    // Progress goes to standard output, and its options come before those of the input.
    QTest::addRow("progress") << args({"-i", "/v.mp4"}) << true
                              << args({"-nostats", "-progress", "pipe:1", "-protocol_whitelist", "file", "-i", "file:/v.mp4"});
}

void FfmpegRunnerTest::prepareArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, progress);
    QFETCH(QStringList, expected);
    FfmpegRequest request;
    request.arguments = arguments;
    request.reportProgress = progress;
    const auto prepared = FfmpegRunner::prepareArguments(request);
    // Checked first so that a refusal prints its reason instead of a mismatch of lists.
    QVERIFY2(prepared.error.isEmpty(), qPrintable(prepared.error));
    QCOMPARE(prepared.arguments, args({"-hide_banner", "-nostdin", "-loglevel", "error"}) + expected);
}

void FfmpegRunnerTest::refusedInputs_data()
{
    QTest::addColumn<QString>("input");
    QTest::addRow("relative path") << "video.mp4";
    // A single argument that would make ffmpeg open two files.
    QTest::addRow("other protocol") << "concat:/a.mp4|/etc/passwd";
    QTest::addRow("standard input") << "-";
    QTest::addRow("pipe") << "pipe:0";
    QTest::addRow("relative file url") << "file:video.mp4";
    QTest::addRow("url without host") << "https:///x";
    QTest::addRow("other network scheme") << "rtmp://h.test/live";
}

// Checks the refusal twice: from the static step, and through a started job, which must still
// report its end with finished().
void FfmpegRunnerTest::refusedInputs()
{
    QFETCH(QString, input);
    FfmpegRequest request;
    request.arguments = QStringList{QStringLiteral("-i"), input, QStringLiteral("/o.mp4")};
    QVERIFY(!FfmpegRunner::prepareArguments(request).error.isEmpty());
    const auto job = FfmpegRunner().start(request);
    // The spy is attached after start() returns, so the job may not emit finished() from inside
    // start(). If it did, the signal would be missed and wait() would time out.
    QSignalSpy finished(job.get(), &FfmpegJob::finished);
    QVERIFY(finished.wait());
    QCOMPARE(job->result().status, FfmpegStatus::InvalidArguments);
}

void FfmpegRunnerTest::progressParserJoinsChunks()
{
    FfmpegProgressParser parser;
    // A block is handed out only at its progress= line, so these two feeds return nothing. The
    // cuts fall inside a value (2 and 5.0 make 25.0) and inside a key (pro and gress).
    QVERIFY(parser.feed("frame=12\nfps=2").isEmpty());
    QVERIFY(parser.feed("5.0\nout_time_us=1500000\ntotal_size=N/A\nspeed=1.5x\npro").isEmpty());
    // This one chunk completes the first block and holds the whole second, hence two results.
    const auto first = parser.feed("gress=continue\nframe=30\nout_time_ms=3000000\nprogress=end\n");
    QCOMPARE(first.size(), 2);
    QCOMPARE(first[0].frame, 12);
    QCOMPARE(first[0].fps, 25.0);
    QCOMPARE(first[0].outTimeUs, 1500000);
    // N/A is reported as -1, which keeps an unknown size apart from a size of 0.
    QCOMPARE(first[0].totalSize, -1);
    QCOMPARE(first[0].speed, 1.5);
    QVERIFY(!first[0].ended);
    QCOMPARE(first[1].frame, 30);
    // out_time_ms carries microseconds despite its name: 3000000 is taken unscaled, just like
    // out_time_us in the first block.
    QCOMPARE(first[1].outTimeUs, 3000000);
    QVERIFY(first[1].ended);

    // A line past the cap, however it is cut, is dropped to its end, and the next one is read.
    FfmpegProgressParser flooded;
    // Ten bytes past the cap with no newline, fed in pieces of up to 4096 bytes.
    const QByteArray endless(FfmpegProgressParser::kMaxLineBytes + 10, 'k');
    for (qsizetype at = 0; at < endless.size(); at += 4096)
        QVERIFY(flooded.feed(QByteArrayView(endless).sliced(at, qMin<qsizetype>(4096, endless.size() - at))).isEmpty());
    // "=1" is still the tail of the overlong line, so its newline ends the dropping and frame=8 is
    // the first line read.
    const auto after = flooded.feed("=1\nframe=8\nprogress=end\n");
    QCOMPARE(after.size(), 1);
    QCOMPARE(after[0].frame, 8);
    QStringList keys = after[0].fields.keys();
    keys.sort();
    // Neither the long key nor a piece of it may show up as a field. The keys are sorted so that
    // their order does not matter.
    QCOMPARE(keys, (QStringList{QStringLiteral("frame"), QStringLiteral("progress")}));
}

// Progress stays off because its reports would share standard output with the picture.
void FfmpegRunnerTest::frameToStandardOutput()
{
    FfmpegRequest request;
    request.arguments = lavfiVideo(QStringLiteral("testsrc=duration=1:size=64x48"))
                        + QStringList{QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("mjpeg"),
                                      QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("pipe:1")};
    const FfmpegResult result = awaitTask(FfmpegRunner().run(request));
    QVERIFY2(result.ok(), qPrintable(result.errorText));
    QCOMPARE(result.exitCode, 0);
    // A JPEG starts with FF D8 and ends with FF D9, so both checks together show that the output
    // is neither cut short nor mixed with other text.
    QVERIFY(result.output.startsWith("\xFF\xD8"));
    QVERIFY(result.output.endsWith("\xFF\xD9"));
}

void FfmpegRunnerTest::progressIsReported()
{
    FfmpegRequest request;
    request.arguments = lavfiVideo(QStringLiteral("testsrc=duration=2:size=32x32:rate=10"))
                        + QStringList{QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
    request.reportProgress = true;
    const auto job = FfmpegRunner().start(request);
    QList<FfmpegProgress> blocks;
    connect(job.get(), &FfmpegJob::progressed, this, [&](const FfmpegProgress &p) { blocks.append(p); });
    const FfmpegResult result = awaitTask(job->waitForFinished());
    QVERIFY2(result.ok(), qPrintable(result.errorText));
    QVERIFY(!blocks.isEmpty());
    QVERIFY(blocks.last().ended);
    // 2 s at 10 frames a second give 20 frames. The last one starts at 1.9 s, hence the lower
    // bound on the time.
    QCOMPARE(blocks.last().frame, 20);
    QVERIFY(blocks.last().outTimeUs >= 1900000);
}

void FfmpegRunnerTest::cancelKills()
{
    const auto job = FfmpegRunner().start(endlessRun());
    QSignalSpy progressed(job.get(), &FfmpegJob::progressed);
    QVERIFY(progressed.wait());
    // Attached before cancel() so that the signal cannot be missed.
    QSignalSpy finished(job.get(), &FfmpegJob::finished);
    job->cancel();
    // finished() comes only after the process has exited.
    QVERIFY(finished.wait());
    QCOMPARE(job->result().status, FfmpegStatus::Cancelled);
    QCOMPARE(finished.size(), 1);
}

void FfmpegRunnerTest::timeoutKills()
{
    FfmpegRequest request = endlessRun();
    request.timeout = std::chrono::milliseconds(300);
    // 300 ms against a run of about 60 s: only the limit can end it this early.
    const FfmpegResult result = awaitTask(FfmpegRunner().run(request));
    QCOMPARE(result.status, FfmpegStatus::TimedOut);

    // The idle limit fires when progress stops arriving: here it is far shorter than ffmpeg's
    // reporting period.
    request = endlessRun();
    // The request was built anew, so the 300 ms limit above cannot be what ends this run.
    request.idleTimeout = std::chrono::milliseconds(1);
    QCOMPARE(awaitTask(FfmpegRunner().run(request)).status, FfmpegStatus::TimedOut);
}

void FfmpegRunnerTest::destroyingTheJobKills()
{
    auto job = FfmpegRunner().start(endlessRun());
    QSignalSpy progressed(job.get(), &FfmpegJob::progressed);
    QVERIFY(progressed.wait());
    // Starts with a value the test does not expect, so the final comparison passes only if the
    // slot has set it.
    FfmpegStatus status = FfmpegStatus::Succeeded;
    int calls = 0;
    connect(job.get(), &FfmpegJob::finished, this, [&](const FfmpegResult &r) {
        status = r.status;
        ++calls;
    });
    // The count is checked with no event loop in between, so finished() has to be emitted during
    // the destruction itself.
    job.reset();
    QCOMPARE(calls, 1);
    QCOMPARE(status, FfmpegStatus::Cancelled);
}

void FfmpegRunnerTest::argumentsNeverReachAShell()
{
    const QString oldCwd = QDir::currentPath();
    // A shell would run the touch commands in the current directory, so the test moves to where it
    // looks for their files afterwards.
    QVERIFY(QDir::setCurrent(m_dir));
    // Holds a command substitution, backquotes, a semicolon and both kinds of quote. It ends in
    // .jpg because ffmpeg picks the output format from the extension.
    const QString name = QStringLiteral("$(touch injected) `touch injected2`; touch injected3 'q\" .jpg");
    FfmpegRequest request;
    request.arguments = lavfiVideo(QStringLiteral("testsrc=duration=1:size=16x16"))
                        + QStringList{QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-y"), m_dir + u'/' + name};
    const FfmpegResult result = awaitTask(FfmpegRunner().run(request));
    // Restored before the checks, since a failing QVERIFY returns from the function at once.
    QDir::setCurrent(oldCwd);
    QVERIFY2(result.ok(), qPrintable(result.errorText));
    QVERIFY(QFile::exists(m_dir + u'/' + name));
    for (const char *other : {"injected", "injected2", "injected3"})
        QVERIFY(!QFile::exists(m_dir + u'/' + QLatin1String(other)));
}

void FfmpegRunnerTest::failureCarriesNoQuery()
{
    // A port that was just free: the connection is refused.
    QTcpServer server;
    // Port 0 lets the system choose a free port.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    const quint16 port = server.serverPort();
    server.close();
    FfmpegRequest request;
    request.arguments = QStringList{QStringLiteral("-i"),
                                    QStringLiteral("http://127.0.0.1:%1/v.mp4?token=s3cr3t").arg(port),
                                    QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
    const FfmpegResult result = awaitTask(FfmpegRunner().run(request));
    QCOMPARE(result.status, FfmpegStatus::Failed);
    QVERIFY(result.exitCode != 0);
    // Without this, an empty message would pass the next check while telling the user nothing.
    QVERIFY(!result.errorText.isEmpty());
    QVERIFY2(!result.errorText.contains(QLatin1String("s3cr3t")), qPrintable(result.errorText));
}

void FfmpegRunnerTest::missingProgram()
{
    // One program is given as an absolute path and the other as a bare name, so both ways of
    // naming one are covered.
    const FfmpegRunner runner(FfmpegRunner::Programs{QStringLiteral("/nonexistent/ffmpeg"), QStringLiteral("no-such-ffprobe")});
    QVERIFY(!runner.isAvailable(FfmpegProgram::Ffmpeg));
    QVERIFY(!runner.isAvailable(FfmpegProgram::Ffprobe));
    FfmpegRequest request;
    request.arguments = lavfiVideo(QStringLiteral("sine"));
    QCOMPARE(awaitTask(runner.run(request)).status, FfmpegStatus::ProgramMissing);
    QCOMPARE(awaitTask(runner.probe(QStringLiteral("/x.mp4"))).run.status, FfmpegStatus::ProgramMissing);
}

// Makes its own one-second clip first, so the duration and width expected from ffprobe are known.
void FfmpegRunnerTest::probeGivesJson()
{
    const QString video = m_dir + QStringLiteral("/probe.mp4");
    FfmpegRequest make;
    make.arguments = lavfiVideo(QStringLiteral("testsrc=duration=1:size=64x48:rate=10"))
                     + QStringList{QStringLiteral("-y"), video};
    QVERIFY(awaitTask(FfmpegRunner().run(make)).ok());

    const FfprobeResult probe = awaitTask(FfmpegRunner().probe(video));
    QVERIFY2(probe.ok(), qPrintable(probe.run.errorText));
    QVERIFY(probe.durationSeconds().has_value());
    // Rounded because a container's duration need not be exactly one second.
    QCOMPARE(qRound(*probe.durationSeconds()), 1);
    const QJsonObject stream = probe.json.value(QLatin1String("streams")).toArray().first().toObject();
    QCOMPARE(stream.value(QLatin1String("codec_type")).toString(), QStringLiteral("video"));
    QCOMPARE(stream.value(QLatin1String("width")).toInt(), 64);

    // ffprobe itself starts here and then fails on the file, so the status is Failed and not
    // ProgramMissing.
    const FfprobeResult missing = awaitTask(FfmpegRunner().probe(m_dir + QStringLiteral("/none.mp4")));
    QVERIFY(!missing.ok());
    QCOMPARE(missing.run.status, FfmpegStatus::Failed);
}

QTEST_GUILESS_MAIN(FfmpegRunnerTest)
#include "ffmpegrunnertest.moc"
