/*
 * Keeps the overview's chosen tab positions and works out from them what the header may show and
 * do. The answers are computed on each call from the stored positions and the overview's current
 * tabs. The toggles change the list and then emit the overview's viewChanged, which comes back
 * through the constructor's connection as selectionChanged. begin, end and keepListed emit nothing
 * themselves, so their caller has to announce the change.
 */
#include "navigation/tabsselection.h"

#include "i18n/navigationstrings.h"
#include "navigation/chrometabsviewstate.h"

#include <algorithm>

namespace corvane::navigation {

TabsSelection::TabsSelection(ChromeTabsViewState &overview)
    : QObject(&overview)
    , m_overview(overview)
{
    connect(&overview, &ChromeTabsViewState::viewChanged, this, &TabsSelection::selectionChanged);
}

void TabsSelection::begin()
{
    m_mode = true;
    m_selection.clear();
}

void TabsSelection::end()
{
    m_mode = false;
    m_selection.clear();
}

void TabsSelection::keepListed()
{
    const qsizetype count = m_overview.tabs().size();
    // With three tabs left, a selection of 0, 2 and 4 becomes 0 and 2. Positions are only dropped,
    // not shifted to follow a tab that moved.
    m_selection.removeIf([count](int p) { return p < 0 || p >= count; });
    if (count == 0)
        end();
}

void TabsSelection::exitSelectionMode()
{
    end();
    emit m_overview.viewChanged();
}

void TabsSelection::toggleTabSelection(int position)
{
    if (position < 0 || position >= m_overview.tabs().size())
        return;
    // removeOne returns false when the position was not chosen, so one call both tests and
    // unselects.
    if (!m_selection.removeOne(position))
        m_selection.append(position);
    emit m_overview.viewChanged();
}

bool TabsSelection::allChosen() const
{
    const QList<int> selectable = m_overview.selectableTabIndices();
    return !selectable.isEmpty()
           && std::all_of(selectable.cbegin(), selectable.cend(), [this](int p) { return m_selection.contains(p); });
}

void TabsSelection::toggleSelectAll()
{
    // Read before the loop, which alters the very selection allChosen looks at.
    const bool all = allChosen();
    for (int p : m_overview.selectableTabIndices()) {
        if (all)
            m_selection.removeAll(p);
        else if (!m_selection.contains(p))
            m_selection.append(p);
    }
    emit m_overview.viewChanged();
}

QList<int> TabsSelection::selectedIndices() const
{
    // With five tabs, a stored 3, 1, 7 comes out as 1, 3, so callers can index the tabs with the
    // result.
    const qsizetype count = m_overview.tabs().size();
    QList<int> out;
    for (int p : m_selection) {
        if (p >= 0 && p < count && !out.contains(p))
            out.append(p);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool TabsSelection::allTabsSelected() const { return allChosen(); }

bool TabsSelection::selectedTabsArePinned() const
{
    const QList<int> selected = selectedIndices();
    // all_of is true of an empty list, so without the first test an empty selection would count as
    // pinned.
    return !selected.isEmpty()
           && std::all_of(selected.cbegin(), selected.cend(), [this](int p) { return m_overview.tabs().at(p).isPinned; });
}

bool TabsSelection::selectedTabsCanUngroup() const
{
    const QList<int> selected = selectedIndices();
    return !selected.isEmpty()
           && std::all_of(selected.cbegin(), selected.cend(), [this](int p) { return m_overview.groupForTab(p) != nullptr; });
}

bool TabsSelection::bulkActionsEnabled() const
{
    const QList<int> selected = selectedIndices();
    return !m_selection.isEmpty()
           && std::none_of(selected.cbegin(), selected.cend(), [this](int p) { return m_overview.tabs().at(p).isIncognito; });
}

QString TabsSelection::selectionTitle() const
{
    return i18n::TabsNavStrings::get(QStringLiteral("tabs_selected_count"),
                                     {{QStringLiteral("count"), QString::number(selectedCount())}});
}

} // namespace corvane::navigation
