/*
 * Runs the built program twice over one home directory and checks which tab addresses end up in
 * the stored preferences. The test's own page server reports each path it serves, which tells when
 * a process has really opened its page. The primary must have saved its tab before the detached
 * window starts, since the later checks look for that entry to survive. The list is read once the
 * detached window has quit and again after the primary has.
 */
#include "pageserver.h"
#include "programhome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The primary program and a detached window (--isolated-window) over one home: the tab list is the
// primary's, so the detached window's own tab is never saved over it, however the two quit.
class TwoProcessesTest : public QObject {
    Q_OBJECT
private slots:
    void detachedWindowLeavesThePrimarysTabs();
};

namespace {

struct Program {
    QProcess process;
    bool start(const ProgramHome &home, const QStringList &arguments)
    {
        process.setProcessEnvironment(home.environment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(CORVANE_PROGRAM), arguments);
        return process.waitForStarted();
    }
    // Asks it to end as the desktop does; true once it has, with exit status 0.
    bool quit()
    {
        // A process that already ended by itself gets no signal but is still judged below, so an
        // earlier crash counts as a failed quit.
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(60000))
                return false;
        }
        // The exit code means an exit status only after a normal exit, so both are checked.
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    // How it ended, for a failed quit's message.
    QString ending() const
    {
        if (process.state() != QProcess::NotRunning)
            return u"still running"_s;
        return process.exitStatus() == QProcess::CrashExit ? u"ended by signal %1"_s.arg(process.exitCode())
                                                           : u"exit status %1"_s.arg(process.exitCode());
    }
    ~Program()
    {
        // A failed check returns from the test at once, leaving this destructor to end the
        // process: politely first, then by force.
        if (process.state() != QProcess::NotRunning && !quit()) {
            process.kill();
            process.waitForFinished();
        }
    }
};

// The stored tab list as text (empty when there is none).
QString storedTabs(const ProgramHome &home)
{
    // A missing or unparsable file falls through as empty objects to an empty string, so a caller
    // that polls simply tries again.
    const QJsonObject values = QJsonDocument::fromJson(home.prefsText()).object().value("values"_L1).toObject();
    return values.value("browser_tabs"_L1).toObject().value("value"_L1).toString();
}

} // namespace

void TwoProcessesTest::detachedWindowLeavesThePrimarysTabs()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(R"("corvane_first_launch_v1":{"type":"bool","value":false})"));
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/primaryA", "<html><head><title>Primary A</title></head><body>a</body></html>");
    server.setPage("/detachedB", "<html><head><title>Detached B</title></head><body>b</body></html>");
    QSignalSpy served(&server, &PageServer::served);
    const auto servedCount = [&served](const QByteArray &path) {
        return std::count_if(served.cbegin(), served.cend(), [&path](const QList<QVariant> &args) { return args.at(0).toByteArray() == path; });
    };

    Program primary;
    QVERIFY(primary.start(home, {server.url("/primaryA").toString()}));
    QTRY_VERIFY_WITH_TIMEOUT(servedCount("/primaryA") >= 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(storedTabs(home).contains("/primaryA"_L1), 60000);

    {
        // The inner scope ends the detached window before the stored list is judged.
        Program detached;
        QVERIFY(detached.start(home, {u"--isolated-window"_s, server.url("/detachedB").toString()}));
        QTRY_VERIFY_WITH_TIMEOUT(servedCount("/detachedB") >= 1, 60000);
        QVERIFY2(detached.quit(), qPrintable(detached.ending()));
    }
    QVERIFY2(storedTabs(home).contains("/primaryA"_L1), qPrintable(storedTabs(home)));
    QVERIFY2(!storedTabs(home).contains("/detachedB"_L1), qPrintable(storedTabs(home)));
    QVERIFY2(primary.quit(), qPrintable(primary.ending()));
    // Read again after the primary's quit, which covers a list written while it closes.
    QVERIFY2(storedTabs(home).contains("/primaryA"_L1), qPrintable(storedTabs(home)));
    QVERIFY2(!storedTabs(home).contains("/detachedB"_L1), qPrintable(storedTabs(home)));
}

QTEST_GUILESS_MAIN(TwoProcessesTest)
#include "twoprocessestest.moc"
