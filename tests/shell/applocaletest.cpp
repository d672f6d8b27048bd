/*
 * Checks how locale codes are built, parsed, normalised and matched to the supported list, then
 * how a locale change reaches the stored preferences, the window and the toolkit's own texts. Most
 * checks are tables: a _data method fills the rows and the test of the same name runs once per
 * row. The notifier tests make a local PrefsStore the process-wide instance before they use the
 * notifier, and take it out again at the end. Window calls go to a fake that logs them as strings,
 * so their order and sizes can be compared as one list.
 */
#include "platform/prefsstore.h"
#include "shell/applocale.h"
#include "shell/localenotifier.h"
#include "shell/toolkittranslations.h"
#include "shell/windowmanager.h"

#include <QFile>
#include <QLibraryInfo>
#include <QSignalSpy>
#include <QTest>

using namespace corvane::shell;
using namespace Qt::StringLiterals;
using corvane::platform::PrefsStore;

namespace {

// Records the window calls; a step can be made to fail.
class FakeWindowManager : public WindowManager {
public:
    // A failing step is in here too, because step() appends before it decides the result.
    QStringList calls;
    // Compared with the whole recorded name, so failing the minimum size would need "min 760x520",
    // not "min". Left unset, no step fails.
    QString failAt;
    // The task starts running at once and never suspends, so name is read while the caller's
    // temporary string still exists. A co_await before the last use of name would need a copy
    // instead of a reference.
    QCoro::Task<bool> step(const QString &name)
    {
        calls << name;
        co_return name != failAt;
    }
    QCoro::Task<bool> ensureInitialized() override { return step(QStringLiteral("init")); }
    // The flag is dropped: "titlebar" records that the call was made, not whether it hid or showed
    // the bar.
    QCoro::Task<bool> setTitleBarHidden(bool) override { return step(QStringLiteral("titlebar")); }
    QCoro::Task<bool> setMinimumSize(QSize s) override
    {
        // The size becomes part of the name, so 760 by 520 is logged as "min 760x520" and one
        // string comparison covers both call and argument.
        return step(QStringLiteral("min %1x%2").arg(s.width()).arg(s.height()));
    }
    QCoro::Task<bool> setSize(QSize s) override { return step(QStringLiteral("size %1x%2").arg(s.width()).arg(s.height())); }
    QCoro::Task<bool> center() override { return step(QStringLiteral("center")); }
};

} // namespace

class AppLocaleTest : public QObject {
    Q_OBJECT
private slots:
    void code_data();
    void code();
    void fromCode_data();
    void fromCode();
    void normalizeDropsCountry();
    void parseKeepsCodes();
    void resolvesSupported_data();
    void resolvesSupported();
    void setLocaleReportsAndStores();
    void firstSetLocaleSizesWindowOnce();
    void windowFailureKeepsLocaleUnstored();
    void toolkitTextsFollowLocale_data();
    void toolkitTextsFollowLocale();
};

