/*
 * Runs the assistant's floating orb and chat sheet as real QML in a window and checks their place,
 * visibility, animation and dragging. Launcher loads the host; tests act through its state object,
 * by mouse or by command, and read the result back from the items. The assistant service, the
 * preferences instance and the hidden-for-this-run flag are shared by all tests, so init() resets
 * them before each one. The sheet is made on demand, so tests ask for it through sheet() before
 * they look inside it.
 */
#include "assistant/install.h"
#include "assistant/osselassistantservice.h"
#include "assistant/osselchatsheetstate.h"
#include "desktop/desktopcommands.h"
#include "support/awaittask.h"
#include "assistant/osselfloatinghoststate.h"
#include "i18n/settingsstrings.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "support/quickitems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>


using namespace corvane;
using namespace corvane::assistant;
using namespace Qt::StringLiterals;

namespace {

// The launcher as the root element shows it: filling a window of the given size.
struct Launcher {
    QQmlEngine engine;
    QQuickWindow window;
    // Declared last so that it is destroyed first, while the window and the engine it depends on
    // still exist.
    std::unique_ptr<QObject> host;

    explicit Launcher(QSize size)
    {
        window.resize(size);
        window.show();
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine, QUrl(u"qrc:/Corvane/Assistant/qml/OsselFloatingHost.qml"_s));
        host.reset(component.create());
        if (!host)
            qWarning() << component.errors();
        if (auto *item = qobject_cast<QQuickItem *>(host.get())) {
            // This sets only the visual parent; the unique_ptr still owns the item.
            item->setParentItem(window.contentItem());
            item->setSize(window.size());
        }
    }
    // Searches the window's item tree, so the orb can be found while hidden and its visibility
    // tested.
    QQuickItem *orb() const { return testsupport::findItem(window.contentItem(), u"osselOrb"_s); }
    OsselFloatingHostState *state() const { return host->property("hostState").value<OsselFloatingHostState *>(); }
    // The chat sheet's slot, and the sheet, made now if it was not yet.
    QObject *slot() const { return host->property("chatSheet").value<QObject *>(); }
    QObject *sheet() const
    {
        // Creates the sheet if needed. A test that must see whether the sheet already exists reads
        // the slot instead, since calling this would make it.
        QMetaObject::invokeMethod(slot(), "ensure");
        return slot()->property("item").value<QObject *>();
    }
};

} // namespace

class OsselScreensQmlTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void orbDefaultPlace_data();
    void orbDefaultPlace();
    void snapAndClamp();
    void hidingLastsOneRun();
    void unseenLogosStayStill();
    void sheetFollowsTheKeyboard_data();
    void sheetFollowsTheKeyboard();
    void suggestionSendsItsText();
    void typingRowShowsWhileAnswering();
    void draggingSuggestionsResizesTheSheet();
    void keyCommandOpensTheSheet();
    void suggestionDragSplit_data();
    void suggestionDragSplit();

private:
    platform::PrefsStore m_prefs;
};

// Qt Test runs this before each test function and each data row. Clearing the preferences also
// drops the orb position that snapAndClamp stores, which would otherwise override the default
// place.
void OsselScreensQmlTest::init()
{
    m_prefs.clear();
    platform::PrefsStore::setInstance(&m_prefs);
    // Hiding lasts beyond a single launcher, so without this reset the orb would stay hidden in
    // the tests after hidingLastsOneRun.
    OsselFloatingHostState::resetRunForTests();
    auto &service = OsselAssistantService::instance();
    service.applyPrefs(m_prefs);
    service.setEnabled(true);
    service.clearConversation();
}

void OsselScreensQmlTest::orbDefaultPlace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("place");
    // 800 - 66 = 734 and 599 - 56 - 96 = 447. The 66 is the orb's 56 plus a margin of 10, the same
    // figures snapAndClamp uses.
    QTest::addRow("small window: bottom right") << QSize(800, 599) << QPointF(800 - 66, 599 - 56 - 96);
    // One pixel more in height moves the orb to the top, at (734, 64); the two rows sit on either
    // side of the limit.
    QTest::addRow("large window: top right") << QSize(800, 600) << QPointF(800 - 66, 64);
}

void OsselScreensQmlTest::orbDefaultPlace()
{
    QFETCH(QSize, size);
    QFETCH(QPointF, place);
    Launcher launcher(size);
    QVERIFY(launcher.orb());
    QTRY_VERIFY(launcher.orb()->isVisible());
    QCOMPARE(QPointF(launcher.orb()->x(), launcher.orb()->y()), place);
}

