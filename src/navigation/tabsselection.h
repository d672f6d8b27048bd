#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::navigation {

class ChromeTabsViewState;

// The tab overview's selection mode: the tabs chosen (by position, in the order added) and what
// the header's bulk actions may do with them. The overview's cards show which are chosen, so a
// change here is a change of the overview's view; and what the selection allows follows the
// overview's tabs, so it is told again with every change of the view.
class TabsSelection : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool allTabsSelected READ allTabsSelected NOTIFY selectionChanged)
    Q_PROPERTY(bool selectedTabsArePinned READ selectedTabsArePinned NOTIFY selectionChanged)
    Q_PROPERTY(bool selectedTabsCanUngroup READ selectedTabsCanUngroup NOTIFY selectionChanged)
    // Share, bookmark, pin and group: a selection without private tabs.
    Q_PROPERTY(bool bulkActionsEnabled READ bulkActionsEnabled NOTIFY selectionChanged)
public:
    explicit TabsSelection(ChromeTabsViewState &overview);

    bool selectionMode() const { return m_mode; }
    int selectedCount() const { return int(selectedIndices().size()); }
    bool allTabsSelected() const;
    bool selectedTabsArePinned() const;
    bool selectedTabsCanUngroup() const;
    bool bulkActionsEnabled() const;
    bool contains(int position) const { return m_selection.contains(position); }
    // The chosen positions still among the tabs, ascending, once each.
    QList<int> selectedIndices() const;
    Q_INVOKABLE QList<int> selectedPositions() const { return selectedIndices(); }
    Q_INVOKABLE QString selectionTitle() const;

    Q_INVOKABLE void exitSelectionMode();
    Q_INVOKABLE void toggleTabSelection(int position);
    Q_INVOKABLE void toggleSelectAll();

    // The overview's own moves, which it tells as a change of its view: the mode on or off with
    // nothing chosen, nothing chosen, and the positions gone from the tabs let go (the mode ends
    // with the last tab).
    void begin();
    void end();
    void clear() { m_selection.clear(); }
    void keepListed();

signals:
    void selectionChanged();

private:
    bool allChosen() const;

    ChromeTabsViewState &m_overview;
    bool m_mode = false;
    QList<int> m_selection; // in the order added
};

} // namespace corvane::navigation
