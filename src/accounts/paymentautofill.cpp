#include "accounts/paymentautofill.h"

#include "accounts/views.h"
#include "uikit/qmltables.h"
#include "accounts/autofillmessages.h"
#include "accounts/fieldvisibility.h"
#include "accounts/logging.h"
#include "accounts/paymentmethodsservice.h"
#include "accounts/sensitiveactiongate.h"
#include "i18n/catalogregistry.h"
#include "platform/displayhost.h"
#include "platform/jsliteral.h"
#include "platform/messagebarhost.h"
#include "platform/origins.h"
#include "platform/zone.h"
#include "webview/iwebviewcontroller.h"
#include "webview/pagechannels.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webviewtypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUuid>

#include <QCoroFuture>

namespace corvane::accounts {

using namespace Qt::StringLiterals;

namespace {

const QUrl kPaymentMethodsPage{QStringLiteral("qrc:/Corvane/Accounts/qml/PaymentMethodsPage.qml")};

QString pm(const char *key) { return i18n::catalogText(u"payment_methods"_s, QString::fromLatin1(key)); }

// One text as script text, so that no value can end the string it is written into.
QString jsonText(const QString &value) { return platform::jsStringLiteral(value); }

// The host as the address bar writes it in its short form: by the confusable rules, without "www.".
QString addressBarHost(const QUrl &url)
{
    QString host = platform::displayHost(url.host(QUrl::FullyEncoded));
    if (host.startsWith(u"www."_s, Qt::CaseInsensitive))
        host.remove(0, 4);
    return host;
}

// Whether the view is on screen for the user: its item shown (the active tab's, or the split
// partner's; a background tab's is hidden) in an exposed window.
bool shownToUser(webview::IWebViewController *controller)
{
    const auto *view = qobject_cast<webview::QuickWebViewController *>(controller);
    const QQuickItem *item = view ? view->viewItem() : nullptr;
    if (!item || !item->isVisible() || item->width() < 2 || item->height() < 2)
        return false;
    const QQuickWindow *window = item->window();
    return window && window->isExposed() && window->visibility() != QWindow::Minimized;
}

} // namespace

PaymentAutofill::PaymentAutofill(PaymentMethodsService &cards, SensitiveActionGate &gate, QObject *parent)
    : QObject(parent)
    , m_cards(cards)
    , m_gate(gate)
{
}

PaymentAutofill::~PaymentAutofill() = default;

PaymentAutofill *PaymentAutofill::create(QQmlEngine *engine, QJSEngine *)
{
    PaymentAutofill *autofill = &uikit::engineTable<GateDialogs>(*engine, "PaymentAutofill").cards;
    QQmlEngine::setObjectOwnership(autofill, QQmlEngine::CppOwnership);
    return autofill;
}

QString PaymentAutofill::fieldScript(const QString &token)
{
    // DOC names this document: a new document runs the script afresh and draws a new one, so a
    // fill meant for the document that asked never lands in the one that followed it. Only this
    // world sees the filler it leaves on window; the page's own scripts cannot reach it.
    static const QString source = QStringLiteral(R"JS((function () {
  if (window.__cvCardFieldsV1) return;
  var TOKEN = __TOKEN__;
  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var DOC = '';
  for (var b = 0; b < bytes.length; b++) DOC += ('0' + bytes[b].toString(16)).slice(-2);
  var asker = null, askedAt = null;
  var names = { 'cc-number': /card.?num|cc.?num|cardnumber/, 'cc-name': /card.?holder|cc.?name|name.?on.?card/,
                'cc-exp-month': /exp.?month|cc.?month/, 'cc-exp-year': /exp.?year|cc.?year/,
                'cc-exp': /expir|cc.?exp/, 'postal-code': /zip|postal/ };
  function isCardNumber(input) {
    if (!input || input.tagName !== 'INPUT') return false;
    var auto = (input.getAttribute('autocomplete') || '').toLowerCase();
    if (auto.indexOf('cc-number') >= 0) return true;
    var name = ((input.name || '') + ' ' + (input.id || '')).toLowerCase();
    return names['cc-number'].test(name);
  }
  function here() {
    return location.protocol + '//' + location.hostname.toLowerCase() + ':' +
        (location.port || (location.protocol === 'https:' ? '443' : '80'));
  }
  function keyOf(input, card) {
    var auto = (input.getAttribute('autocomplete') || '').toLowerCase().split(/\s+/);
    for (var i = 0; i < auto.length; i++) if (card.hasOwnProperty(auto[i])) return auto[i];
    var name = ((input.name || '') + ' ' + (input.id || '')).toLowerCase();
    for (var key in names) if (names[key].test(name)) return key;
    return null;
  }
  // What the user can see and type into, and the user's own input in it: the fill scripts' shared rules.
__SHOWN__
__BY_USER__
  function place(input) {
    var r = input.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].join(',');
  }
  function set(input, value) {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }
  function fill(doc, origin, card) {
    // The field that asked, where the user pressed it and in view, in the page the user sees:
    // one covered, moved or faded since then takes nothing.
    if (doc !== DOC || origin !== here() || !asker || !shown(asker) || place(asker) !== askedAt) return 0;
    if (document.visibilityState !== 'visible') return 0;
    var form = asker.form;
    var inputs = form ? form.elements : [asker];
    var filled = 0;
    for (var i = 0; i < inputs.length; i++) {
      var input = inputs[i];
      if (input.tagName !== 'INPUT' && input.tagName !== 'SELECT') continue;
      var key = keyOf(input, card);
      if (!key || !shown(input)) continue;
      var value = card[key];
      if (key === 'cc-exp-year' && input.maxLength === 2) value = card['cc-exp-year-2'];
      if (!value) continue;
      set(input, value);
      filled++;
    }
    return filled;
  }
  Object.defineProperty(window, '__cvCardFieldsV1', { value: Object.freeze({ fill: fill }) });
  // One ask per document, at the user's own press or key in an empty card number they can see.
  function onInput(event) {
    try {
      var input = event.target;
      if (asker || !isCardNumber(input) || input.value || !byUser(event, input) || !shown(input)) return;
      asker = input;
      askedAt = place(input);
      window.CorvanePayment.postMessage(JSON.stringify({ token: TOKEN, type: 'cardField', doc: DOC }));
    } catch (e) {}
  }
  document.addEventListener('pointerdown', onInput, true);
  document.addEventListener('keydown', onInput, true);
})();)JS");
    QString script = source;
    script.replace(u"__SHOWN__"_s, fieldVisibilityScript());
    script.replace(u"__BY_USER__"_s, userInputScript());
    script.replace(u"__TOKEN__"_s, jsonText(token));
    return script;
}

