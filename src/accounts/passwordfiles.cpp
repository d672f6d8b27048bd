#include "accounts/passwordfiles.h"

#include "accounts/transferfiles.h"
#include "platform/orderedjson.h"
#include "platform/textfile.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace corvane::accounts::PasswordFiles {

namespace {

using namespace Qt::StringLiterals;

platform::Error parseError(const QString &message) { return platform::Error{platform::Error::Code::Corrupt, message}; }

bool containsAny(const QString &text, std::initializer_list<const char *> parts)
{
    return std::any_of(parts.begin(), parts.end(), [&](const char *p) { return text.contains(QLatin1StringView(p)); });
}

QString cell(const QStringList &row, int column)
{
    return column >= 0 && column < row.size() ? row.at(column) : QString();
}

// A member as text: null or missing reads as absent, other values in their JSON text form.
std::optional<QString> member(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Only a whole number inside 64 bits reads as one; converting a larger one is undefined.
        const bool whole = d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == std::trunc(d);
        return whole ? QString::number(qint64(d)) : QString::number(d);
    }
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

QString firstOf(const QJsonObject &object, std::initializer_list<const char *> keys, const QString &fallback = {})
{
    for (const char *key : keys) {
        if (const auto value = member(object, key))
            return *value;
    }
    return fallback;
}

ImportedCredential fromMap(const QJsonObject &object, const QString &hostHint = {})
{
    return {firstOf(object, {"url", "login_uri", "uri"}, hostHint), firstOf(object, {"username", "login_username", "user"}),
            firstOf(object, {"password", "login_password"}), firstOf(object, {"name", "title"})};
}

QString probeOf(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && (text.at(start).isSpace() || text.at(start) == QChar(0xFEFF)))
        ++start;
    QString probe = text.mid(start);
    const qsizetype bom = probe.indexOf(QChar(0xFEFF));
    if (bom >= 0)
        probe.remove(bom, 1);
    return probe;
}

} // namespace

Parsed parsePasswordFile(const QString &text)
{
    const QString probe = probeOf(text);
    if (probe.startsWith(u'{') || probe.startsWith(u'['))
        return parsePasswordJson(text);
    return parsePasswordCsv(text);
}

CsvRowReader::CsvRowReader(Sink sink, CsvLimits limits)
    : m_sink(std::move(sink))
    , m_limits(limits)
{
}

bool CsvRowReader::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
    return false;
}

bool CsvRowReader::endField()
{
    if (m_row.size() >= m_limits.maxFields)
        return fail(u"A row has more than %1 fields"_s.arg(m_limits.maxFields));
    m_row.append(m_field);
    m_field.clear();
    m_pending = false;
    return true;
}

bool CsvRowReader::endRow()
{
    if (!endField())
        return false;
    const bool blank = std::all_of(m_row.begin(), m_row.end(), [](const QString &f) { return f.trimmed().isEmpty(); });
    QStringList row;
    row.swap(m_row);
    m_rowChars = 0;
    if (blank)
        return true;
    if (++m_rows > m_limits.maxRows)
        return fail(u"The file has more than %1 rows"_s.arg(m_limits.maxRows));
    if (!m_sink(row))
        return fail(u"Stopped"_s);
    return true;
}

bool CsvRowReader::feed(QStringView text)
{
    if (!m_error.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (m_first) {
            m_first = false;
            if (c == QChar(0xFEFF))
                continue;
        }
        if (m_afterCr) {
            m_afterCr = false;
            if (c == u'\n')
                continue;
        }
        if (m_quoted) {
            if (m_quoteEnd) {
                m_quoteEnd = false;
                if (c == u'"') {
                    m_field.append(c);
                    continue;
                }
                m_quoted = false; // the quote ended the quoted stretch; c is read as outside it
            } else if (c == u'"') {
                m_quoteEnd = true;
                continue;
            } else {
                if (++m_rowChars > m_limits.maxRowChars)
                    return fail(u"A row is longer than %1 characters"_s.arg(m_limits.maxRowChars));
                m_field.append(c);
                continue;
            }
        }
        if (c == u'"') {
            m_quoted = true;
            m_pending = true;
        } else if (c == u',') {
            if (!endField())
                return false;
        } else if (c == u'\r') {
            if (!endRow())
                return false;
            m_afterCr = true;
        } else if (c == u'\n') {
            if (!endRow())
                return false;
        } else {
            if (++m_rowChars > m_limits.maxRowChars)
                return fail(u"A row is longer than %1 characters"_s.arg(m_limits.maxRowChars));
            m_field.append(c);
            m_pending = true;
        }
    }
    return true;
}

