#include "audio/audiomanager.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "shell/startupsteps.h"
#include "support/awaittask.h"
#include "support/recommendationhosts.h"
#include "support/testsupport.h"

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
class WindowlessSteps : public shell::DefaultStartupSteps {
public:
    void mountRoot(platform::PrefsStore &, const QStringList &) override {}
    void whenFirstFrameRendered(std::function<void()>) override {}
};

} // namespace

// The start-up sequence of the program registers the audio back-end and makes the engine.
class AudioStartupTest : public QObject {
    Q_OBJECT
private slots:
    void startupMakesTheEngineWithoutStandIns();
};

void AudioStartupTest::startupMakesTheEngineWithoutStandIns()
{
    QStandardPaths::setTestModeEnabled(true);
    platform::Paths paths(testsupport::makeScratchDir(QStringLiteral("startup")));
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    // Qt took LC_NUMERIC from the environment with the application object.
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*.debug=true"));
    g_previous = qInstallMessageHandler(capture);

    QVERIFY(!audio::AudioManager::exists());
    WindowlessSteps steps;
    testsupport::closeRecommendationHosts();
    testsupport::awaitTask(shell::runStartupSequence(steps, {}));

    QVERIFY(audio::AudioManager::exists());
    QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
    // The shell's debug lines are captured like its stand-in lines would be.
    static const QLoggingCategory shellCategory("corvane.shell");
    qCDebug(shellCategory) << "capture check";
    QVERIFY(!g_lines.filter(QStringLiteral("capture check")).isEmpty());
    const QStringList standIns = g_lines.filter(QStringLiteral("stand-in"));
    for (const char *word : {"MediaKit", "back-end", "initAudioService", "AudioManager"})
        QVERIFY2(standIns.filter(QString::fromLatin1(word), Qt::CaseInsensitive).isEmpty(), word);
    QVERIFY(g_lines.filter(QStringLiteral("audio engine could not start")).isEmpty());
    qInstallMessageHandler(g_previous);
}

QTEST_GUILESS_MAIN(AudioStartupTest)
#include "audiostartuptest.moc"
