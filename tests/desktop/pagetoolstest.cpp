// The page tools in real pages on loopback: translation against a loopback translator that echoes
// each text with its language pair in front, the language sheet over it, and reader mode.
#include "webview/pageserver.h"
#include "webview/webenginetestmain.h"

#include "desktop/desktopcommands.h"
#include "desktop/devtoolspagestate.h"
#include "desktop/pagetranslationservice.h"
#include "desktop/readermodepagestate.h"
#include "i18n/settingsstrings.h"
#include "desktop/translatesheetstate.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "support/fakedesktop.h"
#include "support/quickitems.h"
#include "platform/messagebarhost.h"
#include "support/heldreads.h"
#include "support/scriptedhttpserver.h"
#include "uikit/qmltables.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <memory>


using namespace corvane;
using namespace corvane::desktop;
using namespace Qt::StringLiterals;
using testsupport::RecordedRequest;
using testsupport::ScriptedResponse;

namespace {

// Takes what follows the question mark in the request target. Without one, indexOf gives -1 and
// the whole path is read as the query. Values stay percent-encoded until a caller asks for them
// fully decoded.
QUrlQuery queryOf(const RecordedRequest &request)
{
    return QUrlQuery(QString::fromLatin1(request.path.mid(request.path.indexOf('?') + 1)));
}

// For "Hello" and "en|fr" this gives "[en|fr] Hello", so a translated text shows both the pair
// that was asked for and the exact text that was sent.
QString echoed(const QString &q, const QString &pair) { return u'[' + pair + u"] "_s + q; }

} // namespace

// The engine, window, profiles, page server and translator are built once in initTestCase and
// shared by the tests. Tabs, stacks and the pages on them belong to one test: the helpers register
// them in m_made and cleanup() deletes them. A test that points the translation service at another
// server has to put m_translator's address back, because that setting is process-wide.
class PageToolsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void translatesInPlace();
    void sameLanguageSendsNothingAndSecondLanguageSendsOriginals();
    void collectionStopsAtItsCap();
    void splitsRequests_data();
    void splitsRequests();
    void decodes();
    void oversizedAnswerIsCut_data();
    void oversizedAnswerIsCut();
    void answerIsReadOffTheCallersThread();
    void pageTextsAreReadOffTheCallersThread();
    void closingThePageStopsItsTranslation();
    void sheetKeepsRecentsAndRunsOneAtATime();
    void sheetStaysOpenWhenTranslatorIsDown();
    void sheetMadeByQmlKeepsTheClientItWasMadeWith();
    void translateActionOpensTheSheetOnlyForAPage();
    void readerShowsTheArticleAndLeavesTheTab();
    void readerSaysWhenThereIsNoArticle();
    void devToolsHookRecordsOncePerDocument();
    void devToolsRecordsRequests();
    void devToolsEvaluatesInThePage();
    void devToolsCutsALongSource();
    void devToolsReadsThePageOffTheUiThread();

private:
    // What the translations in these tests are asked through.
    platform::HttpClient m_http;
    QObject *pushReader(webview::IWebViewController *controller, const QUrl &url);
    QObject *pushPage(const QUrl &view, webview::IWebViewController *controller, const QUrl &url);
    DevToolsPageState *openDevTools(webview::IWebViewController *controller);
    // Elements 0, Console 1, Network 2.
    void showTab(DevToolsPageState *tools, int tab);
    // Leads from a tools state back to the page showing it, which is where the current tab is set.
    // Owns neither.
    QHash<DevToolsPageState *, QObject *> m_devToolsPages;
    // A tab's view showing html, served from loopback (or the address given instead).
    webview::QuickWebViewController *openPage(const QByteArray &html, const QUrl &instead = {});
    // Returns the script's value if it is a string and an empty string for other types, so scripts
    // convert numbers with String() first.
    QString eval(webview::IWebViewController *c, const QString &js);

    // Declared before the profiles so that the directory is removed after they are gone.
    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<webview::WebProfiles> m_profiles;
    // What the tools QML makes copy into: their engine's clipboard.
    platform::FakeClipboard m_clipboard;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Deleted from the back by cleanup(). Views are appended, controllers and stacks prepended, so
    // every view goes before any controller; the front is the latest controller or stack.
    QList<QObject *> m_made;
    PageServer m_pages;
    testsupport::ScriptedHttpServer m_translator;
    // Read by the translator's handler at each request, so a test can switch it between two
    // translations.
    bool m_translatorDown = false;
    desktop::DesktopCommands m_commands;
};

void PageToolsTest::initTestCase()
{
    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<webview::WebProfiles>(m_storage->path());
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(u"qrc:/"_s);
    // The sheets the views make take the desktop's layers as they are made.
    testsupport::attachQuietDesktop(*m_engine, {.clipboard = &m_clipboard});
    // The key layer runs its bindings through commands of the test's own.
    uikit::attachTable(*m_engine, desktop::keyLayerViews(m_commands));
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(900, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(m_pages.start());
    QVERIFY(m_translator.listen());
    // Answers in the service's JSON shape with the echoed text, or with 503 while the translator
    // is marked as down. It runs for every request, so the answer follows the query and needs no
    // preparation per test.
    m_translator.setHandler([this](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
        if (m_translatorDown)
            return ScriptedResponse::withStatus(503);
        const QUrlQuery q = queryOf(request);
        const QJsonObject reply{{u"responseStatus"_s, 200},
                                {u"responseData"_s, QJsonObject{{u"translatedText"_s,
                                                                 echoed(q.queryItemValue(u"q"_s, QUrl::FullyDecoded),
                                                                        q.queryItemValue(u"langpair"_s, QUrl::FullyDecoded))}}}};
        return ScriptedResponse::ok(QJsonDocument(reply).toJson(), "application/json; charset=utf-8");
    });
    // The service looks its host up by name, so this redirects translations to loopback whichever
    // client carries them.
    platform::ServiceHosts::instance().setBaseUrl(QString(PageTranslationService::serviceName), m_translator.url("/"));
}

void PageToolsTest::init()
{
    // Request counts in the tests are absolute, so they have to start from zero.
    m_translator.clearRequests();
    m_translatorDown = false;
    // The sheet's target language and recent picks are stored in the preferences and would
    // otherwise reach the next test.
    platform::PrefsStore::instance().clear();
}

void PageToolsTest::cleanup()
{
    // The map's pointers lead into the stacks about to be deleted, so it is emptied first.
    m_devToolsPages.clear();
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        delete *it;
    m_made.clear();
}

// Serves the html under a path of its own, builds a controller and a TabWebView for it, and
// returns the controller once the page has finished loading. Gives null if the view cannot be
// created or the load takes longer than 20 seconds, which is why callers check the result before
// using it.
webview::QuickWebViewController *PageToolsTest::openPage(const QByteArray &html, const QUrl &instead)
{
    // Counts over the whole run, so neither a path nor a tab id is used twice and no page can be
    // answered from another test's html.
    static int n = 0;
    const QByteArray path = "/page" + QByteArray::number(++n);
    m_pages.setPage(path, html);
    auto *controller = new webview::QuickWebViewController(u"tab_%1"_s.arg(n), m_profiles->ordinary());
    m_made.prepend(controller);
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nimport Corvane.Webview\nTabWebView { width: 900; height: 700 }\n",
                      QUrl(u"qrc:/test/TabWebView.qml"_s));
    // The controller is an initial property, so the view has it before its bindings are first
    // evaluated.
    auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties({{u"controller"_s, QVariant::fromValue(controller)}}));
    if (!item)
        return nullptr;
    item->setParentItem(m_window->contentItem());
    m_made.append(item);
    // The spy has to exist before load(), or a fast page could finish unobserved.
    QSignalSpy finished(controller, &webview::IWebViewController::pageFinished);
    controller->load(instead.isEmpty() ? m_pages.url(path) : instead);
    return finished.wait(20000) ? controller : nullptr;
}

