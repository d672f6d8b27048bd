/*
 * Exercises saved payment cards at three levels: the PaymentCard value with its brand, display
 * texts and autofill payload, the service that keeps the list in a secure store, and the editor
 * sheet and QML page built on that service. Tests that need a service create a fresh Cards
 * fixture, so no stored card passes from one test to the next. Results are read both from the
 * service and from the JSON in the fake store, which shows that memory and storage agree. The page
 * tests load the real QML in a window, find items by object name and wait for the asynchronous
 * steps. The locale set at the start applies to the whole run.
 */
#include "accounts/cardeditorsheetstate.h"
#include "fakesensitivecheck.h"
#include "accounts/paymentcard.h"
#include "accounts/paymentmethodsservice.h"
#include "i18n/applocale.h"
#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "support/accountscreens.h"
#include "support/awaittask.h"
#include "support/quickitems.h"
#include "uikit/sharedholders.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"
#include "uikit/themepalette.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>


using namespace corvane;
using accounts::CardEditorSheetState;
using accounts::PaymentCard;
using accounts::PaymentMethodsService;
using testsupport::awaitTask;
using namespace Qt::StringLiterals;

namespace {

// The service's own key, so that the JSON a test plants is what load() reads, and stored() looks
// where the service writes.
const QString kKey = PaymentMethodsService::kCardsKey.toString();

// Expected messages come from the catalog by key, so rewording a text does not break a test, while
// showing the wrong message does.
QString pm(const char *key) { return i18n::catalogText(u"payment_methods"_s, QString::fromLatin1(key)); }

// The service is constructed from secrets, so secrets has to be declared before it; members are
// also destroyed in reverse, which lets the store outlive the service.
struct Cards {
    platform::FakeClock clock;
    platform::FakeSecureStore secrets;
    PaymentMethodsService service{secrets};

    // A fixed moment makes the generated ids and the expiry checks repeatable. The expiry rows
    // below are chosen around March 2025, so moving this date changes their outcome.
    Cards() { clock.setWallTime(QDateTime(QDate(2025, 3, 4), QTime(10, 0))); }
    // Parses what was really written instead of asking the service. A missing key gives an empty
    // string, which parses to an empty array, so size() is then 0.
    QJsonArray stored() const { return QJsonDocument::fromJson(secrets.entries().value(kKey).toUtf8()).array(); }
};

} // namespace

// Lets a PaymentCard travel through a QTest data column and come back out by QFETCH.
Q_DECLARE_METATYPE(PaymentCard)

class PaymentMethodsServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared, initTestCase() first, and calls a slot named
    // x_data() to fill the rows before x() runs once per row.
    void initTestCase();
    void brand_data();
    void brand();
    void displayAndPayload_data();
    void displayAndPayload();
    void loadKeepsOnlyCardsWithIds();
    void changesAreStoredAndTold();
    void editorChecks_data();
    void editorChecks();
    void pageAddsListsAndRemoves();
    void wholeNumberOnlyAfterTheCheck();
    void removeButtonsUseTheThemesRed_data();
    void removeButtonsUseTheThemesRed();
};

void PaymentMethodsServiceTest::initTestCase()
{
    // Sends the standard writable locations to test directories, away from the real settings of
    // whoever runs the tests.
    QStandardPaths::setTestModeEnabled(true);
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s));
}

