#include "i18n/navigationstrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");

LocaleTable load(const char *catalog, const char *table = "main")
{
    return data::localeTable(QString::fromLatin1(catalog), QString::fromLatin1(table));
}

} // namespace

// ---- MainNavStrings

const LocaleTable &MainNavStrings::table()
{
    static const LocaleTable table = load("main_nav");
    return table;
}

QString MainNavStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString MainNavStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }

QString MainNavStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    return commonLookup(table, locale, key);
}

QString MainNavStrings::shortcutLabel(const QString &id, const QString &fallback)
{
    return shortcutLabelForLocale(currentLocale(), id, fallback);
}

QString MainNavStrings::shortcutLabelForLocale(const AppLocale &locale, const QString &id, const QString &fallback)
{
    return shortcutLabelLookup(table(), locale, id, fallback);
}

QString MainNavStrings::shortcutLabelLookup(const LocaleTable &table, const AppLocale &locale, const QString &id,
                                            const QString &fallback)
{
    const QString key = QStringLiteral("shortcut_") + id;
    if (auto text = find(table, locale.regionalTag(), key))
        return *text;
    return find(table, locale.language(), key).value_or(fallback);
}

// ---- HomeStrings, OnboardingStrings, LinkStorageStrings, RatingDialogStrings: the common chain

const LocaleTable &HomeStrings::table()
{
    static const LocaleTable table = load("home");
    return table;
}
QString HomeStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString HomeStrings::getForLocale(const AppLocale &locale, const QString &key) { return commonLookup(table(), locale, key); }

const LocaleTable &OnboardingStrings::table()
{
    static const LocaleTable table = load("onboarding");
    return table;
}
QString OnboardingStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString OnboardingStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(table(), locale, key);
}

const LocaleTable &LinkStorageStrings::table()
{
    static const LocaleTable table = load("link_storage");
    return table;
}
QString LinkStorageStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString LinkStorageStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(table(), locale, key);
}

const LocaleTable &RatingDialogStrings::table()
{
    static const LocaleTable table = load("rating_dialog");
    return table;
}
QString RatingDialogStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString RatingDialogStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(table(), locale, key);
}

// ---- TabsNavStrings

const TabsNavStrings::Tables &TabsNavStrings::tables()
{
    static const Tables tables{load("tabs_nav", "localized"), load("tabs_nav", "selection")};
    return tables;
}

QString TabsNavStrings::localeKey(const AppLocale &locale)
{
    return twoRegionTag(locale);
}

QString TabsNavStrings::get(const QString &key, const Params &args)
{
    return forLocale(localeKey(currentLocale()), key, args);
}

QString TabsNavStrings::forLocale(const QString &localeKey, const QString &key, const Params &args)
{
    return lookup(tables(), localeKey, key, args);
}

QString TabsNavStrings::lookup(const Tables &tables, const QString &localeKey, const QString &key, const Params &args)
{
    const QString language = localeKey.section(QLatin1Char('_'), 0, 0);
    for (const QString &tag : {localeKey, language, kEn}) {
        if (auto text = find(tables.selection, tag, key))
            return fillPlaceholders(*text, args);
        if (auto text = find(tables.localized, tag, key))
            return fillPlaceholders(*text, args);
    }
    return fillPlaceholders(key, args);
}

// ---- ThemesStrings

const ThemesStrings::Tables &ThemesStrings::tables()
{
    static const Tables tables{load("themes", "collection"), load("themes", "photo"),   load("themes", "localized"),
                               load("themes", "curated"),    load("themes", "wallpaper"),
                               data::flatTable(QStringLiteral("themes"), QStringLiteral("zh_tw"))};
    return tables;
}

QString ThemesStrings::localeKey(const AppLocale &locale)
{
    return locale.textForm().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
}

QString ThemesStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString ThemesStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(tables(), locale, key); }

QString ThemesStrings::lookup(const Tables &tables, const AppLocale &locale, const QString &key)
{
    const QString localeKey = ThemesStrings::localeKey(locale);
    const QString language = localeKey.section(QLatin1Char('_'), 0, 0);
    // Each table is chosen once: the locale key's, else the language's, else English; the photo
    // names have no English step here. A chosen table is used alone, without falling to the language.
    const auto choose = [&](const LocaleTable &table, bool englishStep) -> const QHash<QString, QString> * {
        for (const QString &tag : {localeKey, language}) {
            const auto it = table.constFind(tag);
            if (it != table.constEnd())
                return &*it;
        }
        if (!englishStep)
            return nullptr;
        const auto en = table.constFind(kEn);
        return en == table.constEnd() ? nullptr : &*en;
    };

    if (localeKey == QLatin1String("zh_tw")) {
        const auto taiwan = tables.zhTw.constFind(key);
        if (taiwan != tables.zhTw.constEnd())
            return *taiwan;
    }
    const QHash<QString, QString> *chosen[] = {choose(tables.collection, true), choose(tables.photo, false),
                                               choose(tables.localized, true), choose(tables.curated, true),
                                               choose(tables.wallpaper, true)};
    for (const auto *texts : chosen) {
        if (!texts)
            continue;
        const auto it = texts->constFind(key);
        if (it != texts->constEnd())
            return *it;
    }
    for (const LocaleTable *table : {&tables.photo, &tables.localized, &tables.curated, &tables.wallpaper}) {
        if (auto text = find(*table, kEn, key))
            return *text;
    }
    return key;
}

// ---- LinksUrlsStrings

const LocaleTable &LinksUrlsStrings::table()
{
    static const LocaleTable table = load("links_urls");
    return table;
}

QString LinksUrlsStrings::localeKey(const AppLocale &locale)
{
    return locale.hasCountry() ? locale.regionalTag() : locale.language();
}

QString LinksUrlsStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }

QString LinksUrlsStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    if (auto text = find(table(), localeKey(locale), key))
        return *text;
    if (auto text = find(table(), locale.language(), key))
        return *text;
    return find(table(), kEn, key).value_or(key);
}

// ---- AppUpdateStrings

const LocaleTable &AppUpdateStrings::table()
{
    static const LocaleTable table = load("app_update");
    return table;
}

QString AppUpdateStrings::get(const QString &key, const Params &params)
{
    return getForLocale(currentLocale(), key, params);
}

QString AppUpdateStrings::getForLocale(const std::optional<AppLocale> &locale, const QString &key, const Params &params)
{
    return fillPlaceholders(commonLookup(table(), locale.value_or(AppLocale(kEn)), key), params);
}

} // namespace corvane::i18n