QString PageToolsTest::eval(webview::IWebViewController *c, const QString &js)
{
    // Runs in the application's script world, which shares the DOM with the page but not its
    // JavaScript globals. Tests that need the page's own variables use the Main world.
    QFuture<webview::ScriptResult> f = c->runScript(js, webview::ScriptWorld::Application);
    if (!QTest::qWaitFor([&f] { return f.isFinished(); }, 10000))
        return u"(no answer)"_s;
    const webview::ScriptResult r = f.result();
    // The value arrives as bare JSON, such as "kept" in its quotes. Wrapping it in brackets makes
    // an array, which QJsonDocument accepts as a whole document, and the first element is the
    // value.
    return QJsonDocument::fromJson("[" + r.json.toUtf8() + "]").array().first().toString();
}

// Whitespace around a text stays, attributes are written, equal texts cost one request, and the
// placeholder of a text field is left alone.
void PageToolsTest::translatesInPlace()
{
    // The fixture mixes what is translated with what is skipped: the hidden paragraph, the lone
    // exclamation mark, the script and the placeholder add nothing to the count or to the
    // requests.
    auto *page = openPage("<html lang='en'><body><p id='p'>  Hello world  </p>"
                          "<button id='b' title='Open the menu'>Menu button</button>"
                          "<input id='i' placeholder='Type here'>"
                          "<ul><li>Same text</li><li>Same text</li><li>Same text</li><li>Same text</li><li>Same text</li></ul>"
                          "<p style='display:none'>Hidden words</p><p>!</p><script>var x = 'code';</script></body></html>");
    QVERIFY(page);
    // waitFor runs an event loop until the task ends, so the temporary service lives through the
    // whole translation.
    const auto result = QCoro::waitFor(PageTranslationService(m_http).translate(page, u"fr"_s));
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().message));
    // Hello world, Menu button, five times Same text, the title.
    QCOMPARE(result.value().translatedCount, 8);
    // Eight places hold four distinct texts, since the five list items share one request.
    QCOMPARE(m_translator.requestCount("/get"), 4);
    QStringList sent;
    for (const RecordedRequest &r : m_translator.requests("/get"))
        sent.append(queryOf(r).queryItemValue(u"q"_s, QUrl::FullyDecoded));
    // The order in which requests arrive is not part of what is tested, so the texts are sorted
    // before they are compared.
    sent.sort();
    QCOMPARE(sent, (QStringList{u"Hello world"_s, u"Menu button"_s, u"Open the menu"_s, u"Same text"_s}));
    const RecordedRequest first = m_translator.requests("/get").first();
    QCOMPARE(queryOf(first).queryItemValue(u"langpair"_s, QUrl::FullyDecoded), u"en|fr"_s);
    QVERIFY(first.header("User-Agent").startsWith("Corvane/1.0 (page translation; "));
    // The two blanks on either side are still there although the text was sent without them.
    QCOMPARE(eval(page, u"document.getElementById('p').firstChild.nodeValue"_s), u"  [en|fr] Hello world  "_s);
    QCOMPARE(eval(page, u"document.getElementById('b').title"_s), u"[en|fr] Open the menu"_s);
    QCOMPARE(eval(page, u"document.getElementById('i').placeholder"_s), u"Type here"_s);
    QCOMPARE(eval(page, u"document.querySelectorAll('li')[4].textContent"_s), u"[en|fr] Same text"_s);
    QCOMPARE(eval(page, u"document.documentElement.getAttribute('data-corvane-translated')"_s), u"fr"_s);
}

void PageToolsTest::sameLanguageSendsNothingAndSecondLanguageSendsOriginals()
{
    auto *page = openPage("<html lang='en-US'><body><p id='p'>Good morning</p></body></html>");
    QVERIFY(page);
    // The page says en-US and the target is en: both come down to "en", so no request is needed.
    // The text still counts as one section and the document's language is rewritten to the target.
    auto same = QCoro::waitFor(PageTranslationService(m_http).translate(page, u"en"_s));
    QVERIFY(same.ok());
    QCOMPARE(same.value().translatedCount, 1);
    QCOMPARE(m_translator.requestCount("/get"), 0);
    QCOMPARE(eval(page, u"document.documentElement.lang"_s), u"en"_s);

    QVERIFY(QCoro::waitFor(PageTranslationService(m_http).translate(page, u"fr"_s)).ok());
    QCOMPARE(eval(page, u"document.getElementById('p').textContent"_s), u"[en|fr] Good morning"_s);
    QCOMPARE(eval(page, u"document.documentElement.lang"_s), u"fr"_s);
    m_translator.clearRequests();
    // The page now declares "fr" and shows the French text, yet the request has to carry the
    // original words with "en" as the source. Sending what is on the page would give "[fr|de]
    // [en|fr] Good morning". The target "de_DE" is sent as "de".
    QVERIFY(QCoro::waitFor(PageTranslationService(m_http).translate(page, u"de_DE"_s)).ok());
    QCOMPARE(m_translator.requestCount("/get"), 1);
    const QUrlQuery q = queryOf(m_translator.requests("/get").first());
    QCOMPARE(q.queryItemValue(u"q"_s, QUrl::FullyDecoded), u"Good morning"_s);
    QCOMPARE(q.queryItemValue(u"langpair"_s, QUrl::FullyDecoded), u"en|de"_s);
    QCOMPARE(eval(page, u"document.getElementById('p').textContent"_s), u"[en|de] Good morning"_s);
}

void PageToolsTest::collectionStopsAtItsCap()
{
    // There are 300 paragraphs and one title attribute, more than the 240 items one collection may
    // return.
    QByteArray html = "<html><body><div title='A hint'>";
    for (int i = 1; i <= 300; ++i)
        html += "<p>Paragraph number " + QByteArray::number(i) + "</p>";
    auto *page = openPage(html + "</div></body></html>");
    QVERIFY(page);
    QFuture<webview::ScriptResult> f = page->runScript(PageTranslationService::collectionScript(), webview::ScriptWorld::Application);
    QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 10000);
    const webview::ScriptResult r = f.result();
    QVERIFY(r.ok);
    const auto reply = PageTranslationService::decodeWebViewJson(QJsonDocument::fromJson("[" + r.json.toUtf8() + "]").array().first());
    QVERIFY(reply.ok());
    const QVariantList items = reply.value().value(u"items"_s).toList();
    QCOMPARE(items.size(), 240);
    QVERIFY(reply.value().value(u"truncated"_s).toBool());
    // The last item is paragraph 240, so the title on the surrounding div has taken none of the
    // places. The ids below say the same, as they all begin with "n".
    QCOMPARE(items.last().toMap().value(u"text"_s).toString(), u"Paragraph number 240"_s);
    for (const QVariant &item : items)
        QVERIFY(item.toMap().value(u"id"_s).toString().startsWith(u'n'));
}

