// The extension library screen in a window over a loopback web store: pulling the list past its
// top searches again with the spinner up until that search answered, the store selector's
// highlight slides to the tapped store, and a refused install says why in the user's language.
#include "filtering/userscriptviews.h"
#include "i18n/applocale.h"
#include "platform/messagebarhost.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "support/quiethttp.h"
#include "support/quickitems.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <memory>


using namespace corvane;
using namespace Qt::StringLiterals;
using filtering::UserScriptService;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;
using testsupport::findItem;

namespace {

// A front page with a single card, whose id is 32 times c. The name is the one thing that changes,
// so the card's text tells which answer is on screen.
QByteArray frontPage(const QString &name)
{
    return u"<div data-item-id=\"%1\"><h2 class=\"CiI2if\">%2</h2></div>"_s.arg(QString(32, u'c'), name).toUtf8();
}

} // namespace

// Engine, window, store and script service are made once and shared, while each test gets a new
// page from init(). What the store has counted therefore carries over, and tests compare with a
// count taken at their start.
class ExtensionLibraryPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pullToRefresh();
    void selectorSlides();
    void refusedInstallSaysWhyInTheUsersLanguage();

private:
    QQuickItem *find(const char *name) const { return findItem(m_page, QString::fromLatin1(name)); }

    std::unique_ptr<platform::Paths> m_paths;
    platform::PrefsStore m_prefs;
    std::unique_ptr<UserScriptService> m_scripts;
    ScriptedHttpServer m_store;
    // Engine and window are declared after the script service and the store and are destroyed
    // before them, so no QML is left when those go.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Owned by the test class by hand: init() creates it and cleanup() deletes it.
    QQuickItem *m_page = nullptr;
};

void ExtensionLibraryPageTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("extensionlibrarypage")));
    // Paths and prefs are set as the process-wide instances before the script service is created,
    // so the service never meets a missing instance.
    platform::Paths::setInstance(m_paths.get());
    platform::PrefsStore::setInstance(&m_prefs);
    m_scripts = std::make_unique<UserScriptService>(testsupport::quietHttp());
    QVERIFY(m_store.listen());
    // The update service is redirected as well, because the install test really presses the button
    // and downloads from it.
    for (const char *service : {UserScriptService::kWebStoreService, UserScriptService::kWebStoreUpdateService,
                                UserScriptService::kAddonsApiService})
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(service), m_store.url("/"));
    m_store.serve("/category/extensions", ScriptedResponse::ok(frontPage(u"Front"_s), "text/html"));
    // Gives the search that follows the switch to Firefox an answer, so that the selector test
    // does not end in a failed search.
    m_store.serve("/api/v5/addons/search/", ScriptedResponse::ok(R"({"results": []})", "application/json"));
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(u"qrc:/"_s);
    filtering::attachUserScripts(*m_engine, {.scripts = *m_scripts});
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(800, 900);
    m_window->show();
    // Mouse events and animations need a window that is really on screen, so nothing starts before
    // it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void ExtensionLibraryPageTest::init()
{
    // Qt Test forgets such patterns after each test function, which is why this is set here and
    // not once in initTestCase().
    QTest::failOnWarning(QRegularExpression(u"ExtensionLibraryPage\\.qml"_s));
    QQmlComponent component(m_engine.get(), QUrl(u"qrc:/Corvane/Extensions/qml/ExtensionLibraryPage.qml"_s));
    m_page = qobject_cast<QQuickItem *>(component.createWithInitialProperties({{u"closesItself"_s, false}}));
    QVERIFY2(m_page, qPrintable(component.errorString()));
    // This sets the visual parent and does not make the window its owner, so cleanup() still has
    // to delete the page.
    m_page->setParentItem(m_window->contentItem());
    m_page->setSize(m_window->size());
    // Waits for the first card, so the page's own opening request is over and counted before a
    // test takes its starting count.
    QTRY_VERIFY(findItem(m_page, u"cardName"_s));
}

void ExtensionLibraryPageTest::cleanup()
{
    delete m_page;
    m_page = nullptr;
}

