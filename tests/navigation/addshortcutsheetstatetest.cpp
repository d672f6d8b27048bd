/*
 * Puts the sheet state through a real HttpClient and a loopback scripted server, so requests are
 * counted where they arrive. The fixture maps invented host names to the server's port or to a
 * closed one, and a single handler picks its answer from the original-host header or the path.
 * Timed tests set up a FakeClock, move it to the edge of a debounce and then poll with the QTRY
 * macros: the waits are virtual, but the socket traffic still needs the real event loop. Server
 * and client are shared between tests, so the request log is emptied after each one to keep the
 * counts separate.
 */
#include "navigation/addshortcutsheetstate.h"
#include "navigation/searchsuggestions.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/servicehosts.h"
#include "support/scriptedhttpserver.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace corvane;
using navigation::AddShortcutSheetState;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;
using Reach = AddShortcutSheetState::Reach;

// The add-shortcut sheet: text to address, labels and icon keys, duplicates, the 300 ms suggestion
// and 600 ms reachability debounces in virtual time, and the check against a loopback server that
// answers, refuses HEAD, is not there or never answers.
class AddShortcutSheetStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row
    // that one adds.
    void addresses_data();
    void addresses();
    void commitAndDuplicates();
    void suggestionsAfterThreeHundredMs();
    void lateSuggestionIsDropped();
    void oversizedSuggestionAnswerIsDropped();
    void reachability_data();
    void reachability();
    void twoWordsNeverProbe();

private:
    int requestsTo(const QByteArray &prefix, const QByteArray &method = {}) const;
    ScriptedHttpServer m_server;
    platform::HttpClient m_http;
    quint16 m_closedPort = 0;
};

// Qt Test calls this once before the first test and runs no test function if a check in it fails,
// so the tests can rely on the server and the host mappings.
void AddShortcutSheetStateTest::initTestCase()
{
    QVERIFY(m_server.listen());
    platform::ServiceHosts::instance().setBaseUrl(QString(navigation::SearchSuggestions::duckDuckGoSuggest), m_server.url("/"));
    // Listening without a port number makes the system pick a free one. The number has to be read
    // before close(), because a server that is not listening reports port 0. Afterwards a
    // connection to it is refused quickly instead of hanging.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    m_closedPort = probe.serverPort();
    probe.close();
    platform::HttpClient::mapTestHost(QStringLiteral("up.test"), m_server.port());
    platform::HttpClient::mapTestHost(QStringLiteral("nohead.test"), m_server.port());
    platform::HttpClient::mapTestHost(QStringLiteral("hang.test"), m_server.port());
    platform::HttpClient::mapTestHost(QStringLiteral("closed.test"), m_closedPort);
    // The host is tested before the path, so a mapped host gets its scripted answer whatever path
    // is asked for. The prefix match also accepts a header that carries a port after the name.
    m_server.setHandler([](const testsupport::RecordedRequest &request) -> std::optional<ScriptedResponse> {
        const QByteArray host = request.header(platform::HttpClient::kOriginalHostHeader);
        if (host.startsWith("up.test"))
            return ScriptedResponse::ok("hello", "text/html");
        if (host.startsWith("nohead.test"))
            return ScriptedResponse::withStatus(405);
        if (host.startsWith("hang.test")) {
            ScriptedResponse never = ScriptedResponse::ok("late");
            // A minute is well beyond the 10 s the reachability test is ready to wait for a
            // result, so for the client this host gives no answer at all.
            never.headerDelayMs = 60000;
            return never;
        }
        if (request.path.startsWith("/ac/")) {
            // Twelve entries, of which nine hold a text phrase: the 7, the null phrase and the
            // object without a phrase must be skipped. The cut at eight then leaves out g9, so a
            // limit applied before the filtering would give a shorter list.
            return ScriptedResponse::ok(R"([{"phrase":"github"},{"phrase":"gitlab.com"},7,{"phrase":null},{"x":1},)"
                                        R"({"phrase":"git one"},{"phrase":"g4"},{"phrase":"g5"},{"phrase":"g6"},)"
                                        R"({"phrase":"g7"},{"phrase":"g8"},{"phrase":"g9"}])",
                                        "application/json");
        }
        return std::nullopt;
    });
}

// Runs after each test function and each data row. Without it the HEAD to up.test from the "200"
// row would still be in the log when twoWordsNeverProbe expects exactly one.
void AddShortcutSheetStateTest::cleanup() { m_server.clearRequests(); }

