#include "platform/clouddocs.h"

#include "platform/cappedfetch.h"
#include "platform/checkednumbers.h"
#include "platform/cloudauth.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/deadline.h"
#include "platform/httpclient.h"
#include "platform/offthreadread.h"
#include "platform/logging.h"
#include "platform/servicehosts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>

#include <cmath>

namespace corvane::platform {

namespace {
// A document store reply larger than this is refused rather than parsed.
constexpr qint64 kReplyLimit = 16 << 20;
// Integers beyond this cannot pass through a JSON double unchanged.
constexpr double kExactIntegerLimit = 9007199254740992.0; // 2^53

QString str(const char *text) { return QString::fromLatin1(text); }
} // namespace

bool CloudDocs::isValidPath(const QString &path, bool document)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1StringView(".") || segment == QLatin1StringView(".."))
            return false;
    }
    return (segments.size() % 2 == 0) == document;
}

QCoro::Task<CloudDocsStatus> CloudDocs::set(QString path, QJsonObject data, QStringList serverTimeFields, int timeoutMs)
{
    return commit({CloudWrite{CloudWrite::Kind::Set, std::move(path), std::move(data), std::move(serverTimeFields)}},
                  timeoutMs);
}

QCoro::Task<CloudDocsStatus> CloudDocs::merge(QString path, QJsonObject data, QStringList serverTimeFields,
                                              int timeoutMs)
{
    return commit({CloudWrite{CloudWrite::Kind::Merge, std::move(path), std::move(data), std::move(serverTimeFields)}},
                  timeoutMs);
}

CloudDocs::CloudDocs(const CloudSyncPolicy &policy, QObject *parent)
    : QObject(parent)
    , m_policy(&policy)
{
}

const CloudSyncPolicy &CloudDocs::syncPolicy() const { return *m_policy; }

QCoro::Task<CloudDocsStatus> CloudDocs::remove(QString path, int timeoutMs)
{
    return commit({CloudWrite{CloudWrite::Kind::Delete, std::move(path), {}, {}}}, timeoutMs);
}

namespace {

// The account a read was begun for, when it is the one that syncs: by the answer it must still be.
std::optional<QString> syncingAccountOf(const CloudSyncPolicy &policy, const QString &path)
{
    const QString uid = AccountRecords::accountOfPath(path);
    const std::optional<QString> syncing = policy.syncUid();
    if (uid.isEmpty() || !syncing || *syncing != uid)
        return std::nullopt;
    return uid;
}

// Whether a read begun for account (none: not one that synced) has lost it by its answer; the
// policy is held weakly, as the store may go while the read waits.
bool accountLeftSince(const QPointer<const CloudSyncPolicy> &policy, const std::optional<QString> &account)
{
    return account && (!policy || !policy->mayLeaveDevice(*account));
}

CloudDocsError accountLeft()
{
    return CloudDocsError{str("ABORTED"), str("Another account signed in while the answer was awaited.")};
}

} // namespace

// Documents of more list entries than this are sorted by account on a worker.
constexpr qsizetype kInlineWalkEntries = 4096;

QCoro::Task<CloudDocsResult<std::optional<QJsonObject>>> CloudDocs::get(QString path, int timeoutMs)
{
    const QPointer<const CloudSyncPolicy> policy = m_policy;
    const std::optional<QString> account = syncingAccountOf(*policy, path);
    auto reading = readDocument(path, timeoutMs);
    CloudDocsResult<std::optional<QJsonObject>> read = co_await reading;
    if (accountLeftSince(policy, account))
        co_return accountLeft();
    const QString uid = AccountRecords::accountOfPath(path);
    if (!read || !read.value() || uid.isEmpty())
        co_return read;
    // A document of many records is walked on a worker, as it was decoded.
    qsizetype entries = 0;
    for (const QJsonValue &value : std::as_const(*read.value()))
        entries += value.isArray() ? value.toArray().size() : 1;
    std::optional<QJsonObject> own;
    if (entries > kInlineWalkEntries) {
        auto owning = readOffThread(CancelToken(), [data = std::move(*read.value()), uid] { return AccountRecords::ownedBy(data, uid); });
        std::optional<std::optional<QJsonObject>> kept = co_await std::move(owning);
        if (accountLeftSince(policy, account))
            co_return accountLeft();
        // No answer from the worker is a failed read, never "no document": a push would take its own
        // lists for the whole document and write away the other devices' entries.
        if (!kept)
            co_return CloudDocsError{str("INTERNAL"), str("The document could not be read.")};
        own = std::move(*kept);
    } else {
        own = AccountRecords::ownedBy(*read.value(), uid);
    }
    if (!own)
        qCWarning(lcPlatform).noquote() << "[CloudDocs] A document of" << path << "names another account: read as none";
    co_return std::optional<QJsonObject>(own);
}

