/*
 * Drives the password autofill end to end: pages come from a scripted HTTP server, load in a real
 * web view inside a shown window, and get real mouse presses and keys. Each test first puts the
 * preferences and the stored login in place, then creates a view, loads the page and waits for the
 * signal that the fill was checked. A fill is merely armed at that point, and the login should
 * enter the fields once the user presses or tabs into one. The saving tests submit the form
 * instead and look at the emitted signals and the raw store. The window, engine, store and
 * autofill object are shared by all tests, while views and stored logins last for one data row.
 */
#include "webview/webenginetestmain.h"

#include "accounts/credentialautofill.h"
#include "accounts/datatransferservice.h"
#include "accounts/savedpasswordspagestate.h"
#include "platform/filepicker.h"
#include "platform/sharesheet.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "settings/browserprefs.h"
#include "support/fakedesktop.h"
#include "support/awaittask.h"
#include "support/pageinput.h"
#include "support/scriptedhttpserver.h"
#include "platform/messagebarhost.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/usergesturetracker.h"
#include "webview/webprofiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QCoroFuture>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>


using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;
using accounts::CredentialAutofill;
using accounts::DataTransferService;

namespace {

// __presses counts trusted pointerdown events, so events dispatched by a script leave it alone.
// The two nested animation frames delay the count: when a test sees it rise, the page has had two
// frames since the press in which a fill could have happened.
const QByteArray kSignIn = "<html><body><form id='f' action='/done' method='post'>"
                           "<input type='text' name='u'><input type='password' name='p'>"
                           "<button type='submit'>Go</button></form>"
                           "<script>window.__presses = 0; addEventListener('pointerdown', function (e) { if (e.isTrusted)"
                           " requestAnimationFrame(function () { requestAnimationFrame(function () { __presses++; }); }); });</script>"
                           "</body></html>";

// A sign-in page whose form or password field is hidden as the style says, with a visible button
// outside the form and a counter of the presses that reached the page.
QByteArray hiddenSignIn(const QByteArray &formStyle, const QByteArray &passwordStyle, const QByteArray &extra = {})
{
    // Both styles go inside single-quoted attributes, so they must not contain a single quote.
    // passwordStyle follows the default width and height, so a later declaration such as width:0
    // overrides them. The extra markup comes after the form, so its scripts can find and measure
    // the fields as they run.
    return "<html><body style='margin:0'><button id='outside' style='width:200px;height:40px'>Read more</button>"
           "<form id='f' action='/done' method='post' style='"
           + formStyle + "'>"
                         "<input type='text' name='u' style='width:200px;height:30px'>"
                         "<input type='password' name='p' style='width:200px;height:30px;"
           + passwordStyle + "'>"
                             "<span id='hint' style='display:inline-block;width:100px;height:20px'>Forgot?</span>"
                             "<button type='submit'>Go</button></form>"
           + extra + "<script>window.__presses = 0; addEventListener('pointerdown', function (e) { if (e.isTrusted)"
                     " requestAnimationFrame(function () { requestAnimationFrame(function () { __presses++; }); }); });</script>"
                     "</body></html>";
}

// A search box above a sign-in form; extra is the page's own script.
QByteArray searchAndSignIn(const QByteArray &extra)
{
    // The search box stands before the form in document order, so one Tab from it goes to the name
    // field. This page has no press counter, so its test waits on focus and typed text instead.
    return "<html><body style='margin:0'><input type='search' id='search' style='width:200px;height:30px'>"
           "<form id='f' action='/done' method='post'>"
           "<input type='text' name='u' style='width:200px;height:30px'>"
           "<input type='password' name='p' style='width:200px;height:30px'>"
           "<button type='submit'>Go</button></form><script>"
           + extra + "</script></body></html>";
}

} // namespace

// Logins saved from and filled into real pages, served on loopback.
class CredentialAutofillTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test.
    void initTestCase();
    // Runs after each data row, not just after each test function, so a row cannot rely on a view
    // or login from the row before it.
    void cleanup();
    void submittedSignInIsSaved_data();
    void submittedSignInIsSaved();
    void filledOnlyOnItsOrigin_data();
    void filledOnlyOnItsOrigin();
    void hiddenFieldsGetNothing_data();
    void hiddenFieldsGetNothing();
    void anotherLoginIsOfferedNotReplaced_data();
    void anotherLoginIsOfferedNotReplaced();
    void keysThePageMovesIntoTheFormFillNothing_data();
    void keysThePageMovesIntoTheFormFillNothing();
    void formSlidUnderThePointerFillsNothing_data();
    void formSlidUnderThePointerFillsNothing();

