/*
 * Signs cloud users in over HTTP and holds one session in memory, with its user and refresh token
 * mirrored in the secure store. Every request goes through post(), which turns transport, status
 * and in-body errors into one error code. Successful sign-ins end in adopt(), which replaces the
 * session, stores it and then signals the change. A generation counter, raised on each
 * replacement, lets a coroutine that waited on the network notice that its user is gone.
 * initialize() restores the stored session, and idToken() then fetches a fresh token on first use.
 */
#include "platform/cloudauth.h"

#include "platform/checkednumbers.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/logging.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

namespace corvane::platform {

namespace {
// A token this close to its end is refreshed before use.
constexpr qint64 kRefreshMarginMs = 5 * 60 * 1000;
// What a reply of the authentication service may hold; anything longer is not one of its answers.
constexpr qint64 kReplyLimit = 1 << 20;

// Read through the installed Clock, so a test's clock also decides when a token counts as expired.
qint64 wallMs() { return Clock::instance().now().toMSecsSinceEpoch(); }

QJsonObject userToJson(const CloudUser &user)
{
    return QJsonObject{{QStringLiteral("uid"), user.uid},
                       {QStringLiteral("isAnonymous"), user.isAnonymous},
                       {QStringLiteral("displayName"), user.displayName},
                       {QStringLiteral("email"), user.email},
                       {QStringLiteral("photoUrl"), user.photoUrl},
                       {QStringLiteral("providerIds"), QJsonArray::fromStringList(user.providerIds)}};
}

// Reads back what userToJson() writes, so the keys of both must stay the same. Missing texts
// become empty, and initialize() refuses a user whose uid is empty.
CloudUser userFromJson(const QJsonObject &json)
{
    CloudUser user;
    user.uid = json.value(QStringLiteral("uid")).toString();
    // A record without this flag counts as anonymous.
    user.isAnonymous = json.value(QStringLiteral("isAnonymous")).toBool(true);
    user.displayName = json.value(QStringLiteral("displayName")).toString();
    user.email = json.value(QStringLiteral("email")).toString();
    user.photoUrl = json.value(QStringLiteral("photoUrl")).toString();
    for (const QJsonValue &id : json.value(QStringLiteral("providerIds")).toArray()) {
        if (id.isString() && !id.toString().isEmpty())
            user.providerIds.append(id.toString());
    }
    return user;
}

// A token lives an hour; nothing the service sends lives past a year.
constexpr qint64 kMaxTokenSeconds = 366LL * 24 * 3600;

// When a token with this lifetime ends, in wall milliseconds. "expiresIn" comes as text ("3600")
// from one endpoint and may come as a number from another; left out, the token is refreshed before
// its first use. A lifetime that is no whole count of seconds up to a year is refused.
std::optional<qint64> expiryOf(const QJsonValue &value)
{
    // Zero stands for a missing or null lifetime: the end is then the present moment, which
    // idToken() treats as due for a refresh. An empty optional means a refused value instead, and
    // the two must not be merged.
    std::optional<qint64> seconds = 0;
    if (value.isString())
        seconds = checked::parseInt64(QStringView(value.toString()), 0, kMaxTokenSeconds);
    else if (!value.isUndefined() && !value.isNull())
        seconds = checked::jsonInt64(value, checked::Fraction::TowardZero, 0, kMaxTokenSeconds);
    if (!seconds)
        return std::nullopt;
    // At wall time 1000000 a lifetime of "3600" ends at 4600000. The upper bound on the seconds
    // keeps this product far inside 64 bits.
    return wallMs() + *seconds * 1000;
}

CloudAuthError badLifetime()
{
    return CloudAuthError{QStringLiteral("internal-error"), QStringLiteral("The reply's token lifetime is no count of seconds.")};
}

// A missing field and one that is not text both give an empty string, so callers test only for
// emptiness.
QString fieldText(const QJsonObject &json, const char *key) { return json.value(QLatin1StringView(key)).toString(); }

// Every provider the account record lists as linked, once each, in its order.
QStringList providersOf(const QJsonObject &record)
{
    QStringList providers;
    for (const QJsonValue &info : record.value(QStringLiteral("providerUserInfo")).toArray()) {
        const QString id = info.toObject().value(QStringLiteral("providerId")).toString();
        if (!id.isEmpty() && !providers.contains(id))
            providers.append(id);
    }
    return providers;
}

// The account record's name, e-mail and photo where it has them.
void takeFacts(const QJsonObject &record, CloudUser &user)
{
    // Empty fields are skipped so that a sparse record does not wipe what the sign-in reply
    // already supplied.
    if (!fieldText(record, "displayName").isEmpty())
        user.displayName = fieldText(record, "displayName");
    if (!fieldText(record, "email").isEmpty())
        user.email = fieldText(record, "email");
    if (!fieldText(record, "photoUrl").isEmpty())
        user.photoUrl = fieldText(record, "photoUrl");
}

// application/x-www-form-urlencoded, every value percent-encoded in full.
QByteArray formEncode(const QList<std::pair<const char *, QString>> &fields)
{
    // Empty values are left out together with their key. An id token "a+b", no access token and
    // provider "x.y" give id_token=a%2Bb&providerId=x.y; without the encoding the plus would be
    // read as a space.
    QByteArray out;
    for (const auto &[key, value] : fields) {
        if (value.isEmpty())
            continue;
        if (!out.isEmpty())
            out += '&';
        out += QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// Coroutines here take these ready-made: GCC 12 cannot keep a braced list of literals in a frame.
QByteArray idpPostBody(const AuthCredential &credential)
{
    return formEncode({{"id_token", credential.idToken},
                       {"access_token", credential.accessToken},
                       {"providerId", credential.providerId}});
}

QByteArray refreshForm(const QString &refreshToken)
{
    return formEncode({{"grant_type", QStringLiteral("refresh_token")}, {"refresh_token", refreshToken}});
}
} // namespace

CloudAuth::~CloudAuth() = default;

// Calls fn once with the present user after initialization and again on every later change. Both
// connections and the timers have context as their receiver, so they end with it.
void CloudAuth::listen(QObject *context, std::function<void(const std::optional<CloudUser> &)> fn)
{
    // A change that comes before the queued first event stands in for it, so the listener never
    // sees an older state after a newer one.
    auto delivered = std::make_shared<bool>(false);
    // Both lambdas below share this one function object, so state that fn keeps in itself is the
    // same for the first event and for later changes.
    auto callback = std::make_shared<std::function<void(const std::optional<CloudUser> &)>>(std::move(fn));
    QPointer<CloudAuth> self(this);
    auto first = [self, delivered, callback] {
        if (!self || std::exchange(*delivered, true))
            return;
        (*callback)(self->currentUser());
    };
    connect(this, &CloudAuth::userChanged, context, [self, delivered, callback] {
        // Changes before initialization are not reported; the first event, queued once
        // initialized() arrives, reads the user as it is by then.
        if (!self || !self->isInitialized())
            return;
        *delivered = true;
        (*callback)(self->currentUser());
    });
    if (isInitialized()) {
        // Queued even though the user is already known, so fn does not run inside the listen()
        // call itself.
        QTimer::singleShot(0, context, first);
    } else {
        connect(
            this, &CloudAuth::initialized, context,
            [context, first] { QTimer::singleShot(0, context, first); }, Qt::SingleShotConnection);
    }
}

// What is known of the signed-in user. Only the user and the refresh token are stored; the id
// token and its end live in memory, so a restored session starts without them and has to refresh.
struct RestCloudAuth::Session {
    CloudUser user;
    QString idToken;
    QString refreshToken;
    qint64 expiresAtMs = 0; // wall time; 0: refresh before first use
};

// The outcome of one post(): json is filled only when ok is true, otherwise error says why.
// Reading json after a failure finds an empty object.
struct RestCloudAuth::Reply {
    bool ok = false;
    QJsonObject json;
    CloudAuthError error;
};

RestCloudAuth::RestCloudAuth(HttpClient &http, SecureStore &secrets, CloudConfig config, QObject *parent)
    : CloudAuth(parent)
    , m_http(http)
    , m_secrets(secrets)
    , m_config(std::move(config))
{
}

RestCloudAuth::~RestCloudAuth() = default;

// Maps a server message to the client's error code. "TOKEN_EXPIRED : details" is cut to
// TOKEN_EXPIRED and becomes user-token-expired. idToken() compares these results with its list of
// session-ending codes, so renaming one here must be matched there.
QString RestCloudAuth::codeForServerError(const QString &serverMessage)
{
    // The service appends details after " : "; only the code before them counts.
    const QString code = serverMessage.section(QLatin1Char(':'), 0, 0).trimmed();
    static const QHash<QString, QString> codes{
        {QStringLiteral("FEDERATED_USER_ID_ALREADY_LINKED"), QStringLiteral("credential-already-in-use")},
        {QStringLiteral("EMAIL_EXISTS"), QStringLiteral("email-already-in-use")},
        {QStringLiteral("PROVIDER_ALREADY_LINKED"), QStringLiteral("provider-already-linked")},
        {QStringLiteral("INVALID_IDP_RESPONSE"), QStringLiteral("invalid-credential")},
        {QStringLiteral("INVALID_PENDING_TOKEN"), QStringLiteral("invalid-credential")},
        {QStringLiteral("INVALID_ID_TOKEN"), QStringLiteral("invalid-user-token")},
        {QStringLiteral("INVALID_REFRESH_TOKEN"), QStringLiteral("invalid-user-token")},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("user-token-expired")},
        {QStringLiteral("USER_NOT_FOUND"), QStringLiteral("user-not-found")},
        {QStringLiteral("USER_DISABLED"), QStringLiteral("user-disabled")},
        {QStringLiteral("OPERATION_NOT_ALLOWED"), QStringLiteral("operation-not-allowed")},
        {QStringLiteral("ADMIN_ONLY_OPERATION"), QStringLiteral("operation-not-allowed")},
        {QStringLiteral("INVALID_API_KEY"), QStringLiteral("invalid-api-key")},
        {QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"), QStringLiteral("too-many-requests")},
    };
    if (const auto it = codes.constFind(code); it != codes.constEnd())
        return *it;
    // This refusal comes as a sentence, not as a code, so the table cannot match it and its
    // beginning is compared instead.
    if (code.startsWith(QLatin1StringView("API key not valid")))
        return QStringLiteral("invalid-api-key");
    if (code.isEmpty())
        return QStringLiteral("internal-error");
    // Codes outside the table are only respelled: SOME_NEW_CODE becomes some-new-code.
    return code.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

// Sends one request and sorts the answer into success or an error code. The parameters are taken
// by value because the coroutine outlives the call expression, and references to the caller's
// temporaries could dangle across the wait.
QCoro::Task<RestCloudAuth::Reply> RestCloudAuth::post(QString service, QString path, QByteArray body,
                                                      QByteArray contentType)
{
    Reply reply;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), m_config.apiKey);
    const QUrl url = ServiceHosts::instance().url(service, path, query);
    // Checked before anything is sent; without a configured project or a known host each sign-in
    // and refresh ends here with an error, not a request.
    if (!m_config.isSetUp() || url.isEmpty()) {
        reply.error = {QStringLiteral("invalid-api-key"), QStringLiteral("This build has no cloud project.")};
        co_return reply;
    }
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.body = std::move(body);
    request.headers.append({QByteArray("Content-Type"), contentType});
    // The body carries tokens, so it is not sent on to another address by a redirect.
    request.maxRedirects = 0;
    // A reply past the limit is not kept: the client stops it at the piece that would pass it.
    request.maxBodyBytes = kReplyLimit;
    const HttpResult result = co_await m_http.fetch(std::move(request));
    if (!result) {
        // The request URL holds the API key in its query, so URLs are removed from the message
        // before it reaches callers and logs.
        reply.error = {QStringLiteral("network-request-failed"), redactUrlsInText(result.error().message)};
        co_return reply;
    }
    const HttpResponse &response = *result;
    // Parsed before the status is looked at, because refusals carry their reason as JSON too. A
    // body that does not parse gives an empty object, and the error text then falls back to the
    // status, such as HTTP 503.
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    const QJsonObject json = doc.object();
    if (!response.isSuccess()) {
        const QString server = json.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        reply.error = {codeForServerError(server),
                       server.isEmpty() ? QStringLiteral("HTTP %1").arg(response.status) : server};
        co_return reply;
    }
    if (!doc.isObject()) {
        reply.error = {QStringLiteral("internal-error"), QStringLiteral("The authentication reply is not JSON.")};
        co_return reply;
    }
    // Linking answers some refusals with a success status and the error inside.
    if (json.contains(QStringLiteral("errorMessage"))) {
        const QString server = fieldText(json, "errorMessage");
        reply.error = {codeForServerError(server), server};
        co_return reply;
    }
    if (json.value(QStringLiteral("needConfirmation")).toBool()) {
        reply.error = {QStringLiteral("account-exists-with-different-credential"),
                       QStringLiteral("An account already exists with the same e-mail and another sign-in method.")};
        co_return reply;
    }
    reply.ok = true;
    reply.json = json;
    co_return reply;
}

// Restores the stored session. An unreadable or damaged one is logged and leaves the user signed
// out, but initialization still completes, since listen() waits for the signal. Later calls return
// at once without signalling again.
QCoro::Task<> RestCloudAuth::initialize()
{
    if (m_initialized)
        co_return;
    const auto stored = co_await m_secrets.read(sessionKey);
    if (!stored) {
        qCWarning(lcPlatform).noquote() << "the stored cloud session cannot be read:" << stored.error().message;
    } else if (stored->has_value()) {
        const QJsonObject json = QJsonDocument::fromJson(stored->value().toUtf8()).object();
        auto session = std::make_unique<Session>();
        session->user = userFromJson(json.value(QStringLiteral("user")).toObject());
        session->refreshToken = fieldText(json, "refreshToken");
        // Text that is not valid JSON also ends up here, as it yields an empty uid and an empty
        // refresh token. Both are needed: one names the user, the other is the only way to a new
        // id token.
        if (!session->user.uid.isEmpty() && !session->refreshToken.isEmpty())
            m_session = std::move(session);
        else
            qCWarning(lcPlatform) << "the stored cloud session is damaged; starting signed out";
    }
    // Set before the signal, so slots that ask isInitialized() already see the finished state.
    m_initialized = true;
    emit initialized();
}

std::optional<CloudUser> RestCloudAuth::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

// Replaces or, with null, clears the session in memory. The raised generation invalidates requests
// in flight for the former user. It neither stores nor signals; callers do both afterwards, in
// that order. Token refreshes change the session in place and leave the generation alone, since
// the user stays the same.
void RestCloudAuth::setSession(std::unique_ptr<Session> session)
{
    ++m_generation;
    m_session = std::move(session);
}

// Brings the secure store in line with memory: writes the session, or removes the entry when there
// is none. A failure is only logged, so the session goes on working for this run.
QCoro::Task<> RestCloudAuth::store()
{
    Status written;
    if (m_session) {
        // Built in full before the wait, so a session replaced meanwhile cannot mix into what is
        // written.
        const QJsonObject json{{QStringLiteral("user"), userToJson(m_session->user)},
                               {QStringLiteral("refreshToken"), m_session->refreshToken}};
        written = co_await m_secrets.write(sessionKey, QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact)));
    } else {
        written = co_await m_secrets.remove(sessionKey);
    }
    if (!written)
        qCWarning(lcPlatform).noquote() << "the cloud session is not kept past this run:" << written.error().message;
}