// The rows sit on the edges of the number ranges: 2720 is still Mastercard and 2800 is not, 3530
// is JCB and 3590 is not. Length counts too, since 6012 is Maestro with 16 digits and no brand
// with 20. Whatever matches nothing, text without digits included, falls back to "Card".
void PaymentMethodsServiceTest::brand_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("brand");
    QTest::addRow("visa with spaces") << u"4111 1111 1111 1111"_s << u"Visa"_s;
    // Eight digits with a hyphen are enough here: separators are skipped and this brand is told
    // from the leading digits, not from a complete number.
    QTest::addRow("mastercard 51") << u"5100-0000"_s << u"Mastercard"_s;
    QTest::addRow("mastercard 2720") << u"2720990000000000"_s << u"Mastercard"_s;
    QTest::addRow("2800 is no brand") << u"2800000000000000"_s << u"Card"_s;
    QTest::addRow("amex 37") << u"371449635398431"_s << u"American Express"_s;
    QTest::addRow("discover 6011") << u"6011000000000000"_s << u"Discover"_s;
    QTest::addRow("discover 65") << u"6500000000000000"_s << u"Discover"_s;
    QTest::addRow("6012 with 16 digits is maestro") << u"6012000000000000"_s << u"Maestro"_s;
    QTest::addRow("6012 with 20 digits is no brand") << u"60120000000000000000"_s << u"Card"_s;
    QTest::addRow("jcb 3530") << u"3530111333300000"_s << u"JCB"_s;
    QTest::addRow("3590 is no brand") << u"3590000000000000"_s << u"Card"_s;
    QTest::addRow("diners 305") << u"30569309025904"_s << u"Diners Club"_s;
    QTest::addRow("diners 38") << u"38000000000000"_s << u"Diners Club"_s;
    QTest::addRow("no digits") << u"abcd"_s << u"Card"_s;
}

void PaymentMethodsServiceTest::brand()
{
    QFETCH(QString, number);
    QFETCH(QString, brand);
    // Only the number is set, so the brand cannot depend on another field.
    QCOMPARE(PaymentCard{.number = number}.brand(), brand);
}

void PaymentMethodsServiceTest::displayAndPayload_data()
{
    QTest::addColumn<PaymentCard>("card");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subtitle");
    // The four values are joined by single spaces, so an empty value shows as two spaces in a row.
    QTest::addColumn<QString>("payload"); // cc-exp-month cc-exp-year cc-exp-year-2 cc-exp
    QTest::addRow("month 8 of 2027")
        << PaymentCard{.number = u"4111 1111 1111 1234"_s, .expMonth = u"8"_s, .expYear = u"2027"_s}
        << u"Visa •••• 1234"_s << u"•••• 1234 · 08/27"_s << u"08 2027 27 08/27"_s;
    // A two-digit year is widened, 27 to 2027, and a month already padded stays as it is, so both
    // spellings fill a form alike. The nickname replaces brand and last four in the name, trimmed
    // of its spaces, but leaves the subtitle alone.
    QTest::addRow("year 27 gives the same payload")
        << PaymentCard{.nickname = u"  Work  "_s, .number = u"4111111111111234"_s, .expMonth = u"08"_s, .expYear = u"27"_s}
        << u"Work"_s << u"•••• 1234 · 08/27"_s << u"08 2027 27 08/27"_s;
    // "55-1" holds three digits, 551: enough for the brand, too few for a last four, so the
    // subtitle is empty. The payload reads month "00", two empty years and then "00/", which
    // joined gives "00", three spaces, "00/".
    QTest::addRow("fewer than four digits, no expiry")
        << PaymentCard{.number = u"55-1"_s} << u"Mastercard"_s << QString() << u"00   00/"_s;
    QTest::addRow("only the expiry") << PaymentCard{.number = u"9"_s, .expMonth = u"12"_s, .expYear = u"2030"_s} << u"Card"_s
                                     << u"12/30"_s << u"12 2030 30 12/30"_s;
    // A year without a month is no expiry for the subtitle, which stops after the last four. The
    // payload still carries the year, with "00" standing in for the month.
    QTest::addRow("last four without expiry") << PaymentCard{.number = u"371449635398431"_s, .expYear = u"2030"_s}
                                              << u"American Express •••• 8431"_s << u"•••• 8431"_s << u"00 2030 30 00/30"_s;
}

void PaymentMethodsServiceTest::displayAndPayload()
{
    QFETCH(PaymentCard, card);
    QFETCH(QString, name);
    QFETCH(QString, subtitle);
    QFETCH(QString, payload);
    QCOMPARE(card.displayName(), name);
    QCOMPARE(card.displaySubtitle(), subtitle);
    const QMap<QString, QString> p = card.toAutofillPayload();
    // On a const QMap, operator[] returns an empty string for a missing key, so this comparison
    // treats an absent entry and an empty one alike.
    QCOMPARE(QStringList({p[u"cc-exp-month"_s], p[u"cc-exp-year"_s], p[u"cc-exp-year-2"_s], p[u"cc-exp"_s]}).join(u' '), payload);
    // Needs no column of its own: the number must be the sanitised one in every row, even for a
    // card with a single digit.
    QCOMPARE(p[u"cc-number"_s], PaymentCard::sanitiseNumber(card.number));
}

