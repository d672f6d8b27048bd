/*
 * Runs the downloads page state on real paths, storage and queue objects in a scratch directory,
 * with fakes for the notifier, launcher and share sheet. A lambda on the navigator's push signal
 * plays the stack view: it records the pushed properties and, unless told not to, reports a plain
 * QObject as the page it made. The tests write files first, then build the page from storage, then
 * play a file and check the recorded push, the messages and the signals. The navigator is a
 * process-wide singleton, so its route and the signal connection are set up again for each test.
 */
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloadsui/downloadspagestate.h"
#include "i18n/applocale.h"
#include "platform/appnavigator.h"
#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/sharesheet.h"
#include "storage/storageservice.h"
#include "support/awaittask.h"
#include "support/testsupport.h"
#include "support/queueservices.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using downloadsui::DownloadsPageState;
using testsupport::awaitTask;

// An audio file played from the downloads list opens the full-screen player through the app
// navigator's "/audio-player" route, with the list's audio files as its queue.
class AudioOpenerTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, and init() and cleanup() around each test function and each data
    // row, so both rows of the queue test start from fresh fixtures.
    void initTestCase();
    void init();
    void cleanup();
    void queueIsTheListsAudioFiles_data();
    void queueIsTheListsAudioFiles();
    void closingThePlayerRestoresTheListOffset();
    void noPlayerFallsBackToOpeningTheFile();

private:
    // Writes a small file under the product directory and returns its full path. Call it before
    // page(), which reads the storage when it is called.
    QString file(const QString &folder, const QString &name);
    std::unique_ptr<DownloadsPageState> page();

    QString m_root;
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<storage::StorageService> m_storage;
    std::unique_ptr<platform::FakeNotifier> m_notifier;
    std::unique_ptr<downloads::BackgroundDownloadService> m_notices;
    std::unique_ptr<platform::HttpClient> m_http;
    std::unique_ptr<downloads::CentralDownloadManager> m_queue;
    platform::FfmpegRunner m_ffmpeg;
    platform::FakeLauncher m_launcher;
    platform::FakeShareSheet m_shareSheet;
    QStringList m_messages;
    // What the root's stack view was asked to show, and the page it made.
    QList<QVariantMap> m_pushes;
    // Owned here, so resetting it destroys the page object, which is how a test closes the player.
    std::unique_ptr<QObject> m_shown;
    // When false, a push is still recorded but no page is reported back to the navigator.
    bool m_stackAnswers = true;
    QMetaObject::Connection m_stack;
};

// Fixes the locale to English because one test compares a message by its exact text.
void AudioOpenerTest::initTestCase() { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); }

// Builds the services in dependency order: storage takes the paths and preferences, and the queue
// takes raw pointers to the HTTP client and the notices service.
void AudioOpenerTest::init()
{
    m_root = testsupport::makeScratchDir(QStringLiteral("opener"));
    m_paths = std::make_unique<platform::Paths>(m_root);
    m_prefs = std::make_unique<platform::PrefsStore>();
    m_storage = std::make_unique<storage::StorageService>(*m_paths, *m_prefs);
    m_notifier = std::make_unique<platform::FakeNotifier>();
    m_notices = std::make_unique<downloads::BackgroundDownloadService>(*m_notifier);
    m_http = std::make_unique<platform::HttpClient>();
    downloads::CentralDownloadManager::Services s = corvane::testsupport::queueServices();
    s.http = m_http.get();
    s.notices = m_notices.get();
    s.tempDir = m_paths->tempRoot().valueOr({});
    m_queue = std::make_unique<downloads::CentralDownloadManager>(s);
    // Waits for initialization to finish, so that page() can list from a ready storage.
    awaitTask(m_storage->initialize());
    m_messages.clear();
    m_pushes.clear();
    m_stackAnswers = true;
    platform::AppNavigator &navigator = platform::AppNavigator::instance();
    // Registered for each test because the fallback test withdraws this route from the shared
    // navigator.
    navigator.registerRoute(platform::Routes::audioPlayer, QUrl(QStringLiteral("qrc:/player.qml")));
    // Sender and receiver live in one thread, so the lambda runs inside the emit and m_pushes can
    // be checked right after a play call, without spinning the event loop.
    m_stack = connect(&navigator, &platform::AppNavigator::pushRequested, this, [this](const QVariant &, const QVariantMap &properties) {
        m_pushes.append(properties);
        if (!m_stackAnswers)
            return;
        m_shown = std::make_unique<QObject>();
        platform::AppNavigator::instance().reportPushed(m_shown.get());
    });
}

void AudioOpenerTest::cleanup()
{
    // Disconnects first, since the navigator outlives each test and would otherwise call this
    // lambda alongside the one the next init() adds.
    disconnect(m_stack);
    m_shown.reset();
    // The queue goes before the next init() replaces the HTTP client and notices service it was
    // given as raw pointers.
    m_queue.reset();
}

QString AudioOpenerTest::file(const QString &folder, const QString &name)
{
    const QString dir = m_paths->productDir() + u'/' + folder;
    QDir().mkpath(dir);
    QFile f(dir + u'/' + name);
    f.open(QIODevice::WriteOnly);
    f.write("data");
    return f.fileName();
}