QString PaymentAutofill::fillScript(const QString &document, const QString &origin, const QMap<QString, QString> &payload)
{
    // The field script checks the document and the origin again inside the page, in case the tab
    // moved on after the checks on this side.
    static const QString source = QStringLiteral(R"JS((function () {
  var fields = window.__cvCardFieldsV1;
  if (!fields || typeof fields.fill !== 'function') return 0;
  return fields.fill(__DOC__, __ORIGIN__, __CARD__);
})())JS");
    QJsonObject card;
    for (auto it = payload.begin(); it != payload.end(); ++it)
        card.insert(it.key(), it.value());
    QString script = source;
    script.replace(u"__DOC__"_s, jsonText(document));
    script.replace(u"__ORIGIN__"_s, jsonText(origin));
    script.replace(u"__CARD__"_s, QString::fromUtf8(QJsonDocument(card).toJson(QJsonDocument::Compact)));
    return script;
}

void PaymentAutofill::attach(webview::IWebViewController *controller)
{
    if (!controller)
        return;
    const QPointer<webview::IWebViewController> view(controller);
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Every load the view starts makes what was asked before it belong to another document.
    m_loads.insert(controller, 0);
    connect(controller, &webview::IWebViewController::pageStarted, this, [this, controller] { ++m_loads[controller]; });
    connect(controller, &QObject::destroyed, this, [this, controller] {
        m_loads.remove(controller);
        m_asked.remove(controller);
    });
    controller->registerChannel(webview::PageChannels::Payment, [this, view, token](const webview::ChannelMessage &message) {
        if (!view)
            return;
        // Only the card-field script knows the token; a page posting on the channel opens nothing.
        const std::optional<QString> ask = autofillmessages::decodeCardFieldAsk(message.payload, token);
        if (!ask) {
            emit messageRefused();
            return;
        }
        const QString document = *ask;
        // The ask belongs to the address the view showed when it arrived, whatever the message says.
        const Asker asker{document, platform::originKey(message.pageUrl), m_loads.value(view.data()),
                          addressBarHost(message.pageUrl)};
        if (!mayAsk(view, asker)) {
            qCInfo(lcPersonalData) << "A card ask the user did not make in the tab they see was refused";
            emit askRefused();
            return;
        }
        // The sheet is this asker's from now on: no other ask takes it while the cards load.
        m_pending = view;
        m_asker = asker;
        m_asked.insert(view.data(), asker.loads);
        platform::Zone::spawn(showPaymentAutofillSheet(view, asker));
    });
    controller->addDocumentCreationScript(userInputWatchScript(), webview::ScriptWorld::Application, false);
    controller->addDocumentCreationScript(fieldScript(token), webview::ScriptWorld::Application, false);
}

