/*
 * Runs the subtitle hub and the viewer that owns it end to end, with a scripted player, file
 * picker, secure store and loopback HTTP server in place of the real ones. A test opens a viewer
 * on an empty file in a scratch folder, catches the hub the viewer wants to show, drives one of
 * the hub's parts and then checks the viewer's cues, the message texts and the subtitle cache.
 * Loading is asynchronous, so results are polled with QTRY macros, while early refusals are
 * checked at once. The server, the message bar and the service addresses are shared by the whole
 * run; the rig is built anew in each test that needs a viewer.
 */
#include "platform/lifecycle.h"
#include "platform/appnavigator.h"
#include "platform/clock.h"
#include "platform/fakemediaplayer.h"
#include "platform/filepicker.h"
#include "platform/httpclient.h"
#include "platform/messagebarhost.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "platform/sharesheet.h"
#include "settings/browserprefs.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "video/lrclyricsservice.h"
#include "video/mediapreviewscreenstate.h"
#include "video/subtitlecacheservice.h"
#include "video/subtitlehubpagestate.h"
#include "video/subtitlestyle.h"
#include "video/videoplaybacksettings.h"
#include "video/youtubesubtitleservice.h"
#include "videosite/videoclient.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <stdexcept>

using namespace corvane;
using namespace corvane::video;
using testsupport::awaitTask;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

namespace {

QString srtOf(int cues)
{
    QString out;
    for (int i = 0; i < cues; ++i)
        out += QStringLiteral("%1\n%2 --> %3\nLine %1\n\n").arg(i + 1).arg(SubtitleFormats::srtTime(i * 2000000LL)).arg(SubtitleFormats::srtTime(i * 2000000LL + 1000000));
    return out;
}

// Makes the parent folders first, so a test can write into "/subs" without creating it. A failed
// QVERIFY returns from this helper alone: the test is marked as failed, but its own body runs on.
// The file is flushed and closed when f goes out of scope, before the caller reads it.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A video site whose only video "CAPTIONS001" has one English track of two captions.
class OneVideoSite : public ICaptionSite {
public:
    QCoro::Task<QString> videoTitle(QString id) override
    {
        // An unknown id fails by exception, here and in captionManifest, so a lookup with a
        // wrongly parsed id ends without a track instead of finding one by luck.
        if (id != QLatin1String("CAPTIONS001"))
            throw std::runtime_error("no such video");
        co_return QStringLiteral("Trailer");
    }
    // Finding nothing by title means that captions can be reached through the video id alone;
    // captionSearchTexts relies on this for its "No YouTube captions found" text.
    QCoro::Task<QList<CaptionSiteVideo>> searchVideos(QString) override { co_return QList<CaptionSiteVideo>{}; }
    QCoro::Task<videosite::ClosedCaptionManifest> captionManifest(QString id) override
    {
        if (id != QLatin1String("CAPTIONS001"))
            throw std::runtime_error("unplayable");
        videosite::ClosedCaptionTrackInfo track;
        track.language = {QStringLiteral("en"), QStringLiteral("English")};
        co_return videosite::ClosedCaptionManifest{{track}};
    }
    QCoro::Task<videosite::ClosedCaptionTrack> captionTrack(videosite::ClosedCaptionTrackInfo) override
    {
        videosite::ClosedCaptionTrack track;
        // Two captions, so the viewer must end up with a cue count of 2 once this track is
        // applied.
        track.captions.append({QStringLiteral("one"), std::chrono::microseconds(1000000), std::chrono::microseconds(1000000), {}});
        track.captions.append({QStringLiteral("two"), std::chrono::microseconds(3000000), std::chrono::microseconds(1000000), {}});
        co_return track;
    }
    void close() override {}
};

// A viewer over scripted players whose subtitle hub is caught instead of shown.
struct Rig {
    QString root = testsupport::makeScratchDir(QStringLiteral("hub"));
    // Declared ahead of prefs, playback and style because each of them is constructed with its
    // address; members are built in the order of their declaration.
    platform::PrefsStore store;
    settings::BrowserPrefs prefs{&store};
    VideoPlaybackSettings playback{&store};
    SubtitleStyleService style{&store};
    platform::FakeShareSheet shareSheet;
    // The file dialog of the hub's "file on the computer".
    platform::FakeFilePicker picker;
    // The search's API key: none stored, so the shipped one goes.
    platform::FakeSecureStore secrets;
    std::shared_ptr<platform::FakeMediaPlayer::Script> script = std::make_shared<platform::FakeMediaPlayer::Script>();
    QStringList messages;
    // Turns null by itself when the hub is destroyed. Tests also set it to null by hand before
    // asking for another hub, since openHub() would otherwise accept the old pointer as the new
    // hub.
    QPointer<SubtitleHubPageState> hub;
    std::function<void()> hubClosed;
    platform::FakeLifecycle front;
    // Declared last, so it is destroyed first: it holds pointers to the services above, and those
    // must outlive it.
    std::unique_ptr<MediaPreviewScreenState> viewer;

