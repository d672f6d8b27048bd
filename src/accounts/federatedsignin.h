#pragma once

#include "platform/cloudconfig.h"
#include "platform/clock.h"
#include "platform/loopbackhttpserver.h"
#include "platform/result.h"

#include <QObject>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace corvane::accounts {

// What the browser hands back: the provider's tokens and the account's facts as its page saw them.
struct FederatedResult {
    std::optional<QString> idToken;
    std::optional<QString> accessToken;
    std::optional<QString> displayName;
    std::optional<QString> email;
    std::optional<QString> photoUrl;
};

// How a sign-in step failed: the authentication service refused (code and message), a failure
// the flow itself decided, or anything else (its text). The message is for the log; what the user
// reads comes from the account catalog by the reason.
struct SignInFailure {
    enum class Kind { Auth,
                      Message,
                      Other };
    enum class Reason { Failed,
                        Cancelled,
                        Network,
                        Setup };
    Kind kind = Kind::Other;
    QString code;
    QString message;
    Reason reason = Reason::Failed;
};

// One provider sign-in in the system browser: a one-shot HTTP server on 127.0.0.1 serves the start
// page (which runs the cloud vendor's web sign-in) and takes the credential back as a POST to
// /callback. Every request must carry the flow's state, a fresh 48-character secret; the POST must
// come from the start page itself or the hosted sign-in page. The flow ends with the first POST,
// after 300 s on Clock, or when the browser cannot be opened, and leaves no port open. The account
// service runs one per Google or Apple sign-in.
class FederatedSignIn : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 timeoutMs = 300000;

    FederatedSignIn(QString providerId, platform::CloudConfig config, std::function<bool(const QUrl &)> openExternal,
                    QObject *parent = nullptr);
    ~FederatedSignIn() override;

    QCoro::Task<platform::Result<FederatedResult, SignInFailure>> run();

    // The page the browser opens; valid once run() has started listening.
    QUrl startUrl() const { return m_startUrl; }
    QUrl callbackUrl() const;
    QString state() const { return m_state; }

    // 48 characters of "0-9A-Za-z-._" from the secure generator.
    static QString generateNonce();
    static QString windowsAuthStartHtml(const QString &providerId, const QString &state,
                                        const platform::CloudConfig &config);
    static QString windowsAuthFinishedHtml(const std::optional<QString> &error);
    static void setWindowsAuthResponseHeaders(platform::LoopbackResponse &response);
    // Whether the request's origin may post the result; sets the headers that go with the answer.
    bool setWindowsAuthCorsHeaders(const platform::LoopbackRequest &request, platform::LoopbackResponse &response) const;
    // The failure the hosted page reported, sorted by the authentication service's error code.
    static SignInFailure windowsAuthFailure(const QString &error, const std::optional<QString> &code);

signals:
    void settled();

private:
    platform::LoopbackResponse handle(const platform::LoopbackRequest &request);
    void settle(platform::Result<FederatedResult, SignInFailure> result);

    QString m_providerId;
    platform::CloudConfig m_config;
    std::function<bool(const QUrl &)> m_openExternal;
    platform::LoopbackHttpServer m_server;
    QString m_state;
    QUrl m_startUrl;
    std::optional<platform::Result<FederatedResult, SignInFailure>> m_result;
    platform::TimerHandle m_timeout;
};

} // namespace corvane::accounts
