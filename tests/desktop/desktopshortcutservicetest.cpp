/*
 * Exercises the keyboard shortcut service, the recorder that captures a new key and the page that
 * lists the shortcuts, using JSON written to a preferences store as input. Data runs from the
 * store through initialize into bindingFor, conflictingAction and activators, and back into the
 * store through setBinding, the resets or the recorder's save. Stored overrides have to be in the
 * store before initialize is called; the default bindings can be read without that call. Each test
 * builds its own store and service, with the store declared first so that it outlives the service
 * holding its pointer. The interface locale and the installed translators belong to the whole
 * process, so the tests that switch them also switch them back.
 */
#include "desktop/desktopshortcutservice.h"
#include "desktop/keyboardshortcutspagestate.h"
#include "i18n/applocale.h"
#include "platform/prefsstore.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLibraryInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTranslator>

using namespace corvane;
using namespace corvane::desktop;
using namespace Qt::StringLiterals;

namespace {

QString stored(const char *json) { return QString::fromUtf8(json); }

// Searches the page's nested maps (sections, then their rows) for an action id. The returned
// binding only says that the row exists: it is default-constructed and carries no key. The real
// result goes to display, which must not be null when a row matches.
std::optional<DesktopShortcutBinding> bindingIn(const QVariantList &sections, const QString &id, QString *display)
{
    for (const QVariant &section : sections) {
        for (const QVariant &row : section.toMap().value(QStringLiteral("rows")).toList()) {
            const QVariantMap r = row.toMap();
            if (r.value(QStringLiteral("id")).toString() == id) {
                *display = r.value(QStringLiteral("display")).toString();
                // The first match ends the search, so a second row with the same id would go
                // unnoticed here.
                return DesktopShortcutBinding{};
            }
        }
    }
    // No row at all, which differs from a disabled action: that one has a row whose display reads
    // "Disabled". The caller's display string keeps its old value.
    return std::nullopt;
}

// Builds Ctrl+key, or Ctrl+Shift+key, through fromKey, which takes the modifiers as an int.
DesktopShortcutBinding ctrl(int key, bool shift = false)
{
    return DesktopShortcutBinding::fromKey(key, int(Qt::ControlModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier)));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once for each row of that partner.
class DesktopShortcutServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before the first test, so paths taken from QStandardPaths point to its test locations
    // and not to the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void freshDefaultsHaveNoConflict();
    void defaultLabels_data();
    void defaultLabels();
    void labelsInTheUserLanguage_data();
    void labelsInTheUserLanguage();
    void storedOverridesAreRead();
    void invalidStoreKeepsWhatCameBefore();
    void storedKeyIdsAreChecked_data();
    void storedKeyIdsAreChecked();
    void changesAreStoredAndResetAll();
    void conflictsNameTheOtherAction();
    void recorderRules_data();
    void recorderRules();
    void pageShowsDisabledAndFollowsChanges();
    void namesFollowTheLanguage_data();
    void namesFollowTheLanguage();
};

// Walks through the definitions and checks that no default binding is claimed by two actions.
void DesktopShortcutServiceTest::freshDefaultsHaveNoConflict()
{
    platform::PrefsStore prefs;
    DesktopShortcutService service(&prefs);
    service.initialize();
    // The same count is expected of the list, of the set of ids and of the activators. Adding or
    // removing a default means changing all three numbers.
    QCOMPARE(DesktopShortcutService::definitions().size(), 42);
    QSet<QString> ids;
    for (const DesktopShortcutDefinition &d : DesktopShortcutService::definitions()) {
        // The set drops duplicates, so two definitions sharing an id would leave it smaller than
        // the list.
        ids.insert(d.id);
        const auto binding = service.bindingFor(d.id);
        // QVERIFY returns from the test on failure, so the dereference in the next check is
        // reached only with a binding present.
        QVERIFY(binding);
        // The action's own id is passed as the one to leave out; otherwise each binding would
        // conflict with itself. The id is printed on failure to show which action clashes.
        QVERIFY2(!service.conflictingAction(*binding, d.id), qPrintable(d.id));
    }
    QCOMPARE(ids.size(), 42);
    // Every default has an activator.
    QCOMPARE(service.activators().size(), 42);
    // A letter's keyId is the code of its lower-case character: 116 is "t", whereas Qt::Key_T is
    // 84. Tab has no such character form and keeps its Qt key code.
    QCOMPARE(service.bindingFor(QStringLiteral("new_tab"))->keyId, 116);
    QCOMPARE(service.bindingFor(QStringLiteral("next_tab"))->keyId, qint64(Qt::Key_Tab));
}

