/*
 * Drives the notifications screen with simulated mouse input in an exposed window and checks the
 * outcome both in its QML items and in the one NotificationService behind it. The screen tests put
 * notes into the service with restoreNotification, build a Screen that pushes the page on a
 * StackView, and then find rows and buttons by name. The service and the message bar are
 * process-wide, so init() empties both before a test starts and no note or bar carries over. Taps
 * that open something are seen through a callback installed once in initTestCase, which appends to
 * a list the tests compare. The time format is checked separately through a static function,
 * without a window.
 */
#include "desktop/notificationservice.h"
#include "desktop/notificationsscreenstate.h"
#include "i18n/applocale.h"
#include "platform/messagebarhost.h"
#include "platform/prefsstore.h"

#include "support/quickitems.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <memory>


using namespace corvane;
using namespace corvane::desktop;
using namespace Qt::StringLiterals;
using testsupport::findItem;

namespace {

// The creation time is fixed, so two notes built from the same arguments compare equal. The undo
// check relies on that when it compares a restored note with a freshly built one.
NotificationModel note(const QString &id, const QString &title, bool read, std::optional<QVariantMap> data = {})
{
    NotificationModel n;
    n.id = id;
    n.title = title;
    n.message = u"about "_s + title;
    n.createdAt = QDateTime(QDate(2025, 1, 2), QTime(3, 4));
    n.isRead = read;
    n.data = std::move(data);
    return n;
}

// The screen on a stack in a window, over the app's one service.
struct Screen {
    // Members are destroyed in reverse order: the root item goes while its window is still there,
    // and the engine goes last, after the objects it made.
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    // Not owned here: the StackView creates the page from its URL and keeps it for as long as it
    // is on the stack.
    QObject *page = nullptr;

    // Failures end the process through qFatal. A QVERIFY would return from the constructor alone
    // and leave the test running on a half-built screen.
    Screen()
    {
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        // The push is Immediate, so no transition is moving the page when the first click or swipe
        // arrives.
        component.setData("import QtQuick\nimport QtQuick.Controls\nStackView { width: 640; height: 560\n"
                          "  initialItem: Item {}\n  function open(page, properties) { return push(page, properties || {}, StackView.Immediate) }\n}\n",
                          QUrl(u"qrc:/test/Stack.qml"_s));
        root.reset(component.create());
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        // This sets the visual parent only; the item still belongs to the unique_ptr.
        item->setParentItem(window.contentItem());
        window.resize(640, 560);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
        QVariant pushed;
        // Parameters of a QML function are passed as QVariant, so both arguments are wrapped. The
        // empty one arrives as undefined, which the function's "|| {}" turns into an empty
        // property map.
        QMetaObject::invokeMethod(root.get(), "open", Q_RETURN_ARG(QVariant, pushed),
                                  Q_ARG(QVariant, QVariant(QUrl(u"qrc:/Corvane/Desktop/qml/NotificationsScreen.qml"_s))),
                                  Q_ARG(QVariant, QVariant()));
        page = pushed.value<QObject *>();
        if (!page)
            qFatal("the notifications screen did not load");
    }
    QQuickItem *item(const QString &name) { return findItem(window.contentItem(), name); }
    QQuickItem *row(int i) { return item(u"notification_"_s + QString::number(i)); }
    // Gives -1 when no title is found, a value no font weight has, so a waiting comparison can go
    // on polling until the delegate exists.
    int titleWeight(int i)
    {
        QQuickItem *title = findItem(row(i), u"title"_s);
        return title ? title->property("font").value<QFont>().weight() : -1;
    }
    QString rowTitle(int i) { return findItem(row(i), u"title"_s)->property("text").toString(); }
    // Presses 20 pixels inside one edge and drags nine tenths of the row's width in nine small
    // moves, so the handler sees a gradual drag and not a jump. On a row 600 wide, a swipe towards
    // the start goes from x 580 in steps of -60 and is released at 40.
    void swipe(int i, bool towardsStart)
    {
        QQuickItem *r = row(i);
        const QPointF from = r->mapToScene(QPointF(towardsStart ? r->width() - 20 : 20, r->height() / 2));
        const qreal step = (towardsStart ? -1 : 1) * r->width() / 10;
        QTest::mousePress(&window, Qt::LeftButton, {}, from.toPoint());
        for (int s = 1; s <= 9; ++s)
            QTest::mouseMove(&window, (from + QPointF(step * s, 0)).toPoint(), 10);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, (from + QPointF(step * 9, 0)).toPoint(), 10);
    }
};

} // namespace

class NotificationsScreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void emptyStateAndMarkAll();
    void swipeDeletesThatItemAndUndoRestoresIt();
    void clearAskesFirst();
    void tapOpensAndMarks();
    void timesReadInTheInterfaceLanguage_data();
    void timesReadInTheInterfaceLanguage();

private:
    // Written by the callback from initTestCase, which captures this object, and emptied in
    // init().
    QStringList opened;
};

void NotificationsScreenTest::initTestCase()
{
    // Redirects QStandardPaths to test directories, so it has to come before the first use of the
    // singletons below.
    QStandardPaths::setTestModeEnabled(true);
    NotificationService::Screens screens;
    screens.navigatorReady = [] { return true; };
    // Records the call and ignores the function it is handed.
    screens.downloads = [this](std::function<void()>) {
        opened.append(u"downloads"_s);
        return false;
    };
    NotificationService::instance().setScreens(std::move(screens));
}

void NotificationsScreenTest::init()
{
    opened.clear();
    NotificationService::instance().clearAllNotifications();
    // A bar left from an earlier test would satisfy a wait for shown() before the new one appears.
    platform::MessageBarHost::instance().dismiss();
}

void NotificationsScreenTest::emptyStateAndMarkAll()
{
    auto &service = NotificationService::instance();
    {
        // The inner scope destroys this first screen before a second one is built over the same
        // service, which keeps the note "r".
        Screen s;
        QTRY_VERIFY(s.item(u"emptyState"_s) && s.item(u"emptyState"_s)->isVisible());
        // With nothing to act on, the clear button stays in place but disabled, while the mark-all
        // button is hidden.
        QVERIFY(!s.item(u"clearAllButton"_s)->isEnabled());
        QVERIFY(!s.item(u"markAllReadButton"_s)->isVisible());
        // A list of read ones only still has nothing to mark.
        service.restoreNotification(note(u"r"_s, u"Read"_s, true), 0);
        QTRY_VERIFY(s.row(0));
        QVERIFY(!s.item(u"emptyState"_s)->isVisible());
        QVERIFY(s.item(u"clearAllButton"_s)->isEnabled());
        QVERIFY(!s.item(u"markAllReadButton"_s)->isVisible());
    }
    // The two inserts push the old note down: [r] becomes [u1, r] and then [u1, u2, r]. Row 2 is
    // therefore the read one, and rows 0 and 1 are unread.
    service.restoreNotification(note(u"u1"_s, u"First"_s, false), 0);
    service.restoreNotification(note(u"u2"_s, u"Second"_s, false), 1);
    Screen s;
    QTRY_VERIFY(s.row(2));
    QCOMPARE(s.titleWeight(0), int(QFont::Bold));
    QCOMPARE(s.titleWeight(2), int(QFont::Normal));
    QQuickItem *markAll = s.item(u"markAllReadButton"_s);
    QVERIFY(markAll->isVisible());
    testsupport::click(&s.window, markAll);
    QTRY_COMPARE(s.titleWeight(0), int(QFont::Normal));
    QCOMPARE(s.titleWeight(1), int(QFont::Normal));
    QVERIFY(!s.item(u"markAllReadButton"_s)->isVisible());
    QCOMPARE(service.unreadCount(), 0);
}

void NotificationsScreenTest::swipeDeletesThatItemAndUndoRestoresIt()
{
    auto &service = NotificationService::instance();
    // Two items share an id: a swipe takes only the one swiped.
    service.restoreNotification(note(u"a"_s, u"Alpha"_s, false), 0);
    service.restoreNotification(note(u"dup"_s, u"Beta"_s, true), 1);
    service.restoreNotification(note(u"dup"_s, u"Gamma"_s, false), 2);
    Screen s;
    NotificationsScreenState *state = s.page->property("state").value<NotificationsScreenState *>();
    QVERIFY(state);
    // Watches the model for the rest of the test and reports row signals that do not match its
    // contents during the swipes and the undo.
    QAbstractItemModelTester tester(state->items());
    QTRY_VERIFY(s.row(2));
    s.swipe(1, false); // towards the end edge: nothing
    QCOMPARE(service.notifications().size(), 3);

    s.swipe(1, true);
    QTRY_COMPARE(service.notifications().size(), 2);
    // Deleting by id would have taken Gamma along with Beta and left one item.
    QCOMPARE(service.notifications().at(1).title, u"Gamma"_s);
    // The stored list has shrunk already, while the undo is still on offer: the deletion does not
    // wait for the bar to go.
    QCOMPARE(platform::PrefsStore::instance().getStringList(u"notifications"_s)->size(), 2);
    auto &bars = platform::MessageBarHost::instance();
    QTRY_VERIFY(bars.shown());
    QCOMPARE(bars.text(), u"Notification deleted"_s);
    QCOMPARE(bars.actionLabel(), u"UNDO"_s);
    bars.triggerAction();
    QTRY_COMPARE(service.notifications().size(), 3);
    // The note comes back at its old index with its read state, between Alpha and Gamma, and not
    // at an end of the list.
    QCOMPARE(service.notifications().at(1), note(u"dup"_s, u"Beta"_s, true));
    QTRY_COMPARE(s.rowTitle(1), u"Beta"_s);
    QCOMPARE(s.titleWeight(1), int(QFont::Normal));

    // Once the bar has gone without its action, the deletion stands.
    s.swipe(0, true);
    QTRY_COMPARE(service.notifications().size(), 2);
    QTRY_VERIFY(bars.shown());
    bars.dismiss();
    QTRY_VERIFY(!state->canUndo());
    // With the offer gone, undoing changes nothing and the count stays at two.
    state->undoDelete();
    QCOMPARE(service.notifications().size(), 2);
}

