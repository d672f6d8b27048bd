#include "programhome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

// SIGTERM, SIGINT or SIGHUP while the built program is still starting ends it as a later one
// does: exit 0, its profile as it was. The program is held at its first step, the question to a
// running copy of itself, by a stand-in for that copy which takes the question and does not answer;
// the signal comes then, long before the window, the web engine or the stores exist.
class EarlyQuitTest : public QObject {
    Q_OBJECT
private slots:
    void signalDuringTheStartEndsItCleanly_data();
    void signalDuringTheStartEndsItCleanly();
};

namespace {

// Where the program asks a running copy over this profile (its app-data folder's hash under the
// runtime folder).
QString instanceSocketPath(const ProgramHome &home)
{
    const QString dataDir = QFileInfo(home.filePath(QStringLiteral("data/corvane"))).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(dataDir), QCryptographicHash::Sha256).toHex().left(16);
    return home.filePath(QStringLiteral("runtime/corvane-")) + QString::fromLatin1(hash);
}

} // namespace

void EarlyQuitTest::signalDuringTheStartEndsItCleanly_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void EarlyQuitTest::signalDuringTheStartEndsItCleanly()
{
    QFETCH(int, signal);
    ProgramHome home;
    QVERIFY(home.isValid());
    const QByteArray seeded = R"("corvane_first_launch_v1":{"type":"bool","value":false},)"
                              R"("early_quit_marker":{"type":"string","value":"kept"})";
    QVERIFY(home.writePrefs(seeded));
    const QProcessEnvironment env = home.environment();

    QLocalServer runningCopy;
    runningCopy.setSocketOptions(QLocalServer::UserAccessOption);
    QVERIFY2(runningCopy.listen(instanceSocketPath(home)), qPrintable(runningCopy.errorString()));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(CORVANE_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    const auto stop = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });

    // The program's question: its launch arguments, one line.
    QVERIFY(runningCopy.waitForNewConnection(60000));
    QLocalSocket *question = runningCopy.nextPendingConnection();
    QVERIFY(question);
    QTRY_VERIFY_WITH_TIMEOUT(question->canReadLine(), 30000);
    QCOMPARE(question->readLine().trimmed(), QByteArray("[]"));

    QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    // No answer: the program starts on its own, and the signal it kept ends it.
    question->abort();
    runningCopy.close();

    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QJsonObject values = QJsonDocument::fromJson(home.prefsText()).object().value(QStringLiteral("values")).toObject();
    QCOMPARE(values.value(QStringLiteral("early_quit_marker")).toObject().value(QStringLiteral("value")).toString(),
             QStringLiteral("kept"));
}

QTEST_GUILESS_MAIN(EarlyQuitTest)
#include "earlyquittest.moc"
