#pragma once

#include "platform/clockwait.h"

#include <QCoro/QCoroTask>
#include <QHash>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {

// At most one lookup per key at a time: whoever asks for a key whose lookup is under way waits for
// that one and gets its value, or its failure thrown. The key is free again once its lookup ends
// (unless a restart took it meanwhile). The table outlives its owner while a lookup still runs, so
// an owner may be deleted with lookups under way.
template <typename Key, typename T>
class JoinedLookups {
public:
    using Start = std::function<QCoro::Task<T>()>;

    // Joins the lookup under way for key, or starts one with start() (called at once, before the
    // first suspension, so it may use its owner).
    QCoro::Task<T> run(Key key, Start start) { return runIn(m_table, std::move(key), std::move(start), true); }
    // Starts a new lookup for key even when one is under way; later callers join the new one.
    QCoro::Task<T> restart(Key key, Start start) { return runIn(m_table, std::move(key), std::move(start), false); }

    bool isRunning(const Key &key) const { return m_table->contains(key); }
    // Later callers start afresh; those waiting still get the running lookup's result.
    void forget(const Key &key) { m_table->remove(key); }
    void clear() { m_table->clear(); }

private:
    using Table = QHash<Key, SharedCompletion<T>>;

    static QCoro::Task<T> runIn(std::shared_ptr<Table> table, Key key, Start start, bool join)
    {
        if (join) {
            if (const auto running = table->constFind(key); running != table->constEnd()) {
                const SharedCompletion<T> shared = *running;
                auto waiting = shared.wait();
                T joined = co_await waiting;
                co_return joined;
            }
        }
        SharedCompletion<T> shared;
        table->insert(key, shared);
        completeFrom(start(), shared);
        std::exception_ptr failure;
        std::optional<T> value;
        try {
            auto waiting = shared.wait();
            T got = co_await waiting;
            value.emplace(std::move(got));
        } catch (...) {
            failure = std::current_exception();
        }
        if (table->value(key) == shared)
            table->remove(key);
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*value);
    }

    std::shared_ptr<Table> m_table = std::make_shared<Table>();
};

} // namespace corvane::platform