bool CsvRowReader::finish()
{
    if (!m_error.isEmpty())
        return false;
    m_quoted = false;
    m_quoteEnd = false;
    if (m_pending || !m_field.isEmpty() || !m_row.isEmpty())
        return endRow();
    return true;
}

QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    CsvRowReader reader([&rows](const QStringList &row) {
        rows.append(row);
        return true;
    });
    if (reader.feed(text))
        reader.finish();
    return rows;
}

QString normHeader(const QString &header)
{
    QString h = header;
    h.remove(QChar(0xFEFF));
    h = h.trimmed().toLower();
    qsizetype start = 0;
    while (start < h.size() && (h.at(start) == u'"' || h.at(start) == u'\''))
        ++start;
    qsizetype end = h.size();
    while (end > start && (h.at(end - 1) == u'"' || h.at(end - 1) == u'\''))
        --end;
    h = h.mid(start, end - start);
    static const QRegularExpression separators(u"[\\s_\\-]+"_s);
    h.remove(separators);
    return h;
}

int findColumn(const QStringList &headers, const QStringList &aliases, const std::function<bool(const QString &)> &fuzzy)
{
    for (const QString &alias : aliases) {
        const int index = int(headers.indexOf(alias));
        if (index >= 0)
            return index;
    }
    if (fuzzy) {
        for (int i = 0; i < headers.size(); ++i) {
            if (fuzzy(headers.at(i)))
                return i;
        }
    }
    return -1;
}

namespace {

// The logins of a CSV file as its rows arrive: the first row names the columns, every later one
// becomes a login at once and is forgotten.
class CredentialRows {
public:
    explicit CredentialRows(const CsvLimits &limits)
        : m_limits(limits)
    {
    }

    bool take(const QStringList &row)
    {
        if (!m_headerRead) {
            m_headerRead = true;
            return readHeader(row);
        }
        if (m_type >= 0) {
            const QString kind = cell(row, m_type).trimmed().toLower();
            if (!kind.isEmpty() && kind != u"login"_s)
                return true;
        }
        const QString address = cell(row, m_url).trimmed();
        // Secure notes and folders of some password managers.
        if (address == u"http://sn"_s || address == u"http://group"_s)
            return true;
        QString username = cell(row, m_user).trimmed();
        if (username.isEmpty())
            username = cell(row, m_user2).trimmed();
        if (username.isEmpty())
            username = cell(row, m_user3).trimmed();
        ImportedCredential record{address, username, cell(row, m_password), cell(row, m_name).trimmed()};
        // Our own export marks values a spreadsheet would run as formulas; read them back as they
        // were. Another program's leading apostrophe is its value's own.
        if (m_ownExport)
            record = {fromSpreadsheetSafe(record.url), fromSpreadsheetSafe(record.username), fromSpreadsheetSafe(record.password),
                      fromSpreadsheetSafe(record.name)};
        m_kept += record.url.size() + record.username.size() + record.password.size() + record.name.size();
        if (m_kept > m_limits.maxKeptChars) {
            m_error = u"The logins of the file are longer than %1 characters together"_s.arg(m_limits.maxKeptChars);
            return false;
        }
        m_records.append(std::move(record));
        return true;
    }

    // The error that stopped the rows, else none.
    QString error() const { return m_error; }

