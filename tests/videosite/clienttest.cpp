/*
 * Exercises the Sorvex client end to end against a VideoSiteFake, which answers scripted responses
 * and records the requests it receives. A test scripts the fake's answers first, then runs a
 * client coroutine through wait(), runInto() or a then() continuation, and compares both the
 * Outcome and the recorded requests. Timing tests put a FakeClock in place of real pauses, while
 * the others run in real time. The fake and the client are made anew for each test function or
 * data row. Expected warnings are announced before the call that logs them, since Qt Test fails a
 * test whose announced message does not arrive.
 */
#include "videositetesting.h"

#include "videosite/sorvex.h"

#include "platform/clock.h"
#include "platform/wholeanswer.h"
#include "support/heldhtmlreader.h"
#include "support/heldreads.h"
#include "support/testsupport.h"
#include "support/videositefake.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

using namespace Qt::Literals::StringLiterals;
using namespace corvane::videosite;
using namespace corvane::videosite::testing;
using corvane::testsupport::RecordedRequest;
using corvane::testsupport::ScriptedResponse;
using corvane::testsupport::VideoSiteFake;

namespace {
// The thread that said a search result's owner could not be read, and the handler before.
QThread *searchWarningThread = nullptr;
QtMessageHandler handlerBefore = nullptr;
// Passes each message on to the handler it replaced, so Qt Test still sees the warning and can
// match it against its ignoreMessage() expectation. Swallowing it here would make that expectation
// fail. The handler runs on the thread that logs, which is what makes currentThread() the answer
// sought.
void recordSearchWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(u"Could not parse channelId"_s))
        searchWarningThread = QThread::currentThread();
    handlerBefore(type, context, message);
}
} // namespace

namespace {
const QString kWeb = QString::fromLatin1(VideoSiteFake::kWebHost);
const QString kCdn = QString::fromLatin1(VideoSiteFake::kCdnHost);
// The video id shared by the tests. Several expected messages and warning patterns spell it out as
// text, so a change here has to be made there too.
const QString kId = QStringLiteral("dQw4w9WgXcQ");

// Runs task to its end, putting what it gave into outcome.
template <typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::optional<Outcome<T>> &outcome)
{
    // The coroutine keeps a reference to outcome, so the caller's variable must outlive the run.
    // Failures reach outcome as well, because capture() turns the task's exception into an
    // Outcome. An empty optional therefore means that the task is still running, and tests poll
    // for that.
    QCoro::Task<Outcome<T>> captured = capture(std::move(task));
    outcome = co_await captured;
}

QUrl web(const QString &path) { return QUrl(QStringLiteral("https://") + kWeb + path); }

// A body that is not a JSON object gives an empty object rather than an error, so a malformed
// request shows up as a failed comparison of the value looked for.
QJsonObject bodyOf(const RecordedRequest &request) { return QJsonDocument::fromJson(request.body).object(); }

// Tells player requests apart by the client they claim to be, since all profiles post to the same
// path. If any level of context/client/clientName is absent, the lookups fall through to an empty
// string.
QString clientOf(const RecordedRequest &request)
{
    return bodyOf(request).value(QStringLiteral("context")).toObject().value(QStringLiteral("client")).toObject().value(QStringLiteral("clientName")).toString();
}

// Keys of a JSON object text in document order (QJsonObject would sort them).
QStringList keysOf(const QByteArray &json, const QString &path = {})
{
    // The path is a slash-separated walk from the root: "context/client" steps into context and
    // then into client, and the keys listed are those of the object reached. An empty path has no
    // steps and lists the root's keys.
    Json value = Json::parse(json.toStdString());
    for (const QString &step : path.split(u'/', Qt::SkipEmptyParts))
        value = value[toStd(step)];
    QStringList keys;
    for (auto it = value.begin(); it != value.end(); ++it)
        keys << fromStd(it.key());
    return keys;
}

// The track text serves both as display name and as the start of the track id: "Deutsch" gives the
// id "Deutsch.4". Two calls with the same track text thus describe the same audio track, even at
// different addresses.
QByteArray audioFormat(const QString &url, const QByteArray &track, bool isDefault)
{
    return VideoSiteFake::format(140, "audio/mp4; codecs=\"mp4a.40.2\"", url,
                                 "\"contentLength\":\"500\",\"bitrate\":128000,\"audioTrack\":{\"displayName\":\"" + track + "\",\"id\":\"" + track
                                     + ".4\",\"audioIsDefault\":" + (isDefault ? "true" : "false") + "}");
}

// One format with a video and an audio codec in its type, which is what makes it a muxed stream.
// The itag is fixed at 18, so two profiles that both offer it offer the same stream to the merge.
QByteArray muxedFormat(const QString &url)
{
    return VideoSiteFake::format(18, "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", url,
                                 "\"contentLength\":\"1000\",\"bitrate\":500000,\"qualityLabel\":\"360p\",\"width\":640,\"height\":360");
}

// Four sidebar entries, of which the client is expected to list two: the ordinary video and the
// live one, whose data comes in a different renderer shape. The entry whose byline has two runs
// without a channel link and the promoted entry are there to be left out.
QByteArray relatedInitialData()
{
    return R"({"contents":{"twoColumnWatchNextResults":{"secondaryResults":{"secondaryResults":{"results":[
      {"compactVideoRenderer":{"videoId":"aaaaaaaaaaa","title":{"simpleText":"First"},
        "longBylineText":{"runs":[{"text":"Someone","navigationEndpoint":{"browseEndpoint":{"browseId":"UCbbbbbbbbbbbbbbbbbbbbbb"}}}]},
        "publishedTimeText":{"simpleText":"3 days ago"},"lengthText":{"simpleText":"4:13"},"viewCountText":{"simpleText":"1,234 views"}}},
      {"lockupViewModel":{"rendererContext":{"commandContext":{"onTap":{"innertubeCommand":{"watchEndpoint":{"videoId":"ccccccccccc"}}}}},
        "contentImage":{"thumbnailViewModel":{"overlays":[{"thumbnailOverlayBadgeViewModel":{"thumbnailBadges":[{"thumbnailBadgeViewModel":{"text":"LIVE"}}]}}]}},
        "metadata":{"lockupMetadataViewModel":{"title":{"content":"Live one"},
          "image":{"decoratedAvatarViewModel":{"rendererContext":{"commandContext":{"onTap":{"innertubeCommand":{"browseEndpoint":{"browseId":"UCdddddddddddddddddddddd"}}}}}}}}}}},
      {"compactVideoRenderer":{"videoId":"eeeeeeeeeee","title":{"simpleText":"Two runs"},"longBylineText":{"runs":[{"text":"a"},{"text":"b"}]}}},
      {"promotedSparklesWebRenderer":{}}
    ]}}}}})";
}
} // namespace

// The Qt Test fixture. The private slots run as tests, a slot named with _data supplies the rows
// for its namesake, and init() and cleanup() run around each row, so no test sees requests or a
// closed client left by another.
class ClientTest : public QObject {
    Q_OBJECT
private:
    // Declared before the client so that it is destroyed after it. The client may still hold
    // connections to the fake, and cleanup() keeps the same order.
    std::unique_ptr<VideoSiteFake> m_fake;
    std::unique_ptr<Sorvex> m_client;

    // Builds a player answer for kId from two comma-separated format lists, the muxed ones first
    // and the adaptive ones second. Either may be empty. The playability defaults to OK, and a
    // test replaces it to have the video refused.
    QByteArray streamsPlayer(const QByteArray &formats, const QByteArray &adaptive, const QByteArray &playability = "{\"status\":\"OK\"}")
    {
        return VideoSiteFake::playerResponse(kId, formats, adaptive, {}, playability);
    }

private slots:
    void init()
    {
        m_fake = std::make_unique<VideoSiteFake>();
        // If the fake does not start, QVERIFY leaves init() before a client exists. cleanup()
        // copes with that, since resetting an empty unique_ptr does nothing.
        QVERIFY(m_fake->start());
        m_client = std::make_unique<Sorvex>();
    }

    void cleanup()
    {
        // The limit is set through a free function and not on the client, so a shortened one would
        // outlast the test that set it. It is put back here and not in the test body because a
        // failed check returns from the body early, while cleanup() still runs.
        corvane::platform::setWholeAnswerMsForTests(0);
        m_client.reset();
        m_fake.reset();
    }

    // ---- retry ----

    void retryBudget_data()
    {
        QTest::addColumn<QStringList>("failures"); // one per attempt, the last repeating
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("finalClass");
        // The rows give the number of attempts each kind of failure is allowed: one when the video
        // is unavailable, two for a fatal status, three for a rate limit, five for a transient or
        // format failure. A defect in the call is not retried.
        QTest::addRow("unavailable once") << QStringList{u"unavailable"_s} << 1 << u"VideoUnavailableException"_s;
        QTest::addRow("fatal twice") << QStringList{u"404"_s} << 2 << u"FatalFailureException"_s;
        QTest::addRow("429 three times") << QStringList{u"429"_s} << 3 << u"RequestLimitExceededException"_s;
        QTest::addRow("transient five times") << QStringList{u"503"_s} << 5 << u"TransientFailureException"_s;
        // Shows that the budget is shared between kinds. The 429 uses one attempt, and the 404
        // that follows ends the retry at two attempts in all, not at two more of its own.
        QTest::addRow("429 then 404") << QStringList{u"429"_s, u"404"_s} << 2 << u"FatalFailureException"_s;
        QTest::addRow("format failures") << QStringList{u"format"_s} << 5 << u"RecoverableError"_s;
        QTest::addRow("defect once") << QStringList{u"defect"_s} << 1 << u"ArgumentError"_s;
    }

