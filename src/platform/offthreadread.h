#pragma once

#include "platform/canceltoken.h"
#include "platform/offthreadwatch.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace corvane::platform {

namespace detail {
// The test watch of readOffThread, taken as a read is queued (null: none).
std::function<void()> offThreadReadWatch();
} // namespace detail

// Runs a reader of outside input (a service's answer, a store page, a stored record) on the thread
// pool, never on the caller's thread, and hands back what it returns. stop is its owner's: cancelled
// before the read starts or while it runs, nothing is handed back (nullopt) at once, without waiting
// for the worker, and what the reader built is dropped when it ends. The caller checks its size cap
// before it asks.
template <typename F>
QCoro::Task<std::optional<std::invoke_result_t<F>>> readOffThread(CancelToken stop, F fn)
{
    using Value = std::invoke_result_t<F>;
    if (stop.isCancelled())
        co_return std::nullopt;
    struct Race {
        QPromise<void> done;
        std::optional<Value> value;
        bool over = false;
    };
    auto race = std::make_shared<Race>();
    race->done.start();
    QFuture<void> waiting = race->done.future();
    // Whichever comes first ends the wait; the other finds it over. Both go with this frame.
    const std::unique_ptr<QObject> context = std::make_unique<QObject>();
    QFuture<Value> reading = QtConcurrent::run([fn = std::move(fn), watch = detail::offThreadReadWatch()]() mutable -> Value {
        if (watch)
            watch();
        return fn();
    });
    reading.then(context.get(), [race](Value value) {
        if (race->over)
            return;
        race->over = true;
        race->value = std::move(value);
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
    if (!stop.isCancelled())
        value = std::move(race->value);
    co_return value;
}

// An outside answer's JSON as readJsonOffThread left it.
struct JsonRead {
    enum class Outcome {
        Read,     // parsed; document is null when the text is not JSON (error says why), as QJsonDocument gives it
        TooLarge, // past the reader's cap: refused before any parsing
        Stopped,  // its owner stopped it before or while it was read: nothing is handed back
    };
    Outcome outcome = Outcome::Stopped;
    QJsonDocument document;
    QString error;

    bool read() const { return outcome == Outcome::Read; }
    bool tooLarge() const { return outcome == Outcome::TooLarge; }
    bool stopped() const { return outcome == Outcome::Stopped; }
};

// Reads an answer's JSON through readOffThread: the size is checked before anything is parsed, and
// Qt's reader is linear in the text and keeps to its nesting limit.
QCoro::Task<JsonRead> readJsonOffThread(QByteArray text, qint64 maxBytes, CancelToken stop = {});

} // namespace corvane::platform
