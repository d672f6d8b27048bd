#pragma once

#include "filtering/adfilterservice.h"
#include "uikit/qmltables.h"

#include <QQmlEngine>

namespace corvane::filtering {

// What the views an engine makes read of the ad filter: the program's one (which outlives the
// engine), attached to the engine (attachAdFilters).
struct AdFilterViews {
    AdFilterService &filters;
};

// The states this engine makes (the ad-block settings page) read and change the filter in views.filters.
inline void attachAdFilters(QQmlEngine &engine, AdFilterViews views) { uikit::attachTable(engine, views); }

// The ad filter of the engine that made state (from its classBegin).
inline AdFilterService &adFiltersOf(const QObject &state) { return uikit::tableOf<AdFilterViews>(state).filters; }

} // namespace corvane::filtering
