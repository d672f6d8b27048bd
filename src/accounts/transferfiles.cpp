#include "accounts/transferfiles.h"

#include "browser/historytitle.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/orderedjson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace corvane::accounts::TransferFiles {

using namespace Qt::StringLiterals;

namespace {

// A value as the text it stands for in a file: strings as they are, a missing value as "null",
// anything else as its JSON.
QString asText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return u"null"_s;
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return QString();
}

platform::Error tooLarge()
{
    return platform::Error{platform::Error::Code::Corrupt, u"The file's values would take more than %1 MiB"_s.arg(platform::kMaxJsonTreeBytes >> 20)};
}

platform::Result<QJsonDocument> decode(const QString &text)
{
    const QByteArray utf8 = text.trimmed().toUtf8();
    // A file whose values would take far more memory than the file (a list of small lists) is
    // refused unread: up to the import limit it would take gigabytes.
    if (platform::qtJsonLimit(utf8) == platform::JsonLimit::TooLarge)
        return tooLarge();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError)
        return platform::Error{platform::Error::Code::Corrupt, error.errorString()};
    return document;
}

// A history file's entries decoded one at a time, so that its read can stop between any two of
// them and never holds the file's whole tree: the file is either a list of entries or an object
// whose "entries" is that list. Each value is found by a scan (its brackets balanced, strings
// passed over) and decoded alone; every other value of the object is decoded too, a list of them
// element by element, so that a file broken anywhere is refused as the whole decoder refused it.
class HistoryEntries {
public:
    HistoryEntries(QByteArrayView text, const std::function<bool()> &stopped, const std::function<void(const QJsonValue &)> &take)
        : m_text(text)
        , m_stopped(stopped)
        , m_take(take)
    {
    }

    std::optional<platform::Error> read()
    {
        skipSpace();
        if (m_at >= m_text.size())
            return corrupt(u"illegal value"_s);
        if (m_text.at(m_at) == '[')
            return list(true);
        if (m_text.at(m_at) != '{') {
            // One value alone: JSON, but no history.
            QJsonValue alone;
            if (auto error = value(alone))
                return error;
            if (auto error = end())
                return error;
            return platform::Error{platform::Error::Code::Corrupt, u"Unrecognised history JSON"_s};
        }
        bool named = false;
        if (auto error = members(named))
            return error;
        if (!named)
            return platform::Error{platform::Error::Code::Corrupt, u"Unrecognised history JSON"_s};
        return end();
    }

private:
    static platform::Error corrupt(const QString &why) { return platform::Error{platform::Error::Code::Corrupt, why}; }

    void skipSpace()
    {
        while (m_at < m_text.size() && (m_text.at(m_at) == ' ' || m_text.at(m_at) == '\t' || m_text.at(m_at) == '\n' || m_text.at(m_at) == '\r'))
            ++m_at;
    }

    bool expect(char c)
    {
        skipSpace();
        if (m_at >= m_text.size() || m_text.at(m_at) != c)
            return false;
        ++m_at;
        return true;
    }

    std::optional<platform::Error> end()
    {
        skipSpace();
        if (m_at != m_text.size())
            return corrupt(u"garbage at the end of the document"_s);
        return std::nullopt;
    }

    // Where the value at m_at ends: a string to its closing quote, a list or object to the bracket
    // that balances it, anything else to the next separator. Its content is checked by decoding it.
    std::optional<qsizetype> valueEnd() const
    {
        qsizetype at = m_at;
        const qsizetype size = m_text.size();
        if (at >= size)
            return std::nullopt;
        const char first = m_text.at(at);
        if (first != '"' && first != '[' && first != '{') {
            while (at < size && !QByteArrayView(",]} \t\r\n").contains(m_text.at(at)))
                ++at;
            return at > m_at ? std::optional<qsizetype>(at) : std::nullopt;
        }
        qsizetype depth = 0;
        bool inString = false;
        for (; at < size; ++at) {
            const char c = m_text.at(at);
            if (inString) {
                if (c == '\\')
                    ++at;
                else if (c == '"')
                    inString = false;
                if (!inString && depth == 0)
                    return at + 1;
                continue;
            }
            if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
                ++depth;
            else if ((c == ']' || c == '}') && --depth == 0)
                return at + 1;
        }
        return std::nullopt;
    }

