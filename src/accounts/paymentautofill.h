#pragma once

#include "accounts/paymentcard.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace corvane::webview {
class IWebViewController;
struct ChannelMessage;
} // namespace corvane::webview

namespace corvane::accounts {

class PaymentMethodsService;
class SensitiveActionGate;

// Saved cards on checkout pages: a card-field script in the isolated world of the main frame asks,
// on the payment channel, for the picker when an empty card-number field gets focus; the picker
// (drawn by the dialog host) lists the cards without their numbers; the chosen card is filled only
// after the gate that guards viewing cards has passed, and its values reach the page through a
// JSON encoder. Messages carry the per-view token the script was injected with; anything else a
// page posts is dropped.
class PaymentAutofill : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    PaymentAutofill(PaymentMethodsService &cards, SensitiveActionGate &gate, QObject *parent = nullptr);
    ~PaymentAutofill() override;

    static PaymentAutofill *instance();
    static void setInstance(PaymentAutofill *autofill);
    static PaymentAutofill *create(QQmlEngine *, QJSEngine *);

    void attach(webview::IWebViewController *controller);

    // Loads the cards and asks the dialog host for the picker for this view.
    QCoro::Task<> showPaymentAutofillSheet(webview::IWebViewController *controller);
    // Fills the card into the view's page and shows "<name> — Fill card" for 3 s.
    QCoro::Task<bool> fillPaymentFormForTab(webview::IWebViewController *controller, PaymentCard card);

    // The picker's answers: a card id, "Manage cards", or closed.
    Q_INVOKABLE void choose(const QString &id);
    Q_INVOKABLE void manage();
    Q_INVOKABLE void dismiss();
    QCoro::Task<bool> chooseTask(QString id);

    static QString fieldScript(const QString &token);
    static QString fillScript(const QMap<QString, QString> &payload);

signals:
    // {id, label, subtitle, brand, last4} per card (empty: the "no saved cards" text).
    void pickerRequested(const QVariantList &entries);
    // A message on the channel was refused (no token).
    void messageRefused();
    // A card went into the page (for tests and diagnostics).
    void cardFilled(const QString &id);

private:
    PaymentMethodsService &m_cards;
    SensitiveActionGate &m_gate;
    // The view whose page asked for the picker that is open.
    QPointer<webview::IWebViewController> m_pending;
};

} // namespace corvane::accounts
