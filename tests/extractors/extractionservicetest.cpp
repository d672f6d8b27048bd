/*
 * Runs the extraction service against scripted sites and checks what it returns, which requests it
 * sends and when it stops. Most tests start the fake sites, put answers on them, build a service
 * on the real ffmpeg runner and then await one task. Where attempts may repeat, drive() steps a
 * fake clock over the pauses so that five attempts cost no real waiting. The later tests close,
 * destroy or stop the service in mid-request or mid-parse, and check that the pending task still
 * ends and that nothing more is sent.
 */
#include "extractors/multiplatformdownloadservice.h"
#include "extractors/sitesupport.h"
#include "i18n/applocale.h"

#include "platform/clock.h"
#include "platform/ffmpegrunner.h"

#include "support/awaittask.h"
#include "support/heldhtmlreader.h"
#include "support/heldreads.h"
#include "support/logcapture.h"
#include "support/sitefake.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

#include <memory>

using namespace corvane;
using namespace corvane::extractors;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;
using Service = MultiPlatformDownloadService;

// The ffmpeg and ffprobe on PATH, which the services of these tests run.
const platform::FfmpegRunner kFfmpeg;
using Extraction = Service::Extraction;

namespace {

// The host the test pages live on; the host below holds the media and playlists, so the count or
// headers of media requests can be checked apart from those for the page.
const QString kPageHost = u"video.example.test"_s;
const QString kCdnHost = u"cdn.example.test"_s;


// Runs an extraction to its end, moving the fake clock over each pause between attempts (and only
// over those: a request in flight has its time-outs pending, which are never these values).
struct Driven {
    // Stays false when drive() gave up waiting, and then result and pauses say nothing final.
    // Tests check it before they look at the rest.
    bool finished = false;
    Extraction result;
    // The pauses in milliseconds, in the order they were stepped over. An empty list means the
    // first attempt was also the last.
    QList<qint64> pauses;
};

// Waits in turns: either the task ends, or the clock's next timer is one of the known pauses,
// which is recorded and skipped. A pause of another length is not recognised, so the wait runs out
// after 20 seconds and the result comes back unfinished.
Driven drive(QCoro::Task<Extraction> task, platform::FakeClock &clock)
{
    // Multiples of 350, from 1 x 350 to 4 x 350: one pause for each gap between five attempts.
    static const QList<qint64> kPauses{350, 700, 1050, 1400};
    Driven driven;
    auto continuation = task.then([&driven](Extraction value) {
        driven.result = std::move(value);
        driven.finished = true;
    });
    while (!driven.finished) {
        if (!QTest::qWaitFor([&] { return driven.finished || kPauses.contains(clock.msToNextTimer()); }, 20000))
            return driven;
        // The wait also ends when the task does. The clock must not be read as a pause then, since
        // no retry is pending.
        if (driven.finished)
            break;
        const qint64 pause = clock.msToNextTimer();
        driven.pauses.append(pause);
        // Moving by exactly the time to the next timer makes the pause due, and the next attempt
        // starts from there.
        clock.advance(pause);
    }
    return driven;
}

// A missing list and an empty one both give no addresses, so a test that must tell them apart
// looks at the result's keys as well.
QStringList urlsOf(const std::optional<QList<ValueMap>> &formats)
{
    QStringList urls;
    for (const MediaFormat &format : formats.value_or(MediaFormats()))
        urls.append(format.text(u"url"_s));
    return urls;
}

// Stands in for a site's extractor that sends one plain request and catches nothing. The address
// is taken by value because the coroutine still needs it after the call that started it has
// returned.
QCoro::Task<Extraction> requestThat(Service *service, QString url)
{
    SiteRequest request;
    request.url = QUrl(url);
    // A failure of the HTTP client that an extractor lets through reaches the attempt loop.
    auto sending = service->client().send(request);
    co_await sending;
    co_return std::nullopt;
}

// Stands in for an extractor that fails with an error that is not the HTTP client's.
QCoro::Task<Extraction> failWith(QString message)
{
    throw ExtractionError(message);
    // Never reached, but it makes this function a coroutine. Without it the error would be thrown
    // at the call itself and not come out of the returned task.
    co_return std::nullopt;
}

// An extractor that succeeds at once with a ready result and sends nothing, so each request the
// site sees comes from the service's own later steps.
QCoro::Task<Extraction> handBack(ExtractionResult result) { co_return result; }

// An extractor that ends normally with no result, which lets the service go on to the generic one.
// That is a different path from an error, which ends the attempt.
QCoro::Task<Extraction> findNothing() { co_return std::nullopt; }

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, which supplies its rows. A test with rows runs once for each, with new sites and a new
// service each time.
class ExtractionServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void nothingToAskFor_data();
    void nothingToAskFor();
    void fiveAttemptsRotateTheUserAgent();
    void attemptFailureLines_data();
    void attemptFailureLines();
    void genericDecidesOnTheHead_data();
    void genericDecidesOnTheHead();
    void genericPages_data();
    void genericPages();
    void pageMediaResolvesAgainstThePage_data();
    void pageMediaResolvesAgainstThePage();
    void bareHlsResultIsExpanded_data();
    void bareHlsResultIsExpanded();
    void disposeStopsEverything();
    void ownerStopsAPageParse_data();
    void ownerStopsAPageParse();
    void aRequestAfterTheServiceWentTouchesNothing_data();
    void aRequestAfterTheServiceWentTouchesNothing();
    void anAnswersReadEndsWithItsOwner_data();
    void anAnswersReadEndsWithItsOwner();

private:
    // Kept out of the slots section, or Qt Test would take it for a test.
    std::unique_ptr<SiteFake> startSites();
};

