/*
 * Drives a browser page's tools through fake web views: messages are posted on the page's
 * channels, and signals, recorded scripts and stored settings are then checked. Each test that
 * needs a page builds its own Fixture, opens tabs in it, and reaches a tab's fake controller by
 * index to finish loads or post messages. Answers that may come through the event loop are
 * awaited, while those due at once are compared straight away. Site settings and the interface
 * language are process-wide, so tests must put them back. The text, date and address helpers are
 * called directly, without a page.
 */
#include "browser/browsertab.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "i18n/applocale.h"
#include "i18n/browserwindowstrings.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "settings/sitesettingsservice.h"
#include "webview/cookiemirror.h"
#include "webview/fakewebviewcontroller.h"
#include "webview/pagechannels.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkCookie>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace corvane;
using namespace corvane::browser;
using settings::SiteCapability;
using settings::SitePermissionState;
using webview::FakeWebViewController;
namespace Channels = webview::PageChannels;

namespace {

// Member order matters here: members are built from top to bottom and destroyed in reverse. The
// page state takes the library, the kept tabs, the filters and the clipboard, so it has to stay
// last, and the library has to follow the prefs it is built on.
struct Fixture {
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    // What the page's tools copy into and answer the page's reads from.
    platform::FakeClipboard clipboard;
    BrowsingLibrary library{prefs};
    corvane::testsupport::UnkeptPrivateTabs kept;
    corvane::testsupport::PageFilters filters;
    corvane::testsupport::TestBrowserPage state{&library, [](BrowserTab *tab) { return new FakeWebViewController(tab->id()); },
                                                corvane::testsupport::quietPageNeighbours(kept.unkeptTabs, filters, clipboard)};

    Fixture()
    {
        // The site settings are one instance for the whole process. Cleared before and after, a
        // decision stored by one test can't answer a request in the next, which would then see no
        // dialog.
        settings::SiteSettingsService::instance().clearAll();
        // Time as the real clock gives it: far from the epoch.
        clock.advance(1'700'000'000'000);
    }
    ~Fixture()
    {
        settings::SiteSettingsService::instance().clearAll();
    }
    // The cast gives null if the tab's controller is no FakeWebViewController, and the index is
    // not checked here, so a test has to know its tab order. The view belongs to the tab: fetch it
    // again, or take it beforehand, when tabs are closed.
    FakeWebViewController *view(int i) { return qobject_cast<FakeWebViewController *>(state.tabs()->at(i)->controller()); }
    BrowserTab *openAt(const QString &url, bool isPrivate = false)
    {
        // Adding a tab doesn't complete its load; the test does that itself through the fake view.
        // Code that must act between the two steps, such as attaching a cookie mirror, has to call
        // addNewTab and finishLoad separately.
        BrowserTab *tab = state.pageTabs()->addNewTab(url, isPrivate);
        view(state.tabs()->indexOf(tab))->finishLoad(QUrl(url));
        return tab;
    }
    QStringList scriptsOf(int i, const QString &prefix)
    {
        // Scripts keep the order in which the view recorded them, and the list grows through the
        // whole test. Callers rely on both when they take the last one or skip the earlier
        // replies.
        QStringList out;
        for (const QString &s : view(i)->scripts) {
            if (s.startsWith(prefix))
                out.append(s);
        }
        return out;
    }
};

// The capabilities go in as raw JSON, so a row can pass a value of the wrong type. The second
// argument is the tail of the object: by default it carries request id 7, and an empty string
// leaves the id out. Both are filled in by one arg call, so a percent sign in the first is not
// taken for a placeholder.
QString permRequest(const char *caps, const QString &extra = QStringLiteral(",\"reqId\":7"))
{
    return QStringLiteral("{\"caps\":%1,\"kind\":\"getUserMedia\",\"host\":\"page.test\"%2}")
        .arg(QString::fromUtf8(caps), extra);
}

} // namespace

// The page's channels for presses, the clipboard and site permissions, over fake views.
class PageToolsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all the tests. Test mode points the standard paths at separate test
    // locations, so that a run doesn't read or write the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void linkMessages_data();
    void linkMessages();
    void imageMessagesFollowTheCurrentTabAndTheGap();
    void sheetTextsAreShortened_data();
    void sheetTextsAreShortened();
    void imageSearchEncodesTheAddress();
    void imageSearchUploadIsPressedOncePerPage();
    void clipboardReachesThePageUnchangedButForCR();
    void permissionRequests_data();
    void permissionRequests();
    void permissionHostIsThePagesOwn();
    void privateTabsStoreNothing();
    void engineRequestsFollowTheStoredDecision();
    void blockedSitesLoseTheirCookiesAfterEachLoad();
    void edgeSwipes_data();
    void edgeSwipes();
    void swipeStaysWithItsTab_data();
    void swipeStaysWithItsTab();
    void lastVisitTexts_data();
    void lastVisitTexts();
    void lastVisitComesFromTheHistory();
    void olderVisitIsDatedInTheInterfaceLanguage_data();
    void olderVisitIsDatedInTheInterfaceLanguage();
    void newTabIsTitledInTheInterfaceLanguage();
    void lastVisitTimesAreChecked_data();
    void lastVisitTimesAreChecked();
    void siteInfoProbeAnswers_data();
    void siteInfoProbeAnswers();
    void siteInfoSheetGathersTheCurrentTab();
    void clearingSiteCookiesTakesThatSitesAloneAndReloads();
};

void PageToolsTest::linkMessages_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("opens");
    QTest::addRow("link") << R"({"url":"https://a.test/x","text":"Go"})" << true;
    QTest::addRow("no text") << R"({"url":"http://a.test/"})" << true;
    QTest::addRow("empty url") << R"({"url":"","text":"Go"})" << false;
    QTest::addRow("missing url") << R"({"text":"Go"})" << false;
    // The raw string needs its own delimiter x, because the payload contains a closing bracket
    // followed by a quote, which would end a plain raw string in the middle.
    QTest::addRow("javascript") << R"x({"url":"javascript:alert(1)","text":"Go"})x" << false;
    // Valid JSON, but no object: the address inside must not be picked out of it.
    QTest::addRow("list") << R"(["https://a.test/"])" << false;
    QTest::addRow("not json") << "https://a.test/" << false;
}

