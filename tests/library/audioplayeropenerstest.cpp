/*
 * Drives a real QML window and a real audio manager over a scratch folder of fixture files, and
 * checks that a tap on an audio file reaches the in-app player. Setup writes the files with
 * staggered modification times, builds the services, attaches them to one QML engine and shows the
 * root window. Each test finds items by object name or text, clicks, and then polls both the QML
 * tree and the manager's play queue until they agree. The two tests share the window, the manager
 * and the files, so the state left by the first is what the second starts from.
 */
#include "audio/audiomanager.h"
#include "downloadsui/downloadsviews.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "i18n/applocale.h"
#include "library/install.h"
#include "library/trackartprovider.h"
#include "platform/appnavigator.h"
#include "platform/httpclient.h"
#include "platform/launcher.h"
#include "platform/mpvmediaplayer.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/pingate.h"
#include "platform/securestore.h"
#include "platform/sharesheet.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
#include "storage/screens.h"
#include "support/quiethttp.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/quickitems.h"
#include "support/quietviews.h"
#include "support/testsupport.h"
#include "support/videoplaylistsofatest.h"
#include "support/queueservices.h"
#include "support/downloadsrouting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>


using namespace corvane;

namespace {

using testsupport::click;
using testsupport::findItem;
using testsupport::findText;

// The root the program mounts, reduced to its navigator: the app navigator's pushes land on it.
const char kRoot[] = R"(
import QtQuick
import QtQuick.Controls
import Corvane.Platform
import Corvane.Downloadsui
ApplicationWindow {
    width: 800; height: 900; visible: true
    property alias navigator: navigator
    Connections {
        target: AppNavigator
        function onPushRequested(page, properties) { AppNavigator.reportPushed(navigator.push(page, properties)) }
        function onPopRequested() { if (navigator.depth > 1) navigator.pop() }
    }
    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: DownloadsPage { objectName: "downloadsPage" }
    }
}
)";

} // namespace

// The roads into the player, end to end on the real back-end (silent output): a tagged file tapped
// in the downloads list, and an audio tile of the gallery.
class AudioPlayerOpenersTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs initTestCase first, the test slots in the order declared here, and
    // cleanupTestCase last. Reordering the two tests changes what the second one finds already
    // playing.
    void initTestCase();
    void cleanupTestCase();
    void downloadsTapOpensThePlayerOnTheListsAudio();
    void galleryAudioTileOpensThePlayer();

private:
    QString audioFile(const QString &name, double seconds, qint64 ageSeconds);
    QString m_root;
    QString m_tagged;
    // Expected queue, filled newest file first because that is the order the list and the grid
    // show. Both tests compare the play queue with it element by element.
    QStringList m_audio;
    // Later members are built from references or pointers to earlier ones, as the storage service
    // is from the paths and the prefs. Members are destroyed in reverse order of declaration, so
    // this order keeps each one alive longer than those that use it.
    std::unique_ptr<platform::Paths> m_paths;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeSecureStore> m_secrets;
    std::unique_ptr<storage::StorageService> m_storage;
    std::unique_ptr<downloads::StorageFileSaver> m_saver;
    std::unique_ptr<platform::PinGate> m_gate;
    std::unique_ptr<storage::PrivateVaultStore> m_vault;
    std::unique_ptr<platform::FakeNotifier> m_notifier;
    std::unique_ptr<downloads::BackgroundDownloadService> m_notices;
    std::unique_ptr<platform::HttpClient> m_http;
    std::unique_ptr<downloads::CentralDownloadManager> m_queue;
    std::unique_ptr<platform::FakeLauncher> m_launcher;
    std::unique_ptr<library::Installed> m_library;
    std::unique_ptr<audio::AudioManager> m_manager;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_window;
};