void PaymentMethodsServiceTest::loadKeepsOnlyCardsWithIds()
{
    Cards c;
    // Five entries, of which two survive: "a", whose null holder is tolerated, and "b". Those
    // without an id, with an empty id or that are not objects are skipped without losing their
    // neighbours.
    awaitTask(c.secrets.write(kKey, uR"([{"id":"a","number":"4111","holderName":null},{"number":"5"},{"id":""},7,)"
                                    uR"({"id":"b","nickname":"N"}])"_s));
    QSignalSpy told(&c.service, &PaymentMethodsService::changed);
    awaitTask(c.service.load());
    // One signal for the whole load, not one per card.
    QCOMPARE(told.size(), 1);
    QCOMPARE(c.service.cards().size(), 2);
    QCOMPARE(c.service.cards().at(1).nickname, u"N"_s);
    // Read once per run.
    awaitTask(c.service.load());
    // Counts reads of the store: the second load() is answered without going back to it.
    QCOMPARE(c.secrets.reads(), 1);

    // A member of another type: the store stays empty, and still counts as loaded.
    Cards bad;
    awaitTask(bad.secrets.write(kKey, uR"([{"id":"a","number":4111}])"_s));
    awaitTask(bad.service.load());
    QVERIFY(bad.service.isLoaded());
    QVERIFY(bad.service.cards().isEmpty());
}

void PaymentMethodsServiceTest::changesAreStoredAndTold()
{
    Cards c;
    QSignalSpy told(&c.service, &PaymentMethodsService::changed);
    // Each field needs its own tidying: spaces around the text, separators in the number, a
    // one-digit month. The quotes in the holder's name also have to survive being written as JSON
    // and read back.
    const PaymentCard typed{.nickname = u" Mine "_s, .holderName = u" Ann \"Q\" "_s, .number = u"4111 1111-1111 1111"_s, .expMonth = u"3"_s, .expYear = u" 2027 "_s, .billingZip = u" 1000 "_s};
    const auto first = awaitTask(c.service.add(typed));
    // The same card again on purpose: equal contents are not merged, and the clock has not moved,
    // so only the counter at the end of the id can tell the two apart.
    const auto second = awaitTask(c.service.add(typed));
    QVERIFY(first.ok() && second.ok());
    // The same millisecond, yet two ids.
    QCOMPARE(first.value(), u"pc_"_s + QString::number(c.clock.now().toMSecsSinceEpoch()) + u"_0"_s);
    QCOMPARE(second.value(), u"pc_"_s + QString::number(c.clock.now().toMSecsSinceEpoch()) + u"_1"_s);
    const QJsonObject stored = c.stored().at(0).toObject();
    QCOMPARE(stored.value(u"number"_s).toString(), u"4111111111111111"_s);
    QCOMPARE(stored.value(u"holderName"_s).toString(), u"Ann \"Q\""_s);
    QCOMPARE(stored.value(u"expMonth"_s).toString(), u"03"_s);
    QCOMPARE(stored.value(u"expYear"_s).toString(), u"2027"_s);
    // The picker entries carry no number and no holder.
    const QVariantMap entry = c.service.safePickerEntries().at(0);
    // QVariantMap returns its keys sorted, hence the alphabetical list. Comparing the complete
    // list means that any field added to the entries fails here until someone decides it may be
    // shown.
    QCOMPARE(entry.keys(), (QStringList{u"brand"_s, u"id"_s, u"label"_s, u"last4"_s, u"subtitle"_s}));
    QCOMPARE(entry.value(u"label"_s).toString(), u"Mine"_s);
    // A baseline for the counts below, so they measure only the signals sent from here on.
    const int before = told.size();

    // An id that is not stored changes nothing and tells nobody.
    QVERIFY(awaitTask(c.service.update(PaymentCard{.id = u"nope"_s, .number = u"5"_s})).ok());
    // Success with no signal: updating an unknown id is not an error, and it does not add the card
    // either.
    QCOMPARE(told.size(), before);
    QCOMPARE(c.stored().size(), 2);
    // A stored one is replaced by its normalised form, id kept.
    QVERIFY(awaitTask(c.service.update(PaymentCard{.id = second.value(), .holderName = u" Bo "_s, .number = u"5100 0000"_s})).ok());
    QCOMPARE(told.size(), before + 1);
    QCOMPARE(c.stored().at(1).toObject().value(u"holderName"_s).toString(), u"Bo"_s);
    QCOMPARE(c.service.byId(second.value())->brand(), u"Mastercard"_s);

    QVERIFY(awaitTask(c.service.removeById(first.value())).ok());
    QCOMPARE(c.stored().size(), 1);
    QCOMPARE(told.size(), before + 2);

    // A failing store: the caller hears it, the list keeps the change, listeners are not told.
    c.secrets.setFailure(platform::Error{platform::Error::Code::Unavailable, u"locked"_s});
    const auto failed = awaitTask(c.service.add(typed));
    QVERIFY(!failed.ok());
    QCOMPARE(failed.error().message, u"locked"_s);
    // One card was left after the removal, and the add that could not be stored makes it two in
    // memory.
    QCOMPARE(c.service.cards().size(), 2);
    QCOMPARE(told.size(), before + 2);
    // The store has to work again before clear(), whose effect on it is checked next.
    c.secrets.setFailure(std::nullopt);

    awaitTask(c.service.clear());
    QVERIFY(c.service.cards().isEmpty());
    // Clearing takes the key itself away instead of leaving an empty array behind.
    QVERIFY(!c.secrets.entries().contains(kKey));
}

