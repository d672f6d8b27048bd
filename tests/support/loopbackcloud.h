#pragma once

#include "platform/cloudauth.h"
#include "platform/clouddocs.h"
#include "platform/cloudsyncpolicy.h"
#include "platform/httpclient.h"
#include "platform/securestore.h"
#include "support/fakecloudserver.h"

#include <memory>

namespace corvane::testsupport {

// The loopback cloud with the clients the program makes over it (ServiceHosts pointed at the
// server) and the sync policy over its signed-in user, from start() until it goes:
//
//     LoopbackCloud cloud;
//     QVERIFY(cloud.start());
//     const QString uid = cloud.signInAnonymously();
//     cloud.server.document("userLinks/" + uid);
class LoopbackCloud {
public:
    LoopbackCloud() = default;
    ~LoopbackCloud();
    LoopbackCloud(const LoopbackCloud &) = delete;
    LoopbackCloud &operator=(const LoopbackCloud &) = delete;

    // Listens, installs the clients and reads the stored session; false when the server cannot listen.
    bool start();
    // A new anonymous account, signed in; its uid (empty on failure).
    QString signInAnonymously();
    // Signed in with a Google credential for subject (the account is made at its first sign-in); its uid
    // (empty on failure).
    QString signInWithProvider(const QString &subject = QStringLiteral("google-user"));

    FakeCloudServer server;
    platform::HttpClient http;
    platform::FakeSecureStore secrets;
    std::unique_ptr<platform::RestCloudAuth> auth;
    // Whose data may leave: auth's user, when it is a provider account (nobody before start()).
    platform::CloudSyncPolicy policy{[this]() -> std::optional<platform::SyncAccount> {
        return auth ? platform::CloudSyncPolicy::currentUserOf(*auth)() : std::nullopt;
    }};
    std::unique_ptr<platform::RestCloudDocs> docs;
};

} // namespace corvane::testsupport
