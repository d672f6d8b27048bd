/*
 * Checks how the question and summary service turns answers of web services into text, with a
 * loopback HTTP server in their place. init() points the process-wide service hosts at path
 * prefixes of that server and installs a default handler; a case may replace the handler, and
 * reads the recorded requests back. A question is put to the instant-answer service and the
 * encyclopedia and ends in a fixed reply when neither knows; a summary comes from the reader
 * service, is cut to a gist and, for the Spanish interface, translated line by line. Held reads
 * and a fake clock bring out the threading and the time limits.
 */
#include "assistant/osselbrainservice.h"
#include "i18n/settingsstrings.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/servicehosts.h"
#include "support/awaittask.h"
#include "support/heldreads.h"
#include "support/scriptedhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

using namespace corvane;
using namespace corvane::assistant;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

namespace {

const OsselContext english{i18n::AppLocale(u"en"_s)};
const OsselContext spanish{i18n::AppLocale(u"es"_s)};

QByteArray json(const QJsonValue &value)
{
    // Arrays and objects need different QJsonDocument constructors; a value that is neither comes
    // out as an empty object.
    return value.isArray() ? QJsonDocument(value.toArray()).toJson() : QJsonDocument(value.toObject()).toJson();
}

// A reader page: its head lines, a sign-in line, then three sentences long enough to keep and one
// too short.
const QByteArray kReaderPage = R"(Title: Example
URL Source: https://example.org/a
Markdown Content:
# The heading
Sign in to read the whole article and more of our reporting today.
The [first sentence](https://example.org/x) is long enough to be kept in the gist. It costs $100 to visit this wonderful place in summer. Short one here. The third sentence also has more than forty characters in it!
)";

} // namespace

class OsselBrainServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_server.listen()); }
    void init();
    void unansweredQuestionIsEchoedShort();
    void encyclopediaTitleInAsterisks();
    void readerPageGist();
    void endlessReaderPageIsNoPage();
    void answersAreReadOffTheCallersThread();
    void translationPerLine_data();
    void translationPerLine();
    void botWall_data();
    void botWall();

private:
    ScriptedHttpServer m_server;
    QList<RecordedRequest> m_seen;
    // Declared before m_brain, which is built from it: members are built in this order and
    // destroyed in reverse.
    platform::HttpClient m_http;
    OsselBrainService m_brain{m_http};
};

void OsselBrainServiceTest::init()
{
    // The hosts are shared by the process and the server by the cases, so both are set up again
    // before each case; one that installs its own handler leaves nothing behind for the next.
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setBaseUrl(OsselBrainService::kInstantAnswerService, m_server.url("/ddg"));
    hosts.setBaseUrl(OsselBrainService::encyclopediaService(u"en"_s), m_server.url("/wiki"));
    hosts.setBaseUrl(OsselBrainService::encyclopediaService(u"es"_s), m_server.url("/wiki"));
    hosts.setBaseUrl(OsselBrainService::kReaderService, m_server.url("/reader"));
    hosts.setBaseUrl(OsselBrainService::kTranslationService, m_server.url("/mm"));
    m_server.clearRequests();
    m_server.setHandler([](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        // An empty object holds no abstract, so the instant answer has nothing to give and the
        // encyclopedia has to serve.
        if (r.path.startsWith("/ddg"))
            return ScriptedResponse::ok("{}", "application/json");
        // A search answer is the query followed by an array of titles; an empty array means that
        // nothing was found.
        if (r.path.startsWith("/wiki/w/api.php")) {
            if (r.path.contains("search=zorblax"))
                return ScriptedResponse::ok(json(QJsonArray{u"zorblax"_s, QJsonArray{u"Zorblax"_s}}), "application/json");
            return ScriptedResponse::ok(json(QJsonArray{u"x"_s, QJsonArray{}}), "application/json");
        }
        // Matches the lower-case title alone; other titles fall through to the 404 at the end.
        if (r.path == "/wiki/api/rest_v1/page/summary/zorblax")
            return ScriptedResponse::ok(json(QJsonObject{{u"title"_s, u"Zorblax"_s}, {u"extract"_s, u"A made-up thing."_s}}),
                                        "application/json");
        if (r.path.startsWith("/reader/"))
            return ScriptedResponse::ok(kReaderPage, "text/plain");
        if (r.path.startsWith("/mm/get")) {
            // The recorded path still holds the query percent-encoded; full decoding gives back
            // the text that was sent.
            const QString q = QUrlQuery(QUrl(QString::fromLatin1(r.path)).query()).queryItemValue(u"q"_s, QUrl::FullyDecoded);
            return ScriptedResponse::ok(json(QJsonObject{{u"responseStatus"_s, 200},
                                                         {u"responseData"_s, QJsonObject{{u"translatedText"_s, u"ES &amp; "_s + q}}}}),
                                        "application/json");
        }
        return ScriptedResponse::withStatus(404);
    });
}

