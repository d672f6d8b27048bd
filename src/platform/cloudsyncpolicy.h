#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace corvane::platform {

// The account as cloud sync needs to know it: its uid and whether it is an anonymous one.
struct SyncAccount {
    QString uid;
    bool anonymous = true;
};

// The one place that decides whether the user's data may leave this device. Every sync path (the
// browsing data, saved links, playlists, the audio library, the play history, the site store, media
// sync) asks it before it sends or fetches anything: only a provider account's data syncs, and only
// into that account's own documents. An anonymous account, nobody signed in, or a uid that is not the
// current account's: nothing leaves, and no request is made.
//
// The account service tells it who is signed in (the accounts install function sets the source);
// until then it asks the cloud authentication layer directly.
class CloudSyncPolicy {
public:
    using AccountSource = std::function<std::optional<SyncAccount>()>;

    // The uid whose cloud documents may be read and written now; none: everything stays here.
    static std::optional<QString> syncUid();
    // True only when uid is the current provider account's (a sync begun for an account the user
    // has since left sends nothing more).
    static bool mayLeaveDevice(const QString &uid);

    // Null: back to the cloud authentication layer's current user.
    static void setAccountSource(AccountSource source);
};

} // namespace corvane::platform
