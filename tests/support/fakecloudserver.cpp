/*
 * Plays the cloud's sign-in, token and document services over HTTP, from maps in memory. Each
 * request enters handle, which reduces its path to an endpoint name and uses up a failure, delay
 * or hold set for that name; unless a failure was set, route picks the method that answers.
 * Sign-ins issue tokens through session, and document requests are accepted only with an id token
 * still on record, so a client signs in first. Documents are keyed by their path below the
 * documents root, as plain JSON; typed fields, where set, are sent in place of the encoded plain
 * data.
 */
#include "support/fakecloudserver.h"

#include "platform/clock.h"
#include "platform/clouddocs.h"
#include "platform/servicehosts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace corvane::testsupport {

using platform::CloudConfig;
namespace CloudValues = platform::CloudValues;

namespace {
const QString kApiKey = QStringLiteral("fake-api-key");
const QString kProject = QStringLiteral("fake-project");
// The closing slash lets handle cut off the whole prefix in one step. install chops it, so the
// base URL for documents ends in /firestore/v1.
const QByteArray kAuthPrefix = "/identitytoolkit/v1/";
const QByteArray kTokenPrefix = "/securetoken/v1/";
const QByteArray kDocsPrefix = "/firestore/v1/";

// Anything but an array is written as an object, so a bare string or number would arrive as {}.
ScriptedResponse json(int status, const QJsonValue &value)
{
    ScriptedResponse response = ScriptedResponse::withStatus(status);
    response.headers.emplaceBack("Content-Type", "application/json");
    response.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                    : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return response;
}

// Without a statusName the status key is left out: error(400, "INVALID_ID_TOKEN") sends
// {"error":{"code":400,"message":"INVALID_ID_TOKEN"}}. The sign-in refusals mostly use that short
// form, the document ones name a status too.
ScriptedResponse error(int status, const QString &message, const QString &statusName = {})
{
    QJsonObject body{{QStringLiteral("code"), status}, {QStringLiteral("message"), message}};
    if (!statusName.isEmpty())
        body.insert(QStringLiteral("status"), statusName);
    return json(status, QJsonObject{{QStringLiteral("error"), body}});
}

// UTC with milliseconds has a fixed width, so these strings sort by time even though compareValues
// compares them as text.
QString serverTime() { return platform::Clock::instance().now().toUTC().toString(Qt::ISODateWithMs); }

// The value at a field path, or nothing.
std::optional<QJsonValue> valueAt(const QJsonObject &data, const QStringList &names)
{
    // In {"a":{"b":1}} the path a, b gives 1, while a, c and a, b, c give nothing. A field that
    // holds null still counts as present, and an empty path gives the whole object.
    QJsonValue current = data;
    for (const QString &name : names) {
        if (!current.isObject() || !current.toObject().contains(name))
            return std::nullopt;
        current = current.toObject().value(name);
    }
    return current;
}

// Sets the value at a field path, or removes the field when value is empty. An empty path changes
// nothing.
void setAt(QJsonObject &data, const QStringList &names, const std::optional<QJsonValue> &value)
{
    if (names.isEmpty())
        return;
    if (names.size() == 1) {
        if (value)
            data.insert(names.first(), *value);
        else
            data.remove(names.first());
        return;
    }
    // The child is a copy, so it has to be inserted again after the change. A parent that is
    // missing or not an object becomes an empty object here, which lets a, b be set in {}.
    QJsonObject child = data.value(names.first()).toObject();
    setAt(child, names.mid(1), value);
    data.insert(names.first(), child);
}

// Two numbers compare by size, so 9 comes before 10; any other pair compares as text, where "10"
// comes before "9".
int compareValues(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isDouble() && b.isDouble())
        return a.toDouble() < b.toDouble() ? -1 : a.toDouble() > b.toDouble() ? 1
                                                                              : 0;
    return QString::compare(a.toVariant().toString(), b.toVariant().toString());
}
} // namespace

FakeCloudServer::FakeCloudServer(QObject *parent)
    : QObject(parent)
{
    m_http.setHandler([this](const RecordedRequest &request) { return handle(request); });
}

