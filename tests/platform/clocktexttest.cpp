/*
 * Formats each millisecond value of a table with padded and with unpadded minutes and compares
 * both texts.
 */
#include "platform/clocktext.h"

#include <QTest>

#include <limits>

using namespace corvane::platform;

// The one clock text of durations and positions: the players' padded minutes and the lists'
// unpadded ones, the same from one hour on, and nothing odd for what a broken file reports.
class ClockTextTest : public QObject {
    Q_OBJECT
private slots:
    void clockText_data();
    void clockText();
};

void ClockTextTest::clockText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("padded");
    QTest::addColumn<QString>("unpadded");
    QTest::addRow("zero") << qint64(0) << QStringLiteral("00:00") << QStringLiteral("0:00");
    QTest::addRow("negative counts as zero") << qint64(-5000) << QStringLiteral("00:00") << QStringLiteral("0:00");
    // The smallest qint64 has no positive counterpart, so negatives have to be replaced by zero
    // and not negated.
    QTest::addRow("most negative") << std::numeric_limits<qint64>::min() << QStringLiteral("00:00") << QStringLiteral("0:00");
    // 59.999 seconds stay 59; rounding would show a minute that has not been reached.
    QTest::addRow("seconds are cut") << qint64(59999) << QStringLiteral("00:59") << QStringLiteral("0:59");
    QTest::addRow("three minutes") << qint64(187000) << QStringLiteral("03:07") << QStringLiteral("3:07");
    QTest::addRow("five minutes") << qint64(307000) << QStringLiteral("05:07") << QStringLiteral("5:07");
    QTest::addRow("just under an hour") << qint64(3599999) << QStringLiteral("59:59") << QStringLiteral("59:59");
    QTest::addRow("an hour") << qint64(3600000) << QStringLiteral("1:00:00") << QStringLiteral("1:00:00");
    // 3723 seconds are 3600 + 120 + 3. Once hours are shown, the minutes take two digits in both
    // styles.
    QTest::addRow("hours unpadded") << qint64(3723000) << QStringLiteral("1:02:03") << QStringLiteral("1:02:03");
    QTest::addRow("a hundred hours") << qint64(360000000) << QStringLiteral("100:00:00") << QStringLiteral("100:00:00");
    // 9223372036854775 whole seconds make 2562047788015 hours with 775 seconds left, which is
    // 12:55. The hours do not fit 32 bits.
    QTest::addRow("largest") << std::numeric_limits<qint64>::max() << QStringLiteral("2562047788015:12:55")
                             << QStringLiteral("2562047788015:12:55");
}

void ClockTextTest::clockText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, padded);
    QFETCH(QString, unpadded);
    // The full name is needed because the test method clockText() hides the namespace function of
    // the same name.
    QCOMPARE(corvane::platform::clockText(ms, ClockMinutes::Padded), padded);
    QCOMPARE(corvane::platform::clockText(ms, ClockMinutes::Unpadded), unpadded);
}

QTEST_GUILESS_MAIN(ClockTextTest)
#include "clocktexttest.moc"
