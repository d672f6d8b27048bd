#pragma once
#include "i18n/applocale.h"
#include "i18n/catalogdata.h"

// The catalogs of the audio library and player, the media player and gallery, the audio player's move
// into the locked folder, and the locked folder.
namespace corvane::i18n {

class AudioPlayerStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

class AudioPlayerChromeStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

class AudioPlayerLayoutStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// Media player, online video page, subtitle screens and gallery: the first tag is the locale's full
// text form, script included (zh_Hant_TW), so only a script-less zh_TW reaches the zh_TW table.
class MediaPlayerStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// The audio player's move into the locked folder. No English step: a language the table lacks (ur,
// bn among them) shows the keys.
class GalleryStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// The locked folder, and the PIN prompt of the app lock and the sensitive-action gate.
class LockedFolderStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

} // namespace corvane::i18n