// Creates a file in the audio folder and dates it ageSeconds into the past, which fixes its place
// in a newest-first list. A positive length writes a playable tone; zero leaves an empty file,
// enough for a row that is listed but not played. Returns an empty string if the tone can't be
// made.
QString AudioPlayerOpenersTest::audioFile(const QString &name, double seconds, qint64 ageSeconds)
{
    const QString path = m_paths->audioDir() + QLatin1Char('/') + name;
    if (seconds > 0) {
        if (!testsupport::makeTone(path, seconds))
            return {};
    } else {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    // setFileTime works only on an open file, and it comes after the content is written because
    // writing would move the modification time to now.
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    return path;
}

void AudioPlayerOpenersTest::initTestCase()
{
    // Pins the language so that the interface doesn't follow the locale of the machine running the
    // test.
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
    // libmpv starts only under the "C" numeric locale.
    platform::useCNumericLocale();
    m_root = testsupport::makeScratchDir(QStringLiteral("openers"));
    m_paths = std::make_unique<platform::Paths>(m_root);
    platform::Paths::setInstance(m_paths.get());
    m_prefs = std::make_unique<platform::PrefsStore>();
    platform::PrefsStore::setInstance(m_prefs.get());
    m_secrets = std::make_unique<platform::FakeSecureStore>();
    m_storage = std::make_unique<storage::StorageService>(*m_paths, *m_prefs);
    m_saver = std::make_unique<downloads::StorageFileSaver>(*m_storage);
    m_gate = std::make_unique<platform::PinGate>(*m_prefs, *m_secrets);
    // Files move into the locked folder only once a PIN exists.
    testsupport::awaitTask(m_gate->setUp(QStringLiteral("2468")));
    m_vault = std::make_unique<storage::PrivateVaultStore>(*m_paths, *m_prefs, *m_secrets, *m_gate, *m_storage);
    m_notifier = std::make_unique<platform::FakeNotifier>();
    m_notices = std::make_unique<downloads::BackgroundDownloadService>(*m_notifier);
    m_http = std::make_unique<platform::HttpClient>();
    // Starts from the test defaults and replaces only the parts this test has real or fake objects
    // for. They are all set before the queue is constructed from them.
    downloads::CentralDownloadManager::Services s = corvane::testsupport::queueServices();
    s.saver = *m_saver;
    s.storage = *m_storage;
    s.http = m_http.get();
    s.notices = m_notices.get();
    s.tempDir = m_paths->tempRoot().valueOr({});
    m_queue = std::make_unique<downloads::CentralDownloadManager>(s);
    m_launcher = std::make_unique<platform::FakeLauncher>();
    m_library = library::install(*m_prefs, testsupport::VideoPlaylistsOfATest().sync(), {});

    audio::AudioManager::Services services{.http = testsupport::quietHttp()};
    // The real mpv back-end is used with its "null" output, so files are decoded and the position
    // advances without a sound device.
    services.createPlayer = [](const platform::PlayerBuffering &buffering) -> std::unique_ptr<platform::MediaPlayer> {
        return std::make_unique<platform::MpvMediaPlayer>(platform::MpvMediaPlayer::Options{buffering, QStringLiteral("null")});
    };
    services.prefs = m_prefs.get();
    services.paths = m_paths.get();
    // No catalogue: nothing leaves the machine.
    services.fetchTrackDurationScored = [](const QString &, const QString &) -> QCoro::Task<std::optional<audio::TrackDurationLookup>> {
        co_return std::nullopt;
    };
    // With both artwork sources answering nothing, a picture shown in the player has to come from
    // the file's own tags.
    services.fetchArtwork = [](const QString &, const QString &) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    services.cachedArtworkFile = [](const QString &, const QString &) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    m_manager = std::make_unique<audio::AudioManager>(services);

    // The newest first in the list: three audio files, then enough documents that the list scrolls,
    // and the tagged file, the oldest, at its end.
    QDir().mkpath(m_paths->audioDir());
    QDir().mkpath(m_paths->documentsDir());
    m_audio.append(audioFile(QStringLiteral("first.mp3"), 2, 10));
    m_audio.append(audioFile(QStringLiteral("second.ogg"), 0, 20));
    // Ages run from 30 to 43 seconds, which puts all fourteen notes after second.ogg (20) and
    // before tagged.mp3 (100). With the three audio files the list then has 17 rows.
    for (int i = 0; i < 14; ++i) {
        QFile doc(m_paths->documentsDir() + QStringLiteral("/note%1.txt").arg(i));
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.write("text");
        doc.close();
        // Closed and reopened so that the text is already flushed; a later write would replace the
        // modification time set here.
        doc.open(QIODevice::ReadWrite);
        doc.setFileTime(QDateTime::currentDateTime().addSecs(-30 - i), QFileDevice::FileModificationTime);
    }
    m_tagged = audioFile(QStringLiteral("tagged.mp3"), 8, 100);
    QVERIFY(!m_tagged.isEmpty());
    QVERIFY(testsupport::writeTags(m_tagged, testsupport::TestTags{QStringLiteral("Tagged Title"), QStringLiteral("Tag Artist"),
                                                                   std::nullopt, testsupport::solidPng(qRgb(220, 20, 30), 96)}));
    // Writing the tags changed the file and so its modification time. Without setting the age back
    // to 100 seconds it would sort as the newest and no longer be the last row or the last in the
    // queue.
    QFile tagged(m_tagged);
    tagged.open(QIODevice::ReadWrite);
    tagged.setFileTime(QDateTime::currentDateTime().addSecs(-100), QFileDevice::FileModificationTime);
    tagged.close();
    m_audio.append(m_tagged);
    testsupport::awaitTask(m_storage->initialize());

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // The services are attached before the component is created, because the root's first page is
    // built during create() and needs them by then.
    testsupport::attachQuietViews(*m_engine, *m_storage);
    testsupport::attachQuietDesktop(*m_engine, {.launcher = m_launcher.get()});
    downloadsui::attachDownloadsViews(*m_engine, {.queue = *m_queue, .router = testsupport::quietRouter()});
    storage::attachStores(*m_engine, {.storage = *m_storage, .vault = *m_vault});
    library::TrackArtProvider::attach(*m_engine, testsupport::quietTags());
    QQmlComponent component(m_engine.get());
    component.setData(kRoot, QUrl(QStringLiteral("qrc:/root.qml")));
    // create() returns null when the QML fails to load, and the check below then prints the
    // component's errors.
    m_window.reset(component.create());
    QVERIFY2(m_window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow *>(m_window.get())));
}

