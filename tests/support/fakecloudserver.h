#pragma once

#include "platform/cloudconfig.h"
#include "support/scriptedhttpserver.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvane::testsupport {

// The cloud's authentication and document services on 127.0.0.1, speaking the subset of their REST
// API that CloudAuth and CloudDocs use: anonymous sign-up, provider sign-in and linking, account
// lookup, token refresh; document get, batched writes (set, merge with masks, server time, delete)
// and collection queries. It issues uids and tokens, keeps every document, lets a caller touch only
// the documents of its own uid (those whose second path segment is a known uid), and takes faults:
//
//     FakeCloudServer cloud;
//     QVERIFY(cloud.listen());
//     cloud.install();                                   // ServiceHosts -> this server
//     RestCloudAuth auth(http, secrets, cloud.config());
//     cloud.addFederatedUser(CloudAuth::googleProviderId, "google-sub", {"a@x.test", "Ann"});
//     cloud.failNext("commit", 503, "UNAVAILABLE");      // the next batch fails
//     cloud.delayNext("get", 60000);                     // the next read answers a minute late
//
// A provider credential names its account by its id token (or, without one, its access token).
// Endpoints: "signUp", "signInWithIdp", "lookup", "token", "get", "commit", "runQuery".
class FakeCloudServer : public QObject {
    Q_OBJECT
public:
    struct Identity {
        QString email;
        QString displayName;
        QString photoUrl;
    };

    explicit FakeCloudServer(QObject *parent = nullptr);

    bool listen();
    // The project the server answers for; the clients are built with it.
    platform::CloudConfig config() const;
    // Points the three cloud services of ServiceHosts at this server.
    void install() const;
    ScriptedHttpServer &http() { return m_http; }

    // An account that already signed in with that provider credential before; returns its uid.
    QString addFederatedUser(const QString &providerId, const QString &subject, const Identity &identity);
    // What a first sign-in with subject learns about the account.
    void setIdentity(const QString &subject, const Identity &identity) { m_identities.insert(subject, identity); }
    bool hasUser(const QString &uid) const { return m_users.contains(uid); }
    bool isAnonymous(const QString &uid) const;
    QStringList providersOf(const QString &uid) const;
    int userCount() const { return int(m_users.size()); }
    // Every id token stops working (callers must refresh); refresh tokens stay good.
    void expireIdTokens() { m_idTokens.clear(); }
    // Every refresh token stops working too: the session is over.
    void revokeSessions();
    // The token lifetime sign-ins and refreshes answer with (the service sends "3600").
    void setTokenLifetime(const QJsonValue &seconds) { m_tokenLifetime = seconds; }

    // Documents as plain JSON (server times as ISO-8601 text).
    std::optional<QJsonObject> document(const QString &path) const;
    void putDocument(const QString &path, const QJsonObject &data);
    // A document served exactly as these typed fields, whatever they hold, until a write replaces it.
    void putTypedFields(const QString &path, const QJsonObject &fields);
    QStringList documentPaths() const { return m_docs.keys(); }

    // The next request to endpoint is answered with status and this error.
    void failNext(const QString &endpoint, int status, const QString &error);
    // The next answer of endpoint comes after ms of real time (a long delay: a dead service).
    void delayNext(const QString &endpoint, int ms);
    // The next answer of endpoint (made as the request arrives) waits until the test opens the gate.
    std::shared_ptr<ResponseGate> holdNext(const QString &endpoint);
    int requestCount(const QString &endpoint) const { return m_counts.value(endpoint); }
    // The request bodies an endpoint received, in order.
    QList<QJsonObject> bodies(const QString &endpoint) const { return m_bodies.value(endpoint); }

private:
    struct User {
        bool anonymous = true;
        Identity identity;
        QStringList providers;
    };
    std::optional<ScriptedResponse> handle(const RecordedRequest &request);
    ScriptedResponse route(const QString &endpoint, const RecordedRequest &request, const QString &rest);
    ScriptedResponse signUp();
    ScriptedResponse signInWithIdp(const QJsonObject &body);
    ScriptedResponse lookup(const QJsonObject &body);
    ScriptedResponse refresh(const QByteArray &form);
    ScriptedResponse getDocument(const QString &uid, const QString &path);
    ScriptedResponse commit(const QString &uid, const QJsonObject &body);
    ScriptedResponse runQuery(const QString &uid, const QString &parent, const QJsonObject &body);
    QJsonObject session(const QString &uid);
    bool mayTouch(const QString &uid, const QString &path) const;
    QJsonObject typedDocument(const QString &path) const;
    QString newUid();

    ScriptedHttpServer m_http;
    QHash<QString, User> m_users;
    QHash<QString, QString> m_federated; // "provider subject" -> uid
    QHash<QString, Identity> m_identities;
    QJsonValue m_tokenLifetime = QStringLiteral("3600");
    QHash<QString, QString> m_idTokens;
    QHash<QString, QString> m_refreshTokens;
    QHash<QString, QJsonObject> m_docs;
    QHash<QString, QJsonObject> m_typedFields;
    QHash<QString, std::pair<int, QString>> m_failures;
    QHash<QString, int> m_delays;
    QHash<QString, std::shared_ptr<ResponseGate>> m_holds;
    QHash<QString, int> m_counts;
    QHash<QString, QList<QJsonObject>> m_bodies;
    int m_nextUid = 1;
    int m_nextToken = 1;
};

} // namespace corvane::testsupport