void OsselScreensQmlTest::snapAndClamp()
{
    {
        Launcher launcher(QSize(400, 700));
        OsselFloatingHostState *state = launcher.state();
        // The orb's centre exactly at the middle snaps to the right.
        const QPointF from(state->orbX(), state->orbY());
        state->dragStarted();
        // Moves are offsets from the current place. The target x is 200 - 28 = 172, which puts the
        // centre of the 56 wide orb at 200, the exact middle of the window.
        state->dragMoved(200 - 28 - from.x(), -100);
        state->dragEnded();
        // The tie goes to the right: 400 - 66 = 334. The height isn't snapped and keeps the
        // dragged value.
        QCOMPARE(launcher.orb()->x(), 400 - 66.0);
        QCOMPARE(launcher.orb()->y(), from.y() - 100);
        // Dragged far past the left edge: stops at the margin, snaps left and is stored.
        state->dragStarted();
        state->dragMoved(-5000, 5000);
        state->dragEnded();
        QCOMPARE(launcher.orb()->x(), 10.0);
        // The lower limit is 700 - 56 - 10 = 634, so the orb stays whole and clear of the edge.
        QCOMPARE(launcher.orb()->y(), 700 - 56 - 10.0);
        QCOMPARE(m_prefs.getDouble(u"ossel_pos_x"_s), std::optional<double>(10));
    }
    // A smaller window draws the stored place inside its margins and keeps the stored value.
    Launcher smaller(QSize(300, 300));
    // The stored 634 doesn't fit here, so the orb is drawn at 300 - 56 - 10 = 234.
    QCOMPARE(smaller.orb()->y(), 300 - 56 - 10.0);
    // Still 634: only a drag stores a place, so a window that grows again can use the old one.
    QCOMPARE(m_prefs.getDouble(u"ossel_pos_y"_s), std::optional<double>(700 - 56 - 10));
}

void OsselScreensQmlTest::hidingLastsOneRun()
{
    {
        Launcher launcher(QSize(800, 600));
        launcher.state()->setHiddenForSession();
        QVERIFY(!launcher.orb()->isVisible());
    }
    {
        // A new launcher with a new state object still sees the orb hidden, so the flag belongs to
        // the run and not to the object.
        Launcher again(QSize(800, 600));
        QVERIFY(!again.orb()->isVisible()); // the same run
    }
    OsselFloatingHostState::resetRunForTests(); // the next start of the app
    Launcher nextRun(QSize(800, 600));
    QVERIFY(nextRun.orb()->isVisible());
    // Switched off, the orb goes; switched on again it is back.
    OsselAssistantService::instance().setEnabled(false);
    QVERIFY(!nextRun.orb()->isVisible());
    OsselAssistantService::instance().setEnabled(true);
    QVERIFY(nextRun.orb()->isVisible());
}

// The launcher's logos move only while seen: the closed chat sheet's logos (its typing row's
// always animates) run nothing, the orb's pulse runs its logo, and a hidden orb's logo stops.
void OsselScreensQmlTest::unseenLogosStayStill()
{
    Launcher launcher(QSize(800, 600));
    QVERIFY(launcher.host);
    QTRY_VERIFY(launcher.orb()->isVisible());
    // Without this the sheet's logos wouldn't exist, and the count of idle animations would say
    // nothing about them.
    QVERIFY(launcher.sheet()); // made, and closed
    // Anchored at both ends, so only the three drift animations of each logo match and not other
    // objects whose names contain these words.
    const QRegularExpression driftName(u"^osselLogo(WaveA|WaveB|Halo)$"_s);
    const QList<QObject *> everywhere = launcher.host->findChildren<QObject *>(driftName);
    const QList<QObject *> orbs = launcher.orb()->findChildren<QObject *>(driftName);
    QCOMPARE(orbs.size(), 3);
    // Guards the checks below: if the sheet's animations weren't found, "nothing runs" would hold
    // without proving anything.
    QVERIFY(everywhere.size() > orbs.size()); // the sheet's logos
    const auto running = [](const QList<QObject *> &animations) {
        int n = 0;
        for (QObject *animation : animations)
            n += animation->property("running").toBool() ? 1 : 0;
        return n;
    };
    QCOMPARE(running(everywhere), 0);

    // Time on this clock moves only when advanced, so the pulse can't end between the tap and the
    // counts.
    platform::FakeClock clock; // the pulse lasts while the test looks
    launcher.state()->tapped();
    QCOMPARE(running(orbs), 3);
    // The same three as in the orb, so none of the sheet's animations started with the pulse.
    QCOMPARE(running(everywhere), 3);
    launcher.state()->setHiddenForSession();
    QVERIFY(!launcher.orb()->isVisible());
    QCOMPARE(running(everywhere), 0);
}

