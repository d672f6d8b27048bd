/*
 * Checks that a launcher turns down unsuitable targets before the system sees them, and that the
 * desktop backend starts the right program with the right argument. The first table runs against a
 * fake that records addresses. The desktop tests instead write small shell scripts into a scratch
 * directory, steer PATH to them and read back the log that the scripts append to. PATH and the
 * desktop's name belong to the whole process, so they are put back for the tests that follow.
 */
#include "platform/launcher.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

using namespace corvane::platform;

namespace {

// Tells a table row which of the three opening methods to call.
enum class Call { File,
                  Folder,
                  Url };

// Replaces whatever the file held. The file is closed on return, so a script is complete before
// anything tries to run it.
void writeFile(const QString &path, const QByteArray &body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body);
}

} // namespace

// Lets Call be a table column; the macro specialises a Qt template, so it stands outside the
// namespace.
Q_DECLARE_METATYPE(Call)

class LauncherTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, so the data slots can already build paths
    // from m_dir. The space and the # in the names matter: put into an address unescaped, "#1.mp4"
    // would be read as a fragment.
    void initTestCase()
    {
        m_dir = corvane::testsupport::makeScratchDir(QStringLiteral("launcher"));
        QDir().mkpath(m_dir + QStringLiteral("/folder one"));
        writeFile(m_dir + QStringLiteral("/clip #1.mp4"), "video");
    }

    void checksBeforeLaunching_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<QString>("launched"); // empty: nothing reaches the system
        const QString file = m_dir + QStringLiteral("/clip #1.mp4");
        const QString folder = m_dir + QStringLiteral("/folder one");
        // The # becomes %23 here, so the text still means the same file when the test parses it
        // back into a QUrl.
        const QString fileUrl = QUrl::fromLocalFile(file).toString();
        QTest::addRow("file") << Call::File << file << true << fileUrl;
        // The address does reach the system, so launched is filled, but the refusal must come back
        // as false.
        QTest::addRow("file nothing takes") << Call::File << file << false << fileUrl;
        QTest::addRow("missing file") << Call::File << m_dir + QStringLiteral("/gone.mp4") << true << QString();
        QTest::addRow("folder as a file") << Call::File << folder << true << QString();
        QTest::addRow("empty path") << Call::File << QString() << true << QString();
        QTest::addRow("folder") << Call::Folder << folder << true << QUrl::fromLocalFile(folder).toString();
        QTest::addRow("file as a folder") << Call::Folder << file << true << QString();
        QTest::addRow("web address") << Call::Url << QStringLiteral("https://example.com/a?b=1") << true
                                     << QStringLiteral("https://example.com/a?b=1");
        QTest::addRow("mail address") << Call::Url << QStringLiteral("mailto:someone@example.com") << true
                                      << QStringLiteral("mailto:someone@example.com");
        QTest::addRow("relative address") << Call::Url << QStringLiteral("page.html") << true << QString();
        // The file exists, yet openUrl must refuse it: local files go through openFile, which
        // checks the path.
        QTest::addRow("file address") << Call::Url << fileUrl << true << QString();
        QTest::addRow("empty address") << Call::Url << QString() << true << QString();
    }

    void checksBeforeLaunching()
    {
        QFETCH(Call, call);
        QFETCH(QString, target);
        QFETCH(bool, accepts);
        QFETCH(QString, launched);
        FakeLauncher launcher;
        launcher.accepts = accepts;
        const bool opened = call == Call::File     ? launcher.openFile(target)
                            : call == Call::Folder ? launcher.openFolder(target)
                                                   : launcher.openUrl(QUrl(target));
        // True needs both a target that passes the checks and a system that takes it: "file
        // nothing takes" fails on the second, "missing file" on the first.
        QCOMPARE(opened, accepts && !launched.isEmpty());
        // Comparing whole lists also catches a target launched twice.
        QCOMPARE(launcher.launched, launched.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(launched)});
    }

    // The desktop backend hands the address to the desktop's opener: a recording xdg-open on PATH.
    void desktopBackendRunsTheOpener()
    {
        const QString bin = m_dir + QStringLiteral("/bin");
        const QString empty = m_dir + QStringLiteral("/empty");
        const QString log = m_dir + QStringLiteral("/opened.log");
        QDir().mkpath(bin);
        QDir().mkpath(empty);
        // Each argument gets its own line, so an address split in two would show up as an extra
        // line. Appending keeps both calls in one log.
        writeFile(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$CORVANE_OPEN_LOG\"\n");
        QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("CORVANE_OPEN_LOG", QFile::encodeName(log));
        // A browser named in these variables could count as an opener even with none on PATH.
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        const QByteArray path = qgetenv("PATH");

        // One launcher serves both cases, and the one without an opener comes first, since an
        // opener once found may be remembered.
        DesktopLauncher launcher;
        const QString file = m_dir + QStringLiteral("/clip #1.mp4");
        // No opener on this desktop: the launcher says so.
        qputenv("PATH", QFile::encodeName(empty));
        // Expected messages must be registered before the call, and the test fails if one of them
        // never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Unable to detect a launcher")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nothing took")));
        QVERIFY(!launcher.openFile(file));

        // The scratch directory goes in front so that its xdg-open wins over an installed one.
        qputenv("PATH", QFile::encodeName(bin) + ':' + path);
        QVERIFY(launcher.openFile(file));
        QVERIFY(launcher.openUrl(QUrl(QStringLiteral("https://127.0.0.1/page?x=1"))));
        qputenv("PATH", path);
        const auto lines = [&log] {
            QFile f(log);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                               : QStringList();
        };
        // The opener runs as a separate process, so the log may lag behind the calls; the lambda
        // rereads it until both lines are there or the wait runs out.
        QTRY_COMPARE(lines().size(), 2);
        QStringList got = lines();
        // The two openers may finish in either order; sorted, "file:" comes before "https:".
        got.sort();
        QCOMPARE(got, (QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded),
                                   QStringLiteral("https://127.0.0.1/page?x=1")}));
    }

    // The desktop's notification settings: the running desktop's own program (its argument names the
    // notifications page), never another desktop's; any known one when no desktop is named.
    void notificationSettingsOfTheDesktop_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("started"); // empty: none, and the call says so
        // With all three installed, only the desktop's name can decide which one starts.
        const QStringList all{QStringLiteral("gnome-control-center"), QStringLiteral("xfce4-notifyd-config"),
                              QStringLiteral("systemsettings5")};
        QTest::addRow("gnome") << QStringLiteral("GNOME") << all << QStringLiteral("gnome-control-center notifications");
        // The variable may hold several names parted by colons, and GNOME must be found among
        // them.
        QTest::addRow("gnome in a list") << QStringLiteral("ubuntu:GNOME") << all << QStringLiteral("gnome-control-center notifications");
        QTest::addRow("xfce") << QStringLiteral("XFCE") << all << QStringLiteral("xfce4-notifyd-config");
        QTest::addRow("kde, older program") << QStringLiteral("KDE") << all << QStringLiteral("systemsettings5 kcm_notifications");
        QTest::addRow("only another desktop's") << QStringLiteral("XFCE") << QStringList{QStringLiteral("gnome-control-center")}
                                                << QString();
        QTest::addRow("unknown desktop") << QStringLiteral("Hyprland") << all << QString();
        // Without a name, whichever known program is installed will do, here the one from Xfce.
        QTest::addRow("no desktop named") << QString() << QStringList{QStringLiteral("xfce4-notifyd-config")}
                                          << QStringLiteral("xfce4-notifyd-config");
        QTest::addRow("nothing installed") << QStringLiteral("GNOME") << QStringList{} << QString();
    }

    void notificationSettingsOfTheDesktop()
    {
        QFETCH(QString, desktop);
        QFETCH(QStringList, installed);
        QFETCH(QString, started);
        runSettingsProgram(desktop, installed, started, &DesktopLauncher::openNotificationSettings);
    }

    // The camera settings: GNOME's camera page, the one desktop here that has one; elsewhere the
    // call says there is none and starts nothing, even when GNOME's program is installed.
    void cameraSettingsOfTheDesktop_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("started");
        const QStringList all{QStringLiteral("gnome-control-center"), QStringLiteral("systemsettings"),
                              QStringLiteral("xfce4-notifyd-config")};
        QTest::addRow("gnome") << QStringLiteral("GNOME") << all << QStringLiteral("gnome-control-center camera");
        QTest::addRow("gnome in a list") << QStringLiteral("ubuntu:GNOME") << all << QStringLiteral("gnome-control-center camera");
        // KDE's settings program is installed, but it must not be started as a substitute for a
        // camera page.
        QTest::addRow("kde") << QStringLiteral("KDE") << all << QString();
        QTest::addRow("xfce") << QStringLiteral("XFCE") << all << QString();
        QTest::addRow("no desktop named") << QString() << all << QStringLiteral("gnome-control-center camera");
        QTest::addRow("nothing installed") << QStringLiteral("GNOME") << QStringList{} << QString();
    }

    void cameraSettingsOfTheDesktop()
    {
        QFETCH(QString, desktop);
        QFETCH(QStringList, installed);
        QFETCH(QString, started);
        runSettingsProgram(desktop, installed, started, &DesktopLauncher::openCameraSettings);
    }

