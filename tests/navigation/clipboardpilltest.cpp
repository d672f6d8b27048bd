/*
 * Drives the clipboard check from three sides: through a full MainNavControllerState, through a
 * ClipboardPill built alone, and through the ClipboardLinks functions that sort and shorten
 * addresses. What the check asks of the rest of the program is answered by a MainNavNeighbours
 * table whose callbacks read and write a Memory on the test's stack, so a test steers the check
 * and sees its effects in one place. Where a controller is used, the table is installed before the
 * controller is built. Delays pass by advancing the FakeClock, which lets a test stop one
 * millisecond short of a limit.
 */
#include "browser/browsinglibrary.h"
#include "i18n/applocale.h"
#include "navigation/shortcutservice.h"
#include "navigation/customenginestore.h"
#include "navigation/browsersession.h"
#include "navigation/clipboardlinks.h"
#include "navigation/clipboardpill.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/tabmanagementservice.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/lifecycle.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "support/quiethttp.h"
#include "support/mainnavneighbours.h"
#include "support/testsupport.h"
#include "uikit/themepalette.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using navigation::MainNavControllerState;
using navigation::MainNavNeighbours;
namespace ClipboardLinks = navigation::ClipboardLinks;

// The copied-link pill: what the clipboard check does with a copied text, when it runs, and how
// the pill and the link sheet name a link.
class ClipboardPillTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void copiedTexts();
    void firstUseDialogComesOnce();
    void checksAtStartAndOnResume();
    void platformNames_data();
    void platformNames();
    void addresses();
    void anUnmountedScreenShowsAndAsksNothing();

private:
    // Plays the part of the stored clipboard settings. Only the latest handled text is compared,
    // so after copying A, then B, then A again, the second A counts as new.
    struct Memory {
        QString last;
        // While this is false the next claimPrompt succeeds and the check asks first. Tests that
        // are not about the dialog set it to true before checking.
        bool prompted = false;
        bool enabled = true;
        // Both lists keep order and repeats, so their sizes count the calls made so far.
        QStringList recorded;
        QStringList offered;
    };
    MainNavNeighbours neighbours(Memory &memory);

    // Must stay above m_library, which is built from it: members are initialized in declaration
    // order.
    platform::PrefsStore m_global;
    browser::BrowsingLibrary m_library{m_global};
};

void ClipboardPillTest::initTestCase()
{
    platform::PrefsStore::setInstance(&m_global);
    settings::BrowserPrefs::instance().initialize();
    // The language is fixed so that expected names do not depend on the machine's locale.
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
}

// Replaces the link offer and the clipboard group of the quiet table and leaves its other entries
// alone. The callbacks hold memory by reference, so it must outlive every use of the returned
// table.
MainNavNeighbours ClipboardPillTest::neighbours(Memory &memory)
{
    MainNavNeighbours n = testsupport::quietMainNavNeighbours(m_library);
    n.offerLink = [&memory](const QString &link) { memory.offered.append(link); };
    // Designated initializers must keep the order in which the fields are declared. In
    // claimPrompt, std::exchange returns the old flag and sets it: the first call sees false and
    // returns true, and later calls return false.
    n.clipboard = {.autoDetectEnabled = [&memory] { return memory.enabled; },
                   .shouldProcess = [&memory](const QString &text) { return text != memory.last; },
                   .claimPrompt = [&memory] { return !std::exchange(memory.prompted, true); },
                   .setAutoDetectEnabled = [&memory](bool on) { memory.enabled = on; },
                   .recordHandled =
                       [&memory](const QString &text) {
                           // The next shouldProcess compares against this value, so recording a
                           // text is what silences a second check of it.
                           memory.last = text;
                           memory.recorded.append(text);
                       }};
    return n;
}

