/*
 * Drives the downloader that fetches one file in six ranged requests against a scripted server,
 * and checks both its outcome and what it leaves on disk. An ok outcome holding true means the
 * parts made the file, ok holding false means the downloader declined and wrote nothing, and an
 * error means it failed and left no file behind. Five tests go through the helper run, which waits
 * for the end; two start the coroutine themselves because they must act while it is still under
 * way. The last test leaves the downloader out and exercises discardFile alone.
 */
#include "downloads/segmenteddownloader.h"
#include "downloads/transferutil.h"

#include "platform/clock.h"
#include "platform/httpclient.h"

#include "partialanswers.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThreadPool>

using namespace corvane;
using namespace corvane::downloads;
using corvane::testsupport::RecordedRequest;
using corvane::testsupport::ScriptedHttpServer;
using corvane::testsupport::ScriptedResponse;

// QtTest runs the private slots as tests; one whose name ends in _data fills the table of rows for
// the test it is named after, which then runs once for each row.
class SegmentedDownloaderTest : public QObject {
    Q_OBJECT
private slots:
    void declines_data();
    void declines();
    void joinsSixRanges();
    void sixRangesWriteTheOneFileInPlace();
    void wholeFileAnswerFailsSizeCheck();
    void planComesFromTheWholeOnly_data();
    void planComesFromTheWholeOnly();
    void refusesPartsThatDoNotFitThePlan_data();
    void refusesPartsThatDoNotFitThePlan();
    void cancelLeavesNothing();
    void discardRemovesTheNameAtOnceAndNothingElse();
};

namespace {

// Blocks until the download coroutine ends, with events still being handled meanwhile. The default
// token is a fresh one that nobody cancels.
SegmentedDownloader::Outcome run(platform::HttpClient &http, const QUrl &url, const QString &dest,
                                 platform::CancelToken token = {})
{
    return QCoro::waitFor(SegmentedDownloader::download(url.toString(), dest, http, token, nullptr));
}

} // namespace

void SegmentedDownloaderTest::declines_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("acceptRanges");
    QTest::addColumn<bool>("segmented");
    // Pins the size limit from both sides: 2,097,151 bytes are declined although the server offers
    // ranges, and 2,097,152, which is 2 MiB, are fetched in parts.
    QTest::addRow("one byte short") << qint64(2097151) << QByteArray("bytes") << false;
    // The header's value has to match whatever its case and the blanks around it.
    QTest::addRow("Bytes with spaces") << qint64(2097152) << QByteArray("  Bytes ") << true;
    // Large enough for parts, so the refusal here can only come from the header.
    QTest::addRow("no ranges") << qint64(3000000) << QByteArray("none") << false;
}

void SegmentedDownloaderTest::declines()
{
    QFETCH(qint64, size);
    QFETCH(QByteArray, acceptRanges);
    QFETCH(bool, segmented);
    platform::HttpClient http;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(size, 2);
    server.setHandler([&](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        auto response = ScriptedResponse::ok(body);
        if (r.method == "HEAD") {
            // The server's own range support is switched off for the HEAD answer so that the row's
            // Accept-Ranges value is the one the downloader reads. GET answers keep the support,
            // since the accepted row needs real parts.
            response.rangesSupported = false;
            response.headers.append(std::pair<QByteArray, QByteArray>("Accept-Ranges", acceptRanges));
        }
        return response;
    });
    const QString dest = testsupport::makeScratchDir(QStringLiteral("seg")) + QStringLiteral("/out.bin");
    const auto outcome = run(http, server.url("/f"), dest);
    // Declining is not an error: the outcome is ok in all three rows, and its value tells whether
    // the file was made.
    QVERIFY(outcome.ok());
    QCOMPARE(outcome.value(), segmented);
    if (segmented) {
        QFile f(dest);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == body);
    } else {
        // A declined download must not leave even an empty file at the destination.
        QVERIFY(!QFile::exists(dest));
    }
}

