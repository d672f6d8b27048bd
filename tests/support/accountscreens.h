#pragma once

#include "accounts/paymentmethodsservice.h"
#include "accounts/views.h"
#include "platform/securestore.h"

#include <QQmlEngine>

#include <optional>

namespace corvane::testsupport {

struct GivenScreens {
    accounts::PaymentMethodsService *paymentMethods = nullptr;
};

// The accounts' screens' services for a test's engine: the ones a test hands (the service it
// checks), quiet ones of its own for the rest.
class OwnAccountScreens {
public:
    explicit OwnAccountScreens(GivenScreens given = {})
    {
        accounts::PaymentMethodsService &cards = given.paymentMethods ? *given.paymentMethods : m_cards.emplace(m_secrets);
        m_screens.emplace(accounts::AccountScreens{.paymentMethods = cards});
    }

    const accounts::AccountScreens &screens() const { return *m_screens; }
    void attachTo(QQmlEngine &engine) const { accounts::attachScreens(engine, *m_screens); }

private:
    platform::FakeSecureStore m_secrets;
    std::optional<accounts::PaymentMethodsService> m_cards;
    std::optional<accounts::AccountScreens> m_screens;
};

} // namespace corvane::testsupport
