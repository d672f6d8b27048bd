// Reads of outside input on the thread pool: the cap is looked at before anything is parsed, an
// owner's stop ends the wait at once while the worker is still reading, what a stopped read built
// is given back when its worker ends, and a token that outlives many reads keeps none of them.
#include "platform/canceltoken.h"
#include "platform/offthreadread.h"
#include "support/heldreads.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QThreadPool>

#include <QCoroTask>

#include <atomic>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace corvane;
using namespace corvane::platform;

class OffThreadReadTest : public QObject {
    Q_OBJECT
private slots:
    void readsUnderTheCap_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("isDocument");
        QTest::addRow("json") << QByteArray(R"({"a":1})") << int(JsonRead::Outcome::Read) << true;
        QTest::addRow("not json") << QByteArray("<html>") << int(JsonRead::Outcome::Read) << false;
        QTest::addRow("at the cap") << QByteArray(R"({"a":"12345"})") << int(JsonRead::Outcome::Read) << true;
        QTest::addRow("one past the cap") << QByteArray(R"({"a":"123456"})") << int(JsonRead::Outcome::TooLarge) << false;
    }

    void readsUnderTheCap()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, outcome);
        QFETCH(bool, isDocument);
        testsupport::HeldReads watched;
        watched.release();
        const JsonRead read = QCoro::waitFor(readJsonOffThread(text, 13));
        QCOMPARE(int(read.outcome), outcome);
        QCOMPARE(!read.document.isNull(), isDocument);
        QCOMPARE(read.error.isEmpty(), isDocument);
        // Past the cap nothing reached a worker.
        QCOMPARE(watched.started(), read.tooLarge() ? 0 : 1);
    }

    // Under the size cap, a text whose values would take far more memory than the text (a list of
    // small objects) is refused unread on the worker; a list of numbers of the same size is read.
    void valuesPastTheTreeCapAreRefused_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<int>("outcome");
        QTest::addRow("objects") << QByteArray() << QByteArray(R"({"a":0},)") << int(JsonRead::Outcome::TooLarge);
        QTest::addRow("numbers") << QByteArray() << QByteArray("1,1,1,1,") << int(JsonRead::Outcome::Read);
        // Texts Qt reads past where a strict reader stops: what follows them still counts.
        QTest::addRow("objects after a lone surrogate") << QByteArray(R"("\ud800",)") << QByteArray(R"({"a":0},)") << int(JsonRead::Outcome::TooLarge);
        QTest::addRow("objects after a control letter") << QByteArray("\"\x01\",") << QByteArray(R"({"a":0},)") << int(JsonRead::Outcome::TooLarge);
        QTest::addRow("numbers after a lone surrogate") << QByteArray(R"("\ud800",)") << QByteArray("1,") << int(JsonRead::Outcome::Read);
    }

    void valuesPastTheTreeCapAreRefused()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, unit);
        QFETCH(int, outcome);
        const QByteArray text = '[' + head + unit.repeated(1'000'000) + "0]";
        testsupport::HeldReads watched;
        watched.release();
        const JsonRead read = QCoro::waitFor(readJsonOffThread(text, 16 << 20));
        QCOMPARE(int(read.outcome), outcome);
        QCOMPARE(read.document.isArray(), read.read());
        QCOMPARE(watched.started(), 1);
    }

    // Stopped while the worker is held, the wait ends at once with nothing; stopped before, no
    // worker is asked at all.
    void stopEndsTheWaitAtOnce()
    {
        testsupport::HeldReads held;
        CancelToken stop;
        std::optional<JsonRead> got;
        auto task = readJsonOffThread(R"({"a":1})", 100, stop).then([&](JsonRead r) { got = r; });
        QTRY_COMPARE(held.started(), 1);
        QVERIFY(!got);
        stop.cancel();
        QTRY_VERIFY(got);
        QVERIFY(got->stopped());
        QVERIFY(got->document.isNull());
        held.release();
        const JsonRead late = QCoro::waitFor(readJsonOffThread(R"({"a":1})", 100, stop));
        QVERIFY(late.stopped());
        QCOMPARE(held.started(), 1);
    }

    // A large parse its owner stops while it runs: once its worker has ended, the memory the parse
    // took is the process's again (the heap in use is back near where it began, far below what the
    // document took).
    void stoppedParseGivesBackItsMemory()
    {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("glibc's own allocator only");
#else
        const auto inUse = [] {
            const struct mallinfo2 now = mallinfo2();
            return qint64(now.uordblks + now.hblkhd);
        };
        // 3 MiB of small objects: Qt's document of it takes many times that.
        const QByteArray text = "[" + QByteArray(R"({"a":[1,2,3],"b":"xyz"},)").repeated(1 << 17) + "{}]";
        QThreadPool::globalInstance()->waitForDone();
        const qint64 before = inUse();
        std::atomic<qint64> built{0};
        {
            testsupport::HeldReads held;
            CancelToken stop;
            std::optional<std::optional<QJsonDocument>> got;
            auto task = readOffThread(stop, [text, &built, &inUse] {
                            QJsonDocument document = QJsonDocument::fromJson(text);
                            built = inUse();
                            return document;
                        }).then([&](std::optional<QJsonDocument> document) { got = std::move(document); });
            QTRY_COMPARE(held.started(), 1);
            stop.cancel();
            QTRY_VERIFY(got);
            QVERIFY(!*got);
            held.release();
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::sendPostedEvents();
        }
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        const qint64 parsed = built.load() - before;
        const qint64 kept = inUse() - before;
        QVERIFY2(parsed > text.size(), qPrintable(QStringLiteral("the parse took %1 bytes").arg(parsed)));
        QVERIFY2(kept < text.size() / 4, qPrintable(QStringLiteral("%1 bytes kept of %2 taken").arg(kept).arg(parsed)));
#endif
    }

    // A token kept for a service's life sees many waits come and go: the callbacks of waits that
    // have ended, and whatever they hold, are let go.
    void longLivedTokenKeepsNoEndedWait()
    {
        CancelToken token;
        for (int i = 0; i < 3; ++i) {
            std::optional<JsonRead> read = QCoro::waitFor(readJsonOffThread(R"({"a":1})", 100, token));
            QVERIFY(read->read());
        }
        auto held = std::make_shared<int>(1);
        {
            QObject gone;
            token.onCancelled(&gone, [held](const QString &) {});
        }
        QObject live;
        bool called = false;
        token.onCancelled(&live, [&called](const QString &) { called = true; });
        QCOMPARE(held.use_count(), 1);
        token.cancel();
        QVERIFY(called);
    }
};

QTEST_GUILESS_MAIN(OffThreadReadTest)
#include "offthreadreadtest.moc"
