#pragma once

#include "videosite/errors.h"

#include "platform/readstop.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvane::videosite {

// Runs a reader of outside text (an answer's JSON, a manifest, a caption track) on the thread pool
// and hands back what it returns; what it throws is thrown here, of the same type, so that the
// client's retries and messages see the failure as they would on the caller's own thread. stop is
// the client's read stop: stopped before the reader starts or while it runs, the read ends in an
// HttpClientClosedException and what the reader built is dropped. A reader that can end early
// takes the same stop and looks at it as it goes.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> readOffThread(platform::ReadStop stop, F fn)
{
    using Value = std::invoke_result_t<F>;
    using Outcome = std::variant<Value, std::exception_ptr>;
    if (stop.stopped())
        throw HttpClientClosedException();
    QFuture<Outcome> reading = QtConcurrent::run([fn = std::move(fn), stop]() mutable -> Outcome {
        try {
            if (stop.stopped())
                throw HttpClientClosedException();
            return Outcome(std::in_place_index<0>, fn());
        } catch (...) {
            return Outcome(std::in_place_index<1>, std::current_exception());
        }
    });
    Outcome outcome = co_await reading;
    if (stop.stopped())
        throw HttpClientClosedException();
    if (outcome.index() == 1)
        std::rethrow_exception(std::get<1>(outcome));
    Value value = std::get<0>(std::move(outcome));
    co_return value;
}

} // namespace corvane::videosite
