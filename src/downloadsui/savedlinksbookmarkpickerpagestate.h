#pragma once

#include "downloadsui/savedlinksbookmarkservice.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::downloadsui {

// The bookmark picker's state: the browser's bookmarks with a tick each, and the chosen URLs
// (also those whose bookmark has gone), stored in the browser preferences only on Save.
class SavedLinksBookmarkPickerPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Each: {url, title, ticked}, newest bookmark first.
    Q_PROPERTY(QVariantList shownBookmarks READ shownBookmarks NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
public:
    explicit SavedLinksBookmarkPickerPageState(QObject *parent = nullptr);

    QVariantList shownBookmarks() const;
    int selectedCount() const { return int(m_selection.size()); }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    QStringList selection() const { return m_selection; }

    // A row's tap: the URL is ticked when it was not, else unticked.
    Q_INVOKABLE void toggle(const QString &url);
    // Stores the choice once; saved() follows.
    Q_INVOKABLE void save();

    // The picker's page, pushed for a result (true after a save).
    static QUrl page() { return QUrl(QStringLiteral("qrc:/Corvane/Downloadsui/qml/SavedLinksBookmarkPickerPage.qml")); }

signals:
    void changed();
    void saved();

private:
    void load();

    QList<SavedLinksBookmark> m_bookmarks;
    QStringList m_selection; // in the order chosen
    bool m_loading = true;
    bool m_saving = false;
};

} // namespace corvane::downloadsui
