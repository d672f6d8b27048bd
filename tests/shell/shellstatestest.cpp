/*
 * Tests the shell's small state objects and its pure size and motion rules without opening a
 * window. Around each test, init installs an emptied preferences store and cleanup takes it away
 * along with the shared holders. Tests that depend on delays create a FakeClock and move it by
 * hand, so a limit can be checked one millisecond before it and exactly on it. The message bar
 * host is a single object for the process, so its tests dismiss a leftover bar before they start.
 */
#include "downloads/backgrounddownloadservice.h"
#include "platform/clock.h"
#include "platform/messagebarhost.h"
#include "platform/notifier.h"
#include "platform/prefsstore.h"
#include "shell/languageselectionstate.h"
#include "shell/localenotifier.h"
#include "shell/myappstate.h"
#include "shell/screencalls.h"
#include "shell/onboardingart.h"
#include "uikit/ossellogo.h"
#include "uikit/responsive.h"
#include "uikit/sharedholders.h"
#include "shell/splashscreenstate.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <unicode/locdspnm.h>

#include <memory>

using namespace corvane::shell;
using namespace corvane::uikit;
using namespace Qt::StringLiterals;
using corvane::platform::FakeClock;
using corvane::platform::MessageBarHost;
using corvane::platform::PrefsStore;

// The smaller screen states: message bars, responsive rules, onboarding, language selection and
// the root element's first screen.
class ShellStatesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void messageBarDuration_data();
    void messageBarDuration();
    void messageBarReplacedNeverTimesOut();
    void messageBarClosedEarlyCancelsTimer();
    void responsiveSizes_data();
    void responsiveSizes();
    void toolPageSize_data();
    void toolPageSize();
    void bottomSheetLimits();
    void onboardingPages();
    void onboardingFinishStoresFlag();
    void onboardingLeavesAtOnceWhenDone();
    void onboardingPageRules();
    void languageFilter_data();
    void languageFilter();
    void languagePick();
    void languageNames_data();
    void languageNames();
    void myAppFirstScreen();
    void logoHalo();
    void onboardingArtMotion();

private:
    // One store serves all tests of this object. The code under test reaches it through the
    // process instance, while the tests read and write it directly.
    PrefsStore m_prefs;
};

void ShellStatesTest::init()
{
    // The member outlives the single test, so without this a flag or language stored by one test
    // would steer the next.
    m_prefs.clear();
    PrefsStore::setInstance(&m_prefs);
}

void ShellStatesTest::cleanup()
{
    PrefsStore::setInstance(nullptr);
    // The holders are process-wide, and the notifiers offered in these tests are local variables
    // that are gone by now.
    SharedHolders::instance().clear();
}

void ShellStatesTest::messageBarDuration_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("shown");
    QTest::addRow("10 s is cut to 5 s") << 10000 << 5000;
    QTest::addRow("2 s stays") << 2000 << 2000;
    QTest::addRow("exactly 5 s") << 5000 << 5000;
}

void ShellStatesTest::messageBarDuration()
{
    QFETCH(int, asked);
    QFETCH(int, shown);
    FakeClock clock;
    MessageBarHost &host = MessageBarHost::instance();
    // Done before the spy exists, so that closing a leftover bar is not counted as a close of this
    // test.
    host.dismiss();
    QSignalSpy closed(&host, &MessageBarHost::closed);
    host.show(u"Saved"_s, asked);
    // For the first row 10000 is asked and 5000 expected: after 4999 ms the bar is still up, and
    // one more millisecond closes it.
    clock.advance(shown - 1);
    QVERIFY(host.shown());
    clock.advance(1);
    QVERIFY(!host.shown());
    QCOMPARE(closed.count(), 1);
    // The signal carries the bar's id first and the reason second.
    QCOMPARE(closed.at(0).at(1).value<MessageBarHost::CloseReason>(), MessageBarHost::CloseReason::Timeout);
}