void PageToolsTest::linkMessages()
{
    QFETCH(QString, payload);
    QFETCH(bool, opens);
    Fixture f;
    BrowserTab *tab = f.openAt(QStringLiteral("https://page.test/"));
    f.openAt(QStringLiteral("https://other.test/"));
    QSignalSpy sheets(&f.state, &PlatformBrowserPageState::linkSheetRequested);
    // A background tab's link message opens its sheet too: only images are held to the top tab.
    f.view(0)->post(Channels::LinkLongPress, payload);
    // Compared without waiting, so the signal has to be emitted while the message is being posted.
    QCOMPARE(sheets.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(sheets.first().at(0).value<BrowserTab *>(), tab);
}

void PageToolsTest::imageMessagesFollowTheCurrentTabAndTheGap()
{
    Fixture f;
    f.openAt(QStringLiteral("https://back.test/"));
    BrowserTab *front = f.openAt(QStringLiteral("https://page.test/"));
    QSignalSpy sheets(&f.state, &PlatformBrowserPageState::imageSheetRequested);
    // The title is padded on purpose: the sheet is expected to receive it trimmed, as "Cat", along
    // with the host taken from the image's address.
    const QString image = QString::fromUtf8(R"({"url":"https://img.test/a.png","title":"  Cat  ","linkUrl":"","pageUrl":"x"})");

    f.view(0)->post(Channels::ImageLongPress, image);
    QCOMPARE(sheets.size(), 0); // from the background tab

    // Neither a data address nor a message that is no object starts the gap.
    f.view(1)->post(Channels::ImageLongPress, QString::fromUtf8(R"({"url":"data:image/png;base64,AA"})"));
    f.view(1)->post(Channels::ImageLongPress, QStringLiteral("[1]"));
    QCOMPARE(sheets.size(), 0);
    // The time of the last sheet is still 0, so the refused messages left no mark. Had they set
    // it, the good message that follows at the same clock time would be swallowed by the gap.
    QCOMPARE(f.state.pageTools()->lastImageSheetMs(), 0);

    f.view(1)->post(Channels::ImageLongPress, image);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets.first().at(0).value<BrowserTab *>(), front);
    QCOMPARE(sheets.first().at(2).toString(), QStringLiteral("Cat"));
    QCOMPARE(sheets.first().at(3).toString(), QStringLiteral("img.test"));
    // Half a second after the first sheet the same press is dropped. The dropped press must not
    // restart the gap: the next one comes only 400 ms after it, yet is accepted because it is 900
    // ms after the sheet that did open.
    f.clock.advance(500);
    f.view(1)->post(Channels::ImageLongPress, image);
    QCOMPARE(sheets.size(), 1);
    f.clock.advance(400); // 900 ms after the first
    f.view(1)->post(Channels::ImageLongPress, image);
    QCOMPARE(sheets.size(), 2);

    f.state.dispose();
    // Far more than the gap, so that the missing third sheet can only come from the page having
    // been disposed.
    f.clock.advance(5000);
    f.view(1)->post(Channels::ImageLongPress, image);
    QCOMPARE(sheets.size(), 2);
}

void PageToolsTest::sheetTextsAreShortened_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("shown");
    QTest::addRow("60 stays whole") << 60 << 60;
    // The limit is 60 characters, but a longer text is cut below it: 61 letters become 57 letters
    // and one ellipsis character, 58 in all.
    QTest::addRow("61 is cut") << 61 << 58;
    QTest::addRow("short") << 5 << 5;
}

void PageToolsTest::sheetTextsAreShortened()
{
    QFETCH(int, length);
    QFETCH(int, shown);
    const QString text(length, QLatin1Char('a'));
    const QString out = PageTools::shortenForSheet(text);
    QCOMPARE(out.size(), shown);
    // The ellipsis is a single character, U+2026, not three dots, which is why it adds just one to
    // the length.
    QCOMPARE(out.endsWith(QChar(0x2026)), length > 60);
}

void PageToolsTest::imageSearchEncodesTheAddress()
{
    // The address has its own query, with characters that mean something in a query. Left
    // unescaped, its "&y=2" would become a second parameter of the search address and the image
    // address would be cut short.
    const QUrl url(PageTools::imageSearchUrl(QStringLiteral("https://img.test/a b.png?x=1&y=2")));
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.path(), QStringLiteral("/uploadbyurl"));
    // The fully encoded form is compared, since a decoded one would hide whether the escaping was
    // done. The space turns into a plus sign, and the inner "?", "=" and "&" into %3F, %3D and
    // %26.
    QCOMPARE(url.query(QUrl::FullyEncoded),
             QStringLiteral("url=https%3A%2F%2Fimg.test%2Fa+b.png%3Fx%3D1%26y%3D2"));
}

void PageToolsTest::imageSearchUploadIsPressedOncePerPage()
{
    // The directory and the picture in it are removed when this goes out of scope, so it has to
    // outlive the pages that read the file.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    QFile file(picture);
    // The three bytes written here are the same ones handed to the expected script below. Closing
    // the file then makes sure they are on disk before a page reads them.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("png") == 3);
    file.close();
    const QUrl upload(QStringLiteral("https://lens.google.com/upload"));
    const QString handOver =
        PageTools::imageSearchUploadScript(QStringLiteral("picture.png"), QStringLiteral("image/png"), "png");
    // A file name is a string of the script, whatever it holds.
    QVERIFY(PageTools::imageSearchUploadScript(QStringLiteral("a\"b');x.png"), QStringLiteral("image/png"), "x")
                .contains(QStringLiteral("new File([bytes], \"a\\\"b');x.png\", {type: \"image/png\"})")));
    // Counts scripts equal to the whole expected text, so a press counts only when the file's
    // name, its type and its bytes all came out right.
    const auto presses = [&](Fixture &f) { return f.view(0)->scripts.count(handOver); };

    Fixture f;
    PlatformBrowserPageState::PageArgs args;
    args.initialUrl = upload.toString();
    // The path is given with the page's opening arguments; the page then acts on it as loads
    // finish. Opening the page makes its tab the first one, hence view 0.
    args.imageSearchUploadPath = picture;
    f.state.open(args);
    FakeWebViewController *view = f.view(0);
    // Another site's page is never pressed, and its chooser asks the user.
    view->finishLoad(QUrl(QStringLiteral("https://other.test/upload")));
    QCOMPARE(presses(f), 0);
    QVERIFY(view->takeFileChooserAnswer(QUrl(QStringLiteral("https://other.test/upload"))).isEmpty());
    // The first load on the service's own address hands the picture over. The other site's load
    // before it must not have used up the one chance.
    view->finishLoad(upload);
    QCOMPARE(presses(f), 1);
    // The answer is for the service's own pages, once.
    QVERIFY(view->takeFileChooserAnswer(QUrl(QStringLiteral("https://evil.test/upload"))).isEmpty());
    // The address differs from the upload page by its query, so the match is on the site and not
    // on the full address. The refused question from the other host just before did not use up the
    // answer.
    QCOMPARE(view->takeFileChooserAnswer(QUrl(QStringLiteral("https://lens.google.com/upload?ep=1"))), QStringList{picture});
    // The path was given out by the call above, so a second chooser on the very same page gets
    // nothing.
    QVERIFY(view->takeFileChooserAnswer(upload).isEmpty());
    // The same page again is not pressed again; another page of the service is.
    view->finishLoad(upload);
    QCOMPARE(presses(f), 1);
    view->finishLoad(QUrl(QStringLiteral("https://lens.google.com/search?p=1")));
    QCOMPARE(presses(f), 2);

    // Without an upload path, or with a file that has gone, nothing is pressed.
    Fixture plain;
    // The further fixtures live alongside the first. Each has its own page and tabs, so the
    // presses counted in one say nothing about another.
    PlatformBrowserPageState::PageArgs none;
    none.initialUrl = upload.toString();
    plain.state.open(none);
    plain.view(0)->finishLoad(upload);
    QCOMPARE(presses(plain), 0);
    Fixture gone;
    PlatformBrowserPageState::PageArgs missing = args;
    missing.imageSearchUploadPath = dir.filePath(QStringLiteral("gone.png"));
    gone.state.open(missing);
    // Has to be registered before the load that logs the line. Qt Test also fails the test if an
    // expected message never comes, so this checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, "[ImageSearch] the file to upload is not there any more");
    gone.view(0)->finishLoad(upload);
    QCOMPARE(presses(gone), 0);
    QVERIFY(gone.view(0)->takeFileChooserAnswer(upload).isEmpty());
}

