/*
 * Drives the browser with fake web views and checks what the assistant learns from it: the
 * address, title and script results held by the shared page context, and the addresses the brain
 * service then sends to its reader service. In the tab tests a view's scriptAnswer plays the
 * engine's JSON reply, finishLoad reports the load, and the context picks the page up through the
 * hookup made in initTestCase. The context and the service hosts are process-wide, so state can
 * pass from one test to the next; tests clear the context or dispose their page to start or end
 * without one.
 */
#include "assistant/osselbrainservice.h"
#include "support/testbrowserpage.h"
#include "assistant/osselpagecontext.h"
#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "support/awaittask.h"
#include "support/heldreads.h"
#include "support/scriptedhttpserver.h"
#include "webview/fakewebviewcontroller.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace corvane;
using namespace corvane::assistant;
using namespace Qt::StringLiterals;
using webview::FakeWebViewController;
using testsupport::awaitTask;

class OsselPageContextTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. No tab test hands its page to the context directly, so without
    // this hookup their waits for an address would time out.
    void initTestCase() { OsselPageContext::followBrowserPages(); }
    void followsFinishedLoadsAndClearsWithThePage();
    void hostilePageTextIsReadOffTheUiThread();
    void notifiesOnlyRealChanges();
    void decodesScriptResults_data();
    void decodesScriptResults();
    void privateTabNeverReachesTheReader();
    void readerGetsNoQueryOrFragment_data();
    void readerGetsNoQueryOrFragment();

private:
    platform::HttpClient m_http;
    // Built from m_http, so it must stay declared after it: members are initialised in declaration
    // order.
    OsselBrainService m_brain{m_http};
};

void OsselPageContextTest::followsFinishedLoadsAndClearsWithThePage()
{
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    browser::BrowsingLibrary library{prefs};
    corvane::testsupport::TestBrowserPage page{&library, [](browser::BrowserTab *tab) {
                                                   auto *view = new FakeWebViewController(tab->id());
                                                   // A hostile title: quotes and a backslash, as the engine's JSON.
                                                   view->scriptAnswer = [](const QString &script) -> std::optional<QString> {
                                                       if (script == u"document.title"_s)
                                                           return uR"("Say \"hi\" \\ now")"_s;
                                                       return std::nullopt;
                                                   };
                                                   return view;
                                               }};
    // The .test domain is reserved, so this search address can't reach a real engine.
    page.navigation()->setEngineSource([] { return webview::SearchEngineRef{u"https://search.test/?q="_s, u"https://search.test/"_s}; });
    auto &context = OsselPageContext::instance();
    browser::BrowserTab *tab = page.pageTabs()->addNewTab(u"http://127.0.0.1:8080/a"_s);
    auto *view = qobject_cast<FakeWebViewController *>(tab->controller());
    QVERIFY(view);
    // The fake view is told that its load has finished; this is what makes the context read the
    // title and take the address.
    view->finishLoad(QUrl(u"http://127.0.0.1:8080/a"_s));
    QTRY_COMPARE(context.urlText(), u"http://127.0.0.1:8080/a"_s);
    QCOMPARE(context.titleText(), uR"(Say "hi" \ now)"_s);
    QCOMPARE(context.controller(), view);
    QVERIFY(context.hasActivePage());

    // Scripts run through it come back decoded.
    view->scriptAnswer = [](const QString &) -> std::optional<QString> { return uR"("line\none")"_s; };
    // The reply holds a backslash and an n as two characters; the expected text holds one real
    // line break.
    QCOMPARE(awaitTask(context.runJavaScriptReturning(u"x"_s)), std::optional<QString>(u"line\none"_s));

    // Created after the load, so it counts only what disposing the page causes.
    QSignalSpy changed(&context, &OsselPageContext::changed);
    page.dispose();
    // Address and view go together in a single notification; a listener never gets one signal for
    // each.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!context.hasActivePage());
    QVERIFY(!context.controller());
    // With no view the call still completes, with an empty result, so a caller that awaits it
    // isn't left hanging.
    QCOMPARE(awaitTask(context.runJavaScriptReturning(u"x"_s)), std::nullopt);
}

