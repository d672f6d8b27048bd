#include "installedbrowser.h"
#include "hostaccelerators.h"
#include "webview/webenginetestmain.h"

#include "app/neighbours.h"
#include "browser/tablistmodel.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "chrome/install.h"
#include "desktop/desktopcommanddispatcher.h"
#include "desktop/install.h"
#include "host/acceleratorfilter.h"
#include "settingsui/install.h"
#include "support/quietshare.h"
#include "support/fakedesktop.h"
#include "support/quickitems.h"

#include <QQmlComponent>

using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;

// The address field of the browser page as the program installs it, driven by keys handed to the
// window the way the window system hands them: the focus key and a new tab put the focus in the
// field with its text selected, and what is typed there next (a loopback host and port with no
// scheme) loads from the loopback server over http.
class AddressFocusTest : public InstalledBrowser {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void focusKeyPutsTheTypingInTheAddressField();
    void newTabPutsTheTypingInTheAddressField_data();
    void newTabPutsTheTypingInTheAddressField();
    void privateTabKeepsTheTypingUnderItsExplainer();
    void typedLoopbackAddressLoadsOverHttp_data();
    void typedLoopbackAddressLoadsOverHttp();

private:
    QQuickItem *searchBar() const;
    QQuickItem *addressField() const;
    // The page's view has the keyboard, as after a click into the page.
    bool focusThePage();

    std::unique_ptr<host::AcceleratorFilter> m_accelerators;
    std::unique_ptr<QObject> m_shortcuts;
};

void AddressFocusTest::initTestCase()
{
    setUp();
    reset();
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_server.serve("/one", ScriptedResponse::ok(html("One", "<p>first page</p>"), "text/html"));
    m_server.serve("/x", ScriptedResponse::ok(html("Typed", "<p>typed page</p>"), "text/html"));
    // The host's accelerators, handed to the desktop-commands channel as the host hands them.
    m_accelerators = routeHostAccelerators(m_window.get(), m_commands.commands);
    // The key layer the shell lays over every screen: its key bindings take the same keys.
    QQmlComponent layer(m_engine.get(), desktop::shortcutHostView());
    m_shortcuts.reset(layer.create());
    auto *item = qobject_cast<QQuickItem *>(m_shortcuts.get());
    QVERIFY2(item, qPrintable(layer.errorString()));
    item->setParentItem(m_window->contentItem());
    chrome::install(app::chromeNeighbours(m_desktopCamera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, m_commands, testsupport::quietShare()));
    // The settings screens' routes, the private tab's explainer among them.
    settingsui::install();
    desktop::install(app::desktopServices(
                         *m_router, [] { return true; }, [](std::function<void()> callback) { callback(); }, m_commands.pageSaver, m_editing),
                     m_commands);
}

void AddressFocusTest::cleanupTestCase()
{
    qApp->removeEventFilter(m_accelerators.get());
    m_shortcuts.reset();
    channels::ChannelRegistry::instance().setHandler(channels::kDesktopCommandsChannel, {});
}

void AddressFocusTest::init()
{
    reset();
    QVERIFY(openPage(url("/one")));
    QVERIFY(waitForPage(page()->activeTab(), u"One"_s));
    QVERIFY(searchBar() && addressField());
    QVERIFY(!searchBar()->property("editing").toBool());
}

void AddressFocusTest::cleanup()
{
    closePage();
}

QQuickItem *AddressFocusTest::searchBar() const
{
    QObject *chrome = m_page ? m_page->property("chrome").value<QObject *>() : nullptr;
    return chrome ? chrome->property("searchBar").value<QQuickItem *>() : nullptr;
}

QQuickItem *AddressFocusTest::addressField() const
{
    QQuickItem *bar = searchBar();
    return bar ? bar->findChild<QQuickItem *>(u"addressField"_s) : nullptr;
}

bool AddressFocusTest::focusThePage()
{
    webview::QuickWebViewController *view = viewOf(page()->activeTab());
    if (!view || !view->viewItem())
        return false;
    QQuickItem *item = view->viewItem();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    return QTest::qWaitFor([&] { return item->hasActiveFocus(); }, 10000);
}