private:
    // Makes the new view the current one in m_view, on which loadAndWait, run and clickOn act. It
    // must therefore be called before any of them.
    webview::QuickWebViewController *makeView(bool offTheRecord);
    // Returns false if no page finishes loading within 20 seconds.
    bool loadAndWait(const QUrl &url);
    // With the password manager on and the login ann/pw saved for site, opens html served at
    // /login and waits until the fill is armed.
    bool openSignIn(ScriptedHttpServer &site, const QByteArray &html);
    // The result comes back as JSON text: a number reads 1, while a string keeps its quotes, so an
    // empty field compares equal to a pair of double quotes and not to an empty string.
    QString run(const QString &script);
    // A press and release of the mouse on the element, as the window system delivers it.
    bool clickOn(const QString &selector);
    // Reads the secure store's entry directly instead of asking the service, so the tests check
    // what was really written.
    QJsonObject storedLogins() const;

    webview::UserGestureTracker m_gestures;
    QTemporaryDir m_tmp;
    std::unique_ptr<webview::WebProfiles> m_profiles;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    platform::PrefsStore m_prefs;
    platform::FakeSecureStore m_secrets;
    platform::FakeFilePicker m_picker;
    platform::UnavailableShareSheet m_sheet;
    // Members are destroyed in reverse order, so the autofill object goes before the service it
    // refers to, and the service before the stores, picker and sheet handed to it above. Keep this
    // order when adding members.
    std::unique_ptr<DataTransferService> m_store;
    std::unique_ptr<CredentialAutofill> m_autofill;
    // Objects for cleanup() to delete, controllers at the front and items at the back. Deletion
    // runs from the back, so an item goes before the controller it was given as a property.
    QList<QObject *> m_made;
    // The view of the running row, owned through m_made; null between rows.
    webview::QuickWebViewController *m_view = nullptr;
};

void CredentialAutofillTest::initTestCase()
{
    // The test's own preference store becomes the shared instance before BrowserPrefs is
    // initialized, since the tests reach their settings through that singleton.
    platform::PrefsStore::setInstance(&m_prefs);
    settings::BrowserPrefs::instance().initialize();
    // The profiles live in the temporary directory. m_tmp is declared earlier, so the directory is
    // removed after the profiles are gone.
    m_profiles = std::make_unique<webview::WebProfiles>(m_tmp.filePath(u"profiles"_s));
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(u"qrc:/"_s);
    m_window = std::make_unique<QQuickWindow>();
    // The same size as the view made in makeView, so the view fills the window and page elements
    // near the top left can be reached by the mouse.
    m_window->resize(800, 600);
    m_window->show();
    // The tests send real input and count animation frames, and both need a window that is
    // actually on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_store = std::make_unique<DataTransferService>(m_secrets, m_prefs, m_picker, m_sheet);
    m_autofill = std::make_unique<CredentialAutofill>(*m_store);
}

void CredentialAutofillTest::cleanup()
{
    // With two views made in one row the list would read view2, view1, item1, item2; walking it
    // backwards deletes both items before either controller.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        delete *it;
    m_made.clear();
    m_view = nullptr;
    // Each case starts with no press of an earlier case on the tracker's record.
    m_gestures.forgetTab(u"tab_1"_s);
    // Drops all stored logins, as they share this one key. Preferences are not reset here, so a
    // test has to set the switches it depends on, such as SavePasswords, which one row of
    // submittedSignInIsSaved leaves off.
    awaitTask(m_secrets.remove(DataTransferService::kCredentialsKey.toString()));
}

webview::QuickWebViewController *CredentialAutofillTest::makeView(bool offTheRecord)
{
    // The tab id is the same for every view and must match the one cleanup() passes to forgetTab,
    // or presses would carry over to the next row. The private flag picks the profile here and is
    // passed again to attach below; the two must agree.
    m_view = new webview::QuickWebViewController(u"tab_1"_s, offTheRecord ? m_profiles->offTheRecord() : m_profiles->ordinary());
    // Recorded at the front before the item exists, so the controller is deleted even if creating
    // the item fails.
    m_made.prepend(m_view);
    m_view->setGestureTracker(&m_gestures);
    m_autofill->attach(m_view, offTheRecord);
    QQmlComponent component(m_engine.get());
    // The URL is just the base against which the inline QML is resolved; no file is read from it.
    component.setData("import QtQuick\nimport Corvane.Webview\nTabWebView { width: 800; height: 600 }\n",
                      QUrl(u"qrc:/test/Item.qml"_s));
    // The controller is passed as an initial property, so it is already set when the item's
    // component completes.
    auto *item = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{u"controller"_s, QVariant::fromValue<QObject *>(m_view)}}));
    if (item) {
        // This puts the item into the window's scene but does not hand over ownership, which is
        // why it is also added to m_made.
        item->setParentItem(m_window->contentItem());
        m_made.append(item);
    }
    return m_view;
}

