#include "host/defaultbrowser.h"

#include <QCoreApplication>

namespace corvane::host {

std::unique_ptr<IDefaultBrowser> makeSystemDefaultBrowser()
{
    return std::make_unique<XdgDefaultBrowser>(QCoreApplication::applicationFilePath());
}

} // namespace corvane::host