    // Builds a viewer on root/name and starts it. The file has no content, which is enough because
    // the player is scripted. Whatever the viewer should find at its start, such as a cached
    // subtitle, has to be in place before this call.
    MediaPreviewScreenState &open(const QString &name)
    {
        const QString path = root + u'/' + name;
        write(path, {});
        MediaPreviewScreenState::Services s;
        s.http = &testsupport::quietHttp();
        s.createPlayer = platform::FakeMediaPlayer::videoFactory(script, nullptr);
        s.prefs = &prefs;
        s.playback = &playback;
        s.subtitleStyle = &style;
        s.shareSheet = &shareSheet;
        s.filePicker = &picker;
        s.secrets = &secrets;
        s.showMessage = [this](const QString &text, int) { messages.append(text); };
        s.setWindowFullScreen = [](bool) {};
        s.captionSite = [] { return std::make_unique<OneVideoSite>(); };
        // Keeps the hub's pointer and shows nothing; returning true tells the viewer that the hub
        // was taken. The lambda captures this, so the rig must stay where it is while the viewer
        // lives.
        s.openSubtitleHub = [this](SubtitleHubPageState *shown, std::function<void()> closed) {
            hub = shown;
            hubClosed = std::move(closed);
            return true;
        };
        s.lifecycle = &front;
        viewer = std::make_unique<MediaPreviewScreenState>(s);
        viewer->setFile(path);
        viewer->start();
        return *viewer;
    }
    // Needs open() first, since it goes through the viewer. The hub has to arrive during the call
    // itself, as nothing is awaited here. Without one there is no object for the returned
    // reference, and QVERIFY cannot leave a function that returns a value, so the run is aborted.
    SubtitleHubPageState &openHub()
    {
        viewer->pickAndLoadSubtitle();
        if (!hub)
            qFatal("no hub");
        return *hub;
    }
};

// The bar is one instance for the whole process, so a text would last from one test into the next
// if init() did not dismiss it.
QString barText() { return platform::MessageBarHost::instance().text(); }

} // namespace

// The subtitle hub and the viewer's side of it: the title query, the hub's start, loading a file
// (typed, detected, nearby, picked, downloaded), cue lists from the caption search, turning off,
// and the texts each failure shows.
class SubtitleHubTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void cleanMovieQuery_data();
    void cleanMovieQuery();
    void hubOpensOnTheLocalTab();
    void typedFileLoadsAndACuelessOneKeepsIt();
    void typedPathLeadingBlank();
    void nearbyOrderAndCap();
    void autoDetectLooksBesideTheFile();
    void pickedFileIsLoaded();
    void captionCandidateIsAttachedAndCached();
    void captionSearchTexts();
    void closingTheHubStopsItsLyricsLookup();
    void turningOffDropsTheCache();
    void searchAndDownload();
    void languageChoice();

private:
    // Answers set with serve() stay for later tests, and the list of requests grows until
    // clearRequests(). Tests therefore set the answers they depend on, compare counts before and
    // after, or look at the last request.
    ScriptedHttpServer m_server;
};

void SubtitleHubTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Static because setInstance() is given its address, and the object has to outlive this
    // function for the tests that follow.
    static platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("hub-app")));
    platform::Paths::setInstance(&paths);
    QVERIFY(m_server.listen());
    // Listening has to come first, as m_server.url() is used to build the base addresses. All
    // three services then share the one loopback server and are told apart by their paths.
    platform::ServiceHosts::instance().setBaseUrl(QString(SubtitleService::kService), m_server.url("/"));
    platform::ServiceHosts::instance().setBaseUrl(QString(LrcLyricsService::kService), m_server.url("/"));
    platform::ServiceHosts::instance().setBaseUrl(QStringLiteral("videosite.web"), m_server.url("/"));
    // Standing answers for lookups a test sets up nothing for: an empty list of lyrics and no
    // timed text. A caption search then gets its candidates from OneVideoSite or not at all.
    m_server.serve("/api/search", ScriptedResponse::ok("[]", "application/json"));
    m_server.serve("/api/timedtext", ScriptedResponse::withStatus(404));
}

