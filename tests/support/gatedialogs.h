#pragma once

#include "accounts/paymentautofill.h"
#include "accounts/paymentmethodsservice.h"
#include "accounts/ratingdialogmanager.h"
#include "accounts/sensitiveactiongate.h"
#include "accounts/views.h"
#include "platform/launcher.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "uikit/qmltables.h"

#include <QQmlEngine>

#include <optional>

namespace corvane::testsupport {

struct GivenDialogs {
    accounts::SensitiveActionGate *gate = nullptr;
    accounts::PaymentAutofill *cards = nullptr;
    accounts::RatingDialogManager *rating = nullptr;
};

// The dialog host's three services for a test's engine: the ones a test hands (the gate, the card
// picker or the rating prompt it checks), quiet ones of its own for the rest.
class OwnGateDialogs {
public:
    explicit OwnGateDialogs(GivenDialogs given = {})
    {
        accounts::SensitiveActionGate &gate = given.gate ? *given.gate : m_gate.emplace(m_pins, nullptr);
        accounts::PaymentAutofill &cards = given.cards ? *given.cards : m_cards.emplace(m_cardStore, gate);
        accounts::RatingDialogManager &rating = given.rating ? *given.rating : m_rating.emplace(m_prefs, m_launcher);
        m_dialogs.emplace(accounts::GateDialogs{.gate = gate, .cards = cards, .rating = rating});
    }

    const accounts::GateDialogs &dialogs() const { return *m_dialogs; }
    void attachTo(QQmlEngine &engine) const { accounts::attachDialogs(engine, *m_dialogs); }

private:
    platform::PrefsStore m_prefs;
    platform::FakeSecureStore m_secrets;
    platform::FakeLauncher m_launcher;
    platform::PinGate m_pins{m_prefs, m_secrets};
    accounts::PaymentMethodsService m_cardStore{m_secrets};
    std::optional<accounts::SensitiveActionGate> m_gate;
    std::optional<accounts::PaymentAutofill> m_cards;
    std::optional<accounts::RatingDialogManager> m_rating;
    std::optional<accounts::GateDialogs> m_dialogs;
};

} // namespace corvane::testsupport
