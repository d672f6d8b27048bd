/*
 * Returns one function-local static from both accessors, marked as C++-owned so that no QML engine
 * deletes it.
 */
#include "shell/appupdateservice.h"

#include <QJSEngine>

namespace corvane::shell {

AppUpdateService &AppUpdateService::instance()
{
    static AppUpdateService service;
    return service;
}

AppUpdateService *AppUpdateService::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

} // namespace corvane::shell
