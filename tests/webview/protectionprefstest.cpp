/*
 * Flips the protection switches and checks that the ordinary and the off-the-record profile both
 * follow, in their own state and in real page loads. Settings go in through BrowserPrefs or
 * BrowserSettingsService; results are read back from the profiles, from the engine settings of
 * open views and from what a loopback PageServer received. The profiles, the settings service and
 * the view stage are built once and shared by the tests, so cleanup has to put the switches back
 * and delete the views after each one. The engine's schemes and flags are prepared in main, ahead
 * of the application object.
 */
#include "pageserver.h"
#include "viewfixture.h"

#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "webview/browsersettingsservice.h"
#include "webview/install.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QWebEngineCookieStore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::webview;
using corvane::webview::testing::loadAndWait;
using Setting = settings::BrowserPrefs::Setting;

// The engine maps this name to 127.0.0.1, so a page "elsewhere" is served by the loopback server.
static const QString farHost = QStringLiteral("upgrade.test");

// The protection switches of the safety centre, followed by both profiles in real views.
class ProtectionPrefsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void readersOfTheSwitches_data();
    void readersOfTheSwitches();
    void httpsOnlyUpgradesAndFallsBackToHttp_data();
    void httpsOnlyUpgradesAndFallsBackToHttp();
    void cookieModeFiltersFramedCookies_data();
    void cookieModeFiltersFramedCookies();
    void mixedContentFollowsTheSwitch();

private:
    QuickWebViewController *makeView(WebProfile *profile);
    QQuickItem *makeItem(const QString &type, QObject *controller);
    QObject *engineSettings(QuickWebViewController *c) const;

    // Members are destroyed in reverse order, so the temporary directory goes last, after the
    // profiles that were given its path.
    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<WebProfiles> m_profiles;
    std::unique_ptr<BrowserSettingsService> m_browserSettings;
    std::unique_ptr<testing::ViewStage> m_stage;
    // Controllers and items to delete after a test, controllers at the front and items at the
    // back. Two calls of makeView leave c2, c1, i1, i2.
    QList<QObject *> m_made;
};

void ProtectionPrefsTest::initTestCase()
{
    m_storage = std::make_unique<QTemporaryDir>();
    m_profiles = std::make_unique<WebProfiles>(m_storage->path());
    followProtectionPreferences(*m_profiles);
    m_browserSettings = std::make_unique<BrowserSettingsService>(platform::PrefsStore::instance());
    m_stage = std::make_unique<testing::ViewStage>();
    // A failure here makes Qt Test skip the test functions, since none of them can run without a
    // shown window.
    QVERIFY(m_stage->exposed());
}

// Qt Test calls this after each data row, also after a failed one, so a check that returns early
// from a test leaks neither views nor switch values into the next row.
void ProtectionPrefsTest::cleanup()
{
    // Walking backwards deletes items before the controllers they were made with: i2, i1, c1, c2
    // in the case of two views.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        delete *it;
    m_made.clear();
    auto &prefs = settings::BrowserPrefs::instance();
    // These are the values the tests start from; mixedContentFollowsTheSwitch, for one, expects
    // insecure content to be refused before it touches the switch.
    prefs.set(Setting::HttpsOnly, false);
    prefs.set(Setting::BlockMixedContent, true);
    m_browserSettings->setCookieMgmt(0);
}

QQuickItem *ProtectionPrefsTest::makeItem(const QString &type, QObject *controller)
{
    return testing::makeViewItem(m_stage->engine, m_stage->window, type, controller);
}

QuickWebViewController *ProtectionPrefsTest::makeView(WebProfile *profile)
{
    auto *controller = new QuickWebViewController(QStringLiteral("tab_1"), profile);
    // The controller is registered before its item is made, so it is deleted even when no item
    // comes back. Callers must not delete what they get.
    m_made.prepend(controller);
    if (QQuickItem *item = makeItem(QStringLiteral("TabWebView"), controller))
        m_made.append(item);
    return controller;
}

QObject *ProtectionPrefsTest::engineSettings(QuickWebViewController *c) const
{
    // Without a view item there are no settings to read; callers check for null before they use
    // the result.
    if (!c->viewItem())
        return nullptr;
    return c->viewItem()->property("settings").value<QObject *>();
}

