/*
 * Runs one browser sign-in from start to result over a loopback HTTP server. run() listens, makes
 * the state, opens the browser and suspends until the flow is settled. Requests reach handle(),
 * which checks the state, serves the start page and turns a POST to /callback into a result or a
 * failure. That POST, the timeout and a browser that does not open lead to settle(), which keeps
 * the first outcome in m_result and wakes run() through the settled signal. An object serves a
 * single run(), since m_result is never cleared.
 */
#include "accounts/federatedsignin.h"

#include "accounts/logging.h"
#include "platform/cloudauth.h"
#include "settings/orderedjson.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringDecoder>

namespace corvane::accounts {

using platform::LoopbackRequest;
using platform::LoopbackResponse;

namespace {
// 65 characters, each of which passes through a URL query without percent-encoding. 48 draws from
// them give about 289 bits.
const QString kNonceAlphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-._");

// Every id but Apple's is labelled Google, while the start page's script tests for 'google.com'
// instead; a third provider needs a branch in both places.
QString labelOf(const QString &providerId)
{
    return providerId == platform::CloudAuth::appleProviderId ? QStringLiteral("Apple") : QStringLiteral("Google");
}

// A JSON literal that is safe inside a <script> element.
QString scriptLiteral(const QJsonValue &value)
{
    QString text = QString::fromUtf8(settings::encodeJsonValue(value));
    text.replace(QLatin1Char('<'), QStringLiteral("\\u003c"))
        .replace(QChar(0x2028), QStringLiteral("\\u2028"))
        .replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return text;
}

// A member of the posted object as text: absent or null give none.
std::optional<QString> textMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return settings::jsonValueAsText(value);
}

const char kPageStyle[] = R"(
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;background:#0e0f13;
color:#f2f3f5;font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
.card{max-width:420px;margin:24px;padding:32px;border-radius:20px;background:#1a1c22;
box-shadow:0 12px 40px rgba(0,0,0,.45)}
.brand{font-weight:700;letter-spacing:.08em;text-transform:uppercase;color:#8b93a7;font-size:13px}
h1{font-size:24px;margin:12px 0}
p{line-height:1.5;color:#c5c9d3}
button{width:100%;padding:14px;margin-top:16px;border:0;border-radius:12px;background:#4285f4;color:#fff;
font-size:16px;font-weight:600;cursor:pointer}
button:disabled{opacity:.6;cursor:default}
#status{min-height:1.5em;color:#ffb4a9}
)";
} // namespace

FederatedSignIn::FederatedSignIn(QString providerId, platform::CloudConfig config,
                                 std::function<bool(const QUrl &)> openExternal, QObject *parent)
    : QObject(parent)
    , m_providerId(std::move(providerId))
    , m_config(std::move(config))
    , m_openExternal(std::move(openExternal))
{
    // The handler captures this, so the destructor closes the server before the members go.
    m_server.setHandler([this](const LoopbackRequest &request) { return handle(request); });
}

FederatedSignIn::~FederatedSignIn()
{
    m_timeout.cancel();
    m_server.close();
}

QString FederatedSignIn::generateNonce()
{
    QString nonce;
    nonce.reserve(48);
    QRandomGenerator *random = QRandomGenerator::system();
    // bounded(65) gives 0 to 64, so each character is equally likely and the index stays inside
    // the alphabet.
    for (int i = 0; i < 48; ++i)
        nonce += kNonceAlphabet.at(int(random->bounded(quint32(kNonceAlphabet.size()))));
    return nonce;
}

// Has a usable origin and state only after run() has listened and made the nonce. The state
// travels in the query because handle() looks for it there on every request, the browser's
// preflight included.
QUrl FederatedSignIn::callbackUrl() const
{
    QUrl url(m_server.origin() + QStringLiteral("/callback"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(m_state)));
    url.setQuery(query);
    return url;
}

// The page signs in from a button press because browsers block popups that no user action opened.
// It takes the tokens from the credential first and from the raw token response second, and treats
// having neither as an error. Success and error both go to /callback as JSON; the error form
// carries "error" and "code", which handle() sorts.
QString FederatedSignIn::windowsAuthStartHtml(const QString &providerId, const QString &state,
                                              const platform::CloudConfig &config)
{
    const QString label = labelOf(providerId);
    // This goes into an HTML attribute, hence the HTML escaping; the values inside the script go
    // through scriptLiteral() instead.
    const QString sdk = config.scriptHost.toString(QUrl::FullyEncoded).toHtmlEscaped();
    // The single arg() call with all the values fills the places in one pass. Chained calls would
    // scan inserted text again, and an encoded address holding "%20" would then look like place
    // number 20.
    return QStringLiteral(R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width,initial-scale=1">
<title>Sign in to Corvane</title><style>%1</style></head>
<body><main class="card" id="card">
<div class="brand">Corvane</div>
<h1>Sign in with %2</h1>
<p>Continue in this secure browser window. You can use your password, passkey, phone, or QR code when %2 offers it. Corvane receives only the account credential needed to complete Firebase sign-in.</p>
<button id="continue">Continue with %2</button>
<p id="status" role="status"></p>
</main>
<script src="%3/firebasejs/10.14.1/firebase-app-compat.js"></script>
<script src="%3/firebasejs/10.14.1/firebase-auth-compat.js"></script>
<script>
const firebaseConfig = %4;
const providerId = %5;
const state = %6;
const label = %7;
firebase.initializeApp(firebaseConfig);
const auth = firebase.auth();
auth.useDeviceLanguage();
function postResult(payload) {
  return fetch('/callback?state=' + encodeURIComponent(state), {
    method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(payload)});
}
function showSignedIn() {
  const card = document.getElementById('card');
  const brand = document.createElement('div'); brand.className = 'brand'; brand.textContent = 'Corvane';
  const heading = document.createElement('h1'); heading.textContent = 'Signed in';
  const text = document.createElement('p'); text.textContent = 'You can close this window and return to Corvane.';
  card.replaceChildren(brand, heading, text);
}
document.getElementById('continue').addEventListener('click', async () => {
  const button = document.getElementById('continue');
  const status = document.getElementById('status');
  button.disabled = true;
  status.textContent = 'Opening ' + label + '\u2026';
  try {
    let provider;
    if (providerId === 'google.com') {
      provider = new firebase.auth.GoogleAuthProvider();
      provider.addScope('email');
      provider.addScope('profile');
      provider.setCustomParameters({prompt: 'select_account'});
    } else {
      provider = new firebase.auth.OAuthProvider(providerId);
      provider.addScope('email');
      provider.addScope('name');
    }
    const result = await auth.signInWithPopup(provider);
    const providerClass = providerId === 'google.com' ? firebase.auth.GoogleAuthProvider : firebase.auth.OAuthProvider;
    const credential = result.credential
      || (providerClass.credentialFromResult ? providerClass.credentialFromResult(result) : null);
    const tokens = result._tokenResponse || {};
    const user = result.user || {};
    const payload = {
      idToken: (credential && credential.idToken) || tokens.oauthIdToken || null,
      accessToken: (credential && credential.accessToken) || tokens.oauthAccessToken || null,
      displayName: user.displayName || null,
      email: user.email || null,
      photoUrl: user.photoURL || null
    };
    if (!payload.idToken && !payload.accessToken)
      throw new Error(label + ' completed sign-in but returned no provider credential.');
    const answer = await postResult(payload);
    if (!answer.ok)
      throw new Error('Corvane could not receive the sign-in result.');
    showSignedIn();
  } catch (error) {
    const message = (error && error.message) || String(error);
    try { await postResult({error: message, code: (error && error.code) || ''}); } catch (ignored) {}
    status.textContent = message;
    button.disabled = false;
  }
});
</script></body></html>
)")
        .arg(QString::fromLatin1(kPageStyle), label, sdk, scriptLiteral(config.webConfig()), scriptLiteral(providerId),
             scriptLiteral(state), scriptLiteral(label));
}

// The reported error only picks between two fixed texts and is not shown itself, so nothing from
// the request reaches the markup.
QString FederatedSignIn::windowsAuthFinishedHtml(const std::optional<QString> &error)
{
    const bool failed = error && !error->isEmpty();
    return QStringLiteral(R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Corvane sign-in</title><style>%1</style></head>
<body><main class="card"><div class="brand">Corvane</div><h1>%2</h1><p>%3</p></main></body></html>
)")
        .arg(QString::fromLatin1(kPageStyle),
             failed ? QStringLiteral("Sign-in was not completed") : QStringLiteral("Signed in"),
             failed ? QStringLiteral("Return to Corvane and try again.")
                    : QStringLiteral("You can close this window and return to Corvane."));
}

void FederatedSignIn::setWindowsAuthResponseHeaders(LoopbackResponse &response)
{
    // The popup must keep its link to the page that opened it, or signInWithPopup cannot get its
    // result back; plain "same-origin" would cut that link. The caching headers keep a page that
    // holds the state out of the browser's cache.
    response.setHeader("Cross-Origin-Opener-Policy", "same-origin-allow-popups");
    response.setHeader("Cache-Control", "no-store, max-age=0");
    response.setHeader("Pragma", "no-cache");
}

bool FederatedSignIn::setWindowsAuthCorsHeaders(const LoopbackRequest &request, LoopbackResponse &response) const
{
    const QString origin = QString::fromLatin1(request.header("Origin"));
    // A request without an Origin header is handled like one from the start page itself; neither
    // needs the cross-origin headers below.
    if (!request.hasHeader("Origin") || origin == m_server.origin()) {
        setWindowsAuthResponseHeaders(response);
        return true;
    }
    const QString hosting = m_config.hostingOrigin();
    // Without the empty check, a config with no hosting origin would match a request whose Origin
    // header is present but empty.
    if (hosting.isEmpty() || origin != hosting)
        return false;
    response.setHeader("access-control-allow-origin", hosting.toLatin1());
    response.setHeader("access-control-allow-methods", "POST, OPTIONS");
    response.setHeader("access-control-allow-headers", "Content-Type");
    // The hosted page is on the public web and posts to a loopback address, for which browsers may
    // ask this extra permission in the preflight.
    response.setHeader("Access-Control-Allow-Private-Network", "true");
    response.setHeader("vary", "Origin");
    setWindowsAuthResponseHeaders(response);
    return true;
}

// Searches the code and the message together, so a known code is found in either:
// "auth/popup-closed-by-user" contains "popup-closed-by-user" and gives Cancelled. The first
// matching row wins; with no match the page's own message is kept and the reason is Failed.
SignInFailure FederatedSignIn::windowsAuthFailure(const QString &error, const std::optional<QString> &code)
{
    using Reason = SignInFailure::Reason;
    struct Known {
        QLatin1StringView code;
        Reason reason;
        QLatin1StringView detail;
    };
    // Entries must be lower case, because the text they are sought in is lowered first.
    static const Known known[]{
        {QLatin1StringView("popup-closed-by-user"), Reason::Cancelled, QLatin1StringView("Sign-in was cancelled.")},
        {QLatin1StringView("cancelled-popup-request"), Reason::Cancelled, QLatin1StringView("Sign-in was cancelled.")},
        {QLatin1StringView("unauthorized-domain"), Reason::Setup,
         QLatin1StringView("This Windows sign-in address is not authorized in Firebase. Add 127.0.0.1 and localhost "
                           "to Authentication > Settings > Authorized domains.")},
        {QLatin1StringView("operation-not-allowed"), Reason::Setup,
         QLatin1StringView("This sign-in provider is not enabled for Corvane in Firebase.")},
        {QLatin1StringView("network-request-failed"), Reason::Network,
         QLatin1StringView("The browser could not reach the sign-in service.")},
    };
    // The space stops a match from forming across the end of the code and the start of the
    // message.
    const QString joined = (code.value_or(QString()) + QLatin1Char(' ') + error).toLower();
    for (const Known &entry : known) {
        if (joined.contains(entry.code))
            return SignInFailure{SignInFailure::Kind::Message, QString(), QString(entry.detail), entry.reason};
    }
    return SignInFailure{SignInFailure::Kind::Message, QString(), QStringLiteral("Sign-in could not be completed: ") + error,
                         Reason::Failed};
}

void FederatedSignIn::settle(platform::Result<FederatedResult, SignInFailure> result)
{
    // First outcome wins: a second POST or a late timeout leaves the stored result as it is.
    if (m_result)
        return;
    m_result = std::move(result);
    m_timeout.cancel();
    // From the event loop: a request that settles the flow gets its answer before the server closes.
    QMetaObject::invokeMethod(this, &FederatedSignIn::settled, Qt::QueuedConnection);
}

LoopbackResponse FederatedSignIn::handle(const LoopbackRequest &request)
{
    // Comes before any routing, so a preflight or page load without the state gets 403 as well.
    // The value is compared decoded, as callbackUrl() and run() encode it.
    if (request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state)
        return LoopbackResponse::text(403, "Invalid sign-in state.");
    if (request.method == "OPTIONS" && request.path == QLatin1StringView("/callback")) {
        LoopbackResponse response;
        // A browser sends this preflight before a cross-origin POST of application/json, and sends
        // the POST only if the answer allows it.
        response.status = setWindowsAuthCorsHeaders(request, response) ? 204 : 403;
        return response;
    }
    if (request.method == "POST" && request.path == QLatin1StringView("/callback")) {
        LoopbackResponse response;
        if (!setWindowsAuthCorsHeaders(request, response))
            return LoopbackResponse::text(403, "Invalid sign-in origin.");
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The decoder works lazily: converting its return value to QString is what runs it, so
        // hasError() below means nothing without this line.
        [[maybe_unused]] const QString decoded = utf8(request.body);
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parse);
        if (utf8.hasError() || parse.error != QJsonParseError::NoError) {
            const QString reason = utf8.hasError() ? QStringLiteral("the callback body is not UTF-8")
                                                   : QStringLiteral("the callback body is not JSON: ") + parse.errorString();
            qCWarning(lcAccounts).noquote() << "[BrowserAccount] Windows OAuth callback error:" << reason;
            // A malformed body ends the flow too; a correct POST after it no longer changes the
            // outcome.
            settle(SignInFailure{SignInFailure::Kind::Other, QString(), reason});
            return LoopbackResponse::text(400, "Bad request");
        }
        const QJsonObject payload = doc.isObject() ? doc.object() : QJsonObject();
        const std::optional<QString> error = textMember(payload, "error");
        response.status = 200;
        response.setHeader("Content-Type", "text/html; charset=utf-8");
        response.body = windowsAuthFinishedHtml(error).toUtf8();
        // An empty error counts as none, the same test windowsAuthFinishedHtml() makes, so the
        // page and the stored outcome agree.
        if (error && !error->isEmpty()) {
            settle(windowsAuthFailure(*error, textMember(payload, "code")));
        } else {
            // The five members share one type, so the order here must follow FederatedResult's
            // declaration; a swap would still compile.
            settle(FederatedResult{textMember(payload, "idToken"), textMember(payload, "accessToken"),
                                   textMember(payload, "displayName"), textMember(payload, "email"),
                                   textMember(payload, "photoUrl")});
        }
        return response;
    }
    if (request.method == "GET" && request.path == QLatin1StringView("/")) {
        LoopbackResponse response;
        setWindowsAuthResponseHeaders(response);
        response.setHeader("Content-Type", "text/html; charset=utf-8");
        response.body = windowsAuthStartHtml(m_providerId, m_state, m_config).toUtf8();
        return response;
    }
    // Reached with the right state but another method or path, such as GET /callback.
    return LoopbackResponse::text(404, "Not found");
}

