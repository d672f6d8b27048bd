#include "audio/audiometadataservice.h"
#include "audio/nowplayingart.h"
#include "platform/ffmpegrunner.h"
#include "platform/paths.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTest>

using namespace corvane;
using namespace corvane::audio;

// The covers of the now-playing records that come from the file itself.
class NowPlayingArtTest : public QObject {
    Q_OBJECT
private slots:
    void videoCoverIsAFrameOfTheHandedRunner_data();
    void videoCoverIsAFrameOfTheHandedRunner();
};

void NowPlayingArtTest::videoCoverIsAFrameOfTheHandedRunner_data()
{
    QTest::addColumn<bool>("handed");
    QTest::addRow("a runner handed") << true;
    QTest::addRow("none handed") << false;
}

// A video without embedded art, sidecar picture or catalogue answer gets a frame as its cover, made
// by the runner the engine was handed; with none handed it gets no cover from the file.
void NowPlayingArtTest::videoCoverIsAFrameOfTheHandedRunner()
{
    QFETCH(bool, handed);
    const platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("nowplayingart")));
    QDir().mkpath(paths.videosDir());
    const QString video = paths.videosDir() + QStringLiteral("/clip.mp4");
    QVERIFY(testsupport::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("testsrc=size=160x120:rate=10:duration=2"), QStringLiteral("-pix_fmt"),
                                    QStringLiteral("yuv420p"), video}));
    const platform::FfmpegRunner ffmpeg;
    NowPlayingArt::Sources sources;
    sources.paths = &paths;
    sources.ffmpeg = handed ? &ffmpeg : nullptr;
    sources.readTags = [](const QString &) -> QCoro::Task<AudioMetadata> { co_return AudioMetadata{}; };
    sources.fetchArtwork = [](const QString &, const QString &) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    sources.cachedArtworkFile = [](const QString &, const QString &) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    QObject context;
    NowPlayingArt art(sources, &context);
    const std::optional<QByteArray> cover = testsupport::awaitTask(art.extractArt(video));
    QCOMPARE(cover.has_value() && cover->startsWith("\xFF\xD8"), handed);
}

QTEST_GUILESS_MAIN(NowPlayingArtTest)
#include "nowplayingarttest.moc"
