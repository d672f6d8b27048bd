#include "platform/memorytrim.h"

#include <QCoreApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane::platform {

MemoryTrim::MemoryTrim(TrimFunction trim, qint64 quietMs, QObject *parent)
    : QObject(parent)
    , m_trim(std::move(trim))
    , m_quietMs(quietMs)
{
}

MemoryTrim::~MemoryTrim()
{
    m_pending.cancel();
}

MemoryTrim::TrimFunction MemoryTrim::systemTrim()
{
#if defined(__GLIBC__)
    // Every arena, not only the main heap's top: the free pages inside them go back too.
    return [] { ::malloc_trim(0); };
#else
    return [] {};
#endif
}

void MemoryTrim::configureSystemAllocator()
{
#if defined(__GLIBC__)
    // glibc raises both thresholds each time it frees a block it had mapped on its own, up to 32 and
    // 64 MiB. After the first frames the scene graph's window-sized buffers come out of the render
    // thread's arena, and the free end of each arena and of the main heap stays resident up to the
    // raised trim threshold. Fixed ones keep a block from 2 MiB in a mapping of its own, which goes
    // back when freed, and hand back a free end beyond 1 MiB. The pad keeps 512 KiB at the end, so
    // that a loop of reads into buffers of a few hundred KiB does not grow and trim an arena each
    // time (a transfer through the network stack paid twice the CPU with no pad).
    ::mallopt(M_MMAP_THRESHOLD, 2 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    ::mallopt(M_TOP_PAD, 512 * 1024);
#endif
}

void MemoryTrim::request()
{
    // A program on its way out frees what it holds anyway.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return;
    m_pending.cancel();
    m_pending = Clock::instance().singleShot(m_quietMs, this, [this] {
        ++m_trims;
        if (m_trim)
            m_trim();
    });
}

} // namespace corvane::platform