bool CredentialAutofillTest::loadAndWait(const QUrl &url)
{
    // The spy is connected before load() so that a fast loopback answer cannot finish unnoticed.
    QSignalSpy finished(m_view, &webview::IWebViewController::pageFinished);
    m_view->load(url);
    return finished.wait(20000);
}

bool CredentialAutofillTest::openSignIn(ScriptedHttpServer &site, const QByteArray &html)
{
    // This call starts the server itself, so the caller passes one that is not listening yet.
    if (!settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::PasswordManager, true) || !site.listen())
        return false;
    site.serve("/login", ScriptedResponse::ok(html, "text/html"));
    const QUrl page = site.url("/login");
    // Saved before the page loads, because the check for a matching login follows the load. The
    // origin is taken from the very page to be opened, so the login belongs to it.
    awaitTask(m_store->saveCredential(page.host(), u"ann"_s, u"pw"_s, CredentialAutofill::originOf(page)));
    makeView(false);
    QSignalSpy checked(m_autofill.get(), &CredentialAutofill::fillChecked);
    if (!loadAndWait(page))
        return false;
    // The second argument of fillChecked tells whether a login was found for the page. A check
    // that ends in no is returned as false, just like a timeout, so callers can go on to press and
    // type knowing that the fill is armed.
    return QTest::qWaitFor([&checked] { return !checked.isEmpty(); }, 10000) && checked.at(0).at(1).toBool();
}

QString CredentialAutofillTest::run(const QString &script)
{
    return runInPage(m_view, script);
}

bool CredentialAutofillTest::clickOn(const QString &selector)
{
    return clickInPage(m_window.get(), m_view, selector);
}

QJsonObject CredentialAutofillTest::storedLogins() const
{
    // With no entry under the key, the text is empty, parsing gives a null document, and the
    // result is an empty object, so callers may look up a host without testing first.
    return QJsonDocument::fromJson(m_secrets.entries().value(DataTransferService::kCredentialsKey.toString()).toUtf8()).object();
}

void CredentialAutofillTest::submittedSignInIsSaved_data()
{
    // privateTab and saving set the conditions; forged and clicked choose how the sign-in is
    // attempted. With both of them false, the page's own script submits the form. saved is whether
    // a login must be in the store afterwards.
    QTest::addColumn<bool>("privateTab");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<bool>("forged");
    QTest::addColumn<bool>("clicked");
    QTest::addColumn<bool>("saved");
    QTest::addRow("the user clicks the page's button") << false << true << false << true << true;
    // A page that submits its own form on load, with no one at it, must not become a saved login.
    QTest::addRow("a script submits with no user input") << false << true << false << false << false;
    QTest::addRow("private tab") << true << true << false << true << false;
    QTest::addRow("saving switched off") << false << false << false << true << false;
    // Password manager and saving are on in this row, so the capture is active and it is the
    // message itself that has to be turned down.
    QTest::addRow("a page forging the message") << false << true << true << false << false;
}

