#pragma once
#include "i18n/applocale.h"
#include "i18n/catalogdata.h"

namespace corvane::i18n {

// The settings and assistant catalog: the texts of the settings pages, the safety centre, the storage
// manager, reader mode and the whole Ossel assistant. Asked by the settings, navigation, downloads,
// accounts and assistant screens. An accessibility overlay answers before the locale tables, and a
// key-alias table is tried before the key itself comes back.
class SettingsStrings {
public:
    struct Tables {
        LocaleTable main;
        LocaleTable overlay;
        FlatTable aliases;
    };

    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const Tables &tables, const AppLocale &locale, const QString &key);
    static const Tables &tables();
};

} // namespace corvane::i18n
