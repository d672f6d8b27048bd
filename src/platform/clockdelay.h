#pragma once

#include "platform/canceltoken.h"
#include "platform/clock.h"

#include <QObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace corvane::platform {

// Resumes the awaiting coroutine after ms on the installed Clock (virtual time in tests), or
// as soon as the token, when given, is cancelled. Name it before awaiting it (GCC 12 destroys a
// braced temporary awaiter twice).
struct ClockDelay {
    qint64 ms;
    QObject *context;
    std::optional<CancelToken> token = std::nullopt;

    bool await_ready() const noexcept { return ms <= 0 || (token && token->isCancelled()); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumed = std::make_shared<bool>(false);
        auto once = [handle, resumed] {
            if (std::exchange(*resumed, true))
                return;
            handle.resume();
        };
        auto timer = Clock::instance().singleShot(ms, context, once);
        if (token)
            token->onCancelled(context, [once, timer](const QString &) mutable {
                timer.cancel();
                once();
            });
    }
    void await_resume() const noexcept {}
};

} // namespace corvane::platform