namespace {

// One request of an extractor through one of the shared readers; what it ends with.
QCoro::Task<QString> askOnce(QString reader, QString url, Service *service)
{
    // The four readers that fetch something report trouble by throwing HttpFailure, so falling out
    // of this block means an answer came. The HEAD probe gives a plain yes or no instead.
    try {
        if (reader == u"fetch") {
            co_await site::fetch(service, site::get(url));
        } else if (reader == u"text") {
            co_await site::fetchText(service, site::get(url));
        } else if (reader == u"json") {
            co_await site::fetchJson(service, site::get(url));
        } else if (reader == u"page") {
            co_await site::fetchPage(service, site::get(url));
        } else {
            const bool answered = co_await site::answersHead(service, url);
            // Because the probe returns a bool, a failed request and a stopped one both read "no
            // answer" here.
            co_return answered ? u"answered"_s : u"no answer"_s;
        }
    } catch (const HttpFailure &failure) {
        // Tells a request that was stopped from one that the site or the network failed. The tests
        // on ownership depend on this difference.
        co_return failure.isCancelled() ? u"cancelled"_s : u"failed"_s;
    }
    co_return u"answered"_s;
}

// An extractor's first request fails as the site answers; it catches the failure and asks again,
// but its owner destroyed the service (unclosed) in between.
QCoro::Task<QStringList> failThenAskAgain(QString reader, QString url, Service *service)
{
    QStringList ends;
    ends << co_await askOnce(reader, url, service);
    // This coroutine owns the service it is given, so the caller must not delete it. The pointer
    // passed on below no longer leads to a live object, and the readers are expected to find that
    // out before using it.
    delete service;
    ends << co_await askOnce(reader, url, service);
    co_return ends;
}

} // namespace

void ExtractionServiceTest::initTestCase()
{
    // Sends the standard paths to Qt's test locations, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // Switches on this category's debug messages, so that lines logged at that level can be
    // captured.
    QLoggingCategory::setFilterRules(u"corvane.extractors.debug=true"_s);
}

// The pattern matches every message, so any warning fails the test that raised it. It is set
// before each test and not once at the start, because Qt drops such patterns when a test function
// ends.
void ExtractionServiceTest::init() { QTest::failOnWarning(QRegularExpression(u".*"_s)); }

// Returns null when the fake cannot start. It cannot use QVERIFY itself, as that macro returns
// without a value, so each caller checks the pointer before going on.
std::unique_ptr<SiteFake> ExtractionServiceTest::startSites()
{
    auto sites = std::make_unique<SiteFake>(QStringLiteral(CORVANE_EXTRACTOR_FIXTURES));
    if (!sites->start())
        return nullptr;
    // Only these two hosts are added here. attemptFailureLines asks for unmapped.example.test,
    // which must stay out of the list for its lookup to fail.
    sites->addHost(kPageHost);
    sites->addHost(kCdnHost);
    return sites;
}

// Each row is input the service must turn down before it sends anything: no text, only white
// space, or a page on a kind of site it does not ask. The last row also has no scheme, so the host
// must be recognised without one.
void ExtractionServiceTest::nothingToAskFor_data()
{
    QTest::addColumn<QString>("input");
    QTest::addRow("empty") << u""_s;
    QTest::addRow("blank") << u"  \t\n "_s;
    QTest::addRow("social network page") << u"https://www.instagram.com/p/abc/"_s;
    QTest::addRow("federated instance without scheme") << u"mastodon.example.org/@a/1"_s;
}

void ExtractionServiceTest::nothingToAskFor()
{
    QFETCH(QString, input);
    platform::FakeClock clock;
    const auto sites = startSites();
    QVERIFY(sites);
    // This page holds a video tag, so an empty result cannot be put down to a page without media.
    // The request count below shows that it was not even fetched.
    sites->serve({u"www.instagram.com"_s, "/p/abc/"}, ScriptedResponse::ok("<video src=\"https://x/v.mp4\">", "text/html"));
    Service service(kFfmpeg);
    // Awaited without drive(), since input that is turned down must not lead to a pause. Nobody
    // moves the clock here, so a retry would leave the task hanging.
    QCOMPARE(awaitTask(service.fetchVideoUrl(input)), Extraction());
    QCOMPARE(sites->requestCount(), 0);
    QCOMPARE(service.retryCount(), 0);
}