void CredentialAutofillTest::submittedSignInIsSaved()
{
    QFETCH(bool, privateTab);
    QFETCH(bool, saving);
    QFETCH(bool, forged);
    QFETCH(bool, clicked);
    QFETCH(bool, saved);
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    QVERIFY(prefs.set(settings::BrowserPrefs::Setting::PasswordManager, true));
    // Set on every row, in the false case too, because the value would otherwise stay as the
    // previous row left it.
    QVERIFY(prefs.set(settings::BrowserPrefs::Setting::SavePasswords, saving));
    ScriptedHttpServer site;
    QVERIFY(site.listen());
    site.serve("/login", ScriptedResponse::ok(kSignIn, "text/html"));
    site.serve("/done", ScriptedResponse::ok("<html>welcome</html>", "text/html"));
    makeView(privateTab);
    QVERIFY(loadAndWait(site.url("/login")));
    QSignalSpy stored(m_autofill.get(), &CredentialAutofill::credentialSaved);
    QSignalSpy refused(m_autofill.get(), &CredentialAutofill::messageRefused);
    // The saved-passwords page, open while the user signs in.
    accounts::SavedPasswordsPageState passwordsPage(*m_store, testsupport::quietDesktop().clipboard);
    // The one reload of this page state. The row expected at the end must appear without another,
    // which shows that the list follows changes in the store.
    awaitTask(passwordsPage.reload());
    QVERIFY(passwordsPage.rows().isEmpty());
    if (forged) {
        // Posts to the page's own window in the shape of a capture message, but with a made-up
        // token. The trailing true just gives the script a plain result.
        run(u"window.postMessage({__corvaneChannel: 'CorvaneCredentials', message: JSON.stringify("
            "{token: 'guess', username: 'eve', password: 'forged'})}, '*'); true"_s);
    }
    // Created after the login page has loaded, so the first signal it records is that of /done.
    QSignalSpy finished(m_view, &webview::IWebViewController::pageFinished);
    // The values test the handling of awkward text. The name has a space on each side and must be
    // stored as ann; the password reaches the page as p"w '1 and must be stored with both quotes
    // and its inner space intact. The placeholder becomes requestSubmit() when the row has neither
    // a click nor a forgery, and nothing otherwise.
    run(u"document.querySelector('[name=u]').value = ' ann ';"
        "document.querySelector('[name=p]').value = 'p\"w \\'1';"
        "%1 true"_s.arg(forged || clicked ? QString() : u"document.getElementById('f').requestSubmit();"_s));
    if (clicked)
        QVERIFY(clickOn(u"button"_s));
    // A forged message submits no form, so no page load follows and the refusal is the event to
    // wait for.
    if (forged)
        QTRY_COMPARE(refused.size(), 1);
    else
        QVERIFY(finished.wait(20000));
    if (saved)
        QTRY_COMPARE(stored.size(), 1);
    // Saving off and private tabs: the capture script is not there, so nothing is even posted.
    QCOMPARE(stored.size(), saved ? 1 : 0);
    const QJsonObject map = storedLogins();
    // Logins are keyed by host alone; the port is kept in the entry's origin.
    QCOMPARE(map.contains(u"127.0.0.1"_s), saved);
    if (saved) {
        const QJsonObject entry = map.value(u"127.0.0.1"_s).toObject();
        QCOMPARE(entry.value(u"username"_s).toString(), u"ann"_s);
        QCOMPARE(entry.value(u"password"_s).toString(), u"p\"w '1"_s);
        // The form was on /login, yet the origin of the bare server URL must match: the path plays
        // no part in it.
        QCOMPARE(entry.value(u"origin"_s).toString(), CredentialAutofill::originOf(site.url()));
        // The open page lists the captured login.
        QTRY_COMPARE(passwordsPage.rows().size(), 1);
        QCOMPARE(passwordsPage.rows().first().toMap().value(u"host"_s).toString(), u"127.0.0.1"_s);
        QCOMPARE(passwordsPage.username(u"127.0.0.1"_s), u"ann"_s);
    } else {
        QVERIFY(passwordsPage.rows().isEmpty());
    }
}

void CredentialAutofillTest::filledOnlyOnItsOrigin_data()
{
    // portShift is a switch, not an offset: any nonzero value opens the page from the second
    // server, which listens on a port of its own. withOrigin false saves the login with an empty
    // origin.
    QTest::addColumn<QString>("savedHost");
    QTest::addColumn<QString>("pageHost");
    QTest::addColumn<int>("portShift");
    QTest::addColumn<bool>("withOrigin");
    QTest::addColumn<bool>("filled");
    QTest::addRow("same origin") << u"localhost"_s << u"localhost"_s << 0 << true << true;
    // Chromium resolves names under localhost to loopback, so one server answers for both hosts.
    // Here the login belongs to localhost and the page is a.localhost on the same port, so the
    // host alone differs and the fill must not be armed.
    QTest::addRow("a subdomain") << u"localhost"_s << u"a.localhost"_s << 0 << true << false;
    QTest::addRow("the parent domain") << u"a.localhost"_s << u"localhost"_s << 0 << true << false;
    QTest::addRow("another port") << u"localhost"_s << u"localhost"_s << 1 << true << false;
    QTest::addRow("imported login on http") << u"localhost"_s << u"localhost"_s << 0 << false << false;
}

