#include "support/mediafixtures.h"

#include <QDebug>
#include <QProcess>

namespace corvane::testsupport {

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error")}
                     + arguments);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        qWarning().noquote() << "ffmpeg failed:" << arguments.join(QLatin1Char(' ')) << ffmpeg.readAllStandardError();
        return false;
    }
    return true;
}

bool makeTone(const QString &path, double seconds, int frequency, const QStringList &codecArgs)
{
    return runFfmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds)}
                     + codecArgs + QStringList{path});
}

} // namespace corvane::testsupport
