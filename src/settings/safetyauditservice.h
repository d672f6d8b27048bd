#pragma once

#include "platform/clock.h"
#include "settings/settingsenums.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::settings {

// The audit's counts at one moment, for the block audit page.
struct SafetyAuditSnapshot {
    QMap<SafetyAuditCategory, qint64> counts;
    // Host and count, in the order the hosts were first counted.
    QList<std::pair<QString, qint64>> hostCounts;

    qint64 countFor(SafetyAuditCategory category) const { return counts.value(category, 0); }
    qint64 totalBlocked() const;
    // The 30 hosts with the most blocks, highest first.
    QList<std::pair<QString, qint64>> topHosts() const;
};

// Counts what the browser's protections blocked, per kind and per site host, across runs (stored
// under "safety_audit_v1"). The web view host reports each block with recordBlock(); the block
// audit page reads a snapshot and may reset. Loaded by its first use, not at start-up.
class SafetyAuditService : public QObject {
    Q_OBJECT
public:
    static QString recordKey(); // "safety_audit_v1"
    // A burst of blocks is written once, this long after its last block.
    static constexpr qint64 kSaveDelayMs = 2000;
    static constexpr int kTopHostCount = 30;

    // A service on `store`, or on whatever PrefsStore::instance() is at each access when null. The
    // save delay runs on platform::Clock::instance().
    explicit SafetyAuditService(platform::PrefsStore *store = nullptr, QObject *parent = nullptr);
    ~SafetyAuditService() override;

    static SafetyAuditService &instance();

    // Cheap and safe from any thread (work from another thread is queued to this object's one);
    // never fails. An empty host counts only towards the kind.
    Q_INVOKABLE void recordBlock(corvane::settings::SafetyAuditCategory category, const QString &host);
    SafetyAuditSnapshot readSnapshot();
    // Clears every count and writes at once.
    Q_INVOKABLE void reset();

signals:
    // After each recorded block and each reset, delivered through the event loop.
    void changed();

private:
    platform::PrefsStore &store() const;
    void load();
    void write();
    void announceChange();

    platform::PrefsStore *m_store = nullptr;
    QMap<SafetyAuditCategory, qint64> m_counts;
    QList<std::pair<QString, qint64>> m_hostCounts;
    QHash<QString, qsizetype> m_hostIndex;
    bool m_loaded = false;
    bool m_dirty = false;
    platform::TimerHandle m_saveTimer;
};

} // namespace corvane::settings
