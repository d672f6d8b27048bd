#pragma once

#include "accounts/paymentcard.h"

#include <QHash>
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
// after the gate that guards viewing cards has passed, only into the document and origin that
// asked and only into the visible fields of the asking form; its values reach the page through a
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

    // Who asked for the picker: the document (the id its card-field script drew), the origin the
    // view showed ("scheme://host:port") and how many loads the view had started by then.
    struct Asker {
        QString document;
        QString origin;
        quint64 loads = 0;
    };

    // Loads the cards and asks the dialog host for the picker for this view, unless the view has
    // moved on from the asker meanwhile.
    QCoro::Task<> showPaymentAutofillSheet(webview::IWebViewController *controller, Asker asker);
    // Fills the card into the visible fields of the asker's form, only while the view still holds
    // the asker's origin and document, and shows "<name> — Fill card" for 3 s.
    QCoro::Task<bool> fillPaymentFormForTab(webview::IWebViewController *controller, Asker asker, PaymentCard card);

    // The picker's answers: a card id, "Manage cards", or closed.
    Q_INVOKABLE void choose(const QString &id);
    Q_INVOKABLE void manage();
    Q_INVOKABLE void dismiss();
    QCoro::Task<bool> chooseTask(QString id);

    static QString fieldScript(const QString &token);
    static QString fillScript(const QString &document, const QString &origin, const QMap<QString, QString> &payload);
    // The form of a document id the card-field script draws: 32 lower-case hex digits.
    static bool isDocumentId(const QString &text);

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
    bool stillHolds(webview::IWebViewController *controller, const Asker &asker) const;

    // The view whose page asked for the picker that is open, and who in it asked.
    QPointer<webview::IWebViewController> m_pending;
    Asker m_asker;
    // Loads started per attached view.
    QHash<const webview::IWebViewController *, quint64> m_loads;
};

} // namespace corvane::accounts
