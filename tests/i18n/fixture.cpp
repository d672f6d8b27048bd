#include "fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::i18n::testing {

QJsonObject coverage()
{
    static const QJsonObject root = [] {
        QFile file(QStringLiteral(CORVANE_I18N_TEST_DATA "/coverage.json"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("coverage data missing");
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return root;
}

QJsonObject coverageTable(const QString &catalog, const QString &table)
{
    return coverage().value(catalog).toObject().value(table).toObject();
}

QStringList coverageLocales(const QString &catalog, const QString &table)
{
    return coverageTable(catalog, table).value(QStringLiteral("locales")).toVariant().toStringList();
}

QStringList requiredKeys(const QString &catalog, const QString &table, const QString &locale)
{
    return coverageTable(catalog, table).value(QStringLiteral("required")).toObject().value(locale).toVariant().toStringList();
}

QString englishText(const QString &catalog, const QString &table, const QString &key)
{
    return coverageTable(catalog, table).value(QStringLiteral("english")).toObject().value(key).toString();
}

QString mark(const QString &locale, const QString &key)
{
    return locale + QLatin1Char(':') + key;
}

LocaleTable markedTable(const QString &catalog, const QString &table)
{
    LocaleTable result;
    for (const QString &locale : coverageLocales(catalog, table)) {
        auto &texts = result[locale];
        for (const QString &key : requiredKeys(catalog, table, locale))
            texts.insert(key, mark(locale, key));
    }
    return result;
}

KeyTable markedKeyTable(const QString &catalog, const QString &table)
{
    KeyTable result;
    const LocaleTable byLocale = markedTable(catalog, table);
    for (auto it = byLocale.begin(); it != byLocale.end(); ++it)
        for (auto text = it->begin(); text != it->end(); ++text)
            result[text.key()].insert(it.key(), *text);
    return result;
}

FlatTable markedFlat(const QString &catalog, const QString &table)
{
    // Locale-text tables hold one text per locale; flat override tables one text per key.
    FlatTable result;
    const QStringList locales = coverageLocales(catalog, table);
    if (locales.size() == 1 && requiredKeys(catalog, table, locales.first()).size() > 1) {
        for (const QString &key : requiredKeys(catalog, table, locales.first()))
            result.insert(key, mark(locales.first(), key));
        return result;
    }
    for (const QString &locale : locales)
        result.insert(locale, mark(locale, table));
    return result;
}

JoinedTable markedJoined(const QString &catalog, const QString &table)
{
    const QJsonObject object = coverageTable(catalog, table);
    JoinedTable result;
    // the coverage file lists the keys of locale en in the catalog's order
    result.keys = requiredKeys(catalog, table, QStringLiteral("en"));
    result.separator = object.value(QStringLiteral("separator")).toString(QStringLiteral("|"));
    for (const QString &locale : coverageLocales(catalog, table)) {
        QStringList parts;
        for (const QString &key : result.keys)
            parts << mark(locale, key);
        result.rows.insert(locale, parts.join(result.separator));
    }
    return result;
}

IndexedTable markedIndexed(const QString &catalog, const QString &table)
{
    IndexedTable result;
    result.keys = requiredKeys(catalog, table, QStringLiteral("en"));
    for (const QString &locale : coverageLocales(catalog, table)) {
        QStringList texts;
        for (const QString &key : result.keys)
            texts << mark(locale, key);
        result.texts.insert(locale, texts);
    }
    return result;
}

} // namespace corvane::i18n::testing
