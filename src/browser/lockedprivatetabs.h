#pragma once

#include "platform/result.h"
#include "storage/keptprivatetabs.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace corvane::platform {
class SecureStore;
}

namespace corvane::browser {

// The private tabs kept behind the locked folder while the safety centre's "locked private tabs"
// is on, in one secure-store entry ([{url, title}]): what the browser pages have open in private
// tabs and what earlier pages (an earlier run, a page since closed) left. A tab stays until it is
// closed by the user or reopened from the locked folder. Browser pages report their private tabs;
// the locked folder lists them after the PIN and reopens one. Nothing is written while the switch
// is off, and switching it off removes the entry. The browser's install makes the one the program
// has; the pages reach it through their PageNeighbours, the locked folder through its table.
class LockedPrivateTabs : public storage::KeptPrivateTabs {
    Q_OBJECT
public:
    static constexpr QLatin1StringView kKey{"corvane_locked_private_tabs_v1"};

    static QString encode(const QList<Tab> &tabs);
    // Entries without an address are dropped; anything else that is not such a list gives none.
    static QList<Tab> decode(const QString &text);

    // enabled answers whether the switch is on.
    LockedPrivateTabs(platform::SecureStore &store, std::function<bool()> enabled, QObject *parent = nullptr);
    ~LockedPrivateTabs() override;

    // Reads the entry once; calls made meanwhile wait for it.
    QCoro::Task<platform::Status> load() override;
    bool isLoaded() const { return m_loaded; }
    // Every tab of the entry, one per address: those no page has open (in the order they were
    // kept), then those the pages have open.
    QList<Tab> tabs() const override;

    // A page's private tabs now; a page that goes leaves its tabs kept.
    void setOpenTabs(const QObject *page, const QList<Tab> &tabs);
    void pageClosed(const QObject *page);
    // The tab of this address to reopen: a kept one leaves the list until a page opens it again;
    // one a page has open stays. None when the entry has no such tab.
    std::optional<Tab> takeForReopen(const QString &url) override;
    // The switch changed: off forgets every tab and removes the entry.
    void enabledChanged();

signals:
    // A write reached the store (or failed).
    void written();

private:
    void scheduleWrite();
    QCoro::Task<> writeLoop();

    platform::SecureStore &m_store;
    std::function<bool()> m_enabled;
    QList<Tab> m_kept;
    QList<std::pair<QPointer<const QObject>, QList<Tab>>> m_open;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_writing = false;
    bool m_dirty = false;
    bool m_removeNext = false;
};

} // namespace corvane::browser
