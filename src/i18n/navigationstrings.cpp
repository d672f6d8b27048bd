/*
 * Resolves text keys for the navigation, home, tab, theme, link, update and rating catalogs.
 * Getters without a locale use the current one, load tables scoped to its language and search them
 * from the most specific tag outward. Single-table catalogs largely share commonLookup(); tabs and
 * themes bundle several tables into one struct and search them in an order that decides which text
 * wins. Such a bundle comes from data::tablesFor, which takes the function that builds it as a
 * template argument.
 */
#include "i18n/navigationstrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");

// A catalog's table, whole or for one locale's language (see data::LocaleScope), read once.
const LocaleTable &load(const char *catalog, const char *table = "main",
                        const data::LocaleScope &scope = data::LocaleScope::all())
{
    return data::localeTableFor(QString::fromLatin1(catalog), QString::fromLatin1(table), scope);
}

// The table name is fixed to main here; a catalog with several tables must name them through the
// overload above.
const LocaleTable &load(const char *catalog, const AppLocale &locale)
{
    return load(catalog, "main", data::LocaleScope::languageOf(locale));
}

} // namespace

// ---- MainNavStrings

const LocaleTable &MainNavStrings::table()
{
    return load("main_nav");
}

QString MainNavStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString MainNavStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(load("main_nav", locale), locale, key); }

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
    return shortcutLabelLookup(load("main_nav", locale), locale, id, fallback);
}

QString MainNavStrings::shortcutLabelLookup(const LocaleTable &table, const AppLocale &locale, const QString &id,
                                            const QString &fallback)
{
    // An id of news looks for shortcut_news. A miss gives the fallback and not the key, so an
    // internal key name is not shown as a label.
    const QString key = QStringLiteral("shortcut_") + id;
    return findFirst(table, {locale.regionalTag(), locale.language()}, key).value_or(fallback);
}

// ---- HomeStrings, OnboardingStrings, LinkStorageStrings, RatingDialogStrings: the common chain

const LocaleTable &HomeStrings::table()
{
    return load("home");
}
QString HomeStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString HomeStrings::getForLocale(const AppLocale &locale, const QString &key) { return commonLookup(load("home", locale), locale, key); }

const LocaleTable &OnboardingStrings::table()
{
    return load("onboarding");
}
QString OnboardingStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString OnboardingStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(load("onboarding", locale), locale, key);
}

const LocaleTable &LinkStorageStrings::table()
{
    return load("link_storage");
}
QString LinkStorageStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString LinkStorageStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(load("link_storage", locale), locale, key);
}

const LocaleTable &RatingDialogStrings::table()
{
    return load("rating_dialog");
}
QString RatingDialogStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString RatingDialogStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(load("rating_dialog", locale), locale, key);
}

// ---- TabsNavStrings

namespace {
TabsNavStrings::Tables tabsNavTables(const data::LocaleScope &scope)
{
    // Both members have the same type and are filled by position, so swapping the two loads would
    // compile and reverse the search order.
    return {load("tabs_nav", "localized", scope), load("tabs_nav", "selection", scope)};
}
} // namespace

const TabsNavStrings::Tables &TabsNavStrings::tables()
{
    return data::tablesFor<&tabsNavTables>(data::LocaleScope::all());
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
    return lookup(data::tablesFor<&tabsNavTables>(data::LocaleScope::languageOfTag(localeKey)), localeKey, key, args);
}

QString TabsNavStrings::lookup(const Tables &tables, const QString &localeKey, const QString &key, const Params &args)
{
    // pt_BR gives pt; a key without an underscore gives itself, so de is simply tried twice before
    // en.
    const QString language = localeKey.section(QLatin1Char('_'), 0, 0);
    for (const QString &tag : {localeKey, language, kEn}) {
        // The tag outranks the table: a localized text under pt_BR beats a selection text under
        // pt. Within one tag, selection wins.
        if (auto text = find(tables.selection, tag, key))
            return fillPlaceholders(*text, args);
        if (auto text = find(tables.localized, tag, key))
            return fillPlaceholders(*text, args);
    }
    // The bare key is filled too, so a key that itself contains placeholders still gets its
    // values.
    return fillPlaceholders(key, args);
}

