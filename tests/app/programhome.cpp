/*
 * Runs a program against a throwaway home directory and gives its window the focus. The
 * environment is built first, redirecting home, XDG and session bus paths; the hook variant
 * extends it. Preferences go to the data path that this environment names, so they must be written
 * before the program starts if it is to read them at startup.
 */
#include "programhome.h"

#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

QProcessEnvironment ProgramHome::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), filePath(QStringLiteral("state")));
    const QString runtime = filePath(QStringLiteral("runtime"));
    // XDG requires owner-only access here. On a repeated call the directory already exists, mkdir
    // just returns false, and the result is ignored.
    QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Replaces any inherited bus address, so the program does not join the desktop's own session
    // bus.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + filePath(QStringLiteral("no-bus")));
    // The filter lists, charts and other remote services the program fetches by itself stay on
    // this machine.
    env.insert(QStringLiteral("CORVANE_SERVICE_BASE"), QString::fromLatin1(corvane::testsupport::closedServiceBase));
    return env;
}

QProcessEnvironment ProgramHome::withHook() const
{
    QProcessEnvironment env = environment();
    // What an earlier run killed in this home left there would be refused.
    QFile::remove(hookPath());
    env.insert(QStringLiteral("CORVANE_TEST_HOOK"), hookPath());
    return env;
}

// Takes the inside of a JSON object without its braces: "a":1 is stored as
// {"version":1,"values":{"a":1}}, and empty input gives an empty object. Earlier preferences are
// overwritten.
bool ProgramHome::writePrefs(const QByteArray &values) const
{
    const QString dataDir = filePath(QStringLiteral("data/corvane"));
    if (!QDir().mkpath(dataDir))
        return false;
    QFile prefs(dataDir + QStringLiteral("/prefs.json"));
    if (!prefs.open(QIODevice::WriteOnly))
        return false;
    return prefs.write(R"({"version":1,"values":{)" + values + "}}") > 0;
}

// Searches the whole home and returns the first file that opens; an empty result can mean a
// missing, unreadable or empty file.
QByteArray ProgramHome::prefsText() const
{
    QDirIterator it(path(), {QStringLiteral("prefs.json")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return {};
}

bool focusProgramWindow(const QProcess &program)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                             QString::number(program.processId())});
    if (!search.waitForFinished(10000))
        return false;
    const QStringList windows = QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (windows.isEmpty())
        return false;
    const QString id = windows.last().trimmed();
    // A failed pointer move is ignored; the focus command alone decides the result.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), id,
                                                  QStringLiteral("400"), QStringLiteral("300")});
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}) == 0;
}
