/*
 * Checks lyrics lookup from text to network: the table tests call the static parser, title cleaner
 * and query builder directly, while the others run whole searches over real sockets against a
 * scripted loopback server. Setup points the service's base address at that server once, for the
 * whole run. The server and the HTTP client are shared by the tests, so a network test first
 * clears the recorded requests and scripts its answer, then starts the lookup and counts what
 * arrived. The three timing tests put a fake clock in place before the lookup starts and move it
 * by hand.
 */
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/lyricslimits.h"
#include "platform/servicehosts.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"
#include "video/lrclyricsservice.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <algorithm>

using namespace corvane;
using namespace corvane::video;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

// Writes a cue as "startMs|endMs|text", so a whole list compares as strings and a mismatch can be
// read. Integer division drops what is below a millisecond: a start of 1340000 us becomes "1340".
QStringList flat(const CueList &cues)
{
    QStringList out;
    for (const SubCue &c : cues)
        out.append(QStringLiteral("%1|%2|%3").arg(c.startUs / 1000).arg(c.endUs / 1000).arg(c.text));
    return out;
}

} // namespace

// Synced lyrics: LRC parsing, title cleaning and the query, and the LRCLIB search against a
// loopback fake.
class LrcLyricsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parseLrc_data();
    void parseLrc();
    void query_data();
    void query();
    void fetch_data();
    void fetch();
    void stalledServerGivesNothing();
    void cancelledLookupGivesNothingAtOnce();
    void drippingServerGivesNothing();

private:
    // One test object serves the whole run, so requests recorded in one test are still here in the
    // next until clearRequests(). The client is declared second and is therefore destroyed before
    // the server.
    ScriptedHttpServer m_server;
    platform::HttpClient m_http;
};

namespace {

// Whether an answer's head has reached one of http's transfers.
bool headReached(const platform::HttpClient &http)
{
    // Qt parents a reply to the manager that made it, so the transfers can be found from outside
    // the lookup. The status attribute stays invalid until the response's header has come in,
    // which makes it a test for the head alone, whatever the state of the body.
    const QList<QNetworkReply *> replies = http.networkAccessManager()->findChildren<QNetworkReply *>();
    return std::any_of(replies.cbegin(), replies.cend(),
                       [](const QNetworkReply *reply) { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); });
}

} // namespace

// QTest runs this before the test functions. Listening comes first, since the address handed to
// ServiceHosts is asked of the running server.
void LrcLyricsTest::initTestCase()
{
    QVERIFY(m_server.listen());
    platform::ServiceHosts::instance().setBaseUrl(QString(LrcLyricsService::kService), m_server.url("/"));
}

// Expected cues read "start|end|text" in milliseconds. A cue lasts until the next one with text;
// the last has no successor and gets 5 s, as in 64123 to 69123.
void LrcLyricsTest::parseLrc_data()
{
    QTest::addColumn<QString>("lrc");
    QTest::addColumn<QStringList>("cues");
    QTest::addRow("fractions pad on the right: 34 is 340 ms, 5 is 500, 05 is 50")
        << QStringLiteral("[00:01.34]a\n[00:02.5]b\n[00:03.05]c\n[1:04.123]d")
        << QStringList{QStringLiteral("1340|2500|a"), QStringLiteral("2500|3050|b"), QStringLiteral("3050|64123|c"),
                       QStringLiteral("64123|69123|d")};
    // Cues come out in order of time and not of line: the second chorus tag, written before the
    // verse, lands after it and runs 20000 to 25000.
    QTest::addRow("two tags give two cues of the same text")
        << QStringLiteral("[00:10.00][00:20.00]chorus\n[00:15.00]verse")
        << QStringList{QStringLiteral("10000|15000|chorus"), QStringLiteral("15000|20000|verse"), QStringLiteral("20000|25000|chorus")};
    QTest::addRow("a timed blank line makes the earlier line last to the next sung one")
        << QStringLiteral("[00:01.00]one\r\n[00:02.00]\r\n[00:04.00]two\r\n")
        << QStringList{QStringLiteral("1000|4000|one"), QStringLiteral("4000|9000|two")};
    // The offset tag is read past and not applied: 3.00 s stays 3000. The blanks around "sung" are
    // trimmed.
    QTest::addRow("metadata and offsets are not lines")
        << QStringLiteral("[ar:Someone]\n[offset:+500]\nplain line\n[00:03.00] sung ")
        << QStringList{QStringLiteral("3000|8000|sung")};
    QTest::addRow("nothing timed") << QStringLiteral("just words") << QStringList{};
    // One text carries one tag more than allowed. The result is empty, not cut down to the bound.
    QTest::addRow("time tags past the bound give nothing")
        << QStringLiteral("[00:01.00]").repeated(platform::kMaxLyricsTimes + 1) + QStringLiteral("x") << QStringList{};
    // Two good lines come first, so the empty result shows that blank lines count towards the
    // bound and that cues already read are not kept.
    QTest::addRow("lines past the bound give nothing")
        << QStringLiteral("[00:01.00]x\n[00:02.00]y\n") + QStringLiteral("\n").repeated(platform::kMaxLyricsLines) << QStringList{};
    // The tag and "x " add 12 characters to kMaxLyricsChars, with a single line and a single tag,
    // so it is the length that is refused.
    QTest::addRow("text past the bound gives nothing")
        << QStringLiteral("[00:01.00]x ") + QString(platform::kMaxLyricsChars, u'y') << QStringList{};
}

