#include "webview/install.h"

namespace corvane::webview {

std::unique_ptr<Installed> install(const QString &appDataDir)
{
    return std::make_unique<Installed>(appDataDir + QStringLiteral("/web"));
}

} // namespace corvane::webview
