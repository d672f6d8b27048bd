/*
 * Checks that a lifecycle reports focus, background and quit as the right signals in the right
 * order. A recorder turns the signals into words in one list, which keeps the order between
 * different signals; separate spies would lose it. The table test drives a fake lifecycle by hand
 * through short state codes, and the window test lets a real window and the application's event
 * loop drive the GUI backend. In both, the recorder is made after the lifecycle it listens to and
 * is destroyed before it.
 */
#include "platform/lifecycle.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace corvane::platform;
using namespace Qt::StringLiterals;

namespace {

// Every signal of a lifecycle, in order, as short words.
class Recorder : public QObject {
public:
    explicit Recorder(Lifecycle &lifecycle)
    {
        // The recorder is the context object of these connections, so they end with it and no
        // lambda writes to a list that is gone.
        connect(&lifecycle, &Lifecycle::focusChanged, this,
                [this](bool focused) { events.append(focused ? QStringLiteral("focus") : QStringLiteral("blur")); });
        connect(&lifecycle, &Lifecycle::suspended, this, [this] { events.append(QStringLiteral("suspended")); });
        connect(&lifecycle, &Lifecycle::resumed, this, [this] { events.append(QStringLiteral("resumed")); });
        connect(&lifecycle, &Lifecycle::aboutToQuit, this, [this] { events.append(QStringLiteral("quit")); });
    }
    QStringList events;
};

} // namespace

class LifecycleTest : public QObject {
    Q_OBJECT
private slots:
    void changesInOrder_data()
    {
        // Each step is "<focused><background>" ("01": no focus, in the background).
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("events");
        // A first step of "00" already gives "blur", so the rows count on a lifecycle that starts
        // focused and in front.
        QTest::addRow("focus lost, still in front") << QStringList{u"00"_s} << QStringList{u"blur"_s};
        QTest::addRow("focus back") << QStringList{u"00"_s, u"10"_s} << QStringList{u"blur"_s, u"focus"_s};
        // "11" claims focus and background together. The background wins: focus is reported lost
        // first, then the suspension.
        QTest::addRow("minimised while focused")
            << QStringList{u"11"_s} << QStringList{u"blur"_s, u"suspended"_s};
        QTest::addRow("restored and focused")
            << QStringList{u"01"_s, u"10"_s} << QStringList{u"blur"_s, u"suspended"_s, u"resumed"_s, u"focus"_s};
        // From "01" to "00" focus stays off, so "resumed" comes without a "focus" after it.
        QTest::addRow("restored without focus")
            << QStringList{u"01"_s, u"00"_s} << QStringList{u"blur"_s, u"suspended"_s, u"resumed"_s};
        QTest::addRow("repeats say nothing")
            << QStringList{u"00"_s, u"00"_s, u"01"_s, u"01"_s} << QStringList{u"blur"_s, u"suspended"_s};
    }

    void changesInOrder()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, events);
        FakeLifecycle lifecycle;
        Recorder recorder(lifecycle);
        for (const QString &step : std::as_const(steps))
            lifecycle.setState(step.at(0) == u'1', step.at(1) == u'1');
        QCOMPARE(recorder.events, events);
        // Needs at least one step in each row, since last() may not be called on an empty list.
        const QString last = steps.last();
        QCOMPARE(lifecycle.inBackground(), last.at(1) == u'1');
        // Focus counts only in front: after "11" focused() must be false although the step asked
        // for focus.
        QCOMPARE(lifecycle.focused(), last == u"10"_s);
        lifecycle.quit();
        // A second quit must add no second word.
        lifecycle.quit();
        QCOMPARE(recorder.events.count(u"quit"_s), 1);
    }

    // The backend over a real window: focus from the application state, the background from the
    // window's visibility, the end from the application.
    void guiBackendFollowsTheWindow()
    {
        GuiLifecycle lifecycle;
        QWindow window;
        window.resize(200, 120);
        lifecycle.watch(&window);
        // A window not shown yet is not in the background.
        QVERIFY(!lifecycle.inBackground());
        // Listens from before the first show, so the counts below cover the whole run: the first
        // show must not be reported as "resumed".
        Recorder recorder(lifecycle);
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(lifecycle.focused());
        QVERIFY(!lifecycle.inBackground());

        window.hide();
        // The window system answers through the event loop, so these checks poll while events are
        // processed.
        QTRY_VERIFY(lifecycle.inBackground());
        QTRY_VERIFY(!lifecycle.focused());
        window.show();
        window.requestActivate();
        QTRY_VERIFY(!lifecycle.inBackground());
        QTRY_VERIFY(lifecycle.focused());
        QCOMPARE(recorder.events.count(u"suspended"_s), 1);
        QCOMPARE(recorder.events.count(u"resumed"_s), 1);
        QCOMPARE(recorder.events.indexOf(u"blur"_s) < recorder.events.indexOf(u"suspended"_s), true);

        // The application's own end of the event loop.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        // The timer fires once the loop runs; a quit() called before exec() would have no loop to
        // end.
        QCoreApplication::exec();
        QCOMPARE(recorder.events.count(u"quit"_s), 1);
    }
};

QTEST_MAIN(LifecycleTest)
#include "lifecycletest.moc"
