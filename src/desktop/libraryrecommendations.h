#pragma once

#include "library/recommendationfeed.h"

namespace corvane::desktop {

class RecommendationsService;

// The recommendations service as the audio library's feed: the same songs in the library's form,
// the refreshes passed through, the feed's change announced. The composition root installs one
// over the service.
class LibraryRecommendations : public library::RecommendationFeed {
    Q_OBJECT
public:
    explicit LibraryRecommendations(RecommendationsService &service, QObject *parent = nullptr);

    QList<library::RecommendedSong> songs() const override;
    QCoro::Task<> refreshFromHistory(QStringList queries, bool force) override;
    void requestRefresh() override;
    void requestRefreshFromHistory(const QStringList &queries, bool force) override;

private:
    // The feed starts (its cache read, a refresh when stale) when a music screen first asks for it,
    // not at start-up: nothing goes to the chart until someone opens the library.
    void start() const;

    RecommendationsService &m_service;
    mutable bool m_started = false;
};

} // namespace corvane::desktop
