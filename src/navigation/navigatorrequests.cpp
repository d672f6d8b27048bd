/*
 * Hands QML the request object attached to its own engine, kept under C++ ownership so the engine
 * does not delete it, and signals readiness only when it changes.
 */
#include "navigation/navigatorrequests.h"

#include <QJSEngine>

namespace corvane::navigation {

NavigatorRequests *NavigatorRequests::create(QQmlEngine *engine, QJSEngine *)
{
    NavigatorRequests *requests = &uikit::engineTable<NavigatorViews>(*engine, "NavigatorRequests").requests;
    QJSEngine::setObjectOwnership(requests, QJSEngine::CppOwnership);
    return requests;
}

void NavigatorRequests::setReady(bool ready)
{
    if (ready == m_ready)
        return;
    m_ready = ready;
    emit readyChanged();
}

} // namespace corvane::navigation
