#include "accounts/credentialautofill.h"

#include "accounts/autofillmessages.h"
#include "accounts/datatransferservice.h"
#include "accounts/fieldvisibility.h"
#include "accounts/logging.h"
#include "i18n/catalogregistry.h"
#include "platform/jsliteral.h"
#include "platform/messagebarhost.h"
#include "platform/origins.h"
#include "platform/zone.h"
#include "settings/browserprefs.h"
#include "webview/iwebviewcontroller.h"
#include "webview/pagechannels.h"
#include "webview/webviewtypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUuid>

namespace corvane::accounts {

using namespace Qt::StringLiterals;

namespace {

// One text as script text, so that no value can end the string it is written into.
QString jsonText(const QString &value) { return platform::jsStringLiteral(value); }

bool savingOn()
{
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    return prefs.passwordManager() && prefs.savePasswords();
}

} // namespace

CredentialAutofill::CredentialAutofill(DataTransferService &store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
}

QString CredentialAutofill::originOf(const QUrl &url)
{
    return platform::originKey(url);
}

bool CredentialAutofill::mayFill(const QString &host, const QJsonObject &entry, const QUrl &page)
{
    if (page.host().toLower() != host || host.isEmpty())
        return false;
    const QString origin = entry.value(u"origin"_s).toString();
    if (origin.isEmpty())
        return page.scheme() == u"https"_s && page.port(443) == 443;
    return origin == originOf(page);
}

QString CredentialAutofill::captureScript(const QString &token)
{
    static const QString source = QStringLiteral(R"JS((function () {
  if (window.__cvCredentialCaptureV1) return;
  window.__cvCredentialCaptureV1 = true;
  var TOKEN = __TOKEN__;
  function userField(form, password) {
    var inputs = form.querySelectorAll('input');
    var user = null;
    for (var i = 0; i < inputs.length; i++) {
      var input = inputs[i];
      if (input === password) break;
      var type = (input.type || 'text').toLowerCase();
      if ((type === 'text' || type === 'email' || type === 'tel') && input.value) user = input;
    }
    return user;
  }
  document.addEventListener('submit', function (event) {
    try {
      // Only a submit after the user acted in this page: a script that submits on its own, before
      // anyone touched the page, is not someone signing in.
      var activation = navigator.userActivation;
      if (!activation || !activation.hasBeenActive) return;
      var form = event.target;
      if (!form || !form.querySelector) return;
      var password = form.querySelector('input[type=password]');
      if (!password || !password.value) return;
      var user = userField(form, password);
      if (!user) return;
      window.CorvaneCredentials.postMessage(JSON.stringify(
        { token: TOKEN, username: String(user.value), password: String(password.value) }));
    } catch (e) {}
  }, true);
})();)JS");
    QString script = source;
    script.replace(u"__TOKEN__"_s, jsonText(token));
    return script;
}