// ---- ThemesStrings

namespace {
ThemesStrings::Tables themesTables(const data::LocaleScope &scope)
{
    // Filled by position: the first five members share one type, so this order must follow the
    // struct's. The last is flat, from key to text with no locale level.
    return {load("themes", "collection", scope), load("themes", "photo", scope),
            load("themes", "localized", scope), load("themes", "curated", scope),
            load("themes", "wallpaper", scope), data::flatTable(QStringLiteral("themes"), QStringLiteral("zh_tw"), scope)};
}
} // namespace

const ThemesStrings::Tables &ThemesStrings::tables()
{
    return data::tablesFor<&themesTables>(data::LocaleScope::all());
}

QString ThemesStrings::localeKey(const AppLocale &locale)
{
    // zh_TW becomes zh_tw and zh_Hant_TW becomes zh_hant_tw, so a regional map in the theme tables
    // is matched only if its tag is lower-case with underscores.
    return locale.textForm().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
}

QString ThemesStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString ThemesStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return lookup(data::tablesFor<&themesTables>(locale), locale, key);
}

QString ThemesStrings::lookup(const Tables &tables, const AppLocale &locale, const QString &key)
{
    const QString localeKey = ThemesStrings::localeKey(locale);
    const QString language = localeKey.section(QLatin1Char('_'), 0, 0);
    // Each table is chosen once: the locale key's, else the language's, else English; the photo
    // names have no English step here. A chosen table is used alone, without falling to the language.
    const auto choose = [&](const LocaleTable &table, bool englishStep) -> const QHash<QString, QString> * {
        // Presence decides, not content: a pt_br map, even an empty one, is chosen over pt.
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

    // The whole key is compared, so zh_hant_tw skips this table and goes straight to the chosen
    // maps.
    if (localeKey == QLatin1String("zh_tw")) {
        const auto taiwan = tables.zhTw.constFind(key);
        if (taiwan != tables.zhTw.constEnd())
            return *taiwan;
    }
    // Array order is priority: a key in both collection and photo gives the collection's text. The
    // pointers refer into tables, which must outlive the search.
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
    // Covers keys that the chosen maps lacked, and is the only way to an English photo name from
    // another language. The collection is not searched again, so its English texts are used only
    // when that map was chosen above.
    for (const LocaleTable *table : {&tables.photo, &tables.localized, &tables.curated, &tables.wallpaper}) {
        if (auto text = find(*table, kEn, key))
            return *text;
    }
    return key;
}

// ---- LinksUrlsStrings

const LocaleTable &LinksUrlsStrings::table()
{
    return load("links_urls");
}

QString LinksUrlsStrings::localeKey(const AppLocale &locale)
{
    return locale.hasCountry() ? locale.regionalTag() : locale.language();
}

QString LinksUrlsStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }

QString LinksUrlsStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    // Without a country the first two searches are identical. Otherwise the regional text wins,
    // then the language's, then English, then the key.
    if (auto text = find(load("links_urls", locale), localeKey(locale), key))
        return *text;
    if (auto text = find(load("links_urls", locale), locale.language(), key))
        return *text;
    return find(load("links_urls", locale), kEn, key).value_or(key);
}

// ---- AppUpdateStrings

const LocaleTable &AppUpdateStrings::table()
{
    return load("app_update");
}

QString AppUpdateStrings::get(const QString &key, const Params &params)
{
    return getForLocale(currentLocale(), key, params);
}

QString AppUpdateStrings::getForLocale(const std::optional<AppLocale> &locale, const QString &key, const Params &params)
{
    // The English default is applied to both the loading and the search, so the table matches the
    // locale searched for. Filling comes last and works on whichever text was found.
    return fillPlaceholders(commonLookup(load("app_update", locale.value_or(AppLocale(kEn))), locale.value_or(AppLocale(kEn)), key), params);
}

} // namespace corvane::i18n
