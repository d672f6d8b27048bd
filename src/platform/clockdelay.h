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
// as soon as the token, when given, is cancelled.
//
// Always a named local: `ClockDelay wait(ms, this, token); co_await wait;`. GCC 12 destroys a
// temporary awaiter made inside the co_await expression (a braced ClockDelay right after co_await)
// twice, and the cancel token it holds loses a reference each time: a use after free that ends in
// a crash or a corrupted heap some time later. scripts/test refuses a braced temporary after
// co_await anywhere in src/, and its sanitizer pass catches what a pattern cannot see.
class ClockDelay {
public:
    ClockDelay(qint64 ms, QObject *context, std::optional<CancelToken> token = std::nullopt)
        : m_ms(ms)
        , m_context(context)
        , m_token(std::move(token))
    {
    }

    bool await_ready() const noexcept { return m_ms <= 0 || (m_token && m_token->isCancelled()); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumed = std::make_shared<bool>(false);
        auto once = [handle, resumed] {
            if (std::exchange(*resumed, true))
                return;
            handle.resume();
        };
        auto timer = Clock::instance().singleShot(m_ms, m_context, once);
        if (m_token)
            m_token->onCancelled(m_context, [once, timer](const QString &) mutable {
                timer.cancel();
                once();
            });
    }
    void await_resume() const noexcept {}

private:
    qint64 m_ms;
    QObject *m_context;
    std::optional<CancelToken> m_token;
};

} // namespace corvane::platform
