#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace corvane::filtering {

// The hosts the filter lists block with their subdomains, looked up in the lists' own packed form
// (one lower-case host a line, as ParsedFilters::blockedHosts holds them) through a table of where
// each distinct host starts: no string per host. Made once, on the worker that reads the lists, and
// never changed after, so the request hook of any profile reads the same one from any thread.
class HostLookup {
public:
    // Where a host's line starts is held in 32 bits while the text fits them, else in 64.
    enum class Offsets { Fitting,
                         Wide };
    // packed: hosts separated by "\n" (empty lines are no host). Shares the text; copies nothing.
    static std::shared_ptr<const HostLookup> build(QString packed, Offsets offsets = Offsets::Fitting);

    // Whether the host (compared as it stands, so lower case) is one of the packed lines.
    bool contains(QStringView host) const;
    qsizetype size() const { return m_count; } // distinct hosts
    bool isEmpty() const { return m_count == 0; }
    const QString &packed() const { return m_packed; }
    // The packed text's hash: two look-ups of the same text have the same.
    size_t textHash() const { return m_textHash; }
    // Whether it was made on the program's UI thread (the request hook's thread).
    bool builtOnUiThread() const { return m_builtOnUiThread; }
    // How many look-ups this process has made.
    static qint64 buildCount();

private:
    HostLookup() = default;
    template <typename Slot>
    bool find(const std::vector<Slot> &table, QStringView host, size_t hash) const;
    template <typename Slot>
    void fill(std::vector<Slot> &table, qsizetype lines);
    bool lineIs(qsizetype start, QStringView host) const;

    QString m_packed;
    // Open addressing by the host's hash: a line's start plus one, 0 for a free slot. The narrow
    // table serves every text that fits 32 bits of offset, the wide one any other.
    std::vector<quint32> m_narrow;
    std::vector<qsizetype> m_wide;
    size_t m_mask = 0;
    qsizetype m_count = 0;
    size_t m_textHash = 0;
    size_t m_seed = 0;
    bool m_builtOnUiThread = false;
};

} // namespace corvane::filtering