// The checks of the editor, in their order; today is the fourth of March 2025.
void PaymentMethodsServiceTest::editorChecks_data()
{
    QTest::addColumn<QStringList>("fields"); // holder, number, month, year
    // An empty text means that the card must be accepted.
    QTest::addColumn<QString>("error");
    const QString visa = u"4111 1111 1111 1111"_s;
    // Holder and number are both wrong, and only the holder is reported: the first failing check
    // ends the validation.
    QTest::addRow("blank holder before a wrong number") << QStringList{u"  "_s, u"123"_s, u""_s, u""_s} << pm("pm_err_holder");
    // Raising the last digit from 1 to 2 takes the Luhn sum from 30 to 31, which is no longer a
    // multiple of ten.
    QTest::addRow("luhn fails") << QStringList{u"Ann"_s, u"4111 1111 1111 1112"_s, u"1"_s, u"2027"_s} << pm("pm_err_number");
    // All zeros give a Luhn sum of 0 and so pass that check, which leaves the length as the only
    // reason to refuse this row and the next.
    QTest::addRow("11 digits") << QStringList{u"Ann"_s, u"00000000000"_s, u"1"_s, u"2027"_s} << pm("pm_err_number");
    QTest::addRow("20 digits") << QStringList{u"Ann"_s, u"00000000000000000000"_s, u"1"_s, u"2027"_s} << pm("pm_err_number");
    QTest::addRow("empty month") << QStringList{u"Ann"_s, visa, u""_s, u"2027"_s} << pm("pm_err_month");
    QTest::addRow("month 0") << QStringList{u"Ann"_s, visa, u"0"_s, u"2027"_s} << pm("pm_err_month");
    QTest::addRow("month 13") << QStringList{u"Ann"_s, visa, u"13"_s, u"2027"_s} << pm("pm_err_month");
    // A missing year has no message of its own and is reported as an expired card.
    QTest::addRow("empty year") << QStringList{u"Ann"_s, visa, u"5"_s, u""_s} << pm("pm_err_expired");
    QTest::addRow("last month") << QStringList{u"Ann"_s, visa, u"2"_s, u"2025"_s} << pm("pm_err_expired");
    // Together with the last row this places the limit at the turn of the year: January 2051 is
    // refused, December 2050 accepted, although only a month lies between them.
    QTest::addRow("26 years ahead") << QStringList{u"Ann"_s, visa, u"1"_s, u"2051"_s} << pm("pm_err_expired");
    // A card is good through the month printed on it, so 3/2025 passes on the fourth of March
    // while 2/2025 does not.
    QTest::addRow("this month") << QStringList{u"Ann"_s, visa, u"3"_s, u"2025"_s} << QString();
    QTest::addRow("two-digit year, month 1") << QStringList{u"Ann"_s, visa, u"1"_s, u"27"_s} << QString();
    QTest::addRow("25 years ahead") << QStringList{u"Ann"_s, visa, u"12"_s, u"2050"_s} << QString();
}

