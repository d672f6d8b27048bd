/*
 * Drives the quick-download screen from a link to a saved file against a scripted video site and a
 * clock that the tests move by hand. init() builds the services, the site and the clock;
 * analysed() or playlistOf() brings a screen to the point where its formats or items are known; a
 * test then scripts streams, calls startDownload() and lets settle() turn the event loop until the
 * run is over. Results are read from StreamSite's counters, the screen's signals, the queue's
 * tasks and the videos folder. Held coroutines wait on a Gate, which lets a test stop a run
 * halfway and look at it.
 */
#include "quickdl/quickdownloadpagestate.h"
#include "runservices.h"

#include "downloads/downloadtask.h"
#include "downloads/youtubedownloadservice.h"
#include "platform/clock.h"
#include "platform/fakemediaplayer.h"
#include "platform/notifier.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <deque>

using namespace Qt::StringLiterals;
using namespace corvane;
using downloads::DownloadStatus;
using quickdl::QuickDownloadPageState;
using quickdl::QuickDownloadRuns;

namespace {

// Gives a coroutine something to await: a held fetch or download sleeps until a test emits
// opened(), while the event loop goes on serving the rest of the run.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// The video site as the screen's runs see it: video information by link and downloads of chosen
// streams into a temporary folder, each scripted, and both held until the test releases them when
// it says so. It counts what is in flight.
class StreamSite : public quickdl::IVideoSiteSource {
public:
    QString tempDir;
    QHash<QString, QVariantMap> infos; // a link without one fails
    std::optional<QVariantMap> playlistPreview;
    QVariantList playlist;
    // Read once as a fetch begins. Switching it on does not stop a fetch that is past the check,
    // and switching it off does not release those already held.
    bool holdInfos = false;
    // Oldest first. Ownership is shared with the waiting coroutine's frame, so a gate survives
    // being taken off the list.
    std::deque<std::shared_ptr<Gate>> heldInfos;
    int infosInFlight = 0;
    // The highest overlap seen so far. It does not fall again, so a test can check after the run
    // that the workers really ran side by side and stayed within their limit.
    int maxInfosInFlight = 0;

    // One per download in order; when none is left, a 4 KiB file.
    struct Stream {
        QList<double> progress{};
        qint64 bytes = 4096;
        QString error{};
    };
    // Used up from the front in the order in which downloads start, not in the order of playlist
    // items.
    std::deque<Stream> streams;
    bool holdStreams = false;
    std::deque<std::shared_ptr<Gate>> heldStreams;
    int streamsInFlight = 0;
    int maxStreamsInFlight = 0;
    // Stays 0 as long as a playlist run ends its fetches before it starts its first download.
    int streamsStartedWhileResolving = 0;
    // Filled when a download starts, so failed and cancelled attempts are listed too. By contrast,
    // written holds only the paths of downloads that produced a file.
    QList<QVariantMap> asked;
    QList<bool> askedAudio;
    QStringList written;
    // Also serves as a generation number: a download compares the value at its start with the
    // value after its wait to learn whether it was cancelled in between.
    int cancels = 0;