// Neither the site's extractor nor the generic one finds anything, so the service uses up its
// attempts. The agent is noted in two places for each attempt: in the client's default headers,
// and in the request the site receives.
void ExtractionServiceTest::fiveAttemptsRotateTheUserAgent()
{
    platform::FakeClock clock;
    const auto sites = startSites();
    QVERIFY(sites);
    sites->serveFixture({u"vimeo.com"_s, "/76979871"}, u"generic"_s, u"not-media.html"_s, "text/html; charset=utf-8");
    Service service(kFfmpeg);
    QStringList agentsSeen;
    service.setExtractor(u"vimeo"_s, [&service, &agentsSeen](QString) {
        // Read at the moment the extractor is called, which shows that the agent had been changed
        // before the attempt began and not between its two extractors.
        for (const auto &[name, value] : service.client().defaultHeaders()) {
            if (name == "User-Agent")
                agentsSeen.append(QString::fromUtf8(value));
        }
        return findNothing();
    });

    const Driven driven = drive(service.fetchVideoUrl(u"vimeo.com/76979871"_s), clock);
    QVERIFY(driven.finished);
    QCOMPARE(driven.result, Extraction());
    QCOMPARE(driven.pauses, (QList<qint64>{350, 700, 1050, 1400}));
    // Counts the repeats and not the attempts: five attempts are one first try and four retries.
    QCOMPARE(service.retryCount(), 4);

    // The site's extractor and then the generic one, five times over, each retry with the next agent.
    const QStringList &agents = Service::userAgents();
    // Attempt n uses agent (n - 1) modulo 4, so the fifth attempt, with 4 modulo 4 = 0, is back at
    // the first agent.
    const QStringList rotation{agents[0], agents[1], agents[2], agents[3], agents[0]};
    QCOMPARE(agentsSeen, rotation);
    const QList<SiteFake::Received> pages = sites->requests(u"vimeo.com"_s, "/76979871");
    QStringList pageAgents;
    for (const SiteFake::Received &page : pages) {
        pageAgents.append(QString::fromUtf8(page.header("User-Agent")));
        QCOMPARE(page.header("Accept-Language"), "en-US,en;q=0.9");
        QCOMPARE(page.header("Upgrade-Insecure-Requests"), "1");
        // The page itself is asked for without a Referer. Playlists, by contrast, are asked for
        // with the page as theirs.
        QVERIFY(!page.hasHeader("Referer"));
    }
    // Comparing the whole lists also proves the number of page requests: five, one for each
    // attempt.
    QCOMPARE(pageAgents, rotation);
}

void ExtractionServiceTest::attemptFailureLines_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("expected");
    // Statuses 522 and 526 get the "CF" mark, while 404 and 527 do not. Without the mark its place
    // stays empty, which leaves the space before the colon. Errors from outside the HTTP client
    // use a line without that space.
    QTest::addRow("cache network status") << u"522"_s
                                          << u"[MPDS] attempt 1 error (CF 522): Status 522 from https://cdn.example.test/api"_s;
    QTest::addRow("the other end of the range") << u"526"_s
                                                << u"[MPDS] attempt 1 error (CF 526): Status 526 from https://cdn.example.test/api"_s;
    QTest::addRow("not found") << u"404"_s << u"[MPDS] attempt 1 error : Status 404 from https://cdn.example.test/api"_s;
    QTest::addRow("just outside the range") << u"527"_s
                                            << u"[MPDS] attempt 1 error : Status 527 from https://cdn.example.test/api"_s;
    QTest::addRow("no answer") << u"lookup"_s << u"[MPDS] attempt 1 error : Host unmapped.example.test not found"_s;
    QTest::addRow("not of the HTTP client") << u"throw"_s << u"[MPDS] attempt 1 error: the reply had no data"_s;
}

void ExtractionServiceTest::attemptFailureLines()
{
    QFETCH(QString, failure);
    QFETCH(QString, expected);
    platform::FakeClock clock;
    const auto sites = startSites();
    QVERIFY(sites);
    Service service(kFfmpeg);
    if (failure == u"throw"_s) {
        service.setExtractor(u"vimeo"_s, [](QString) { return failWith(u"the reply had no data"_s); });
    } else {
        // The address that is asked for has a query, but the expected lines stop at "/api". The
        // query must stay out of the log.
        const QString url = failure == u"lookup"_s ? u"https://unmapped.example.test/api"_s
                                                   : u"https://cdn.example.test/api?token=secret"_s;
        // The lookup row has no status to serve: its host is unknown, so the request fails before
        // any site could answer.
        if (failure != u"lookup"_s)
            sites->serve({kCdnHost, "/api"}, SiteFake::cloudflare(failure.toInt()));
        // The address is captured by value because the service calls this again on every attempt.
        service.setExtractor(u"vimeo"_s, [&service, url](QString) { return requestThat(&service, url); });
    }

    // Capturing starts only after the set-up, so that the count below covers the lines of the
    // extraction alone.
    LogCapture log;
    const Driven driven = drive(service.fetchVideoUrl(u"https://vimeo.com/1"_s), clock);
    QVERIFY(driven.finished);
    QCOMPARE(driven.result, Extraction());
    // An error that gets past the site's extractor ends the attempt: the generic one does not run.
    QCOMPARE(sites->requestCount(u"vimeo.com"_s), 0);
    // One line for each of the five attempts and nothing else. The first is compared in full and
    // the last only by its start, which shows that the number moves from 1 to 5.
    QCOMPARE(log.lines().size(), 5);
    QCOMPARE(log.lines().first(), expected);
    QVERIFY(log.lines().last().startsWith(u"[MPDS] attempt 5 error"_s));
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(u"secret"_s), qPrintable(line));
}

void ExtractionServiceTest::genericDecidesOnTheHead_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("media");
    QTest::addRow("video") << QByteArray("video/mp4") << true;
    QTest::addRow("audio") << QByteArray("audio/mpeg") << true;
    QTest::addRow("bare octet stream") << QByteArray("application/octet-stream") << true;
    QTest::addRow("archive") << QByteArray("application/zip") << false;
    // A parameter is enough to lose the match: "application/octet-stream" counts as media only
    // when it is the whole value.
    QTest::addRow("octet stream with a parameter") << QByteArray("application/octet-stream; charset=binary") << false;
}