void DesktopShortcutServiceTest::defaultLabels_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("label");
    // Tab and the arrow keys appear as symbols, not as names.
    QTest::addRow("next_tab") << "next_tab" << QStringLiteral("Ctrl+⇥");
    QTest::addRow("go_back") << "go_back" << QStringLiteral("Alt+←");
    // The label names the key together with Shift, and does not turn it into the character that
    // Shift would produce.
    QTest::addRow("faq") << "faq"
                         << "Ctrl+Shift+/";
    QTest::addRow("fullscreen") << "fullscreen"
                                << "F11";
    QTest::addRow("new_incognito_tab") << "new_incognito_tab"
                                       << "Ctrl+Shift+N";
    QTest::addRow("app_home") << "app_home"
                              << "Alt+Home";
    QTest::addRow("settings") << "settings"
                              << "Ctrl+,";
}

// Leaves out initialize on purpose of the check: the defaults must be there as soon as the service
// is constructed.
void DesktopShortcutServiceTest::defaultLabels()
{
    QFETCH(QString, id);
    QFETCH(QString, label);
    platform::PrefsStore prefs;
    DesktopShortcutService service(&prefs);
    QCOMPARE(service.bindingFor(id)->displayLabel(), label);
}

void DesktopShortcutServiceTest::labelsInTheUserLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("label");
    QTest::addRow("German Ctrl") << u"de"_s << u"new_tab"_s << u"Strg+T"_s;
    QTest::addRow("German Ctrl+Shift") << u"de"_s << u"new_incognito_tab"_s << u"Strg+Umschalt+N"_s;
    QTest::addRow("German Home") << u"de"_s << u"app_home"_s << u"Alt+Pos1"_s;
    // Only words are translated: the arrow stays the same symbol as in English.
    QTest::addRow("German arrow") << u"de"_s << u"go_back"_s << u"Alt+←"_s;
    // Arabic keyboards print the modifier names in Latin letters, as the toolkit's Arabic texts keep them.
    QTest::addRow("Arabic Ctrl+Shift") << u"ar"_s << u"new_incognito_tab"_s << u"Ctrl+Shift+N"_s;
}

