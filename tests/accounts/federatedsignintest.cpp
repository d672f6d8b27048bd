/*
 * Plays the browser for Google and Apple sign-in. The fixture's launcher records the address that
 * would have been opened, and the tests take the loopback port and the state from it and send raw
 * HTTP requests there. RunningSignIn keeps the flow going meanwhile and holds its result once it
 * ends, through a posted answer, a launcher that refuses or the timeout. Tests that need the
 * timeout create a FakeClock before the sign-in starts and advance it. Around the flow they check
 * which account is current afterwards, which message the user gets and that the port is closed
 * again.
 */
#include "accounts/browseraccountservice.h"
#include "accounts/federatedsignin.h"
#include "accountsfixture.h"
#include "i18n/accountstrings.h"
#include "i18n/applocale.h"
#include "platform/clock.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace corvane;
using accounts::BrowserAccountService;
using accounts::SignInResult;
using accountstest::AccountsFixture;
using accountstest::RawReply;
using accountstest::send;

namespace {
// A sign-in running in the background while the test plays the browser.
// (then() awaits the task it was called on, so that task is kept alive beside it.)
struct RunningSignIn {
    // Empty while the flow runs. Once set there are two more layers: the SignInResult tests false
    // when it carries an error, and otherwise its value() tells whether a sign-in took place. A
    // request refused because another is running gives no error and a value of false.
    std::optional<SignInResult> result;
    // Must stay declared before task, whose initializer calls then() on it. The continuation
    // writes through this, so the object has to stay where it was built until the result is in.
    QCoro::Task<SignInResult> signIn;
    QCoro::Task<> task;

    explicit RunningSignIn(QCoro::Task<SignInResult> running)
        : signIn(std::move(running))
        , task(signIn.then([this](SignInResult value) { result = std::move(value); }))
    {
    }
};

// Builds only path and query, as they stand in the request line. The state is encoded again
// because queryItemValue may have decoded parts of it.
QByteArray callbackTarget(const QUrl &start)
{
    return "/callback?state=" + QUrl::toPercentEncoding(QUrlQuery(start).queryItemValue(QStringLiteral("state")));
}

// Lets the bodies be written without escaped quotes: {'idToken':'x'} becomes {"idToken":"x"}. A
// text with an apostrophe in it would be broken by this.
QByteArray json(const char *text) { return QByteArray(text).replace('\'', '"'); }
} // namespace

class FederatedSignInTest : public QObject {
    Q_OBJECT
private slots:
    void postCompletesLinkOrSignIn_data();
    void postCompletesLinkOrSignIn();
    void foreignRequestsAreRefused_data();
    void foreignRequestsAreRefused();
    void preflightFromTheHostingOrigin();
    void fiveMinutesCloseThePort();
    void failuresTheUserSees_data();
    void failuresTheUserSees();
    void secondSignInWhileBusyIsRefused();
    void appleStartsOnTheHostedPage();
    void signOutLeavesAFreshAnonymousAccount();
    void nonceIsFreshAndFromTheAlphabet();
};

void FederatedSignInTest::postCompletesLinkOrSignIn_data()
{
    QTest::addColumn<bool>("alreadyLinked");
    QTest::addRow("the anonymous account takes the credential") << false;
    QTest::addRow("a credential linked elsewhere signs in there") << true;
}