// Calls the generic extractor directly, outside the loop of attempts, so a single request must
// settle the matter.
void ExtractionServiceTest::genericDecidesOnTheHead()
{
    QFETCH(QByteArray, contentType);
    QFETCH(bool, media);
    platform::FakeClock clock;
    const auto sites = startSites();
    QVERIFY(sites);
    // The body never comes: only an extractor that stops at the head finishes.
    ScriptedResponse answer = ScriptedResponse::ok(QByteArray(4 << 20, 'x'), contentType);
    answer.stallAfterBytes = 0;
    answer.stallMs = 120000;
    sites->serve({kCdnHost, "/files/clip.mp4"}, answer);
    Service service(kFfmpeg);

    bool finished = false;
    Extraction result;
    auto continuation = service.generic(u"https://cdn.example.test/files/clip.mp4?sig=abc"_s).then([&](Extraction value) {
        result = std::move(value);
        finished = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return finished; }, 10000));
    // One request for an archive too: it is turned down on its head, not by reading the body or
    // asking again.
    QCOMPARE(sites->requestCount(kCdnHost, "/files/clip.mp4"), 1);
    if (!media) {
        QCOMPARE(result, Extraction());
        return;
    }
    QVERIFY(result);
    // The list is compared in order. A direct file has no thumbnail key, while a result read from
    // a page has one even when no picture was found.
    QCOMPARE(result->keys(), (QStringList{u"url"_s, u"title"_s, u"filename"_s, u"platform"_s}));
    QCOMPARE(result->text(u"url"_s), u"https://cdn.example.test/files/clip.mp4?sig=abc"_s);
    // Title and file name are both the last part of the path. The query "?sig=abc" stays in the
    // address but does not get into the name.
    QCOMPARE(result->text(u"title"_s), u"clip.mp4"_s);
    QCOMPARE(result->text(u"filename"_s), u"clip.mp4"_s);
    QCOMPARE(result->text(u"platform"_s), u"generic"_s);
}

void ExtractionServiceTest::genericPages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filename");
    // An empty optional stands for a thumbnail key that is present but holds no text.
    QTest::addColumn<std::optional<QString>>("thumbnail");
    // An empty list means that the result has no format keys at all, not that it holds an empty
    // list.
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QString>("language");
    QTest::addRow("og:video and three renditions")
        << u"og-video-renditions.html"_s << u"https://cdn.example.test/v/harbour.mp4"_s << u"Harbour at dawn ab test"_s
        << u"Harbour at dawn ab test.mp4"_s << std::optional(u"https://cdn.example.test/img/harbour.jpg"_s)
        << QStringList{u"https://cdn.example.test/v/harbour_1080.mp4"_s, u"https://cdn.example.test/v/harbour_720.mp4"_s,
                       u"https://cdn.example.test/v/harbour_480.mp4"_s}
        << u"en"_s;
    QTest::addRow("empty og:video passed over") << u"og-video-empty.html"_s << u"https://cdn.example.test/v/inline.mp4"_s
                                                << u"Empty card"_s << u"Empty card.mp4"_s << std::optional<QString>()
                                                << QStringList{} << u"en"_s;
    QTest::addRow("escaped slashes in a script")
        << u"escaped-script.html"_s << u"https://cdn.example.test/media/720/clip.mp4"_s << u"Escaped slashes"_s
        << u"Escaped slashes.mp4"_s << std::optional<QString>() << QStringList{} << u"en"_s;
    // The page's playlist is replaced by its variants: the address becomes the first of them, at
    // 1080, and all four are listed as formats. The file name keeps the playlist's extension.
    QTest::addRow("an HLS master only")
        << u"hls-only.html"_s << u"https://cdn.example.test/hls/1080/index.m3u8"_s << u"Live harbour"_s
        << u"Live harbour.m3u8"_s << std::optional<QString>()
        << QStringList{u"https://cdn.example.test/hls/1080/index.m3u8"_s, u"https://cdn.example.test/hls/720/index.m3u8"_s,
                       u"https://cdn.example.test/hls/480/index.m3u8"_s, u"https://cdn.example.test/hls/360/index.m3u8"_s}
        << u"en"_s;
    // A page that names no title: the file is named in the app's language.
    QTest::addRow("no title") << u"untitled.html"_s << u"https://cdn.example.test/v/inline.mp4"_s << u"Video"_s
                              << u"Video.mp4"_s << std::optional<QString>() << QStringList{} << u"en"_s;
    // A title of nothing a file name can hold names no hidden ".mp4".
    QTest::addRow("a title no file name can hold") << u"unnameable.html"_s << u"https://cdn.example.test/v/inline.mp4"_s << u"Video"_s
                                                   << u"Video.mp4"_s << std::optional<QString>() << QStringList{} << u"en"_s;
    // The same page as in the "no title" row, so only the language can account for the different
    // name.
    QTest::addRow("no title, French") << u"untitled.html"_s << u"https://cdn.example.test/v/inline.mp4"_s << u"Vidéo"_s
                                      << u"Vidéo.mp4"_s << std::optional<QString>() << QStringList{} << u"fr"_s;
}