void LrcLyricsTest::parseLrc()
{
    QFETCH(QString, lrc);
    QFETCH(QStringList, cues);
    QCOMPARE(flat(LrcLyricsService::parseLrc(lrc)), cues);
}

// The cleaned title keeps the order and the dash of the original; the query drops the dash and
// puts the part after it first.
void LrcLyricsTest::query_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("cleaned");
    QTest::addColumn<QString>("query");
    QTest::addRow("artist - track asks the track first") << QStringLiteral("Artist - Track") << QStringLiteral("Artist - Track")
                                                         << QStringLiteral("Track Artist");
    // Underscores and dots turn into blanks, and the extension, the bracketed parts and the "ft."
    // tail go. That leaves "The Band - Great Song", which splits at the dash into the query "Great
    // Song The Band".
    QTest::addRow("a music video's file name")
        << QStringLiteral("The_Band - Great.Song (Official Music Video) [4K] ft. Guest Star.mp4")
        << QStringLiteral("The Band - Great Song") << QStringLiteral("Great Song The Band");
    QTest::addRow("official video outside brackets, resolution, en dash")
        << QStringLiteral("Singer \u2013 Tune official video 1080p HD") << QStringLiteral("Singer \u2013 Tune")
        << QStringLiteral("Tune Singer");
    QTest::addRow("a hyphen without blanks does not split") << QStringLiteral("Jay-Z Anthem") << QStringLiteral("Jay-Z Anthem")
                                                            << QStringLiteral("Jay-Z Anthem");
    // "Shdow" holds "hd" and "Lyricsmith" holds "lyrics"; both must survive, so noise words count
    // only as whole words.
    QTest::addRow("words containing a noise word stay") << QStringLiteral("Shdow Lyricsmith") << QStringLiteral("Shdow Lyricsmith")
                                                        << QStringLiteral("Shdow Lyricsmith");
    QTest::addRow("nothing left") << QStringLiteral("  [1080p] (lyrics) ") << QString() << QString();
}

void LrcLyricsTest::query()
{
    QFETCH(QString, title);
    QFETCH(QString, cleaned);
    QFETCH(QString, query);
    QCOMPARE(LrcLyricsService::cleanTitle(title), cleaned);
    // queryFor gets the raw title, not the cleaned one, so it has to clean for itself.
    QCOMPARE(LrcLyricsService::queryFor(title), query);
}

