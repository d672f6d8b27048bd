/*
 * Drives UrlSuggestionsState with typed texts and history, and checks the rows it offers and the
 * requests it causes on a scripted local HTTP server. Each test builds its own state over one
 * shared HTTP client; typing goes in through textChanged, and the typing pause passes only when
 * the fake clock is advanced. The server's handler reads the query out of each request and replies
 * through m_answer, or with an empty list when a test sets none. Answers travel over a real
 * connection, so tests wait for them with QTRY macros. The per-test reset clears recorded
 * requests, scripted answers, the private flag and the engine choice.
 */
#include "chrome/chromeflags.h"
#include "chrome/urlsuggestionsstate.h"
#include "navigation/searchsuggestions.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "platform/servicehosts.h"
#include "support/scriptedhttpserver.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

using namespace corvane;
using chrome::UrlSuggestionsState;
using testsupport::RecordedRequest;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;
using namespace Qt::StringLiterals;

// Lets a data row carry a whole scripted response, as the malformed-answer table does with its
// "bad" column. The macro has to stand outside any namespace, hence the fully qualified type name.
Q_DECLARE_METATYPE(corvane::testsupport::ScriptedResponse)

namespace {

// Builds one history row in the map form that setHistory takes. The recents test reads the "url"
// key back out of the rows it gets.
QVariantMap entry(const QString &url, const QString &title)
{
    return {{QStringLiteral("url"), url}, {QStringLiteral("title"), title}};
}

// Cuts the path after the first '?' and takes the decoded "q" value:
// "/complete/search?client=firefox&hl=en&q=cat" gives "cat". Percent escapes are undone, so
// "holiday%20clips" compares equal to the typed words. A request without a "q" gives an empty
// string.
QString queryOf(const RecordedRequest &request)
{
    const QByteArray path = request.path;
    return QUrlQuery(QString::fromLatin1(path.mid(path.indexOf('?') + 1)))
        .queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
}

} // namespace

// The suggestion list of the address fields against loopback suggestion services, on virtual time:
// the typed text, history matches, the merge of web answers, stale and malformed answers, private
// tabs, which notifications ask the service (the pill's panel only on a changed text, the sheet
// always), the typing pause (one request for the resting text) and the chosen engine's service.
class UrlSuggestionsStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void typedTextComesFirstThenHistoryMatches_data();
    void typedTextComesFirstThenHistoryMatches();
    void recentPagesSkipBlankOnes_data();
    void recentPagesSkipBlankOnes();
    void webAnswerMergesNewSuggestionsUpToEightRows_data();
    void webAnswerMergesNewSuggestionsUpToEightRows();
    void malformedAnswersChangeNothing_data();
    void malformedAnswersChangeNothing();
    void anAnswerForAnOlderTextIsDropped();
    void privateTabsSendNoRequest_data();
    void privateTabsSendNoRequest();
    void cursorMovesAskOnlyFromTheSheet_data();
    void cursorMovesAskOnlyFromTheSheet();
    void rowGlyphsAndHosts_data();
    void rowGlyphsAndHosts();
    void aTypingBurstAsksOnceForTheRestingText();
    void typedAddressesStayOnTheDevice_data();
    void typedAddressesStayOnTheDevice();
    void theChosenEnginesServiceIsAsked_data();
    void theChosenEnginesServiceIsAsked();

private:
    // A notification of the field, then the typing pause.
    void type(UrlSuggestionsState &state, const QString &text)
    {
        state.textChanged(text);
        // Advances by exactly one pause, which is enough for the request to go out. The text must
        // be set first, because the pause is counted from the last notification.
        m_clock.advance(UrlSuggestionsState::typingPauseMs);
    }

    // Requests sent for this query (answers of earlier test functions may still be on their way).
    int sentFor(const QString &query) const;

    // Members are built in this order and destroyed in reverse, so the clock exists before the
    // store, server and client and goes away after them.
    platform::FakeClock m_clock;
    platform::PrefsStore m_store;
    ScriptedHttpServer m_server;
    platform::HttpClient m_http;
    // The answer to a query, and how many requests for it came before.
    std::function<ScriptedResponse(const QString &query, int earlier)> m_answer;
    // Raised by the server's handler for each query it sees and passed to m_answer as the number
    // of earlier requests. A script can thus answer the first and second request for one text
    // differently.
    QHash<QString, int> m_asked;
};