void PaymentMethodsServiceTest::editorChecks()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, error);
    Cards c;
    CardEditorSheetState editor(c.service);
    QSignalSpy saved(&editor, &CardEditorSheetState::saved);
    // The four fields go in the middle; the first and last arguments are optional texts left
    // empty, and no row expects an error for them.
    const bool stored = awaitTask(editor.saveTask(QString(), fields[0], fields[1], fields[2], fields[3], QString()));
    QCOMPARE(stored, error.isEmpty());
    QCOMPARE(editor.errorText(), error);
    // Must hold after a refusal as well as after a success, or the sheet would stay busy and could
    // not be submitted again.
    QVERIFY(!editor.saving());
    // saved and the stored card go together: a refused row leaves neither.
    QCOMPARE(saved.size(), error.isEmpty() ? 1 : 0);
    QCOMPARE(c.service.cards().size(), error.isEmpty() ? 1 : 0);
    // Only this row enters shortened values, "1" and "27", so only here can the stored form "01"
    // and "2027" be told from what was typed.
    if (qstrcmp(QTest::currentDataTag(), "two-digit year, month 1") == 0) {
        QCOMPARE(c.service.cards().at(0).expMonth, u"01"_s);
        QCOMPARE(c.service.cards().at(0).expYear, u"2027"_s);
    }
}

// The screen under Xvfb: the empty state, a card added through the sheet, named in the removal
// question, and removed.
void PaymentMethodsServiceTest::pageAddsListsAndRemoves()
{
    Cards c;
    // Declared before the engine and the root object, so it is destroyed after the QML that uses
    // it.
    const testsupport::OwnAccountScreens screens({.paymentMethods = &c.service});
    QQmlEngine engine;
    screens.attachTo(engine);
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\n"
                      "ApplicationWindow { width: 700; height: 900; visible: true\n"
                      "  Loader { anchors.fill: parent; source: 'qrc:/Corvane/Accounts/qml/PaymentMethodsPage.qml' } }\n",
                      QUrl(u"qrc:/paymentstest.qml"_s));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QQuickItem *content = window->contentItem();
    QQuickItem *empty = nullptr;
    // The page comes up asynchronously, so the lookup is part of the retried condition: each
    // attempt searches again until the item exists and is visible.
    QTRY_VERIFY((empty = testsupport::findItem(content, u"cardsEmpty"_s)) && empty->isVisible());
    QQuickItem *clearAll = testsupport::findItem(content, u"removeAllCards"_s);
    // The button exists from the start and is merely hidden while there is nothing to remove,
    // which lets the same pointer be checked again after the first card.
    QVERIFY(clearAll && !clearAll->isVisible());

    testsupport::click(window, testsupport::findItem(content, u"addCard"_s));
    QQuickItem *sheet = nullptr;
    QTRY_VERIFY((sheet = testsupport::findItem(window->contentItem(), u"cardHolder"_s)) && sheet->isVisible());
    // Sets the text property directly instead of sending keystrokes. QVERIFY leaves the function
    // it stands in, here the lambda, which therefore returns nothing.
    const auto setField = [&](const char *name, const QString &text) {
        QQuickItem *field = testsupport::findItem(window->contentItem(), QString::fromLatin1(name));
        QVERIFY(field);
        field->setProperty("text", text);
    };
    setField("cardHolder", u"Ann"_s);
    setField("cardNumber", u"4111 1111 1111 1112"_s);
    setField("cardMonth", u"4"_s);
    setField("cardYear", u"2026"_s);
    testsupport::click(window, testsupport::findItem(window->contentItem(), u"saveCard"_s));
    QQuickItem *error = nullptr;
    QTRY_VERIFY((error = testsupport::findItem(window->contentItem(), u"cardError"_s)) && error->isVisible());
    QCOMPARE(error->property("text").toString(), pm("pm_err_number"));
    // Only the number is corrected: the refused save has kept the sheet open with the holder,
    // month and year still filled in.
    setField("cardNumber", u"4111 1111 1111 1111"_s);
    testsupport::click(window, testsupport::findItem(window->contentItem(), u"saveCard"_s));
    QTRY_COMPARE(c.service.cards().size(), 1);
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = testsupport::findItem(window->contentItem(), u"cardRow"_s)) && row->isVisible());
    // No nickname was entered, so the title is made of the brand and the last four digits.
    QCOMPARE(row->property("title").toString(), u"Visa •••• 1111"_s);
    QVERIFY(!empty->isVisible());
    QTRY_VERIFY(clearAll->isVisible());
    // The sheet closed once the card was stored.
    QTRY_VERIFY(!sheet->isVisible());

    // Searched inside the row, so the click lands on the button of this card. It only opens the
    // question; the card goes once the confirm button is clicked.
    testsupport::click(window, testsupport::findItem(row, u"removeCard"_s));
    QQuickItem *question = nullptr;
    QTRY_VERIFY((question = testsupport::findItem(window->contentItem(), u"removeCardText"_s)) && question->isVisible());
    QCOMPARE(question->property("text").toString(),
             i18n::catalogText(u"payment_methods"_s, u"pm_confirm_remove_body"_s, {{u"label"_s, u"Visa •••• 1111"_s}}));
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY((confirm = testsupport::findItem(window->contentItem(), u"confirmRemoveCard"_s)) && confirm->isVisible());
    testsupport::click(window, confirm);
    QTRY_VERIFY(c.service.cards().isEmpty());
    QTRY_VERIFY(empty->isVisible());
    // Takes the window down while the engine, the screens and the service are all still alive.
    root.reset();
}

