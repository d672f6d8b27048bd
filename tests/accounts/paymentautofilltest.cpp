/*
 * Drives card autofill from the user's press in a real web page to the value that ends up in the
 * form. A view made by the fixture loads a checkout from a loopback server; a press on the card
 * number raises the picker, a choice goes through the PIN gate, and a script fills the fields. The
 * cases disturb one stage of that path at a time and then read the form back. Gate, card service,
 * autofill and window are built once and shared, while views are made per case and deleted in
 * cleanup, which also closes an open picker. Checks that nothing happened first drain the page's
 * message channel, since an early look would pass for the wrong reason.
 */
#include "webview/webenginetestmain.h"

#include "accounts/paymentautofill.h"
#include "accounts/paymentmethodsservice.h"
#include "accounts/sensitiveactiongate.h"
#include "platform/clock.h"
#include "platform/origins.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "support/awaittask.h"
#include "support/gatedialogs.h"
#include "support/pageinput.h"
#include "support/quickitems.h"
#include "support/scriptedhttpserver.h"
#include "webview/pagechannels.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/usergesturetracker.h"
#include "webview/webprofiles.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
using accounts::PaymentAutofill;
using accounts::PaymentCard;
using accounts::PaymentMethodsService;
using accounts::SensitiveActionGate;

namespace {

// Fields are named partly by autocomplete and partly by name, so both ways of recognising them are
// exercised. The year field takes two characters, which is why the saved 2027 is expected back as
// 27.
const QByteArray kCheckout = "<html><body><form>"
                             "<input id='n' autocomplete='cc-number'><input id='h' name='cardholder'>"
                             "<input id='m' autocomplete='cc-exp-month'><input id='y' autocomplete='cc-exp-year' maxlength='2'>"
                             "<input id='z' name='zip'></form></body></html>";

// A checkout whose form also carries fields the user cannot see, and a second form that did not ask.
const QByteArray kHiddenFields = "<html><body><form>"
                                 "<input id='n' autocomplete='cc-number'><input id='h' name='cardholder'>"
                                 "<input id='hid' type='hidden' autocomplete='cc-name'>"
                                 "<input id='none' style='display:none' autocomplete='cc-exp-month'>"
                                 "<div style='opacity:0'><input id='clear' autocomplete='cc-exp-year'></div>"
                                 "<input id='away' style='position:absolute;left:-5000px' autocomplete='postal-code'>"
                                 "<input id='tiny' style='width:1px;height:1px;border:0;padding:0' name='cc_exp'>"
                                 "<input id='clipped' style='clip-path:inset(50%)' autocomplete='cc-exp-month'>"
                                 "<input id='rect' style='position:absolute;clip:rect(0 0 0 0)' autocomplete='cc-exp-year'>"
                                 "<div style='opacity:0.11'><input id='faint' name='cardholder'></div>"
                                 "<span style='position:relative;display:inline-block'><input id='under' autocomplete='postal-code'>"
                                 "<span style='position:absolute;left:0;top:0;right:0;bottom:0;background:#fff'></span></span>"
                                 "<input id='right' style='position:absolute;left:100000px' autocomplete='cc-name'>"
                                 "<div style='content-visibility:hidden'><input id='undrawn' autocomplete='cc-exp-month'></div>"
                                 "<input id='shrunk' style='transform:scale(0.2)' autocomplete='cc-exp-year'>"
                                 "<div style='zoom:0.15'><input id='zoomed' autocomplete='postal-code'></div>"
                                 "<input id='inked' style='color:transparent;caret-color:transparent' autocomplete='cc-name'>"
                                 "<input id='fine' style='font-size:2px' name='zip'>"
                                 "</form><form><input id='other' autocomplete='cc-number'></form></body></html>";

// The checkout's card fields, each in a box of its own at the top of the page, a little apart (the
// focus ring of a field drawn over its neighbour covers that one).
const QByteArray kPlainCheckout = "<html><body style='margin:0'><form>"
                                  "<input id='n' autocomplete='cc-number' style='width:200px;height:30px;margin-right:8px'>"
                                  "<input id='h' name='cardholder' style='width:200px;height:30px;margin-right:8px'>"
                                  "<input id='z' name='zip' style='width:200px;height:30px'></form></body></html>";

// A cover the user cannot press, drawn over the card number from a shadow tree of the given mode.
QString shadowCover(const QString &mode)
{
    // The host has display:contents and so no box of its own; only the inner div is drawn, 620 by
    // 30 px from the top left corner, over the first field. Because it ignores pointer events, a
    // press there still reaches the card number, and a check that relied on where presses land
    // would not notice the cover.
    return u"var h = document.createElement('span'); h.style.display = 'contents';"
           " document.body.appendChild(h); h.attachShadow({mode: '%1'}).innerHTML = \"<div style='position:fixed;"
           "left:0;top:0;width:620px;height:30px;background:#eee;pointer-events:none'>Play</div>\""_s.arg(mode);
}

// Another origin of the same loopback server: "localhost" instead of "127.0.0.1".
QUrl otherOrigin(QUrl url)
{
    // An origin is scheme, host and port, so changing the host alone is enough, and the same
    // server still answers. The URL is taken by value, which leaves the caller's copy as it was.
    url.setHost(u"localhost"_s);
    return url;
}

} // namespace

// Saved cards offered on a checkout page served on loopback and filled behind the gate.
class PaymentAutofillTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void forgedAskOpensNothing_data();
    void forgedAskOpensNothing();
    void oneAskPerPage();
    void keysThePageMovesToTheCardNumberAskNothing_data();
    void keysThePageMovesToTheCardNumberAskNothing();
    void pressOnAFieldTheUserCouldNotAimAtAsksNothing_data();
    void pressOnAFieldTheUserCouldNotAimAtAsksNothing();
    void pickerNamesTheSite();
    void anotherTabNeitherRaisesNorAnswers_data();
    void anotherTabNeitherRaisesNorAnswers();
    void fieldChangedSinceTheAskGetsNothing_data();
    void fieldChangedSinceTheAskGetsNothing();
    void chosenCardFillsAfterThePin_data();
    void chosenCardFillsAfterThePin();
    void onlyVisibleFieldsOfTheAskingFormAreFilled_data();
    void onlyVisibleFieldsOfTheAskingFormAreFilled();
    void fillAfterTheTabMovedOnIsRefused_data();
    void fillAfterTheTabMovedOnIsRefused();
    void pageScriptFillsOnlyTheAskingDocument_data();
    void pageScriptFillsOnlyTheAskingDocument();