// Counts only requests on the "/complete/search" path, so a query sent to another engine's service
// adds nothing here. The decoded query must match in full: a request for "abc" does not count for
// "ab".
int UrlSuggestionsStateTest::sentFor(const QString &query) const
{
    int n = 0;
    for (const RecordedRequest &r : m_server.requests("/complete/search"))
        n += queryOf(r) == query;
    return n;
}

void UrlSuggestionsStateTest::initTestCase()
{
    // Switches QStandardPaths to its test locations, so that paths looked up from here on don't
    // point into the user's real data.
    QStandardPaths::setTestModeEnabled(true);
    platform::PrefsStore::setInstance(&m_store);
    QVERIFY(m_server.listen());
    m_server.setHandler([this](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
        const QString q = queryOf(request);
        // The post-increment hands out the count before this request: the first request for a text
        // gets 0, the next one 1. An unknown key starts at 0.
        const int earlier = m_asked[q]++;
        if (m_answer)
            return m_answer(q, earlier);
        // Without a script the reply is well formed but holds no suggestions, for example
        // ["news",[]]. Tests that only count requests therefore see no web rows.
        return ScriptedResponse::ok(QStringLiteral("[\"%1\",[]]").arg(q).toUtf8(), "application/json");
    });
    // The hosts are registered first and then pointed at the local server. All three services
    // share one base address, so only the request path tells them apart.
    navigation::SearchSuggestions::registerServiceHosts();
    for (const QLatin1StringView service : {navigation::SearchSuggestions::googleSuggest, navigation::SearchSuggestions::duckDuckGoSuggest,
                                            navigation::SearchSuggestions::braveSuggest})
        platform::ServiceHosts::instance().setBaseUrl(QString(service), m_server.url("/"));
}

void UrlSuggestionsStateTest::init()
{
    m_server.clearRequests();
    // Drops the script of the previous test or data row, since this function runs before each of
    // them and the handler would otherwise go on using it.
    m_answer = {};
    m_asked.clear();
    // A failed check returns from a test at once and can leave the private flag set, so it is
    // cleared here rather than only at the end of the test that sets it.
    chrome::ChromeFlags::instance().setPrivateTabActive(false);
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::SearchEngineId, QStringLiteral("google"));
}

void UrlSuggestionsStateTest::typedTextComesFirstThenHistoryMatches_data()
{
    QTest::addColumn<QVariantList>("history");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    const QVariantList three{entry(u"https://a.test/"_s, u"Cats Daily"_s), entry(u"https://b.test/"_s, u"no"_s),
                             entry(u"https://c.test/"_s, u"all about CATS"_s), entry(u"https://d.test/cats"_s, u""_s)};
    // The typed "  cats " is trimmed to "cats". The second entry has the word in neither title nor
    // address and drops out; the fourth has an empty title, so it matches by its address, which
    // also becomes the row's text.
    QTest::addRow("titles in any case, an untitled match by its address")
        << three << u"  cats "_s << QStringList{u"cats"_s, u"Cats Daily"_s, u"all about CATS"_s, u"https://d.test/cats"_s};
    QVariantList many;
    // Six entries share one title under different addresses. Four rows remain after the typed
    // text: the limit cuts the last two, and equal titles among history rows are not merged.
    for (int i = 0; i < 6; ++i)
        many.append(entry(QStringLiteral("https://m%1.test/").arg(i), QStringLiteral("Same")));
    QTest::addRow("four matches at most, repeats kept") << many << u"same"_s
                                                        << QStringList{u"same"_s, u"Same"_s, u"Same"_s, u"Same"_s, u"Same"_s};
    QTest::addRow("no match: the typed text alone") << three << u"zebra"_s << QStringList{u"zebra"_s};
}