    QCoro::Task<QVariantMap> fetchVideoInfo(QString link) override
    {
        ++infosInFlight;
        maxInfosInFlight = std::max(maxInfosInFlight, infosInFlight);
        if (holdInfos) {
            auto gate = std::make_shared<Gate>();
            // The event loop does not turn between storing the gate and awaiting it, so a test
            // cannot open it before somebody is waiting.
            heldInfos.push_back(gate);
            auto opened = qCoro(gate.get(), &Gate::opened);
            co_await opened;
        }
        // Counted down before the lookup, so that a fetch that throws does not stay in flight.
        --infosInFlight;
        if (!infos.contains(link))
            throw downloads::DownloadFailedException(u"Video unavailable"_s);
        co_return infos.value(link);
    }
    // These answers need no wait. With no instant preview and, by default, no playlist preview,
    // the items of a playlist come from resolvePlaylist().
    QCoro::Task<std::optional<QVariantMap>> fetchInstantPreview(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QVariantMap>> previewPlaylist(QString) override { co_return playlistPreview; }
    QCoro::Task<QVariantList> resolvePlaylist(QString) override { co_return playlist; }
    void reset() override {}
    QCoro::Task<void> reinitialize() override { co_return; }

    QCoro::Task<QString> downloadStream(bool audioOnly, Progress onProgress, QVariantMap format, QString,
                                        Status) override
    {
        asked.append(format);
        askedAudio.append(audioOnly);
        if (infosInFlight > 0)
            ++streamsStartedWhileResolving;
        ++streamsInFlight;
        maxStreamsInFlight = std::max(maxStreamsInFlight, streamsInFlight);
        // Taken before the wait. If cancels is 0 here and cancelDownload() makes it 1 while the
        // gate is closed, the check after the gate sees 1 != 0 and throws the cancelled exception.
        // A download that starts after the cancel takes 1 as its own value and is not affected.
        const int generation = cancels;
        Stream stream;
        if (!streams.empty()) {
            stream = streams.front();
            streams.pop_front();
        }
        // Progress goes out before the hold, so a held download has already shown its scripted
        // values to the screen.
        for (const double p : std::as_const(stream.progress))
            onProgress(p);
        if (holdStreams) {
            auto gate = std::make_shared<Gate>();
            heldStreams.push_back(gate);
            auto opened = qCoro(gate.get(), &Gate::opened);
            co_await opened;
        }
        // The count drops ahead of the checks, so no way out leaves it too high. The cancel is
        // checked before the scripted error: a stream meant to fail still ends as cancelled when
        // both apply.
        --streamsInFlight;
        if (cancels != generation)
            throw downloads::DownloadCancelledException();
        if (!stream.error.isEmpty())
            throw downloads::DownloadFailedException(stream.error);
        // The number is the count of files written so far. Nothing suspends between reading it and
        // the append below, so two parallel downloads cannot get the same name.
        const QString path = tempDir + u"/stream-"_s + QString::number(written.size()) + u".part"_s;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw downloads::DownloadFailedException(u"cannot write"_s);
        file.write(QByteArray(stream.bytes, 'v'));
        file.close();
        written.append(path);
        co_return path;
    }
    void cancelDownload() override
    {
        // The number has to rise before the gates open, so that the woken downloads see the
        // change. Held fetches are left alone: a test that cancels while resolving releases them
        // itself.
        ++cancels;
        releaseAll(heldStreams);
    }

    static void releaseOne(std::deque<std::shared_ptr<Gate>> &held)
    {
        if (held.empty())
            return;
        // The gate leaves the list before it emits, because a resumed coroutine may lead to
        // another fetch that appends to the same list. The local pointer keeps the gate alive
        // during the emit.
        const std::shared_ptr<Gate> gate = held.front();
        held.pop_front();
        emit gate->opened();
    }
    static void releaseAll(std::deque<std::shared_ptr<Gate>> &held)
    {
        // Works on a swapped-out list, so that coroutines resumed in the loop can append to held
        // without disturbing the iteration. Gates added meanwhile stay closed until a later
        // release.
        std::deque<std::shared_ptr<Gate>> all;
        all.swap(held);
        for (const std::shared_ptr<Gate> &gate : all)
            emit gate->opened();
    }
};

// Builds one entry of allFormats. A null url gets a made-up loopback address ending in, for
// example, "1080p-videoOnly"; a url that was passed in, even an empty one, is kept, which is how a
// format without an address is made.
QVariantMap format(const QString &quality, int number, const QString &type, const QString &url = {})
{
    return {{u"quality"_s, quality},
            {u"qualityNum"_s, number},
            {u"streamType"_s, type},
            {u"url"_s, url.isNull() ? u"https://127.0.0.1:9/"_s + quality + u"-"_s + type : url}};
}

// Renders formats as "360p muxed" and the like, so that a failed comparison shows readable text
// instead of whole maps.
QStringList qualitiesOf(const QList<QVariantMap> &formats)
{
    QStringList out;
    for (const QVariantMap &f : formats)
        out << f.value(u"quality"_s).toString() + u' ' + f.value(u"streamType"_s).toString();
    return out;
}

const QString kWatch = u"https://www.youtube.com/watch?v=abcdefghijk"_s;
const QString kPlaylist = u"https://www.youtube.com/playlist?list=PLabcdefghijk"_s;

} // namespace

// The quick-download screen's on-device video-site runs over a scripted video site: one video with
// its monotone progress, expired-address switch and 360p retry, and a playlist batch with its
// worker limits, names, quality choice, cancels and summaries. Files land in the product's folders,
// tasks in the download queue; every run leaves no background notice behind.
class VideoSiteRunsTest : public QObject {
    Q_OBJECT
private slots:
    // Moves Qt's standard locations to their test variants, so that code using them does not touch
    // the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void localDownloadNeverMovesBackAndSaves();
    void localDownloadRecovers_data();
    void localDownloadRecovers();
    void audioModeTakesTheBestAudioStream();
    void cancelEndsTheLocalDownloadWithoutRetry();

    void playlistOfEightStaysWithinItsWorkers();
    void playlistNamesAndQualities_data();
    void playlistNamesAndQualities();
    void playlistCancelledWhileResolvingEndsWithoutSummary();
    void playlistCancelledWhileDownloadingStopsTheRest();
    void playlistWhoseFetchesAllFailEndsWithAllFailed();
    void failedPlaylistItemIsReportedWithItsLink();

private:
    std::unique_ptr<QuickDownloadPageState> analysed(const QString &link, const QVariantMap &info = {});
    std::unique_ptr<QuickDownloadPageState> playlistOf(const QVariantList &items, bool hold = false);
    void settle(const std::function<bool()> &done);
    QStringList toastTexts(const QSignalSpy &spy) const;
    bool noticesLeft() const;

