#pragma once

#include "accounts/browseraccountservice.h"
#include "accounts/views.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"

#include <QQmlEngine>

namespace corvane::testsupport {

// The account the views of a test's engine show: the service a test hands (the one it checks), else
// a quiet one of its own, never signed in, over its own preferences and secure store.
class OwnSignedInAccount {
public:
    OwnSignedInAccount()
        : m_own(accounts::BrowserAccountService::Services{.prefs = &m_prefs, .secrets = &m_secrets})
        , m_account(m_own)
    {
    }
    explicit OwnSignedInAccount(accounts::BrowserAccountService &given)
        : m_own(accounts::BrowserAccountService::Services{.prefs = &m_prefs, .secrets = &m_secrets})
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