void ShellStatesTest::messageBarReplacedNeverTimesOut()
{
    FakeClock clock;
    MessageBarHost &host = MessageBarHost::instance();
    host.dismiss();
    QSignalSpy closed(&host, &MessageBarHost::closed);
    const int first = host.show(u"One"_s, 3000);
    clock.advance(1000);
    // The second bar starts at 1000 ms and is due at 4000, while the first would have been due at
    // 3000. Only one timer may run, or the old one would close the new bar early.
    const int second = host.show(u"Two"_s, 3000);
    QCOMPARE(host.text(), u"Two"_s);
    QCOMPARE(host.runningTimers(), 1);
    clock.advance(2000); // the first bar's time passes
    QVERIFY(host.shown());
    // This one close comes from the replacement at 1000 ms and carries the first bar's id;
    // reaching 3000 ms added none.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toInt(), first);
    clock.advance(1000);
    QCOMPARE(closed.count(), 2);
    QCOMPARE(closed.at(1).at(0).toInt(), second);
}

void ShellStatesTest::messageBarClosedEarlyCancelsTimer()
{
    FakeClock clock;
    MessageBarHost &host = MessageBarHost::instance();
    host.dismiss();
    host.show(u"Undo?"_s, 4000, u"Undo"_s);
    QSignalSpy action(&host, &MessageBarHost::actionTriggered);
    host.triggerAction();
    QCOMPARE(action.count(), 1);
    QCOMPARE(host.runningTimers(), 0);
    // Checked on the clock as well as on the host: the timer itself has to be gone, not just the
    // host's count of it.
    QCOMPARE(clock.pendingTimers(), 0);
}

void ShellStatesTest::responsiveSizes_data()
{
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("columns");
    // Width alone does not make a tablet: 900x500 is none, while the narrower 700x600 is one. The
    // columns do rise with the width, from 4 at 500 to 5 at 700, 6 at 900 and 8 at 1280.
    QTest::addRow("1280x720") << QSizeF(1280, 720) << true << true << true << 8;
    QTest::addRow("900x500") << QSizeF(900, 500) << false << false << false << 6;
    QTest::addRow("700x600") << QSizeF(700, 600) << true << false << false << 5;
    QTest::addRow("500x900") << QSizeF(500, 900) << false << false << false << 4;
}

void ShellStatesTest::responsiveSizes()
{
    QFETCH(QSizeF, window);
    QFETCH(bool, tablet);
    QFETCH(bool, desktop);
    QFETCH(bool, wide);
    QFETCH(int, columns);
    QCOMPARE(ResponsiveContext::isTablet(window), tablet);
    QCOMPARE(ResponsiveContext::isDesktopWindow(window), desktop);
    QCOMPARE(ResponsiveContext::isDesktopWide(window), wide);
    QCOMPARE(responsiveGridColumns(window), columns);
    // The second value is picked exactly where isTablet holds, so this ties the helper to the same
    // rule.
    QCOMPARE(ResponsiveContext::responsive(window, 1, 2), tablet ? 2 : 1);
}

void ShellStatesTest::toolPageSize_data()
{
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<double>("maxWidth");
    QTest::addColumn<double>("maxHeight");
    QTest::addColumn<QSizeF>("size");
    // The page is 48 smaller than the window in each direction unless a limit is lower: 1000 - 48
    // = 952 is cut to 720, and 700 - 48 = 652 stays below 760.
    QTest::addRow("1000x700") << QSizeF(1000, 700) << 720.0 << 760.0 << QSizeF(720, 652);
    QTest::addRow("800x600") << QSizeF(800, 600) << 900.0 << 820.0 << QSizeF(752, 552);
    // A default QSizeF is the answer for "no floating page", so callers have to test for it before
    // using the numbers.
    QTest::addRow("900x500 is a full page") << QSizeF(900, 500) << 720.0 << 760.0 << QSizeF();
    QTest::addRow("760x520 clamps up") << QSizeF(760, 520) << 720.0 << 760.0 << QSizeF(712, 472);
}

void ShellStatesTest::toolPageSize()
{
    QFETCH(QSizeF, window);
    QFETCH(double, maxWidth);
    QFETCH(double, maxHeight);
    QFETCH(QSizeF, size);
    QCOMPARE(desktopToolPageSize(window, maxWidth, maxHeight), size);
}

