#include "storage/contentdisposition.h"

#include <QHash>
#include <QStringDecoder>

#include <cctype>

namespace corvane::storage::ContentDisposition {

namespace {

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The parameters after the disposition type, names lower-cased, each value as sent (a quoted
// string unquoted and unescaped). The first of two parameters of one name is kept.
QHash<QString, QString> parameters(QStringView value)
{
    QHash<QString, QString> out;
    // After the disposition type; a value that starts with a parameter (no type) is read whole.
    const qsizetype semicolon = value.indexOf(u';');
    const qsizetype equals = value.indexOf(u'=');
    qsizetype i = equals >= 0 && (semicolon < 0 || equals < semicolon) ? -1 : semicolon;
    if (i < 0 && equals < 0)
        return out;
    while (i < value.size()) {
        // At a ";" (or past the end): the next parameter begins after it.
        ++i;
        while (i < value.size() && isSpace(value.at(i)))
            ++i;
        const qsizetype nameStart = i;
        while (i < value.size() && value.at(i) != u'=' && value.at(i) != u';')
            ++i;
        const QString name = value.mid(nameStart, i - nameStart).trimmed().toString().toLower();
        if (i >= value.size() || value.at(i) == u';')
            continue; // a parameter without a value
        ++i;          // "="
        while (i < value.size() && isSpace(value.at(i)))
            ++i;
        QString text;
        if (i < value.size() && value.at(i) == u'"') {
            const qsizetype open = i;
            bool closed = false;
            for (++i; i < value.size(); ++i) {
                const QChar c = value.at(i);
                if (c == u'\\' && i + 1 < value.size()) {
                    text.append(value.at(++i));
                } else if (c == u'"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    text.append(c);
                }
            }
            if (!closed) {
                // A quote never closed: the value ends at the next ";", as a token would.
                const qsizetype end = value.indexOf(u';', open);
                text = value.mid(open + 1, end < 0 ? -1 : end - open - 1).toString();
                i = end < 0 ? value.size() : end;
            }
            // Whatever follows a quoted string up to the next ";" is not part of it.
            while (i < value.size() && value.at(i) != u';')
                ++i;
        } else {
            const qsizetype start = i;
            while (i < value.size() && value.at(i) != u';')
                ++i;
            text = value.mid(start, i - start).trimmed().toString();
        }
        if (!name.isEmpty() && !out.contains(name))
            out.insert(name, text);
    }
    return out;
}

} // namespace

std::optional<QString> decodeExtendedValue(QStringView text)
{
    text = text.trimmed();
    const qsizetype first = text.indexOf(u'\'');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'\'', first + 1);
    if (second < 0)
        return std::nullopt;
    const QString charset = text.left(first).trimmed().toString().toLower();
    const bool utf8 = charset == QLatin1String("utf-8") || charset == QLatin1String("utf8");
    if (!utf8 && charset != QLatin1String("iso-8859-1"))
        return std::nullopt;
    const QStringView encoded = text.mid(second + 1);
    // value-chars are printable ASCII, and every "%" starts two hex digits.
    for (const QChar c : encoded)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return std::nullopt;
    const QByteArray ascii = encoded.toLatin1();
    for (qsizetype i = ascii.indexOf('%'); i >= 0; i = ascii.indexOf('%', i + 1)) {
        if (i + 2 >= ascii.size() || !std::isxdigit(uchar(ascii.at(i + 1))) || !std::isxdigit(uchar(ascii.at(i + 2))))
            return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(ascii);
    if (!utf8)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

std::optional<QString> filename(QStringView value)
{
    const QHash<QString, QString> found = parameters(value);
    // Some servers quote the extended value, which its grammar does not allow; it is read anyway.
    if (const auto it = found.constFind(QStringLiteral("filename*")); it != found.constEnd()) {
        if (const auto name = decodeExtendedValue(*it); name && !name->trimmed().isEmpty())
            return name->trimmed();
    }
    if (const auto it = found.constFind(QStringLiteral("filename")); it != found.constEnd()) {
        const QString name = it->trimmed();
        if (!name.isEmpty())
            return name;
    }
    return std::nullopt;
}

} // namespace corvane::storage::ContentDisposition