void SubtitleHubTest::cleanupTestCase() {}

void SubtitleHubTest::init() { platform::MessageBarHost::instance().dismiss(); }

void SubtitleHubTest::cleanMovieQuery_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("query");
    // The brackets go but the year inside them stays, dots turn into blanks, and everything from
    // "1080p" on, the release group included, is dropped.
    QTest::addRow("dots, bracketed year, tags, release group")
        << QStringLiteral("The.Movie.Title.(2010).1080p.BluRay.x264-GROUP") << QStringLiteral("The Movie Title 2010");
    // The year counts both as the title and as the year put behind it, so "2019" comes out
    // doubled. The row holds this result in place.
    QTest::addRow("a year alone is said twice") << QStringLiteral("2019") << QStringLiteral("2019 2019");
    QTest::addRow("a hyphenated last word goes as a release group") << QStringLiteral("Some Film-Thing") << QStringLiteral("Some Film");
    // Removing the tags would leave an empty query, so the whole name is used instead, with its
    // dot turned into a blank.
    QTest::addRow("only tags: the name with its separators blanked") << QStringLiteral("1080p.x264") << QStringLiteral("1080p x264");
    QTest::addRow("square and curly parts go") << QStringLiteral("[Sub] Show {x} Name_720p") << QStringLiteral("Show Name");
}

void SubtitleHubTest::cleanMovieQuery()
{
    QFETCH(QString, baseName);
    QFETCH(QString, query);
    QCOMPARE(MediaPreviewScreenState::cleanMovieQuery(baseName), query);
}

void SubtitleHubTest::hubOpensOnTheLocalTab()
{
    Rig rig;
    rig.open(QStringLiteral("Blade.Runner.1982.720p.mkv"));
    SubtitleHubPageState &hub = rig.openHub();
    // "720p" is cut as a tag and the dots become blanks, while the bare year stays at the end. The
    // same text is the starting value of both the search field and the caption field.
    QCOMPARE(hub.initialQuery(), QStringLiteral("Blade Runner 1982"));
    QCOMPARE(hub.search()->queryText(), hub.initialQuery());
    QCOMPARE(hub.captions()->inputText(), hub.initialQuery());
    // Tabs are counted from 0, and index 2 is the one for local files.
    QCOMPARE(hub.selectedTab(), 2);
    QCOMPARE(hub.languageCode(), QStringLiteral("en"));
    QCOMPARE(hub.languageLine(), QStringLiteral("Subtitle language: English (en)"));
    QVERIFY(!hub.hasSubtitles());
    // A second press while the hub is open opens no second one.
    SubtitleHubPageState *first = &hub;
    rig.viewer->pickAndLoadSubtitle();
    // The rig's lambda overwrites rig.hub whenever a hub is handed over, so an unchanged pointer
    // shows that the second press made no new one.
    QCOMPARE(rig.hub.data(), first);
}

