/*
 * Resolves a settings text by trying the overlay table, then the main table, then the main table
 * under an alias of the key, with the regional tag, the plain language and English tried in that
 * order on each. get passes the current locale to getForLocale, which loads that locale's tables
 * and hands them to lookup. A key with no text comes back as itself.
 */
#include "i18n/settingsstrings.h"

namespace corvane::i18n {

namespace {

std::optional<QString> threeTries(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    return findFirst(table, {locale.regionalTag(), locale.language(), QStringLiteral("en")}, key);
}

SettingsStrings::Tables load(const data::LocaleScope &scope)
{
    return {data::localeTable(QStringLiteral("settings"), QStringLiteral("main"), scope),
            data::localeTable(QStringLiteral("settings"), QStringLiteral("overlay"), scope),
            data::flatTable(QStringLiteral("settings"), QStringLiteral("aliases"), scope)};
}

} // namespace

const SettingsStrings::Tables &SettingsStrings::tables()
{
    return data::tablesFor<&load>(data::LocaleScope::all());
}

QString SettingsStrings::get(const QString &key)
{
    return getForLocale(currentLocale(), key);
}

QString SettingsStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return lookup(data::tablesFor<&load>(locale), locale, key);
}

QString SettingsStrings::lookup(const Tables &tables, const AppLocale &locale, const QString &key)
{
    // An English overlay text beats a main text in the reader's own language, since the three
    // tries finish on one table before the next.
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
