#pragma once

#include "platform/videoplayer.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>

namespace corvane::video {

// The viewer's players: one per visited video page, made once and kept until Retry replaces a
// failed one or the viewer closes, with which pages have opened and which have failed.
class ViewerPlayers : public QObject {
public:
    using Map = std::map<int, std::unique_ptr<platform::VideoPlayer>>;
    // A page's player: none yet, opening, ready to play, failed (until Retry).
    static inline const QString kNone = QStringLiteral("none");
    static inline const QString kOpening = QStringLiteral("opening");
    static inline const QString kReady = QStringLiteral("ready");
    static inline const QString kFailed = QStringLiteral("failed");
    using StatusChanged = std::function<void(int index, const QString &status)>;

    ViewerPlayers();
    ~ViewerPlayers() override;

    // Opens a player for the page's file (none when the page has one already), told to status as
    // it opens and once it is ready or failed; the player once ready, null when it failed, the
    // viewer closed or Retry replaced it meanwhile.
    QCoro::Task<platform::VideoPlayer *> open(int index, QString path, platform::VideoPlayerFactory make, StatusChanged status);

    platform::VideoPlayer *at(int index) const;
    bool has(int index) const { return m_players.count(index) > 0; }
    // The page's player from now on.
    platform::VideoPlayer *adopt(int index, std::unique_ptr<platform::VideoPlayer> player);
    const Map &all() const { return m_players; }
    bool isReady(int index) const { return m_ready.contains(index); }
    bool isFailed(int index) const { return m_failed.contains(index); }
    void markReady(int index);
    void markFailed(int index);
    // Retry of a failed page: its player and marks go; false when the page had not failed.
    bool forgetFailed(int index);
    // The viewer closes: every player goes, told nothing more of receiver's.
    void clear(QObject *receiver);

private:
    Map m_players;
    QSet<int> m_ready;
    QSet<int> m_failed;
};

} // namespace corvane::video