// With the toolkit's texts of the user's language installed (as the program installs them), the
// key names read as that language's keyboards print them.
void DesktopShortcutServiceTest::labelsInTheUserLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, id);
    QFETCH(QString, label);
    // Declared before the guard below. Locals are destroyed in reverse order, so the translator is
    // taken out of the application before it is destroyed.
    QTranslator toolkit;
    // Needs Qt's own translation files for German and Arabic in its translations directory;
    // without them the row fails here and not at the label.
    QVERIFY(toolkit.load(u"qt_"_s + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QVERIFY(QCoreApplication::installTranslator(&toolkit));
    // Runs also when a check returns early, so one row's language cannot leak into the next row or
    // test.
    const auto removed = qScopeGuard([&toolkit] { QCoreApplication::removeTranslator(&toolkit); });
    platform::PrefsStore prefs;
    DesktopShortcutService service(&prefs);
    QCOMPARE(service.bindingFor(id)->displayLabel(), label);
}

void DesktopShortcutServiceTest::storedOverridesAreRead()
{
    platform::PrefsStore prefs;
    // Covers four shapes of a stored value: a full binding, null, a bare keyId and a flag of the
    // wrong type. Actions that are not mentioned keep their defaults.
    prefs.setString(DesktopShortcutService::prefsKey,
                    stored(R"({"history":{"keyId":104,"keyLabel":"H","control":true,"meta":false,"alt":true,"shift":false},)"
                           R"("gallery":null,"new_tab":{"keyId":116},"bookmarks":{"keyId":98,"control":"true"}})"));
    DesktopShortcutService service(&prefs);
    service.initialize();
    QCOMPARE(service.bindingFor(QStringLiteral("history"))->displayLabel(), QStringLiteral("Ctrl+Alt+H"));
    // A stored null: no binding and no activator.
    QVERIFY(!service.bindingFor(QStringLiteral("gallery")));
    for (const auto &a : service.activators())
        QVERIFY(a.actionId != QLatin1StringView("gallery"));
    // keyId alone: T with an empty label and no modifiers.
    const auto t = *service.bindingFor(QStringLiteral("new_tab"));
    // The label is taken from the stored keyLabel and is not worked out from keyId, which is why
    // it is empty below although 116 is a known letter.
    QCOMPARE(t.keyId, 116);
    QVERIFY(!t.control && !t.shift && !t.alt && !t.meta);
    QCOMPARE(t.displayLabel(), QString());
    // A flag stored as the string "true" reads false.
    QVERIFY(!service.bindingFor(QStringLiteral("bookmarks"))->control);
    // initialize acts once.
    prefs.setString(DesktopShortcutService::prefsKey, stored(R"({"history":null})"));
    service.initialize();
    // Had the second call read the store again, the null written just before would have removed
    // this binding.
    QVERIFY(service.bindingFor(QStringLiteral("history")));
}

// Overrides are applied one at a time and reading stops at the first fault: what was read before
// it stays, while the faulty entry and those after it keep their defaults.
void DesktopShortcutServiceTest::invalidStoreKeepsWhatCameBefore()
{
    platform::PrefsStore prefs;
    // Members are read in key order here: "bookmarks" comes before the broken "gallery".
    prefs.setString(DesktopShortcutService::prefsKey,
                    stored(R"({"bookmarks":{"keyId":98,"alt":true},"gallery":{"keyLabel":"G"},"history":null})"));
    DesktopShortcutService service(&prefs);
    // Must be registered before initialize, which prints the warning. Qt Test also fails the test
    // if the announced message never comes, so this line checks the warning as well.
    QTest::ignoreMessage(QtWarningMsg, "DesktopShortcutService: ignored invalid preferences: a binding has no numeric keyId");
    service.initialize();
    QVERIFY(service.bindingFor(QStringLiteral("bookmarks"))->alt);
    QCOMPARE(service.bindingFor(QStringLiteral("gallery"))->displayLabel(), QStringLiteral("Ctrl+Shift+2"));
    QVERIFY(service.bindingFor(QStringLiteral("history"))); // after the fault: the default
    // Not JSON at all: every default.
    platform::PrefsStore broken;
    // A separate store and service are needed, as a service reads its store only on the first
    // initialize.
    broken.setString(DesktopShortcutService::prefsKey, QStringLiteral("{not json"));
    DesktopShortcutService fresh(&broken);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^DesktopShortcutService: ignored invalid preferences: ")));
    fresh.initialize();
    // 121 is "y", the key of the default Ctrl+Y.
    QCOMPARE(fresh.bindingFor(QStringLiteral("history"))->keyId, 121);
}

void DesktopShortcutServiceTest::storedKeyIdsAreChecked_data()
{
    // The number is kept as text and pasted into the JSON as it is, because some of these values
    // would not survive being held in a C++ number first.
    QTest::addColumn<QString>("keyId");
    QTest::addColumn<qint64>("read"); // 0: refused, the default stays
    QTest::addRow("1e300") << "1e300" << qint64(0);
    QTest::addRow("1e999, past a double") << "1e999" << qint64(0);
    // One more than the largest qint64, so converting it unchecked would not give a usable number.
    QTest::addRow("2^63") << "9223372036854775808" << qint64(0);
    // This one does fit a qint64, but a negative key is refused just like -1 below.
    QTest::addRow("-2^63") << "-9223372036854775808" << qint64(0);
    // One more than the largest int, the type in which Qt passes key codes.
    QTest::addRow("2^31") << "2147483648" << qint64(0);
    QTest::addRow("-1") << "-1" << qint64(0);
    // Refused and not cut down to 103, which would quietly bind "g".
    QTest::addRow("a fraction") << "103.5" << qint64(0);
    QTest::addRow("g") << "103" << qint64(103);
    // Keys without a character are stored by their Qt code: 16777268 is 0x01000034, that is
    // Key_F5.
    QTest::addRow("F5") << "16777268" << qint64(Qt::Key_F5);
}

void DesktopShortcutServiceTest::storedKeyIdsAreChecked()
{
    QFETCH(QString, keyId);
    QFETCH(qint64, read);
    platform::PrefsStore prefs;
    // Alt is not part of gallery's default, Ctrl+Shift+2, so the flag tells a stored binding from
    // the default.
    prefs.setString(DesktopShortcutService::prefsKey, QStringLiteral(R"({"gallery":{"keyId":%1,"alt":true}})").arg(keyId));
    DesktopShortcutService service(&prefs);
    // Only the start of the warning is matched, as the reason after it may differ between the
    // rows.
    if (!read)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^DesktopShortcutService: ignored invalid preferences: ")));
    service.initialize();
    const auto binding = service.bindingFor(QStringLiteral("gallery"));
    // A refused key falls back to the default; it does not disable the action as a stored null
    // would.
    QVERIFY(binding);
    if (read) {
        QCOMPARE(binding->keyId, read);
        QVERIFY(binding->alt);
    } else {
        QCOMPARE(binding->displayLabel(), QStringLiteral("Ctrl+Shift+2"));
    }
}

void DesktopShortcutServiceTest::changesAreStoredAndResetAll()
{
    platform::PrefsStore prefs;
    DesktopShortcutService service(&prefs);
    service.initialize();
    QSignalSpy changed(&service, &DesktopShortcutService::changed);
    // No value means disabled. It is written as an explicit null, since leaving the member out
    // would stand for the default.
    service.setBinding(QStringLiteral("gallery"), std::nullopt);
    service.setBinding(QStringLiteral("history"), DesktopShortcutBinding::fromKey(Qt::Key_H, int(Qt::ControlModifier | Qt::AltModifier)));
    QCOMPARE(changed.size(), 2);
    // Reads the store directly after the two changes: each setBinding writes at once and no
    // separate save is needed.
    const QJsonObject o = QJsonDocument::fromJson(prefs.getString(DesktopShortcutService::prefsKey)->toUtf8()).object();
    // For a missing member, value returns Undefined, and isNull is false for that. The null must
    // really have been written.
    QVERIFY(o.value(u"gallery").isNull() && o.contains(u"gallery"));
    // Qt::Key_H is 72, the capital letter; fromKey turns it into 104, the lower-case "h", while
    // the label keeps the capital.
    QCOMPARE(o.value(u"history").toObject().value(u"keyId").toInt(), 104);
    QCOMPARE(o.value(u"history").toObject().value(u"keyLabel").toString(), QStringLiteral("H"));

    // A second service reads back what the first stored.
    DesktopShortcutService reread(&prefs);
    reread.initialize();
    QVERIFY(!reread.bindingFor(QStringLiteral("gallery")));
    QCOMPARE(reread.bindingFor(QStringLiteral("history"))->displayLabel(), QStringLiteral("Ctrl+Alt+H"));

    // Resetting one action brings its default back, which is different from the null set above.
    service.resetAction(QStringLiteral("gallery"));
    QVERIFY(service.bindingFor(QStringLiteral("gallery")));
    service.resetAll();
    // The whole preference is removed, not replaced by an empty object.
    QVERIFY(!prefs.contains(DesktopShortcutService::prefsKey));
    QCOMPARE(service.bindingFor(QStringLiteral("history"))->displayLabel(), QStringLiteral("Ctrl+Y"));
    // Two calls of setBinding, one resetAction and one resetAll: the last signals once, however
    // many actions it resets.
    QCOMPARE(changed.size(), 4);
}

void DesktopShortcutServiceTest::conflictsNameTheOtherAction()
{
    platform::PrefsStore prefs;
    DesktopShortcutService service(&prefs);
    // The second argument is the action being edited. The answer is the id of the action that
    // holds the key, here history with its default Ctrl+Y.
    QCOMPARE(service.conflictingAction(ctrl(Qt::Key_Y), QStringLiteral("bookmarks")), QStringLiteral("history"));
    // An action never conflicts with its own binding, so recording the same key again is allowed.
    QVERIFY(!service.conflictingAction(ctrl(Qt::Key_Y), QStringLiteral("history")));
    // Modifiers must match exactly: Ctrl+Shift+Y is free.
    QVERIFY(!service.conflictingAction(ctrl(Qt::Key_Y, true), QStringLiteral("bookmarks")));
    // A disabled action frees its key.
    service.setBinding(QStringLiteral("history"), std::nullopt);
    QVERIFY(!service.conflictingAction(ctrl(Qt::Key_Y), QStringLiteral("bookmarks")));
}

// One key press for each row, with what the recorder must hold afterwards. At most one of pending,
// error and cancels is set in a row; the first row sets none, as a bare modifier is not yet a
// shortcut.
void DesktopShortcutServiceTest::recorderRules_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("pending"); // empty: none
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("cancels");
    const QString refusal = QStringLiteral("Use Ctrl, Alt, Super or a function key so typing is not intercepted.");
    const int ctrlMod = int(Qt::ControlModifier);
    QTest::addRow("Ctrl alone: still composing") << "gallery" << int(Qt::Key_Control) << ctrlMod << ""
                                                 << "" << false;
    QTest::addRow("Ctrl+K") << "ossel_assistant" << int(Qt::Key_K) << ctrlMod << "Ctrl+K"
                            << "" << false;
    QTest::addRow("A alone refused") << "gallery" << int(Qt::Key_A) << 0 << "" << refusal << false;
    // The letter F must not pass for a function key; compare F6 below.
    QTest::addRow("F alone refused") << "gallery" << int(Qt::Key_F) << 0 << "" << refusal << false;
    QTest::addRow("Shift+A accepted") << "gallery" << int(Qt::Key_A) << int(Qt::ShiftModifier) << "Shift+A"
                                      << "" << false;
    QTest::addRow("F6 accepted") << "gallery" << int(Qt::Key_F6) << 0 << "F6"
                                 << "" << false;
    // The message uses the action's display name, not its id, and the refused key is not kept as
    // pending.
    QTest::addRow("Ctrl+Y for bookmarks") << "bookmarks" << int(Qt::Key_Y) << ctrlMod << ""
                                          << "Already used by History." << false;
    QTest::addRow("its own key is no conflict") << "history" << int(Qt::Key_Y) << ctrlMod << "Ctrl+Y"
                                                << "" << false;
    QTest::addRow("Esc cancels") << "gallery" << int(Qt::Key_Escape) << 0 << ""
                                 << "" << true;
    // Escape cancels whatever Ctrl does, so the recorder cannot bind Ctrl+Esc.
    QTest::addRow("Ctrl+Esc cancels") << "gallery" << int(Qt::Key_Escape) << ctrlMod << ""
                                      << "" << true;
}