void SubtitleHubTest::typedFileLoadsAndACuelessOneKeepsIt()
{
    Rig rig;
    MediaPreviewScreenState &viewer = rig.open(QStringLiteral("Movie.mp4"));
    const QString srt = rig.root + QStringLiteral("/subs/Movie.srt");
    write(srt, srtOf(245).toUtf8());
    SubtitleHubPageState &hub = rig.openHub();
    // The spy has to be attached before loadPath(), or a close request sent during the load would
    // be missed.
    QSignalSpy closed(&hub, &SubtitleHubPageState::closeRequested);
    hub.localFile()->loadPath(srt);
    // Loading runs on the event loop, so the count is polled. 245 is also the number that the
    // message has to name.
    QTRY_COMPARE(viewer.subtitles()->cueCount(), 245);
    QVERIFY(viewer.subtitles()->hasFile());
    QCOMPARE(rig.messages.last(), QStringLiteral("Subtitles loaded (245 cues)"));
    QTRY_COMPARE(closed.count(), 1);
    // The file went into the cache for this video.
    QTRY_VERIFY(awaitTask(SubtitleCacheService::read(viewer.fileList().first())).has_value());

    const QString empty = rig.root + QStringLiteral("/subs/empty.srt");
    write(empty, "no cues in here\n");
    // Goes straight to the viewer, since the hub has already asked to be closed. Awaiting the task
    // means the failure text and the kept cues can be checked without polling.
    awaitTask(viewer.loadSubtitleFile(empty));
    QCOMPARE(rig.messages.last(), QStringLiteral("Failed to load subtitle file"));
    QCOMPARE(viewer.subtitles()->cueCount(), 245);
    QCOMPARE(viewer.subtitles()->file(), srt);
    // The hub now offers to turn them off.
    rig.hub = nullptr;
    // This hub is created while 245 cues are loaded, unlike the first one, which was opened on a
    // video without subtitles.
    QVERIFY(rig.openHub().hasSubtitles());
}

void SubtitleHubTest::typedPathLeadingBlank()
{
    Rig rig;
    MediaPreviewScreenState &viewer = rig.open(QStringLiteral("Movie.mp4"));
    const QString srt = rig.root + QStringLiteral("/Movie.srt");
    write(srt, srtOf(3).toUtf8());
    SubtitleHubPageState &hub = rig.openHub();
    // loadPath() takes the text as it stands, so the leading blank makes it a different path,
    // which does not exist. The refusal is immediate and leaves the hub open for another try.
    hub.localFile()->loadPath(QLatin1Char(' ') + srt);
    QCOMPARE(barText(), QStringLiteral("File not found"));
    QVERIFY(hub.isOpen());
    hub.localFile()->loadPath(QString());
    // The button's way in drops the blanks on both sides before loading, so the same text that
    // failed above now finds the file.
    hub.localFile()->loadPathFromButton(QLatin1Char(' ') + srt + QLatin1Char(' '));
    QTRY_COMPARE(viewer.subtitles()->cueCount(), 3);
    QVERIFY(!hub.isOpen());
}

void SubtitleHubTest::nearbyOrderAndCap()
{
    const QString dir = testsupport::makeScratchDir(QStringLiteral("nearby"));
    const QString extra = testsupport::makeScratchDir(QStringLiteral("nearby-downloads"));
    // Of these six, four are subtitles: the two named Movie plus other.srt and MOVIE.forced.ASS,
    // which shows that neither the extension nor the name is matched by case. The video itself and
    // notes.txt must not be listed.
    for (const char *name : {"Movie.mkv", "Movie.en.srt", "other.srt", "Movie.srt", "notes.txt", "MOVIE.forced.ASS"})
        write(dir + u'/' + QLatin1String(name), "x");
    write(extra + QStringLiteral("/elsewhere.vtt"), "x");
    // The video's own folder is passed a second time as an extra one. A total of 5, four files
    // from dir and one from extra, shows that a folder met twice does not list its files twice.
    const QStringList found = SubtitleHubLocalFile::nearbySubtitleFiles(dir + QStringLiteral("/Movie.mkv"), {extra, dir});
    QCOMPARE(found.size(), 5);
    // Files sharing the video's name come first, but the order among them is left open, so each
    // group is compared as a set.
    QSet<QString> first3;
    for (int i = 0; i < 3; ++i)
        first3.insert(QFileInfo(found[i]).fileName());
    QCOMPARE(first3, (QSet<QString>{QStringLiteral("Movie.en.srt"), QStringLiteral("Movie.srt"), QStringLiteral("MOVIE.forced.ASS")}));
    QCOMPARE((QSet<QString>{QFileInfo(found[3]).fileName(), QFileInfo(found[4]).fileName()}),
             (QSet<QString>{QStringLiteral("other.srt"), QStringLiteral("elsewhere.vtt")}));

    // Together with the three from before there are now 28 subtitles named after the video and one
    // that is not, more than the cap lets through.
    for (int i = 0; i < 25; ++i)
        write(dir + QStringLiteral("/Movie.part%1.srt").arg(i), "x");
    const QStringList capped = SubtitleHubLocalFile::nearbySubtitleFiles(dir + QStringLiteral("/Movie.mkv"), {});
    // The cap has to be applied after sorting. Cutting the list first could let other.srt in while
    // files named after the video are left out.
    QCOMPARE(capped.size(), SubtitleHubLocalFile::kMaxNearby);
    for (const QString &path : capped)
        QVERIFY(QFileInfo(path).fileName().toLower().contains(QLatin1String("movie")));

    // The hub scans when it starts.
    Rig rig;
    rig.open(QStringLiteral("Film.mkv"));
    write(rig.root + QStringLiteral("/Film.srt"), srtOf(1).toUtf8());
    SubtitleHubPageState &hub = rig.openHub();
    // Film.srt was written after the viewer started but before the hub was opened, so finding it
    // shows that the hub's own start does the scan. The scan is asynchronous, hence the polling.
    QTRY_COMPARE(hub.localFile()->nearbyFiles().size(), 1);
    hub.localFile()->loadNearby(0);
    QTRY_COMPARE(rig.viewer->subtitles()->cueCount(), 1);
}

