#pragma once

#include "platform/result.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace corvane::storage {

// What the locked folder needs of the private tabs kept behind it: the list it shows after the PIN,
// the tab it hands back to reopen, and the read of the stored list. The browser keeps the tabs and
// implements this; the composition root hands its list to the locked-folder screen.
class KeptPrivateTabs : public QObject {
    Q_OBJECT
public:
    struct Tab {
        QString url;
        QString title;
        bool operator==(const Tab &) const = default;
    };

    using QObject::QObject;
    ~KeptPrivateTabs() override;

    // Reads the stored list once; calls made meanwhile wait for it.
    virtual QCoro::Task<platform::Status> load() = 0;
    // Every kept tab, one per address.
    virtual QList<Tab> tabs() const = 0;
    // The tab of this address to reopen, taken off the kept list; none when there is no such tab.
    virtual std::optional<Tab> takeForReopen(const QString &url) = 0;

signals:
    void tabsChanged();
};

} // namespace corvane::storage