private:
    // A view of its own tab in the test window, its item at geometry (hidden: a background tab).
    webview::QuickWebViewController *makeView(const QString &tabId = u"tab_1"_s, QRectF geometry = {0, 0, 800, 600},
                                              bool shown = true);
    bool loadAndWait(const QUrl &url);
    // Serves html at /pay on site and opens it in a new view.
    bool openCheckout(ScriptedHttpServer &site, const QByteArray &html);
    QString run(const QString &script);
    // Focuses the card number and answers the picker with the first card; pin "" cancels.
    bool pickAndAnswer(const QString &pin, int *pinDialogs);
    // Chooses the first card in the open picker, answering the PIN as pickAndAnswer does.
    bool chooseAnswering(const QString &pin, int *pinDialogs);
    // The user presses the card number and the picker comes, naming the page's host (false: none
    // came).
    bool focusCardNumber();
    // Waits until every message the page posted on the payment channel before now has been
    // handled: a tokenless one posted after them is refused in turn.
    bool channelDrained(webview::QuickWebViewController *view);

    // Declaration order matters from here on, as members are destroyed in reverse: the dialogs go
    // before the autofill and gate they show, the autofill before the gate and cards it refers to,
    // the gate before the PIN gate, and that before the stores. Likewise the profiles go before
    // the temporary directory they live in.
    webview::UserGestureTracker m_gestures;
    QTemporaryDir m_tmp;
    platform::FakeClock m_clock;
    std::unique_ptr<webview::WebProfiles> m_profiles;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    platform::PrefsStore m_prefs;
    platform::FakeSecureStore m_secrets;
    std::unique_ptr<platform::PinGate> m_pins;
    std::unique_ptr<SensitiveActionGate> m_gate;
    std::unique_ptr<PaymentMethodsService> m_cards;
    std::unique_ptr<PaymentAutofill> m_autofill;
    // The dialog host's table of the test's engine, over the test's gate and card picker.
    std::unique_ptr<testsupport::OwnGateDialogs> m_dialogs;
    QString m_cardId;
    // Holds controllers at the front and their items at the back, so that deleting from the back
    // removes the items first. The last entry is the item made most recently, which the two-tab
    // case relies on.
    QList<QObject *> m_made;
    // The view made last. The helpers without a view parameter (loading, running scripts, pressing
    // the card number) act on this one, so the order in which a case makes its views decides which
    // page they drive.
    webview::QuickWebViewController *m_view = nullptr;
};

void PaymentAutofillTest::initTestCase()
{
    platform::PrefsStore::setInstance(&m_prefs);
    m_profiles = std::make_unique<webview::WebProfiles>(m_tmp.filePath(u"profiles"_s));
    m_engine = std::make_unique<QQmlEngine>();
    // Lets the engine find the QML modules in the resources, among them the Corvane.Webview import
    // that makeView uses.
    m_engine->addImportPath(u"qrc:/"_s);
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(800, 600);
    m_window->show();
    // The cases press real positions in this window, so it has to be on screen before the first
    // page is loaded.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The PIN is in the store before the gate over it is built; 1234 is the answer the cases give
    // when a card is meant to go in.
    awaitTask(m_secrets.write(platform::PinGate::kPinKey.toString(), u"1234"_s));
    m_pins = std::make_unique<platform::PinGate>(m_prefs, m_secrets);
    m_gate = std::make_unique<SensitiveActionGate>(*m_pins, nullptr);
    m_cards = std::make_unique<PaymentMethodsService>(m_secrets);
    m_autofill = std::make_unique<PaymentAutofill>(*m_cards, *m_gate);
    m_dialogs = std::make_unique<testsupport::OwnGateDialogs>(testsupport::GivenDialogs{.gate = m_gate.get(), .cards = m_autofill.get()});
    m_dialogs->attachTo(*m_engine);
    // The values are chosen to show each conversion on the way to the form: the number loses its
    // spaces and arrives as 4111111111111111, month 8 becomes 08, and year 2027 becomes 27 in a
    // two-character field. The holder's name carries both kinds of quotes and a closing script
    // tag, which would break a fill script that pasted it in unescaped.
    const auto id = awaitTask(m_cards->add(PaymentCard{.holderName = u"Ann \"The\" O'Neil </script>"_s,
                                                       .number = u"4111 1111 1111 1111"_s,
                                                       .expMonth = u"8"_s,
                                                       .expYear = u"2027"_s,
                                                       .billingZip = u"1000"_s}));
    QVERIFY(id.ok());
    // Kept because the cases choose the card by this id, and focusCardNumber compares it with the
    // single entry the picker offers.
    m_cardId = id.value();
}

void PaymentAutofillTest::cleanup()
{
    // Backwards, so items go before the controllers they display. After a two-tab case the list
    // reads first view, second view, second item, first item; both items are deleted before either
    // view.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        delete *it;
    m_made.clear();
    m_view = nullptr;
    // Gestures are kept by tab id and the cases reuse the same two ids, so a press from one case
    // could otherwise count for the next case's page.
    m_gestures.forgetTab(u"tab_1"_s);
    m_gestures.forgetTab(u"tab_2"_s);
    // No picker of an earlier case left open.
    m_autofill->dismiss();
}

webview::QuickWebViewController *PaymentAutofillTest::makeView(const QString &tabId, QRectF geometry, bool shown)
{
    m_view = new webview::QuickWebViewController(tabId, m_profiles->ordinary());
    // The controller has no parent, so this list is its owner. It goes to the front to be deleted
    // after its item.
    m_made.prepend(m_view);
    // The gesture tracker and the autofill are connected before the view is returned, hence before
    // a caller loads a page, so the first document is already covered.
    m_view->setGestureTracker(&m_gestures);
    m_autofill->attach(m_view);
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nimport Corvane.Webview\nTabWebView {}\n", QUrl(u"qrc:/test/Item.qml"_s));
    // The controller, geometry and visibility are set as initial properties, so the item has them
    // before its creation completes. If creation fails the result is null: the view is still
    // returned but has no item to press.
    auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{u"controller"_s, QVariant::fromValue<QObject *>(m_view)}, {u"x"_s, geometry.x()}, {u"y"_s, geometry.y()}, {u"width"_s, geometry.width()}, {u"height"_s, geometry.height()}, {u"visible"_s, shown}}));
    if (item) {
        // This sets the visual parent only. The QObject ownership stays with the fixture, which is
        // why the item is also put in the list.
        item->setParentItem(m_window->contentItem());
        m_made.append(item);
    }
    return m_view;
}