void ExtractionServiceTest::genericPages()
{
    QFETCH(QString, fixture);
    QFETCH(QString, url);
    QFETCH(QString, title);
    QFETCH(QString, filename);
    QFETCH(std::optional<QString>, thumbnail);
    QFETCH(QStringList, formats);
    QFETCH(QString, language);
    i18n::AppLocaleSource::instance().setLocaleTag(language);
    // The locale source is shared by the whole process. The guard puts English back even when a
    // failed check leaves the function early, so later rows and tests do not run in French.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    platform::FakeClock clock;
    const auto sites = startSites();
    QVERIFY(sites);
    sites->serveFixture({kPageHost, "/watch/1"}, u"generic"_s, fixture, "text/html; charset=utf-8");
    // Served for every row, though it matters to the one whose page offers only a playlist.
    sites->serveFixture({kCdnHost, "/hls/master.m3u8"}, u"hls"_s, u"master-four.m3u8"_s, "application/vnd.apple.mpegurl");
    Service service(kFfmpeg);

    const Driven driven = drive(service.fetchVideoUrl(u"https://video.example.test/watch/1"_s), clock);
    QVERIFY(driven.finished);
    QVERIFY(driven.result);
    const ExtractionResult &result = *driven.result;
    QCOMPARE(result.text(u"url"_s), url);
    QCOMPARE(result.text(u"title"_s), title);
    QCOMPARE(result.text(u"filename"_s), filename);
    QCOMPARE(result.text(u"platform"_s), u"generic"_s);
    QCOMPARE(result.optionalText(u"thumbnail"_s), thumbnail);
    QCOMPARE(urlsOf(result.maps(u"formats"_s)), formats);
    // Both keys hold the same list. When neither exists the two empty values are equal as well, so
    // the key check below is what tells those cases apart.
    QCOMPARE(result.maps(u"allFormats"_s), result.maps(u"formats"_s));
    // The thumbnail key is expected in every row, and the two format keys come after it only when
    // there are formats. The order counts.
    QStringList keys{u"url"_s, u"title"_s, u"filename"_s, u"platform"_s, u"thumbnail"_s};
    if (!formats.isEmpty())
        keys << u"formats"_s << u"allFormats"_s;
    QCOMPARE(result.keys(), keys);
    // Success on the first attempt: no pause was taken.
    QCOMPARE(driven.pauses, QList<qint64>());
    // An HLS expansion asks for the playlist with the page as Referer.
    for (const SiteFake::Received &request : sites->requests(kCdnHost))
        QCOMPARE(request.header("Referer"), "https://video.example.test/watch/1");
}

void ExtractionServiceTest::pageMediaResolvesAgainstThePage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("url"); // empty: the page has no media
    const QString cdn = u"https://cdn.example.test/v/clip.mp4"_s;
    QTest::addRow("video src from the root") << QByteArray("<video src=\"/clip.mp4\"></video>")
                                             << u"https://video.example.test/clip.mp4"_s;
    // The page is /watch/1, so a relative address starts from /watch/: "clips/a b.mp4" becomes
    // /watch/clips/a%20b.mp4, with its space encoded.
    QTest::addRow("video src beside the page") << QByteArray("<video src=\"clips/a b.mp4\"></video>")
                                               << u"https://video.example.test/watch/clips/a%20b.mp4"_s;
    QTest::addRow("host without a scheme") << QByteArray("<video src=\"//cdn.example.test/v/clip.mp4\"></video>") << cdn;
    // One step up from /watch/ is the root, so "../v/s.webm" becomes /v/s.webm.
    QTest::addRow("source src") << QByteArray("<video><source src=\"../v/s.webm\"></video>")
                                << u"https://video.example.test/v/s.webm"_s;
    // The 1080w entry wins over 480w although it is written second, so width decides and not
    // order.
    QTest::addRow("source srcset, widest") << QByteArray("<video><source srcset=\"/v/480.mp4 480w, /v/1080.mp4 1080w\"></video>")
                                           << u"https://video.example.test/v/1080.mp4"_s;
    QTest::addRow("data-src") << QByteArray("<div data-src=\"/media/x.mp4\"></div>") << u"https://video.example.test/media/x.mp4"_s;
    QTest::addRow("JSON-LD contentUrl") << QByteArray("<script type=\"application/ld+json\">{\"contentUrl\":\"/ld/clip.mp4\"}</script>")
                                        << u"https://video.example.test/ld/clip.mp4"_s;
    QTest::addRow("og:video") << QByteArray("<meta property=\"og:video\" content=\"/og/clip.mp4\">")
                              << u"https://video.example.test/og/clip.mp4"_s;
    // A base element replaces the page's own address as the starting point, here even with another
    // host.
    QTest::addRow("base href") << QByteArray("<base href=\"https://cdn.example.test/v/\"><video src=\"clip.mp4\"></video>") << cdn;
    // Only the HTML escape is undone, "&amp;" to "&". The rest of an absolute address is left
    // alone.
    QTest::addRow("absolute stays as written") << QByteArray("<video src=\"https://cdn.example.test/v/clip.mp4?a=1&amp;b=2\"></video>")
                                               << u"https://cdn.example.test/v/clip.mp4?a=1&b=2"_s;
    // A candidate that cannot be used does not end the search: the script address in the card is
    // passed over and the video tag is tried.
    QTest::addRow("unusable card, usable video")
        << QByteArray("<meta property=\"og:video\" content=\"javascript:alert(1)\"><video src=\"/ok.mp4\"></video>")
        << u"https://video.example.test/ok.mp4"_s;
    QTest::addRow("only a script address") << QByteArray("<video src=\"javascript:void(0)\"></video>") << QString();
    QTest::addRow("only a data address") << QByteArray("<video src=\"data:video/mp4;base64,AAAA\"></video>") << QString();
    QTest::addRow("only a blob") << QByteArray("<video src=\"blob:https://video.example.test/1\"></video>") << QString();
    // Past the page limit nothing is read, however early the video comes.
    QTest::addRow("a page past the limit") << QByteArray("<video src=\"/ok.mp4\"></video>") + QByteArray(32 * 1024 * 1024, ' ')
                                           << QString();
    // With the wrapper the test adds, the markup is 87 bytes. This page is therefore 113 bytes
    // under 32 MiB, and the one in the row above is 87 bytes over it.
    QTest::addRow("a page just under the limit") << QByteArray("<video src=\"/ok.mp4\"></video>") + QByteArray(32 * 1024 * 1024 - 200, ' ')
                                                 << u"https://video.example.test/ok.mp4"_s;
}

