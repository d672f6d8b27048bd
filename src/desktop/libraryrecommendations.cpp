/*
 * Adapts the recommendations service to the audio library's feed interface. Every public call goes
 * through start() before it reaches the service, so the first one starts the feed. Songs are
 * converted on each call and not kept here.
 */
#include "desktop/libraryrecommendations.h"

#include "desktop/recommendationsservice.h"
#include "desktop/tasks.h"

namespace corvane::desktop {

LibraryRecommendations::LibraryRecommendations(RecommendationsService &service, QObject *parent)
    : library::RecommendationFeed(parent)
    , m_service(service)
{
    connect(&m_service, &RecommendationsService::feedChanged, this, &LibraryRecommendations::feedChanged);
}

void LibraryRecommendations::start() const
{
    // The flag is set before bootstrap() runs, so a listener that calls songs() during it does not
    // start the feed again. It is mutable because songs() is const.
    if (m_started)
        return;
    m_started = true;
    detach(m_service.bootstrap(), "the recommendations' start");
}

QList<library::RecommendedSong> LibraryRecommendations::songs() const
{
    start();
    QList<library::RecommendedSong> songs;
    // The start is not awaited, so the first call may find no items; feedChanged announces later
    // ones.
    for (const RecommendationItem &item : m_service.feed())
        songs.append({.title = item.title, .artist = item.artist, .artworkUrl = item.artworkUrl, .searchSeed = item.searchSeed()});
    return songs;
}

QCoro::Task<> LibraryRecommendations::refreshFromHistory(QStringList queries, bool force)
{
    start();
    auto refreshing = m_service.refreshFromHistory(std::move(queries), force);
    co_await refreshing;
}

void LibraryRecommendations::requestRefresh()
{
    start();
    m_service.requestRefresh();
}

void LibraryRecommendations::requestRefreshFromHistory(const QStringList &queries, bool force)
{
    start();
    m_service.requestRefreshFromHistory(queries, force);
}

} // namespace corvane::desktop