// An empty cue list stands for "no value at all", which is how fetch() reads this column.
void LrcLyricsTest::fetch_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("cues");
    // The null and the blank entry are passed over, the third is taken, and the usable fourth is
    // not looked at. "two" is last and so ends 5 s after 3000.
    QTest::addRow("the first result with synced lyrics")
        << 200
        << QByteArray(R"([{"syncedLyrics":null,"plainLyrics":"x"},{"syncedLyrics":"  "},)"
                      R"({"syncedLyrics":"[00:01.34]one\n[00:03.00]two"},{"syncedLyrics":"[00:09.00]later"}])")
        << QStringList{QStringLiteral("1340|3000|one"), QStringLiteral("3000|8000|two")};
    QTest::addRow("a 404") << 404 << QByteArray(R"([{"syncedLyrics":"[00:01.00]x"}])") << QStringList{};
    QTest::addRow("an empty array") << 200 << QByteArray("[]") << QStringList{};
    QTest::addRow("not an array") << 200 << QByteArray(R"({"syncedLyrics":"[00:01.00]x"})") << QStringList{};
    // Unlike null, a number does not count as "no lyrics here": the usable second entry is not
    // reached.
    QTest::addRow("syncedLyrics of the wrong type ends the search")
        << 200 << QByteArray(R"([{"syncedLyrics":7},{"syncedLyrics":"[00:01.00]x"}])") << QStringList{};
    // Eight entries of assorted kinds stand before the good one, so entries without lyrics use up
    // the allowance too.
    QTest::addRow("only the first eight results are read")
        << 200
        << QByteArray(R"([1,2,3,{},{"syncedLyrics":null},"s",true,{"syncedLyrics":"no tags"},{"syncedLyrics":"[00:01.00]ninth"}])")
        << QStringList{};
    QTest::addRow("lyrics past their bounds are passed over for the next result")
        << 200
        << QByteArray(R"([{"syncedLyrics":")") + QByteArray("[00:01.00]").repeated(platform::kMaxLyricsTimes + 1)
               + QByteArray(R"(x"},{"syncedLyrics":"[00:02.00]next"}])")
        << QStringList{QStringLiteral("2000|7000|next")};
    // The byte 0xE9 opens a three-byte UTF-8 sequence, but a quote follows it, so the body is
    // malformed.
    QTest::addRow("not UTF-8") << 200 << QByteArray("[{\"syncedLyrics\":\"[00:01.00]caf\xe9\"}]") << QStringList{};
}

void LrcLyricsTest::fetch()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, cues);
    m_server.clearRequests();
    // Built as a good answer and then given the row's status, so that the 404 row still carries
    // usable lyrics and fails by its status alone.
    ScriptedResponse response = ScriptedResponse::ok(body, "application/json");
    response.status = status;
    m_server.serve("/api/search", response);
    const std::optional<CueList> found = testsupport::awaitTask(LrcLyricsService::fetchByTitle(m_http, QStringLiteral("Artist - Track")));
    // Finding nothing must be nullopt, not an engaged but empty list.
    QCOMPARE(found.has_value(), !cues.isEmpty());
    if (found)
        QCOMPARE(flat(*found), cues);
    // One lookup makes one request, whatever the answer; a failure is not retried.
    QCOMPARE(m_server.requests().size(), 1);
    const testsupport::RecordedRequest request = m_server.requests().first();
    QCOMPARE(request.path, QByteArray("/api/search?q=Track+Artist"));
    QCOMPARE(request.header("accept"), QByteArray("application/json"));
    QCOMPARE(request.header("user-agent"), QByteArray("Corvane/1.0 (lyrics-lookup)"));
}

void LrcLyricsTest::stalledServerGivesNothing()
{
    // Nothing is handed this clock, yet advancing it ends the lookup below: it takes effect by
    // existing, so it is made before the lookup.
    platform::FakeClock clock;
    m_server.clearRequests();
    ScriptedResponse stalled = ScriptedResponse::ok(R"([{"syncedLyrics":"[00:01.00]late"}])", "application/json");
    stalled.headerDelayMs = 60000;
    m_server.serve("/api/search", stalled);
    bool done = false;
    // Starts out engaged, so that an empty value at the end can only have come from the
    // continuation.
    std::optional<CueList> found = CueList{};
    auto task = LrcLyricsService::fetchByTitle(m_http, QStringLiteral("Song")).then([&](std::optional<CueList> cues) {
        found = std::move(cues);
        done = true;
    });
    // Sockets run on the real event loop and not on the fake clock, so the request is awaited
    // before time is moved.
    QTRY_COMPARE(m_server.requests().size(), 1);
    // The limit falls between 9999 ms and 10001 ms. Pending events are run before the check, so
    // that an early finish would show.
    clock.advance(9999);
    QCoreApplication::processEvents();
    QVERIFY(!done);
    clock.advance(2);
    QTRY_VERIFY(done);
    QVERIFY(!found);
    // A title that cleans to nothing asks nothing.
    QVERIFY(!testsupport::awaitTask(LrcLyricsService::fetchByTitle(m_http, QStringLiteral(" (Official Video) "))));
    QCOMPARE(m_server.requests().size(), 1);
}