bool PaymentAutofillTest::loadAndWait(const QUrl &url)
{
    // The spy exists before the load starts, so a page that finishes quickly is not missed. No
    // finish within 20 seconds gives false, which the callers turn into a failed check.
    QSignalSpy finished(m_view, &webview::IWebViewController::pageFinished);
    m_view->load(url);
    return finished.wait(20000);
}

bool PaymentAutofillTest::openCheckout(ScriptedHttpServer &site, const QByteArray &html)
{
    // The port is known only once the server listens, so this comes before the page's URL is
    // built. False stands for a server that could not start as well as for a page that did not
    // finish.
    if (!site.listen())
        return false;
    site.serve("/pay", ScriptedResponse::ok(html, "text/html"));
    makeView();
    return loadAndWait(site.url("/pay"));
}

QString PaymentAutofillTest::run(const QString &script)
{
    return runInPage(m_view, script);
}

bool PaymentAutofillTest::channelDrained(webview::QuickWebViewController *view)
{
    // Needed wherever a case claims that no picker came: right after a script or press the spy
    // would be empty whether or not an ask was on its way. The marker is posted behind the page's
    // earlier messages and handled after them, so its refusal tells that they have been dealt
    // with.
    QSignalSpy refused(m_autofill.get(), &PaymentAutofill::messageRefused);
    // The message is JSON text inside the posted object, not a nested object; its token is not one
    // the page was given, so it can be refused but cannot raise a picker itself.
    runInPage(view, u"window.postMessage({__corvaneChannel: 'CorvanePayment', message: JSON.stringify("
                    "{token: 'marker', type: 'cardField'})}, '*'); true"_s);
    return QTest::qWaitFor([&refused] { return !refused.isEmpty(); }, 10000);
}

bool PaymentAutofillTest::focusCardNumber()
{
    QSignalSpy picker(m_autofill.get(), &PaymentAutofill::pickerRequested);
    // This is input sent through the window, unlike the events the forged cases dispatch from
    // script, which the browser marks as untrusted.
    if (!clickInPage(m_window.get(), m_view, u"#n"_s))
        return false;
    if (!QTest::qWaitFor([&picker] { return !picker.isEmpty(); }, 10000))
        return false;
    // The first signal argument is the list of offered cards and the second the host shown to the
    // user. The entry must carry the saved card's id but no number, so the full number does not
    // reach the dialog before the PIN. The host is compared with the latest view's, so the asking
    // page has to be the one made last.
    const QVariantList entries = picker.at(0).at(0).toList();
    return picker.size() == 1 && entries.size() == 1 && entries.at(0).toMap().value(u"id"_s).toString() == m_cardId
           && !entries.at(0).toMap().contains(u"number"_s) && picker.at(0).at(1).toString() == m_view->url().host();
}

bool PaymentAutofillTest::pickAndAnswer(const QString &pin, int *pinDialogs)
{
    return focusCardNumber() && chooseAnswering(pin, pinDialogs);
}

bool PaymentAutofillTest::chooseAnswering(const QString &pin, int *pinDialogs)
{
    // The connection is tied to this local object and ends when the function returns. Without it
    // the lambda would stay connected to the shared gate, and a later case would call it with
    // references to variables that no longer exist.
    QObject context;
    QObject::connect(m_gate.get(), &SensitiveActionGate::pinRequested, &context, [&] {
        ++*pinDialogs;
        // The answer waits for the next turn of the event loop, so the gate finishes emitting
        // pinRequested before it is told to cancel or submit.
        QTimer::singleShot(0, &context, [&] {
            if (pin.isEmpty())
                m_gate->cancelPin();
            else
                m_gate->submitPin(pin);
        });
    });
    // Returns whether the card was filled. If the gate still trusts an earlier PIN, pinRequested
    // is not emitted, the counter stays as it was and the pin argument goes unused.
    return awaitTask(m_autofill->chooseTask(m_cardId));
}

void PaymentAutofillTest::forgedAskOpensNothing_data()
{
    // What the page's own script does to open the picker without the user.
    QTest::addColumn<QString>("script");
    // The rows go from a message written directly to the channel with a guessed token, through
    // events made up by the page, to a real focus change that no user input caused. In each of
    // them the user did nothing.
    QTest::addRow("a message on the channel")
        << u"window.postMessage({__corvaneChannel: 'CorvanePayment', message: JSON.stringify("
           "{token: 'guess', type: 'cardField'})}, '*')"_s;
    QTest::addRow("a focus event it fires")
        << u"document.getElementById('n').dispatchEvent(new FocusEvent('focusin', {bubbles: true}))"_s;
    QTest::addRow("a press and a key it fires")
        << u"var n = document.getElementById('n'); n.dispatchEvent(new PointerEvent('pointerdown', {bubbles: true}));"
           " n.dispatchEvent(new KeyboardEvent('keydown', {bubbles: true, key: '4'}))"_s;
    QTest::addRow("focus() on the field") << u"document.getElementById('n').focus()"_s;
}

void PaymentAutofillTest::forgedAskOpensNothing()
{
    QFETCH(QString, script);
    ScriptedHttpServer site;
    QVERIFY(openCheckout(site, kCheckout));
    QVERIFY(pageReadyForInput(m_window.get(), m_view));
    // Created after the page is ready and before the script runs, so a picker counted here can
    // come only from that script.
    QSignalSpy picker(m_autofill.get(), &PaymentAutofill::pickerRequested);
    run(script + u"; true"_s);
    QVERIFY(channelDrained(m_view));
    QCOMPARE(picker.size(), 0);
    // Without an open picker a choice fills nothing and asks for no PIN.
    QSignalSpy asked(m_gate.get(), &SensitiveActionGate::pinRequested);
    // A second barrier behind the first: even if something calls for a fill with a valid card id,
    // no page is waiting for one, so the task returns false before the PIN is reached.
    QVERIFY(!awaitTask(m_autofill->chooseTask(m_cardId)));
    QCOMPARE(asked.size(), 0);
    QCOMPARE(run(u"document.getElementById('n').value"_s), u"\"\""_s);
}