void PageToolsTest::clipboardReachesThePageUnchangedButForCR()
{
    Fixture f;
    BrowserTab *tab = f.openAt(QStringLiteral("https://page.test/"));
    // The text holds what could break a script string: a backslash, a single quote and a line
    // break. In the reply below the backslash is doubled, the quote is escaped, the CR is gone and
    // the LF is written as an escape.
    f.clipboard.setText(QStringLiteral("a\\b'c\r\nd"));
    // A read is answered with the real text only shortly after the user's input in that tab, so
    // the gesture has to be noted before the message is posted.
    f.state.gestures().noteGesture(tab->id());
    f.view(0)->post(Channels::Clipboard, QStringLiteral("read"));
    QCOMPARE(f.scriptsOf(0, QStringLiteral("if(window.__corvaneClipRes)")),
             QStringList{QStringLiteral("if(window.__corvaneClipRes){window.__corvaneClipRes('a\\\\b\\'c\\nd');"
                                        "window.__corvaneClipRes=null;}")});
    // Without the user's input in the last 5 s the page's read completes empty.
    f.clock.advance(5001);
    f.view(0)->post(Channels::Clipboard, QStringLiteral("read"));
    // The first reply is still in the list, so the last one is looked at. The page gets an empty
    // string rather than no answer, so its callback is still called and then cleared.
    QCOMPARE(f.scriptsOf(0, QStringLiteral("if(window.__corvaneClipRes)")).last(),
             QStringLiteral("if(window.__corvaneClipRes){window.__corvaneClipRes('');window.__corvaneClipRes=null;}"));
}

void PageToolsTest::permissionRequests_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("camera"); // stored before: 0 ask, 1 grant, 2 block
    QTest::addColumn<int>("microphone");
    QTest::addColumn<int>("dialog"); // -1 no dialog, else its answer (1 allow)
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("reply"); // empty: none
    QTest::addColumn<int>("storedCamera");
    QTest::addColumn<int>("storedMicrophone");
    const QStringList both{QStringLiteral("camera"), QStringLiteral("microphone")};
    // The dialog lists both capabilities although the camera is already granted: one that is still
    // to ask puts the whole request to the user. Allowing it stores a grant for both.
    QTest::addRow("camera granted, allow") << permRequest(R"(["camera","microphone"])") << 1 << 0 << 1 << both
                                           << "window.__cvSitePermReply(7, true);" << 1 << 1;
    // The camera is named twice but listed once, and the lines keep the order of the request.
    // Blocking stores a block for each of the two.
    QTest::addRow("block declines and stores") << permRequest(R"(["microphone","camera","camera"])") << 0 << 0 << 0
                                               << QStringList{QStringLiteral("microphone"), QStringLiteral("camera")}
                                               << "window.__cvSitePermReply(7, false);" << 2 << 2;
    // One stored block refuses the whole request without a question, even beside a granted camera,
    // and the stored values stay as they were.
    QTest::addRow("stored block at once") << permRequest(R"(["camera","microphone"])") << 1 << 2 << -1 << QStringList()
                                          << "window.__cvSitePermReply(7, false);" << 1 << 2;
    QTest::addRow("all granted at once") << permRequest(R"(["camera","microphone"])") << 1 << 1 << -1 << QStringList()
                                         << "window.__cvSitePermReply(7, true);" << 1 << 1;
    // A word that is not known refuses the request at once; the user is not asked about it.
    QTest::addRow("unknown word") << permRequest(R"(["bluetooth"])") << 0 << 0 << -1 << QStringList()
                                  << "window.__cvSitePermReply(7, false);" << 0 << 0;
    // An empty list is refused. Taken as "everything asked for is granted", it would have been
    // answered yes.
    QTest::addRow("no caps") << permRequest(R"([])") << 0 << 0 << -1 << QStringList()
                             << "window.__cvSitePermReply(7, false);" << 0 << 0;
    // Without an id the reply still goes out, with null in its place.
    QTest::addRow("no reqId") << permRequest(R"(["camera"])", QString()) << 0 << 0 << -1 << QStringList()
                              << "window.__cvSitePermReply(null, false);" << 0 << 0;
    // Whatever id the page sends goes back as JSON, never as script text.
    QTest::addRow("id is script") << permRequest(R"(["camera"])", QStringLiteral(",\"reqId\":\"1);alert(1\""))
                                  << 2 << 0 << -1 << QStringList()
                                  << "window.__cvSitePermReply(\"1);alert(1\", false);" << 2 << 0;
    // A message that is no object is dropped silently: no reply, since there is no id to answer,
    // and no warning either. The next two rows are objects with a malformed list, and for those a
    // warning is expected.
    QTest::addRow("a list") << R"(["camera"])" << 0 << 0 << -1 << QStringList() << QString() << 0 << 0;
    QTest::addRow("caps not a list") << permRequest(R"("camera")") << 0 << 0 << -1 << QStringList() << QString() << 0 << 0;
    // One entry that is no text spoils the whole message. The camera before it is not asked about
    // on its own, and nothing is stored.
    QTest::addRow("caps entry not text") << permRequest(R"(["camera",3])") << 0 << 0 << -1 << QStringList() << QString()
                                         << 0 << 0;
}

