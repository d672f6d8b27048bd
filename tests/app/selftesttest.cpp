#include "programhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The built program's own smoke test, started the way CI starts it, each run in a home of its own.
class SelfTestTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void passesInAHomeOfItsOwn();
    void clearCopyOfAKilledRunIsSweptAtStart();
    void startsWithoutBindingLoops_data();
    void startsWithoutBindingLoops();
    void brokenRootEndsWithOne_data();
    void brokenRootEndsWithOne();
    void cleanupTestCase();

private:
    // Stands for the home folder of whoever runs the tests: no run may leave anything in it.
    QTemporaryDir m_runnersHome;
    QByteArray m_oldHome;
};

namespace {

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    bool finished = false;
    QByteArray errors;
};

Run runProgram(const QProcessEnvironment &env, const QStringList &arguments, bool keepErrors = false)
{
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(keepErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
    Run run;
    if (!program.waitForStarted())
        return run;
    run.finished = program.waitForFinished(90000);
    if (!run.finished) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.exitCode = program.exitCode();
    run.status = program.exitStatus();
    if (keepErrors)
        run.errors = program.readAllStandardError();
    return run;
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

void SelfTestTest::initTestCase()
{
    QVERIFY(m_runnersHome.isValid());
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_runnersHome.path()));
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
}

void SelfTestTest::cleanupTestCase() { qputenv("HOME", m_oldHome); }

void SelfTestTest::passesInAHomeOfItsOwn()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    const Run run = runProgram(home.environment(), {QStringLiteral("--self-test")});
    QVERIFY(run.finished);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    // It kept its files in its own home, and nothing in the runner's.
    QVERIFY(!home.prefsText().isEmpty());
    QCOMPARE(entriesOf(m_runnersHome.path()), QStringList());
}

// A run killed while a locked file was viewed leaves its clear copy in the private temporary
// folder; the next start over the same home removes it.
void SelfTestTest::clearCopyOfAKilledRunIsSweptAtStart()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    const QString view = home.filePath(QStringLiteral("cache/corvane/tmp/locked-view-0f0f0f0f"));
    QVERIFY(QDir().mkpath(view));
    QFile::setPermissions(home.filePath(QStringLiteral("cache/corvane/tmp")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(view, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile copy(view + QStringLiteral("/holiday.mp3"));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write("the clear bytes of a locked song");
    copy.close();
    const Run run = runProgram(home.environment(), {QStringLiteral("--self-test")});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(!QFile::exists(copy.fileName()));
    QVERIFY(!QFileInfo::exists(view));
}

// The start-up screens and the dialogs the main window holds lay themselves out without a binding
// loop or any other warning of the QML engine (a TypeError, a missing property): the engine reports
// each one on the error channel, with the view's file and line.
void SelfTestTest::startsWithoutBindingLoops_data()
{
    QTest::addColumn<QByteArray>("prefs");
    QTest::addRow("first start") << QByteArray();
    // Past the first-launch screens the main navigation and the gate's dialogs are made at start.
    QTest::addRow("a later start") << QByteArray(R"("corvane_first_launch_v1":{"type":"bool","value":false})");
}

void SelfTestTest::startsWithoutBindingLoops()
{
    QFETCH(QByteArray, prefs);
    ProgramHome home;
    QVERIFY(home.isValid());
    if (!prefs.isEmpty())
        QVERIFY(home.writePrefs(prefs));
    const Run run = runProgram(home.environment(), {QStringLiteral("--self-test")}, true);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.errors.contains("Binding loop detected"), run.errors.constData());
    QVERIFY2(!QRegularExpression(QStringLiteral("\\.qml:\\d+")).match(QString::fromUtf8(run.errors)).hasMatch(),
             run.errors.constData());
}

void SelfTestTest::brokenRootEndsWithOne_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addRow("self-test") << QStringList{QStringLiteral("--self-test")};
    QTest::addRow("plain start") << QStringList();
}

void SelfTestTest::brokenRootEndsWithOne()
{
    QFETCH(QStringList, arguments);
    // A style that is not installed: the root element cannot be made.
    ProgramHome home;
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("QT_QUICK_CONTROLS_STYLE"), QStringLiteral("Nonexistent"));
    const Run run = runProgram(env, arguments);
    QVERIFY2(run.finished, "the program kept running without its root element");
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(entriesOf(m_runnersHome.path()), QStringList());
}

QTEST_GUILESS_MAIN(SelfTestTest)
#include "selftesttest.moc"
