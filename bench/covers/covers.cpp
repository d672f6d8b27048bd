// Covers bench: a library of 500 songs, each with a 4 MB embedded cover, read the way the library
// screens read it (every tile asks for its song's tags and keeps the cover it gets, as the address
// its picture loads from), against the same library without covers. Each run is its own process;
// the figures are its peak resident memory and the longest the main thread went without running
// its event loop. The bound: the covers add at most 300 MB (the tag cache, the 500 small covers the
// screens hold and the few reads in flight at once), and no block is longer than 50 ms.
#include "../support/measure.h"
#include "audio/audiometadataservice.h"
#include "support/mediafixtures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>
#include <unistd.h>

using namespace corvane;

namespace {

constexpr int kSongs = 500;
constexpr qsizetype kCoverBytes = 4 * 1024 * 1024;

// One library: 500 names for one song file (hard links, so 4 MB of disk serve 500 songs), all
// asked for at once, every answer and its picture address kept.
int runLibrary(const QString &folder)
{
    audio::AudioMetadataService service;
    QList<QString> sources;
    qint64 longestBlockMs = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestBlockMs = qMax(longestBlockMs, sinceTick.elapsed());
        sinceTick.restart();
    });
    ticker.start();
    QElapsedTimer wall;
    wall.start();
    int done = 0;
    QEventLoop loop;
    std::vector<QCoro::Task<>> reads;
    reads.reserve(kSongs);
    // A list makes its tiles a screenful at a time, not all 500 in one go: 20 reads a turn.
    int asked = 0;
    const std::function<void()> askMore = [&] {
        for (int n = 0; n < 20 && asked < kSongs; ++n, ++asked) {
            const QString path = folder + QStringLiteral("/%1.mp3").arg(asked);
            reads.push_back(service.read(path).then([&](audio::AudioMetadata metadata) {
                if (metadata.picture)
                    sources.append(QStringLiteral("data:image/*;base64,") + QString::fromLatin1(metadata.picture->toBase64()));
                if (++done == kSongs)
                    loop.quit();
            }));
        }
        if (asked < kSongs)
            QTimer::singleShot(0, askMore);
    };
    QTimer::singleShot(0, askMore);
    loop.exec();
    qint64 kept = 0;
    for (const QString &source : std::as_const(sources))
        kept += source.size() * 2;
    std::printf("%d %lld %lld %lld %lld %d\n", int(sources.size()), bench::peakResidentKb(), longestBlockMs, qint64(wall.elapsed()),
                kept / 1024, int(service.cachedCoverBytes() / 1024));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QStringLiteral("--library"))
        return runLibrary(args.at(2));

    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.mp3"));
    if (!testsupport::makeTone(tone, 6.0))
        return 1;
    const QByteArray cover = bench::noisyJpeg(kCoverBytes);
    for (const bool withCovers : {false, true}) {
        const QString folder = dir.filePath(withCovers ? QStringLiteral("covers") : QStringLiteral("plain"));
        QDir().mkpath(folder);
        const QString song = folder + QStringLiteral("/song.mp3");
        QFile::copy(tone, song);
        testsupport::writeTags(song, testsupport::TestTags{QStringLiteral("Song"), QStringLiteral("Band"), std::nullopt,
                                                           withCovers ? cover : QByteArray()});
        for (int i = 0; i < kSongs; ++i)
            ::link(QFile::encodeName(song).constData(), QFile::encodeName(folder + QStringLiteral("/%1.mp3").arg(i)).constData());
    }
    std::printf("covers: %d songs, cover %.1f MB\n", kSongs, double(cover.size()) / (1024 * 1024));
    std::printf("%-14s %8s %12s %18s %10s %16s %14s\n", "library", "covers", "peak RSS MB", "longest block ms", "wall ms",
                "kept addresses MB", "tag cache MB");
    qint64 plainKb = 0;
    for (const bool withCovers : {false, true}) {
        QProcess child;
        child.start(app.applicationFilePath(),
                    {QStringLiteral("--library"), dir.filePath(withCovers ? QStringLiteral("covers") : QStringLiteral("plain"))});
        child.waitForFinished(-1);
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 6) {
            std::printf("run failed: %s\n", child.readAllStandardError().constData());
            return 1;
        }
        const qint64 rssKb = f.at(1).toLongLong();
        if (!withCovers)
            plainKb = rssKb;
        std::printf("%-14s %8s %12.1f %18s %10s %16.1f %14.1f\n", withCovers ? "4 MB covers" : "no covers", f.at(0).constData(),
                    double(rssKb) / 1024, f.at(2).constData(), f.at(3).constData(), f.at(4).toDouble() / 1024, f.at(5).toDouble() / 1024);
        if (withCovers)
            std::printf("covers add %.1f MB (bound 300 MB)\n", double(rssKb - plainKb) / 1024);
    }
    return 0;
}
