#include "i18n/settingsstrings.h"

namespace corvane::i18n {

namespace {

std::optional<QString> threeTries(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    if (auto text = find(table, locale.regionalTag(), key))
        return text;
    if (auto text = find(table, locale.language(), key))
        return text;
    return find(table, QStringLiteral("en"), key);
}

} // namespace

const SettingsStrings::Tables &SettingsStrings::tables()
{
    static const Tables tables{data::localeTable(QStringLiteral("settings"), QStringLiteral("main")),
                               data::localeTable(QStringLiteral("settings"), QStringLiteral("overlay")),
                               data::flatTable(QStringLiteral("settings"), QStringLiteral("aliases"))};
    return tables;
}

QString SettingsStrings::get(const QString &key)
{
    return getForLocale(currentLocale(), key);
}

QString SettingsStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return lookup(tables(), locale, key);
}

QString SettingsStrings::lookup(const Tables &tables, const AppLocale &locale, const QString &key)
{
    if (auto text = threeTries(tables.overlay, locale, key))
        return *text;
    if (auto text = threeTries(tables.main, locale, key))
        return *text;
    // The alias runs through the locale tables only, never the overlay.
    const auto alias = tables.aliases.constFind(key);
    if (alias != tables.aliases.constEnd()) {
        if (auto text = threeTries(tables.main, locale, *alias))
            return *text;
    }
    return key;
}

} // namespace corvane::i18n