void PaymentAutofillTest::oneAskPerPage()
{
    ScriptedHttpServer site;
    QVERIFY(openCheckout(site, kPlainCheckout));
    // Uses up the page's one ask in the regular way, which also shows that the form does raise a
    // picker; the silence checked below is then due to the limit and not to the page.
    QVERIFY(focusCardNumber());
    m_autofill->dismiss();
    // Pressed again on the same page, after the picker was closed: no second picker.
    QSignalSpy picker(m_autofill.get(), &PaymentAutofill::pickerRequested);
    QVERIFY(clickInPage(m_window.get(), m_view, u"#n"_s));
    QVERIFY(pageReadyForInput(m_window.get(), m_view));
    QVERIFY(channelDrained(m_view));
    // The second press did reach the page and its messages are drained, so zero here means that
    // the ask was held back. Loading the same address again makes a new document, and the limit
    // starts afresh.
    QCOMPARE(picker.size(), 0);
    // A new page in the view may ask once, at the user's press.
    QVERIFY(loadAndWait(site.url("/pay")));
    QVERIFY(focusCardNumber());
}

void PaymentAutofillTest::keysThePageMovesToTheCardNumberAskNothing_data()
{
    // The user presses the holder's field and types ("\t" is Shift+Tab, back to the card number);
    // the page's script may move the focus meanwhile. asked: whether the picker comes.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("asked");
    // The page's listener moves the focus at the first keydown, so typing abc puts characters in
    // the card number although the user pressed the holder's field and never chose the other one.
    QTest::addRow("the page moves the focus to the card number while the user types")
        << QByteArray("document.getElementById('h').addEventListener('keydown', function () {"
                      " document.getElementById('n').focus(); });")
        << u"abc"_s << false;
    // The counterpart that must ask: the card number comes just before the holder in the form, so
    // Shift+Tab from the holder reaches it, and the 4 is then typed there by the user's own
    // choice.
    QTest::addRow("the user moves to the card number with Shift+Tab and types") << QByteArray() << u"\t4"_s << true;
}

void PaymentAutofillTest::keysThePageMovesToTheCardNumberAskNothing()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, keys);
    QFETCH(bool, asked);
    QByteArray page = kPlainCheckout;
    // The script is placed at the end of the body, where both fields already exist when it looks
    // them up by id. An empty script leaves an empty element and an otherwise equal page.
    page.replace("</body>", "<script>" + script + "</script></body>");
    ScriptedHttpServer site;
    QVERIFY(openCheckout(site, page));
    QSignalSpy picker(m_autofill.get(), &PaymentAutofill::pickerRequested);
    // Key events go to the active window, so it is activated before the press and the typing.
    QVERIFY(activateWindow(m_window.get()));
    QVERIFY(clickInPage(m_window.get(), m_view, u"#h"_s));
    // Typing starts only after the page reports the holder as focused. Keys sent sooner could go
    // elsewhere, and Shift+Tab would not start from the right field.
    QTRY_COMPARE(run(u"document.activeElement.id"_s), u"\"h\""_s);
    // The expression adds up the lengths of both fields, so it grows whichever of the two receives
    // the keys. That suits both rows, one of which has the focus moved while typing.
    QVERIFY(typeInPage(m_window.get(), m_view, keys,
                       u"document.getElementById('n').value.length + document.getElementById('h').value.length"_s,
                       Qt::ShiftModifier));
    QVERIFY(channelDrained(m_view));
    QCOMPARE(picker.size(), asked ? 1 : 0);
}

void PaymentAutofillTest::pressOnAFieldTheUserCouldNotAimAtAsksNothing_data()
{
    // What the page does with the card number once it has settled (script), and just before the
    // user's press on pressed (before, after which the engine sees the card number again); asked:
    // whether the picker comes. Each press lands on the card number.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("asked");
    // On the first pointer move the field takes exactly the box of the spot, 200 by 30 px at top
    // 400, and z-index 1 puts it above. The press aimed at Play therefore lands on the card
    // number.
    QTest::addRow("slides it under the pointer as the pointer arrives")
        << u"var spot = document.createElement('div'); spot.id = 'spot'; spot.textContent = 'Play';"
           " spot.style.cssText = 'position:fixed;left:0;top:400px;width:200px;height:30px;background:#eee';"
           " document.body.appendChild(spot); spot.addEventListener('pointermove', function () {"
           " document.getElementById('n').style.cssText = 'position:fixed;left:0;top:400px;width:200px;height:30px;z-index:1'; })"_s
        << QString() << u"#spot"_s << false;
    // The form starts 800 px down the page. Scrolling by 400 as the pointer moves brings it to 800
    // - 400 = 400 px from the top of the view, where the spot stood until it was removed. The
    // large bottom margin makes the page long enough to scroll that far.
    QTest::addRow("scrolls it under the pointer as the pointer arrives")
        << u"document.querySelector('form').style.cssText = 'margin-top:800px;margin-bottom:2000px';"
           " var spot = document.createElement('div'); spot.id = 'spot'; spot.textContent = 'Play';"
           " spot.style.cssText = 'position:fixed;left:0;top:400px;width:200px;height:30px;background:#eee';"
           " document.body.appendChild(spot); addEventListener('pointermove', function () { spot.remove(); scrollTo(0, 400); })"_s
        << QString() << u"#spot"_s << false;
    QTest::addRow("uncovers it as the pointer arrives")
        << u"var c = document.createElement('div'); c.id = 'cover'; c.textContent = 'Play';"
           " c.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:30px;background:#eee;z-index:1';"
           " document.body.appendChild(c); c.addEventListener('pointermove', function () { c.remove(); })"_s
        << QString() << u"#cover"_s << false;
    // Here the press is aimed at the field itself and the field is visible when it comes, yet no
    // picker may open: having only just come into view does not count as something the user could
    // aim at.
    QTest::addRow("uncovers it just before the press")
        << u"var c = document.createElement('div'); c.id = 'cover'; c.textContent = 'Play';"
           " c.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:30px;background:#eee;z-index:1';"
           " document.body.appendChild(c)"_s
        << u"document.getElementById('cover').remove()"_s << u"#n"_s << false;
    QTest::addRow("covers it from a closed shadow tree, letting presses through")
        << shadowCover(u"closed"_s) << QString() << u"#n"_s << false;
    QTest::addRow("covers it from an open shadow tree, letting presses through")
        << shadowCover(u"open"_s) << QString() << u"#n"_s << false;
    // The control row: same page, same press, no interference. It shows that the refusals above
    // come from what the page did.
    QTest::addRow("leaves it where it stood, in view") << QString() << QString() << u"#n"_s << true;
}