    // init() replaces these before each test function and each data row, so counters, tasks and
    // files do not carry over from one case to the next.
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeSecureStore> m_secrets;
    std::unique_ptr<RunServices> m_run;
    std::unique_ptr<StreamSite> m_site;
    std::shared_ptr<platform::FakeMediaPlayer::Script> m_players;
};

void VideoSiteRunsTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    m_prefs = std::make_unique<platform::PrefsStore>();
    // The instance is a raw pointer to an object owned by this class. cleanup() clears it, so it
    // does not dangle when the next init() replaces m_prefs.
    platform::PrefsStore::setInstance(m_prefs.get());
    m_secrets = std::make_unique<platform::FakeSecureStore>();
    m_run = std::make_unique<RunServices>();
    m_site = std::make_unique<StreamSite>();
    // The scripted site writes into the folder that RunServices created, so m_run has to exist
    // first.
    m_site->tempDir = m_run->tempDir;
    m_players = std::make_shared<platform::FakeMediaPlayer::Script>();
}

void VideoSiteRunsTest::cleanup()
{
    // The site and the services go first, while the process-wide preferences and the fake clock
    // are still in place for their destructors.
    m_site.reset();
    m_run.reset();
    platform::PrefsStore::setInstance(nullptr);
    m_clock.reset();
}

// Each poll moves the fake clock on by 100 and then evaluates done(); the comma operator keeps
// that order, so done() sees the effect of the step. The limit of 20000 ms is real time. A timeout
// records a failure and returns from this helper, not from the calling test.
void VideoSiteRunsTest::settle(const std::function<bool()> &done)
{
    // Saving copies files off the event loop; the runs' pauses pass in virtual time.
    QTRY_VERIFY_WITH_TIMEOUT((m_clock->advance(100), done()), 20000);
}

// Opens a screen on one link and waits until its analysis is over. The info is registered under
// the link first, so the fetch finds an entry, even an empty one, instead of throwing "Video
// unavailable". Returns null if the analysis takes longer than 5 seconds, so callers check the
// result before using it.
std::unique_ptr<QuickDownloadPageState> VideoSiteRunsTest::analysed(const QString &link, const QVariantMap &info)
{
    m_site->infos.insert(link, info);
    QuickDownloadPageState::Services services{.storage = m_run->storage, .notifier = m_run->notifier, .launcher = testsupport::quietDesktop().launcher, .http = m_run->http, .clipboard = testsupport::quietDesktop().clipboard, .secrets = *m_secrets};
    services.videoSite = m_site.get();
    services.makePlayer = platform::FakeMediaPlayer::videoFactory(m_players, nullptr);
    // Sets storage, notifier and http once more, to the same objects of m_run, and adds the
    // transfer service, the queue, the notices and the page streams.
    m_run->fill(services);
    auto state = std::make_unique<QuickDownloadPageState>(services, quickdl::QuickDownloadPage{});
    state->initState();
    state->field()->setText(link);
    state->analysis()->process();
    // Waits in real time and leaves the fake clock where it is.
    if (!QTest::qWaitFor([&] { return !state->analysis()->isFetching(); }, 5000))
        return nullptr;
    return state;
}

std::unique_ptr<QuickDownloadPageState> VideoSiteRunsTest::playlistOf(const QVariantList &items, bool hold)
{
    m_site->playlist = items;
    auto state = analysed(kPlaylist);
    if (!state || !state->choice()->isPlaylist())
        return nullptr;
    // The holds are set only after the analysis; set earlier, they could also catch what the
    // analysis itself fetches, and nothing would release it.
    m_site->holdInfos = hold;
    m_site->holdStreams = hold;
    return state;
}

QStringList VideoSiteRunsTest::toastTexts(const QSignalSpy &spy) const
{
    QStringList out;
    for (const QList<QVariant> &toast : spy)
        out << toast.at(0).toString();
    return out;
}

// Looks at both sides: what the notice service still counts as active and what the notifier still
// shows as ongoing. A visible notice that is not ongoing, such as a final result, does not count.
bool VideoSiteRunsTest::noticesLeft() const
{
    if (m_run->notices.activeCount() != 0)
        return true;
    for (const platform::Notice &notice : m_run->notifier.visible)
        if (notice.ongoing)
            return true;
    return false;
}