void FederatedSignInTest::postCompletesLinkOrSignIn()
{
    QFETCH(bool, alreadyLinked);
    AccountsFixture f;
    f.initialize();
    const QString anonymous = f.signInAnonymously();
    // The id g-9 is the one posted as idToken further down, so in this row the credential already
    // has an owner when it arrives.
    const QString other = alreadyLinked
                              ? f.cloud.addFederatedUser(platform::CloudAuth::googleProviderId, QStringLiteral("g-9"),
                                                         {QStringLiteral("owner@x.test"), QStringLiteral("Owner"), QString()})
                              : QString();
    RunningSignIn running(f.service->signIn());
    // The sign-in goes on in the event loop, and its port and state can be read only once the
    // address has been launched.
    QTRY_COMPARE(f.launcher.launched.size(), 1);
    QVERIFY(f.service->busy());
    QCOMPARE(f.service->busyProvider(), platform::CloudAuth::googleProviderId);
    const QUrl start = f.launcher.launched.first();
    QCOMPARE(start.host(), QStringLiteral("127.0.0.1"));
    const quint16 port = quint16(start.port());

    // Without scheme and authority only the request target is left, such as "/?state=abc".
    const RawReply page = send(port, "GET", start.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toLatin1());
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains("<title>Sign in to Corvane</title>"));
    QVERIFY(page.body.contains("Continue with Google"));
    // The page carries the state as a quoted string, which its script needs to address the
    // callback.
    QVERIFY(page.body.contains("\"" + QUrlQuery(start).queryItemValue(QStringLiteral("state")).toLatin1() + "\""));
    // This policy lets the page stay in touch with the pop-up it opens; plain same-origin would
    // cut that link.
    QCOMPARE(page.header("Cross-Origin-Opener-Policy"), QByteArray("same-origin-allow-popups"));
    QCOMPARE(page.header("Cache-Control"), QByteArray("no-store, max-age=0"));

    const QByteArray origin = "http://127.0.0.1:" + QByteArray::number(port);
    const RawReply posted = send(port, "POST", callbackTarget(start),
                                 json("{'idToken':'g-9','accessToken':'at','displayName':'Flow Name','email':'flow@x.test'}"),
                                 {{"Origin", origin}, {"Content-Type", "application/json"}});
    QCOMPARE(posted.status, 200);
    QVERIFY(posted.body.contains("Signed in"));
    // The browser gets its answer before the account work is necessarily done, so the result is
    // waited for separately.
    QTRY_VERIFY(running.result);
    QVERIFY(*running.result);
    QVERIFY(running.result->value());
    f.waitForFirstSync(0);
    QCOMPARE(f.service->type(), BrowserAccountService::Type::Google);
    // Linking upgrades the anonymous account and keeps its uid; a credential that has an owner
    // switches to the owner's uid instead.
    QCOMPARE(f.service->currentUid(), alreadyLinked ? other : anonymous);
    // The name posted by the page is taken for the newly linked account, while an existing account
    // keeps the name it had.
    QCOMPARE(f.service->displayName(), alreadyLinked ? QStringLiteral("Owner") : QStringLiteral("Flow Name"));
    QVERIFY(!f.service->busy());
    QCOMPARE(f.prefs.getBool(BrowserAccountService::webViewSignInAgreedKey), std::optional<bool>(true));
    QCOMPARE(f.service->accounts().size(), 1);
    // One flow, one port: it is closed once the flow ends.
    QCOMPARE(send(port, "GET", "/").status, 0);
}

void FederatedSignInTest::foreignRequestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target"); // "STATE" stands for the flow's state
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<QByteArray>("host"); // empty: the server's own
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Each row gets one thing wrong and is refused for that, with the reason in the body except
    // for the pre-flight.
    QTest::addRow("no state") << QByteArray("GET") << QByteArray("/") << QByteArray() << QByteArray() << 403
                              << QByteArray("Invalid sign-in state.");
    QTest::addRow("another state") << QByteArray("POST") << QByteArray("/callback?state=0123") << QByteArray()
                                   << QByteArray() << 403 << QByteArray("Invalid sign-in state.");
    QTest::addRow("foreign origin") << QByteArray("POST") << QByteArray("/callback?state=STATE")
                                    << QByteArray("https://evil.example") << QByteArray() << 403
                                    << QByteArray("Invalid sign-in origin.");
    QTest::addRow("foreign pre-flight") << QByteArray("OPTIONS") << QByteArray("/callback?state=STATE")
                                        << QByteArray("https://evil.example") << QByteArray() << 403 << QByteArray();
    // Path and state are right here; the Host header alone leads to the refusal.
    QTest::addRow("another host name") << QByteArray("GET") << QByteArray("/?state=STATE") << QByteArray()
                                       << QByteArray("attacker.example:80") << 403 << QByteArray("Invalid host.");
    // The state is the valid one, so the answer is 404 for the path and not 403 for the state.
    QTest::addRow("unknown path") << QByteArray("GET") << QByteArray("/favicon.ico?state=STATE") << QByteArray()
                                  << QByteArray() << 404 << QByteArray("Not found");
}