void UrlSuggestionsStateTest::typedTextComesFirstThenHistoryMatches()
{
    QFETCH(QVariantList, history);
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    UrlSuggestionsState state(m_http);
    state.setHistory(history);
    // The clock is not advanced here, so the rows compared next come from the typed text and the
    // history alone, without a web answer.
    state.textChanged(typed);
    QCOMPARE(state.suggestions(), rows);
}

void UrlSuggestionsStateTest::recentPagesSkipBlankOnes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QStringList>("urls");
    QTest::addRow("panel: three after about:blank") << int(UrlSuggestionsState::Panel) << 5
                                                    << QStringList{u"https://p1.test/"_s, u"https://p2.test/"_s, u"https://p3.test/"_s};
    QStringList eight;
    // Ten entries make nine real addresses, p1 to p9, and the sheet shows the first eight of them.
    for (int i = 1; i <= 8; ++i)
        eight.append(QStringLiteral("https://p%1.test/").arg(i));
    QTest::addRow("sheet: eight of ten after about:blank") << int(UrlSuggestionsState::Sheet) << 10 << eight;
}

void UrlSuggestionsStateTest::recentPagesSkipBlankOnes()
{
    QFETCH(int, kind);
    QFETCH(int, entries);
    QFETCH(QStringList, urls);
    // Both leading entries must be skipped: one is about:blank, the other has no address although
    // it has a title.
    QVariantList history{entry(u"about:blank"_s, u"Blank"_s), entry(QString(), u"No address"_s)};
    // Counting starts at 1 because about:blank takes one place in the number: 5 entries give p1 to
    // p4, of which the panel shows p1 to p3.
    for (int i = 1; i < entries; ++i)
        history.append(entry(QStringLiteral("https://p%1.test/").arg(i), QString()));
    UrlSuggestionsState state(m_http);
    state.setKind(UrlSuggestionsState::Kind(kind));
    state.setHistory(history);
    QStringList shown;
    for (const QVariant &row : state.recents())
        shown.append(row.toMap().value(QStringLiteral("url")).toString());
    QCOMPARE(shown, urls);
}

void UrlSuggestionsStateTest::webAnswerMergesNewSuggestionsUpToEightRows_data()
{
    QTest::addColumn<int>("historyMatches");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("web");
    // Only the first four suggestions are looked at. "cat" repeats the typed text and falls out,
    // which leaves three; "cat fifth" does not move up, although 1 + 3 + 3 rows would leave room
    // for one more.
    QTest::addRow("the typed text and a fifth suggestion left out")
        << 3 << QByteArray(R"(["cat",["cat food","cat","cat toys","cat facts","cat fifth"]])")
        << QStringList{u"cat food"_s, u"cat toys"_s, u"cat facts"_s};
    // The typed text and four history rows take five places, so three of the four web suggestions
    // fit and "w4" is cut.
    QTest::addRow("cut to eight rows")
        << 4 << QByteArray(R"(["cat",["w1","w2","w3","w4"]])") << QStringList{u"w1"_s, u"w2"_s, u"w3"_s};
    QTest::addRow("a history title already listed is not repeated")
        << 1 << QByteArray(R"(["cat",["cat page 0","w1"]])") << QStringList{u"w1"_s};
}

void UrlSuggestionsStateTest::webAnswerMergesNewSuggestionsUpToEightRows()
{
    QFETCH(int, historyMatches);
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, web);
    QVariantList history;
    QStringList expected{QStringLiteral("cat")};
    for (int i = 0; i < historyMatches; ++i) {
        history.append(entry(QStringLiteral("https://h%1.test/").arg(i), QStringLiteral("cat page %1").arg(i)));
        expected.append(QStringLiteral("cat page %1").arg(i));
    }
    expected += web;
    // The answer is captured by value because the handler may still call this script after the
    // test function has returned, up to the next reset.
    m_answer = [answer](const QString &, int) { return ScriptedResponse::ok(answer, "application/json"); };
    UrlSuggestionsState state(m_http);
    state.setHistory(history);
    type(state, QStringLiteral("cat"));
    QTRY_COMPARE(state.suggestions(), expected);
    // Also guards the table itself: a data row that expected more than eight rows would fail here.
    QCOMPARE(state.suggestions().size(), qMin(8, int(expected.size())));
    QCOMPARE(sentFor(u"cat"_s), 1);
    // The check on the end of the path relies on "q" being the last parameter. The language after
    // "hl=" is left open, as it may differ between machines.
    const QByteArray path = m_server.requests("/complete/search").last().path;
    QVERIFY2(path.startsWith("/complete/search?client=firefox&hl=") && path.endsWith("&q=cat"), path.constData());
}

