/*
 * Keeps tab groups, whose members are positions in the tab list, in step with that list. m_ids
 * holds the tab ids the positions in m_groups refer to; when the tab service signals a change,
 * each old position is turned into an id there and found again in the new list. Edits are written
 * to the preferences before changed() goes out, so m_ids and m_groups must be replaced together.
 */
#include "navigation/tabgroupstore.h"

#include "navigation/tabmanagementservice.h"
#include "platform/prefsstore.h"

#include <QHash>

namespace corvane::navigation {

namespace {

QStringList idsOf(const QList<TabRecord> &tabs)
{
    QStringList ids;
    ids.reserve(tabs.size());
    for (const TabRecord &t : tabs)
        ids.append(t.id);
    return ids;
}

} // namespace

TabGroupStore::TabGroupStore(platform::PrefsStore *prefs, TabManagementService *tabs, QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_tabs(tabs)
{
    m_ids = idsOf(this->tabs().tabs());
    m_groups = browser::TabGroup::load(this->prefs(), int(m_ids.size()));
    connect(&this->tabs(), &TabManagementService::changed, this, &TabGroupStore::followTabs);
}

TabGroupStore &TabGroupStore::instance()
{
    static TabGroupStore store(nullptr, nullptr);
    return store;
}

platform::PrefsStore &TabGroupStore::prefs() const
{
    return m_prefs ? *m_prefs : platform::PrefsStore::instance();
}

TabManagementService &TabGroupStore::tabs() const
{
    return m_tabs ? *m_tabs : TabManagementService::instance();
}

void TabGroupStore::reload()
{
    m_ids = idsOf(tabs().tabs());
    m_groups = browser::TabGroup::load(prefs(), int(m_ids.size()));
    emit changed();
}

void TabGroupStore::followTabs()
{
    const QStringList now = idsOf(tabs().tabs());
    // The tab service also signals for a new thumbnail or a switch; with the same ids in the same
    // order the positions still hold and nothing is written.
    if (now == m_ids)
        return;
    // The list came from disk (the store's first load): the stored positions are over it.
    if (m_ids.isEmpty()) {
        reload();
        return;
    }
    // With ids A, B, C and members 0 and 2, closing A leaves B, C: member 0 finds no id and goes,
    // member 2 resolves to C and becomes 1.
    QHash<QString, int> position;
    for (int i = 0; i < now.size(); ++i)
        position.insert(now.at(i), i);
    for (browser::TabGroup &g : m_groups) {
        QList<int> moved;
        for (int old : std::as_const(g.indices)) {
            if (old < 0 || old >= m_ids.size())
                continue;
            const auto it = position.constFind(m_ids.at(old));
            if (it != position.constEnd() && !moved.contains(*it))
                moved.append(*it);
        }
        g.indices = moved;
    }
    // Replaced after the loop, which still needs the old ids to resolve the old positions.
    m_ids = now;
    // Without tabs there is nothing to group; a group left without members stays until the
    // overview drops it.
    if (m_ids.isEmpty())
        m_groups.clear();
    save();
    emit changed();
}

void TabGroupStore::apply(const browser::TabGroup &group)
{
    qsizetype found = -1;
    for (qsizetype i = 0; i < m_groups.size(); ++i) {
        if (m_groups.at(i).id == group.id) {
            found = i;
            break;
        }
    }
    // An empty group with an unknown id ends here, with no write and no signal.
    if (group.indices.isEmpty()) {
        if (found < 0)
            return;
        m_groups.removeAt(found);
    } else if (found >= 0) {
        m_groups[found] = group;
    } else {
        m_groups.append(group);
    }
    save();
    emit changed();
}

void TabGroupStore::clear()
{
    m_groups.clear();
    save();
    emit changed();
}

void TabGroupStore::save()
{
    // The store keeps only the newest tabs on disk; positions count from the first one kept.
    const int cut = std::max(0, int(m_ids.size()) - TabManagementService::maxStoredTabs);
    QList<browser::TabGroup> stored = m_groups;
    for (browser::TabGroup &g : stored) {
        QList<int> kept;
        for (int i : std::as_const(g.indices)) {
            if (i - cut >= 0)
                kept.append(i - cut);
        }
        g.indices = kept;
    }
    browser::TabGroup::save(prefs(), stored);
}

} // namespace corvane::navigation