void PageToolsTest::permissionRequests()
{
    QFETCH(QString, message);
    QFETCH(int, camera);
    QFETCH(int, microphone);
    QFETCH(int, dialog);
    QFETCH(QStringList, lines);
    QFETCH(QString, reply);
    QFETCH(int, storedCamera);
    QFETCH(int, storedMicrophone);
    Fixture f;
    auto &sites = settings::SiteSettingsService::instance();
    // A 0 is not written, so those rows run against a site with no stored decision rather than one
    // with "ask" stored.
    if (camera)
        sites.setPermission(QStringLiteral("page.test"), SiteCapability::Camera, SitePermissionState(camera));
    if (microphone)
        sites.setPermission(QStringLiteral("page.test"), SiteCapability::Microphone, SitePermissionState(microphone));
    f.openAt(QStringLiteral("https://www.page.test/room"));
    QSignalSpy dialogs(&f.state, &PlatformBrowserPageState::sitePermissionDialogRequested);
    // Rows without a reply are told apart by their text: those that mention "caps" must log the
    // failure, and the bare list must not be expected to, as a message that never comes would fail
    // the test.
    if (reply.isEmpty() && message.contains(QLatin1StringView("caps")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[SitePerm\\] channel handler failed: ")));
    f.view(0)->post(Channels::SitePermission, message);
    QCOMPARE(dialogs.size(), dialog < 0 ? 0 : 1);
    if (dialog >= 0) {
        QCOMPARE(dialogs.first().at(1).toString(), QStringLiteral("page.test"));
        QCOMPARE(dialogs.first().at(2).toStringList(), lines);
        // The page must hear nothing while the question is still open; the reply belongs to the
        // user's answer alone.
        QVERIFY(f.scriptsOf(0, QStringLiteral("window.__cvSitePermReply")).isEmpty());
        f.state.pageTools()->answerSitePermissionDialog(dialogs.first().at(0).toInt(), dialog == 1);
    }
    if (reply.isEmpty()) {
        // A reply may be delivered through the event loop, so the loop gets a turn before its
        // absence is taken as proof.
        QCoreApplication::processEvents();
        QVERIFY(f.scriptsOf(0, QStringLiteral("window.__cvSitePermReply")).isEmpty());
    } else {
        QTRY_COMPARE(f.scriptsOf(0, QStringLiteral("window.__cvSitePermReply")), QStringList{reply});
    }
    const auto stored = sites.permissionsFor(QStringLiteral("page.test"));
    QCOMPARE(int(stored.stateFor(SiteCapability::Camera)), storedCamera);
    QCOMPARE(int(stored.stateFor(SiteCapability::Microphone)), storedMicrophone);
}

void PageToolsTest::permissionHostIsThePagesOwn()
{
    Fixture f;
    auto &sites = settings::SiteSettingsService::instance();
    f.openAt(QStringLiteral("https://evil.test/"));
    QSignalSpy dialogs(&f.state, &PlatformBrowserPageState::sitePermissionDialogRequested);
    // The message claims another site; the question and the stored answer are for the page's own.
    f.view(0)->post(Channels::SitePermission,
                    QString::fromUtf8(R"({"reqId":1,"caps":["camera"],"host":"bank.test"})"));
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs.first().at(1).toString(), QStringLiteral("evil.test"));
    f.state.pageTools()->answerSitePermissionDialog(dialogs.first().at(0).toInt(), true);
    QTRY_COMPARE(f.scriptsOf(0, QStringLiteral("window.__cvSitePermReply")).size(), 1);
    // "Ask" is what a site without a stored decision gives, so this shows that nothing was written
    // for the claimed host.
    QCOMPARE(sites.permissionsFor(QStringLiteral("bank.test")).stateFor(SiteCapability::Camera), SitePermissionState::Ask);
    QCOMPARE(sites.permissionsFor(QStringLiteral("evil.test")).stateFor(SiteCapability::Camera), SitePermissionState::Grant);
}

void PageToolsTest::privateTabsStoreNothing()
{
    Fixture f;
    auto &sites = settings::SiteSettingsService::instance();
    f.openAt(QStringLiteral("https://page.test/"), true);
    QSignalSpy dialogs(&f.state, &PlatformBrowserPageState::sitePermissionDialogRequested);
    // Two rounds, because one refusal alone proves little: had it been remembered, the second
    // request would be declined without a dialog and the count would stay at 1.
    for (int i = 0; i < 2; ++i) {
        f.view(0)->post(Channels::SitePermission, permRequest(R"(["location"])"));
        QCOMPARE(dialogs.size(), i + 1); // asks again: nothing was kept
        f.state.pageTools()->answerSitePermissionDialog(dialogs.last().at(0).toInt(), false);
        QTRY_COMPARE(f.scriptsOf(0, QStringLiteral("window.__cvSitePermReply")).size(), i + 1);
        QCOMPARE(sites.permissionsFor(QStringLiteral("page.test")).stateFor(SiteCapability::Location),
                 SitePermissionState::Ask);
    }
    // A second request while a dialog is open opens a second dialog; closing the page answers both no.
    f.view(0)->post(Channels::SitePermission, permRequest(R"(["location"])"));
    // Its own id, 8, tells its reply apart from that of the first request, which has 7.
    f.view(0)->post(Channels::SitePermission, permRequest(R"(["location"])", QStringLiteral(",\"reqId\":8")));
    QCOMPARE(f.state.pageTools()->openPermissionDialogs(), 2);
    f.state.dispose();
    // Two replies from the loop above plus one for each open dialog make 4; the first two are
    // skipped below so that only the closing is checked.
    QTRY_COMPARE(f.scriptsOf(0, QStringLiteral("window.__cvSitePermReply")).size(), 4);
    // Both open requests are answered no, in whichever order the dialogs are closed.
    QStringList replies = f.scriptsOf(0, QStringLiteral("window.__cvSitePermReply")).mid(2);
    replies.sort();
    QCOMPARE(replies, QStringList({QStringLiteral("window.__cvSitePermReply(7, false);"),
                                   QStringLiteral("window.__cvSitePermReply(8, false);")}));
}

void PageToolsTest::engineRequestsFollowTheStoredDecision()
{
    Fixture f;
    auto &sites = settings::SiteSettingsService::instance();
    f.openAt(QStringLiteral("https://page.test/"));
    const QUrl origin(QStringLiteral("https://page.test"));
    QSignalSpy dialogs(&f.state, &PlatformBrowserPageState::sitePermissionDialogRequested);
    sites.setPermission(QStringLiteral("page.test"), SiteCapability::Camera, SitePermissionState::Grant);
    // This is the engine's own permission question, not a message from the page's script. It is
    // answered from the same stored decisions, so the grant above is enough and no dialog opens.
    f.view(0)->requestFeature(origin, webview::EngineFeature::Camera);
    QTRY_COMPARE(f.view(0)->featureAnswers.size(), 1);
    QVERIFY(f.view(0)->featureAnswers.last().granted);
    QCOMPARE(dialogs.size(), 0);
    // Camera and microphone together: the microphone is still to ask.
    f.view(0)->requestFeature(origin, webview::EngineFeature::CameraAndMicrophone);
    QCOMPARE(dialogs.size(), 1);
    f.state.pageTools()->answerSitePermissionDialog(dialogs.last().at(0).toInt(), false);
    QTRY_COMPARE(f.view(0)->featureAnswers.size(), 2);
    QVERIFY(!f.view(0)->featureAnswers.last().granted);
    // The refusal covers everything that was asked for together, so the camera's earlier grant is
    // replaced by a block.
    QCOMPARE(sites.permissionsFor(QStringLiteral("page.test")).stateFor(SiteCapability::Camera), SitePermissionState::Block);
    // A frame of another origin gets nothing, without a question.
    f.view(0)->requestFeature(QUrl(QStringLiteral("https://ads.test")), webview::EngineFeature::Geolocation);
    // Compared without waiting: a foreign origin has to be refused on the spot, while the answers
    // above may come later.
    QCOMPARE(f.view(0)->featureAnswers.size(), 3);
    QVERIFY(!f.view(0)->featureAnswers.last().granted);
    QCOMPARE(dialogs.size(), 1);
}

void PageToolsTest::blockedSitesLoseTheirCookiesAfterEachLoad()
{
    Fixture f;
    webview::CookieMirror mirror;
    const auto cookie = [](const char *name, const char *domain, const char *path) {
        QNetworkCookie c(name, "v");
        c.setDomain(QString::fromLatin1(domain));
        c.setPath(QString::fromLatin1(path));
        return c;
    };
    mirror.insert(cookie("host", "page.test", "/"));
    // A domain cookie with a narrower path. It must go as well, although the page that loads, /b,
    // lies outside /deep: the purge goes by site and not by what the page would be sent.
    mirror.insert(cookie("wide", ".page.test", "/deep"));
    mirror.insert(cookie("other", "other.test", "/"));
    // A cookie of a subdomain belongs to another host here and stays, so two of the four cookies
    // are purged.
    mirror.insert(cookie("sub", "sub.page.test", "/"));
    // The tab is not opened with the fixture's helper, because the mirror has to be attached
    // before the load finishes; the purge is looked for right after each load.
    BrowserTab *tab = f.state.pageTabs()->addNewTab(QStringLiteral("https://page.test/a"));
    f.view(0)->setCookieMirror(&mirror);
    f.view(0)->finishLoad(QUrl(QStringLiteral("https://page.test/a")));
    QCOMPARE(mirror.all().size(), 4); // cookies allowed: nothing goes
    settings::SiteSettingsService::instance().setPermission(QStringLiteral("page.test"), SiteCapability::Cookies,
                                                            SitePermissionState::Block);
    QTest::ignoreMessage(QtInfoMsg, "[SitePerm] purged 2 cookies for page.test");
    f.view(0)->finishLoad(QUrl(QStringLiteral("https://page.test/b")));
    QStringList left;
    for (const QNetworkCookie &c : mirror.all())
        left.append(QString::fromLatin1(c.name()));
    QCOMPARE(left, (QStringList{QStringLiteral("other"), QStringLiteral("sub")}));
    // Nothing left: no line.
    f.view(0)->finishLoad(QUrl(QStringLiteral("https://page.test/c")));
    Q_UNUSED(tab)
}

void PageToolsTest::edgeSwipes_data()
{
    QTest::addColumn<double>("pressX");
    QTest::addColumn<QPointF>("move");    // from the press
    QTest::addColumn<double>("progress"); // while at the move
    QTest::addColumn<bool>("fromLeft");
    QTest::addColumn<int>("backs");
    QTest::addColumn<int>("forwards");
    // The edge zone is 40 px wide, with 40 itself inside. Progress is the distance moved inwards
    // divided by 64 and held at 1, so 32 px show 0.5 and 80 px show 1.
    QTest::addRow("40 is the left edge") << 40.0 << QPointF(64, 0) << 1.0 << true << 1 << 0;
    QTest::addRow("41 is not") << 41.0 << QPointF(64, 0) << 0.0 << true << 0 << 0;
    QTest::addRow("right edge halfway") << 990.0 << QPointF(-32, 0) << 0.5 << false << 0 << 0;
    QTest::addRow("right edge the wrong way") << 990.0 << QPointF(32, 0) << 0.0 << false << 0 << 0;
    QTest::addRow("right edge forward") << 990.0 << QPointF(-80, 10) << 1.0 << false << 0 << 1;
    // One pixel short: the indicator stands at 63/64, almost full, but letting go takes no step.
    QTest::addRow("63 px does nothing") << 10.0 << QPointF(63, 0) << 63.0 / 64 << true << 0 << 0;
    QTest::addRow("64 px goes back") << 10.0 << QPointF(64, 32) << 1.0 << true << 1 << 0;
    // The release is judged more strictly than the indicator. Here 60 down on 100 across still
    // shows full progress but takes no step, while 32 down on 64 across in the row above does go
    // back.
    QTest::addRow("100 right 60 down") << 10.0 << QPointF(100, 60) << 1.0 << true << 0 << 0;
    QTest::addRow("too steep to show") << 10.0 << QPointF(30, 40) << 0.0 << true << 0 << 0;
}

void PageToolsTest::edgeSwipes()
{
    QFETCH(double, pressX);
    QFETCH(QPointF, move);
    QFETCH(double, progress);
    QFETCH(bool, fromLeft);
    QFETCH(int, backs);
    QFETCH(int, forwards);
    Fixture f;
    f.openAt(QStringLiteral("https://page.test/"));
    f.view(0)->setHistory(true, true);
    const QPointF press(pressX, 300);
    // The 1000 given with the press is the width, which puts 990 within the 40 px of the right
    // edge. Press, move and release have to come in this order, as the later calls carry on the
    // swipe that the press began.
    f.state.pageTools()->onWebAreaPointerDown(press, 1000);
    f.state.pageTools()->onWebAreaPointerMove(press + move);
    QCOMPARE(f.state.pageTools()->swipeProgress(), progress);
    // The side means something only while the indicator shows, so rows with no progress leave it
    // unchecked.
    if (progress > 0)
        QCOMPARE(f.state.pageTools()->swipeFromLeading(), fromLeft);
    f.state.pageTools()->onWebAreaPointerUp(press + move);
    // The indicator is hidden at once on release, while the step back or forward may follow
    // through the event loop and is waited for.
    QCOMPARE(f.state.pageTools()->swipeProgress(), 0.0);
    QTRY_COMPARE(f.view(0)->backs, backs);
    QTRY_COMPARE(f.view(0)->forwards, forwards);
    // No history: the swipe hides its indicator and does nothing more.
    f.view(0)->setHistory(false, false);
    f.state.pageTools()->onWebAreaPointerDown(QPointF(5, 300), 1000);
    f.state.pageTools()->onWebAreaPointerMove(QPointF(100, 300));
    f.state.pageTools()->onWebAreaPointerUp(QPointF(100, 300));
    QCoreApplication::processEvents();
    QCOMPARE(f.view(0)->backs, backs);
    // A cancel forgets the swipe.
    f.state.pageTools()->onWebAreaPointerDown(QPointF(5, 300), 1000);
    f.state.pageTools()->onWebAreaPointerMove(QPointF(40, 300));
    QVERIFY(f.state.pageTools()->swipeProgress() > 0);
    f.state.pageTools()->onWebAreaPointerCancel();
    QCOMPARE(f.state.pageTools()->swipeProgress(), 0.0);
    // The pointer is now 75 px from the press, which would show a full indicator if the cancelled
    // swipe were still alive. A move without a press behind it must do nothing.
    f.state.pageTools()->onWebAreaPointerMove(QPointF(80, 300));
    QCOMPARE(f.state.pageTools()->swipeProgress(), 0.0);
}

void PageToolsTest::swipeStaysWithItsTab_data()
{
    QTest::addColumn<QString>("meanwhile");
    // The word in each row picks the steps taken between the move and the release.
    QTest::addRow("another tab made active") << QStringLiteral("switch");
    QTest::addRow("switched away and back") << QStringLiteral("switch back");
    QTest::addRow("its tab closed") << QStringLiteral("close");
}

// A swipe goes back in the tab it began on: one made active meanwhile takes no step, nor does any
// tab once the swipe's own is closed; a swipe that left its tab and came back still counts.
void PageToolsTest::swipeStaysWithItsTab()
{
    QFETCH(QString, meanwhile);
    Fixture f;
    f.openAt(QStringLiteral("https://one.test/"));
    f.openAt(QStringLiteral("https://two.test/"));
    f.view(0)->setHistory(true, true);
    f.view(1)->setHistory(true, true);
    // Taken before any tab is closed, since index 1 is gone afterwards. It is used only in the
    // case where its tab is still open.
    FakeWebViewController *second = f.view(1);
    f.state.pageTabs()->switchTab(1);
    f.state.pageTools()->onWebAreaPointerDown(QPointF(5, 300), 1000);
    // The swipe is already complete at 95 px before the tabs change, so what happens on release
    // depends only on which tab is there to receive it.
    f.state.pageTools()->onWebAreaPointerMove(QPointF(100, 300));
    if (meanwhile == QLatin1String("close"))
        f.state.pageTabs()->closeTab(1);
    else
        f.state.pageTabs()->switchTab(0);
    if (meanwhile == QLatin1String("switch back"))
        f.state.pageTabs()->switchTab(1);
    f.state.pageTools()->onWebAreaPointerUp(QPointF(100, 300));
    QCOMPARE(f.state.pageTools()->swipeProgress(), 0.0);
    if (meanwhile == QLatin1String("switch back")) {
        QTRY_COMPARE(second->backs, 1);
    } else {
        // A step back might be delivered late, so the event loop runs once before the first tab is
        // shown to have taken none.
        QCoreApplication::processEvents();
        QCOMPARE(f.view(0)->backs, 0);
    }
}

// Makes a main with a QCoreApplication and no GUI, which also gives the event loop that the
// waiting checks need. The tests are found through the class's meta-object, so those defined below
// this point run as well. The moc include is needed because the class is declared in a source
// file.
QTEST_GUILESS_MAIN(PageToolsTest)
#include "pagetoolstest.moc"

void PageToolsTest::lastVisitTexts_data()
{
    QTest::addColumn<qint64>("agoSeconds");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("n");
    // The rows sit just under a limit: 59 s before the first minute, 59 min before the first hour,
    // 23 h 59 min before the first day, and 6 d 23 h before the date form begins.
    QTest::addRow("59 s") << qint64(59) << QStringLiteral("site_info_just_now") << QStringLiteral("");
    // A visit dated after now, as when the clock was set back, gives a negative age. It reads as
    // just now and not as a negative count.
    QTest::addRow("in the future") << qint64(-3600) << QStringLiteral("site_info_just_now") << QStringLiteral("");
    QTest::addRow("59 min") << qint64(59 * 60) << QStringLiteral("site_info_minutes_ago") << QStringLiteral("59");
    QTest::addRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << QStringLiteral("site_info_hours_ago") << QStringLiteral("23");
    QTest::addRow("6 d 23 h") << qint64(6 * 86400 + 23 * 3600) << QStringLiteral("site_info_days_ago") << QStringLiteral("6");
}

// Each count is cut to whole units; from 7 days on the date, with the English month in every language.
void PageToolsTest::lastVisitTexts()
{
    QFETCH(qint64, agoSeconds);
    QFETCH(QString, key);
    QFETCH(QString, n);
    // The current time is passed in, so the result doesn't depend on when the test runs.
    const QDateTime now(QDate(2026, 3, 20), QTime(12, 0));
    // The expected text is built from the string table, so the row holds whatever the wording. The
    // count must be set in place of {n} by the code under test just as it is here.
    const QString expected = i18n::BrowserExtraStrings::get(key).replace(QStringLiteral("{n}"), n);
    QCOMPARE(PageTools::formatLastVisited(now.addSecs(-agoSeconds), now), expected);
}

void PageToolsTest::lastVisitComesFromTheHistory()
{
    const QDateTime now(QDate(2026, 3, 12), QTime(9, 30));
    // Exactly seven days, 12 March back to 5 March, already gives the date and not "7 days". The
    // text is English, which holds only because the tests that change the language put it back.
    QCOMPARE(PageTools::formatLastVisited(now.addDays(-7), now), QStringLiteral("Last visited March 5, 2026"));
    QCOMPARE(PageTools::formatLastVisited(QDateTime(), now),
             i18n::BrowserExtraStrings::get(QStringLiteral("site_info_not_in_history")));

    const QDateTime older(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC);
    const QDateTime newest(QDate(2026, 2, 3), QTime(8, 0), Qt::UTC);
    // The timestamp is passed as a JSON value, because the history may hold either ISO text or a
    // number of milliseconds.
    const auto visit = [](const char *url, const QJsonValue &timestamp) {
        return QJsonObject{{QStringLiteral("url"), QString::fromLatin1(url)}, {QStringLiteral("timestamp"), timestamp}};
    };
    // The first entry has the newest time but an empty address. The file page has no host either,
    // so a match on "no host" alone would return February for it instead of its own January visit.
    const QJsonArray history{
        visit("", newest.toString(Qt::ISODateWithMs)),
        visit("https://page.test/other", QStringLiteral("yesterday")),
        visit("https://page.test/other", newest.toString(Qt::ISODateWithMs)),
        visit("file:///tmp/a.html", double(older.toMSecsSinceEpoch())),
    };
    // Another page of the same host counts; an unreadable time is passed over.
    QCOMPARE(PageTools::lastVisitIn(history, QStringLiteral("page.test"), QStringLiteral("https://page.test/")),
             std::optional<QDateTime>(newest.toLocalTime()));
    // An address without a host counts when it is exactly the page's; a number is milliseconds.
    QCOMPARE(PageTools::lastVisitIn(history, QStringLiteral("file:///tmp/a.html"),
                                    QStringLiteral("file:///tmp/a.html")),
             std::optional<QDateTime>(older.toLocalTime()));
    // No entry for the host gives an empty result, which is not the same as an invalid date inside
    // one.
    QCOMPARE(PageTools::lastVisitIn(history, QStringLiteral("else.test"), QStringLiteral("https://else.test/")),
             std::nullopt);
}

// A visit a week or more ago is dated as the interface language writes a date: its own month name
// in the form a date takes, never an English abbreviation.
void PageToolsTest::olderVisitIsDatedInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::addRow("German") << QStringLiteral("de") << QStringLiteral("Zuletzt besucht am 5. Dezember 2026");
    QTest::addRow("Russian") << QStringLiteral("ru") << QStringLiteral("Последнее посещение: 5 декабря 2026");
    QTest::addRow("Japanese") << QStringLiteral("ja") << QStringLiteral("最終アクセス: 2026年12月5日");
}

