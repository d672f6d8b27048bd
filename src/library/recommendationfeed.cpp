/*
 * Gives the abstract feed its destructor, which does nothing beyond the default.
 */
#include "library/recommendationfeed.h"

namespace corvane::library {

RecommendationFeed::~RecommendationFeed() = default;

} // namespace corvane::library
