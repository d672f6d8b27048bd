/*
 * Resolves text keys for the audio player, media player, gallery and locked folder catalogs. Each
 * get() takes the current locale and hands over to getForLocale(), which loads a table narrowed to
 * that locale and searches it. Four catalogs use the shared commonLookup() chain, while the media
 * player and gallery have lookups with their own tag orders. Loading and searching must use the
 * same locale, as a table scoped to one language need not hold another's texts.
 */
#include "i18n/mediastrings.h"

namespace corvane::i18n {

namespace {

const QString kEn = QStringLiteral("en");


} // namespace

const LocaleTable &AudioPlayerStrings::table()
{
    return data::mainTable("audio_player");
}
QString AudioPlayerStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString AudioPlayerStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(data::mainTable("audio_player", locale), locale, key);
}

const LocaleTable &AudioPlayerChromeStrings::table()
{
    return data::mainTable("audio_player_chrome");
}
QString AudioPlayerChromeStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString AudioPlayerChromeStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(data::mainTable("audio_player_chrome", locale), locale, key);
}

const LocaleTable &AudioPlayerLayoutStrings::table()
{
    return data::mainTable("audio_player_layout");
}
QString AudioPlayerLayoutStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString AudioPlayerLayoutStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(data::mainTable("audio_player_layout", locale), locale, key);
}

const LocaleTable &MediaPlayerStrings::table()
{
    return data::mainTable("media_player");
}
QString MediaPlayerStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString MediaPlayerStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(data::mainTable("media_player", locale), locale, key); }

QString MediaPlayerStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    // For zh_Hant_TW the tags are zh_Hant_TW, zh and en in that order; a map that lacks the key
    // passes the search on to the next, and the key itself comes last.
    return findFirst(table, {locale.textForm(), locale.language(), kEn}, key).value_or(key);
}

const LocaleTable &GalleryStrings::table()
{
    return data::mainTable("gallery");
}
QString GalleryStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString GalleryStrings::getForLocale(const AppLocale &locale, const QString &key) { return lookup(data::mainTable("gallery", locale), locale, key); }

QString GalleryStrings::lookup(const LocaleTable &table, const AppLocale &locale, const QString &key)
{
    // The key is returned even where an English text exists, so a new key needs a text in each
    // supported language.
    return findFirst(table, {locale.regionalTag(), locale.language()}, key).value_or(key);
}

const LocaleTable &LockedFolderStrings::table()
{
    return data::mainTable("locked_folder");
}
QString LockedFolderStrings::get(const QString &key) { return getForLocale(currentLocale(), key); }
QString LockedFolderStrings::getForLocale(const AppLocale &locale, const QString &key)
{
    return commonLookup(data::mainTable("locked_folder", locale), locale, key);
}

} // namespace corvane::i18n