// Each bad answer carries a suggestion that must never show; a good answer for the same text that
// follows it shows its own, so the bad one was read and ignored.
void UrlSuggestionsStateTest::malformedAnswersChangeNothing_data()
{
    QTest::addColumn<ScriptedResponse>("bad");
    QTest::addRow("204") << ScriptedResponse::withStatus(204);
    QTest::addRow("500 with suggestions") << ScriptedResponse::withStatus(500, R"(["ab",["evil"]])");
    QTest::addRow("an object") << ScriptedResponse::ok(R"({"suggestions":["evil"]})", "application/json");
    QTest::addRow("a one-element array") << ScriptedResponse::ok(R"([["evil"]])", "application/json");
    QTest::addRow("second element not an array") << ScriptedResponse::ok(R"(["ab","evil"])", "application/json");
    // One element of the wrong type spoils the whole answer: "evil" is a proper string and comes
    // before the 7, yet it must not show either.
    QTest::addRow("a number among the first four") << ScriptedResponse::ok(R"(["ab",["evil",7]])", "application/json");
    QTest::addRow("not JSON") << ScriptedResponse::ok("evil", "text/plain");
}

void UrlSuggestionsStateTest::malformedAnswersChangeNothing()
{
    QFETCH(ScriptedResponse, bad);
    // The first request for a text gets the bad answer and each later one the good answer, so both
    // pass through the same state.
    m_answer = [bad](const QString &, int earlier) {
        return earlier == 0 ? bad : ScriptedResponse::ok(R"(["ab",["good"]])", "application/json");
    };
    UrlSuggestionsState state(m_http);
    // The sheet is needed here because the panel would not ask a second time for an unchanged
    // text, and the good answer would never be requested.
    state.setKind(UrlSuggestionsState::Sheet);
    state.setHistory({entry(u"https://ab.test/"_s, u"About ab"_s)});
    type(state, QStringLiteral("ab"));
    QTRY_COMPARE(sentFor(u"ab"_s), 1);
    QCOMPARE(state.suggestions(), (QStringList{u"ab"_s, u"About ab"_s}));
    // The sheet asks again for the same text (a cursor move); that answer is good.
    type(state, QStringLiteral("ab"));
    QTRY_COMPARE(state.suggestions(), (QStringList{u"ab"_s, u"About ab"_s, u"good"_s}));
}

void UrlSuggestionsStateTest::anAnswerForAnOlderTextIsDropped()
{
    m_answer = [](const QString &q, int) {
        // Each answer names the text it was asked for, so a row such as "for ab" would show which
        // request it came from.
        ScriptedResponse r = ScriptedResponse::ok(QStringLiteral("[\"%1\",[\"for %1\"]]").arg(q).toUtf8(), "application/json");
        // The newer text's answer comes later than the older one's.
        if (q == QLatin1StringView("abc"))
            r.headerDelayMs = 300;
        return r;
    };
    UrlSuggestionsState state(m_http);
    type(state, QStringLiteral("ab"));
    // The event loop has not run since "ab" was typed, so its answer can only be read once "abc"
    // is the current text. It must then be dropped instead of adding "for ab".
    type(state, QStringLiteral("abc"));
    QTRY_COMPARE(state.suggestions(), (QStringList{u"abc"_s, u"for abc"_s}));
    QCOMPARE(sentFor(u"ab"_s), 1);

    // A state that is gone takes no answer (nothing to crash into).
    auto *gone = new UrlSuggestionsState(m_http);
    type(*gone, QStringLiteral("abc"));
    delete gone;
    // Two, because the first state already asked for "abc" in this test. The request still reaches
    // the server although the state that made it is gone.
    QTRY_COMPARE(sentFor(u"abc"_s), 2);
}

