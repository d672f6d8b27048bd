#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>

namespace corvane::platform {

// An error that carries the stack where it was raised, so the zone can print it.
class ShellError : public std::runtime_error {
public:
    explicit ShellError(const QString &message);
    const QString &stack() const { return m_stack; }

private:
    QString m_stack;
};

// The guarded zone: every error that nothing else catches ends here and becomes one
// "Zone error: <error>\n<stack>" line of the "corvane.shell.zone" category, critical, on the debug
// console (a test reads the category's lines). It never rethrows or stops the process.
class Zone {
public:
    // Reports the exception; the stack is the one captured at the throw for ShellError, else the
    // stack where it was caught.
    static void report(std::exception_ptr error);
    // Runs a task that nobody awaits; whatever escapes it is reported.
    static void spawn(QCoro::Task<> task);
    // Runs a callable inside the zone.
    static void run(const std::function<void()> &body);

    static QString currentStack();
};

} // namespace corvane::platform
