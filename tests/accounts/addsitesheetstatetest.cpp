/*
 * Drives the add-site sheet through typing, answers, failures and closing, with a scripted HTTP
 * server for the autocomplete service and a fake clock for the waiting. Text goes in through
 * onChanged(), advancing the clock ends the pause, and the request then travels over a real
 * loopback connection before its answer shows in suggestions() and rows(). Steps of the clock can
 * therefore be checked at once, while whatever crosses the socket is polled with QTRY. The server
 * is shared by the tests and reset before each one.
 */
#include "accounts/addsitesheetstate.h"
#include "i18n/applocale.h"
#include "platform/httpclient.h"
#include "platform/clock.h"
#include "platform/servicehosts.h"
#include "support/scriptedhttpserver.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace corvane;
using accounts::AddSiteSheetState;
using testsupport::RecordedRequest;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;
using namespace Qt::StringLiterals;

// Lets a scripted answer be a column of test data, whose values are kept by meta-type.
Q_DECLARE_METATYPE(corvane::testsupport::ScriptedResponse)

namespace {

// Scripts and request counts are keyed by the path alone; the recorded request also carries the
// query, as in /ac/?q=cat.
const QByteArray kPath = "/ac/";

// An autocomplete answer of these phrases.
QByteArray phrases(const QStringList &list)
{
    QByteArray body = "[";
    // The body starts as "[" alone, so a size above 1 means an element is already there and a
    // comma is due. The phrases a and b give [{"phrase":"a"},{"phrase":"b"}], and an empty list
    // gives []. Nothing is escaped, so a phrase must not hold quotes or backslashes.
    for (const QString &p : list)
        body += QByteArray(body.size() > 1 ? "," : "") + R"({"phrase":")" + p.toUtf8() + R"("})";
    return body + "]";
}

// The query text a recorded request asked for.
QString askedFor(const RecordedRequest &request)
{
    // The recorded path is still percent-encoded; full decoding turns a%20b%26c back into "a b&c".
    return QUrlQuery(QUrl(QString::fromLatin1(request.path)).query()).queryItemValue(u"q"_s, QUrl::FullyDecoded);
}

QStringList kinds(const AddSiteSheetState &sheet)
{
    QStringList out;
    for (const QVariant &row : sheet.rows())
        out.append(row.toMap().value(u"kind"_s).toString());
    return out;
}

// The sheet over a virtual clock and an autocomplete service on loopback.
struct Sheet {
    // Neither http nor state is handed the clock, yet advancing it ends the state's pause. It is
    // declared first so that it exists before them and is destroyed after them.
    platform::FakeClock clock;
    platform::HttpClient http;
    AddSiteSheetState state{http};
    QSignalSpy picked{&state, &AddSiteSheetState::picked};
    QSignalSpy searched{&state, &AddSiteSheetState::webSearchRequested};

    explicit Sheet(ScriptedHttpServer &server)
    {
        // The address is set before the sheet opens. ServiceHosts is one instance for the process,
        // so the value stays after this Sheet is gone and the next Sheet sets it again.
        platform::ServiceHosts::instance().setBaseUrl(u"suggest.duckduckgo"_s, server.url("/"));
        state.open();
    }
    // Types text and lets the pause before the request pass.
    void typeAndPause(const QString &text)
    {
        // The edit only starts the pause. Advancing by exactly debounceMs ends it and sends the
        // request, but the answer still needs the event loop, so callers have to poll for it.
        state.onChanged(text);
        clock.advance(AddSiteSheetState::debounceMs);
    }
};

} // namespace

// The add-site sheet: the site a text stands for, the rows it shows, and its autocomplete requests
// against a loopback service in virtual time.
class AddSiteSheetStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void toUrl_data();
    void toUrl();
    void oneRequestPerPauseInTyping();
    void answerFillsTheRows();
    void staleAnswerIsDropped();
    void failedAnswersKeepTheRows_data();
    void failedAnswersKeepTheRows();
    void clearingEmptiesTheListAfterThePause();
    void closingDropsPendingWork();
    void commitAndWebSearchClose();

private:
    // Listens once for the whole class; init() clears what the previous test left in it.
    ScriptedHttpServer m_server;
};

void AddSiteSheetStateTest::initTestCase()
{
    // The tests compare visible texts such as "Add this site", so the language must not depend on
    // the machine.
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s));
    QVERIFY(m_server.listen());
}

void AddSiteSheetStateTest::init()
{
    m_server.clearRequests();
    m_server.setHandler({});
    // An empty list is the standing answer, so a test that scripts nothing gets no suggestions.
    m_server.serve(kPath, ScriptedResponse::ok("[]", "application/json"));
}

