#pragma once

#include "programhome.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

class QLocalSocket;

// The test's end of the built program's test hook (see host::TestHook): a command, its answer.
class ProgramHook {
public:
    explicit ProgramHook(const ProgramHome &home)
        : m_path(home.hookPath())
    {
    }
    ~ProgramHook();
    // The program's answer line (without its newline), or nothing while it does not listen or
    // does not answer.
    QByteArray ask(const QByteArray &command);
    // Whether the item named so shows in a window of the program.
    bool shows(const QByteArray &name) { return ask("visible " + name) == "ok true"; }
    // A click at the middle of the item named so; true when it was shown and enabled.
    bool click(const QByteArray &name) { return ask("click " + name) == "ok"; }
    // One click on the item named so, as soon as it takes it (shown, enabled, its page or popup
    // no longer moving in), within timeoutMs; false when it never did (lastAnswer() says why).
    // Not a condition for QTRY_VERIFY, which evaluates its condition again once it holds.
    bool clickOnceReady(const QByteArray &name, int timeoutMs);
    // The last answer the program gave.
    QByteArray lastAnswer() const { return m_lastAnswer; }
    // Why a step failed: the last answer while program runs; once it stopped on the way it answers
    // nothing more, and the failure says so instead.
    QByteArray why(const QProcess &program) const
    {
        return program.state() == QProcess::Running ? m_lastAnswer : QByteArray("the program has stopped");
    }

private:
    QString m_path;
    QLocalSocket *m_socket = nullptr;
    QByteArray m_lastAnswer;
};