void CredentialAutofillTest::filledOnlyOnItsOrigin()
{
    QFETCH(QString, savedHost);
    QFETCH(QString, pageHost);
    QFETCH(int, portShift);
    QFETCH(bool, withOrigin);
    QFETCH(bool, filled);
    QVERIFY(settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::PasswordManager, true));
    ScriptedHttpServer site;
    QVERIFY(site.listen());
    ScriptedHttpServer other;
    QVERIFY(other.listen());
    // Both servers give the same page, so a difference in the outcome can come from the origin
    // alone.
    for (ScriptedHttpServer *server : {&site, &other})
        server->serve("/login", ScriptedResponse::ok(kSignIn, "text/html"));
    QUrl saved = site.url("/login");
    saved.setHost(savedHost);
    // The password holds both kinds of quote, so a fill that did not escape it on the way into the
    // page would fail or change it.
    awaitTask(m_store->saveCredential(savedHost, u"ann"_s, u"s\"e'cret"_s,
                                      withOrigin ? CredentialAutofill::originOf(saved) : QString()));
    QUrl page = (portShift ? other : site).url("/login");
    page.setHost(pageHost);
    makeView(false);
    QSignalSpy checked(m_autofill.get(), &CredentialAutofill::fillChecked);
    QVERIFY(loadAndWait(page));
    QTRY_COMPARE(checked.size(), 1);
    QCOMPARE(checked.at(0).at(1).toBool(), filled);
    // Nothing before the user's own press in the form.
    QCOMPARE(run(u"document.querySelector('[name=p]').value"_s), u"\"\""_s);
    QVERIFY(clickOn(u"[name=u]"_s));
    // A count of 1 means two frames have passed since the press, so an empty password field below
    // is not just one read too early.
    QTRY_COMPARE(run(u"window.__presses"_s), u"1"_s);
    if (filled) {
        // The run helper returns JSON, so the double quote inside the password appears escaped in
        // the expected text.
        QTRY_COMPARE(run(u"document.querySelector('[name=p]').value"_s), u"\"s\\\"e'cret\""_s);
        QCOMPARE(run(u"document.querySelector('[name=u]').value"_s), u"\"ann\""_s);
    } else {
        QCOMPARE(run(u"document.querySelector('[name=p]').value"_s), u"\"\""_s);
    }
}

void CredentialAutofillTest::hiddenFieldsGetNothing_data()
{
    // click: what the user presses ("" for nothing); user, password: what each field holds after.
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addRow("a hidden form, the user reading elsewhere") << hiddenSignIn("display:none", "") << u"#outside"_s << QString()
                                                               << QString();
    QTest::addRow("a visible form, the user pressing outside it") << hiddenSignIn("", "") << u"#outside"_s << QString() << QString();
    QTest::addRow("a visible form, nobody pressing") << hiddenSignIn("", "") << QString() << QString() << QString();
    // The control row: the same page and the same press as the hidden cases below, with nothing
    // hidden, must fill both fields. Without it, those rows would also pass if filling never
    // worked.
    QTest::addRow("the visible form pressed") << hiddenSignIn("", "") << u"[name=u]"_s << u"ann"_s << u"pw"_s;
    // The user's field in view, the password hidden one way or another: nothing, not even the name.
    QTest::addRow("password off screen") << hiddenSignIn("", "position:absolute;left:-9999px") << u"[name=u]"_s << QString()
                                         << QString();
    // An inset of 50% from each side leaves no visible area, though the element's bounding box
    // keeps its full size. A check of size and position alone would miss it.
    QTest::addRow("password clipped by clip-path") << hiddenSignIn("", "clip-path:inset(50%)") << u"[name=u]"_s << QString()
                                                   << QString();
    // The clip property works on absolutely positioned elements, hence the position in the style.
    QTest::addRow("password clipped by clip") << hiddenSignIn("", "position:absolute;clip:rect(0 0 0 0)") << u"[name=u]"_s
                                              << QString() << QString();
    // The value is low but not zero, so a test for an opacity of exactly 0 would let it through.
    QTest::addRow("password nearly transparent") << hiddenSignIn("", "opacity:0.11") << u"[name=u]"_s << QString() << QString();
    QTest::addRow("password covered")
        << hiddenSignIn("", "", "<script>var r = document.querySelector('[name=p]').getBoundingClientRect();"
                                " var d = document.createElement('div'); d.style.cssText = 'position:fixed;background:white;left:' +"
                                " r.left + 'px;top:' + r.top + 'px;width:' + r.width + 'px;height:' + r.height + 'px';"
                                " document.body.appendChild(d);</script>")
        << u"[name=u]"_s << QString() << QString();
    // Harder to notice than the cover above: pointer-events:none makes hit testing skip the cover,
    // its host has no box of its own because of display:contents, and a closed shadow root cannot
    // be reached from the host by script.
    QTest::addRow("password under a see-through cover in a closed shadow tree")
        << hiddenSignIn("", "", "<script>var r = document.querySelector('[name=p]').getBoundingClientRect();"
                                " var h = document.createElement('span'); h.style.display = 'contents'; document.body.appendChild(h);"
                                " h.attachShadow({mode: 'closed'}).innerHTML = \"<div style='position:fixed;background:white;"
                                "pointer-events:none;left:\" + r.left + 'px;top:' + r.top + 'px;width:' + r.width + 'px;height:' +"
                                " r.height + \"px'></div>\";</script>")
        << u"[name=u]"_s << QString() << QString();
    // Opacity is not inherited: the password field's own computed value is still 1, so the fading
    // shows up only when its ancestors are looked at.
    QTest::addRow("password in a faded form") << hiddenSignIn("opacity:0.5", "") << u"[name=u]"_s << QString() << QString();
    // The capturing listener shows the field as the press enters the page and the bubbling one
    // hides it when the event gets back to the window. The field is thus visible during the
    // event's dispatch and hidden again once it ends.
    QTest::addRow("a password shown only for the press")
        << hiddenSignIn("", "display:none", "<script>var p = document.querySelector('[name=p]');"
                                            " addEventListener('pointerdown', function () { p.style.display = 'inline-block'; }, true);"
                                            " addEventListener('pointerdown', function () { p.style.display = 'none'; });</script>")
        << u"[name=u]"_s << QString() << QString();
    // The press lands on the Forgot? text, which is inside the form but is not an input.
    QTest::addRow("a press on the form's button, not a field") << hiddenSignIn("", "") << u"#hint"_s << QString()
                                                               << QString();
    // Padding and border are zeroed as well, since they would otherwise leave a small box on
    // screen.
    QTest::addRow("password too small to see") << hiddenSignIn("", "width:0;height:0;padding:0;border:0") << u"[name=u]"_s << QString()
                                               << QString();
}