void AppLocaleTest::code_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("code");
    // The script alone is enough to select Traditional Chinese when no country is given.
    QTest::addRow("zh Hant without country") << u"zh"_s << u"Hant"_s << u""_s << u"zh_TW"_s;
    QTest::addRow("zh HK") << u"zh"_s << u""_s << u"HK"_s << u"zh_TW"_s;
    QTest::addRow("zh MO") << u"zh"_s << u""_s << u"MO"_s << u"zh_TW"_s;
    QTest::addRow("zh TW") << u"zh"_s << u""_s << u"TW"_s << u"zh_TW"_s;
    QTest::addRow("zh CN") << u"zh"_s << u""_s << u"CN"_s << u"zh"_s;
    // The country outweighs the script here: Hans would point to plain zh, but TW still yields
    // zh_TW.
    QTest::addRow("zh Hans TW is still Taiwan") << u"zh"_s << u"Hans"_s << u"TW"_s << u"zh_TW"_s;
    QTest::addRow("pt PT") << u"pt"_s << u""_s << u"PT"_s << u"pt"_s;
    QTest::addRow("pt BR") << u"pt"_s << u""_s << u"BR"_s << u"pt_BR"_s;
    // The case of the country must not matter, or "br" would end up as plain pt.
    QTest::addRow("pt lower-case br") << u"pt"_s << u""_s << u"br"_s << u"pt_BR"_s;
    // Superseded language codes are replaced by their current ones: iw becomes he, in becomes id,
    // mo becomes ro.
    QTest::addRow("iw is Hebrew") << u"iw"_s << u""_s << u""_s << u"he"_s;
    QTest::addRow("in is Indonesian") << u"in"_s << u""_s << u""_s << u"id"_s;
    QTest::addRow("mo is Romanian") << u"mo"_s << u""_s << u""_s << u"ro"_s;
    QTest::addRow("three-letter replacement") << u"drw"_s << u""_s << u""_s << u"prs"_s;
    QTest::addRow("en GB") << u"en"_s << u""_s << u"GB"_s << u"en"_s;
    QTest::addRow("upper-case language") << u"DE"_s << u""_s << u"AT"_s << u"de"_s;
    QTest::addRow("no stays no") << u"no"_s << u""_s << u""_s << u"no"_s;
    QTest::addRow("sr Latn RS") << u"sr"_s << u"Latn"_s << u"RS"_s << u"sr"_s;
}

void AppLocaleTest::code()
{
    QFETCH(QString, language);
    QFETCH(QString, script);
    QFETCH(QString, country);
    QFETCH(QString, code);
    // The argument order of of() is language, country, script, while the table lists script before
    // country.
    QCOMPARE(appLocaleCode(AppLocale::of(language, country, script)), code);
}

void AppLocaleTest::fromCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addRow("pt_BR") << u"pt_BR"_s << u"pt"_s << u"BR"_s;
    QTest::addRow("pt-br") << u"pt-br"_s << u"pt"_s << u"BR"_s;
    QTest::addRow("pt-BR") << u"pt-BR"_s << u"pt"_s << u"BR"_s;
    QTest::addRow("pt") << u"pt"_s << u"pt"_s << u""_s;
    // Any Traditional Chinese input collapses to the one Traditional entry, so HK comes back as
    // TW.
    QTest::addRow("zh-Hant-HK") << u"zh-Hant-HK"_s << u"zh"_s << u"TW"_s;
    QTest::addRow("zh_TW") << u"zh_TW"_s << u"zh"_s << u"TW"_s;
    QTest::addRow("zh_CN") << u"zh_CN"_s << u"zh"_s << u""_s;
    QTest::addRow("en_US") << u"en_US"_s << u"en"_s << u""_s;
    // Empty and blank codes give English rather than a locale without a language.
    QTest::addRow("empty") << u""_s << u"en"_s << u""_s;
    QTest::addRow("blanks") << u"   "_s << u"en"_s << u""_s;
    QTest::addRow("sr-Latn-RS") << u"sr-Latn-RS"_s << u"sr"_s << u""_s;
    // Parsing does not check the supported list; the fallback for sw comes later, in
    // resolveSupportedLocale.
    QTest::addRow("unsupported kept") << u"sw"_s << u"sw"_s << u""_s;
    QTest::addRow("no is not rewritten to nb") << u"no"_s << u"no"_s << u""_s;
    QTest::addRow("padded") << u" de_AT "_s << u"de"_s << u""_s;
}

void AppLocaleTest::fromCode()
{
    QFETCH(QString, code);
    QFETCH(QString, language);
    QFETCH(QString, country);
    const AppLocale l = appLocaleFromCode(code);
    QCOMPARE(l.language, language);
    QCOMPARE(l.country, country);
    // No row keeps a script: sr-Latn-RS loses Latn as well as RS.
    QCOMPARE(l.script, QString());
}

