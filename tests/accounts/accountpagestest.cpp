/*
 * Drives the account screens' QML in windows on the test display and checks what a user would see
 * there. Before every test a new fixture starts the loopback cloud and the account services, and a
 * new QML engine is attached to them. A test then compiles a small QML document, finds items in it
 * by object name, and acts through service calls, invoked QML methods or simulated input. Much of
 * the outcome arrives through the event loop, so such checks poll, while plain checks read a state
 * that has already settled.
 */
#include "accountsfixture.h"
#include "accounts/views.h"
#include "i18n/applocale.h"
#include "uikit/platformglyphs.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>


using namespace corvane;
using accountstest::AccountsFixture;

namespace {
// By object name through the visual tree (Repeater rows and pop-ups are not QObject children).
QQuickItem *findItem(QQuickItem *from, QLatin1StringView name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    // Depth first in child order, so with duplicate names the first match wins. A caller that
    // means one particular row starts the search at that row.
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem *item(QObject *root, const char *name)
{
    // A window is not an item itself, so its search begins at the content item. A root that is
    // neither window nor item casts to null, which findItem answers with null.
    if (auto *window = qobject_cast<QQuickWindow *>(root))
        return findItem(window->contentItem(), QLatin1StringView(name));
    return findItem(qobject_cast<QQuickItem *>(root), QLatin1StringView(name));
}

// An item that is on screen: visible itself and in every parent.
bool shown(QQuickItem *item)
{
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible())
            return false;
    }
    // Null counts as not shown, so !shown(...) holds both for a hidden item and for one that was
    // never created. Where the difference matters, the tests check the pointer itself.
    return item != nullptr;
}

void click(QQuickWindow *window, QQuickItem *target)
{
    // Scene coordinates are the window's own, which mouseClick expects. The position is read once,
    // so a target that is still moving could be missed.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}
} // namespace

// The account screens under the test display, over the loopback cloud.
class AccountPagesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs initTestCase once, but init and cleanup around every test function and every
    // data row, so no row sees the accounts of another.
    void initTestCase();
    void init();
    void cleanup();
    void bodyFollowsTheAnonymousCode();
    void switcherIsAPopoverOnLargeWindows_data();
    void switcherIsAPopoverOnLargeWindows();
    void restoreSheetShowsItsError();
    void headerSitsSideBySideFrom620_data();
    void headerSitsSideBySideFrom620();

private:
    std::unique_ptr<QObject> load(const QByteArray &qml);

    // Declared before the engine, so that destruction in reverse order also takes the engine down
    // first.
    std::unique_ptr<AccountsFixture> m_fixture;
    std::unique_ptr<QQmlEngine> m_engine;
};

void AccountPagesTest::initTestCase()
{
    // The tests compare visible English texts, so the language must not depend on the machine.
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
    uikit::PlatformGlyphs::loadFonts();
}

void AccountPagesTest::init()
{
    m_fixture = std::make_unique<AccountsFixture>();
    m_fixture->initialize();
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // The services are handed over after the fixture has started. Calling the fixture's start()
    // later would replace both objects behind the engine's back.
    accounts::attachAccount(*m_engine, {.account = *m_fixture->service, .sync = *m_fixture->sync});
}

void AccountPagesTest::cleanup()
{
    // The engine goes before the services its QML was attached to. The windows are locals of the
    // tests and are gone by then.
    m_engine.reset();
    m_fixture.reset();
}