QCoro::Task<CloudDocsStatus> CloudDocs::commit(QList<CloudWrite> writes, int timeoutMs)
{
    QList<CloudWrite> own;
    for (CloudWrite &write : writes) {
        const QString uid = AccountRecords::accountOfPath(write.path);
        if (!uid.isEmpty() && write.kind != CloudWrite::Kind::Delete) {
            std::optional<QJsonObject> kept = AccountRecords::ownedBy(write.data, uid);
            if (!kept) {
                qCWarning(lcPlatform).noquote() << "[CloudDocs] Not written: a record of another account for" << write.path;
                continue;
            }
            write.data = std::move(*kept);
        }
        own.append(std::move(write));
    }
    if (own.isEmpty() && !writes.isEmpty())
        co_return CloudDocsStatus();
    auto writing = writeBatch(std::move(own), timeoutMs);
    const CloudDocsStatus written = co_await writing;
    co_return written;
}

QCoro::Task<CloudDocsResult<QList<CloudDoc>>> CloudDocs::list(QString collectionPath, QString orderBy, bool descending,
                                                              int timeoutMs)
{
    const QPointer<const CloudSyncPolicy> policy = m_policy;
    const std::optional<QString> account = syncingAccountOf(*policy, collectionPath);
    auto querying = queryCollection(collectionPath, std::move(orderBy), descending, timeoutMs);
    CloudDocsResult<QList<CloudDoc>> listed = co_await querying;
    if (accountLeftSince(policy, account))
        co_return accountLeft();
    const QString uid = AccountRecords::accountOfPath(collectionPath);
    if (!listed || uid.isEmpty())
        co_return listed;
    QList<CloudDoc> own;
    for (CloudDoc &doc : listed.value()) {
        std::optional<QJsonObject> kept = AccountRecords::ownedBy(doc.data, uid);
        if (!kept) {
            qCWarning(lcPlatform).noquote() << "[CloudDocs] Left out: a document of another account in" << collectionPath;
            continue;
        }
        own.append(CloudDoc{doc.id, std::move(*kept)});
    }
    co_return own;
}

namespace CloudValues {

QJsonObject encode(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return {{str("nullValue"), QJsonValue::Null}};
    case QJsonValue::Bool: return {{str("booleanValue"), value.toBool()}};
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < kExactIntegerLimit)
            return {{str("integerValue"), QString::number(qint64(number))}};
        return {{str("doubleValue"), number}};
    }
    case QJsonValue::String: return {{str("stringValue"), value.toString()}};
    case QJsonValue::Array: {
        QJsonArray values;
        for (const QJsonValue &item : value.toArray())
            values.append(encode(item));
        QJsonObject array;
        if (!values.isEmpty())
            array.insert(str("values"), values);
        return {{str("arrayValue"), array}};
    }
    case QJsonValue::Object: {
        QJsonObject map;
        const QJsonObject fields = encodeFields(value.toObject());
        if (!fields.isEmpty())
            map.insert(str("fields"), fields);
        return {{str("mapValue"), map}};
    }
    }
    return {{str("nullValue"), QJsonValue::Null}};
}

QJsonObject encodeFields(const QJsonObject &data)
{
    QJsonObject fields;
    for (auto it = data.constBegin(); it != data.constEnd(); ++it)
        fields.insert(it.key(), encode(it.value()));
    return fields;
}