QString CredentialAutofill::fillScript(const QString &origin, const QString &username, const QString &password)
{
    // Nothing is filled when the page loads: the login waits for the user's own press or key in a
    // form (a trusted event; a page's dispatched one is not, nor a key that lands in the field
    // because the page moved the focus there while the user typed elsewhere), and then goes only into the fields of
    // that form the user can see and type into, in this document of the login's origin.
    static const QString source = QStringLiteral(R"JS((function () {
  var ORIGIN = __ORIGIN__, USER = __USER__, PASS = __PASS__;
  function here() {
    return location.protocol + '//' + location.hostname.toLowerCase() + ':' +
        (location.port || (location.protocol === 'https:' ? '443' : '80'));
  }
  if (window.top !== window || here() !== ORIGIN) return false;
  if (window.__cvLoginFill) window.__cvLoginFill.disarm();
  // On screen, in a box of its own, not clipped, not faded and not under another element.
__SHOWN__
  // A press on the field, or a key in it after the user put the keyboard there.
__BY_USER__
  function set(input, value) {
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }
  function typeOf(input) { return (input.type || 'text').toLowerCase(); }
  function scopeOf(target) {
    if (!target || !target.closest) return null;
    var form = target.closest('form');
    if (form) return form;
    // A page with no form: its one password field and what comes before it.
    return document.forms.length === 0 && document.querySelectorAll('input[type=password]').length === 1 ? document : null;
  }
  function loginField(input) {
    var type = input && input.tagName === 'INPUT' ? typeOf(input) : '';
    return type === 'password' || type === 'text' || type === 'email' || type === 'tel';
  }
  function fields(scope) {
    var inputs = scope.querySelectorAll('input');
    var found = { password: null, user: null };
    for (var i = 0; i < inputs.length && !found.password; i++) {
      var input = inputs[i];
      if (!loginField(input) || !shown(input)) continue;
      if (typeOf(input) === 'password') found.password = input;
      else found.user = input;
    }
    return found;
  }
  function onInput(event) {
    // The user's own press or key, in a field of the login form they can see.
    var target = event.target;
    if (!loginField(target) || !byUser(event, target)) return;
    var scope = scopeOf(target);
    if (!scope || !shown(target) || !fields(scope).password) return;
    disarm();
    // Once more after the next frame is drawn: a field shown only for the moment of the press
    // is none the user saw.
    requestAnimationFrame(function () {
      if (!shown(target) || scopeOf(target) !== scope) return;
      var found = fields(scope);
      if (!found.password) return;
      if (found.user && !found.user.value) set(found.user, USER);
      if (!found.password.value) set(found.password, PASS);
    });
  }
  function disarm() {
    document.removeEventListener('pointerdown', onInput, true);
    document.removeEventListener('keydown', onInput, true);
    window.__cvLoginFill = null;
  }
  document.addEventListener('pointerdown', onInput, true);
  document.addEventListener('keydown', onInput, true);
  window.__cvLoginFill = { disarm: disarm };
  return true;
})())JS");
    QString script = source;
    script.replace(u"__SHOWN__"_s, fieldVisibilityScript());
    script.replace(u"__BY_USER__"_s, userInputScript());
    script.replace(u"__ORIGIN__"_s, jsonText(origin));
    script.replace(u"__USER__"_s, jsonText(username));
    script.replace(u"__PASS__"_s, jsonText(password));
    return script;
}

void CredentialAutofill::attach(webview::IWebViewController *controller, bool privateTab)
{
    if (!controller)
        return;
    const QPointer<webview::IWebViewController> view(controller);
    if (privateTab || controller->isOffTheRecord()) {
        // A private tab neither saves logins nor is offered any.
        controller->registerChannel(webview::PageChannels::Credentials, nullptr);
        return;
    }
    // The user's input is watched from each document's start, before the page's scripts run; the
    // fill armed after the load reads it.
    controller->addDocumentCreationScript(userInputWatchScript(), webview::ScriptWorld::Application, false);
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    controller->registerChannel(webview::PageChannels::Credentials, [this, view, token](const webview::ChannelMessage &message) {
        if (view)
            handleMessage(view, token, message);
    });
    followSwitches(controller, token);
    connect(controller, &webview::IWebViewController::pageFinished, this, [this, view](const QUrl &url, bool ok) {
        if (view && ok && settings::BrowserPrefs::instance().passwordManager())
            fill(view, url);
        else if (view && ok)
            emit fillChecked(url.host().toLower(), false);
    });
}

void CredentialAutofill::followSwitches(webview::IWebViewController *controller, const QString &token)
{
    // The capture script is there only while both switches are on.
    auto scriptId = std::make_shared<QString>();
    const QPointer<webview::IWebViewController> view(controller);
    auto update = [view, token, scriptId] {
        if (!view)
            return;
        if (savingOn() && scriptId->isEmpty())
            *scriptId = view->addDocumentCreationScript(captureScript(token), webview::ScriptWorld::Application, false);
        else if (!savingOn() && !scriptId->isEmpty()) {
            view->removeDocumentCreationScript(*scriptId);
            scriptId->clear();
        }
    };
    update();
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    connect(&prefs, &settings::BrowserPrefs::passwordManagerChanged, controller, update);
    connect(&prefs, &settings::BrowserPrefs::savePasswordsChanged, controller, update);
}

