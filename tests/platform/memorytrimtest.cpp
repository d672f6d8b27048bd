#include "platform/clock.h"
#include "platform/memorytrim.h"

#include <QTest>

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

    void installedOneIsTheInstanceWhileItLives()
    {
        MemoryTrim &program = MemoryTrim::instance();
        {
            MemoryTrim installed([] {});
            MemoryTrim::setInstance(&installed);
            QCOMPARE(&MemoryTrim::instance(), &installed);
        }
        QCOMPARE(&MemoryTrim::instance(), &program);
    }
};

QTEST_GUILESS_MAIN(MemoryTrimTest)
#include "memorytrimtest.moc"
