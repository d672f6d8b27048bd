#pragma once

#include "audio/audiolyricsservice.h"
#include "platform/clock.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace corvane::library {

// One lyrics lookup for the player's lyrics sheet and its inline lyrics panel: asks the lyrics
// service when it starts, again when the engine's duration arrives or moves by more than 5 s, and
// (the panel, which follows the player) when the title or artist change; Retry forces a fresh
// lookup. Each new lookup replaces the one before; only the latest one's answer is shown.
class LyricsLookupState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString artist READ artist WRITE setArtist NOTIFY inputsChanged)
    // The duration known when the view opens; 0 or less: not known.
    Q_PROPERTY(qint64 durationMs READ durationMs WRITE setDurationMs NOTIFY inputsChanged)
    // The panel looks up again when the track changes; the sheet keeps what it was opened with.
    Q_PROPERTY(bool followsTrack READ followsTrack WRITE setFollowsTrack NOTIFY inputsChanged)
    Q_PROPERTY(int view READ view NOTIFY resultChanged)
    Q_PROPERTY(QString resultTitle READ resultTitle NOTIFY resultChanged)
    Q_PROPERTY(QString resultArtist READ resultArtist NOTIFY resultChanged)
    Q_PROPERTY(QString album READ album NOTIFY resultChanged)
    Q_PROPERTY(QString plainLyrics READ plainLyrics NOTIFY resultChanged)
    // Each line: "timeMs" and "text".
    Q_PROPERTY(QVariantList lines READ lines NOTIFY resultChanged)
    Q_PROPERTY(QString providerLabel READ providerLabel NOTIFY providerLabelChanged)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY inputsChanged)
public:
    // What the result area shows, in the order the checks run.
    enum View { Loading,
                Failed,
                Instrumental,
                Synced,
                Plain,
                NotFound };
    Q_ENUM(View)
    // gone is cancelled when this state no longer waits for the answer (a newer lookup, or the state's end).
    using Lookup = std::function<QCoro::Task<audio::AudioLyricsResult>(QString artist, QString title,
                                                                       std::optional<qint64> durationMs, bool force,
                                                                       platform::CancelToken gone)>;
    // Jitter of the engine's duration within this many milliseconds starts no lookup.
    static constexpr qint64 kDurationSlackMs = 5000;

    // Made by QML: the lookup is the lyrics of the engine's LibraryViews (classBegin).
    explicit LyricsLookupState(QObject *parent = nullptr);
    explicit LyricsLookupState(Lookup lookup, QObject *parent = nullptr);
    ~LyricsLookupState() override;

    void classBegin() override;
    void componentComplete() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString artist() const { return m_artist; }
    void setArtist(const QString &artist);
    qint64 durationMs() const { return m_inputDurationMs; }
    void setDurationMs(qint64 ms);
    bool followsTrack() const { return m_followsTrack; }
    void setFollowsTrack(bool follows);
    // Who answers lookups in place of the one the state was made with; set before start.
    void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }

    int view() const { return int(m_view); }
    QString resultTitle() const;
    QString resultArtist() const;
    QString album() const { return m_result ? m_result->album : QString(); }
    QString plainLyrics() const { return m_result ? m_result->plainLyrics : QString(); }
    QVariantList lines() const;
    QString providerLabel() const;
    QString headerLine() const;
    std::optional<qint64> lookupDurationMs() const { return m_lookupDurationMs; }

    // The retry buttons and the header's refresh: a forced lookup.
    Q_INVOKABLE void retry();
    // The panel's identity of a track: the title, U+0000 and the artist.
    static QString fetchKey(const QString &title, const QString &artist);
    // "Lyrics from LRCLIB", in the user's language, for a result that has lyrics and is not instrumental, else "".
    static QString lyricsProviderLabel(const audio::AudioLyricsResult &result);
    // The engine's duration event.
    void handleDuration(qint64 durationMs);

signals:
    void inputsChanged();
    void resultChanged();
    void providerLabelChanged();

private:
    void fetch(bool force);
    void handleInputs();
    // The title asked about is the playing file's name: no tag gave one, its tags are not read
    // yet, or the screen shows the name in place of the item's title.
    static bool titleIsFileName(const QString &title);
    // The playing item changed: a lookup held back for a title from the file's name goes out once
    // its tags give one.
    void handleItem();

    QString m_title;
    QString m_artist;
    qint64 m_inputDurationMs = 0;
    bool m_followsTrack = false;
    bool m_started = false;
    QString m_key;
    std::optional<qint64> m_lookupDurationMs;
    int m_generation = 0;
    View m_view = Loading;
    std::optional<audio::AudioLyricsResult> m_result;
    Lookup m_lookup;
    platform::CancelToken m_waiting;
    QMetaObject::Connection m_durationConnection;
    QMetaObject::Connection m_itemConnection;
    bool m_heldForTags = false;
};

// The synced lyrics list's following rules: which line is active for a position (a line turns
// active 300 ms before its time), when the list scrolls to it, and the pause of 2.5 s after the
// listener scrolls by hand. The view asks for a scroll with scrollRequested and does it itself,
// after the frame, only when the line's row is laid out.
class SyncedLyricsViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList lines READ lines WRITE setLines NOTIFY linesChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs WRITE setPositionMs NOTIFY positionMsChanged)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY activeIndexChanged)
    Q_PROPERTY(bool userScrolling READ userScrolling NOTIFY userScrollingChanged)
    // The view's own scroll animation runs; its scroll notifications are not the listener's.
    Q_PROPERTY(bool autoScrolling READ autoScrolling WRITE setAutoScrolling NOTIFY autoScrollingChanged)
public:
    static constexpr qint64 kLeadMs = 300;
    static constexpr qint64 kResumeMs = 2500;

    explicit SyncedLyricsViewState(QObject *parent = nullptr);
    ~SyncedLyricsViewState() override;

    QVariantList lines() const { return m_lineValues; }
    void setLines(const QVariantList &lines);
    qint64 positionMs() const { return m_positionMs; }
    void setPositionMs(qint64 ms);
    int activeIndex() const { return m_activeIndex; }
    bool userScrolling() const { return m_userScrolling; }
    bool autoScrolling() const { return m_autoScrolling; }
    void setAutoScrolling(bool on);
    int lastScrolledIndex() const { return m_lastScrolled; }

    // -1 before the first line; else the last line whose time is at most position + 300 ms.
    static int activeIndexFor(const QList<qint64> &times, qint64 positionMs);
    // The list's scroll target for a row whose top lies rowTop below the visible area's top.
    Q_INVOKABLE static double scrollTarget(double rowTop, double contentY, double viewHeight);
    // Every scroll-start and scroll-update notification of the list.
    Q_INVOKABLE void onUserScroll();
    // A tapped line: following resumes at once and playback seeks to the line.
    Q_INVOKABLE void tapLine(int index);

signals:
    void linesChanged();
    void positionMsChanged();
    void activeIndexChanged();
    void userScrollingChanged();
    void autoScrollingChanged();
    void scrollRequested(int index);
    void seekRequested(qint64 positionMs);

private:
    void update();
    void maybeScrollTo(int index);
    void setUserScrolling(bool on);

    QVariantList m_lineValues;
    QList<qint64> m_times;
    qint64 m_positionMs = 0;
    int m_activeIndex = -1;
    int m_lastScrolled = -1;
    bool m_userScrolling = false;
    bool m_autoScrolling = false;
    platform::TimerHandle m_resume;
};

} // namespace corvane::library
