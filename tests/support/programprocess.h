#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace corvane::testsupport {

// A built program run by a test, its output on the test's own; it ends with the holder: terminated,
// then killed when it has not quit within 30 s.
struct ProgramProcess {
    QProcess process;
    bool start(const QString &program, const QProcessEnvironment &environment, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, arguments);
        return process.waitForStarted();
    }
    ProgramProcess() = default;
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;
    ~ProgramProcess()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

} // namespace corvane::testsupport
