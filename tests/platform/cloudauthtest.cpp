/*
 * Drives RestCloudAuth over HTTP against a FakeCloudServer, with a FakeSecureStore holding the
 * session. init() builds a fresh server, store and auth object for each test or data row, and
 * cleanup() takes the auth object and the server down again. A test calls initialize() before it
 * signs in, and waits with QCoro::waitFor, which keeps the event loop running while the requests
 * are answered. The outcome is then checked on three sides: the returned result, the stored
 * session and what the server received.
 */
#include "platform/cloudauth.h"
#include "platform/httpclient.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "support/fakecloudserver.h"

#include <QJsonDocument>
#include <QTest>

#include <QCoroTask>

#include <memory>

using namespace corvane::platform;
using corvane::testsupport::FakeCloudServer;

namespace {
// The subject is also the key given to setIdentity() and addFederatedUser(), so a test has to use
// the same string in all of them.
AuthCredential google(const QString &subject) { return {CloudAuth::googleProviderId, subject, QStringLiteral("access")}; }

// Every state the stream delivers, as uids ("-" for none).
struct StateLog {
    QStringList states;
    // The callback keeps a pointer to this log. The tests declare the log before the context
    // object, so the context is destroyed first and no state is delivered to a dead log.
    void listenTo(CloudAuth &auth, QObject *context)
    {
        auth.listen(context, [this](const std::optional<CloudUser> &user) { states.append(user ? user->uid : QStringLiteral("-")); });
    }
};
} // namespace

class CloudAuthTest : public QObject {
    Q_OBJECT
private slots:
    // makeAuth() dereferences both the server and the store, so they have to exist first.
    // initialize() is left to the tests, since some fill the store or start listening before it.
    void init()
    {
        m_cloud = std::make_unique<FakeCloudServer>();
        QVERIFY(m_cloud->listen());
        m_cloud->install();
        m_secrets = std::make_unique<FakeSecureStore>();
        m_auth = makeAuth();
    }

    void cleanup()
    {
        // The auth object was built on the store and the server's config, so it goes first; init()
        // then replaces the store while no auth object is using it.
        m_auth.reset();
        m_cloud.reset();
        // The host table is shared by the whole process, so entries left in it would carry over
        // into the next test.
        ServiceHosts::instance().clear();
    }

    // A restart reads the session back from the secure store: the first state is the stored user,
    // and its refresh token still gets id tokens.
    void sessionOutlivesTheProcess()
    {
        QCoro::waitFor(m_auth->initialize());
        const CloudUserResult signedUp = QCoro::waitFor(m_auth->signInAnonymously());
        QVERIFY(signedUp);
        QVERIFY(signedUp->isAnonymous);
        QVERIFY(m_secrets->entries().contains(RestCloudAuth::sessionKey));
        // The short-lived id token stays out of the store; the restarted object below has to fetch
        // one with the refresh token.
        QVERIFY(!m_secrets->entries().value(RestCloudAuth::sessionKey).contains(QStringLiteral("id.")));

        // A second object over the same store stands in for the next start of the program.
        auto restarted = makeAuth();
        StateLog log;
        QObject context;
        // Listening starts before initialize(), so a signed-out state reported too early would
        // appear as "-" in front of the uid.
        log.listenTo(*restarted, &context);
        QCoro::waitFor(restarted->initialize());
        QTRY_COMPARE(log.states, QStringList{signedUp->uid});
        const auto token = QCoro::waitFor(restarted->idToken());
        QVERIFY(token);
        QCOMPARE(m_cloud->requestCount(QStringLiteral("token")), 1);
        QCOMPARE(QCoro::waitFor(restarted->idToken()).value(), token.value()); // kept until it nears its end
        QCOMPARE(QCoro::waitFor(restarted->idToken()).value(), token.value());
        QCOMPARE(m_cloud->requestCount(QStringLiteral("token")), 1);
    }