// The asker's cancel (its track or screen gone) ends the lookup at once, its request with it,
// however long the server holds the answer; a lookup cancelled before it starts asks nothing.
void LrcLyricsTest::cancelledLookupGivesNothingAtOnce()
{
    platform::FakeClock clock;
    m_server.clearRequests();
    auto held = ScriptedResponse::ok(R"([{"syncedLyrics":"[00:01.00]late"}])", "application/json");
    // The server holds its answer until this gate opens, and the test does not open it.
    held.gate = std::make_shared<testsupport::ResponseGate>();
    m_server.enqueue("/api/search", held);
    platform::CancelToken cancel;
    bool done = false;
    std::optional<CueList> found = CueList{};
    auto task = LrcLyricsService::fetchByTitle(m_http, QStringLiteral("Song"), cancel).then([&](std::optional<CueList> cues) {
        found = std::move(cues);
        done = true;
    });
    QTRY_COMPARE(m_server.requests().size(), 1);
    // With the request received and its connection open, the cancel strikes a lookup that is truly
    // under way.
    QCOMPARE(m_server.openConnections(), 1);
    QVERIFY(!done);
    // The clock has not moved, so what ends the lookup is the token and not a time limit.
    cancel.cancel();
    QTRY_VERIFY(done);
    QVERIFY(!found);
    QTRY_COMPARE(m_server.openConnections(), 0);
    QVERIFY(!held.gate->isOpen());
    // The same token, already cancelled, is used again; the request count below stays at 1.
    QVERIFY(!testsupport::awaitTask(LrcLyricsService::fetchByTitle(m_http, QStringLiteral("Song"), cancel)));
    QCOMPARE(m_server.requests().size(), 1);
}

// An answer that keeps coming a little at a time, never idle long enough for the client's idle
// limit, ends at the whole answer's deadline with nothing.
void LrcLyricsTest::drippingServerGivesNothing()
{
    platform::FakeClock clock;
    m_server.clearRequests();
    auto dripping = ScriptedResponse::ok(R"([{"syncedLyrics":"[00:01.00]drip"}])", "application/json");
    dripping.gate = std::make_shared<testsupport::ResponseGate>();
    dripping.stallAfterBytes = 4;
    m_server.enqueue("/api/search", dripping);
    bool done = false;
    std::optional<CueList> found = CueList{};
    auto task = LrcLyricsService::fetchByTitle(m_http, QStringLiteral("Song")).then([&](std::optional<CueList> cues) {
        found = std::move(cues);
        done = true;
    });
    QTRY_COMPARE(m_server.requests().size(), 1);
    // The head has reached the client before its clock moves (on a loaded machine it may come
    // later than the request): the head's limit is behind then, the idle one is 30 s.
    QTRY_VERIFY(headReached(m_http));
    // Seven steps of 2000 ms bring the clock to 14000 ms, with events run in between so that any
    // limit passed on the way could take effect.
    for (int step = 0; step < 7; ++step) {
        clock.advance(2000);
        QCoreApplication::processEvents();
    }
    QVERIFY(!done);
    // Adds what is left to the deadline and 1 ms more: 14000 + (deadline - 14000) + 1.
    clock.advance(LrcLyricsService::kAnswerDeadlineMs - 14000 + 1);
    QTRY_VERIFY(done);
    QVERIFY(!found);
    QTRY_COMPARE(m_server.openConnections(), 0);
}

QTEST_GUILESS_MAIN(LrcLyricsTest)
#include "lrclyricstest.moc"
