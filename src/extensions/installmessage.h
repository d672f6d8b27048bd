#pragma once

#include "filtering/installerror.h"
#include "i18n/browserwindowstrings.h"

#include <QDebug>

#include <algorithm>
#include <QString>

namespace corvane::extensions {

// An install failure as every screen shows it: the error's catalog text in the user's language,
// each "{name}" of it replaced by its value in one pass, so that a value (a package's name, a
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
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype open = text.indexOf(u'{', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open);
        if (close < 0) {
            out += QStringView(text).mid(at);
            break;
        }
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        out += QStringView(text).mid(at, open - at);
        const auto value = std::find_if(error.args.cbegin(), error.args.cend(), [&](const auto &arg) { return arg.first == name; });
        if (value == error.args.cend()) {
            out += QStringView(text).mid(open, 1);
            at = open + 1;
            continue;
        }
        out += value->second;
        at = close + 1;
    }
    return out;
}

} // namespace corvane::extensions