void FederatedSignInTest::foreignRequestsAreRefused()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, origin);
    QFETCH(QByteArray, host);
    AccountsFixture f;
    platform::FakeClock clock;
    f.initialize();
    RunningSignIn running(f.service->signIn());
    QTRY_COMPARE(f.launcher.launched.size(), 1);
    const QUrl start = f.launcher.launched.first();
    // The state is known only once the flow runs, so the table holds a placeholder. A target
    // without it, such as "/callback?state=0123", passes through unchanged.
    target.replace("STATE", QUrl::toPercentEncoding(QUrlQuery(start).queryItemValue(QStringLiteral("state"))));
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!origin.isEmpty())
        headers.append({"Origin", origin});
    const RawReply reply = send(quint16(start.port()), method, target, method == "POST" ? json("{'idToken':'x'}") : QByteArray(),
                                headers, host);
    QTEST(reply.status, "status");
    QTEST(reply.body, "body");
    // Without this header a browser keeps the reply from the page that asked, so a refusal must
    // not carry it.
    QVERIFY(reply.header("access-control-allow-origin").isEmpty());
    // The flow is still waiting for its browser.
    QCoreApplication::processEvents();
    QVERIFY(!running.result);
    QVERIFY(f.service->busy());
    // Ends the flow before the test returns, since its continuation writes into running.
    clock.advance(accounts::FederatedSignIn::timeoutMs);
    QTRY_VERIFY(running.result);
}

void FederatedSignInTest::preflightFromTheHostingOrigin()
{
    AccountsFixture f;
    f.initialize();
    RunningSignIn running(f.service->signIn());
    QTRY_COMPARE(f.launcher.launched.size(), 1);
    const QUrl start = f.launcher.launched.first();
    // Apart from the loopback page, the hosted sign-in page may post here, and as it lives on
    // another origin the browser asks first with OPTIONS.
    const QByteArray hosting = f.cloud.config().hostingOrigin().toLatin1();
    const RawReply preflight = send(quint16(start.port()), "OPTIONS", callbackTarget(start), {}, {{"Origin", hosting}});
    QCOMPARE(preflight.status, 204);
    QVERIFY(preflight.body.isEmpty());
    QCOMPARE(preflight.header("access-control-allow-origin"), hosting);
    QCOMPARE(preflight.header("access-control-allow-methods"), QByteArray("POST, OPTIONS"));
    QCOMPARE(preflight.header("access-control-allow-headers"), QByteArray("Content-Type"));
    // Browsers that guard private networks want this before a public page may reach a loopback
    // address.
    QCOMPARE(preflight.header("Access-Control-Allow-Private-Network"), QByteArray("true"));
    // The reply names the asking origin, so a cache must not hand it to a different one.
    QCOMPARE(preflight.header("vary"), QByteArray("Origin"));
    // The hosted page's own POST is taken.
    const RawReply posted = send(quint16(start.port()), "POST", callbackTarget(start), json("{'accessToken':'only-access'}"),
                                 {{"Origin", hosting}});
    // For Google an access token alone is enough; the Apple test below posts the same kind of body
    // and gets an error.
    QCOMPARE(posted.status, 200);
    QCOMPARE(posted.header("access-control-allow-origin"), hosting);
    QTRY_VERIFY(running.result);
    QVERIFY(*running.result && running.result->value());
    f.waitForFirstSync(0);
}

void FederatedSignInTest::fiveMinutesCloseThePort()
{
    AccountsFixture f;
    platform::FakeClock clock;
    f.initialize();
    RunningSignIn running(f.service->signIn());
    QTRY_COMPARE(f.launcher.launched.size(), 1);
    const quint16 port = quint16(f.launcher.launched.first().port());
    // Stops one millisecond short, so that the next step of 1 shows the exact limit.
    clock.advance(accounts::FederatedSignIn::timeoutMs - 1);
    QCoreApplication::processEvents();
    QVERIFY(!running.result);
    // Has to be set up before the warning appears. It also makes the warning compulsory, as Qt
    // Test fails a test whose expected message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Sign-in error")));
    clock.advance(1);
    QTRY_VERIFY(running.result);
    QVERIFY(!*running.result);
    QCOMPARE(running.result->error().message, i18n::AccountStrings::get(QStringLiteral("account_error_failed")));
    QVERIFY(!f.service->busy());
    QVERIFY(f.service->busyProvider().isEmpty());
    // The timeout must free the port as well as the busy flag.
    QCOMPARE(send(port, "GET", "/").status, 0);
}

