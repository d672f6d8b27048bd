#pragma once

#include <atomic>
#include <memory>

namespace corvane::platform {

// Lets the owner of a read of outside input (a page parse, a manifest, a caption track) stop it
// from any thread: the reader looks at it as it goes and ends at once, dropping what it built.
// Copies share one flag.
class ReadStop {
public:
    ReadStop()
        : m_flag(std::make_shared<std::atomic_bool>(false))
    {
    }
    void stop() const { m_flag->store(true); }
    bool stopped() const { return m_flag->load(); }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

} // namespace corvane::platform