    Parsed result()
    {
        if (!m_error.isEmpty())
            return parseError(m_error);
        if (!m_headerRead)
            return parseError(u"Empty CSV"_s);
        return std::move(m_records);
    }

private:
    bool readHeader(const QStringList &row)
    {
        QStringList headers;
        for (const QString &h : row)
            headers.append(normHeader(h));
        m_ownExport = isOwnExportHeader(headers);
        m_url = findColumn(headers,
                           {u"url"_s, u"loginuri"_s, u"website"_s, u"websites"_s, u"uri"_s, u"site"_s, u"webaddress"_s, u"address"_s,
                            u"loginurl"_s},
                           [](const QString &h) { return containsAny(h, {"url", "uri", "website", "site"}) && !h.contains(u"formaction"_s); });
        m_password = findColumn(headers, {u"password"_s, u"loginpassword"_s, u"passwd"_s, u"pass"_s}, [](const QString &h) {
            return h.contains(u"password"_s) && !containsAny(h, {"time", "changed", "otp"});
        });
        m_user = findColumn(headers,
                            {u"username"_s, u"loginusername"_s, u"loginname"_s, u"login"_s, u"user"_s, u"email"_s, u"account"_s,
                             u"username1"_s},
                            [](const QString &h) {
                                return containsAny(h, {"user", "login", "email"}) && !containsAny(h, {"uri", "url", "password"});
                            });
        m_name = findColumn(headers, {u"name"_s, u"title"_s, u"account"_s});
        m_type = findColumn(headers, {u"type"_s});
        m_user2 = findColumn(headers, {u"username2"_s});
        m_user3 = findColumn(headers, {u"username3"_s});
        if (m_password < 0)
            m_error = u"No password column found"_s;
        else if (m_url < 0 && m_name < 0)
            m_error = u"No url or name column found"_s;
        return m_error.isEmpty();
    }

    CsvLimits m_limits;
    bool m_headerRead = false;
    bool m_ownExport = false;
    int m_url = -1, m_password = -1, m_user = -1, m_name = -1, m_type = -1, m_user2 = -1, m_user3 = -1;
    qsizetype m_kept = 0;
    QList<ImportedCredential> m_records;
    QString m_error;
};

// The rows' own error first (a column missing, the logins too long), else the reader's.
Parsed csvResult(CredentialRows &rows, CsvRowReader &reader, bool read)
{
    if (!read && rows.error().isEmpty())
        return parseError(reader.error());
    return rows.result();
}

enum class FileEncoding { utf8,
                          utf16le,
                          utf16be,
                          windows1252 };

FileEncoding sniffEncoding(const QByteArray &head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return FileEncoding::utf8;
    if (head.startsWith("\xFF\xFE"))
        return FileEncoding::utf16le;
    if (head.startsWith("\xFE\xFF"))
        return FileEncoding::utf16be;
    // Without a mark, UTF-16 shows itself by the zero byte beside every ASCII character.
    if (head.size() >= 2 && head.at(0) != 0 && head.at(1) == 0)
        return FileEncoding::utf16le;
    if (head.size() >= 2 && head.at(0) == 0 && head.at(1) != 0)
        return FileEncoding::utf16be;
    return FileEncoding::utf8;
}

constexpr qint64 kReadChunk = 256 * 1024;

platform::Error cancelledError() { return platform::Error{platform::Error::Code::Cancelled, u"Cancelled"_s}; }

} // namespace

bool isOwnExportHeader(const QStringList &headers)
{
    return headers == QStringList{u"name"_s, u"url"_s, u"username"_s, u"password"_s, u"note"_s};
}

Parsed parsePasswordCsv(const QString &text, const CsvLimits &limits)
{
    CredentialRows rows(limits);
    CsvRowReader reader([&rows](const QStringList &row) { return rows.take(row); }, limits);
    const bool read = reader.feed(text) && reader.finish();
    return csvResult(rows, reader, read);
}