    void retryBudget()
    {
        QFETCH(QStringList, failures);
        QFETCH(int, attempts);
        QFETCH(QString, finalClass);
        corvane::platform::FakeClock clock;
        YoutubeHttpClient *http = m_client->httpClient.get();
        int ran = 0;
        QList<qint64> startedAt;
        // The coroutine reaches its captures through the closure object, not through copies in its
        // own frame, so op has to stay alive as a named local until the retry has ended.
        const std::function<QCoro::Task<int>()> op = [&]() -> QCoro::Task<int> {
            startedAt << clock.nowMs();
            // Takes the entry for this attempt, or the last one once the list is used up. With
            // {"429", "404"} the attempts see 429, 404, 404 and so on, so a single entry means the
            // same failure each time.
            const QString kind = failures.value(ran++, failures.last());
            corvane::platform::HttpRequest request;
            request.url = web(QStringLiteral("/x?key=secret"));
            corvane::platform::HttpResponse response;
            // Only the numeric kinds give a status. For a word such as "format" toInt() yields 0,
            // which does no harm because those branches do not use the response.
            response.status = kind.toInt();
            if (kind == QLatin1String("unavailable"))
                throw VideoUnavailableException::unavailable(kId);
            if (kind == QLatin1String("404"))
                throw FatalFailureException(request, response);
            if (kind == QLatin1String("429"))
                throw RequestLimitExceededException(request, response);
            if (kind == QLatin1String("503"))
                throw TransientFailureException(request, response);
            if (kind == QLatin1String("format"))
                throw FormatError(QStringLiteral("bad"));
            throw ArgumentError(QStringLiteral("idOrUrl"), QStringLiteral("Invalid YouTube video ID or URL"), QStringLiteral("x"));
            // Not reached, but needed: it makes the lambda a coroutine. Without it the body would
            // be a plain function, and its exceptions would escape from the call to op() instead
            // of being carried by the returned task.
            co_return 0;
        };
        // One warning is expected for each attempt, the last included, even though nothing is
        // retried after that one. An ArgumentError is passed on without any warning, hence the
        // exception for the defect row.
        for (int i = 0; finalClass != QLatin1String("ArgumentError") && i < attempts; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Retrying after exception")));
        auto task = capture(retry<int>(http, op));
        bool done = false;
        Outcome<int> outcome;
        auto continuation = task.then([&](Outcome<int> value) {
            outcome = std::move(value);
            done = true;
        });
        // Drives the retry without waiting: run what is ready, then jump the fake clock exactly to
        // the next timer. The bound of 100 rounds turns a retry that does not end into a failed
        // QVERIFY(done) instead of a hang.
        for (int spins = 0; !done && spins < 100; ++spins) {
            QCoreApplication::processEvents();
            if (!done && clock.pendingTimers() > 0)
                clock.advance(clock.msToNextTimer());
        }
        QVERIFY(done);
        QCOMPARE(ran, attempts);
        QCOMPARE(outcome.failureClass(), finalClass);
        // The clock moves only by whole jumps to the next timer, so the gaps are exact. Five
        // attempts start at 0, 500, 1000, 1500 and 2000 ms after the first. A row with a single
        // attempt has no gap to compare.
        for (int i = 1; i < startedAt.size(); ++i)
            QCOMPARE(startedAt[i] - startedAt[i - 1], qint64(500));
        // Messages carry the request without its query.
        QVERIFY(!outcome.failureText().contains(QStringLiteral("secret")));
    }

    // A host that cannot be reached is not polled: each network failure in a row, in this retry
    // or the next one on the same client, doubles the pause up to its cap, and an exchange that
    // completes brings it back to 500 ms.
    void unreachableHostBacksOff()
    {
        corvane::platform::FakeClock clock;
        YoutubeHttpClient *http = m_client->httpClient.get();
        int unreachableAttempts = 0; // attempts that fail before one goes through
        bool inFlight = false;       // the exchange that goes through runs on real sockets
        QList<qint64> startedAt;
        const std::function<QCoro::Task<int>()> op = [&]() -> QCoro::Task<int> {
            startedAt << clock.nowMs();
            // Counts down across attempts, and the count is set anew for each row. With 9 failures
            // a five-attempt retry uses up five and ends without success, so the exchange below is
            // not reached in that row.
            if (unreachableAttempts-- > 0) {
                // The failure is made by hand, so no name lookup takes place and the attempt fails
                // at once with the error class that a real lookup failure would have.
                corvane::platform::HttpError error;
                error.code = corvane::platform::HttpError::Code::HostNotFound;
                error.message = QStringLiteral("Host www.example.invalid not found");
                throw NetworkError(error);
            }
            inFlight = true;
            // What counts here is that an exchange completes, whatever its status: get() returns
            // the answer without checking it, and that is enough to end the run of failures.
            const corvane::platform::HttpResponse answered = co_await http->get(web(QStringLiteral("/anything")));
            inFlight = false;
            co_return answered.status;
        };
        // Each pause is passed at once; a request on its way is waited for.
        const auto tick = [&] {
            QCoreApplication::processEvents();
            // While the real exchange is on its way the fake clock stands still, so no simulated
            // time runs out on a request that needs real time. Between exchanges the clock jumps
            // straight to the end of the pause.
            if (!inFlight && clock.pendingTimers() > 0)
                clock.advance(clock.msToNextTimer());
        };
        // The rows run in order on one connection, and each depends on the state left by the one
        // before. A row of 9 failures has only four pauses because the budget of five attempts has
        // four gaps between them.
        const struct {
            int failures;
            QList<qint64> pauses;
            bool ownClient = false; // on an operation's client over the same connection
        } retries[] = {
            {9, {500, 1000, 2000, 4000}},
            // The next operation meets the same host, on a client of its own: the run of failures
            // goes on, up to the cap.
            {9, {8000, 16000, 32000, 32000}, true},
            // Two more failures, then the exchange completes on the third attempt ...
            {2, {32000, 32000}},
            // ... which ends the run: the next failure waits 500 ms again.
            {1, {500}},
        };
        for (const auto &expected : retries) {
            // Made in each round, also where the row uses the shared client. It is declared before
            // the task, so it outlives the retry that runs on it.
            const std::unique_ptr<YoutubeHttpClient> operation = http->forOperation(corvane::platform::CancelToken());
            unreachableAttempts = expected.failures;
            startedAt.clear();
            // A retry logs one warning per failed attempt and makes at most five attempts: 9
            // failures give five warnings, while 2 failures give two, followed by a third attempt
            // that succeeds silently.
            for (int i = 0; i < std::min(expected.failures, 5); ++i)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Retrying after exception")));
            bool done = false;
            auto task = capture(retry<int>(expected.ownClient ? operation.get() : http, op));
            auto continuation = task.then([&](Outcome<int>) { done = true; });
            // The comma expression makes each poll do a step of work before it looks at done. The
            // inner parentheses keep the macro from reading the comma as a separator between two
            // arguments.
            QTRY_VERIFY((tick(), done));
            // Measured from start to start on the fake clock. In the row with 2 failures there are
            // three starts and so two pauses, the second one leading to the attempt that goes
            // through.
            QList<qint64> pauses;
            for (int i = 1; i < startedAt.size(); ++i)
                pauses << startedAt[i] - startedAt[i - 1];
            QCOMPARE(pauses, expected.pauses);
        }
    }

    // Closing must cut a pause short. The fake clock is not advanced here, so the task can finish
    // only because close() woke it. The retry then makes its second attempt, which fails at once
    // on the closed client and is not retried.
    void closeDuringPause()
    {
        corvane::platform::FakeClock clock;
        YoutubeHttpClient *http = m_client->httpClient.get();
        int ran = 0;
        const std::function<QCoro::Task<int>()> op = [&]() -> QCoro::Task<int> {
            if (ran++ == 0)
                throw TransientFailureException(QStringLiteral("Video watch page is broken."));
            // The first attempt throws before it gets here. The second is stopped by the closed
            // client, so the co_return below is not reached.
            co_await http->get(web(QStringLiteral("/never")));
            co_return 1;
        };
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Retrying after exception")));
        auto task = capture(retry<int>(http, op));
        Outcome<int> outcome;
        bool done = false;
        auto continuation = task.then([&](Outcome<int> value) {
            outcome = std::move(value);
            done = true;
        });
        QCoreApplication::processEvents();
        QCOMPARE(clock.pendingTimers(), 1); // the pause
        m_client->close();
        // The second call checks that closing an already closed client does nothing further and
        // raises nothing.
        m_client->close();
        QTRY_VERIFY(done);
        QCOMPARE(ran, 2);
        QCOMPARE(outcome.failureClass(), QStringLiteral("HttpClientClosedException"));
        QCOMPARE(outcome.message(), QStringLiteral("The request could not be completed because the Sorvex's http-client was closed."));
        // The second attempt did call get(), yet nothing reached the fake: a closed client refuses
        // before it sends.
        QCOMPARE(m_fake->server().requests().size(), 0);
    }

    // A server that drips its answer a byte at a time, each well within the idle limit, has the
    // whole-answer time and no more: the read ends as a network failure (it lasted as long as the drip).
    void drippingAnswerEndsAtTheWholeAnswerLimit()
    {
        // This runs in real time, without a FakeClock, so the limit is shortened to 300 ms.
        // cleanup() undoes it.
        corvane::platform::setWholeAnswerMsForTests(300);
        auto drip = ScriptedResponse::ok(QByteArray(100000, 'x'), "text/plain");
        // One byte every 20 ms makes 100000 bytes last some 2000 seconds. Within 300 ms only about
        // 15 bytes can arrive, and no gap between two bytes is long enough to count as idle.
        drip.chunkBytes = 1;
        drip.chunkDelayMs = 20;
        m_fake->server().serve("/drip", drip);
        YoutubeHttpClient *http = m_client->httpClient.get();
        // The closure is given a name because the coroutine reads http through it. A temporary
        // lambda would be gone by the time the coroutine resumed.
        const auto read = [http]() -> QCoro::Task<int> {
            const corvane::platform::HttpResponse answered = co_await http->get(web(QStringLiteral("/drip")));
            co_return int(answered.body.size());
        };
        std::optional<Outcome<int>> outcome;
        QCoro::Task<> running = runInto(read(), outcome);
        // The generous bound allows for slow machines and still lies far below the 2000 seconds of
        // the drip, so passing means that the limit ended the read and not the end of the data.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 30000);
        QCOMPARE(outcome->failureClass(), QStringLiteral("NetworkError"));
        QVERIFY2(outcome->failureText().contains(QStringLiteral("whole answer")), qPrintable(outcome->failureText()));
        // Failing the request is not enough. The connection must be closed too, or the fake would
        // go on dripping into it.
        QTRY_COMPARE(m_fake->server().openConnections(), 0);
    }

    void closeCancelsRequestsInFlight()
    {
        auto slow = ScriptedResponse::ok("late", "text/plain");
        // The headers are held back for 20 seconds, ten times the 2 seconds allowed below for the
        // failure to arrive. Only the cancellation can bring the task to its end in time.
        slow.headerDelayMs = 20000;
        m_fake->serve(kWeb, "/slow", slow);
        auto task = capture(m_client->httpClient->getString(web(QStringLiteral("/slow"))));
        Outcome<QString> outcome;
        bool done = false;
        auto continuation = task.then([&](Outcome<QString> value) {
            outcome = std::move(value);
            done = true;
        });
        // Waits until the fake has the request, so that close() meets an exchange in flight and
        // not one that has yet to be sent.
        QTRY_COMPARE(m_fake->requestCount(kWeb, "/slow"), 1);
        m_client->close();
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
        QCOMPARE(outcome.failureClass(), QStringLiteral("HttpClientClosedException"));
        // Once closed, nothing more goes out.
        QCOMPARE(wait(m_client->httpClient->get(web(QStringLiteral("/slow")))).failureClass(), QStringLiteral("HttpClientClosedException"));
        QCOMPARE(m_fake->requestCount(kWeb, "/slow"), 1);
    }

    // ---- the HTTP client against the fake ----

    void statusCheck_data()
    {
        // An empty expected class means that the answer is accepted. The last two rows show that
        // the host decides as well as the status: the sorry page answers 200, and still counts as
        // a rate limit, whether asked for directly or reached through a redirect.
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::addRow("404") << kWeb << 404 << u"FatalFailureException"_s;
        QTest::addRow("429") << kWeb << 429 << u"RequestLimitExceededException"_s;
        QTest::addRow("503") << kWeb << 503 << u"TransientFailureException"_s;
        QTest::addRow("302 followed") << kWeb << 302 << u""_s;
        QTest::addRow("304") << kWeb << 304 << u""_s;
        QTest::addRow("sorry page, 200") << QString::fromLatin1(VideoSiteFake::kAbuseHost) << 200 << u"RequestLimitExceededException"_s;
        QTest::addRow("redirect to the sorry page") << kWeb << 303 << u"RequestLimitExceededException"_s;
    }

    void statusCheck()
    {
        QFETCH(QString, host);
        QFETCH(int, status);
        QFETCH(QString, expected);
        const QByteArray path = host == kWeb ? "/page" : "/sorry/index";
        ScriptedResponse response = ScriptedResponse::withStatus(status, "body");
        // The two redirect rows need a target, so they replace the plain status answer. 302 leads
        // to a page on the same host and succeeds, while 303 leads to the sorry page on the abuse
        // host and must fail.
        if (status == 302)
            response = ScriptedResponse::redirect("/ok");
        if (status == 303)
            response = ScriptedResponse::redirect("https://www.abuse.test/sorry/index?continue=x", 303);
        m_fake->serve(host, path, response);
        m_fake->serve(kWeb, "/ok", ScriptedResponse::ok("fine", "text/plain"));
        m_fake->serve(QString::fromLatin1(VideoSiteFake::kAbuseHost), "/sorry/index", ScriptedResponse::ok("sorry", "text/html"));
        const QUrl url(QStringLiteral("https://%1%2?token=hidden").arg(host, QString::fromLatin1(path)));
        const auto outcome = wait(m_client->httpClient->getString(url));
        QCOMPARE(outcome.failureClass(), expected);
        if (!expected.isEmpty()) {
            // The message names the address that was asked for, not the one a redirect ended at:
            // in the 303 row that is still /page on the web host. The query is cut off, so the
            // token does not get into messages or logs.
            QVERIFY(outcome.message().contains(QStringLiteral("Request: GET https://%1%2\n").arg(host, QString::fromLatin1(path))));
            QVERIFY(!outcome.message().contains(QStringLiteral("hidden")));
        }
        // Without validate the answer comes back whatever its status.
        const auto plain = wait(m_client->httpClient->get(url));
        QVERIFY(plain.value.has_value());
    }

    // A header given by the caller replaces the client's default of the same name, and the
    // defaults it does not name still go out.
    void defaultHeaders()
    {
        m_fake->serve(kWeb, "/h", ScriptedResponse::ok("x", "text/plain"));
        QVERIFY(wait(m_client->httpClient->get(web(QStringLiteral("/h")), {{"User-Agent", "mine/1.0"}})).value);
        const RecordedRequest seen = m_fake->requests(kWeb, "/h").value(0);
        QCOMPARE(seen.header("user-agent"), QByteArray("mine/1.0"));
        // Header names are compared without regard to case, because a replacement that missed a
        // difference in case would send two User-Agent lines, and reading the header by name could
        // hide that.
        int agents = 0;
        for (const auto &header : seen.headers)
            agents += header.first.compare("user-agent", Qt::CaseInsensitive) == 0;
        QCOMPARE(agents, 1);
        QCOMPARE(seen.header("cookie"), QByteArray("CONSENT=YES+cb"));
        QCOMPARE(seen.header("accept-language"), QByteArray("en-US,en;q=0.5"));
        QVERIFY(seen.header("accept").startsWith("text/html,application/xhtml+xml"));
    }

    // The length is asked for with HEAD, so no body is transferred. The value is an optional
    // inside the Outcome: a missing Content-Length header is a success that holds nullopt, not a
    // failure.
    void contentLength()
    {
        m_fake->serve(kCdn, "/len", ScriptedResponse::ok(QByteArray(1234, 'x')));
        auto missing = ScriptedResponse::ok(QByteArray(10, 'x'));
        missing.sendContentLength = false;
        m_fake->serve(kCdn, "/none", missing);
        m_fake->serve(kCdn, "/gone", ScriptedResponse::withStatus(404, "12345"));
        QCOMPARE(*wait(m_client->httpClient->getContentLength(QUrl(VideoSiteFake::cdnUrl("/len")))).value, std::optional<qint64>(1234));
        QCOMPARE(*wait(m_client->httpClient->getContentLength(QUrl(VideoSiteFake::cdnUrl("/none")))).value, std::nullopt);
        // The status is not checked here. The 404 answer has a five-byte body, and its length is
        // returned as if the file were there.
        QCOMPARE(*wait(m_client->httpClient->getContentLength(QUrl(VideoSiteFake::cdnUrl("/gone")))).value, std::optional<qint64>(5));
        QCOMPARE(m_fake->requests(kCdn, "/len").value(0).method, QByteArray("HEAD"));
    }

    void continuationBody()
    {
        m_fake->serve(kWeb, "/youtubei/v1/browse", ScriptedResponse::ok("{\"ok\":true}", "application/json"));
        // The quote inside the token shows that it is escaped as a JSON value and not pasted into
        // the text: the body must contain tok\"en.
        const auto outcome = wait(m_client->httpClient->sendContinuation(QStringLiteral("tok\"en"), {{"x-extra", "1"}}));
        QVERIFY(outcome.value);
        QCOMPARE(encodeJson(*outcome.value), QStringLiteral("{\"ok\":true}"));
        const RecordedRequest seen = m_fake->requests(kWeb, "/youtubei/v1/browse").value(0);
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.path, QByteArray("/youtubei/v1/browse?key=") + VideoSiteFake::kBrowseKey);
        // Compares the raw bytes, so the order of the keys is checked too, with the context before
        // the continuation. Parsing the body first would lose that.
        QCOMPARE(seen.body, QByteArray("{\"context\":{\"client\":{\"browserName\":\"Chrome\",\"browserVersion\":\"105.0.0.0\","
                                       "\"clientFormFactor\":\"UNKNOWN_FORM_FACTOR\",\"clientName\":\"WEB\",\"clientVersion\":\"2.20220921.00.00\"}},"
                                       "\"continuation\":\"tok\\\"en\"}"));
        QCOMPARE(seen.header("x-extra"), QByteArray("1"));
    }