void OsselBrainServiceTest::unansweredQuestionIsEchoedShort()
{
    // 18 times 4 characters plus 3 make 75, which is 15 more than the reply quotes.
    const QString question = QString(u"why "_s).repeated(18) + u"end"_s; // 75 characters
    QCOMPARE(question.size(), 75);
    auto &brain = m_brain;
    const QString answer = awaitTask(brain.answer(question, english));
    const QString expected = i18n::SettingsStrings::getForLocale(english.locale, u"ossel_no_quick_answer"_s)
                                 .replace(u"{q}"_s, question.left(60) + u"…"_s);
    QCOMPARE(answer, expected);
    // A caller tells the fixed reply from a real answer through this check, so it has to know the
    // text with the shortened question in it.
    QVERIFY(brain.isNoQuickAnswer(answer, english));
    QVERIFY(!brain.isNoQuickAnswer(u"Cats are small."_s, english));
    // Both instant-answer requests carry the product's User-Agent, the first without disambiguation.
    const auto ddg = m_server.requests("/ddg/");
    QCOMPARE(ddg.size(), 2);
    QVERIFY(ddg[0].path.contains("skip_disambig=1"));
    QVERIFY(!ddg[1].path.contains("skip_disambig"));
    QVERIFY(ddg[0].header("User-Agent").startsWith("Corvane/1.0 ("));
}

void OsselBrainServiceTest::encyclopediaTitleInAsterisks()
{
    const QString answer = awaitTask(m_brain.answer(u"What is zorblax?"_s, english));
    QCOMPARE(answer, u"**Zorblax** — A made-up thing."_s);
    // The whole question is tried as a title once and gets a 404; the answer above comes from the
    // page for "zorblax" alone.
    QCOMPARE(m_server.requests("/wiki/api/rest_v1/page/summary/what%20is%20zorblax").size(), 1);
}

// The gist is picked on a worker: held there, the caller's thread goes on and no summary has come.
void OsselBrainServiceTest::readerPageGist()
{
    // From here on the worker's reads stop until release(), so the state while the gist is being
    // picked can be looked at.
    HeldReads held;
    std::optional<QString> picked;
    auto task = m_brain.summariseUrl(u"https://example.org/a"_s, english).then([&](QString s) { picked = s; });
    QTRY_COMPARE(held.started(), 1);
    bool ticked = false;
    // Fires only if this thread's event loop still turns, which a pick made on this thread would
    // prevent.
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(!picked);
    QVERIFY(held.thread() != QThread::currentThread());
    held.release();
    QTRY_VERIFY(picked);
    const QString summary = *picked;
    const QString header = i18n::SettingsStrings::getForLocale(english.locale, u"ossel_gist_header"_s);
    // The heading, the sign-in line and the 15-character sentence are gone, and of the link just
    // its words are left.
    QCOMPARE(summary, header + u"\n\n"_s
                          + u"• The first sentence is long enough to be kept in the gist.\n"
                            "• It costs to visit this wonderful place in summer.\n"
                            "• The third sentence also has more than forty characters in it!"_s);
    const auto reader = m_server.requests("/reader/https://example.org/a");
    QCOMPARE(reader.size(), 1);
    QCOMPARE(reader[0].header("X-Return-Format"), QByteArray("markdown"));
    // The page and the interface are both English here, so no line goes to the translator.
    QVERIFY(m_server.requests("/mm/get").isEmpty());
}

void OsselBrainServiceTest::translationPerLine_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("calls");
    QTest::addRow("english interface") << u"en"_s << 0;
    // The header and the three bullets are sent one by one and the empty line is not: 1 + 3 = 4
    // calls.
    QTest::addRow("spanish interface") << u"es"_s << 4;
}

