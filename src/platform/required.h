#pragma once

#include <QtGlobal>

#include <concepts>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace corvane::platform {

// A call that a table of neighbours must be given: it has no default, so a table that leaves it
// out does not compile, and no null or empty function may stand for "nothing here".
template <class Signature>
class Required;

template <class R, class... Args>
class Required<R(Args...)> {
public:
    template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Required> && !std::same_as<std::remove_cvref_t<F>, std::nullptr_t> && std::is_invocable_r_v<R, F &, Args...>)
        Required(F &&call)
        : m_call(std::forward<F>(call))
    {
        Q_ASSERT(m_call);
    }

    R operator()(Args... args) const { return m_call(std::forward<Args>(args)...); }
    const std::function<R(Args...)> &function() const { return m_call; }

private:
    std::function<R(Args...)> m_call;
};

// A service that a table must be given: it has no default, so a table that leaves it out does not
// compile, and no null may stand for "the process's own". A null pointer handed to it ends the
// program at once.
template <class T>
class Given {
public:
    Given(T &object)
        : m_object(&object)
    {
    }
    Given(T *object)
        : m_object(object)
    {
        if (!m_object)
            qFatal("a service a table needs was handed as null");
    }
    Given(std::nullptr_t) = delete;

    T *operator->() const { return m_object; }
    T &operator*() const { return *m_object; }
    T *get() const { return m_object; }

private:
    T *m_object;
};

} // namespace corvane::platform
