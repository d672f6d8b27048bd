/*
 * Relays navigation calls as signals from one process-wide object and keeps no queue, so a request
 * made before a receiver connects is lost.
 */
#include "shell/appnavigator.h"

#include <QJSEngine>

namespace corvane::shell {

AppNavigator &AppNavigator::instance()
{
    static AppNavigator navigator;
    return navigator;
}

AppNavigator *AppNavigator::create(QQmlEngine *, QJSEngine *)
{
    // The instance is a function-local static, which the QML engine must not delete.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void AppNavigator::push(const QVariant &page, const QVariantMap &properties) { emit pushRequested(page, properties); }

void AppNavigator::pop() { emit popRequested(); }

void AppNavigator::replace(const QVariant &page, const QVariantMap &properties) { emit replaceRequested(page, properties); }

} // namespace corvane::shell
