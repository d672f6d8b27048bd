/*
 * Builds an open-addressing hash table whose slots point into one shared text of hosts. build
 * fills either the narrow or the wide table; contains hashes the asked host with the same seed and
 * walks the slots from there. Both rely on lineIs to compare a host with the text at a slot's
 * offset. After build the object is only read, and the process-wide build count is atomic, so
 * builds on different threads can raise it.
 */
#include "filtering/hostlookup.h"

#include <QCoreApplication>
#include <QHash>
#include <QHashSeed>
#include <QThread>

#include <atomic>
#include <limits>

namespace corvane::filtering {

namespace {

std::atomic<qint64> &builds()
{
    static std::atomic<qint64> count{0};
    return count;
}


} // namespace

qint64 HostLookup::buildCount() { return builds().load(std::memory_order_relaxed); }

std::shared_ptr<const HostLookup> HostLookup::build(QString packed, Offsets offsets)
{
    std::shared_ptr<HostLookup> lookup(new HostLookup);
    lookup->m_packed = std::move(packed);
    lookup->m_textHash = qHash(lookup->m_packed, 0);
    // The slots come from a seed a list cannot know, so no list can choose hosts that share one run.
    lookup->m_seed = QHashSeed::globalSeed();
    const QCoreApplication *app = QCoreApplication::instance();
    lookup->m_builtOnUiThread = app && QThread::currentThread() == app->thread();
    const qsizetype lines = lookup->m_packed.count(QLatin1Char('\n')) + 1;
    if (offsets == Offsets::Fitting && lookup->m_packed.size() < qsizetype(std::numeric_limits<quint32>::max()))
        lookup->fill(lookup->m_narrow, lines);
    else
        lookup->fill(lookup->m_wide, lines);
    builds().fetch_add(1, std::memory_order_relaxed);
    return lookup;
}

bool HostLookup::lineIs(qsizetype start, QStringView host) const
{
    const qsizetype end = start + host.size();
    // The line must end where the host ends: "a.com" is refused at the start of "a.com.au" before
    // the text is compared.
    return end <= m_packed.size() && (end == m_packed.size() || m_packed.at(end) == QLatin1Char('\n'))
           && QStringView(m_packed).mid(start, host.size()) == host;
}

template <typename Slot>
void HostLookup::fill(std::vector<Slot> &table, qsizetype lines)
{
    // At most half full, so a probe ends soon.
    size_t capacity = 16;
    // Twenty lines need 40 slots and get 64. A power of two lets m_mask wrap a probe, and the free
    // slots guarantee that it ends.
    while (capacity < size_t(lines) * 2)
        capacity *= 2;
    table.assign(capacity, Slot(0));
    m_mask = capacity - 1;
    const QStringView text(m_packed);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        const QStringView host = text.mid(start, end - start);
        if (!host.isEmpty()) {
            for (size_t at = qHash(host, m_seed) & m_mask;; at = (at + 1) & m_mask) {
                if (table[at] == 0) {
                    // In "a.com\nb.com" the second host starts at 6 and is stored as 7, since 0
                    // marks a free slot.
                    table[at] = Slot(start + 1);
                    ++m_count;
                    break;
                }
                if (lineIs(qsizetype(table[at]) - 1, host))
                    break; // a repeated host
            }
        }
        start = end + 1;
    }
}

template <typename Slot>
bool HostLookup::find(const std::vector<Slot> &table, QStringView host, size_t hash) const
{
    for (size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
        if (table[at] == 0)
            return false;
        if (lineIs(qsizetype(table[at]) - 1, host))
            return true;
    }
}

bool HostLookup::contains(QStringView host) const
{
    // A host with a newline in it could match across two lines, so it is refused.
    if (m_count == 0 || host.isEmpty() || host.contains(QLatin1Char('\n')))
        return false;
    const size_t hash = qHash(host, m_seed);
    return m_narrow.empty() ? find(m_wide, host, hash) : find(m_narrow, host, hash);
}

} // namespace corvane::filtering
