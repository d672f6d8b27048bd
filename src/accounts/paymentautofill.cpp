#include "accounts/paymentautofill.h"

#include "accounts/logging.h"
#include "accounts/paymentmethodsservice.h"
#include "accounts/sensitiveactiongate.h"
#include "i18n/catalogregistry.h"
#include "platform/messagebarhost.h"
#include "platform/zone.h"
#include "webview/iwebviewcontroller.h"
#include "webview/pagechannels.h"
#include "webview/webviewtypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QUuid>

#include <QCoroFuture>

namespace corvane::accounts {

using namespace Qt::StringLiterals;

namespace {

PaymentAutofill *&installed()
{
    static PaymentAutofill *autofill = nullptr;
    return autofill;
}

const QUrl kPaymentMethodsPage{QStringLiteral("qrc:/Corvane/Accounts/qml/PaymentMethodsPage.qml")};

QString pm(const char *key) { return i18n::catalogText(u"payment_methods"_s, QString::fromLatin1(key)); }

QString jsonText(const QString &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

PaymentAutofill::PaymentAutofill(PaymentMethodsService &cards, SensitiveActionGate &gate, QObject *parent)
    : QObject(parent)
    , m_cards(cards)
    , m_gate(gate)
{
}

PaymentAutofill::~PaymentAutofill()
{
    if (installed() == this)
        installed() = nullptr;
}

PaymentAutofill *PaymentAutofill::instance() { return installed(); }

void PaymentAutofill::setInstance(PaymentAutofill *autofill) { installed() = autofill; }

PaymentAutofill *PaymentAutofill::create(QQmlEngine *, QJSEngine *)
{
    PaymentAutofill *autofill = installed();
    if (autofill)
        QQmlEngine::setObjectOwnership(autofill, QQmlEngine::CppOwnership);
    return autofill;
}

QString PaymentAutofill::fieldScript(const QString &token)
{
    static const QString source = QStringLiteral(R"JS((function () {
  if (window.__cvCardFieldsV1) return;
  window.__cvCardFieldsV1 = true;
  var TOKEN = __TOKEN__;
  var asked = false;
  function isCardNumber(input) {
    if (!input || input.tagName !== 'INPUT') return false;
    var auto = (input.getAttribute('autocomplete') || '').toLowerCase();
    if (auto.indexOf('cc-number') >= 0) return true;
    var name = ((input.name || '') + ' ' + (input.id || '')).toLowerCase();
    return /card.?num|cc.?num|cardnumber/.test(name);
  }
  document.addEventListener('focusin', function (event) {
    try {
      var input = event.target;
      if (asked || !isCardNumber(input) || input.value) return;
      asked = true;
      window.CorvanePayment.postMessage(JSON.stringify({ token: TOKEN, type: 'cardField' }));
    } catch (e) {}
  }, true);
})();)JS");
    QString script = source;
    script.replace(u"__TOKEN__"_s, jsonText(token));
    return script;
}

QString PaymentAutofill::fillScript(const QMap<QString, QString> &payload)
{
    static const QString source = QStringLiteral(R"JS((function () {
  var CARD = __CARD__;
  var names = { 'cc-number': /card.?num|cc.?num|cardnumber/, 'cc-name': /card.?holder|cc.?name|name.?on.?card/,
                'cc-exp-month': /exp.?month|cc.?month/, 'cc-exp-year': /exp.?year|cc.?year/,
                'cc-exp': /expir|cc.?exp/, 'postal-code': /zip|postal/ };
  function keyOf(input) {
    var auto = (input.getAttribute('autocomplete') || '').toLowerCase().split(/\s+/);
    for (var i = 0; i < auto.length; i++) if (CARD.hasOwnProperty(auto[i])) return auto[i];
    var name = ((input.name || '') + ' ' + (input.id || '')).toLowerCase();
    for (var key in names) if (names[key].test(name)) return key;
    return null;
  }
  function set(input, value) {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }
  var filled = 0;
  var inputs = document.querySelectorAll('input, select');
  for (var i = 0; i < inputs.length; i++) {
    var key = keyOf(inputs[i]);
    if (!key) continue;
    var value = CARD[key];
    if (key === 'cc-exp-year' && inputs[i].maxLength === 2) value = CARD['cc-exp-year-2'];
    if (!value) continue;
    set(inputs[i], value);
    filled++;
  }
  return filled;
})())JS");
    QJsonObject card;
    for (auto it = payload.begin(); it != payload.end(); ++it)
        card.insert(it.key(), it.value());
    QString script = source;
    script.replace(u"__CARD__"_s, QString::fromUtf8(QJsonDocument(card).toJson(QJsonDocument::Compact)));
    return script;
}

