#include "i18n/downloadstrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");

LocaleTable load(const char *catalog)
{
    return data::localeTable(QString::fromLatin1(catalog), QStringLiteral("main"));
}

} // namespace

// ---- QuickDownloadStrings

const LocaleTable &QuickDownloadStrings::table()
{
    static const LocaleTable table = load("quick_download");
    return table;
}
QString QuickDownloadStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString QuickDownloadStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }

QString QuickDownloadStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    if (auto text = find(table, twoRegionTag(locale), key))
        return *text;
    return find(table, kEn, key).value_or(key);
}

// ---- QServerStrings

const KeyTable &QServerStrings::table()
{
    static const KeyTable table = data::keyTable(QStringLiteral("qserver"), QStringLiteral("main"));
    return table;
}
QString QServerStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString QServerStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }

QString QServerStrings::lookup(const KeyTable &table, const AppLocale &locale, const QString &key)
{
    const auto entry = table.constFind(key);
    if (entry == table.constEnd())
        return key;
    const auto text = entry->constFind(twoRegionTag(locale));
    if (text != entry->constEnd())
        return *text;
    return entry->value(kEn, key);
}

// ---- NotificationStrings

const LocaleTable &NotificationStrings::table()
{
    static const LocaleTable table = load("notification");
    return table;
}

QString NotificationStrings::get(const QString &localeCode, const QString &key, const std::optional<QString> &pct)
{
    return lookup(table(), localeCode, key, pct);
}

QString NotificationStrings::lookup(const LocaleTable &table, const QString &localeCode, const QString &key,
                                    const std::optional<QString> &pct)
{
    const auto own = table.constFind(localeCode);
    const auto map = own != table.constEnd() ? own : table.constFind(kEn);
    QString text;
    if (map != table.constEnd() && map->contains(key))
        text = map->value(key);
    else
        text = find(table, kEn, key).value_or(key);
    if (pct)
        text.replace(QStringLiteral("{pct}"), *pct);
    return text;
}

// ---- MediaDetectionToggleStrings

const LocaleTable &MediaDetectionToggleStrings::table()
{
    static const LocaleTable table = load("media_detection_toggle");
    return table;
}
QString MediaDetectionToggleStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString MediaDetectionToggleStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(table(), locale, key);
}

} // namespace corvane::i18n