void VideoSiteRunsTest::localDownloadNeverMovesBackAndSaves()
{
    const QVariantList formats{format(u"1080p"_s, 1080, u"videoOnly"_s), format(u"360p"_s, 360, u"muxed"_s),
                               format(u"130 kb/s"_s, 130, u"audioOnly"_s)};
    auto state = analysed(kWatch, {{u"url"_s, u"https://127.0.0.1:9/360.mp4"_s}, {u"title"_s, u"My: clip"_s}, {u"videoId"_s, u"abcdefghijk"_s}, {u"allFormats"_s, formats}});
    QVERIFY(state);
    state->choice()->selectQuality(formats.first().toMap());
    // The second stream starts again from zero: the bar stays until it passes what was shown.
    m_site->streams.push_back({{0.6, 0.2, 0.7}});
    QList<double> shown;
    QStringList lines;
    // changed() fires for many reasons, so a value is kept only when it differs from the last one
    // and the run is still going.
    connect(state.get(), &QuickDownloadPageState::changed, this, [&] {
        if (state->runs()->isDownloading() && (shown.isEmpty() || shown.last() != state->runs()->downloadProgress()))
            shown << state->runs()->downloadProgress();
        if (state->runs()->isDownloading() && (lines.isEmpty() || lines.last() != state->runs()->statusText()))
            lines << state->runs()->statusText();
    });
    QSignalSpy completed(state.get(), &QuickDownloadPageState::downloadCompleted);
    state->startDownload();
    settle([&] { return !completed.isEmpty(); });

    QCOMPARE(qualitiesOf(m_site->asked), QStringList{u"1080p videoOnly"_s});
    QCOMPARE(m_site->askedAudio, QList<bool>{false});
    // 0.0 is the start, 0.2 is missing because it would move the bar back, and 0.97 is the value
    // while the file is being saved. The final 1.0 is checked separately below, because the lambda
    // records nothing once the run has stopped.
    QCOMPARE(shown, (QList<double>{0.0, 0.6, 0.7, 0.97}));
    QCOMPARE(lines, (QStringList{u""_s, u"Downloading 1080p… (video + audio)"_s, u"Downloading… 60% (video + audio)"_s,
                                 u"Downloading… 70% (video + audio)"_s, u"Saving…"_s}));
    const QString saved = completed.first().at(0).toString();
    // The title "My: clip" loses its colon on the way to a file name.
    QCOMPARE(QFileInfo(saved).fileName(), u"My clip.mp4"_s);
    QCOMPARE(QFileInfo(saved).absolutePath(), QDir(m_run->videosFolder()).absolutePath());
    QCOMPARE(state->runs()->downloadProgress(), 1.0);
    // The stream's temporary file has to be gone after the save, leaving one copy in the videos
    // folder.
    QVERIFY(!QFileInfo::exists(m_site->written.first()));
    const QList<downloads::DownloadTask> tasks = m_run->queue.tasks();
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first().status, DownloadStatus::Complete);
    QCOMPARE(tasks.first().savedPath.value_or(QString()), saved);
    QVERIFY(!noticesLeft());
}

void VideoSiteRunsTest::localDownloadRecovers_data()
{
    QTest::addColumn<QVariantList>("formats");
    // An index into formats, so reordering a row's formats also changes which one is selected.
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<QStringList>("outcomes"); // per download: ok, small or an error text
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("retried");
    QTest::addColumn<QString>("failure"); // empty: saved

    // The 1080p entry is a video-only stream and the 360p one is muxed, so both the first choice
    // and the usual retry target are present.
    const QVariantList usual{format(u"1080p"_s, 1080, u"videoOnly"_s), format(u"720p"_s, 720, u"muxed"_s),
                             format(u"360p"_s, 360, u"muxed"_s)};
    // The first download reports no error but yields 1023 bytes, which the run treats as a
    // failure; the 4096 bytes of "ok" are accepted.
    QTest::addRow("file of 1023 bytes retries at 360p muxed")
        << usual << 0 << false << QStringList{u"small"_s, u"ok"_s} << QStringList{u"1080p videoOnly"_s, u"360p muxed"_s} << true
        << QString();
    // The chosen format, index 2, is already the retry target. A second try would ask for the same
    // stream again, so one request is expected and the error shows at once.
    QTest::addRow("360p muxed failing is reported at once")
        << usual << 2 << false << QStringList{u"HTTP 403"_s} << QStringList{u"360p muxed"_s} << false
        << u"This file is not available for download."_s;
    // Choosing 720p leaves 360p video-only as the one 360p entry, and it is taken although it is
    // not muxed. Both tries fail, and the user sees the text for HTTP 404.
    QTest::addRow("without 360p muxed the first 360p, whose failure is reported")
        << QVariantList{format(u"720p"_s, 720, u"muxed"_s), format(u"360p"_s, 360, u"videoOnly"_s)} << 0 << false
        << QStringList{u"HTTP 404"_s, u"HTTP 404"_s} << QStringList{u"720p muxed"_s, u"360p videoOnly"_s} << true
        << u"File not found. The link may have expired."_s;
    // The chosen format is 720p at index 1, and the retry falls back to index 0, here the higher
    // 1080p. The toast still speaks of 360p.
    QTest::addRow("without any 360p the first format")
        << QVariantList{format(u"1080p"_s, 1080, u"videoOnly"_s), format(u"720p"_s, 720, u"muxed"_s)} << 1 << false
        << QStringList{u"network down"_s, u"network down"_s} << QStringList{u"720p muxed"_s, u"1080p videoOnly"_s} << true
        << u"Network error. Check your internet connection."_s;
    // The switch comes before the first request: 480p muxed is asked for straight away and no
    // retry is announced. The 1080p entry stands earlier and has an address too, but it is
    // video-only and is passed over.
    QTest::addRow("expired address switches to a muxed format with one")
        << QVariantList{format(u"1080p"_s, 1080, u"videoOnly"_s), format(u"720p"_s, 720, u"videoOnly"_s, u""_s),
                        format(u"480p"_s, 480, u"muxed"_s)}
        << 1 << true << QStringList{u"ok"_s} << QStringList{u"480p muxed"_s} << false << QString();
}