// A page's text comes back decoded on a worker, the UI thread turning its events meanwhile; a
// title made megabytes long is not taken, while the address is.
void OsselPageContextTest::hostilePageTextIsReadOffTheUiThread()
{
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    browser::BrowsingLibrary library{prefs};
    // About two million characters. The lambdas below capture it by value, which is cheap because
    // QString shares its data.
    const QString text(2 * 1024 * 1024, u'w');
    corvane::testsupport::TestBrowserPage page{&library, [text](browser::BrowserTab *tab) {
                                                   auto *view = new FakeWebViewController(tab->id());
                                                   // Each script gets the same huge answer, so the
                                                   // title script receives it too, which is what the
                                                   // empty title below relies on.
                                                   view->scriptAnswer = [text](const QString &) -> std::optional<QString> {
                                                       return u'"' + text + u'"';
                                                   };
                                                   return view;
                                               }};
    page.navigation()->setEngineSource([] { return webview::SearchEngineRef{u"https://search.test/?q="_s, u"https://search.test/"_s}; });
    auto &context = OsselPageContext::instance();
    browser::BrowserTab *tab = page.pageTabs()->addNewTab(u"http://127.0.0.1:8080/long"_s);
    auto *view = qobject_cast<FakeWebViewController *>(tab->controller());
    QVERIFY(view);
    view->finishLoad(QUrl(u"http://127.0.0.1:8080/long"_s));
    QTRY_COMPARE(context.urlText(), u"http://127.0.0.1:8080/long"_s);
    // The address was taken although the title was refused: an oversized title doesn't cost the
    // context its page.
    QCOMPARE(context.titleText(), QString());

    // Set up after the load has been handled, so that the script call below is the one read it
    // counts.
    testsupport::HeldReads held;
    // The outer optional tells whether the continuation has run, the inner one is the script's own
    // result. A single optional couldn't tell "not finished" from "finished with nothing".
    std::optional<std::optional<QString>> got;
    auto reading = context.runJavaScriptReturning(u"document.body.innerText"_s).then([&](std::optional<QString> value) { got = value; });
    // The wait turns this thread's event loop while the read is held, which shows that the loop
    // isn't blocked by it.
    QTRY_COMPARE(held.started(), 1);
    QVERIFY(held.thread() != QThread::currentThread());
    QVERIFY(!got);
    // Until this call the read can't finish, so the check that nothing has arrived doesn't depend
    // on timing.
    held.release();
    QTRY_VERIFY(got);
    QCOMPARE(*got, std::optional<QString>(text));
    page.dispose();
}

void OsselPageContextTest::notifiesOnlyRealChanges()
{
    auto &context = OsselPageContext::instance();
    // The context outlives each test, so a page left by an earlier one would change the counts
    // below.
    context.clear();
    // Both views live on the stack. The later update with a null view replaces the pointer to b
    // before they go out of scope.
    FakeWebViewController a(u"a"_s), b(u"b"_s);
    QSignalSpy changed(&context, &OsselPageContext::changed);
    context.update(&a, u"T"_s, u"https://x.test/"_s);
    // View, title and address are all the same as before, so the count stays at one.
    context.update(&a, u"T"_s, u"https://x.test/"_s);
    QCOMPARE(changed.count(), 1);
    context.update(&b, u"T"_s, u"https://x.test/"_s); // a new view alone
    QCOMPARE(changed.count(), 2);
    // This passes an address that is present but empty, which differs from std::nullopt. It counts
    // as a change, the third.
    context.update(nullptr, u"T"_s, QString());
    QVERIFY(!context.hasActivePage()); // an empty address is no page
    context.clear();
    // The fourth signal comes from clear(): a present but empty address is still something to
    // clear.
    QCOMPARE(changed.count(), 4);
    context.update(nullptr, u"only a title"_s, std::nullopt);
    // Drops the signals counted so far, so that only the next clear() is measured.
    changed.clear();
    context.clear(); // no address and no view: nothing to clear
    QCOMPARE(changed.count(), 0);
}

void OsselPageContextTest::decodesScriptResults_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addRow("string") << uR"("a\"b")"_s << uR"(a"b)"_s << true;
    // A bare number or boolean comes back as its JSON text, so a caller gets a string for these
    // too.
    QTest::addRow("number") << u"42"_s << u"42"_s << true;
    QTest::addRow("boolean") << u"true"_s << u"true"_s << true;
    QTest::addRow("not json") << u"\"unterminated"_s << QString() << false;
    // Each part is valid JSON alone, but a script result has to be exactly one value.
    QTest::addRow("two values") << u"1,2"_s << QString() << false;
}

void OsselPageContextTest::decodesScriptResults()
{
    QFETCH(QString, json);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto decoded = OsselPageContext::decodeScriptResult(json);
    QCOMPARE(decoded.has_value(), valid);
    // A rejected input has no value to dereference; the text column is a filler in those rows.
    if (valid)
        QCOMPARE(*decoded, text);
}

