/*
 * Checks the tool-server settings at several depths: the address check alone, the page's state
 * alone, and the QML page loaded into a window and clicked through. A scripted HTTP server in the
 * same process answers the JSON-RPC calls, and a fake secure store shows which tokens are kept.
 * The last test goes through the assistant's install to see that one client serves both the
 * dispatcher and the page. Preferences, secrets, server and client are members shared by all
 * tests, so the stored server list is emptied before each.
 */
#include "assistant/assistantviews.h"
#include "assistant/install.h"
#include "assistant/mcpserverspagestate.h"
#include "assistant/osseldiagnosticsservice.h"
#include "assistant/osselintentdispatcher.h"
#include "desktop/translatesheetstate.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "assistant/osselmcpservice.h"
#include "i18n/accountstrings.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "settings/browserprefs.h"
#include "support/awaittask.h"
#include "support/downloadsrouting.h"
#include "support/quickitems.h"
#include "support/scriptedhttpserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>


using namespace corvane;
using namespace corvane::assistant;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

// The tool-server settings page under the test display, against a loopback tool server.
class McpServersPageTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void urlErrors_data();
    void urlErrors();
    void saveTestAndDelete();
    void tokenStaysWithItsOrigin();
    void installsClientReachesRoutingAndPage();

private:
    std::unique_ptr<QObject> loadPage(QQmlEngine &engine, QQuickWindow &window);
    std::unique_ptr<QObject> loadPage(QQmlEngine &engine, QQuickWindow &window, AssistantViews views);
    platform::FakeSecureStore m_secrets;
    platform::PrefsStore m_prefs;
    ScriptedHttpServer m_server;
    platform::HttpClient m_http;
    // The page's tool-server client and the diagnostics beside it, as the assistant's install
    // makes them.
    OsselMcpService m_mcp{m_http, m_secrets};
    // Members are built in the order declared: the client needs the HTTP client and the secrets,
    // and the diagnostics need both clients. Moving one above what it refers to would hand it an
    // object not yet built.
    OsselDiagnosticsService m_diagnostics{m_http, m_mcp};
};

// Qt Test calls this before every test function and every data row, on the same fixture object.
void McpServersPageTest::init()
{
    platform::PrefsStore::setInstance(&m_prefs);
    settings::BrowserPrefs::instance().initialize();
    for (const auto &s : settings::BrowserPrefs::instance().mcpServers())
        settings::BrowserPrefs::instance().removeMcpServer(s.id);
    // The port is zero until the server listens, so it is started once and kept for the later
    // tests.
    if (!m_server.port())
        QVERIFY(m_server.listen());
    // Every request: a JSON answer with two tools.
    m_server.setHandler([](const RecordedRequest &r) -> std::optional<ScriptedResponse> {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        // Only tools/list gets a tool list; other methods get an empty result. The request's id is
        // echoed because JSON-RPC pairs answers with requests by it: id 2 with tools/list gives
        // "id":2 and the tools a and b.
        const QByteArray result = body.value(u"method").toString() == u"tools/list"_s
                                      ? R"({"tools":[{"name":"a"},{"name":"b"}]})"
                                      : "{}";
        return ScriptedResponse::ok(R"({"jsonrpc":"2.0","id":)" + QByteArray::number(body.value(u"id").toInt()) + R"(,"result":)"
                                        + result + "}",
                                    "application/json");
    });
}

void McpServersPageTest::cleanup()
{
    platform::PrefsStore::setInstance(nullptr);
}

void McpServersPageTest::urlErrors_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("refused");
    QTest::addRow("empty") << u"  "_s << true;
    QTest::addRow("bare host") << u"example.test"_s << true;
    QTest::addRow("https") << u"https://example.test/mcp"_s << false;
    QTest::addRow("another scheme passes here") << u"ftp://example.test/mcp"_s << false;
}

void McpServersPageTest::urlErrors()
{
    QFETCH(QString, url);
    QFETCH(bool, refused);
    // A value is the error to show; an empty optional means the address passed.
    QCOMPARE(McpServersPageState::urlError(url).has_value(), refused);
}