void VideoSiteRunsTest::localDownloadRecovers()
{
    QFETCH(QVariantList, formats);
    QFETCH(int, chosen);
    QFETCH(bool, expired);
    QFETCH(QStringList, outcomes);
    QFETCH(QStringList, asked);
    QFETCH(bool, retried);
    QFETCH(QString, failure);
    auto state = analysed(kWatch, {{u"url"_s, u"https://127.0.0.1:9/360.mp4"_s}, {u"title"_s, u"Clip"_s}, {u"allFormats"_s, formats}});
    QVERIFY(state);
    state->choice()->selectQuality(formats.at(chosen).toMap());
    // Confirms the row's setup before the run: the selected format lacks an address exactly when
    // the row is marked expired.
    QCOMPARE(state->choice()->videoInfo().value(u"selectedQuality"_s).toMap().value(u"url"_s).toString().isEmpty(), expired);
    // Turns the words into scripted streams: "ok" gives 4096 bytes, "small" gives 1023 bytes
    // without an error, and other text is thrown as the error message.
    for (const QString &outcome : std::as_const(outcomes))
        m_site->streams.push_back({{}, outcome == u"small"_s ? 1023 : 4096, outcome == u"ok"_s || outcome == u"small"_s ? QString() : outcome});
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    QSignalSpy completed(state.get(), &QuickDownloadPageState::downloadCompleted);
    QSignalSpy maintenance(state.get(), &QuickDownloadPageState::maintenanceSheetRequested);
    state->startDownload();
    // Ends as soon as the screen is not downloading, so it relies on the run being marked as
    // started by the first poll.
    settle([&] { return !state->runs()->isDownloading(); });

    QCOMPARE(qualitiesOf(m_site->asked), asked);
    QCOMPARE(toastTexts(toasts).contains(u"Retrying at 360p…"_s), retried);
    // The first task shows the outcome of the run as a whole: after a failed first try and a good
    // retry it is Complete, not Failed. value(0) yields a default task on an empty list, where
    // first() would assert.
    const DownloadStatus status = m_run->queue.tasks().value(0).status;
    if (failure.isEmpty()) {
        QCOMPARE(completed.size(), 1);
        QCOMPARE(status, DownloadStatus::Complete);
    } else {
        QCOMPARE(completed.size(), 0);
        QCOMPARE(status, DownloadStatus::Failed);
        QCOMPARE(state->notices()->bannerMessage(), failure);
        // One sheet per failed run, also when both the first try and the retry failed.
        QCOMPARE(maintenance.size(), 1);
    }
    // Every temporary stream file is gone, the failed small one too.
    for (const QString &path : std::as_const(m_site->written))
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(!noticesLeft());
}

void VideoSiteRunsTest::audioModeTakesTheBestAudioStream()
{
    // The best stream stands neither first nor last, and the list is not sorted. Picking 130 out
    // of 48, 130 and 64 therefore shows that the numbers are compared.
    const QVariantList formats{format(u"48 kb/s"_s, 48, u"audioOnly"_s), format(u"360p"_s, 360, u"muxed"_s),
                               format(u"130 kb/s"_s, 130, u"audioOnly"_s), format(u"64 kb/s"_s, 64, u"audioOnly"_s)};
    auto state = analysed(kWatch, {{u"url"_s, u"https://127.0.0.1:9/360.mp4"_s}, {u"title"_s, u"Song"_s}, {u"allFormats"_s, formats}});
    QVERIFY(state);
    state->choice()->selectAudioMode();
    QSignalSpy completed(state.get(), &QuickDownloadPageState::downloadCompleted);
    state->startDownload();
    settle([&] { return !completed.isEmpty(); });
    QCOMPARE(qualitiesOf(m_site->asked), QStringList{u"130 kb/s audioOnly"_s});
    QCOMPARE(m_site->askedAudio, QList<bool>{true});
    QCOMPARE(QFileInfo(completed.first().at(0).toString()).fileName(), u"Song.m4a"_s);
    // The second argument of the signal is the text shown to the user, which differs for audio.
    QCOMPARE(completed.first().at(1).toString(), u"Audio extraction completed! View in Downloads?"_s);
}

void VideoSiteRunsTest::cancelEndsTheLocalDownloadWithoutRetry()
{
    const QVariantList formats{format(u"720p"_s, 720, u"muxed"_s), format(u"360p"_s, 360, u"muxed"_s)};
    auto state = analysed(kWatch, {{u"url"_s, u"https://127.0.0.1:9/360.mp4"_s}, {u"allFormats"_s, formats}});
    QVERIFY(state);
    state->choice()->selectQuality(formats.first().toMap());
    // Set after the analysis, so the download stops at its gate and the cancel reaches it halfway.
    m_site->holdStreams = true;
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    QSignalSpy maintenance(state.get(), &QuickDownloadPageState::maintenanceSheetRequested);
    state->startDownload();
    QTRY_COMPARE(m_site->heldStreams.size(), size_t(1));
    state->cancelDownload();
    // The task reaches Cancelled only after the woken coroutine has thrown and the run has handled
    // it, hence the wait instead of a direct check.
    settle([&] { return m_run->queue.tasks().value(0).status == DownloadStatus::Cancelled; });
    QVERIFY(!state->runs()->isDownloading());
    // 360p muxed was available as a retry target, so a single request shows that a cancel is not
    // treated as a failed download.
    QCOMPARE(m_site->asked.size(), 1);
    QVERIFY(!toastTexts(toasts).contains(u"Retrying at 360p…"_s));
    QCOMPARE(toastTexts(toasts).last(), u"Download cancelled"_s);
    QCOMPARE(maintenance.size(), 0);
    // A banner may still be visible, as long as it does not present the cancel as an error.
    QVERIFY(!state->notices()->bannerVisible() || state->notices()->bannerType() != u"error"_s);
    QVERIFY(!noticesLeft());
}