// The common end of every successful sign-in. Memory changes first, then the store, then the
// signal, so listeners find the new user already current.
QCoro::Task<CloudUserResult> RestCloudAuth::adopt(Session session)
{
    setSession(std::make_unique<Session>(std::move(session)));
    // Copied before the wait: a sign-out during store() may destroy the session, and reading
    // m_session afterwards would then dereference null.
    const CloudUser user = m_session->user;
    co_await store();
    emit userChanged();
    co_return user;
}

QCoro::Task<CloudUserResult> RestCloudAuth::signInAnonymously()
{
    const Reply reply = co_await post(CloudConfig::authService, QStringLiteral("accounts:signUp"),
                                      QByteArray(R"({"returnSecureToken":true})"), QByteArray("application/json"));
    if (!reply.ok)
        co_return reply.error;
    Session session;
    session.user.uid = fieldText(reply.json, "localId");
    session.user.isAnonymous = true;
    session.idToken = fieldText(reply.json, "idToken");
    session.refreshToken = fieldText(reply.json, "refreshToken");
    const std::optional<qint64> expiresAt = expiryOf(reply.json.value(QStringLiteral("expiresIn")));
    if (!expiresAt)
        co_return badLifetime();
    session.expiresAtMs = *expiresAt;
    // An empty id token is not refused here, because idToken() fetches one through the refresh
    // token when it is missing.
    if (session.user.uid.isEmpty() || session.refreshToken.isEmpty())
        co_return CloudAuthError{QStringLiteral("internal-error"), QStringLiteral("The sign-up reply has no user.")};
    co_return co_await adopt(std::move(session));
}