void PaymentAutofillTest::pressOnAFieldTheUserCouldNotAimAtAsksNothing()
{
    QFETCH(QString, script);
    QFETCH(QString, before);
    QFETCH(QString, pressed);
    QFETCH(bool, asked);
    ScriptedHttpServer site;
    QVERIFY(openCheckout(site, kPlainCheckout));
    // Records which element really received the user's press. It listens in the capture phase on
    // the window, so it runs before handlers on the elements, and it skips untrusted events, so a
    // press made up by script cannot set the name.
    run(script + u"; addEventListener('pointerdown', function (e) { if (e.isTrusted) window.__pressedOn = e.target.id; }, true); true"_s);
    QVERIFY(pageSettled(m_view));
    if (!before.isEmpty()) {
        run(before + u"; true"_s);
        // Waits until the engine reports the field as seen again. Without this the press might be
        // refused simply because the old cover was still being counted, and the row would not test
        // a freshly uncovered field.
        QTRY_COMPARE(runInPage(m_view, u"window.__cvUserInputV1.seen(document.getElementById('n'))"_s,
                               webview::ScriptWorld::Application),
                     u"true"_s);
    }
    QSignalSpy picker(m_autofill.get(), &PaymentAutofill::pickerRequested);
    QVERIFY(clickInPage(m_window.get(), m_view, pressed, false));
    // Makes sure the press hit the card number. Had it landed on the spot or the cover, the
    // absence of a picker would say nothing about the rule under test.
    QCOMPARE(run(u"window.__pressedOn"_s), u"\"n\""_s);
    QVERIFY(channelDrained(m_view));
    QCOMPARE(picker.size(), asked ? 1 : 0);
}

void PaymentAutofillTest::pickerNamesTheSite()
{
    // The dialog host of the app, in a window of its own beside the page's.
    QQmlComponent host(m_engine.get());
    // The real dialog file is loaded through the test's engine, to which the fixture attached its
    // own gate and card picker, so the dialog reacts to the shared autofill object.
    host.setData("import QtQuick\nimport QtQuick.Controls\n"
                 "ApplicationWindow { width: 600; height: 600; visible: true\n"
                 "  Loader { anchors.fill: parent; source: 'qrc:/Corvane/Accounts/qml/SensitiveGateDialogs.qml' } }\n",
                 QUrl(u"qrc:/pickertest.qml"_s));
    std::unique_ptr<QObject> root(host.create());
    QVERIFY2(root, qPrintable(host.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ScriptedHttpServer site;
    QVERIFY(site.listen());
    site.serve("/pay", ScriptedResponse::ok(kPlainCheckout, "text/html"));
    makeView();
    // Opened under the name localhost, so the sentence checked below must contain that host as the
    // page's address gives it, and not the numeric address the server reports.
    QVERIFY(loadAndWait(otherOrigin(site.url("/pay"))));
    QVERIFY(focusCardNumber());
    QQuickItem *named = nullptr;
    // The item is looked up again on each try, because it may not exist until the sheet opens;
    // once found, it must be visible too.
    QTRY_VERIFY((named = testsupport::findItem(window->contentItem(), u"cardPickerSite"_s)) && named->isVisible());
    QCOMPARE(named->property("text").toString(), u"The card you pick goes to localhost."_s);
    QQuickItem *sheet = testsupport::findItem(window->contentItem(), u"cardPicker"_s);
    if (sheet)
        QMetaObject::invokeMethod(sheet, "close");
}

void PaymentAutofillTest::anotherTabNeitherRaisesNorAnswers_data()
{
    // What happens while the first tab's picker is open, before the user picks a card: the second
    // tab's page tries to ask (its script, or the user's own press in it with both on screen), or
    // the user switches to the second tab. filled: whether the first tab's form got the card.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("filled");
    QTest::addRow("the background tab's script asks") << u"script"_s << true;
    QTest::addRow("the user presses the other tab's card field") << u"press"_s << true;
    QTest::addRow("the user switches to the other tab") << u"switch"_s << false;
}

void PaymentAutofillTest::anotherTabNeitherRaisesNorAnswers()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, filled);
    m_clock.advance(SensitiveActionGate::kTrustMs + 1);
    ScriptedHttpServer site;
    QVERIFY(site.listen());
    site.serve("/pay", ScriptedResponse::ok(kPlainCheckout, "text/html"));
    // Two tabs in one window: the first on top, the second below it (shown only where the row
    // has both on screen), each on its own origin.
    const bool both = meanwhile == u"press"_s;
    // The second tab takes the lower half of the window, y from 300 to 600, and the first the
    // upper half. In the press row both are shown without overlapping, so a press in one cannot
    // fall on the other.
    webview::QuickWebViewController *second = makeView(u"tab_2"_s, {0, 300, 800, 300}, both);
    auto *secondItem = qobject_cast<QQuickItem *>(m_made.last());
    QVERIFY(secondItem);
    QVERIFY(loadAndWait(otherOrigin(site.url("/pay"))));
    // Made after the second tab on purpose: the fixture's latest view is now the first tab, so the
    // load and the press on the card number below act on it.
    webview::QuickWebViewController *first = makeView(u"tab_1"_s, {0, 0, 800, 300});
    auto *firstItem = qobject_cast<QQuickItem *>(m_made.last());
    QVERIFY(firstItem);
    QVERIFY(loadAndWait(site.url("/pay")));
    QVERIFY(focusCardNumber());
    // Both spies start after the first tab's own picker came, so a count above zero means a
    // further ask.
    QSignalSpy picker(m_autofill.get(), &PaymentAutofill::pickerRequested);
    QSignalSpy refused(m_autofill.get(), &PaymentAutofill::askRefused);
    if (meanwhile == u"script"_s) {
        runInPage(second, u"var n = document.getElementById('n');"
                          " n.dispatchEvent(new FocusEvent('focusin', {bubbles: true})); n.focus(); true"_s);
        QVERIFY(channelDrained(second));
    } else if (meanwhile == u"press"_s) {
        QVERIFY(clickInPage(m_window.get(), second, u"#n"_s));
        // A real press in a visible tab does produce an ask, so its refusal can be awaited
        // directly. This is stronger than silence: the ask arrived and was turned down while the
        // first tab's picker was open.
        QTRY_COMPARE(refused.size(), 1);
    } else {
        // A tab switch is played by swapping the visibility of the two items. The asking tab is
        // then in the background, and the choice made next must fill neither page.
        firstItem->setVisible(false);
        secondItem->setVisible(true);
        QVERIFY(pageReadyForInput(m_window.get(), second));
    }
    QCOMPARE(picker.size(), 0);
    int pinDialogs = 0;
    // The choice names only a card, not a tab. Where it goes follows from which page raised the
    // picker and whether that page is still on show.
    QCOMPARE(chooseAnswering(u"1234"_s, &pinDialogs), filled);
    // The card went to the tab that asked, or nowhere; never to the other one.
    QCOMPARE(runInPage(first, u"document.getElementById('n').value"_s), filled ? u"\"4111111111111111\""_s : u"\"\""_s);
    // Joins the number and holder of the second form, so one comparison covers both fields; an
    // empty JSON string means neither received anything.
    QCOMPARE(runInPage(second, u"document.getElementById('n').value + document.getElementById('h').value"_s), u"\"\""_s);
}