namespace {

// Where a value sits in the document, as a chain up to the top: its text is only made for an error,
// not for each of a hundred thousand values read.
struct FieldPath {
    const FieldPath *parent = nullptr;
    const QString *name = nullptr; // a map's field; null for an entry of a list
    qsizetype index = 0;
};

QString pathText(const FieldPath *at)
{
    if (!at)
        return QString();
    const QString above = pathText(at->parent);
    if (!at->name)
        return above + QStringLiteral("[%1]").arg(at->index);
    return above.isEmpty() ? quoteSegment(*at->name) : above + QLatin1Char('.') + quoteSegment(*at->name);
}

// The walk takes what it decodes by value and lets go of each typed value once it is read. Handed
// the only copy of a reply's tree, it frees the tree as the decoded one grows, so the two are never
// held whole side by side (a reply of 16 MiB makes a tree of about 200 MiB).
CloudDocsResult<QJsonValue> decodeAt(QJsonObject typed, const FieldPath *field);

CloudDocsResult<QJsonObject> decodeFieldsAt(QJsonObject fields, const FieldPath *parent)
{
    QJsonObject data;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QString name = it.key();
        QJsonObject typed = it.value().toObject();
        *it = QJsonValue();
        const FieldPath field{parent, &name, 0};
        CloudDocsResult<QJsonValue> value = decodeAt(std::move(typed), &field);
        if (!value)
            return value.error();
        data.insert(name, std::move(value).value());
    }
    return data;
}

// The store sends 64-bit integers as decimal text. One that is no such text, or does not fit,
// refuses the value instead of reading as 0 (what QString::toLongLong answers for both).
CloudDocsResult<QJsonValue> decodeInteger(const QJsonValue &number, const FieldPath *field)
{
    const std::optional<qint64> value = number.isString()
                                            ? checked::parseInt64(QStringView(number.toString()))
                                            : checked::jsonInt64(number, checked::Fraction::Refuse);
    if (!value)
        return CloudDocsError{str("OUT_OF_RANGE"), QStringLiteral("The field %1 holds no 64-bit integer.").arg(pathText(field))};
    return QJsonValue(*value);
}

// The object named key of typed, taken out of it: what it holds is then held only here.
QJsonObject takeObject(QJsonObject &typed, const QString &key) { return typed.take(key).toObject(); }

CloudDocsResult<QJsonValue> decodeAt(QJsonObject typed, const FieldPath *field)
{
    if (typed.contains(str("stringValue")))
        return QJsonValue(typed.value(str("stringValue")).toString());
    if (typed.contains(str("integerValue")))
        return decodeInteger(typed.value(str("integerValue")), field);
    if (typed.contains(str("doubleValue"))) {
        const QJsonValue number = typed.value(str("doubleValue"));
        // The service writes NaN and the infinities as text.
        return number.isString() ? QJsonValue(number.toString().toDouble()) : number;
    }
    if (typed.contains(str("booleanValue")))
        return QJsonValue(typed.value(str("booleanValue")).toBool());
    if (typed.contains(str("timestampValue")))
        return QJsonValue(typed.value(str("timestampValue")).toString());
    if (typed.contains(str("referenceValue")))
        return QJsonValue(typed.value(str("referenceValue")).toString());
    if (typed.contains(str("bytesValue")))
        return QJsonValue(typed.value(str("bytesValue")).toString());
    if (typed.contains(str("geoPointValue")))
        return QJsonValue(typed.value(str("geoPointValue")).toObject());
    if (typed.contains(str("arrayValue"))) {
        QJsonObject list = takeObject(typed, str("arrayValue"));
        QJsonArray values = list.take(str("values")).toArray();
        list = QJsonObject();
        typed = QJsonObject();
        QJsonArray array;
        for (qsizetype i = 0; i < values.size(); ++i) {
            QJsonObject entry = values.at(i).toObject();
            values.replace(i, QJsonValue());
            const FieldPath at{field, nullptr, i};
            CloudDocsResult<QJsonValue> item = decodeAt(std::move(entry), &at);
            if (!item)
                return item;
            array.append(std::move(item).value());
        }
        return QJsonValue(array);
    }
    if (typed.contains(str("mapValue"))) {
        QJsonObject map = takeObject(typed, str("mapValue"));
        QJsonObject fields = takeObject(map, str("fields"));
        map = QJsonObject();
        typed = QJsonObject();
        CloudDocsResult<QJsonObject> decoded = decodeFieldsAt(std::move(fields), field);
        if (!decoded)
            return decoded.error();
        return QJsonValue(std::move(decoded).value());
    }
    return QJsonValue(QJsonValue::Null);
}

} // namespace

