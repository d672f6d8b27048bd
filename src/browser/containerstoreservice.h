#pragma once

#include "browser/browsercontainer.h"

#include <QList>
#include <QObject>

#include <optional>

namespace corvane::browser {

enum class ContainerEventType { Created,
                                Updated,
                                Removed };

struct ContainerEvent {
    ContainerEventType type;
    BrowserContainer container;
};

// The extensions' containers, in creation order, with ids "firefox-container-<n>" from a sequence
// that only grows (so no id comes twice). Kept under "container_store_seq_v1" and
// "container_store_v1"; every change is published on `events` after it was stored.
class ContainerStoreService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kSequenceKey = "container_store_seq_v1";
    static constexpr auto kListKey = "container_store_v1";
    static constexpr auto kIdPrefix = "firefox-container-";

    explicit ContainerStoreService(QObject *parent = nullptr);

    // Reads the stored state once; later calls do nothing.
    void load();
    bool isLoaded() const { return m_loaded; }
    // All containers for an empty name, else those whose name is exactly it.
    QList<BrowserContainer> query(const QString &name = {}) const;
    std::optional<BrowserContainer> get(const QString &id) const;
    BrowserContainer create(const QString &color, const QString &icon, const QString &name);
    std::optional<BrowserContainer> update(const QString &id, const std::optional<QString> &color,
                                           const std::optional<QString> &icon, const std::optional<QString> &name);
    std::optional<BrowserContainer> remove(const QString &id);
    qint64 sequence() const { return m_sequence; }

signals:
    // The store's event stream.
    void events(const corvane::browser::ContainerEvent &event);

private:
    void store();

    QList<BrowserContainer> m_containers;
    qint64 m_sequence = 0;
    bool m_loaded = false;
};

} // namespace corvane::browser
