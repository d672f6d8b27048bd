#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace corvane::downloadsui {

class DownloadsPageState;

// The queue controls of the downloads screen's unfinished rows, by task id: only a task the list
// shows is steered.
class DownloadTaskControls : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit DownloadTaskControls(DownloadsPageState &page);

    Q_INVOKABLE void retryTask(const QString &taskId);
    Q_INVOKABLE void cancelTask(const QString &taskId);
    Q_INVOKABLE void pauseTask(const QString &taskId);
    Q_INVOKABLE void resumeTask(const QString &taskId);

private:
    DownloadsPageState &m_page;
};

} // namespace corvane::downloadsui
