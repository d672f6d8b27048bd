#pragma once

#include "navigation/shortcut.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <functional>

namespace corvane::platform {
class PrefsStore;
}

namespace corvane::navigation {

// The start page's shortcut tiles: the stored list as the page shows it and whether it is being
// edited. Each change reads the stored list, changes it and writes it back, so that an addition
// made elsewhere meanwhile (ShortcutService) is kept.
class HomeShortcuts : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // The tiles in grid order: {label, url, iconKey, faviconUrl, tileLabel, iconKind}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY listChanged)
    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY editingChanged)
public:
    struct Hooks {
        std::function<platform::PrefsStore &()> store;
        // Whether a list read now is still shown (the start screen is mounted).
        std::function<bool()> mounted;
    };

    explicit HomeShortcuts(Hooks hooks, QObject *parent = nullptr);

    const QList<Shortcut> &list() const { return m_list; }
    // The tiles for the view: each shortcut with its tile label, icon kind and favicon.
    QVariantList rows() const;
    bool editing() const { return m_editing; }
    void setEditing(bool editing);

    // The stored list, repaired; the default tiles when it cannot be read.
    void load();
    // False when nothing changed (an index outside the list, a URL already there).
    Q_INVOKABLE bool remove(int index);
    Q_INVOKABLE bool add(const QString &label, const QString &url);
    // The add-shortcut sheet's shortcut as it made it: {label, url, iconKey, faviconUrl}.
    Q_INVOKABLE bool addEntry(const QVariantMap &entry);

signals:
    void listChanged();
    void editingChanged();

private:
    bool addValue(const Shortcut &added);
    void set(QList<Shortcut> list);

    Hooks m_hooks;
    QList<Shortcut> m_list;
    bool m_editing = false;
};

} // namespace corvane::navigation