// The prefix is tried on the path and on the original host, so "/ac/" counts suggestion requests
// and "up.test" counts checks of that host. An empty method counts every method.
int AddShortcutSheetStateTest::requestsTo(const QByteArray &prefix, const QByteArray &method) const
{
    int n = 0;
    for (const testsupport::RecordedRequest &r : m_server.requests())
        if ((r.path.startsWith(prefix) || r.header(platform::HttpClient::kOriginalHostHeader).startsWith(prefix))
            && (method.isEmpty() || r.method == method))
            ++n;
    return n;
}

void AddShortcutSheetStateTest::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("looksLikeUrl");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("iconKey");
    QTest::newRow("one word") << "reddit"
                              << "https://reddit.com" << false << "Reddit"
                              << "reddit";
    QTest::newRow("unknown word") << "corvane"
                                  << "https://corvane.com" << false << "Corvane"
                                  << "";
    // The outer spaces are trimmed and the inner one is removed, giving mysite.com. The label
    // comes from that host, hence one capital only.
    QTest::newRow("two words") << " my site "
                               << "https://mysite.com" << false << "Mysite"
                               << "";
    // A scheme is already there, so the text stays as it is: no change to https, no lower case,
    // and the space remains. Such text can still fail looksLikeUrl.
    QTest::newRow("address kept") << "http://Example.org/a b"
                                  << "http://Example.org/a b" << false << "Example"
                                  << "";
    // Label and icon key both come from the name before the last dot, so a subdomain makes no
    // difference: maps.google.com gives "google" and from it "Google".
    QTest::newRow("maps subdomain") << "maps.google.com"
                                    << "https://maps.google.com" << true << "Google"
                                    << "google";
    QTest::newRow("mail subdomain") << "mail.google.com"
                                    << "https://mail.google.com" << true << "Google"
                                    << "google";
    QTest::newRow("www left out") << "www.github.com"
                                  << "https://www.github.com" << true << "Github"
                                  << "github";
    // A host that matches no icon key gives an empty key, while its label is derived as usual.
    QTest::newRow("not a sheet key") << "openuserjs.org"
                                     << "https://openuserjs.org" << true << "Openuserjs"
                                     << "";
    QTest::newRow("http prefix") << "https://x.com"
                                 << "https://x.com" << true << "X"
                                 << "x";
}

void AddShortcutSheetStateTest::addresses()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(bool, looksLikeUrl);
    QFETCH(QString, label);
    QFETCH(QString, iconKey);
    QCOMPARE(AddShortcutSheetState::toUrl(text), url);
    QCOMPARE(AddShortcutSheetState::looksLikeUrl(text), looksLikeUrl);
    // The host is taken from the expected address, not from the result of toUrl, so the label and
    // key checks have their own fixed input.
    const QString host = AddShortcutSheetState::hostOf(url);
    QCOMPARE(AddShortcutSheetState::deriveLabel(host), label);
    QCOMPARE(AddShortcutSheetState::matchIconKey(host), iconKey);
    // The next-to-last part is the result: "c" out of a.b.c.d. Text with no usable part comes back
    // unchanged, and a single part is returned in lower case. These three checks do not depend on
    // the row.
    QCOMPARE(AddShortcutSheetState::sld(QStringLiteral("a.b.c.d")), QStringLiteral("c"));
    QCOMPARE(AddShortcutSheetState::sld(QStringLiteral("..")), QStringLiteral(".."));
    QCOMPARE(AddShortcutSheetState::sld(QStringLiteral("LOCALHOST")), QStringLiteral("localhost"));
}

void AddShortcutSheetStateTest::commitAndDuplicates()
{
    AddShortcutSheetState state(m_http);
    // One stored address ends in a slash and the other has a path, so the duplicates below need
    // both the slash rule and a comparison that includes the path.
    state.setExistingUrls({QStringLiteral("https://github.com/"), QStringLiteral("https://news.test/a")});
    // A known key: its glyph, no favicon address.
    const QVariantMap youtube = state.commit(QStringLiteral("youtube"));
    QCOMPARE(youtube.value(QStringLiteral("label")).toString(), QStringLiteral("Youtube"));
    QCOMPARE(youtube.value(QStringLiteral("url")).toString(), QStringLiteral("https://youtube.com"));
    QCOMPARE(youtube.value(QStringLiteral("iconKey")).toString(), QStringLiteral("youtube"));
    QVERIFY(youtube.value(QStringLiteral("faviconUrl")).toString().isEmpty());
    // Any other site: no icon address; the tile asks the typed site itself, nobody else.
    const QVariantMap other = state.commit(QStringLiteral("corvane"));
    QVERIFY(other.value(QStringLiteral("iconKey")).toString().isEmpty());
    QCOMPARE(other.value(QStringLiteral("faviconUrl")).toString(), QString());
    // Already there, with or without the trailing "/" or the scheme: nothing to add.
    for (const QString &dup : {QStringLiteral("github"), QStringLiteral("https://github.com"),
                               QStringLiteral("github.com/"), QStringLiteral("news.test/a/")}) {
        QVERIFY2(state.commit(dup).isEmpty(), qPrintable(dup));
        QVERIFY(state.isDuplicate(AddShortcutSheetState::toUrl(dup)));
    }
    // Blank text gives the same empty map as a duplicate, so the result alone does not tell a
    // caller which of the two it was.
    QVERIFY(state.commit(QStringLiteral("  ")).isEmpty());
    // The typed values follow onChanged() at once, with no debounce, so they can be read without
    // moving a clock or running the event loop.
    state.onChanged(QStringLiteral("github.com"));
    QVERIFY(state.typedDuplicate());
    state.onChanged(QStringLiteral("gitlab.com"));
    QVERIFY(!state.typedDuplicate());
    QCOMPARE(state.typedHost(), QStringLiteral("gitlab.com"));
}