// The card list, the pickers and the remove question hold the cards without their whole number;
// the number is read only once the sensitive-action check has passed (the editor of a saved card
// through the same read).
void PaymentMethodsServiceTest::wholeNumberOnlyAfterTheCheck()
{
    // Declared before the fixture because the service is handed its address and must not outlive
    // it.
    accountstest::FakeSensitiveCheck check;
    Cards c;
    const auto id = awaitTask(c.service.add(PaymentCard{.holderName = u"Ann"_s, .number = u"4111 1111 1111 1111"_s, .expMonth = u"8"_s, .expYear = u"2027"_s}));
    QVERIFY(id.ok());
    c.service.setGate(&check);
    // The first and last four digits stay and the eight between become dots. That is still enough
    // for the display name below: the leading 4 gives Visa, the end gives 1111.
    QCOMPARE(c.service.cards().at(0).number, u"4111••••••••1111"_s);
    QCOMPARE(c.service.byId(id.value())->number, u"4111••••••••1111"_s);
    QCOMPARE(c.service.cards().at(0).displayName(), u"Visa •••• 1111"_s);
    QCOMPARE(c.service.cards().at(0).holderName, u"Ann"_s);
    // Listing, looking up by id and naming a card never prompt the user.
    QCOMPARE(check.asked, 0);

    CardEditorSheetState editor(c.service);
    editor.setCardId(id.value());
    // While the check refuses, the result is no card at all rather than a masked one, so a caller
    // must handle the empty optional.
    QCOMPARE(awaitTask(c.service.fullCard(id.value())), std::nullopt);
    QCOMPARE(awaitTask(editor.readFieldsTask()), std::nullopt);
    // One question for each of the two reads; a refusal is not remembered.
    QCOMPARE(check.asked, 2);

    check.pass = true;
    QCOMPARE(awaitTask(c.service.fullCard(id.value()))->number, u"4111111111111111"_s);
    QCOMPARE(awaitTask(editor.readFieldsTask())->value(u"number"_s).toString(), u"4111111111111111"_s);
    // Two more reads, two more questions: passing once does not open the number for the next read,
    // not even for the same card.
    QCOMPARE(check.asked, 4);
    // A new card asks nothing.
    editor.setCardId(QString());
    // An empty form still comes back as a map, unlike a refused read, which comes back as nullopt.
    QCOMPARE(awaitTask(editor.readFieldsTask())->value(u"number"_s).toString(), QString());
    QCOMPARE(check.asked, 4);
}