CloudDocsResult<QJsonValue> decode(QJsonObject typed) { return decodeAt(std::move(typed), nullptr); }

CloudDocsResult<QJsonObject> decodeFields(QJsonObject fields) { return decodeFieldsAt(std::move(fields), nullptr); }

CloudDocsResult<QJsonObject> decodeDocument(QJsonDocument document)
{
    QJsonObject top = document.object();
    document = QJsonDocument();
    QJsonObject fields = takeObject(top, str("fields"));
    top = QJsonObject();
    return decodeFieldsAt(std::move(fields), nullptr);
}

QString quoteSegment(const QString &name)
{
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (simple.match(name).hasMatch())
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('`'), QStringLiteral("\\`"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

QStringList splitPath(const QString &fieldPath)
{
    QStringList names;
    QString current;
    bool quoted = false;
    bool segmentQuoted = false;
    for (qsizetype i = 0; i < fieldPath.size(); ++i) {
        const QChar c = fieldPath.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < fieldPath.size()) {
                current += fieldPath.at(++i);
            } else if (c == QLatin1Char('`')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('`') && current.isEmpty() && !segmentQuoted) {
            quoted = segmentQuoted = true;
        } else if (c == QLatin1Char('.')) {
            if (current.isEmpty() && !segmentQuoted)
                return {};
            names.append(current);
            current.clear();
            segmentQuoted = false;
        } else if (segmentQuoted) {
            return {}; // text after a closing back-quote
        } else {
            current += c;
        }
    }
    if (quoted || (current.isEmpty() && !segmentQuoted))
        return {};
    names.append(current);
    return names;
}

namespace {
void collectLeaves(const QJsonObject &data, const QString &prefix, QStringList &out)
{
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        const QString path = prefix.isEmpty() ? quoteSegment(it.key()) : prefix + QLatin1Char('.') + quoteSegment(it.key());
        if (it.value().isObject() && !it.value().toObject().isEmpty())
            collectLeaves(it.value().toObject(), path, out);
        else
            out.append(path);
    }
}
} // namespace

QStringList leafPaths(const QJsonObject &data)
{
    QStringList out;
    collectLeaves(data, QString(), out);
    return out;
}

qsizetype storedSize(const QJsonValue &entry)
{
    return QJsonDocument(encode(entry)).toJson(QJsonDocument::Compact).size() + 1;
}

QJsonArray keptBeside(const QJsonArray &cloud, const std::function<QString(const QJsonObject &)> &keyOf, QSet<QString> &held,
                      qsizetype &size)
{
    QJsonArray kept;
    for (const QJsonValue &item : cloud) {
        if (!item.isObject())
            continue;
        const QString key = keyOf(item.toObject());
        if (key.isEmpty() || held.contains(key))
            continue;
        held.insert(key);
        const qsizetype entrySize = storedSize(item);
        if (size + entrySize > kPushedListBudget)
            continue;
        size += entrySize;
        kept.append(item);
    }
    return kept;
}

QJsonArray keptWithin(const QJsonArray &entries, qsizetype &size)
{
    QJsonArray kept;
    for (const QJsonValue &item : entries) {
        const qsizetype entrySize = storedSize(item);
        if (size + entrySize > kPushedListBudget)
            continue;
        size += entrySize;
        kept.append(item);
    }
    return kept;
}

} // namespace CloudValues

struct RestCloudDocs::Reply {
    int status = 0;
    QJsonDocument json;
    std::optional<CloudDocsError> error;
};

