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
#include "support/scriptedhttpserver.h"
#include "webview/pagechannels.h"
#include "webview/quickwebviewcontroller.h"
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
                                 "</form><form><input id='other' autocomplete='cc-number'></form></body></html>";

// Another origin of the same loopback server: "localhost" instead of "127.0.0.1".
QUrl otherOrigin(QUrl url)
{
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
    void forgedAskOpensNothing();
    void chosenCardFillsAfterThePin_data();
    void chosenCardFillsAfterThePin();
    void onlyVisibleFieldsOfTheAskingFormAreFilled_data();
    void onlyVisibleFieldsOfTheAskingFormAreFilled();
    void fillAfterTheTabMovedOnIsRefused_data();
    void fillAfterTheTabMovedOnIsRefused();
    void pageScriptFillsOnlyTheAskingDocument_data();
    void pageScriptFillsOnlyTheAskingDocument();

private:
    void makeView();
    bool loadAndWait(const QUrl &url);
    QString run(const QString &script);
    // Focuses the card number and answers the picker with the first card; pin "" cancels.
    bool pickAndAnswer(const QString &pin, int *pinDialogs);
    // Focuses the card number and waits for the picker (false: none came).
    bool focusCardNumber();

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
    QString m_cardId;
    QList<QObject *> m_made;
    webview::QuickWebViewController *m_view = nullptr;
};

void PaymentAutofillTest::initTestCase()
{
    platform::PrefsStore::setInstance(&m_prefs);
    m_profiles = std::make_unique<webview::WebProfiles>(m_tmp.filePath(u"profiles"_s));
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(u"qrc:/"_s);
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(800, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    awaitTask(m_secrets.write(platform::PinGate::kPinKey.toString(), u"1234"_s));
    m_pins = std::make_unique<platform::PinGate>(m_prefs, m_secrets);
    m_gate = std::make_unique<SensitiveActionGate>(*m_pins, nullptr);
    m_cards = std::make_unique<PaymentMethodsService>(m_secrets);
    m_autofill = std::make_unique<PaymentAutofill>(*m_cards, *m_gate);
    const auto id = awaitTask(m_cards->add(PaymentCard{.holderName = u"Ann \"The\" O'Neil </script>"_s,
                                                       .number = u"4111 1111 1111 1111"_s, .expMonth = u"8"_s,
                                                       .expYear = u"2027"_s, .billingZip = u"1000"_s}));
    QVERIFY(id.ok());
    m_cardId = id.value();
}

void PaymentAutofillTest::cleanup()
{
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
        delete *it;
    m_made.clear();
    m_view = nullptr;
}

void PaymentAutofillTest::makeView()
{
    m_view = new webview::QuickWebViewController(u"tab_1"_s, m_profiles->ordinary());
    m_made.prepend(m_view);
    m_autofill->attach(m_view);
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nimport Corvane.Webview\nTabWebView { width: 800; height: 600 }\n",
                      QUrl(u"qrc:/test/Item.qml"_s));
    auto *item = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{u"controller"_s, QVariant::fromValue<QObject *>(m_view)}}));
    if (item) {
        item->setParentItem(m_window->contentItem());
        m_made.append(item);
    }
}

bool PaymentAutofillTest::loadAndWait(const QUrl &url)
{
    QSignalSpy finished(m_view, &webview::IWebViewController::pageFinished);
    m_view->load(url);
    return finished.wait(20000);
}

QString PaymentAutofillTest::run(const QString &script)
{
    QFuture<webview::ScriptResult> future = m_view->runScript(script);
    const webview::ScriptResult result = awaitTask([](QFuture<webview::ScriptResult> f) -> QCoro::Task<webview::ScriptResult> {
        co_return co_await f;
    }(future));
    return result.ok ? result.json : QString();
}

bool PaymentAutofillTest::focusCardNumber()
{
    QSignalSpy picker(m_autofill.get(), &PaymentAutofill::pickerRequested);
    // The card number gets focus. The Xvfb window holds no keyboard focus, so the focus event is
    // sent to the field directly.
    QFuture<webview::ScriptResult> focused = m_view->runScript(
        u"document.getElementById('n').dispatchEvent(new FocusEvent('focusin', {bubbles: true})); true"_s,
        webview::ScriptWorld::Application);
    awaitTask([](QFuture<webview::ScriptResult> f) -> QCoro::Task<webview::ScriptResult> { co_return co_await f; }(focused));
    if (picker.isEmpty() && !picker.wait(10000))
        return false;
    const QVariantList entries = picker.at(0).at(0).toList();
    return entries.size() == 1 && entries.at(0).toMap().value(u"id"_s).toString() == m_cardId
        && !entries.at(0).toMap().contains(u"number"_s);
}

bool PaymentAutofillTest::pickAndAnswer(const QString &pin, int *pinDialogs)
{
    if (!focusCardNumber())
        return false;
    QObject context;
    QObject::connect(m_gate.get(), &SensitiveActionGate::pinRequested, &context, [&] {
        ++*pinDialogs;
        QTimer::singleShot(0, &context, [&] {
            if (pin.isEmpty())
                m_gate->cancelPin();
            else
                m_gate->submitPin(pin);
        });
    });
    return awaitTask(m_autofill->chooseTask(m_cardId));
}

