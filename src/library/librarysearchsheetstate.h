#pragma once

#include "audio/audiourlservice.h"
#include "audio/librarytrack.h"
#include "library/libraryviews.h"
#include "platform/clock.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::library {

class AudioLibraryPageState;

// The library track of a music hit: a video-site track of the hit's id, title, author, thumbnail
// and length.
audio::LibraryTrack trackFromYouTubeSearchResult(const audio::YouTubeMusicSearchResult &result);

// The library's search sheet: online, a music search on the video site with type-ahead
// suggestions and the recent queries; offline, a live filter over the page's files. The latest
// search started wins; a late answer to an older query is dropped. What to play, save or add
// goes to the library page that opened the sheet.
class LibrarySearchSheetState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AudioLibraryPageState *page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QStringList offlineFiles READ offlineFiles WRITE setOfflineFiles NOTIFY changed)
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // Rows {title, artist, thumbnail, durationMs} of the accepted hits.
    Q_PROPERTY(QVariantList results READ resultRows NOTIFY changed)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY changed)
    Q_PROPERTY(QStringList recentQueries READ recentQueries NOTIFY changed)
    Q_PROPERTY(QStringList suggestions READ typeAheadSuggestions NOTIFY changed)
    Q_PROPERTY(QStringList offlineMatches READ offlineMatches NOTIFY changed)
    // The for-you feed as the sheet last drew it: read again at each change of the sheet, which
    // does not follow the recommendations on its own.
    Q_PROPERTY(QVariantList recommendations READ recommendations NOTIFY changed)
public:
    enum Mode { Offline,
                Online };
    Q_ENUM(Mode)
    static constexpr qint64 kDebounceMs = 430;

    // Made by QML: the music and the for-you feed are its engine's (LibraryViews), read when it
    // starts.
    explicit LibrarySearchSheetState(QObject *parent = nullptr);
    LibrarySearchSheetState(OnlineMusic music, RecommendationFeed &recommendations, QObject *parent = nullptr);
    ~LibrarySearchSheetState() override;

    void classBegin() override;
    void componentComplete() override {}

    AudioLibraryPageState *page() const { return m_page; }
    void setPage(AudioLibraryPageState *page);
    QStringList offlineFiles() const { return m_offlineFiles; }
    void setOfflineFiles(const QStringList &files);
    int mode() const { return m_mode; }
    void setMode(int mode);
    QString text() const { return m_text; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error.value_or(QString()); }
    QVariantList resultRows() const;
    int resultCount() const { return int(m_results.size()); }
    QStringList recentQueries() const { return m_recentQueries; }
    QVariantList recommendations() const;
    int searchSeq() const { return m_searchSeq; }

    // Back to a new sheet's values (online, empty, no hits), the recent queries read again.
    Q_INVOKABLE void reset();
    // An edit of the field.
    Q_INVOKABLE void edit(const QString &text);
    // The keyboard's action, or the field's search button.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void runRecentQuery(const QString &query);
    Q_INVOKABLE void removeRecentQuery(const QString &query);
    Q_INVOKABLE void clearRecentQueries();
    // A hit's play: the hits as tracks to the page, from this one (the view closes itself first).
    Q_INVOKABLE void playHit(int index);
    Q_INVOKABLE void addHitToPlaylist(int index);
    Q_INVOKABLE void addHitOffline(int index);
    // An offline match: the matches to the player, from this one.
    Q_INVOKABLE void playOffline(int index);
    // A for-you item's seed, once the sheet has closed: the first hit of its search plays, with the
    // hits handed to the page; no hits or a failure search it in the sheet again.
    Q_INVOKABLE void runRecommendationPlay(const QString &seed);
    QCoro::Task<void> playRecommendation(QString seed);

    QStringList typeAheadSuggestions() const;
    QStringList offlineMatches() const;
    static QString offlineSearchText(const QString &path);
    // A hit's length as the result row shows it: m:ss, h:mm:ss from an hour, empty without one.
    static QString formatDuration(std::optional<qint64> durationMs);
    // An outside picture link when it is http or https with a host, else empty.
    static QString webAddress(const QString &link);
    QList<audio::LibraryTrack> onlineVisibleTracks() const;

    QCoro::Task<void> runOnlineSearch();
    QCoro::Task<void> loadRecentQueries();

signals:
    void pageChanged();
    void changed();

private:
    void queueOnlineSearch();
    void startOnlineSearch() { runOnlineSearch(); }
    platform::PrefsStore &prefs() const;
    RecommendationFeed &recommendationFeed() const;
    OnlineMusic music() const;

    // The music this sheet was made with; none: its engine's.
    std::optional<OnlineMusic> m_music;
    // The feed it was made with; none for one QML made (its engine's).
    RecommendationFeed *m_recommendations = nullptr;
    QPointer<AudioLibraryPageState> m_page;
    QStringList m_offlineFiles;
    int m_mode = Online;
    QString m_text;
    bool m_loading = false;
    std::optional<QString> m_error;
    QString m_lastOnlineQuery;
    int m_searchSeq = 0;
    platform::TimerHandle m_debounce;
    QList<audio::YouTubeMusicSearchResult> m_results;
    QStringList m_recentQueries;
    // Continuations check it: the sheet may be gone when a search answers.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace corvane::library
