#pragma once

#include <QJsonValue>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>

#include <cmath>
#include <limits>
#include <optional>

// Numbers from outside (JSON answers, stored files, page text) turned into integers with every
// range checked: NaN, infinities, values past the target type, fractions where none are allowed
// and text that is not a plain decimal come back empty instead of as a wrapped or undefined value.
// Each reader states the range it accepts; nothing here clamps.
namespace corvane::platform::checked {

inline constexpr qint64 kInt64Min = std::numeric_limits<qint64>::min();
inline constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();

// What to do with a fraction.
enum class Fraction {
    TowardZero, // 1234.9 is 1234, -1.5 is -1
    Nearest,    // halves away from zero
    Refuse,     // only whole numbers
};

// The integer `value` stands for, when it lies in [min, max].
inline std::optional<qint64> toInt64(double value, Fraction fraction = Fraction::TowardZero, qint64 min = kInt64Min,
                                     qint64 max = kInt64Max)
{
    if (!std::isfinite(value))
        return std::nullopt;
    double whole = value;
    switch (fraction) {
    case Fraction::TowardZero:
        whole = std::trunc(value);
        break;
    case Fraction::Nearest:
        whole = std::round(value);
        break;
    case Fraction::Refuse:
        if (std::trunc(value) != value)
            return std::nullopt;
        break;
    }
    // -2^63 and 2^63 are exact doubles; qint64 holds the first and not the second.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (!(whole >= -kTwoTo63 && whole < kTwoTo63))
        return std::nullopt;
    const auto result = static_cast<qint64>(whole);
    if (result < min || result > max)
        return std::nullopt;
    return result;
}

inline std::optional<int> toInt(double value, Fraction fraction = Fraction::TowardZero,
                                int min = std::numeric_limits<int>::min(), int max = std::numeric_limits<int>::max())
{
    const auto result = toInt64(value, fraction, min, max);
    return result ? std::optional<int>(int(*result)) : std::nullopt;
}

// A plain decimal: an optional sign and ASCII digits, nothing else (no spaces, no exponent).
inline std::optional<qint64> parseInt64(QStringView text, qint64 min = kInt64Min, qint64 max = kInt64Max)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range is the wider one.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (__builtin_mul_overflow(value, qint64(10), &value) || __builtin_sub_overflow(value, qint64(c - u'0'), &value))
            return std::nullopt;
    }
    if (!negative) {
        if (value == kInt64Min)
            return std::nullopt;
        value = -value;
    }
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

inline std::optional<int> parseInt(QStringView text, int min = std::numeric_limits<int>::min(),
                                   int max = std::numeric_limits<int>::max())
{
    const auto result = parseInt64(text, min, max);
    return result ? std::optional<int>(int(*result)) : std::nullopt;
}

// A JSON number (never a string or a bool).
inline std::optional<qint64> jsonInt64(const QJsonValue &value, Fraction fraction = Fraction::TowardZero,
                                       qint64 min = kInt64Min, qint64 max = kInt64Max)
{
    if (!value.isDouble())
        return std::nullopt;
    return toInt64(value.toDouble(), fraction, min, max);
}

// A stored number: integer types as they are, floating ones by `fraction`, text as a plain decimal.
inline std::optional<qint64> variantInt64(const QVariant &value, Fraction fraction = Fraction::TowardZero,
                                          qint64 min = kInt64Min, qint64 max = kInt64Max)
{
    const auto inRange = [&](qint64 v) { return v < min || v > max ? std::nullopt : std::optional<qint64>(v); };
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return inRange(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        const qulonglong v = value.toULongLong();
        if (v > qulonglong(kInt64Max))
            return std::nullopt;
        return inRange(qint64(v));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return toInt64(value.toDouble(), fraction, min, max);
    case QMetaType::QString:
        return parseInt64(QStringView(value.toString()), min, max);
    default:
        return std::nullopt;
    }
}

// a * b and a + b, when they fit (both as qint64).
inline std::optional<qint64> multiply(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (__builtin_mul_overflow(a, b, &result))
        return std::nullopt;
    return result;
}

inline std::optional<qint64> add(qint64 a, qint64 b)
{
    qint64 result = 0;
    if (__builtin_add_overflow(a, b, &result))
        return std::nullopt;
    return result;
}

} // namespace corvane::platform::checked