// The user reads the account catalog's words, in the user's language, for what the sign-in page
// reported by its error code; the page's own English (worded here to fool a reader of words) is
// never shown.
void FederatedSignInTest::failuresTheUserSees_data()
{
    QTest::addColumn<bool>("launcherWorks");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("key");
    QTest::addRow("pop-up closed") << true
                                   << json("{'error':'Firebase: Error (auth/popup-closed-by-user).','code':'auth/popup-closed-by-user'}")
                                   << "account_error_cancelled";
    QTest::addRow("provider switched off") << true << json("{'error':'x','code':'auth/operation-not-allowed'}")
                                           << "account_error_firebase";
    QTest::addRow("no way to the service, in other words")
        << true << json("{'error':'Zeitüberschreitung','code':'auth/network-request-failed'}") << "account_error_network";
    // The words speak of the network but the code is empty, so the general message is expected;
    // together with the row above this shows that the code decides and the wording does not.
    QTest::addRow("worded as a lost connection") << true << json("{'error':'Network error: connection lost','code':''}")
                                                 << "account_error_failed";
    QTest::addRow("anything else") << true << json("{'error':'Boom Happened','code':''}") << "account_error_failed";
    // Valid JSON that holds no object has neither token nor error code and must still end the
    // flow.
    QTest::addRow("JSON but no object") << true << QByteArray("[1,2]") << "account_error_failed";
    QTest::addRow("no browser") << false << QByteArray() << "account_error_failed";
}

void FederatedSignInTest::failuresTheUserSees()
{
    QFETCH(bool, launcherWorks);
    QFETCH(QByteArray, body);
    // With German set, page text that slipped through in English would not match the expected
    // message.
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("de")));
    // The locale is shared by the whole process, and a failing check returns early from the test,
    // so a guard puts English back for the tests that follow.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); });
    AccountsFixture f;
    f.launcher.accepts = launcherWorks;
    f.initialize();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Sign-in error")));
    RunningSignIn running(f.service->signIn());
    // The launcher records the address even when it refuses to open it, so this holds for the "no
    // browser" row too.
    QTRY_COMPARE(f.launcher.launched.size(), 1);
    const QUrl start = f.launcher.launched.first();
    if (!body.isEmpty()) {
        const RawReply posted = send(quint16(start.port()), "POST", callbackTarget(start), body);
        // The 200 says that the report was taken, not that the sign-in worked.
        QCOMPARE(posted.status, 200);
        // Both sides are true for bodies that report an error and both are false for [1,2], where
        // the page is not told of a failure.
        QCOMPARE(posted.body.contains("Sign-in was not completed"), body.contains("error"));
    }
    QTRY_VERIFY(running.result);
    QVERIFY(!*running.result);
    QFETCH(QString, key);
    const QString shown = i18n::AccountStrings::get(key);
    // Catches a key missing from the catalog, which could otherwise compare equal to itself or to
    // an empty text and pass.
    QVERIFY(!shown.isEmpty() && shown != key);
    QCOMPARE(running.result->error().message, shown);
    QVERIFY(!f.service->busy());
    QCOMPARE(f.service->type(), BrowserAccountService::Type::Anonymous);
    QCOMPARE(send(quint16(start.port()), "GET", "/").status, 0);
}

