#include "support/testsupport.h"

#include "platform/servicehosts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <link.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace corvane::testsupport {

QString makeScratchDir(const QString &name)
{
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/corvane-test-") + name
                                               + QStringLiteral("-XXXXXX"));
    const QString path = dir->path();
    dirs.push_back(std::move(dir));
    return path;
}

bool requireTestData(const QString &path, std::source_location where)
{
    if (QFileInfo::exists(path))
        return true;
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(path));
    if (!qEnvironmentVariable("CI").isEmpty()) {
        const QByteArray message = "the test data " + folder + " is missing, and CI must provide it";
        QTest::qFail(message.constData(), where.file_name(), int(where.line()));
    } else {
        const QByteArray message = "the test data " + folder + " is missing here (CI fails without it)";
        QTest::qSkip(message.constData(), where.file_name(), int(where.line()));
    }
    return false;
}

bool runFfmpeg(const QString &dir, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")}
                + args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

QStringList loadedObjects()
{
    QStringList names;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const QString path = QFile::decodeName(info->dlpi_name ? info->dlpi_name : "");
            if (!path.isEmpty())
                static_cast<QStringList *>(data)->append(path.section(QLatin1Char('/'), -1));
            return 0;
        },
        &names);
    return names;
}

void closeOutsideHosts()
{
    platform::ServiceHosts::instance().redirectDefaults(QUrl(QString::fromLatin1(closedServiceBase)));
}

QList<int> childProcesses()
{
    QList<int> pids;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &pid : children.readAll().split(' ')) {
            if (!pid.trimmed().isEmpty())
                pids.append(pid.trimmed().toInt());
        }
    }
    return pids;
}

qint64 processorMsOf(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

} // namespace corvane::testsupport
