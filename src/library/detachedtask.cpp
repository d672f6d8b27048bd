/*
 * Awaits the task in a wrapper coroutine whose handle is dropped, so a std::exception ends in the
 * debug log.
 */
#include "library/detachedtask.h"

#include "library/logging.h"

#include <exception>

namespace corvane::library {

void detach(QCoro::Task<void> task, const char *what)
{
    // Parameters, not captures: the coroutine frame keeps them after the lambda is gone.
    [](QCoro::Task<void> task, const char *what) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::exception &e) {
            qCDebug(lcLibrary).noquote() << what << "failed:" << e.what();
        }
    }(std::move(task), what);
}

} // namespace corvane::library
