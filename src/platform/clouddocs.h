#pragma once

#include "platform/cloudconfig.h"
#include "platform/result.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace corvane::platform {

class CloudAuth;
class CloudSyncPolicy;
class HttpClient;

// A refusal or failure of the document store. code is the service's status name
// ("PERMISSION_DENIED", "UNAVAILABLE", ...), or "DEADLINE_EXCEEDED" when the caller's time limit
// ran out, "UNAUTHENTICATED" when nobody is signed in.
struct CloudDocsError {
    QString code;
    QString message;
};

// The code of a reply this client refused as longer than it reads: no device can read that copy. A
// server's own RESOURCE_EXHAUSTED (a quota or rate limit) is an ordinary failure, never this.
inline const QString replyTooLongCode = QStringLiteral("REPLY_TOO_LONG");

// One write of a batch.
struct CloudWrite {
    enum class Kind {
        Set,    // the document becomes data (plus the server-time fields)
        Create, // as Set, but only where no document is: else the batch fails with ALREADY_EXISTS
        Merge,  // the fields named in data change, nested maps merge, arrays and other values replace
        Delete,
    };
    Kind kind = Kind::Merge;
    QString path{}; // "collection/doc[/collection/doc...]"
    QJsonObject data{};
    // Fields set to the store's own time of the write (top-level names).
    QStringList serverTimeFields{};
    // Merge only: fields removed from the document, each named by its path of field names
    // ({"deleted", "u12ab"}: that field of the "deleted" map).
    QList<QStringList> removedFields{};
};

// One document of a collection read.
struct CloudDoc {
    QString id;
    QJsonObject data;
};

template <typename T>
using CloudDocsResult = Result<T, CloudDocsError>;
using CloudDocsStatus = Result<void, CloudDocsError>;

// The cloud document store: per-user documents as JSON-like maps under slash-separated paths. Sync,
// restore codes and the stores of later features read and write through it, as the signed-in user of
// CloudAuth. Every call takes a time limit in milliseconds on Clock (0: none); when it runs out the
// call ends with DEADLINE_EXCEEDED (a write may still land later). Server times read back as ISO-8601
// text.
//
// Every read and write of an account's documents (AccountRecords::accountOfPath) passes the rule of
// AccountRecords here, whichever store makes it: a record that names another account is left out of
// what is written and of what is read, and a read begun for the account that syncs fails with ABORTED
// when another account (or none) syncs by the time it is answered, so nothing of it is applied.
// Who syncs is policy's word (it must outlive the store), which the sync paths over this store ask too.
class CloudDocs : public QObject {
    Q_OBJECT
public:
    explicit CloudDocs(const CloudSyncPolicy &policy, QObject *parent = nullptr);

    const CloudSyncPolicy &syncPolicy() const;

    // The document's data, or std::nullopt when there is none.
    QCoro::Task<CloudDocsResult<std::optional<QJsonObject>>> get(QString path, int timeoutMs);
    // The writes in one atomic batch.
    QCoro::Task<CloudDocsStatus> commit(QList<CloudWrite> writes, int timeoutMs);
    // The documents of a collection ordered by a field (documents without it are left out).
    QCoro::Task<CloudDocsResult<QList<CloudDoc>>> list(QString collectionPath, QString orderBy, bool descending,
                                                       int timeoutMs);

    QCoro::Task<CloudDocsStatus> set(QString path, QJsonObject data, QStringList serverTimeFields, int timeoutMs);
    QCoro::Task<CloudDocsStatus> merge(QString path, QJsonObject data, QStringList serverTimeFields, int timeoutMs);
    QCoro::Task<CloudDocsStatus> remove(QString path, int timeoutMs);

