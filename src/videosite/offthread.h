#pragma once

#include "videosite/errors.h"

#include "platform/canceltoken.h"
#include "platform/offthreadread.h"
#include "platform/readstop.h"

#include <QCoroTask>

#include <optional>
#include <type_traits>
#include <utility>

namespace corvane::videosite {

// A reader of outside text (an answer's JSON, a manifest, a caption track) run through the
// platform's off-thread reader, its failures thrown here as themselves, under the client's two
// stops (YoutubeHttpClient::readStop and closeToken, both set when it closes or goes): stopped
// before the reader starts or while it runs, the read ends in an HttpClientClosedException at
// once, without waiting for the worker, and what the reader built is dropped when it ends. A
// reader that can end early takes the same read stop and looks at it as it goes.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> readOffThread(platform::ReadStop stop, platform::CancelToken closed, F fn)
{
    using Value = std::invoke_result_t<F>;
    if (stop.stopped() || closed.isCancelled())
        throw HttpClientClosedException();
    QCoro::Task<std::optional<Value>> reading = platform::readOffThread(std::move(closed), [fn = std::move(fn), stop]() mutable -> Value {
        if (stop.stopped())
            throw HttpClientClosedException();
        return fn();
    });
    std::optional<Value> value = co_await std::move(reading);
    if (!value || stop.stopped())
        throw HttpClientClosedException();
    Value read = std::move(*value);
    co_return read;
}

} // namespace corvane::videosite
