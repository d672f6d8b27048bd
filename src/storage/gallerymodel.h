#pragma once

#include <QAbstractListModel>
#include <QQmlParserStatus>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QSet>

#include <memory>

#include <QCoro/QCoroTask>

namespace corvane::platform {
class FfmpegRunner;
class Paths;
class ShareSheet;
}

namespace corvane::storage {

class PrivateVaultStore;
class StorageService;
class ThumbnailService;

// The gallery's grid: the saved media of the product's folders, filtered by the chips (all,
// images, videos, audio), with the per-file actions. Follows the storage service's list, so a file
// deleted or moved to the locked folder leaves the grid at once.
class GalleryModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // "all", "images", "videos" or "audio".
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    // PreviewRole: a picture for the tile (the image itself, a video's thumbnail once made), or "".
    enum Role { PathRole = Qt::UserRole + 1,
                NameRole,
                KindRole,
                UrlRole,
                ModifiedRole,
                PreviewRole };

    // The grid QML makes: its engine hands it the StorageStores attached to it as it starts it.
    explicit GalleryModel(QObject *parent = nullptr);
    GalleryModel(StorageService &storage, PrivateVaultStore &vault, const platform::Paths &paths, platform::ShareSheet &sheet,
                 const platform::FfmpegRunner &ffmpeg, QObject *parent = nullptr);
    ~GalleryModel() override;

    void classBegin() override;
    void componentComplete() override {}

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    bool loading() const { return m_loading; }

    // Lists the files again (the Refresh button). Done when the grid shows the new list.
    Q_INVOKABLE void refresh();
    QCoro::Task<void> reload();
    // Deletes the file of that full path; false (with message()) when it could not be deleted.
    Q_INVOKABLE bool remove(const QString &path);
    // Moves the file into the locked folder; message() tells the outcome.
    Q_INVOKABLE void moveToLockedFolder(const QString &path);
    QCoro::Task<bool> moveToLocked(QString path);
    Q_INVOKABLE QStringList paths() const;
    // The shown files of one kind ("image", "video", "audio"), in grid order.
    Q_INVOKABLE QStringList pathsOfKind(const QString &kind) const;
    // The grid's files without those of one kind, in grid order.
    Q_INVOKABLE QStringList pathsExceptKind(const QString &kind) const;
    // Through the system share sheet; message() says so when there is none (as on Linux).
    Q_INVOKABLE void share(const QString &path);

signals:
    void filterChanged();
    void countChanged();
    void loadingChanged();
    // A text for the message bar.
    void message(const QString &text);
    void moved(const QString &path, bool ok);
    // A move was refused because no PIN exists yet: the page sets one up, then moves path again.
    void pinSetupRequested(const QString &path);

private:
    struct Row {
        QString path;
        QString kind;
        QDateTime modified;
    };
    void setRows(QList<Row> rows);
    void dropPath(const QString &path);
    void requestThumbnails();
    void take(StorageService &storage, PrivateVaultStore &vault, const platform::Paths &paths, platform::ShareSheet &sheet,
              const platform::FfmpegRunner &ffmpeg);

    // Set at construction, or from the engine's table for the grid QML makes.
    StorageService *m_storage = nullptr;
    PrivateVaultStore *m_vault = nullptr;
    const platform::Paths *m_paths = nullptr;
    platform::ShareSheet *m_sheet = nullptr;
    std::unique_ptr<ThumbnailService> m_thumbnails;
    QHash<QString, QString> m_previews;
    QSet<QString> m_asked;
    QString m_filter = QStringLiteral("all");
    QList<Row> m_rows;
    bool m_loading = false;
    quint64 m_generation = 0;
};

} // namespace corvane::storage