// A page's own media addresses are made absolute against the page before anyone fetches them, and
// one that gives no http(s) address counts as none.
void ExtractionServiceTest::pageMediaResolvesAgainstThePage()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, url);
    platform::FakeClock clock;
    const auto sites = startSites();
    QVERIFY(sites);
    sites->serve({kPageHost, "/watch/1"},
                 ScriptedResponse::ok("<html><head><title>Clip</title></head><body>" + body + "</body></html>", "text/html"));
    Service service(kFfmpeg);
    bool finished = false;
    Extraction result;
    auto continuation = service.generic(u"https://video.example.test/watch/1"_s).then([&](Extraction value) {
        result = std::move(value);
        finished = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return finished; }, 10000));
    // An empty address in the row stands for a page on which nothing usable is found, so the whole
    // result must be missing.
    if (url.isEmpty()) {
        QCOMPARE(result, Extraction());
        return;
    }
    QVERIFY(result);
    QCOMPARE(result->text(u"url"_s), url);
}

void ExtractionServiceTest::bareHlsResultIsExpanded_data()
{
    QTest::addColumn<QString>("media");
    QTest::addColumn<bool>("withEmptyFormats");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<int>("playlistRequests");
    QTest::addRow("three variants, extension in capitals and a query")
        << u"https://cdn.example.test/hls/MASTER.M3U8?x=1"_s << false << u"https://cdn.example.test/hls/v1080.m3u8"_s
        << QStringList{u"https://cdn.example.test/hls/v1080.m3u8"_s, u"https://cdn.example.test/hls/v720.m3u8"_s,
                       u"https://cdn.example.test/hls/v360.m3u8"_s}
        << 1;
    // With a single variant there is nothing to choose from: its address replaces the playlist's
    // and no format list is added.
    QTest::addRow("one variant changes only the url") << u"https://cdn.example.test/hls/one.m3u8"_s << false
                                                      << u"https://cdn.example.test/hls/only720.m3u8"_s << QStringList{} << 1;
    // The sites have no such playlist. The result keeps the address it came with, so a failed
    // expansion does not cost the result.
    QTest::addRow("playlist not found") << u"https://cdn.example.test/hls/gone.m3u8"_s << false
                                        << u"https://cdn.example.test/hls/gone.m3u8"_s << QStringList{} << 1;
    // A format list that is present counts as an answer even when empty, so the playlist is left
    // unread and the address unchanged.
    QTest::addRow("an empty format list is kept") << u"https://cdn.example.test/hls/MASTER.M3U8?x=1"_s << true
                                                  << u"https://cdn.example.test/hls/MASTER.M3U8?x=1"_s << QStringList{} << 0;
    QTest::addRow("not a playlist") << u"https://cdn.example.test/v/a.mp4"_s << false
                                    << u"https://cdn.example.test/v/a.mp4"_s << QStringList{} << 0;
}