void VideoSiteRunsTest::playlistOfEightStaysWithinItsWorkers()
{
    QVariantList items;
    for (int i = 0; i < 8; ++i) {
        const QString link = u"https://www.youtube.com/watch?v=video000000"_s + QString::number(i);
        items << QVariantMap{{u"url"_s, link}, {u"title"_s, u"Item "_s + QString::number(i)}, {u"videoId"_s, link.right(11)}};
        m_site->infos.insert(link, {{u"title"_s, u"Video "_s + QString::number(i)},
                                    {u"allFormats"_s, QVariantList{format(u"360p"_s, 360, u"muxed"_s)}}});
    }
    auto state = playlistOf(items, true);
    QVERIFY(state);
    QCOMPARE(state->choice()->mediaItems().size(), 8);
    QSignalSpy summary(state.get(), &QuickDownloadPageState::multiDownloadSummary);
    QStringList lines;
    // Unlike the single-video test, this collects lines without asking whether the run is still
    // active, so the closing line is caught too.
    connect(state.get(), &QuickDownloadPageState::changed, this, [&] {
        if (!state->runs()->statusText().isEmpty() && (lines.isEmpty() || lines.last() != state->runs()->statusText()))
            lines << state->runs()->statusText();
    });
    state->startDownload();
    // The quality labels carry no stream address: the screen keeps its download area.
    QCOMPARE(state->choice()->resolvedUrl(), items.first().toMap().value(u"url"_s).toString());
    // Resolving: three at a time, released one by one; nothing downloads meanwhile.
    for (int released = 0; released < 8; ++released) {
        QTRY_VERIFY(!m_site->heldInfos.empty());
        // The bound here only says "not more than"; the exact value of 3 after the loop shows that
        // three fetches did overlap. Tests below use 3 and 5 as plain numbers, so a change of the
        // two limits has to be made there as well.
        QVERIFY(m_site->infosInFlight <= QuickDownloadRuns::kPlaylistResolvers);
        StreamSite::releaseOne(m_site->heldInfos);
    }
    // This line appears once the last of the eight fetches has been counted, so the download phase
    // can begin.
    QTRY_VERIFY(lines.contains(u"Preparing 8 / 8…"_s));
    QCOMPARE(m_site->maxInfosInFlight, 3);
    QCOMPARE(lines.first(), u"Preparing 8 items…"_s);
    // Downloading: five at a time.
    for (int released = 0; released < 8; ++released) {
        // A gate in the list means that a download has started and is waiting. Releasing the
        // oldest frees one worker, which takes the next video until all eight are through.
        QTRY_VERIFY(!m_site->heldStreams.empty());
        QVERIFY(m_site->streamsInFlight <= QuickDownloadRuns::kPlaylistDownloaders);
        m_clock->advance(250);
        StreamSite::releaseOne(m_site->heldStreams);
    }
    settle([&] { return !summary.isEmpty(); });
    QCOMPARE(m_site->maxStreamsInFlight, 5);
    QCOMPARE(m_site->streamsStartedWhileResolving, 0);
    QCOMPARE(summary.first().at(0).toString(), u"All 8 items saved!"_s);
    // Updates of the line are merged; each video's end shows at once.
    QVERIFY(lines.contains(u"Downloading — 0 / 8 done (1 active)"_s));
    // Five downloads run and one ends, which leaves 4 active: the line has to show this moment
    // before the freed worker starts the sixth video.
    QVERIFY(lines.contains(u"Downloading — 1 / 8 done (4 active)"_s));
    QCOMPARE(lines.last(), u"Downloading — 8 / 8 done (finishing)"_s);
    // Eight different titles, so eight files without any being overwritten or renamed.
    QCOMPARE(QDir(m_run->videosFolder()).entryList(QDir::Files).size(), 8);
    const QList<downloads::DownloadTask> tasks = m_run->queue.tasks();
    QCOMPARE(tasks.size(), 8);
    for (const downloads::DownloadTask &task : tasks)
        QCOMPARE(task.status, DownloadStatus::Complete);
    QCOMPARE(state->runs()->downloadProgress(), 1.0);
    QVERIFY(!state->runs()->isDownloading());
    QVERIFY(!noticesLeft());
}