void ShellStatesTest::bottomSheetLimits()
{
    QCOMPARE(bottomSheetMaxSize({1600, 1000}), QSizeF(920, 920));
    // A height limit of 500 lowers the 920 of the call above and leaves the width alone. In the
    // compact case below, the last argument, 300, becomes the width in place of 920.
    QCOMPARE(bottomSheetMaxSize({1600, 1000}, 920, 500), QSizeF(920, 500));
    // Compact windows keep the caller's limits.
    QCOMPARE(bottomSheetMaxSize({900, 500}, 920, 400, 300), QSizeF(300, 400));
}

void ShellStatesTest::onboardingPages()
{
    SplashScreenState state;
    state.start();
    // Pages count from 0, so the last one is page 7.
    QCOMPARE(state.pageCount(), 8);
    QCOMPARE(state.ctaKey(), u"ob_cta_get_started"_s);
    QCOMPARE(state.titleKey(7), u"ob_finale_title"_s);
    QCOMPARE(state.tagKeys(0), (QStringList{u"ob_c_private"_s, u"ob_c_fast"_s, u"ob_c_yours"_s}));
    QVERIFY(state.tagKeys(2).isEmpty());
    // The player's chips name what the desktop player does: it keeps playing behind other windows, and it has
    // no picture-in-picture window.
    QCOMPARE(state.tagKeys(3), (QStringList{u"ob_c_gestures"_s, u"ob_c_background"_s, u"ob_c_subtitles"_s}));
    // The version is written out here, so this line has to change together with the one the state
    // reports.
    QCOMPARE(state.version(), u"1.5.7"_s);
    QSignalSpy advance(&state, &SplashScreenState::advanceRequested);
    // The button asks for the next page through a signal; the test moves the state itself with
    // setPage.
    state.onCta();
    QCOMPARE(advance.count(), 1);
    state.setPage(6);
    QCOMPARE(state.ctaKey(), u"ob_set_default"_s);
    state.onCta(); // asks the host, then moves on whatever the answer
    QCOMPARE(advance.count(), 2);
    state.setPage(7);
    QCOMPARE(state.ctaKey(), u"ob_cta_lets_go"_s);
    state.setPage(3);
    // Pages 0, 6 and 7 have button texts of their own; page 3 stands for the ordinary pages
    // between them.
    QCOMPARE(state.ctaKey(), u"ob_cta_continue"_s);
}

void ShellStatesTest::onboardingFinishStoresFlag()
{
    SplashScreenState state;
    state.start();
    QSignalSpy finished(&state, &SplashScreenState::finished);
    state.skip();
    state.skip(); // a second press while finishing does nothing
    // Finishing completes through the event loop, so the signal is waited for. A second one from
    // the repeated skip would make the count 2.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(m_prefs.getBool(u"corvane_first_launch_v1"_s), false);
    QVERIFY(!state.busy());
}

void ShellStatesTest::onboardingLeavesAtOnceWhenDone()
{
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    SplashScreenState state;
    QSignalSpy finished(&state, &SplashScreenState::finished);
    // Created after the flag is set above, so that this write is not counted and any write made by
    // start() is.
    QSignalSpy writes(&m_prefs, &PrefsStore::valueChanged);
    state.start();
    QVERIFY(!state.checking());
    // wait() sees only a signal emitted after it is called, so finished has to come after start()
    // returns, when a listener connected by then can still hear it.
    QVERIFY(finished.wait());
    QCOMPARE(writes.count(), 0);
}

void ShellStatesTest::onboardingPageRules()
{
    QCOMPARE(SplashScreenState::artHeight(500), 190.0);
    QCOMPARE(SplashScreenState::pageScale(500), 0.94);
    // Twice the height gives 320 and not 380, so the picture does not simply grow in proportion to
    // the page.
    QCOMPARE(SplashScreenState::artHeight(1000), 320.0);
    QCOMPARE(SplashScreenState::pageScale(1000), 1.3);
}