RestCloudDocs::RestCloudDocs(HttpClient &http, CloudAuth &auth, CloudConfig config, const CloudSyncPolicy &policy, QObject *parent)
    : CloudDocs(policy, parent)
    , m_http(http)
    , m_auth(auth)
    , m_config(std::move(config))
{
}

QString RestCloudDocs::documentName(const QString &path) const
{
    return QStringLiteral("projects/%1/databases/(default)/documents/%2").arg(m_config.projectId, path);
}

namespace {
// The store may be destroyed while an exchange waits (its deadline goes with it): the exchange then
// ends at its next step instead of reaching the client or the sign-in through it again.
CloudDocsError closedStoreError() { return CloudDocsError{str("CANCELLED"), str("The document store was closed.")}; }
} // namespace

QCoro::Task<RestCloudDocs::Reply> RestCloudDocs::send(QByteArray method, QString path, QByteArray body, int timeoutMs)
{
    // The whole exchange, token refresh included, runs under the caller's limit.
    CancelToken cancel;
    auto exchange = [](QPointer<RestCloudDocs> self, QByteArray method, QString path, QByteArray body,
                       CancelToken cancel) -> QCoro::Task<Reply> {
        Reply reply;
        if (!self->m_config.isSetUp()) {
            reply.error = CloudDocsError{str("UNAVAILABLE"), str("This build has no cloud project.")};
            co_return reply;
        }
        const QUrl url = ServiceHosts::instance().url(CloudConfig::docsService, path);
        if (url.isEmpty()) {
            reply.error = CloudDocsError{str("UNAVAILABLE"), str("The document store has no address.")};
            co_return reply;
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto token = co_await self->m_auth.idToken(attempt > 0);
            if (!self || !token) {
                reply.error = !self ? closedStoreError() : CloudDocsError{str("UNAUTHENTICATED"), token.error().message};
                co_return reply;
            }
            HttpRequest request;
            request.url = url;
            request.method = method;
            request.body = body;
            request.maxRedirects = 0;
            request.cancel = cancel;
            request.headers.append({QByteArray("Authorization"), "Bearer " + token->toUtf8()});
            if (!body.isEmpty())
                request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
            // Read under the cap as it arrives; a longer reply is cut off, not held whole.
            auto fetching = fetchCapped(self->m_http, std::move(request), kReplyLimit);
            const CappedFetch fetched = co_await std::move(fetching);
            if (fetched.tooLarge) {
                reply.error = CloudDocsError{replyTooLongCode, str("The document store reply is too long.")};
                co_return reply;
            }
            const HttpResult &result = fetched.result;
            if (!result) {
                const bool timedOut = result.error().code == HttpError::Code::Cancelled;
                reply.error = CloudDocsError{timedOut ? str("DEADLINE_EXCEEDED") : str("UNAVAILABLE"),
                                             redactUrlsInText(result.error().message)};
                co_return reply;
            }
            reply.status = result->status;
            auto reading = readJsonOffThread(result->body, kReplyLimit, cancel);
            JsonRead read = co_await std::move(reading);
            if (read.tooLarge()) {
                reply.error = CloudDocsError{replyTooLongCode, str("The document store reply is too long.")};
                co_return reply;
            }
            // Past its time limit while being read: the caller has its answer already, this one is dropped.
            if (read.stopped()) {
                reply.error = CloudDocsError{str("DEADLINE_EXCEEDED"), str("The reply came too late.")};
                co_return reply;
            }
            reply.json = std::move(read.document);
            // An id token the store no longer takes is refreshed once, by a store still open.
            if (result->status == 401 && attempt == 0 && self)
                continue;
            if (!result->isSuccess() && result->status != 404) {
                const QJsonObject error = reply.json.object().value(str("error")).toObject();
                const QString status = error.value(str("status")).toString();
                reply.error = CloudDocsError{status.isEmpty() ? QStringLiteral("HTTP_%1").arg(result->status) : status,
                                             error.value(str("message")).toString()};
            }
            co_return reply;
        }
        co_return reply;
    };
    auto limited = co_await withDeadline(exchange(this, std::move(method), std::move(path), std::move(body), cancel),
                                         timeoutMs, this, cancel);
    if (!limited) {
        Reply reply;
        reply.error = CloudDocsError{str("DEADLINE_EXCEEDED"), QStringLiteral("No answer within %1 ms").arg(timeoutMs)};
        co_return reply;
    }
    co_return std::move(*limited);
}