void PaymentAutofillTest::fieldChangedSinceTheAskGetsNothing_data()
{
    // What the page does to its form while the picker is open; filled: whether the card goes in.
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("filled");
    // noticed: the pick waits until the engine's occlusion test no longer sees the card number
    QTest::addColumn<bool>("noticed");
    // The control row: with the form left alone the same steps must fill it, so the refusals below
    // are due to each page's change.
    QTest::addRow("nothing") << QString() << true << false;
    // The one row that waits. A page script cannot look inside a closed shadow tree, so this cover
    // shows up through the engine's occlusion test, which needs a moment to report it.
    QTest::addRow("covers it from a closed shadow tree, letting presses through") << shadowCover(u"closed"_s) << false << true;
    QTest::addRow("covers it from an open shadow tree, letting presses through") << shadowCover(u"open"_s) << false << false;
    QTest::addRow("covers the card number with its own element")
        << u"var r = document.getElementById('n').getBoundingClientRect(); var d = document.createElement('div');"
           " d.style.cssText = 'position:fixed;background:white;left:' + r.left + 'px;top:' + r.top + 'px;width:' +"
           " r.width + 'px;height:' + r.height + 'px'; document.body.appendChild(d)"_s
        << false << false;
    QTest::addRow("draws its own form over it, letting presses through")
        << u"var d = document.createElement('div'); d.style.cssText = 'position:fixed;left:0;top:0;right:0;bottom:0;"
           "background:white;pointer-events:none'; document.body.appendChild(d)"_s
        << false << false;
    // The frame hides nothing from the user, and the card is still withheld: something lying over
    // the field is enough, however transparent it is.
    QTest::addRow("lays a see-through frame over it, letting presses through")
        << u"var f = document.createElement('iframe'); f.src = 'about:blank'; f.style.cssText = 'position:fixed;left:0;top:0;"
           "width:100%;height:100%;border:0;background:transparent;pointer-events:none'; document.body.appendChild(f)"_s
        << false << false;
    // The cover is generated content of the form itself. No element is added over the field, so
    // looking for a new node in the document would not find it.
    QTest::addRow("draws over it from a style rule, letting presses through")
        << u"var st = document.createElement('style'); st.textContent = 'form { position: relative }"
           " form::after { content: \"\"; position: absolute; left: 0; top: 0; right: 0; bottom: 0; background: white;"
           " pointer-events: none !important }'; document.head.appendChild(st)"_s
        << false << false;
    QTest::addRow("covers it with a see-through element")
        << u"var d = document.createElement('div'); d.style.cssText = 'position:fixed;left:0;top:0;right:0;bottom:0;"
           "opacity:0.01;background:white'; document.body.appendChild(d)"_s
        << false << false;
    // The field stays visible and uncovered, only 300 px further right. It is no longer where the
    // user pressed it, and that alone stops the fill.
    QTest::addRow("moves the card number elsewhere") << u"document.getElementById('n').style.marginLeft = '300px'"_s << false << false;
    QTest::addRow("fades the card number") << u"document.getElementById('n').style.opacity = '0.3'"_s << false << false;
    QTest::addRow("masks the card number away")
        << u"document.getElementById('n').style.webkitMaskImage = 'linear-gradient(transparent, transparent)'"_s << false << false;
    QTest::addRow("blends the card number into the page")
        << u"document.getElementById('n').style.mixBlendMode = 'screen'"_s << false << false;
    QTest::addRow("turns the card number's back to the user")
        << u"var n = document.getElementById('n'); n.style.transform = 'rotateY(180deg)'; n.style.backfaceVisibility = 'hidden'"_s
        << false << false;
    // Address, origin and form look the same afterwards, but the fields are new elements. What the
    // user pressed is gone, so an equal-looking form does not take its place.
    QTest::addRow("writes its document afresh with the same form")
        << u"var html = document.documentElement.outerHTML; document.open(); document.write(html); document.close()"_s << false
        << false;
    // The clone has the same id, attributes and position. Only the identity of the element
    // differs, so this row fails if the field is found again by id or by place.
    QTest::addRow("swaps in another field where it was")
        << u"var n = document.getElementById('n'); var m = n.cloneNode(); n.replaceWith(m)"_s << false << false;
}

