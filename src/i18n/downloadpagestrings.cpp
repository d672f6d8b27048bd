/*
 * Finds texts in the download-related catalogs, each with its own order of locale tags to try. The
 * get methods take the app's current locale and pass it to getForLocale, which reads only that
 * language's part of the catalog. The catalog's chain then picks the text, and a key that no tag
 * holds is returned as the text. Chains differ in whether English is tried before that, so they
 * are not interchangeable.
 */
#include "i18n/downloadpagestrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");


// language_COUNTRY, then the language; nothing else.
std::optional<QString> regionalThenLanguage(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    // English is in the scoped table but not asked for here. For de with DE the tags are "de_DE"
    // and "de"; if both lack the key, callers show the raw key even where English has a text.
    return findFirst(table, {locale.regionalTag(), locale.language()}, key);
}

} // namespace

// Unlike twoRegionTag, this also looks at the script: zh with Hant and HK gives "zh_TW" here but
// "zh" there.
QString traditionalAwareTag(const AppLocale &locale)
{
    if (locale.language() == QLatin1String("pt"))
        return locale.country() == QLatin1String("BR") ? QStringLiteral("pt_BR") : locale.language();
    if (locale.language() == QLatin1String("zh")) {
        // Either condition is enough, so TW counts without a script and Hant counts for any
        // country. Other Chinese locales fall through to plain "zh".
        if (locale.country() == QLatin1String("TW") || locale.script() == QLatin1String("Hant"))
            return QStringLiteral("zh_TW");
    }
    return locale.language();
}

// ---- DownloadStrings

const LocaleTable &DownloadStrings::table()
{
    // Reads every language and keeps them for the process, in an entry apart from the scoped ones
    // that getForLocale uses.
    return data::mainTable("downloads");
}

QString DownloadStrings::get(const QString &key, const Params &params)
{
    return getForLocale(currentLocale(), key, params);
}

QString DownloadStrings::getForLocale(const AppLocale &locale, const QString &key, const Params &params)
{
    return lookup(data::mainTable("downloads", locale), locale, key, params);
}

QString DownloadStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key, const Params &params)
{
    // The key replaces a missing text before the filling, so placeholders in the key are filled
    // too.
    return fillPlaceholders(regionalThenLanguage(table, locale, key).value_or(key), params);
}

// ---- YoutubeStrings

const LocaleTable &YoutubeStrings::table()
{
    return data::mainTable("youtube");
}
QString YoutubeStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString YoutubeStrings::getForLocale(const AppLocale &locale, const QString &key) { return commonLookup(data::mainTable("youtube", locale), locale, key); }
// Answers in English whatever the app's language is, and reads only the English scope for it.
QString YoutubeStrings::getWithCode(const QString &key) { return find(data::mainTable("youtube", data::LocaleScope::languageOfTag(kEn)), kEn, key).value_or(key); }

// ---- Download1Strings

const LocaleTable &Download1Strings::table()
{
    return data::mainTable("download1");
}
QString Download1Strings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString Download1Strings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(data::mainTable("download1", locale), locale, key); }
QString Download1Strings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    // Placeholders stay in the returned text; filling them is left to the caller.
    return regionalThenLanguage(table, locale, key).value_or(key);
}

// ---- FloatingStrings

const LocaleTable &FloatingStrings::table()
{
    return data::mainTable("floating");
}
QString FloatingStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString FloatingStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(data::mainTable("floating", locale), locale, key); }

QString FloatingStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    // For zh with TW the order is "zh_TW", "zh", "en". For de the first two tags are both "de",
    // and the repeat merely finds nothing new.
    return findFirst(table, {traditionalAwareTag(locale), locale.language(), kEn}, key).value_or(key);
}

// ---- DownloadsSearchStrings

const LocaleTable &DownloadsSearchStrings::table()
{
    return data::mainTable("downloads_search");
}

QString DownloadsSearchStrings::get(const QString &key, const Params &params)
{
    return getForLocale(currentLocale(), key, params);
}

QString DownloadsSearchStrings::getForLocale(const AppLocale &locale, const QString &key, const Params &params)
{
    return fillPlaceholders(regionalThenLanguage(data::mainTable("downloads_search", locale), locale, key).value_or(key), params);
}

// ---- QualityStrings

const LocaleTable &QualityStrings::table()
{
    return data::mainTable("quality");
}
QString QualityStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString QualityStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(data::mainTable("quality", locale), locale, key); }

QString QualityStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    // The bare language is not a step of its own: for pt with BR, a key missing from "pt_BR" goes
    // straight to English, even if "pt" has it.
    return findFirst(table, {twoRegionTag(locale), kEn}, key).value_or(key);
}

// ---- AuthCookieStrings

const LocaleTable &AuthCookieStrings::table()
{
    return data::mainTable("auth_cookie");
}

QString AuthCookieStrings::get(const QString &key, const Params &vars)
{
    return getForLocale(currentLocale(), key, vars);
}

QString AuthCookieStrings::getForLocale(const std::optional<AppLocale> &locale, const QString &key, const Params &vars)
{
    // No locale means English. The same default is applied again in lookup, and the two must
    // agree, or the table would be scoped to one language and searched for another.
    return lookup(data::mainTable("auth_cookie", locale.value_or(AppLocale(kEn))), locale, key, vars);
}

QString AuthCookieStrings::lookup(const LocaleTable &table, const std::optional<AppLocale> &locale, const QString &key,
                                  const Params &vars)
{
    // commonLookup already ends with the key itself, so no further fallback is needed before
    // filling.
    return fillPlaceholders(commonLookup(table, locale.value_or(AppLocale(kEn)), key), vars);
}

QString AuthCookieStrings::platformDisplay(const QString &platform)
{
    return platformDisplayForLocale(currentLocale(), platform);
}

// Maps a platform id to a text key, then looks that up like any other. Ids match exactly in lower
// case, so "youtube" gives "platform_youtube", while "YouTube", an empty string or an unlisted id
// gives "platform_generic".
QString AuthCookieStrings::platformDisplayForLocale(const std::optional<AppLocale> &locale, const QString &platform)
{
    static const QHash<QString, QString> keys{
        {QStringLiteral("facebook"), QStringLiteral("platform_facebook")},
        {QStringLiteral("instagram"), QStringLiteral("platform_instagram")},
        {QStringLiteral("twitter"), QStringLiteral("platform_twitter")},
        {QStringLiteral("tiktok"), QStringLiteral("platform_tiktok")},
        {QStringLiteral("youtube"), QStringLiteral("platform_youtube")},
    };
    return getForLocale(locale, keys.value(platform, QStringLiteral("platform_generic")));
}

} // namespace corvane::i18n