void ExtractionServiceTest::bareHlsResultIsExpanded()
{
    QFETCH(QString, media);
    QFETCH(bool, withEmptyFormats);
    QFETCH(QString, url);
    QFETCH(QStringList, formats);
    QFETCH(int, playlistRequests);
    platform::FakeClock clock;
    const auto sites = startSites();
    QVERIFY(sites);
    sites->serveFixture({kCdnHost, "/hls/MASTER.M3U8"}, u"hls"_s, u"master-three.m3u8"_s, "application/x-mpegURL");
    sites->serveFixture({kCdnHost, "/hls/one.m3u8"}, u"hls"_s, u"master-one.m3u8"_s, "application/x-mpegURL");
    Service service(kFfmpeg);
    // Without a "formats" key this is a bare result, and the service looks into its address if
    // that is a playlist.
    ExtractionResult found{{u"url"_s, media}, {u"title"_s, u"Clip"_s}, {u"platform"_s, u"vimeo"_s}};
    if (withEmptyFormats)
        found.insert(u"formats"_s, MediaFormats());
    service.setExtractor(u"vimeo"_s, [found](QString) { return handBack(found); });

    const Driven driven = drive(service.fetchVideoUrl(u"https://vimeo.com/2"_s), clock);
    QVERIFY(driven.finished);
    QVERIFY(driven.result);
    QCOMPARE(driven.result->text(u"url"_s), url);
    QCOMPARE(driven.result->text(u"platform"_s), u"vimeo"_s);
    if (formats.isEmpty()) {
        // The key must be there exactly when the extractor put it there: the service neither adds
        // an empty list nor takes one away.
        QCOMPARE(driven.result->contains(u"formats"_s), withEmptyFormats);
        QVERIFY(!driven.result->contains(u"allFormats"_s));
    } else {
        QCOMPARE(urlsOf(driven.result->maps(u"formats"_s)), formats);
        QCOMPARE(driven.result->maps(u"allFormats"_s), driven.result->maps(u"formats"_s));
    }
    // An exact count, so a playlist that is not found is asked for once, with no second attempt
    // for its sake.
    QCOMPARE(sites->requestCount(kCdnHost), playlistRequests);
    for (const SiteFake::Received &request : sites->requests(kCdnHost))
        QCOMPARE(request.header("Referer"), "https://vimeo.com/2");
    // The site's result stands: the generic extractor never ran.
    QCOMPARE(sites->requestCount(u"vimeo.com"_s), 0);
}

void ExtractionServiceTest::disposeStopsEverything()
{
    platform::FakeClock clock;
    const auto sites = startSites();
    QVERIFY(sites);
    ScriptedResponse slowPage = ScriptedResponse::ok("<html></html>", "text/html");
    // The head is held back for a minute, much longer than the checks below wait. If the task ends
    // in time, it is dispose() that ended it.
    slowPage.headerDelayMs = 60000;
    sites->serve({u"vimeo.com"_s, "/3"}, slowPage);
    Service service(kFfmpeg);
    // Straight to the page reader, whose request is the one in flight.
    service.setExtractor(u"vimeo"_s, [](QString) { return findNothing(); });
    bool finished = false;
    Extraction result;
    auto continuation = service.fetchVideoUrl(u"https://vimeo.com/3"_s).then([&](Extraction value) {
        result = std::move(value);
        finished = true;
    });
    // Waits until the site has the request. Closing the service earlier would test one that had
    // not sent anything yet.
    QTRY_COMPARE(sites->requestCount(), 1);

    // The request in flight stops, and no attempt follows.
    service.dispose();
    QTRY_VERIFY(finished);
    QCOMPARE(result, Extraction());
    // No timer is left on the clock, neither a time-out of the stopped request nor a pause before
    // another attempt.
    QCOMPARE(clock.pendingTimers(), 0);
    // Calls made after closing end at once as well: a download reports that it was cancelled, and
    // a playlist gives no formats. The count at the end shows that neither of them sent a request.
    const DownloadOutcome download = awaitTask(service.downloadRedditMedia(
        false, std::nullopt, ExtractionResult{{u"url"_s, u"https://cdn.example.test/v.mp4"_s}}, {}));
    QVERIFY(!download.ok());
    QCOMPARE(download.error().kind, DownloadFailure::Kind::Cancelled);
    QCOMPARE(awaitTask(service.hlsVariantFormats(u"https://cdn.example.test/a.m3u8"_s, std::nullopt)), MediaFormats());
    QCOMPARE(sites->requestCount(), 1);
}

// The owner of an extraction ends it while its page is being parsed: closing the service (its
// screen closed), destroying it without closing it first, or a newer extraction (a new analysis). The helper that held the page's tree is gone
// at once, and the extraction ends with no result and asks nothing more. After a newer extraction
// took over, the service reads pages as before.
void ExtractionServiceTest::ownerStopsAPageParse_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addRow("the service is closed") << u"close"_s;
    QTest::addRow("the service is destroyed unclosed") << u"destroy"_s;
    QTest::addRow("a newer extraction takes over") << u"newer"_s;
}