void AudioPlayerOpenersTest::cleanupTestCase()
{
    // The QML objects go before the engine that made them, and both go before the manager and the
    // library behind them.
    m_window.reset();
    m_engine.reset();
    m_manager.reset();
    m_library.reset();
    // Drops the global pointer while m_paths still exists, so it never refers to a destroyed
    // object.
    platform::Paths::setInstance(nullptr);
}

void AudioPlayerOpenersTest::downloadsTapOpensThePlayerOnTheListsAudio()
{
    auto *window = qobject_cast<QQuickWindow *>(m_window.get());
    QQuickItem *content = window->contentItem();
    QQuickItem *list = findItem(content, QStringLiteral("downloadsList1"));
    QVERIFY(list);
    QTRY_COMPARE(list->property("count").toInt(), 17);
    // A view creates delegates only around its visible part, so the last row can't be found by its
    // text until the list is scrolled there.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    QTRY_VERIFY(list->property("contentY").toDouble() > 100);
    // Known to be above 100, so it can be told apart from the 0 the list is moved to later on.
    const double offset = list->property("contentY").toDouble();
    QQuickItem *row = nullptr;
    // The macro evaluates its expression again on each poll, so the search is repeated and row
    // ends up holding the item that was found.
    QTRY_VERIFY((row = findText(list, QStringLiteral("tagged.mp3"))) != nullptr);
    click(window, row);

    // The player, on the tapped file, with the list's audio files in list order as its queue.
    QQuickItem *player = nullptr;
    QTRY_VERIFY((player = findItem(content, QStringLiteral("audioPlayerScreen"))) != nullptr);
    QTRY_COMPARE(m_manager->playQueue().currentFile().value_or(QString()), m_tagged);
    QCOMPARE(m_manager->playQueue().files(), m_audio);
    // Ages 10, 20 and 100 give the order first, second, tagged, so the tapped file has index 2 and
    // the player shows it as "3 / 3". The fourteen documents are left out of the queue.
    QCOMPARE(m_manager->playQueue().currentIndex(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->playing() && m_manager->position() > 300, 15000);
    QTRY_COMPARE(findItem(player, QStringLiteral("trackTitle"))->property("text").toString(), QStringLiteral("Tagged Title"));
    QCOMPARE(findItem(player, QStringLiteral("trackSubtitle"))->property("text").toString(), QStringLiteral("Tag Artist"));
    QCOMPARE(findItem(player, QStringLiteral("queuePosition"))->property("text").toString(), QStringLiteral("3 / 3"));
    // The cover area shows the embedded picture.
    QQuickItem *artwork = findItem(player, QStringLiteral("playerArtwork"));
    QVERIFY(artwork && artwork->width() > 100);
    const QPoint centre = artwork->mapToScene(QPointF(artwork->width() / 2, artwork->height() / 2)).toPoint();
    // Each poll grabs the window afresh and samples the middle of the cover. The embedded picture
    // is one solid colour, and every channel may be off by up to 11: 210, 25, 38 passes, while 205
    // in red does not.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QColor c = window->grabWindow().pixelColor(centre);
            return qAbs(c.red() - 220) < 12 && qAbs(c.green() - 20) < 12 && qAbs(c.blue() - 30) < 12;
        }(),
        15000);
    QVERIFY(m_launcher->launched.isEmpty()); // the system's opener is never asked

    // Closing the player leaves playback running and brings the list back to its offset.
    list->setProperty("contentY", 0.0);
    QTRY_VERIFY(!findItem(content, QStringLiteral("navigator"))->property("busy").toBool()); // the push has landed
    // The button's scene position is right for a click only once the page has stopped moving,
    // hence the wait for the transition above.
    QTest::mouseClick(window, Qt::LeftButton, {},
                      findItem(player, QStringLiteral("closePlayer"))->mapToScene(QPointF(10, 10)).toPoint());
    QTRY_VERIFY(!findItem(content, QStringLiteral("audioPlayerScreen")));
    // The list was moved to 0 while the player covered it, so this value can return only if
    // closing the player restores it.
    QTRY_COMPARE(list->property("contentY").toDouble(), offset);
    QVERIFY(m_manager->playing());
}

