#pragma once

#include <QByteArray>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class QQmlEngine;

namespace corvane::uikit {

// A picture that came from outside (a catalogue's cover, a site's icon, art a player holds) as a
// view shows it: its bytes stay while some holder keeps a Picture, and source() is the address a
// view loads through the picture provider. Holders of the same bytes share one copy.
class Picture {
public:
    Picture() = default;
    // Null for empty bytes.
    static Picture hold(const QByteArray &bytes);
    // A picture file the program keeps whose bytes came from outside (a downloaded cover in the
    // cache folder): read on a decoding thread when a view asks, only when it is a regular file of
    // at most PictureProvider::kLargestFileBytes. Null for an empty path.
    static Picture file(const QString &path);
    bool isNull() const { return !m_held; }
    // image://picture/<digest of the bytes>; empty when null.
    QString source() const;
    QByteArray bytes() const;
    bool operator==(const Picture &other) const { return m_held == other.m_held; }

    struct Held;

private:
    static Picture shared(Held held);

    std::shared_ptr<const Held> m_held;
};

// One answer of a picture provider: the bytes are decoded under the provider's limits on its
// decoding threads, never on the UI thread, and the answer is given from there.
class PictureResponse : public QQuickImageResponse {
public:
    QQuickTextureFactory *textureFactory() const override;
    QString errorString() const override;
    // Decodes bytes for requestedSize (cacheKey names the picture in the decoded cache; empty
    // keeps the result out of it), then answers.
    void decode(const QByteArray &bytes, QSize requestedSize, const QString &cacheKey);
    // The same for the picture file at path, read on the decoding thread.
    void decodeFile(const QString &path, QSize requestedSize, const QString &cacheKey);

private:
    // On a decoding thread: the kept or newly decoded picture, then the answer.
    void answer(const QByteArray &bytes, QSize requestedSize, const QString &cacheKey);
    void finish(const QImage &image);

    QImage m_image;
    std::atomic_bool m_done = false;
};

// Serves the views every Picture as image://picture/<key>. A key answers only while a holder keeps
// its picture, so no address made up by a page reads anything. Decoding runs on two threads of its
// own through platform::BoundedImage, whose limits it keeps (raster formats only, the header's size
// checked first, the first frame, scaled to the size asked for). Decoded pictures are kept for list
// tiles within kCacheBytes.
class PictureProvider : public QQuickAsyncImageProvider {
public:
    static constexpr auto kName = "picture";
    static constexpr qint64 kCacheBytes = 32LL * 1024 * 1024;
    // A picture file longer than this is none.
    static constexpr qint64 kLargestFileBytes = 32LL * 1024 * 1024;

    // Registers the provider on engine (once per engine; the engine owns it).
    static void attach(QQmlEngine &engine);
    // Registers it on the engine that made a view's object, if there is one.
    static void attachFor(const QObject *viewObject);
    // platform::BoundedImage::decode: the picture within the limits, scaled to fit requestedSize;
    // null when it is refused or does not decode.
    static QImage decode(const QByteArray &bytes, QSize requestedSize);
    // The bytes of the decoded pictures kept.
    static qint64 cachedBytes();

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;
};

} // namespace corvane::uikit