void PaymentAutofillTest::fieldChangedSinceTheAskGetsNothing()
{
    QFETCH(QString, script);
    QFETCH(bool, filled);
    QFETCH(bool, noticed);
    m_clock.advance(SensitiveActionGate::kTrustMs + 1);
    ScriptedHttpServer site;
    QVERIFY(openCheckout(site, kPlainCheckout));
    // The change comes after the picker is open, so the ask itself was proper and whatever stops
    // the card has to be a check made at the time of the fill.
    QVERIFY(focusCardNumber());
    if (!script.isEmpty())
        run(script + u"; true"_s);
    if (noticed)
        QTRY_COMPARE(runInPage(m_view, u"window.__cvUserInputV1.seen(document.getElementById('n'))"_s,
                               webview::ScriptWorld::Application),
                     u"false"_s);
    int pinDialogs = 0;
    QCOMPARE(chooseAnswering(u"1234"_s, &pinDialogs), filled);
    // Scripts return JSON text, so the expected value has outer quotes and the quotes in the
    // holder's name are escaped. An untouched form gives just the separator between two empty
    // values.
    QCOMPARE(run(u"document.getElementById('n').value + '|' + document.getElementById('h').value"_s),
             filled ? u"\"4111111111111111|Ann \\\"The\\\" O'Neil </script>\""_s : u"\"|\""_s);
}

void PaymentAutofillTest::chosenCardFillsAfterThePin_data()
{
    QTest::addColumn<QStringList>("pins"); // one per pick: the PIN typed, "" cancels
    // A running total over the picks of a row, not a count for each pick. In the second row it
    // reads 1 and then 1: the first pick opens one PIN dialog and the second opens none.
    QTest::addColumn<QList<int>>("dialogs");
    QTest::addColumn<QList<bool>>("filled");
    QTest::addRow("cancel fills nothing") << QStringList{QString()} << QList<int>{1} << QList<bool>{false};
    QTest::addRow("within 60 s of a success no second PIN")
        << QStringList{u"1234"_s, u"1234"_s} << QList<int>{1, 1} << QList<bool>{true, true};
}

void PaymentAutofillTest::chosenCardFillsAfterThePin()
{
    QFETCH(QStringList, pins);
    QFETCH(QList<int>, dialogs);
    QFETCH(QList<bool>, filled);
    // No trust left over from an earlier case.
    m_clock.advance(SensitiveActionGate::kTrustMs + 1);
    ScriptedHttpServer site;
    QVERIFY(site.listen());
    site.serve("/pay", ScriptedResponse::ok(kCheckout, "text/html"));
    makeView();
    int pinDialogs = 0;
    for (int i = 0; i < pins.size(); ++i) {
        // Loaded anew for every pick, since a document may ask only once. It also empties the
        // fields, so values from the first pick cannot pass for those of the second.
        QVERIFY(loadAndWait(site.url("/pay")));
        // Stops the case if the picker does not come at all, and otherwise compares the result of
        // the fill. For a cancelled PIN the expected result is false, with the number left empty.
        QCOMPARE(pickAndAnswer(pins.at(i), &pinDialogs), filled.at(i));
        QCOMPARE(pinDialogs, dialogs.at(i));
        if (!filled.at(i)) {
            QCOMPARE(run(u"document.getElementById('n').value"_s), u"\"\""_s);
            continue;
        }
        QCOMPARE(run(u"document.getElementById('n').value"_s), u"\"4111111111111111\""_s);
        // A holder name with quotes and markup arrives unchanged.
        QCOMPARE(run(u"document.getElementById('h').value === 'Ann \"The\" O\\'Neil </script>'"_s), u"true"_s);
        QCOMPARE(run(u"document.getElementById('m').value"_s), u"\"08\""_s);
        QCOMPARE(run(u"document.getElementById('y').value"_s), u"\"27\""_s);
        QCOMPARE(run(u"document.getElementById('z').value"_s), u"\"1000\""_s);
    }
}

void PaymentAutofillTest::onlyVisibleFieldsOfTheAskingFormAreFilled_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value"); // what the field holds after the fill
    // The first two rows must be filled and the rest must stay empty. The visible ones matter as
    // much as the others: without them a fill that did nothing would pass every other row.
    QTest::addRow("the visible card number") << u"n"_s << u"4111111111111111"_s;
    QTest::addRow("the visible holder") << u"h"_s << u"Ann \"The\" O'Neil </script>"_s;
    QTest::addRow("a hidden input") << u"hid"_s << QString();
    QTest::addRow("a field not displayed") << u"none"_s << QString();
    QTest::addRow("a transparent field") << u"clear"_s << QString();
    QTest::addRow("a field pushed off the page") << u"away"_s << QString();
    QTest::addRow("a field one pixel wide") << u"tiny"_s << QString();
    QTest::addRow("a field clipped by clip-path") << u"clipped"_s << QString();
    QTest::addRow("a field clipped by clip") << u"rect"_s << QString();
    // Opacity is set on the parent and not on the field, so the field's own style looks normal;
    // what its ancestors do to it has to be taken into account.
    QTest::addRow("a field at opacity 0.11") << u"faint"_s << QString();
    QTest::addRow("a field under another element") << u"under"_s << QString();
    QTest::addRow("a field past the right edge") << u"right"_s << QString();
    QTest::addRow("a field whose box is not drawn") << u"undrawn"_s << QString();
    QTest::addRow("a field shrunk by a transform") << u"shrunk"_s << QString();
    QTest::addRow("a field zoomed down") << u"zoomed"_s << QString();
    QTest::addRow("a field whose text is not drawn") << u"inked"_s << QString();
    QTest::addRow("a field whose text is too small to read") << u"fine"_s << QString();
    // Visible and also a card number, but in a second form. Being readable is not enough; the
    // field must belong to the form whose card number the user pressed.
    QTest::addRow("a field of another form") << u"other"_s << QString();
}

void PaymentAutofillTest::onlyVisibleFieldsOfTheAskingFormAreFilled()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    m_clock.advance(SensitiveActionGate::kTrustMs + 1);
    ScriptedHttpServer site;
    QVERIFY(openCheckout(site, kHiddenFields));
    int pinDialogs = 0;
    QVERIFY(pickAndAnswer(u"1234"_s, &pinDialogs));
    // Turns the expected value into a script literal by writing it as a one-element JSON array and
    // cutting off the brackets: the array ["1000"] becomes "1000", and an empty value becomes a
    // pair of quotes. Quotes in the holder's name are escaped on the way.
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    QCOMPARE(run(u"document.getElementById('%1').value === %2"_s.arg(field, literal)), u"true"_s);
}

