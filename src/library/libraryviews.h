#pragma once

#include "platform/required.h"
#include "uikit/qmltables.h"

#include <QByteArray>
#include <QQmlEngine>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::library {

// What the library's views that QML makes reach of other subsystems, attached to the engine that
// makes them (attachViews); a state made in C++ is given it.
struct LibraryViews {
    // A site's icon, from the browser's icon service; none for a site without one (or with
    // pictures off).
    platform::Required<QCoro::Task<std::optional<QByteArray>>(QString url)> siteIcon;
};

// The library views this engine makes reach their neighbours through views.
inline void attachViews(QQmlEngine &engine, LibraryViews views) { uikit::attachTable(engine, std::move(views)); }

} // namespace corvane::library
