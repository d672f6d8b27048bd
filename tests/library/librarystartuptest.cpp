#include "audio/audiourlservice.h"
#include "support/fakedesktop.h"
#include "support/mpvplayers.h"
#include "support/pathffmpeg.h"
#include "support/quiethttp.h"
#include "support/ownextensionthemes.h"
#include "audio/audioartworkservice.h"
#include "audio/audiomanager.h"
#include "library/install.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "app/startupsteps.h"
#include "filtering/userscriptservice.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/recommendationhosts.h"
#include "support/testsupport.h"
#include "support/videoplaylistsofatest.h"

#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTest>

#include <clocale>

using namespace corvane;

namespace {

QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_lines.append(message);
    if (g_previous)
        g_previous(type, context, message);
}

// Nothing of the assistant, the quick downloader or the accounts to start.
const app::StartupParts kNoStartParts{};

class WindowlessSteps : private testsupport::OwnExtensionThemes, public app::DefaultStartupSteps {
public:
    // played: the installed library's play history, which start-up loads and sets following the engine.
    explicit WindowlessSteps(library::PlayHistoryService &played)
        : DefaultStartupSteps(extensionThemes, catalogue, links, scripts, played, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), kNoStartParts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers())
    {
    }
    void mountRoot(platform::PrefsStore &, const QStringList &) override {}
    void whenFirstFrameRendered(std::function<void()>) override {}
};

} // namespace

// The program's start-up with the audio library installed: the play history follows the engine
// that start-up made, so a track played afterwards is in its recent list.
class LibraryStartupTest : public QObject {
    Q_OBJECT
private slots:
    void playHistoryFollowsTheEngineAfterStartup();
};

void LibraryStartupTest::playHistoryFollowsTheEngineAfterStartup()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString root = testsupport::makeScratchDir(QStringLiteral("librarystartup"));
    platform::Paths paths(root);
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*.debug=true"));
    g_previous = qInstallMessageHandler(capture);
    const auto installed = library::install(prefs, testsupport::VideoPlaylistsOfATest().sync(), {});

    WindowlessSteps steps(installed->history);
    testsupport::closeOutsideHosts();
    testsupport::closeRecommendationHosts();
    testsupport::awaitTask(shell::runStartupSequence(steps, {}));
    QVERIFY(audio::AudioManager::exists());
    // The music catalogues the engine asks about a played file: a closed port on this machine.
    for (const char *service : {audio::AudioArtworkService::kItunesService, audio::AudioArtworkService::kDeezerService})
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(service), QUrl(QStringLiteral("http://127.0.0.1:9")));
    // The library's and the shell's debug lines are captured like a stand-in line would be.
    static const QLoggingCategory shellCategory("corvane.shell");
    qCDebug(shellCategory) << "capture check";
    QVERIFY(!g_lines.filter(QStringLiteral("capture check")).isEmpty());
    QVERIFY(g_lines.filter(QStringLiteral("stand-in")).isEmpty());

    const QString song = root + QStringLiteral("/song.mp3");
    QVERIFY(testsupport::makeTone(song, 2));
    // Tags with a cover: the engine finds all it shows in the file and asks no catalogue.
    QVERIFY(testsupport::writeTags(song, {QStringLiteral("Song"), QStringLiteral("Band"), std::nullopt,
                                          testsupport::solidPng(qRgb(10, 20, 200))}));
    audio::AudioManager::instance().runner().playTracks({audio::LibraryTrack::local(song)}, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!installed->history.recent().isEmpty(), 20000);
    QCOMPARE(installed->history.recent().first().track.id(), QStringLiteral("local:") + song);
    testsupport::awaitTask(audio::AudioManager::instance().stop());
    qInstallMessageHandler(g_previous);
}

QTEST_GUILESS_MAIN(LibraryStartupTest)
#include "librarystartuptest.moc"