QCoro::Task<platform::Result<FederatedResult, SignInFailure>> FederatedSignIn::run()
{
    // Returns directly, before there is a timer or a result to tidy up.
    if (!m_server.listen())
        co_return SignInFailure{SignInFailure::Kind::Other, QString(),
                                QStringLiteral("the sign-in callback could not listen on 127.0.0.1")};
    m_state = generateNonce();
    m_startUrl = QUrl(m_server.origin() + QStringLiteral("/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(m_state)));
    m_startUrl.setQuery(query);
    if (m_providerId == platform::CloudAuth::appleProviderId) {
        // Apple's web sign-in runs on the project's hosted page, which posts back cross-origin.
        QUrl hosted;
        hosted.setScheme(QStringLiteral("https"));
        hosted.setHost(m_config.authDomain);
        hosted.setPath(QStringLiteral("/windows-auth/"));
        QUrlQuery hostedQuery;
        hostedQuery.addQueryItem(QStringLiteral("provider"), QString::fromLatin1(QUrl::toPercentEncoding(m_providerId)));
        hostedQuery.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(m_state)));
        // The callback address is a URL with its own query, so it is encoded as a whole: its "?"
        // becomes "%3F" and its "=" becomes "%3D", and the hosted page's query keeps it as one
        // value.
        hostedQuery.addQueryItem(QStringLiteral("callback"),
                                 QString::fromLatin1(QUrl::toPercentEncoding(callbackUrl().toString(QUrl::FullyEncoded))));
        hosted.setQuery(hostedQuery);
        m_startUrl = hosted;
    }
    // Started before the browser opens, so the 300 s cover everything the user does there.
    m_timeout = platform::Clock::instance().singleShot(timeoutMs, this, [this] {
        settle(SignInFailure{SignInFailure::Kind::Message, QString(),
                             QStringLiteral("Sign-in timed out. Please try again and finish in the browser.")});
    });
    // An empty function is tested first because calling one throws; both cases end as the same
    // failure.
    if (!m_openExternal || !m_openExternal(m_startUrl))
        settle(SignInFailure{SignInFailure::Kind::Message, QString(),
                             QStringLiteral("Corvane could not open the system browser for sign-in.")});
    // settle() may already have run, as when the browser did not open. The stored result decides,
    // since the signal could have been delivered before anyone waited for it.
    if (!m_result)
        co_await qCoro(this, &FederatedSignIn::settled);
    m_timeout.cancel();
    // Closed here and not in settle(), which can run inside handle() while its answer is still to
    // be sent.
    m_server.close();
    // Moves the outcome out but leaves m_result set, so a later settle() still does nothing.
    co_return std::move(*m_result);
}

} // namespace corvane::accounts