std::unique_ptr<QObject> McpServersPageTest::loadPage(QQmlEngine &engine, QQuickWindow &window)
{
    // The fixture's own client and diagnostics, for tests that do not go through install.
    return loadPage(engine, window, {.diagnostics = m_diagnostics, .mcp = m_mcp});
}

// The caller owns the page and must destroy it before the engine and the window; the tests do so
// by declaring it after both. Null means the QML failed to load, with the errors printed as a
// warning.
std::unique_ptr<QObject> McpServersPageTest::loadPage(QQmlEngine &engine, QQuickWindow &window, AssistantViews views)
{
    engine.addImportPath(u"qrc:/"_s);
    // Attached before the component is created, so the views are on the engine when the page's
    // bindings first run.
    attachViews(engine, views);
    QQmlComponent component(&engine, QUrl(u"qrc:/Corvane/Assistant/qml/McpServersSettingsPage.qml"_s));
    std::unique_ptr<QObject> page(component.create());
    if (!page)
        qWarning() << component.errors();
    if (auto *item = qobject_cast<QQuickItem *>(page.get())) {
        // An item is drawn only inside a window's item tree. The parent set here does not take
        // ownership, and the size has to be given because the content item does not resize its
        // children.
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
    }
    return page;
}

void McpServersPageTest::saveTestAndDelete()
{
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(480, 800);
    window.show();
    auto page = loadPage(engine, window);
    QVERIFY(page);
    auto *state = page->property("pageState").value<McpServersPageState *>();
    QTRY_VERIFY(state->loaded());
    QVERIFY(testsupport::findItem(window.contentItem(), u"mcpNoServers"_s)->isVisible());
    QVERIFY(!testsupport::findItem(window.contentItem(), u"mcpToolsLabel"_s)->isVisible());

    // The editor: a bare host is refused under the URL field, the corrected one saves and tests.
    QObject *editor = page->property("editor").value<QObject *>();
    // The empty variant stands in place of a server row, so the editor opens for a new entry.
    QMetaObject::invokeMethod(editor, "openFor", Q_ARG(QVariant, QVariant()));
    QTRY_VERIFY(editor->property("opened").toBool());
    auto *url = testsupport::findItem(window.contentItem(), u"mcpFieldUrl"_s);
    url->setProperty("text", u"example.test"_s);
    testsupport::click(&window, testsupport::findItem(window.contentItem(), u"mcpSave"_s));
    QTRY_COMPARE(editor->property("urlError").toString(), i18n::McpStrings::get(u"mcp_url_required"_s));
    QVERIFY(editor->property("visible").toBool());
    url->setProperty("text", m_server.url("/mcp").toString());
    testsupport::findItem(window.contentItem(), u"mcpFieldToken"_s)->setProperty("text", u" tok "_s);
    testsupport::click(&window, testsupport::findItem(window.contentItem(), u"mcpSave"_s));
    // Saving finishes later than the click, so the closed editor is the sign that the new row can
    // be read.
    QTRY_VERIFY(!editor->property("visible").toBool());
    QCOMPARE(state->servers().size(), 1);
    const QVariantMap row = state->servers().first().toMap();
    QCOMPARE(row.value(u"name"_s).toString(), m_server.url("/mcp").toString()); // no name: the URL
    QVERIFY(row.value(u"hasAuth"_s).toBool());
    const QString id = row.value(u"id"_s).toString();
    // The row only says that a token exists. The token itself lies in the secure store under a key
    // made from the server's id, with the spaces typed around it removed.
    QCOMPARE(m_secrets.entries().value(OsselMcpService::tokenKeyFor(id)), u"tok"_s);
    // The count of 2 comes from the two tools the scripted server lists.
    const QString reachable = i18n::McpStrings::get(u"mcp_reachable"_s, {{u"count"_s, u"2"_s}});
    QTRY_COMPARE(state->servers().first().toMap().value(u"statusText"_s).toString(), reachable);
    QTRY_VERIFY(testsupport::findText(window.contentItem(), reachable));
    QVERIFY(m_server.requests("/mcp").last().header("Authorization") == "Bearer tok");

    // Test again, then remove after confirming: the token and the record go.
    m_server.clearRequests();
    testsupport::click(&window, testsupport::findItem(window.contentItem(), u"mcpTest"_s));
    // The status already reads reachable from the test made on saving, so it would pass at once.
    // The requests counted from zero show that a new run took place.
    QTRY_VERIFY(m_server.requestCount("/mcp") >= 3);
    QTRY_COMPARE(state->servers().first().toMap().value(u"statusKind"_s).toString(), u"reachable"_s);
    testsupport::click(&window, testsupport::findItem(window.contentItem(), u"mcpDelete"_s));
    QObject *confirm = page->property("confirm").value<QObject *>();
    QTRY_VERIFY(confirm->property("opened").toBool());
    QMetaObject::invokeMethod(confirm, "accept");
    QTRY_VERIFY(state->servers().isEmpty());
    // Looked up by the id noted earlier, as the row that carried it is gone.
    QVERIFY(!m_secrets.entries().contains(OsselMcpService::tokenKeyFor(id)));
}

