#include "i18n/downloadpagestrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");

LocaleTable load(const char *catalog)
{
    return data::localeTable(QString::fromLatin1(catalog), QStringLiteral("main"));
}

// language_COUNTRY, then the language; nothing else.
std::optional<QString> regionalThenLanguage(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    if (auto text = find(table, locale.regionalTag(), key))
        return text;
    return find(table, locale.language(), key);
}

} // namespace

QString traditionalAwareTag(const AppLocale &locale)
{
    if (locale.language() == QLatin1String("pt"))
        return locale.country() == QLatin1String("BR") ? QStringLiteral("pt_BR") : locale.language();
    if (locale.language() == QLatin1String("zh")) {
        if (locale.country() == QLatin1String("TW") || locale.script() == QLatin1String("Hant"))
            return QStringLiteral("zh_TW");
    }
    return locale.language();
}

// ---- DownloadStrings

const LocaleTable &DownloadStrings::table()
{
    static const LocaleTable table = load("downloads");
    return table;
}

QString DownloadStrings::get(const QString &key, const Params &params)
{
    return getForLocale(currentLocale(), key, params);
}

QString DownloadStrings::getForLocale(const AppLocale &locale, const QString &key, const Params &params)
{
    return lookup(table(), locale, key, params);
}

QString DownloadStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key, const Params &params)
{
    return fillPlaceholders(regionalThenLanguage(table, locale, key).value_or(key), params);
}

// ---- YoutubeStrings

const LocaleTable &YoutubeStrings::table()
{
    static const LocaleTable table = load("youtube");
    return table;
}
QString YoutubeStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString YoutubeStrings::getForLocale(const AppLocale &locale, const QString &key) { return commonLookup(table(), locale, key); }
QString YoutubeStrings::getWithCode(const QString &key) { return find(table(), kEn, key).value_or(key); }

// ---- Download1Strings

const LocaleTable &Download1Strings::table()
{
    static const LocaleTable table = load("download1");
    return table;
}
QString Download1Strings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString Download1Strings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }
QString Download1Strings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    return regionalThenLanguage(table, locale, key).value_or(key);
}

// ---- FloatingStrings

const LocaleTable &FloatingStrings::table()
{
    static const LocaleTable table = load("floating");
    return table;
}
QString FloatingStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString FloatingStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }

QString FloatingStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    if (auto text = find(table, traditionalAwareTag(locale), key))
        return *text;
    if (auto text = find(table, locale.language(), key))
        return *text;
    return find(table, kEn, key).value_or(key);
}

// ---- DownloadsSearchStrings

const LocaleTable &DownloadsSearchStrings::table()
{
    static const LocaleTable table = load("downloads_search");
    return table;
}

QString DownloadsSearchStrings::get(const QString &key, const Params &params)
{
    return getForLocale(currentLocale(), key, params);
}

QString DownloadsSearchStrings::getForLocale(const AppLocale &locale, const QString &key, const Params &params)
{
    return fillPlaceholders(regionalThenLanguage(table(), locale, key).value_or(key), params);
}

// ---- QualityStrings

const LocaleTable &QualityStrings::table()
{
    static const LocaleTable table = load("quality");
    return table;
}
QString QualityStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString QualityStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }

QString QualityStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    if (auto text = find(table, twoRegionTag(locale), key))
        return *text;
    return find(table, kEn, key).value_or(key);
}

// ---- AuthCookieStrings

const LocaleTable &AuthCookieStrings::table()
{
    static const LocaleTable table = load("auth_cookie");
    return table;
}

QString AuthCookieStrings::get(const QString &key, const Params &vars)
{
    return getForLocale(currentLocale(), key, vars);
}

QString AuthCookieStrings::getForLocale(const std::optional<AppLocale> &locale, const QString &key, const Params &vars)
{
    return lookup(table(), locale, key, vars);
}

QString AuthCookieStrings::lookup(const LocaleTable &table, const std::optional<AppLocale> &locale, const QString &key,
                                  const Params &vars)
{
    return fillPlaceholders(commonLookup(table, locale.value_or(AppLocale(kEn)), key), vars);
}

QString AuthCookieStrings::platformDisplay(const QString &platform)
{
    return platformDisplayForLocale(currentLocale(), platform);
}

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
