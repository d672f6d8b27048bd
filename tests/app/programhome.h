#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A home of its own for the built program: HOME, every XDG folder and a session bus address that
// leads nowhere, so a run never reads or writes the preferences, downloads, keychain or
// notifications of whoever runs the tests; and its remote services on a closed port here.
class ProgramHome {
public:
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // The test's own environment with the home folders replaced.
    QProcessEnvironment environment() const;
    // Stores these preference entries (the inside of the "values" object) before the first start.
    bool writePrefs(const QByteArray &values) const;
    // The program's preferences file as it stands, or nothing yet.
    QByteArray prefsText() const;
    // Where a program started with withHook() listens for the test's commands.
    QString hookPath() const { return filePath(QStringLiteral("hook")); }
    // environment() with the program's test hook asked for at hookPath().
    QProcessEnvironment withHook() const;

private:
    QTemporaryDir m_dir;
};

class QProcess;

// Gives the keyboard of the display to the program's window (xdotool, no window manager needed),
// so that typed keys reach it wherever the pointer was left by an earlier test. False when the
// program shows no window.
bool focusProgramWindow(const QProcess &program);
