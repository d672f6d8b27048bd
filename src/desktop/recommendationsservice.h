#pragma once

#include "platform/result.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace corvane::platform {
class HttpClient;
class PrefsStore;
} // namespace corvane::platform

namespace corvane::desktop {

// One recommended song: what the audio library shows and searches for to play it.
struct RecommendationItem {
    QString title; // never empty
    QString artist;
    std::optional<QString> artworkUrl;

    // "artist title", or the title alone.
    QString searchSeed() const;
    QJsonObject toJson() const;
    QVariantMap toVariant() const;
    // None for an object without a title; an error when artworkUrl is there but no text.
    static platform::Result<std::optional<RecommendationItem>> fromJson(const QJsonObject &object);
};

// The feed of recommended songs of the audio library: a public music chart, or once the user has
// searched for music, the chart mixed with songs found for the recent searches. Cached under
// recs_feed_v1 for six hours; one refresh at a time, shared by every caller. The first ask of a
// music screen runs bootstrap(); the audio library reads the feed (through the one the composition
// root makes and hands it) and asks for refreshes.
class RecommendationsService : public QObject {
    Q_OBJECT
    // Each item as {title, artist, artworkUrl (absent when none), searchSeed}.
    Q_PROPERTY(QVariantList feed READ feedList NOTIFY feedChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    // The service names of ServiceHosts: the chart feed, the song search and the fallback chart.
    static constexpr auto chartService = "recs_itunes_chart";
    static constexpr auto searchService = "recs_itunes_search";
    static constexpr auto deezerService = "recs_deezer";
    static constexpr auto feedKey = "recs_feed_v1";
    static constexpr auto fetchedAtKey = "recs_fetched_at_v1";
    static constexpr qint64 cacheMaxAgeMs = 6 * 60 * 60 * 1000;
    static constexpr qint64 historySpacingMs = 30 * 60 * 1000;

    // prefs null: the installed ones. The charts and searches are fetched through http.
    RecommendationsService(platform::PrefsStore *prefs, platform::HttpClient &http, QObject *parent = nullptr);

    QList<RecommendationItem> feed() const { return m_feed; }
    QVariantList feedList() const;
    bool refreshing() const { return m_inFlight; }

    // Loads the cached feed and starts a chart refresh when the cache is stale or empty; ends
    // after that decision, not after the refresh.
    QCoro::Task<> bootstrap();
    // The feed after a chart refresh.
    QCoro::Task<QList<RecommendationItem>> refresh();
    // The feed after a refresh that mixes the chart with the songs found for queries (newest first).
    QCoro::Task<QList<RecommendationItem>> refreshFromHistory(QStringList queries, bool force = false);

    // For screens that do not wait: the feed's change is announced.
    Q_INVOKABLE void requestRefresh();
    Q_INVOKABLE void requestRefreshFromHistory(const QStringList &queries, bool force = false);

    // The locale the device region comes from (the system's until set).
    void setLocaleName(const QString &name) { m_localeName = name; }
    // The second part of a locale name such as en_US or en-GB when it has two letters, else "us".
    static QString deviceRegion(const QString &localeName);
    // Up to four trimmed, non-empty queries, each once regardless of case, in order.
    static QStringList historyQueries(const QStringList &queries);
    // Position by position across the lists, first occurrence of a title and artist only, at most 20.
    static QList<RecommendationItem> mergeInPasses(const QList<QList<RecommendationItem>> &lists);
    // The order changes once a minute at most.
    static quint32 shuffleSeed(const QDateTime &localTime);
    // A chart artwork link asked for at 400x400.
    static QString largeArtwork(const QString &url);

signals:
    void feedChanged();
    void refreshingChanged();
    // The running refresh has ended (its waiters resume).
    void refreshEnded();

private:
    using ItemsResult = platform::Result<QList<RecommendationItem>, QString>;

    QCoro::Task<> waitForRefresh();
    void beginRefresh();
    void endRefresh();
    void setFeed(QList<RecommendationItem> items);
    void persistCache();
    QCoro::Task<ItemsResult> fetchItunesTop(int count);
    QCoro::Task<ItemsResult> fetchItunesChart(QString region, int count);
    QCoro::Task<QList<RecommendationItem>> fetchDeezerTop();
    QCoro::Task<QList<RecommendationItem>> fetchItunesQuery(QString query);
    platform::PrefsStore &prefs() const;
    platform::HttpClient &http() const;
    qint64 nowMs() const;

    platform::PrefsStore *m_prefs;
    platform::HttpClient &m_http;
    QList<RecommendationItem> m_feed;
    bool m_inFlight = false;
    qint64 m_lastHistoryRefreshMs = 0;
    QString m_localeName;
};

} // namespace corvane::desktop
