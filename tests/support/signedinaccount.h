#pragma once

#include "accounts/browseraccountservice.h"
#include "accounts/views.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"

#include <QQmlEngine>

namespace corvane::testsupport {

// An account service over these stores, with no cloud behind it (never signed in).
inline accounts::BrowserAccountService::Services quietAccountServices(platform::PrefsStore &prefs, platform::SecureStore &secrets)
{
    accounts::BrowserAccountService::Services services;
    services.prefs = &prefs;
    services.secrets = &secrets;
    return services;
}

// The account the views of a test's engine show: the service a test hands (the one it checks), else
// a quiet one of its own, never signed in, over its own preferences and secure store.
class OwnSignedInAccount {
public:
    OwnSignedInAccount()
        : m_own(quietAccountServices(m_prefs, m_secrets))
        , m_account(m_own)
    {
    }
    explicit OwnSignedInAccount(accounts::BrowserAccountService &given)
        : m_own(quietAccountServices(m_prefs, m_secrets))
        , m_account(given)
    {
    }
    OwnSignedInAccount(const OwnSignedInAccount &) = delete;

    accounts::BrowserAccountService &account() const { return m_account; }
    void attachTo(QQmlEngine &engine) const { accounts::attachAccount(engine, {.account = m_account}); }

private:
    platform::PrefsStore m_prefs;
    platform::FakeSecureStore m_secrets;
    accounts::BrowserAccountService m_own;
    accounts::BrowserAccountService &m_account;
};

} // namespace corvane::testsupport