void DesktopShortcutServiceTest::recorderRules()
{
    QFETCH(QString, action);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, pending);
    QFETCH(QString, error);
    QFETCH(bool, cancels);
    platform::PrefsStore prefs;
    DesktopShortcutService service(&prefs);
    ShortcutRecorderState recorder;
    // Service and action are set before any key arrives: the conflict check needs the service's
    // bindings and the id to leave out.
    recorder.setService(&service);
    recorder.setActionId(action);
    QSignalSpy cancelled(&recorder, &ShortcutRecorderState::cancelled);
    // A held key's repeat and a release change nothing.
    recorder.handleKey(key, modifiers, true, true);
    recorder.handleKey(key, modifiers, false, false);
    QVERIFY(!recorder.hasPending() && recorder.errorText().isEmpty() && cancelled.isEmpty());

    recorder.handleKey(key, modifiers, true, false);
    QCOMPARE(recorder.hasPending(), !pending.isEmpty());
    QCOMPARE(recorder.pendingLabel(), pending);
    QCOMPARE(recorder.errorText(), error);
    QCOMPARE(cancelled.size(), cancels ? 1 : 0);
    // save reports whether there was something to store. After a refusal, a cancel or a bare
    // modifier it returns false.
    QCOMPARE(recorder.save(), !pending.isEmpty());
    if (!pending.isEmpty()) {
        // Stored as an override, also when it is the default.
        QVERIFY(prefs.getString(DesktopShortcutService::prefsKey)->contains(action));
        QCOMPARE(service.bindingFor(action)->displayLabel(), pending);
    }
}

