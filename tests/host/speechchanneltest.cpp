/*
 * Checks how a SpeechChannel turns the end of a recognition into a reply, and that it goes on
 * serving calls while one is running. FakeRecognizer suspends in a coroutine until the test emits
 * finish, and Replies collects what the channel sends through its responder. A test calls handle()
 * first, emits finish after it, then waits for the reply; a signal emitted before the call would
 * have no waiter and be lost.
 */
#include "fakewindowcontrol.h"
#include "host/speechchannel.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using namespace corvane::host;
using namespace Qt::StringLiterals;
using corvane::channels::MethodCall;
using corvane::channels::MethodReply;
using corvane::channels::Responder;

namespace {

// A recogniser whose recognitions end when the test says so.
class FakeRecognizer : public QObject, public ISpeechRecognizer {
    Q_OBJECT
public:
    // Counts recognitions begun, since it goes up before the coroutine suspends.
    int started = 0;
    QCoro::Task<SpeechOutcome> recognizeOnce() override
    {
        ++started;
        // Suspends until finish is emitted and resumes with the signal's argument. Every
        // recognition waiting at that moment resumes from the same emission.
        const SpeechOutcome outcome = co_await qCoro(this, &FakeRecognizer::finish);
        co_return outcome;
    }
Q_SIGNALS:
    void finish(corvane::host::SpeechOutcome outcome);
};

// Keeps every reply in order, so a call answered twice would show up as a list of two. The
// responder holds a pointer to this object, which therefore has to stay in place until the reply
// has arrived.
struct Replies {
    QList<MethodReply> list;
    Responder responder()
    {
        return Responder([this](MethodReply r) { list.append(std::move(r)); });
    }
};

} // namespace

class SpeechChannelTest : public QObject {
    Q_OBJECT
private slots:
    void unavailableByDefault();
    void outcomes_data();
    void outcomes();
    void pingWhileRecognising();
    void overlappingCallsEachReply();
    void unknownMethod();
};

void SpeechChannelTest::unavailableByDefault()
{
    UnavailableSpeechRecognizer recognizer;
    SpeechChannel channel(recognizer);
    Replies replies;
    channel.handle(MethodCall{u"startSpeechRecognition"_s, {}}, replies.responder());
    // Accepts a reply that comes at once or only after the event loop has run.
    QTRY_COMPARE(replies.list.size(), 1);
    // This code differs from speech_failed, so a caller can tell a recogniser that is not there
    // from a recognition that went wrong.
    QCOMPARE(replies.list.first().code, u"speech_unavailable"_s);
    QCOMPARE(replies.list.first().message, u"Windows speech recognition is not available for this language"_s);
}

void SpeechChannelTest::outcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("errorMessage");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    using S = SpeechOutcome::Status;
    // An empty code column marks a row that expects success. The bytes are spelled out as UTF-8,
    // so the row does not depend on the source file's encoding.
    QTest::addRow("recognised, non-ASCII") << int(S::Recognized) << QString::fromUtf8("caf\xc3\xa9 cr\xc3\xa8me") << QString()
                                           << QString() << QString();
    // Recognised but empty text is still a success, unlike silence in the next row.
    QTest::addRow("recognised, empty") << int(S::Recognized) << QString() << QString() << QString() << QString();
    QTest::addRow("silence") << int(S::NoSpeech) << QString() << QString() << u"speech_failed"_s
                             << u"No speech detected or recognition was cancelled"_s;
    // An error text from the recogniser is passed on as the message; the row after this one has
    // none and gets a fixed sentence instead.
    QTest::addRow("system error") << int(S::Failed) << QString() << u"Access denied"_s << u"speech_failed"_s
                                  << u"Access denied"_s;
    QTest::addRow("other failure") << int(S::Failed) << QString() << QString() << u"speech_failed"_s
                                   << u"Windows speech recognition could not start"_s;
}

void SpeechChannelTest::outcomes()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, errorMessage);
    QFETCH(QString, code);
    QFETCH(QString, message);
    FakeRecognizer recognizer;
    SpeechChannel channel(recognizer);
    Replies replies;
    channel.handle(MethodCall{u"startSpeechRecognition"_s, {}}, replies.responder());
    // No reply may go out while the recognition is still running.
    QVERIFY(replies.list.isEmpty());
    Q_EMIT recognizer.finish(SpeechOutcome{SpeechOutcome::Status(status), text, errorMessage});
    QTRY_COMPARE(replies.list.size(), 1);
    const MethodReply &reply = replies.list.first();
    if (code.isEmpty()) {
        QVERIFY(reply.isSuccess());
        // toString() on an invalid variant is empty too, so the type check is what proves that the
        // empty row really carries a string.
        QCOMPARE(reply.value.typeId(), QMetaType::QString);
        QCOMPARE(reply.value.toString(), text);
    } else {
        QCOMPARE(reply.code, code);
        QCOMPARE(reply.message, message);
    }
}

void SpeechChannelTest::pingWhileRecognising()
{
    FakeRecognizer recognizer;
    SpeechChannel channel(recognizer);
    Replies recognition;
    channel.handle(MethodCall{u"startSpeechRecognition"_s, {}}, recognition.responder());
    Replies ping;
    channel.handle(MethodCall{u"ping"_s, {}}, ping.responder());
    // Compared without waiting: ping has to be answered within handle(), although a recognition is
    // pending.
    QCOMPARE(ping.list.size(), 1);
    QCOMPARE(ping.list.first().value, QVariant(true));
    QVERIFY(recognition.list.isEmpty());
    // Ends the pending recognition so that its reply arrives while the channel, the recogniser and
    // the list still exist.
    Q_EMIT recognizer.finish(SpeechOutcome{SpeechOutcome::Status::NoSpeech, {}, {}});
    QTRY_COMPARE(recognition.list.size(), 1);
}

void SpeechChannelTest::overlappingCallsEachReply()
{
    FakeRecognizer recognizer;
    SpeechChannel channel(recognizer);
    Replies first;
    Replies second;
    channel.handle(MethodCall{u"startSpeechRecognition"_s, {}}, first.responder());
    channel.handle(MethodCall{u"startSpeechRecognition"_s, {}}, second.responder());
    // The second call starts a recognition of its own; it is neither refused nor joined to the
    // first.
    QCOMPARE(recognizer.started, 2);
    // One signal ends both waits; each call gets its own single reply.
    Q_EMIT recognizer.finish(SpeechOutcome{SpeechOutcome::Status::Recognized, u"hello"_s, {}});
    QTRY_COMPARE(first.list.size(), 1);
    QTRY_COMPARE(second.list.size(), 1);
    QCOMPARE(first.list.first().value.toString(), u"hello"_s);
    QCOMPARE(second.list.first().value.toString(), u"hello"_s);
}

void SpeechChannelTest::unknownMethod()
{
    UnavailableSpeechRecognizer recognizer;
    SpeechChannel channel(recognizer);
    Replies replies;
    // Method names are case-sensitive: "ping" is answered in the test above, "Ping" is not
    // implemented.
    channel.handle(MethodCall{u"Ping"_s, {}}, replies.responder());
    QCOMPARE(replies.list.size(), 1);
    QCOMPARE(replies.list.first().kind, MethodReply::Kind::NotImplemented);
}

QTEST_GUILESS_MAIN(SpeechChannelTest)
#include "speechchanneltest.moc"