// The steps share one controller and one Memory, so the counts build on each other: a step moved
// or added in the middle shifts the sizes expected after it.
void ClipboardPillTest::copiedTexts()
{
    // The clock is not handed to the controller, so it has to exist before anything that starts a
    // delay.
    platform::FakeClock clock;
    platform::FakeClipboard clipboard;
    Memory memory;
    // The dialog counts as already shown, so the checks below go straight to the pill or the
    // offer.
    memory.prompted = true;
    MainNavNeighbours::install(neighbours(memory));
    platform::PrefsStore store;
    navigation::TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("pill")));
    navigation::BrowserSession session(&tabs);
    platform::FakeLifecycle lifecycle;
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    MainNavControllerState nav(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    nav.initState();

    // A video-site address without a scheme: the pill, for 7 s.
    clipboard.setText(QStringLiteral("  www.youtube.com/watch?v=abc  "));
    nav.pill()->check();
    QVERIFY(nav.pill()->visible());
    QCOMPARE(nav.pill()->url(), QStringLiteral("https://www.youtube.com/watch?v=abc"));
    QCOMPARE(nav.pill()->platformName(), QStringLiteral("YouTube"));
    // The recorded text is trimmed but has no scheme added, unlike the pill's url. The repeat
    // check further down works because the trimmed form is what shouldProcess gets as well.
    QCOMPARE(memory.recorded, QStringList{QStringLiteral("www.youtube.com/watch?v=abc")});
    // Pins the limit from both sides: still visible one millisecond before pillShownMs, hidden on
    // the last one.
    clock.advance(MainNavControllerState::pillShownMs - 1);
    QVERIFY(nav.pill()->visible());
    clock.advance(1);
    QVERIFY(!nav.pill()->visible());
    // Hiding changes only the visibility; the address stays readable afterwards.
    QCOMPARE(nav.pill()->url(), QStringLiteral("https://www.youtube.com/watch?v=abc"));

    // The same text again shows nothing.
    nav.pill()->check();
    QVERIFY(!nav.pill()->visible());

    // Another web address goes to the quick downloader and is remembered.
    clipboard.setText(QStringLiteral("https://example.test/page"));
    nav.pill()->check();
    QVERIFY(!nav.pill()->visible());
    QCOMPARE(memory.offered, QStringList{QStringLiteral("https://example.test/page")});
    QCOMPARE(memory.recorded.last(), QStringLiteral("https://example.test/page"));

    // A sentence that merely holds ".com": nothing, nothing remembered.
    clipboard.setText(QStringLiteral("see the notes on example.com tomorrow"));
    nav.pill()->check();
    // Still the two texts from before. As the sentence was not recorded, a further check would
    // look at it again.
    QCOMPARE(memory.recorded.size(), 2);
    QCOMPARE(memory.offered.size(), 1);

    // A search redirect wrapping a video link is no pill; being an address, it is offered.
    clipboard.setText(QStringLiteral("https://www.google.com/url?q=https://youtu.be/x"));
    nav.pill()->check();
    QVERIFY(!nav.pill()->visible());
    QCOMPARE(memory.offered.size(), 2);

    // The pill's open button hides it and asks for the link sheet.
    clipboard.setText(QStringLiteral("https://www.instagram.com/reel/abc/"));
    nav.pill()->check();
    QVERIFY(nav.pill()->visible());
    // Attached after the check, so it counts just what the tap sends.
    QSignalSpy sheet(nav.pill(), &navigation::ClipboardPill::linkSheetRequested);
    nav.pill()->tap();
    QVERIFY(!nav.pill()->visible());
    QCOMPARE(sheet.size(), 1);
    QCOMPARE(sheet.first().first().toString(), QStringLiteral("https://www.instagram.com/reel/abc/"));
    // Lets the full showing time pass after the tap, so a hide left over from that showing would
    // fall due here and must not disturb anything.
    clock.advance(MainNavControllerState::pillShownMs);
    QVERIFY(!nav.pill()->visible());

    // Detection switched off: nothing is read.
    memory.enabled = false;
    clipboard.setText(QStringLiteral("https://vimeo.com/1"));
    nav.pill()->check();
    QVERIFY(!nav.pill()->visible());
    MainNavNeighbours::uninstall();
}