// Signs in with a provider's credential or, when linkToken is given, attaches that credential to
// the account the token belongs to. The two differ only in the extra idToken field and in the
// check for a changed user.
QCoro::Task<CloudUserResult> RestCloudAuth::signInWithIdp(AuthCredential credential, QString linkToken)
{
    // One of the two tokens is enough; formEncode() leaves the other out.
    if (credential.providerId.isEmpty() || (credential.idToken.isEmpty() && credential.accessToken.isEmpty()))
        co_return CloudAuthError{QStringLiteral("invalid-credential"), QStringLiteral("The credential carries no token.")};
    // The credential travels as a form-encoded string inside the JSON body. Percent-encoding
    // leaves only ASCII, so the Latin-1 conversion loses nothing.
    QJsonObject body{{QStringLiteral("postBody"), QString::fromLatin1(idpPostBody(credential))},
                     {QStringLiteral("requestUri"), QStringLiteral("http://localhost")},
                     {QStringLiteral("returnIdpCredential"), true},
                     {QStringLiteral("returnSecureToken"), true}};
    if (!linkToken.isEmpty())
        body.insert(QStringLiteral("idToken"), linkToken);
    const quint64 generation = m_generation;
    const Reply reply = co_await post(CloudConfig::authService, QStringLiteral("accounts:signInWithIdp"),
                                      QJsonDocument(body).toJson(QJsonDocument::Compact), QByteArray("application/json"));
    if (!reply.ok)
        co_return reply.error;
    // Only linking builds on an existing user. If that user signed out or was replaced during the
    // request, adopting the reply would bring back a session that had been ended.
    if (!linkToken.isEmpty() && generation != m_generation)
        co_return CloudAuthError{QStringLiteral("no-current-user"), QStringLiteral("The user signed out while linking.")};
    Session session;
    session.user.uid = fieldText(reply.json, "localId");
    session.user.isAnonymous = false;
    session.user.displayName = fieldText(reply.json, "displayName");
    session.user.email = fieldText(reply.json, "email");
    session.user.photoUrl = fieldText(reply.json, "photoUrl");
    session.idToken = fieldText(reply.json, "idToken");
    session.refreshToken = fieldText(reply.json, "refreshToken");
    const std::optional<qint64> expiresAt = expiryOf(reply.json.value(QStringLiteral("expiresIn")));
    if (!expiresAt)
        co_return badLifetime();
    session.expiresAtMs = *expiresAt;
    if (session.user.uid.isEmpty() || session.refreshToken.isEmpty())
        co_return CloudAuthError{QStringLiteral("internal-error"), QStringLiteral("The sign-in reply has no user.")};
    // The account's own record names every linked provider; the sign-in reply only the one used.
    session.user.providerIds = {credential.providerId};
    // The session is moved into the lookup and comes back completed, so it must not be read
    // between these two lines.
    auto looking = withAccountRecord(std::move(session));
    session = co_await looking;
    co_return co_await adopt(std::move(session));
}