void ExtensionLibraryPageTest::pullToRefresh()
{
    QObject *state = m_page->property("libraryState").value<QObject *>();
    QVERIFY(state);
    QQuickItem *spinner = find("libraryRefreshSpinner");
    QVERIFY(spinner && !spinner->isVisible());
    // The front page was already asked for by this page and perhaps by those of earlier tests, so
    // only the difference counts.
    const int before = m_store.requestCount("/category/extensions");
    // The next front page comes late, so the spinner can be seen waiting for it.
    ScriptedResponse late = ScriptedResponse::ok(frontPage(u"Refreshed"_s), "text/html");
    late.headerDelayMs = 700;
    m_store.enqueue("/category/extensions", late);

    // A short pull springs back and asks nothing.
    const auto pull = [this](int distance) {
        const QPoint from(400, 160);
        QTest::mousePress(m_window.get(), Qt::LeftButton, {}, from);
        // Moves in steps of 8 pixels with a pause, so the list sees a drag and not a jump: 5 moves
        // for a pull of 40, 40 moves for one of 320.
        for (int dy = 8; dy <= distance; dy += 8)
            QTest::mouseMove(m_window.get(), from + QPoint(0, dy), 5);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, from + QPoint(0, distance), 5);
    };
    pull(40);
    // At rest the list's contentY equals its originY, which need not be zero, so the two are
    // compared with each other.
    QTRY_COMPARE(find("libraryList")->property("contentY").toReal(), find("libraryList")->property("originY").toReal());
    QCOMPARE(m_store.requestCount("/category/extensions"), before);
    QVERIFY(!state->property("refreshing").toBool());

    pull(320);
    QTRY_VERIFY(state->property("refreshing").toBool());
    QVERIFY(spinner->isVisible());
    // Exactly one more request: a long pull asks once, however many moves it took.
    QTRY_COMPARE(m_store.requestCount("/category/extensions"), before + 1);
    QTRY_VERIFY_WITH_TIMEOUT(!spinner->isVisible(), 10000);
    QCOMPARE(findItem(m_page, u"cardName"_s)->property("text").toString(), u"Refreshed"_s);
}

void ExtensionLibraryPageTest::selectorSlides()
{
    QQuickItem *highlight = find("sourceHighlight");
    QQuickItem *chrome = find("sourceChrome");
    QQuickItem *firefox = find("sourceFirefox");
    QVERIFY(highlight && chrome && firefox);
    auto *move = highlight->property("move").value<QObject *>();
    QVERIFY(move);
    QCOMPARE(move->property("duration").toInt(), 180);
    // Positions are compared in scene coordinates, since x() alone is relative to each item's
    // parent.
    const auto sceneX = [](QQuickItem *item) { return item->mapToScene(QPointF(0, 0)).x(); };
    // The highlight must be at rest behind the old store before the click, or the check for its
    // start below would see an earlier movement.
    QTRY_COMPARE(sceneX(highlight), sceneX(chrome));
    testsupport::click(m_window.get(), firefox);
    // The highlight sets off from the old store and ends behind the new one.
    QVERIFY(move->property("running").toBool());
    // Checked straight after the click, within the 180 ms the slide takes. Firefox lies to the
    // right of Chrome, so a highlight that is still on its way has the smaller x.
    QVERIFY(sceneX(highlight) < sceneX(firefox));
    QTRY_COMPARE(sceneX(highlight), sceneX(firefox));
    QVERIFY(!move->property("running").toBool());
    QCOMPARE(m_page->property("libraryState").value<QObject *>()->property("source").toString(), u"firefox"_s);
}

// The store answers the package download with 404: the bar under the page names the failure in
// German, the status its one value, with no English left in it.
void ExtensionLibraryPageTest::refusedInstallSaysWhyInTheUsersLanguage()
{
    // The language changes after init() has built the page, so the message has to follow the
    // locale of the moment it is made in.
    i18n::AppLocaleSource::instance().setLocaleTag(u"de"_s);
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(u"en"_s); });
    m_store.serve("/service/update2/crx", ScriptedResponse::withStatus(404, QByteArray(300, 'x')));
    QQuickItem *install = find("installButton");
    QVERIFY(install && install->isVisible());
    // The message bar belongs to the process and not to the page, so it is asked directly instead
    // of searched for among the page's items.
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();
    testsupport::click(m_window.get(), install);
    QTRY_VERIFY_WITH_TIMEOUT(bars.shown(), 10000);
    QCOMPARE(bars.text(), u"Installation fehlgeschlagen: Download der Erweiterung fehlgeschlagen (HTTP 404). Versuche es später erneut."_s);
    // One request only: the refused download was not repeated.
    QCOMPARE(m_store.requestCount("/service/update2/crx"), 1);
    // The button is looked up again on each try instead of keeping the old pointer, because the
    // list may have replaced the card's items in the meantime. It has to come back so that the
    // user can try again.
    QTRY_VERIFY(find("installButton") && find("installButton")->isVisible());
}

QTEST_MAIN(ExtensionLibraryPageTest)
#include "extensionlibrarypagetest.moc"