void OsselScreensQmlTest::sheetFollowsTheKeyboard_data()
{
    QTest::addColumn<double>("inset");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("radius");
    // At exactly 16 the sheet keeps its normal size, 800 * 0.55 = 440, with the larger corner
    // radius.
    QTest::addRow("inset 16 counts as closed") << 16.0 << 0.55 << 24.0;
    // One more and it fills the window's 800 with smaller corners.
    QTest::addRow("inset 17 is open") << 17.0 << 1.0 << 16.0;
}

void OsselScreensQmlTest::sheetFollowsTheKeyboard()
{
    QFETCH(double, inset);
    QFETCH(double, fraction);
    QFETCH(double, radius);
    Launcher launcher(QSize(500, 800));
    QObject *sheet = launcher.sheet();
    QMetaObject::invokeMethod(sheet, "open");
    QTRY_VERIFY(sheet->property("opened").toBool());
    QObject *state = sheet->property("sheetState").value<QObject *>();
    state->setProperty("keyboardInset", inset);
    // Waited for, since the height may reach its new value only after some frames.
    QTRY_COMPARE(sheet->property("height").toDouble(), 800 * fraction);
    QCOMPARE(state->property("cornerRadius").toDouble(), radius);
}

void OsselScreensQmlTest::suggestionSendsItsText()
{
    Launcher launcher(QSize(500, 800));
    QObject *sheet = launcher.sheet();
    QMetaObject::invokeMethod(sheet, "open");
    QTRY_VERIFY(sheet->property("opened").toBool());
    QQuickItem *chip = nullptr;
    // The assignment inside the condition repeats the search on each try until the chip exists,
    // then keeps it for the click.
    QTRY_VERIFY((chip = testsupport::findItem(launcher.window.contentItem(), u"osselSuggestion_ossel_suggest_dark_mode"_s)));
    // init() emptied the conversation, so there is nothing to clear yet; the button appears once
    // the message is in.
    QVERIFY(!testsupport::findItem(launcher.window.contentItem(), u"osselClear"_s)->isVisible());
    testsupport::click(&launcher.window, chip);
    auto &service = OsselAssistantService::instance();
    QTRY_VERIFY(!service.messages().isEmpty());
    QCOMPARE(service.messages().first().text, i18n::SettingsStrings::get(u"ossel_suggest_dark_mode"_s));
    QTRY_VERIFY(testsupport::findItem(launcher.window.contentItem(), u"osselClear"_s)->isVisible());
}

void OsselScreensQmlTest::typingRowShowsWhileAnswering()
{
    // Holds the answer's pause open until the test advances it, so the typing row can be examined
    // without a race.
    platform::FakeClock clock;
    Launcher launcher(QSize(500, 800));
    QObject *sheet = launcher.sheet();
    QMetaObject::invokeMethod(sheet, "open");
    QTRY_VERIFY(sheet->property("opened").toBool());
    QQuickItem *row = testsupport::findItem(launcher.window.contentItem(), u"osselTypingRow"_s);
    QVERIFY(row);
    QVERIFY(!row->isVisible());
    auto &service = OsselAssistantService::instance();
    // A free request with no dispatcher is answered after a pause on the clock.
    auto task = service.ask(u"plorp quux zindle"_s, OsselContext{});
    // True directly after the call, before any event is processed: ask() marks the service busy
    // before it first suspends.
    QVERIFY(service.busy());
    QTRY_VERIFY(row->isVisible());
    // Being visible isn't enough, as a row of zero height would still show nothing.
    QTRY_VERIFY(row->height() > 0);
    clock.advance(320);
    QTRY_VERIFY(!service.busy());
    // The question and its answer.
    QCOMPARE(service.messages().size(), 2);
    QTRY_VERIFY(!row->isVisible());
}

