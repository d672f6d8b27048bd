#pragma once
#include "i18n/applocale.h"
#include "i18n/catalogdata.h"

#include <optional>

// The catalogs of the main navigation, home page, tab switcher, onboarding, saved links, home
// backgrounds, Links & URLs settings, update banner and rating dialog.
namespace corvane::i18n {

// Main navigation shell and the site store.
class MainNavStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    // "shortcut_" + id from the locale's own or its language's map; no English step, else the fallback.
    static QString shortcutLabel(const QString &id, const QString &fallback);
    static QString shortcutLabelForLocale(const AppLocale &locale, const QString &id, const QString &fallback);
    static QString shortcutLabelLookup(const LocaleTable &table, const AppLocale &locale, const QString &id,
                                       const QString &fallback);
    static const LocaleTable &table();
};

class HomeStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// Tab switcher: a built table and a constant multi-select table, both tried at each step; fills
// placeholders from the caller's values.
class TabsNavStrings {
public:
    struct Tables {
        LocaleTable localized;
        LocaleTable selection;
    };

    static QString get(const QString &key, const Params &args = {});
    // pt_BR and zh_TW are the only regional keys; every other locale is its language.
    static QString localeKey(const AppLocale &locale);
    static QString forLocale(const QString &localeKey, const QString &key, const Params &args = {});
    static QString lookup(const Tables &tables, const QString &localeKey, const QString &key, const Params &args = {});
    static const Tables &tables();
};

class OnboardingStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

class LinkStorageStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// Home background texts: five tables in a fixed order behind a Taiwan-wording table, keyed by the
// lower-cased text form of the locale (zh_tw, pt_br, zh_hant_tw).
class ThemesStrings {
public:
    struct Tables {
        LocaleTable collection;
        LocaleTable photo;
        LocaleTable localized;
        LocaleTable curated;
        LocaleTable wallpaper;
        FlatTable zhTw;
    };

    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString localeKey(const AppLocale &locale);
    static QString lookup(const Tables &tables, const AppLocale &locale, const QString &key);
    static const Tables &tables();
};

class LinksUrlsStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString localeKey(const AppLocale &locale);
    static const LocaleTable &table();
};

// Update banner: fills its placeholders; no locale means English.
class AppUpdateStrings {
public:
    static QString get(const QString &key, const Params &params = {});
    static QString getForLocale(const std::optional<AppLocale> &locale, const QString &key, const Params &params = {});
    static const LocaleTable &table();
};

// Rating prompt; `%app_name%` is the dialog's to fill.
class RatingDialogStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

} // namespace corvane::i18n
