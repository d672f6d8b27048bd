#pragma once

#include <QCoro/QCoroTask>

namespace corvane::desktop {

// Runs a task that nobody waits for; a failure only reaches the console.
void detach(QCoro::Task<> task, const char *what);

} // namespace corvane::desktop
