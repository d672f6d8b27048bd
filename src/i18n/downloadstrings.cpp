/*
 * Turns text keys into translated texts for four catalogs, each with its own fallback rule. The
 * getters load a table narrowed to the locale's language and search it, while table() asks for the
 * unscoped one. The three lookups written here read only the table they are given, and return the
 * key itself when no text is found, so a missing text shows up as its key.
 */
#include "i18n/downloadstrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");


} // namespace

// ---- QuickDownloadStrings

const LocaleTable &QuickDownloadStrings::table()
{
    return data::mainTable("quick_download");
}
QString QuickDownloadStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString QuickDownloadStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(data::mainTable("quick_download", locale), locale, key); }

QString QuickDownloadStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    // For pt_BR, a key present only under pt and en yields the English text.
    return findFirst(table, {twoRegionTag(locale), kEn}, key).value_or(key);
}

// ---- QServerStrings

namespace {
KeyTable qServerTable(const data::LocaleScope &scope)
{
    return data::keyTable(QStringLiteral("qserver"), QStringLiteral("main"), scope);
}
} // namespace

const KeyTable &QServerStrings::table()
{
    return data::tablesFor<&qServerTable>(data::LocaleScope::all());
}
QString QServerStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString QServerStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return lookup(data::tablesFor<&qServerTable>(locale), locale, key);
}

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
    return data::mainTable("notification");
}

QString NotificationStrings::get(const QString &localeCode, const QString &key, const std::optional<QString> &pct)
{
    return lookup(data::mainTable("notification", data::LocaleScope::languageOfTag(localeCode)), localeCode, key, pct);
}

QString NotificationStrings::lookup(const LocaleTable &table, const QString &localeCode, const QString &key,
                                    const std::optional<QString> &pct)
{
    const auto own = table.constFind(localeCode);
    // The map is picked by whether the locale exists, before the key is looked at: with only pt
    // and en in the table, the code pt_BR gets English, not pt.
    const auto map = own != table.constEnd() ? own : table.constFind(kEn);
    QString text;
    // The chosen map may lack the key, and map is the end iterator when English is absent too, so
    // both are tested first.
    if (map != table.constEnd() && map->contains(key))
        text = map->value(key);
    else
        text = find(table, kEn, key).value_or(key);
    // No pct leaves the {pct} mark in the text, whereas an empty string replaces it.
    return pct ? fillPlaceholders(text, {{QStringLiteral("pct"), *pct}}) : text;
}

// ---- MediaDetectionToggleStrings

const LocaleTable &MediaDetectionToggleStrings::table()
{
    return data::mainTable("media_detection_toggle");
}
QString MediaDetectionToggleStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString MediaDetectionToggleStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(data::mainTable("media_detection_toggle", locale), locale, key);
}

} // namespace corvane::i18n