void NotificationsScreenTest::clearAskesFirst()
{
    auto &service = NotificationService::instance();
    service.restoreNotification(note(u"a"_s, u"Alpha"_s, false), 0);
    Screen s;
    QTRY_VERIFY(s.row(0));
    // A Qt Quick Controls dialog is not itself an item, so it is looked up as a QObject child of
    // the page. Its buttons are items in the window's overlay and can be found from the content
    // item.
    auto *dialog = s.page->findChild<QObject *>(u"clearDialog"_s);
    QVERIFY(dialog);
    testsupport::click(&s.window, s.item(u"clearAllButton"_s));
    // "opened" turns true only after the enter transition has ended, so the click on a dialog
    // button does not land on a moving target.
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(dialog->property("title").toString(), u"Clear all notifications?"_s);
    testsupport::click(&s.window, s.item(u"clearCancel"_s));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(service.notifications().size(), 1);
    testsupport::click(&s.window, s.item(u"clearAllButton"_s));
    QTRY_VERIFY(dialog->property("opened").toBool());
    testsupport::click(&s.window, s.item(u"clearConfirm"_s));
    QTRY_VERIFY(s.item(u"emptyState"_s)->isVisible());
    QVERIFY(service.notifications().isEmpty());
}

void NotificationsScreenTest::tapOpensAndMarks()
{
    auto &service = NotificationService::instance();
    // This target leads to the downloads callback, which is how the tap becomes visible to the
    // test.
    service.restoreNotification(note(u"go"_s, u"Go"_s, false, QVariantMap{{u"target"_s, u"download_complete"_s}}), 0);
    service.restoreNotification(note(u"stay"_s, u"Stay"_s, false), 1);
    Screen s;
    QTRY_VERIFY(s.row(1));
    testsupport::click(&s.window, s.row(0));
    QTRY_COMPARE(opened, QStringList{u"downloads"_s});
    // Checked without waiting: the note has to be read by the time its screen has been asked for.
    QVERIFY(service.notifications().at(0).isRead);
    // An item whose data names no screen is marked read and opens nothing.
    QTRY_VERIFY(s.row(1));
    testsupport::click(&s.window, s.row(1));
    QTRY_VERIFY(service.notifications().at(1).isRead);
    QCOMPARE(opened, QStringList{u"downloads"_s});
    QCOMPARE(s.titleWeight(0), int(QFont::Normal));
}

// A notice's time is written in the interface language, whatever the system's is: the month by its
// name in that language, the time as it writes a clock.
void NotificationsScreenTest::timesReadInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // The rows differ in more than the month's name: German puts a dot after the day, and Japanese
    // starts with the year.
    QTest::addRow("German") << u"de"_s << u"5. Dezember 2026 14:30"_s;
    QTest::addRow("French") << u"fr"_s << u"5 décembre 2026 14:30"_s;
    QTest::addRow("Japanese") << u"ja"_s << u"2026年12月5日 14:30"_s;
}

void NotificationsScreenTest::timesReadInTheInterfaceLanguage()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    i18n::AppLocaleSource::instance().setLocale(i18n::appLocaleFromCode(code));
    // The locale is process-wide, and a failed comparison returns early, so a scope guard puts
    // English back on either way out.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s)); });
    QCOMPARE(NotificationsScreenState::timeText(QDateTime(QDate(2026, 12, 5), QTime(14, 30))), expected);
}

QTEST_MAIN(NotificationsScreenTest)
#include "notificationsscreentest.moc"
