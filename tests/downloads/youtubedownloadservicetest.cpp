/*
 * Runs a YoutubeDownloadService against a scripted local web site, with virtual time in place of
 * the real clock, and checks what it returns, which requests it makes and which files it leaves. A
 * test scripts answers on the fake site, starts a service call inside a Running, which records the
 * outcome, then alternates between spinning the event loop and advancing the clock until the call
 * ends. The fixture builds a new clock, site, connectivity switch, temporary folder and service
 * for each run, so counts start from zero. Larger tests also run real ffmpeg processes and the
 * download queue with its storage. Pauses are checked in virtual milliseconds, while the time
 * limits on the waits themselves are real ones.
 */
#include "downloadfakes.h"

#include "downloads/centraldownloadmanager.h"
#include "downloads/segmentplanner.h"
#include "downloads/storagefilesaver.h"
#include "downloads/videositedownloads.h"
#include "downloads/youtubedownloadservice.h"

#include "i18n/downloadpagestrings.h"
#include "platform/clock.h"
#include "platform/ffmpegrunner.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"
#include "support/awaittask.h"
#include "support/logcapture.h"
#include "support/mediafixtures.h"
#include "support/videositefake.h"
#include "support/queueservices.h"
#include "videosite/errors.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace corvane;
using namespace corvane::downloads;
using corvane::testsupport::RecordedRequest;
using corvane::testsupport::ScriptedHttpServer;
using corvane::testsupport::ScriptedResponse;
using corvane::testsupport::VideoSiteFake;

namespace {
// Pages and the site's API are scripted under the first host, media streams under the second.
// Request counts are kept by host and path, so a test can tell a lookup from a transfer.
const QString kWeb = QString::fromLatin1(VideoSiteFake::kWebHost);
const QString kCdn = QString::fromLatin1(VideoSiteFake::kCdnHost);
// Eleven characters long: the link tests below cut a longer value down to this length, and the
// made-up ids in the playlist tests keep to it.
const QString kId = u"dQw4w9WgXcQ"_s;

// Height alone fixes the picture fields. The width is whole-number arithmetic, height * 16 / 9, so
// 1080 gives 1920 and 480 gives 853. The declared length is a fixed 1000 bytes, whatever body a
// test serves at the path.
QByteArray videoStream(int itag, const QByteArray &mime, const QByteArray &path, int height, const QByteArray &extra = {})
{
    return VideoSiteFake::format(itag, mime, VideoSiteFake::cdnUrl(path),
                                 "\"contentLength\":\"1000\",\"bitrate\":500000,\"qualityLabel\":\"" + QByteArray::number(height)
                                     + "p\",\"width\":" + QByteArray::number(height * 16 / 9) + ",\"height\":" + QByteArray::number(height)
                                     + (extra.isEmpty() ? QByteArray() : "," + extra));
}

// The rate is in bits per second while the service's labels are in kb/s: 130400 is listed as "130
// kb/s" and 48000 as "48 kb/s".
QByteArray audioStream(int itag, const QByteArray &mime, const QByteArray &path, int bitrate)
{
    return VideoSiteFake::format(itag, mime, VideoSiteFake::cdnUrl(path),
                                 "\"contentLength\":\"500\",\"bitrate\":" + QByteArray::number(bitrate));
}

// Both the first page of a listing and its continuations are asked for here, so a listing of two
// pages shows up as two requests on this path.
const QByteArray kBrowsePath = "/youtubei/v1/browse";

// A playlist entry as the site lists it (owner, length 1:01).
QByteArray playlistItem(const QByteArray &id, const QByteArray &title = {})
{
    // An entry without a title is called "T " plus its id, which lets a test derive the expected
    // title from the id alone. Title and id are pasted in as they are, so the caller must pass
    // text already escaped for JSON. The length 1:01 must come out as 61 seconds.
    return R"({"playlistVideoRenderer":{"videoId":")" + id + R"(","title":{"runs":[{"text":")" + (title.isEmpty() ? "T " + id : title)
           + R"("}]},"shortBylineText":{"runs":[{"text":"Owner","navigationEndpoint":{"browseEndpoint":{"browseId":"UCabcdefghijklmnopqrstuv"}}}]},)"
             R"("lengthText":{"simpleText":"1:01"}}})";
}

// Placed last among a page's items, this tells the reader that more entries wait behind the token.
// Leaving it out marks the page as the last one.
QByteArray continuationItem(const QByteArray &token)
{
    return R"({"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":")" + token + "\"}}}}";
}

// The public playlist page: the site marks it for the browse API; items and extra keys for the scrape.
QByteArray browsePage(const QByteArray &listId, const QByteArray &items = {}, const QByteArray &extra = {})
{
    // The list id appears with "VL" in front, as the browse API names it. The extra text is
    // spliced in between two members of the object, so it must be whole members ending in a comma;
    // items land in the array "x" and are joined by commas without a trailing one.
    return VideoSiteFake::scriptPage(R"({"alerts":[{"alertRenderer":{"type":"ERROR"}}],)" + extra
                                     + R"("responseContext":{"serviceTrackingParams":[{"service":"GFEEDBACK","params":[{"key":"browse_id","value":"VL)" + listId
                                     + R"("}]}],"webResponseContextExtensionData":{"ytConfigData":{"visitorData":"VD1"}}},"x":[)" + items + "]}");
}

QByteArray playlistBrowse(const QByteArray &items, const QByteArray &extra = {})
{
    // Here too extra goes in front of another member and has to end in a comma. Items sit eight
    // levels down, where the client looks for them; the closing brackets at the end must match the
    // opening text exactly or the whole answer stops being JSON.
    return "{" + extra + R"("contents":{"twoColumnBrowseResultsRenderer":{"tabs":[{"tabRenderer":{"content":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[)"
                         R"({"playlistVideoListRenderer":{"contents":[)"
           + items + "]}}]}}]}}}}]}}}";
}

QByteArray continuationAnswer(const QByteArray &items)
{
    return R"({"onResponseReceivedActions":[{"appendContinuationItemsAction":{"continuationItems":[)" + items + "]}}]}";
}

// A task run to its end while the test moves virtual time; its value or failure text.
template <typename T>
struct Running {
    // Kept behind a shared pointer because two parties use it: the coroutine that writes the
    // outcome and the test that reads it. Neither has to outlive the other.
    struct State {
        // Set after the value or the failure, so a test that sees it true may read either of them.
        bool done = false;
        // Empty when the task threw. Where T is itself an optional, as with the previews, the
        // outer level says that the task ended normally and the inner one whether it found
        // anything.
        std::optional<T> value;
        QString failure;
    };
    // Must stay declared above keeper: members are initialised in declaration order, and the
    // constructor hands this pointer to run() while initialising keeper.
    std::shared_ptr<State> state = std::make_shared<State>();
    // Holds the wrapping coroutine for as long as the Running lives.
    QCoro::Task<void> keeper;

    // Static, with both arguments taken by value, so the coroutine frame owns what it needs and
    // does not reach back into the Running object after a suspension.
    static QCoro::Task<void> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        // A failure is turned into its text here instead of escaping into the event loop, so tests
        // can compare the words a caller would see, such as "Cancelled".
        try {
            state->value = co_await std::move(task);
        } catch (...) {
            state->failure = failureTextOf(std::current_exception());
        }
        // Reached on both ways out. Moving it above the await would let a waiting test read an
        // outcome that is not there yet.
        state->done = true;
    }
    // QCoro tasks start at once, so the service call has already run to its first suspension when
    // the constructor returns. A call that never has to wait may even be done by then.
    explicit Running(QCoro::Task<T> &&task)
        : keeper(run(std::move(task), state))
    {
    }
    bool done() const { return state->done; }
};
} // namespace

// Qt Test runs the private slots as tests. A slot with a twin named with "_data" runs once for
// each row of that twin, and init() and cleanup() surround every such run, so rows share nothing
// through these members.
class YoutubeDownloadServiceTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<VideoSiteFake> m_fake;
    // Not passed to the service, yet its timers follow it. A negative msToNextTimer() means that
    // no timer is waiting.
    std::unique_ptr<platform::FakeClock> m_clock;
    // The services' runner: the ffmpeg and ffprobe on PATH.
    const platform::FfmpegRunner m_ffmpeg;
    // Lent to the services as a plain pointer, so it has to outlive them. Tests flip its "any"
    // flag to take the network route away and bring it back.
    std::unique_ptr<testing::FakeConnectivity> m_connectivity;
    // The folder downloads are written to. Many tests list its files at the end, so fixtures made
    // here must be deleted before the check.
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<YoutubeDownloadService> m_service;

    // A measure of how often a lookup went out to the site. Some tests compare it before and after
    // rather than with a fixed number, because one lookup may ask for this page several times.
    int watchRequests() const { return m_fake->requestCount(kWeb, "/watch"); }

    // The next pause the service waits is exactly ms; then time moves past it.
    bool passPause(qint64 ms)
    {
        // Two things must hold together: the next timer is due in exactly ms, and no connection is
        // open. Without the second, time could move while an answer is still on its way. Virtual
        // time stands still during the wait; the 10000 is real milliseconds, after which the
        // caller gets false.
        if (!QTest::qWaitFor([&] { return m_clock->msToNextTimer() == ms && m_fake->server().openConnections() == 0; }, 10000))
            return false;
        // Moves by the pause and not a millisecond more, so tests can add up the pauses and
        // compare the sum with the clock.
        m_clock->advance(ms);
        return true;
    }

    // Runs a task to its end, moving virtual time over the client's short retry pauses.
    template <typename R>
    bool drive(R &running)
    {
        // Polls until the task ends, for at most 20 real seconds. Whenever the network is quiet
        // and a timer is due within 1000 virtual ms, the clock jumps straight to it. Longer timers
        // are left alone, so a task that waits for one makes this return false instead of being
        // hurried along.
        return QTest::qWaitFor([&] {
            if (!running.done() && m_fake->server().openConnections() == 0 && m_clock->msToNextTimer() > 0
                && m_clock->msToNextTimer() <= 1000)
                m_clock->advance(m_clock->msToNextTimer());
            return running.done();
        },
                               20000);
    }

    // Requests of the service's own page scrape (the client asks for the page with persist_hl).
    int pageScrapes() const
    {
        // Client and service both fetch /playlist, so the plain request count would mix them. A
        // path with persist_hl adds 0 and any other adds 1.
        int count = 0;
        for (const RecordedRequest &request : m_fake->requests(kWeb, "/playlist"))
            count += !request.path.contains("persist_hl");
        return count;
    }

    // The page itself loads, but the data in it is empty, so a lookup fails on what it reads and
    // not on the connection. That drives it through its full series of attempts.
    void serveUnavailable() { m_fake->serve(kWeb, "/watch", ScriptedResponse::ok(VideoSiteFake::watchPage("{}", "{}", false), "text/html")); }

    // Six attempts that find nothing and a preview that gives nothing: the pauses between them.
    bool failResolution(Running<QVariantMap> &running)
    {
        // Five pauses lie between six attempts: 500 + 1000 + 2000 + 4000 + 6000 = 13500 ms in all.
        // Each has to match exactly, so a changed schedule fails here first.
        for (qint64 ms : {500, 1000, 2000, 4000, 6000})
            if (!passPause(ms))
                return false;
        // After the sixth attempt nothing more is waited for in virtual time. Only the end of the
        // task is checked, not its outcome, so this also serves tests in which the preview does
        // supply a value.
        return QTest::qWaitFor([&] { return running.done(); }, 10000);
    }

