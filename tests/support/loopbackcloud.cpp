/*
 * Runs the program's cloud clients against an in-process server, waiting out each task so that
 * tests read as straight-line code.
 */
#include "support/loopbackcloud.h"

#include "platform/servicehosts.h"
#include "support/awaittask.h"

namespace corvane::testsupport {

bool LoopbackCloud::start()
{
    if (!server.listen())
        return false;
    // Redirects the hosts before the clients exist, so none of their requests goes elsewhere.
    server.install();
    auth = std::make_unique<platform::RestCloudAuth>(http, secrets, server.config());
    docs = std::make_unique<platform::RestCloudDocs>(http, *auth, server.config(), policy);
    awaitTask(auth->initialize());
    return true;
}

QString LoopbackCloud::signInAnonymously()
{
    const platform::CloudUserResult user = awaitTask(auth->signInAnonymously());
    return user.ok() ? user.value().uid : QString();
}

QString LoopbackCloud::signInWithProvider(const QString &subject)
{
    // The subject is the only token given, so the server names the account by it.
    const platform::CloudUserResult user = awaitTask(
        auth->signInWithCredential({platform::CloudAuth::googleProviderId, subject, QString()}));
    return user.ok() ? user.value().uid : QString();
}

LoopbackCloud::~LoopbackCloud()
{
    // docs was built over *auth, so it goes first.
    docs.reset();
    auth.reset();
    platform::ServiceHosts::instance().clear();
}

} // namespace corvane::testsupport