void PaymentAutofillTest::forgedAskOpensNothing()
{
    ScriptedHttpServer site;
    QVERIFY(site.listen());
    site.serve("/pay", ScriptedResponse::ok(kCheckout, "text/html"));
    makeView();
    QVERIFY(loadAndWait(site.url("/pay")));
    QSignalSpy picker(m_autofill.get(), &PaymentAutofill::pickerRequested);
    QSignalSpy refused(m_autofill.get(), &PaymentAutofill::messageRefused);
    run(u"window.postMessage({__corvaneChannel: 'CorvanePayment', message: JSON.stringify("
        "{token: 'guess', type: 'cardField'})}, '*'); true"_s);
    QTRY_COMPARE(refused.size(), 1);
    QCOMPARE(picker.size(), 0);
    // Without an open picker a choice fills nothing and asks for no PIN.
    QSignalSpy asked(m_gate.get(), &SensitiveActionGate::pinRequested);
    QVERIFY(!awaitTask(m_autofill->chooseTask(m_cardId)));
    QCOMPARE(asked.size(), 0);
}

void PaymentAutofillTest::chosenCardFillsAfterThePin_data()
{
    QTest::addColumn<QStringList>("pins"); // one per pick: the PIN typed, "" cancels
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
        QVERIFY(loadAndWait(site.url("/pay")));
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
    QTest::addRow("the visible card number") << u"n"_s << u"4111111111111111"_s;
    QTest::addRow("the visible holder") << u"h"_s << u"Ann \"The\" O'Neil </script>"_s;
    QTest::addRow("a hidden input") << u"hid"_s << QString();
    QTest::addRow("a field not displayed") << u"none"_s << QString();
    QTest::addRow("a transparent field") << u"clear"_s << QString();
    QTest::addRow("a field pushed off the page") << u"away"_s << QString();
    QTest::addRow("a field one pixel wide") << u"tiny"_s << QString();
    QTest::addRow("a field clipped by clip-path") << u"clipped"_s << QString();
    QTest::addRow("a field clipped by clip") << u"rect"_s << QString();
    QTest::addRow("a field at opacity 0.11") << u"faint"_s << QString();
    QTest::addRow("a field under another element") << u"under"_s << QString();
    QTest::addRow("a field past the right edge") << u"right"_s << QString();
    QTest::addRow("a field of another form") << u"other"_s << QString();
}

void PaymentAutofillTest::onlyVisibleFieldsOfTheAskingFormAreFilled()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    m_clock.advance(SensitiveActionGate::kTrustMs + 1);
    ScriptedHttpServer site;
    QVERIFY(site.listen());
    site.serve("/pay", ScriptedResponse::ok(kHiddenFields, "text/html"));
    makeView();
    QVERIFY(loadAndWait(site.url("/pay")));
    int pinDialogs = 0;
    QVERIFY(pickAndAnswer(u"1234"_s, &pinDialogs));
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    QCOMPARE(run(u"document.getElementById('%1').value === %2"_s.arg(field, literal)), u"true"_s);
}

void PaymentAutofillTest::fillAfterTheTabMovedOnIsRefused_data()
{
    QTest::addColumn<bool>("otherOrigin"); // the tab goes to another origin, else to a new document of the same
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
    const QUrl next = otherOrigin ? ::otherOrigin(site.url("/next")) : site.url("/next");
    QSignalSpy filled(m_autofill.get(), &PaymentAutofill::cardFilled);
    QSignalSpy asked(m_gate.get(), &SensitiveActionGate::pinRequested);
    if (!duringThePin)
        QVERIFY(loadAndWait(next));
    QCoro::Task<bool> choosing = m_autofill->chooseTask(m_cardId);
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
    if (duringThePin)
        QVERIFY(loadAndWait(next));
    QCOMPARE(m_view->url(), next);
    m_gate->submitPin(u"1234"_s);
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
    QVERIFY(site.listen());
    site.serve("/pay", ScriptedResponse::ok(kCheckout, "text/html"));
    makeView();
    QVERIFY(loadAndWait(site.url("/pay")));
    QSignalSpy messages(m_view, &webview::IWebViewController::channelMessageReceived);
    QVERIFY(focusCardNumber());
    QString document;
    for (const QList<QVariant> &args : messages) {
        const auto message = args.at(0).value<webview::ChannelMessage>();
        if (message.channel == webview::PageChannels::Payment)
            document = QJsonDocument::fromJson(message.payload.toUtf8()).object().value(u"doc"_s).toString();
    }
    QVERIFY(PaymentAutofill::isDocumentId(document));
    if (!sameDocument)
        document = QString(32, u'0');
    const QString origin = sameOrigin ? platform::originKey(site.url()) : platform::originKey(otherOrigin(site.url()));
    const QMap<QString, QString> card{{u"cc-number"_s, u"4111111111111111"_s}};
    QFuture<webview::ScriptResult> future =
        m_view->runScript(PaymentAutofill::fillScript(document, origin, card), webview::ScriptWorld::Application);
    const webview::ScriptResult result = awaitTask([](QFuture<webview::ScriptResult> f) -> QCoro::Task<webview::ScriptResult> {
        co_return co_await f;
    }(future));
    QVERIFY(result.ok);
    QCOMPARE(result.json, number.isEmpty() ? u"0"_s : u"1"_s);
    QCOMPARE(run(u"document.getElementById('n').value"_s), u"\"%1\""_s.arg(number));
    // The page's own world sees no filler it could call.
    QCOMPARE(run(u"typeof window.__cvCardFieldsV1"_s), u"\"undefined\""_s);
}

CORVANE_WEBENGINE_TEST_MAIN(PaymentAutofillTest)
#include "paymentautofilltest.moc"