private:
    // Runs open on a desktop launcher with only the installed programs on PATH (each logs how it was
    // started) and the desktop named: started is the one program line expected, empty for none.
    void runSettingsProgram(const QString &desktop, const QStringList &installed, const QString &started,
                            bool (DesktopLauncher::*open)())
    {
        // Both tests have a row "gnome in a list", so the directory takes the function's name as
        // well as the row's. No row then sees another's programs or log.
        const QString bin = m_dir + QStringLiteral("/settings-") + QString::fromLatin1(QTest::currentTestFunction())
                            + u'-' + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString log = bin + QStringLiteral(".log");
        QDir().mkpath(bin);
        for (const QString &program : installed) {
            // Logs the program's name without its directory, then its arguments:
            // "gnome-control-center camera". The shell is given by full path and echo is built
            // into it, so the script works with nothing else on PATH.
            writeFile(bin + u'/' + program, "#!/bin/sh\necho \"${0##*/} $*\" >> \"$CORVANE_SETTINGS_LOG\"\n");
            QFile::setPermissions(bin + u'/' + program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("CORVANE_SETTINGS_LOG", QFile::encodeName(log));
        const QByteArray path = qgetenv("PATH");
        const QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP");
        // Replaces PATH rather than extending it, so programs installed on the machine cannot be
        // picked.
        qputenv("PATH", QFile::encodeName(bin));
        if (desktop.isEmpty())
            qunsetenv("XDG_CURRENT_DESKTOP");
        else
            qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        DesktopLauncher launcher;
        const bool opened = (launcher.*open)();
        // Restored before the comparisons, because a failing one returns at once and would leave
        // the changed environment to later rows.
        qputenv("PATH", path);
        if (desktops.isEmpty())
            qunsetenv("XDG_CURRENT_DESKTOP");
        else
            qputenv("XDG_CURRENT_DESKTOP", desktops);
        QCOMPARE(opened, !started.isEmpty());
        if (started.isEmpty()) {
            QVERIFY(!QFile::exists(log));
            return;
        }
        const auto lines = [&log] {
            QFile f(log);
            // A program started without arguments logs a trailing space after its name; trimming
            // removes that and the last line break.
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed().split(u'\n') : QStringList();
        };
        // Waits for the separate process to write; the whole list is compared, so a second program
        // in the log would not match.
        QTRY_COMPARE(lines(), QStringList{started});
    }

    // Scratch directory shared by all the slots; scripts, logs and target files live under it.
    QString m_dir;
};

// Opening addresses through the desktop needs a GUI application, so the main without one would not
// do.
QTEST_MAIN(LauncherTest)
#include "launchertest.moc"