void DesktopShortcutServiceTest::pageShowsDisabledAndFollowsChanges()
{
    platform::PrefsStore prefs;
    prefs.setString(DesktopShortcutService::prefsKey, stored(R"({"gallery":null})"));
    DesktopShortcutService service(&prefs);
    service.initialize();
    KeyboardShortcutsPageState page;
    page.setService(&service);
    const QVariantList sections = page.sections();
    QStringList categories;
    for (const QVariant &s : sections)
        categories.append(s.toMap().value(QStringLiteral("category")).toString());
    // The order of the sections is part of the check, and the names are the English ones. The
    // extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(categories, (QStringList{QStringLiteral("Tabs"), QStringLiteral("Navigation"), QStringLiteral("Page"),
                                      QStringLiteral("Browser Tools"), QStringLiteral("Corvane")}));
    QString display;
    // A disabled action keeps its row, so the user can find it and set it again.
    QVERIFY(bindingIn(sections, QStringLiteral("gallery"), &display));
    QCOMPARE(display, QStringLiteral("Disabled"));
    // Set up after setService, so only the change made by the reset is counted.
    QSignalSpy changed(&page, &KeyboardShortcutsPageState::sectionsChanged);
    // The page passes the reset on to the service and signals once that its sections changed.
    page.resetAction(QStringLiteral("gallery"));
    QCOMPARE(changed.size(), 1);
    // Asks the page again, because the list taken earlier is a copy and still says "Disabled".
    QVERIFY(bindingIn(page.sections(), QStringLiteral("gallery"), &display));
    QCOMPARE(display, QStringLiteral("Ctrl+Shift+2"));
}

