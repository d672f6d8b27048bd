#include "navigation/navigatorrequests.h"

#include <QJSEngine>

namespace corvane::navigation {

NavigatorRequests &NavigatorRequests::instance()
{
    static NavigatorRequests requests;
    return requests;
}

NavigatorRequests *NavigatorRequests::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void NavigatorRequests::setReady(bool ready)
{
    if (ready == m_ready)
        return;
    m_ready = ready;
    emit readyChanged();
}

} // namespace corvane::navigation
