#pragma once

#include "i18n/catalogdata.h"

#include <QString>

namespace corvane::filtering {

// The user declined the permission review: installing screens end quietly on this.
struct ExtensionInstallCancelledException {
    static QString message() { return QStringLiteral("Extension installation cancelled."); }
};

// Why an install did not happen: a text of the browser catalog and the values of its placeholders
// (names, numbers, hosts, addresses: data, never words), or the user's own "no". `detail` says
// what the reader found, for the log and for tests; it is never shown. Screens show the error
// through extensions::shownInstallMessage, in the user's language.
struct ExtensionInstallError {
    QString key;
    i18n::Params args;
    QString detail;
    bool cancelled = false;

    static ExtensionInstallError failed(QString key, i18n::Params args = {}, QString detail = {})
    {
        return {std::move(key), std::move(args), std::move(detail), false};
    }
    static ExtensionInstallError declined() { return {QString(), {}, ExtensionInstallCancelledException::message(), true}; }
    // A package the reader refused: the reader's reason goes to the log, the user reads that the
    // package is not a valid extension.
    static ExtensionInstallError invalidPackage(QString why) { return failed(QStringLiteral("ext_err_package_invalid"), {}, std::move(why)); }
};

} // namespace corvane::filtering