private slots:
    void init()
    {
        // Made before everything else, so that timers started by the objects below are already on
        // virtual time.
        m_clock = std::make_unique<platform::FakeClock>();
        m_fake = std::make_unique<VideoSiteFake>();
        QVERIFY(m_fake->start());
        m_connectivity = std::make_unique<testing::FakeConnectivity>();
        m_temp = std::make_unique<QTemporaryDir>();
        // Warming is switched off for the shared service, which keeps its requests out of the
        // counts. The test of the warm-up builds services of its own.
        m_service = std::make_unique<YoutubeDownloadService>(
            YoutubeDownloadService::Options{.connectivity = m_connectivity.get(), .prewarm = false, .tempDir = m_temp->path(), .ffmpeg = m_ffmpeg});
        // By default the preview finds nothing, so a failed lookup ends as a failure. Tests that
        // want a preview script this path again.
        m_fake->serve(kWeb, "/oembed", ScriptedResponse::withStatus(404));
    }

    void cleanup()
    {
        // The service goes first because it uses the others, and the clock goes last so that
        // whatever is torn down before it still has a time source.
        m_service.reset();
        m_fake.reset();
        m_temp.reset();
        m_clock.reset();
    }

    // The player API is warmed only when a screen asks, never at start-up or on a timer: nothing
    // goes out however long the service idles, one request follows warmUp() after kPrewarmDelayMs,
    // and a link analysed in that time makes the warm-up needless.
    void warmsOnlyWhenAScreenAsks()
    {
        // The warm-up is recognised by debug lines of this category, so they have to be switched
        // on before any service runs.
        QLoggingCategory::setFilterRules(u"corvane.videosite.streams.debug=true"_s);
        corvane::testsupport::LogCapture streams("corvane.videosite.streams");
        // Counts the captured lines that name this one id. A link analysed by a test uses another,
        // so the two do not mix.
        const auto asked = [&] { return streams.lines().filter(u"jNQXAC9IVRw"_s).size(); };
        {
            // The prewarm option is left at its default here, unlike in init(), so this service
            // would be free to warm up. It is simply not asked to.
            YoutubeDownloadService idle(YoutubeDownloadService::Options{.connectivity = m_connectivity.get(), .tempDir = m_temp->path(), .ffmpeg = m_ffmpeg});
            for (int i = 0; i < 10; ++i) {
                m_clock->advance(YoutubeDownloadService::kPrewarmDelayMs);
                // Advancing the clock makes timers due; spinning the loop gives whatever they
                // started a chance to run before the checks.
                QCoreApplication::processEvents();
            }
            QCOMPARE(asked(), 0);
            QVERIFY(m_fake->server().requests().isEmpty());
        }
        {
            YoutubeDownloadService busy(YoutubeDownloadService::Options{.connectivity = m_connectivity.get(), .tempDir = m_temp->path(), .ffmpeg = m_ffmpeg});
            // The warm-up is requested first and the analysis comes inside its delay, which is the
            // order that must cancel it.
            busy.warmUp();
            // "notavalid" has nine characters, too few for an id, so the analysis ends without a
            // request; the next block still finds the server's list empty. Even a link that leads
            // nowhere makes the warm-up needless.
            Running<QVariantMap> analysis(busy.fetchVideoInfo(u"https://www.vsite.test/watch?v=notavalid"_s));
            QTRY_VERIFY(analysis.done());
            m_clock->advance(YoutubeDownloadService::kPrewarmDelayMs);
            QCoreApplication::processEvents();
            // A second round delivers what the first one queued, so a warm-up that had slipped
            // through would be seen by the check.
            QCoreApplication::processEvents();
            QCOMPARE(asked(), 0);
        }
        {
            // No route: nothing goes out, neither at the opening nor when the route comes back
            // later by itself; the next opening with a route warms the client.
            YoutubeDownloadService offline(YoutubeDownloadService::Options{.connectivity = m_connectivity.get(), .tempDir = m_temp->path(), .ffmpeg = m_ffmpeg});
            // The route is taken away before warmUp() is called, since it is the state at that
            // moment that decides.
            m_connectivity->any = false;
            offline.warmUp();
            for (int i = 0; i < 10; ++i) {
                m_clock->advance(YoutubeDownloadService::kPrewarmDelayMs);
                QCoreApplication::processEvents();
            }
            // The route returns and a whole delay passes. Still nothing may go out, because no
            // screen has asked again.
            m_connectivity->any = true;
            m_clock->advance(YoutubeDownloadService::kPrewarmDelayMs);
            QCoreApplication::processEvents();
            QCOMPARE(asked(), 0);
            QVERIFY(m_fake->server().requests().isEmpty());
        }
        {
            // A site that refuses (404): one ask per client, however long the screen stays open
            // (every pause the service waits for is let pass).
            // Each client's ask ends at the site's refused watch page.
            const auto asks = [&] { return m_fake->server().requests().size(); };
            // Counts are taken as differences from here on, as the server keeps its list across
            // the blocks of this test.
            const qsizetype before = asks();
            const qsizetype watchBefore = m_fake->requests(kWeb, "/watch").size();
            YoutubeDownloadService refused(YoutubeDownloadService::Options{.connectivity = m_connectivity.get(), .tempDir = m_temp->path(), .ffmpeg = m_ffmpeg});
            refused.warmUp();
            m_clock->advance(YoutubeDownloadService::kPrewarmDelayMs);
            QTRY_VERIFY(asks() - before >= 2);
            // At most twenty rounds. Each waits for the connections to close and then jumps to the
            // next timer, so retries spaced out in virtual time would all get their turn within
            // the loop.
            for (int i = 0; i < 20; ++i) {
                QTRY_COMPARE(m_fake->server().openConnections(), 0);
                const qint64 next = m_clock->msToNextTimer();
                // Negative means that nothing is scheduled any more: the service has given up and
                // the count below is final.
                if (next < 0)
                    break;
                // A timer that is already due reports 0. Moving by at least 1 ms keeps the loop
                // from standing still on it.
                m_clock->advance(std::max<qint64>(next, 1));
                QCoreApplication::processEvents();
            }
            // Two requests in total and, on the next line, two for the watch page: the equal
            // numbers show that nothing else was tried after the refusal.
            QCOMPARE(asks() - before, 2);
            QCOMPARE(m_fake->requests(kWeb, "/watch").size() - watchBefore, 2);
        }
        // Last: the warm-up's manifest request is left to run out, past the service's end.
        {
            YoutubeDownloadService warmed(YoutubeDownloadService::Options{.connectivity = m_connectivity.get(), .tempDir = m_temp->path(), .ffmpeg = m_ffmpeg});
            // The block before this one has already logged asks, so the starting value is not
            // zero.
            const qsizetype askedBefore = asked();
            const qsizetype requestsBefore = m_fake->server().requests().size();
            warmed.warmUp();
            // One millisecond short of the delay nothing may happen; the single millisecond added
            // below must set it off. Together they pin the delay to its exact length.
            m_clock->advance(YoutubeDownloadService::kPrewarmDelayMs - 1);
            QCoreApplication::processEvents();
            QCOMPARE(asked(), askedBefore);
            m_clock->advance(1);
            QTRY_VERIFY(asked() > askedBefore);
            QTRY_VERIFY(m_fake->server().requests().size() > requestsBefore);
        }
        // Filter rules hold for the whole process, so they are put back for the tests that follow.
        QLoggingCategory::setFilterRules(QString());
    }

    void formatsInOrderAndCached()
    {
        // The two muxed streams compete with video-only ones of the same height further down, at
        // 360 and 720.
        const QByteArray muxed = videoStream(18, "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", "/m360", 360) + ","
                                 + videoStream(22, "video/mp4; codecs=\"avc1.64001F, mp4a.40.2\"", "/m720", 720);
        // Deliberate rivals: 1080 comes as webm and as mp4 with the webm first, so the order of
        // the input cannot explain the choice. The audio rates 129500 and 130400 both round to 130
        // kb/s, again with the webm first.
        const QByteArray adaptive = videoStream(248, "video/webm; codecs=\"vp9\"", "/v1080vp9", 1080) + ","
                                    + videoStream(137, "video/mp4; codecs=\"avc1.640028\"", "/v1080", 1080) + ","
                                    + videoStream(136, "video/mp4; codecs=\"avc1.4d401f\"", "/v720", 720) + ","
                                    + videoStream(135, "video/mp4; codecs=\"avc1.4d401e\"", "/v480", 480) + ","
                                    + videoStream(134, "video/mp4; codecs=\"avc1.4d401e\"", "/v360", 360) + ","
                                    + videoStream(160, "video/mp4; codecs=\"avc1.4d400c\"", "/v144", 144) + ","
                                    + audioStream(251, "audio/webm; codecs=\"opus\"", "/a1295", 129500) + ","
                                    + audioStream(140, "audio/mp4; codecs=\"mp4a.40.2\"", "/a1304", 130400) + ","
                                    + audioStream(139, "audio/mp4; codecs=\"mp4a.40.5\"", "/a48", 48000);
        m_fake->serveVideo(kId, VideoSiteFake::playerResponse(kId, muxed, adaptive));
        // All eleven streams can be fetched, so one that is missing from the result was dropped by
        // choice and not by a failed request.
        for (const QByteArray path : {"/m360", "/m720", "/v1080vp9", "/v1080", "/v720", "/v480", "/v360", "/v144", "/a1295", "/a1304", "/a48"})
            m_fake->serveStream(path, 1000);

        const QString link = u"https://www.vsite.test/watch?v="_s + kId + u"&t=5"_s;
        Running<QVariantMap> first(m_service->fetchVideoInfo(link));
        QTRY_VERIFY_WITH_TIMEOUT(first.done(), 20000);
        QVERIFY2(first.state->value, qPrintable(first.state->failure));
        const QVariantMap info = *first.state->value;
        // Each entry is written as quality, kind and path. The path shows which of two rivals with
        // the same label was kept.
        QStringList order;
        for (const QVariant &format : info.value(u"allFormats"_s).toList())
            order << format.toMap().value(u"quality"_s).toString() + u" "_s + format.toMap().value(u"streamType"_s).toString() + u" "_s
                         + QUrl(format.toMap().value(u"url"_s).toString()).path();
        // Eleven streams go in and six come out. At 1080 the mp4 beats the webm, at 720 and 360
        // the muxed stream beats the video-only one, 144 is left out, and the two rates near 130
        // leave the mp4 one. Pictures come first from the highest down, then audio likewise.
        QCOMPARE(order, (QStringList{u"1080p videoOnly /v1080"_s, u"720p muxed /m720"_s, u"480p videoOnly /v480"_s,
                                     u"360p muxed /m360"_s, u"130 kb/s audioOnly /a1304"_s, u"48 kb/s audioOnly /a48"_s}));
        // The top-level address and the selected quality are separate picks: the address is the
        // 360p stream while the selection is 720p. Code that needs the selected stream must not
        // take it from the top-level address.
        QCOMPARE(QUrl(info.value(u"url"_s).toString()).path(), u"/m360"_s);
        QCOMPARE(info.value(u"selectedQuality"_s).toMap().value(u"quality"_s).toString(), u"720p"_s);
        // Built from the video's title, "A video", and the extension.
        QCOMPARE(info.value(u"filename"_s).toString(), u"A video.mp4"_s);
        QCOMPARE(info.value(u"videoId"_s).toString(), kId);
        // Index 4 is the first audio entry in the order checked above. Its container stays mp4
        // while the file extension becomes m4a, so the two fields are not interchangeable.
        const QVariantMap audio = info.value(u"allFormats"_s).toList().at(4).toMap();
        QCOMPARE(audio.value(u"extension"_s).toString(), u"m4a"_s);
        QCOMPARE(audio.value(u"container"_s).toString(), u"mp4"_s);

        // Within 300 s the cache answers; after it the site is asked again.
        const int asked = watchRequests();
        // 299 s is just inside the limit and the 2 s added below make 301, just past it. The clock
        // does not move during the lookups themselves, so these numbers are exact.
        m_clock->advance(299 * 1000);
        Running<QVariantMap> cached(m_service->fetchVideoInfo(link));
        QTRY_VERIFY(cached.done());
        QVERIFY(cached.state->value);
        QCOMPARE(watchRequests(), asked);
        m_clock->advance(2000);
        Running<QVariantMap> again(m_service->fetchVideoInfo(link));
        QTRY_VERIFY_WITH_TIMEOUT(again.done(), 20000);
        QVERIFY(again.state->value);
        // Compared with "greater than", as a new lookup may ask for the page more than once.
        QVERIFY(watchRequests() > asked);
    }

    void unresolvableVideoWaitsThenFails()
    {
        serveUnavailable();
        // Only failResolution() moves the clock in this test, so the difference at the end is the
        // sum of the service's own pauses.
        const qint64 started = m_clock->nowMs();
        Running<QVariantMap> running(m_service->fetchVideoInfo(u"https://vs.test/"_s + kId));
        QVERIFY(failResolution(running));
        QCOMPARE(m_clock->nowMs() - started, 13500);
        // One request for each of the six attempts; more would mean a second layer of retries
        // underneath.
        QCOMPARE(watchRequests(), 6);
        QCOMPARE(running.state->failure, u"This video is unavailable — it may have been removed or is region-restricted."_s);
        // Six attempts make one failed lookup, and the lookup is what is counted. The limit of ten
        // failures tested further down relies on that.
        QCOMPARE(m_service->failureCount(), 1);
    }

    void metadataOnlyWhenThePreviewAnswers()
    {
        serveUnavailable();
        // The title has spaces around it and the thumbnail is a single space: the first must be
        // trimmed and the second treated as missing, so that a picture address built from the id
        // takes its place.
        m_fake->serve(kWeb, "/oembed", ScriptedResponse::ok(R"({"title":" Clip ","author_name":"Someone","thumbnail_url":" "})", "application/json"));
        Running<QVariantMap> running(m_service->fetchVideoInfo(u"https://www.vsite.test/shorts/"_s + kId));
        // The preview is used after the stream lookup has gone through all its attempts, so the
        // same pauses have to pass although this task ends with a value.
        QVERIFY(failResolution(running));
        QVERIFY2(running.state->value, qPrintable(running.state->failure));
        const QVariantMap info = *running.state->value;
        QCOMPARE(info.value(u"ytFallback"_s).toBool(), true);
        // The reason names the step that failed, which here is the watch page without data.
        QVERIFY(info.value(u"ytFallbackReason"_s).toString().contains(u"watch page"_s));
        QCOMPARE(info.value(u"title"_s).toString(), u"Clip"_s);
        // With no stream to offer, the address is that of the video's page. Callers have to look
        // at ytFallback before treating it as media.
        QCOMPARE(info.value(u"url"_s).toString(), YoutubeDownloadService::canonicalUrl(kId));
        QVERIFY(info.value(u"allFormats"_s).toList().isEmpty());
        // Taken from the form of the link, /shorts/, as the preview answer carries no such field.
        QVERIFY(info.value(u"isShort"_s).toBool());
        QVERIFY(info.value(u"thumbnail"_s).toString().endsWith(u"/vi/"_s + kId + u"/hqdefault.jpg"_s));
        // Not cached: the next call asks the site again.
        const int asked = watchRequests();
        Running<QVariantMap> next(m_service->fetchVideoInfo(u"https://www.vsite.test/shorts/"_s + kId));
        QVERIFY(failResolution(next));
        QVERIFY(watchRequests() > asked);
    }

    // A preview answer without end is read no further than its cap: the preview gives nothing at
    // once instead of filling memory until its five seconds are up.
    void endlessPreviewAnswerGivesNothing()
    {
        // The body is a JSON string that never closes, 64 KiB repeated up to 2^40 bytes. Without a
        // Content-Length the reader cannot turn it down from the header and has to stop by
        // counting what arrives.
        auto endless = ScriptedResponse::ok(R"({"title":")" + QByteArray(64 * 1024, 'x'), "application/json");
        endless.repeatBodyTo = qint64(1) << 40;
        endless.sendContentLength = false;
        m_fake->serve(kWeb, "/oembed", endless);
        Running<std::optional<QVariantMap>> preview(m_service->fetchInstantPreview(u"https://www.vsite.test/watch?v="_s + kId));
        // The clock is not advanced, so the end of this task cannot come from the five-second
        // limit: it has to be the cap.
        QTRY_VERIFY(preview.done());
        QVERIFY2(preview.state->value, qPrintable(preview.state->failure));
        // The outer value is present and the inner one empty, meaning that the preview ended
        // normally and found nothing.
        QVERIFY(!*preview.state->value);
        // An answer that is too long is not asked for a second time.
        QCOMPARE(m_fake->requestCount(kWeb, "/oembed"), 1);
    }

    void tenthFailureOpensTheBreaker()
    {
        serveUnavailable();
        m_fake->serve(kWeb, "/oembed", ScriptedResponse::withStatus(404));
        // Each round is one whole lookup with its 13.5 s of pauses, so ten rounds take 135 virtual
        // seconds. The failures are added up over that span and do not lapse in between.
        for (int i = 0; i < 10; ++i) {
            Running<QVariantMap> running(m_service->fetchVideoInfo(u"https://vs.test/"_s + kId));
            QVERIFY(failResolution(running));
            QVERIFY(!running.state->value);
        }
        const int asked = watchRequests();
        // One millisecond after the last failure, 59999 ms of a 60 s wait remain, which the
        // message gives in whole seconds, cut down to 59.
        m_clock->advance(1);
        Running<QVariantMap> refused(m_service->fetchVideoInfo(u"https://vs.test/"_s + kId));
        QTRY_VERIFY(refused.done());
        QCOMPARE(refused.state->failure, u"Exception: Too many failures — wait 59s before retrying"_s);
        // The refusal comes before any request, so the site is left in peace while the wait lasts.
        QCOMPARE(watchRequests(), asked);
        // Together with the millisecond above this makes 60001 ms, just past the wait.
        m_clock->advance(60 * 1000);
        Running<QVariantMap> afterwards(m_service->fetchVideoInfo(u"https://vs.test/"_s + kId));
        // The first request of the new lookup shows that the breaker has let go. The count is back
        // at zero at that point, before the outcome of this lookup is known.
        QTRY_VERIFY(watchRequests() > asked);
        QCOMPARE(m_service->failureCount(), 0);
        // Lets the last lookup run through its pauses, so that it does not stay suspended when the
        // fixture is taken down.
        QVERIFY(failResolution(afterwards));
    }

    void offlineDownloadWaitsThirtySeconds()
    {
        // Without a route the download looks again once a second. Thirty pauses of exactly 1000 ms
        // make the 30000 checked below, and after the last one it gives up on its own.
        m_connectivity->any = false;
        const qint64 started = m_clock->nowMs();
        Running<QString> running(m_service->downloadStream(false, {}, {{u"url"_s, VideoSiteFake::cdnUrl("/m")}, {u"streamType"_s, u"muxed"_s}}, kId));
        for (int i = 0; i < 30; ++i)
            QVERIFY(passPause(1000));
        QTRY_VERIFY(running.done());
        QCOMPARE(m_clock->nowMs() - started, 30000);
        QCOMPARE(running.state->failure, u"Exception: No network connection"_s);
    }

    // In the expected ranges an empty string means a GET without a Range header, that is, one
    // connection for the whole file.
    void segmentedTransfer_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("ranges");
        QTest::addColumn<QStringList>("requestedRanges");
        // 10485760 / 6 is 1747626.67, rounded up to 1747627 bytes a part. Part i starts at i *
        // 1747627, so the last starts at 8738135 and, with 1747625 bytes, is two shorter than the
        // rest. Range ends are inclusive, hence 1747626 for the first.
        QTest::addRow("10 MiB in six parts") << qint64(10 * 1024 * 1024) << true
                                             << QStringList{u"bytes=0-1747626"_s, u"bytes=1747627-3495253"_s, u"bytes=3495254-5242880"_s,
                                                            u"bytes=5242881-6990507"_s, u"bytes=6990508-8738134"_s, u"bytes=8738135-10485759"_s};
        // 3 MiB is 3145728 bytes; one byte less is still fetched in a single piece.
        QTest::addRow("just under 3 MiB over one") << qint64(3145727) << true << QStringList{QString()};
        // The parts all come back whole: the size check sends the next attempt over one connection.
        QTest::addRow("ranges ignored") << qint64(4 * 1024 * 1024) << false
                                        << QStringList{u"bytes=0-699050"_s, u"bytes=699051-1398101"_s, u"bytes=1398102-2097152"_s,
                                                       u"bytes=2097153-2796203"_s, u"bytes=2796204-3495254"_s, u"bytes=3495255-4194303"_s,
                                                       QString()};
    }

    void segmentedTransfer()
    {
        QFETCH(qint64, size);
        QFETCH(bool, ranges);
        QFETCH(QStringList, requestedRanges);
        const QByteArray body = ScriptedHttpServer::makeBody(size);
        // The probe says ranges are served; the answers to the parts may not honour them.
        m_fake->server().setHandler([&](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
            ScriptedResponse answer = ScriptedResponse::ok(body, "video/mp4");
            // In the row where ranges are ignored the HEAD still promises them. Six parts are
            // therefore requested, and each one gets the whole 4 MiB body as its answer.
            answer.rangesSupported = ranges || request.method == "HEAD";
            return answer;
        });
        QList<double> fractions;
        Running<QString> running(m_service->downloadStream(
            false, [&](double f) { fractions << f; }, {{u"url"_s, VideoSiteFake::cdnUrl("/big")}, {u"streamType"_s, u"muxed"_s}, {u"qualityNum"_s, 720}}, kId));
        // The failed attempt is followed by a pause of 600 ms before the single-connection one.
        // Where ranges work there is no pause to pass.
        if (!ranges)
            QVERIFY(passPause(600));
        QTRY_VERIFY_WITH_TIMEOUT(running.done(), 30000);
        QVERIFY2(running.state->value, qPrintable(running.state->failure));
        QFile file(*running.state->value);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body);
        QStringList seen;
        for (const RecordedRequest &request : m_fake->requests(kCdn, "/big")) {
            // The probe is a HEAD and has no range to compare, but the encoding check below covers
            // it as well.
            if (request.method == "GET")
                seen << QString::fromLatin1(request.header("Range"));
            QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity")); // byte counts must be the server's
        }
        // Parts arrive in any order, so both lists are sorted, as text: "bytes=1398102-" comes
        // before "bytes=699051-". When ranges are ignored the last entry is kept out of the sort,
        // which proves that the request without a range really came after all six parts.
        std::sort(seen.begin(), seen.end() - (ranges ? 0 : 1));
        std::sort(requestedRanges.begin(), requestedRanges.end() - (ranges ? 0 : 1));
        QCOMPARE(seen, requestedRanges);
        // Progress must finish at exactly 1.0, also when a first attempt was thrown away.
        QCOMPARE(fractions.last(), 1.0);
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files).size(), 1); // no part files left
    }

    // The six parts write their ranges at their own offsets of the one target, made at the whole
    // length first: while they are held the folder holds that one file, and nothing is joined.
    void sixPartsWriteTheTargetInPlace()
    {
        // 6 MiB divides evenly, so each of the six parts is exactly 1 MiB and part i starts at i
        // MiB.
        const QByteArray body = ScriptedHttpServer::makeBody(6 * 1024 * 1024, 3);
        auto held = ScriptedResponse::ok(body, "video/mp4");
        // Each answer stops after 64 KiB until the gate is opened, which freezes the transfer with
        // 6 * 64 KiB = 384 KiB on disk for as long as the test needs to look at it.
        held.stallAfterBytes = 64 * 1024;
        held.gate = std::make_shared<testsupport::ResponseGate>();
        m_fake->serve(kCdn, "/held", held);
        Running<QString> running(m_service->downloadStream(
            false, {}, {{u"url"_s, VideoSiteFake::cdnUrl("/held")}, {u"streamType"_s, u"muxed"_s}, {u"qualityNum"_s, 720}}, kId));
        // True once one file of the full length holds the first 64 KiB of every part at that
        // part's own offset. It gives false for a state that is merely not there yet, so it can be
        // polled.
        const auto everyRangeInPlace = [&] {
            const QStringList files = QDir(m_temp->path()).entryList(QDir::Files);
            if (files.size() != 1)
                return false;
            QFile in(QDir(m_temp->path()).filePath(files.first()));
            // The length must be the whole 6 MiB although only a small share has arrived: the file
            // is stretched first and filled afterwards.
            if (!in.open(QIODevice::ReadOnly) || in.size() != body.size())
                return false;
            for (int i = 0; i < SegmentPlanner::kSegments; ++i) {
                // Offsets come from the same planner the service uses, so this check follows a
                // change in how parts are cut.
                const qint64 start = SegmentPlanner::boundsFor(i, body.size()).start;
                if (!in.seek(start) || in.read(64 * 1024) != body.mid(start, 64 * 1024))
                    return false;
            }
            return true;
        };
        // Passes while the answers are still held, which separate part files joined at the end
        // could not do.
        QTRY_VERIFY_WITH_TIMEOUT(everyRangeInPlace(), 20000);
        held.gate->open();
        QTRY_VERIFY_WITH_TIMEOUT(running.done(), 30000);
        QVERIFY2(running.state->value, qPrintable(running.state->failure));
        // The file seen during the transfer is all there is at the end too, and it is the one
        // whose path is returned.
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files), QStringList{QFileInfo(*running.state->value).fileName()});
        QFile file(*running.state->value);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body);
    }

    void expiredUrlIsRefreshedAtMostTwice()
    {
        // The client checks the first stream of a profile; the 360p one behind it is refused.
        const QByteArray muxed = videoStream(17, "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", "/m240", 240) + ","
                                 + videoStream(18, "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", "/m360", 360);
        // The lookup that refreshes an address is served from here, and 360p, the quality the
        // download asks for, leads it to /m360.
        m_fake->serveVideo(kId, VideoSiteFake::playerResponse(kId, muxed, {}));
        m_fake->serveStream("/m240", 1000);
        m_fake->serve(kCdn, "/m360", ScriptedResponse::withStatus(403));
        // The address handed in has expired: 410 makes the service look up a new one instead of
        // trying this one again.
        m_fake->serve(kCdn, "/old", ScriptedResponse::withStatus(410));
        Running<QString> running(m_service->downloadStream(false, {}, {{u"url"_s, VideoSiteFake::cdnUrl("/old")}, {u"streamType"_s, u"muxed"_s}, {u"qualityNum"_s, 360}}, kId));
        // Each refresh is preceded by a pause, 400 ms and then 800 ms. A third pause would leave
        // the task waiting, and the check for its end would run out.
        QVERIFY(passPause(400));
        QVERIFY(passPause(800));
        QTRY_VERIFY_WITH_TIMEOUT(running.done(), 20000);
        // The first refresh gives /m360, which is refused; the second gives /m360 again: the 403 ends it.
        QCOMPARE(running.state->failure, u"HTTP 403"_s);
        QCOMPARE(m_fake->requestCount(kCdn, "/old"), 2); // probe and transfer
        // A third refresh would raise this count, so the number guards the limit of two.
        QCOMPARE(m_fake->requestCount(kCdn, "/m360"), 2);
        QCOMPARE(m_fake->requestCount(kCdn, "/m240") > 0, true);
        // Refreshes inside one download do not count one by one; the download as a whole is one
        // failure.
        QCOMPARE(m_service->failureCount(), 1);
    }

    void cancelAndResetDuringThePause()
    {
        // A 500 counts as passing trouble, so the service plans another attempt instead of ending
        // at once.
        m_fake->serve(kCdn, "/flaky", ScriptedResponse::withStatus(500));
        Running<QString> running(m_service->downloadStream(false, {}, {{u"url"_s, VideoSiteFake::cdnUrl("/flaky")}, {u"streamType"_s, u"muxed"_s}}, kId));
        // Waits until the download sits in its 2000 ms pause and leaves the clock where it is, so
        // the cancel strikes in the middle of the pause.
        QTRY_COMPARE(m_clock->msToNextTimer(), 2000);
        const int asked = m_fake->requestCount(kCdn, "/flaky");
        // The quick downloader's cancel is followed by a reset at once.
        m_service->cancelDownload();
        // The reset must clear the way for later downloads without taking the cancel back from the
        // one that is still winding down.
        m_service->reset();
        // No time has moved since the cancel, so the download has to be woken by the cancel itself
        // and not by the end of its pause.
        QTRY_VERIFY(running.done());
        QCOMPARE(running.state->failure, u"Cancelled"_s);
        // Goes far past the abandoned pause: a timer left behind would now send another request
        // and change the count.
        m_clock->advance(10000);
        QCoreApplication::processEvents();
        QCOMPARE(m_fake->requestCount(kCdn, "/flaky"), asked);
        QCOMPARE(m_service->runningOperations(), 0);
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files), QStringList());

        // A download started after the reset runs.
        const QByteArray body = ScriptedHttpServer::makeBody(5000);
        // Starts on the same service object, so a cancel flag that had stuck would end this one as
        // well.
        m_fake->serve(kCdn, "/fine", ScriptedResponse::ok(body, "video/mp4"));
        Running<QString> next(m_service->downloadStream(false, {}, {{u"url"_s, VideoSiteFake::cdnUrl("/fine")}, {u"streamType"_s, u"muxed"_s}}, kId));
        QTRY_VERIFY(next.done());
        QVERIFY2(next.state->value, qPrintable(next.state->failure));
    }

    void videoOnlyJoinsTheBestAudio()
    {
        // Real media is needed here because ffmpeg joins the two files at the end.
        const QString video = m_temp->filePath(u"src-video.mp4"_s);
        const QString audio = m_temp->filePath(u"src-audio.m4a"_s);
        QVERIFY(testsupport::runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=1280x720:rate=25"_s, u"-t"_s, u"4"_s,
                                        u"-c:v"_s, u"mpeg4"_s, u"-q:v"_s, u"1"_s, u"-an"_s, video}));
        // White noise hardly shrinks under a lossless codec, so twenty seconds of it are enough to
        // get past the size at which transfers are split.
        QVERIFY(testsupport::runFfmpeg({u"-f"_s, u"lavfi"_s, u"-i"_s, u"anoisesrc=d=20:c=white:r=48000"_s, u"-ac"_s, u"2"_s,
                                        u"-c:a"_s, u"alac"_s, u"-vn"_s, audio}));
        QFile v(video), a(audio);
        QVERIFY(v.open(QIODevice::ReadOnly) && a.open(QIODevice::ReadOnly));
        const QByteArray videoBody = v.readAll(), audioBody = a.readAll();
        // From 3 MiB on a file is fetched in six parts. Both sources have to reach that, or the
        // count of twelve connections further down could not be met.
        QVERIFY2(videoBody.size() >= 3 * 1024 * 1024 && audioBody.size() >= 3 * 1024 * 1024, "fixtures too small for six parts");
        // The bodies are in memory now, and the sources lie in the folder whose content is checked
        // at the end.
        QFile::remove(video);
        QFile::remove(audio);

        const QByteArray muxed = videoStream(18, "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", "/m360", 360);
        // Two audio streams are on offer, 128 and 48 kb/s, so that picking the better one is a
        // real choice.
        const QByteArray adaptive = videoStream(137, "video/mp4; codecs=\"avc1.640028\"", "/v1080", 1080) + ","
                                    + audioStream(140, "audio/mp4; codecs=\"mp4a.40.2\"", "/a128", 128000) + ","
                                    + audioStream(139, "audio/mp4; codecs=\"mp4a.40.5\"", "/a48", 48000);
        m_fake->serveVideo(kId, VideoSiteFake::playerResponse(kId, muxed, adaptive));
        m_fake->serveStream("/m360", 1000);
        m_fake->serveStream("/a48", 1000);
        // Every range is held after its first byte until all twelve are open, so that none ends first.
        const auto held = std::make_shared<testsupport::ResponseGate>();
        for (const auto &[path, body] : {std::pair<QByteArray, QByteArray>{"/v1080", videoBody}, {"/a128", audioBody}}) {
            auto range = ScriptedResponse::ok(body, "video/mp4");
            // A single byte is enough to show that the answer has begun while the rest waits.
            // Video and audio share the gate, so one call releases both.
            range.stallAfterBytes = 1;
            range.gate = held;
            m_fake->serve(kCdn, path, range);
        }
        // The highest number of connections open at one time, sampled whenever a request arrives.
        int most = 0;
        connect(&m_fake->server(), &ScriptedHttpServer::requestReceived, this,
                [&] { most = std::max(most, m_fake->server().openConnections()); });
        Running<QVariantMap> info(m_service->fetchVideoInfo(u"https://www.vsite.test/watch?v="_s + kId));
        QTRY_VERIFY_WITH_TIMEOUT(info.done(), 20000);
        QVERIFY2(info.state->value, qPrintable(info.state->failure));
        // The first format of the list is the highest picture, 1080p, which exists only without
        // sound.
        const QVariantMap format = info.state->value->value(u"allFormats"_s).toList().first().toMap();
        QCOMPARE(format.value(u"streamType"_s).toString(), u"videoOnly"_s);
        // The lookup made requests of its own. Clearing the list here, and the maximum below,
        // leaves only what the download does.
        m_fake->server().clearRequests();
        most = 0;

        QList<double> fractions;
        QStringList statuses;
        Running<QString> running(m_service->downloadStream(
            false, [&](double f) { fractions << f; }, format, kId,
            [&](const QString &s) { statuses << s; }));
        // Also ends when the download does, so a failure shows up at once instead of after the
        // full wait. The count is checked again below for that reason.
        QTRY_VERIFY_WITH_TIMEOUT(most >= 12 || running.done(), 20000);
        held->open();
        QTRY_VERIFY_WITH_TIMEOUT(running.done(), 60000);
        QVERIFY2(running.state->value, qPrintable(running.state->failure));
        QVERIFY2(most >= 12, qPrintable(QString::number(most)));
        // The weaker audio stream must not be touched by the download at all.
        QVERIFY(m_fake->requestCount(kCdn, "/a48") == 0);
        // The transfers fill the first nine tenths and the join the rest. The search compares
        // exactly, so 0.9 has to be reported as that very value.
        const qsizetype joined = fractions.indexOf(0.9);
        QVERIFY(joined >= 0);
        // Two transfers report into one scale; neither may push it beyond 0.9 before both are
        // finished.
        for (qsizetype i = 0; i < joined; ++i)
            QVERIFY(fractions.at(i) <= 0.9);
        QCOMPARE(fractions.last(), 1.0);
        QCOMPARE(statuses, (QStringList{i18n::YoutubeStrings::getWithCode(u"downloading_video_audio"_s),
                                        i18n::YoutubeStrings::getWithCode(u"merging_audio_video"_s), u"Download complete!"_s}));
        // Two streams in the result show that the sound really is in the file and that this is not
        // just the downloaded picture.
        const auto probe = testsupport::awaitTask(m_ffmpeg.probe(*running.state->value));
        QVERIFY(probe.ok());
        QCOMPARE(probe.json.value(u"streams"_s).toArray().size(), 2);
        // Both source files and any other leftovers are gone, and only the joined file stays.
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files), QStringList{QFileInfo(*running.state->value).fileName()});
    }

    // A cancel while ffmpeg rewraps the audio stream stops the process, and neither the stream
    // nor a half-written result is left; no path comes back.
    void cancelDuringTheRewrapKeepsNothing()
    {
        const QString source = m_temp->filePath(u"src.m4a"_s);
        QVERIFY(testsupport::makeTone(source, 2, 440, {u"-c:a"_s, u"aac"_s}));
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The body is copied into the answer, so the file can be closed and removed before the
        // folder is checked.
        m_fake->serve(kCdn, "/aac", ScriptedResponse::ok(f.readAll(), "audio/mp4"));
        f.close();
        QFile::remove(source);
        // An ffmpeg that writes part of its output and then never ends, until it is killed.
        testsupport::StuckFfmpeg stuck;
        QVERIFY(stuck.isValid());
        // Only the ffmpeg program is replaced; the service below gets this runner because the
        // shared one works with the real program.
        const platform::FfmpegRunner runner(platform::FfmpegPrograms{.ffmpeg = stuck.program()});
        YoutubeDownloadService service(
            YoutubeDownloadService::Options{.connectivity = m_connectivity.get(), .prewarm = false, .tempDir = m_temp->path(), .ffmpeg = runner});

        QStringList statuses;
        // The first argument asks for audio alone, and an mp4 audio stream is what sends the
        // download into the rewrap.
        Running<QString> running(service.downloadStream(true, {}, {{u"url"_s, VideoSiteFake::cdnUrl("/aac")}, {u"streamType"_s, u"audioOnly"_s}, {u"container"_s, u"mp4"_s}, {u"qualityNum"_s, 128}},
                                                        kId, [&](const QString &s) { statuses << s; }));
        QTRY_VERIFY_WITH_TIMEOUT(!stuck.processPath().isEmpty(), 30000);
        const QString proc = stuck.processPath();
        // The path exists as long as the process does. Checking it here gives the later check that
        // it is gone its meaning.
        QVERIFY(QFileInfo::exists(proc));
        QVERIFY(!running.done());
        service.cancelDownload();
        QTRY_VERIFY_WITH_TIMEOUT(running.done(), 20000);
        QVERIFY(!running.state->value);
        QVERIFY(!running.state->failure.isEmpty());
        // The closing status must not be sent either, or a screen would announce a file that does
        // not exist.
        QVERIFY(!statuses.contains(u"Audio download complete!"_s));
        // Waited for apart from the task, since the operating system may take a moment longer to
        // clear the process away.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(proc), 20000);
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files), QStringList());
    }

    void webmAudioBecomesAacInM4a()
    {
        const QString source = m_temp->filePath(u"src.webm"_s);
        // Two seconds of tone as Opus in webm: a codec that has to be converted and cannot just be
        // moved into an m4a.
        QVERIFY(testsupport::makeTone(source, 2, 440, {u"-c:a"_s, u"libopus"_s}));
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_fake->serve(kCdn, "/opus", ScriptedResponse::ok(f.readAll(), "audio/webm"));
        f.close();
        QFile::remove(source);
        QStringList statuses;
        Running<QString> running(m_service->downloadStream(true, {}, {{u"url"_s, VideoSiteFake::cdnUrl("/opus")}, {u"streamType"_s, u"audioOnly"_s}, {u"container"_s, u"webm"_s}, {u"qualityNum"_s, 130}},
                                                           kId, [&](const QString &s) { statuses << s; }));
        QTRY_VERIFY_WITH_TIMEOUT(running.done(), 30000);
        QVERIFY2(running.state->value, qPrintable(running.state->failure));
        QVERIFY(running.state->value->endsWith(u"_final.m4a"_s));
        const auto probe = testsupport::awaitTask(m_ffmpeg.probe(*running.state->value));
        const QJsonArray streams = probe.json.value(u"streams"_s).toArray();
        QCOMPARE(streams.size(), 1);
        // The codec is read from the file itself, because the .m4a ending alone would not show
        // that the sound was converted.
        QCOMPARE(streams.first().toObject().value(u"codec_name"_s).toString(), u"aac"_s);
        // The list is compared whole, so a status that is repeated, missing or out of order fails
        // as well.
        QCOMPARE(statuses, (QStringList{u"Preparing audio extraction..."_s, u"Downloading audio stream..."_s, u"Finalising audio…"_s,
                                        u"Audio download complete!"_s}));
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files).size(), 1);
    }

    void linkRules_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("videoId");
        QTest::addColumn<bool>("siteLink");
        QTest::addColumn<bool>("playlistOnly");
        QTest::addRow("watch") << u"https://www.vsite.test/watch?feature=x&v=dQw4w9WgXcQ"_s << kId << true << false;
        // A value of fourteen characters gives its first eleven as the id instead of being turned
        // down.
        QTest::addRow("longer value") << u"https://vsite.test/watch?v=dQw4w9WgXcQabc"_s << kId << true << false;
        QTest::addRow("short link") << u"https://vs.test/dQw4w9WgXcQ"_s << kId << true << false;
        // An id on its own is not a link: no address, no id.
        QTest::addRow("bare id") << kId << QString() << false << false;
        // Finding an id and recognising the site are separate questions. This host yields an id
        // but is not the site, so callers need both answers before they fetch anything.
        QTest::addRow("inside a longer host") << u"https://evilvsite.test/watch?v=dQw4w9WgXcQ"_s << kId << false << false;
        QTest::addRow("list only") << u"https://www.vsite.test/playlist?list=PLabc"_s << QString() << true << true;
        // A video opened from a list counts as that video; the list comes along but does not take
        // over.
        QTest::addRow("list with video") << u"https://www.vsite.test/watch?v=dQw4w9WgXcQ&list=PLabc"_s << kId << true << false;
        // With playnext=1 the same link stands for the list although it still names a video.
        QTest::addRow("list, playnext") << u"https://www.vsite.test/watch?v=dQw4w9WgXcQ&list=PLabc&playnext=1"_s << kId << true << true;
    }

    void linkRules()
    {
        QFETCH(QString, link);
        QFETCH(QString, videoId);
        QFETCH(bool, siteLink);
        QFETCH(bool, playlistOnly);
        // No id becomes an empty string, so rows without one can be written as QString().
        QCOMPARE(YoutubeDownloadService::extractVideoId(link).value_or(QString()), videoId);
        QCOMPARE(YoutubeDownloadService::isYouTubeUrl(link), siteLink);
        QCOMPARE(YoutubeDownloadService::isPlaylistOnlyUrl(link), playlistOnly);
    }

    void textRules()
    {
        // The space in front and the bracket, full stop and space behind are removed, and
        // &amp;amp; in its HTML form becomes a plain &amp; sign.
        QCOMPARE(YoutubeDownloadService::cleanYouTubeUrl(u" https://vs.test/x?a=1&amp;t=5). "_s), u"https://vs.test/x?a=1&t=5"_s);
    }

    // Why a resolution gave nothing: a failure of the client is a network failure by its code,
    // however it is worded (in another language, or not at all); words that only sound like one
    // are not. The site's own reasons tell an age check and a private video.
    void unavailableReasons_data()
    {
        using R = YouTubeUnavailableReason;
        using Code = platform::HttpError::Code;
        // Builds the client's network failure from a code and a message, so that rows can set the
        // two against each other.
        const auto network = [](Code code, const QString &message) {
            return std::make_exception_ptr(videosite::NetworkError(platform::HttpError{code, message}));
        };
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<R>("reason");
        QTest::addRow("time-out worded in German") << network(Code::IdleTimeout, u"Zeitüberschreitung beim Lesen"_s) << R::network;
        QTest::addRow("host not found, no words") << network(Code::HostNotFound, QString()) << R::network;
        // Code and words disagree here, and the code decides.
        QTest::addRow("refused, worded as a private video") << network(Code::Network, u"This video is private"_s) << R::network;
        QTest::addRow("a format failure worded like the network")
            << std::make_exception_ptr(videosite::FormatError(u"Failed host lookup: socket connection timed out"_s)) << R::unavailable;
        // The wrapped reason is what counts: the same type of exception gives an age check here
        // and a private video in the row below.
        QTest::addRow("age check") << std::make_exception_ptr(videosite::VideoUnplayableException::unplayable(u"x"_s, u"Sign in to confirm your age"_s))
                                   << R::ageRestricted;
        QTest::addRow("private") << std::make_exception_ptr(videosite::VideoUnplayableException::unplayable(u"x"_s, u"This video is private"_s))
                                 << R::privateVideo;
        // For a failure of the page its words are read, and "sign in" is taken as an age check.
        // Without such a hint, as in the next row, the answer is the general one.
        QTest::addRow("sign in on a page") << std::make_exception_ptr(VideoSiteError(u"page: sign in"_s)) << R::ageRestricted;
        QTest::addRow("odd page") << std::make_exception_ptr(VideoSiteError(u"the page was odd"_s)) << R::unavailable;
        // A null exception pointer must be caught before it is rethrown, as rethrowing it is
        // undefined behaviour.
        QTest::addRow("nothing") << std::exception_ptr() << R::unavailable;
    }

    void unavailableReasons()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(YouTubeUnavailableReason, reason);
        QCOMPARE(YoutubeDownloadService::classifyYouTubeError(failure), reason);
    }

    void playlistRules()
    {
        // A mix is named after its seed video: "RD" followed by the eleven characters of the id.
        QCOMPARE(YoutubeDownloadService::seedVideoIdFromPlaylistId(u"RD"_s + kId).value_or(QString()), kId);
        // A longer list id also gives its last eleven characters. "PL1" below is too short for
        // that and gives nothing.
        QCOMPARE(YoutubeDownloadService::seedVideoIdFromPlaylistId(u"PLaaaaaaaaaaaaaaaaaaaaaaa"_s + kId).value_or(QString()), kId);
        QVERIFY(!YoutubeDownloadService::seedVideoIdFromPlaylistId(u"PL1"_s));
        // 12 * 60 + 34 = 754, and below 1 * 3600 + 2 * 60 + 3 = 3723. A badge that is not a time
        // counts as 0, which means an unknown length and not an error.
        QCOMPARE(YoutubeDownloadService::badgeSeconds(u"12:34"_s), 754);
        QCOMPARE(YoutubeDownloadService::badgeSeconds(u"1:02:03"_s), 3723);
        QCOMPARE(YoutubeDownloadService::badgeSeconds(u"LIVE"_s), 0);
        // Lockups with badges, the same video twice, a brace and an escaped quote inside a string.
        const QByteArray page =
            "<script>var ytInitialData = {\"a\":\"x}\\\"{\",\"items\":["
            "          {\"lockupViewModel\":{\"contentType\":\"LOCKUP_CONTENT_TYPE_VIDEO\",\"contentId\":\"aaaaaaaaaaa\","
            "            \"metadata\":{\"lockupMetadataViewModel\":{\"title\":{\"content\":\"One\"}}},"
            "            \"contentImage\":{\"thumbnailViewModel\":{\"overlays\":[{\"thumbnailBottomOverlayViewModel\":{\"badges\":[{\"thumbnailBadgeViewModel\":{\"text\":\"12:34\"}}]}}]}}}},"
            "          {\"lockupViewModel\":{\"contentType\":\"LOCKUP_CONTENT_TYPE_VIDEO\",\"contentId\":\"bbbbbbbbbbb\","
            "            \"contentImage\":{\"thumbnailViewModel\":{\"overlays\":[{\"thumbnailBottomOverlayViewModel\":{\"badges\":[{\"thumbnailBadgeViewModel\":{\"text\":\"1:02:03\"}}]}}]}}}},"
            "          {\"lockupViewModel\":{\"contentType\":\"LOCKUP_CONTENT_TYPE_VIDEO\",\"contentId\":\"ccccccccccc\","
            "            \"contentImage\":{\"thumbnailViewModel\":{\"overlays\":[{\"thumbnailBottomOverlayViewModel\":{\"badges\":[{\"thumbnailBadgeViewModel\":{\"text\":\"LIVE\"}}]}}]}}}},"
            "          {\"playlistVideoRenderer\":{\"videoId\":\"aaaaaaaaaaa\",\"title\":{\"simpleText\":\"Again\"}}}"
            "        ]};</script>";
        // The first string in the page holds a closing brace, an escaped quote and an opening
        // brace. A scan that counted brackets inside strings would cut the data off at the wrong
        // place and lose the items.
        const QVariantList items = YoutubeDownloadService::scrapePlaylistItemsFrom(page);
        // Four entries, three videos: the last one repeats the first id and is dropped. The
        // earlier entry wins, as its title "One" below shows.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).toMap().value(u"duration"_s).toInt(), 754);
        QCOMPARE(items.at(0).toMap().value(u"title"_s).toString(), u"One"_s);
        QCOMPARE(items.at(1).toMap().value(u"duration"_s).toInt(), 3723);
        // An entry without a title is called "Video" so that it is not listed blank.
        QCOMPARE(items.at(1).toMap().value(u"title"_s).toString(), u"Video"_s);
        QCOMPARE(items.at(2).toMap().value(u"duration"_s).toInt(), 0);
        // A page of 250 videos lists 100.
        QByteArray many = "var ytInitialData = {\"list\":[";
        // Numbers from 10000000000 on have eleven digits, so each is a distinct id of valid
        // length.
        for (int i = 0; i < 250; ++i)
            many += (i ? "," : "") + QByteArray("{\"playlistVideoRenderer\":{\"videoId\":\"") + QByteArray::number(10000000000LL + i) + "\",\"lengthSeconds\":\"7\"}}";
        many += "]};";
        QCOMPARE(YoutubeDownloadService::scrapePlaylistItemsFrom(many).size(), 100);
    }

    // A playlist whose items only the public page lists.
    void playlistFromThePage()
    {
        // The title carries an entity and the site's suffix. The three ids that follow,
        // abcdefghij0 to abcdefghij2, are eleven characters each.
        QByteArray page = "<html><head><title>My list &amp; more - YouTube</title></head><body><script>var ytInitialData = {\"x\":[";
        for (int i = 0; i < 3; ++i)
            page += QByteArray(i ? "," : "") + "{\"playlistVideoRenderer\":{\"videoId\":\"abcdefghij" + QByteArray::number(i)
                    + "\",\"title\":{\"runs\":[{\"text\":\"Song\"}]},\"lengthSeconds\":\"61\",\"shortBylineText\":{\"runs\":[{\"text\":\"Band\"}]}}}";
        page += "]};</script></body></html>";
        // The browse API is not scripted in this test, so the client's listing yields nothing and
        // the service has to read the page itself.
        m_fake->serve(kWeb, "/playlist", ScriptedResponse::ok(page, "text/html"));
        const QString link = u"https://www.vsite.test/playlist?list=PLxyz"_s;
        Running<QVariantList> items(m_service->resolveYouTubePlaylist(link));
        QVERIFY(drive(items));
        QVERIFY2(items.state->value, qPrintable(items.state->failure));
        QCOMPARE(items.state->value->size(), 3);
        const QVariantMap first = items.state->value->first().toMap();
        QCOMPARE(first.value(u"title"_s).toString(), u"Song"_s);
        QCOMPARE(first.value(u"duration"_s).toInt(), 61);
        QCOMPARE(first.value(u"author"_s).toString(), u"Band"_s);
        QCOMPARE(first.value(u"url"_s).toString(), YoutubeDownloadService::canonicalUrl(u"abcdefghij0"_s));
        // The service's own read comes after the client's, so it is the last request for this
        // path. It sends a consent cookie and asks for English, so that the page comes in the form
        // the scrape can read.
        const RecordedRequest scraped = m_fake->requests(kWeb, "/playlist").last();
        QCOMPARE(scraped.header("Cookie"), QByteArray("CONSENT=YES+cb.20210328-17-p0.en+FX+000"));
        QVERIFY(scraped.path.contains("list=PLxyz&hl=en"));

        Running<std::optional<QVariantMap>> summary(m_service->previewYouTubePlaylist(link));
        QVERIFY(drive(summary));
        // Both levels are checked: the preview ended without an exception, and it has a summary.
        QVERIFY(summary.state->value && *summary.state->value);
        // The client reads this page too, finds no title in it and so names it plainly.
        const QVariantMap meta = **summary.state->value;
        QCOMPARE(meta.value(u"id"_s).toString(), u"PLxyz"_s);
        QCOMPARE(meta.value(u"title"_s).toString(), u"Playlist"_s);
    }

    // A playlist page without end is read no further than the page's cap, by the client and by
    // the service's own scrape, and the listing ends with nothing.
    void endlessPlaylistPageStopsAtItsCap()
    {
        // An array that is opened and never closed, 256 KiB of blanks at a time and without a
        // declared length. There is no end to find, so only a cap on the bytes read can stop it.
        auto endless = ScriptedResponse::ok("<html><body><script>var ytInitialData = {\"x\":[" + QByteArray(256 * 1024, ' '), "text/html");
        endless.repeatBodyTo = qint64(1) << 40;
        endless.sendContentLength = false;
        m_fake->serve(kWeb, "/playlist", endless);
        // Each of these calls accounts for one warning, and a warning that does not come fails the
        // test. The five therefore demand five retries by the client, and the patterns below one
        // failed listing and one failed scrape.
        for (int i = 0; i < 5; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Retrying after exception"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Playlist listing failed"_s));
        // 16777216 bytes are 16 MiB, the most that is read of one page.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Playlist page failed: .The playlist page is larger than 16777216 bytes"_s));
        Running<QVariantList> items(m_service->resolveYouTubePlaylist(u"https://www.vsite.test/playlist?list=PLxyz"_s));
        QVERIFY(drive(items));
        // The listing reports an empty list and not a failure, although both ways of reading it
        // broke down.
        QVERIFY2(items.state->value, qPrintable(items.state->failure));
        QVERIFY(items.state->value->isEmpty());
        // The client tries again after hitting the cap, the service's own scrape does not.
        QCOMPARE(pageScrapes(), 1);
    }

    // The service destroyed while a listing still reads an endless page: the listing ends with what
    // it had and touches the gone service no more (the sanitizer build sees a use after free).
    void listingOutlivesItsService()
    {
        auto endless = ScriptedResponse::ok("<html><body><script>var ytInitialData = {\"x\":[" + QByteArray(256 * 1024, ' '), "text/html");
        endless.repeatBodyTo = qint64(1) << 40;
        endless.sendContentLength = false;
        m_fake->serve(kWeb, "/playlist", endless);
        Running<QVariantList> items(m_service->resolveYouTubePlaylist(u"https://www.vsite.test/playlist?list=PLxyz"_s));
        // Waits until the read is under way, so that the service is destroyed while the coroutine
        // is suspended inside it.
        QTRY_VERIFY(m_fake->requestCount(kWeb, "/playlist") >= 1);
        m_service.reset();
        // The clock is not moved: the listing has to end because its service went away and not
        // because a time limit ran out.
        QTRY_VERIFY_WITH_TIMEOUT(items.done(), 20000);
        QVERIFY2(items.state->value, qPrintable(items.state->failure));
        QVERIFY(items.state->value->isEmpty());
    }

    // Playlists read through the site client: its pages, the first 100 videos, a failure part way
    // that falls to the public page, and a mix that only its seed video answers.
    // A title as the site sent it: direction overrides that would show it backwards, control
    // characters, a line break and 100 KB. What the quick-download sheet lists shows it cleaned,
    // whichever way the title came: a video's player response, a playlist through the site's
    // client, or a playlist read off the page.
    void hostileTitleAndAuthorReachTheSheetCleaned_data()
    {
        // Each row names the way the title takes to the caller; the test body branches on it and
        // ends in the same comparison for all.
        QTest::addColumn<QString>("road");
        QTest::addRow("video") << u"video"_s;
        QTest::addRow("video preview") << u"preview"_s;
        QTest::addRow("playlist through the client") << u"browse"_s;
        QTest::addRow("playlist off the page") << u"page"_s;
    }

    void hostileTitleAndAuthorReachTheSheetCleaned()
    {
        QFETCH(QString, road);
        const QByteArray filler(100 * 1024, 'a');
        // Traced: the overrides and the control characters 0007 and 001b vanish, and of the escape
        // sequence "[31m" stays as ordinary text. The line break becomes a space, and the tab,
        // space and 0085 shrink to one. That leaves 23 characters in front of the 102400 of the
        // filler; nothing is cut off.
        const QByteArray hostile = "\\u202e4pm.exe\\u202c\\u0007\\u001b[31m line\\nbreak\\t \\u0085" + filler;
        const QString cleaned = u"4pm.exe[31m line break "_s + QString::fromLatin1(filler);
        // The channel's name as the site sent it, cleaned the same way.
        const QByteArray hostileAuthor = "\\u202eenoemos\\u202c\\u0000\\r\\nOwner\\u001b";
        const QString cleanedAuthor = u"enoemos Owner"_s;
        QString title;
        QString author;
        if (road == u"video"_s) {
            m_fake->serveStream("/m360", 1000);
            // The replacements search for the fake's default title and author exactly as written
            // there. If those texts differed nothing would be replaced, and the comparison at the
            // end would fail.
            m_fake->serveVideo(kId, VideoSiteFake::playerResponse(kId, videoStream(18, "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", "/m360", 360), {})
                                        .replace("\"title\":\"A video\"", "\"title\":\"" + hostile + "\"")
                                        .replace("\"author\":\"An author\"", "\"author\":\"" + hostileAuthor + "\""));
            Running<QVariantMap> info(m_service->fetchVideoInfo(u"https://www.vsite.test/watch?v="_s + kId));
            QVERIFY(drive(info));
            QVERIFY2(info.state->value, qPrintable(info.state->failure));
            title = info.state->value->value(u"title"_s).toString();
            author = info.state->value->value(u"author"_s).toString();
        } else if (road == u"preview"_s) {
            // An empty watch page pushes the lookup on to the preview, whose title and author are
            // the hostile ones.
            serveUnavailable();
            m_fake->serve(kWeb, "/oembed", ScriptedResponse::ok("{\"title\":\"" + hostile + "\",\"author_name\":\"" + hostileAuthor + "\"}", "application/json"));
            Running<QVariantMap> info(m_service->fetchVideoInfo(u"https://www.vsite.test/shorts/"_s + kId));
            QVERIFY(failResolution(info));
            QVERIFY2(info.state->value, qPrintable(info.state->failure));
            title = info.state->value->value(u"title"_s).toString();
            author = info.state->value->value(u"author"_s).toString();
        } else {
            const bool viaPage = road == u"page"_s;
            const auto item = [&](const QByteArray &id) {
                return playlistItem(id, hostile).replace("\"text\":\"Owner\"", "\"text\":\"" + hostileAuthor + "\"");
            };
            // Just one of the two sources has the entry. For the page road the browse API fails;
            // for the client road the page lists no items. The title can therefore have come by
            // one way only.
            m_fake->serve(kWeb, "/playlist", ScriptedResponse::ok(browsePage("PLxyz", viaPage ? item("sssssssssss") : QByteArray()), "text/html"));
            m_fake->serve(kWeb, kBrowsePath, viaPage ? ScriptedResponse::withStatus(500) : ScriptedResponse::ok(playlistBrowse(item("aaaaaaaaaaa")), "application/json"));
            Running<QVariantList> items(m_service->resolveYouTubePlaylist(u"https://www.vsite.test/playlist?list=PLxyz"_s));
            QVERIFY(drive(items));
            QVERIFY2(items.state->value, qPrintable(items.state->failure));
            QCOMPARE(items.state->value->size(), 1);
            title = items.state->value->first().toMap().value(u"title"_s).toString();
            author = items.state->value->first().toMap().value(u"author"_s).toString();
        }
        // Lengths are compared first, so a wrong length is reported as two numbers before the long
        // texts are set side by side.
        QCOMPARE(title.size(), cleaned.size());
        QCOMPARE(title, cleaned);
        QCOMPARE(author, cleanedAuthor);
    }

    void playlistFromTheClient_data()
    {
        QTest::addColumn<QString>("listId");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QList<QByteArray>>("browse"); // answers in order; the last one is kept
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("browseRequests");
        // In this column and the one before, -1 means that the number is not checked for the row.
        QTest::addColumn<int>("scrapes");
        QTest::addColumn<bool>("mixFallback");

        // The entry on this page has an id that the browse answers never use, so its appearance in
        // a result proves that the page was scraped.
        const QByteArray scrapable = browsePage("PLxyz", playlistItem("sssssssssss", "Scraped"));
        QTest::addRow("two pages") << u"PLxyz"_s << browsePage("PLxyz") << QList<QByteArray>{playlistBrowse(playlistItem("aaaaaaaaaaa") + "," + playlistItem("bbbbbbbbbbb") + "," + continuationItem("T1")), continuationAnswer(playlistItem("ccccccccccc"))}
                                   << QStringList{u"aaaaaaaaaaa"_s, u"bbbbbbbbbbb"_s, u"ccccccccccc"_s} << 2 << 0 << false;
        QByteArray first, second;
        QStringList hundred;
        // Sixty entries on each page. The expected list takes all of the first and forty of the
        // second, which makes 100.
        for (int i = 0; i < 60; ++i) {
            const QByteArray a = QByteArray::number(10000000000LL + i), b = QByteArray::number(20000000000LL + i);
            first += playlistItem(a) + ",";
            second += playlistItem(b) + ",";
            hundred << QString::fromLatin1(a);
        }
        for (int i = 0; i < 40; ++i)
            hundred << QString::number(20000000000LL + i);
        // The second page also ends with a token, but the limit is reached there and no third
        // request may follow. The third answer is prepared with an id of its own, so that reading
        // too far would be noticed.
        QTest::addRow("first 100 of many") << u"PLxyz"_s << browsePage("PLxyz") << QList<QByteArray>{playlistBrowse(first + continuationItem("T1")), continuationAnswer(second + continuationItem("T2")), continuationAnswer(playlistItem("99999999999") + "," + continuationItem("T3"))}
                                           << hundred << 2 << 0 << false;
        // The empty second answer is served as a 500. What the first page gave is dropped in
        // favour of the scrape, so the result is the scraped entry alone and not a mixture.
        // Retries make the number of browse requests uncertain, hence -1.
        QTest::addRow("fails part way") << u"PLxyz"_s << scrapable << QList<QByteArray>{playlistBrowse(playlistItem("aaaaaaaaaaa") + "," + continuationItem("T1")), QByteArray()}
                                        << QStringList{u"sssssssssss"_s} << -1 << 1 << false;
        // Neither a page nor a browse answer exists. The id after "RD" is the only thing left to
        // build an entry from.
        QTest::addRow("mix seed") << u"RD"_s + kId << QByteArray() << QList<QByteArray>{}
                                  << QStringList{kId} << 0 << -1 << true;
        QTest::addRow("nothing anywhere") << u"PLnone"_s << QByteArray() << QList<QByteArray>{}
                                          << QStringList{} << 0 << -1 << false;
    }

    void playlistFromTheClient()
    {
        QFETCH(QString, listId);
        QFETCH(QByteArray, page);
        QFETCH(QList<QByteArray>, browse);
        QFETCH(QStringList, ids);
        QFETCH(int, browseRequests);
        QFETCH(int, scrapes);
        QFETCH(bool, mixFallback);
        if (!page.isEmpty())
            m_fake->serve(kWeb, "/playlist", ScriptedResponse::ok(page, "text/html"));
        for (qsizetype i = 0; i < browse.size(); ++i) {
            const ScriptedResponse answer = browse[i].isEmpty() ? ScriptedResponse::withStatus(500)
                                                                : ScriptedResponse::ok(browse[i], "application/json");
            // Every answer but the last is queued and used once; the last is set as the standing
            // answer, so it also meets retries and any request beyond the expected ones.
            if (i + 1 < browse.size())
                m_fake->enqueue(kWeb, kBrowsePath, answer);
            else
                m_fake->serve(kWeb, kBrowsePath, answer);
        }
        // Only the mix row serves the seed video, as it is the one row whose result comes from a
        // video lookup.
        if (mixFallback) {
            m_fake->serveStream("/m360", 1000);
            m_fake->serveVideo(kId, VideoSiteFake::playerResponse(kId, videoStream(18, "video/mp4; codecs=\"avc1.42001E, mp4a.40.2\"", "/m360", 360), {}));
        }

        Running<QVariantList> running(m_service->resolveYouTubePlaylist(u"https://www.vsite.test/playlist?list="_s + listId));
        QVERIFY(drive(running));
        QVERIFY2(running.state->value, qPrintable(running.state->failure));
        QStringList got;
        for (const QVariant &item : *running.state->value)
            got << item.toMap().value(u"videoId"_s).toString();
        QCOMPARE(got, ids);
        if (browseRequests >= 0)
            QCOMPARE(m_fake->requestCount(kWeb, kBrowsePath), browseRequests);
        if (scrapes >= 0)
            QCOMPARE(pageScrapes(), scrapes);
        // The checks below look at the first entry, which an empty listing does not have.
        if (ids.isEmpty())
            return;
        const QVariantMap item = running.state->value->first().toMap();
        // The flag marks an entry that stands in for a whole mix; ordinary entries give false.
        QCOMPARE(item.value(u"isMixFallback"_s).toBool(), mixFallback);
        QCOMPARE(item.value(u"type"_s).toString(), u"video"_s);
        QCOMPARE(item.value(u"url"_s).toString(), YoutubeDownloadService::canonicalUrl(ids.first()));
        QCOMPARE(item.value(u"thumbnail"_s).toString(), u"https://img.vsite.test/vi/"_s + ids.first() + u"/hqdefault.jpg"_s);
        if (scrapes == 0) { // an item as the client gave it
            QCOMPARE(item.value(u"title"_s).toString(), u"T "_s + ids.first());
            QCOMPARE(item.value(u"author"_s).toString(), u"Owner"_s);
            QCOMPARE(item.value(u"duration"_s).toInt(), 61);
        } else if (mixFallback) {
            // Title and length come from the seed video's own player answer, not from any list.
            QCOMPARE(item.value(u"title"_s).toString(), u"A video"_s);
            QCOMPARE(item.value(u"duration"_s).toInt(), 213);
        }
    }

    // A cancel that comes while the listing waits for its second page ends it with what it has,
    // without the page scrape; the next listing runs in full.
    void cancelStopsThePlaylistListing()
    {
        // The page holds an entry that a scrape would find, so skipping the scrape after a cancel
        // is a visible choice and not just an empty result.
        m_fake->serve(kWeb, "/playlist", ScriptedResponse::ok(browsePage("PLxyz", playlistItem("sssssssssss")), "text/html"));
        const QByteArray firstPage = playlistBrowse(playlistItem("aaaaaaaaaaa") + "," + playlistItem("bbbbbbbbbbb") + "," + continuationItem("T1"));
        const QByteArray secondPage = continuationAnswer(playlistItem("ccccccccccc"));
        m_fake->enqueue(kWeb, kBrowsePath, ScriptedResponse::ok(firstPage, "application/json"));
        m_fake->enqueue(kWeb, kBrowsePath, ScriptedResponse::ok(secondPage, "application/json"));
        bool cancelOnContinuation = true;
        // The cancel is sent the moment the request for the second page reaches the server, before
        // its answer can be read. Continuations are told apart from first pages by their body.
        connect(&m_fake->server(), &ScriptedHttpServer::requestReceived, this, [&](const RecordedRequest &request) {
            if (cancelOnContinuation && request.body.contains("\"continuation\"")) {
                // Cleared before cancelling, so that the second listing of this test gets through
                // its own continuation.
                cancelOnContinuation = false;
                m_service->cancelDownload();
            }
        });
        const QString link = u"https://www.vsite.test/playlist?list=PLxyz"_s;
        Running<QVariantList> cancelled(m_service->resolveYouTubePlaylist(link));
        QVERIFY(drive(cancelled));
        QVERIFY2(cancelled.state->value, qPrintable(cancelled.state->failure));
        // The two entries of the first page are kept: for a listing a cancel is an early end and
        // not a failure.
        QCOMPARE(cancelled.state->value->size(), 2);
        QCOMPARE(pageScrapes(), 0);
        QCOMPARE(m_service->runningOperations(), 0);

        // The cancelled listing had already drawn both answers from the queue, so the second one
        // needs a new pair.
        m_fake->enqueue(kWeb, kBrowsePath, ScriptedResponse::ok(firstPage, "application/json"));
        m_fake->enqueue(kWeb, kBrowsePath, ScriptedResponse::ok(secondPage, "application/json"));
        Running<QVariantList> next(m_service->resolveYouTubePlaylist(link));
        QVERIFY(drive(next));
        QVERIFY2(next.state->value, qPrintable(next.state->failure));
        // All three entries arrive, which shows that the earlier cancel does not cling to the
        // service.
        QCOMPARE(next.state->value->size(), 3);
    }

    // One listing's cancel stops its own read on the shared client, however long the site holds
    // the answer, and the other listing's read goes on to its end.
    void cancelStopsOnlyItsOwnListingsRead()
    {
        m_fake->serve(kWeb, "/playlist", ScriptedResponse::ok(browsePage("PLxyz", playlistItem("sssssssssss")), "text/html"));
        const QByteArray firstPage = playlistBrowse(playlistItem("aaaaaaaaaaa") + "," + playlistItem("bbbbbbbbbbb") + "," + continuationItem("T1"));
        auto held = ScriptedResponse::ok(continuationAnswer(playlistItem("ccccccccccc")), "application/json");
        held.gate = std::make_shared<testsupport::ResponseGate>();
        // Answers are handed out in the order they were queued: first page, held page, and the
        // same again. The test starts the second listing only after the first has made both its
        // requests, so each gets its own pair.
        for (int listing = 0; listing < 2; ++listing) {
            m_fake->enqueue(kWeb, kBrowsePath, ScriptedResponse::ok(firstPage, "application/json"));
            m_fake->enqueue(kWeb, kBrowsePath, held);
        }
        const QString link = u"https://www.vsite.test/playlist?list=PLxyz"_s;
        // Cancelling goes through the token given at the start, not through cancelDownload(),
        // which takes no token and so could not name one listing.
        platform::CancelToken first;
        Running<QVariantList> cancelled(m_service->resolveYouTubePlaylist(link, first));
        QTRY_COMPARE(m_fake->requestCount(kWeb, kBrowsePath), 2);
        Running<QVariantList> other(m_service->resolveYouTubePlaylist(link, platform::CancelToken()));
        QTRY_COMPARE(m_fake->requestCount(kWeb, kBrowsePath), 4);
        first.cancel();
        // The gate is still closed, so the read has to be broken off: waiting for the held answer
        // would never end here.
        QTRY_VERIFY(cancelled.done());
        QVERIFY2(cancelled.state->value, qPrintable(cancelled.state->failure));
        QCOMPARE(cancelled.state->value->size(), 2);
        QVERIFY(!other.done());
        // One operation is left, which is the other listing; the cancelled one has signed off.
        QCOMPARE(m_service->runningOperations(), 1);
        held.gate->open();
        QVERIFY(drive(other));
        QVERIFY2(other.state->value, qPrintable(other.state->failure));
        QCOMPARE(other.state->value->size(), 3);
        QCOMPARE(pageScrapes(), 0);
        // Still four requests: neither the cancel nor the other listing's end made the client ask
        // again.
        QCOMPARE(m_fake->requestCount(kWeb, kBrowsePath), 4);
    }

    // A client renewed while a listing reads leaves that listing running on the client it began
    // with, to its end.
    void renewingTheClientLeavesAListingRunning()
    {
        m_fake->serve(kWeb, "/playlist", ScriptedResponse::ok(browsePage("PLxyz", playlistItem("sssssssssss")), "text/html"));
        auto held = ScriptedResponse::ok(continuationAnswer(playlistItem("ccccccccccc")), "application/json");
        held.gate = std::make_shared<testsupport::ResponseGate>();
        m_fake->enqueue(kWeb, kBrowsePath, ScriptedResponse::ok(playlistBrowse(playlistItem("aaaaaaaaaaa") + "," + continuationItem("T1")), "application/json"));
        m_fake->enqueue(kWeb, kBrowsePath, held);
        Running<QVariantList> listing(m_service->resolveYouTubePlaylist(u"https://www.vsite.test/playlist?list=PLxyz"_s));
        // Two requests mean that the first page has been read and the listing now hangs on the
        // held second page.
        QTRY_COMPARE(m_fake->requestCount(kWeb, kBrowsePath), 2);
        // The service is passed as a parameter and not captured. The lambda object is gone at the
        // end of the statement while its coroutine is still suspended, so a capture would dangle,
        // whereas a parameter lives in the coroutine frame. The bool gives Running a value to
        // hold.
        Running<bool> renewed([](YoutubeDownloadService *service) -> QCoro::Task<bool> {
            co_await service->renewClient();
            co_return true;
        }(m_service.get()));
        // Renewing takes a pause of 1000 ms, during which the old listing has to survive.
        QTRY_COMPARE(m_clock->msToNextTimer(), qint64(1000));
        m_clock->advance(1000);
        QTRY_VERIFY(renewed.done());
        // The renewal is complete and the listing is still open, so the two really overlap.
        QVERIFY(!listing.done());
        held.gate->open();
        QVERIFY(drive(listing));
        QVERIFY2(listing.state->value, qPrintable(listing.state->failure));
        QCOMPARE(listing.state->value->size(), 2);
        QCOMPARE(pageScrapes(), 0);
    }

    // The summary: from the client, else from the public page, else from the mix's seed video.
    void playlistSummary_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("browse");   // empty: the browse API fails
        QTest::addColumn<QVariantMap>("summary"); // empty: none
        const QString list = u"https://www.vsite.test/playlist?list="_s;
        // The count is read from "3 videos" in the sidebar although the list itself has one entry,
        // so the row can tell a stated count from a counted one.
        const QByteArray sidebar = R"("sidebar":{"playlistSidebarRenderer":{"items":[{"playlistSidebarPrimaryInfoRenderer":{"stats":[{"runs":[{"text":"3 videos"}]}]}},
            {"playlistSidebarSecondaryInfoRenderer":{"videoOwner":{"videoOwnerRenderer":{"title":{"runs":[{"text":"Lister"}]}}}}}]}})";
        // Title, owner and count come from the answer's metadata, and the picture is built from
        // the id of the first entry.
        QTest::addRow("client") << list + u"PLxyz"_s << browsePage("PLxyz")
                                << playlistBrowse(playlistItem("aaaaaaaaaaa"), R"("metadata":{"playlistMetadataRenderer":{"title":"My list"}},)" + sidebar + ",")
                                << QVariantMap{{u"id"_s, u"PLxyz"_s}, {u"title"_s, u"My list"_s}, {u"author"_s, u"Lister"_s}, {u"videoCount"_s, 3}, {u"thumbnail"_s, u"https://img.vsite.test/vi/aaaaaaaaaaa/hqdefault.jpg"_s}};
        // Without metadata the count is 0 and not 1: the client's road does not count the entries
        // it can see.
        QTest::addRow("client, untitled") << list + u"PLxyz"_s << browsePage("PLxyz") << playlistBrowse(playlistItem("aaaaaaaaaaa"))
                                          << QVariantMap{{u"id"_s, u"PLxyz"_s}, {u"title"_s, u"Playlist"_s}, {u"author"_s, QString()}, {u"videoCount"_s, 0}, {u"thumbnail"_s, u"https://img.vsite.test/vi/aaaaaaaaaaa/hqdefault.jpg"_s}};
        // Read off the page, the count is the number of entries found, here 2, and there is no
        // picture. Escaped quotes and the escaped letter in the title have to be decoded. The
        // extra flag tells callers which road the summary took.
        QTest::addRow("page metadata") << list + u"PLxyz"_s
                                       << browsePage("PLxyz", playlistItem("sssssssssss") + "," + playlistItem("ttttttttttt"),
                                                     "\"metadata\":{\"playlistMetadataRenderer\":{\"title\":\"Best \\\"of\\\" \\u00e9\"}},")
                                       << QByteArray()
                                       << QVariantMap{{u"id"_s, u"PLxyz"_s}, {u"title"_s, u"Best \"of\" \u00e9"_s}, {u"author"_s, QString()}, {u"videoCount"_s, 2}, {u"thumbnail"_s, QString()}, {u"isScrapeFallback"_s, true}};
        // A title with direction overrides, controls and line breaks, by either road: shown cleaned.
        const QByteArray hostile = "\\u202eMy\\u202c\\u0007 \\nlist\\u001b\\t";
        QTest::addRow("client, hostile title") << list + u"PLxyz"_s << browsePage("PLxyz")
                                               << playlistBrowse(playlistItem("aaaaaaaaaaa"), "\"metadata\":{\"playlistMetadataRenderer\":{\"title\":\"" + hostile + "\"}},")
                                               << QVariantMap{{u"id"_s, u"PLxyz"_s}, {u"title"_s, u"My list"_s}, {u"author"_s, QString()}, {u"videoCount"_s, 0}, {u"thumbnail"_s, u"https://img.vsite.test/vi/aaaaaaaaaaa/hqdefault.jpg"_s}};
        QTest::addRow("page metadata, hostile title") << list + u"PLxyz"_s
                                                      << browsePage("PLxyz", playlistItem("sssssssssss"), "\"metadata\":{\"playlistMetadataRenderer\":{\"title\":\"" + hostile + "\"}},")
                                                      << QByteArray()
                                                      << QVariantMap{{u"id"_s, u"PLxyz"_s}, {u"title"_s, u"My list"_s}, {u"author"_s, QString()}, {u"videoCount"_s, 1}, {u"thumbnail"_s, QString()}, {u"isScrapeFallback"_s, true}};
        // The usual head is cut off by its length and replaced with one that has a title, so the
        // helper's page must begin with exactly that text. With no metadata on the page the title
        // element is used, its entities decoded and the site's suffix removed.
        QTest::addRow("page title") << list + u"PLxyz"_s
                                    << QByteArray("<html><head><title>A &amp; B&#39;s - YouTube</title></head>") + browsePage("PLxyz").mid(QByteArray("<!DOCTYPE html><html><head></head>").size())
                                    << QByteArray()
                                    << QVariantMap{{u"id"_s, u"PLxyz"_s}, {u"title"_s, u"A & B's"_s}, {u"author"_s, QString()}, {u"videoCount"_s, 0}, {u"thumbnail"_s, QString()}, {u"isScrapeFallback"_s, true}};
        // The summary is built from the seed video: its title behind a fixed prefix, its author
        // and its picture. The count stays 0 because the list was not read.
        QTest::addRow("mix seed") << list + u"RD"_s + kId << QByteArray() << QByteArray()
                                  << QVariantMap{{u"id"_s, u"RD"_s + kId}, {u"title"_s, u"YouTube Mix • A video"_s}, {u"author"_s, u"An author"_s}, {u"videoCount"_s, 0}, {u"thumbnail"_s, u"https://img.vsite.test/vi/"_s + kId + u"/hqdefault.jpg"_s}, {u"isMixFallback"_s, true}};
        QTest::addRow("nothing") << list + u"PLnone"_s << QByteArray() << QByteArray() << QVariantMap();
        // A link without a list is answered with nothing.
        QTest::addRow("no list") << u"https://www.vsite.test/watch?v="_s + kId << QByteArray() << QByteArray() << QVariantMap();
    }

    void playlistSummary()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, browse);
        QFETCH(QVariantMap, summary);
        if (!page.isEmpty())
            m_fake->serve(kWeb, "/playlist", ScriptedResponse::ok(page, "text/html"));
        m_fake->serve(kWeb, kBrowsePath, browse.isEmpty() ? ScriptedResponse::withStatus(500) : ScriptedResponse::ok(browse, "application/json"));
        // Served in every row, so the rows that end with nothing show that a seed video is not
        // used where the link does not call for one.
        m_fake->serveVideo(kId, VideoSiteFake::playerResponse(kId, {}, {}));
        Running<std::optional<QVariantMap>> running(m_service->previewYouTubePlaylist(link));
        QVERIFY(drive(running));
        QVERIFY2(running.state->value, qPrintable(running.state->failure));
        // The whole map is compared, so a field too many fails just as a missing one does. No
        // summary counts as an empty map.
        QCOMPARE(running.state->value->value_or(QVariantMap()), summary);
        // Nothing may go out for a link without a list, not even to the seed video it names.
        if (!link.contains(u"list="_s))
            QCOMPARE(m_fake->server().requests().size(), 0);
    }

    // A link handed to the queue's video-site downloads ends as a saved file behind a complete task.
    void queueDownloadSavesTheVideo()
    {
        const QByteArray body = ScriptedHttpServer::makeBody(40000);
        const QByteArray muxed = videoStream(22, "video/mp4; codecs=\"avc1.64001F, mp4a.40.2\"", "/m720", 720);
        m_fake->serveVideo(kId, VideoSiteFake::playerResponse(kId, muxed, {}));
        m_fake->serve(kCdn, "/m720", ScriptedResponse::ok(body, "video/mp4"));
        QTemporaryDir saved;
        // A fake that counts its calls, so the test can demand that the file is saved exactly
        // once.
        testing::FakeSaver saver(saved.path());
        CentralDownloadManager::Services services = corvane::testsupport::queueServices();
        services.saver = &saver;
        services.tempDir = m_temp->path();
        // The queue and the saver are made before the object that refers to them, and so are
        // destroyed after it.
        CentralDownloadManager queue(services);
        VideoSiteDownloads downloads(queue, saver, *m_service);
        QVERIFY(VideoSiteDownloads::handles(u"https://www.vsite.test/watch?v="_s + kId));
        // A playlist is not a single download, so the queue's video-site side leaves such links to
        // others.
        QVERIFY(!VideoSiteDownloads::handles(u"https://www.vsite.test/playlist?list=PLabc"_s));
        // Set up before start(), so that the signal cannot be missed.
        QSignalSpy finished(&downloads, &VideoSiteDownloads::finished);
        downloads.start(u"https://www.vsite.test/watch?v="_s + kId);
        QVERIFY(finished.wait(20000));
        // The signal's first argument is the id under which the queue keeps the task.
        const auto task = queue.taskById(finished.first().first().toString());
        QVERIFY(task);
        QCOMPARE(task->status, DownloadStatus::Complete);
        QCOMPARE(task->fileName, u"A video.mp4"_s);
        QCOMPARE(saver.calls, 1);
        QFile file(*task->savedPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body);
        // Saving moves the file out of the working folder or clears it up; either way nothing may
        // stay there.
        QCOMPARE(QDir(m_temp->path()).entryList(QDir::Files).size(), 0);
    }

    void queueDownloadsWriteWhereTheyWereHanded_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addRow("a folder to write to") << true;
        QTest::addRow("none to write to now") << false;
    }

    // The video site's queue downloads write each file under the temporary folder the service was
    // handed, read when the download starts, and save it into the storage they were handed. With
    // no folder to write to, the task fails saying why and nothing is saved.
    void queueDownloadsWriteWhereTheyWereHanded()
    {
        QFETCH(bool, available);
        const QByteArray body = ScriptedHttpServer::makeBody(40000);
        const QByteArray muxed = videoStream(22, "video/mp4; codecs=\"avc1.64001F, mp4a.40.2\"", "/m720", 720);
        m_fake->serveVideo(kId, VideoSiteFake::playerResponse(kId, muxed, {}));
        m_fake->serve(kCdn, "/m720", ScriptedResponse::ok(body, "video/mp4"));
        // Three folders are kept apart: this one for the storage, m_temp for the queue, and one
        // handed to the service. A file written in the wrong place can then be told by where it
        // lies.
        QTemporaryDir home;
        const platform::Paths paths(home.path());
        platform::PrefsStore prefs;
        storage::StorageService storage(paths, prefs);
        CentralDownloadManager::Services services = corvane::testsupport::queueServices();
        services.storage = storage;
        services.tempDir = m_temp->path();
        CentralDownloadManager queue(services);
        QTemporaryDir handed;
        // Counts how often the service asks for its folder; the check below expects one ask for
        // one download.
        int reads = 0;
        // The folder is given as a function instead of a path, so its answer can change, or be an
        // error, between the making of the service and the start of a download.
        YoutubeDownloadService service(YoutubeDownloadService::Options{
            .connectivity = m_connectivity.get(), .prewarm = false, .tempDir = TempFolder([&]() -> platform::Result<QString> {
                                                                        ++reads;
                                                                        // The failure is a normal result and not an
                                                                        // exception, and its text is the one expected on the
                                                                        // task.
                                                                        if (!available)
                                                                            return platform::Error{platform::Error::Code::Unavailable, u"No room for temporary files"_s};
                                                                        return handed.path();
                                                                    }),
            .ffmpeg = m_ffmpeg});
        StorageFileSaver saver(storage);
        VideoSiteDownloads downloads(queue, saver, service);
        QSignalSpy finished(&downloads, &VideoSiteDownloads::finished);
        downloads.start(u"https://www.vsite.test/watch?v="_s + kId);
        QVERIFY(finished.wait(20000));
        const auto task = queue.taskById(finished.first().first().toString());
        QVERIFY(task);
        QCOMPARE(reads, 1);
        // Empty in both rows: after a success the working file is gone, and after a failure none
        // was made.
        QCOMPARE(QDir(handed.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        if (available) {
            QCOMPARE(task->status, DownloadStatus::Complete);
            QVERIFY(task->savedPath);
            // The file has to end up in the storage's folder for videos, not merely somewhere
            // under the home folder.
            QVERIFY2(task->savedPath->startsWith(storage.folderFor(storage::MediaType::Video)), qPrintable(*task->savedPath));
            QFile file(*task->savedPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == body);
        } else {
            QCOMPARE(task->status, DownloadStatus::Failed);
            // The message reaches the task word for word, so a user can read why the download did
            // not start.
            QCOMPARE(task->errorMessage, std::optional(u"No room for temporary files"_s));
            QVERIFY(!task->savedPath);
        }
    }
};

// Runs the tests with a core application and no window system. As the test class is declared in a
// source file, the generated meta-object code has to be included after it.
QTEST_GUILESS_MAIN(YoutubeDownloadServiceTest)
#include "youtubedownloadservicetest.moc"
