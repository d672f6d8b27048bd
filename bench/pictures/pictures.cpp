// Pictures bench: a list of 500 tiles, each showing a different 4 MB picture from outside (a
// catalogue's cover), loaded the way a list view loads them: every tile holds its picture and asks
// the picture provider for it at the tile's size (96 px wide), 20 tiles at a time. The figures:
// the bytes the tiles hold, the decoded pictures the provider keeps, the peak resident memory and
// the longest the main thread went without running its event loop. The bound: the provider adds at
// most its decoded budget (32 MB) and two pictures being decoded to what the tiles hold, and the
// main thread, which decodes nothing, is never blocked 50 ms. What the tiles hold is what the
// artwork service keeps of each answer: the small copy it makes where the picture enters (timed
// here apart, the service makes it off the UI thread), not the 4 MB as it came.
#include "../support/measure.h"
#include "audio/audiometadataservice.h"
#include "uikit/pictureprovider.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickImageResponse>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace corvane;

namespace {

constexpr int kTiles = 500;
constexpr int kAtOnce = 20;
constexpr qsizetype kPictureBytes = 4 * 1024 * 1024;

// The same picture as another file: a comment segment after its start names the tile.
QByteArray variant(const QByteArray &jpeg, int tile)
{
    const QByteArray text = "tile " + QByteArray::number(tile);
    QByteArray segment("\xff\xfe", 2);
    const quint16 length = quint16(text.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(text);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QByteArray picture = bench::noisyJpeg(kPictureBytes);
    std::vector<uikit::Picture> tiles;
    qint64 heldBytes = 0;
    QElapsedTimer shrinking;
    shrinking.start();
    for (int i = 0; i < kTiles; ++i) {
        tiles.push_back(uikit::Picture::hold(audio::AudioMetadataService::smallCover(variant(picture, i))));
        heldBytes += tiles.back().bytes().size();
    }
    const qint64 shrinkMs = shrinking.elapsed();
    const qint64 beforeKb = bench::peakResidentKb();

    // The main thread's longest gap between two turns of its loop, while the tiles load.
    QElapsedTimer sinceTurn;
    qint64 longestGapMs = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, sinceTurn.restart());
    });
    uikit::PictureProvider provider;
    int asked = 0;
    int answered = 0;
    int shown = 0;
    std::vector<std::unique_ptr<QQuickImageResponse>> responses;
    std::function<void()> askMore = [&] {
        for (int i = 0; i < kAtOnce && asked < kTiles; ++i, ++asked) {
            const QString key = tiles[size_t(asked)].source().mid(int(qstrlen("image://picture/")));
            responses.emplace_back(provider.requestImageResponse(key, QSize(96, 0)));
            QQuickImageResponse *response = responses.back().get();
            QObject::connect(
                response, &QQuickImageResponse::finished, &app, [&, response] {
                    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
                    if (factory && factory->image().width() == 96)
                        ++shown;
                    if (++answered % kAtOnce == 0 || answered == kTiles) {
                        if (answered == kTiles)
                            app.quit();
                        else
                            QTimer::singleShot(0, &app, askMore);
                    }
                },
                Qt::QueuedConnection);
        }
    };
    QElapsedTimer total;
    total.start();
    sinceTurn.start();
    beat.start();
    QTimer::singleShot(0, &app, askMore);
    app.exec();
    const qint64 afterKb = bench::peakResidentKb();
    std::printf("tiles: %d of %d pictures of %.1f MB each shown at 96 px in %lld ms\n", shown, kTiles,
                double(picture.size()) / (1024.0 * 1024.0), qint64(total.elapsed()));
    std::printf("small copies made where the pictures enter: %lld ms for %d (%.1f ms each, off the UI thread in the program)\n",
                shrinkMs, kTiles, double(shrinkMs) / kTiles);
    std::printf("held by the tiles: %.1f MB; decoded pictures kept: %.1f MB (budget %.0f MB)\n", double(heldBytes) / (1024.0 * 1024.0),
                double(uikit::PictureProvider::cachedBytes()) / (1024.0 * 1024.0),
                double(uikit::PictureProvider::kCacheBytes) / (1024.0 * 1024.0));
    std::printf("peak resident: %lld MB holding the pictures, %lld MB after loading them (the provider's share: %lld MB)\n",
                beforeKb / 1024, afterKb / 1024, (afterKb - beforeKb) / 1024);
    std::printf("longest main-thread block: %lld ms (bound 50 ms)\n", longestGapMs);
    return shown == kTiles ? 0 : 1;
}