void ShellStatesTest::languageFilter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("codes");
    // Found through the native name Svenska and not through the code, as the "pt" row shows.
    QTest::addRow("sv") << u"sv"_s << QStringList{u"sv"_s};
    QTest::addRow("deu finds German") << u"deu"_s << QStringList{u"de"_s};
    QTest::addRow("codes are not searched") << u"pt"_s << QStringList{};
    // The query is not trimmed: nothing follows "English" in the name, whereas "Portuguese
    // (Brazil)" does contain the word with its space.
    QTest::addRow("english with a space") << u"english "_s << QStringList{};
    QTest::addRow("portuguese with a space") << u"portuguese "_s << QStringList{u"pt_BR"_s};
    QTest::addRow("bahasa") << u"bahasa"_s << QStringList{u"id"_s, u"ms"_s};
    // A match may lie inside a word, as in Hindi. The results keep the order of the list, and the
    // comparison checks that order too.
    QTest::addRow("ind") << u"ind"_s << QStringList{u"hi"_s, u"id"_s};
    QTest::addRow("upper case") << u"SWE"_s << QStringList{u"sv"_s};
}

void ShellStatesTest::languageFilter()
{
    QFETCH(QString, query);
    QFETCH(QStringList, codes);
    LanguageSelectionState state;
    // Attached before the query changes, so the tester also checks the signals and row counts the
    // model gives while it is filtered.
    QAbstractItemModelTester tester(state.model());
    QCOMPARE(state.model()->rowCount(), 36);
    state.setQuery(query);
    QStringList got;
    for (const Lang &l : state.model()->rows())
        got << l.code;
    QCOMPARE(got, codes);
}

void ShellStatesTest::languagePick()
{
    FakeClock clock;
    LocaleNotifier locale(corvane::i18n::AppLocale(u"pt"_s, u"BR"_s));
    offerLocale(&locale);
    // The download notices the composition root hands the screens' calls.
    corvane::platform::FakeNotifier notifier;
    corvane::downloads::BackgroundDownloadService notices{notifier};
    ScreenCalls calls;
    calls.setDownloadNoticeLanguage = [&notices](const QString &code) { notices.setLanguage(code); };
    setScreenCalls(std::move(calls));
    // The stored call refers to the local notices object. The guard is declared after it and so
    // runs before it is destroyed, even when a failed check leaves the function early.
    const auto noCalls = qScopeGuard([] { setScreenCalls({}); });
    LanguageSelectionState state;
    // Only marks the current language. No pick starts, so the state is not busy afterwards.
    state.highlightCurrent(locale.code());
    QCOMPARE(state.selected(), u"pt_BR"_s);
    QCOMPARE(state.headerText(), u"Idioma"_s);
    QSignalSpy close(&state, &LanguageSelectionState::closeRequested);
    state.pick(u"pt_BR"_s); // the highlighted one: nothing
    QVERIFY(!state.busy());
    state.pick(u"de"_s);
    QVERIFY(state.busy());
    // The page's own texts change inside pick(), before the locale has been applied; the
    // notifier's code is waited for below.
    QCOMPARE(state.headerText(), u"Sprache"_s);
    QCOMPARE(state.searchHint(), u"Sprachen suchen"_s);
    QTRY_COMPARE(locale.code(), u"de"_s);
    QCOMPARE(notices.language(), u"de"_s);
    // The choice is stored under two keys, and both have to hold the same code.
    QCOMPARE(m_prefs.getString(u"app_language"_s), u"de"_s);
    QCOMPARE(m_prefs.getString(u"languageCode"_s), u"de"_s);
    state.pick(u"fr"_s); // busy: ignored
    QCOMPARE(state.selected(), u"de"_s);
    // The page asks to be closed 300 ms after the pick: not yet at 299, and once at 300.
    clock.advance(299);
    QCOMPARE(close.count(), 0);
    clock.advance(1);
    QCOMPARE(close.count(), 1);
    // An app locale outside the list keeps English highlighted.
    LanguageSelectionState other;
    other.highlightCurrent(u"sw"_s);
    QCOMPARE(other.selected(), u"en"_s);
}

// What ICU itself calls a language in another, in the form a list or menu shows it. The wording is
// ICU's and changes between its versions; which locales the page asks about, and that it asks for
// the list form, is the page's.
static QString icuName(const char *ui, const char *language)
{
    // The first setting asks for standard names, the second for the capital letter a list entry
    // gets. The 2 passed below is the length of this array.
    UDisplayContext contexts[] = {UDISPCTX_STANDARD_NAMES, UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU};
    const std::unique_ptr<icu::LocaleDisplayNames> names(icu::LocaleDisplayNames::createInstance(icu::Locale(ui), contexts, 2));
    if (!names)
        return {};
    icu::UnicodeString out;
    names->localeDisplayName(icu::Locale(language), out);
    // ICU's buffer holds UTF-16, as QString does, but need not end in a zero, so the length is
    // passed. The text is copied because the buffer goes away with the local string.
    return QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
}