void PageToolsTest::olderVisitIsDatedInTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, expected);
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(language));
    // A failed comparison returns from the function at once, so the language is restored by a
    // guard and not by a last statement. Left in place, it would change the texts that later tests
    // compare.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); });
    // Fifteen days after the visit, so the date form is used and not a count of days.
    const QDateTime now(QDate(2026, 12, 20), QTime(12, 0));
    QCOMPARE(PageTools::formatLastVisited(QDateTime(QDate(2026, 12, 5), QTime(12, 0)), now), expected);
}

// A tab whose page has not given a title yet (a download opened from outside, a page still loading)
// is named in the interface's language in the tab strip, not in English.
void PageToolsTest::newTabIsTitledInTheInterfaceLanguage()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("de")));
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); });
    Fixture f;
    // The load is left unfinished on purpose, so the tab has nothing but its placeholder title.
    BrowserTab *tab = f.state.pageTabs()->addNewTab(QStringLiteral("http://127.0.0.1:9/file.bin"));
    QVERIFY(tab);
    QCOMPARE(tab->title(), QStringLiteral("Neuer Tab"));
}

// A stored visit time is whole milliseconds in the range a date holds (about 270 000 years either
// way): anything else is passed over for the next readable visit, never wrapped into another time.
void PageToolsTest::lastVisitTimesAreChecked_data()
{
    QTest::addColumn<QJsonValue>("timestamp");
    QTest::addColumn<bool>("read");
    // One past the largest signed 64-bit number, and exact as a double. Its negative does fit in
    // 64 bits, as does 1e18, so a check against the integer's range alone would let those two
    // through although no date can hold them.
    const double twoTo63 = 9223372036854775808.0;
    QTest::addRow("1e300") << QJsonValue(1e300) << false;
    QTest::addRow("NaN") << QJsonValue(qQNaN()) << false;
    QTest::addRow("infinity") << QJsonValue(-qInf()) << false;
    QTest::addRow("2^63") << QJsonValue(twoTo63) << false;
    QTest::addRow("-2^63") << QJsonValue(-twoTo63) << false;
    QTest::addRow("1e18, 30 million years on") << QJsonValue(1e18) << false;
    QTest::addRow("a fraction") << QJsonValue(1.5) << false;
    // One millisecond before 1970. It is a valid time, so neither a negative number nor -1 may be
    // taken as "no time".
    QTest::addRow("-1") << QJsonValue(-1) << true;
    QTest::addRow("2024") << QJsonValue(1704164645000.0) << true;
}

