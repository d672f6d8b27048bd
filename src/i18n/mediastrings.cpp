#include "i18n/mediastrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");

// A catalog's main table, whole or for one locale's language (see data::LocaleScope), read once.
const LocaleTable &load(const char *catalog, const data::LocaleScope &scope = data::LocaleScope::all())
{
    return data::localeTableFor(QString::fromLatin1(catalog), QStringLiteral("main"), scope);
}

const LocaleTable &load(const char *catalog, const AppLocale &locale)
{
    return load(catalog, data::LocaleScope::languageOf(locale));
}

} // namespace

const LocaleTable &AudioPlayerStrings::table()
{
    return load("audio_player");
}
QString AudioPlayerStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString AudioPlayerStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(load("audio_player", locale), locale, key);
}

const LocaleTable &AudioPlayerChromeStrings::table()
{
    return load("audio_player_chrome");
}
QString AudioPlayerChromeStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString AudioPlayerChromeStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(load("audio_player_chrome", locale), locale, key);
}

const LocaleTable &AudioPlayerLayoutStrings::table()
{
    return load("audio_player_layout");
}
QString AudioPlayerLayoutStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString AudioPlayerLayoutStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(load("audio_player_layout", locale), locale, key);
}

const LocaleTable &MediaPlayerStrings::table()
{
    return load("media_player");
}
QString MediaPlayerStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString MediaPlayerStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(load("media_player", locale), locale, key); }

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
    return load("gallery");
}
QString GalleryStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString GalleryStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(load("gallery", locale), locale, key); }

QString GalleryStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    if (auto text = find(table, locale.regionalTag(), key))
        return *text;
    return find(table, locale.language(), key).value_or(key);
}

const LocaleTable &LockedFolderStrings::table()
{
    return load("locked_folder");
}
QString LockedFolderStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString LockedFolderStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(load("locked_folder", locale), locale, key);
}

} // namespace corvane::i18n