void OsselScreensQmlTest::draggingSuggestionsResizesTheSheet()
{
    Launcher launcher(QSize(500, 800));
    QObject *sheet = launcher.sheet();
    QMetaObject::invokeMethod(sheet, "open");
    QTRY_VERIFY(sheet->property("opened").toBool());
    QObject *state = sheet->property("sheetState").value<QObject *>();
    QQuickItem *title = nullptr;
    QTRY_VERIFY((title = testsupport::findText(launcher.window.contentItem(), i18n::SettingsStrings::get(u"ossel_intro_title"_s))));
    // The opening size is 800 * 0.55 = 440. Waiting for it makes sure the first drag starts from a
    // settled sheet.
    QTRY_COMPARE(sheet->property("height").toDouble(), 440.0);
    // A real mouse drag on the suggestions (not on the grab handle), in steps.
    const auto drag = [&](int dy) {
        // Measured afresh on each drag, because the title moves with the sheet.
        const QPoint from = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
        QTest::mousePress(&launcher.window, Qt::LeftButton, {}, from);
        // Ten small moves instead of one jump, as a hand would make; for -200 they fall at -20,
        // -40 and so on.
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&launcher.window, from + QPoint(0, dy * step / 10));
        QTest::mouseRelease(&launcher.window, Qt::LeftButton, {}, from + QPoint(0, dy));
        QTRY_COMPARE(sheet->property("height").toDouble(), 800 * state->property("sheetSize").toDouble());
    };
    drag(-200); // up by a quarter of the window
    // 200 of 800 is 0.25, and 0.55 + 0.25 = 0.8.
    QCOMPARE(state->property("sheetSize").toDouble(), 0.8);
    drag(400); // down past the smallest size
    QCOMPARE(state->property("sheetSize").toDouble(), 0.3);
    drag(-600); // up past full height
    // 600 of 800 is 0.75, which would give 1.05; the size is held at 1.0.
    QCOMPARE(state->property("sheetSize").toDouble(), 1.0);
    QVERIFY(OsselAssistantService::instance().messages().isEmpty()); // no chip was sent
}

void OsselScreensQmlTest::suggestionDragSplit_data()
{
    // A window 1000 high, a list that scrolls by up to 300.
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("contentY");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("newSize");
    QTest::addColumn<double>("newContentY");
    // 100 of 1000 is 0.1 of the window, so 0.55 becomes 0.65 and the list stays put.
    QTest::addRow("up: the sheet grows") << 0.55 << 0.0 << -100.0 << 0.65 << 0.0;
    // Growing from 0.9 to 1.0 uses 100 of the 250; the other 150 scroll the list.
    QTest::addRow("up past full: the rest scrolls") << 0.9 << 0.0 << -250.0 << 1.0 << 150.0;
    // 250 + 100 would be 350, but the list ends at 300 and the rest is dropped.
    QTest::addRow("up at full: the list scrolls to its end") << 1.0 << 250.0 << -100.0 << 1.0 << 300.0;
    QTest::addRow("down: the list scrolls back first") << 1.0 << 120.0 << 100.0 << 1.0 << 20.0;
    // The first 50 bring the list back to its top, and the remaining 100 shrink the sheet by 0.1.
    QTest::addRow("down past the top: the sheet shrinks") << 1.0 << 50.0 << 150.0 << 0.9 << 0.0;
    QTest::addRow("down at the smallest: nothing moves") << 0.3 << 0.0 << 100.0 << 0.3 << 0.0;
}

void OsselScreensQmlTest::suggestionDragSplit()
{
    QFETCH(double, size);
    QFETCH(double, contentY);
    QFETCH(double, dy);
    QFETCH(double, newSize);
    QFETCH(double, newContentY);
    OsselChatSheetState state;
    state.setSheetSize(size);
    // One call does both halves: it changes the sheet's size and returns the list's new position,
    // which the caller has to apply. The state object works here without any QML.
    QCOMPARE(state.dragSuggestions(dy, 1000, contentY, 300), newContentY);
    QCOMPARE(state.sheetSize(), newSize);
}

void OsselScreensQmlTest::keyCommandOpensTheSheet()
{
    Launcher launcher(QSize(500, 800));
    // The sheet is made when it is first asked for, not with the launcher.
    QVERIFY(!launcher.slot()->property("item").value<QObject *>());
    // The command road with the assistant's route, as the composition root gives it.
    desktop::DesktopCommands commands;
    desktop::CommandScreens::Routes routes;
    routes.navigatorReady = [] { return true; };
    // A free function that isn't told which launcher to use, so the launcher has to exist before
    // the command is dispatched.
    routes.assistant = &assistant::openChatSheet;
    commands.screens.setRoutes(routes);
    testsupport::awaitTask(commands.commands.dispatch(u"ossel_assistant"_s));
    // Read from the slot and not through sheet(), which would create the sheet itself and hide a
    // command that did nothing.
    QObject *sheet = launcher.slot()->property("item").value<QObject *>();
    QVERIFY(sheet);
    QTRY_VERIFY(sheet->property("opened").toBool());
}

QTEST_MAIN(OsselScreensQmlTest)
#include "osselscreensqmltest.moc"