    void streamGivesThePresentStateFirstThenEveryChange()
    {
        QCoro::waitFor(m_auth->initialize());
        const QString uid = QCoro::waitFor(m_auth->signInAnonymously())->uid;
        StateLog log;
        QObject context;
        log.listenTo(*m_auth, &context);
        QVERIFY(log.states.isEmpty()); // delivered on a later turn, like the vendor's stream
        QTRY_COMPARE(log.states, QStringList{uid});
        QCoro::waitFor(m_auth->signOut());
        // Compared without waiting: the signed-out state must have been delivered by the time
        // signOut() finishes.
        QCOMPARE(log.states, (QStringList{uid, QStringLiteral("-")}));
        QVERIFY(!m_secrets->entries().contains(RestCloudAuth::sessionKey));
    }

    void linkingKeepsTheAnonymousUid_data()
    {
        QTest::addColumn<bool>("alreadyLinked");
        QTest::addColumn<QString>("code");
        QTest::addRow("fresh credential") << false << QString();
        QTest::addRow("credential of another account") << true << QStringLiteral("credential-already-in-use");
    }

    void linkingKeepsTheAnonymousUid()
    {
        QFETCH(bool, alreadyLinked);
        QFETCH(QString, code);
        QCoro::waitFor(m_auth->initialize());
        m_cloud->setIdentity(QStringLiteral("g-1"), {QStringLiteral("ann@example.test"), QStringLiteral("Ann Lee"),
                                                     QStringLiteral("https://photos.example.test/a.jpg")});
        // For the second row the server already has an account holding g-1, so linking it to the
        // anonymous user must fail.
        const QString other = alreadyLinked ? m_cloud->addFederatedUser(CloudAuth::googleProviderId, QStringLiteral("g-1"), {})
                                            : QString();
        const QString anonymous = QCoro::waitFor(m_auth->signInAnonymously())->uid;
        const CloudUserResult linked = QCoro::waitFor(m_auth->linkWithCredential(google(QStringLiteral("g-1"))));
        if (alreadyLinked) {
            QVERIFY(!linked);
            QCOMPARE(linked.error().code, code);
            // A refused link leaves the anonymous session as it was, so the caller can still
            // decide what to do with it.
            QCOMPARE(m_auth->currentUser()->uid, anonymous);
            // Signing in with the same credential lands on the account that holds it.
            const CloudUserResult signedIn = QCoro::waitFor(m_auth->signInWithCredential(google(QStringLiteral("g-1"))));
            QVERIFY(signedIn);
            QCOMPARE(signedIn->uid, other);
            return;
        }
        QVERIFY(linked);
        // Linking turns the anonymous account into a lasting one in place: the uid stays, and data
        // stored under it remains reachable.
        QCOMPARE(linked->uid, anonymous);
        QVERIFY(!linked->isAnonymous);
        QCOMPARE(linked->providerIds, QStringList{CloudAuth::googleProviderId});
        QCOMPARE(linked->email, QStringLiteral("ann@example.test"));
        QCOMPARE(linked->displayName, QStringLiteral("Ann Lee"));
        QVERIFY(!m_cloud->isAnonymous(anonymous));
        // The credential's tokens travel percent-encoded inside the form the service reads.
        QVERIFY(m_cloud->bodies(QStringLiteral("signInWithIdp")).last().value(QStringLiteral("postBody")).toString().contains(QStringLiteral("providerId=google.com")));
    }

