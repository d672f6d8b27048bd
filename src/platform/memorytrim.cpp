#include "platform/memorytrim.h"

#include <QCoreApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane::platform {

namespace {
MemoryTrim *g_installed = nullptr;
}

MemoryTrim::MemoryTrim(TrimFunction trim, qint64 quietMs, QObject *parent)
    : QObject(parent)
    , m_trim(std::move(trim))
    , m_quietMs(quietMs)
{
}

MemoryTrim::~MemoryTrim()
{
    m_pending.cancel();
    if (g_installed == this)
        g_installed = nullptr;
}

MemoryTrim &MemoryTrim::instance()
{
    if (g_installed)
        return *g_installed;
    static MemoryTrim program;
    return program;
}

void MemoryTrim::setInstance(MemoryTrim *trim)
{
    g_installed = trim;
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
