#pragma once

#include <QCoro/QCoroTask>

// Runs a task that its caller does not wait for (an engine call from a control, a load the
// screen starts); a failure only reaches the console, with what it was doing.
namespace corvane::library {

void detach(QCoro::Task<void> task, const char *what);

} // namespace corvane::library
