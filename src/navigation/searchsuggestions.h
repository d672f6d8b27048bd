#pragma once

#include "navigation/shortcut.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <optional>

namespace corvane::i18n {
class AppLocale;
}

namespace corvane::navigation {

// One row under the start page's search field: a search (value is the query) or a visited page
// (value is its address).
struct Suggestion {
    QString label;
    QString value;
    bool isSearch = true;
    bool operator==(const Suggestion &) const = default;
    // {label, value, isSearch, icon: "search" or "history"} for the views.
    QVariantMap toVariant() const;
};

// One chip of the most-visited strip.
struct MostVisitedSuggestion {
    QString host;  // lower case, "www." kept when the visits had it
    QString label; // the newest non-blank title, else the host without "www."
    QString url;   // the newest visit's address
    QVariantMap toVariant() const;
};

// The rules of the start page's suggestion list and most-visited strip, over the newest history
// entries ({url, title, timestamp} maps, newest first). No state: the main navigation calls them.
namespace SearchSuggestions {

constexpr int recentLimit = 10;
constexpr int typedLimit = 4;
constexpr int minQueryLength = 2;
constexpr int webTakeLimit = 3;
constexpr int mergedLimit = 6;
constexpr int requestLimitMs = 2000;
// How long the typing must rest before the typed text is asked of the suggestion service, as in
// the other typed-suggestion fields (the add-shortcut and add-site sheets): one request for a word,
// not one per keystroke.
constexpr int typingPauseMs = 300;
// The most of an answer read: a list of a few suggestions is a few KiB.
constexpr qint64 maxReplyBytes = 512 * 1024;
constexpr int voiceSubmitDelayMs = 180;
// How long the field stays quiet before a typed link is offered to the quick downloader.
constexpr int typedOfferQuietMs = 600;
constexpr int mostVisitedLimit = 3;

// Service names in platform::ServiceHosts, one per suggestion service, and the Google host whose
// home and result pages never count as visited sites.
inline constexpr QLatin1StringView googleSuggest{"suggest.google"};
inline constexpr QLatin1StringView bingSuggest{"suggest.bing"};
inline constexpr QLatin1StringView duckDuckGoSuggest{"suggest.duckduckgo"};
inline constexpr QLatin1StringView braveSuggest{"suggest.brave"};
inline constexpr QLatin1StringView ecosiaSuggest{"suggest.ecosia"};
inline constexpr QLatin1StringView yahooSuggest{"suggest.yahoo"};
inline constexpr QLatin1StringView startpageSuggest{"suggest.startpage"};
inline constexpr QLatin1StringView baiduSuggest{"suggest.baidu"};
inline constexpr QLatin1StringView googleSearchHost{"google.com"};
// The Yahoo service's application id is a setting (eight characters: five, "_", two).
inline constexpr QLatin1StringView yahooAppIdKey{"search_suggest_yahoo_app_id"};
inline constexpr QLatin1StringView yahooAppIdDefault{"crvn1_ff"};

// Up to 10 visited pages, each address once (compared trimmed and in lower case).
QList<Suggestion> recentRows(const QVariantList &history);
// For a typed address first the row that opens it ("Open: <text>"), then the search row for the
// trimmed text, then visited pages whose address or title contains it, up to 4 rows.
QList<Suggestion> typedRows(const QString &text, const QVariantList &history, const QString &searchPrefix,
                            const QString &openPrefix);
// The suggestions of a reply body: ["q", ["a", "b"]] or {"suggestions": [{"value"|"term": ...} | text]};
// none for any other shape (and for a list holding something that is not a text).
std::optional<QStringList> parseReply(const QByteArray &body);
// The current rows followed by up to 3 new ones (the query itself and labels already shown left
// out), 6 at most.
QList<Suggestion> merge(const QList<Suggestion> &current, const QStringList &items, const QString &query);
// The suggestion service's request for an engine id (any id it does not know asks Google).
QUrl suggestUrl(const QString &engineId, const QString &query, const QString &lang);
// The locale as "en-us" (or "de"); appLanguageCode, then "en", when that is shorter than 2 characters.
QString languageCode(const i18n::AppLocale &locale, const QString &appLanguageCode);
// Where a submitted text goes: an address as typed, the address a typed host stands for, else a search.
QString submitTarget(const QString &query, const std::function<QString(const QString &)> &searchUrl);
// The address a typed text stands for (as typed with its scheme, or the one a typed host gives);
// empty for a search.
QString typedAddressOf(const QString &query);
// The 3 most visited hosts, most visits first (ties in the order first met); Google's home and result
// pages left out, and with excludeShortcutHosts the hosts of the shortcuts too.
QList<MostVisitedSuggestion> topVisited(const QVariantList &history, const QList<Shortcut> &shortcuts,
                                        bool excludeShortcutHosts);
// The tab button's badge: "" for none, the number up to 9, then "9+".
QString badgeText(int count);
// The services' default hosts, registered once (a test's own base URL wins).
void registerServiceHosts();

} // namespace SearchSuggestions

} // namespace corvane::navigation
