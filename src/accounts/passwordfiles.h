#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane::accounts {

// One login read from a password file; none of the texts is absent (empty instead).
struct ImportedCredential {
    QString url;
    QString username;
    QString password;
    QString name;
    bool operator==(const ImportedCredential &) const = default;
};

// The password files users bring from other browsers and password managers (CSV with the many
// column names they use, JSON item lists, host maps, our own export) and the two files we write.
// Pure functions: the store that merges and exports them is DataTransferService.
namespace PasswordFiles {

using Parsed = platform::Result<QList<ImportedCredential>>;

// JSON when the text (after white space and a byte-order mark) starts with "{" or "[", else CSV.
Parsed parsePasswordFile(const QString &text);
Parsed parsePasswordCsv(const QString &text);
Parsed parsePasswordJson(const QString &text);
// RFC 4180 rows, quoted fields with commas, quotes and line breaks; blank rows dropped.
QList<QStringList> parseCsv(const QString &text);
// "Login URI" -> "loginuri": lower case without quotes at the ends, white space, "_" and "-".
QString normHeader(const QString &header);
// The first alias found wins (in alias order), then the first header the predicate takes; -1.
int findColumn(const QStringList &headers, const QStringList &aliases,
               const std::function<bool(const QString &)> &fuzzy = {});
// The lower-case host of an address or a bare host.
std::optional<QString> hostFromUrl(const QString &text);
// Quoted when it holds a comma, a quote or a line break.
QString csvField(const QString &value);
// Whether a spreadsheet would take the cell for a formula: it starts with =, +, -, @, a tab or a CR.
bool startsLikeFormula(const QString &value);
// A cell a spreadsheet shows as the text it is: a leading quote before a formula start (or before
// a quote the value begins with). fromSpreadsheetSafe undoes it.
QString spreadsheetSafe(const QString &value);
QString fromSpreadsheetSafe(const QString &value);

// The exports of a saved-credential map (host -> entry object); every CSV cell spreadsheet-safe.
QString exportCsv(const QJsonObject &credentials);
QString exportJson(const QJsonObject &credentials, const QDateTime &exportedAt);

// The hidden form of a password: one bullet per character, at least 4 and at most 14.
QString maskedPassword(const QString &password);

} // namespace PasswordFiles

} // namespace corvane::accounts