void ShellStatesTest::languageNames_data()
{
    QTest::addColumn<QString>("ui");
    QTest::addColumn<QString>("code");
    // The name the page shows: ICU's for the two locales given, or one of ours where ICU has none.
    QTest::addColumn<QString>("shown");
    // The native name under it: only when it differs from the shown one.
    QTest::addColumn<bool>("showNative");
    // Takes the app's codes and ICU's codes separately, since they can differ, as zh_TW and
    // zh_Hant do. Whether the native name is shown is worked out from ICU's answer: "Deutsch" for
    // German in German equals the native name, so that row expects false.
    const auto fromIcu = [](const char *rowName, const char *ui, const char *code, const char *icuUi, const char *icuLanguage,
                            const char *native) {
        const QString name = icuName(icuUi, icuLanguage);
        QTest::addRow("%s", rowName) << QString::fromLatin1(ui) << QString::fromLatin1(code) << name
                                     << (name != QString::fromUtf8(native));
    };
    fromIcu("English names Russian", "en", "ru", "en", "ru", "Русский");
    fromIcu("German names Russian", "de", "ru", "de", "ru", "Русский");
    fromIcu("German names itself once", "de", "de", "de", "de", "Deutsch");
    fromIcu("French capitalised for a list", "fr", "de", "fr", "de", "Deutsch");
    fromIcu("Arabic names English", "ar", "en", "ar", "en", "English");
    fromIcu("Arabic names itself once", "ar", "ar", "ar", "ar", "العربية");
    fromIcu("German names Brazilian", "de", "pt_BR", "de", "pt_BR", "Português (Brasil)");
    // The app's Taiwanese entry is the traditional script, its Tagalog entry Filipino, its Norwegian Bokmål.
    fromIcu("English names traditional Chinese", "en", "zh_TW", "en", "zh_Hant", "中文（繁體）");
    fromIcu("German names Tagalog as Filipino", "de", "tl", "de", "fil", "Tagalog");
    fromIcu("French names Norwegian as Bokmål", "fr", "no", "fr", "nb", "Norsk");
    fromIcu("Traditional Chinese names German", "zh_TW", "de", "zh_Hant", "de", "Deutsch");
}

void ShellStatesTest::languageNames()
{
    QFETCH(QString, ui);
    QFETCH(QString, code);
    QFETCH(QString, shown);
    QFETCH(bool, showNative);
    // ICU has a name for each of these: the row does not silently compare two empty texts.
    QVERIFY(!shown.isEmpty() && !shown.contains(u'_'));
    // A list shows its entries capitalised, in the languages that capitalise at all.
    QVERIFY(!shown.at(0).isLower());
    FakeClock clock;
    LocaleNotifier locale(corvane::i18n::AppLocale(u"en"_s));
    offerLocale(&locale);
    LanguageSelectionState state;
    QAbstractItemModelTester tester(state.model());
    QSignalSpy renamed(state.model(), &QAbstractItemModel::dataChanged);
    state.highlightCurrent(u"en"_s);
    // Picking the highlighted language does nothing, so English is left as it stands.
    if (ui != u"en")
        state.pick(ui);
    QCOMPARE(state.selected(), ui);
    // A pick renames the rows in place and reports it with dataChanged. With English no pick was
    // made, and no such signal may come.
    QCOMPARE(renamed.isEmpty(), ui == u"en");
    const auto *model = state.model();
    // -1 marks a code that is missing from the list and is ruled out before the row is used.
    int row = -1;
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->rows().at(i).code == code)
            row = i;
    QVERIFY(row >= 0);
    const QModelIndex at = model->index(row);
    QCOMPARE(at.data(LanguageListModel::NameRole).toString(), shown);
    QCOMPARE(at.data(LanguageListModel::NativeNameRole).toString(), model->rows().at(row).nativeName);
    QCOMPARE(at.data(LanguageListModel::ShowNativeRole).toBool(), showNative);
    // The search finds a language by the name the page shows.
    state.setQuery(shown.left(5));
    // The filter has changed the rows, so the row number found above no longer applies. The query
    // is only the first five letters, "Russi" for Russian, and may match several languages, so the
    // code is looked for among all the results.
    bool found = false;
    for (const Lang &l : state.model()->rows())
        found = found || l.code == code;
    QVERIFY(found);
    // Lets the closing delay of a pick run out while the clock and the state still exist.
    clock.advance(300);
}