void ProtectionPrefsTest::readersOfTheSwitches_data()
{
    // Each switch the safety centre stores, and who outside the settings acts on it.
    QTest::addColumn<QString>("key");
    // This column is only a record for people: the test fetches it and compares nothing with it.
    QTest::addColumn<QString>("reader");
    QTest::addRow("httpsOnly") << "httpsOnly"
                               << "webview: RequestInterceptor::interceptRequest (followProtectionPreferences)";
    QTest::addRow("blockMixedContent") << "blockMixedContent"
                                       << "webview: TabWebView settings.allowRunningInsecureContent";
    QTest::addRow("bs_cookie_mgmt") << "bs_cookie_mgmt"
                                    << "webview: WebProfile cookie filter";
    QTest::addRow("blockPopups") << "blockPopups"
                                 << "browser: PagePopups::handleNewWindowRequest";
}

// Checks the state the profiles hold, without loading a page. Each switch that is written here is
// moved away from its starting value and back, so a reader that ignores either change fails.
void ProtectionPrefsTest::readersOfTheSwitches()
{
    QFETCH(QString, key);
    QFETCH(QString, reader);
    Q_UNUSED(reader);
    auto &prefs = settings::BrowserPrefs::instance();
    WebProfile *profiles[] = {m_profiles->ordinary(), m_profiles->offTheRecord()};
    if (key == QLatin1StringView("httpsOnly")) {
        prefs.set(Setting::HttpsOnly, true);
        for (WebProfile *p : profiles)
            QVERIFY(p->interceptor()->httpsOnly());
        prefs.set(Setting::HttpsOnly, false);
        for (WebProfile *p : profiles)
            QVERIFY(!p->interceptor()->httpsOnly());
    } else if (key == QLatin1StringView("blockMixedContent")) {
        // The profile's flag is the inverse of the switch: blocking off means insecure content
        // allowed.
        prefs.set(Setting::BlockMixedContent, false);
        for (WebProfile *p : profiles)
            QVERIFY(p->insecureContentAllowed());
        prefs.set(Setting::BlockMixedContent, true);
        for (WebProfile *p : profiles)
            QVERIFY(!p->insecureContentAllowed());
    } else if (key == QLatin1StringView("bs_cookie_mgmt")) {
        m_browserSettings->setCookieMgmt(1);
        for (WebProfile *p : profiles)
            QCOMPARE(p->cookieMode(), WebProfile::CookieMode::BlockThirdParty);
        m_browserSettings->setCookieMgmt(2);
        for (WebProfile *p : profiles)
            QCOMPARE(p->cookieMode(), WebProfile::CookieMode::BlockAll);
        // Mode 0 comes last so that AllowAll is reached by a change from BlockAll, and is not just
        // the state cleanup left.
        m_browserSettings->setCookieMgmt(0);
        for (WebProfile *p : profiles)
            QCOMPARE(p->cookieMode(), WebProfile::CookieMode::AllowAll);
    } else {
        // Read where the pop-up is decided; its test runs the browser page (browserpage suite).
        QCOMPARE(key, QStringLiteral("blockPopups"));
        // No test here writes this switch, so the check relies on its being on by default. A new
        // row without a branch of its own fails at the key comparison above.
        QVERIFY(prefs.blockPopups());
    }
}

void ProtectionPrefsTest::httpsOnlyUpgradesAndFallsBackToHttp_data()
{
    QTest::addColumn<bool>("privateProfile");
    // The ordinary row leaves the far host allowed over http in its interceptor, and cleanup does
    // not undo that. The private row still expects an upgrade, so it also shows that the exception
    // is not shared between profiles.
    QTest::addRow("ordinary") << false;
    QTest::addRow("private") << true;
}

