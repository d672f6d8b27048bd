#include "platform/clock.h"
#include "platform/memorytrim.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace corvane::platform;

// The trim after a burst of work: once the requests have been quiet for the quiet time, once per
// burst, never while requests keep coming.
class MemoryTrimTest : public QObject {
    Q_OBJECT
private slots:
    void trimsOnceAfterEachQuietBurst_data()
    {
        QTest::addColumn<QList<qint64>>("requests");
        QTest::addColumn<qint64>("until");
        QTest::addColumn<QList<qint64>>("trims");
        QTest::addRow("nothing asked, nothing trimmed") << QList<qint64>{} << qint64(10000) << QList<qint64>{};
        QTest::addRow("one request") << QList<qint64>{0} << qint64(10000) << QList<qint64>{2000};
        QTest::addRow("a burst: once, after its last request")
            << QList<qint64>{0, 500, 1500, 1900} << qint64(10000) << QList<qint64>{3900};
        QTest::addRow("not while requests keep coming")
            << QList<qint64>{0, 1000, 2500, 4000} << qint64(5999) << QList<qint64>{};
        QTest::addRow("two bursts apart, one trim each")
            << QList<qint64>{0, 100, 5000, 5300} << qint64(10000) << QList<qint64>{2100, 7300};
    }

    void trimsOnceAfterEachQuietBurst()
    {
        QFETCH(QList<qint64>, requests);
        QFETCH(qint64, until);
        QFETCH(QList<qint64>, trims);
        FakeClock clock;
        QList<qint64> trimmedAt;
        MemoryTrim trim([&] { trimmedAt.append(clock.nowMs()); });
        for (qint64 at : requests) {
            clock.advance(at - clock.nowMs());
            trim.request();
        }
        clock.advance(until - clock.nowMs());
        QCOMPARE(trimmedAt, trims);
        QCOMPARE(trim.trimsDone(), int(trims.size()));
    }

    // Left to itself, glibc raises its mapping threshold to the size of the last mapped block it
    // freed, and a window-sized buffer after that comes out of an arena, whose free end then stays.
    void largeBlocksKeepMappingsOfTheirOwn()
    {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
        QSKIP("glibc's own allocator only");
#else
        MemoryTrim::configureSystemAllocator();
        const auto mapped = [] { return mallinfo2().hblks; };
        void *volatile big = std::malloc(24 << 20);
        std::memset(big, 1, 24 << 20);
        std::free(big);
        const size_t before = mapped();
        void *volatile buffer = std::malloc(4 << 20);
        std::memset(buffer, 1, 4 << 20);
        QCOMPARE(mapped(), before + 1);
        std::free(buffer);
        QCOMPARE(mapped(), before);
        // Below the threshold: from the heap, as before.
        void *volatile small = std::malloc(512 << 10);
        QCOMPARE(mapped(), before);
        std::free(small);
#endif
    }
};

QTEST_GUILESS_MAIN(MemoryTrimTest)
#include "memorytrimtest.moc"
