#pragma once

#include "platform/canceltoken.h"
#include "platform/offthreadwatch.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvane::platform {

namespace detail {
// The test watch of readOffThread, taken as a read is queued (null: none).
std::function<void()> offThreadReadWatch();
} // namespace detail

// Runs a reader of outside input (a service's answer, a store page, a stored record) on the thread
// pool, never on the caller's thread, and hands back what it returns; what it throws is thrown here,
// of the same type, so that the caller's messages see the failure as they would on its own thread.
// stop is its owner's: cancelled before the read starts or while it runs, nothing is handed back
// (nullopt) at once, without waiting for the worker, and what the reader built is dropped when it
// ends. The caller checks its size cap before it asks.
template <typename F>
QCoro::Task<std::optional<std::invoke_result_t<F>>> readOffThread(CancelToken stop, F fn)
{
    using Value = std::invoke_result_t<F>;
    using Outcome = std::variant<Value, std::exception_ptr>;
    if (stop.isCancelled())
        co_return std::nullopt;
    struct Race {
        QPromise<void> done;
        std::optional<Outcome> outcome;
        bool over = false;
    };
    auto race = std::make_shared<Race>();
    race->done.start();
    QFuture<void> waiting = race->done.future();
    // Whichever comes first ends the wait; the other finds it over. Both go with this frame.
    const std::unique_ptr<QObject> context = std::make_unique<QObject>();
    QFuture<Outcome> reading = QtConcurrent::run([fn = std::move(fn), watch = detail::offThreadReadWatch()]() mutable -> Outcome {
        try {
            if (watch)
                watch();
            return Outcome(std::in_place_index<0>, fn());
        } catch (...) {
            return Outcome(std::in_place_index<1>, std::current_exception());
        }
    });
    reading.then(context.get(), [race](Outcome outcome) {
        if (race->over)
            return;
        race->over = true;
        race->outcome = std::move(outcome);
        race->done.finish();
    });
    stop.onCancelled(context.get(), [race](const QString &) {
        if (race->over)
            return;
        race->over = true;
        race->done.finish();
    });
    co_await waiting;
    std::optional<Value> value;
    if (stop.isCancelled() || !race->outcome)
        co_return value;
    if (race->outcome->index() == 1)
        std::rethrow_exception(std::get<1>(*race->outcome));
    value = std::get<0>(std::move(*race->outcome));
    race->outcome.reset();
    co_return value;
}

// Frees what values hold on the thread pool, not on the caller's thread: a large list of small
// values (a library of a hundred thousand tracks) takes tens of milliseconds to free. The values
// are moved from; the caller holds nothing of them afterwards.
template <typename... T>
void freeOffThread(T &&...values)
{
    static_assert((!std::is_lvalue_reference_v<T> && ...), "freeOffThread takes what it frees by move");
    auto held = std::make_tuple(std::move(values)...);
    // After the application went (a static owner ends at exit) there is no pool: freed here.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return;
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held = {}; });
}

// An outside answer's JSON as readJsonOffThread left it.
struct JsonRead {
    enum class Outcome {
        Read,     // parsed; document is null when the text is not JSON (error says why), as QJsonDocument gives it
        TooLarge, // past the reader's cap, or its values would take far more than the text: refused before any parsing
        Stopped,  // its owner stopped it before or while it was read: nothing is handed back
    };
    Outcome outcome = Outcome::Stopped;
    QJsonDocument document;
    QString error;

    bool read() const { return outcome == Outcome::Read; }
    bool tooLarge() const { return outcome == Outcome::TooLarge; }
    bool stopped() const { return outcome == Outcome::Stopped; }
};

// Reads an answer's JSON through readOffThread: the size is checked before anything is parsed, then
// on the worker what its tree would take (platform::jsonLimit); Qt's reader is linear in the text
// and keeps to its nesting limit.
QCoro::Task<JsonRead> readJsonOffThread(QByteArray text, qint64 maxBytes, CancelToken stop = {});

} // namespace corvane::platform