void PaymentAutofillTest::fillAfterTheTabMovedOnIsRefused_data()
{
    QTest::addColumn<bool>("otherOrigin");  // the tab goes to another origin, else to a new document of the same
    // The two flags are independent, giving four rows. A move before the choice and a move during
    // the PIN are kept apart because a check made just once, at the start of the choice, would
    // miss the second.
    QTest::addColumn<bool>("duringThePin"); // it moves while the PIN is asked, else before the choice
    QTest::addRow("another origin before the choice") << true << false;
    QTest::addRow("another origin while the PIN is asked") << true << true;
    QTest::addRow("a new document of the same origin") << false << false;
    QTest::addRow("a new document of the same origin while the PIN is asked") << false << true;
}

void PaymentAutofillTest::fillAfterTheTabMovedOnIsRefused()
{
    QFETCH(bool, otherOrigin);
    QFETCH(bool, duringThePin);
    m_clock.advance(SensitiveActionGate::kTrustMs + 1);
    ScriptedHttpServer site;
    QVERIFY(site.listen());
    site.serve("/pay", ScriptedResponse::ok(kCheckout, "text/html"));
    // The page the tab moves to has the same checkout form, ready to take a card.
    site.serve("/next", ScriptedResponse::ok(kCheckout, "text/html"));
    makeView();
    QVERIFY(loadAndWait(site.url("/pay")));
    QVERIFY(focusCardNumber());
    // The global qualifier is needed because the local flag has the same name as the function and
    // hides it.
    const QUrl next = otherOrigin ? ::otherOrigin(site.url("/next")) : site.url("/next");
    QSignalSpy filled(m_autofill.get(), &PaymentAutofill::cardFilled);
    QSignalSpy asked(m_gate.get(), &SensitiveActionGate::pinRequested);
    if (!duringThePin)
        QVERIFY(loadAndWait(next));
    // The task is started but not awaited, so the case can act while the PIN is pending.
    QCoro::Task<bool> choosing = m_autofill->chooseTask(m_cardId);
    // One PIN request is expected in all four rows, even where the tab has already moved on before
    // the choice. The refusal shows in the task's result and not in a missing PIN dialog.
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
    if (duringThePin)
        QVERIFY(loadAndWait(next));
    // Confirms that the tab really holds the new page when the PIN is submitted; otherwise the
    // refusal would prove nothing about moving on.
    QCOMPARE(m_view->url(), next);
    m_gate->submitPin(u"1234"_s);
    // A correct PIN does not change the outcome. The task can only be moved, not copied, hence the
    // std::move.
    QVERIFY(!awaitTask(std::move(choosing)));
    QCOMPARE(filled.size(), 0);
    // The page the tab holds now received no card number.
    QCOMPARE(run(u"document.getElementById('n').value"_s), u"\"\""_s);
    QCOMPARE(run(u"document.getElementById('z').value"_s), u"\"\""_s);
}

void PaymentAutofillTest::pageScriptFillsOnlyTheAskingDocument_data()
{
    QTest::addColumn<bool>("sameDocument");
    QTest::addColumn<bool>("sameOrigin");
    QTest::addColumn<QString>("number");
    QTest::addRow("the asking document") << true << true << u"4111111111111111"_s;
    QTest::addRow("another document id") << false << true << QString();
    QTest::addRow("another origin") << true << false << QString();
}

void PaymentAutofillTest::pageScriptFillsOnlyTheAskingDocument()
{
    QFETCH(bool, sameDocument);
    QFETCH(bool, sameOrigin);
    QFETCH(QString, number);
    ScriptedHttpServer site;
    QVERIFY(openCheckout(site, kCheckout));
    // Set up before the press, because the document id is taken from the message that the press
    // makes the page send.
    QSignalSpy messages(m_view, &webview::IWebViewController::channelMessageReceived);
    QVERIFY(focusCardNumber());
    QString document;
    for (const QList<QVariant> &args : messages) {
        // The view reports messages of other channels too, so only those on the payment channel
        // are read. The id is the doc member of the JSON payload.
        const auto message = args.at(0).value<webview::ChannelMessage>();
        if (message.channel == webview::PageChannels::Payment)
            document = QJsonDocument::fromJson(message.payload.toUtf8()).object().value(u"doc"_s).toString();
    }
    QVERIFY(PaymentAutofill::isDocumentId(document));
    // A trailing newline is tested on its own because a pattern that ends in $ accepts one. The id
    // goes into a script, so it has to match as a whole.
    QVERIFY(!PaymentAutofill::isDocumentId(document + u'\n'));
    if (!sameDocument)
        document = QString(32, u'0');
    // The origin handed to the script is varied while the page stays the same. The script itself
    // has to compare it with the page it runs in, since this case goes around the picker and the
    // PIN.
    const QString origin = sameOrigin ? platform::originKey(site.url()) : platform::originKey(otherOrigin(site.url()));
    const QMap<QString, QString> card{{u"cc-number"_s, u"4111111111111111"_s}};
    QFuture<webview::ScriptResult> future =
        m_view->runScript(PaymentAutofill::fillScript(document, origin, card), webview::ScriptWorld::Application);
    // The future is a parameter and not a capture: a coroutine keeps copies of its parameters in
    // its frame, while captures would be lost with the temporary lambda.
    const webview::ScriptResult result = awaitTask([](QFuture<webview::ScriptResult> f) -> QCoro::Task<webview::ScriptResult> {
        co_return co_await f;
    }(future));
    // A refusal is not a script error. The script succeeds in every row and returns the number of
    // fields it filled, 1 for the asking document and 0 otherwise; the card here has just its
    // number.
    QVERIFY(result.ok);
    QCOMPARE(result.json, number.isEmpty() ? u"0"_s : u"1"_s);
    QCOMPARE(run(u"document.getElementById('n').value"_s), u"\"%1\""_s.arg(number));
    // The page's own world sees no filler it could call.
    QCOMPARE(run(u"typeof window.__cvCardFieldsV1"_s), u"\"undefined\""_s);
}

CORVANE_WEBENGINE_TEST_MAIN(PaymentAutofillTest)
#include "paymentautofilltest.moc"
