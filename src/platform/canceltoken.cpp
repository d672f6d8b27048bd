#include "platform/canceltoken.h"

#include <QPointer>

#include <vector>

namespace corvane::platform {

struct CancelToken::State {
    bool cancelled = false;
    QString reason;
    std::vector<std::pair<QPointer<QObject>, std::function<void(const QString &)>>> listeners;
};

CancelToken::CancelToken()
    : m_state(std::make_shared<State>())
{
}

void CancelToken::cancel(const QString &reason)
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    m_state->reason = reason;
    // Listeners may add or drop others while they run, so work on a copy.
    const auto listeners = std::exchange(m_state->listeners, {});
    for (const auto &[context, fn] : listeners) {
        if (context)
            fn(reason);
    }
}

bool CancelToken::isCancelled() const { return m_state->cancelled; }

QString CancelToken::reason() const { return m_state->reason; }

void CancelToken::onCancelled(QObject *context, std::function<void(const QString &)> fn) const
{
    if (m_state->cancelled) {
        fn(m_state->reason);
        return;
    }
    // Listeners whose context has gone are let go here: a token that outlives many waits (a
    // service's own) would otherwise keep every wait's callback and what it holds.
    std::erase_if(m_state->listeners, [](const auto &listener) { return !listener.first; });
    m_state->listeners.emplace_back(context, std::move(fn));
}

} // namespace corvane::platform
