#pragma once
#include "i18n/applocale.h"
#include "i18n/catalogdata.h"

// The catalogs of accounts, help, payment cards, search engines, tool servers, site settings,
// backup and the settings search.
namespace corvane::i18n {

// The help centre and its offline chat. No English step.
class FAQStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

class PaymentMethodsStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// Custom search engines: the locale's whole tag (script included) or straight to English, never
// the language alone; pt_BR therefore reads English.
class SearchEngineStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// Account page, anonymous set-up and account switcher; fills placeholders from the caller's values.
class AccountStrings {
public:
    static QString get(const QString &key, const Params &args = {});
    static QString getForLocale(const AppLocale &locale, const QString &key, const Params &args = {});
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key, const Params &args = {});
    static const LocaleTable &table();
};

// The delete-all-data tile and dialog, with a locale set of its own (nb, uk, ro ... but no no, ur, bn).
class IosAccountStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// Tool-server settings and the assistant's replies about tools; fills placeholders.
class McpStrings {
public:
    static QString get(const QString &key, const Params &params = {});
    static QString getForLocale(const AppLocale &locale, const QString &key, const Params &params = {});
    static const LocaleTable &table();
};

class SiteSettingsStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// Backup, import, export and saved passwords; fills placeholders.
class DataTransferStrings {
public:
    static QString get(const QString &key, const Params &params = {});
    static QString getForLocale(const AppLocale &locale, const QString &key, const Params &params = {});
    static const LocaleTable &table();
};

// The settings search box: one "|"-joined row of three texts per locale, chosen before the text.
class SettingsSearchStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString localeKey(const JoinedTable &table, const AppLocale &locale);
    static QString lookup(const JoinedTable &table, const AppLocale &locale, const QString &key);
    static const JoinedTable &table();
};

} // namespace corvane::i18n