void PageToolsTest::lastVisitTimesAreChecked()
{
    QFETCH(QJsonValue, timestamp);
    QFETCH(bool, read);
    const QDateTime older(QDate(2026, 1, 2), QTime(8, 0), Qt::UTC);
    // The value under test stands first and a good visit to the same host second. A refused time
    // therefore shows up as the second entry's, never as an empty result.
    const QJsonArray history{
        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://page.test/a")}, {QStringLiteral("timestamp"), timestamp}},
        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://page.test/b")},
                    {QStringLiteral("timestamp"), double(older.toMSecsSinceEpoch())}},
    };
    const std::optional<QDateTime> visit =
        PageTools::lastVisitIn(history, QStringLiteral("page.test"), QStringLiteral("https://page.test/"));
    QVERIFY(visit);
    QVERIFY(visit->isValid());
    // The row with -1 also shows that list order decides: its 1969 time is returned although the
    // second entry is from 2026. The first readable visit wins, not the latest.
    if (read)
        QCOMPARE(visit->toMSecsSinceEpoch(), qint64(timestamp.toDouble()));
    else
        QCOMPARE(*visit, older.toLocalTime());
}

void PageToolsTest::siteInfoProbeAnswers_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("about");
    // The probe answers JSON text, which the view hands back as a JSON string of it.
    QTest::addRow("description") << true << QStringLiteral(R"("\"A page \\\"about\\\" cats\"")") << QStringLiteral(R"(A page "about" cats)");
    // Two layers of JSON are undone. The first leaves "one\\ntwo" in quotes, the second leaves
    // one, a backslash, the letter n and two; that two-character sequence is then expected as a
    // space.
    QTest::addRow("escaped newline") << true << QStringLiteral(R"("\"one\\\\ntwo\"")") << QStringLiteral("one two");
    QTest::addRow("empty") << true << QStringLiteral(R"("\"\"")") << QStringLiteral("");
    QTest::addRow("blank") << true << QStringLiteral(R"("\"   \"")") << QStringLiteral("");
    // With the outer layer undone this is "a"b" in quotes, which is no JSON string. The text is
    // still kept, only without the quotes at its two ends.
    QTest::addRow("not json inside the quotes") << true << QStringLiteral(R"("\"a\"b\"")") << QStringLiteral(R"(a"b)");
    QTest::addRow("a number") << true << QStringLiteral("42") << QStringLiteral("42");
    QTest::addRow("script failed") << false << QStringLiteral("") << QStringLiteral("");
    // The script ran but found nothing. The word "null" must not reach the sheet as the
    // description, whereas the number above is kept as text.
    QTest::addRow("null") << true << QStringLiteral("null") << QStringLiteral("");
}

