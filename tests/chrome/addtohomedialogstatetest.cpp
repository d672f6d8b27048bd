/*
 * Drives AddToHomeDialogState through its setters and submit() and reads the results from three
 * places: its error text, the outcome and message carried by its finished signal, and the JSON
 * list that ShortcutService leaves in the preferences. init() builds a new store and service
 * before each test function, and before each row of the data-driven one. The dialog state, the
 * service and stored() all work on that one store, so an add made through the dialog can be
 * checked in its stored form.
 */
#include "chrome/addtohomedialogstate.h"
#include "navigation/shortcut.h"
#include "navigation/shortcutservice.h"
#include "i18n/applocale.h"
#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using chrome::AddToHomeDialogState;
using Outcome = AddToHomeDialogState::Outcome;

// Pinning the page to the start page: validation, the shared shortcut list and its defaults, and
// the three outcomes.
class AddToHomeDialogStateTest : public QObject {
    Q_OBJECT
private slots:
    // Comes before any store is made: paths looked up through QStandardPaths from here on lead to
    // test directories instead of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_store = std::make_unique<platform::PrefsStore>();
        // Only a raw pointer is handed over; m_store keeps the ownership, so cleanup() has to
        // clear it again.
        platform::PrefsStore::setInstance(m_store.get());
        m_shortcuts = std::make_unique<navigation::ShortcutService>(m_store.get());
    }
    void cleanup() { platform::PrefsStore::setInstance(nullptr); }
    void fieldsStartFromThePage();
    void validationComesFirst();
    void firstAddWritesTheDefaultsAndTheNewOne();
    void aDamagedListIsAFailureAndStaysAsItWas();
    void textsInTheAppLanguage_data();
    void textsInTheAppLanguage();

private:
    // The list as it lies in the store. A missing key and text that is no JSON array both give an
    // empty array, so a test that must tell them apart compares the raw string instead.
    QJsonArray stored() const
    {
        return QJsonDocument::fromJson(m_store->getString(QString(navigation::Shortcuts::storageKey)).value_or(QString()).toUtf8())
            .array();
    }
    // Declared before m_shortcuts so that it is destroyed after it: the service is built on a raw
    // pointer to this store.
    std::unique_ptr<platform::PrefsStore> m_store;
    std::unique_ptr<navigation::ShortcutService> m_shortcuts;
};

void AddToHomeDialogStateTest::fieldsStartFromThePage()
{
    AddToHomeDialogState state(*m_shortcuts);
    state.setInitialUrl(QStringLiteral("https://www.example.test/a?b"));
    QCOMPARE(state.name(), QStringLiteral("example.test"));
    QCOMPARE(state.url(), QStringLiteral("https://www.example.test/a?b"));
    // The preview shows the site's own icon: its page, never a third party's address.
    QCOMPARE(state.faviconUrl(), QStringLiteral("https://www.example.test/"));
    // A typed address without a scheme has no host: the favicon stays.
    const QString favicon = state.faviconUrl();
    state.setUrl(QStringLiteral("other.test"));
    QCOMPARE(state.faviconUrl(), favicon);
    // An empty name makes the label fall back to the address's host, so this relies on the address
    // still being the one without a scheme.
    state.setName({});
    QCOMPARE(state.previewLabel(), QString()); // no host to fall back to
}

// Both fields start empty, yet only the address is complained about: it is checked before the
// name, and one error shows at a time.
void AddToHomeDialogStateTest::validationComesFirst()
{
    AddToHomeDialogState state(*m_shortcuts);
    QSignalSpy finished(&state, &AddToHomeDialogState::finished);
    state.submit();
    QCOMPARE(state.errorText(), QStringLiteral("Please enter a URL"));
    state.setUrl(QStringLiteral("https://a.test/"));
    QVERIFY(state.errorText().isEmpty()); // an edit of the address clears it
    state.submit();
    QCOMPARE(state.errorText(), QStringLiteral("Please enter a name"));
    QCOMPARE(finished.size(), 0);
    // A refused submit writes nothing at all, not even the default shortcuts.
    QVERIFY(!m_store->contains(QString(navigation::Shortcuts::storageKey)));
}

void AddToHomeDialogStateTest::firstAddWritesTheDefaultsAndTheNewOne()
{
    AddToHomeDialogState state(*m_shortcuts);
    QSignalSpy finished(&state, &AddToHomeDialogState::finished);
    state.setUrl(QStringLiteral("page.test/x"));
    state.setName(QStringLiteral(" Page "));
    state.submit();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.last().at(0).value<Outcome>(), Outcome::Added);
    QCOMPARE(finished.last().at(1).toString(), QStringLiteral("\"Page\" added to Home"));
    const QJsonArray list = stored();
    // The store held no list until now, so the defaults must be written along with the new entry.
    // Storing the new one alone would give a size of 1 and drop the defaults from the start page.
    QCOMPARE(list.size(), navigation::Shortcuts::defaultShortcuts().size() + 1);
    const QJsonObject added = list.last().toObject();
    QCOMPARE(added.value(QStringLiteral("label")).toString(), QStringLiteral("Page"));
    QCOMPARE(added.value(QStringLiteral("url")).toString(), QStringLiteral("https://page.test/x"));
    QCOMPARE(added.value(QStringLiteral("iconKey")).toString(), QString());
    // No icon address is stored: the tile shows the site's own icon, from the stored address.
    QCOMPARE(added.value(QStringLiteral("faviconUrl")).toString(), QString());
    QCOMPARE(navigation::Shortcut::fromJson(added).resolvedFavicon(), QStringLiteral("https://page.test/x"));

    // The fields keep their values after a success, so this submit meets the entry it has just
    // made. It still emits finished, but the list does not grow.
    state.submit();
    QCOMPARE(finished.last().at(0).value<Outcome>(), Outcome::AlreadyThere);
    QCOMPARE(finished.last().at(1).toString(), QStringLiteral("\"Page\" is already on Home"));
    QCOMPARE(stored().size(), list.size());
    // A trailing slash makes another shortcut.
    state.setUrl(QStringLiteral("https://page.test/x/"));
    state.submit();
    QCOMPARE(finished.last().at(0).value<Outcome>(), Outcome::Added);
}

