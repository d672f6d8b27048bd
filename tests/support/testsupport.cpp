#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>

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

} // namespace corvane::testsupport