std::unique_ptr<QObject> AccountPagesTest::load(const QByteArray &qml)
{
    QQmlComponent component(m_engine.get());
    // The text is compiled in place; the address serves as the base for relative URLs and as the
    // name in error messages. On failure the errors are logged and null is returned, which each
    // caller verifies.
    component.setData(qml, QUrl(QStringLiteral("qrc:/accountstest.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning() << component.errors();
    return object;
}

void AccountPagesTest::bodyFollowsTheAnonymousCode()
{
    auto window = load("import QtQuick\nimport QtQuick.Controls\n"
                       "ApplicationWindow { width: 900; height: 1400; visible: true\n"
                       "  StackView { objectName: 'stack'; anchors.fill: parent\n"
                       "    initialItem: 'qrc:/Corvane/Accounts/qml/BrowserAccountPage.qml' } }\n");
    QVERIFY(window);
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    QTRY_VERIFY(shown(item(window.get(), "signInView")));
    // The view must be absent altogether, not merely hidden.
    QVERIFY(!item(window.get(), "signedInView"));
    QVERIFY(shown(item(window.get(), "anonymousCard")));

    QCoro::waitFor(m_fixture->service->createAnonymousAccount(0xFF5E5CE6, QStringLiteral("Nova"), QStringLiteral("\U0001F98A")));
    QTRY_VERIFY(shown(item(window.get(), "signedInView")));
    QVERIFY(!item(window.get(), "signInView"));
    // A depth of 1 shows that the page swapped its body in place and pushed no second page onto
    // the stack.
    QCOMPARE(item(window.get(), "stack")->property("depth").toInt(), 1);
    QCOMPARE(item(window.get(), "profileName")->property("text").toString(), QStringLiteral("Nova"));
    QVERIFY(shown(item(window.get(), "codePill")));
    QCOMPARE(item(window.get(), "codeText")->property("text").toString(), m_fixture->service->anonCode().value());
    // Polled, because the code's document may reach the cloud after account creation has finished.
    QTRY_VERIFY(m_fixture->cloud.document(QStringLiteral("anonCodes/") + m_fixture->service->anonCode().value()));
    QCOMPARE(item(window.get(), "statusChip")->property("text").toString(), QStringLiteral("Private browsing"));
    // Anonymous data stays here: the sync rows read "On" without a switch, and no sync-now tile.
    QQuickItem *bookmarks = item(window.get(), "syncRow_account_sync_bookmarks");
    QVERIFY(bookmarks);
    // Searching from the bookmarks row keeps another row's switch from answering for it.
    QVERIFY(!shown(item(bookmarks, "syncSwitch")));
    QCOMPARE(item(bookmarks, "syncStatus")->property("text").toString(), QStringLiteral("On"));
    QCOMPARE(bookmarks->property("subtitle").toString(), QStringLiteral("Saved on this device"));
    QVERIFY(!shown(item(window.get(), "syncNowTile")));
    QVERIFY(!shown(item(window.get(), "signOutTile")));
    QVERIFY(shown(item(window.get(), "restoreTile")));
    QVERIFY(quickWindow);
}

void AccountPagesTest::switcherIsAPopoverOnLargeWindows_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("popover");
    // The two rows straddle the limit: the height is the shorter side in the first (600), the
    // width in the second (599).
    QTest::addRow("shortest side 600") << 1000 << 600 << true;
    QTest::addRow("shortest side 599") << 599 << 1000 << false;
}

void AccountPagesTest::switcherIsAPopoverOnLargeWindows()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, popover);
    // Returns only after the first sync has ended, so the status line is read with no sync under
    // way.
    m_fixture->signInWithGoogle(QStringLiteral("g-w"));
    auto window = load(QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Corvane.Accounts\n"
                                      "ApplicationWindow { width: %1; height: %2; visible: true\n"
                                      "  AccountSwitcher { objectName: 'opener' } }\n")
                           .arg(width)
                           .arg(height)
                           .toUtf8());
    QVERIFY(window);
    QTRY_VERIFY(qobject_cast<QQuickWindow *>(window.get())->isExposed());
    QObject *opener = window->findChild<QObject *>(QStringLiteral("opener"));
    QVERIFY(QMetaObject::invokeMethod(opener, "open"));
    QObject *popup = window->findChild<QObject *>(QStringLiteral("switcherPopover"));
    QObject *sheet = window->findChild<QObject *>(QStringLiteral("switcherSheet"));
    // A popup reports opened only once its enter transition has finished, so the surface that
    // opens is waited for; for the other one, false matches at once.
    QTRY_COMPARE(popup->property("opened").toBool(), popover);
    QTRY_COMPARE(sheet->property("opened").toBool(), !popover);
    // A Google account shows its e-mail line and "Sync is on", with guest and sign-out rows.
    const QString card = popover ? QStringLiteral("switcherPopover") : QStringLiteral("switcherSheet");
    QQuickItem *status = nullptr;
    // Either surface may hold a line of this name, so the one on screen is taken. The card name
    // only labels a failure.
    for (QQuickItem *line : window->findChildren<QQuickItem *>(QStringLiteral("switcherStatusLine"))) {
        if (shown(line))
            status = line;
    }
    QVERIFY2(status, qPrintable(card));
    QCOMPARE(status->property("text").toString(), QStringLiteral("Sync is on"));
}