void SegmentedDownloaderTest::joinsSixRanges()
{
    platform::HttpClient http;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(2097152, 5);
    server.serve("/f", ScriptedResponse::ok(body));
    const QString dir = testsupport::makeScratchDir(QStringLiteral("seg"));
    const auto outcome = run(http, server.url("/f"), dir + QStringLiteral("/out.bin"));
    QVERIFY(outcome.ok() && outcome.value());
    QSet<QByteArray> ranges;
    for (const auto &r : server.requests("/f"))
        ranges.insert(r.header("Range"));
    // The last range shows how the remainder is shared out. 2,097,152 / 6 is 349,525.33, rounded
    // up to 349,526; five such parts end at 1,747,630, and the sixth takes the 349,522 bytes that
    // are left. Both ends of a range are inclusive.
    QVERIFY(ranges.contains("bytes=1747630-2097151"));
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
    QFile f(dir + QStringLiteral("/out.bin"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == body);
}

// The six write their ranges into the destination itself, made at the whole length before the
// first byte: while they are held the folder holds that one file, and nothing is joined.
void SegmentedDownloaderTest::sixRangesWriteTheOneFileInPlace()
{
    platform::HttpClient http;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(3 * 1000 * 1000, 9);
    auto held = ScriptedResponse::ok(body);
    // Each part is 500,000 bytes, so an answer stops after a fifth of its part and waits for the
    // gate. That gives the test a steady moment in which all six are begun and none is done.
    held.stallAfterBytes = 100 * 1000;
    held.gate = std::make_shared<testsupport::ResponseGate>();
    server.serve("/f", held);
    const QString dir = testsupport::makeScratchDir(QStringLiteral("seg"));
    const QString dest = dir + QStringLiteral("/out.bin");
    // Started without waiting, because the gate must be opened while the download is running. The
    // task is awaited further down, before the client and server it uses go out of scope.
    auto task = SegmentedDownloader::download(server.url("/f").toString(), dest, http, {}, nullptr);
    const auto everyRangeInPlace = [&] {
        // The file is opened afresh at each try, so the check also copes with a destination that
        // does not exist yet or is not at its full length.
        QFile in(dest);
        if (!in.open(QIODevice::ReadOnly) || in.size() != body.size())
            return false;
        for (int i = 0; i < SegmentPlanner::kSegments; ++i) {
            // Part 1 of the 3,000,000 bytes starts at 500,000, so bytes 500,000 to 599,999 of the
            // file are compared with the same stretch of the body.
            const qint64 start = SegmentPlanner::boundsFor(i, body.size()).start;
            if (!in.seek(start) || in.read(100 * 1000) != body.mid(start, 100 * 1000))
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(everyRangeInPlace(), 20000);
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
    // The download cannot end before this, so waiting for the task any earlier would hang.
    held.gate->open();
    const auto outcome = QCoro::waitFor(task);
    QVERIFY2(outcome.ok() && outcome.value(), qPrintable(outcome.ok() ? QString() : outcome.error().toString()));
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
    QFile f(dest);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == body);
}

void SegmentedDownloaderTest::wholeFileAnswerFailsSizeCheck()
{
    platform::HttpClient http;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(2500000, 6);
    server.setHandler([&](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        auto response = ScriptedResponse::ok(body);
        // HEAD offers ranges, so a plan is made, but each ranged GET is then answered with the
        // whole file. Part 0 expects 416,667 of the 2,500,000 bytes and must not take the surplus.
        response.rangesSupported = r.method == "HEAD";
        return response;
    });
    const QString dir = testsupport::makeScratchDir(QStringLiteral("seg"));
    const auto outcome = run(http, server.url("/f"), dir + QStringLiteral("/out.bin"));
    QVERIFY(!outcome.ok());
    QVERIFY2(outcome.error().toString().startsWith(
                 QLatin1String("SegmentedDownloadException: segment 0 size mismatch: got ")),
             qPrintable(outcome.error().toString()));
    QVERIFY(QDir(dir).entryList(QDir::Files).isEmpty());
}

void SegmentedDownloaderTest::planComesFromTheWholeOnly_data()
{
    using testing::PartialAnswer;
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("outcome"); // "declined", "joined" or "failed"
    QTest::addRow("probe answers a part") << int(PartialAnswer::ProbePart) << QStringLiteral("declined");
    QTest::addRow("probe answers a part with the whole's total")
        << int(PartialAnswer::ProbePartWithTotal) << QStringLiteral("joined");
    QTest::addRow("parts of another total") << int(PartialAnswer::PartsOfAnotherTotal) << QStringLiteral("failed");
    QTest::addRow("parts of an unknown total") << int(PartialAnswer::PartsOfUnknownTotal) << QStringLiteral("failed");
}

void SegmentedDownloaderTest::planComesFromTheWholeOnly()
{
    QFETCH(int, kind);
    QFETCH(QString, outcome);
    platform::HttpClient http;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(6 * 1024 * 1024, 8);
    // The kind travels through the table as an int and is turned back into the enum here.
    server.setHandler(testing::partialAnswers(body, testing::PartialAnswer(kind), "video/mp4"));
    const QString dir = testsupport::makeScratchDir(QStringLiteral("seg"));
    const QString dest = dir + QStringLiteral("/out.bin");
    const auto result = run(http, server.url("/f"), dest);
    if (outcome == QLatin1String("failed")) {
        QVERIFY(!result.ok());
        // The kind of error is checked too, so that a failure for another reason, such as a lost
        // connection, does not pass for the refusal meant here.
        QCOMPARE(result.error().kind, SegmentedDownloadError::Kind::SizeMismatch);
        QVERIFY(QDir(dir).entryList(QDir::Files).isEmpty());
        return;
    }
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().toString()));
    // The failed rows have returned by now, so this expects true for "joined" and false for
    // "declined".
    QCOMPARE(result.value(), outcome == QLatin1String("joined"));
    if (outcome == QLatin1String("declined")) {
        QVERIFY(QDir(dir).entryList(QDir::Files).isEmpty());
        return;
    }
    QFile f(dest);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.size(), body.size());
    QVERIFY(f.readAll() == body);
}