bool FakeCloudServer::listen() { return m_http.listen(); }

// The key and project are the ones the server checks requests against: another key gets a 400 from
// route, another project a 404 from handle.
CloudConfig FakeCloudServer::config() const
{
    CloudConfig config;
    config.apiKey = kApiKey;
    config.projectId = kProject;
    config.authDomain = QStringLiteral("fake-project.example.test");
    config.appId = QStringLiteral("1:fake:web:app");
    config.scriptHost = m_http.url("/sdk");
    return config;
}

void FakeCloudServer::install() const
{
    // The host table is one shared instance, so the redirection reaches all code that asks it and
    // lasts beyond this call.
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setBaseUrl(CloudConfig::authService, m_http.url(kAuthPrefix.chopped(1)));
    hosts.setBaseUrl(CloudConfig::tokenService, m_http.url(kTokenPrefix.chopped(1)));
    hosts.setBaseUrl(CloudConfig::docsService, m_http.url(kDocsPrefix.chopped(1)));
}

// Pads the number to four digits: 7 gives uid0007.
QString FakeCloudServer::newUid() { return QStringLiteral("uid%1").arg(m_nextUid++, 4, 10, QLatin1Char('0')); }

// Sets up a user who has signed in with this provider before. The "provider subject" key is the
// one signInWithIdp looks up, so a sign-in with that subject finds this uid, and linking it to a
// different user is refused. The identity is also kept by subject alone, for a first sign-in with
// the same subject through another provider.
QString FakeCloudServer::addFederatedUser(const QString &providerId, const QString &subject, const Identity &identity)
{
    const QString uid = newUid();
    m_users.insert(uid, User{false, identity, {providerId}});
    m_federated.insert(providerId + QLatin1Char(' ') + subject, uid);
    m_identities.insert(subject, identity);
    return uid;
}

// An unknown uid is no error: it reads as a default-made User, which is also what signUp stores.
bool FakeCloudServer::isAnonymous(const QString &uid) const { return m_users.value(uid).anonymous; }

QStringList FakeCloudServer::providersOf(const QString &uid) const { return m_users.value(uid).providers; }

// Users and documents stay, but the tokens issued so far stop working: document requests get a
// 401, lookups and refreshes a 400. Token numbers keep counting, so a revoked token's text is not
// issued again.
void FakeCloudServer::revokeSessions()
{
    m_idTokens.clear();
    m_refreshTokens.clear();
}

std::optional<QJsonObject> FakeCloudServer::document(const QString &path) const
{
    const auto it = m_docs.constFind(path);
    if (it == m_docs.constEnd())
        return std::nullopt;
    return *it;
}

// Writes straight to the store, without commit's permission and precondition checks. Typed fields
// left from before must go, or typedDocument would keep sending them instead of this data.
void FakeCloudServer::putDocument(const QString &path, const QJsonObject &data)
{
    m_docs.insert(path, data);
    m_typedFields.remove(path);
}

// The empty plain entry makes the document exist for getDocument, commit's preconditions and
// runQuery. document() therefore gives an empty object for it, and a query ordered by a field
// leaves it out.
void FakeCloudServer::putTypedFields(const QString &path, const QJsonObject &fields)
{
    m_docs.insert(path, {});
    m_typedFields.insert(path, fields);
}

// The endpoint is a name as handle derives it: signUp, signInWithIdp, lookup, token, commit,
// runQuery or get. A second call before the request arrives replaces the first. errorText is sent
// as both message and status.
void FakeCloudServer::failNext(const QString &endpoint, int status, const QString &errorText)
{
    m_failures.insert(endpoint, {status, errorText});
}

void FakeCloudServer::delayNext(const QString &endpoint, int ms) { m_delays.insert(endpoint, ms); }

// The gate is shared between the caller and the response that will wait on it. The request is
// carried out before its response is held, so a held commit has already changed the store.
std::shared_ptr<ResponseGate> FakeCloudServer::holdNext(const QString &endpoint)
{
    auto gate = std::make_shared<ResponseGate>();
    m_holds.insert(endpoint, gate);
    return gate;
}