void AddSiteSheetStateTest::toUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::addRow("one word gets .com") << u"  news  "_s << u"https://news.com"_s;
    QTest::addRow("several words run together") << u"hacker news daily"_s << u"https://hackernewsdaily.com"_s;
    QTest::addRow("a dotted name keeps its domain") << u"example.org"_s << u"https://example.org"_s;
    QTest::addRow("tabs and spaces inside go") << u"my\tsite .io"_s << u"https://mysite.io"_s;
    QTest::addRow("an http address as typed") << u" http://Example.com/a b "_s << u"http://Example.com/a b"_s;
    QTest::addRow("an https address in capitals") << u"HTTPS://Shop.example/"_s << u"HTTPS://Shop.example/"_s;
    // The test for an address needs the "://" too; the letters http alone do not make one.
    QTest::addRow("a name that starts with http") << u"httpbin.org"_s << u"https://httpbin.org"_s;
    QTest::addRow("javascript is only a name") << u"javascript:alert(1)"_s << u"https://javascript:alert(1).com"_s;
    QTest::addRow("file is only a name") << u"file:///etc/hosts"_s << u"https://file:///etc/hosts.com"_s;
}

void AddSiteSheetStateTest::toUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QCOMPARE(AddSiteSheetState::toUrl(text), url);
}

// Edits closer together than 300 ms make one request, for the last text, with nothing but "q".
void AddSiteSheetStateTest::oneRequestPerPauseInTyping()
{
    Sheet sheet(m_server);
    sheet.state.onChanged(u"c"_s);
    sheet.clock.advance(200);
    sheet.state.onChanged(u"ca"_s);
    // "ca" came 200 ms after "c" and started the pause again. It is now 1 ms short of its end when
    // the third text starts it once more, so neither "c" nor "ca" is ever asked for.
    sheet.clock.advance(AddSiteSheetState::debounceMs - 1);
    sheet.state.onChanged(u"a b&c"_s);
    sheet.clock.advance(AddSiteSheetState::debounceMs - 1);
    QCOMPARE(sheet.state.rows().size(), 2); // the typed rows follow at once
    QVERIFY(!sheet.state.loading());
    sheet.clock.advance(1);
    // The flag rises as the pause ends, before the server has seen the request.
    QVERIFY(sheet.state.loading());
    QTRY_COMPARE(m_server.requestCount(kPath), 1);
    // A bare & would end the value and begin a second parameter, so it has to go out as %26.
    QCOMPARE(m_server.requests(kPath).first().path, QByteArray("/ac/?q=a%20b%26c"));
    QTRY_VERIFY(!sheet.state.loading());
    // Counted again after the answer, to catch a second request that came later.
    QCOMPARE(m_server.requestCount(kPath), 1);
}

