#include "support/testsupport.h"

#include "platform/servicehosts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <link.h>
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

} // namespace corvane::testsupport