QJsonObject FakeCloudServer::session(const QString &uid)
{
    // Both tokens carry the same number, and only the second line advances it: number 5 gives
    // id.uid0001.5 and rt.uid0001.5. Earlier tokens of the user stay valid, so several sessions
    // can exist side by side. The lifetime is only reported to the client; no token here runs out
    // by itself.
    const QString idToken = QStringLiteral("id.%1.%2").arg(uid).arg(m_nextToken);
    const QString refreshToken = QStringLiteral("rt.%1.%2").arg(uid).arg(m_nextToken++);
    m_idTokens.insert(idToken, uid);
    m_refreshTokens.insert(refreshToken, uid);
    return {{QStringLiteral("localId"), uid},
            {QStringLiteral("idToken"), idToken},
            {QStringLiteral("refreshToken"), refreshToken},
            {QStringLiteral("expiresIn"), m_tokenLifetime}};
}

std::optional<ScriptedResponse> FakeCloudServer::handle(const RecordedRequest &request)
{
    // Only the endpoint match drops the query; route reads the API key from the full request path.
    const qsizetype queryAt = request.path.indexOf('?');
    const QByteArray path = queryAt < 0 ? request.path : request.path.left(queryAt);
    QString endpoint;
    QString rest;
    if (path.startsWith(kAuthPrefix)) {
        // The name is what follows the first colon: accounts:signUp gives signUp.
        endpoint = QString::fromLatin1(path.mid(kAuthPrefix.size())).section(QLatin1Char(':'), 1);
    } else if (path.startsWith(kTokenPrefix)) {
        endpoint = QStringLiteral("token");
    } else if (path.startsWith(kDocsPrefix)) {
        const QString documents = QStringLiteral("projects/%1/databases/(default)/documents").arg(kProject);
        const QString tail = QUrl::fromPercentEncoding(path.mid(kDocsPrefix.size()));
        if (!tail.startsWith(documents))
            return error(404, QStringLiteral("No such project"), QStringLiteral("NOT_FOUND"));
        // What is left is the document path with the operation at its end:
        // "/users/uid0001:runQuery" becomes endpoint runQuery with rest "users/uid0001", the nine
        // characters of ":runQuery" being chopped. A query at the root leaves an empty rest.
        rest = tail.mid(documents.size());
        if (rest == QLatin1StringView(":commit"))
            endpoint = QStringLiteral("commit");
        else if (rest.endsWith(QLatin1StringView(":runQuery")))
            endpoint = QStringLiteral("runQuery"), rest.chop(9);
        else
            endpoint = QStringLiteral("get");
        if (rest.startsWith(QLatin1Char('/')))
            rest.remove(0, 1);
    } else {
        return std::nullopt;
    }
    // Requests that end in a scripted failure are counted and recorded as well; those turned away
    // above are not. A body that is not a JSON object, such as the token endpoint's form, is
    // recorded as an empty object.
    m_counts[endpoint] += 1;
    m_bodies[endpoint].append(QJsonDocument::fromJson(request.body).object());
    ScriptedResponse response;
    // A scripted failure takes the place of route, so the request has no effect on users, tokens
    // or documents. It is erased once used, and the next request to the endpoint is answered
    // normally.
    if (const auto failure = m_failures.constFind(endpoint); failure != m_failures.constEnd()) {
        response = error(failure->first, failure->second, failure->second);
        m_failures.erase(failure);
    } else {
        response = route(endpoint, request, rest);
    }
    // Delay and hold are applied to whichever response was made, so they can be combined with
    // failNext and with each other.
    if (const auto delay = m_delays.constFind(endpoint); delay != m_delays.constEnd()) {
        response.headerDelayMs = *delay;
        m_delays.erase(delay);
    }
    if (const auto hold = m_holds.constFind(endpoint); hold != m_holds.constEnd()) {
        response.gate = *hold;
        m_holds.erase(hold);
    }
    return response;
}

