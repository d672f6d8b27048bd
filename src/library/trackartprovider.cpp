#include "library/trackartprovider.h"

#include "audio/audiometadataservice.h"
#include "library/detachedtask.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QList>
#include <QPair>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QQmlEngine>
#include <QRunnable>
#include <QThreadPool>

#include <QCoro/QCoroTask>

namespace corvane::library {

namespace {

struct KnownFiles {
    QMutex mutex;
    QHash<QString, QString> pathByKey;
    // Held art, newest last.
    QList<QPair<QString, QByteArray>> held;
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

// One answer; it lives on the UI thread, where the tag reader is asked.
class TrackArtResponse : public QQuickImageResponse {
public:
    QQuickTextureFactory *textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }
    QString errorString() const override { return m_image.isNull() ? QStringLiteral("no cover") : QString(); }
    void finish(const QImage &image)
    {
        if (m_done)
            return;
        m_done = true;
        m_image = image;
        emit finished();
    }

private:
    QImage m_image;
    bool m_done = false;
};

std::optional<QByteArray> heldArt(const QString &key)
{
    QMutexLocker lock(&known().mutex);
    for (const auto &[heldKey, bytes] : std::as_const(known().held))
        if (heldKey == key)
            return bytes;
    return std::nullopt;
}

void decodeOffThread(QPointer<TrackArtResponse> response, QByteArray bytes, QSize requestedSize)
{
    QThreadPool::globalInstance()->start([response, bytes, requestedSize] {
        QImage image = QImage::fromData(bytes);
        // A view asking for a width or a height alone gets the other in proportion.
        if (!image.isNull() && requestedSize.width() > 0 && requestedSize.height() > 0)
            image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        else if (!image.isNull() && requestedSize.width() > 0)
            image = image.scaledToWidth(requestedSize.width(), Qt::SmoothTransformation);
        else if (!image.isNull() && requestedSize.height() > 0)
            image = image.scaledToHeight(requestedSize.height(), Qt::SmoothTransformation);
        QMetaObject::invokeMethod(qApp, [response, image] {
            if (response)
                response->finish(image);
        }, Qt::QueuedConnection);
    });
}

QCoro::Task<void> answer(QPointer<TrackArtResponse> response, QString path, QSize requestedSize)
{
    const audio::AudioMetadata metadata = co_await audio::AudioMetadataService::instance().read(path);
    if (!response)
        co_return;
    if (!metadata.picture || metadata.picture->isEmpty()) {
        response->finish({});
        co_return;
    }
    decodeOffThread(response, *metadata.picture, requestedSize);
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

QString TrackArtProvider::sourceFor(const QString &path, const QByteArray &art)
{
    if (path.isEmpty() || art.isEmpty())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(path.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(QCryptographicHash::hash(art, QCryptographicHash::Sha256));
    const QString key = QString::fromLatin1(hash.result().toHex());
    {
        QMutexLocker lock(&known().mutex);
        QList<QPair<QString, QByteArray>> &held = known().held;
        for (qsizetype i = 0; i < held.size(); ++i)
            if (held.at(i).first == key) {
                held.removeAt(i);
                break;
            }
        held.append({key, art});
        while (held.size() > kHeldPictures)
            held.removeFirst();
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

void TrackArtProvider::attach(QQmlEngine &engine)
{
    const QString name = QString::fromLatin1(kName);
    if (!engine.imageProvider(name))
        engine.addImageProvider(name, new TrackArtProvider);
}

QQuickImageResponse *TrackArtProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new TrackArtResponse;
    // The loader may ask from its own thread; the answer is made where the tag reader lives.
    response->moveToThread(qApp->thread());
    const std::optional<QString> path = pathFor(id);
    const std::optional<QByteArray> held = heldArt(id);
    QPointer<TrackArtResponse> guarded(response);
    QMetaObject::invokeMethod(qApp, [guarded, path, held, requestedSize] {
        if (!guarded)
            return;
        if (held) {
            decodeOffThread(guarded, *held, requestedSize);
            return;
        }
        if (!path) {
            guarded->finish({});
            return;
        }
        detach(answer(guarded, *path, requestedSize), "reading a cover");
    }, Qt::QueuedConnection);
    return response;
}

} // namespace corvane::library