    // The value at m_at decoded alone (wrapped in a list, so that any value is a document).
    std::optional<platform::Error> value(QJsonValue &out)
    {
        skipSpace();
        const std::optional<qsizetype> to = valueEnd();
        if (!to)
            return corrupt(u"unterminated value"_s);
        QByteArray wrapped;
        wrapped.reserve(*to - m_at + 2);
        wrapped.append('[').append(m_text.sliced(m_at, *to - m_at)).append(']');
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
        if (error.error != QJsonParseError::NoError || document.array().size() != 1)
            return corrupt(error.error != QJsonParseError::NoError ? error.errorString() : u"illegal value"_s);
        out = document.array().first();
        m_at = *to;
        return std::nullopt;
    }

    // The list at m_at, its values one by one (handed on when they are entries), asking the stop
    // before each.
    std::optional<platform::Error> list(bool entries)
    {
        ++m_at;
        skipSpace();
        if (m_at < m_text.size() && m_text.at(m_at) == ']') {
            ++m_at;
            return entries && m_depth == 0 ? end() : std::nullopt;
        }
        for (;;) {
            if (m_stopped())
                return platform::Error{platform::Error::Code::Cancelled, u"stopped"_s};
            QJsonValue element;
            if (auto error = value(element))
                return error;
            if (entries)
                m_take(element);
            skipSpace();
            if (m_at < m_text.size() && m_text.at(m_at) == ',') {
                ++m_at;
                continue;
            }
            if (!expect(']'))
                return corrupt(u"unterminated array"_s);
            return entries && m_depth == 0 ? end() : std::nullopt;
        }
    }

    // The top object's members: "entries" read as the list of entries (named says it was), every
    // other value decoded and let go.
    std::optional<platform::Error> members(bool &named)
    {
        ++m_at;
        ++m_depth;
        skipSpace();
        if (m_at < m_text.size() && m_text.at(m_at) == '}') {
            ++m_at;
            return std::nullopt;
        }
        for (;;) {
            skipSpace();
            if (m_at >= m_text.size() || m_text.at(m_at) != '"')
                return corrupt(u"missing name"_s);
            QJsonValue key;
            if (auto error = value(key))
                return error;
            if (!expect(':'))
                return corrupt(u"missing name separator"_s);
            skipSpace();
            const bool entries = key.toString() == u"entries"_s && m_at < m_text.size() && m_text.at(m_at) == '[';
            if (entries && named)
                return corrupt(u"The file names its entries twice"_s);
            if (m_at < m_text.size() && m_text.at(m_at) == '[') {
                if (auto error = list(entries))
                    return error;
                named = named || entries;
            } else {
                QJsonValue other;
                if (auto error = value(other))
                    return error;
            }
            skipSpace();
            if (m_at < m_text.size() && m_text.at(m_at) == ',') {
                ++m_at;
                continue;
            }
            if (!expect('}'))
                return corrupt(u"unterminated object"_s);
            return std::nullopt;
        }
    }

    QByteArrayView m_text;
    const std::function<bool()> &m_stopped;
    const std::function<void(const QJsonValue &)> &m_take;
    qsizetype m_at = 0;
    int m_depth = 0;
};

// Qt's four-space indentation, every level halved to two.
QStringList twoSpaceLines(const QJsonDocument &document)
{
    const QStringList lines = QString::fromUtf8(document.toJson(QJsonDocument::Indented)).trimmed().split(u'\n');
    QStringList out;
    for (const QString &line : lines) {
        qsizetype spaces = 0;
        while (spaces < line.size() && line.at(spaces) == u' ')
            ++spaces;
        out.append(QString(spaces / 2, u' ') + line.mid(spaces));
    }
    return out;
}

qint64 secondsOf(const QJsonValue &value, const QDateTime &now)
{
    if (value.isString() && !value.toString().isEmpty()) {
        const QDateTime when = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (when.isValid())
            return when.toSecsSinceEpoch();
    }
    return now.toSecsSinceEpoch();
}

struct Item {
    QString url;
    QString title;
    qint64 seconds;
};

QString netscapeHtml(const QList<Item> &items, const QString &heading)
{
    QString html = u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                   "<!-- This is an automatically generated file.\n"
                   "     It will be read and overwritten.\n"
                   "     DO NOT EDIT! -->\n"
                   "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"_s;
    html += u"<TITLE>"_s + heading + u"</TITLE>\n<H1>"_s + heading + u"</H1>\n<DL><p>\n"_s;
    for (const Item &item : items) {
        QString url = item.url;
        url.replace(u'"', u"&quot;"_s);
        QString title = item.title;
        title.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
        html += u"    <DT><A HREF=\""_s + url + u"\" ADD_DATE=\""_s + QString::number(item.seconds) + u"\">"_s + title
                + u"</A>\n"_s;
    }
    html += u"</DL><p>\n"_s;
    return html;
}

