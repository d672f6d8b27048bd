/*
 * Splits an attribute list in one pass from left to right: i marks where the next name starts, and
 * j moves past the value.
 */
#include "platform/hlsattributes.h"

namespace corvane::platform {

QHash<QString, QString> hlsAttributes(QStringView list)
{
    QHash<QString, QString> out;
    qsizetype i = 0;
    while (i < list.size()) {
        const qsizetype eq = list.indexOf(u'=', i);
        // Trailing text without "=" makes no entry.
        if (eq < 0)
            break;
        const QString name = list.mid(i, eq - i).trimmed().toString().toUpper();
        qsizetype j = eq + 1;
        QString value;
        if (j < list.size() && list.at(j) == u'"') {
            const qsizetype close = list.indexOf(u'"', j + 1);
            // An unclosed quote takes the rest of the list.
            const qsizetype end = close < 0 ? list.size() : close;
            value = list.mid(j + 1, end - j - 1).toString();
            // Searching from the closing quote skips commas inside the value: in A="x,y",B=2 the
            // quote closes at 6, the comma is at 7 and B starts at 8.
            const qsizetype comma = list.indexOf(u',', end);
            j = comma < 0 ? list.size() : comma + 1;
        } else {
            const qsizetype comma = list.indexOf(u',', j);
            const qsizetype end = comma < 0 ? list.size() : comma;
            value = list.mid(j, end - j).trimmed().toString();
            j = end + 1;
        }
        if (!name.isEmpty())
            out.insert(name, value);
        i = j;
    }
    return out;
}

QHash<QString, QString> hlsTagAttributes(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    return colon < 0 ? QHash<QString, QString>() : hlsAttributes(line.mid(colon + 1));
}

} // namespace corvane::platform