void PageToolsTest::siteInfoProbeAnswers()
{
    QFETCH(bool, ok);
    QFETCH(QString, json);
    QFETCH(QString, about);
    QCOMPARE(PageTools::aboutTextFromProbe(webview::ScriptResult{ok, json, {}}), about);
}

// What the sheet opens with: nothing for about:blank; the host without "www." beside the full host
// the favicon is asked for; no favicon request from a private tab; the title when the page has no
// description; the page's own visit in the history.
void PageToolsTest::siteInfoSheetGathersTheCurrentTab()
{
    Fixture f;
    QSignalSpy sheets(&f.state, &PlatformBrowserPageState::siteInfoSheetRequested);
    // This tab takes index 0, so the page opened next is view 1 and the private one view 2.
    f.openAt(QStringLiteral("about:blank"));
    f.state.pageTools()->showSiteInfoSheet();
    QCOMPARE(sheets.size(), 0);

    BrowserTab *tab = f.openAt(QStringLiteral("http://www.page.test/a"));
    tab->setTitle(QStringLiteral("Page A"));
    // More than one script may be put to the view while the sheet is gathered. The one that
    // mentions og:description gets a text, in the doubly encoded form a real view returns;
    // whatever else is asked gets true.
    f.view(1)->scriptAnswer = [](const QString &script) -> std::optional<QString> {
        if (script.contains(QStringLiteral("og:description")))
            return QStringLiteral(R"("\"Cats and more\"")");
        return QStringLiteral("true");
    };
    f.state.pageTools()->showSiteInfoSheet();
    QTRY_COMPARE(sheets.size(), 1);
    // Taking the entry out leaves the spy empty, so the wait for the private tab's sheet counts
    // from zero again.
    QVariantMap info = sheets.takeFirst().at(0).toMap();
    QCOMPARE(info.value(QStringLiteral("displayHost")).toString(), QStringLiteral("page.test"));
    QCOMPARE(info.value(QStringLiteral("host")).toString(), QStringLiteral("www.page.test"));
    QCOMPARE(info.value(QStringLiteral("secure")).toBool(), false);
    // The site's own page, whose icon the sheet asks of that site.
    QCOMPARE(info.value(QStringLiteral("faviconUrl")).toString(), QStringLiteral("https://www.page.test/"));
    QCOMPARE(info.value(QStringLiteral("aboutText")).toString(), QStringLiteral("Cats and more"));
    QCOMPARE(info.value(QStringLiteral("hasLastVisit")).toBool(), true);
    // The page's own visit, recorded as it loaded.
    QCOMPARE(info.value(QStringLiteral("lastVisitText")).toString(), i18n::BrowserExtraStrings::get(QStringLiteral("site_info_just_now")));

    // A private tab: no favicon address; a probe that fails leaves the title.
    BrowserTab *hidden = f.openAt(QStringLiteral("https://secret.test/"), true);
    hidden->setTitle(QStringLiteral("Secret"));
    f.view(2)->scriptAnswer = [](const QString &) { return std::optional<QString>(); };
    f.state.pageTools()->showSiteInfoSheet();
    QTRY_COMPARE(sheets.size(), 1);
    info = sheets.takeFirst().at(0).toMap();
    QCOMPARE(info.value(QStringLiteral("faviconUrl")).toString(), QString());
    QCOMPARE(info.value(QStringLiteral("isPrivate")).toBool(), true);
    QCOMPARE(info.value(QStringLiteral("secure")).toBool(), true);
    QCOMPARE(info.value(QStringLiteral("aboutText")).toString(), QStringLiteral("Secret"));
    // The private page did finish loading, just as the one before it, but its visit was not
    // recorded.
    QCOMPARE(info.value(QStringLiteral("hasLastVisit")).toBool(), false);

    // A closed page opens nothing.
    f.state.dispose();
    f.state.pageTools()->showSiteInfoSheet();
    // The sheet opens only after the scripts are answered, so the loop has to run before its
    // absence can be checked.
    QCoreApplication::processEvents();
    QCOMPARE(sheets.size(), 0);
}