void AddShortcutSheetStateTest::suggestionsAfterThreeHundredMs()
{
    // Declared before the state, so the clock is in place when the state is built and is destroyed
    // after it.
    platform::FakeClock clock;
    AddShortcutSheetState state(m_http);
    state.setExistingUrls({QStringLiteral("https://github.com")});
    state.onChanged(QStringLiteral("gi"));
    clock.advance(200);
    // Each edit starts the wait again.
    state.onChanged(QStringLiteral("git"));
    // The second edit came at 200 ms, so the request is due at 500 and this stops at 499. Had the
    // first wait survived, it would have ended at 300 and the count below would not be 0.
    clock.advance(299);
    QCoreApplication::processEvents();
    QCOMPARE(requestsTo("/ac/"), 0);
    clock.advance(1);
    QTRY_VERIFY(!state.suggestions().isEmpty());
    QCOMPARE(requestsTo("/ac/"), 1);
    QCOMPARE(m_server.requests().last().path, QByteArray("/ac/?q=git"));
    // Objects with a phrase only, in order, the first 8.
    QCOMPARE(state.suggestions(),
             QStringList({QStringLiteral("github"), QStringLiteral("gitlab.com"), QStringLiteral("git one"),
                          QStringLiteral("g4"), QStringLiteral("g5"), QStringLiteral("g6"), QStringLiteral("g7"),
                          QStringLiteral("g8")}));
    QVERIFY(!state.loading());
    // Each phrase is an address too.
    const QVariantList rows = state.suggestionRows();
    QCOMPARE(rows.size(), 8);
    // A phrase is completed just like typed text: "github" becomes github.com, which is in the
    // existing list, and "git one" becomes gitone.com.
    QCOMPARE(rows.at(0).toMap().value(QStringLiteral("host")).toString(), QStringLiteral("github.com"));
    QCOMPARE(rows.at(0).toMap().value(QStringLiteral("phrase")).toString(), QStringLiteral("github"));
    QVERIFY(rows.at(0).toMap().value(QStringLiteral("duplicate")).toBool());
    QCOMPARE(rows.at(1).toMap().value(QStringLiteral("host")).toString(), QStringLiteral("gitlab.com"));
    QVERIFY(!rows.at(1).toMap().value(QStringLiteral("duplicate")).toBool());
    QCOMPARE(rows.at(2).toMap().value(QStringLiteral("url")).toString(), QStringLiteral("https://gitone.com"));
    // The phrase on the typed host is left out (the typed row offers it).
    state.onChanged(QStringLiteral("g4"));
    // The eight phrases for "git" are still held while the new wait runs. The text "g4" and the
    // phrase "g4" both lead to g4.com, so one row drops out at once.
    QCOMPARE(state.suggestionRows().size(), 7);
    clock.advance(300);
    QTRY_VERIFY(!state.loading());

    // Cleared: the rows go at once, the suggestions 300 ms later.
    state.onChanged(QString());
    QVERIFY(state.typedUrl().isEmpty());
    clock.advance(299);
    QCOMPARE(state.suggestions().size(), 8);
    clock.advance(1);
    QTRY_VERIFY(state.suggestions().isEmpty());
    // Still the requests for "git" and "g4" only: empty text clears the list without asking the
    // service.
    QCOMPARE(requestsTo("/ac/"), 2);
}

void AddShortcutSheetStateTest::lateSuggestionIsDropped()
{
    platform::FakeClock clock;
    AddShortcutSheetState state(m_http);
    ScriptedResponse slow = ScriptedResponse::ok(R"([{"phrase":"old"}])", "application/json");
    // Holds the answer back long enough for the test to see loading() and change the text while
    // the request is open.
    slow.headerDelayMs = 300;
    m_server.enqueue("/ac/", slow);
    state.onChanged(QStringLiteral("ol"));
    clock.advance(300);
    QTRY_VERIFY(state.loading());
    // The text moved on before the answer came.
    state.onChanged(QStringLiteral("olx"));
    // The clock does not move again, so the wait started by "olx" cannot run out and no newer
    // answer can replace the list.
    QTRY_VERIFY_WITH_TIMEOUT(!state.loading(), 5000);
    QVERIFY(state.suggestions().isEmpty());
}

