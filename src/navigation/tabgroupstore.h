#pragma once

#include "browser/tabgroup.h"

#include <QObject>
#include <QStringList>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::navigation {

class TabManagementService;

// The one holder of the tab groups (browser_tab_groups_v1) beside the tab store. Members are
// positions in the store's list; whatever changes that list (a close in any host, close all, an
// import from the browser page) moves the members with their tabs, found again by tab id, so a
// group never lands on other tabs. Stored positions count from the first tab the store keeps on
// disk (it keeps the newest 50). The tab overview's hosts read it and apply their reports to it.
class TabGroupStore : public QObject {
    Q_OBJECT
public:
    // Null services: the process-wide ones.
    explicit TabGroupStore(platform::PrefsStore *prefs, TabManagementService *tabs, QObject *parent = nullptr);

    static TabGroupStore &instance();

    QList<browser::TabGroup> groups() const { return m_groups; }
    // A report of the overview: a group with members replaces the one with its id (or is
    // appended); one without members removes it. Written at once.
    void apply(const browser::TabGroup &group);
    void clear();
    // Reads the stored list again (positions over the store's current list).
    void reload();

signals:
    void changed();

private:
    platform::PrefsStore &prefs() const;
    TabManagementService &tabs() const;
    void followTabs();
    void save();

    platform::PrefsStore *m_prefs;
    TabManagementService *m_tabs;
    QList<browser::TabGroup> m_groups;
    QStringList m_ids; // the store's tab ids the members refer to
};

} // namespace corvane::navigation
