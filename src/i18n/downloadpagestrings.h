#pragma once
#include "i18n/applocale.h"
#include "i18n/catalogdata.h"

#include <optional>

// The downloads page and its search, file actions, video-site messages, the floating quick
// downloader, the quality picker and the sign-in-to-download prompt.
namespace corvane::i18n {

// pt_BR for pt with BR; zh_TW for zh with TW or with the Traditional script; else the language.
QString traditionalAwareTag(const AppLocale &locale);

// The downloads screen. No English step: a language the table lacks (Spanish among them) shows keys.
class DownloadStrings {
public:
    static QString get(const QString &key, const Params &params = {});
    static QString getForLocale(const AppLocale &locale, const QString &key, const Params &params = {});
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key, const Params &params = {});
    static const LocaleTable &table();
};

// Video-site download messages; getWithCode is the English-only form for code without a locale.
class YoutubeStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString getWithCode(const QString &key);
    static const LocaleTable &table();
};

// Rename and download-confirmation texts of the downloads screen. No English step.
class Download1Strings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

class FloatingStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// The downloads search. No English step; fills {query} from the caller's values.
class DownloadsSearchStrings {
public:
    static QString get(const QString &key, const Params &params = {});
    static QString getForLocale(const AppLocale &locale, const QString &key, const Params &params = {});
    static const LocaleTable &table();
};

// The quality picker's heading: one tag (pt_BR, zh_TW or the language), then English.
class QualityStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// Sign-in-to-download texts and the display names of the platforms whose sessions are kept. No
// locale means English.
class AuthCookieStrings {
public:
    static QString get(const QString &key, const Params &vars = {});
    static QString getForLocale(const std::optional<AppLocale> &locale, const QString &key, const Params &vars = {});
    static QString lookup(const LocaleTable &table, const std::optional<AppLocale> &locale, const QString &key,
                          const Params &vars = {});
    static QString platformDisplay(const QString &platform);
    static QString platformDisplayForLocale(const std::optional<AppLocale> &locale, const QString &platform);
    static const LocaleTable &table();
};

} // namespace corvane::i18n
