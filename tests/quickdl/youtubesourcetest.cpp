#include "../downloads/downloadfakes.h"

#include "downloads/youtubedownloadservice.h"
#include "platform/clock.h"
#include "platform/ffmpegrunner.h"
#include "quickdl/quickdownloadsources.h"
#include "support/videositefake.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace corvane;
using corvane::testsupport::ScriptedResponse;
using corvane::testsupport::VideoSiteFake;

namespace {
const QString kCdn = QString::fromLatin1(VideoSiteFake::kCdnHost);
const QString kId = u"dQw4w9WgXcQ"_s;

// A download run to its end while the test moves virtual time; its failure text.
struct Running {
    struct State {
        bool done = false;
        QString failure;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    QCoro::Task<void> keeper;

    static QCoro::Task<void> run(QCoro::Task<QString> task, std::shared_ptr<State> state)
    {
        try {
            const QString file = co_await std::move(task);
            QFile::remove(file);
        } catch (...) {
            state->failure = downloads::failureTextOf(std::current_exception());
        }
        state->done = true;
    }
    explicit Running(QCoro::Task<QString> &&task)
        : keeper(run(std::move(task), state))
    {
    }
    bool done() const { return state->done; }
};

QVariantMap muxed(const QByteArray &path)
{
    return {{u"url"_s, VideoSiteFake::cdnUrl(path)}, {u"streamType"_s, u"muxed"_s}};
}
} // namespace

// The quick downloader reaches the one video-site service that the other screens share (the home
// queue's downloads, playlist listings) through its own source; its reset and cancel end only what
// it started there.
class YoutubeSourceTest : public QObject {
    Q_OBJECT
private slots:
    void resetEndsOnlyItsOwnOperations_data();
    void resetEndsOnlyItsOwnOperations();
};

void YoutubeSourceTest::resetEndsOnlyItsOwnOperations_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("the reset when the screen mounts") << u"reset"_s;
    QTest::addRow("the screen's cancel") << u"cancel"_s;
    QTest::addRow("the recovery after a broken connection") << u"recovery"_s;
}

void YoutubeSourceTest::resetEndsOnlyItsOwnOperations()
{
    QFETCH(QString, how);
    platform::FakeClock clock;
    VideoSiteFake fake;
    QVERIFY(fake.start());
    fake.serve(QString::fromLatin1(VideoSiteFake::kWebHost), "/oembed", ScriptedResponse::withStatus(404));
    downloads::testing::FakeConnectivity connectivity;
    QTemporaryDir temp;
    const platform::FfmpegRunner ffmpeg;
    downloads::YoutubeDownloadService service(
        downloads::YoutubeDownloadService::Options{.connectivity = &connectivity, .prewarm = false, .tempDir = temp.path(), .ffmpeg = ffmpeg});
    // Both transfers meet a failing server and wait in the service's pause before the next try.
    fake.serve(kCdn, "/queue", ScriptedResponse::withStatus(500));
    fake.serve(kCdn, "/quick", ScriptedResponse::withStatus(500));
    Running other(service.downloadStream(false, {}, muxed("/queue"), kId));
    quickdl::YoutubeSource source(service);
    Running mine(source.downloadStream(false, {}, muxed("/quick"), kId, {}));
    QTRY_VERIFY(fake.requestCount(kCdn, "/queue") > 0 && fake.requestCount(kCdn, "/quick") > 0
                && service.runningOperations() == 2);

    if (how == u"recovery"_s) {
        // The recovery waits a second on the clock before the new client; the other transfer's
        // pause before its next try is longer.
        bool recovered = false;
        auto recovery = source.reinitialize().then([&recovered] { recovered = true; });
        QTRY_VERIFY(mine.done());
        clock.advance(1000);
        QTRY_VERIFY(recovered);
    } else {
        if (how == u"cancel"_s)
            source.cancelDownload();
        source.reset();
    }
    QTRY_VERIFY(mine.done());
    QCOMPARE(mine.state->failure, u"Cancelled"_s);
    QVERIFY(!other.done());
    QCOMPARE(service.runningOperations(), 1);

    // A download the screen starts after its reset runs under a new scope.
    fake.serve(kCdn, "/again", ScriptedResponse::ok(testsupport::ScriptedHttpServer::makeBody(3000), "video/mp4"));
    Running next(source.downloadStream(false, {}, muxed("/again"), kId, {}));
    QTRY_VERIFY(next.done());
    QCOMPARE(next.state->failure, QString());

    // The other screen's transfer is still its own to end.
    QVERIFY(!other.done());
    service.cancelDownload();
    QTRY_VERIFY(other.done());
    QCOMPARE(other.state->failure, u"Cancelled"_s);
    QCOMPARE(service.runningOperations(), 0);
}

QTEST_GUILESS_MAIN(YoutubeSourceTest)
#include "youtubesourcetest.moc"
