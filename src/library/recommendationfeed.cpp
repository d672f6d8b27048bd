#include "library/recommendationfeed.h"

#include <QPointer>

namespace corvane::library {

namespace {

// What the library shows while no service is installed (tests of the screens alone).
class EmptyFeed final : public RecommendationFeed {
public:
    QList<RecommendedSong> songs() const override { return {}; }
    QCoro::Task<> refreshFromHistory(QStringList, bool) override { co_return; }
    void requestRefresh() override {}
    void requestRefreshFromHistory(const QStringList &, bool) override {}
};

QPointer<RecommendationFeed> &installed()
{
    static QPointer<RecommendationFeed> feed;
    return feed;
}

} // namespace

RecommendationFeed::~RecommendationFeed() = default;

RecommendationFeed &RecommendationFeed::instance()
{
    if (RecommendationFeed *feed = installed())
        return *feed;
    static EmptyFeed empty;
    return empty;
}

void RecommendationFeed::install(RecommendationFeed *feed) { installed() = feed; }

} // namespace corvane::library
