#pragma once

class QQmlEngine;

namespace corvane::accounts {

class PaymentAutofill;
class RatingDialogManager;
class SensitiveActionGate;

// What the dialog host (SensitiveGateDialogs.qml) of an engine answers: the sensitive-action gate's
// PIN and set-up dialogs, the card picker of the checkout pages and the rating prompt. The
// composition root attaches the services it made to each engine that draws the host; the engine's
// singletons of these three types are these objects (each member has no default, so a table that
// leaves one out does not compile).
struct GateDialogs {
    SensitiveActionGate &gate;
    PaymentAutofill &cards;
    RatingDialogManager &rating;
};

void attachDialogs(QQmlEngine &engine, GateDialogs dialogs);

} // namespace corvane::accounts