void CredentialAutofillTest::hiddenFieldsGetNothing()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, click);
    QFETCH(QString, user);
    QFETCH(QString, password);
    ScriptedHttpServer site;
    QVERIFY(openSignIn(site, html));
    // A page's own events are no user's: pressing and typing dispatched by a script fill nothing.
    QCOMPARE(run(u"(function () { var f = ['[name=u]', '[name=p]'];"
                 " for (var i = 0; i < f.length; i++) { var e = document.querySelector(f[i]);"
                 "  e.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));"
                 "  e.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, key: 'a' })); e.focus(); }"
                 " return document.querySelector('[name=u]').value + '|' + document.querySelector('[name=p]').value; })()"_s),
             u"\"|\""_s);
    if (!click.isEmpty()) {
        // Read after the scripted events above, which are not trusted and do not count, so the
        // real click must raise the number by exactly one.
        const int before = run(u"window.__presses"_s).toInt();
        QVERIFY(clickOn(click));
        QTRY_COMPARE(run(u"window.__presses"_s).toInt(), before + 1);
    }
    // The fill follows the press once the page's message has been read and the saved login taken,
    // a few turns of the event loop later.
    QTRY_COMPARE(run(u"document.querySelector('[name=u]').value"_s), u"\"%1\""_s.arg(user));
    QTRY_COMPARE(run(u"document.querySelector('[name=p]').value"_s), u"\"%1\""_s.arg(password));
}

void CredentialAutofillTest::anotherLoginIsOfferedNotReplaced_data()
{
    // username and password are what the user signs in with over the stored ann and old-pass.
    // answer is the reply to the offer and is unused where none is made; the kept columns are the
    // login the store must hold at the end.
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("keptUser");
    QTest::addColumn<QString>("keptPassword");
    QTest::addRow("another password, the user takes the update") << u"ann"_s << u"new-pass"_s << u"update"_s << true
                                                                 << u"ann"_s << u"new-pass"_s;
    QTest::addRow("another user, the user lets the offer go") << u"bob"_s << u"bob-pass"_s << u"dismiss"_s << true
                                                              << u"ann"_s << u"old-pass"_s;
    QTest::addRow("the saved login again") << u"ann"_s << u"old-pass"_s << QString() << false << u"ann"_s << u"old-pass"_s;
}