void UrlSuggestionsStateTest::privateTabsSendNoRequest_data()
{
    QTest::addColumn<int>("kind");
    QTest::addRow("panel: the page-wide flag") << int(UrlSuggestionsState::Panel);
    QTest::addRow("sheet: the flag it was opened with") << int(UrlSuggestionsState::Sheet);
}

void UrlSuggestionsStateTest::privateTabsSendNoRequest()
{
    QFETCH(int, kind);
    UrlSuggestionsState state(m_http);
    state.setKind(UrlSuggestionsState::Kind(kind));
    state.setHistory({entry(u"https://secret.test/"_s, u"Secret page"_s)});
    // The panel follows the flag shared by the whole window, the sheet the flag set on the state
    // itself. Each data row sets only the one its kind is meant to obey.
    if (kind == UrlSuggestionsState::Panel)
        chrome::ChromeFlags::instance().setPrivateTabActive(true);
    else
        state.setPrivateTab(true);
    type(state, QStringLiteral("secret"));
    QCOMPARE(state.suggestions(), (QStringList{u"secret"_s, u"Secret page"_s}));
    // Out of the private tab the next text asks: the only request is for it.
    chrome::ChromeFlags::instance().setPrivateTabActive(false);
    state.setPrivateTab(false);
    // The text has to differ from "secret", because the panel asks only on a change. The check for
    // zero requests comes after this wait; made straight after typing, it would pass before a
    // request could arrive.
    type(state, QStringLiteral("secrets"));
    QTRY_COMPARE(sentFor(u"secrets"_s), 1);
    QCOMPARE(sentFor(u"secret"_s), 0);
}

void UrlSuggestionsStateTest::cursorMovesAskOnlyFromTheSheet_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("requests");
    QTest::addRow("panel") << int(UrlSuggestionsState::Panel) << 1;
    // All three notifications ask, and "news " is counted with them because its trailing space is
    // gone by the time it is sent.
    QTest::addRow("sheet") << int(UrlSuggestionsState::Sheet) << 3;
}

void UrlSuggestionsStateTest::cursorMovesAskOnlyFromTheSheet()
{
    QFETCH(int, kind);
    QFETCH(int, requests);
    UrlSuggestionsState state(m_http);
    state.setKind(UrlSuggestionsState::Kind(kind));
    // A text, then two notifications that only moved the cursor (one with a trailing space).
    type(state, QStringLiteral("news"));
    QTRY_COMPARE(sentFor(u"news"_s), 1);
    type(state, QStringLiteral("news"));
    type(state, QStringLiteral("news "));
    // A marker request after them: the connection of the first request is free again, so the
    // ones before the marker reach the server before it.
    type(state, QStringLiteral("marker"));
    QTRY_COMPARE(sentFor(u"marker"_s), 1);
    QCOMPARE(sentFor(u"news"_s), requests);
}

void UrlSuggestionsStateTest::rowGlyphsAndHosts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QString>("host");
    QTest::addRow("a dotted word") << u"news.test"_s << u"history"_s << u""_s;
    QTest::addRow("www. in front") << u"www.news.test"_s << u"globe"_s << u""_s;
    QTest::addRow("an address") << u"https://www.news.test/a"_s << u"globe"_s << u"news.test"_s;
    QTest::addRow("www. inside the host stays") << u"https://pwww.news.test/"_s << u"globe"_s << u"pwww.news.test"_s;
}

void UrlSuggestionsStateTest::rowGlyphsAndHosts()
{
    QFETCH(QString, text);
    QFETCH(QString, glyph);
    QFETCH(QString, host);
    QCOMPARE(UrlSuggestionsState::rowGlyph(text), glyph);
    QCOMPARE(UrlSuggestionsState::shownHost(text), host);
}