void ProtectionPrefsTest::httpsOnlyUpgradesAndFallsBackToHttp()
{
    QFETCH(bool, privateProfile);
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/plain", "<html><head><title>plain page</title></head><body>plain</body></html>");
    WebProfile *profile = privateProfile ? m_profiles->offTheRecord() : m_profiles->ordinary();
    settings::BrowserPrefs::instance().set(Setting::HttpsOnly, true);
    QuickWebViewController *c = makeView(profile);
    QQuickItem *overlay = makeItem(QStringLiteral("PageErrorOverlay"), c);
    QVERIFY(overlay);
    // Appended, so that cleanup deletes the overlay before the controller it was given.
    m_made.append(overlay);
    auto *goOn = overlay->findChild<QQuickItem *>(QStringLiteral("pageErrorContinueHttp"));
    QVERIFY(goOn);

    // The loopback name itself is never upgraded: local servers speak plain http.
    QVERIFY(loadAndWait(c, server.url("/plain")));
    QTRY_COMPARE_WITH_TIMEOUT(c->title(), QStringLiteral("plain page"), 10000);
    QCOMPARE(server.tlsAttempts, 0);

    // Another host goes over https; the server, which has none, sees a TLS handshake.
    const QUrl far = server.url(farHost, "/plain");
    QSignalSpy tls(&server, &PageServer::tlsAttempted);
    c->load(far);
    // Only "more than none" is asked, because the engine may try the handshake more than once; the
    // later check compares with a saved count for the same reason.
    QTRY_VERIFY_WITH_TIMEOUT(server.tlsAttempts > 0, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(c->pageErrorKind(), PageErrorKind::HttpsUnavailable, 20000);
    // The error carries the upgraded address, not the http one that was passed to load.
    QCOMPARE(c->pageErrorUrl().scheme(), QStringLiteral("https"));
    QCOMPARE(c->pageErrorUrl().host(), farHost);
    QVERIFY(!c->pageErrorTitle().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(overlay->isVisible() && goOn->isVisible(), 5000);
    // Its button says what it does, in a text of its own.
    QCOMPARE(goOn->property("text").toString(), QStringLiteral("Continue over HTTP"));

    // The user goes on over http: the page loads, and that host stays plain for the session.
    QSignalSpy served(&server, &PageServer::served);
    // The spy has to exist before this call, as it records only signals sent after its
    // construction.
    c->continueOverHttp();
    QTRY_COMPARE_WITH_TIMEOUT(c->title(), QStringLiteral("plain page"), 20000);
    QVERIFY(!c->hasPageError());
    QVERIFY(!overlay->isVisible());
    QCOMPARE(c->url().scheme(), QStringLiteral("http"));
    // Only requests for the page itself count, so an extra one, such as for an icon, does no harm.
    // A second load of the page would give 2 and fail.
    qsizetype plainServed = 0;
    for (const QList<QVariant> &args : served)
        plainServed += args.first().toByteArray() == "/plain";
    QCOMPARE(plainServed, qsizetype(1));
    const int attempts = server.tlsAttempts;
    // The switch is still on, yet the same address must now load without a new handshake.
    QVERIFY(loadAndWait(c, far));
    QVERIFY(!c->hasPageError());
    QCOMPARE(server.tlsAttempts, attempts);
    QVERIFY(profile->interceptor()->isHttpAllowedFor(farHost));
}

void ProtectionPrefsTest::cookieModeFiltersFramedCookies_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("framedCookieKept");
    QTest::addColumn<bool>("ownCookieKept");
    QTest::addRow("all allowed") << 0 << true << true;
    QTest::addRow("third-party blocked") << 1 << false << true;
    QTest::addRow("all blocked") << 2 << false << false;
}

// Whether a cookie was kept is judged by the Cookie header of a later request to localhost, not by
// asking the cookie store.
void ProtectionPrefsTest::cookieModeFiltersFramedCookies()
{
    QFETCH(int, mode);
    QFETCH(bool, framedCookieKept);
    QFETCH(bool, ownCookieKept);
    PageServer server;
    QVERIFY(server.start());
    // The mode becomes part of the cookie names, as in framed1 and own1, so a cookie left by
    // another row cannot be mistaken for this one's.
    const QByteArray tag = QByteArray::number(mode);
    // A page of 127.0.0.1 frames one of localhost, whose answer sets a cookie: a third-party one.
    server.setPage("/outer", "<html><body><iframe src='" + server.url(QStringLiteral("localhost"), "/inner").toEncoded()
                                 + "'></iframe></body></html>");
    // Chromium takes a cookie in a cross-site frame only with SameSite=None, which in turn
    // requires Secure; it accepts Secure from localhost over plain http. Without these attributes
    // the "all allowed" row would lose the cookie too.
    server.setPage("/inner", "<html><body>inner</body></html>", "text/html",
                   {"Set-Cookie: framed" + tag + "=1; Path=/; SameSite=None; Secure"});
    server.setPage("/own", "<html><head><title>own</title></head></html>", "text/html",
                   {"Set-Cookie: own" + tag + "=1; Path=/"});
    server.setPage("/check", "<html><head><title>check</title></head></html>");
    m_browserSettings->setCookieMgmt(mode);
    WebProfile *profiles[] = {m_profiles->ordinary(), m_profiles->offTheRecord()};
    for (WebProfile *profile : profiles) {
        QuickWebViewController *c = makeView(profile);
        QSignalSpy served(&server, &PageServer::served);
        QVERIFY(loadAndWait(c, server.url("/outer")));
        // Waits for the frame's own request, so that its answer has had a chance to set the cookie
        // before the view moves on.
        QTRY_VERIFY_WITH_TIMEOUT(server.seenHeaders.contains("/inner"), 20000);
        QVERIFY(loadAndWait(c, server.url(QStringLiteral("localhost"), "/own")));
        // A further page is needed because the request for /own leaves before its answer sets the
        // cookie.
        QVERIFY(loadAndWait(c, server.url(QStringLiteral("localhost"), "/check")));
        // With no Cookie header this is empty and both checks see false, as mode 2 expects. In
        // mode 1 it holds own1=1 but not framed1=1.
        const QByteArray sent = server.seenHeaders.value("/check").value("cookie");
        QCOMPARE(sent.contains("framed" + tag + "=1"), framedCookieKept);
        QCOMPARE(sent.contains("own" + tag + "=1"), ownCookieKept);
        profile->engineProfile()->cookieStore()->deleteAllCookies();
        // Otherwise the second profile's wait for /inner would be met at once by the first
        // profile's entry.
        server.seenHeaders.clear();
    }
}

void ProtectionPrefsTest::mixedContentFollowsTheSwitch()
{
    PageServer server;
    QVERIFY(server.start());
    server.setPage("/p", "<html><body>p</body></html>");
    QuickWebViewController *ordinary = makeView(m_profiles->ordinary());
    QuickWebViewController *priv = makeView(m_profiles->offTheRecord());
    for (QuickWebViewController *c : {ordinary, priv}) {
        QVERIFY(loadAndWait(c, server.url("/p")));
        QVERIFY(engineSettings(c));
        QCOMPARE(engineSettings(c)->property("allowRunningInsecureContent").toBool(), false);
    }
    // Turned off, the open views take it at once.
    settings::BrowserPrefs::instance().set(Setting::BlockMixedContent, false);
    // Polled because the value may reach the view only once the event loop runs. Both views stay
    // open, with no reload between the changes.
    for (QuickWebViewController *c : {ordinary, priv})
        QTRY_COMPARE_WITH_TIMEOUT(engineSettings(c)->property("allowRunningInsecureContent").toBool(), true, 5000);
    settings::BrowserPrefs::instance().set(Setting::BlockMixedContent, true);
    for (QuickWebViewController *c : {ordinary, priv})
        QTRY_COMPARE_WITH_TIMEOUT(engineSettings(c)->property("allowRunningInsecureContent").toBool(), false, 5000);
}

// The engine needs its schemes before the application object; the loopback server stands in for a
// host elsewhere through the engine's own name mapping.
int main(int argc, char *argv[])
{
    WebProfiles::registerSchemes();
    WebProfiles::prepareEngine();
    // Flags already in the environment are kept and the mapping is added after them. The rule
    // contains blanks, hence its inner quotes; trimming drops the leading blank when the variable
    // was unset.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --host-resolver-rules=\"MAP " + farHost.toLatin1() + " 127.0.0.1\"";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QGuiApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Moves Qt's standard paths to test locations, before initTestCase first asks for the
    // preferences store.
    QStandardPaths::setTestModeEnabled(true);
    // Declared after the application object and so destroyed before it, together with the profiles
    // and the stage it owns.
    ProtectionPrefsTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "protectionprefstest.moc"
