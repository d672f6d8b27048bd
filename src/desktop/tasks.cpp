/*
 * Starts a coroutine without a waiter and logs a std::exception it throws under the caller's
 * label.
 */
#include "desktop/tasks.h"

#include "desktop/logging.h"

#include <exception>

namespace corvane::desktop {

void detach(QCoro::Task<> task, const char *what)
{
    // Passed as parameters, not captures: the coroutine frame keeps parameters after the lambda
    // object is gone.
    [](QCoro::Task<> task, const char *what) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::exception &e) {
            qCWarning(lcDesktop).noquote() << what << "failed:" << e.what();
        }
    }(std::move(task), what);
}

} // namespace corvane::desktop
