/*
 * Catches exceptions that escape a callable or an unawaited task and logs each as one critical
 * entry with a stack. run() and spawn() both end in report(), which rethrows the exception to
 * learn its type.
 */
#include "platform/zone.h"

#include "platform/logging.h"

#include <QStringList>

#include <execinfo.h>

namespace corvane::platform {

namespace {

// Takes the task by value so that it lives in this coroutine's frame until it completes.
QCoro::Task<> guard(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        Zone::report(std::current_exception());
    }
}

} // namespace

ShellError::ShellError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_stack(Zone::currentStack())
{
}

QString Zone::currentStack()
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    QStringList lines;
    // Frame 0 is this function, so the list starts at its caller. If the symbols could not be
    // allocated the stack is empty.
    for (int i = 1; i < count && symbols; ++i)
        lines << QString::fromLocal8Bit(symbols[i]);
    // The strings share one allocation with the array, so a single free releases them.
    free(symbols);
    return lines.join(QLatin1Char('\n'));
}

void Zone::report(std::exception_ptr error)
{
    QString what;
    QString stack;
    try {
        std::rethrow_exception(error);
    } catch (const ShellError &e) {
        // This handler has to precede the std::exception one, which would also match and replace
        // the stack of the throw.
        what = QString::fromStdString(e.what());
        stack = e.stack();
    } catch (const std::exception &e) {
        what = QString::fromStdString(e.what());
        stack = currentStack();
    } catch (...) {
        what = QStringLiteral("unknown error");
        stack = currentStack();
    }
    const QString line = QStringLiteral("Zone error: ") + what + QLatin1Char('\n') + stack;
    qCCritical(lcZone).noquote() << line;
}

void Zone::spawn(QCoro::Task<> task)
{
    // A QCoro task left unawaited frees itself when it completes.
    auto guarded = guard(std::move(task));
    Q_UNUSED(guarded)
}

void Zone::run(const std::function<void()> &body)
{
    try {
        body();
    } catch (...) {
        report(std::current_exception());
    }
}

} // namespace corvane::platform
