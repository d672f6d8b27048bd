#pragma once
#include "i18n/applocale.h"
#include "i18n/catalogdata.h"

#include <optional>

// The catalogs of the downloads: quick downloader and its server notices, background download
// notices, the media-detection switch, the downloads page and its search, file actions, video-site
// messages, the floating quick downloader, the quality picker and the sign-in prompt.
namespace corvane::i18n {

// One tag (pt_BR, zh_TW or the language), then English: never the bare language after a regional tag.
class QuickDownloadStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const LocaleTable &table, const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

// Key-first table: a key it lacks comes back without any locale being read.
class QServerStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static QString lookup(const KeyTable &table, const AppLocale &locale, const QString &key);
    static const KeyTable &table();
};

// Background download notices: the caller passes its own locale code, matched exactly; fills {pct}.
class NotificationStrings {
public:
    static QString get(const QString &localeCode, const QString &key, const std::optional<QString> &pct = std::nullopt);
    static QString lookup(const LocaleTable &table, const QString &localeCode, const QString &key,
                          const std::optional<QString> &pct = std::nullopt);
    static const LocaleTable &table();
};

class MediaDetectionToggleStrings {
public:
    static QString get(const QString &key);
    static QString getForLocale(const AppLocale &locale, const QString &key);
    static const LocaleTable &table();
};

} // namespace corvane::i18n
