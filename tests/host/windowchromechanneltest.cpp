/*
 * Calls a WindowChromeChannel by method name and checks both the reply and what happened to a
 * FakeWindowControl. The fake logs the window calls it gets and holds the rectangle, ratio and
 * flags, which a test sets before it makes a call. The PseudoMaximize is shared by channel and
 * test, so a test can maximise the window directly and then see the channel react, or look at the
 * state the channel left. Refused calls are checked to leave the window as it was.
 */
#include "fakewindowcontrol.h"
#include "host/windowchromechannel.h"

#include <QTest>

using namespace corvane::host;
using namespace Qt::StringLiterals;
using corvane::channels::MethodReply;
using corvane::host::test::callHandler;
using corvane::host::test::FakeWindowControl;

class WindowChromeChannelTest : public QObject {
    Q_OBJECT
private slots:
    void simpleMethods_data();
    void simpleMethods();
    void moveBy_data();
    void moveBy();
    void moveByRestoresPseudoMaximized();
    void moveByRestoresSystemMaximized();
    void moveByWithoutBounds();
    void toggleTwice();
    void setFullScreen_data();
    void setFullScreen();
};

namespace {
// The channel is built from window and maximize, so they are declared before it: members are
// constructed in that order and destroyed in reverse. Each test makes its own Fixture and so
// starts with an empty call log.
struct Fixture {
    FakeWindowControl window;
    PseudoMaximize maximize;
    WindowChromeChannel channel{window, maximize};
    MethodReply call(const QString &method, const QVariant &arguments = {})
    {
        return callHandler([this](const auto &c, const auto &r) { channel.handle(c, r); }, method, arguments);
    }
};
} // namespace

void WindowChromeChannelTest::simpleMethods_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("calls");
    QTest::addRow("minimize") << u"minimize"_s << int(MethodReply::Kind::Success) << QStringList{u"minimize"_s};
    QTest::addRow("close") << u"close"_s << int(MethodReply::Kind::Success) << QStringList{u"close"_s};
    QTest::addRow("beginDrag") << u"beginDrag"_s << int(MethodReply::Kind::Success) << QStringList{u"startSystemMove"_s};
    // Maximising sets the window's geometry and does not ask the system for its maximised state.
    QTest::addRow("toggleMaximize") << u"toggleMaximize"_s << int(MethodReply::Kind::Success) << QStringList{u"setGeometry"_s};
    // Names are matched with their case, and "maximize" in the next row is no method either;
    // neither may touch the window.
    QTest::addRow("capital letter") << u"miniMize"_s << int(MethodReply::Kind::NotImplemented) << QStringList{};
    QTest::addRow("unknown") << u"maximize"_s << int(MethodReply::Kind::NotImplemented) << QStringList{};
}

void WindowChromeChannelTest::simpleMethods()
{
    QFETCH(QString, method);
    QFETCH(int, kind);
    QFETCH(QStringList, calls);
    Fixture f;
    const MethodReply reply = f.call(method);
    QCOMPARE(int(reply.kind), kind);
    QVERIFY(!reply.value.isValid());
    // Compares the whole log, so an extra window call fails the test as well as a missing one.
    QCOMPARE(f.window.calls, calls);
}

void WindowChromeChannelTest::moveBy_data()
{
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QPoint>("position"); // logical; unchanged window when an error is expected
    QTest::addColumn<QString>("error");
    // The fake window's top left corner before any move. Rows that expect an error give it as the
    // position, which proves that the window did not move.
    const QPoint start(10, 10);
    QTest::addRow("integers") << QVariant(QVariantMap{{u"dx"_s, 10}, {u"dy"_s, -5}}) << 1.0 << QPoint(20, 5) << QString();
    // 2.9 becomes 2 and -2.9 becomes -2, so 10,10 moves to 12,8. Rounding down would have given 7
    // for y.
    QTest::addRow("doubles truncate toward zero")
        << QVariant(QVariantMap{{u"dx"_s, 2.9}, {u"dy"_s, -2.9}}) << 1.0 << QPoint(12, 8) << QString();
    // -5 times 1.5 is -7.5 device pixels, cut to -7, which is about -4.67 logical ones. From 10
    // that is 5.33, so the window ends at 5.
    QTest::addRow("at 1.5 the device offset is truncated first")
        << QVariant(QVariantMap{{u"dx"_s, 10}, {u"dy"_s, -5}}) << 1.5 << QPoint(20, 5) << QString();
    QTest::addRow("missing dy counts as 0") << QVariant(QVariantMap{{u"dx"_s, 3}}) << 1.0 << QPoint(13, 10) << QString();
    // The string "7" and the value true are not converted to numbers, yet the call still succeeds.
    QTest::addRow("wrong types count as 0")
        << QVariant(QVariantMap{{u"dx"_s, u"7"_s}, {u"dy"_s, true}}) << 1.0 << start << QString();
    // Far moves stop a few 8K screens out, and never overflow.
    QTest::addRow("+1e308") << QVariant(QVariantMap{{u"dx"_s, 1e308}, {u"dy"_s, 1e308}}) << 1.0 << QPoint(30720, 17280)
                            << QString();
    QTest::addRow("-1e308") << QVariant(QVariantMap{{u"dx"_s, -1e308}, {u"dy"_s, -1e308}}) << 1.0
                            << QPoint(-30720, -17280) << QString();
    // The same numbers at ratio 2 show that the limit holds in logical pixels.
    QTest::addRow("-1e308 at 2") << QVariant(QVariantMap{{u"dx"_s, -1e308}, {u"dy"_s, 1e308}}) << 2.0
                                 << QPoint(-30720, 17280) << QString();
    // Missing values inside a map count as 0, but arguments that are no map at all are an error.
    QTest::addRow("null") << QVariant() << 1.0 << start << u"invalid_arguments"_s;
    QTest::addRow("list") << QVariant(QVariantList{1, 2}) << 1.0 << start << u"invalid_arguments"_s;
    QTest::addRow("string") << QVariant(u"dx"_s) << 1.0 << start << u"invalid_arguments"_s;
}