void ShellStatesTest::myAppFirstScreen()
{
    MyAppState first;
    QSignalSpy ended(&first, &MyAppState::onboardingEnded);
    first.setFirstLaunch(true);
    QVERIFY(first.showSplash());
    // Being told the same thing twice must not end the onboarding.
    first.setFirstLaunch(true);
    QVERIFY(first.showSplash());
    first.onboardingFinished();
    QVERIFY(!first.showSplash());
    first.onboardingFinished();
    // The second call finds the onboarding already over and stays silent, so listeners act on its
    // end once.
    QCOMPARE(ended.count(), 1);
    MyAppState returning;
    QSignalSpy notEnded(&returning, &MyAppState::onboardingEnded);
    returning.setFirstLaunch(false);
    QVERIFY(!returning.showSplash());
    // Without a first launch there is no onboarding to end, so no signal is sent either.
    QCOMPARE(notEnded.count(), 0);
    // The bootstrap state ends the onboarding from outside.
    MyAppState shared;
    shared.setFirstLaunch(true);
    shared.setFirstLaunch(false);
    QVERIFY(!shared.showSplash());
}

void ShellStatesTest::logoHalo()
{
    // The floating button's logo: 56 wide.
    const double r = OsselLogoGeometry::sphereRadius(56);
    // 56 * 0.42 = 23.52. The product of two doubles need not be exact, hence the fuzzy comparison.
    QVERIFY(qFuzzyCompare(r, 23.52));
    // The scale is a factor on the sphere's radius: 23.52 * 1.18 is about 27.75 at the start and
    // 23.52 * 1.28 about 30.11 at the end. The expected values are rounded to two decimals, which
    // the tolerance of 0.01 allows for.
    QVERIFY(qAbs(OsselLogoGeometry::haloScale(true, 0) * r - 27.75) < 0.01);
    QVERIFY(qAbs(OsselLogoGeometry::haloScale(true, 1) * r - 30.11) < 0.01);
    // With false the halo stays closer to the sphere: 23.52 * 1.04 is about 24.46.
    QVERIFY(qAbs(OsselLogoGeometry::haloScale(false, 0.7) * r - 24.46) < 0.01);
    QCOMPARE(OsselLogoGeometry::haloAlpha(false, 0.7), 0.14);
}

void ShellStatesTest::onboardingArtMotion()
{
    using namespace OnboardingArtMotion;
    QCOMPARE(controlSwatch(0), 0);
    // The time from 0 to 1 is spread over four swatches: 0.3 * 4 = 1.2, which is swatch 1.
    QCOMPARE(controlSwatch(0.3), 1);
    QCOMPARE(controlSwatch(1.0), 0); // floor(4) = 4 selects swatch 0 again
    QCOMPARE(smileProgress(0), 0.0);
    // The smile is complete at 0.55, and 0.22 / 0.55 = 0.4.
    QVERIFY(qFuzzyCompare(smileProgress(0.22), 0.4));
    // The eyes start later than the smile: at a progress of 0.4 they have not begun.
    QCOMPARE(smileEyes(smileProgress(0.22)), 0.0);
    QCOMPARE(smileProgress(0.55), 1.0);
    QCOMPARE(smileEyes(smileProgress(0.8)), 1.0);
    QCOMPARE(ringDiameter(1), 136.0);
    // The ring has faded out completely when it reaches its full diameter, so starting over from
    // there shows no jump.
    QCOMPARE(ringAlpha(1), 0.0);
    QVERIFY(qFuzzyCompare(playerProgress(0), 57.0));
}

// A core application is enough here, as the tests use state objects, models and plain functions
// but no window.
QTEST_GUILESS_MAIN(ShellStatesTest)
#include "shellstatestest.moc"