// One row per theme, so the page is built afresh in each and a colour that suits only one of them
// is caught.
void PaymentMethodsServiceTest::removeButtonsUseTheThemesRed_data()
{
    QTest::addColumn<uikit::ThemeMode>("mode");
    QTest::addRow("light") << uikit::ThemeMode::Light;
    QTest::addRow("dark") << uikit::ThemeMode::Dark;
}

// A card's bin and the removal's confirm button are drawn in the theme's red: the bin as a symbol that
// reads at 4.5:1 on the card in either theme, the confirm button filled with the red itself.
void PaymentMethodsServiceTest::removeButtonsUseTheThemesRed()
{
    QFETCH(uikit::ThemeMode, mode);
    platform::PrefsStore prefs;
    uikit::ThemeNotifier theme(prefs);
    theme.setThemeMode(mode);
    auto &holders = uikit::SharedHolders::instance();
    holders.setTheme(&theme);
    // The holder is shared by the whole process and keeps a pointer to a local object. The guard
    // is declared after theme, so it runs before theme is destroyed, also when a failing check
    // returns early.
    const auto restore = qScopeGuard([&] { holders.setTheme(nullptr); });
    Cards c;
    const testsupport::OwnAccountScreens screens({.paymentMethods = &c.service});
    // Stored before the page is created, so that there is a row with a bin to look at.
    QVERIFY(awaitTask(c.service.add(PaymentCard{.holderName = u"Ann"_s, .number = u"4111 1111 1111 1111"_s, .expMonth = u"4"_s, .expYear = u"2030"_s}))
                .ok());

    QQmlEngine engine;
    screens.attachTo(engine);
    engine.addImportPath(u"qrc:/"_s);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\n"
                      "ApplicationWindow { width: 700; height: 900; visible: true\n"
                      "  Loader { objectName: 'pageLoader'; anchors.fill: parent;"
                      " source: 'qrc:/Corvane/Accounts/qml/PaymentMethodsPage.qml' } }\n",
                      QUrl(u"qrc:/paymentsredtest.qml"_s));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QQuickItem *page = testsupport::findItem(window->contentItem(), u"paymentMethodsPage"_s);
    QVERIFY(page);
    // Makes sure the mode has reached the page; otherwise the dark row could pass by measuring the
    // light colours.
    QCOMPARE(page->property("dark").toBool(), mode == uikit::ThemeMode::Dark);
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = testsupport::findItem(window->contentItem(), u"cardRow"_s)) && row->isVisible());
    QQuickItem *bin = testsupport::findItem(row, u"removeCard"_s);
    QVERIFY(bin);
    auto *symbol = bin->property("contentItem").value<QQuickItem *>();
    QVERIFY(symbol);
    const QColor card = page->property("cardColor").value<QColor>();
    const QColor red = uikit::ThemeColorService::destructiveColor();
    const QColor drawn = symbol->property("color").value<QColor>();
    // The symbol need not be the plain red: readableOn() derives the shade from the red and the
    // card behind it. The next line measures the contrast itself, so the test does not rest on
    // that function alone.
    QCOMPARE(drawn, uikit::ThemeColorService::instance().readableOn(red, card));
    QVERIFY2(uikit::contrastRatio(drawn.rgba(), card.rgba()) >= 4.5, qPrintable(drawn.name()));

    testsupport::click(window, bin);
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY((confirm = testsupport::findItem(window->contentItem(), u"confirmRemoveCard"_s)) && confirm->isVisible());
    auto *fill = confirm->property("background").value<QQuickItem *>();
    QVERIFY(fill);
    // Unlike the bin, the button's fill is compared with the unadjusted red.
    QCOMPARE(fill->property("color").value<QColor>(), red);
}

QTEST_MAIN(PaymentMethodsServiceTest)
#include "paymentmethodsservicetest.moc"
