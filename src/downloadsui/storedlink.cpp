/*
 * Converts saved links to and from JSON, and their times between text, microsecond counts and
 * QDateTime. Reading checks the required keys and passes both dates through LinkTime::parse;
 * writing passes them through toText. The utc flag travels with the count and decides whether the
 * text ends in "Z", so a time read without a zone is also written back in local time. A bad entry
 * is reported by std::nullopt, with a reason when the caller passes a place for it.
 */
#include "downloadsui/storedlink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace corvane::downloadsui {

// QDateTime carries milliseconds, so the last three digits of micros are zero here.
LinkTime LinkTime::fromDateTime(const QDateTime &time)
{
    // Written in UTC with its zone, so that other devices merge it as the same instant.
    return {time.toMSecsSinceEpoch() * 1000, true};
}

std::optional<LinkTime> LinkTime::parse(const QString &text)
{
    // Groups 1 to 3 are the date, 4 to 6 the clock, 7 the fraction and 8 the zone. A group that
    // did not take part is captured as empty and becomes 0, so "2024-06-10" means local midnight.
    // The zone sits inside the time part: "2024-06-10Z" does not match.
    static const QRegularExpression form(QStringLiteral(
        "^([+-]?\\d{4,6})-(\\d\\d)-(\\d\\d)(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "\\s?(Z|z|[+-]\\d\\d(?::?\\d\\d)?)?)?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    // The pattern checks only the number of digits; QDate refuses days such as 30 February, and a
    // leap second (60) is refused too.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Digits past the sixth are dropped (the value holds microseconds).
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    // The zeros added on the right give the digits their weight: ".5" becomes 500000 and
    // ".1234567" becomes 123456.
    const qint64 micros = fraction.toLongLong();
    const QString zone = m.captured(8);
    LinkTime out;
    const QTime clock(hour, minute, second);
    if (zone.isEmpty()) {
        const QDateTime local(date, clock);
        if (!local.isValid())
            return std::nullopt;
        out.micros = local.toMSecsSinceEpoch() * 1000 + micros;
        return out;
    }
    int offsetSeconds = 0;
    if (zone.compare(QStringLiteral("Z"), Qt::CaseInsensitive) != 0) {
        // Without the colon "+05:30" and "+0530" look alike: hours at 1, minutes at 3, together
        // 19800 seconds. "+05" is three characters long and has no minutes.
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const int hours = digits.mid(1, 2).toInt();
        const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
        offsetSeconds = (hours * 3600 + minutes * 60) * (digits.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    const QDateTime utc(date, clock, Qt::UTC);
    // The clock is first taken as UTC, then the offset is subtracted: 14:00+02:00 becomes 12:00Z.
    // The offset itself is not kept.
    out.micros = (utc.toMSecsSinceEpoch() - qint64(offsetSeconds) * 1000) * 1000 + micros;
    out.utc = true;
    return out;
}

QDateTime LinkTime::toDateTime() const
{
    // Rounds down for times before 1970 as well, where plain division would round towards zero: -1
    // microsecond gives -1 ms, and toText adds the 999 microseconds that lead back to it.
    const qint64 ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    return utc ? QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC) : QDateTime::fromMSecsSinceEpoch(ms);
}

QString LinkTime::toText() const
{
    const QDateTime time = toDateTime();
    // % keeps the sign in C++, so 1000 is added to bring the rest into 0 to 999: -1 gives 999.
    const int microPart = int(((micros % 1000) + 1000) % 1000);
    QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microPart != 0)
        text += QStringLiteral("%1").arg(microPart, 3, 10, QLatin1Char('0'));
    if (utc)
        text += QLatin1Char('Z');
    return text;
}

QJsonObject StoredLink::toJson() const
{
    // A missing image or description is written as null, while a missing account leaves its key
    // out. toJsonText must follow the same rule and carry the same fields.
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("url"), url},
        {QStringLiteral("title"), title},
        {QStringLiteral("ogImage"), ogImage ? QJsonValue(*ogImage) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("ogDesc"), ogDesc ? QJsonValue(*ogDesc) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("createdAt"), createdAt.toText()},
        {QStringLiteral("updatedAt"), updatedAt.toText()},
    };
    if (account)
        object.insert(QStringLiteral("account"), *account);
    return object;
}

namespace {

QByteArray quoted(const QString &text)
{
    // A one-element array gives the JSON string form with its escapes; strip the brackets.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // For the text a the array is ["a"], five bytes; the three in the middle are the quoted
    // string.
    return array.mid(1, array.size() - 2);
}

QByteArray optionalText(const std::optional<QString> &text)
{
    return text ? quoted(*text) : QByteArrayLiteral("null");
}

} // namespace

QByteArray StoredLink::toJsonText() const
{
    // QJsonObject sorts its keys; the stored form keeps the documented order.
    return "{\"id\":" + quoted(id) + ",\"url\":" + quoted(url) + ",\"title\":" + quoted(title)
           + ",\"ogImage\":" + optionalText(ogImage) + ",\"ogDesc\":" + optionalText(ogDesc)
           + ",\"createdAt\":" + quoted(createdAt.toText()) + ",\"updatedAt\":" + quoted(updatedAt.toText())
           + (account ? ",\"account\":" + quoted(*account) : QByteArray()) + "}";
}

std::optional<StoredLink> StoredLink::fromJson(const QJsonObject &object, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<StoredLink> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The title is not required: if it is missing or not a string, it becomes an empty text below.
    for (const char *key : {"id", "url", "createdAt", "updatedAt"}) {
        if (!object.value(QLatin1String(key)).isString())
            return fail(QStringLiteral("a saved link has no text \"%1\"").arg(QLatin1String(key)));
    }
    const auto created = LinkTime::parse(object.value(QStringLiteral("createdAt")).toString());
    const auto updated = LinkTime::parse(object.value(QStringLiteral("updatedAt")).toString());
    if (!created || !updated)
        return fail(QStringLiteral("a saved link has a date that cannot be read"));
    StoredLink link;
    link.id = object.value(QStringLiteral("id")).toString();
    link.url = object.value(QStringLiteral("url")).toString();
    link.title = object.value(QStringLiteral("title")).toString();
    const QJsonValue image = object.value(QStringLiteral("ogImage"));
    // A null, an absent key and a value of another type all leave the field unset.
    if (image.isString())
        link.ogImage = image.toString();
    const QJsonValue desc = object.value(QStringLiteral("ogDesc"));
    if (desc.isString())
        link.ogDesc = desc.toString();
    link.createdAt = *created;
    link.updatedAt = *updated;
    // An empty account counts as none, so the key is left out when the link is written again.
    if (const QJsonValue owner = object.value(QStringLiteral("account")); owner.isString() && !owner.toString().isEmpty())
        link.account = owner.toString();
    return link;
}

} // namespace corvane::downloadsui
