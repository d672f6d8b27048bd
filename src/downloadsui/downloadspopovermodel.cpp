/*
 * Shows the first kShown tasks of the queue as a flat list and passes the user's actions back by
 * task id. Each tasksChanged() runs refresh(), which copies the tasks into m_tasks, and data()
 * works out from a task's status which actions its row offers. Actions don't touch the rows
 * themselves; a change shows once the queue signals it.
 */
#include "downloadsui/downloadspopovermodel.h"

#include "downloads/centraldownloadmanager.h"
#include "platform/labeltext.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/downloadsviews.h"

#include <QFileInfo>

using corvane::downloads::DownloadStatus;

namespace corvane::downloadsui {

DownloadsPopoverModel::DownloadsPopoverModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

DownloadsPopoverModel::DownloadsPopoverModel(const DownloadsViews &views, QObject *parent)
    : QAbstractListModel(parent)
{
    useViews(views);
}

void DownloadsPopoverModel::classBegin()
{
    // A model QML creates gets its views here, when its engine can be asked. Views given to the
    // constructor stay, and refresh() is not connected a second time.
    if (!m_queue)
        useViews(uikit::tableOf<DownloadsViews>(*this));
}

void DownloadsPopoverModel::useViews(const DownloadsViews &views)
{
    // Pointers, not copies: the queue and the router must outlive the model's use of them.
    m_queue = &views.queue;
    m_router = &views.router;
    connect(m_queue, &downloads::CentralDownloadManager::tasksChanged, this, &DownloadsPopoverModel::refresh);
    refresh();
}

void DownloadsPopoverModel::refresh()
{
    QList<downloads::DownloadTask> tasks = m_queue->tasks().mid(0, kShown);
    bool sameIds = tasks.size() == m_tasks.size();
    for (qsizetype i = 0; sameIds && i < tasks.size(); ++i)
        sameIds = tasks.at(i).id == m_tasks.at(i).id;
    // The same ids in the same order, as on a progress step, only update the rows, so the view
    // keeps its delegates. Going from a, b to c, a, b resets the model. Two empty lists signal
    // nothing, as there is no row to name.
    if (sameIds) {
        m_tasks = std::move(tasks);
        if (!m_tasks.isEmpty())
            emit dataChanged(index(0), index(int(m_tasks.size()) - 1));
        return;
    }
    const qsizetype before = m_tasks.size();
    beginResetModel();
    m_tasks = std::move(tasks);
    endResetModel();
    // With kShown rows already filled, a new task pushes another out and the count stays the same.
    if (before != m_tasks.size())
        emit countChanged();
}

int DownloadsPopoverModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tasks.size());
}

QVariant DownloadsPopoverModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const downloads::DownloadTask &t = m_tasks.at(index.row());
    const bool unfinished = t.status == DownloadStatus::Downloading || t.status == DownloadStatus::Queued
                            || t.status == DownloadStatus::Saving || t.status == DownloadStatus::Paused;
    switch (role) {
    case Qt::DisplayRole:
    case FileNameRole:
        // Often a page's title, as the page set it.
        return platform::LabelText::clean(t.fileName);
    case TaskIdRole:
        return t.id;
    case MediaTypeRole:
        return t.mediaType;
    case StatusLabelRole:
        return t.statusLabel();
    case ProgressRole:
        return t.progress;
    case ShowsProgressRole:
        return unfinished;
    case CanPauseRole:
        return t.status == DownloadStatus::Downloading;
    case CanResumeRole:
        return t.status == DownloadStatus::Paused;
    case CanRetryRole:
        return t.status == DownloadStatus::Failed || t.status == DownloadStatus::Cancelled;
    case CanCancelRole:
        return unfinished;
    case SavedPathRole:
        return t.savedPath.value_or(QString());
    case CanOpenRole:
        // Goes by the task alone and doesn't look at the disk; open() checks the file when it is
        // asked for.
        return t.status == DownloadStatus::Complete && t.savedPath && !t.savedPath->isEmpty();
    default:
        return {};
    }
}

QHash<int, QByteArray> DownloadsPopoverModel::roleNames() const
{
    return {{TaskIdRole, "taskId"}, {FileNameRole, "fileName"}, {MediaTypeRole, "mediaType"}, {StatusLabelRole, "statusLabel"}, {ProgressRole, "progress"}, {ShowsProgressRole, "showsProgress"}, {CanPauseRole, "canPause"}, {CanResumeRole, "canResume"}, {CanRetryRole, "canRetry"}, {CanCancelRole, "canCancel"}, {SavedPathRole, "savedPath"}, {CanOpenRole, "canOpen"}};
}

void DownloadsPopoverModel::pause(const QString &taskId) { m_queue->pauseTask(taskId); }
void DownloadsPopoverModel::resume(const QString &taskId) { m_queue->resumeTask(taskId); }
void DownloadsPopoverModel::retry(const QString &taskId) { m_queue->retryTask(taskId); }
void DownloadsPopoverModel::cancel(const QString &taskId) { m_queue->cancelTask(taskId); }

bool DownloadsPopoverModel::open(const QString &taskId)
{
    // Asks the queue, not m_tasks, so a task that has since dropped out of the shown rows still
    // opens. The checks run left to right, so savedPath is read only when set.
    const std::optional<downloads::DownloadTask> task = m_queue->taskById(taskId);
    if (!task || task->status != DownloadStatus::Complete || !task->savedPath || !fileExists(*task->savedPath))
        return false;
    m_router->openDownloadedFile(*task->savedPath);
    return true;
}

QString DownloadFiles::shownName(const QString &path) const
{
    // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole text; for /x/a.mp4 it
    // gives 2 and mid(3) leaves a.mp4.
    return platform::LabelText::clean(QStringView(path).mid(path.lastIndexOf(u'/') + 1));
}

bool DownloadsPopoverModel::fileExists(const QString &path)
{
    return !path.trimmed().isEmpty() && QFileInfo(path).isFile();
}

} // namespace corvane::downloadsui