bool PaymentAutofill::isDocumentId(const QString &text) { return autofillmessages::isDocumentId(text); }

bool PaymentAutofill::mayAsk(webview::IWebViewController *controller, const Asker &asker) const
{
    // One sheet at a time, one ask per page a view shows, and only at the user's own press or key
    // in the view they see.
    if (m_pending)
        return false;
    const auto asked = m_asked.constFind(controller);
    if (asked != m_asked.constEnd() && *asked == asker.loads)
        return false;
    return controller->hadRecentUserGesture(askGestureMs) && stillHolds(controller, asker);
}

bool PaymentAutofill::stillHolds(webview::IWebViewController *controller, const Asker &asker) const
{
    // Every ask and every fill passes here: the view is the one on screen, still on the asker's
    // page.
    if (!controller || asker.origin.isEmpty() || !shownToUser(controller))
        return false;
    const QUrl page = controller->url();
    if (page.scheme() != u"https"_s && page.scheme() != u"http"_s)
        return false;
    return platform::originKey(page) == asker.origin && m_loads.value(controller) == asker.loads;
}

QCoro::Task<> PaymentAutofill::showPaymentAutofillSheet(webview::IWebViewController *controller, Asker asker)
{
    QPointer<PaymentAutofill> self(this);
    const QPointer<webview::IWebViewController> view(controller);
    co_await m_cards.load();
    if (!self)
        co_return;
    if (!view || !stillHolds(view, asker)) {
        if (m_pending == view && m_asker.document == asker.document) {
            m_pending.clear();
            m_asker = {};
        }
        co_return;
    }
    QVariantList entries;
    for (const QVariantMap &entry : m_cards.safePickerEntries())
        entries.append(entry);
    emit pickerRequested(entries, asker.host);
}

QCoro::Task<bool> PaymentAutofill::fillPaymentFormForTab(webview::IWebViewController *controller, Asker asker, PaymentCard card)
{
    const QPointer<webview::IWebViewController> view(controller);
    if (!view || !stillHolds(view, asker)) {
        qCWarning(lcPersonalData).noquote() << "[PaymentAutofill] the tab moved on; no card filled";
        co_return false;
    }
    const webview::ScriptResult result = co_await view->runScript(
        fillScript(asker.document, asker.origin, card.toAutofillPayload()), webview::ScriptWorld::Application);
    if (!result.ok) {
        qCWarning(lcPersonalData).noquote() << "[PaymentAutofill] fill failed:" << result.error;
        co_return false;
    }
    // The page script answers how many fields it filled: none when the document is not the one
    // that asked.
    if (result.json.toInt() <= 0) {
        qCWarning(lcPersonalData).noquote() << "[PaymentAutofill] the page that asked is gone; no card filled";
        co_return false;
    }
    platform::MessageBarHost::instance().show(card.displayName() + u" — "_s + pm("pm_autofill_use"), 3000);
    co_return true;
}

void PaymentAutofill::choose(const QString &id)
{
    platform::Zone::spawn([](PaymentAutofill *self, QString id) -> QCoro::Task<> { co_await self->chooseTask(id); }(this, id));
}

QCoro::Task<bool> PaymentAutofill::chooseTask(QString id)
{
    QPointer<PaymentAutofill> self(this);
    const QPointer<webview::IWebViewController> view = m_pending;
    const Asker asker = m_asker;
    m_pending.clear();
    m_asker = {};
    if (!view)
        co_return false;
    // Filling shows the card to the page: the same check as viewing the saved cards.
    const bool passed = co_await m_gate.authenticate(pm("pm_title"));
    if (!self || !passed || !view)
        co_return false;
    const std::optional<PaymentCard> card = m_cards.fullCard(id, CheckedCardRead());
    if (!card)
        co_return false;
    const bool filled = co_await fillPaymentFormForTab(view, asker, *card);
    if (filled && self)
        emit cardFilled(id);
    co_return filled;
}

void PaymentAutofill::manage()
{
    m_pending.clear();
    m_asker = {};
    m_gate.openGuarded(pm("pm_title"), kPaymentMethodsPage);
}

void PaymentAutofill::dismiss()
{
    m_pending.clear();
    m_asker = {};
}

} // namespace corvane::accounts
