/*
 * Turns local file paths into image sources and answers requests for them with the cover read from
 * the file's tags. sourceFor records the path under its digest in one process-wide table;
 * requestImageResponse looks the digest up there, returns an unfinished response and leaves it to
 * the application thread to start the tag read, after which the response decodes the bytes. A path
 * must therefore have gone through sourceFor in this run before its key finds anything.
 */
#include "library/trackartprovider.h"

#include "audio/audiometadataservice.h"
#include "library/detachedtask.h"
#include "uikit/pictureprovider.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QQmlEngine>

#include <QCoro/QCoroTask>

namespace corvane::library {

namespace {

// Shared by all provider instances and possibly reached from several threads, so pathByKey is
// touched only under mutex. Entries are added and not removed.
struct KnownFiles {
    QMutex mutex;
    QHash<QString, QString> pathByKey;
};

KnownFiles &known()
{
    static KnownFiles files;
    return files;
}

QString keyFor(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<void> answer(audio::AudioMetadataService *tags, QPointer<uikit::PictureResponse> response, QString path, QSize requestedSize)
{
    const audio::AudioMetadata metadata = co_await tags->read(path);
    // The response may be destroyed while the tags are read.
    if (!response)
        co_return;
    // The tag reader keeps the small cover; the decoded one is kept under the digest of its bytes,
    // so a file given another cover shows the new one.
    const QByteArray cover = metadata.picture.value_or(QByteArray());
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(cover, QCryptographicHash::Sha256).toHex());
    // The digest of empty bytes would be the same for every file without a cover, so an empty key
    // is passed for those.
    response->decode(cover, requestedSize, cover.isEmpty() ? QString() : digest);
}

} // namespace

QString TrackArtProvider::sourceFor(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString key = keyFor(path);
    {
        QMutexLocker lock(&known().mutex);
        known().pathByKey.insert(key, path);
    }
    return QStringLiteral("image://%1/%2").arg(QLatin1String(kName), key);
}

std::optional<QString> TrackArtProvider::pathFor(const QString &key)
{
    QMutexLocker lock(&known().mutex);
    const auto it = known().pathByKey.constFind(key);
    if (it == known().pathByKey.constEnd())
        return std::nullopt;
    return *it;
}

TrackArtProvider::TrackArtProvider(audio::AudioMetadataService &tags)
    : m_tags(tags)
{
}

void TrackArtProvider::attach(QQmlEngine &engine, audio::AudioMetadataService &tags)
{
    const QString name = QString::fromLatin1(kName);
    if (!engine.imageProvider(name))
        engine.addImageProvider(name, new TrackArtProvider(tags));
}

QQuickImageResponse *TrackArtProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new uikit::PictureResponse;
    // The loader may ask from its own thread; the tag reader is asked where it lives.
    response->moveToThread(qApp->thread());
    const std::optional<QString> path = pathFor(id);
    QPointer<uikit::PictureResponse> guarded(response);
    // On the application thread too this waits for the event loop, so no decoding starts inside
    // the request itself.
    QMetaObject::invokeMethod(
        qApp, [tags = &m_tags, guarded, path, requestedSize] {
            if (!guarded)
                return;
            if (!path) {
                guarded->decode({}, requestedSize, {});
                return;
            }
            detach(answer(tags, guarded, *path, requestedSize), "reading a cover");
        },
        Qt::QueuedConnection);
    return response;
}

} // namespace corvane::library