// Here prompted starts as false: the first check claims the dialog, and the link waits for
// promptAnswered instead of showing.
void ClipboardPillTest::firstUseDialogComesOnce()
{
    platform::FakeClock clock;
    platform::FakeClipboard clipboard;
    Memory memory;
    MainNavNeighbours::install(neighbours(memory));
    platform::PrefsStore store;
    navigation::TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("pill2")));
    navigation::BrowserSession session(&tabs);
    platform::FakeLifecycle lifecycle;
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    MainNavControllerState nav(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    nav.initState();
    QSignalSpy prompt(nav.pill(), &navigation::ClipboardPill::promptRequested);

    clipboard.setText(QStringLiteral("https://vimeo.com/1"));
    nav.pill()->check();
    QCOMPARE(prompt.size(), 1);
    QVERIFY(!nav.pill()->visible());
    // Declined: detection off, the text remembered, nothing shown.
    nav.pill()->promptAnswered(false);
    QVERIFY(!memory.enabled);
    QCOMPARE(memory.recorded, QStringList{QStringLiteral("https://vimeo.com/1")});
    QVERIFY(!nav.pill()->visible());

    // Switched on by hand, since the refusal turned it off. The claim is already spent, so the
    // second link gets its pill without another dialog.
    memory.enabled = true;
    clipboard.setText(QStringLiteral("https://vimeo.com/2"));
    nav.pill()->check();
    QCOMPARE(prompt.size(), 1);
    QVERIFY(nav.pill()->visible());
    // A late answer with nothing waiting changes nothing.
    nav.pill()->promptAnswered(false);
    // A refusal counts only for a waiting link; otherwise this one would have switched detection
    // off again.
    QVERIFY(memory.enabled);
    MainNavNeighbours::uninstall();
}

// No step calls check() itself: each pill here has to come from the delayed checks the controller
// starts.
void ClipboardPillTest::checksAtStartAndOnResume()
{
    platform::FakeClock clock;
    platform::FakeClipboard clipboard;
    platform::FakeLifecycle lifecycle;
    Memory memory;
    memory.prompted = true;
    MainNavNeighbours::install(neighbours(memory));
    platform::PrefsStore store;
    navigation::TabManagementService tabs(&store, testsupport::makeScratchDir(QStringLiteral("pill3")));
    navigation::BrowserSession session(&tabs);
    // Copied before initState, so the start check has a link to find.
    clipboard.setText(QStringLiteral("https://vimeo.com/1"));
    navigation::CustomEngineStore engines(&store);
    navigation::ShortcutService shortcuts(&store);
    MainNavControllerState nav(&store, &tabs, &session, &lifecycle, &testsupport::quietHttp(), &clipboard, &engines, &shortcuts);
    nav.initState();
    clock.advance(MainNavControllerState::clipboardCheckAtStartMs - 1);
    QVERIFY(!nav.pill()->visible());
    clock.advance(1);
    QVERIFY(nav.pill()->visible());
    // Clears the first pill, so that a visible pill below can only come from the resume check.
    nav.pill()->dismiss();

    clipboard.setText(QStringLiteral("https://vimeo.com/2"));
    // The first call takes the program away and the second brings it back; the delay is measured
    // from the return.
    lifecycle.setState(false, true);
    lifecycle.setState(true, false);
    clock.advance(MainNavControllerState::clipboardCheckOnResumeMs - 1);
    QVERIFY(!nav.pill()->visible());
    clock.advance(1);
    QVERIFY(nav.pill()->visible());
    QCOMPARE(nav.pill()->url(), QStringLiteral("https://vimeo.com/2"));

    // Gone: a later resume and a pending hide change nothing.
    nav.dispose();
    clipboard.setText(QStringLiteral("https://vimeo.com/3"));
    lifecycle.setState(false, true);
    lifecycle.setState(true, false);
    clock.advance(MainNavControllerState::pillShownMs);
    QCOMPARE(nav.pill()->url(), QStringLiteral("https://vimeo.com/2"));
    // Still visible although its time is over, and still with the second link: neither the hide
    // nor the resume check touched it.
    QVERIFY(nav.pill()->visible());
    MainNavNeighbours::uninstall();
}

