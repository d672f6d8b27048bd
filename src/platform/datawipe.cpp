/*
 * Keeps one process-wide list of named drop callbacks and runs them in list order, pruning entries
 * whose owner is gone.
 */
#include "platform/datawipe.h"

namespace corvane::platform {

DataWipe &DataWipe::instance()
{
    static DataWipe wipe;
    return wipe;
}

void DataWipe::announce()
{
    // Raised before the drops run, so one that calls wipedSince() with an earlier generation
    // already gets true.
    ++m_generation;
    m_stores.removeIf([](const Store &store) { return store.owner.isNull(); });
    // A copy: a store's drop may register another.
    const QList<Store> stores = m_stores;
    for (const Store &store : stores) {
        // An earlier drop in this loop may have destroyed this owner.
        if (store.owner && store.drop)
            store.drop();
    }
}

void DataWipe::registerStore(const QString &name, QObject *owner, std::function<void()> drop)
{
    m_stores.removeIf([&name](const Store &store) { return store.name == name || store.owner.isNull(); });
    m_stores.append({name, owner, std::move(drop)});
}

QStringList DataWipe::stores() const
{
    QStringList names;
    for (const Store &store : m_stores) {
        if (store.owner)
            names.append(store.name);
    }
    return names;
}

} // namespace corvane::platform