// The instant an ADD_DATE names, when it is a date at all.
std::optional<QDateTime> fromEpochSeconds(const QString &digits)
{
    bool ok = false;
    const qint64 seconds = digits.toLongLong(&ok);
    // Beyond the year 9999 no date text can hold it.
    if (!ok || seconds > 253402300799LL)
        return std::nullopt;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    if (!when.isValid())
        return std::nullopt;
    return when;
}

} // namespace

QJsonArray withoutSyncBookkeeping(const QJsonArray &entries)
{
    QJsonArray out;
    for (const QJsonValue &value : entries) {
        if (!value.isObject()) {
            out.append(value);
            continue;
        }
        QJsonObject entry = value.toObject();
        entry.remove(platform::AccountRecords::field);
        out.append(entry);
    }
    return out;
}

QString localTimestamp(const QDateTime &when) { return when.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s); }

QString envelope(const QString &format, const QString &payloadName, const QJsonValue &payload, const QDateTime &exportedAt)
{
    // The members stand in a fixed order (QJsonObject would sort them), so the frame is written by
    // hand and the payload's lines are indented one level in.
    QStringList body;
    if (payload.isArray() && payload.toArray().isEmpty())
        body = QStringList{u"[]"_s};
    else if (!payload.isArray() && payload.toObject().isEmpty())
        body = QStringList{u"{}"_s};
    else if (payload.isArray())
        body = twoSpaceLines(QJsonDocument(payload.toArray()));
    else
        body = twoSpaceLines(QJsonDocument(payload.toObject()));
    for (qsizetype i = 1; i < body.size(); ++i)
        body[i].prepend(u"  "_s);
    const QString quotedFormat = QString::fromUtf8(QJsonDocument(QJsonArray{format}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    return u"{\n  \"format\": "_s + quotedFormat + u",\n  \"version\": 1,\n  \"exportedAt\": \""_s + localTimestamp(exportedAt)
           + u"\",\n  \""_s + payloadName + u"\": "_s + body.join(u'\n') + u"\n}"_s;
}

QString bookmarksToNetscapeHtml(const QJsonArray &bookmarks, const QDateTime &now)
{
    QList<Item> items;
    for (const QJsonValue &value : bookmarks) {
        const QJsonObject bookmark = value.toObject();
        const QString url = bookmark.value(u"url"_s).toString();
        QString title = bookmark.value(u"title"_s).toString();
        if (title.isEmpty())
            title = url;
        items.append({url, title, secondsOf(bookmark.value(u"added"_s), now)});
    }
    return netscapeHtml(items, u"Bookmarks"_s);
}

QString historyToNetscapeHtml(const QJsonArray &history, const QDateTime &now)
{
    QList<Item> items;
    for (const QJsonValue &value : history) {
        const QJsonObject entry = value.toObject();
        const QString url = entry.value(u"url"_s).toString();
        if (url.isEmpty())
            continue;
        QString title = entry.value(u"title"_s).toString();
        if (title.isEmpty())
            title = url;
        items.append({url, title, secondsOf(entry.value(u"timestamp"_s), now)});
    }
    return netscapeHtml(items, u"History"_s);
}

void readNetscapeLinks(const QString &html, const QDateTime &now, const std::function<void(const QJsonObject &)> &take)
{
    static const QRegularExpression link(u"<A\\s+([^>]+)>([^<]*)</A>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression href(u"HREF\\s*=\\s*(?:\"([^\"']*)\"|'([^\"']*)')"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression addDate(u"ADD_DATE\\s*=\\s*[^\\d]*(\\d+)"_s, QRegularExpression::CaseInsensitiveOption);
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString attributes = match.captured(1);
        const QRegularExpressionMatch hrefMatch = href.match(attributes);
        if (!hrefMatch.hasMatch())
            continue;
        const QString url = (hrefMatch.capturedStart(1) >= 0 ? hrefMatch.captured(1) : hrefMatch.captured(2)).trimmed();
        // A bookmarklet runs in whatever page is open when it is chosen: none comes in from a file.
        if (url.isEmpty() || url.startsWith(u"javascript:"_s, Qt::CaseInsensitive))
            continue;
        QString title = match.captured(2).trimmed();
        title.replace(u"&amp;"_s, u"&"_s)
            .replace(u"&lt;"_s, u"<"_s)
            .replace(u"&gt;"_s, u">"_s)
            .replace(u"&quot;"_s, u"\""_s)
            .replace(u"&#39;"_s, u"'"_s);
        if (title.isEmpty())
            title = url;
        std::optional<QDateTime> added;
        const QRegularExpressionMatch dateMatch = addDate.match(attributes);
        if (dateMatch.hasMatch())
            added = fromEpochSeconds(dateMatch.captured(1));
        take(QJsonObject{{u"url"_s, url}, {u"title"_s, title}, {u"added"_s, localTimestamp(added.value_or(now))}});
    }
}

namespace {
// Where a piece of a bookmark file read from `from` ends: just after the first link end tag
// ("</a>", any case) at least kPiece bytes on; at the first character kPiece + kLongest on when no
// end tag comes (a link that long is not read whole); the end of the file at the last.
qsizetype pieceEnd(const QByteArray &utf8, qsizetype from)
{
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    constexpr qsizetype kLongest = qsizetype(4) << 20;
    if (utf8.size() - from <= kPiece)
        return utf8.size();
    const qsizetype longest = from + kPiece + kLongest;
    for (qsizetype at = utf8.indexOf("</", from + kPiece); at >= 0 && at < longest; at = utf8.indexOf("</", at + 2)) {
        if (at + 3 < utf8.size() && (utf8.at(at + 2) | 0x20) == 'a' && utf8.at(at + 3) == '>')
            return at + 4;
    }
    // No end tag: cut at the first character that starts there (never inside one).
    qsizetype at = longest;
    while (at < utf8.size() && (uchar(utf8.at(at)) & 0xC0) == 0x80)
        ++at;
    return std::min(at, utf8.size());
}
} // namespace

void readNetscapeLinks(const QByteArray &utf8, const QDateTime &now, const std::function<void(const QJsonObject &)> &take)
{
    readNetscapeLinks(utf8, now, take, [] { return false; });
}

bool readNetscapeLinks(const QByteArray &utf8, const QDateTime &now, const std::function<void(const QJsonObject &)> &take,
                       const std::function<bool()> &stopped)
{
    bool ended = false;
    for (qsizetype from = 0; from < utf8.size() && !ended;) {
        if ((ended = stopped()))
            break;
        const qsizetype end = pieceEnd(utf8, from);
        readNetscapeLinks(QString::fromUtf8(utf8.constData() + from, end - from), now, [&](const QJsonObject &link) {
            // The rest of this piece's links are passed over, not taken.
            if (ended || (ended = stopped()))
                return;
            take(link);
        });
        from = end;
    }
    return !ended;
}

QJsonArray parseNetscapeHtml(const QString &html, const QDateTime &now)
{
    QJsonArray out;
    readNetscapeLinks(html, now, [&out](const QJsonObject &link) { out.append(link); });
    return out;
}

namespace {
QString historyKey(const QJsonObject &entry)
{
    return asText(entry.value(u"url"_s)) + u'|' + asText(entry.value(u"timestamp"_s));
}

// Newest first, a timestamp that is no date counting as the start of the epoch; equals keep their order.
void sortNewestFirst(QList<QJsonObject> &entries)
{
    QList<std::pair<qint64, QJsonObject>> dated;
    dated.reserve(entries.size());
    for (QJsonObject &entry : entries) {
        const QDateTime when = QDateTime::fromString(entry.value(u"timestamp"_s).toString(), Qt::ISODateWithMs);
        dated.append({when.isValid() ? when.toMSecsSinceEpoch() : qint64(0), std::move(entry)});
    }
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    entries.clear();
    for (auto &entry : dated)
        entries.append(std::move(entry.second));
}
} // namespace

platform::Result<HistoryFile> readHistoryFile(const QJsonArray &stored, const QString &text, const QDateTime &now, int cap)
{
    return readHistoryFile(stored, text, now, cap, [] { return false; });
}

platform::Result<HistoryFile> readHistoryFile(const QJsonArray &stored, const QString &text, const QDateTime &now, int cap,
                                              const std::function<bool()> &stopped)
{
    return readHistoryFile(stored, QByteArrayView(text.trimmed().toUtf8()), now, cap, stopped);
}

platform::Result<HistoryFile> readHistoryFile(const QJsonArray &stored, QByteArrayView bytes, const QDateTime &now, int cap,
                                              const std::function<bool()> &stopped)
{
    // Bytes that are not UTF-8 throughout are read as their text would be, each bad sequence a
    // replacement character, rather than refused whole.
    QByteArray mended;
    if (!bytes.isValidUtf8()) {
        mended = QString::fromUtf8(bytes).toUtf8();
        bytes = mended;
    }
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes = bytes.sliced(3);
    const QByteArrayView utf8 = bytes;
    if (platform::qtJsonLimit(utf8) == platform::JsonLimit::TooLarge)
        return tooLarge();
    QSet<QString> known;
    for (const QJsonValue &value : stored)
        known.insert(historyKey(value.toObject()));
    QSet<QString> seen;
    HistoryFile file;
    // Of the entries the stored history already holds, up to its size are among the newest and
    // skipped: the rest past cap more can never be kept. Only that many of the newest are held as
    // the file is read (a file of hundreds of thousands of entries would otherwise be held whole
    // again, and sorted, to keep a hundred).
    const qsizetype keep = qsizetype(cap) + stored.size();
    struct Dated {
        qint64 at = 0;
        qsizetype order = 0;
        QJsonObject entry;
    };
    // Newer first; of equal times, the one earlier in the file.
    const auto before = [](const Dated &a, const Dated &b) { return a.at != b.at ? a.at > b.at : a.order < b.order; };
    // A heap whose top is the last of those held.
    std::vector<Dated> newest;
    qsizetype order = 0;
    const std::function<void(const QJsonValue &)> take = [&](const QJsonValue &value) {
        if (!value.isObject())
            return;
        const QJsonObject element = value.toObject();
        const QJsonValue urlValue = element.value(u"url"_s);
        const QString url = urlValue.isUndefined() ? QString() : asText(urlValue);
        if (url.isEmpty())
            return;
        const QJsonValue stamp = element.value(u"timestamp"_s);
        const QString timestamp = stamp.isUndefined() ? localTimestamp(now) : asText(stamp);
        const QString key = url + u'|' + timestamp;
        if (seen.contains(key))
            return;
        seen.insert(key);
        if (!known.contains(key))
            ++file.added;
        const QJsonValue titleValue = element.value(u"title"_s);
        const QString title = browser::historyTitle(titleValue.isUndefined() ? url : asText(titleValue));
        const QDateTime when = QDateTime::fromString(timestamp, Qt::ISODateWithMs);
        Dated dated{when.isValid() ? when.toMSecsSinceEpoch() : qint64(0), order++, {}};
        if (qsizetype(newest.size()) >= keep && (keep == 0 || !before(dated, newest.front())))
            return;
        dated.entry = QJsonObject{{u"url"_s, url}, {u"title"_s, title}, {u"timestamp"_s, timestamp}};
        if (qsizetype(newest.size()) >= keep) {
            std::pop_heap(newest.begin(), newest.end(), before);
            newest.back() = std::move(dated);
        } else {
            newest.push_back(std::move(dated));
        }
        std::push_heap(newest.begin(), newest.end(), before);
    };
    if (auto error = HistoryEntries(utf8, stopped, take).read())
        return *error;
    std::sort_heap(newest.begin(), newest.end(), before);
    for (Dated &dated : newest)
        file.newest.append(std::move(dated.entry));
    return file;
}

HistoryMerge mergeHistory(const QJsonArray &stored, const HistoryFile &file, int cap)
{
    QSet<QString> seen;
    QList<QJsonObject> list;
    for (const QJsonValue &value : stored) {
        const QJsonObject entry = value.toObject();
        seen.insert(historyKey(entry));
        list.append(entry);
    }
    for (const QJsonObject &entry : file.newest)
        if (!seen.contains(historyKey(entry)))
            list.append(entry);
    sortNewestFirst(list);
    HistoryMerge merge;
    merge.added = file.added;
    for (qsizetype i = 0; i < list.size() && i < cap; ++i)
        merge.history.append(list.at(i));
    return merge;
}

platform::Result<QJsonObject> settingsFromJson(const QString &text)
{
    const auto decoded = decode(text);
    if (!decoded.ok())
        return decoded.error();
    if (!decoded->isObject())
        return platform::Error{platform::Error::Code::Corrupt, u"Unrecognised settings JSON"_s};
    const QJsonObject object = decoded->object();
    if (object.value(u"prefs"_s).isObject())
        return object.value(u"prefs"_s).toObject();
    return object;
}

} // namespace corvane::accounts::TransferFiles