ScriptedResponse FakeCloudServer::route(const QString &endpoint, const RecordedRequest &request, const QString &rest)
{
    // These four are checked by API key, since a caller may have no token yet; the document
    // endpoints below go by the id token alone.
    if (endpoint == QLatin1StringView("signUp") || endpoint == QLatin1StringView("signInWithIdp")
        || endpoint == QLatin1StringView("lookup") || endpoint == QLatin1StringView("token")) {
        if (QUrlQuery(QUrl(QString::fromLatin1(request.path)).query()).queryItemValue(QStringLiteral("key")) != kApiKey)
            return error(400, QStringLiteral("API key not valid. Please pass a valid API key."), QStringLiteral("INVALID_ARGUMENT"));
        if (request.method != "POST")
            return error(404, QStringLiteral("Not found"));
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        if (endpoint == QLatin1StringView("signUp"))
            return signUp();
        if (endpoint == QLatin1StringView("signInWithIdp"))
            return signInWithIdp(body);
        if (endpoint == QLatin1StringView("lookup"))
            return lookup(body);
        // The refresh request is a form, not JSON, so it gets the raw body instead of the parsed
        // one.
        return refresh(request.body);
    }
    // The document store: a valid id token names the caller.
    const QByteArray authorization = request.header("Authorization");
    // Skips the seven characters of "Bearer ". A missing header and an unknown or revoked token
    // all leave uid empty and end in the 401 below.
    const QString uid = authorization.startsWith("Bearer ") ? m_idTokens.value(QString::fromLatin1(authorization.mid(7)))
                                                            : QString();
    if (uid.isEmpty())
        return error(401, QStringLiteral("Request had invalid authentication credentials."), QStringLiteral("UNAUTHENTICATED"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (endpoint == QLatin1StringView("commit"))
        return commit(uid, body);
    if (endpoint == QLatin1StringView("runQuery"))
        return runQuery(uid, rest, body);
    if (request.method != "GET")
        return error(400, QStringLiteral("Unsupported method"), QStringLiteral("INVALID_ARGUMENT"));
    return getDocument(uid, rest);
}

// Reads nothing from the request: each call makes another user.
ScriptedResponse FakeCloudServer::signUp()
{
    const QString uid = newUid();
    m_users.insert(uid, User{});
    return json(200, session(uid));
}

ScriptedResponse FakeCloudServer::signInWithIdp(const QJsonObject &body)
{
    // The credential is a form packed into a JSON string.
    const QUrlQuery form(body.value(QStringLiteral("postBody")).toString());
    const auto field = [&form](const char *key) {
        // Taking the value fully encoded and decoding it once restores the exact characters, so
        // a%2Bb becomes a+b; Qt's default form may leave some escapes in place.
        return QUrl::fromPercentEncoding(form.queryItemValue(QLatin1StringView(key), QUrl::FullyEncoded).toLatin1());
    };
    const QString provider = field("providerId");
    // The token's own text serves as the subject, with id_token preferred when both are sent.
    const QString subject = field("id_token").isEmpty() ? field("access_token") : field("id_token");
    if (provider.isEmpty() || subject.isEmpty())
        return error(400, QStringLiteral("INVALID_IDP_RESPONSE : no credential"));
    const QString key = provider + QLatin1Char(' ') + subject;
    QString uid = m_federated.value(key);
    const QString linkToken = body.value(QStringLiteral("idToken")).toString();
    // An idToken in the body asks to link the credential to that caller rather than to sign in. If
    // uid0002 already holds the credential, uid0001 is refused; if nobody or the caller holds it,
    // the caller's uid is kept, so a guest's documents stay reachable after the upgrade.
    if (!linkToken.isEmpty()) {
        const QString caller = m_idTokens.value(linkToken);
        if (caller.isEmpty())
            return error(400, QStringLiteral("INVALID_ID_TOKEN"));
        if (!uid.isEmpty() && uid != caller) {
            // The service answers this refusal with a success status and the error inside.
            return json(200, QJsonObject{{QStringLiteral("errorMessage"), QStringLiteral("FEDERATED_USER_ID_ALREADY_LINKED")},
                                         {QStringLiteral("providerId"), provider}});
        }
        uid = caller;
    }
    if (uid.isEmpty())
        uid = newUid();
    // Creates the entry when the uid was made just above.
    User &user = m_users[uid];
    // The identity is taken when a guest is upgraded or the credential is new; a returning user
    // keeps the one on record. This must run before anonymous is cleared and the key is stored,
    // since those two steps would make the condition false. A subject with no registered identity
    // gets an email built from its text.
    if (user.anonymous || !m_federated.contains(key))
        user.identity = m_identities.value(subject, Identity{subject + QStringLiteral("@example.test"), QString(), QString()});
    user.anonymous = false;
    if (!user.providers.contains(provider))
        user.providers.append(provider);
    m_federated.insert(key, uid);
    QJsonObject reply = session(uid);
    reply.insert(QStringLiteral("providerId"), provider);
    reply.insert(QStringLiteral("federatedId"), subject);
    if (!user.identity.email.isEmpty())
        reply.insert(QStringLiteral("email"), user.identity.email);
    if (!user.identity.displayName.isEmpty())
        reply.insert(QStringLiteral("displayName"), user.identity.displayName);
    if (!user.identity.photoUrl.isEmpty())
        reply.insert(QStringLiteral("photoUrl"), user.identity.photoUrl);
    return json(200, reply);
}

ScriptedResponse FakeCloudServer::lookup(const QJsonObject &body)
{
    const QString uid = m_idTokens.value(body.value(QStringLiteral("idToken")).toString());
    if (uid.isEmpty())
        return error(400, QStringLiteral("INVALID_ID_TOKEN"));
    const User user = m_users.value(uid);
    // A user without providers yields an empty providerUserInfo array, not a missing key.
    QJsonArray providers;
    for (const QString &provider : user.providers)
        providers.append(QJsonObject{{QStringLiteral("providerId"), provider}});
    QJsonObject record{{QStringLiteral("localId"), uid}, {QStringLiteral("providerUserInfo"), providers}};
    if (!user.identity.email.isEmpty())
        record.insert(QStringLiteral("email"), user.identity.email);
    if (!user.identity.displayName.isEmpty())
        record.insert(QStringLiteral("displayName"), user.identity.displayName);
    if (!user.identity.photoUrl.isEmpty())
        record.insert(QStringLiteral("photoUrl"), user.identity.photoUrl);
    return json(200, QJsonObject{{QStringLiteral("users"), QJsonArray{record}}});
}

ScriptedResponse FakeCloudServer::refresh(const QByteArray &form)
{
    const QUrlQuery query(QString::fromLatin1(form));
    if (query.queryItemValue(QStringLiteral("grant_type")) != QLatin1StringView("refresh_token"))
        return error(400, QStringLiteral("INVALID_GRANT_TYPE"));
    const QString token = QUrl::fromPercentEncoding(query.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyEncoded).toLatin1());
    const QString uid = m_refreshTokens.value(token);
    if (uid.isEmpty())
        return error(400, QStringLiteral("INVALID_REFRESH_TOKEN"));
    // Only the id token is new. The refresh token goes back unchanged and can be used again until
    // revokeSessions, and older id tokens keep working.
    const QString idToken = QStringLiteral("id.%1.%2").arg(uid).arg(m_nextToken++);
    m_idTokens.insert(idToken, uid);
    return json(200, QJsonObject{{QStringLiteral("id_token"), idToken},
                                 {QStringLiteral("refresh_token"), token},
                                 {QStringLiteral("expires_in"), m_tokenLifetime},
                                 {QStringLiteral("user_id"), uid}});
}

// The second segment of the path names the owner: users/uid0001/links/a is open to uid0001 only.
// When that segment is no known uid, any signed-in caller may touch the document.
bool FakeCloudServer::mayTouch(const QString &uid, const QString &path) const
{
    const QString owner = path.section(QLatin1Char('/'), 1, 1);
    return !m_users.contains(owner) || owner == uid;
}

QJsonObject FakeCloudServer::typedDocument(const QString &path) const
{
    // The client gets the full resource name, with the same prefix that commit strips from the
    // names it receives.
    return {{QStringLiteral("name"), QStringLiteral("projects/%1/databases/(default)/documents/%2").arg(kProject, path)},
            {QStringLiteral("fields"), m_typedFields.contains(path) ? m_typedFields.value(path)
                                                                    : CloudValues::encodeFields(m_docs.value(path))}};
}

ScriptedResponse FakeCloudServer::getDocument(const QString &uid, const QString &path)
{
    // Permission comes before existence, so a missing document of another user gives 403, not 404.
    if (!mayTouch(uid, path))
        return error(403, QStringLiteral("Missing or insufficient permissions."), QStringLiteral("PERMISSION_DENIED"));
    if (!m_docs.contains(path))
        return error(404, QStringLiteral("Document not found"), QStringLiteral("NOT_FOUND"));
    return json(200, typedDocument(path));
}

ScriptedResponse FakeCloudServer::commit(const QString &uid, const QJsonObject &body)
{
    const QString prefix = QStringLiteral("projects/%1/databases/(default)/documents/").arg(kProject);
    // All or nothing: the writes go to a copy that replaces the store at the end.
    QHash<QString, QJsonObject> docs = m_docs;
    // Paths are gathered here because typed fields may be dropped only once the whole commit has
    // passed; a refusal half-way must leave them in place.
    QStringList written;
    for (const QJsonValue &item : body.value(QStringLiteral("writes")).toArray()) {
        const QJsonObject write = item.toObject();
        if (write.contains(QStringLiteral("delete"))) {
            const QString path = write.value(QStringLiteral("delete")).toString().mid(prefix.size());
            if (!mayTouch(uid, path))
                return error(403, QStringLiteral("Missing or insufficient permissions."), QStringLiteral("PERMISSION_DENIED"));
            // Deleting a document that does not exist is accepted.
            docs.remove(path);
            written.append(path);
            continue;
        }
        const QJsonObject update = write.value(QStringLiteral("update")).toObject();
        const QString name = update.value(QStringLiteral("name")).toString();
        if (!name.startsWith(prefix))
            return error(400, QStringLiteral("Bad document name"), QStringLiteral("INVALID_ARGUMENT"));
        const QString path = name.mid(prefix.size());
        if (!mayTouch(uid, path))
            return error(403, QStringLiteral("Missing or insufficient permissions."), QStringLiteral("PERMISSION_DENIED"));
        // Checked against the working copy, so earlier writes of the same commit count: creating
        // one path twice with exists false fails with 409 on the second write. Without the
        // condition the write goes ahead either way.
        const QJsonValue mustExist = write.value(QStringLiteral("currentDocument")).toObject().value(QStringLiteral("exists"));
        if (mustExist.isBool() && mustExist.toBool() != docs.contains(path))
            return mustExist.toBool() ? error(404, QStringLiteral("No document to update"), QStringLiteral("NOT_FOUND"))
                                      : error(409, QStringLiteral("Document already exists"), QStringLiteral("ALREADY_EXISTS"));
        const platform::CloudDocsResult<QJsonObject> decoded = CloudValues::decodeFields(update.value(QStringLiteral("fields")).toObject());
        if (!decoded)
            return error(400, decoded.error().message, decoded.error().code);
        const QJsonObject &data = *decoded;
        QJsonObject stored;
        // With a mask only the named paths change, and a named path absent from the data is
        // removed: {a:1, b:2} updated with {a:3} under the mask a, b becomes {a:3}. Without a mask
        // the data replaces the whole document.
        if (write.contains(QStringLiteral("updateMask"))) {
            stored = docs.value(path);
            for (const QJsonValue &fieldPath : write.value(QStringLiteral("updateMask")).toObject().value(QStringLiteral("fieldPaths")).toArray()) {
                const QStringList names = CloudValues::splitPath(fieldPath.toString());
                if (names.isEmpty())
                    return error(400, QStringLiteral("Bad field path"), QStringLiteral("INVALID_ARGUMENT"));
                setAt(stored, names, valueAt(data, names));
            }
        } else {
            stored = data;
        }
        // Transforms run after the fields are set, so the server's time wins over a value sent for
        // the same path.
        for (const QJsonValue &transform : write.value(QStringLiteral("updateTransforms")).toArray()) {
            const QJsonObject t = transform.toObject();
            if (t.value(QStringLiteral("setToServerValue")).toString() != QLatin1StringView("REQUEST_TIME"))
                return error(400, QStringLiteral("Unsupported transform"), QStringLiteral("INVALID_ARGUMENT"));
            setAt(stored, CloudValues::splitPath(t.value(QStringLiteral("fieldPath")).toString()), QJsonValue(serverTime()));
        }
        docs.insert(path, stored);
        written.append(path);
    }
    // Up to here a refusal has changed nothing; now the writes take effect together, and the
    // written paths lose their typed fields so that their new plain data is what gets sent.
    m_docs = docs;
    for (const QString &path : written)
        m_typedFields.remove(path);
    return json(200, QJsonObject{{QStringLiteral("commitTime"), serverTime()}});
}

ScriptedResponse FakeCloudServer::runQuery(const QString &uid, const QString &parent, const QJsonObject &body)
{
    const QJsonObject query = body.value(QStringLiteral("structuredQuery")).toObject();
    // Only the first collection and the first ordering are read; other parts of the query have no
    // effect.
    const QString collection = query.value(QStringLiteral("from")).toArray().first().toObject().value(QStringLiteral("collectionId")).toString();
    const QString base = parent.isEmpty() ? collection : parent + QLatin1Char('/') + collection;
    // mayTouch expects a document's path, so a placeholder name is added to the collection's:
    // users/uid0001/links/x still has the uid as its second segment.
    if (!mayTouch(uid, base + QStringLiteral("/x")))
        return error(403, QStringLiteral("Missing or insufficient permissions."), QStringLiteral("PERMISSION_DENIED"));
    const QJsonObject order = query.value(QStringLiteral("orderBy")).toArray().first().toObject();
    const QStringList field = CloudValues::splitPath(order.value(QStringLiteral("field")).toObject().value(QStringLiteral("fieldPath")).toString());
    const bool descending = order.value(QStringLiteral("direction")).toString() == QLatin1StringView("DESCENDING");
    QStringList paths;
    // Keeps direct children only: for base users/uid0001/links, links/a matches, but
    // links/a/parts/b and links2/a do not. Documents without the ordering field are left out,
    // which is also what makes the dereferences in the sort below valid.
    for (auto it = m_docs.constBegin(); it != m_docs.constEnd(); ++it) {
        if (it.key().startsWith(base + QLatin1Char('/')) && !it.key().mid(base.size() + 1).contains(QLatin1Char('/'))
            && (field.isEmpty() || valueAt(*it, field)))
            paths.append(it.key());
    }
    // The hash has no fixed order, so results are sorted by path when no field is given. Strict
    // comparisons report equal values as neither before the other, as std::sort requires, and
    // leave their relative order open.
    std::sort(paths.begin(), paths.end(), [&](const QString &a, const QString &b) {
        if (field.isEmpty())
            return a < b;
        const int c = compareValues(*valueAt(m_docs.value(a), field), *valueAt(m_docs.value(b), field));
        return descending ? c > 0 : c < 0;
    });
    QJsonArray out;
    for (const QString &path : paths)
        out.append(QJsonObject{{QStringLiteral("document"), typedDocument(path)}, {QStringLiteral("readTime"), serverTime()}});
    // An empty result is still an array with one entry, holding a readTime but no document, so a
    // client has to check for the document key.
    if (out.isEmpty())
        out.append(QJsonObject{{QStringLiteral("readTime"), serverTime()}});
    return json(200, out);
}

} // namespace corvane::testsupport
