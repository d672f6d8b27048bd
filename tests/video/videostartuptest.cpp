#include "audio/audiourlservice.h"
#include "support/fakedesktop.h"
#include "support/mpvplayers.h"
#include "support/pathffmpeg.h"
#include "support/quiethttp.h"
#include "support/ownextensionthemes.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "app/startupsteps.h"
#include "filtering/userscriptservice.h"
#include "support/awaittask.h"
#include "support/recommendationhosts.h"
#include "support/testsupport.h"
#include "video/videoplaybacksettings.h"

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

// The production steps, without a window to mount into.
// Nothing of the assistant, the quick downloader or the accounts to start.

class WindowlessSteps : private testsupport::OwnExtensionThemes, public app::DefaultStartupSteps {
public:
    explicit WindowlessSteps(const app::StartupParts &parts)
        : DefaultStartupSteps(extensionThemes, catalogue, links, scripts, history, downloadQueue, browserSettings, testsupport::quietHttp(), testsupport::pathFfmpeg(), parts, testsupport::quietDesktop().lifecycle, testsupport::mpvPlayers())
    {
    }
    void mountRoot(platform::PrefsStore &, const QStringList &) override {}
    void whenFirstFrameRendered(std::function<void()>) override {}
};

} // namespace

// The start-up sequence of the program loads the video settings and registers the video back-end.
class VideoStartupTest : public QObject {
    Q_OBJECT
private slots:
    void startupLoadsSettingsAndPreparesVideo();
};

void VideoStartupTest::startupLoadsSettingsAndPreparesVideo()
{
    QStandardPaths::setTestModeEnabled(true);
    platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("videostartup")));
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    prefs.setString(video::VideoPlaybackSettings::kQualityKey, QStringLiteral("2160"));
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*.debug=true"));
    g_previous = qInstallMessageHandler(capture);

    // The options the start-up is handed load from the program's preferences.
    video::VideoPlaybackSettings playback;
    const app::StartupParts parts{.videoPlayback = &playback};
    QVERIFY(!playback.isLoaded());
    // The application object's locale from the environment, which libmpv will not start under.
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    WindowlessSteps steps(parts);
    testsupport::closeRecommendationHosts();
    testsupport::awaitTask(shell::runStartupSequence(steps, {}));

    QVERIFY(playback.isLoaded());
    QCOMPARE(playback.preferredQuality(), QStringLiteral("2160"));
    QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
    // The shell's debug lines are captured like a stand-in line would be.
    static const QLoggingCategory shellCategory("corvane.shell");
    qCDebug(shellCategory) << "capture check";
    QVERIFY(!g_lines.filter(QStringLiteral("capture check")).isEmpty());
    const QStringList standIns = g_lines.filter(QStringLiteral("stand-in"));
    for (const char *word : {"VideoPlaybackSettings", "video"})
        QVERIFY2(standIns.filter(QString::fromLatin1(word), Qt::CaseInsensitive).isEmpty(), word);
    qInstallMessageHandler(g_previous);
}

QTEST_GUILESS_MAIN(VideoStartupTest)
#include "videostartuptest.moc"
