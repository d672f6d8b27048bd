#include "i18n/catalogdata.h"

#include "i18n/applocale.h"
#include "i18n/logging.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvane::i18n {

QString fillPlaceholders(QString text, const Params &params)
{
    for (const auto &[name, value] : params)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}

std::optional<QString> find(const LocaleTable &table, const QString &tag, const QString &key)
{
    if (tag.isEmpty())
        return std::nullopt;
    const auto locale = table.constFind(tag);
    if (locale == table.constEnd())
        return std::nullopt;
    const auto text = locale->constFind(key);
    if (text == locale->constEnd())
        return std::nullopt;
    return *text;
}

std::optional<QString> findCommon(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    if (auto text = find(table, locale.regionalTag(), key))
        return text;
    if (auto text = find(table, locale.language(), key))
        return text;
    return find(table, QStringLiteral("en"), key);
}

QString twoRegionTag(const AppLocale &locale)
{
    if (locale.language() == QLatin1String("pt") && locale.country() == QLatin1String("BR"))
        return QStringLiteral("pt_BR");
    if (locale.language() == QLatin1String("zh") && locale.country() == QLatin1String("TW"))
        return QStringLiteral("zh_TW");
    return locale.language();
}

QString commonLookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    return findCommon(table, locale, key).value_or(key);
}

namespace data {

QString supportEmail() { return QStringLiteral(CORVANE_SUPPORT_EMAIL); }
QString productUrl() { return QStringLiteral(CORVANE_PRODUCT_URL); }

QString resourcePath(const QString &catalog)
{
    return QStringLiteral(":/corvane/i18n/") + catalog + QStringLiteral(".json");
}

QStringList catalogNames()
{
    QStringList names;
    const auto files = QDir(QStringLiteral(":/corvane/i18n")).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        names << file.chopped(5);
    return names;
}

namespace {

QString resolveTokens(QString text)
{
    if (text.contains(QLatin1Char('@'))) {
        text.replace(QStringLiteral("@support_email@"), supportEmail());
        text.replace(QStringLiteral("@product_url@"), productUrl());
    }
    return text;
}

QJsonObject tableObject(const QString &catalog, const QString &table)
{
    QFile file(resourcePath(catalog));
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcI18n) << "catalog data missing:" << catalog;
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCCritical(lcI18n) << "catalog data unreadable:" << catalog << error.errorString();
        return {};
    }
    const QJsonObject object = doc.object().value(table).toObject();
    if (object.isEmpty())
        qCCritical(lcI18n) << "catalog table missing:" << catalog << table;
    return object;
}

QHash<QString, QString> stringMap(const QJsonObject &object)
{
    QHash<QString, QString> map;
    map.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), resolveTokens(it.value().toString()));
    return map;
}

QStringList stringList(const QJsonArray &array)
{
    QStringList list;
    list.reserve(array.size());
    for (const auto &value : array)
        list << resolveTokens(value.toString());
    return list;
}

} // namespace

LocaleTable localeTable(const QString &catalog, const QString &table)
{
    const QJsonObject data = tableObject(catalog, table).value(QStringLiteral("data")).toObject();
    LocaleTable result;
    for (auto it = data.begin(); it != data.end(); ++it)
        result.insert(it.key(), stringMap(it.value().toObject()));
    return result;
}

KeyTable keyTable(const QString &catalog, const QString &table)
{
    return localeTable(catalog, table); // same shape, the outer level being the key
}

FlatTable flatTable(const QString &catalog, const QString &table)
{
    return stringMap(tableObject(catalog, table).value(QStringLiteral("data")).toObject());
}

IndexedTable indexedTable(const QString &catalog, const QString &table)
{
    const QJsonObject object = tableObject(catalog, table);
    IndexedTable result;
    result.keys = stringList(object.value(QStringLiteral("keys")).toArray());
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    for (auto it = data.begin(); it != data.end(); ++it)
        result.texts.insert(it.key(), stringList(it.value().toArray()));
    return result;
}

JoinedTable joinedTable(const QString &catalog, const QString &table)
{
    const QJsonObject object = tableObject(catalog, table);
    JoinedTable result;
    result.keys = stringList(object.value(QStringLiteral("keys")).toArray());
    result.separator = object.value(QStringLiteral("separator")).toString();
    result.rows = stringMap(object.value(QStringLiteral("data")).toObject());
    return result;
}

} // namespace data
} // namespace corvane::i18n
