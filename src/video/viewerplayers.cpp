/*
 * Creates and owns the video players by page index and records which pages are ready or failed.
 * Opening puts the new player in the map first and then awaits its initialization, so the map
 * entry is what holds off a second open of the same page. After the wait the entry is compared
 * again, since the player may have been removed or replaced in the meantime.
 */
#include "video/viewerplayers.h"

#include "video/logging.h"

#include <QFileInfo>
#include <QPointer>

namespace corvane::video {

ViewerPlayers::ViewerPlayers() = default;

ViewerPlayers::~ViewerPlayers() = default;

QCoro::Task<platform::VideoPlayer *> ViewerPlayers::open(int index, QString path, platform::VideoPlayerFactory make,
                                                         StatusChanged status)
{
    // One player per page: a page whose player is opening (or failed, until Retry) gets no second.
    if (has(index))
        co_return nullptr;
    // A missing file is marked failed with no player kept, so at(index) stays null for it.
    if (!QFileInfo(path).isFile()) {
        markFailed(index);
        status(index, kFailed);
        co_return nullptr;
    }
    std::unique_ptr<platform::VideoPlayer> made = make(platform::MediaSource::file(path));
    if (!made) {
        qCWarning(lcVideo) << "no video player for" << path;
        markFailed(index);
        status(index, kFailed);
        co_return nullptr;
    }
    // The player has to be in the map before the wait below: has(index) then turns away a second
    // open, and at(index) can tell a replacement afterwards.
    platform::VideoPlayer *player = adopt(index, std::move(made));
    status(index, kOpening);

    QPointer<ViewerPlayers> self(this);
    QPointer<platform::VideoPlayer> guard(player);
    const platform::Status opened = co_await player->initialize();
    // The screen closed (its players with it), or Retry replaced this player meanwhile.
    if (!self || !guard || at(index) != player)
        co_return nullptr;
    // The failed player stays in the map, which keeps open() from making another until
    // forgetFailed removes it.
    if (!opened.ok()) {
        markFailed(index);
        status(index, kFailed);
        co_return nullptr;
    }
    markReady(index);
    status(index, kReady);
    co_return player;
}

platform::VideoPlayer *ViewerPlayers::at(int index) const
{
    const auto it = m_players.find(index);
    return it == m_players.end() ? nullptr : it->second.get();
}

platform::VideoPlayer *ViewerPlayers::adopt(int index, std::unique_ptr<platform::VideoPlayer> player)
{
    // Taken before the move, which leaves the unique_ptr null. The map owns the player, and
    // assigning over an earlier entry destroys that one.
    platform::VideoPlayer *kept = player.get();
    m_players[index] = std::move(player);
    return kept;
}

void ViewerPlayers::markReady(int index)
{
    m_ready.insert(index);
    m_failed.remove(index);
}

void ViewerPlayers::markFailed(int index)
{
    m_failed.insert(index);
    m_ready.remove(index);
}

bool ViewerPlayers::forgetFailed(int index)
{
    if (!m_failed.contains(index))
        return false;
    // Destroys the player too, so pointers from at() or all() for this page are invalid
    // afterwards.
    m_players.erase(index);
    m_ready.remove(index);
    m_failed.remove(index);
    return true;
}

void ViewerPlayers::clear(QObject *receiver)
{
    // Disconnected before they are destroyed, so nothing emitted during destruction reaches
    // receiver. Each entry is dereferenced, so adopt() must not be given a null player.
    for (auto &[index, player] : m_players)
        player->disconnect(receiver);
    m_players.clear();
}

} // namespace corvane::video
