/*
 * Runs locale changes through LocaleNotifier and checks what each one leaves behind: the signal,
 * the stored language code and the calls made on the window. Each of these tests installs a local
 * preferences store as the process instance and removes it before the store is destroyed. The
 * toolkit's own texts are tested apart from the notifier, by applying locales to
 * ToolkitTranslations and reading one translated word back.
 */
#include "platform/prefsstore.h"
#include "i18n/applocale.h"
#include "shell/localenotifier.h"
#include "shell/toolkittranslations.h"
#include "fakewindowmanager.h"
#include "support/testsupport.h"

#include <QFile>
#include <QLibraryInfo>
#include <QSignalSpy>
#include <QTest>

using namespace corvane::shell;
using corvane::i18n::AppLocale;
using corvane::i18n::appLocaleFromCode;
using namespace Qt::StringLiterals;
using corvane::platform::PrefsStore;

class LocaleNotifierTest : public QObject {
    Q_OBJECT
private slots:
    void setLocaleReportsAndStores();
    void firstSetLocaleSizesWindowOnce();
    void windowFailureKeepsLocaleUnstored();
    void toolkitTextsFollowLocale_data();
    void toolkitTextsFollowLocale();
};

void LocaleNotifierTest::setLocaleReportsAndStores()
{
    PrefsStore prefs;
    PrefsStore::setInstance(&prefs);
    LocaleNotifier notifier(AppLocale(QStringLiteral("en")));
    QSignalSpy spy(&notifier, &LocaleNotifier::localeChanged);
    QCoro::waitFor(notifier.setLocale(appLocaleFromCode(QStringLiteral("pt_BR"))));
    QCOMPARE(notifier.code(), QStringLiteral("pt_BR"));
    QCOMPARE(prefs.getString(QStringLiteral("languageCode")), QStringLiteral("pt_BR"));
    // The same locale again still reports.
    QCoro::waitFor(notifier.setLocale(appLocaleFromCode(QStringLiteral("pt_BR"))));
    // Two signals for one value: a listener cannot take the signal as proof that the locale
    // differs from the one before.
    QCOMPARE(spy.count(), 2);
    PrefsStore::setInstance(nullptr);
}

void LocaleNotifierTest::firstSetLocaleSizesWindowOnce()
{
    PrefsStore prefs;
    PrefsStore::setInstance(&prefs);
    FakeWindowManager wm;
    LocaleNotifier notifier(AppLocale(QStringLiteral("en")));
    notifier.setWindowManager(&wm);
    QCoro::waitFor(notifier.setLocale(AppLocale(QStringLiteral("de"))));
    QCOMPARE(wm.calls, (QStringList{u"init"_s, u"titlebar"_s, u"min 760x520"_s, u"size 1280x800"_s, u"center"_s}));
    // The first change sizes and centres the window and leaves this flag true. The second change,
    // below, repeats only the first three steps, so a size the user has chosen since is left
    // alone.
    QCOMPARE(prefs.getBool(QStringLiteral("windows_initial_window_size_v1")), true);
    // Emptied so that the next comparison sees only the calls of the second change.
    wm.calls.clear();
    QCoro::waitFor(notifier.setLocale(AppLocale(QStringLiteral("fr"))));
    QCOMPARE(wm.calls, (QStringList{u"init"_s, u"titlebar"_s, u"min 760x520"_s}));
    QCOMPARE(prefs.getString(QStringLiteral("languageCode")), QStringLiteral("fr"));
    PrefsStore::setInstance(nullptr);
}

void LocaleNotifierTest::windowFailureKeepsLocaleUnstored()
{
    PrefsStore prefs;
    PrefsStore::setInstance(&prefs);
    FakeWindowManager wm;
    wm.failAt = QStringLiteral("titlebar");
    LocaleNotifier notifier(AppLocale(QStringLiteral("en")));
    notifier.setWindowManager(&wm);
    QCoro::waitFor(notifier.setLocale(AppLocale(QStringLiteral("ja"))));
    // The failure does not undo the change in memory: the notifier already reports "ja", and only
    // the stored code is held back.
    QCOMPARE(notifier.code(), QStringLiteral("ja"));
    QVERIFY(!prefs.contains(QStringLiteral("languageCode")));
    // "init" and the failing "titlebar" are logged; the sequence stops there, before the minimum
    // size.
    QCOMPARE(wm.calls.size(), 2);
    PrefsStore::setInstance(nullptr);
}

void LocaleNotifierTest::toolkitTextsFollowLocale_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("cancel");
    QTest::addRow("German") << u"de"_s << u"qt_de"_s << u"Abbrechen"_s;
    QTest::addRow("Brazilian Portuguese") << u"pt_BR"_s << u"qt_pt_BR"_s << u"Cancelar"_s;
    // An empty catalog name means that none is loaded. QCoreApplication::translate then returns
    // its source text, which is the English "Cancel".
    QTest::addRow("unsupported falls back to English") << u"sw"_s << QString() << u"Cancel"_s;
    QTest::addRow("English") << u"en"_s << QString() << u"Cancel"_s;
}

void LocaleNotifierTest::toolkitTextsFollowLocale()
{
    QFETCH(QString, code);
    QFETCH(QString, catalog);
    QFETCH(QString, cancel);
    // The toolkit's translations come with the setup's packages.
    if (!corvane::testsupport::requireTestData(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qt_de.qm"_s))
        return;
    ToolkitTranslations translations;
    translations.apply(appLocaleFromCode(code));
    QCOMPARE(translations.loaded(), catalog);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    // Ends the row on a locale without a catalog, so that no translated texts are carried into the
    // next one.
    translations.apply(AppLocale(u"en"_s));
}

QTEST_GUILESS_MAIN(LocaleNotifierTest)
#include "localenotifiertest.moc"