// The pill decision, the name and the sheet label are separate answers and can disagree, so each
// has its own column. The Reddit row has a name key of its own, yet its label is the plain "Link".
void ClipboardPillTest::platformNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("pill");
    QTest::addColumn<QString>("nameKey");
    // Wider than the 32-bit colours so that -1 can mean "no colour". In 32 bits, -1 would be the
    // same as 0xFFFFFFFF, opaque white.
    QTest::addColumn<qint64>("color");
    QTest::addColumn<QString>("sheetLabel");
    QTest::addRow("youtube short") << "https://youtu.be/x" << true << "platform_youtube" << qint64(0xFFFF0000) << "YouTube";
    QTest::addRow("tiktok short") << "https://vm.tiktok.com/x" << true << "platform_tiktok" << qint64(0xFF010101) << "TikTok";
    QTest::addRow("facebook short domain") << "https://fb.com/x" << true << "platform_link" << qint64(-1) << "Link";
    QTest::addRow("reddit short") << "https://redd.it/x" << true << "platform_reddit" << qint64(0xFFFF4500) << "Link";
    QTest::addRow("dailymotion") << "https://dailymotion.com/video/x" << true << "platform_dailymotion" << qint64(-1) << "Link";
    QTest::addRow("rumble") << "https://rumble.com/v1" << true << "platform_rumble" << qint64(-1) << "Link";
    QTest::addRow("bilibili short") << "https://b23.tv/x" << true << "platform_bilibili" << qint64(-1) << "Link";
    QTest::addRow("soundcloud") << "https://soundcloud.com/a/b" << true << "platform_soundcloud" << qint64(0xFFFF5500) << "SoundCloud";
    // Substring tests: a longer name ending in the X domain is X.
    QTest::addRow("name ending in x.com") << "https://www.netflix.com/title/1" << true << "platform_x" << qint64(0xFF14171A) << "X";
    QTest::addRow("other site") << "https://example.test/" << false << "platform_link" << qint64(-1) << "Link";
    // The naming functions find "youtube.com" in the query, while isPillUrl turns the address
    // down. A name is therefore no sign that a link gets a pill.
    QTest::addRow("search redirect") << "https://www.google.com/url?q=youtube.com" << false << "platform_youtube"
                                     << qint64(0xFFFF0000) << "YouTube";
}

void ClipboardPillTest::platformNames()
{
    QFETCH(QString, url);
    QFETCH(bool, pill);
    QFETCH(QString, nameKey);
    QFETCH(qint64, color);
    QFETCH(QString, sheetLabel);
    QCOMPARE(ClipboardLinks::isPillUrl(url), pill);
    const ClipboardLinks::Platform platform = ClipboardLinks::platformOf(url);
    QCOMPARE(platform.nameKey, nameKey);
    // The colour is optional; an absent one is mapped to the -1 used in the table.
    QCOMPARE(platform.color ? qint64(*platform.color) : qint64(-1), color);
    QCOMPARE(ClipboardLinks::sheetLabel(url), sheetLabel);
}