// The names, sections and the recorder's texts come from the catalogs in the app's language, and
// the page shows them anew when the language changes.
void DesktopShortcutServiceTest::namesFollowTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("selectTab");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("firstSection");
    QTest::addColumn<QString>("toolsSection");
    QTest::addColumn<QString>("recorderTitle");
    // "Select Tab 3" shows that the tab number is filled into the translated text, which has its
    // own word order in each language.
    QTest::addRow("English") << u"en"_s << u"Select Tab 3"_s << u"Go back"_s << u"Tabs"_s << u"Browser Tools"_s
                             << u"Change New Tab"_s;
    QTest::addRow("German") << u"de"_s << u"Tab 3 auswählen"_s << u"Zurück"_s << u"Tabs"_s << u"Browser-Werkzeuge"_s
                            << u"Neuer Tab ändern"_s;
    // Empty columns are not compared; the test skips them.
    QTest::addRow("Arabic") << u"ar"_s << u"تحديد علامة التبويب 3"_s << QString() << QString() << u"أدوات المتصفح"_s
                            << QString();
}

void DesktopShortcutServiceTest::namesFollowTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, selectTab);
    QFETCH(QString, back);
    QFETCH(QString, firstSection);
    QFETCH(QString, toolsSection);
    QFETCH(QString, recorderTitle);
    i18n::AppLocaleSource &source = i18n::AppLocaleSource::instance();
    // Every row starts from English, so the switch below is a real change for the other languages
    // whatever ran before.
    source.setLocaleTag(u"en"_s);
    platform::PrefsStore prefs;
    DesktopShortcutService service(&prefs);
    service.initialize();
    KeyboardShortcutsPageState page;
    page.setService(&service);
    QSignalSpy changed(&page, &KeyboardShortcutsPageState::sectionsChanged);
    source.setLocaleTag(locale);
    // Setting English again changes nothing, so the number of signals is checked only for the
    // other languages.
    if (locale != "en"_L1)
        QCOMPARE(changed.size(), 1);
    QHash<QString, QString> labels;
    QStringList sections;
    for (const QVariant &s : page.sections()) {
        sections.append(s.toMap().value(u"category"_s).toString());
        for (const QVariant &row : s.toMap().value(u"rows"_s).toList())
            labels.insert(row.toMap().value(u"id"_s).toString(), row.toMap().value(u"label"_s).toString());
    }
    // The labels are keyed by id, so equal sizes mean that no action is missing from the page.
    QCOMPARE(labels.size(), DesktopShortcutService::definitions().size());
    QCOMPARE(labels.value(u"select_tab_3"_s), selectTab);
    if (!back.isEmpty())
        QCOMPARE(labels.value(u"go_back"_s), back);
    if (!firstSection.isEmpty())
        QCOMPARE(sections.first(), firstSection);
    // Index 3 is the fourth section, after the ones for tabs, navigation and the page.
    QCOMPARE(sections.at(3), toolsSection);
    // Every name and section is a text of the catalogs: none is empty, a bare key or a placeholder.
    for (const DesktopShortcutDefinition &d : DesktopShortcutService::definitions()) {
        const QString label = labels.value(d.id);
        // section(u'/', 1) is the part of the key after its first slash. A label equal to it would
        // be an untranslated key, and a brace would be a placeholder left unfilled.
        QVERIFY2(!label.isEmpty() && label != d.labelKey.section(u'/', 1) && !label.contains(u'{'), qPrintable(d.id));
        QVERIFY2(d.category() != d.categoryKey.section(u'/', 1) && !d.category().isEmpty(), qPrintable(d.id));
    }
    if (!recorderTitle.isEmpty()) {
        // No service is set here: the title needs only the action's id and the current locale.
        ShortcutRecorderState recorder;
        recorder.setActionId(u"new_tab"_s);
        QCOMPARE(recorder.title(), recorderTitle);
    }
    source.setLocaleTag(u"en"_s);
}

// Runs under QCoreApplication, so no display is needed. The included moc file is required because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(DesktopShortcutServiceTest)
#include "desktopshortcutservicetest.moc"