void ExtractionServiceTest::ownerStopsAPageParse()
{
    QFETCH(QString, owner);
    const auto sites = startSites();
    QVERIFY(sites);
    // End tags under a thousand open elements, in runs the parser's work bound lets through: about a
    // second of its work per megabyte. Its helper holds at the gate beside this test until it is
    // ended, so the parse is still under way when its owner ends it however fast the machine.
    const QByteArray page = QByteArray("<html>")
                                .append(kHoldTheReader)
                                .append("<body>")
                                .append(QByteArray("<span>").repeated(1'300))
                                .append((QByteArray("</x>").repeated(32) + "y<i></i>").repeated(20'000));
    sites->serve({u"vimeo.com"_s, "/4"}, ScriptedResponse::ok(page, "text/html"));
    sites->serve({kPageHost, "/plain"},
                 ScriptedResponse::ok("<html><head><title>Plain</title></head><body>"
                                      "<video src='https://cdn.example.test/v.mp4'></video></body></html>",
                                      "text/html"));
    auto service = std::make_unique<Service>(kFfmpeg);
    service->setExtractor(u"vimeo"_s, [](QString) { return findNothing(); });
    bool finished = false;
    // Starts with a value no site gives, so the empty result checked below must have come from the
    // task and cannot be the variable's first state.
    Extraction result = ExtractionResult{{u"url"_s, u"unset"_s}};
    auto continuation = service->fetchVideoUrl(u"https://vimeo.com/4"_s).then([&](Extraction value) {
        result = std::move(value);
        finished = true;
    });
    // From here on the page has arrived and its helper is waiting at the gate, so each way of
    // stopping hits a parse that is under way.
    QTRY_COMPARE_WITH_TIMEOUT(heldHtmlReaders().size(), 1, 20000);
    const int helper = heldHtmlReaders().first();
    // The helper must be the only child process. This also gives the later check, that none are
    // left, a known starting point.
    QCOMPARE(childProcesses(), QList<int>{helper});
    const int requests = sites->requestCount();

    if (owner == u"close")
        service->dispose();
    else if (owner == u"destroy")
        service.reset();
    else
        service->stopExtractions();
    QTRY_VERIFY(finished);
    QCOMPARE(result, Extraction());
    // A process that has ended but has not been waited for still has its entry in /proc, so a
    // missing entry shows that the helper was also reaped.
    QVERIFY(!QFileInfo::exists(u"/proc/%1"_s.arg(helper)));
    QCOMPARE(childProcesses(), QList<int>());
    // Nothing was sent after the stop: no retry of the page and no request for media.
    QCOMPARE(sites->requestCount(), requests);
    if (owner != u"newer")
        return;

    // Runs on the same service object, which shows that stopping extractions, unlike closing,
    // leaves it able to take new ones.
    const Extraction next = awaitTask(service->fetchVideoUrl(u"https://video.example.test/plain"_s));
    QVERIFY(next);
    QCOMPARE(next->text(u"url"_s), u"https://cdn.example.test/v.mp4"_s);
    QCOMPARE(next->text(u"title"_s), u"Plain"_s);
}

void ExtractionServiceTest::aRequestAfterTheServiceWentTouchesNothing_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("firstEnd");
    QTest::addColumn<QString>("againEnd");
    QTest::newRow("an answer") << u"fetch"_s << u"failed"_s << u"cancelled"_s;
    QTest::newRow("text") << u"text"_s << u"failed"_s << u"cancelled"_s;
    QTest::newRow("JSON") << u"json"_s << u"failed"_s << u"cancelled"_s;
    QTest::newRow("a page") << u"page"_s << u"failed"_s << u"cancelled"_s;
    // The probe gives the same word both times, so in this row only the request count shows that
    // the second one was not sent.
    QTest::newRow("a HEAD probe") << u"head"_s << u"no answer"_s << u"no answer"_s;
}

void ExtractionServiceTest::aRequestAfterTheServiceWentTouchesNothing()
{
    QFETCH(QString, reader);
    QFETCH(QString, firstEnd);
    QFETCH(QString, againEnd);
    const auto sites = startSites();
    QVERIFY(sites);
    sites->serve({kPageHost, "/answer"}, SiteFake::status(503));
    // The new service is handed over to the coroutine, which deletes it between the two requests.
    const QStringList ends = awaitTask(failThenAskAgain(reader, u"https://"_s + kPageHost + u"/answer"_s, new Service(kFfmpeg)));
    QCOMPARE(ends, (QStringList{firstEnd, againEnd}));
    // The second request never went out: nothing of the destroyed service was used for it.
    QCOMPARE(sites->requestCount(), 1);
}

void ExtractionServiceTest::anAnswersReadEndsWithItsOwner_data()
{
    QTest::addColumn<bool>("destroyed"); // else a newer extraction takes over
    QTest::newRow("the service destroyed") << true;
    QTest::newRow("a newer extraction") << false;
}

// A site's JSON answer is read on a worker; its owner goes (or a newer extraction stops the ones
// under way) while the read is held there: the request ends at once, stopped, without waiting for
// the worker, and nothing it read is handed on.
void ExtractionServiceTest::anAnswersReadEndsWithItsOwner()
{
    QFETCH(bool, destroyed);
    const auto sites = startSites();
    QVERIFY(sites);
    sites->serve({kPageHost, "/api"}, ScriptedResponse::ok(R"({"video":{"url":"https://cdn.example.test/v.mp4"}})", "application/json"));
    // Must exist before the request starts, so that the read of its answer is caught on the worker
    // and stays there until release().
    HeldReads held;
    auto *service = new Service(kFfmpeg);
    std::optional<QString> ended;
    askOnce(u"json"_s, u"https://"_s + kPageHost + u"/api"_s, service).then([&ended](const QString &end) { ended = end; });
    // Waits until the worker has begun the read. Stopping before that would end a request on the
    // network and not a read.
    QTRY_COMPARE_WITH_TIMEOUT(held.started(), 1, 20000);
    QVERIFY(!ended);
    if (destroyed)
        delete service;
    else
        service->stopExtractions();
    // The read is still held at this point, so an end within these five seconds cannot have come
    // from the worker finishing.
    QTRY_VERIFY_WITH_TIMEOUT(ended.has_value(), 5000);
    QCOMPARE(*ended, u"cancelled"_s);
    QCOMPARE(held.started(), 1); // still held: the request did not wait for it
    held.release();
    // In the other row the service is already gone, so it is deleted here only when it was merely
    // stopped.
    if (!destroyed)
        delete service;
}

// Runs the tests on a core application: an event loop for the tasks and timers, but no display.
// The include below brings in the meta-object code, which a Q_OBJECT class defined in a .cpp file
// needs.
QTEST_GUILESS_MAIN(ExtractionServiceTest)
#include "extractionservicetest.moc"
