#pragma once

#include "platform/cloudconfig.h"
#include "platform/result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {

class HttpClient;
class SecureStore;

// The signed-in user as the authentication service describes it.
struct CloudUser {
    QString uid;
    bool isAnonymous = true;
    QString displayName; // empty: none
    QString email;
    QString photoUrl;
    // The providers linked to the account ("google.com", "apple.com"); empty for an anonymous one.
    QStringList providerIds;

    bool operator==(const CloudUser &) const = default;
};

// A provider credential handed to sign-in or linking.
struct AuthCredential {
    QString providerId;
    QString idToken;
    QString accessToken;
};

// A refusal of the authentication service, with the vendor's own code names
// ("credential-already-in-use", "network-request-failed", "invalid-credential", ...).
struct CloudAuthError {
    QString code;
    QString message;
};

using CloudUserResult = Result<CloudUser, CloudAuthError>;

// The cloud authentication service: who is signed in, anonymous sign-up, sign-in and linking with a
// Google or Apple credential, sign-out, and the short-lived id token the document store asks for.
// The account service is its main client; the document layer takes its tokens from it. The session
// (the refresh token and the user's facts) lives in SecureStore, so a restart keeps the user.
class CloudAuth : public QObject {
    Q_OBJECT
public:
    static inline const QString googleProviderId = QStringLiteral("google.com");
    static inline const QString appleProviderId = QStringLiteral("apple.com");

    using QObject::QObject;
    ~CloudAuth() override;

    // Reads the stored session once; the state stream's first event waits for it.
    virtual QCoro::Task<> initialize() = 0;
    virtual bool isInitialized() const = 0;
    virtual std::optional<CloudUser> currentUser() const = 0;

    virtual QCoro::Task<CloudUserResult> signInAnonymously() = 0;
    virtual QCoro::Task<CloudUserResult> signInWithCredential(AuthCredential credential) = 0;
    // Links the credential to the current user (who keeps the uid and becomes a provider account).
    virtual QCoro::Task<CloudUserResult> linkWithCredential(AuthCredential credential) = 0;
    // Forgets the session here and in the secure store; never fails.
    virtual QCoro::Task<> signOut() = 0;
    // The current user's id token, refreshed when it is about to expire (or when forced).
    virtual QCoro::Task<Result<QString, CloudAuthError>> idToken(bool forceRefresh = false) = 0;

    // The state stream: fn gets the present state first (once the stored session has been read, on
    // a later turn of the event loop), then the state after every change; it ends with context.
    void listen(QObject *context, std::function<void(const std::optional<CloudUser> &)> fn);

signals:
    // The current user changed (signed in, linked, signed out, or the stored session came back).
    void userChanged();
    // initialize() has read the stored session.
    void initialized();
};

// The vendor's REST API: accounts:signUp, accounts:signInWithIdp (plain and linking),
// accounts:lookup and the token endpoint, on the hosts of ServiceHosts (CloudConfig names them).
class RestCloudAuth : public CloudAuth {
    Q_OBJECT
public:
    // The secure-store entry of the session.
    static inline const QString sessionKey = QStringLiteral("corvane_cloud_session_v1");

    RestCloudAuth(HttpClient &http, SecureStore &secrets, CloudConfig config, QObject *parent = nullptr);
    ~RestCloudAuth() override;

    QCoro::Task<> initialize() override;
    bool isInitialized() const override { return m_initialized; }
    std::optional<CloudUser> currentUser() const override;
    QCoro::Task<CloudUserResult> signInAnonymously() override;
    QCoro::Task<CloudUserResult> signInWithCredential(AuthCredential credential) override;
    QCoro::Task<CloudUserResult> linkWithCredential(AuthCredential credential) override;
    QCoro::Task<> signOut() override;
    QCoro::Task<Result<QString, CloudAuthError>> idToken(bool forceRefresh = false) override;

    // Maps a server error text ("FEDERATED_USER_ID_ALREADY_LINKED : ...") to the vendor's code name.
    static QString codeForServerError(const QString &serverMessage);

private:
    struct Session;
    struct Reply;
    QCoro::Task<Reply> post(QString service, QString path, QByteArray body, QByteArray contentType);
    QCoro::Task<CloudUserResult> signInWithIdp(AuthCredential credential, QString linkToken);
    QCoro::Task<CloudUserResult> adopt(Session session);
    // The session with the linked providers and facts of the account's own record, when the
    // service gives it.
    QCoro::Task<Session> withAccountRecord(Session session);
    QCoro::Task<> store();
    void setSession(std::unique_ptr<Session> session);

    HttpClient &m_http;
    SecureStore &m_secrets;
    CloudConfig m_config;
    std::unique_ptr<Session> m_session;
    bool m_initialized = false;
    // Changes with every sign-in and sign-out, so a refresh that was under way updates no new session.
    quint64 m_generation = 0;
};

} // namespace corvane::platform
