#pragma once

#include "filtering/installerror.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/catalogdata.h"

#include <QDebug>
#include <QString>

#include <utility>

namespace corvane::extensions {

// An install failure as every screen shows it: the error's catalog text in the user's language,
// each "{name}" of it filled from its value by the catalogs' one-pass filler, so that a value (a package's name, a
// host's answer) is never read as a placeholder itself. A key the catalog does not know shows the
// catalog's plain "Install failed" and is logged.
inline QString shownInstallMessage(const filtering::ExtensionInstallError &error)
{
    const QString fallback = QStringLiteral("crx_install_failed");
    QString text = error.key.isEmpty() ? QString() : i18n::BrowserExtraStrings::get(error.key);
    if (text.isEmpty() || text == error.key) {
        qWarning().noquote() << "[Extensions] install message without a catalog text:" << error.key << error.detail;
        return i18n::BrowserExtraStrings::get(fallback);
    }
    return i18n::fillPlaceholders(std::move(text), error.args);
}

} // namespace corvane::extensions