void FederatedSignInTest::secondSignInWhileBusyIsRefused()
{
    AccountsFixture f;
    platform::FakeClock clock;
    f.initialize();
    RunningSignIn first(f.service->signIn());
    QTRY_COMPARE(f.launcher.launched.size(), 1);
    // A different provider is used on purpose: there is one flow at a time for the whole service,
    // not one for each provider.
    RunningSignIn second(f.service->signInWithApple());
    QTRY_VERIFY(second.result);
    QVERIFY(*second.result);
    QVERIFY(!second.result->value());
    // The refused request must not open a second browser page.
    QCOMPARE(f.launcher.launched.size(), 1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Sign-in error")));
    clock.advance(accounts::FederatedSignIn::timeoutMs);
    QTRY_VERIFY(first.result);
}

void FederatedSignInTest::appleStartsOnTheHostedPage()
{
    AccountsFixture f;
    f.initialize();
    RunningSignIn running(f.service->signInWithApple());
    QTRY_COMPARE(f.launcher.launched.size(), 1);
    QCOMPARE(f.service->busyProvider(), platform::CloudAuth::appleProviderId);
    const QUrl start = f.launcher.launched.first();
    // Unlike Google's, this flow opens a page on the public auth domain, and the loopback address
    // travels along as its callback parameter.
    QCOMPARE(start.scheme(), QStringLiteral("https"));
    QCOMPARE(start.host(), f.cloud.config().authDomain);
    QCOMPARE(start.path(), QStringLiteral("/windows-auth/"));
    const QUrlQuery query(start);
    QCOMPARE(query.queryItemValue(QStringLiteral("provider")), platform::CloudAuth::appleProviderId);
    // The callback is an address inside a query, so it is percent-encoded and must be decoded in
    // full before it can be parsed as a URL.
    const QUrl callback(query.queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded));
    QCOMPARE(callback.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(callback.path(), QStringLiteral("/callback"));
    // The state is given twice, to the hosted page and inside the callback, and the two must agree
    // or the local server would refuse the post.
    QCOMPARE(QUrlQuery(callback).queryItemValue(QStringLiteral("state")), query.queryItemValue(QStringLiteral("state")));
    // Apple needs its identity token; an access token alone is refused.
    const RawReply posted = send(quint16(callback.port()), "POST",
                                 callback.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded).toLatin1(),
                                 json("{'accessToken':'a'}"), {{"Origin", f.cloud.config().hostingOrigin().toLatin1()}});
    // As with reported failures, the post itself is accepted and the missing token shows up only
    // in the result.
    QCOMPARE(posted.status, 200);
    QTRY_VERIFY(running.result);
    QCOMPARE(running.result->error().message, i18n::AccountStrings::get(QStringLiteral("account_error_failed")));
}

void FederatedSignInTest::signOutLeavesAFreshAnonymousAccount()
{
    AccountsFixture f;
    f.initialize();
    QCoro::waitFor(f.service->createAnonymousAccount());
    const QString code = f.service->anonCode().value();
    // Counted before linking, so that the wait below looks for a commit made after it and is not
    // satisfied by those of the anonymous account.
    const int commits = f.cloud.requestCount(QStringLiteral("commit"));
    QCoro::waitFor(f.auth->linkWithCredential({platform::CloudAuth::googleProviderId, QStringLiteral("g-5"), QString()}));
    f.waitForFirstSync(commits);
    const QString google = f.service->currentUid();
    QCoro::waitFor(f.service->signOut());
    QCOMPARE(f.service->type(), BrowserAccountService::Type::Anonymous);
    // The code outlives both the link and the sign-out, although the cloud user behind it is a new
    // one, as the uid checks below show.
    QCOMPARE(f.service->anonCode(), std::optional<QString>(code));
    QVERIFY(!f.service->currentUid().isEmpty());
    QVERIFY(f.service->currentUid() != google);
    QVERIFY(f.cloud.isAnonymous(f.service->currentUid()));
    QVERIFY(!f.service->providerEmail());
    // The Google account leaves no second entry behind.
    QCOMPARE(f.service->accounts().size(), 1);
}

void FederatedSignInTest::nonceIsFreshAndFromTheAlphabet()
{
    // The 65 characters allowed here can stand in a URL query without percent-encoding.
    const QRegularExpression form(QStringLiteral("^[0-9A-Za-z._-]{48}$"));
    const QString a = accounts::FederatedSignIn::generateNonce();
    const QString b = accounts::FederatedSignIn::generateNonce();
    QVERIFY(form.match(a).hasMatch());
    QVERIFY(form.match(b).hasMatch());
    // With 48 characters drawn from that set, two equal values in a row would mean that the
    // generator repeats itself.
    QVERIFY(a != b);
}

// The sockets and timers need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(FederatedSignInTest)
#include "federatedsignintest.moc"