void CredentialAutofillTest::anotherLoginIsOfferedNotReplaced()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(QString, answer);
    QFETCH(bool, offered);
    QFETCH(QString, keptUser);
    QFETCH(QString, keptPassword);
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    QVERIFY(prefs.set(settings::BrowserPrefs::Setting::PasswordManager, true));
    QVERIFY(prefs.set(settings::BrowserPrefs::Setting::SavePasswords, true));
    ScriptedHttpServer site;
    QVERIFY(site.listen());
    site.serve("/login", ScriptedResponse::ok(kSignIn, "text/html"));
    site.serve("/done", ScriptedResponse::ok("<html>welcome</html>", "text/html"));
    awaitTask(m_store->saveCredential(u"127.0.0.1"_s, u"ann"_s, u"old-pass"_s, CredentialAutofill::originOf(site.url())));
    makeView(false);
    QSignalSpy checked(m_autofill.get(), &CredentialAutofill::fillChecked);
    QVERIFY(loadAndWait(site.url("/login")));
    QTRY_COMPARE(checked.size(), 1);
    // The saved login comes at the user's press in the form.
    QVERIFY(clickOn(u"[name=u]"_s));
    // Waiting for the fill matters: a fill arriving after the new values are typed in below would
    // overwrite them and change what is submitted.
    QTRY_COMPARE(run(u"document.querySelector('[name=p]').value"_s), u"\"old-pass\""_s);
    QSignalSpy offers(m_autofill.get(), &CredentialAutofill::updateOffered);
    QSignalSpy stored(m_autofill.get(), &CredentialAutofill::credentialSaved);
    QSignalSpy finished(m_view, &webview::IWebViewController::pageFinished);
    // Turns text into a JavaScript string literal by way of JSON: ann becomes ["ann"], and cutting
    // the first and last character leaves "ann" with its quotes. Special characters come out
    // escaped.
    const auto quoted = [](const QString &text) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    QSignalSpy handled(m_autofill.get(), &CredentialAutofill::signInHandled);
    // Both values go through a single arg call, which replaces the two placeholders in one pass,
    // so a percent sign followed by a digit in a value would not be taken for a placeholder.
    run(u"document.querySelector('[name=u]').value = %1; document.querySelector('[name=p]').value = %2; true"_s.arg(
        quoted(username), quoted(password)));
    QVERIFY(clickOn(u"button"_s));
    QVERIFY(finished.wait(20000));
    // The signal marks the sign-in as dealt with, whatever the outcome. Waiting for it lets the
    // checks below be made at once, including the one that no offer was made.
    QTRY_COMPARE(handled.size(), 1);
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();
    if (offered) {
        QCOMPARE(offers.size(), 1);
        QCOMPARE(offers.first().at(0).toString(), u"127.0.0.1"_s);
        QCOMPARE(offers.first().at(1).toString(), username);
        // Asked, not done: the saved login is still the old one.
        QCOMPARE(storedLogins().value(u"127.0.0.1"_s).toObject().value(u"password"_s).toString(), u"old-pass"_s);
        QVERIFY(m_autofill->hasUpdateOffer(u"127.0.0.1"_s));
        QVERIFY(bars.shown());
        QCOMPARE(bars.text(), u"Update the saved password for 127.0.0.1?"_s);
        QCOMPARE(bars.actionLabel(), u"Update"_s);
        if (answer == u"update"_s) {
            bars.triggerAction();
            // Taking the update writes to the store asynchronously, so the entry is read only
            // after the signal; dismissing writes nothing to wait for.
            QTRY_COMPARE(stored.size(), 1);
        } else {
            bars.dismiss();
        }
        // Either answer uses up the offer.
        QVERIFY(!m_autofill->hasUpdateOffer(u"127.0.0.1"_s));
    } else {
        // The same login: nothing to ask and nothing written.
        QVERIFY(!m_autofill->hasUpdateOffer(u"127.0.0.1"_s));
        QCOMPARE(stored.size(), 0);
    }
    const QJsonObject entry = storedLogins().value(u"127.0.0.1"_s).toObject();
    QCOMPARE(entry.value(u"username"_s).toString(), keptUser);
    QCOMPARE(entry.value(u"password"_s).toString(), keptPassword);
    // Checked again at the end, so that answering the bar cannot have raised a second offer.
    QCOMPARE(offers.size(), offered ? 1 : 0);
}