// Keys in quick succession ask nothing until the typing rests, then once, for the resting text.
void UrlSuggestionsStateTest::aTypingBurstAsksOnceForTheRestingText()
{
    UrlSuggestionsState state(m_http);
    state.setHistory({entry(u"https://catalog.test/"_s, u"Catalog"_s)});
    state.textChanged(QStringLiteral("c"));
    m_clock.advance(UrlSuggestionsState::typingPauseMs - 1);
    state.textChanged(QStringLiteral("ca"));
    // Almost two pauses have now passed since "c" was typed, so a pause that was not restarted by
    // "ca" would already have sent a request.
    m_clock.advance(UrlSuggestionsState::typingPauseMs - 1);
    state.textChanged(QStringLiteral("cat"));
    // The history rows show at once; the service is not asked yet.
    QCOMPARE(state.suggestions(), (QStringList{u"cat"_s, u"Catalog"_s}));
    m_clock.advance(UrlSuggestionsState::typingPauseMs);
    QTRY_COMPARE(sentFor(u"cat"_s), 1);
    QCOMPARE(sentFor(u"c"_s), 0);
    QCOMPARE(sentFor(u"ca"_s), 0);
}

void UrlSuggestionsStateTest::typedAddressesStayOnTheDevice_data()
{
    QTest::addColumn<QString>("address");
    QTest::addRow("a path") << u"https://mail.example.com/u/0/inbox"_s;
    QTest::addRow("a private host with a port") << u"192.168.1.4:8080/admin"_s;
    QTest::addRow("a single-label host") << u"http://intranet/wiki"_s;
    QTest::addRow("a .local name") << u"printer.local"_s;
}

// An address typed to reach a page is never sent to the suggestion service; the search words typed
// next are.
void UrlSuggestionsStateTest::typedAddressesStayOnTheDevice()
{
    QFETCH(QString, address);
    UrlSuggestionsState state(m_http);
    type(state, address);
    // value(0) gives an empty string for an empty list, so a missing row fails the comparison
    // instead of tripping an index assertion.
    QCOMPARE(state.suggestions().value(0), address); // the typed row still shows
    type(state, QStringLiteral("holiday clips"));
    QTRY_COMPARE(sentFor(u"holiday clips"_s), 1);
    // Counts every request on the path, whatever its query, so an address sent whole, shortened or
    // rewritten would also raise the number above one.
    QCOMPARE(m_server.requests("/complete/search").size(), 1);
}

void UrlSuggestionsStateTest::theChosenEnginesServiceIsAsked_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("path");
    QTest::addRow("Google") << u"google"_s << QByteArray("/complete/search");
    QTest::addRow("DuckDuckGo") << u"duckduckgo"_s << QByteArray("/ac/");
    QTest::addRow("Brave") << u"brave"_s << QByteArray("/api/suggest");
}

void UrlSuggestionsStateTest::theChosenEnginesServiceIsAsked()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, path);
    // Must be set before the text is typed, as it decides which service is asked. The next run of
    // init() puts Google back.
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::SearchEngineId, engine);
    m_answer = [](const QString &q, int) {
        return ScriptedResponse::ok(QStringLiteral("[\"%1\",[\"%1 news\"]]").arg(q).toUtf8(), "application/json");
    };
    UrlSuggestionsState state(m_http);
    type(state, QStringLiteral("tea"));
    QTRY_COMPARE(state.suggestions(), (QStringList{u"tea"_s, u"tea news"_s}));
    QCOMPARE(m_server.requestCount(path), 1);
    // Google's service hears of it only when it is the chosen engine's.
    QCOMPARE(sentFor(u"tea"_s), engine == u"google"_s ? 1 : 0);
}

// Needs no windows, only a core application, whose event loop carries the sockets and the waiting
// macros.
QTEST_GUILESS_MAIN(UrlSuggestionsStateTest)
#include "urlsuggestionsstatetest.moc"
