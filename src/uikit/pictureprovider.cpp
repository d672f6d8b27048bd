/*
 * Keeps outside pictures in one process-wide table under a digest key and answers view requests
 * for them by decoding on a small thread pool. Picture::hold and Picture::file both go through
 * shared, which enters the picture in the table; source() turns its key into an address. A request
 * for that address looks the key up, queues the work, and ends in answer, which uses the decoded
 * cache or decodes, then finishes the response. One mutex guards both the table and the cache, and
 * it is not held while a file is read or a picture decoded.
 */
#include "uikit/pictureprovider.h"

#include "platform/boundedimage.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QQmlEngine>
#include <QThreadPool>

namespace corvane::uikit {

// Either bytes or path is filled, not both; a non-empty path is what sends a request to
// decodeFile.
struct Picture::Held {
    QString key;
    QByteArray bytes;
    // For a picture file: its path, read when asked.
    QString path;
};

namespace {

struct Store {
    QMutex mutex;
    // Weak references, so the table does not keep a picture alive; an expired entry stays until it
    // is replaced or swept.
    QHash<QString, std::weak_ptr<const Picture::Held>> held;
    // Gone holders are swept when the table has grown past twice what was alive at the last sweep.
    qsizetype sweepAt = 64;
    QCache<QString, QImage> decoded{PictureProvider::kCacheBytes};
};

Store &store()
{
    static Store s;
    return s;
}

QThreadPool &decoders()
{
    // Two at a time: each may hold one whole picture of kLargestSourcePixels while it is scaled.
    static QThreadPool *pool = [] {
        // Never deleted, so no destructor waits at exit for a decode still running.
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

QString prefix() { return QStringLiteral("image://%1/").arg(QLatin1String(PictureProvider::kName)); }

std::shared_ptr<const Picture::Held> heldFor(const QString &key)
{
    QMutexLocker lock(&store().mutex);
    const auto it = store().held.constFind(key);
    // An expired entry gives null, the same as an unknown key.
    return it == store().held.constEnd() ? nullptr : it->lock();
}

} // namespace

Picture Picture::hold(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    const QString key = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return shared(Held{key, bytes, {}});
}

Picture Picture::file(const QString &path)
{
    if (path.isEmpty())
        return {};
    // The leading "file" line keeps a path's key apart from that of a picture whose bytes spell
    // the same path.
    const QByteArray named = "file\n" + path.toUtf8();
    return shared(Held{QString::fromLatin1(QCryptographicHash::hash(named, QCryptographicHash::Sha256).toHex()), {}, path});
}

Picture Picture::shared(Held held)
{
    Store &s = store();
    // Lookup and insertion share one lock, so two threads holding the same bytes get the same
    // Held; operator== compares pointers and relies on this.
    QMutexLocker lock(&s.mutex);
    Picture picture;
    // Copied first because held is moved from before the insert needs its key.
    const QString key = held.key;
    if (const auto it = s.held.constFind(key); it != s.held.constEnd())
        picture.m_held = it->lock();
    if (!picture.m_held) {
        picture.m_held = std::make_shared<const Held>(std::move(held));
        s.held.insert(key, picture.m_held);
    }
    // The first sweep comes at 65 entries. If 50 survive, the next waits until there are more than
    // 100; if 10 survive, the floor of 64 applies.
    if (s.held.size() > s.sweepAt) {
        s.held.removeIf([](const auto &entry) { return entry.value().expired(); });
        s.sweepAt = std::max<qsizetype>(64, 2 * s.held.size());
    }
    return picture;
}

QString Picture::source() const { return m_held ? prefix() + m_held->key : QString(); }

QByteArray Picture::bytes() const { return m_held ? m_held->bytes : QByteArray(); }

QQuickTextureFactory *PictureResponse::textureFactory() const
{
    return QQuickTextureFactory::textureFactoryForImage(m_image);
}

QString PictureResponse::errorString() const { return m_image.isNull() ? QStringLiteral("no picture") : QString(); }

void PictureResponse::finish(const QImage &image)
{
    // Only the first call gets through, so finished() is emitted once.
    if (m_done.exchange(true))
        return;
    m_image = image;
    emit finished();
}

void PictureResponse::decodeFile(const QString &path, QSize requestedSize, const QString &cacheKey)
{
    decoders().start([this, path, requestedSize, cacheKey] {
        // A link to a device or a pipe is no picture, and is never opened: a read could never end.
        const QFileInfo info(path);
        QByteArray bytes;
        QFile file(path);
        // The extra byte shows a file that grew after its size was checked: 33,554,433 bytes read
        // means it is over the limit.
        if (info.isFile() && info.size() <= PictureProvider::kLargestFileBytes && file.open(QIODevice::ReadOnly))
            bytes = file.read(PictureProvider::kLargestFileBytes + 1);
        if (bytes.size() > PictureProvider::kLargestFileBytes)
            bytes.clear();
        // A file written again is another picture.
        const QString version = cacheKey + QLatin1Char('/') + QString::number(info.lastModified().toMSecsSinceEpoch())
                                + QLatin1Char('/') + QString::number(info.size());
        // An unreadable file passes an empty key, so nothing is looked up or kept for it.
        answer(bytes, requestedSize, bytes.isEmpty() ? QString() : version);
    });
}

void PictureResponse::decode(const QByteArray &bytes, QSize requestedSize, const QString &cacheKey)
{
    decoders().start([this, bytes, requestedSize, cacheKey] { answer(bytes, requestedSize, cacheKey); });
}

void PictureResponse::answer(const QByteArray &bytes, QSize requestedSize, const QString &cacheKey)
{
    // The engine keeps an answer until it has finished, so the decoder may answer it from its thread.
    {
        // Each requested size is its own entry: one picture asked for at 48x48 and 96x96 is kept
        // twice.
        const QString sized = cacheKey + QLatin1Char('@') + QString::number(requestedSize.width()) + QLatin1Char('x')
                              + QString::number(requestedSize.height());
        if (!cacheKey.isEmpty()) {
            QMutexLocker lock(&store().mutex);
            if (const QImage *kept = store().decoded.object(sized)) {
                // Copied under the lock, since another thread's insert may evict and delete the
                // cached object.
                const QImage image = *kept;
                lock.unlock();
                finish(image);
                return;
            }
        }
        const QImage image = PictureProvider::decode(bytes, requestedSize);
        if (!cacheKey.isEmpty() && !image.isNull()) {
            QMutexLocker lock(&store().mutex);
            // The cache owns this copy and may delete it at once if it costs too much, so the
            // local image is what gets answered. A 512x512 picture at 4 bytes a pixel costs 1 MiB.
            store().decoded.insert(sized, new QImage(image), image.sizeInBytes());
        }
        finish(image);
    }
}

void PictureProvider::attach(QQmlEngine &engine)
{
    const QString name = QString::fromLatin1(kName);
    if (!engine.imageProvider(name))
        engine.addImageProvider(name, new PictureProvider);
}

void PictureProvider::attachFor(const QObject *viewObject)
{
    if (QQmlEngine *engine = viewObject ? qmlEngine(viewObject) : nullptr)
        attach(*engine);
}

QImage PictureProvider::decode(const QByteArray &bytes, QSize requestedSize)
{
    return platform::BoundedImage::decode(bytes, requestedSize);
}

qint64 PictureProvider::cachedBytes()
{
    QMutexLocker lock(&store().mutex);
    return store().decoded.totalCost();
}

QQuickImageResponse *PictureProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new PictureResponse;
    // A strong reference, captured below, keeps the picture alive until the queued call runs, even
    // if its last holder goes.
    const std::shared_ptr<const Picture::Held> held = heldFor(id);
    // The work starts once the asker has taken the answer (and can hear it finish); even no picture
    // is answered from a decoding thread.
    QMetaObject::invokeMethod(
        response, [response, held, requestedSize] {
            if (held && !held->path.isEmpty())
                response->decodeFile(held->path, requestedSize, held->key);
            else
                response->decode(held ? held->bytes : QByteArray(), requestedSize, held ? held->key : QString());
        },
        Qt::QueuedConnection);
    return response;
}

} // namespace corvane::uikit