void CredentialAutofill::handleMessage(webview::IWebViewController *controller, const QString &token,
                                       const webview::ChannelMessage &message)
{
    if (!savingOn() || controller->isOffTheRecord()) {
        emit messageRefused();
        return;
    }
    // The page's word that the user was active is the page's; the press or key the window system
    // delivered to this view is ours.
    if (!controller->hadRecentUserGesture(submitGestureWindowMs)) {
        qCInfo(lcPersonalData) << "A sign-in submitted without the user's input was not saved";
        emit messageRefused();
        return;
    }
    // Only the capture script knows the token; a page posting on the channel gets nothing stored.
    const std::optional<autofillmessages::CapturedLogin> login = autofillmessages::decodeCapturedLogin(message.payload, token);
    // The login belongs to the address the view shows, whatever the message says.
    const QUrl page = controller->url();
    const QString host = page.host().toLower();
    if (!login || host.isEmpty() || (page.scheme() != u"https"_s && page.scheme() != u"http"_s)) {
        emit messageRefused();
        return;
    }
    const QString username = login->username;
    const QString password = login->password;
    QPointer<CredentialAutofill> self(this);
    platform::Zone::spawn([](QPointer<CredentialAutofill> self, DataTransferService *store, QString host, QString username,
                             QString password, QString origin) -> QCoro::Task<> {
        const auto saved = co_await store->savePageLogin(host, username, password, origin);
        if (!saved.ok()) {
            qCWarning(lcPersonalData).noquote() << "Credential save error:" << saved.error().message;
            co_return;
        }
        if (!self)
            co_return;
        if (saved.value() == DataTransferService::PageLogin::Saved)
            emit self->credentialSaved(host);
        else if (saved.value() == DataTransferService::PageLogin::Differs)
            self->offerUpdate(host, username, password, origin);
        if (self)
            emit self->signInHandled(host);
    }(self, &m_store, host, username, password, originOf(page)));
}

void CredentialAutofill::offerUpdate(const QString &host, const QString &username, const QString &password,
                                     const QString &origin)
{
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();
    const QString text = i18n::catalogText(u"data_transfer"_s, u"dt_update_login"_s, {{u"host"_s, host}});
    const int id = bars.show(text, updateOfferMs, i18n::catalogText(u"data_transfer"_s, u"dt_update_login_action"_s));
    m_offers.insert(host, Offer{username, password, origin, id});
    // One answer per bar: its action is the yes, any other close a no.
    auto answered = std::make_shared<QMetaObject::Connection>();
    *answered = connect(&bars, &platform::MessageBarHost::closed, this,
                        [this, host, id, answered](int closedId, platform::MessageBarHost::CloseReason reason) {
                            if (closedId != id)
                                return;
                            disconnect(*answered);
                            const auto it = m_offers.constFind(host);
                            if (it == m_offers.constEnd() || it->barId != id)
                                return;
                            if (reason == platform::MessageBarHost::CloseReason::Action)
                                acceptUpdate(host);
                            else
                                declineUpdate(host);
                        });
    emit updateOffered(host, username);
}

void CredentialAutofill::acceptUpdate(const QString &host)
{
    const auto it = m_offers.constFind(host);
    if (it == m_offers.constEnd())
        return;
    const Offer offer = *it;
    m_offers.erase(it);
    QPointer<CredentialAutofill> self(this);
    platform::Zone::spawn([](QPointer<CredentialAutofill> self, DataTransferService *store, QString host,
                             Offer offer) -> QCoro::Task<> {
        const platform::Status saved = co_await store->saveCredential(host, offer.username, offer.password, offer.origin);
        if (!saved.ok())
            qCWarning(lcPersonalData).noquote() << "Credential save error:" << saved.error().message;
        else if (self)
            emit self->credentialSaved(host);
    }(self, &m_store, host, offer));
}

void CredentialAutofill::declineUpdate(const QString &host) { m_offers.remove(host); }

void CredentialAutofill::fill(webview::IWebViewController *controller, const QUrl &url)
{
    const QPointer<webview::IWebViewController> view(controller);
    QPointer<CredentialAutofill> self(this);
    platform::Zone::spawn([](QPointer<CredentialAutofill> self, QPointer<webview::IWebViewController> view,
                             DataTransferService *store, QUrl url) -> QCoro::Task<> {
        const QString host = url.host().toLower();
        const QJsonObject entry = co_await store->credentialForFill(host);
        if (!self || !view || view->url() != url)
            co_return;
        if (!mayFill(host, entry, url)) {
            emit self->fillChecked(host, false);
            co_return;
        }
        // The script checks the origin again inside the page, in case it moved on meanwhile, and
        // waits there for the user's first press or key in a form.
        view->runScript(fillScript(originOf(url), entry.value(u"username"_s).toString(), entry.value(u"password"_s).toString()),
                        webview::ScriptWorld::Application);
        emit self->fillChecked(host, true);
    }(self, view, &m_store, url));
}

} // namespace corvane::accounts
