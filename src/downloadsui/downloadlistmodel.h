#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace corvane::downloadsui {

// One row of a downloads tab, as the list shows it.
struct DownloadRow {
    QString key; // the full path of a stored file, or "task:" + the queue task's id
    QString name;
    QString path;   // the stored file's full path; empty for a queue task
    QString taskId; // the queue task's id; empty for a stored file
    QString url;
    int progress = 0;
    bool isComplete = false;
    bool isFailed = false;
    bool isPaused = false;
    double speed = 0;
    bool segmented = false;
    int connections = 1;
    QList<int> segments;
    QString statusLabel;
    QString platform;
    QString quality;
    QString thumbnail; // file URL of a video's thumbnail, once made
    bool selected = false;
    bool operator==(const DownloadRow &) const = default;
};

// The rows of one tab of the downloads screen. Its state object fills it; a refresh with the same
// rows in the same order only announces changed data, so progress updates keep the scroll place.
class DownloadListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by DownloadsPageState")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        PathRole,
        TaskIdRole,
        ProgressRole,
        IsCompleteRole,
        IsFailedRole,
        IsPausedRole,
        SpeedTextRole,
        SegmentedRole,
        ConnectionsRole,
        SegmentsRole,
        StatusLabelRole,
        ExtensionRole,
        QualityRole,
        SelectedRole,
        HasFileRole,
        PlatformRole,
        ThumbnailRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<DownloadRow> rows);
    const QList<DownloadRow> &rows() const { return m_rows; }

signals:
    void countChanged();

private:
    QList<DownloadRow> m_rows;
};

} // namespace corvane::downloadsui