    // An answer's read on a worker ends with its client: closed or destroyed while the read is held
    // on its worker, the request fails as closed at once, the worker still held.
    void anAnswersReadEndsWithItsClient_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::addRow("closed") << false;
        QTest::addRow("destroyed unclosed") << true;
    }

    void anAnswersReadEndsWithItsClient()
    {
        QFETCH(bool, destroyed);
        m_fake->serve(kWeb, "/youtubei/v1/browse", ScriptedResponse::ok("{\"ok\":true}", "application/json"));
        // Has to exist before the request is made, so that the worker's read of the answer is
        // already held when the answer comes in.
        corvane::testsupport::HeldReads held;
        std::optional<Outcome<Json>> outcome;
        QCoro::Task<> running = runInto(m_client->httpClient->sendContinuation(QStringLiteral("token")), outcome);
        QTRY_COMPARE(held.started(), 1);
        QVERIFY(!outcome);
        // Both ways of leaving are expected to look the same to the caller. In the second the
        // client is gone while its request is still pending, and the request must end without
        // touching it.
        if (destroyed)
            m_client.reset();
        else
            m_client->close();
        QTRY_VERIFY(outcome);
        QCOMPARE(outcome->failureClass(), u"HttpClientClosedException"_s);
        // The worker is still held: the request did not wait for it.
        QCOMPARE(held.started(), 1);
        // Released only after the checks, since a worker freed earlier could have let the request
        // end by itself.
        held.release();
    }

    // ---- stream manifests ----

    void manifestMergesProfiles()
    {
        m_fake->serveVideo(kId, "{}");
        // The two profiles overlap on purpose. Both offer itag 18 and an English itag 140 at
        // different addresses, while 137 and the German 140 are each offered by one profile.
        m_fake->servePlayer(QStringLiteral("IOS"), streamsPlayer(muxedFormat(VideoSiteFake::cdnUrl("/ios18")),
                                                                 audioFormat(VideoSiteFake::cdnUrl("/en1"), "English", true) + ","
                                                                     + VideoSiteFake::format(137, "video/mp4; codecs=\"avc1.640028\"", VideoSiteFake::cdnUrl("/v137"),
                                                                                             "\"qualityLabel\":\"720p60\"")));
        m_fake->servePlayer(QStringLiteral("ANDROID_VR"),
                            streamsPlayer(muxedFormat(VideoSiteFake::cdnUrl("/vr18")),
                                          audioFormat(VideoSiteFake::cdnUrl("/de"), "Deutsch", false) + "," + audioFormat(VideoSiteFake::cdnUrl("/en2"), "English", true)));
        for (const QByteArray path : {"/ios18", "/vr18", "/en1", "/en2", "/de"})
            m_fake->serveStream(path, 100);
        m_fake->serveStream("/v137", 2000);

        const auto outcome = wait(m_client->videos.streams.getManifest(QStringLiteral("https://vs.test/") + kId,
                                                                       QList<YoutubeApiClient>{YoutubeApiClient::ios(), YoutubeApiClient::androidVr()}));
        QVERIFY2(outcome.value, qPrintable(outcome.failureText()));
        const StreamManifest &manifest = *outcome.value;
        QStringList found;
        for (const StreamInfo &stream : manifest.streams())
            found << QStringLiteral("%1 %2").arg(stream.tag).arg(stream.url.path());
        // Streams merge in the order of the profiles, and the first one wins. /vr18 and /en2 are
        // dropped as repeats of 18 and of the English 140. /de stays although its itag is also
        // 140, because its audio track differs, so the itag alone does not identify a stream.
        QCOMPARE(found, (QStringList{u"18 /ios18"_s, u"140 /en1"_s, u"137 /v137"_s, u"140 /de"_s}));
        QCOMPARE(manifest.muxed().size(), 1);
        QCOMPARE(manifest.audioOnly().size(), 2);
        const StreamInfo video = manifest.videoOnly().value(0);
        // No bit rate in the format: 0, and the length from a HEAD request.
        QCOMPARE(video.bitrate.bitsPerSecond, 0);
        QCOMPARE(video.size.totalBytes, 2000);
        // The quality comes from the label, which the format gives as "720p60". It is reduced to
        // "720p", and the resolution expected is 1280x720, although no width or height was passed
        // in.
        QCOMPARE(video.videoQuality, VideoQuality::high720);
        QCOMPARE(video.qualityLabel, QStringLiteral("720p"));
        QCOMPARE(video.videoResolution, (VideoResolution{1280, 720}));
        // The frame rate is not read from the label: 24 is expected even though the label ends in
        // 60.
        QCOMPARE(video.framerate.framesPerSecond, 24);
        QCOMPARE(manifest.muxed().value(0).audioCodec, QStringLiteral("mp4a.40.2"));
        QCOMPARE(manifest.audioOnly().value(1).audioTrack->displayName, QStringLiteral("Deutsch"));

        // The ios request: key in the URL, visitor data last in its client, videoId after the profile.
        QList<RecordedRequest> players = m_fake->requests(kWeb, "/youtubei/v1/player");
        QCOMPARE(players.size(), 2);
        // The profiles are asked in the order of the list given to getManifest(), so the first
        // recorded player request is the one for IOS.
        const RecordedRequest ios = players[0];
        QCOMPARE(clientOf(ios), QStringLiteral("IOS"));
        QVERIFY(ios.path.contains(QByteArray("key=") + VideoSiteFake::kPlayerKey));
        QCOMPARE(keysOf(ios.body), (QStringList{u"context"_s, u"videoId"_s, u"playbackContext"_s}));
        QCOMPARE(keysOf(ios.body, QStringLiteral("context/client")).last(), QStringLiteral("visitorData"));
        QCOMPARE(bodyOf(ios).value(QStringLiteral("context")).toObject().value(QStringLiteral("client")).toObject().value(QStringLiteral("visitorData")).toString(),
                 QStringLiteral("VISITOR-DATA-1"));
        QCOMPARE(bodyOf(ios).value(QStringLiteral("playbackContext")).toObject().value(QStringLiteral("contentPlaybackContext")).toObject().value(QStringLiteral("signatureTimestamp")).toString(), QStringLiteral("20123"));
        QCOMPARE(ios.header("X-Youtube-Client-Name"), QByteArray("IOS"));
        // This value differs from the visitorData in the body, so a mix-up between the two would
        // be caught.
        QCOMPARE(ios.header("X-Goog-Visitor-Id"), QByteArray("CgtWaXNpdG9y"));
        QCOMPARE(ios.header("Cookie"), QByteArray("YSC=abc123; VISITOR_INFO1_LIVE=v1; PREF=hl=en; SOCS=CAI; GPS=1"));
        QVERIFY(ios.header("User-Agent").startsWith("com.google.ios.youtube/"));
        // androidVr names no user agent: the client's default goes out.
        QVERIFY(players[1].header("User-Agent").startsWith("Mozilla/5.0 (Windows NT 10.0"));
        QCOMPARE(m_fake->requestCount(kWeb, "/sw.js_data"), 1);
        // The watch page went out with its own headers.
        const RecordedRequest watch = m_fake->requests(kWeb, "/watch").value(0);
        QCOMPARE(watch.path, QByteArray("/watch?v=") + kId.toLatin1() + "&bpctr=9999999999&has_verified=1&hl=en");
        QCOMPARE(watch.header("Cookie"), QByteArray("PREF=hl=en&tz=UTC; SOCS=CAI; GPS=1"));

        // A second reading keeps the visitor data it fetched the first time.
        const auto again = wait(m_client->videos.streams.getManifest(QStringLiteral("https://vs.test/") + kId,
                                                                     QList<YoutubeApiClient>{YoutubeApiClient::ios()}));
        QVERIFY2(again.value, qPrintable(again.failureText()));
        const RecordedRequest secondIos = m_fake->requests(kWeb, "/youtubei/v1/player").last();
        QCOMPARE(clientOf(secondIos), QStringLiteral("IOS"));
        QCOMPARE(bodyOf(secondIos).value(QStringLiteral("context")).toObject().value(QStringLiteral("client")).toObject().value(QStringLiteral("visitorData")).toString(),
                 QStringLiteral("VISITOR-DATA-1"));
        QCOMPARE(m_fake->requestCount(kWeb, "/sw.js_data"), 1);
    }

    // Servers write playlists with LF or CR LF line ends; both read the same (the stream's address
    // is not the playlist's last line, which the text's own trim would mend).
    void manifestReadsDashAndHls_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addRow("LF") << QByteArray("\n");
        QTest::addRow("CR LF") << QByteArray("\r\n");
    }

    void manifestReadsDashAndHls()
    {
        QFETCH(QByteArray, lineEnd);
        // The player answer holds no formats of its own, only the two manifest addresses, so the
        // streams found below come from the manifests alone.
        m_fake->serveVideo(kId, VideoSiteFake::playerResponse(kId, {}, {},
                                                              "\"dashManifestUrl\":\"https://cdn.vsite.test/dash.mpd\","
                                                              "\"hlsManifestUrl\":\"https://cdn.vsite.test/master.m3u8\""));
        m_fake->serve(kCdn, "/dash.mpd", ScriptedResponse::ok(VideoSiteFake::dashManifest(), "application/dash+xml"));
        // The added "# packaged" line follows the last address, so a carriage return left over
        // there would stay in the address. In the LF row the replacement changes nothing.
        m_fake->serve(kCdn, "/master.m3u8", ScriptedResponse::ok(QByteArray(VideoSiteFake::hlsManifest() + "# packaged\n").replace("\n", lineEnd), "application/vnd.apple.mpegurl"));
        m_fake->serveStream("/dash/137/", 3000);
        m_fake->serveStream("/dash/140/", 700);
        const auto outcome = wait(m_client->videos.streams.getManifest(kId, QList<YoutubeApiClient>{YoutubeApiClient::web()}));
        QVERIFY2(outcome.value, qPrintable(outcome.failureText()));
        QStringList found;
        for (const StreamInfo &stream : outcome.value->streams())
            found << stream.toString();
        // Checks order as well as content: the DASH streams come before the HLS ones, and later
        // lines pick streams by that position.
        QCOMPARE(found, (QStringList{u"Video-only (137 | 1920x1080p30 | mp4)"_s, u"Audio-only (140 | mp4 | null)"_s,
                                     u"[HLS] Audio-only (233 | m3u8)"_s, u"[HLS] Video-only (270 | 1280x720p30 | m3u8)"_s}));
        const StreamInfo video = outcome.value->videoOnly().value(0);
        // The 3000 is the size the fake serves for /dash/137/.
        QCOMPARE(video.size.totalBytes, 3000);
        QCOMPARE(video.bitrate.bitsPerSecond, 0);
        QCOMPARE(video.videoCodec, QStringLiteral("mp4"));
        QCOMPARE(video.fragments.size(), 3);
        QCOMPARE(video.fragments.first().path, QStringLiteral("init.mp4"));
        QCOMPARE(outcome.value->audioOnly().value(0).qualityLabel, QStringLiteral("DASH"));
        const StreamInfo hlsVideo = outcome.value->streams().last();
        // The size expected for this stream, 5000, is the clen number in its address. No stream is
        // served on the fake for it.
        QCOMPARE(hlsVideo.url, QUrl(u"https://cdn.vsite.test/hls/itag/270/sgovp/clen%3D5000/index.m3u8"_s));
        // 233 is the tag of the audio-only HLS stream in the list above, so the video names the
        // audio stream that goes with it.
        QCOMPARE(hlsVideo.audioItag, std::optional<qint64>(233));
        QCOMPARE(hlsVideo.size.totalBytes, 5000);
        QCOMPARE(hlsVideo.bitrate.bitsPerSecond, 1500000);
        QCOMPARE(outcome.value->streams()[2].bitrate.bitsPerSecond, 80000);
        // Megabits are counted in steps of 1024: 1500000 / 1024 / 1024 is about 1.43. Steps of
        // 1000 would have shown 1.50.
        QVERIFY(outcome.value->toString().contains(QStringLiteral("~1.43 Mbit/s")));
    }

    // The user leaves (the service that owns the client closes it, or drops it unclosed) while a
    // hostile watch page is being parsed: the parse ends at once, its reader helper is gone with
    // what it held, and the read fails as closed, with no retry. The helper holds at the gate
    // beside this test until it is ended, so the parse is under way however fast the machine.
    void closingTheClientStopsThePageParse_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::addRow("closed") << false;
        QTest::addRow("destroyed unclosed") << true;
    }

    void closingTheClientStopsThePageParse()
    {
        QFETCH(bool, destroyed);
        // The leading marker makes the reader helper stop at the gate. Behind it come 5990 spans
        // left open and 1.6 million closing tags that match none of them, which makes the page
        // costly to parse.
        auto page = ScriptedResponse::ok(corvane::testsupport::kHoldTheReader + QByteArray("<span>").repeated(5990) + QByteArray("</x>").repeated(1'600'000),
                                         "text/html; charset=utf-8");
        page.headers.emplaceBack("Set-Cookie", "YSC=abc123; Path=/");
        m_fake->serve(kWeb, "/watch", page);
        std::optional<Outcome<StreamManifest>> outcome;
        // The task is kept in a local while outcome is polled, since the client it belongs to is
        // closed or destroyed before the task ends.
        QCoro::Task<> running = runInto(m_client->videos.streams.getManifest(kId, QList<YoutubeApiClient>{YoutubeApiClient::web()}), outcome);
        using corvane::testsupport::childProcesses;
        // Waits until a helper is held, so the client is closed in the middle of a parse and not
        // before it began or after it was over.
        QTRY_COMPARE_WITH_TIMEOUT(corvane::testsupport::heldHtmlReaders().size(), 1, 20000);
        const int helper = corvane::testsupport::heldHtmlReaders().first();
        // The held helper must be the only child process. Otherwise the later check for an empty
        // list could not show that this parse left nothing behind.
        QCOMPARE(childProcesses(), QList<int>{helper});
        // Taken before the client is closed and compared at the end: an equal count shows that the
        // page was not asked for again.
        const int requests = m_fake->requestCount(kWeb, "/watch");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Failed to get stream manifest"_s));
        if (destroyed)
            m_client.reset();
        else
            m_client->close();
        QTRY_VERIFY(outcome);
        QCOMPARE(outcome->failureClass(), u"HttpClientClosedException"_s);
        // The request ends at once; the parse's worker ends its helper as it sees the stop.
        QTRY_VERIFY(!QFileInfo::exists(u"/proc/%1"_s.arg(helper)));
        // The helper is also gone from this process's list of children, so none is left behind
        // waiting to be collected.
        QTRY_COMPARE(childProcesses(), QList<int>());
        QCOMPARE(m_fake->requestCount(kWeb, "/watch"), requests);
    }

    // A manifest sent compressed counts as what it inflates to: 9 MiB packed into some ten
    // kilobytes stops at the manifests' 8 MiB as too large, however little came over the wire.
    void compressedManifestStopsAtItsCap()
    {
        const QByteArray inflated = "<MPD>" + QByteArray(9 * 1024 * 1024, ' ') + "</MPD>";
        // qCompress() puts a four-byte length before the zlib data. Cutting it off leaves a plain
        // zlib stream, which is what the HTTP encoding "deflate" means.
        auto answer = ScriptedResponse::ok(qCompress(inflated, 9).mid(4), "application/dash+xml");
        answer.headers.emplaceBack("Content-Encoding", "deflate");
        // Makes sure that the packed body is far below the limit, so the failure can only come
        // from counting the inflated bytes.
        QVERIFY(answer.body.size() < 64 * 1024);
        m_fake->serve(kCdn, "/packed.mpd", answer);
        const auto outcome = wait(m_client->httpClient->getString(QUrl(QStringLiteral("https://") + kCdn + u"/packed.mpd"_s), {}, kMaxManifestBytes));
        // 8388608 is 8 * 1024 * 1024. The inflated text has 9437184 spaces plus the two tags,
        // about 1 MiB more than is allowed.
        QCOMPARE(outcome.failureText(), u"FormatException: Response body larger than 8388608 bytes"_s);
    }

    // An answer past the read's limit ends at once with the limit's error: one whose head states a
    // huge length is refused there (its body trickles: reading up to the limit would take hours),
    // one that runs on without end stops at the limit.
    void answerPastTheLimitEndsAtOnce_data()
    {
        QTest::addColumn<bool>("stated");
        QTest::newRow("a huge stated length") << true;
        QTest::newRow("an answer without end") << false;
    }
    void answerPastTheLimitEndsAtOnce()
    {
        QFETCH(bool, stated);
        auto answer = ScriptedResponse::ok(QByteArray(4096, ' '), "application/dash+xml");
        answer.sendContentLength = stated;
        // One tebibyte. The cast comes before the shift because a shift by 40 does not fit an int.
        answer.repeatBodyTo = qint64(1) << 40;
        if (stated) {
            // 64 bytes every 50 ms is 1280 bytes a second, so 8 MiB would take about 6550 seconds.
            // A quick failure therefore shows that the stated length was enough to refuse the
            // answer. The row without a length sends at full speed, as its limit has to be reached
            // by reading.
            answer.chunkBytes = 64;
            answer.chunkDelayMs = 50;
        }
        m_fake->serve(kCdn, "/past.mpd", answer);
        const auto outcome = wait(m_client->httpClient->getString(QUrl(QStringLiteral("https://") + kCdn + u"/past.mpd"_s), {}, kMaxManifestBytes));
        // (A trickle read up to the limit would end at the whole answer's deadline, as a timeout.)
        QCOMPARE(outcome.failureText(), u"FormatException: Response body larger than 8388608 bytes"_s);
    }

    // A profile whose first stream answers 403 is tried to the end of the retry budget and then
    // given up as a whole, and the manifest is made from the next profile.
    void forbiddenFirstStreamDropsTheProfile()
    {
        m_fake->serveVideo(kId, "{}");
        m_fake->servePlayer(QStringLiteral("IOS"), streamsPlayer(muxedFormat(VideoSiteFake::cdnUrl("/blocked")), {}));
        m_fake->servePlayer(QStringLiteral("ANDROID_VR"), streamsPlayer(muxedFormat(VideoSiteFake::cdnUrl("/fine")), {}));
        m_fake->serveStream("/blocked", 100, 403);
        m_fake->serveStream("/fine", 100);
        // Five retry warnings are expected for the five attempts, followed by one that gives up
        // the profile. Only the first pattern spells out the whole reason, with the 403 and the
        // itag of the stream that was tested.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Retrying after exception: SorvexException: Video dQw4w9WgXcQ returned 403 \\(stream: 18\\)")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Retrying after exception")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Retrying after exception")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Retrying after exception")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Retrying after exception")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Failed to get stream manifest for video dQw4w9WgXcQ with client: IOS")));
        const auto outcome = wait(m_client->videos.streams.getManifest(kId, QList<YoutubeApiClient>{YoutubeApiClient::ios(), YoutubeApiClient::androidVr()}));
        QVERIFY2(outcome.value, qPrintable(outcome.failureText()));
        QCOMPARE(outcome.value->streams().size(), 1);
        QCOMPARE(outcome.value->streams().first().url.path(), QStringLiteral("/fine"));
        // Both profiles post to the same path, so the attempts are counted by the client name in
        // the body. The total would include the one request for ANDROID_VR.
        int iosAttempts = 0;
        for (const RecordedRequest &request : m_fake->requests(kWeb, "/youtubei/v1/player"))
            iosAttempts += clientOf(request) == QLatin1String("IOS");
        // Each attempt asks for the player answer again and does not reuse the old stream
        // addresses, so the player and the blocked stream are both asked five times.
        QCOMPARE(iosAttempts, 5);
        QCOMPARE(m_fake->requestCount(kCdn, "/blocked"), 5);
    }

    // Without a profile list the client asks as ANDROID first and turns to TVHTML5 when that gives
    // no streams. An unplayable video gets a single attempt, so one retry warning is expected and
    // two player requests in all.
    void defaultFallsBackToTv()
    {
        m_fake->serveVideo(kId, "{}");
        m_fake->servePlayer(QStringLiteral("ANDROID"), streamsPlayer({}, {}, "{\"status\":\"UNPLAYABLE\",\"reason\":\"Not here\"}"));
        m_fake->servePlayer(QStringLiteral("TVHTML5"), streamsPlayer(muxedFormat(VideoSiteFake::cdnUrl("/tv18")), {}));
        m_fake->serveStream("/tv18", 100);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Retrying after exception: VideoUnplayableException")));
        // The failure text runs over several lines, so (?s) is needed to let the dot cross line
        // breaks up to the reason the site gave.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("(?s)with client: ANDROID . Reason: VideoUnplayableException: .*Reason: Not here")));
        const auto outcome = wait(m_client->videos.streams.getManifest(kId));
        QVERIFY2(outcome.value, qPrintable(outcome.failureText()));
        QCOMPARE(outcome.value->streams().first().url.path(), QStringLiteral("/tv18"));
        const QList<RecordedRequest> players = m_fake->requests(kWeb, "/youtubei/v1/player");
        QCOMPARE(players.size(), 2);
        QCOMPARE(clientOf(players[1]), QStringLiteral("TVHTML5"));
        QCOMPARE(players[1].header("Origin"), QByteArray("https://www.vsite.test"));
        QCOMPARE(keysOf(players[1].body), (QStringList{u"context"_s, u"contentCheckOk"_s, u"racyCheckOk"_s, u"videoId"_s, u"playbackContext"_s}));
    }

    // An empty list is not the same as no list: it does not select the defaults. With no profile
    // to ask, the call fails before anything is sent, which the request count shows.
    void emptyProfileListHasNoStreams()
    {
        const auto outcome = wait(m_client->videos.streams.getManifest(kId, QList<YoutubeApiClient>{}));
        QCOMPARE(outcome.failureClass(), QStringLiteral("VideoUnavailableException"));
        QCOMPARE(outcome.message(), QStringLiteral("Video \"dQw4w9WgXcQ\" has no available streams"));
        QCOMPARE(m_fake->server().requests().size(), 0);
        const auto invalid = wait(m_client->videos.streams.getManifest(QStringLiteral("not an id")));
        QCOMPARE(invalid.failureClass(), QStringLiteral("ArgumentError"));
    }

    // ---- videos ----

    void videoFromEveryLinkForm()
    {
        // The player answer has no streams, which is enough here because get() reads the details
        // of the video and not its formats.
        m_fake->serveVideo(kId, streamsPlayer({}, {}), relatedInitialData());
        QList<Video> videos;
        for (const QString &link : {QStringLiteral("https://www.vsite.test/watch?v=") + kId + QStringLiteral("&t=4"),
                                    QStringLiteral("https://vs.test/") + kId, kId}) {
            const auto outcome = wait(m_client->videos.get(link));
            QVERIFY2(outcome.value, qPrintable(outcome.failureText()));
            videos << *outcome.value;
        }
        // Each get() fetches a page of its own, so the pointers differ even when the videos say
        // the same. They are cleared before the comparison so that it rests on the details.
        QVERIFY(videos[0].watchPage && videos[0].watchPage != videos[1].watchPage);
        for (Video &video : videos)
            video.watchPage.reset();
        QCOMPARE(videos[0], videos[1]);
        QCOMPARE(videos[0], videos[2]);
        const Video &video = videos[0];
        QCOMPARE(video.title, QStringLiteral("A video"));
        QCOMPARE(video.channelId.value(), QStringLiteral("UCabcdefghijklmnopqrstuv"));
        QCOMPARE(video.duration->count(), 213);
        QCOMPARE(video.engagement, (Engagement{1234, 0, 0}));
        QCOMPARE(video.keywords, (QStringList{u"one"_s, u"two"_s}));
        // No upload date in the player response: the page's meta element gives it.
        QCOMPARE(video.uploadDate, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC));
        QCOMPARE(video.uploadDateRaw, std::nullopt);
        QVERIFY(video.musicData.isEmpty());
        QCOMPARE(video.url(), QStringLiteral("https://www.vsite.test/watch?v=") + kId);
    }

    void relatedVideosFromTheFetchedPage()
    {
        m_fake->serveVideo(kId, streamsPlayer({}, {}), relatedInitialData());
        const auto video = wait(m_client->videos.get(kId));
        QVERIFY(video.value);
        // Counts the requests to all hosts, so the comparison below shows that the related videos
        // come from the page the video already carries.
        const int before = int(m_fake->server().requests().size());
        const auto related = wait(m_client->videos.getRelatedVideos(*video.value));
        QVERIFY2(related.value && *related.value, qPrintable(related.failureText()));
        QCOMPARE(int(m_fake->server().requests().size()), before);
        const RelatedVideosList &list = **related.value;
        // Two of the four entries remain. "4:13" becomes 4 * 60 + 13 = 253 seconds, and "1,234
        // views" loses its comma. The live entry has neither, so its duration is empty and its
        // view count is 0.
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].id.value(), QStringLiteral("aaaaaaaaaaa"));
        QCOMPARE(list[0].duration->count(), 253);
        QCOMPARE(list[0].engagement.viewCount, 1234);
        QCOMPARE(list[1].isLive, true);
        QCOMPARE(list[1].duration, std::nullopt);
        QCOMPARE(list[1].engagement.viewCount, 0);
    }

    void watchPageFailures()
    {
        auto broken = ScriptedResponse::ok("<html><body>nothing</body></html>", "text/html");
        broken.headers.emplaceBack("Set-Cookie", "A=1;");
        auto gone = ScriptedResponse::ok(VideoSiteFake::watchPage("{}", "{}", false), "text/html");
        gone.headers.emplaceBack("Set-Cookie", "A=1;");
        // Queued answers are handed out one per request. The first attempt gets a page that cannot
        // be read and is retried as a transient failure. The second gets the page of a missing
        // video, which ends the retry although more transient attempts were left.
        m_fake->enqueue(kWeb, "/watch", broken);
        m_fake->enqueue(kWeb, "/watch", gone);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Retrying after exception: TransientFailureException: Video watch page is broken.")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Retrying after exception: VideoUnavailableException")));
        const auto outcome = wait(m_client->videos.get(kId));
        QCOMPARE(outcome.failureClass(), QStringLiteral("VideoUnavailableException"));
        QVERIFY(outcome.message().startsWith(QStringLiteral("Video 'dQw4w9WgXcQ' is unavailable\n")));
        QCOMPARE(m_fake->requestCount(kWeb, "/watch"), 2);
    }

    // ---- playlists ----

    void playlistThroughBrowseAndContinuations()
    {
        const QByteArray item = R"({"playlistVideoRenderer":{"videoId":"%ID%","title":{"runs":[{"text":"T %ID%"}]},
            "shortBylineText":{"runs":[{"text":"Owner","navigationEndpoint":{"browseEndpoint":{"browseId":"UCabcdefghijklmnopqrstuv"}}}]},
            "lengthText":{"simpleText":"1:00"},"videoInfo":{"runs":[{"text":"1,000 views"},{"text":" • "},{"text":"2 days ago"}]}}})";
        // Works on a copy, because replace() changes the array it is called on and the template is
        // used again. It fills in the id at both places, so the title carries the id as well.
        const auto itemOf = [&](const char *id) { return QByteArray(item).replace("%ID%", id); };
        // An entry with neither owner nor length. It is missing from the ids expected below, so
        // getVideos() passes over it without failing the list.
        const QByteArray ownerless = R"({"playlistVideoRenderer":{"videoId":"nnnnnnnnnnn","title":{"runs":[{"text":"No owner"}]}}})";
        const auto continuation = [](const char *token) {
            return QByteArray(R"({"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":")") + token + "\"}}}}";
        };
        // The page carries an error alert and no videos, only a browse id and the visitor data
        // "VD1". The client is expected to go on to the browse endpoint and to pass VD1 along as a
        // header.
        const QByteArray page = R"({"alerts":[{"alertRenderer":{"type":"ERROR"}}],
            "responseContext":{"serviceTrackingParams":[{"service":"CSI","params":[]},{"service":"GFEEDBACK","params":[{"key":"browse_id","value":"VLPLx"}]}],
              "webResponseContextExtensionData":{"ytConfigData":{"visitorData":"VD1"}}}})";
        m_fake->serve(kWeb, "/playlist", ScriptedResponse::ok(VideoSiteFake::scriptPage(page), "text/html"));
        const QByteArray browse = R"({"metadata":{"playlistMetadataRenderer":{"title":"My list","description":"About"}},
            "sidebar":{"playlistSidebarRenderer":{"items":[{"playlistSidebarPrimaryInfoRenderer":{"stats":[{"runs":[{"text":"3 videos"}]},{"simpleText":"42 views"}]}},
              {"playlistSidebarSecondaryInfoRenderer":{"videoOwner":{"videoOwnerRenderer":{"title":{"runs":[{"text":"Lister"}]}}}}}]}},
            "contents":{"twoColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":{"content":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[
              {"playlistVideoListRenderer":{"contents":[)"
                                  + itemOf("aaaaaaaaaaa") + "," + ownerless + "," + continuation("T1") + "]}}]}}]}}}}]}}}";
        const auto answer = [&](const QByteArray &items) {
            return ScriptedResponse::ok(R"({"onResponseReceivedActions":[{"appendContinuationItemsAction":{"continuationItems":[)" + items + "]}}]}", "application/json");
        };
        const QString browsePath = QStringLiteral("/youtubei/v1/browse");

        // The playlist's details.
        m_fake->enqueue(kWeb, browsePath.toLatin1(), ScriptedResponse::ok(browse, "application/json"));
        const auto playlist = wait(m_client->playlists.get(QStringLiteral("https://www.vsite.test/playlist?list=PLx")));
        QVERIFY2(playlist.value, qPrintable(playlist.failureText()));
        QCOMPARE(playlist.value->title, QStringLiteral("My list"));
        QCOMPARE(playlist.value->author, QStringLiteral("Lister"));
        QCOMPARE(playlist.value->videoCount, std::optional<qint64>(3));
        QCOMPARE(playlist.value->engagement.viewCount, 42);
        // The playlist has no picture of its own in this answer, so its thumbnails are those of
        // the first video.
        QCOMPARE(playlist.value->thumbnails.videoId(), QStringLiteral("aaaaaaaaaaa"));
        const RecordedRequest browsed = m_fake->requests(kWeb, browsePath.toLatin1()).value(0);
        QCOMPARE(keysOf(browsed.body), (QStringList{u"context"_s, u"browseId"_s}));
        QCOMPARE(browsed.header("x-goog-visitor-id"), QByteArray("VD1"));
        QCOMPARE(browsed.header("x-youtube-client-name"), QByteArray("1"));
        // Clears the record so that the positions and counts below refer to the next step alone.
        m_fake->server().clearRequests();

        // Every video, page by page, until the site repeats its token.
        m_fake->enqueue(kWeb, browsePath.toLatin1(), ScriptedResponse::ok(browse, "application/json"));
        // This page repeats the video aaaaaaaaaaa from the first one, which must not be delivered
        // twice.
        m_fake->enqueue(kWeb, browsePath.toLatin1(), answer(itemOf("bbbbbbbbbbb") + "," + itemOf("aaaaaaaaaaa") + "," + continuation("T2")));
        // The tokens run T1, T2, T2. This page was fetched with T2 and offers T2 again, so the
        // listing ends here and ccccccccccc is not delivered. Without such a stop the same page
        // would be fetched over and over.
        m_fake->enqueue(kWeb, browsePath.toLatin1(), answer(itemOf("ccccccccccc") + "," + continuation("T2")));
        // The limit of 100 is far above what the pages hold, so the generator has to end by
        // itself.
        const auto all = collect(m_client->playlists.getVideos(QStringLiteral("PLx")), 100);
        QVERIFY2(all.value, qPrintable(all.failureText()));
        QStringList ids;
        for (const Video &video : *all.value)
            ids << video.id.value();
        QCOMPARE(ids, (QStringList{u"aaaaaaaaaaa"_s, u"bbbbbbbbbbb"_s}));
        QCOMPARE(all.value->first().engagement.viewCount, 1000);
        // The leading space belongs to the value. The runs join to "1,000 views • 2 days ago", and
        // the text after the bullet starts with a space.
        QCOMPARE(all.value->first().uploadDateRaw, std::optional<QString>(QStringLiteral(" 2 days ago")));
        const QList<RecordedRequest> posts = m_fake->requests(kWeb, browsePath.toLatin1());
        QCOMPARE(posts.size(), 3);
        QCOMPARE(bodyOf(posts[1]).value(QStringLiteral("continuation")).toString(), QStringLiteral("T1"));
        QCOMPARE(bodyOf(posts[2]).value(QStringLiteral("continuation")).toString(), QStringLiteral("T2"));
        m_fake->server().clearRequests();

        // A consumer that stops after the first item causes no further page request.
        m_fake->enqueue(kWeb, browsePath.toLatin1(), ScriptedResponse::ok(browse, "application/json"));
        const auto first = collect(m_client->playlists.getVideos(QStringLiteral("PLx")), 1);
        QCOMPARE(first.value->size(), 1);
        // The answer already offered the token T1, so an eager read of the next page would show up
        // as a second request.
        QCOMPARE(m_fake->requestCount(kWeb, browsePath.toLatin1()), 1);

        const auto invalid = collect(m_client->playlists.getVideos(QStringLiteral("not a list")), 1);
        QCOMPARE(invalid.message(), QStringLiteral("Invalid url"));
    }

    // ---- search ----

    void searchQueryAndResults()
    {
        // Five entries: a video with an owner, a shelf, a channel, a playlist, and a video whose
        // owner link leads to no channel. The last one causes the warning whose thread is
        // recorded.
        const QByteArray results = R"({"contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[
          {"videoRenderer":{"videoId":"aaaaaaaaaaa","title":{"runs":[{"text":"Found"}]},"ownerText":{"runs":[{"text":"Maker","navigationEndpoint":{"browseEndpoint":{"browseId":"UCabcdefghijklmnopqrstuv"}}}]},
            "lengthText":{"simpleText":"12:34"},"viewCountText":{"simpleText":"no digits","runs":[{"text":"77"},{"text":" watching "}]},
            "publishedTimeText":{"simpleText":"1 year ago"},"thumbnail":{"thumbnails":[{"url":"i.test/a.jpg","width":320,"height":180}]}}},
          {"shelfRenderer":{}},
          {"channelRenderer":{"channelId":"UCbbbbbbbbbbbbbbbbbbbbbb","title":{"simpleText":"A channel"}}},
          {"playlistRenderer":{"playlistId":"PLabc","title":{"simpleText":"A list"}}},
          {"videoRenderer":{"videoId":"bbbbbbbbbbb","title":{"runs":[{"text":"Orphan"}]},"ownerText":{"runs":[{"text":"x","navigationEndpoint":{"urlEndpoint":{}}}]}}}
        ]}}]}}}}})";
        m_fake->serve(kWeb, "/results", ScriptedResponse::ok(VideoSiteFake::scriptPage(results), "text/html"));
        QTest::ignoreMessage(QtWarningMsg, "Could not parse channelId from search result");
        searchWarningThread = nullptr;
        // Placed on top of Qt Test's handler, which is kept for forwarding. It has to be in place
        // before the search starts, since the warning comes from a worker during the wait.
        handlerBefore = qInstallMessageHandler(recordSearchWarning);
        const auto outcome = wait(m_client->search.search(QStringLiteral("a b&c")));
        // Put back before any check, because a failed check returns at once and would leave the
        // recording handler in place for the tests that follow.
        qInstallMessageHandler(handlerBefore);
        QVERIFY2(outcome.value, qPrintable(outcome.failureText()));
        // The results were read on a worker, not on the thread that asked.
        QVERIFY(searchWarningThread);
        QVERIFY(searchWarningThread != QThread::currentThread());
        // The search text is encoded for a query: the space becomes a plus sign and the ampersand
        // becomes %26, as it would otherwise end the parameter.
        QCOMPARE(m_fake->requests(kWeb, "/results").value(0).path, QByteArray("/results?search_query=a+b%26c&sp=EgIQAQ%253D%253D"));
        // search() gives videos with a readable owner only, so the channel, the playlist and the
        // orphaned video are left out. The live state and the 77 viewers come from the text runs,
        // since the simple text has no digits, and "12:34" is 12 * 60 + 34 = 754 seconds.
        QCOMPARE(outcome.value->size(), 1);
        const Video &video = outcome.value->first();
        QCOMPARE(video.title, QStringLiteral("Found"));
        QCOMPARE(video.engagement.viewCount, 77);
        QVERIFY(video.isLive);
        QCOMPARE(video.duration->count(), 754);
        QCOMPARE(video.uploadDateRaw, std::optional<QString>(QStringLiteral("1 year ago")));
        QCOMPARE(video.thumbnails.videoId(), QStringLiteral("aaaaaaaaaaa"));

        SearchPage page(corvane::platform::HtmlDocument::parse(QString::fromUtf8(VideoSiteFake::scriptPage(results))));
        QTest::ignoreMessage(QtWarningMsg, "Could not parse channelId from search result");
        // Reads the page directly on this thread. The list is held by reference, so page must stay
        // alive while content is in use.
        const QList<SearchResult> &content = page.searchContent();
        // Here the channel, the playlist and the orphaned video are kept, so only the shelf is
        // missing. That puts the channel at index 1 and the playlist at index 2.
        QCOMPARE(content.size(), 4);
        // A count that the site did not give is -1 for a channel but 0 for a playlist, so callers
        // cannot test both in the same way.
        QCOMPARE(std::get<SearchChannel>(content[1]).videoCount, -1);
        QCOMPARE(std::get<SearchPlaylist>(content[2]).videoCount, 0);

        SearchPage empty(corvane::platform::HtmlDocument::parse(QString::fromUtf8(VideoSiteFake::scriptPage("{\"other\":1}"))));
        // A page whose data lacks the results gives an empty list and not a failure.
        QVERIFY(empty.searchContent().isEmpty());
    }

    // The watch page's scripts (configuration, player response, initial data) are read once, by
    // readScripts() on the page getter's worker; a later caller on the UI thread takes what it kept.
    void watchPageScriptsAreReadBeforeTheyAreAsked()
    {
        const auto page = WatchPage::parse(corvane::platform::HtmlDocument::parse(QString::fromUtf8(
                                               VideoSiteFake::watchPage("{\"videoDetails\":{\"title\":\"T\"}}", "{\"k\":1}"))),
                                           {});
        page->readScripts();
        // Taken after readScripts(), so the decoding done there is not counted. If any of the
        // three reads below decoded a script again, the counter would have moved by the last line.
        const int decoded = StringUtility::decodeCount();
        QCOMPARE(page->ytCfg().value("STS", 0), 20123);
        QVERIFY(page->playerResponse().root().contains("videoDetails"));
        QCOMPARE(encodeJson(page->initialDataJson()), u"{\"k\":1}"_s);
        QCOMPARE(StringUtility::decodeCount(), decoded);
    }

    // ---- captions ----

    void captions()
    {
        const QByteArray track = R"({"baseUrl":"https://www.vsite.test/api/timedtext?v=x&fmt=srv3&lang=en","languageCode":"en","name":{"runs":[{"text":"English"}]},"vssId":".en"})";
        // This track differs from the English one on purpose: its address has no fmt parameter, it
        // has no name, and its vssId starts with "A.", the one marked as automatic below.
        const QByteArray automatic = R"({"baseUrl":"https://www.vsite.test/api/timedtext?v=x&lang=de","languageCode":"de","vssId":"A.DE"})";
        // The English track is listed twice, to show that a repeat is dropped.
        m_fake->servePlayer(QStringLiteral("ANDROID"), R"({"captions":{"playerCaptionsTracklistRenderer":{"captionTracks":[)" + track + "," + track + "," + automatic + "]}}}");
        const auto manifest = wait(m_client->videos.closedCaptions.getManifest(kId));
        QVERIFY2(manifest.value, qPrintable(manifest.failureText()));
        const QList<ClosedCaptionTrackInfo> &tracks = manifest.value->tracks;
        // Two different tracks times five formats make ten entries. The repeated English track
        // would have made fifteen.
        QCOMPARE(tracks.size(), 10);
        QStringList queries;
        for (qsizetype i = 0; i < 5; ++i)
            queries << tracks[i].url.query();
        // The fmt value is replaced where it stands, so the order of the parameters is kept. The
        // German address has none, so there it is added at the end.
        QCOMPARE(queries, (QStringList{u"v=x&fmt=srv1&lang=en"_s, u"v=x&fmt=srv2&lang=en"_s, u"v=x&fmt=srv3&lang=en"_s, u"v=x&fmt=ttml&lang=en"_s, u"v=x&fmt=vtt&lang=en"_s}));
        QVERIFY(!tracks[0].isAutoGenerated);
        QVERIFY(tracks[5].isAutoGenerated);
        QCOMPARE(tracks[9].url.query(), QStringLiteral("v=x&lang=de&fmt=vtt"));
        // The language is matched by code or by name, without regard to case, and each match
        // brings all five formats.
        QCOMPARE(manifest.value->getByLanguage(QStringLiteral("EN")).size(), 5);
        QCOMPARE(manifest.value->getByLanguage(QStringLiteral("english")).size(), 5);
        // The German tracks do carry the code "de" but are marked as automatic, and this call does
        // not return them.
        QCOMPARE(manifest.value->getByLanguage(QStringLiteral("de")).size(), 0);
        const RecordedRequest asked = m_fake->requests(kWeb, "/youtubei/v1/player").value(0);
        // Unlike the IOS request for streams, this one carries no key in its address, and its body
        // has no playbackContext.
        QCOMPARE(asked.path, QByteArray("/youtubei/v1/player?prettyPrint=false"));
        QCOMPARE(keysOf(asked.body), (QStringList{u"context"_s, u"videoId"_s}));

        m_fake->serve(kWeb, "/api/timedtext",
                      ScriptedResponse::ok("<timedtext><body><p t=\"1000\" d=\"2500\">Hello <s t=\"0\">wo</s><s t=\"300\">rld</s></p>"
                                           "<p t=\"4000\"> \n </p><p>bare</p></body></timedtext>",
                                           "text/xml"));
        // Track 4 is the vtt variant, yet the request goes out with srv3. get() reads the timed
        // text as XML, whichever format the chosen track names.
        const auto downloaded = wait(m_client->videos.closedCaptions.get(tracks[4]));
        QVERIFY2(downloaded.value, qPrintable(downloaded.failureText()));
        QCOMPARE(m_fake->requests(kWeb, "/api/timedtext").value(0).path, QByteArray("/api/timedtext?v=x&fmt=srv3&lang=en"));
        const QList<ClosedCaption> &captions = downloaded.value->captions;
        // Three paragraphs give two captions, because the one with nothing but white space is
        // dropped. The paragraph without attributes stays, with an offset and a duration of zero.
        QCOMPARE(captions.size(), 2);
        QCOMPARE(captions[0].text, QStringLiteral("Hello world"));
        // The site gives milliseconds and the caption counts microseconds: 1000 becomes 1000000.
        // The offset of a part, 300 ms here, counts from the start of its caption and not from the
        // start of the video.
        QCOMPARE(captions[0].offset.count(), 1000000);
        QCOMPARE(captions[0].duration.count(), 2500000);
        QCOMPARE(captions[0].parts.size(), 2);
        QCOMPARE(captions[0].parts[1].text, QStringLiteral("rld"));
        QCOMPARE(captions[0].parts[1].offset.count(), 300000);
        QCOMPARE(captions[0].toString(), QStringLiteral("Text(0:00:01.000000): Hello world"));
        QCOMPARE(captions[1].offset.count(), 0);
        QCOMPARE(captions[1].duration.count(), 0);

        // The answer for the same client is now a server error. It must surface as a message with
        // the video and the status, and since no warning is announced here, none is expected.
        m_fake->servePlayer(QStringLiteral("ANDROID"), "{}", 500);
        const auto failed = wait(m_client->videos.closedCaptions.getManifest(kId));
        QCOMPARE(failed.message(), QStringLiteral("Failed to get caption tracks for video dQw4w9WgXcQ: HTTP 500"));
    }