// Completes a session from the account's own record. This step is optional: if the lookup fails,
// the session is returned as the sign-in reply described it, and the sign-in still succeeds.
QCoro::Task<RestCloudAuth::Session> RestCloudAuth::withAccountRecord(Session session)
{
    QJsonObject lookupBody;
    lookupBody.insert(QStringLiteral("idToken"), session.idToken);
    const Reply lookup = co_await post(CloudConfig::authService, QStringLiteral("accounts:lookup"),
                                       QJsonDocument(lookupBody).toJson(QJsonDocument::Compact),
                                       QByteArray("application/json"));
    // After a failed lookup or with no users the array is empty; first() then gives an undefined
    // value and the record an empty object, whose uid cannot equal the session's non-empty one.
    const QJsonObject record = lookup.json.value(QStringLiteral("users")).toArray().first().toObject();
    // A record of another uid is ignored, so foreign names or providers never enter this session.
    if (lookup.ok && fieldText(record, "localId") == session.user.uid) {
        const QStringList providers = providersOf(record);
        if (!providers.isEmpty())
            session.user.providerIds = providers;
        takeFacts(record, session.user);
    } else if (!lookup.ok) {
        qCInfo(lcPlatform).noquote() << "account lookup failed; using the sign-in reply:" << lookup.error.code;
    }
    co_return session;
}

