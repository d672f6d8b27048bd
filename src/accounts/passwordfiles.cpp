#include "accounts/passwordfiles.h"

#include "accounts/transferfiles.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>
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

QList<QStringList> parseCsv(const QString &input)
{
    QString text = input;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool pending = false; // the current field has begun (a quote counts)
    auto endField = [&] {
        row.append(field);
        field.clear();
        pending = false;
    };
    auto endRow = [&] {
        endField();
        rows.append(row);
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            pending = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r') {
            endRow();
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            endRow();
        } else {
            field.append(c);
            pending = true;
        }
    }
    if (pending || !field.isEmpty() || !row.isEmpty())
        endRow();
    rows.removeIf([](const QStringList &r) {
        return std::all_of(r.begin(), r.end(), [](const QString &f) { return f.trimmed().isEmpty(); });
    });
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

Parsed parsePasswordCsv(const QString &text)
{
    const QList<QStringList> rows = parseCsv(text);
    if (rows.isEmpty())
        return parseError(u"Empty CSV"_s);
    QStringList headers;
    for (const QString &h : rows.first())
        headers.append(normHeader(h));
    const int url = findColumn(headers,
                               {u"url"_s, u"loginuri"_s, u"website"_s, u"websites"_s, u"uri"_s, u"site"_s, u"webaddress"_s,
                                u"address"_s, u"loginurl"_s},
                               [](const QString &h) {
                                   return containsAny(h, {"url", "uri", "website", "site"}) && !h.contains(u"formaction"_s);
                               });
    const int password = findColumn(headers, {u"password"_s, u"loginpassword"_s, u"passwd"_s, u"pass"_s}, [](const QString &h) {
        return h.contains(u"password"_s) && !containsAny(h, {"time", "changed", "otp"});
    });
    const int user = findColumn(headers,
                                {u"username"_s, u"loginusername"_s, u"loginname"_s, u"login"_s, u"user"_s, u"email"_s,
                                 u"account"_s, u"username1"_s},
                                [](const QString &h) {
                                    return containsAny(h, {"user", "login", "email"}) && !containsAny(h, {"uri", "url", "password"});
                                });
    const int name = findColumn(headers, {u"name"_s, u"title"_s, u"account"_s});
    const int type = findColumn(headers, {u"type"_s});
    const int user2 = findColumn(headers, {u"username2"_s});
    const int user3 = findColumn(headers, {u"username3"_s});
    if (password < 0)
        return parseError(u"No password column found"_s);
    if (url < 0 && name < 0)
        return parseError(u"No url or name column found"_s);

    QList<ImportedCredential> records;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        if (type >= 0) {
            const QString kind = cell(row, type).trimmed().toLower();
            if (!kind.isEmpty() && kind != u"login"_s)
                continue;
        }
        const QString address = cell(row, url).trimmed();
        // Secure notes and folders of some password managers.
        if (address == u"http://sn"_s || address == u"http://group"_s)
            continue;
        QString username = cell(row, user).trimmed();
        if (username.isEmpty())
            username = cell(row, user2).trimmed();
        if (username.isEmpty())
            username = cell(row, user3).trimmed();
        // Our own export marks values a spreadsheet would run as formulas; read them back as they were.
        records.append({fromSpreadsheetSafe(address), fromSpreadsheetSafe(username), fromSpreadsheetSafe(cell(row, password)),
                        fromSpreadsheetSafe(cell(row, name).trimmed())});
    }
    return records;
}

Parsed parsePasswordJson(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(probeOf(text).toUtf8(), &error);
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
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString quoted = value;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

bool startsLikeFormula(const QString &value)
{
    if (value.isEmpty())
        return false;
    const QChar first = value.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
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
    QString out = u"name,url,username,password,note\r\n"_s;
    QStringList hosts = credentials.keys();
    std::sort(hosts.begin(), hosts.end());
    for (const QString &host : hosts) {
        const QJsonObject entry = credentials.value(host).toObject();
        const QString url = host.contains(u"://"_s) ? host : u"https://"_s + host;
        const QStringList fields{csvField(spreadsheetSafe(host)), csvField(spreadsheetSafe(url)),
                                 csvField(spreadsheetSafe(entry.value(u"username"_s).toString())),
                                 csvField(spreadsheetSafe(entry.value(u"password"_s).toString())), QString()};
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