QCoro::Task<CloudDocsResult<std::optional<QJsonObject>>> RestCloudDocs::readDocument(QString path, int timeoutMs)
{
    if (!isValidPath(path, true))
        co_return CloudDocsError{str("INVALID_ARGUMENT"), str("Not a document path.")};
    Reply reply = co_await send("GET", documentName(path), {}, timeoutMs);
    if (reply.error)
        co_return *reply.error;
    if (reply.status == 404)
        co_return std::optional<QJsonObject>();
    // The typed fields are walked on a worker too: a reply of 16 MiB takes as long again as its parse.
    // The walk is handed the reply's only tree, and frees it there as it goes.
    auto decoding = readOffThread(CancelToken(), [json = std::move(reply.json)]() mutable {
        return CloudValues::decodeDocument(std::move(json));
    });
    std::optional<CloudDocsResult<QJsonObject>> data = co_await std::move(decoding);
    if (!data)
        co_return CloudDocsError{str("INTERNAL"), str("The document could not be read.")};
    if (!*data)
        co_return data->error();
    co_return std::optional<QJsonObject>(std::move(*data).value());
}

namespace {
// Writes of more values than this (list entries, map fields, fields removed) are put into the request
// on a worker: a hundred thousand removed fields take over 100 ms to encode.
constexpr qsizetype kInlineBatchValues = 4096;

qsizetype batchValues(const QList<CloudWrite> &writes)
{
    qsizetype values = 0;
    for (const CloudWrite &write : writes) {
        values += write.removedFields.size();
        for (const QJsonValue &value : write.data)
            values += value.isArray() ? value.toArray().size() : value.isObject() ? value.toObject().size()
                                                                                  : 1;
    }
    return values;
}

// The request of a batch; names: each write's document name.
QByteArray batchBody(const QList<CloudWrite> &writes, const QStringList &documentNames)
{
    QJsonArray out;
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const CloudWrite &write = writes.at(i);
        const QString &name = documentNames.at(i);
        if (write.kind == CloudWrite::Kind::Delete) {
            out.append(QJsonObject{{str("delete"), name}});
            continue;
        }
        QJsonObject data = write.data;
        for (const QString &field : write.serverTimeFields)
            data.remove(field);
        QJsonObject entry{{str("update"), QJsonObject{{str("name"), name}, {str("fields"), CloudValues::encodeFields(data)}}}};
        if (write.kind == CloudWrite::Kind::Merge) {
            // A field named in the mask but absent from the data is removed from the document.
            QStringList mask = CloudValues::leafPaths(data);
            for (const QStringList &names : write.removedFields) {
                QStringList segments;
                for (const QString &name : names)
                    segments.append(CloudValues::quoteSegment(name));
                mask.append(segments.join(QLatin1Char('.')));
            }
            entry.insert(str("updateMask"), QJsonObject{{str("fieldPaths"), QJsonArray::fromStringList(mask)}});
        }
        if (write.kind == CloudWrite::Kind::Create)
            entry.insert(str("currentDocument"), QJsonObject{{str("exists"), false}});
        if (!write.serverTimeFields.isEmpty()) {
            QJsonArray transforms;
            for (const QString &field : write.serverTimeFields)
                transforms.append(QJsonObject{{str("fieldPath"), CloudValues::quoteSegment(field)},
                                              {str("setToServerValue"), str("REQUEST_TIME")}});
            entry.insert(str("updateTransforms"), transforms);
        }
        out.append(entry);
    }
    return QJsonDocument(QJsonObject{{str("writes"), out}}).toJson(QJsonDocument::Compact);
}
} // namespace

