#pragma once

#include "filtering/extensionpermissionpreview.h"
#include "filtering/installerror.h"

#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace corvane::filtering {

// The permission review's reading of a package (its signature, archive and manifest) on a worker:
// a package runs to UserScriptService::kMaxPackageBytes, too much to read on the UI thread. What
// UserScriptService::inspectCrxBytes gives, handed back here.
QCoro::Task<platform::Result<ExtensionPermissionPreview, ExtensionInstallError>> inspectPackageOffThread(QByteArray bytes,
                                                                                                         std::optional<QString> name,
                                                                                                         std::optional<QString> unnamed = std::nullopt);

// A package file the user picked, read on a worker: at most maxBytes + 1 bytes (one past the limit
// tells the reader it is too large), or why it could not be opened.
QCoro::Task<platform::Result<QByteArray, ExtensionInstallError>> readPackageFileOffThread(QString path, qint64 maxBytes);

} // namespace corvane::filtering
