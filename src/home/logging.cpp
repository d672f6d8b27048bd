/*
 * Defines the home log category and runs tasks nobody awaits, logging their standard exceptions.
 */
#include "home/logging.h"

Q_LOGGING_CATEGORY(lcHome, "corvane.home", QtInfoMsg)

#include "home/tasks.h"

#include <exception>

namespace corvane::home {

void detach(QCoro::Task<> task, const char *what)
{
    // Task and text are parameters, not captures: the coroutine frame keeps parameters, while the
    // lambda itself is gone after this statement.
    [](QCoro::Task<> task, const char *what) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::exception &e) {
            qCWarning(lcHome).noquote() << what << "failed:" << e.what();
        }
    }(std::move(task), what);
}

} // namespace corvane::home