void PaymentAutofill::attach(webview::IWebViewController *controller)
{
    if (!controller)
        return;
    const QPointer<webview::IWebViewController> view(controller);
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    controller->registerChannel(webview::PageChannels::Payment, [this, view, token](const webview::ChannelMessage &message) {
        if (!view)
            return;
        const QJsonObject payload = QJsonDocument::fromJson(message.payload.toUtf8()).object();
        // Only the card-field script knows the token; a page posting on the channel opens nothing.
        if (payload.value(u"token"_s).toString() != token || payload.value(u"type"_s).toString() != u"cardField"_s) {
            emit messageRefused();
            return;
        }
        platform::Zone::spawn(showPaymentAutofillSheet(view));
    });
    controller->addDocumentCreationScript(fieldScript(token), webview::ScriptWorld::Application, false);
}

QCoro::Task<> PaymentAutofill::showPaymentAutofillSheet(webview::IWebViewController *controller)
{
    QPointer<PaymentAutofill> self(this);
    const QPointer<webview::IWebViewController> view(controller);
    co_await m_cards.load();
    if (!self || !view)
        co_return;
    m_pending = view;
    QVariantList entries;
    for (const QVariantMap &entry : m_cards.safePickerEntries())
        entries.append(entry);
    emit pickerRequested(entries);
}

QCoro::Task<bool> PaymentAutofill::fillPaymentFormForTab(webview::IWebViewController *controller, PaymentCard card)
{
    const QPointer<webview::IWebViewController> view(controller);
    if (!view)
        co_return false;
    const webview::ScriptResult result =
        co_await view->runScript(fillScript(card.toAutofillPayload()), webview::ScriptWorld::Application);
    if (!result.ok) {
        qCWarning(lcPersonalData).noquote() << "[PaymentAutofill] fill failed:" << result.error;
        co_return false;
    }
    platform::MessageBarHost::instance().show(card.displayName() + u" — "_s + pm("pm_autofill_use"), 3000);
    co_return true;
}

void PaymentAutofill::choose(const QString &id) { platform::Zone::spawn([](PaymentAutofill *self, QString id) -> QCoro::Task<> { co_await self->chooseTask(id); }(this, id)); }

QCoro::Task<bool> PaymentAutofill::chooseTask(QString id)
{
    QPointer<PaymentAutofill> self(this);
    const QPointer<webview::IWebViewController> view = m_pending;
    m_pending.clear();
    if (!view)
        co_return false;
    // Filling shows the card to the page: the same check as viewing the saved cards.
    const bool passed = co_await m_gate.authenticate(pm("pm_title"));
    if (!self || !passed || !view)
        co_return false;
    const std::optional<PaymentCard> card = m_cards.byId(id);
    if (!card)
        co_return false;
    const bool filled = co_await fillPaymentFormForTab(view, *card);
    if (filled && self)
        emit cardFilled(id);
    co_return filled;
}

void PaymentAutofill::manage()
{
    m_pending.clear();
    m_gate.openGuarded(pm("pm_title"), kPaymentMethodsPage);
}

void PaymentAutofill::dismiss() { m_pending.clear(); }

} // namespace corvane::accounts