Parsed readPasswordFile(QIODevice &device, const ReadControl &control, const CsvLimits &limits)
{
    const auto cancelled = [&control] { return control.cancelled && control.cancelled(); };
    const qint64 total = device.isSequential() ? 0 : device.size() - device.pos();
    const qint64 start = device.pos();
    FileEncoding encoding = sniffEncoding(device.peek(4));
    // Bytes that are no UTF-8 are Windows-1252: one pass over the file finds out, holding nothing.
    if (encoding == FileEncoding::utf8 && !device.isSequential()) {
        QStringDecoder check(QStringDecoder::Utf8);
        while (!check.hasError()) {
            if (cancelled())
                return cancelledError();
            const QByteArray bytes = device.read(kReadChunk);
            if (bytes.isEmpty())
                break;
            const QString decoded = check.decode(bytes); // the decoder only works when its text is taken
        }
        if (check.hasError())
            encoding = FileEncoding::windows1252;
        if (!device.seek(start))
            return parseError(device.errorString());
    }
    QStringDecoder decoder(encoding == FileEncoding::utf16le   ? QStringDecoder::Utf16LE
                           : encoding == FileEncoding::utf16be ? QStringDecoder::Utf16BE
                                                               : QStringDecoder::Utf8);
    CredentialRows rows(limits);
    CsvRowReader reader([&rows](const QStringList &row) { return rows.take(row); }, limits);
    enum class Kind { unknown,
                      csv,
                      json } kind = Kind::unknown;
    QString json;
    qint64 done = 0;
    for (;;) {
        if (cancelled())
            return cancelledError();
        const QByteArray bytes = device.read(kReadChunk);
        if (bytes.isEmpty())
            break;
        done += bytes.size();
        if (control.progress)
            control.progress(done, total);
        QString text = encoding == FileEncoding::windows1252 ? platform::fromWindows1252(bytes) : decoder.decode(bytes);
        if (kind == Kind::unknown) {
            const QString probe = probeOf(text);
            if (probe.isEmpty())
                continue; // white space before anything: blank rows at most
            kind = probe.startsWith(u'{') || probe.startsWith(u'[') ? Kind::json : Kind::csv;
            if (kind == Kind::json && total > kMaxJsonBytes)
                return parseError(u"A JSON password file may hold up to %1 bytes"_s.arg(kMaxJsonBytes));
        }
        if (kind == Kind::json) {
            json += text;
            if (json.size() > kMaxJsonBytes)
                return parseError(u"A JSON password file may hold up to %1 bytes"_s.arg(kMaxJsonBytes));
            continue;
        }
        if (!reader.feed(text))
            return csvResult(rows, reader, false);
    }
    if (kind == Kind::json)
        return parsePasswordJson(json);
    return csvResult(rows, reader, reader.finish());
}

Parsed parsePasswordJson(const QString &text)
{
    const QByteArray utf8 = probeOf(text).toUtf8();
    // Values that would take far more memory than the file (a list of small lists) are refused unread.
    if (platform::qtJsonLimit(utf8) == platform::JsonLimit::TooLarge)
        return parseError(u"A JSON password file's values may take up to %1 MiB"_s.arg(platform::kMaxJsonTreeBytes >> 20));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError)
        return parseError(error.errorString());
    QList<ImportedCredential> records;
    if (document.isArray()) {
        for (const QJsonValue &element : document.array()) {
            if (element.isObject())
                records.append(fromMap(element.toObject()));
        }
        return records;
    }
    if (!document.isObject())
        return parseError(u"Unrecognised password JSON"_s);
    const QJsonObject root = document.object();
    if (root.value(u"credentials"_s).isObject()) {
        const QJsonObject credentials = root.value(u"credentials"_s).toObject();
        for (auto it = credentials.begin(); it != credentials.end(); ++it) {
            if (it.value().isObject())
                records.append(fromMap(it.value().toObject(), it.key()));
        }
        return records;
    }
    if (root.value(u"items"_s).isArray()) {
        for (const QJsonValue &element : root.value(u"items"_s).toArray()) {
            const QJsonObject item = element.toObject();
            if (!element.isObject() || !item.value(u"login"_s).isObject())
                continue;
            const QJsonObject login = item.value(u"login"_s).toObject();
            QString address;
            const QJsonArray uris = login.value(u"uris"_s).toArray();
            if (!uris.isEmpty() && uris.first().isObject())
                address = member(uris.first().toObject(), "uri").value_or(QString());
            records.append({address, member(login, "username").value_or(QString()),
                            member(login, "password").value_or(QString()), member(item, "name").value_or(QString())});
        }
        return records;
    }
    const bool hostMap = !root.isEmpty() && std::all_of(root.begin(), root.end(), [](const QJsonValueConstRef &value) {
        return value.isObject() && value.toObject().contains(u"password"_s);
    });
    if (!hostMap)
        return parseError(u"Unrecognised password JSON"_s);
    for (auto it = root.begin(); it != root.end(); ++it)
        records.append(fromMap(it.value().toObject(), it.key()));
    return records;
}