    // A path of non-empty segments without "." or ".." ones; document paths have an even count.
    static bool isValidPath(const QString &path, bool document);

protected:
    // The store's own exchanges, under the account rule above.
    virtual QCoro::Task<CloudDocsResult<std::optional<QJsonObject>>> readDocument(QString path, int timeoutMs) = 0;
    virtual QCoro::Task<CloudDocsStatus> writeBatch(QList<CloudWrite> writes, int timeoutMs) = 0;
    virtual QCoro::Task<CloudDocsResult<QList<CloudDoc>>> queryCollection(QString collectionPath, QString orderBy,
                                                                          bool descending, int timeoutMs) = 0;

private:
    QPointer<const CloudSyncPolicy> m_policy;
};

// The vendor's REST API (documents, :commit, :runQuery) on the ServiceHosts entry of CloudConfig.
class RestCloudDocs : public CloudDocs {
    Q_OBJECT
public:
    RestCloudDocs(HttpClient &http, CloudAuth &auth, CloudConfig config, const CloudSyncPolicy &policy, QObject *parent = nullptr);

    const CloudConfig &config() const { return m_config; }

protected:
    QCoro::Task<CloudDocsResult<std::optional<QJsonObject>>> readDocument(QString path, int timeoutMs) override;
    QCoro::Task<CloudDocsStatus> writeBatch(QList<CloudWrite> writes, int timeoutMs) override;
    QCoro::Task<CloudDocsResult<QList<CloudDoc>>> queryCollection(QString collectionPath, QString orderBy,
                                                                  bool descending, int timeoutMs) override;

private:
    struct Reply;
    QCoro::Task<Reply> send(QByteArray method, QString path, QByteArray body, int timeoutMs);
    QString documentName(const QString &path) const;

    HttpClient &m_http;
    CloudAuth &m_auth;
    CloudConfig m_config;
};

// The store's typed values and plain JSON, both ways.
namespace CloudValues {
// {"stringValue": ...}, {"integerValue": "12"}, {"mapValue": {"fields": ...}}, ...
QJsonObject encode(const QJsonValue &value);
QJsonObject encodeFields(const QJsonObject &data);
// A value this side cannot hold as the store meant it (an integer that is not 64-bit decimal
// text) fails the whole decode with OUT_OF_RANGE and the field's path, rather than reading as 0.
// Handed its input by move (the only copy), a decode frees each typed value once it is read.
CloudDocsResult<QJsonValue> decode(QJsonObject typed);
CloudDocsResult<QJsonObject> decodeFields(QJsonObject fields);
// The fields of a document as the store's reply to a read holds them ({"name": ..., "fields": ...}).
CloudDocsResult<QJsonObject> decodeDocument(QJsonDocument reply);
// The field paths of an update mask for a merge: every leaf of data (arrays and empty maps are leaves).
QStringList leafPaths(const QJsonObject &data);
// One field name as a path segment: as it is when simple, else in back-quotes.
QString quoteSegment(const QString &name);
// A field path split into its names (back-quotes removed); empty when malformed.
QStringList splitPath(const QString &fieldPath);

// The most of the store's reply cap (16 MiB) that the lists of a pushed document may fill when a
// push keeps the cloud copy's entries beside this device's own (the copy's deletions and the
// envelope take the rest), so that every pull can still read the document.
inline constexpr qsizetype kPushedListBudget = 12 << 20;
// An entry's size in the store's stored (typed) form.
qsizetype storedSize(const QJsonValue &entry);
// The entries of a cloud copy's list (cloud) that a push writes beside this device's own, which
// another device wrote: those whose key (keyOf; empty: none) is not in held, once each, while size
// (the stored form of what the document holds so far) stays within kPushedListBudget. Each key
// kept goes into held and each entry's size onto size. The caller has left out what a deletion covers.
QJsonArray keptBeside(const QJsonArray &cloud, const std::function<QString(const QJsonObject &)> &keyOf, QSet<QString> &held,
                      qsizetype &size);
// The first entries of a list a push writes whole, this device's own (newest first), while size
// (the stored form of what the document holds so far) stays within kPushedListBudget; each entry's
// size goes onto size. An entry too large to fit is left out and the next ones are still tried.
QJsonArray keptWithin(const QJsonArray &entries, qsizetype &size);
} // namespace CloudValues

} // namespace corvane::platform
