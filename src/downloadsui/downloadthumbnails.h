#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace corvane::platform {
class FfmpegRunner;
}
namespace corvane::storage {
class ThumbnailService;
}

namespace corvane::downloadsui {

// The thumbnails of the downloads screen's listed videos: asked once per file (again after a failed
// try), made by ffmpeg into the storage's thumbnail folder, and forgotten with the file. arrived()
// tells when one is ready; a file gone by then gets none.
class DownloadThumbnails : public QObject {
    Q_OBJECT
public:
    explicit DownloadThumbnails(QObject *parent);
    ~DownloadThumbnails() override;

    // ffmpeg outlives the thumbnails; gone answers whether a file has left the list.
    void take(const platform::FfmpegRunner &ffmpeg, const QString &cacheDir, std::function<bool(const QString &path)> gone);
    // Asks for the thumbnails of the videos among paths not yet asked for.
    void warm(const QStringList &paths);
    // The thumbnail's address ("" until it is made).
    QString thumbnailOf(const QString &path) const { return m_files.value(path); }
    void forget(const QString &path);

signals:
    void arrived();

private:
    std::unique_ptr<storage::ThumbnailService> m_service;
    std::function<bool(const QString &path)> m_gone;
    QSet<QString> m_requested;
    QHash<QString, QString> m_files;
};

} // namespace corvane::downloadsui
