#include "webview/webenginetestmain.h"

#include "accounts/paymentautofill.h"
#include "accounts/paymentmethodsservice.h"
#include "accounts/sensitiveactiongate.h"
#include "platform/clock.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "support/awaittask.h"
#include "support/scriptedhttpserver.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"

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
using accounts::PaymentAutofill;
using accounts::PaymentCard;
using accounts::PaymentMethodsService;
using accounts::SensitiveActionGate;

namespace {

const QByteArray kCheckout = "<html><body><form>"
                             "<input id='n' autocomplete='cc-number'><input id='h' name='cardholder'>"
                             "<input id='m' autocomplete='cc-exp-month'><input id='y' autocomplete='cc-exp-year' maxlength='2'>"
                             "<input id='z' name='zip'></form></body></html>";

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

private:
    void makeView();
    bool loadAndWait(const QUrl &url);
    QString run(const QString &script);
    // Focuses the card number and answers the picker with the first card; pin "" cancels.
    bool pickAndAnswer(const QString &pin, int *pinDialogs);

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

bool PaymentAutofillTest::pickAndAnswer(const QString &pin, int *pinDialogs)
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
    if (entries.size() != 1 || entries.at(0).toMap().value(u"id"_s).toString() != m_cardId
        || entries.at(0).toMap().contains(u"number"_s))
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

CORVANE_WEBENGINE_TEST_MAIN(PaymentAutofillTest)
#include "paymentautofilltest.moc"
