#pragma once

#include <QObject>
#include <QString>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::navigation {

// Adds start-page shortcuts from other screens (the desktop quick-link screen): it reads the stored
// list, appends, and writes it back. The start page shows the addition after its next load.
class ShortcutService : public QObject {
    Q_OBJECT
public:
    static ShortcutService &instance();
    explicit ShortcutService(platform::PrefsStore *store = nullptr, QObject *parent = nullptr);

    // True when added; false for an address already stored (compared as text) and for any failure.
    bool addShortcut(const QString &label, const QString &address);

signals:
    // A shortcut was stored (the start page may reload).
    void shortcutAdded();

private:
    platform::PrefsStore *m_store;
};

} // namespace corvane::navigation
