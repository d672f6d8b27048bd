#pragma once

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvane::videosite {

// Runs a reader of outside text (an answer's JSON, a caption track) on the thread pool and hands
// back what it returns; what it throws is thrown here, of the same type, so that the client's
// retries and messages see the failure as they would on the caller's own thread.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> readOffThread(F fn)
{
    using Value = std::invoke_result_t<F>;
    using Outcome = std::variant<Value, std::exception_ptr>;
    QFuture<Outcome> reading = QtConcurrent::run([fn = std::move(fn)]() mutable -> Outcome {
        try {
            return Outcome(std::in_place_index<0>, fn());
        } catch (...) {
            return Outcome(std::in_place_index<1>, std::current_exception());
        }
    });
    Outcome outcome = co_await reading;
    if (outcome.index() == 1)
        std::rethrow_exception(std::get<1>(outcome));
    Value value = std::get<0>(std::move(outcome));
    co_return value;
}

} // namespace corvane::videosite
