#pragma once

#include "accounts/browseraccountservice.h"
#include "accounts/browsersyncservice.h"
#include "accounts/views.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "support/fakedesktop.h"

#include <QQmlEngine>

namespace corvane::testsupport {

// An account service over these preferences (handed no authentication: no cloud behind it, never
// signed in; the quiet desktop's launcher, which opens nothing).
inline accounts::BrowserAccountService::Services quietAccountServices(platform::PrefsStore &prefs)
{
    accounts::BrowserAccountService::Services services{.launcher = quietDesktop().launcher};
    services.prefs = &prefs;
    return services;
}

// The account the views of a test's engine show, and the sync they pull through: the ones a test
// hands (those it checks), else quiet ones of its own, never signed in, over its own preferences
// and secure store.
class OwnSignedInAccount {
public:
    OwnSignedInAccount()
        : m_own(m_ownSync, nullptr, m_secrets, quietAccountServices(m_prefs))
        , m_account(m_own)
        , m_sync(m_ownSync)
    {
    }
    OwnSignedInAccount(accounts::BrowserAccountService &given, accounts::BrowserSyncService &sync)
        : m_own(m_ownSync, nullptr, m_secrets, quietAccountServices(m_prefs))
        , m_account(given)
        , m_sync(sync)
    {
    }
    OwnSignedInAccount(const OwnSignedInAccount &) = delete;

    accounts::BrowserAccountService &account() const { return m_account; }
    void attachTo(QQmlEngine &engine) const { accounts::attachAccount(engine, {.account = m_account, .sync = m_sync}); }

private:
    platform::PrefsStore m_prefs;
    platform::FakeSecureStore m_secrets;
    accounts::BrowserSyncService m_ownSync{nullptr};
    accounts::BrowserAccountService m_own;
    accounts::BrowserAccountService &m_account;
    accounts::BrowserSyncService &m_sync;
};

} // namespace corvane::testsupport