void AudioPlayerOpenersTest::galleryAudioTileOpensThePlayer()
{
    auto *window = qobject_cast<QQuickWindow *>(m_window.get());
    QQuickItem *content = window->contentItem();
    // The push travels through the navigator's signal to the StackView in the root window. The
    // audio filter leaves the three audio files and drops the fourteen notes.
    platform::AppNavigator::instance().push(QUrl(QStringLiteral("qrc:/Corvane/Storage/qml/GalleryPage.qml")), {{QStringLiteral("initialFilter"), QStringLiteral("audio")}});
    QQuickItem *grid = nullptr;
    QTRY_VERIFY((grid = findItem(content, QStringLiteral("galleryGrid"))) != nullptr);
    QTRY_COMPARE(grid->property("count").toInt(), 3);
    QTRY_VERIFY(!findItem(content, QStringLiteral("navigator"))->property("busy").toBool()); // the push has landed
    QQuickItem *tile = nullptr;
    QTRY_VERIFY((tile = findText(grid, QStringLiteral("first.mp3"))) != nullptr);
    click(window, tile);
    QTRY_VERIFY(findItem(content, QStringLiteral("audioPlayerScreen")));
    // The player on that file, with the grid's audio files (newest first) as the queue.
    QTRY_COMPARE(m_manager->playQueue().currentFile().value_or(QString()), m_audio.first());
    // The first test left tagged.mp3 playing at index 2 of this same queue. The current file and
    // the index are therefore what show that the tile took effect; the list of files is equal
    // either way.
    QCOMPARE(m_manager->playQueue().currentIndex(), 0);
    QCOMPARE(m_manager->playQueue().files(), m_audio);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->playing(), 15000);
    QVERIFY(m_launcher->launched.isEmpty());
}

// Supplies main() and runs the slots. The moc output is included after it because the Q_OBJECT
// class is defined in a source file, not in a header.
QTEST_MAIN(AudioPlayerOpenersTest)
#include "audioplayeropenerstest.moc"