private:
    // Takes the generator by value, so it lives in this coroutine's frame as long as the iterator
    // that refers to it. A generator that ends early gives a shorter list, and its failure passes
    // out through the task.
    static QCoro::Task<QList<Video>> take(QCoro::AsyncGenerator<Video> generator, int limit)
    {
        QList<Video> videos;
        // begin() already runs the generator up to its first item, so the first page is fetched
        // even with a limit of 0. The size check in the loop then keeps the list empty.
        auto it = co_await generator.begin();
        while (it != generator.end() && videos.size() < limit) {
            videos << *it;
            // Leaves before the iterator is advanced. Advancing would resume the generator to look
            // for another item, which could send a page request for a video that nobody takes. The
            // check for one request after a single playlist item rests on this.
            if (videos.size() >= limit)
                break;
            co_await ++it;
        }
        co_return videos;
    }

    // Blocks until the list is complete and returns a failure as part of the Outcome, so tests can
    // treat a generator like a single call.
    static Outcome<QList<Video>> collect(QCoro::AsyncGenerator<Video> generator, int limit)
    {
        return wait(take(std::move(generator), limit));
    }
};

// Supplies a main() with a QCoreApplication, whose event loop the coroutines and sockets need, and
// without a display. The moc output is included below because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(ClientTest)
#include "clienttest.moc"
