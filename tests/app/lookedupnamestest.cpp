#include "programhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

// The built program as a new user finds it: an hour on the start screen (on the program's own
// clock, run 600 times faster), then the settings, the audio player with a song and a private tab.
// Every host name it looks up on the way is recorded by a resolver put in front of the C library's
// (which resolves loopback names only and refuses every connection off this machine). The idle hour
// looks up no name at all; every name of the later screens must be one that docs/network.md lists
// among the requests made without a click.
class LookedUpNamesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void idleHourIsSilentAndLaterNamesAreListed();

private:
    QString m_xdotool;
    QString m_ffmpeg;
};

namespace {

// The program's clock runs this many times faster than real time.
constexpr int kClockScale = 600;
// The time on the start screen, on the program's clock: an hour.
constexpr int kIdleProgramMs = 60 * 60 * 1000;
// A page the user opens, whose host the recorder must see: proof that the web engine's lookups
// reach it. It is left out of the comparison (pages the user opens are not listed).
constexpr char kUserPageHost[] = "user-opened-page.test";

// The host names of every address in the table of requests made without a click (the first
// section of docs/network.md).
QSet<QString> listedHosts()
{
    QFile file(QStringLiteral(CORVANE_SOURCE_DIR "/docs/network.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    const qsizetype first = text.indexOf(QStringLiteral("\n## 1."));
    const qsizetype second = text.indexOf(QStringLiteral("\n## 2."));
    if (first < 0 || second < first)
        return {};
    text = text.mid(first, second - first);
    QSet<QString> hosts;
    static const QRegularExpression address(QStringLiteral("https?://([A-Za-z0-9.-]+)"));
    for (auto it = address.globalMatch(text); it.hasNext();)
        hosts.insert(it.next().captured(1).toLower());
    return hosts;
}

// The names the recorder has written so far, in lower case.
QStringList recordedNames(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names.append(line.trimmed().toLower());
    return names;
}

} // namespace

void LookedUpNamesTest::initTestCase()
{
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    m_ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QVERIFY2(!m_xdotool.isEmpty(), "xdotool is needed to type the settings shortcut");
    QVERIFY2(!m_ffmpeg.isEmpty(), "ffmpeg is needed to make the song");
    QVERIFY(QFileInfo::exists(QStringLiteral(CORVANE_HOST_RECORDER)));
    QVERIFY(listedHosts().size() > 10);
}

void LookedUpNamesTest::idleHourIsSilentAndLaterNamesAreListed()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(home.writePrefs(R"("corvane_first_launch_v1":{"type":"bool","value":false})"));
    // A song with the tags a lyrics or artwork lookup would send.
    const QString song = home.filePath(QStringLiteral("song.mp3"));
    QCOMPARE(QProcess::execute(m_ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                          QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("sine=frequency=440:duration=20"), QStringLiteral("-metadata"),
                                          QStringLiteral("artist=Nova Reyes"), QStringLiteral("-metadata"),
                                          QStringLiteral("title=Paper Boats"), song}),
             0);

    const QString names = home.filePath(QStringLiteral("names.log"));
    QProcessEnvironment env = home.environment();
    // The services' own hosts this time, so that their names are looked up (and refused).
    env.remove(QStringLiteral("CORVANE_SERVICE_BASE"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(CORVANE_HOST_RECORDER));
    env.insert(QStringLiteral("CORVANE_TEST_HOST_LOG"), names);
    env.insert(QStringLiteral("CORVANE_CLOCK_SCALE"), QString::number(kClockScale));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("corvane.platform.navigator.debug=true;corvane.browser.debug=true"));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    connect(&program, &QProcess::readyRead, this, [&] { output += program.readAll(); });
    const auto shown = [&output](const char *screen) {
        return output.contains(QByteArray("screen shown: ") + screen);
    };
    const auto hand = [&env](const QString &link) {
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(CORVANE_PROGRAM), {link});
        return second.waitForFinished(30000) && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
    };
    const auto xdotool = [this](const QStringList &arguments) {
        QProcess run;
        run.start(m_xdotool, arguments);
        if (!run.waitForFinished(30000) || run.exitCode() != 0)
            return QString();
        return QString::fromLatin1(run.readAllStandardOutput()).trimmed();
    };
    const auto stop = [&program] {
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
    };

    program.start(QStringLiteral(CORVANE_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted());
    // The program's window, once it shows.
    QString window;
    const bool up = QTest::qWaitFor([&] {
        window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                          QString::number(program.processId())})
                     .section(QLatin1Char('\n'), 0, 0);
        return !window.isEmpty();
    },
                                    60000);
    if (!up)
        stop();
    QVERIFY2(up, "the program's window never showed");

    // The idle hour: nothing to wait for but the time itself, shortened by the program's clock.
    QTest::qWait(kIdleProgramMs / kClockScale); // quiet window: the idle time itself
    const QStringList afterIdle = recordedNames(names);

    // The settings, by their shortcut typed into the window.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+comma")});
    const bool settings = QTest::qWaitFor([&] { return shown("SettingsPage"); }, 60000);
    // The audio player with the song, and a private tab, by the launcher's links.
    const bool player = hand(QStringLiteral("corvane://widget/audio-now?path=") + QString::fromLatin1(QUrl::toPercentEncoding(song)))
                        && QTest::qWaitFor([&] { return shown("AudioPlayer"); }, 60000);
    const bool privateTab = hand(QStringLiteral("corvane://widget/incognito"))
                            && QTest::qWaitFor([&] { return output.contains("tab opened, private: true"); }, 60000);
    // A page the user opens: its host must reach the recorder.
    const QString userPage = QStringLiteral("http://") + QLatin1String(kUserPageHost) + QStringLiteral("/");
    const bool recorded = hand(QStringLiteral("corvane://widget/open?url=") + QString::fromLatin1(QUrl::toPercentEncoding(userPage)))
                          && QTest::qWaitFor([&] { return recordedNames(names).contains(QLatin1String(kUserPageHost)); }, 60000);
    stop();
    if (!settings || !player || !privateTab) {
        for (const QByteArray &line : output.split('\n')) {
            if (line.contains("screen shown") || line.contains("tab opened"))
                qInfo("%s", line.constData());
        }
    }
    QVERIFY2(settings, "the settings never opened");
    QVERIFY2(player, "the audio player never opened");
    QVERIFY2(privateTab, "the private tab never opened");
    QVERIFY2(recorded, "the web engine's lookups do not reach the recorder");
    // The start screen left alone asks nobody anything: not a listed name, not any name.
    QVERIFY2(afterIdle.isEmpty(), qPrintable(QStringLiteral("looked up during the idle hour: ") + afterIdle.join(QStringLiteral(", "))));

    QSet<QString> looked;
    for (const QString &name : recordedNames(names))
        looked.insert(name);
    looked.remove(QLatin1String(kUserPageHost));
    qInfo("looked up: %s", qPrintable(QStringList(looked.begin(), looked.end()).join(QStringLiteral(", "))));
    qInfo("looked up during the idle hour: %s", qPrintable(afterIdle.join(QStringLiteral(", "))));
    const QSet<QString> listed = listedHosts();
    QStringList unlisted;
    for (const QString &name : std::as_const(looked)) {
        if (!listed.contains(name))
            unlisted.append(name);
    }
    unlisted.sort();
    QVERIFY2(unlisted.isEmpty(), qPrintable(QStringLiteral("looked up but not in docs/network.md: ") + unlisted.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(LookedUpNamesTest)
#include "lookedupnamestest.moc"
