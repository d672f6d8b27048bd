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
// on the payment channel, for the picker at the user's own press or key in an empty card-number
// field they see, once per page; the ask counts only from the view on screen that the user's input
// reached, and only while no picker is open. The picker (drawn by the dialog host) names the asking
// site as the address bar writes its host and lists the cards without their numbers; the chosen
// card is filled only after the gate that guards viewing cards has passed, only while the asking
// view is still on screen with the document and origin that asked, only when the asking field is
// still visible where the user pressed it, and only into the visible fields of the asking form;
// its values reach the page through a JSON encoder. Messages carry the per-view token the script
// was injected with; anything else a page posts is dropped.
class PaymentAutofill : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    PaymentAutofill(PaymentMethodsService &cards, SensitiveActionGate &gate, QObject *parent = nullptr);
    ~PaymentAutofill() override;

    // The engine's own, named by the dialogs table attached to it (accounts/views.h).
    static PaymentAutofill *create(QQmlEngine *, QJSEngine *);

    void attach(webview::IWebViewController *controller);

    // Who asked for the picker: the document (the id its card-field script drew), the origin the
    // view showed ("scheme://host:port") and how many loads the view had started by then.
    struct Asker {
        QString document;
        QString origin;
        quint64 loads = 0;
        // The asking site as the address bar shows it, for the picker.
        QString host;
    };
    // How recent the user's press or key in the view must be for its page's ask to count.
    static constexpr qint64 askGestureMs = 2000;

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
    // {id, label, subtitle, brand, last4} per card (empty: the "no saved cards" text), and the
    // site that will receive the card.
    void pickerRequested(const QVariantList &entries, const QString &site);
    // An ask with the right token was refused (not the user's, not the view on screen, asked
    // before on this page, or another picker open).
    void askRefused();
    // A message on the channel was refused (no token).
    void messageRefused();
    // A card went into the page (for tests and diagnostics).
    void cardFilled(const QString &id);

private:
    PaymentMethodsService &m_cards;
    SensitiveActionGate &m_gate;
    bool stillHolds(webview::IWebViewController *controller, const Asker &asker) const;
    bool mayAsk(webview::IWebViewController *controller, const Asker &asker) const;

    // The view whose page asked for the picker that is open, and who in it asked.
    QPointer<webview::IWebViewController> m_pending;
    Asker m_asker;
    // Loads started per attached view.
    QHash<const webview::IWebViewController *, quint64> m_loads;
    // Per attached view, the load whose page has asked.
    QHash<const webview::IWebViewController *, quint64> m_asked;
};

} // namespace corvane::accounts