void VideoSiteRunsTest::playlistNamesAndQualities_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QVariantList>("formats");
    QTest::addColumn<QString>("asked");
    const QVariantList three{format(u"720p"_s, 720, u"muxed"_s), format(u"360p"_s, 360, u"muxed"_s),
                             format(u"240p"_s, 240, u"muxed"_s)};
    // The highest number not above 480 wins: 720 is out, and 360 beats 240.
    QTest::addRow("480p takes the best at most 480") << u"480p"_s << three << u"360p muxed"_s;
    QTest::addRow("an exact label") << u"240p"_s << three << u"240p muxed"_s;
    // No format is at or below 144, so the lowest one, 240p, is taken instead of failing the item.
    QTest::addRow("below every format takes the lowest") << u"144p"_s << three << u"240p muxed"_s;
    // The exact match at 1080p is a video-only stream, so it is left out before the qualities are
    // compared and 360p muxed remains.
    QTest::addRow("video-only streams are not taken")
        << u"1080p"_s << QVariantList{format(u"1080p"_s, 1080, u"videoOnly"_s), format(u"360p"_s, 360, u"muxed"_s)}
        << u"360p muxed"_s;
}

void VideoSiteRunsTest::playlistNamesAndQualities()
{
    QFETCH(QString, label);
    QFETCH(QVariantList, formats);
    QFETCH(QString, asked);
    // Index 4 has no title anywhere; 0 and 2 share theirs.
    QVariantList items;
    for (int i = 0; i < 5; ++i) {
        const QString link = u"https://www.youtube.com/watch?v=video000000"_s + QString::number(i);
        QVariantMap item{{u"url"_s, link}, {u"videoId"_s, link.right(11)}};
        QVariantMap info{{u"allFormats"_s, formats}};
        // Titles come from two places: items 0 and 2 get theirs from the fetched info, items 1 and
        // 3 from the playlist entry.
        if (i == 0 || i == 2)
            info.insert(u"title"_s, u"Same: one"_s);
        else if (i != 4)
            item.insert(u"title"_s, u"Item "_s + QString::number(i));
        items << item;
        m_site->infos.insert(link, info);
    }
    auto state = playlistOf(items);
    QVERIFY(state);
    // A bare label without an address, because a playlist's quality is a wish that is matched
    // against each video's own formats later.
    const QVariantMap chosen{{u"quality"_s, label}};
    state->choice()->selectQuality(chosen);
    QCOMPARE(state->choice()->selectedQuality(), label);
    // Takes item 1 out of the selection, which leaves 0, 2, 3 and 4.
    state->choice()->toggleItem(1); // four of the five
    QSignalSpy summary(state.get(), &QuickDownloadPageState::multiDownloadSummary);
    state->startDownload();
    settle([&] { return !summary.isEmpty(); });
    QCOMPARE(summary.first().at(0).toString(), u"All 4 items saved!"_s);
    QStringList files = QDir(m_run->videosFolder()).entryList(QDir::Files);
    files.sort();
    // "Video 5" is the untitled item at index 4, numbered by its place in the playlist (4 + 1) and
    // not among the four chosen. The two equal titles get separate names instead of one
    // overwriting the other. In the sorted list " (1)" comes before ".mp4" because a space sorts
    // before a dot.
    QCOMPARE(files, (QStringList{u"Item 3.mp4"_s, u"Same one (1).mp4"_s, u"Same one.mp4"_s, u"Video 5.mp4"_s}));
    QCOMPARE(m_site->asked.size(), 4);
    for (const QVariantMap &f : std::as_const(m_site->asked))
        QCOMPARE(qualitiesOf({f}).first(), asked);
}

void VideoSiteRunsTest::playlistCancelledWhileResolvingEndsWithoutSummary()
{
    QVariantList items;
    for (int i = 0; i < 4; ++i) {
        const QString link = u"https://www.youtube.com/watch?v=video000000"_s + QString::number(i);
        items << QVariantMap{{u"url"_s, link}};
        m_site->infos.insert(link, {{u"allFormats"_s, QVariantList{format(u"360p"_s, 360, u"muxed"_s)}}});
    }
    auto state = playlistOf(items, true);
    QVERIFY(state);
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    QSignalSpy summary(state.get(), &QuickDownloadPageState::multiDownloadSummary);
    QSignalSpy maintenance(state.get(), &QuickDownloadPageState::maintenanceSheetRequested);
    state->startDownload();
    // Three fetches are held and the fourth item is still waiting when the cancel arrives. The
    // cancel has to come before the release: the other way round, a freed worker could go on to
    // the fourth video.
    QTRY_COMPARE(m_site->heldInfos.size(), size_t(3));
    state->cancelDownload();
    StreamSite::releaseAll(m_site->heldInfos);
    settle([&] { return m_run->notices.activeCount() == 0; });
    QCOMPARE(m_site->asked.size(), 0);
    // The fourth video was never asked for: the running fetches end the run.
    QCOMPARE(m_site->maxInfosInFlight, 3);
    QCOMPARE(summary.size(), 0);
    QCOMPARE(maintenance.size(), 0);
    QCOMPARE(toastTexts(toasts).last(), u"Download cancelled"_s);
    // No task exists yet, because the run was stopped before its first download.
    QVERIFY(m_run->queue.tasks().isEmpty());
    QVERIFY(!noticesLeft());
}