namespace {

// Servers whose ranged answers do not belong at their place in the planned file.
enum class PartFault {
    TwoVersions, // the later parts come from a file of the same length with another ETag
    Encoded,     // one part comes gzip-encoded although identity was asked
    ShortRange,  // one part's Content-Range ends a thousand bytes before the range asked for
};

} // namespace

void SegmentedDownloaderTest::refusesPartsThatDoNotFitThePlan_data()
{
    QTest::addColumn<int>("fault");
    QTest::addRow("parts of two versions") << int(PartFault::TwoVersions);
    QTest::addRow("a part in a content coding") << int(PartFault::Encoded);
    QTest::addRow("a part shorter than its range") << int(PartFault::ShortRange);
}

// The checks of each answer against its planned range hold for the quick downloader's six parts:
// an answer that does not fit is refused, the destination is removed, and nothing else is left.
void SegmentedDownloaderTest::refusesPartsThatDoNotFitThePlan()
{
    QFETCH(int, fault);
    platform::HttpClient http;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(3 * 1024 * 1024, 4);
    const QByteArray other = ScriptedHttpServer::makeBody(3 * 1024 * 1024, 7);
    // Guards the row of two versions: with equal bodies, a file mixed from both would be no
    // different from a good one.
    QVERIFY(body != other);
    const qint64 size = body.size();
    // 3,145,728 bytes make parts of 524,288, so the fourth part starts at 1,572,864. The fault
    // touches parts 3, 4 and 5, while the first three are answered correctly.
    const qint64 laterParts = SegmentPlanner::boundsFor(3, size).start;
    server.setHandler([&](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        auto response = ScriptedResponse::ok(body);
        // The handler builds the partial answers itself, since the server's own would be correct
        // ones. Accept-Ranges is therefore added by hand, or the downloader would decline instead
        // of making a plan.
        response.rangesSupported = false;
        response.headers.append({QByteArray("Accept-Ranges"), QByteArray("bytes")});
        const auto range = testing::askedRange(r.header("Range"), size);
        const bool later = range && range->first >= laterParts;
        const bool twoVersions = PartFault(fault) == PartFault::TwoVersions;
        // In the row of two versions the lengths and the Content-Range are all as asked, so the
        // entity tag is the only sign that the later parts belong to another file.
        response.headers.append({QByteArray("ETag"), twoVersions && later ? QByteArray("\"v2\"") : QByteArray("\"v1\"")});
        if (r.method == "HEAD" || !range)
            return response;
        qint64 last = range->second;
        // Part 3 then ends at 2,096,151 instead of 2,097,151. Header and body still agree with
        // each other, so only a comparison with the range asked for shows the gap.
        if (PartFault(fault) == PartFault::ShortRange && later)
            last -= 1000;
        // Only the header changes; the bytes and their count stay those of a good answer, so a
        // check of sizes alone would accept it.
        if (PartFault(fault) == PartFault::Encoded && later)
            response.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
        response.status = 206;
        // Both ends are inclusive, hence the one added to the length.
        response.body = (twoVersions && later ? other : body).mid(range->first, last - range->first + 1);
        response.headers.append({QByteArray("Content-Range"), "bytes " + QByteArray::number(range->first) + '-'
                                                                  + QByteArray::number(last) + '/' + QByteArray::number(size)});
        return response;
    });
    const QString dir = testsupport::makeScratchDir(QStringLiteral("seg"));
    const auto outcome = run(http, server.url("/f"), dir + QStringLiteral("/out.bin"));
    QVERIFY2(!outcome.ok(), "a file of parts that do not fit their ranges was accepted");
    QVERIFY(!outcome.error().isCancelled());
    QVERIFY(QDir(dir).entryList(QDir::Files).isEmpty());
}

