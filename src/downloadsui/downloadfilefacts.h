#pragma once

#include "downloadsui/mediainfo.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace corvane::platform {
class FfmpegRunner;
}

namespace corvane::downloadsui {

// What the downloads screen tells of a stored file: its media facts (measured once, kept by the
// storage's cache), the lines of them the row and the file dialog show, and the colour and glyph of
// its type. probed() tells when a file's facts arrive.
class DownloadFileFacts : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit DownloadFileFacts(QObject *parent);
    ~DownloadFileFacts() override;

    // Measures with ffmpeg (it outlives the facts) and keeps them in cache.
    void take(const platform::FfmpegRunner &ffmpeg, storage::MediaFactsCache &cache);
    MediaInfoProbe &probe() { return *m_probe; }
    std::optional<MediaFacts> cached(const QString &path) const { return m_probe->cached(path); }

    // The facts of a stored file ("" until measured) and the file-facts texts.
    Q_INVOKABLE QVariantMap mediaFacts(const QString &path) const;
    Q_INVOKABLE QString factsLine(const QString &path, bool dialog) const;
    Q_INVOKABLE void probeMediaInfo(const QString &path);
    static QString fileTypeColor(const QString &extension);
    static QString fileTypeIcon(const QString &extension);

signals:
    void probed();

private:
    std::unique_ptr<MediaInfoProbe> m_probe;
};

} // namespace corvane::downloadsui
