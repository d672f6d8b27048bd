/*
 * Keeps a list model in step with the notification service and turns taps and swipes on its rows
 * into service calls. Rows travel one way: the service signals a change, the whole list is copied
 * into the model, and listChanged makes bindings read the unread count and emptiness again. The
 * actions ask the service and leave the model alone. A swiped item is remembered with its position
 * until it is put back, forgotten or replaced by the next deletion.
 */
#include "desktop/notificationsscreenstate.h"

#include "desktop/notificationservice.h"
#include "i18n/applocale.h"

#include <QLocale>

namespace corvane::desktop {

using namespace Qt::StringLiterals;

QVariant NotificationListModel::data(const QModelIndex &index, int role) const
{
    // Child, foreign and out-of-range indexes end here, because at() below needs a row that
    // exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NotificationModel &n = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return n.id;
    case TitleRole:
    case Qt::DisplayRole:
        return n.title;
    case MessageRole:
        return n.message;
    case TimeRole:
        return NotificationsScreenState::timeText(n.createdAt);
    case ReadRole:
        return n.isRead;
    case IconRole:
        return NotificationModel::icon(n.type);
    case ColourRole:
        return NotificationModel::colour(n.type);
    default:
        return {};
    }
}

QHash<int, QByteArray> NotificationListModel::roleNames() const
{
    return {{IdRole, "notificationId"}, {TitleRole, "title"}, {MessageRole, "message"}, {TimeRole, "time"}, {ReadRole, "isRead"}, {IconRole, "typeIcon"}, {ColourRole, "colour"}};
}

void NotificationListModel::setRows(const QList<NotificationModel> &rows)
{
    // A reset announces the whole list as new, so views drop their old indexes and read all rows
    // again.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

NotificationsScreenState::NotificationsScreenState(NotificationService *service, QObject *parent)
    : QObject(parent)
    , m_service(service ? *service : NotificationService::instance())
{
    m_loading = true;
    m_model.setRows(m_service.notifications());
    m_loading = false;
    // Connected after the first fill, so listChanged starts with the first change that follows
    // construction.
    connect(&m_service, &NotificationService::notificationsChanged, this, &NotificationsScreenState::updateNotifications);
}

int NotificationsScreenState::unreadCount() const
{
    return int(std::count_if(m_model.rows().cbegin(), m_model.rows().cend(), [](const NotificationModel &n) { return !n.isRead; }));
}

QString NotificationsScreenState::timeText(const QDateTime &time)
{
    // In the interface language, which need not be the system's.
    const i18n::AppLocale language = i18n::currentLocale();
    return i18n::longDateText(time.date(), language) + u' '
           + i18n::formattingLocale(language).toString(time.time(), QLocale::ShortFormat);
}

void NotificationsScreenState::updateNotifications()
{
    m_model.setRows(m_service.notifications());
    emit listChanged();
}

void NotificationsScreenState::open(int row)
{
    if (row < 0 || row >= m_model.rowCount())
        return;
    // A copy: marking it read replaces the rows.
    const NotificationModel notification = m_model.rows().at(row);
    m_service.openNotification(notification);
}

void NotificationsScreenState::markAllAsRead() { m_service.markAllAsRead(); }

void NotificationsScreenState::clearAll() { m_service.clearAllNotifications(); }

// A swipe may arrive after the service's list has changed, so the item is compared as well as the
// position. On a mismatch nothing is deleted, rather than a neighbour.
void NotificationsScreenState::swipeDeleted(int row)
{
    // The row shown is the service's row at the same position: the screen never reorders.
    if (row < 0 || row >= m_model.rowCount() || m_service.notifications().value(row) != m_model.rows().at(row))
        return;
    const std::optional<NotificationModel> removed = m_service.deleteNotificationAt(row);
    if (!removed)
        return;
    // One deletion is kept: a second swipe overwrites the first, which can then no longer be
    // undone.
    m_deleted = std::pair{*removed, row};
    emit canUndoChanged();
}

void NotificationsScreenState::undoDelete()
{
    if (!m_deleted)
        return;
    // Emptied before the service is called, so a second tap, or a call coming back through a
    // signal, finds nothing left to restore.
    const auto [notification, position] = *std::exchange(m_deleted, std::nullopt);
    m_service.restoreNotification(notification, position);
    emit canUndoChanged();
}

void NotificationsScreenState::forgetDeleted()
{
    if (m_deleted) {
        m_deleted.reset();
        emit canUndoChanged();
    }
}

} // namespace corvane::desktop
