/*
 * Serves the rows of one tab to the view by role and takes in each refresh as a complete new list.
 * setRows() compares the keys of the new list with those held, then either replaces the changed
 * rows in place or resets the model. data() works out some values only when they are read, such as
 * the speed text, the extension and the clamped segments, so the stored rows stay as they were
 * given.
 */
#include "downloadsui/downloadlistmodel.h"

#include "downloads/downloadtask.h"
#include "i18n/applocale.h"
#include "platform/labeltext.h"
#include "storage/filenaming.h"

namespace corvane::downloadsui {

int DownloadListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DownloadListModel::data(const QModelIndex &index, int role) const
{
    // An index that is invalid, out of range or from another model is turned away here, which
    // keeps the at() below within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DownloadRow &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return platform::LabelText::clean(r.name);
    case KeyRole:
        return r.key;
    case PathRole:
        return r.path;
    case TaskIdRole:
        return r.taskId;
    case ProgressRole:
        return r.progress;
    case IsCompleteRole:
        return r.isComplete;
    case IsFailedRole:
        return r.isFailed;
    case IsPausedRole:
        return r.isPaused;
    case SpeedTextRole:
        // The speed is held in KB/s and changes unit at 1024: 1536 becomes 1536 / 1024 = 1.5 and
        // gets " MB/s", while 1023 stays in KB/s. Zero or less gives an empty text.
        return r.speed > 0 ? (r.speed >= 1024 ? i18n::decimalText(r.speed / 1024.0, 1, i18n::currentLocale()) + QStringLiteral(" MB/s")
                                              : i18n::decimalText(r.speed, 1, i18n::currentLocale()) + QStringLiteral(" KB/s"))
                           : QString();
    case SegmentedRole:
        return r.segmented;
    case ConnectionsRole:
        return r.connections;
    case SegmentsRole: {
        QVariantList list;
        // Each segment is held to a percentage for the view: 120 becomes 100 and -5 becomes 0.
        for (int v : r.segments)
            list.append(std::clamp(v, 0, 100));
        return list;
    }
    case StatusLabelRole:
        return r.statusLabel;
    case ExtensionRole:
        // Taken from the name, not the path, because a queue task has no path.
        return storage::FileNaming::extensionOf(r.name);
    case QualityRole:
        return r.quality;
    case SelectedRole:
        return r.selected;
    case HasFileRole:
        return !r.path.isEmpty();
    case PlatformRole:
        return r.platform;
    case ThumbnailRole:
        return r.thumbnail;
    default:
        return {};
    }
}

QHash<int, QByteArray> DownloadListModel::roleNames() const
{
    // Delegates reach a role by these names, so a role added to the enum needs an entry here too.
    return {{KeyRole, "key"},
            {NameRole, "name"},
            {PathRole, "path"},
            {TaskIdRole, "taskId"},
            {ProgressRole, "progress"},
            {IsCompleteRole, "isComplete"},
            {IsFailedRole, "isFailed"},
            {IsPausedRole, "isPaused"},
            {SpeedTextRole, "speedText"},
            {SegmentedRole, "segmented"},
            {ConnectionsRole, "connections"},
            {SegmentsRole, "segments"},
            {StatusLabelRole, "statusLabel"},
            {ExtensionRole, "extension"},
            {QualityRole, "quality"},
            {SelectedRole, "selected"},
            {HasFileRole, "hasFile"},
            {PlatformRole, "platform"},
            {ThumbnailRole, "thumbnail"}};
}

void DownloadListModel::setRows(QList<DownloadRow> rows)
{
    // The sizes are compared first so that at(i) stays in range for both lists; the loop then ends
    // at the first differing key.
    bool sameKeys = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows.at(i).key == m_rows.at(i).key;
    if (sameKeys) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == m_rows.at(i))
                continue;
            // The row is stored before the signal, since views read the new values while handling
            // it. No roles are named, which tells them that any role may have changed.
            m_rows[i] = rows.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    // The old size is taken before the move. A reset that swaps five rows for five others
    // therefore leaves countChanged() out.
    const int before = int(m_rows.size());
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (before != m_rows.size())
        emit countChanged();
}

} // namespace corvane::downloadsui