void OsselPageContextTest::privateTabNeverReachesTheReader()
{
    // The reader service on this machine records every address it is handed.
    testsupport::ScriptedHttpServer reader;
    QVERIFY(reader.listen());
    reader.setHandler([](const testsupport::RecordedRequest &) -> std::optional<testsupport::ScriptedResponse> {
        return testsupport::ScriptedResponse::ok("Some text of the page that is long enough to be in a summary of it.", "text/plain");
    });
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setBaseUrl(OsselBrainService::kReaderService, reader.url("/reader"));
    // The other services point at the same local server, so their requests are recorded too and
    // the loop at the end covers them.
    for (const char *service : {"ossel_instant_answers", "ossel_wikipedia_en", "ossel_translation"})
        hosts.setBaseUrl(QString::fromLatin1(service), reader.url("/other"));

    platform::FakeClock clock;
    platform::PrefsStore prefs;
    browser::BrowsingLibrary library{prefs};
    corvane::testsupport::TestBrowserPage page{&library, [](browser::BrowserTab *tab) {
                                                   auto *view = new FakeWebViewController(tab->id());
                                                   // No readable text: the reader service would be asked.
                                                   view->scriptAnswer = [](const QString &script) -> std::optional<QString> {
                                                       if (script == u"document.title"_s)
                                                           return u"\"Secret title\""_s;
                                                       return u"\"\""_s;
                                                   };
                                                   return view;
                                               }};
    page.navigation()->setEngineSource([] { return webview::SearchEngineRef{u"https://search.test/?q="_s, u"https://search.test/"_s}; });
    auto &context = OsselPageContext::instance();
    // Starts from no page, so that the wait for the regular address below proves this tab was
    // picked up.
    context.clear();
    const QString regularAddress = u"http://127.0.0.1:8080/regular"_s;
    browser::BrowserTab *regular = page.pageTabs()->addNewTab(regularAddress);
    qobject_cast<FakeWebViewController *>(regular->controller())->finishLoad(QUrl(regularAddress));
    // The context must hold a page before the private tab opens. Otherwise the later check for no
    // active page would pass without anything having been cleared.
    QTRY_COMPARE(context.urlText(), regularAddress);

    const QString secret = u"http://127.0.0.1:8080/private-diagnosis?patient=42"_s;
    // The second argument opens the tab as a private one, which the next line confirms.
    browser::BrowserTab *hidden = page.pageTabs()->addNewTab(secret, true);
    QVERIFY(hidden->isIncognito());
    auto *view = qobject_cast<FakeWebViewController *>(hidden->controller());
    QVERIFY(view);
    view->finishLoad(QUrl(secret));
    // The private page is not the assistant's, and the regular one behind it is not either.
    QTRY_VERIFY(!context.hasActivePage());
    QVERIFY(context.controller() != view);

    auto &brain = m_brain;
    const OsselContext english{i18n::AppLocale(u"en"_s)};
    // Each call is awaited to its end, so the requests it makes are recorded before the list is
    // examined.
    awaitTask(brain.summariseActivePage(english));
    awaitTask(brain.askAboutActivePage(u"what is this about"_s, english));
    // The question shares words with the private address but lacks its hyphen, so sending the
    // question itself to a service doesn't trip the check below.
    awaitTask(brain.answer(u"zzqx private diagnosis"_s, english));
    for (const testsupport::RecordedRequest &r : reader.requests())
        QVERIFY2(!r.path.contains("private-diagnosis") && !r.path.contains("patient"), r.path.constData());
    // The reader's path is its base followed by the address without its query, so this is the form
    // a request for the private page would take.
    QCOMPARE(reader.requestCount("/reader/http://127.0.0.1:8080/private-diagnosis"), 0);
    page.dispose();
}

void OsselPageContextTest::readerGetsNoQueryOrFragment_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("sent"); // empty: nothing is sent
    QTest::addRow("query and fragment") << u"https://example.org/a/b?session=s3cret&q=x#part"_s << QByteArray("/reader/https://example.org/a/b");
    QTest::addRow("user info") << u"https://me:pw@example.org/a"_s << QByteArray("/reader/https://example.org/a");
    QTest::addRow("bare path") << u"https://example.org/a"_s << QByteArray("/reader/https://example.org/a");
    // A local file's address isn't sent at all, not even in shortened form.
    QTest::addRow("a local file") << u"file:///home/me/notes.html"_s << QByteArray();
}

void OsselPageContextTest::readerGetsNoQueryOrFragment()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, sent);
    testsupport::ScriptedHttpServer reader;
    QVERIFY(reader.listen());
    reader.setHandler([](const testsupport::RecordedRequest &) -> std::optional<testsupport::ScriptedResponse> {
        return testsupport::ScriptedResponse::ok("A page.", "text/plain");
    });
    platform::ServiceHosts::instance().setBaseUrl(OsselBrainService::kReaderService, reader.url("/reader"));
    // Leaves no page from an earlier test, so the address passed in is the only one in play.
    OsselPageContext::instance().clear();
    awaitTask(m_brain.summariseUrl(address, std::nullopt));
    if (sent.isEmpty()) {
        // The summary has already been awaited, so an empty list here means no request was made,
        // not that one is still to come.
        QVERIFY(reader.requests().isEmpty());
        return;
    }
    // The size is checked first because first() must not be called on an empty list.
    QCOMPARE(reader.requests().size(), 1);
    QCOMPARE(reader.requests().first().path, sent);
}

// Runs on a core application without a GUI, which is enough because the views are fakes.
QTEST_GUILESS_MAIN(OsselPageContextTest)
#include "osselpagecontexttest.moc"
