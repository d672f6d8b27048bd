#include "platform/cloudsyncpolicy.h"

#include "platform/cloudauth.h"

namespace corvane::platform {

namespace {

std::optional<SyncAccount> signedInUser()
{
    const CloudAuth *auth = CloudAuth::instance();
    const std::optional<CloudUser> user = auth ? auth->currentUser() : std::nullopt;
    if (!user)
        return std::nullopt;
    return SyncAccount{user->uid, user->isAnonymous};
}

CloudSyncPolicy::AccountSource &source()
{
    static CloudSyncPolicy::AccountSource s;
    return s;
}

} // namespace

std::optional<QString> CloudSyncPolicy::syncUid()
{
    const std::optional<SyncAccount> account = source() ? source()() : signedInUser();
    // An anonymous account keeps its data on the device: its screens promise so.
    if (!account || account->anonymous || account->uid.isEmpty())
        return std::nullopt;
    return account->uid;
}

bool CloudSyncPolicy::mayLeaveDevice(const QString &uid)
{
    const std::optional<QString> current = syncUid();
    return current && !uid.isEmpty() && *current == uid;
}

void CloudSyncPolicy::setAccountSource(AccountSource s) { source() = std::move(s); }

} // namespace corvane::platform
