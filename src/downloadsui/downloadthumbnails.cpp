#include "downloadsui/downloadthumbnails.h"

#include "storage/thumbnailservice.h"

#include <QPointer>
#include <QUrl>

namespace corvane::downloadsui {

DownloadThumbnails::DownloadThumbnails(QObject *parent)
    : QObject(parent)
{
}

DownloadThumbnails::~DownloadThumbnails() = default;

void DownloadThumbnails::take(const platform::FfmpegRunner &ffmpeg, const QString &cacheDir,
                              std::function<bool(const QString &path)> gone)
{
    m_service = std::make_unique<storage::ThumbnailService>(ffmpeg, cacheDir);
    m_gone = std::move(gone);
}

void DownloadThumbnails::warm(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (!storage::ThumbnailService::isVideoFile(path) || m_requested.contains(path))
            continue;
        m_requested.insert(path);
        QPointer<DownloadThumbnails> self(this);
        m_service->getVideoThumbnailFile(path).then([self, path](const std::optional<QString> &file) {
            if (!self)
                return;
            if (!file) {
                self->m_requested.remove(path); // asked again with the next list build
                return;
            }
            if (self->m_gone(path))
                return;
            self->m_files.insert(path, QUrl::fromLocalFile(*file).toString());
            emit self->arrived();
        });
    }
}

void DownloadThumbnails::forget(const QString &path)
{
    m_files.remove(path);
    m_requested.remove(path);
}

} // namespace corvane::downloadsui