void PageToolsTest::splitsRequests_data()
{
    QTest::addColumn<QString>("text");
    // The UTF-8 length of each piece, in order, against a limit of 450 bytes. 500 letters of two
    // bytes make 1000 bytes: 450, 450 and 100. Of 150 code points of four bytes, 112 fit in a
    // piece, which is 448 bytes, and the other 38 make 152.
    QTest::addColumn<QList<int>>("sizes");

    QTest::addRow("empty") << u"   "_s << QList<int>{};
    // The blanks at both ends are dropped before measuring, which leaves 10 of the 12 bytes.
    QTest::addRow("short") << u" short text "_s << QList<int>{10};
    // Two-byte letters without whitespace: cut on code points at 450 bytes.
    QTest::addRow("1000 bytes without blanks") << QString(500, QChar(0xE9)) << QList<int>{450, 450, 100};
    // Four-byte code points are never split.
    QTest::addRow("four-byte code points") << QString::fromUcs4(std::u32string(150, U'\U0001F600').c_str()) << QList<int>{448, 152};
    // Words of nine letters and a blank: cut after the last blank of each piece.
    QString words;
    for (int i = 0; i < 60; ++i)
        words += u"abcdefghi "_s;
    // Sixty words of ten bytes make 600. The first 45 end with a blank exactly at 450, and the
    // other 15 take 150. Each piece then loses its trailing blank, giving 449 and 149.
    QTest::addRow("cut after a blank") << words << QList<int>{449, 149};
    // The only blank lies in the first half: cut at the byte limit instead.
    QTest::addRow("blank early") << (u"ab "_s + QString(600, u'x')) << QList<int>{450, 153};
}

void PageToolsTest::splitsRequests()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, sizes);
    const QStringList pieces = PageTranslationService::splitUtf8ForRequest(text);
    QList<int> got;
    for (const QString &piece : pieces)
        got.append(int(piece.toUtf8().size()));
    QCOMPARE(got, sizes);
    // Pieces lose the blanks at their edges, so the comparison leaves blanks out on both sides. It
    // shows that no other character is lost, doubled or moved.
    QString joined = pieces.join(QString());
    QString expected = text;
    expected.remove(u' ');
    joined.remove(u' ');
    QCOMPARE(joined, expected);
}