    void serverErrorsMapToVendorCodes_data()
    {
        // Qt Test stores a plain string literal in a row as a QString, so the literals below match
        // these columns.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("code");
        QTest::addRow("already linked") << "FEDERATED_USER_ID_ALREADY_LINKED"
                                        << "credential-already-in-use";
        QTest::addRow("e-mail taken") << "EMAIL_EXISTS"
                                      << "email-already-in-use";
        QTest::addRow("provider linked") << "PROVIDER_ALREADY_LINKED"
                                         << "provider-already-linked";
        // What follows the " : " is detail and must be cut off before the code is looked up.
        QTest::addRow("with details") << "INVALID_IDP_RESPONSE : Invalid id_token"
                                      << "invalid-credential";
        QTest::addRow("disabled provider") << "OPERATION_NOT_ALLOWED"
                                           << "operation-not-allowed";
        // Here the server sends a sentence instead of a constant, so it needs a mapping of its
        // own.
        QTest::addRow("bad key") << "API key not valid. Please pass a valid API key."
                                 << "invalid-api-key";
        // An unlisted constant is passed on in the vendor's style, in lower case with hyphens for
        // underscores, so it is not lost in a general error.
        QTest::addRow("unknown") << "SOMETHING_NEW"
                                 << "something-new";
    }

    void serverErrorsMapToVendorCodes()
    {
        QFETCH(QString, server);
        QFETCH(QString, code);
        QCOMPARE(RestCloudAuth::codeForServerError(server), code);
    }

    void refusedRefreshTokenEndsTheSession()
    {
        QCoro::waitFor(m_auth->initialize());
        QVERIFY(QCoro::waitFor(m_auth->signInAnonymously()));
        m_cloud->revokeSessions();
        // The argument forces a refresh. Without it the id token from the sign-in would be
        // returned and the revoked session would go unnoticed.
        const auto token = QCoro::waitFor(m_auth->idToken(true));
        QVERIFY(!token);
        QCOMPARE(token.error().code, QStringLiteral("invalid-user-token"));
        // A refused refresh token can never work again, so the user and the stored session both
        // go; a mere network failure, tested next, keeps them.
        QVERIFY(!m_auth->currentUser());
        QVERIFY(!m_secrets->entries().contains(RestCloudAuth::sessionKey));
    }

    void networkFailureKeepsTheSession()
    {
        QCoro::waitFor(m_auth->initialize());
        QVERIFY(QCoro::waitFor(m_auth->signInAnonymously()));
        // A 503 says nothing about the refresh token, so it must not sign the user out.
        m_cloud->failNext(QStringLiteral("token"), 503, QStringLiteral("UNAVAILABLE"));
        QVERIFY(!QCoro::waitFor(m_auth->idToken(true)));
        QVERIFY(m_auth->currentUser());
        m_cloud.reset(); // nobody listens any more
        const CloudUserResult offline = QCoro::waitFor(m_auth->signInAnonymously());
        QVERIFY(!offline);
        QCOMPARE(offline.error().code, QStringLiteral("network-request-failed"));
        // A new sign-in that fails must not drop the user who was there before it.
        QVERIFY(m_auth->currentUser());
    }

    void buildWithoutCloudProjectSendsNothing()
    {
        CloudConfig none;
        // Uses an empty config instead of makeAuth(), which would take the fake server's.
        RestCloudAuth auth(m_http, *m_secrets, none);
        QCoro::waitFor(auth.initialize());
        const CloudUserResult result = QCoro::waitFor(auth.signInAnonymously());
        QVERIFY(!result);
        QCOMPARE(result.error().code, QStringLiteral("invalid-api-key"));
        QCOMPARE(m_cloud->http().requests().size(), 0);
    }

