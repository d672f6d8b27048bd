#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane::settings {

// One searchable place of the settings: a settings page (no parent) or a single setting on the
// page named by parentId. The English texts take part in matching only; what the user sees comes
// from the catalogs (settingsSearchTitle, settingsSearchSubtitle).
struct SettingsSearchEntry {
    QString id;
    QString parentId; // empty for a page
    QString title;
    QString subtitle;
    QString keywords;

    // The page that opens for this entry: its parent's, or its own.
    QString destination() const { return parentId.isEmpty() ? id : parentId; }
};

// The settings hub's search: a fixed table of 72 entries, a tokeniser with stop words, suffix
// stemming and synonyms, and a score that takes exact, prefix and near-miss word matches. Pure and
// synchronous; the hub asks it on every edit of its search field.
class SettingsSearchService {
public:
    struct Result {
        const SettingsSearchEntry *entry = nullptr;
        int score = 0;
    };
    using ExtraText = std::function<QString(const SettingsSearchEntry &)>;

    static constexpr int kMaxResults = 8;

    static const QList<SettingsSearchEntry> &entries();
    static const SettingsSearchEntry *entryById(const QString &id);

    // Lower-cased words of letters and digits, stop words dropped unless kept, each stemmed, then
    // replaced by its synonym, each kept once.
    static QStringList tokens(const QString &text, bool keepStopWords = false);
    static QString stem(const QString &token);
    static int editDistance(const QString &a, const QString &b);
    // The best score of one query token against an entry's tokens: 30 exact, 20 prefix, 14 near miss.
    static int tokenScore(const QString &queryToken, const QStringList &entryTokens);

    // At most kMaxResults entries, best first (equal scores by English title); none for a query
    // without tokens. extra gives each entry a text of its own to match (the hub: its localised
    // title and subtitle).
    static QList<Result> search(const QString &query, const ExtraText &extra = {});
};

// The localised title of an entry, the name of a settings page, and the breadcrumb under a result.
QString settingsSearchTitle(const SettingsSearchEntry &entry);
QString settingsSearchDestinationTitle(const QString &destinationId);
QString settingsSearchSubtitle(const SettingsSearchEntry &entry);
// What the hub matches beside the English texts: the localised title and subtitle.
QString settingsSearchExtraText(const SettingsSearchEntry &entry);

} // namespace corvane::settings