void CredentialAutofillTest::keysThePageMovesIntoTheFormFillNothing_data()
{
    // The user presses the search box and types keys ("\t" is the Tab key); the page's script may
    // move the focus meanwhile. filled: whether the login went into the form.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("filled");
    QTest::addRow("the page moves the focus into the form while the user types")
        << QByteArray("document.getElementById('search').addEventListener('keydown', function () {"
                      " document.querySelector('[name=u]').focus(); });")
        << u"abc"_s << false;
    // The input event comes after the character has gone into the search box, and the timer then
    // moves the focus in a later task, outside the handling of any key.
    QTest::addRow("the page moves the focus from a timer")
        << QByteArray("document.getElementById('search').addEventListener('input', function () {"
                      " setTimeout(function () { document.querySelector('[name=p]').focus(); }, 0); });")
        << u"abc"_s << false;
    // preventDefault stops the browser's own focus move and the script focuses the name field, the
    // very place a real Tab would reach. The next row uses the same keys and ends on the same
    // field, so who moved the focus is all that differs.
    QTest::addRow("the page stops the Tab key and moves the focus itself")
        << QByteArray("document.getElementById('search').addEventListener('keydown', function (e) {"
                      " if (e.key === 'Tab') { e.preventDefault(); document.querySelector('[name=u]').focus(); } });")
        << u"\tx"_s << false;
    QTest::addRow("the user moves into the form with Tab") << QByteArray() << u"\tx"_s << true;
}

void CredentialAutofillTest::keysThePageMovesIntoTheFormFillNothing()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, keys);
    QFETCH(bool, filled);
    ScriptedHttpServer site;
    QVERIFY(openSignIn(site, searchAndSignIn(script)));
    // Keys go to the active window, so it has to be activated before typing.
    QVERIFY(activateWindow(m_window.get()));
    QVERIFY(clickOn(u"#search"_s));
    // Typing must begin outside the form, so the test waits until the search box really has the
    // focus.
    QTRY_COMPARE(run(u"document.activeElement.id"_s), u"\"search\""_s);
    // The expression counts the typed characters wherever they landed, leaving out the filled
    // login. For Tab and x, a name field holding annx gives 4 less 3, so 1, the same as an
    // unfilled field holding x.
    QVERIFY(typeInPage(m_window.get(), m_view, keys,
                       u"document.getElementById('search').value.length + document.querySelector('[name=u]')"
                       ".value.replace('ann', '').length + document.querySelector('[name=p]').value.replace('pw', '').length"_s));
    // The fill runs in the frame after the key: two frames later it has run or never will.
    QVERIFY(pageReadyForInput(m_window.get(), m_view));
    // Looks for the login within the values instead of comparing them whole, because typed
    // characters may share the field with it.
    QCOMPARE(run(u"document.querySelector('[name=u]').value.indexOf('ann') >= 0"
                 " || document.querySelector('[name=p]').value.indexOf('pw') >= 0"_s),
             filled ? u"true"_s : u"false"_s);
}

void CredentialAutofillTest::formSlidUnderThePointerFillsNothing_data()
{
    // Whether the page slides its sign-in form under the pointer as the pointer comes to the
    // "Read more" button; filled: whether the press on the name field fills the login.
    QTest::addColumn<bool>("slides");
    QTest::addColumn<bool>("filled");
    QTest::addRow("the form slides under the pointer as it arrives") << true << false;
    QTest::addRow("the form stands where it was") << false << true;
}

void CredentialAutofillTest::formSlidUnderThePointerFillsNothing()
{
    QFETCH(bool, slides);
    QFETCH(bool, filled);
    ScriptedHttpServer site;
    QVERIFY(openSignIn(site, hiddenSignIn("", "")));
    // Records the name, or failing that the id, of the element pressed. The capture phase makes
    // sure it is noted before the page's other handlers run. Moving the form to the top left puts
    // the 200 by 30 name field over the 200 by 40 button: a point such as 100,20 is then in the
    // field.
    run(u"addEventListener('pointerdown', function (e) { if (e.isTrusted) window.__pressedOn = e.target.name || e.target.id; }, true);"
        " document.getElementById('outside').addEventListener('pointermove', function () { if (%1)"
        " document.getElementById('f').style.cssText = 'position:fixed;left:0;top:0;background:white'; }); true"_s
            .arg(slides ? u"true"_s : u"false"_s));
    const int before = run(u"window.__presses"_s).toInt();
    QVERIFY(clickOn(slides ? u"#outside"_s : u"[name=u]"_s));
    QTRY_COMPARE(run(u"window.__presses"_s).toInt(), before + 1);
    // Both rows must end with the press on the name field. In the sliding row this proves that the
    // form did get under the pointer, so the empty fields below are not the result of a press that
    // hit the button.
    QCOMPARE(run(u"window.__pressedOn"_s), u"\"u\""_s);
    QCOMPARE(run(u"document.querySelector('[name=u]').value + '|' + document.querySelector('[name=p]').value"_s),
             filled ? u"\"ann|pw\""_s : u"\"|\""_s);
}

CORVANE_WEBENGINE_TEST_MAIN(CredentialAutofillTest)
#include "credentialautofilltest.moc"
