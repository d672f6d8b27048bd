#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace corvane::downloadsui {

class DownloadsPageState;

// The downloads screen's selection: the selection mode, the selected entries by key, and what is
// done to them all at once (deleted, shared). The mode ends with the last entry let go; the rows show
// which are selected.
class DownloadsSelection : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isSelectionMode READ isSelectionMode NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedItems READ selectedItems NOTIFY selectionChanged)
public:
    explicit DownloadsSelection(DownloadsPageState &page);

    bool isSelectionMode() const { return m_selectionMode; }
    QStringList selectedItems() const { return m_selected; }
    bool contains(const QString &key) const { return m_selected.contains(key); }

    Q_INVOKABLE void toggleSelectionMode();
    Q_INVOKABLE void toggleItemSelection(const QString &key);
    // The current tab's entries (after the search) join the selection.
    Q_INVOKABLE void selectAllItems();
    Q_INVOKABLE void deselectAllItems();
    // Deletes the selected entries (the confirmation was given); answers how many files went.
    Q_INVOKABLE int deleteSelectedItems();
    Q_INVOKABLE void shareSelectedItems();

    // An entry gone from the list leaves the selection; a renamed one stays selected under its new key.
    void forget(const QString &key);
    void rekey(const QString &key, const QString &newKey);

signals:
    void selectionChanged();

private:
    // The selection is over: no entry selected, the mode off.
    void end();

    DownloadsPageState &m_page;
    QStringList m_selected;
    bool m_selectionMode = false;
};

} // namespace corvane::downloadsui
