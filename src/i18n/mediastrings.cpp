#include "i18n/mediastrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");

LocaleTable load(const char *catalog)
{
    return data::localeTable(QString::fromLatin1(catalog), QStringLiteral("main"));
}

} // namespace

const LocaleTable &AudioPlayerStrings::table()
{
    static const LocaleTable table = load("audio_player");
    return table;
}
QString AudioPlayerStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString AudioPlayerStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(table(), locale, key);
}

const LocaleTable &AudioPlayerChromeStrings::table()
{
    static const LocaleTable table = load("audio_player_chrome");
    return table;
}
QString AudioPlayerChromeStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString AudioPlayerChromeStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(table(), locale, key);
}

const LocaleTable &AudioPlayerLayoutStrings::table()
{
    static const LocaleTable table = load("audio_player_layout");
    return table;
}
QString AudioPlayerLayoutStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString AudioPlayerLayoutStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(table(), locale, key);
}

const LocaleTable &MediaPlayerStrings::table()
{
    static const LocaleTable table = load("media_player");
    return table;
}
QString MediaPlayerStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString MediaPlayerStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }

QString MediaPlayerStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    if (auto text = find(table, locale.textForm(), key))
        return *text;
    if (auto text = find(table, locale.language(), key))
        return *text;
    return find(table, kEn, key).value_or(key);
}

const LocaleTable &GalleryStrings::table()
{
    static const LocaleTable table = load("gallery");
    return table;
}
QString GalleryStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString GalleryStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(table(), locale, key); }

QString GalleryStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    if (auto text = find(table, locale.regionalTag(), key))
        return *text;
    return find(table, locale.language(), key).value_or(key);
}

const LocaleTable &LockedFolderStrings::table()
{
    static const LocaleTable table = load("locked_folder");
    return table;
}
QString LockedFolderStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString LockedFolderStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(table(), locale, key);
}

} // namespace corvane::i18n
