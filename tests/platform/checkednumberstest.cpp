/*
 * Runs the checked number conversions over tables of edge values, with an empty result folded into
 * the marker kNone so that one qint64 column can hold every expectation. A row of the double table
 * goes through toInt64, jsonInt64 and variantInt64, and a row of the text table through parseInt64
 * and variantInt64, so these entry points have to agree on each value. Untabled cases cover the
 * int range, JSON and variant values of other types, and overflow in multiply and add.
 */
#include "platform/checkednumbers.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace corvane::platform;

Q_DECLARE_METATYPE(checked::Fraction)

namespace {
// The marker is -2^63 + 1 and not -2^63, because -2^63 is itself an expected result in both
// tables. No row may expect the marker as a real value.
constexpr qint64 kNone = std::numeric_limits<qint64>::min() + 1; // marks "no value" in the tables
qint64 orNone(std::optional<qint64> value) { return value.value_or(kNone); }
} // namespace

class CheckedNumbersTest : public QObject {
    Q_OBJECT
private slots:
    void fromDouble_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<checked::Fraction>("fraction");
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("expected");
        const auto zero = checked::Fraction::TowardZero;
        // As a lower bound the smallest qint64 refuses nothing, so these rows test only the
        // fraction rule and the 64-bit range.
        const qint64 any = checked::kInt64Min;
        QTest::addRow("whole") << 42.0 << zero << any << qint64(42);
        QTest::addRow("toward zero") << 1234.9 << zero << any << qint64(1234);
        QTest::addRow("negative toward zero") << -1.5 << zero << any << qint64(-1);
        // A half goes away from zero here; rounding halves to even would give 2.
        QTest::addRow("nearest") << 2.5 << checked::Fraction::Nearest << any << qint64(3);
        QTest::addRow("fraction refused") << 2.5 << checked::Fraction::Refuse << any << kNone;
        QTest::addRow("whole kept when fractions are refused") << 7.0 << checked::Fraction::Refuse << any << qint64(7);
        QTest::addRow("1e300") << 1e300 << zero << any << kNone;
        QTest::addRow("-1e300") << -1e300 << zero << any << kNone;
        QTest::addRow("NaN") << std::nan("") << zero << any << kNone;
        QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << zero << any << kNone;
        QTest::addRow("minus infinity") << -std::numeric_limits<double>::infinity() << zero << any << kNone;
        // 2^63 is exact as a double but one past the largest qint64. That largest value, converted
        // to double, rounds up to 2^63, so a "not greater than" check against it would let this
        // row through.
        QTest::addRow("2^63") << 9223372036854775808.0 << zero << any << kNone;
        QTest::addRow("-2^63 fits") << -9223372036854775808.0 << zero << any << checked::kInt64Min;
        // Doubles just below 2^63 lie 1024 apart, so the largest one that fits is 2^63 - 1024.
        QTest::addRow("largest double below 2^63") << std::nextafter(9223372036854775808.0, 0.0) << zero << any
                                                   << qint64(9223372036854774784);
        QTest::addRow("-1 where negatives are not allowed") << -1.0 << zero << qint64(0) << kNone;
        QTest::addRow("zero where negatives are not allowed") << 0.0 << zero << qint64(0) << qint64(0);
        // The lower bound applies after the fraction is cut: -0.5 becomes 0 and passes a minimum
        // of 0, while -1.0 above is refused.
        QTest::addRow("-0.5 toward zero is zero") << -0.5 << zero << qint64(0) << qint64(0);
    }

    void fromDouble()
    {
        QFETCH(double, value);
        QFETCH(checked::Fraction, fraction);
        QFETCH(qint64, min);
        QFETCH(qint64, expected);
        QCOMPARE(orNone(checked::toInt64(value, fraction, min)), expected);
        QCOMPARE(orNone(checked::jsonInt64(QJsonValue(value), fraction, min)), expected);
        QCOMPARE(orNone(checked::variantInt64(QVariant(value), fraction, min)), expected);
    }

    void toIntRange()
    {
        QCOMPARE(checked::toInt(2147483647.0), std::optional<int>(2147483647));
        QCOMPARE(checked::toInt(2147483648.0), std::nullopt);
        // Written as a subtraction because 2147483648 does not fit an int, so negating that
        // literal would give a wider type.
        QCOMPARE(checked::toInt(-2147483648.0), std::optional<int>(-2147483647 - 1));
        QCOMPARE(checked::toInt(5.0, checked::Fraction::TowardZero, 1, 4), std::nullopt);
        QCOMPARE(checked::parseInt(u"2147483648"), std::nullopt);
        QCOMPARE(checked::parseInt(u"-17"), std::optional<int>(-17));
    }

    void fromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("min");
        QTest::addColumn<qint64>("expected");
        const qint64 any = checked::kInt64Min;
        QTest::addRow("digits") << u"30"_s << any << qint64(30);
        QTest::addRow("plus") << u"+30"_s << any << qint64(30);
        QTest::addRow("minus") << u"-30"_s << any << qint64(-30);
        QTest::addRow("minus where negatives are not allowed") << u"-30"_s << qint64(0) << kNone;
        QTest::addRow("largest") << u"9223372036854775807"_s << any << checked::kInt64Max;
        QTest::addRow("2^63") << u"9223372036854775808"_s << any << kNone;
        QTest::addRow("-2^63") << u"-9223372036854775808"_s << any << checked::kInt64Min;
        QTest::addRow("below -2^63") << u"-9223372036854775809"_s << any << kNone;
        QTest::addRow("very long") << u"99999999999999999999999999999"_s << any << kNone;
        QTest::addRow("empty") << u""_s << any << kNone;
        QTest::addRow("sign only") << u"-"_s << any << kNone;
        QTest::addRow("space") << u" 3"_s << any << kNone;
        QTest::addRow("exponent") << u"1e3"_s << any << kNone;
        QTest::addRow("fraction") << u"1.5"_s << any << kNone;
        // U+0663 is the Arabic-Indic digit three, which QChar::isDigit() accepts; only ASCII
        // digits may count here.
        QTest::addRow("other digits") << u"\u0663"_s << any << kNone;
    }

    void fromText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, min);
        QFETCH(qint64, expected);
        QCOMPARE(orNone(checked::parseInt64(text, min)), expected);
        // Text in a variant follows the text rules even with TowardZero: "1.5" and "1e3" are
        // refused, not read as a double and cut.
        QCOMPARE(orNone(checked::variantInt64(QVariant(text), checked::Fraction::TowardZero, min)), expected);
    }

    void otherValues()
    {
        QCOMPARE(checked::jsonInt64(QJsonValue(u"12"_s)), std::nullopt);
        QCOMPARE(checked::jsonInt64(QJsonValue(true)), std::nullopt);
        QCOMPARE(checked::jsonInt64(QJsonValue()), std::nullopt);
        // 2^63 fits the unsigned type, but a plain cast to qint64 would turn it into -2^63.
        QCOMPARE(checked::variantInt64(QVariant(qulonglong(1) << 63)), std::nullopt);
        QCOMPARE(checked::variantInt64(QVariant(qulonglong(5))), std::optional<qint64>(5));
        QCOMPARE(checked::variantInt64(QVariant(-3), checked::Fraction::TowardZero, 0), std::nullopt);
        QCOMPARE(checked::variantInt64(QVariant(true)), std::nullopt);
        QCOMPARE(checked::variantInt64(QVariant()), std::nullopt);
    }

    void arithmetic()
    {
        // The second factor is 31536000, so the product is about 3.15e21, far above the 64-bit
        // limit of about 9.22e18.
        QCOMPARE(checked::multiply(99999999999999, 365 * 86400), std::nullopt);
        QCOMPARE(checked::multiply(3, 86400), std::optional<qint64>(259200));
        // The result would be +2^63, one more than the largest qint64.
        QCOMPARE(checked::multiply(checked::kInt64Min, -1), std::nullopt);
        QCOMPARE(checked::add(checked::kInt64Max, 1), std::nullopt);
        QCOMPARE(checked::add(-5, 3), std::optional<qint64>(-2));
    }
};

QTEST_GUILESS_MAIN(CheckedNumbersTest)
#include "checkednumberstest.moc"