// The sheet's cookie clear takes the cookies of the tab's site and no other's, then tells the user
// and reloads.
void PageToolsTest::clearingSiteCookiesTakesThatSitesAloneAndReloads()
{
    Fixture f;
    webview::CookieMirror mirror;
    QNetworkCookie a("a", "1");
    a.setDomain(QStringLiteral("page.test"));
    // A domain cookie of another site, there to show that the clear doesn't simply empty the
    // store.
    QNetworkCookie b("b", "2");
    b.setDomain(QStringLiteral(".other.test"));
    mirror.insert(a);
    mirror.insert(b);
    f.openAt(QStringLiteral("https://page.test/"));
    f.view(0)->setCookieMirror(&mirror);
    QSignalSpy confirm(&f.state, &PlatformBrowserPageState::clearSiteCookiesConfirmRequested);
    QSignalSpy messages(&f.state, &PlatformBrowserPageState::messageRequested);
    // Asking is a step of its own: it only emits the question with the host. Whoever receives it
    // has to call clearSiteCookies once the user agrees.
    f.state.pageTools()->confirmClearSiteCookies(QStringLiteral("page.test"));
    QCOMPARE(confirm.size(), 1);
    QCOMPARE(confirm.first().at(0).toString(), QStringLiteral("page.test"));
    QCOMPARE(mirror.all().size(), 2); // only the confirmation clears

    // Kept as a starting count, so the check is for exactly one more reload whatever the view had
    // counted before.
    const int reloads = f.view(0)->reloads;
    f.state.pageTools()->clearSiteCookies();
    QCOMPARE(mirror.all().size(), 1);
    QVERIFY(mirror.cookiesForHost(QStringLiteral("page.test")).isEmpty());
    QCOMPARE(mirror.cookiesForHost(QStringLiteral("other.test")).size(), 1);
    QCOMPARE(messages.size(), 1);
    // The message is compared in English, so like the other fixed texts it needs the language to
    // be back at its English setting.
    QCOMPARE(messages.first().at(0).toString(), QStringLiteral("Cookies cleared"));
    QCOMPARE(f.view(0)->reloads, reloads + 1);
}