void OsselBrainServiceTest::translationPerLine()
{
    QFETCH(QString, language);
    QFETCH(int, calls);
    // The short page: a header, an empty line and three bullets.
    m_server.setHandler([](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        if (r.path.startsWith("/reader/"))
            return ScriptedResponse::ok("One sentence that is long enough to be in the summary. Another sentence that is long "
                                        "enough to be in it too. And a third sentence that is long enough for the gist.");
        // The status comes as a string here and the text with HTML entities; the summary has to
        // show plain quotation marks in their place.
        if (r.path.startsWith("/mm/get"))
            return ScriptedResponse::ok(R"({"responseStatus":"200","responseData":{"translatedText":"traducido &quot;x&quot;"}})");
        return ScriptedResponse::withStatus(404);
    });
    const OsselContext context{i18n::AppLocale(language)};
    const QString summary = awaitTask(m_brain.summariseUrl(u"https://example.org/b"_s, context));
    QCOMPARE(m_server.requestCount("/mm/get"), calls);
    if (calls) {
        // The empty line after the header and the bullet signs are still there, so neither went
        // through the translator, whose reply has no bullet.
        QCOMPARE(summary, u"traducido \"x\"\n\n• traducido \"x\"\n• traducido \"x\"\n• traducido \"x\""_s);
        // %7C is the encoded bar between source and target language; the source is left to the
        // service to detect.
        QVERIFY(m_server.requests("/mm/get").first().path.contains("langpair=autodetect%7Ces"));
    }
}

void OsselBrainServiceTest::botWall_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wall");
    // On a long page it takes two different phrases; a single one, as in the next row, may be a
    // mere mention.
    QTest::addRow("two phrases, long page") << (u"Just a moment... reCAPTCHA "_s + QString(3000, u'x')) << true;
    QTest::addRow("one mention in a long page") << (u"we use captcha here "_s + QString(2000, u'x')) << false;
    // The text has 24 characters, and on a page this short one phrase is enough.
    QTest::addRow("short page with captcha") << u"Please solve the CAPTCHA"_s << true;
    QTest::addRow("article") << u"An article about birds."_s << false;
}

void OsselBrainServiceTest::botWall()
{
    QFETCH(QString, text);
    QFETCH(bool, wall);
    QCOMPARE(OsselBrainService::looksLikeBotBlock(text), wall);
}

// A reader page without end is read no further than the answers' cap: the summary says the page
// could not be read, at once, instead of filling memory until the request's time is up.
void OsselBrainServiceTest::endlessReaderPageIsNoPage()
{
    // The request limits run on this clock, which is not advanced here, so the size cap is what
    // has to end the request.
    platform::FakeClock clock;
    m_server.setHandler([](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        if (!r.path.startsWith("/reader/"))
            return ScriptedResponse::withStatus(404);
        auto endless = ScriptedResponse::ok(QByteArray(256 * 1024, 'w'), "text/plain");
        // The 256 KiB block is repeated up to 2^40 bytes and sent without a length, so the client
        // cannot turn it down from the headers and has to stop while reading.
        endless.repeatBodyTo = qint64(1) << 40;
        endless.sendContentLength = false;
        return endless;
    });
    const QString summary = awaitTask(m_brain.summariseUrl(u"https://example.org/a"_s, english));
    QCOMPARE(summary, i18n::SettingsStrings::getForLocale(english.locale, u"ossel_couldnt_read"_s));
}

// The services' JSON answers are read on a worker: held there, the caller's thread goes on with its
// events and the answer has not come; let go, it is what it was. Held until each request's limit runs
// out, every read gives nothing and the question ends unanswered without one of them being let go.
void OsselBrainServiceTest::answersAreReadOffTheCallersThread()
{
    auto &brain = m_brain;
    {
        HeldReads held;
        std::optional<QString> answer;
        auto task = brain.answer(u"What is zorblax?"_s, english).then([&](QString a) { answer = a; });
        QTRY_COMPARE(held.started(), 1);
        bool ticked = false;
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        QTRY_VERIFY(ticked);
        QVERIFY(!answer);
        QVERIFY(held.thread() != QThread::currentThread());
        held.release();
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, u"**Zorblax** — A made-up thing."_s);
    }
    // Installed for the second part only, so that the 12 s limits can be passed at once.
    platform::FakeClock clock;
    HeldReads held;
    std::optional<QString> answer;
    auto task = brain.answer(u"What is zorblax?"_s, english).then([&](QString a) { answer = a; });
    // One round per read: wait until read number n is held or the answer is in, then let 12000 ms
    // pass, so that this request gives up and the next can begin. Once the answer is there the
    // clock is left alone and the loop ends.
    for (int reads = 1; !answer; ++reads) {
        QTRY_VERIFY(held.started() == reads || answer);
        if (!answer)
            clock.advance(12000);
    }
    // More than one read shows that a source that ran out of time leads on to the next instead of
    // ending the question.
    QVERIFY(held.started() > 1);
    QVERIFY(brain.isNoQuickAnswer(*answer, english));
}

QTEST_GUILESS_MAIN(OsselBrainServiceTest)
#include "osselbrainservicetest.moc"
