#include "i18n/accountstrings.h"

#include "i18n/downloadpagestrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");

LocaleTable load(const char *catalog)
{
    return data::localeTable(QString::fromLatin1(catalog), QStringLiteral("main"));
}

// The first tag, then the language, then English, then the key.
QString fromTag(const LocaleTable &table, const QString &tag, const AppLocale &locale, const QString &key)
{
    if (auto text = find(table, tag, key))
        return *text;
    if (auto text = find(table, locale.language(), key))
        return *text;
    return find(table, kEn, key).value_or(key);
}

} // namespace

// ---- FAQStrings

const LocaleTable &FAQStrings::table()
{
    static const LocaleTable table = load("faq");
    return table;
}
QString FAQStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString FAQStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }

QString FAQStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    if (auto text = find(table, locale.regionalTag(), key))
        return *text;
    return find(table, locale.language(), key).value_or(key);
}

// ---- PaymentMethodsStrings, SiteSettingsStrings: the common chain

const LocaleTable &PaymentMethodsStrings::table()
{
    static const LocaleTable table = load("payment_methods");
    return table;
}
QString PaymentMethodsStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString PaymentMethodsStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(table(), locale, key);
}

const LocaleTable &SiteSettingsStrings::table()
{
    static const LocaleTable table = load("site_settings");
    return table;
}
QString SiteSettingsStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString SiteSettingsStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(table(), locale, key);
}

// ---- SearchEngineStrings

const LocaleTable &SearchEngineStrings::table()
{
    static const LocaleTable table = load("search_engine");
    return table;
}
QString SearchEngineStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString SearchEngineStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }

QString SearchEngineStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    const auto whole = table.constFind(locale.textForm());
    const auto chosen = whole != table.constEnd() ? whole : table.constFind(kEn);
    if (chosen != table.constEnd()) {
        const auto text = chosen->constFind(key);
        if (text != chosen->constEnd())
            return *text;
    }
    return find(table, kEn, key).value_or(key);
}

// ---- AccountStrings

const LocaleTable &AccountStrings::table()
{
    static const LocaleTable table = load("account");
    return table;
}

QString AccountStrings::get(const QString &key, const Params &args) { return getForLocale(currentLocale(), key, args); }

QString AccountStrings::getForLocale(const AppLocale &locale, const QString &key, const Params &args)
{
    return lookup(table(), locale, key, args);
}

QString AccountStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key, const Params &args)
{
    return fillPlaceholders(fromTag(table, traditionalAwareTag(locale), locale, key), args);
}

// ---- IosAccountStrings

const LocaleTable &IosAccountStrings::table()
{
    static const LocaleTable table = load("ios_account");
    return table;
}
QString IosAccountStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString IosAccountStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }

QString IosAccountStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    return fromTag(table, traditionalAwareTag(locale), locale, key);
}

// ---- McpStrings, DataTransferStrings: the common chain, then the caller's values

const LocaleTable &McpStrings::table()
{
    static const LocaleTable table = load("mcp");
    return table;
}
QString McpStrings::get(const QString &key, const Params &params) { return getForLocale(currentLocale(), key, params); }
QString McpStrings::getForLocale(const AppLocale &locale, const QString &key, const Params &params)
{
    return fillPlaceholders(commonLookup(table(), locale, key), params);
}

const LocaleTable &DataTransferStrings::table()
{
    static const LocaleTable table = load("data_transfer");
    return table;
}
QString DataTransferStrings::get(const QString &key, const Params &params) { return getForLocale(currentLocale(), key, params); }
QString DataTransferStrings::getForLocale(const AppLocale &locale, const QString &key, const Params &params)
{
    return fillPlaceholders(commonLookup(table(), locale, key), params);
}

// ---- SettingsSearchStrings

const JoinedTable &SettingsSearchStrings::table()
{
    static const JoinedTable table = data::joinedTable(QStringLiteral("settings_search"), QStringLiteral("main"));
    return table;
}

QString SettingsSearchStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString SettingsSearchStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }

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
    const qsizetype index = table.keys.indexOf(key);
    if (index < 0)
        return key;
    const QString english = table.rows.value(kEn);
    const QStringList parts = table.rows.value(localeKey(table, locale), english).split(table.separator);
    if (parts.size() == table.keys.size() && !parts.at(index).isEmpty())
        return parts.at(index);
    return english.split(table.separator).value(index);
}

} // namespace corvane::i18n