    // A lifetime that is no count of seconds up to a year fails the sign-in and the refresh with a
    // clear error instead of an expiry time wrapped past 64 bits.
    void tokenLifetimesAreChecked_data()
    {
        // The column holds QJsonValue so that a number, a text and a null reach the server's
        // answer as different JSON types.
        QTest::addColumn<QJsonValue>("lifetime");
        QTest::addColumn<bool>("taken");
        const double twoTo63 = 9223372036854775808.0;
        QTest::addRow("1e300") << QJsonValue(1e300) << false;
        // JSON text carries no NaN or infinity as a number; as text they are no count either.
        QTest::addRow("NaN as text") << QJsonValue(QStringLiteral("NaN")) << false;
        QTest::addRow("infinity as text") << QJsonValue(QStringLiteral("Infinity")) << false;
        QTest::addRow("left out: refreshed before first use") << QJsonValue(QJsonValue::Null) << true;
        QTest::addRow("-1") << QJsonValue(-1) << false;
        QTest::addRow("2^63") << QJsonValue(twoTo63) << false;
        QTest::addRow("2^63 as text") << QJsonValue(QStringLiteral("9223372036854775808")) << false;
        // 2^62 seconds fit 64 bits, but times 1000 they do not, so the check has to come before or
        // with the conversion to milliseconds.
        QTest::addRow("2^62 as text, overflows as ms") << QJsonValue(QStringLiteral("4611686018427387904")) << false;
        QTest::addRow("not a number") << QJsonValue(QStringLiteral("soon")) << false;
        // 2147483648 seconds are about 68 years. They overflow nothing in 64 bits and are refused
        // by the limit of a year alone.
        QTest::addRow("2^31") << QJsonValue(2147483648.0) << false;
        QTest::addRow("an hour as text") << QJsonValue(QStringLiteral("3600")) << true;
        QTest::addRow("an hour") << QJsonValue(3600) << true;
    }

    void tokenLifetimesAreChecked()
    {
        QFETCH(QJsonValue, lifetime);
        QFETCH(bool, taken);
        QCoro::waitFor(m_auth->initialize());
        m_cloud->setTokenLifetime(lifetime);
        const CloudUserResult signedUp = QCoro::waitFor(m_auth->signInAnonymously());
        QCOMPARE(bool(signedUp), taken);
        if (!taken) {
            QCOMPARE(signedUp.error().code, QStringLiteral("internal-error"));
            QVERIFY(!m_auth->currentUser());
        }
        // The refresh needs a session, which a refused row does not have yet, so every row signs
        // in again with an ordinary hour.
        m_cloud->setTokenLifetime(QStringLiteral("3600"));
        QVERIFY(QCoro::waitFor(m_auth->signInAnonymously()));
        // The refresh's answer is read the same way; a refused one leaves the token as it was.
        m_cloud->setTokenLifetime(lifetime);
        // Still answered from the token just given for an hour, so the lifetime set above is first
        // met by the forced refresh below.
        const auto before = QCoro::waitFor(m_auth->idToken());
        QVERIFY(before);
        const auto refreshed = QCoro::waitFor(m_auth->idToken(true));
        QCOMPARE(bool(refreshed), taken);
        if (!taken) {
            QCOMPARE(refreshed.error().code, QStringLiteral("internal-error"));
            // The old token is still valid, so a failed refresh must not throw it away.
            QCOMPARE(QCoro::waitFor(m_auth->idToken()).value(), before.value());
        }
    }

    void damagedStoredSessionStartsSignedOut()
    {
        // Written before initialize(), which reads it. Text that does not parse counts as no
        // session, and the listener gets a signed-out state instead of waiting forever.
        QVERIFY(QCoro::waitFor(m_secrets->write(RestCloudAuth::sessionKey, QStringLiteral("{not json"))));
        StateLog log;
        QObject context;
        log.listenTo(*m_auth, &context);
        QCoro::waitFor(m_auth->initialize());
        QTRY_COMPARE(log.states, QStringList{QStringLiteral("-")});
    }

private:
    std::unique_ptr<RestCloudAuth> makeAuth() { return std::make_unique<RestCloudAuth>(m_http, *m_secrets, m_cloud->config()); }

    // Members are destroyed in reverse order, so the auth object goes before the store, the server
    // and the HTTP client it was built with.
    HttpClient m_http;
    std::unique_ptr<FakeCloudServer> m_cloud;
    std::unique_ptr<FakeSecureStore> m_secrets;
    std::unique_ptr<RestCloudAuth> m_auth;
};

QTEST_GUILESS_MAIN(CloudAuthTest)
#include "cloudauthtest.moc"