void VideoSiteRunsTest::playlistCancelledWhileDownloadingStopsTheRest()
{
    QVariantList items;
    for (int i = 0; i < 7; ++i) {
        const QString link = u"https://www.youtube.com/watch?v=video000000"_s + QString::number(i);
        items << QVariantMap{{u"url"_s, link}, {u"title"_s, u"V"_s + QString::number(i)}};
        m_site->infos.insert(link, {{u"allFormats"_s, QVariantList{format(u"360p"_s, 360, u"muxed"_s)}}});
    }
    auto state = playlistOf(items);
    QVERIFY(state);
    m_site->holdStreams = true;
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    QSignalSpy summary(state.get(), &QuickDownloadPageState::multiDownloadSummary);
    state->startDownload();
    // Only streams are held, so the fetches pass freely and the run stops with five downloads open
    // and two videos waiting.
    QTRY_COMPARE(m_site->heldStreams.size(), size_t(5));
    state->cancelDownload();
    settle([&] { return !state->runs()->isDownloading() && m_run->notices.activeCount() == 0; });
    // The two waiting videos were not started after the cancel, and the queue below has tasks only
    // for the five that were.
    QCOMPARE(m_site->asked.size(), 5);
    QCOMPARE(summary.size(), 0);
    QCOMPARE(toastTexts(toasts).first(), u"Quick Download"_s);
    QVERIFY(toastTexts(toasts).contains(u"Download cancelled"_s));
    const QList<downloads::DownloadTask> tasks = m_run->queue.tasks();
    QCOMPARE(tasks.size(), 5);
    // cancelDownload() opens all held gates at once, and each of the five downloads sees the
    // changed number and ends as cancelled.
    for (const downloads::DownloadTask &task : tasks)
        QCOMPARE(task.status, DownloadStatus::Cancelled);
    QVERIFY(QDir(m_run->videosFolder()).entryList(QDir::Files).isEmpty());
    QVERIFY(!noticesLeft());
}

void VideoSiteRunsTest::playlistWhoseFetchesAllFailEndsWithAllFailed()
{
    // The first link has no entry in infos, so its fetch throws "Video unavailable".
    const QVariantList items{QVariantMap{{u"url"_s, u"https://www.youtube.com/watch?v=gone0000001"_s}},
                             QVariantMap{{u"url"_s, u""_s}}};
    auto state = playlistOf(items);
    QVERIFY(state);
    QSignalSpy toasts(state.get(), &QuickDownloadPageState::toastRequested);
    QSignalSpy maintenance(state.get(), &QuickDownloadPageState::maintenanceSheetRequested);
    state->startDownload();
    settle([&] { return !state->runs()->isDownloading(); });
    // With nothing resolved the run skips the downloads, and unlike a cancel it ends with the
    // failure toast and the maintenance sheet.
    QCOMPARE(toastTexts(toasts).last(), u"All downloads failed"_s);
    QCOMPARE(maintenance.size(), 1);
    // A run that saved nothing puts the bar back to the start instead of leaving it full.
    QCOMPARE(state->runs()->downloadProgress(), 0.0);
    QVERIFY(m_run->queue.tasks().isEmpty());
    QVERIFY(!noticesLeft());
}

// A playlist item whose stream fails goes to the failure reports with its video's link (no query
// beyond the video's own), where it went with none.
void VideoSiteRunsTest::failedPlaylistItemIsReportedWithItsLink()
{
    QVariantList items;
    for (int i = 0; i < 2; ++i) {
        const QString link = u"https://www.youtube.com/watch?v=video000000"_s + QString::number(i);
        items << QVariantMap{{u"url"_s, link}, {u"title"_s, u"Item "_s + QString::number(i)}, {u"videoId"_s, link.right(11)}};
        m_site->infos.insert(link, {{u"title"_s, u"Video "_s + QString::number(i)},
                                    {u"allFormats"_s, QVariantList{format(u"360p"_s, 360, u"muxed"_s)}}});
    }
    // Scripts go to downloads in the order they start. The two run side by side, so the test does
    // not say which item gets which script and compares only the common start of the links.
    m_site->streams.push_back(StreamSite::Stream{{}, 1000, QString()});
    m_site->streams.push_back(StreamSite::Stream{{}, 0, u"HTTP 502"_s});
    auto state = playlistOf(items);
    QVERIFY(state);
    state->startDownload();
    settle([&] { return !state->runs()->isDownloading(); });
    // The reporter is the one RunServices gave to the queue. Its lists grow together, so index 0
    // of urls belongs to this single error.
    QCOMPARE(m_run->reporter.errors.size(), 1);
    QVERIFY2(m_run->reporter.urls.value(0).startsWith(u"https://www.youtube.com/watch"_s), qPrintable(m_run->reporter.urls.value(0)));
}

// Needs no display: players, clipboard and launcher are test doubles. The moc output included next
// covers both Gate and the test class, as both are declared in this .cpp.
QTEST_GUILESS_MAIN(VideoSiteRunsTest)
#include "videositerunstest.moc"
