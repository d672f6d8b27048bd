/*
 * Reduces both kinds of folder to one stored callable, so read() needs no case distinction.
 */
#include "downloads/tempfolder.h"

#include "platform/paths.h"

#include <QtGlobal>

namespace corvane::downloads {

TempFolder TempFolder::privateRootOf(const platform::Paths &paths)
{
    // Captures paths by reference, so it must outlive every copy of this folder.
    return TempFolder([&paths] { return paths.tempRoot(); });
}

TempFolder::TempFolder(std::function<platform::Result<QString>()> read)
    : m_read(std::move(read))
{
    // Only a missing callable is caught here; its errors surface through read().
    if (!m_read)
        qFatal("a download was handed no temporary folder");
}

TempFolder::TempFolder(const QString &folder)
    : m_read([folder] { return platform::Result<QString>(folder); })
{
    if (folder.isEmpty())
        qFatal("a download was handed no temporary folder");
}

} // namespace corvane::downloads