void SegmentedDownloaderTest::cancelLeavesNothing()
{
    // Time stands still for the wait between tries until the test moves this clock on.
    platform::FakeClock clock;
    platform::HttpClient http;
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body = ScriptedHttpServer::makeBody(2500000, 8);
    server.setHandler([&](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        if (r.method != "HEAD" && r.header("Range").startsWith("bytes=0-"))
            return ScriptedResponse::withStatus(503);
        auto response = ScriptedResponse::ok(body);
        return response;
    });
    const QString dir = testsupport::makeScratchDir(QStringLiteral("seg"));
    platform::CancelToken token;
    auto task = SegmentedDownloader::download(server.url("/f").toString(), dir + QStringLiteral("/out.bin"), http,
                                              token, nullptr);
    // Segment 0 fails and waits to try again; a cancel during that wait ends it at its next try.
    QTRY_COMPARE(server.requests().size(), 7);
    // Seven requests are the HEAD and the six parts. The cancel must come before the clock moves,
    // or the retry of part 0 would go out as an eighth.
    token.cancel(QStringLiteral("user_cancelled"));
    clock.advance(2000);
    const auto outcome = QCoro::waitFor(task);
    QVERIFY(!outcome.ok());
    QVERIFY(outcome.error().isCancelled());
    // Still seven: the woken retry saw the cancel before it asked the server again.
    QCOMPARE(server.requests().size(), 7);
    QVERIFY(QDir(dir).entryList(QDir::Files).isEmpty());
}

void SegmentedDownloaderTest::discardRemovesTheNameAtOnceAndNothingElse()
{
    QTemporaryDir dir;
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // The descriptors open on files of this folder (a removed file's reads "… (deleted)"); the
    // connections earlier tests left closing do not count.
    const auto openInFolder = [&dir] {
        // Linux lists a process's open descriptors here as links. QDir::System is needed because
        // the link of a removed file points at nothing, and QDir::Files alone would skip it.
        const QDir fds(QStringLiteral("/proc/self/fd"));
        int open = 0;
        for (const QString &fd : fds.entryList(QDir::Files | QDir::System))
            open += QFile::symLinkTarget(fds.filePath(fd)).startsWith(dir.path() + u'/');
        return open;
    };

    // The name is gone when the call returns: a file made under it at once is a new one, and the
    // worker that frees the old blocks leaves it alone.
    const QString part = dir.filePath(QStringLiteral("part.bin"));
    QVERIFY(write(part, QByteArray(4 << 20, 'a')));
    discardFile(part);
    QVERIFY(!QFileInfo::exists(part));
    QVERIFY(write(part, "new"));

    // A link goes as a link; its target stays.
    const QString target = dir.filePath(QStringLiteral("target.bin"));
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    QVERIFY(write(target, "kept"));
    QVERIFY(QFile::link(target, link));
    discardFile(link);
    // Asks for the link itself: exists() follows links, so it would also report nothing if the
    // target had been removed and the link left dangling.
    QVERIFY(!QFileInfo(link).isSymLink());

    // Discarding a name that is not there has to pass quietly and leave the other files as they
    // are.
    discardFile(dir.filePath(QStringLiteral("missing.bin")));

    // Removal work still running on the global pool must end first; otherwise a late deletion of
    // the new file, or a descriptor still open, could slip past the checks below.
    QThreadPool::globalInstance()->waitForDone();
    QFile fresh(part);
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    QCOMPARE(fresh.readAll(), QByteArray("new"));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
    // Both files lie in the folder being counted, so left open they would make the count 2.
    kept.close();
    fresh.close();
    // Every descriptor the removals held is closed.
    QCOMPARE(openInFolder(), 0);
}

QTEST_GUILESS_MAIN(SegmentedDownloaderTest)
#include "segmenteddownloadertest.moc"