void ClipboardPillTest::addresses()
{
    // The near-black TikTok and X colours lie below 0.04 and YouTube's red lies above it.
    QVERIFY(corvane::uikit::relativeLuminance(0xFF010101) < 0.04);
    QVERIFY(corvane::uikit::relativeLuminance(0xFF14171A) < 0.04);
    QVERIFY(corvane::uikit::relativeLuminance(0xFFFF0000) > 0.04);
    // The scheme, the query and the fragment go, and the doubled slash becomes one. A lone
    // trailing slash goes too, and text that is no address comes back unchanged.
    QCOMPARE(ClipboardLinks::addressLine(QStringLiteral("https://www.youtube.com//watch?v=1#t")), QStringLiteral("www.youtube.com/watch"));
    QCOMPARE(ClipboardLinks::addressLine(QStringLiteral("https://vimeo.com/")), QStringLiteral("vimeo.com"));
    QCOMPARE(ClipboardLinks::addressLine(QStringLiteral("not a url")), QStringLiteral("not a url"));
    // The prefix has 21 characters, so 29 more make 50, a length that is still returned whole.
    const QString fifty = QStringLiteral("https://example.test/") + QString(29, u'a');
    QCOMPARE(fifty.size(), 50);
    QCOMPARE(ClipboardLinks::shortAddress(fifty), fifty);
    const QString sixty = fifty + QString(10, u'b');
    // Of 60 characters the first 47 stay, and the one-character ellipsis makes the result 48 long.
    QCOMPARE(ClipboardLinks::shortAddress(sixty), sixty.left(47) + QStringLiteral("…"));
}

// Builds the pill without a controller, so the mounted flag can be flipped between any two steps.
void ClipboardPillTest::anUnmountedScreenShowsAndAsksNothing()
{
    platform::FakeClock clock;
    platform::FakeClipboard clipboard;
    Memory memory;
    // The pill gets a pointer into this table through a callback, so the table is declared first
    // and outlives it.
    const MainNavNeighbours table = neighbours(memory);
    bool mounted = false;
    // The third callback reads the local flag at the time of the call, so assigning mounted is
    // enough to change the answer.
    navigation::ClipboardPill pill({[&table] { return &table.clipboard; }, [&memory](const QString &link) { memory.offered.append(link); },
                                    [&mounted] { return mounted; }, [&clipboard]() -> platform::Clipboard & { return clipboard; }});
    QSignalSpy prompts(&pill, &navigation::ClipboardPill::promptRequested);
    QSignalSpy sheets(&pill, &navigation::ClipboardPill::linkSheetRequested);
    const QString link = QStringLiteral("https://www.youtube.com/watch?v=abc");
    clipboard.setText(link);

    // Not mounted: no dialog, no pill, and the text stays unhandled for later.
    pill.check();
    QCOMPARE(prompts.size(), 0);
    QVERIFY(!pill.visible());
    // The one-time claim was not spent either: the next check can still raise the dialog.
    QVERIFY(memory.recorded.isEmpty());

    // Mounted: the first-use dialog; its answer counts only while the screen is up.
    mounted = true;
    pill.check();
    QCOMPARE(prompts.size(), 1);
    mounted = false;
    // The answer is dropped but the link keeps waiting, which is why the same answer works once
    // the screen is back.
    pill.promptAnswered(true);
    QVERIFY(!pill.visible());
    mounted = true;
    pill.promptAnswered(true);
    QVERIFY(pill.visible());
    QCOMPARE(memory.recorded, QStringList{link});

    // The pill's time runs out, or it is tapped, after the screen went: nothing moves.
    mounted = false;
    // The hide falls due while the screen is away and does nothing, so the pill is still there for
    // the taps below.
    clock.advance(navigation::ClipboardPill::kShownMs);
    QVERIFY(pill.visible());
    pill.tap();
    QCOMPARE(sheets.size(), 0);
    mounted = true;
    // The ignored tap used nothing up: the same pill still opens the sheet once.
    pill.tap();
    QCOMPARE(sheets.size(), 1);
    QVERIFY(!pill.visible());
}

// Runs on a QCoreApplication, without a window system. The moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ClipboardPillTest)
#include "clipboardpilltest.moc"