void PageToolsTest::decodes()
{
    using S = PageTranslationService;
    // The entity is escaped twice: "&amp;lt;" becomes "&lt;" and then "<", so one round of
    // unescaping would not do. Blanks at the ends are trimmed.
    QCOMPARE(S::decodeMyMemoryResponse(R"({"responseStatus":200,"responseData":{"translatedText":" a &amp;lt; b &#39;c&#39; "}})"),
             std::optional<QString>(u"a < b 'c'"_s));
    // The status may come as a string, and "403" still counts as a refusal although a text is
    // present.
    QCOMPARE(S::decodeMyMemoryResponse(R"({"responseStatus":"403","responseData":{"translatedText":"x"}})"), std::nullopt);
    // A missing status is not what fails here; a translation of blanks alone counts as none.
    QCOMPARE(S::decodeMyMemoryResponse(R"({"responseData":{"translatedText":"  "}})"), std::nullopt);
    QCOMPARE(S::decodeMyMemoryResponse("<html>"), std::nullopt);
    // A reply that arrives as its JSON text, once more encoded as a string.
    const QJsonValue twice(QString::fromUtf8(QJsonDocument(QJsonArray{u"{\"items\":[]}"_s}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    // The value is a string that holds a quoted string that holds the object, so two layers have
    // to come off before "items" can be found.
    QVERIFY(S::decodeWebViewJson(twice).ok());
    QVERIFY(S::decodeWebViewJson(QJsonValue(u"{\"items\":[]}"_s)).value().contains(u"items"_s));
    // This parses as JSON but is an array, and a reply has to be an object.
    QCOMPARE(S::decodeWebViewJson(QJsonValue(u"[1]"_s)).error().message, u"Invalid page translation response."_s);
    QCOMPARE(S::normalizeSourceLanguage(u"pt-BR"_s), u"pt"_s);
    // The script subtag decides between the two Chinese variants; for other languages the part
    // after the separator is dropped.
    QCOMPARE(S::normalizeSourceLanguage(u"zh_Hant"_s), u"zh-TW"_s);
    QCOMPARE(S::normalizeSourceLanguage(u" "_s), u"autodetect"_s);
    QCOMPARE(S::normalizeTargetLanguage(u"ZH_cn"_s), u"zh-CN"_s);
    QCOMPARE(S::normalizeTargetLanguage(u"en-GB"_s), u"en"_s);
    // The kana in the first text settle on Japanese, although the second, with Chinese characters
    // alone, would not tell the two languages apart.
    QCOMPARE(S::guessSourceLanguage({u"これは"_s, u"漢字"_s}), u"ja"_s);
    QCOMPARE(S::guessSourceLanguage({u"Привет"_s}), u"ru"_s);
    QCOMPARE(S::guessSourceLanguage({u"plain"_s}), u"en"_s);
}

void PageToolsTest::oversizedAnswerIsCut_data()
{
    QTest::addColumn<bool>("endless");
    QTest::newRow("stalls past the cap") << false;
    QTest::newRow("endless") << true;
}

// A hostile translation service: an answer that starts as a translation and goes on past 4 MiB.
// The piece fails at the cap while the server still has the rest to send (a closed gate, or a body
// of a TiB); the clock stands still, so no time-out is what ends it.
void PageToolsTest::oversizedAnswerIsCut()
{
    QFETCH(bool, endless);
    constexpr qint64 cap = 4 * 1024 * 1024;
    platform::FakeClock clock;
    testsupport::ScriptedHttpServer hostileServer;
    QVERIFY(hostileServer.listen());
    // The opening of a well-formed answer with its text string left open, so what follows looks
    // like one very long translation.
    const QByteArray start = R"({"responseStatus":200,"responseData":{"translatedText":")";
    ScriptedResponse hostile;
    if (endless) {
        hostile = ScriptedResponse::ok(start + QByteArray(64 * 1024, 'x'), "application/json; charset=utf-8");
        // 1 << 40 bytes is a TiB, so the transfer cannot finish within the test's wait and only
        // the reader can end it.
        hostile.repeatBodyTo = qint64(1) << 40;
    } else {
        hostile = ScriptedResponse::ok(start + QByteArray(2 * cap, 'x') + "\"}}", "application/json; charset=utf-8");
        // The server sends 64 KiB more than the cap, 4,259,840 bytes of a body of over 8 MiB, and
        // then waits at the gate. The client can see the cap being passed but never the end of the
        // body.
        hostile.stallAfterBytes = cap + 64 * 1024;
        hostile.gate = std::make_shared<testsupport::ResponseGate>();
    }
    hostileServer.serve("/get", hostile);
    platform::ServiceHosts::instance().setBaseUrl(QString(PageTranslationService::serviceName), hostileServer.url("/"));
    PageTranslationService service(m_http);
    // The outer optional tells whether the task has ended, the inner one whether it gave a text.
    // An ended task without a translation is therefore a set outer value holding nullopt.
    std::optional<std::optional<QString>> outcome;
    // The lambda writes into a local by reference, so the task is kept in a variable of the same
    // function.
    auto task = service.translateText(u"Hello"_s, u"en"_s, u"fr"_s).then([&](std::optional<QString> r) { outcome = r; });
    QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
    // Put back before the comparisons, since a failed one returns from the test.
    platform::ServiceHosts::instance().setBaseUrl(QString(PageTranslationService::serviceName), m_translator.url("/"));
    QCOMPARE(*outcome, std::nullopt);
    // No open connection and a gate still closed mean that the client hung up while the server had
    // more to send.
    QTRY_COMPARE(hostileServer.openConnections(), 0);
    if (hostile.gate)
        QVERIFY(!hostile.gate->isOpen());
}

// The service's answer is read on a worker: held there, the caller's thread goes on with its events
// and the piece has not ended; let go, it reads as it would on its own (an answer under the cap but
// hostile: 3 MiB of escapes to undo). An owner that stops while its answer is read gets nothing at once.
void PageToolsTest::answerIsReadOffTheCallersThread()
{
    testsupport::ScriptedHttpServer hostileServer;
    QVERIFY(hostileServer.listen());
    QByteArray escapes;
    // One round is 20 bytes, so 150,000 rounds make 3,000,000 bytes, below the cap of 4,194,304.
    for (int i = 0; i < 150000; ++i)
        escapes += "&amp;lt;&#39;&quot; ";
    const QByteArray body = R"({"responseStatus":200,"responseData":{"translatedText":")" + escapes + "\"}}";
    const QByteArray type = "application/json; charset=utf-8";
    hostileServer.serve("/get", ScriptedResponse::ok(body, type));
    platform::ServiceHosts::instance().setBaseUrl(QString(PageTranslationService::serviceName), hostileServer.url("/"));
    const auto restore = qScopeGuard([this] {
        platform::ServiceHosts::instance().setBaseUrl(QString(PageTranslationService::serviceName), m_translator.url("/"));
    });
    // Read directly on this thread, before any reads are held, as the reference for the answer
    // that comes back through the worker.
    const std::optional<QString> alone = PageTranslationService::readAnswer(type, body);
    QVERIFY(alone && alone->startsWith(u"<'\" <"_s));
    PageTranslationService service(m_http);

    testsupport::HeldReads held;
    std::optional<std::optional<QString>> outcome;
    auto task = service.translateText(u"Hello"_s, u"en"_s, u"fr"_s).then([&](std::optional<QString> r) { outcome = r; });
    QTRY_COMPARE(held.started(), 1);
    bool ticked = false;
    // The timer can fire only if this thread gets back to its event loop, which a read on this
    // thread would prevent.
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(!outcome);
    QVERIFY(held.thread() != QThread::currentThread());
    held.release();
    QTRY_VERIFY(outcome);
    QCOMPARE(*outcome, alone);

    // A second hold for the cancelled request. It is never released before the outcome is checked,
    // so the result below cannot have come from a finished read.
    testsupport::HeldReads again;
    platform::CancelToken stop;
    outcome.reset();
    auto stopped = service.translateText(u"Hello"_s, u"en"_s, u"fr"_s, stop).then([&](std::optional<QString> r) { outcome = r; });
    QTRY_COMPARE(again.started(), 1);
    // Cancelled only after the read has started, so the stop arrives during the read and not
    // during the download.
    stop.cancel();
    QTRY_VERIFY(outcome);
    QCOMPARE(*outcome, std::nullopt);
}

// The texts a page hands over are read on a worker: held there, the page's translation asks the
// service nothing and has not ended while the caller's thread goes on; let go, it translates as ever.
void PageToolsTest::pageTextsAreReadOffTheCallersThread()
{
    auto *page = openPage("<html lang='en'><body><p id='p'>Hello world</p><p>Menu button</p></body></html>");
    QVERIFY(page);
    m_translator.clearRequests();
    // Held only once the page is open, so the first read to start is that of the texts the
    // translation collects.
    testsupport::HeldReads held;
    std::optional<platform::Result<PageTranslationResult>> result;
    PageTranslationService service(m_http);
    auto task = service.translate(page, u"fr"_s).then([&](platform::Result<PageTranslationResult> r) { result = r; });
    QTRY_COMPARE(held.started(), 1);
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(!result);
    // With the texts unread there is nothing to send yet, so an earlier request would mean that
    // they had been read elsewhere.
    QCOMPARE(m_translator.requestCount("/get"), 0);
    QVERIFY(held.thread() != QThread::currentThread());
    held.release();
    QTRY_VERIFY(result);
    QVERIFY(result->ok());
    QCOMPARE(result->value().translatedCount, 2);
    QCOMPARE(eval(page, u"document.getElementById('p').firstChild.nodeValue"_s), u"[en|fr] Hello world"_s);
}

// A page closed while its texts are with the service: the requests still out are stopped (the
// service sees its connection close before it answers) and the translation ends as gone.
void PageToolsTest::closingThePageStopsItsTranslation()
{
    testsupport::ScriptedHttpServer slowServer;
    QVERIFY(slowServer.listen());
    ScriptedResponse held = ScriptedResponse::ok(R"({"responseStatus":200,"responseData":{"translatedText":"x"}})",
                                                 "application/json; charset=utf-8");
    // The gate stays closed to the end, so the server never completes an answer and the connection
    // can close only from the client's side.
    held.gate = std::make_shared<testsupport::ResponseGate>();
    slowServer.serve("/get", held);
    platform::ServiceHosts::instance().setBaseUrl(QString(PageTranslationService::serviceName), slowServer.url("/"));
    const auto restore = qScopeGuard([this] {
        platform::ServiceHosts::instance().setBaseUrl(QString(PageTranslationService::serviceName), m_translator.url("/"));
    });
    auto *page = openPage("<html lang='en'><body><p>Hello world</p></body></html>");
    QVERIFY(page);
    std::optional<platform::Result<PageTranslationResult>> result;
    PageTranslationService service(m_http);
    auto task = service.translate(page, u"fr"_s).then([&](platform::Result<PageTranslationResult> r) { result = r; });
    // The request has to be at the server before the tab is closed, or the test would cover a
    // translation that had sent nothing.
    QTRY_COMPARE(slowServer.requestCount("/get"), 1);
    QTRY_COMPARE(slowServer.openConnections(), 1);
    // The tab goes: its view first, then its controller.
    for (QObject *made : std::as_const(m_made)) {
        auto *item = qobject_cast<QQuickItem *>(made);
        if (item && item->property("controller").value<QObject *>() == page) {
            m_made.removeOne(made);
            delete item;
            break;
        }
    }
    // Both objects leave m_made before they are deleted, or cleanup() would delete them a second
    // time.
    m_made.removeOne(page);
    delete page;
    QTRY_COMPARE(slowServer.openConnections(), 0);
    QVERIFY(!held.gate->isOpen());
    QTRY_VERIFY(result);
    QVERIFY(!result->ok());
    QCOMPARE(result->error().message, u"The page is gone."_s);
}

void PageToolsTest::sheetKeepsRecentsAndRunsOneAtATime()
{
    auto *page = openPage("<html lang='en'><body><p>Some words</p></body></html>");
    QVERIFY(page);
    {
        TranslateSheetState sheet(m_http);
        QCOMPARE(sheet.target(), u"en"_s);
        QVERIFY(sheet.recentLanguages().isEmpty());
        // Blanks around the query do not count, and an empty query brings back the full list of
        // 38.
        sheet.setQuery(u" zh "_s);
        QCOMPARE(sheet.languages().size(), 2);
        sheet.setQuery(u"bahasa"_s);
        QCOMPARE(sheet.languages().size(), 2);
        sheet.setQuery(QString());
        QCOMPARE(sheet.languages().size(), 38);
    }
    // The page has one text, so six picks of a language other than its own make at least six
    // requests through this client.
    QSignalSpy handed(m_http.networkAccessManager(), &QNetworkAccessManager::finished);
    for (const QString &code : {u"ja"_s, u"fr"_s, u"ja"_s, u"de"_s, u"it"_s, u"es"_s}) {
        // A new sheet for every pick, so the target and the recent languages have to pass through
        // the preferences to reach the next one.
        TranslateSheetState sheet(m_http);
        sheet.setController(page);
        QSignalSpy closed(&sheet, &TranslateSheetState::closeRequested);
        sheet.saveTargetAndRun(code);
        // Called before control returns to the event loop, so the first run cannot have ended. The
        // stored target checked below is still the first pick.
        sheet.saveTargetAndRun(u"ko"_s); // while the first runs: ignored
        QVERIFY(sheet.running());
        QVERIFY(closed.wait(20000));
        QCOMPARE(platform::PrefsStore::instance().getString(u"translate_target_v1"_s), code);
    }
    // Every translation went out through the client the sheets were handed.
    QVERIFY(handed.count() >= 6);
    TranslateSheetState sheet(m_http);
    // Newest first, without repeats, four at most. The picks give [ja], [fr, ja], [ja, fr], [de,
    // ja, fr], [it, de, ja, fr] and then [es, it, de, ja], where French drops off the end.
    QCOMPARE(sheet.recent(), (QStringList{u"es"_s, u"it"_s, u"de"_s, u"ja"_s}));
    QCOMPARE(sheet.target(), u"es"_s);
}

void PageToolsTest::sheetStaysOpenWhenTranslatorIsDown()
{
    auto *page = openPage("<html lang='en'><body><p>Some words</p></body></html>");
    QVERIFY(page);
    m_translatorDown = true;
    TranslateSheetState sheet(m_http);
    sheet.setController(page);
    QSignalSpy closed(&sheet, &TranslateSheetState::closeRequested);
    QSignalSpy message(&sheet, &TranslateSheetState::messageRequested);
    // Has to be announced before the run. QTest also fails the test if the warning never comes, so
    // the log line is checked along with the message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^\\[Translate\\] in-page translation failed:"_s));
    sheet.saveTargetAndRun(u"fr"_s);
    QVERIFY(message.wait(20000));
    QCOMPARE(message.first().at(0).toString(), u"Translation could not connect. Check your connection and try again."_s);
    QCOMPARE(message.first().at(1).toInt(), 4000);
    QVERIFY(closed.isEmpty());
    // The running mark has to be cleared after a failure too, since a sheet that still counted as
    // running would ignore the next pick.
    QVERIFY(!sheet.running());
    // Shows that the failure followed an actual request and its 503.
    QVERIFY(m_translator.requestCount("/get") > 0);
    // The next pick runs again.
    m_translatorDown = false;
    sheet.saveTargetAndRun(u"fr"_s);
    QVERIFY(closed.wait(20000));
    // The spy still holds the failure message, so the newest entry is the one to read.
    QCOMPARE(message.last().at(0).toString(), u"Page translated (1 text section)"_s);
}

// The sheet QML makes takes its engine's client as it is made: a table the engine is handed later
// does not change where its translations go.
void PageToolsTest::sheetMadeByQmlKeepsTheClientItWasMadeWith()
{
    auto *page = openPage("<html lang='en'><body><p>Some words</p></body></html>");
    QVERIFY(page);
    // Both desktops are declared before the engine and so outlive it and the sheet made in it.
    testsupport::FakeDesktop made;
    testsupport::FakeDesktop later;
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    made.attachTo(engine);
    QQmlComponent view(&engine);
    view.setData("import Corvane.Desktop\nTranslateSheetState {}\n", QUrl(u"qrc:/pagetools/translatesheet.qml"_s));
    std::unique_ptr<QObject> object(view.create());
    QVERIFY2(object, qPrintable(view.errorString()));
    auto *sheet = qobject_cast<TranslateSheetState *>(object.get());
    QVERIFY(sheet);
    // Attached after the sheet exists and before it runs, the moment at which looking the client
    // up late would pick the wrong one.
    later.attachTo(engine);
    QSignalSpy throughMade(made.http.networkAccessManager(), &QNetworkAccessManager::finished);
    QSignalSpy throughLater(later.http.networkAccessManager(), &QNetworkAccessManager::finished);
    sheet->setController(page);
    QSignalSpy closed(sheet, &TranslateSheetState::closeRequested);
    sheet->saveTargetAndRun(u"fr"_s);
    QVERIFY(closed.wait(20000));
    // Both clients would reach the same translator, so its count cannot tell them apart. The spies
    // on the two network managers do.
    QVERIFY(m_translator.requestCount("/get") > 0);
    QVERIFY(throughMade.count() > 0);
    QCOMPARE(throughLater.count(), 0);
}

void PageToolsTest::translateActionOpensTheSheetOnlyForAPage()
{
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nimport Corvane.Desktop\nBrowserShortcuts { width: 900; height: 700 }\n",
                      QUrl(u"qrc:/test/Layer.qml"_s));
    // Held by a local, so the layer goes when the test returns, before cleanup() deletes the tab
    // it was asked to translate.
    std::unique_ptr<QQuickItem> layer(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(layer, qPrintable(component.errorString()));
    layer->setParentItem(m_window->contentItem());
    auto *page = openPage("<html><body><p>Words here</p></body></html>");
    QVERIFY(page);
    // The same command object that the shared engine was given in initTestCase, so a request made
    // here reaches the layer built above.
    auto &host = m_commands.translateSheets;
    QSignalSpy requested(&host, &TranslateSheetHost::sheetRequested);
    // The html is served but never loaded: the given address takes its place, which leaves a tab
    // without a page to translate.
    auto *blank = openPage("<html><body>x</body></html>", QUrl(u"about:blank"_s));
    QVERIFY(blank);
    QTRY_COMPARE(blank->url(), QUrl(u"about:blank"_s));
    QVERIFY(!host.showForTab(blank));
    // The refusal has to be silent as well, with no request sent to the layer.
    QVERIFY(requested.isEmpty());
    QVERIFY(host.showForTab(page));
    QQuickItem *sheet = nullptr;
    // The sheet is created on demand, so the lookup is repeated inside the wait until its row
    // exists and is visible.
    QTRY_VERIFY((sheet = testsupport::findItem(m_window->contentItem(), u"language_en"_s)) && sheet->isVisible());
}

QObject *PageToolsTest::pushReader(webview::IWebViewController *controller, const QUrl &url)
{
    return pushPage(QUrl(u"qrc:/Corvane/Desktop/qml/ReaderModePage.qml"_s), controller, url);
}

// Builds a new StackView over the tabs and pushes the given page with its controller and url as
// initial properties. Returns the page, or null if the stack could not be made or the page did not
// load. The stack owns the page, so deleting the stack closes it.
QObject *PageToolsTest::pushPage(const QUrl &view, webview::IWebViewController *controller, const QUrl &url)
{
    QQmlComponent component(m_engine.get());
    // The z of 10 lifts the stack above the tab views, which share the same parent item.
    component.setData("import QtQuick\nimport QtQuick.Controls\nStackView { width: 900; height: 700; z: 10\n  function open(page, properties) { return push(page, properties || {}, StackView.Immediate) }\n}\n",
                      QUrl(u"qrc:/test/Stack.qml"_s));
    auto *stack = qobject_cast<QQuickItem *>(component.create());
    if (!stack)
        return nullptr;
    stack->setParentItem(m_window->contentItem());
    // Put at the front, so right after this call m_made.first() is the stack just made. The test
    // that closes the tools early depends on it.
    m_made.prepend(stack);
    QVariant pushed;
    const QVariantMap properties{{u"controller"_s, QVariant::fromValue(controller)}, {u"url"_s, url}};
    QMetaObject::invokeMethod(stack, "open", Q_RETURN_ARG(QVariant, pushed),
                              Q_ARG(QVariant, QVariant(view)),
                              Q_ARG(QVariant, QVariant(properties)));
    return pushed.value<QObject *>();
}

// The article's title, byline and blocks show; the tab keeps its header, form, buttons and what
// was typed, since the extraction reads a copy.
void PageToolsTest::readerShowsTheArticleAndLeavesTheTab()
{
    const QByteArray paragraph = "<p>This paragraph is long enough to count towards the article score, surely.</p>";
    QByteArray html = "<html><head><title>Doc title</title></head><body><header id='top'>Site header</header>"
                      "<div id='wrap'><article><h1>The headline</h1><p class='byline'>By Ann Writer</p>";
    for (int i = 0; i < 8; ++i)
        html += paragraph;
    html += "<p>Short one.</p><ul><li><p>Nested item text</p></li></ul><blockquote>A quote</blockquote>"
            "<figure><img src='pic.png'></figure><form id='f'><input id='i'><button>Send</button></form>"
            "</article></div></body></html>";
    auto *page = openPage(html);
    QVERIFY(page);
    // Sets the field's live value, which the html does not contain, so a page reloaded or rebuilt
    // by the reader would lose it. The closing '' gives the script a string result.
    eval(page, u"document.getElementById('i').value = 'typed'; ''"_s);
    // The article is decoded on a worker: until it ends, the reader still loads.
    auto held = std::make_unique<testsupport::HeldReads>();
    QObject *reader = pushReader(page, page->url());
    QVERIFY(reader);
    auto *state = reader->property("state").value<ReaderModePageState *>();
    QVERIFY(state);
    // The wait also ends if loading finishes without a worker; the next check then fails at once,
    // without running into the time-out.
    QTRY_VERIFY_WITH_TIMEOUT(held->started() > 0 || !state->loading(), 20000);
    QVERIFY(state->loading());
    held.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 20000);
    QCOMPARE(state->errorKey(), QString());
    QCOMPARE(state->article().value(u"title"_s).toString(), u"The headline"_s);
    QCOMPARE(state->article().value(u"byline"_s).toString(), u"By Ann Writer"_s);
    // The page names no site of its own, so the host of its address stands in.
    QCOMPARE(state->article().value(u"siteName"_s).toString(), u"127.0.0.1"_s);
    QStringList tags;
    QString image;
    for (const QVariant &b : state->blocks()) {
        tags.append(b.toMap().value(u"tag"_s).toString());
        if (tags.last() == "img"_L1)
            image = b.toMap().value(u"src"_s).toString();
    }
    QCOMPARE(tags.count(u"p"_s), 11); // the byline, eight long, one short and the nested one
    QVERIFY(tags.contains(u"li"_s) && tags.contains(u"blockquote"_s) && tags.contains(u"h1"_s));
    // The page says "pic.png"; the reader needs the full address, since it shows the image outside
    // that page.
    QCOMPARE(QUrl(image), page->url().resolved(QUrl(u"pic.png"_s)));
    QTRY_VERIFY(testsupport::findText(m_window->contentItem(), u"The headline"_s));
    QVERIFY(testsupport::findText(m_window->contentItem(), u"\u2022 Nested item text"_s));
    // The tab is as it was.
    QCOMPARE(eval(page, u"document.getElementById('top') ? 'kept' : 'gone'"_s), u"kept"_s);
    QCOMPARE(eval(page, u"document.getElementById('i').value"_s), u"typed"_s);
    // One form and one button, turned into a string because eval() passes strings on and nothing
    // else.
    QCOMPARE(eval(page, u"String(document.querySelectorAll('form, button').length)"_s), u"2"_s);
}

void PageToolsTest::readerSaysWhenThereIsNoArticle()
{
    auto *page = openPage("<html><body><div><p>Too short.</p><p>Also short.</p></div></body></html>");
    QVERIFY(page);
    QObject *reader = pushReader(page, QUrl());
    QVERIFY(reader);
    auto *state = reader->property("state").value<ReaderModePageState *>();
    QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 20000);
    QCOMPARE(state->errorKey(), u"reader_mode_no_article"_s);
    QTRY_VERIFY(testsupport::findText(m_window->contentItem(), i18n::SettingsStrings::get(u"reader_mode_no_article"_s)));
    // The button exists in the page but is hidden while there is no article to share.
    QVERIFY(!testsupport::findItem(m_window->contentItem(), u"shareButton"_s)->isVisible());
    // A reply encoded once more as a string is decoded once more.
    const QString twice = QString::fromUtf8(QJsonDocument(QJsonArray{u"{\"title\":\"T \\\"q\\\"\"}"_s}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    const QString thrice = QString::fromUtf8(QJsonDocument(QJsonArray{twice}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    // Two layers of string encoding lie around the object here. Both have to come off without
    // harming the escaped quotes inside the title.
    QCOMPARE(ReaderModePageState::decodeArticle(thrice)->value(u"title"_s).toString(), u"T \"q\""_s);
    // A page without an article answers null, which gives no article whether it comes bare or
    // wrapped in a string.
    QVERIFY(!ReaderModePageState::decodeArticle(u"null"_s));
    QVERIFY(!ReaderModePageState::decodeArticle(u"\"null\""_s));
}

// The developer tools over a tab's view, once its first source read has come back.
DevToolsPageState *PageToolsTest::openDevTools(webview::IWebViewController *controller)
{
    QObject *page = pushPage(QUrl(u"qrc:/Corvane/Desktop/qml/DevToolsPage.qml"_s), controller, controller->url());
    auto *state = page ? page->property("state").value<DevToolsPageState *>() : nullptr;
    // Returns once the first read is over and has left a source, so tests start with idle tools.
    // Gives null if the page did not load or the source is not there within 20 seconds.
    if (!state || !QTest::qWaitFor([state] { return !state->loading() && !state->source().isEmpty(); }, 20000))
        return nullptr;
    m_devToolsPages.insert(state, page);
    return state;
}

void PageToolsTest::showTab(DevToolsPageState *tools, int tab)
{
    QObject *page = m_devToolsPages.value(tools);
    QVERIFY(page);
    // setProperty returns false for a property the page does not declare, so a renamed one fails
    // here.
    QVERIFY(page->setProperty("currentTab", tab));
}

// The hook records the page's console, keeps the newest 200 records, and a second opening on the
// same document neither resets them nor wraps the console twice.
void PageToolsTest::devToolsHookRecordsOncePerDocument()
{
    auto *page = openPage("<html><head><title>Logs</title></head><body><p>Logging page</p></body></html>");
    QVERIFY(page);
    DevToolsPageState *first = openDevTools(page);
    QVERIFY(first);
    QVERIFY(first->source().startsWith(u"<html><head><title>Logs</title>"_s));
    QTRY_VERIFY(testsupport::findText(m_window->contentItem(), u"Source \u00B7 "_s + page->url().toString()));
    QVERIFY(testsupport::findText(m_window->contentItem(), u"Developer tools"_s));
    // The hook lives in the page's own world, where the prompt's code runs too.
    first->runEval(u"return window.__cvDevToolsHooked"_s);
    // Also makes sure the hook is in place before the test logs anything; what was logged earlier
    // would not be recorded.
    QTRY_COMPARE_WITH_TIMEOUT(first->evalResult(), u"\u203A true"_s, 10000);
    // 200 lines and one warning make 201 records, one more than are kept, so n1 drops out and n2
    // becomes the first. The trailing "true" gives the script a plain result.
    page->runScript(u"for (var i = 1; i <= 200; i++) console.log('n' + i); console.warn({a: 1}, 'x', null, 3); true"_s,
                    webview::ScriptWorld::Main);
    showTab(first, 1);
    first->refreshLogs();
    QTRY_COMPARE_WITH_TIMEOUT(first->logEntries().size(), 200, 10000);
    QCOMPARE(first->logEntries().first().message, u"n2"_s);
    QCOMPARE(first->logEntries().last().level, u"warn"_s);
    // Objects are written as JSON and other values as plain text, joined by single blanks.
    QCOMPARE(first->logEntries().last().message, u"{\"a\":1} x null 3"_s);
    QTRY_VERIFY(testsupport::findText(m_window->contentItem(), u"200 entries"_s));

    DevToolsPageState *second = openDevTools(page);
    QVERIFY(second);
    showTab(second, 1);
    page->runScript(u"console.error('after'); true"_s, webview::ScriptWorld::Main);
    second->refreshLogs();
    // The list may still be empty while the refresh is on its way, and last() needs an element.
    QTRY_COMPARE_WITH_TIMEOUT(second->logEntries().isEmpty() ? QString() : second->logEntries().last().message, u"after"_s, 10000);
    // The new line pushes out n2, so n3 is first, the warning is at 198 and "after" at 199. A
    // console wrapped twice would record "after" twice and move the warning to 197.
    QCOMPARE(second->logEntries().size(), 200);
    QCOMPARE(second->logEntries().at(198).level, u"warn"_s);
    QCOMPARE(second->logEntries().first().message, u"n3"_s);

    second->clearLogs();
    QTRY_VERIFY_WITH_TIMEOUT(second->logEntries().isEmpty(), 10000);
    QVERIFY(testsupport::findText(m_window->contentItem(), u"No console output yet \u2014 refresh after browsing"_s));

    // A new document in the tab has no records until the tools are opened on it again.
    QSignalSpy finished(page, &webview::IWebViewController::pageFinished);
    page->reload();
    QVERIFY(finished.wait(20000));
    page->runScript(u"console.log('unseen'); true"_s, webview::ScriptWorld::Main);
    second->refreshLogs();
    QTRY_VERIFY_WITH_TIMEOUT(second->consoleStatus() == u"0 entries"_s, 10000);
}

// fetch and XMLHttpRequest calls are recorded with their outcome; a row copies its address.
void PageToolsTest::devToolsRecordsRequests()
{
    m_pages.setPage("/data.json", "{}");
    auto *page = openPage("<html><body>Requests</body></html>");
    QVERIFY(page);
    DevToolsPageState *tools = openDevTools(page);
    QVERIFY(tools);
    showTab(tools, 2);
    // Waits for the hook before the page makes its calls, since a call made earlier would not be
    // in the list.
    tools->runEval(u"return window.__cvDevToolsHooked"_s);
    QTRY_COMPARE_WITH_TIMEOUT(tools->evalResult(), u"\u203A true"_s, 10000);
    const QString deadPort = u"http://127.0.0.1:9/x"_s;
    // The four calls are chained so that their order in the list is fixed: a fetch that succeeds,
    // one that fails, a POST answered with 404, and a GET aborted at once. The empty catch lets
    // the chain go on after the failure.
    page->runScript(u"fetch('/data.json').then(function(){ return fetch('"_s + deadPort
                        + u"'); }).catch(function(){}).then(function(){"
                          " var a = new XMLHttpRequest(); a.open('POST', '/missing'); a.send('x');"
                          " a.addEventListener('loadend', function(){"
                          " var b = new XMLHttpRequest(); b.open('GET', '/data.json'); b.send(); b.abort(); }); }); true"_s,
                    webview::ScriptWorld::Main);
    // The comma expression asks for the list again at every poll, because the calls end one after
    // another in the page.
    QTRY_VERIFY_WITH_TIMEOUT((tools->refreshNet(), tools->netEntries().size() == 4), 20000);
    const QList<DevToolsPageState::NetEntry> net = tools->netEntries();
    QCOMPARE(net.at(0).kind, u"fetch"_s);
    QCOMPARE(net.at(0).url, u"/data.json"_s);
    QCOMPARE(net.at(0).status, 200);
    QVERIFY(!net.at(0).error);
    QCOMPARE(net.at(1).url, deadPort);
    // Without a response there is no status, so it stays 0 and the error text carries the reason.
    QCOMPARE(net.at(1).status, 0);
    QVERIFY(net.at(1).error && !net.at(1).error->isEmpty());
    QCOMPARE(DevToolsPageState::netDot(net.at(1)), QColor::fromRgba(0xFFE5484D));
    QCOMPARE(net.at(2).kind, u"xhr"_s);
    QCOMPARE(net.at(2).method, u"POST"_s);
    QCOMPARE(net.at(2).status, 404);
    QCOMPARE(net.at(3).status, 0);
    // An aborted call has status 0 as well and shows a dash in its place, but its dot has another
    // colour than that of the failed fetch.
    QVERIFY(DevToolsPageState::netLine(net.at(3)).startsWith(u"GET \u00B7 xhr \u00B7 \u2014 \u00B7 "_s));
    QCOMPARE(DevToolsPageState::netDot(net.at(3)), QColor::fromRgba(0xFF34C759));
    QTRY_VERIFY(testsupport::findText(m_window->contentItem(), u"4 requests"_s));

    // Emptied first, so the comparison below cannot pass on a text copied earlier.
    m_clipboard.setText(QString());
    // Rows are named by index, so this is the second call, the one to the dead port.
    auto *row = testsupport::findItem(m_window->contentItem(), u"request_1"_s);
    QVERIFY(row);
    QVERIFY(QMetaObject::invokeMethod(row, "clicked"));
    QCOMPARE(m_clipboard.text(), deadPort);
    QCOMPARE(platform::MessageBarHost::instance().text(), u"URL copied"_s);
}

// The prompt's code runs in the page's own world; its value, a throw, a missing return and code
// that does not parse each give their line.
void PageToolsTest::devToolsEvaluatesInThePage()
{
    auto *page = openPage("<html><head><title>Eval page</title></head><body></body></html>");
    QVERIFY(page);
    DevToolsPageState *tools = openDevTools(page);
    QVERIFY(tools);
    page->runScript(u"window.pageOwn = 41; true"_s, webview::ScriptWorld::Main);
    // The input runs as a function body, so "1+1" without a return gives undefined. "return
    // pageOwn + 1" gives 42 only in the world where the page set the variable. Thrown errors show
    // their message, and other thrown values show as they are.
    const QList<std::pair<QString, QString>> cases{
        {u"return 1+1"_s, u"\u203A 2"_s},
        {u"  1+1  "_s, u"\u203A undefined"_s},
        {u"return pageOwn + 1"_s, u"\u203A 42"_s},
        {u"return document.title"_s, u"\u203A Eval page"_s},
        {u"throw new Error('boom')"_s, u"\u2717 boom"_s},
        {u"throw 'plain'"_s, u"\u2717 plain"_s},
        {u"return '\"quoted\" \\\\ back'"_s, u"\u203A \"quoted\" \\ back"_s},
    };
    for (const auto &[input, line] : cases) {
        tools->runEval(input);
        // Neighbouring cases expect different lines, so a result left from the previous input
        // cannot satisfy the wait.
        QTRY_COMPARE_WITH_TIMEOUT(tools->evalResult(), line, 10000);
    }
    tools->runEval(u"return ("_s);
    QTRY_VERIFY_WITH_TIMEOUT(tools->evalResult().startsWith(u"\u2717 eval error: "_s), 10000);
    const QString before = tools->evalResult();
    tools->runEval(u"   "_s);
    // Blank input is not run, so the line from the previous input stays.
    QCOMPARE(tools->evalResult(), before);
}

// A source of exactly 409,600 characters shows whole; one more is cut with the note.
void PageToolsTest::devToolsCutsALongSource()
{
    auto *page = openPage("<html><head></head><body></body></html>");
    QVERIFY(page);
    DevToolsPageState *tools = openDevTools(page);
    QVERIFY(tools);
    // Measures the markup around the body's text and fills the body so that the whole source has
    // 409600 characters plus %1. With markup of 39 characters and %1 at 0, that is 409561 times
    // "x".
    const QString fill = u"var base = document.documentElement.outerHTML.length - document.body.textContent.length;"
                         " document.body.textContent = 'x'.repeat(409600 - base + %1); true"_s;
    page->runScript(fill.arg(0), webview::ScriptWorld::Main);
    // Refreshes at every poll, since the script that fills the page is not waited for.
    QTRY_VERIFY_WITH_TIMEOUT((tools->refreshHtml(), tools->source().size() == 409600), 20000);
    QVERIFY(tools->source().endsWith(u"x</body></html>"_s));
    page->runScript(fill.arg(1), webview::ScriptWorld::Main);
    const QString note = u"\n\n/* [Corvane DevTools] truncated 1 more chars */"_s;
    QTRY_VERIFY_WITH_TIMEOUT((tools->refreshHtml(), tools->source().endsWith(note)), 20000);
    QCOMPARE(tools->source().size(), 409600 + note.size());
    // The single character cut is the final ">", so the source ends in "</html" just before the
    // note.
    QVERIFY(tools->source().chopped(note.size()).endsWith(u"x</body></html"_s));
}

// The page's source is decoded on a worker: the tools show it once the worker ends, and tools
// closed while it runs take nothing from it.
void PageToolsTest::devToolsReadsThePageOffTheUiThread()
{
    auto *page = openPage("<html><head></head><body>first text</body></html>");
    QVERIFY(page);
    DevToolsPageState *tools = openDevTools(page);
    QVERIFY(tools);
    QVERIFY(tools->source().contains(u"first text"_s));
    // This goes through the other script world, but the DOM is shared, so the tools' next read
    // sees it.
    eval(page, u"document.body.textContent = 'second text'; ''"_s);
    auto held = std::make_unique<testsupport::HeldReads>();
    tools->refreshHtml();
    QTRY_VERIFY_WITH_TIMEOUT(held->started() > 0, 20000);
    QVERIFY(tools->loading());
    // While a read is under way the previous source stays in place and is not blanked.
    QVERIFY(!tools->source().contains(u"second text"_s));
    held.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!tools->loading(), 20000);
    QVERIFY(tools->source().contains(u"second text"_s));

    // Closed while the worker holds the page's reply: the reply is dropped when it ends.
    DevToolsPageState *closing = openDevTools(page);
    QVERIFY(closing);
    // Turns null when the state is destroyed, which is how the test learns that the tools are
    // really gone.
    QPointer<DevToolsPageState> watch(closing);
    held = std::make_unique<testsupport::HeldReads>();
    closing->refreshHtml();
    // The worker has to be inside the read before the tools are closed; otherwise the reply might
    // never have reached it.
    QTRY_VERIFY_WITH_TIMEOUT(held->started() > 0, 20000);
    // Forgotten by the map before its page is deleted, so no entry is left pointing at it.
    m_devToolsPages.remove(closing);
    // The front of m_made is the stack pushed last, the one with the closing tools. The first
    // tools and the tab stay open.
    delete m_made.takeFirst();
    QTRY_VERIFY_WITH_TIMEOUT(!watch, 20000);
    // Released only now, so the read ends after its receiver has been destroyed.
    held.reset();
    // Waits for the worker to finish and then delivers what it posted to this thread, so a late
    // reply would be handled here and not after the test.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QVERIFY(eval(page, u"document.body.textContent"_s).contains(u"second text"_s));
    // The tools that stayed open keep their source, so the other pair's closing has not touched
    // them.
    QVERIFY(tools->source().contains(u"second text"_s));
}

CORVANE_WEBENGINE_TEST_MAIN(PageToolsTest)
#include "pagetoolstest.moc"
