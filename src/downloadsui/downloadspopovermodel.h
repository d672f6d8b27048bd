#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "downloads/downloadtask.h"

namespace corvane::downloads {
class CentralDownloadManager;
}

namespace corvane::downloadsui {

class DownloadsRouter;
struct DownloadsViews;

// The desktop downloads popover's list: the six newest tasks of the queue, live, with the buttons
// each state offers. The buttons act by task id.
class DownloadsPopoverModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    static constexpr int kShown = 6;
    enum Role {
        TaskIdRole = Qt::UserRole + 1,
        FileNameRole,
        MediaTypeRole,
        StatusLabelRole,
        ProgressRole,
        ShowsProgressRole,
        CanPauseRole,
        CanResumeRole,
        CanRetryRole,
        CanCancelRole,
        SavedPathRole,
        CanOpenRole,
    };

    // As QML makes it, over the queue and the router of its engine's DownloadsViews (read in
    // classBegin).
    explicit DownloadsPopoverModel(QObject *parent = nullptr);
    explicit DownloadsPopoverModel(const DownloadsViews &views, QObject *parent = nullptr);
    void classBegin() override;
    void componentComplete() override {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void pause(const QString &taskId);
    Q_INVOKABLE void resume(const QString &taskId);
    Q_INVOKABLE void retry(const QString &taskId);
    Q_INVOKABLE void cancel(const QString &taskId);
    // A complete task's saved file, opened by the downloads screen as a tap on its row there opens
    // it (media in the program's players, a file that can run code after asking). False when
    // nothing was asked: the task is not complete or its file is gone.
    Q_INVOKABLE bool open(const QString &taskId);
    // For the download-complete pop-up: a share button only for a file that is there.
    Q_INVOKABLE static bool fileExists(const QString &path);

signals:
    void countChanged();

private:
    void refresh();
    void useViews(const DownloadsViews &views);
    downloads::CentralDownloadManager *m_queue = nullptr;
    DownloadsRouter *m_router = nullptr;
    QList<downloads::DownloadTask> m_tasks;
};

// File checks the download views need without a state object of their own.
class DownloadFiles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE bool exists(const QString &path) const { return DownloadsPopoverModel::fileExists(path); }
    // The file's name as a view shows it, through the labels' one cleaner: a name written with a
    // direction override cannot show its characters in another order.
    Q_INVOKABLE QString shownName(const QString &path) const;
};

} // namespace corvane::downloadsui