// Ctrl+L with the page's view holding the keyboard: the field takes the focus with the page's
// address selected, and the keys typed next replace it.
void AddressFocusTest::focusKeyPutsTheTypingInTheAddressField()
{
    QVERIFY(focusThePage());
    QQuickItem *field = addressField();
    QVERIFY(!field->hasActiveFocus());
    QTest::keyClick(m_window.get(), Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY(field->hasActiveFocus());
    QVERIFY(searchBar()->property("editing").toBool());
    QCOMPARE(field->property("text").toString(), url("/one"));
    QCOMPARE(field->property("selectedText").toString(), url("/one"));
    for (const QChar c : u"harbour"_s)
        QTest::keyClick(m_window.get(), c.toLatin1());
    QTRY_COMPARE(field->property("text").toString(), u"harbour"_s);
    QVERIFY(field->hasActiveFocus());
}

void AddressFocusTest::newTabPutsTheTypingInTheAddressField_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addRow("Ctrl+T") << true;
    QTest::addRow("the new-tab button") << false;
}

// A new tab, by its key or its button, opens with the keyboard in the address field.
void AddressFocusTest::newTabPutsTheTypingInTheAddressField()
{
    QFETCH(bool, byKey);
    QVERIFY(focusThePage());
    if (byKey) {
        QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier);
    } else {
        QQuickItem *button = itemNamed(u"newTabButton"_s);
        QVERIFY(clickItem(button));
    }
    QTRY_COMPARE(page()->tabs()->count(), 2);
    QTRY_COMPARE(page()->currentIndex(), 1);
    QQuickItem *field = addressField();
    QTRY_VERIFY(field->hasActiveFocus());
    // Once the new tab's view is up and has settled, the keyboard is still in the field.
    QTRY_VERIFY_WITH_TIMEOUT(viewOf(page()->activeTab())->viewItem() && !viewOf(page()->activeTab())->isLoading(), 20000);
    QVERIFY(testsupport::waitForFrame(m_window.get()));
    QVERIFY(field->hasActiveFocus());
    for (const QChar c : u"dock"_s)
        QTest::keyClick(m_window.get(), c.toLatin1());
    QTRY_COMPARE(field->property("text").toString(), u"dock"_s);
}

// The first private tab opens with the sheet that tells what private tabs protect over it: the
// keyboard stays in the tab's address field, and Escape closes the sheet, the field keeping it.
void AddressFocusTest::privateTabKeepsTheTypingUnderItsExplainer()
{
    QVERIFY(focusThePage());
    QTest::keyClick(m_window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(page()->tabs()->count(), 2);
    QTRY_COMPARE(page()->currentIndex(), 1);
    QVERIFY(page()->activeTab()->isIncognito());
    QObject *sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = m_page->findChild<QObject *>(u"incognitoIntroSheet"_s)) && sheet->property("opened").toBool(), 10000);
    QQuickItem *field = addressField();
    QTRY_VERIFY(field->hasActiveFocus());
    QTRY_VERIFY_WITH_TIMEOUT(viewOf(page()->activeTab())->viewItem() && !viewOf(page()->activeTab())->isLoading(), 20000);
    QVERIFY(testsupport::waitForFrame(m_window.get()));
    QVERIFY(sheet->property("visible").toBool());
    QVERIFY(field->hasActiveFocus());
    for (const QChar c : u"dock"_s)
        QTest::keyClick(m_window.get(), c.toLatin1());
    QTRY_COMPARE(field->property("text").toString(), u"dock"_s);
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QVERIFY(field->hasActiveFocus());
}

void AddressFocusTest::typedLoopbackAddressLoadsOverHttp_data()
{
    QTest::addColumn<QString>("host");
    QTest::addRow("127.0.0.1:port/x") << u"127.0.0.1"_s;
    QTest::addRow("localhost:port/x") << u"localhost"_s;
}

// A loopback host and port with a path, typed with no scheme after Ctrl+L and sent with Enter: the
// server is asked for the path and the tab shows its page, over http.
void AddressFocusTest::typedLoopbackAddressLoadsOverHttp()
{
    QFETCH(QString, host);
    const int before = m_server.requestCount("/x");
    QVERIFY(focusThePage());
    QTest::keyClick(m_window.get(), Qt::Key_L, Qt::ControlModifier);
    QQuickItem *field = addressField();
    QTRY_VERIFY(field->hasActiveFocus());
    const QString typed = u"%1:%2/x"_s.arg(host).arg(m_server.port());
    for (const QChar c : typed)
        QTest::keyClick(m_window.get(), c.toLatin1());
    QTRY_COMPARE(field->property("text").toString(), typed);
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    QVERIFY(waitForPage(page()->activeTab(), u"Typed"_s));
    QCOMPARE(m_server.requestCount("/x"), before + 1);
    QCOMPARE(page()->activeTab()->url(), url("/x", host));
}

CORVANE_WEBENGINE_TEST_MAIN(AddressFocusTest)
#include "addressfocustest.moc"
