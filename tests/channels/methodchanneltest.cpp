/*
 * Checks the method-channel registry from both ends: a handler is registered under a channel name,
 * a call is sent to it, and the replies are collected. The main rule tested is that a call gets
 * one reply, whether the handler answers, answers twice, stays silent, throws or does not exist.
 * The remaining tests cover awaiting replies from a coroutine, converting values to codec form and
 * reading typed arguments. Each test builds what it needs locally, so the order of tests does not
 * matter.
 */
#include "channels/channelnames.h"
#include "channels/methodchannel.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QTimer>

using namespace corvane::channels;

class MethodChannelTest : public QObject {
    Q_OBJECT
private slots:
    void unknownChannelIsNotImplemented();
    void handlerRepliesExactlyOnce();
    void droppedResponderStillReplies();
    void throwingHandlerGivesError();
    void asyncReplyThroughCoroutine();
    void argumentsCrossInCodecForm();
    void typedArguments();
};

void MethodChannelTest::unknownChannelIsNotImplemented()
{
    ChannelRegistry registry;
    int replies = 0;
    registry.invoke(QStringLiteral("nope"), QStringLiteral("m"), {}, [&](const MethodReply &r) {
        // Counted before the comparison, because a failing QCOMPARE returns only from this lambda,
        // not from the test.
        ++replies;
        QCOMPARE(r.kind, MethodReply::Kind::NotImplemented);
    });
    QCOMPARE(replies, 1);
}

void MethodChannelTest::handlerRepliesExactlyOnce()
{
    ChannelRegistry registry;
    registry.setHandler(kDefaultsChannel, [](const MethodCall &call, const Responder &r) {
        if (call.method == QLatin1String("ping")) {
            r.success(QStringLiteral("pong"));
            // Must come before the second reply: it registers the warning as expected, and the
            // test fails if that warning never arrives.
            QTest::ignoreMessage(QtWarningMsg, "second reply dropped");
            r.success(QStringLiteral("again"));
            return;
        }
        r.notImplemented();
    });
    QList<MethodReply> got;
    registry.invoke(kDefaultsChannel, QStringLiteral("ping"), {}, [&](const MethodReply &r) { got << r; });
    QCOMPARE(got.size(), 1);
    QVERIFY(got[0].isSuccess());
    QCOMPARE(got[0].value.toString(), QStringLiteral("pong"));
    // Emptied so that the next size check counts the second call's replies alone.
    got.clear();
    registry.invoke(kDefaultsChannel, QStringLiteral("other"), {}, [&](const MethodReply &r) { got << r; });
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].kind, MethodReply::Kind::NotImplemented);
}

void MethodChannelTest::droppedResponderStillReplies()
{
    ChannelRegistry registry;
    // Returns without replying or keeping a copy of the responder, so the error has to be there
    // once invoke returns.
    registry.setHandler(QStringLiteral("c"), [](const MethodCall &, const Responder &) {});
    QList<MethodReply> got;
    registry.invoke(QStringLiteral("c"), QStringLiteral("m"), {}, [&](const MethodReply &r) { got << r; });
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].kind, MethodReply::Kind::Error);
    QCOMPARE(got[0].code, QStringLiteral("no_reply"));
}

void MethodChannelTest::throwingHandlerGivesError()
{
    ChannelRegistry registry;
    registry.setHandler(QStringLiteral("c"), [](const MethodCall &, const Responder &) {
        throw std::runtime_error("boom");
    });
    QList<MethodReply> got;
    registry.invoke(QStringLiteral("c"), QStringLiteral("m"), {}, [&](const MethodReply &r) { got << r; });
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].code, QStringLiteral("handler_failed"));
}

void MethodChannelTest::asyncReplyThroughCoroutine()
{
    ChannelRegistry registry;
    registry.setHandler(QStringLiteral("c"), [](const MethodCall &call, const Responder &r) {
        // Captures copies, since the timer fires after the handler has returned and references to
        // its parameters would dangle.
        QTimer::singleShot(5, [r, call] { r.success(call.arguments); });
    });
    registry.setHandler(QStringLiteral("sync"), [](const MethodCall &, const Responder &r) { r.success(7); });
    bool done = false;
    MethodReply a, b;
    // Kept in a named variable because the suspended coroutine reaches its captures through this
    // closure, which must outlive it.
    auto task = [&]() -> QCoro::Task<> {
        a = co_await registry.call(QStringLiteral("c"), QStringLiteral("echo"), QStringLiteral("x"));
        b = co_await registry.call(QStringLiteral("sync"), QStringLiteral("m"));
        done = true;
    };
    task();
    // Runs the event loop while waiting; without that the timer behind the first reply could not
    // fire.
    QTRY_VERIFY(done);
    QCOMPARE(a.value.toString(), QStringLiteral("x"));
    QCOMPARE(b.value.toLongLong(), 7);
}

void MethodChannelTest::argumentsCrossInCodecForm()
{
    QVERIFY(isCodecValue(QVariantMap{{QStringLiteral("a"), QVariantList{1, 2.5, QStringLiteral("s"), QByteArray("b")}}}));
    QVERIFY(!isCodecValue(QVariant::fromValue(QPoint(1, 2))));
    // The unsupported point becomes an invalid QVariant but keeps its slot, so 3 stays at index 1,
    // widened from int to LongLong.
    const QVariant converted = toCodecValue(QVariantList{QVariant::fromValue(QPoint(1, 2)), 3});
    QCOMPARE(converted.toList().at(0), QVariant());
    QCOMPARE(converted.toList().at(1).typeId(), int(QMetaType::LongLong));
}

void MethodChannelTest::typedArguments()
{
    const MethodCall call{QStringLiteral("m"),
                          QVariantMap{{QStringLiteral("s"), QStringLiteral("v")}, {QStringLiteral("i"), 4}, {QStringLiteral("b"), true}}};
    QCOMPARE(call.stringArg(QStringLiteral("s")), std::optional<QString>(QStringLiteral("v")));
    QCOMPARE(call.intArg(QStringLiteral("i")), std::optional<qint64>(4));
    // A present value of the wrong type, here "v" read as an integer, gives an empty optional just
    // as a missing key does.
    QVERIFY(!call.intArg(QStringLiteral("s")));
    QVERIFY(!call.stringArg(QStringLiteral("missing")));
    QCOMPARE(call.boolArg(QStringLiteral("b")), std::optional<bool>(true));
    // Arguments that are not a map at all also yield an empty optional.
    const MethodCall notMap{QStringLiteral("m"), QStringLiteral("x")};
    QVERIFY(!notMap.stringArg(QStringLiteral("s")));
}

QTEST_GUILESS_MAIN(MethodChannelTest)
#include "methodchanneltest.moc"