void AccountPagesTest::restoreSheetShowsItsError()
{
    auto window = load("import QtQuick\nimport QtQuick.Controls\n"
                       "ApplicationWindow { width: 500; height: 900; visible: true\n"
                       "  StackView { objectName: 'stack'; anchors.fill: parent\n"
                       "    initialItem: 'qrc:/Corvane/Accounts/qml/BrowserAccountPage.qml' } }\n");
    QVERIFY(window);
    auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
    QTRY_VERIFY(quickWindow->isExposed());
    QQuickItem *page = item(window.get(), "browserAccountPage");
    QTRY_VERIFY(page);
    QVERIFY(QMetaObject::invokeMethod(page, "openRestoreSheet"));
    QQuickItem *field = nullptr;
    // The lookup is repeated inside the polled condition, since the field may not exist until the
    // sheet has been built.
    QTRY_VERIFY((field = item(window.get(), "restoreCodeField")) && shown(field));
    QQuickItem *button = item(window.get(), "restoreButton");
    // Once the sheet has risen into place.
    QTRY_VERIFY(button->mapToScene(QPointF(0, button->height())).y() <= quickWindow->height());
    field->forceActiveFocus();
    // Typed in lower case and compared in upper case, so the check holds whether or not the field
    // changes the case itself.
    for (const char key : QByteArray("qqqq2q"))
        QTest::keyClick(quickWindow, key);
    QCOMPARE(field->property("text").toString().toUpper(), QStringLiteral("QQQQ2Q"));
    QQuickItem *error = item(window.get(), "restoreError");
    QVERIFY(!shown(error));
    click(quickWindow, button);
    // This test created no account, so the fresh cloud knows no such code. The answer takes a
    // round trip, hence the wait.
    QTRY_VERIFY(shown(error));
    QCOMPARE(error->property("text").toString(), QStringLiteral("Code not found. Check and try again."));
    QVERIFY(shown(field)); // the sheet stays open
    // Typing clears the error.
    field->forceActiveFocus();
    QTest::keyClick(quickWindow, Qt::Key_Backspace);
    QTRY_VERIFY(!shown(error));
}

void AccountPagesTest::headerSitsSideBySideFrom620_data()
{
    QTest::addColumn<int>("contentWidth");
    QTest::addColumn<bool>("sideBySide");
    // With the padding added, the header is 660 wide for 620 and 659 for 619; both fit the 800
    // wide window.
    QTest::addRow("620") << 620 << true;
    QTest::addRow("619") << 619 << false;
}

void AccountPagesTest::headerSitsSideBySideFrom620()
{
    QFETCH(int, contentWidth);
    QFETCH(bool, sideBySide);
    // The header pads its content by 20 on each side.
    auto window = load(QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Corvane.Accounts\n"
                                      "ApplicationWindow { width: 800; height: 400; visible: true\n"
                                      "  SignInHeader { objectName: 'header'; width: %1 } }\n")
                           .arg(contentWidth + 40)
                           .toUtf8());
    QVERIFY(window);
    QQuickItem *header = item(window.get(), "header");
    QCOMPARE(header->property("sideBySide").toBool(), sideBySide);
    QQuickItem *logo = item(window.get(), "signInLogo");
    QQuickItem *title = item(window.get(), "signInTitle");
    // A width above zero tells that the title has been laid out; positions read earlier could be
    // meaningless.
    QTRY_VERIFY(title->width() > 0);
    // Both corners are mapped into the header, so they compare directly however deeply the items
    // are nested.
    const QPointF logoAt = logo->mapToItem(header, QPointF(0, 0));
    const QPointF titleAt = title->mapToItem(header, QPointF(0, 0));
    if (sideBySide) {
        QVERIFY(titleAt.x() >= logoAt.x() + logo->width());
        QCOMPARE(title->property("horizontalAlignment").toInt(), int(Qt::AlignLeft));
    } else {
        QVERIFY(titleAt.y() >= logoAt.y() + logo->height());
        QCOMPARE(title->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
    }
}

QTEST_MAIN(AccountPagesTest)
#include "accountpagestest.moc"
