#pragma once

#include "platform/clock.h"

#include <QObject>

#include <functional>

namespace corvane::platform {

// Hands the memory the C library keeps after a burst of work (a page loaded, a tab closed) back to
// the system. What a page load frees stays in the allocator's arenas, one per thread that
// allocated, long after the load; the web view host asks once each burst is over (a view's load
// ended, a view closed), and the trim runs when the requests have been quiet for a while, so that a
// run of loads costs one trim. The composition root makes one and hands it to the host.
class MemoryTrim : public QObject {
    Q_OBJECT
public:
    using TrimFunction = std::function<void()>;
    static constexpr qint64 kQuietMs = 2000;

    explicit MemoryTrim(TrimFunction trim = systemTrim(), qint64 quietMs = kQuietMs, QObject *parent = nullptr);
    ~MemoryTrim() override;

    // The C library's own trim (malloc_trim with glibc); nothing where there is none.
    static TrimFunction systemTrim();
    // Sets the C library's allocator to hand large blocks and the free end of its arenas back as
    // they are freed; called first thing in main, before any thread starts.
    static void configureSystemAllocator();

    // A burst of work has ended: trims once no further request has come for the quiet time.
    void request();
    int trimsDone() const { return m_trims; }

private:
    TrimFunction m_trim;
    qint64 m_quietMs;
    TimerHandle m_pending;
    int m_trims = 0;
};

} // namespace corvane::platform