QCoro::Task<CloudDocsStatus> RestCloudDocs::writeBatch(QList<CloudWrite> writes, int timeoutMs)
{
    QStringList names;
    for (const CloudWrite &write : std::as_const(writes)) {
        if (!isValidPath(write.path, true))
            co_return CloudDocsError{str("INVALID_ARGUMENT"), str("Not a document path.")};
        names.append(documentName(write.path));
    }
    QByteArray body;
    if (batchValues(writes) > kInlineBatchValues) {
        auto encoding = readOffThread(CancelToken(), [writes, names] { return batchBody(writes, names); });
        std::optional<QByteArray> encoded = co_await std::move(encoding);
        body = std::move(*encoded);
    } else {
        body = batchBody(writes, names);
    }
    const Reply reply = co_await send("POST", QStringLiteral("projects/%1/databases/(default)/documents:commit").arg(m_config.projectId),
                                      body, timeoutMs);
    if (reply.error)
        co_return *reply.error;
    if (reply.status == 404)
        co_return CloudDocsError{str("NOT_FOUND"), str("The document store refused the batch.")};
    co_return CloudDocsStatus();
}

QCoro::Task<CloudDocsResult<QList<CloudDoc>>> RestCloudDocs::queryCollection(QString collectionPath, QString orderBy,
                                                                             bool descending, int timeoutMs)
{
    if (!isValidPath(collectionPath, false))
        co_return CloudDocsError{str("INVALID_ARGUMENT"), str("Not a collection path.")};
    const qsizetype slash = collectionPath.lastIndexOf(QLatin1Char('/'));
    const QString collectionId = collectionPath.mid(slash + 1);
    QString parent = QStringLiteral("projects/%1/databases/(default)/documents").arg(m_config.projectId);
    if (slash > 0)
        parent += QLatin1Char('/') + collectionPath.left(slash);
    QJsonObject query{{str("from"), QJsonArray{QJsonObject{{str("collectionId"), collectionId}}}}};
    if (!orderBy.isEmpty()) {
        query.insert(str("orderBy"),
                     QJsonArray{QJsonObject{{str("field"), QJsonObject{{str("fieldPath"), CloudValues::quoteSegment(orderBy)}}},
                                            {str("direction"), descending ? str("DESCENDING") : str("ASCENDING")}}});
    }
    const QByteArray body = QJsonDocument(QJsonObject{{str("structuredQuery"), query}}).toJson(QJsonDocument::Compact);
    Reply reply = co_await send("POST", parent + QStringLiteral(":runQuery"), body, timeoutMs);
    if (reply.error)
        co_return *reply.error;
    if (!reply.json.isArray())
        co_return CloudDocsError{str("INTERNAL"), str("The query reply is not a list.")};
    QJsonArray listed = reply.json.array();
    reply.json = QJsonDocument();
    // The documents' typed fields are walked on a worker, as the reply was parsed, and each
    // document's typed tree is let go of as it is decoded.
    auto decoding = readOffThread(CancelToken(), [list = std::move(listed)]() mutable -> CloudDocsResult<QList<CloudDoc>> {
        QList<CloudDoc> docs;
        for (qsizetype i = 0; i < list.size(); ++i) {
            QJsonObject document = list.at(i).toObject().value(str("document")).toObject();
            list.replace(i, QJsonValue());
            if (document.isEmpty())
                continue; // the service sends a bare read time when nothing matched
            const QString name = document.value(str("name")).toString();
            QJsonObject fields = document.take(str("fields")).toObject();
            document = QJsonObject();
            // One unreadable document fails the listing: dropping it would read as a deletion.
            CloudDocsResult<QJsonObject> data = CloudValues::decodeFields(std::move(fields));
            if (!data)
                return data.error();
            docs.append(CloudDoc{name.section(QLatin1Char('/'), -1), std::move(data).value()});
        }
        return docs;
    });
    std::optional<CloudDocsResult<QList<CloudDoc>>> docs = co_await std::move(decoding);
    CloudDocsResult<QList<CloudDoc>> out = std::move(*docs);
    co_return out;
}

} // namespace corvane::platform