void McpServersPageTest::tokenStaysWithItsOrigin()
{
    McpServersPageState state(m_mcp);
    state.load();
    // An empty id adds a server and an empty optional back means success; the later calls pass the
    // id to change the same record.
    QCOMPARE(awaitTask(state.saveTask(QString(), u"S"_s, u"https://one.test/mcp"_s, u"t1"_s, true)), std::nullopt);
    const QString id = state.servers().first().toMap().value(u"id"_s).toString();
    // Another path on the same origin keeps the token; another host drops it.
    QCOMPARE(awaitTask(state.saveTask(id, u"S"_s, u"https://one.test/other"_s, QString(), true)), std::nullopt);
    QVERIFY(state.hasAuth(id));
    QCOMPARE(awaitTask(state.saveTask(id, u"S"_s, u"https://two.test/mcp"_s, QString(), true)), std::nullopt);
    QVERIFY(!state.hasAuth(id));
    QVERIFY(!m_secrets.entries().contains(OsselMcpService::tokenKeyFor(id)));
}

// The program's one tool-server client: the one install makes is the one the dispatcher's tool
// routing lists through and the one the settings page an engine makes over install's views tests
// through.
void McpServersPageTest::installsClientReachesRoutingAndPage()
{
    const settings::McpServer server{u"srv"_s, u"Tools"_s, m_server.url("/mcp").toString(), true, QString()};
    settings::BrowserPrefs::instance().upsertMcpServer(server);
    // Static so that it outlives the test, as install is handed it for objects that may live on.
    static const downloadsui::StorageCleaner nothingToClear({.storage = testsupport::quietStorage()});
    desktop::TranslateSheetHost translateSheets{nullptr};
    const StartupHooks startup = install(nothingToClear, testsupport::quietSavedLinks(), testsupport::quietDesktop().clipboard, m_http, m_secrets, translateSheets);
    QVERIFY(startup.mcp);

    const DispatcherServices services = dispatcherServices(startup);
    QVERIFY(services.listMcpTools);
    const OsselIntentResult listed = awaitTask(services.listMcpTools(OsselContext{i18n::AppLocale(u"en"_s)}));
    QVERIFY2(listed.success, qPrintable(listed.message));
    // The two tools sit in the cache of install's client, which shows that the routing listed
    // through that client and not one of its own.
    QCOMPARE(startup.mcp->cachedTools(server.id).size(), 2);

    // Drops the tools cached by the routing, so the count at the end can only come from the page's
    // own test.
    startup.mcp->forget(server.id);
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(480, 800);
    window.show();
    // Uses install's views in place of the fixture's. Were the page to test through another
    // client, the cache checked last would stay empty.
    auto page = loadPage(engine, window, viewsOf(startup));
    QVERIFY(page);
    auto *state = page->property("pageState").value<McpServersPageState *>();
    QTRY_VERIFY(state->loaded());
    state->testServer(server.id);
    QTRY_COMPARE(state->servers().first().toMap().value(u"statusKind"_s).toString(), u"reachable"_s);
    QCOMPARE(startup.mcp->cachedTools(server.id).size(), 2);
}

QTEST_MAIN(McpServersPageTest)
#include "mcpserverspagetest.moc"
