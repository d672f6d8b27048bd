/*
 * Puts together the accounts screens' services for a QML engine in a test. The constructor takes
 * each service from the test or builds one over this object's own stores and fakes, and attachTo
 * hands the resulting set to the engine.
 */
#pragma once

#include "accounts/datatransferservice.h"
#include "accounts/paymentmethodsservice.h"
#include "accounts/views.h"
#include "platform/filepicker.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/sharesheet.h"

#include <QQmlEngine>

#include <optional>

namespace corvane::testsupport {

// A null pointer asks OwnAccountScreens to build that service itself; one that is set is used in
// place and not owned.
struct GivenScreens {
    accounts::PaymentMethodsService *paymentMethods = nullptr;
    accounts::DataTransferService *dataTransfer = nullptr;
};

// The accounts' screens' services for a test's engine: the ones a test hands (the service it
// checks), quiet ones of its own for the rest.
class OwnAccountScreens {
public:
    explicit OwnAccountScreens(GivenScreens given = {})
    {
        accounts::PaymentMethodsService &cards = given.paymentMethods ? *given.paymentMethods : m_cards.emplace(m_secrets);
        accounts::DataTransferService &logins = given.dataTransfer ? *given.dataTransfer : m_logins.emplace(m_secrets, m_prefs, m_picker, m_sheet);
        m_screens.emplace(accounts::AccountScreens{.paymentMethods = cards, .dataTransfer = logins});
    }

    const accounts::AccountScreens &screens() const { return *m_screens; }
    void attachTo(QQmlEngine &engine) const { accounts::attachScreens(engine, *m_screens); }

private:
    // The stores and fakes come before the services built over them, so they are constructed first
    // and destroyed last.
    platform::PrefsStore m_prefs;
    platform::FakeSecureStore m_secrets;
    platform::FakeFilePicker m_picker;
    platform::UnavailableShareSheet m_sheet;
    std::optional<accounts::PaymentMethodsService> m_cards;
    std::optional<accounts::DataTransferService> m_logins;
    std::optional<accounts::AccountScreens> m_screens;
};

} // namespace corvane::testsupport