void AppLocaleTest::normalizeDropsCountry()
{
    QCOMPARE(normalizeAppLocale(AppLocale::of(QStringLiteral("de"), QStringLiteral("AT"))),
             AppLocale::of(QStringLiteral("de")));
    QCOMPARE(normalizeAppLocale(AppLocale::of(QStringLiteral("iw"), QStringLiteral("IL"))),
             AppLocale::of(QStringLiteral("he")));
    // The empty braces fill the country slot so that Hant lands in the script slot; normalising
    // then turns that script into the country TW.
    QCOMPARE(normalizeAppLocale(AppLocale::of(QStringLiteral("zh"), {}, QStringLiteral("Hant"))),
             AppLocale::of(QStringLiteral("zh"), QStringLiteral("TW")));
}

void AppLocaleTest::parseKeepsCodes()
{
    // The codes QLocale would rewrite stay as given.
    QCOMPARE(AppLocale::parse(QStringLiteral("pt")), AppLocale::of(QStringLiteral("pt")));
    QCOMPARE(AppLocale::parse(QStringLiteral("no_NO.UTF-8")), AppLocale::of(QStringLiteral("no"), QStringLiteral("NO")));
    QCOMPARE(AppLocale::parse(QStringLiteral("zh_TW")), AppLocale::of(QStringLiteral("zh"), QStringLiteral("TW")));
    // Unlike appLocaleFromCode, which turns this code into zh with TW, parse keeps both HK and
    // Hant.
    QCOMPARE(AppLocale::parse(QStringLiteral("zh-Hant-HK")),
             AppLocale::of(QStringLiteral("zh"), QStringLiteral("HK"), QStringLiteral("Hant")));
    // The POSIX locale "C" names no language, so English stands in. The encoding after the dot is
    // ignored, as in the no_NO case above.
    QCOMPARE(AppLocale::parse(QStringLiteral("C.UTF-8")), AppLocale::of(QStringLiteral("en")));
    QCOMPARE(appLocaleCode(AppLocale::parse(QStringLiteral("pt"))), QStringLiteral("pt"));
}

void AppLocaleTest::resolvesSupported_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("resolved");
    QTest::addRow("sw falls back to English") << u"sw"_s << u"en"_s;
    QTest::addRow("pt_BR has its own entry") << u"pt_BR"_s << u"pt_BR"_s;
    QTest::addRow("zh_TW has its own entry") << u"zh_TW"_s << u"zh_TW"_s;
    QTest::addRow("pt") << u"pt"_s << u"pt"_s;
    QTest::addRow("de") << u"de"_s << u"de"_s;
}

void AppLocaleTest::resolvesSupported()
{
    QFETCH(QString, code);
    QFETCH(QString, resolved);
    // Pins the length of the list: adding or removing a supported locale means changing this
    // number too.
    QCOMPARE(supportedLocales().size(), 36);
    // Three steps in a chain: sw is parsed to sw, resolved to the English entry, and written out
    // as en.
    QCOMPARE(appLocaleCode(resolveSupportedLocale(appLocaleFromCode(code))), resolved);
}

void AppLocaleTest::setLocaleReportsAndStores()
{
    PrefsStore prefs;
    PrefsStore::setInstance(&prefs);
    // No window manager is set in this test, and the locale must still be stored.
    LocaleNotifier notifier(AppLocale::of(QStringLiteral("en")));
    QSignalSpy spy(&notifier, &LocaleNotifier::localeChanged);
    QCoro::waitFor(notifier.setLocale(appLocaleFromCode(QStringLiteral("pt_BR"))));
    QCOMPARE(notifier.code(), QStringLiteral("pt_BR"));
    QCOMPARE(prefs.getString(QStringLiteral("languageCode")), QStringLiteral("pt_BR"));
    // The same locale again still reports.
    QCoro::waitFor(notifier.setLocale(appLocaleFromCode(QStringLiteral("pt_BR"))));
    // Two calls with pt_BR give two signals, so setLocale must not return early when the locale is
    // unchanged.
    QCOMPARE(spy.count(), 2);
    // The store is a local of this function, so the global pointer has to be cleared before it
    // goes out of scope.
    PrefsStore::setInstance(nullptr);
}

