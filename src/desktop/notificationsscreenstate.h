#pragma once

#include "desktop/notificationmodel.h"

#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace corvane::desktop {

class NotificationService;

// The rows of the notifications screen: the service's list as last delivered, newest first.
class NotificationListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { IdRole = Qt::UserRole + 1,
                TitleRole,
                MessageRole,
                TimeRole,
                ReadRole,
                IconRole,
                ColourRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<NotificationModel> &rows() const { return m_rows; }
    void setRows(const QList<NotificationModel> &rows);

private:
    QList<NotificationModel> m_rows;
};

// The notifications screen's state: follows the service's list from creation to disposal; a tap
// opens an item, a swipe deletes exactly that item with an undo, and the list can be marked read
// or cleared.
class NotificationsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel *items READ items CONSTANT)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY listChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY listChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
public:
    // service null: the app's one service.
    explicit NotificationsScreenState(NotificationService *service = nullptr, QObject *parent = nullptr);

    QAbstractItemModel *items() { return &m_model; }
    int unreadCount() const;
    bool empty() const { return m_model.rowCount() == 0; }
    bool loading() const { return m_loading; }
    bool canUndo() const { return m_deleted.has_value(); }

    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void markAllAsRead();
    Q_INVOKABLE void clearAll();
    // A completed swipe on a row; the screen then offers the undo.
    Q_INVOKABLE void swipeDeleted(int row);
    Q_INVOKABLE void undoDelete();
    // The undo bar went without its action: the deletion stands.
    Q_INVOKABLE void forgetDeleted();

    // The creation time as the rows show it.
    static QString timeText(const QDateTime &time);

signals:
    void listChanged();
    void loadingChanged();
    void canUndoChanged();

private:
    void updateNotifications();

    NotificationService &m_service;
    NotificationListModel m_model;
    bool m_loading = false;
    std::optional<std::pair<NotificationModel, int>> m_deleted;
};

} // namespace corvane::desktop
