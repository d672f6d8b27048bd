#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QIODevice>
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

// The caps of one CSV password file: a file past one is refused with a clear error, so that a
// file of any size takes a bounded amount of memory.
struct CsvLimits {
    qsizetype maxRows = 100000; // rows that are not blank, the header included
    qsizetype maxFields = 64;   // fields of one row
    qsizetype maxRowChars = 256 * 1024;
    qsizetype maxKeptChars = 8 * 1024 * 1024; // the texts of every login kept
};

// A JSON password file is read whole, so it has a cap of its own below the picker's.
inline constexpr qint64 kMaxJsonBytes = 8 * 1024 * 1024;

// RFC 4180 rows read a piece of text at a time: quoted fields with commas, quotes and line
// breaks; blank rows dropped as they end. Each row goes to the sink and is forgotten; a sink that
// answers false stops the reading. Only the row being read is held.
class CsvRowReader {
public:
    using Sink = std::function<bool(const QStringList &row)>;
    CsvRowReader(Sink sink, CsvLimits limits = {});
    // False once a cap is passed (error() says which) or the sink stopped.
    bool feed(QStringView text);
    // The last row, when the text does not end with a line break.
    bool finish();
    QString error() const { return m_error; }

private:
    bool endField();
    bool endRow();
    bool fail(const QString &message);

    Sink m_sink;
    CsvLimits m_limits;
    QStringList m_row;
    QString m_field;
    qsizetype m_rowChars = 0;
    qsizetype m_rows = 0;
    bool m_quoted = false;
    bool m_pending = false;  // the current field has begun (a quote counts)
    bool m_quoteEnd = false; // a quote inside a quoted field: the end, or the first of two
    bool m_afterCr = false;  // a line break of CR LF: its LF ends nothing more
    bool m_first = true;     // a byte-order mark at the very start is no text
    QString m_error;
};

// How far a file has been read, and whether the user has given up on it. Both are called on the
// thread that reads.
struct ReadControl {
    std::function<void(qint64 done, qint64 total)> progress;
    std::function<bool()> cancelled;
};

// A password file from a device, a piece at a time: UTF-8 with or without its mark, UTF-16 in
// either order (with its mark, or known by its zero bytes), else Windows-1252; JSON when it starts
// with "{" or "[" (up to kMaxJsonBytes), else CSV. A cancelled read fails with Code::Cancelled.
Parsed readPasswordFile(QIODevice &device, const ReadControl &control = {}, const CsvLimits &limits = {});

// JSON when the text (after white space and a byte-order mark) starts with "{" or "[", else CSV.
Parsed parsePasswordFile(const QString &text);
Parsed parsePasswordCsv(const QString &text, const CsvLimits &limits = {});
Parsed parsePasswordJson(const QString &text);
// RFC 4180 rows, quoted fields with commas, quotes and line breaks; blank rows dropped.
QList<QStringList> parseCsv(const QString &text);
// The header our own export writes, whose apostrophe marks the import undoes (another program's
// leading apostrophe is part of its value).
bool isOwnExportHeader(const QStringList &headers);
// "Login URI" -> "loginuri": lower case without quotes at the ends, white space, "_" and "-".
QString normHeader(const QString &header);
// The first alias found wins (in alias order), then the first header the predicate takes; -1.
int findColumn(const QStringList &headers, const QStringList &aliases,
               const std::function<bool(const QString &)> &fuzzy = {});
// The lower-case host of an address or a bare host.
std::optional<QString> hostFromUrl(const QString &text);
// Always quoted, quotes inside doubled: a separator inside (a comma, a semicolon, a tab) never
// splits the cell, whichever separator a spreadsheet reads the file with.
QString csvField(const QString &value);
// Whether a spreadsheet would take the cell for a formula: after any white space and separators
// (space, tab, CR, LF, comma, semicolon, "|") it starts with =, +, -, @; or it starts with a tab or
// a CR.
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