// Text that cannot be parsed must not be taken for an empty list: the add would then write the
// defaults over whatever the user had stored.
void AddToHomeDialogStateTest::aDamagedListIsAFailureAndStaysAsItWas()
{
    m_store->setString(QString(navigation::Shortcuts::storageKey), QStringLiteral("{not a list"));
    AddToHomeDialogState state(*m_shortcuts);
    QSignalSpy finished(&state, &AddToHomeDialogState::finished);
    state.setInitialUrl(QStringLiteral("https://a.test/"));
    // Has to be registered before the submit that logs the warning. It is also a check, since
    // QtTest fails the test if no such message arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("shortcut not added")));
    state.submit();
    QCOMPARE(finished.last().at(0).value<Outcome>(), Outcome::Failed);
    QCOMPARE(finished.last().at(1).toString(), QStringLiteral("Couldn't add \"a.test\" to Home"));
    QCOMPARE(m_store->getString(QString(navigation::Shortcuts::storageKey)).value_or(QString()), QStringLiteral("{not a list"));
}

// Runs on a QCoreApplication, so no display is needed. The functions defined below still run, as
// the slots come from the class declaration.
QTEST_GUILESS_MAIN(AddToHomeDialogStateTest)
// The dialog's checks and outcomes in the app's language; the page's name goes in as it is, its own
// direction marks kept inside an isolate so that they cannot turn the words after it around.
void AddToHomeDialogStateTest::textsInTheAppLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("noUrl");
    QTest::addColumn<QString>("noName");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("already");
    QTest::addColumn<QString>("failed");
    // U+202E turns the text after it right to left, and the rest looks like placeholders and
    // markup. All of it must come out unchanged, with no argument filled in.
    const QString evil = QString(QChar(0x202E)) + QStringLiteral("evil {n} %1 <b>");
    // U+2068 opens the isolate and U+2069 closes it. The plain names in the other rows are
    // expected without this pair.
    const QString sealed = QChar(0x2068) + evil + QChar(0x2069);
    QTest::addRow("de") << QStringLiteral("de") << QStringLiteral("Seite") << QStringLiteral("Bitte geben Sie eine URL ein")
                        << QStringLiteral("Bitte geben Sie einen Namen ein") << QStringLiteral("„Seite“ zur Startseite hinzugefügt")
                        << QStringLiteral("„Seite“ ist bereits auf der Startseite")
                        << QStringLiteral("„Seite“ konnte nicht zur Startseite hinzugefügt werden");
    QTest::addRow("de, a hostile name") << QStringLiteral("de") << evil << QStringLiteral("Bitte geben Sie eine URL ein")
                                        << QStringLiteral("Bitte geben Sie einen Namen ein")
                                        << QStringLiteral("„") + sealed + QStringLiteral("“ zur Startseite hinzugefügt")
                                        << QStringLiteral("„") + sealed + QStringLiteral("“ ist bereits auf der Startseite")
                                        << QStringLiteral("„") + sealed + QStringLiteral("“ konnte nicht zur Startseite hinzugefügt werden");
    // The "already" text starts with a right-to-left mark because its first letters would
    // otherwise be the Latin name, which would set the line's direction. The other texts begin
    // with an Arabic letter and need none.
    QTest::addRow("ar") << QStringLiteral("ar") << QStringLiteral("Page") << QStringLiteral("يُرجى إدخال عنوان URL")
                        << QStringLiteral("يُرجى إدخال اسم") << QStringLiteral("تمت إضافة \"Page\" إلى الصفحة الرئيسية")
                        << QString(QChar(0x200F)) + QStringLiteral("\"Page\" موجود بالفعل في الصفحة الرئيسية")
                        << QStringLiteral("تعذّرت إضافة \"Page\" إلى الصفحة الرئيسية");
}

void AddToHomeDialogStateTest::textsInTheAppLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(QString, noUrl);
    QFETCH(QString, noName);
    QFETCH(QString, added);
    QFETCH(QString, already);
    QFETCH(QString, failed);
    i18n::AppLocaleSource::instance().setLocaleTag(locale);
    // A failing QCOMPARE returns from the function at once; the guard puts English back even then,
    // as the locale source is shared by the whole process.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocaleTag(QStringLiteral("en")); });
    AddToHomeDialogState state(*m_shortcuts);
    QSignalSpy finished(&state, &AddToHomeDialogState::finished);
    state.submit();
    QCOMPARE(state.errorText(), noUrl);
    state.setUrl(QStringLiteral("https://a.test/"));
    state.submit();
    QCOMPARE(state.errorText(), noName);
    state.setName(name);
    // The first submit adds and the second finds the duplicate, giving both messages. This needs
    // the new store of each row, as every row uses the same address.
    state.submit();
    state.submit();
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.at(0).at(1).toString(), added);
    QCOMPARE(finished.at(1).at(1).toString(), already);
    // The list is intact here, so no submit fails; the failure text is asked for directly.
    QCOMPARE(AddToHomeDialogState::outcomeText(AddToHomeDialogState::Outcome::Failed, name), failed);
}

#include "addtohomedialogstatetest.moc"
