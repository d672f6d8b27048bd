/*
 * Tallies blocks in memory by category and by lower-cased host, and keeps them in the preference
 * store as one JSON record. The first recording, snapshot or reset loads that record. A recording
 * then restarts a delay timer that ends in write(), while reset() writes immediately. m_hostIndex
 * maps a host to its position in m_hostCounts, so the two must change together. Only recordBlock()
 * moves itself to the service's thread; readSnapshot() and reset() touch the same unlocked state
 * and belong on that thread.
 */
#include "settings/safetyauditservice.h"

#include "platform/prefsstore.h"
#include "settings/logging.h"
#include "settings/orderedjson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace corvane::settings {

namespace {

// A stored count: a number made whole, else a text of decimal digits, else 0.
qint64 storedCount(const QJsonValue &value)
{
    // 3.7 counts as 3; negative numbers give 0, and the upper bound keeps the cast within qint64.
    // A value that is neither number nor text reads as empty text below, fails to parse and gives
    // 0.
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        return std::isfinite(number) && number > 0 && number < 9.0e15 ? qint64(number) : 0;
    }
    bool ok = false;
    const qint64 parsed = value.toString().toLongLong(&ok, 10);
    return ok && parsed > 0 ? parsed : 0;
}

} // namespace

qint64 SafetyAuditSnapshot::totalBlocked() const
{
    qint64 total = 0;
    for (const qint64 count : counts)
        total += count;
    return total;
}

QList<std::pair<QString, qint64>> SafetyAuditSnapshot::topHosts() const
{
    QList<std::pair<QString, qint64>> sorted = hostCounts;
    // Stable, so hosts with equal counts keep the order they have in hostCounts.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    if (sorted.size() > SafetyAuditService::kTopHostCount)
        sorted.resize(SafetyAuditService::kTopHostCount);
    return sorted;
}

QString SafetyAuditService::recordKey()
{
    return QStringLiteral("safety_audit_v1");
}

SafetyAuditService::SafetyAuditService(platform::PrefsStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

SafetyAuditService::~SafetyAuditService()
{
    // The timer's callback captures this, so it must not fire once the object is gone.
    m_saveTimer.cancel();
}

SafetyAuditService &SafetyAuditService::instance()
{
    static SafetyAuditService service;
    return service;
}

platform::PrefsStore &SafetyAuditService::store() const
{
    return m_store ? *m_store : platform::PrefsStore::instance();
}

void SafetyAuditService::load()
{
    if (m_loaded)
        return;
    // Set before parsing: an absent or unreadable record also counts as loaded, leaves the counts
    // empty and is replaced by the next write.
    m_loaded = true;
    const QString text = store().getString(recordKey()).value_or(QString());
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return;
    const QJsonObject record = document.object();
    const QJsonObject counts = record.value(QStringLiteral("counts")).toObject();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        // A category name that is not recognised is skipped, so the next write drops it from the
        // record.
        if (const auto category = safetyAuditCategoryFromName(it.key()))
            m_counts.insert(*category, storedCount(it.value()));
    }
    const QJsonObject hosts = record.value(QStringLiteral("hosts")).toObject();
    for (auto it = hosts.constBegin(); it != hosts.constEnd(); ++it) {
        // The index entry goes in first, while the list's size is still the position the new host
        // will get.
        m_hostIndex.insert(it.key(), m_hostCounts.size());
        m_hostCounts.append({it.key(), storedCount(it.value())});
    }
}

void SafetyAuditService::recordBlock(SafetyAuditCategory category, const QString &host)
{
    if (QThread::currentThread() != thread()) {
        // The lambda holds its own copy of host, as the caller's reference may be gone when it
        // runs. With this as context, Qt drops the call if the service is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, category, host] { recordBlock(category, host); }, Qt::QueuedConnection);
        return;
    }
    load();
    m_counts[category] += 1;
    const QString key = host.trimmed().toLower();
    if (!key.isEmpty()) {
        const auto it = m_hostIndex.constFind(key);
        if (it != m_hostIndex.constEnd()) {
            m_hostCounts[*it].second += 1;
        } else {
            m_hostIndex.insert(key, m_hostCounts.size());
            m_hostCounts.append({key, 1});
        }
    }
    m_dirty = true;
    m_saveTimer.cancel();
    // Blocks at 0 s, 1 s and 2.5 s lead to a single write at 4.5 s.
    m_saveTimer = platform::Clock::instance().singleShot(kSaveDelayMs, this, [this] { write(); });
    announceChange();
}

SafetyAuditSnapshot SafetyAuditService::readSnapshot()
{
    load();
    return {m_counts, m_hostCounts};
}

void SafetyAuditService::reset()
{
    load();
    m_counts.clear();
    m_hostCounts.clear();
    m_hostIndex.clear();
    // Without this, write() would return early when nothing was pending, and the old record would
    // stay in the store.
    m_dirty = true;
    m_saveTimer.cancel();
    write();
    announceChange();
}

void SafetyAuditService::write()
{
    if (!m_dirty)
        return;
    OrderedJsonObject counts;
    for (const SafetyAuditCategory category : kAllSafetyAuditCategories) {
        if (m_counts.contains(category))
            counts.insert(safetyAuditCategoryName(category), m_counts.value(category));
    }
    OrderedJsonObject hosts;
    for (const auto &[host, count] : std::as_const(m_hostCounts))
        hosts.insert(host, count);
    OrderedJsonObject record;
    record.insertEncoded(QStringLiteral("counts"), counts.toJson());
    record.insertEncoded(QStringLiteral("hosts"), hosts.toJson());
    store().setString(recordKey(), QString::fromUtf8(record.toJson()));
    m_dirty = false;
    qCDebug(lcSettingsAudit) << "block audit written";
}

void SafetyAuditService::announceChange()
{
    // Queued even on the same thread, so listeners run after the caller has finished and may call
    // back into the service.
    QMetaObject::invokeMethod(
        this, [this] { emit changed(); }, Qt::QueuedConnection);
}

} // namespace corvane::settings