// Only object elements with a phrase count (taken as text), the first 8; a suggestion that guesses
// the typed site is not listed twice.
void AddSiteSheetStateTest::answerFillsTheRows()
{
    m_server.serve(kPath, ScriptedResponse::ok(R"([5,{"phrase":null},{"x":"y"},{"phrase":42},{"phrase":"example"},
        {"phrase":"www.example.com"},{"phrase":"example shop"},{"phrase":"a"},{"phrase":"b"},{"phrase":"c"},
        {"phrase":"d"},{"phrase":"e"},{"phrase":"f"}])",
                                               "application/json"));
    Sheet sheet(m_server);
    sheet.typeAndPause(u" Example "_s);
    QTRY_VERIFY(!sheet.state.suggestions().isEmpty());
    // Of the 13 elements, the number 5, the null phrase and the object without a phrase are
    // skipped. That leaves 10, and the cap of 8 cuts off "e" and "f".
    QCOMPARE(sheet.state.suggestions(), (QStringList{u"42"_s, u"example"_s, u"www.example.com"_s, u"example shop"_s,
                                                     u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    const QVariantList rows = sheet.state.rows();
    QCOMPARE(kinds(sheet.state), (QStringList{u"add"_s, u"suggestion"_s, u"suggestion"_s, u"suggestion"_s,
                                              u"suggestion"_s, u"suggestion"_s, u"suggestion"_s, u"search"_s}));
    const QVariantMap add = rows.first().toMap();
    QCOMPARE(add.value(u"title"_s).toString(), u"example.com"_s);
    QCOMPARE(add.value(u"subtitle"_s).toString(), u"Add this site"_s);
    // The value keeps the typed capital and loses only the blanks around it, while the title shows
    // the host in lower case.
    QCOMPARE(add.value(u"value"_s).toString(), u"Example"_s);
    // Row 0 adds the site and row 1 is "42", so the shop comes at 2.
    const QVariantMap shop = rows.at(2).toMap();
    QCOMPARE(shop.value(u"title"_s).toString(), u"example shop"_s);
    QCOMPARE(shop.value(u"subtitle"_s).toString(), u"exampleshop.com"_s);
    const QVariantMap search = rows.last().toMap();
    QCOMPARE(search.value(u"title"_s).toString(), u"Search the web for \"Example\""_s);
    QCOMPARE(search.value(u"subtitle"_s).toString(), u"Opens in browser"_s);
}

// The answer for "ca" arrives once the field holds "cat": it changes nothing; the answer for "cat" does.
void AddSiteSheetStateTest::staleAnswerIsDropped()
{
    // Queued answers are used up in order, one for each request: the first goes to "ca", the
    // second to "cat".
    m_server.enqueue(kPath, ScriptedResponse::ok(phrases({u"ca answer"_s}), "application/json"));
    m_server.enqueue(kPath, ScriptedResponse::ok(phrases({u"cat answer"_s}), "application/json"));
    Sheet sheet(m_server);
    QSignalSpy changes(&sheet.state, &AddSiteSheetState::suggestionsChanged);
    sheet.typeAndPause(u"ca"_s);
    sheet.state.onChanged(u"cat"_s); // before the first answer can arrive
    QTRY_COMPARE(m_server.requestCount(kPath), 1);
    QTRY_VERIFY(!sheet.state.loading());
    // Once the connection is closed the first exchange is over, so the count of zero below does
    // not just mean that the answer is still on its way. The clock has not moved, so the pause for
    // "cat" cannot have ended yet.
    QTRY_COMPARE(m_server.openConnections(), 0);
    QCOMPARE(changes.count(), 0);
    sheet.clock.advance(AddSiteSheetState::debounceMs);
    QTRY_COMPARE(sheet.state.suggestions(), QStringList{u"cat answer"_s});
    QCOMPARE(askedFor(m_server.requests(kPath).last()), u"cat"_s);
}

void AddSiteSheetStateTest::failedAnswersKeepTheRows_data()
{
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<bool>("needsTheLimit");
    QTest::addColumn<QStringList>("left");
    const QStringList before{u"abacus"_s, u"abba"_s};
    // The body is a good list, so only the status can be the reason for refusing it.
    QTest::addRow("status 500") << ScriptedResponse::withStatus(500, phrases({u"broken"_s})) << false << before;
    QTest::addRow("status 204") << ScriptedResponse::withStatus(204) << false << before;
    QTest::addRow("malformed JSON") << ScriptedResponse::ok(R"([{"phrase":"half")", "application/json") << false << before;
    // A well-formed list, but far longer than any answer: dropped as it arrives.
    QStringList many;
    // Each element takes 16 bytes and a comma, so the body comes to about 340,000 bytes.
    for (int i = 0; i < 20000; ++i)
        many.append(u"big"_s);
    QTest::addRow("an answer past the cap") << ScriptedResponse::ok(phrases(many), "application/json") << false << before;
    ScriptedResponse silent = ScriptedResponse::ok(phrases({u"late"_s}), "application/json");
    // Two minutes is far more than the test takes, so the request can only end by the limit on the
    // fake clock.
    silent.headerDelayMs = 120000;
    QTest::addRow("no answer within 6 s") << silent << true << before;
    // JSON, but no list: an answer with no phrases.
    QTest::addRow("an object, not a list") << ScriptedResponse::ok(R"({"phrase":"obj"})", "application/json") << false
                                           << QStringList{};
}

void AddSiteSheetStateTest::failedAnswersKeepTheRows()
{
    QFETCH(ScriptedResponse, answer);
    QFETCH(bool, needsTheLimit);
    QFETCH(QStringList, left);
    m_server.enqueue(kPath, ScriptedResponse::ok(phrases({u"abacus"_s, u"abba"_s}), "application/json"));
    m_server.enqueue(kPath, answer);
    Sheet sheet(m_server);
    sheet.typeAndPause(u"ab"_s);
    QTRY_COMPARE(sheet.state.suggestions().size(), 2);
    sheet.typeAndPause(u"abc"_s);
    QTRY_COMPARE(m_server.requestCount(kPath), 2);
    if (needsTheLimit) {
        // The server is holding its answer back, so the request must still be open here; moving
        // the clock by requestLimitMs is what ends it.
        QVERIFY(sheet.state.loading());
        sheet.clock.advance(AddSiteSheetState::requestLimitMs);
    }
    QTRY_VERIFY(!sheet.state.loading());
    QCOMPARE(sheet.state.suggestions(), left);
    // The add and search rows are there for any typed text: 2 + 2 rows where the old suggestions
    // stay, 2 where the list is emptied.
    QCOMPARE(sheet.state.rows().size(), 2 + left.size());
}

// The rows follow the emptied field at once; the old suggestions go only when the pause is over.
void AddSiteSheetStateTest::clearingEmptiesTheListAfterThePause()
{
    m_server.serve(kPath, ScriptedResponse::ok(phrases({u"dog food"_s}), "application/json"));
    Sheet sheet(m_server);
    sheet.typeAndPause(u"dog"_s);
    QTRY_COMPARE(sheet.state.suggestions().size(), 1);
    QTRY_VERIFY(!sheet.state.loading());
    sheet.state.onChanged(QString());
    // An empty field has neither an add row nor a search row, so only the old suggestion is left.
    QCOMPARE(kinds(sheet.state), QStringList{u"suggestion"_s});
    sheet.clock.advance(AddSiteSheetState::debounceMs - 1);
    QCOMPARE(sheet.state.suggestions().size(), 1);
    sheet.clock.advance(1);
    QVERIFY(sheet.state.suggestions().isEmpty());
    QVERIFY(sheet.state.rows().isEmpty());
    QVERIFY(!sheet.state.loading());
    // An empty text clears the list when the pause ends and asks the server nothing, so the count
    // is still the one for "dog".
    QCOMPARE(m_server.requestCount(kPath), 1);
}

// A pause that ends after the sheet closed asks nothing; an answer that arrives after it closed
// changes nothing, not even in the next opening.
void AddSiteSheetStateTest::closingDropsPendingWork()
{
    m_server.serve(kPath, ScriptedResponse::ok(phrases({u"late"_s}), "application/json"));
    Sheet sheet(m_server);
    sheet.state.onChanged(u"cat"_s);
    sheet.state.close();
    sheet.clock.advance(AddSiteSheetState::debounceMs);
    QCOMPARE(m_server.requestCount(kPath), 0);

    sheet.state.open();
    sheet.typeAndPause(u"cat"_s);
    sheet.state.close();
    sheet.state.open();
    // The same text is typed in the new opening, so comparing texts alone would let the old answer
    // through. The clock stays still from here on, so this opening sends no request of its own.
    sheet.state.onChanged(u"cat"_s);
    QTRY_COMPARE(m_server.requestCount(kPath), 1);
    QTRY_COMPARE(m_server.openConnections(), 0);
    // Gives an answer that has been received but not yet handled its chance to do harm before the
    // list is checked.
    QCoreApplication::processEvents();
    QVERIFY(sheet.state.suggestions().isEmpty());
    QVERIFY(!sheet.state.loading());
}

void AddSiteSheetStateTest::commitAndWebSearchClose()
{
    Sheet sheet(m_server);
    // Blanks alone name no site: nothing is picked and the sheet stays open.
    sheet.state.commit(u"   "_s);
    QCOMPARE(sheet.picked.count(), 0);
    QVERIFY(sheet.state.shown());
    sheet.state.commit(u" My Site "_s);
    QCOMPARE(sheet.picked.count(), 1);
    // The URL keeps the typed capitals; the name that goes with it is the host in lower case.
    QCOMPARE(sheet.picked.first(), (QVariantList{u"https://MySite.com"_s, u"mysite.com"_s}));
    QVERIFY(!sheet.state.shown());
    sheet.state.commit(u"again"_s); // a closed sheet picks nothing more
    QCOMPARE(sheet.picked.count(), 1);

    sheet.state.open();
    sheet.state.onChanged(u"rust lang"_s);
    sheet.state.chooseWebSearch(u" rust lang "_s);
    QCOMPARE(sheet.searched.count(), 1);
    QCOMPARE(sheet.searched.first().first().toString(), u"rust lang"_s);
    QVERIFY(!sheet.state.shown());
    // The edit before the web search had started a pause; letting its time go by shows that
    // closing dropped it.
    sheet.clock.advance(AddSiteSheetState::debounceMs);
    QCOMPARE(m_server.requestCount(kPath), 0);
}

QTEST_GUILESS_MAIN(AddSiteSheetStateTest)
#include "addsitesheetstatetest.moc"
