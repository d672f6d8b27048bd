/*
 * Turns text keys into interface text for a locale, with one class per catalog. A get() call reads
 * the process-wide current locale and hands it to getForLocale(), which fetches the catalog's
 * table for that locale and runs a fallback chain over it. The classes differ in that chain: which
 * tag comes first, whether the bare language or English follows, and whether the caller's values
 * are filled in afterwards. In the lookups written here an unknown key comes back as itself, so a
 * missing text shows as its key.
 */
#include "i18n/accountstrings.h"

#include "i18n/downloadpagestrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");


// The first tag, then the language, then English, then the key.
QString fromTag(const LocaleTable &table, const QString &tag, const AppLocale &locale, const QString &key)
{
    return findFirst(table, {tag, locale.language(), kEn}, key).value_or(key);
}

} // namespace

// ---- FAQStrings

const LocaleTable &FAQStrings::table()
{
    return data::mainTable("faq");
}
QString FAQStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString FAQStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(data::mainTable("faq", locale), locale, key); }

// The chain ends at the language: a key that the French texts lack gives the key back, not the
// English text.
QString FAQStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    return findFirst(table, {locale.regionalTag(), locale.language()}, key).value_or(key);
}

// ---- PaymentMethodsStrings, SiteSettingsStrings: the common chain

const LocaleTable &PaymentMethodsStrings::table()
{
    return data::mainTable("payment_methods");
}
QString PaymentMethodsStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString PaymentMethodsStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(data::mainTable("payment_methods", locale), locale, key);
}

const LocaleTable &SiteSettingsStrings::table()
{
    return data::mainTable("site_settings");
}
QString SiteSettingsStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString SiteSettingsStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(data::mainTable("site_settings", locale), locale, key);
}

// ---- SearchEngineStrings

const LocaleTable &SearchEngineStrings::table()
{
    return data::mainTable("search_engine");
}
QString SearchEngineStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString SearchEngineStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(data::mainTable("search_engine", locale), locale, key); }

// The row is picked by the whole text form before the key is looked at. For pt_BR without a row of
// that name the English row is taken, even if a pt row exists. zh_Hant_TW is searched as that full
// string, so a zh_TW row does not serve it.
QString SearchEngineStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    const auto whole = table.constFind(locale.textForm());
    const auto chosen = whole != table.constEnd() ? whole : table.constFind(kEn);
    if (chosen != table.constEnd()) {
        const auto text = chosen->constFind(key);
        if (text != chosen->constEnd())
            return *text;
    }
    // Reached when the chosen row lacks the key or no row was found. An incomplete row is thus
    // filled up from English, key by key.
    return find(table, kEn, key).value_or(key);
}

// ---- AccountStrings

const LocaleTable &AccountStrings::table()
{
    return data::mainTable("account");
}

QString AccountStrings::get(const QString &key, const Params &args) { return getForLocale(currentLocale(), key, args); }

QString AccountStrings::getForLocale(const AppLocale &locale, const QString &key, const Params &args)
{
    return lookup(data::mainTable("account", locale), locale, key, args);
}

QString AccountStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key, const Params &args)
{
    // The values go in after the chain has settled on a text, so a regional text, an English one
    // and the bare key are treated alike.
    return fillPlaceholders(fromTag(table, traditionalAwareTag(locale), locale, key), args);
}

// ---- IosAccountStrings

const LocaleTable &IosAccountStrings::table()
{
    return data::mainTable("ios_account");
}
QString IosAccountStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString IosAccountStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(data::mainTable("ios_account", locale), locale, key); }

QString IosAccountStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    return fromTag(table, traditionalAwareTag(locale), locale, key);
}

// ---- McpStrings, DataTransferStrings: the common chain, then the caller's values

const LocaleTable &McpStrings::table()
{
    return data::mainTable("mcp");
}
QString McpStrings::get(const QString &key, const Params &params) { return getForLocale(currentLocale(), key, params); }
QString McpStrings::getForLocale(const AppLocale &locale, const QString &key, const Params &params)
{
    return fillPlaceholders(commonLookup(data::mainTable("mcp", locale), locale, key), params);
}

const LocaleTable &DataTransferStrings::table()
{
    return data::mainTable("data_transfer");
}
QString DataTransferStrings::get(const QString &key, const Params &params) { return getForLocale(currentLocale(), key, params); }
QString DataTransferStrings::getForLocale(const AppLocale &locale, const QString &key, const Params &params)
{
    return fillPlaceholders(commonLookup(data::mainTable("data_transfer", locale), locale, key), params);
}

// ---- SettingsSearchStrings

namespace {
JoinedTable settingsSearchTable(const data::LocaleScope &scope)
{
    return data::joinedTable(QStringLiteral("settings_search"), QStringLiteral("main"), scope);
}
} // namespace

const JoinedTable &SettingsSearchStrings::table()
{
    return data::tablesFor<&settingsSearchTable>(data::LocaleScope::all());
}

QString SettingsSearchStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString SettingsSearchStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return lookup(data::tablesFor<&settingsSearchTable>(locale), locale, key);
}

// Picks one row for the whole lookup: de_AT gives de_AT if that row exists, else de, else en. The
// last is not checked against the table, so lookup() has to cope with a missing row.
QString SettingsSearchStrings::localeKey(const JoinedTable &table, const AppLocale &locale)
{
    if (locale.hasCountry() && table.rows.contains(locale.regionalTag()))
        return locale.regionalTag();
    if (table.rows.contains(locale.language()))
        return locale.language();
    return kEn;
}

QString SettingsSearchStrings::lookup(const JoinedTable &table, const AppLocale &locale, const QString &key)
{
    // A key's position in keys is also the position of its text in a joined row, so the two orders
    // have to change together.
    const qsizetype index = table.keys.indexOf(key);
    if (index < 0)
        return key;
    const QString english = table.rows.value(kEn);
    const QStringList parts = table.rows.value(localeKey(table, locale), english).split(table.separator);
    // A row counts only if it splits into as many parts as there are keys. With three keys, a row
    // a|b has lost a part and its positions no longer match, so English is read instead; a single
    // empty part falls back the same way. The size test also keeps at(index) in bounds.
    if (parts.size() == table.keys.size() && !parts.at(index).isEmpty())
        return parts.at(index);
    // value() gives an empty string when the English row is absent or too short, so a known key
    // can come back empty.
    return english.split(table.separator).value(index);
}

} // namespace corvane::i18n