std::optional<QString> hostFromUrl(const QString &input)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(u"://"_s))
        text.prepend(u"https://"_s);
    const QUrl url(text, QUrl::StrictMode);
    QString host = url.isValid() ? url.host() : QString();
    if (host.isEmpty()) {
        host = text.mid(text.lastIndexOf(u"://"_s) + 3);
        const qsizetype slash = host.indexOf(u'/');
        if (slash >= 0)
            host.truncate(slash);
    }
    host = host.trimmed().toLower();
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

QString csvField(const QString &value)
{
    QString quoted = value;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

bool startsLikeFormula(const QString &value)
{
    if (value.isEmpty())
        return false;
    if (value.front() == u'\t' || value.front() == u'\r')
        return true;
    // A spreadsheet that splits at another separator, or trims, reads past what comes first.
    for (const QChar c : value) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u',' || c == u';' || c == u'|')
            continue;
        return c == u'=' || c == u'+' || c == u'-' || c == u'@';
    }
    return false;
}

QString spreadsheetSafe(const QString &value)
{
    // A spreadsheet reads a leading quote as "text follows" and shows the rest; a value that
    // already starts with one gets another, so the one it shows is its own.
    if (startsLikeFormula(value) || value.startsWith(u'\''))
        return u'\'' + value;
    return value;
}

QString fromSpreadsheetSafe(const QString &value)
{
    if (value.size() > 1 && value.front() == u'\'' && (startsLikeFormula(value.mid(1)) || value.at(1) == u'\''))
        return value.mid(1);
    return value;
}

QString exportCsv(const QJsonObject &credentials)
{
    QStringList header;
    for (const char *name : {"name", "url", "username", "password", "note"})
        header.append(csvField(QString::fromLatin1(name)));
    QString out = header.join(u',') + u"\r\n"_s;
    QStringList hosts = credentials.keys();
    std::sort(hosts.begin(), hosts.end());
    for (const QString &host : hosts) {
        const QJsonObject entry = credentials.value(host).toObject();
        const QString url = host.contains(u"://"_s) ? host : u"https://"_s + host;
        const QStringList fields{csvField(spreadsheetSafe(host)), csvField(spreadsheetSafe(url)),
                                 csvField(spreadsheetSafe(entry.value(u"username"_s).toString())),
                                 csvField(spreadsheetSafe(entry.value(u"password"_s).toString())), csvField(QString())};
        out += fields.join(u',') + u"\r\n"_s;
    }
    return out;
}

QString exportJson(const QJsonObject &credentials, const QDateTime &exportedAt)
{
    return TransferFiles::envelope(u"corvane_passwords"_s, u"credentials"_s, credentials, exportedAt);
}

QString maskedPassword(const QString &password)
{
    return QString(std::clamp<qsizetype>(password.size(), 4, 14), QChar(0x2022));
}

} // namespace corvane::accounts::PasswordFiles