QCoro::Task<CloudUserResult> RestCloudAuth::signInWithCredential(AuthCredential credential)
{
    return signInWithIdp(std::move(credential), QString());
}

// Needs a signed-in user, anonymous or not, and proves it with a current id token. That token may
// take a refresh first, whose error is passed on unchanged.
QCoro::Task<CloudUserResult> RestCloudAuth::linkWithCredential(AuthCredential credential)
{
    if (!m_session)
        co_return CloudAuthError{QStringLiteral("no-current-user"), QStringLiteral("Nobody is signed in.")};
    const auto token = co_await idToken();
    if (!token)
        co_return token.error();
    co_return co_await signInWithIdp(std::move(credential), *token);
}

// Clears memory before the store, so currentUser() is empty while the removal is still pending,
// and a refresh or link in flight ends with no-current-user. Without a session no change is
// signalled.
QCoro::Task<> RestCloudAuth::signOut()
{
    if (!m_session) {
        // Nothing in memory, but a session may still be stored from an earlier run.
        co_await store();
        co_return;
    }
    setSession(nullptr);
    co_await store();
    emit userChanged();
}

// Returns the held token while it is good for more than the margin, otherwise trades the refresh
// token for a new one. forceRefresh skips the held token even if it is still valid.
QCoro::Task<Result<QString, CloudAuthError>> RestCloudAuth::idToken(bool forceRefresh)
{
    if (!m_session)
        co_return CloudAuthError{QStringLiteral("no-current-user"), QStringLiteral("Nobody is signed in.")};
    // A token ending at 4600000 is used up to wall time 4299999; from 4300000 on it is refreshed.
    if (!forceRefresh && !m_session->idToken.isEmpty() && m_session->expiresAtMs - kRefreshMarginMs > wallMs()) {
        // A copy: a coroutine's co_return of the member would move the token out of the session.
        const QString token = m_session->idToken;
        co_return token;
    }
    // Remembered because the session can be replaced during the request; writing the reply into
    // another user's session would give that user a foreign token.
    const quint64 generation = m_generation;
    const QByteArray form = refreshForm(m_session->refreshToken);
    const Reply reply = co_await post(CloudConfig::tokenService, QStringLiteral("token"), form,
                                      QByteArray("application/x-www-form-urlencoded"));
    // Tested before the reply's own error, so a late refusal of an old refresh token cannot end
    // the session of a newer user.
    if (generation != m_generation || !m_session)
        co_return CloudAuthError{QStringLiteral("no-current-user"), QStringLiteral("The user changed during the refresh.")};
    if (!reply.ok) {
        // A refresh token the service no longer takes ends the session; a network failure does not.
        static const QStringList fatal{QStringLiteral("invalid-user-token"), QStringLiteral("user-token-expired"),
                                       QStringLiteral("user-not-found"), QStringLiteral("user-disabled")};
        // TOKEN_EXPIRED arrives here as user-token-expired and signs the user out, while
        // network-request-failed is not listed and keeps the session for a later try.
        if (fatal.contains(reply.error.code)) {
            qCWarning(lcPlatform) << "the cloud session has ended:" << reply.error.code;
            setSession(nullptr);
            co_await store();
            emit userChanged();
        }
        co_return reply.error;
    }
    const QString token = fieldText(reply.json, "id_token");
    if (token.isEmpty())
        co_return CloudAuthError{QStringLiteral("internal-error"), QStringLiteral("The token reply has no token.")};
    // The end is worked out before the session is touched, so a refused lifetime leaves the old
    // token and its end together. This endpoint spells its fields with underscores, unlike the
    // sign-in replies.
    const std::optional<qint64> expiresAt = expiryOf(reply.json.value(QStringLiteral("expires_in")));
    if (!expiresAt)
        co_return badLifetime();
    m_session->idToken = token;
    m_session->expiresAtMs = *expiresAt;
    const QString refresh = fieldText(reply.json, "refresh_token");
    // The store is written only when the service hands out a different refresh token; without that
    // write, the next run would start from the replaced one.
    if (!refresh.isEmpty() && refresh != m_session->refreshToken) {
        m_session->refreshToken = refresh;
        co_await store();
    }
    // The local copy is returned because the session may have been cleared while store() was
    // waiting.
    co_return token;
}

} // namespace corvane::platform