void AddShortcutSheetStateTest::oversizedSuggestionAnswerIsDropped()
{
    platform::FakeClock clock;
    AddShortcutSheetState state(m_http);
    // A hostile service: a valid start, then an answer that never ends.
    ScriptedResponse endless = ScriptedResponse::ok(QByteArray(R"([{"phrase":"big"})") + QByteArray(64 * 1024, ' '),
                                                    "application/json");
    // This is 16 GiB. The cast comes before the shift because a 32-bit int cannot be shifted by
    // 34.
    endless.repeatBodyTo = qint64(1) << 34;
    m_server.enqueue("/ac/", endless);
    state.onChanged(QStringLiteral("big"));
    clock.advance(300);
    QTRY_VERIFY(state.loading());
    // Virtual time stands still here, so no timeout on that clock can end the request.
    QTRY_VERIFY_WITH_TIMEOUT(!state.loading(), 10000);
    QVERIFY(state.suggestions().isEmpty());
}

void AddShortcutSheetStateTest::reachability_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("heads");
    QTest::addColumn<int>("gets");
    QTest::newRow("200") << "up.test" << int(Reach::Reachable) << 1 << 0;
    // An error status still shows that a server answered, so 405 counts as reachable and no GET
    // follows.
    QTest::newRow("405 to HEAD") << "nohead.test" << int(Reach::Reachable) << 1 << 0;
    // Both counts are 0 because this host is mapped to the closed port: nothing reaches the server
    // that does the counting.
    QTest::newRow("closed port") << "closed.test" << int(Reach::Unreachable) << 0 << 0;
    QTest::newRow("hang") << "hang.test" << int(Reach::Unreachable) << 1 << 1;
}

void AddShortcutSheetStateTest::reachability()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(int, heads);
    QFETCH(int, gets);
    platform::FakeClock clock;
    AddShortcutSheetState state(m_http);
    state.onChanged(text);
    // The state reports Checking from the moment of typing, 600 ms before a request goes out.
    QCOMPARE(state.reach(), Reach::Checking);
    clock.advance(599);
    QCoreApplication::processEvents();
    QCOMPARE(requestsTo(text.toLatin1()), 0);
    clock.advance(1);
    if (text == QLatin1StringView("hang.test")) {
        // No answer: 5 s for HEAD, then 5 s for GET.
        QTRY_COMPARE(requestsTo("hang.test", "HEAD"), 1);
        // The HEAD has reached the server before the clock moves on. It left at 600 ms of virtual
        // time, so its limit is 5600; this stops at 5599, where the result must still be open. The
        // GET then runs until 10600.
        clock.advance(4999);
        QCoreApplication::processEvents();
        QCOMPARE(state.reach(), Reach::Checking);
        clock.advance(1);
        QTRY_COMPARE(requestsTo("hang.test", "GET"), 1);
        clock.advance(5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(int(state.reach()), expected, 10000);
    QCOMPARE(requestsTo(text.toLatin1(), "HEAD"), heads);
    QCOMPARE(requestsTo(text.toLatin1(), "GET"), gets);
}

void AddShortcutSheetStateTest::twoWordsNeverProbe()
{
    platform::FakeClock clock;
    AddShortcutSheetState state(m_http);
    state.onChanged(QStringLiteral("up.test"));
    QCOMPARE(state.reach(), Reach::Checking);
    // A late answer for an earlier host changes nothing: the field moved on to two words.
    clock.advance(600);
    state.onChanged(QStringLiteral("two words"));
    QCOMPARE(state.reach(), Reach::Unknown);
    // Two words still get an address that could be saved, but reach stays Unknown instead of
    // turning to Checking.
    QCOMPARE(state.typedUrl(), QStringLiteral("https://twowords.com"));
    // Goes past the 600 ms debounce, so a check scheduled for the two words would have started by
    // now.
    clock.advance(1000);
    QTRY_COMPARE(requestsTo("up.test", "HEAD"), 1);
    QTest::qWait(100); // quiet window: the late answer sets no reach
    QCOMPARE(state.reach(), Reach::Unknown);
}

// Creates a QCoreApplication without a GUI, which is enough for sockets and the QTRY macros. The
// moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(AddShortcutSheetStateTest)
#include "addshortcutsheetstatetest.moc"