void SubtitleHubTest::autoDetectLooksBesideTheFile()
{
    // A dot in a folder name is no extension.
    QCOMPARE(SubtitleHubLocalFile::autoDetectCandidates(QStringLiteral("/a/my.dir/Movie")).first(), QStringLiteral("/a/my.dir/Movie.srt"));
    // The list's order is the order of preference: the first candidate that exists wins, which the
    // rest of this test depends on.
    QCOMPARE(SubtitleHubLocalFile::autoDetectCandidates(QStringLiteral("/v/Movie.mkv")),
             (QStringList{QStringLiteral("/v/Movie.srt"), QStringLiteral("/v/Movie.vtt"), QStringLiteral("/v/Movie.ass"),
                          QStringLiteral("/v/Movie.ssa"), QStringLiteral("/v/Movie.sub")}));

    Rig rig;
    MediaPreviewScreenState &viewer = rig.open(QStringLiteral("Movie.mkv"));
    SubtitleHubPageState &hub = rig.openHub();
    hub.localFile()->autoDetect();
    QCOMPARE(barText(), QStringLiteral("Subtitle not found"));
    // Both files exist from here on, and they differ in their cue count: 1 in the .sub and 2 in
    // the .ass. The .ass stands earlier in the candidate list, so 2 cues are expected.
    write(rig.root + QStringLiteral("/Movie.sub"), srtOf(1).toUtf8());
    write(rig.root + QStringLiteral("/Movie.ass"), "[Script Info]\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                                                   "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,from ass\nDialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,again\n");
    hub.localFile()->autoDetect();
    QTRY_COMPARE(viewer.subtitles()->cueCount(), 2);
    QCOMPARE(viewer.subtitles()->file(), rig.root + QStringLiteral("/Movie.ass"));
}

void SubtitleHubTest::pickedFileIsLoaded()
{
    Rig rig;
    MediaPreviewScreenState &viewer = rig.open(QStringLiteral("Movie.mkv"));
    SubtitleHubPageState &hub = rig.openHub();
    rig.picker.requests.clear();
    // The dialog returns a path to a file that was never written, so picking succeeds while
    // loading cannot.
    rig.picker.answer = rig.root + QStringLiteral("/missing.srt");
    hub.localFile()->pick();
    QTRY_COMPARE(rig.picker.requests.size(), 1);
    QCOMPARE(rig.picker.requests[0].extensions, (QStringList{QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("ass"),
                                                             QStringLiteral("ssa"), QStringLiteral("sub")}));
    // Gives the answer of the picker time to be handled. Without it the hub would still be open
    // simply because nothing had happened yet, and the next check would prove little.
    QCoreApplication::processEvents();
    QVERIFY(hub.isOpen());
    rig.picker.answer = rig.root + QStringLiteral("/picked.vtt");
    write(*rig.picker.answer, "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nhello\n");
    hub.localFile()->pick();
    QTRY_COMPARE(viewer.subtitles()->cueCount(), 1);
    QVERIFY(!hub.isOpen());
    rig.picker.answer.reset();
}

void SubtitleHubTest::captionCandidateIsAttachedAndCached()
{
    Rig rig;
    MediaPreviewScreenState &viewer = rig.open(QStringLiteral("Trailer.mp4"));
    SubtitleHubPageState &hub = rig.openHub();
    // The id has to be taken out of the address, because the site answers to the bare
    // "CAPTIONS001" and throws for anything else.
    hub.captions()->setInputText(QStringLiteral("https://www.youtube.com/watch?v=CAPTIONS001"));
    hub.captions()->find();
    // The flag must be set before find() returns; otherwise the poll that follows would pass at
    // once and the candidates would be read too early.
    QVERIFY(hub.captions()->busy());
    QTRY_VERIFY(!hub.captions()->busy());
    QCOMPARE(hub.captions()->candidates().size(), 1);
    QCOMPARE(hub.captions()->status(), QStringLiteral("Found 1 caption sources. Pick one to apply."));
    hub.captions()->apply(0);
    QTRY_COMPARE(viewer.subtitles()->cueCount(), 2);
    // These cues come from a caption list and not from a path, so the viewer has cues but no file.
    // They are cached all the same, as checked below.
    QVERIFY(!viewer.subtitles()->hasFile());
    QCOMPARE(rig.messages.last(), QStringLiteral("Loaded 2 subtitles from YouTube: Trailer"));
    QVERIFY(!hub.isOpen());
    QTRY_VERIFY(awaitTask(SubtitleCacheService::read(viewer.fileList().first())).has_value());
}

void SubtitleHubTest::captionSearchTexts()
{
    Rig rig;
    rig.open(QStringLiteral("x.mp4"));
    SubtitleHubPageState &hub = rig.openHub();
    hub.captions()->setInputText(QStringLiteral("  "));
    // The search field starts out with the query made from the file name and is the fallback for
    // the caption field, so it must be emptied as well to reach the "Enter a title" text.
    hub.search()->setQueryText(QString());
    hub.captions()->find();
    QCOMPARE(hub.captions()->status(), QStringLiteral("Enter a title, YouTube URL, or video ID."));
    // An empty video-site field takes the search field's text.
    hub.search()->setQueryText(QStringLiteral(" Inception "));
    hub.chooseLanguage(QStringLiteral("nl"));
    hub.captions()->find();
    QTRY_VERIFY(!hub.captions()->busy());
    // The blanks around the typed title are gone, and the language appears by its name, not by the
    // code "nl".
    QCOMPARE(hub.captions()->status(), QStringLiteral("No YouTube captions found for \"Inception\" in Dutch. Try another title or language."));
}

// The hub's close stops its search's lyrics lookup where it is, however long the lyrics server
// holds its answer.
void SubtitleHubTest::closingTheHubStopsItsLyricsLookup()
{
    Rig rig;
    rig.open(QStringLiteral("x.mp4"));
    SubtitleHubPageState &hub = rig.openHub();
    // The answer does contain a lyric line, so if the lookup were allowed to finish it would have
    // something to deliver.
    auto held = ScriptedResponse::ok(R"([{"syncedLyrics":"[00:01.00]late"}])", "application/json");
    held.gate = std::make_shared<testsupport::ResponseGate>();
    // Earlier tests have used the same path, and the checks below count requests from zero.
    m_server.clearRequests();
    m_server.enqueue("/api/search", held);
    hub.search()->setQueryText(QStringLiteral("Some Song"));
    hub.captions()->find();
    QTRY_COMPARE(m_server.requests().size(), 1);
    QVERIFY(m_server.requests().first().path.startsWith("/api/search?q="));
    // The connection is open and waiting at the closed gate, so the lookup is known to be in
    // progress when the hub is closed.
    QCOMPARE(m_server.openConnections(), 1);
    hub.close();
    QTRY_COMPARE(m_server.openConnections(), 0);
    // The gate was never opened, so the connection ended because the client dropped it and not
    // because the answer had been sent.
    QVERIFY(!held.gate->isOpen());
    QCOMPARE(m_server.requests().size(), 1);
}

void SubtitleHubTest::turningOffDropsTheCache()
{
    Rig rig;
    const QString video = rig.root + QStringLiteral("/Movie.mp4");
    // Stored under the video's path before the viewer exists, because the viewer reads the cache
    // as it starts. That is how the 2 cues appear without a hub.
    awaitTask(SubtitleCacheService::writeSrt(video, QStringLiteral("test"), srtOf(2)));
    MediaPreviewScreenState &viewer = rig.open(QStringLiteral("Movie.mp4"));
    QTRY_COMPARE(viewer.subtitles()->cueCount(), 2);
    SubtitleHubPageState &hub = rig.openHub();
    QVERIFY(hub.hasSubtitles());
    hub.clearSubtitles();
    // The cues vanish at once, whereas removing the cache entry takes a while and is polled for
    // below. If the entry stayed, the next viewer on this video would bring the subtitles back.
    QCOMPARE(viewer.subtitles()->cueCount(), 0);
    QVERIFY(!hub.isOpen());
    QTRY_VERIFY(!awaitTask(SubtitleCacheService::read(video)).has_value());
}

void SubtitleHubTest::searchAndDownload()
{
    Rig rig;
    MediaPreviewScreenState &viewer = rig.open(QStringLiteral("Film.2019.mkv"));
    SubtitleHubPageState &hub = rig.openHub();
    m_server.serve("/api/v1/subtitles", ScriptedResponse::ok(R"({"data":[{"attributes":{"release":"Film.2019","language":"en","download_count":5,"files":[{"file_id":77}]}}]})"));
    hub.search()->search();
    QVERIFY(hub.search()->searching());
    QTRY_VERIFY(hub.search()->searched());
    QCOMPARE(hub.search()->results().size(), 1);
    // The service sends "en"; the list made for display carries it in upper case.
    QCOMPARE(hub.search()->resultsValue().first().toMap().value(QStringLiteral("language")).toString(), QStringLiteral("EN"));

    // A queued answer is used once and goes ahead of a served one, so the quota error hits the
    // first download and leaves the second to the answers set below.
    m_server.enqueue("/api/v1/download", ScriptedResponse::withStatus(406));
    hub.search()->download(0);
    QVERIFY(hub.search()->downloading());
    QTRY_VERIFY(!hub.search()->downloading());
    QCOMPARE(barText(), QStringLiteral("Daily download quota exceeded. Try again tomorrow."));
    QVERIFY(hub.isOpen());

    // The download takes two steps: the POST returns a link, and the link returns the file. The
    // link has to be built at run time since it contains this server's own address.
    m_server.serve("/api/v1/download", ScriptedResponse::ok(QByteArray(R"({"link":")") + m_server.url("/dl/77").toEncoded() + R"("})"));
    m_server.serve("/dl/77", ScriptedResponse::ok(srtOf(4).toUtf8()));
    hub.search()->download(0);
    QTRY_COMPARE(viewer.subtitles()->cueCount(), 4);
    QVERIFY(viewer.subtitles()->file().startsWith(platform::Paths::instance().tempRoot().value()));
    QVERIFY(!hub.isOpen());

    // An empty query searches nothing.
    rig.hub = nullptr;
    SubtitleHubPageState &again = rig.openHub();
    again.search()->setQueryText(QStringLiteral("   "));
    // Requests from this and earlier tests are still counted, so the number is taken before the
    // empty search and must be the same after it.
    const int asked = m_server.requestCount("/api/v1/subtitles");
    again.search()->search();
    QVERIFY(!again.search()->searching());
    QCOMPARE(m_server.requestCount("/api/v1/subtitles"), asked);
}

void SubtitleHubTest::languageChoice()
{
    Rig rig;
    rig.open(QStringLiteral("x.mp4"));
    SubtitleHubPageState &hub = rig.openHub();
    QCOMPARE(SubtitleHubPageState::languages().size(), 20);
    hub.chooseLanguage(QStringLiteral("de"));
    QCOMPARE(hub.languageLine(), QStringLiteral("Subtitle language: German (de)"));
    hub.chooseLanguage(QStringLiteral("xx"));
    // A code that is not in the list is ignored, and the earlier choice stays instead of falling
    // back to English.
    QCOMPARE(hub.languageCode(), QStringLiteral("de"));
    // An answer without any "data" still has to end the search; otherwise searched() would never
    // turn true and the poll below would run out.
    m_server.serve("/api/v1/subtitles", ScriptedResponse::ok("{}"));
    hub.search()->search();
    QTRY_VERIFY(hub.search()->searched());
    QVERIFY(m_server.requests("/api/v1/subtitles").last().path.contains("languages=de"));
    // A new hub starts in English again.
    hub.close();
    rig.hub = nullptr;
    QCOMPARE(rig.openHub().languageCode(), QStringLiteral("en"));
}

QTEST_GUILESS_MAIN(SubtitleHubTest)
#include "subtitlehubtest.moc"