// The returned state refers to the fixture's queue, storage and fakes, so it must not outlive the
// test function that holds it.
std::unique_ptr<DownloadsPageState> AudioOpenerTest::page()
{
    DownloadsPageState::Services s;
    s.prefs = m_prefs.get();
    s.paths = m_paths.get();
    s.launcher = &m_launcher;
    s.shareSheet = &m_shareSheet;
    s.showMessage = [this](const QString &text) { m_messages.append(text); };
    auto state = std::make_unique<DownloadsPageState>(*m_queue, *m_storage, m_ffmpeg, s);
    awaitTask(state->buildListFromStorage(false));
    return state;
}

void AudioOpenerTest::queueIsTheListsAudioFiles_data()
{
    QTest::addColumn<bool>("inList");
    QTest::addRow("a listed file at its place") << true;
    QTest::addRow("a file not in the list goes first") << false;
}

void AudioOpenerTest::queueIsTheListsAudioFiles()
{
    QFETCH(bool, inList);
    file(QStringLiteral("Audio"), QStringLiteral("one.mp3"));
    file(QStringLiteral("Videos"), QStringLiteral("clip.mp4"));
    file(QStringLiteral("Audio"), QStringLiteral("two.m4a"));
    file(QStringLiteral("Images"), QStringLiteral("pic.png"));
    file(QStringLiteral("Audio"), QStringLiteral("three.flac"));
    auto state = page();
    // Collects the expected queue in the page's own order, so the test doesn't depend on how the
    // list is sorted. The mp4 and png are there to prove that other kinds are left out.
    QStringList audio;
    for (const QString &path : state->downloadedFilePaths()) {
        if (path.endsWith(QLatin1String(".mp3")) || path.endsWith(QLatin1String(".m4a")) || path.endsWith(QLatin1String(".flac")))
            audio.append(path);
    }
    QCOMPARE(audio.size(), 3);
    // The middle entry is used so that a start index of 1 can't be confused with a default of 0.
    QString tapped = audio.at(1);
    if (!inList) {
        // This path lies under the scratch root but in a folder of its own, and the file is
        // created after the list was built.
        tapped = m_root + QStringLiteral("/elsewhere/outside.mp3");
        QDir().mkpath(m_root + QStringLiteral("/elsewhere"));
        QFile outside(tapped);
        QVERIFY(outside.open(QIODevice::WriteOnly));
    }
    state->opener()->playMedia(tapped);
    QCOMPARE(m_pushes.size(), 1);
    const QVariantMap pushed = m_pushes.first();
    // With a listed file the queue is the three audio files, starting at index 1. With the outside
    // file it is four entries, that file followed by the three, starting at index 0.
    const QStringList expected = inList ? audio : QStringList{tapped} + audio;
    QCOMPARE(pushed.value(QStringLiteral("playlist")).toStringList(), expected);
    QCOMPARE(pushed.value(QStringLiteral("initialIndex")).toInt(), inList ? 1 : 0);
    QCOMPARE(pushed.value(QStringLiteral("file")).toString(), tapped);
    QVERIFY(m_launcher.launched.isEmpty()); // the system's player is never asked
    QVERIFY(state->player()->playingFilePath().isEmpty());
    QVERIFY(m_messages.isEmpty());
}

void AudioOpenerTest::closingThePlayerRestoresTheListOffset()
{
    const QString song = file(QStringLiteral("Audio"), QStringLiteral("song.mp3"));
    auto state = page();
    state->saveScrollPosition(420);
    QSignalSpy restore(state.get(), &DownloadsPageState::restoreScrollRequested);
    state->opened()->selectDownload(song); // the expanded entry plays at once
    QCOMPARE(m_pushes.size(), 1);
    // Opening the player must not ask for a scroll restore; the request is due only once the page
    // object is destroyed.
    QCOMPARE(restore.count(), 0);
    m_shown.reset(); // the player leaves the stack
    QCOMPARE(restore.count(), 1);
    QCOMPARE(state->lastScrollPosition(), 420.0);
}

void AudioOpenerTest::noPlayerFallsBackToOpeningTheFile()
{
    const QString song = file(QStringLiteral("Audio"), QStringLiteral("song.mp3"));
    auto state = page();
    QSignalSpy choice(state->opener(), &downloadsui::DownloadsFileOpener::openChoiceRequested);
    m_stackAnswers = false; // the stack view made no page
    // The push goes out but nothing is reported back, so the opener has to fall back to its
    // message and the open choice.
    state->opener()->playMedia(song);
    QCOMPARE(m_messages, QStringList{QStringLiteral("Failed to open file: Opening with external app instead")});
    // Then the file opens as Open does: the choice between the app and the system.
    QCOMPARE(choice.count(), 1);
    // The signal's first argument is the path of the file to open.
    QCOMPARE(choice.first().first().toString(), song);
    QVERIFY(m_launcher.launched.isEmpty());
    QVERIFY(state->player()->playingFilePath().isEmpty());

    // Without the route at all, the same.
    m_messages.clear();
    platform::AppNavigator::instance().withdrawRoute(platform::Routes::audioPlayer);
    state->opener()->playMedia(song);
    // The messages were cleared but the spy was not, so one new message goes with a running total
    // of two choice requests.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(choice.count(), 2);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(AudioOpenerTest)
#include "audioopenertest.moc"
