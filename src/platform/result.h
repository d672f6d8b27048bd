#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace corvane::platform {

// What a fallible platform call reports when it fails. Layers with richer failures (the HTTP
// client) carry their own error type in Result<T, E>; this one covers files, folders and secrets.
struct Error {
    enum class Code {
        Io,          // reading or writing a file or folder failed
        Corrupt,     // the data on disk could not be understood
        NotFound,    // no such entry
        Denied,      // the user or the system refused access
        Unavailable, // the backend is not there (no keychain service, no network)
        Cancelled,
        TimedOut,
        Invalid, // the caller passed something unusable
        Other,
    };
    Code code = Code::Other;
    QString message;
};

// A value or an error, in the manner of std::expected (C++23, not available to us yet).
template <typename T, typename E = Error>
class Result {
public:
    // An empty result counts as a failure (E's defaults); coroutine plumbing needs one.
    Result()
        : m_data(std::in_place_index<1>)
    {
    }
    Result(T value)
        : m_data(std::in_place_index<0>, std::move(value))
    {
    }
    Result(E error)
        : m_data(std::in_place_index<1>, std::move(error))
    {
    }

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<0>(m_data); }
    T &value() & { return std::get<0>(m_data); }
    T &&value() && { return std::get<0>(std::move(m_data)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

    const E &error() const { return std::get<1>(m_data); }

private:
    std::variant<T, E> m_data;
};

// Success with nothing to hand back, or an error.
template <typename E>
class Result<void, E> {
public:
    Result() = default;
    Result(E error)
        : m_error(std::move(error))
    {
    }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const E &error() const { return *m_error; }

private:
    std::optional<E> m_error;
};

using Status = Result<void>;

} // namespace corvane::platform
