#pragma once

#include <QObject>
#include <QString>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::navigation {

// Adds start-page shortcuts from other screens (the desktop quick-link screen): it reads the stored
// list, appends, and writes it back. The start page shows the addition after its next load. The
// composition root makes the program's one and hands it to the screens that add and the start page.
class ShortcutService : public QObject {
    Q_OBJECT
public:
    explicit ShortcutService(platform::PrefsStore *store = nullptr, QObject *parent = nullptr);

    enum class AddOutcome { Added,
                            AlreadyThere,
                            Failed };
    // Appends {label, address (https:// put in front unless it starts with "http"), "", favicon}
    // to the stored list (the defaults when there is none yet), unless a stored shortcut has that
    // address as text. An empty favicon stays empty: the tile shows the site's own icon.
    AddOutcome add(const QString &label, const QString &address, const QString &faviconUrl = {});
    // True when added; false for an address already stored (compared as text) and for any failure.
    bool addShortcut(const QString &label, const QString &address);

signals:
    // A shortcut was stored (the start page may reload).
    void shortcutAdded();

private:
    platform::PrefsStore *m_store;
};

} // namespace corvane::navigation