void AppLocaleTest::firstSetLocaleSizesWindowOnce()
{
    PrefsStore prefs;
    PrefsStore::setInstance(&prefs);
    FakeWindowManager wm;
    LocaleNotifier notifier(AppLocale::of(QStringLiteral("en")));
    notifier.setWindowManager(&wm);
    QCoro::waitFor(notifier.setLocale(AppLocale::of(QStringLiteral("de"))));
    // The full sequence for a store without the size flag: the window is prepared and limited
    // first, then sized, and centred last because centring depends on the final size.
    QCOMPARE(wm.calls, (QStringList{u"init"_s, u"titlebar"_s, u"min 760x520"_s, u"size 1280x800"_s, u"center"_s}));
    QCOMPARE(prefs.getBool(QStringLiteral("windows_initial_window_size_v1")), true);
    // Emptied so that the next comparison sees the second call's steps alone.
    wm.calls.clear();
    QCoro::waitFor(notifier.setLocale(AppLocale::of(QStringLiteral("fr"))));
    // With the flag stored, size and center are left out, so a later language change does not undo
    // the user's own window size.
    QCOMPARE(wm.calls, (QStringList{u"init"_s, u"titlebar"_s, u"min 760x520"_s}));
    QCOMPARE(prefs.getString(QStringLiteral("languageCode")), QStringLiteral("fr"));
    PrefsStore::setInstance(nullptr);
}

void AppLocaleTest::windowFailureKeepsLocaleUnstored()
{
    PrefsStore prefs;
    PrefsStore::setInstance(&prefs);
    FakeWindowManager wm;
    // The second step fails, so the sequence should stop after "init" and "titlebar".
    wm.failAt = QStringLiteral("titlebar");
    LocaleNotifier notifier(AppLocale::of(QStringLiteral("en")));
    notifier.setWindowManager(&wm);
    QCoro::waitFor(notifier.setLocale(AppLocale::of(QStringLiteral("ja"))));
    // The new locale takes effect in memory before the window steps run, while the preference is
    // written only after they succeed. A failure therefore leaves ja active but nothing stored.
    QCOMPARE(notifier.code(), QStringLiteral("ja"));
    QVERIFY(!prefs.contains(QStringLiteral("languageCode")));
    QCOMPARE(wm.calls.size(), 2);
    PrefsStore::setInstance(nullptr);
}

void AppLocaleTest::toolkitTextsFollowLocale_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("cancel");
    QTest::addRow("German") << u"de"_s << u"qt_de"_s << u"Abbrechen"_s;
    QTest::addRow("Brazilian Portuguese") << u"pt_BR"_s << u"qt_pt_BR"_s << u"Cancelar"_s;
    // A null catalog name means that none is loaded, since English is the language of the source
    // texts.
    QTest::addRow("unsupported falls back to English") << u"sw"_s << QString() << u"Cancel"_s;
    QTest::addRow("English") << u"en"_s << QString() << u"Cancel"_s;
}

void AppLocaleTest::toolkitTextsFollowLocale()
{
    QFETCH(QString, code);
    QFETCH(QString, catalog);
    QFETCH(QString, cancel);
    // The German catalog stands for the whole set: if it is absent, the rows are skipped instead
    // of failing.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qt_de.qm"_s))
        QSKIP("the toolkit's translations are not installed");
    auto &translations = ToolkitTranslations::instance();
    translations.apply(appLocaleFromCode(code));
    QCOMPARE(translations.loaded(), catalog);
    // Goes through the application's installed translators, so it shows that the catalog is really
    // in use and not merely reported by loaded().
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    // The translations object is shared by the whole process, so English is put back for the next
    // row.
    translations.apply(AppLocale::of(u"en"_s));
}

// Creates a QCoreApplication without a GUI, which is enough for the translators and the event loop
// that waitFor runs.
QTEST_GUILESS_MAIN(AppLocaleTest)
#include "applocaletest.moc"