void WindowChromeChannelTest::moveBy()
{
    QFETCH(QVariant, arguments);
    QFETCH(double, ratio);
    QFETCH(QPoint, position);
    QFETCH(QString, error);
    Fixture f;
    f.window.ratio = ratio;
    const MethodReply reply = f.call(u"moveBy"_s, arguments);
    if (error.isEmpty()) {
        QVERIFY(reply.isSuccess());
    } else {
        QCOMPARE(reply.kind, MethodReply::Kind::Error);
        QCOMPARE(reply.code, error);
        QCOMPARE(reply.message, u"moveBy requires dx and dy"_s);
    }
    QCOMPARE(f.window.rect.topLeft(), position);
    // A move must not change the size, at any of the ratios or distances in the rows.
    QCOMPARE(f.window.rect.size(), QSize(1280, 720));
}

void WindowChromeChannelTest::moveByRestoresPseudoMaximized()
{
    Fixture f;
    f.maximize.toggle(f.window);
    QVERIFY(f.call(u"moveBy"_s, QVariantMap{{u"dx"_s, 5}, {u"dy"_s, 5}}).isSuccess());
    QVERIFY(!f.maximize.isPseudoMaximized());
    // The old rectangle at 10,10 comes back first and is then moved by 5,5. A move counted from
    // the maximised position would end elsewhere.
    QCOMPARE(f.window.rect, QRect(15, 15, 1280, 720));

    // A bad argument leaves the maximised state alone.
    Fixture g;
    g.maximize.toggle(g.window);
    QCOMPARE(g.call(u"moveBy"_s).kind, MethodReply::Kind::Error);
    QVERIFY(g.maximize.isPseudoMaximized());
}

void WindowChromeChannelTest::moveByRestoresSystemMaximized()
{
    Fixture f;
    f.window.systemMaximized = true;
    // An empty map is a valid move by 0,0, and even that takes the window out of the system's
    // maximised state before anything else is done to it.
    QVERIFY(f.call(u"moveBy"_s, QVariantMap{}).isSuccess());
    QCOMPARE(f.window.calls.first(), u"showNormal"_s);
}

void WindowChromeChannelTest::moveByWithoutBounds()
{
    Fixture f;
    // The arguments are good, so the error can only come from the bounds that cannot be read.
    f.window.readable = false;
    const MethodReply reply = f.call(u"moveBy"_s, QVariantMap{{u"dx"_s, 1}});
    QCOMPARE(reply.code, u"window_bounds"_s);
    QCOMPARE(reply.message, u"Unable to read window bounds"_s);
}

void WindowChromeChannelTest::toggleTwice()
{
    Fixture f;
    // Differs from the fake's starting rectangle, so the second toggle has to bring back what was
    // remembered and not a default.
    f.window.rect = QRect(200, 100, 800, 600);
    f.call(u"toggleMaximize"_s);
    QCOMPARE(f.window.rect, f.window.work);
    f.call(u"toggleMaximize"_s);
    QCOMPARE(f.window.rect, QRect(200, 100, 800, 600));
}

void WindowChromeChannelTest::setFullScreen_data()
{
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("calls");
    QTest::addRow("enter") << QVariant(QVariantMap{{u"fullScreen"_s, true}}) << int(MethodReply::Kind::Success)
                           << QStringList{u"fullScreen"_s};
    QTest::addRow("leave") << QVariant(QVariantMap{{u"fullScreen"_s, false}}) << int(MethodReply::Kind::Success)
                           << QStringList{u"leaveFullScreen"_s};
    // Only a real boolean is accepted: the number 1 is refused, and so is a bare true outside a
    // map in the last row.
    QTest::addRow("a number is no switch") << QVariant(QVariantMap{{u"fullScreen"_s, 1}}) << int(MethodReply::Kind::Error)
                                           << QStringList{};
    QTest::addRow("missing") << QVariant(QVariantMap{}) << int(MethodReply::Kind::Error) << QStringList{};
    QTest::addRow("not a map") << QVariant(true) << int(MethodReply::Kind::Error) << QStringList{};
}

void WindowChromeChannelTest::setFullScreen()
{
    QFETCH(QVariant, arguments);
    QFETCH(int, kind);
    QFETCH(QStringList, calls);
    Fixture f;
    const MethodReply reply = f.call(u"setFullScreen"_s, arguments);
    QCOMPARE(int(reply.kind), kind);
    if (reply.kind == MethodReply::Kind::Error)
        QCOMPARE(reply.code, u"invalid_arguments"_s);
    // For the error rows the expected list is empty: a refused call must not reach the window.
    QCOMPARE(f.window.calls, calls);
}

QTEST_GUILESS_MAIN(WindowChromeChannelTest)
#include "windowchromechanneltest.moc"
