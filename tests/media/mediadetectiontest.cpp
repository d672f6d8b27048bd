/*
 * Tests the path from a page's media messages to a queued download, using fake web views. Messages
 * go into the detection service, which keeps one current medium; the pill shows it, and a tap
 * makes the coordinator choose between its own sheet and the quick downloader. Downloads that a
 * site starts take another way, through a gate that allows, blocks or asks, with questions put one
 * at a time. Static helpers for kinds, names, routes and the gate are checked from data tables,
 * while the stateful tests build their own objects and depend on the order of calls within them.
 */
#include "downloads/backgrounddownloadservice.h"
#include "downloads/centraldownloadmanager.h"
#include "downloads/services.h"
#include "media/install.h"
#include "media/mediadetectionservice.h"
#include "media/mediapill.h"
#include "media/pagedownloadcoordinator.h"
#include "media/pagedownloadrecords.h"

#include "platform/ffmpegrunner.h"
#include "platform/httpclient.h"
#include "platform/notifier.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/storageservice.h"
#include "support/testsupport.h"
#include "webview/fakewebviewcontroller.h"
#include "webview/pagechannels.h"
#include "webview/urlrules.h"
#include "webview/webviewtypes.h"
#include "support/queueservices.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using namespace corvane::media;
using namespace Qt::StringLiterals;

// The data tables below use these types as columns. The macro has to stand outside every
// namespace, hence the full names.
Q_DECLARE_METATYPE(corvane::media::MediaKind)
Q_DECLARE_METATYPE(corvane::media::GateDecision)

namespace {
// The page argument becomes the address the view reports, which is separate from anything the JSON
// claims. Tests use that difference to send messages from a page the tab has left, or with a false
// address inside.
webview::ChannelMessage message(const QString &page, const QString &json)
{
    return webview::ChannelMessage{u"CorvaneMedia"_s, u"tab_1"_s, QUrl(page), json};
}
const QString kPage = u"http://site.test/watch"_s;
// JSON written with single quotes, which keeps the tables readable.
QString j(const char *text)
{
    // Every single quote is turned into a double one, so the text passed in cannot hold an
    // apostrophe as data.
    return QString::fromUtf8(text).replace(u'\'', u'"');
}
// A page-download coordinator that asks before every site download, over a queue kept in memory;
// what the user answered "for this site" is kept in policies, and gesture says which tab's user
// pressed something just now.
struct AskingCoordinator {
    // services() runs while the members are still being built and uses queue and http, so
    // coordinator has to be declared after them. The policy callbacks capture this, so the object
    // must stay where it was built: after a copy or move they would still point at the old one.
    explicit AskingCoordinator(std::function<bool(const QString &)> gesture)
        : coordinator(services(std::move(gesture)))
    {
    }
    PageDownloadCoordinator::Services services(std::function<bool(const QString &)> gesture)
    {
        PageDownloadCoordinator::Services made{.queue = queue, .http = http};
        made.strictDownloadsEnabled = [] { return true; };
        // A host without an answer gives an empty string, which the gate takes as no policy: with
        // strict on and no gesture, the result is Ask.
        made.hostPolicy = [this](const QString &host) { return policies.value(host); };
        made.setHostPolicy = [this](const QString &host, const QString &policy) { policies.insert(host, policy); };
        made.recentUserGesture = std::move(gesture);
        return made;
    }

    QHash<QString, QString> policies;
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    platform::HttpClient http;
    PageDownloadCoordinator coordinator;
};
} // namespace

// Qt Test calls a slot ending in _data before the slot of the same name, which then runs once for
// each row. A new table needs both slots declared here, with the names matching exactly.
class MediaDetectionTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests and points QStandardPaths at test locations, so stored settings
    // and files do not mix with those of the real user.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void classify_data();
    void classify();
    void higherPriorityWins();
    void pageDataIsCheckedAndAttributedByTheView();
    void navigationClearsDetections();
    void pillVisibilityAndDismissal();
    void pillGlyphAndPlaylist_data();
    void pillGlyphAndPlaylist();
    void bannerPlaceIsClampedAndKept();
    void routeAndStrictGate_data();
    void routeAndStrictGate();
    void proposedNames_data();
    void proposedNames();
    void imageExtensions_data();
    void imageExtensions();
    void recordsComeBackFailedWhenStillActive();
    void tapRoutesByTheSiteAndFollowsTheTab();
    void pageDownloadsCarryTheSiteValuesFromPreferences();
    void questionsWaitTheirTurnAndRememberedAnswersSettleTheirSite();
    void questionNamesTheFilesSiteWhenThereIsNoPage_data();
    void questionNamesTheFilesSiteWhenThereIsNoPage();
};

void MediaDetectionTest::classify_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<MediaKind>("kind");
    // The query must not hide the suffix: the path ends in .m3u8 although the address ends in t=1.
    QTest::addRow("hls by suffix") << u"http://a.test/x/master.m3u8?t=1"_s << QString() << MediaKind::Hls;
    QTest::addRow("hls by type") << u"http://a.test/pl"_s << u"application/vnd.apple.mpegurl"_s << MediaKind::Hls;
    QTest::addRow("dash") << u"http://a.test/m.mpd"_s << QString() << MediaKind::Dash;
    // Suffixes are compared without regard to case, so .MP4 counts as .mp4.
    QTest::addRow("mp4") << u"http://a.test/clip.MP4"_s << QString() << MediaKind::Video;
    // The part after the semicolon is a parameter and must be cut off before the type is compared.
    QTest::addRow("audio by type") << u"http://a.test/s"_s << u"audio/mpeg; x=1"_s << MediaKind::Audio;
    // A stream is fetched as many small pieces. Were they classed as media, each would compete
    // with the playlist that names them, so both the suffix and the type of a segment give None.
    QTest::addRow("ts segment is not media") << u"http://a.test/seg1.ts"_s << QString() << MediaKind::None;
    QTest::addRow("segment by type") << u"http://a.test/seg"_s << u"video/mp2t"_s << MediaKind::None;
    QTest::addRow("script") << u"http://a.test/app.js"_s << u"text/javascript"_s << MediaKind::None;
    QTest::addRow("blob") << u"blob:http://a.test/1234"_s << QString() << MediaKind::Blob;
}

void MediaDetectionTest::classify()
{
    QFETCH(QString, url);
    QFETCH(QString, contentType);
    QFETCH(MediaKind, kind);
    QCOMPARE(MediaDetectionService::classify(QUrl(url), contentType), kind);
}

// Sends candidates of rising and then falling rank to one service. A true result from
// handleChannelMessage means the message changed the current medium; false does not mean the
// message left no trace, as the request list shows.
void MediaDetectionTest::higherPriorityWins()
{
    MediaDetectionService s;
    s.handlePageStarted(QUrl(kPage));
    QVERIFY(s.handleChannelMessage(message(kPage, j("{'event':'mediaDetected','url':'blob:http://site.test/1','type':'video'}"))));
    QVERIFY(s.currentMedia()->isBlob);
    QVERIFY(s.handleChannelMessage(message(kPage, j("{'event':'request','url':'/v/master.m3u8','contentType':'application/x-mpegURL','method':'get'}"))));
    QCOMPARE(s.currentMedia()->url, QUrl(u"http://site.test/v/master.m3u8"_s));
    QCOMPARE(s.currentMedia()->kind, MediaKind::Hls);
    // The variant playlists that follow do not push the master aside, nor does a file.
    QVERIFY(!s.handleChannelMessage(message(kPage, j("{'event':'request','url':'/v/v0.m3u8'}"))));
    QVERIFY(!s.handleChannelMessage(message(kPage, j("{'event':'mediaDetected','url':'/a.mp4','type':'video'}"))));
    QCOMPARE(s.currentMedia()->url, QUrl(u"http://site.test/v/master.m3u8"_s));
    // The list holds the master and v0.m3u8, the two 'request' events. v0 is recorded though it
    // lost to the master, while the two 'mediaDetected' events add nothing.
    QCOMPARE(s.interceptedRequests().size(), 2);
    // The page sent 'get'; methods are stored in upper case.
    QCOMPARE(s.interceptedRequests()[0].method, u"GET"_s);
    // A segment is classed as None, so it is not recorded either and the count stays at 2.
    s.handleInterceptedRequest(QUrl(u"http://cdn.test/seg.ts"_s), u"GET"_s);
    QCOMPARE(s.interceptedRequests().size(), 2);
    s.resetDetection();
    QVERIFY(!s.currentMedia());
    // resetDetection() drops the current medium but keeps the requests of the page. Clearing both
    // takes handlePageStarted().
    QCOMPARE(s.interceptedRequests().size(), 2);
}

void MediaDetectionTest::pageDataIsCheckedAndAttributedByTheView()
{
    MediaDetectionService s;
    s.handlePageStarted(QUrl(kPage));
    // Each entry breaks one rule: the file and data schemes, an empty address, a request for
    // something other than media, text that does not parse, and an address of more than 9000
    // characters.
    const QStringList refused{
        j("{'event':'mediaDetected','url':'file:///etc/passwd','type':'video'}"),
        j("{'event':'mediaDetected','url':'data:video/mp4;base64,AAAA','type':'video'}"),
        j("{'event':'mediaDetected','url':'','type':'video'}"),
        j("{'event':'request','url':'/app.js','contentType':'text/javascript'}"),
        j("not json"),
        u"{\"event\":\"mediaDetected\",\"type\":\"video\",\"url\":\"http://a.test/"_s + QString(9000, u'a') + u"\"}"_s,
    };
    for (const QString &json : refused)
        QVERIFY2(!s.handleChannelMessage(message(kPage, json)), qPrintable(json.left(80)));
    QVERIFY(!s.currentMedia());
    // A late message of the page the tab left counts for nothing.
    QVERIFY(!s.handleChannelMessage(message(u"http://old.test/"_s, j("{'event':'mediaDetected','url':'http://old.test/a.mp4','type':'video'}"))));
    // An element without a telling suffix is media because the element says so.
    QVERIFY(s.handleChannelMessage(message(kPage + u"#t=3"_s, j("{'event':'mediaDetected','url':'/stream?id=4','type':'audio','mediaId':'player'}"))));
    // The view's address carried #t=3, yet the message was accepted: a fragment does not make it
    // another page. With no suffix in /stream?id=4, the kind comes from the element's 'audio'.
    QCOMPARE(s.currentMedia()->kind, MediaKind::Audio);
    QCOMPARE(s.currentMedia()->mediaId, u"player"_s);

    // The app's own scanner page offers nothing, whatever its camera element or a request says.
    MediaDetectionService scanner;
    // The address comes from UrlRules, so this test keeps matching the rule if the scanner page
    // moves.
    const QString scannerPage = webview::UrlRules::internalScannerUrl().toString();
    scanner.handlePageStarted(QUrl(scannerPage));
    QVERIFY(!scanner.handleChannelMessage(message(scannerPage, j("{'event':'mediaDetected','url':'http://a.test/cam.mp4','type':'video'}"))));
    QVERIFY(!scanner.handleChannelMessage(message(scannerPage, j("{'event':'request','url':'http://a.test/cam.m3u8'}"))));
    // Intercepted requests reach the service without a channel message, so this entry needs the
    // same refusal as the two above.
    scanner.handleInterceptedRequest(QUrl(u"http://a.test/cam.mp4"_s), u"GET"_s);
    QVERIFY(!scanner.currentMedia());
    QVERIFY(scanner.interceptedRequests().isEmpty());
}

void MediaDetectionTest::navigationClearsDetections()
{
    MediaDetectionService s;
    QSignalSpy changed(&s, &MediaDetectionService::currentMediaChanged);
    s.handlePageStarted(QUrl(kPage));
    QVERIFY(s.handleChannelMessage(message(kPage, j("{'event':'request','url':'/a.mp4'}"))));
    s.handlePageStarted(QUrl(u"http://site.test/next"_s));
    QVERIFY(!s.currentMedia());
    QVERIFY(s.interceptedRequests().isEmpty());
    // One signal for /a.mp4 and one for its clearing. The first page start had nothing to clear
    // and sends none.
    QCOMPARE(changed.count(), 2);
    // The history API moves the page without a navigation: the view's address says where to.
    QVERIFY(s.handleChannelMessage(message(u"http://site.test/next"_s, j("{'event':'request','url':'/b.mp4'}"))));
    // Created after both page starts, so its first entry can come from nothing but the history
    // move.
    QSignalSpy moved(&s, &MediaDetectionService::pageUrlChanged);
    QVERIFY(s.handleChannelMessage(message(u"http://site.test/other"_s, j("{'event':'urlChanged','url':'http://evil.test/'}"))));
    // The JSON named evil.test, but the address is taken from the view. A page could otherwise
    // pass its media off as another site's.
    QCOMPARE(moved.first().first().toUrl(), QUrl(u"http://site.test/other"_s));
    // A move by the history API clears the medium just as a navigation does, so /b.mp4 is not
    // offered on the new address.
    QVERIFY(!s.currentMedia());
}

// Follows one pill through detection, the setting, dismissal and a change of address. Visibility
// depends on all of them together, so the order of the steps matters: each builds on the state the
// last one left.
void MediaDetectionTest::pillVisibilityAndDismissal()
{
    MediaDetectionService s;
    MediaPillController pill;
    platform::PrefsStore settings;
    pill.followFloatingButtonSetting(&settings);
    pill.setService(&s);
    // The pill and the service are told the address separately. The pill needs its own copy
    // because a dismissal holds for an address.
    pill.setPageUrl(QUrl(kPage));
    s.handlePageStarted(QUrl(kPage));
    QVERIFY(!pill.isVisible());
    s.handleChannelMessage(message(kPage, j("{'event':'mediaDetected','url':'/a.mp4','type':'video/mp4'}")));
    QVERIFY(pill.isVisible());
    QVERIFY(pill.mediaFlagged());
    // The pill passes on the type string as the page sent it, not a shortened kind.
    QCOMPARE(pill.mediaType(), u"video/mp4"_s);
    // The quick downloader's floating-button switch hides it, and shows it again.
    settings.setBool(MediaPillController::floatingButtonKey(), false);
    QVERIFY(!pill.isVisible());
    // Writing the preference is enough; the pill follows the change without being set up again,
    // and the detected medium is still there.
    settings.setBool(MediaPillController::floatingButtonKey(), true);
    QVERIFY(pill.isVisible());
    // No playlist button until something can take the media into a playlist.
    QVERIFY(!pill.hasAddToPlaylist());
    pill.setPlaylistsAvailable(true);
    QVERIFY(pill.hasAddToPlaylist());
    pill.dismiss();
    QVERIFY(!pill.isVisible());
    // Dismissing lowers the media flag as well as hiding the pill.
    QVERIFY(!pill.mediaFlagged());
    // New media on the same address stays hidden; another address shows it again.
    s.resetDetection();
    s.handleChannelMessage(message(kPage, j("{'event':'mediaDetected','url':'/b.mp4','type':'video'}")));
    QVERIFY(!pill.isVisible());
    pill.setPageUrl(QUrl(kPage + u"#later"_s));
    // Adding #later leaves the address the same for this purpose, so the dismissal still holds.
    QVERIFY(!pill.isVisible());
    pill.setPageUrl(QUrl(u"http://site.test/other"_s));
    // No new message was sent: /b.mp4 was detected while the pill was hidden and shows as soon as
    // the address differs.
    QVERIFY(pill.isVisible());
    // Nothing detected: an always-video page still names its type.
    s.resetDetection();
    pill.setAlwaysVideoPage(true);
    QCOMPARE(pill.mediaType(), u"video"_s);
}

void MediaDetectionTest::pillGlyphAndPlaylist_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("note");
    QTest::addColumn<bool>("playlist");
    QTest::addRow("audio/mpeg") << u"audio/mpeg"_s << true << false;
    QTest::addRow("video/mp4") << u"video/mp4"_s << false << true;
    // The two helpers treat case differently: "Audio" gets no note glyph, since that check wants
    // lower case, but it is still refused a playlist button as audio.
    QTest::addRow("Audio capital") << u"Audio"_s << false << false;
    // An unknown type is treated like video: no note, and the playlist button stays.
    QTest::addRow("absent") << QString() << false << true;
    // The note needs "audio" somewhere in the type, not at its start, and the mixed type still
    // qualifies for a playlist.
    QTest::addRow("audio and video") << u"video+audio"_s << true << true;
}

void MediaDetectionTest::pillGlyphAndPlaylist()
{
    QFETCH(QString, type);
    QFETCH(bool, note);
    QFETCH(bool, playlist);
    QCOMPARE(MediaPillController::audioGlyphFor(type), note);
    QCOMPARE(MediaPillController::addToPlaylistFor(type), playlist);
}

// Drags one banner far past each edge to find its limits, then loads a second banner from the same
// preferences. Offsets are measured from the right and the lift from the bottom, so a drag to the
// left or upwards, which is negative, makes them grow.
void MediaDetectionTest::bannerPlaceIsClampedAndKept()
{
    platform::PrefsStore prefs;
    MediaDetectionBannerState a;
    a.setPrefs(&prefs);
    a.loadPosition();
    QCOMPARE(a.rightOffset(), 16.0);
    a.setBottomInset(6);
    QCOMPARE(a.base(), 90.0);
    a.setOptionalButtons(2);
    QCOMPARE(a.estimatedWidth(), 144.0);
    a.beginDrag();
    a.dragBy(-5000, 0, 1000, 800);
    // 16 + 5000 is cut to the screen width less the banner and a margin: 1000 - 144 - 12 = 844.
    // The banner's width counts here, so more optional buttons mean a smaller limit.
    QCOMPARE(a.rightOffset(), 844.0);
    a.dragBy(5000, 5000, 1000, 800);
    // The drag goes on from the clamped 844, not from the raw 5016: 844 - 5000 is below the margin
    // and becomes 12. Had the raw value been kept, the offset would be back at 16.
    QCOMPARE(a.rightOffset(), 12.0);
    // Dragging down cannot push the banner below its base, so the lift stops at 0.
    QCOMPARE(a.lift(), 0.0);
    a.dragBy(0, -5000, 1000, 800);
    // That is 650: the height of 800 less the base of 90, 48 for the banner and a margin of 12.
    QCOMPARE(a.lift(), 800.0 - 90 - 48 - 12);
    a.endDrag();
    QVERIFY(!a.dragging());
    // The next pill, on any page, appears where this one was left.
    MediaDetectionBannerState b;
    b.setPrefs(&prefs);
    b.loadPosition();
    QCOMPARE(b.rightOffset(), 12.0);
    QCOMPARE(b.lift(), 650.0);
}

// The rows fix the order of the checks. With strict on, a remembered answer comes before the
// gesture, and a question is what remains when there is neither.
void MediaDetectionTest::routeAndStrictGate_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("policy");
    QTest::addColumn<bool>("gesture");
    QTest::addColumn<GateDecision>("decision");
    QTest::addRow("strict, no gesture asks") << true << QString() << false << GateDecision::Ask;
    QTest::addRow("a tap lets it through") << true << QString() << true << GateDecision::Allow;
    QTest::addRow("remembered allow") << true << u"allow"_s << false << GateDecision::Allow;
    // Were the gesture looked at first, a tap anywhere on a blocked site would undo the user's
    // block.
    QTest::addRow("remembered block wins over a tap") << true << u"block"_s << true << GateDecision::Block;
    QTest::addRow("switch off") << false << QString() << false << GateDecision::Allow;
}

void MediaDetectionTest::routeAndStrictGate()
{
    QFETCH(bool, strict);
    QFETCH(QString, policy);
    QFETCH(bool, gesture);
    QFETCH(GateDecision, decision);
    QCOMPARE(PageDownloadCoordinator::strictGate(strict, policy, gesture), decision);

    const QUrl page(u"https://video.test/w/1"_s);
    // The flag says whether the site belongs to the quick downloader, and the list holds links it
    // already failed on. A listed page goes to the direct sheet, so the user is not sent back to a
    // route that did not work.
    QCOMPARE(PageDownloadCoordinator::routeFor(page, true, {}), PillRoute::QuickDownloader);
    QCOMPARE(PageDownloadCoordinator::routeFor(page, true, {page}), PillRoute::DirectSheet);
    QCOMPARE(PageDownloadCoordinator::routeFor(page, false, {}), PillRoute::DirectSheet);
}

void MediaDetectionTest::proposedNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<MediaKind>("kind");
    QTest::addColumn<QString>("name");
    // The name is the last path segment with the query dropped and %20 decoded to a space; its own
    // extension stays.
    QTest::addRow("file name") << u"http://a.test/x/My%20Clip.webm?x=1"_s << MediaKind::Video << u"My Clip.webm"_s;
    // A playlist is saved as the video it describes, so .m3u8 is replaced by .mp4 rather than
    // kept.
    QTest::addRow("playlist") << u"http://a.test/x/master.m3u8"_s << MediaKind::Hls << u"master.mp4"_s;
    // With an empty path there is nothing to take a name from, so the kind supplies both the stem
    // and the extension.
    QTest::addRow("no name, audio") << u"http://a.test/"_s << MediaKind::Audio << u"audio.mp3"_s;
    QTest::addRow("no extension") << u"http://a.test/stream"_s << MediaKind::Video << u"stream.mp4"_s;
}

void MediaDetectionTest::proposedNames()
{
    QFETCH(QString, url);
    QFETCH(MediaKind, kind);
    QFETCH(QString, name);
    QCOMPARE(PageDownloadCoordinator::proposedName(QUrl(url), kind), name);
}

void MediaDetectionTest::imageExtensions_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("ext");
    // The content type wins over the address: the server says webp, so the .jpg ending is ignored.
    QTest::addRow("by type") << u"image/webp"_s << u"https://a.test/p.jpg"_s << u".webp"_s;
    // Both the parameter after the semicolon and the +xml part must go, or the file would end in
    // .svg+xml.
    QTest::addRow("svg type") << u"image/svg+xml; charset=utf-8"_s << u"https://a.test/p"_s << u".svg"_s;
    // Without a type the ending of the path decides, put into lower case and without the query.
    QTest::addRow("by ending") << QString() << u"https://a.test/p.GIF?x=1"_s << u".gif"_s;
    QTest::addRow("default") << u"application/octet-stream"_s << u"https://a.test/p"_s << u".jpg"_s;
}

void MediaDetectionTest::imageExtensions()
{
    QFETCH(QString, type);
    QFETCH(QString, url);
    QFETCH(QString, ext);
    QCOMPARE(PageDownloadCoordinator::imageExtensionFor(type, QUrl(url)), ext);
}

// Saves one unfinished and one finished download and loads them again. A transfer does not survive
// the end of the program, so a record still active when it was saved must not come back looking as
// if it were running.
void MediaDetectionTest::recordsComeBackFailedWhenStillActive()
{
    platform::PrefsStore prefs;
    downloads::DownloadItem running;
    running.name = u"a.mp4"_s;
    running.progress = 40;
    downloads::DownloadItem done;
    done.name = u"b.mp3"_s;
    done.progress = 100;
    done.isComplete = true;
    QVERIFY(PageDownloadRecords::save(prefs, {running, done}));
    // A record written by another version with a wrong type is dropped alone.
    const QString stored = prefs.getString(u"activeDownloads"_s).value();
    // The stored text is a JSON array. Cutting its last character, the closing bracket, makes room
    // for a third record, whose progress of 1.5 is not a whole number.
    prefs.setString(u"activeDownloads"_s, stored.left(stored.size() - 1) + u",{\"name\":\"c\",\"progress\":1.5}]"_s);
    const auto loaded = PageDownloadRecords::load(prefs);
    QCOMPARE(loaded.size(), 2);
    QVERIFY(loaded[0].isFailed);
    // The progress reached is kept, so the failed entry can still show 40.
    QCOMPARE(loaded[0].progress, 40);
    QVERIFY(loaded[1].isComplete);
    QVERIFY(!loaded[1].isFailed);
}

// Three downloads from two sites arrive before any answer. The test then follows the queue of
// questions through a remembered answer, a plain one and an overflow.
void MediaDetectionTest::questionsWaitTheirTurnAndRememberedAnswersSettleTheirSite()
{
    webview::FakeWebViewController a(u"tab_a"_s);
    webview::FakeWebViewController b(u"tab_b"_s);
    a.finishLoad(QUrl(u"https://a.test/page"_s));
    b.finishLoad(QUrl(u"https://b.test/page"_s));
    // No tab's user pressed anything just now.
    AskingCoordinator asking([](const QString &tabId) { return tabId == "tab_gesture"_L1; });
    QHash<QString, QString> &policies = asking.policies;
    PageDownloadCoordinator &page = asking.coordinator;
    QSignalSpy asked(&page, &PageDownloadCoordinator::strictPromptRequested);
    page.requestSiteDownload(QUrl(u"https://a.test/one.pdf"_s), u"one.pdf"_s, PageDownloadCoordinator::sourceOf(&a));
    page.requestSiteDownload(QUrl(u"https://b.test/two.pdf"_s), u"two.pdf"_s, PageDownloadCoordinator::sourceOf(&b));
    page.requestSiteDownload(QUrl(u"https://a.test/three.pdf"_s), u"three.pdf"_s, PageDownloadCoordinator::sourceOf(&a));
    // One question, about the first; the others wait in order.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(page.strictHost(), u"a.test"_s);
    QCOMPARE(page.strictFileName(), u"one.pdf"_s);
    // The count leaves out the question on show: three requests make one shown and two waiting.
    QCOMPARE(page.strictWaiting(), 2);
    // Blocked and remembered: a.test's other download goes with it, b.test is asked next.
    page.answerStrictPrompt(false, true);
    QCOMPARE(policies.value(u"a.test"_s), u"block"_s);
    QCOMPARE(page.strictHost(), u"b.test"_s);
    QCOMPARE(page.strictFileName(), u"two.pdf"_s);
    QCOMPARE(page.strictWaiting(), 0);
    // The signal is sent once for each question shown, so two in all: three.pdf was settled by the
    // answer for a.test and never asked about.
    QCOMPARE(asked.size(), 2);
    page.answerStrictPrompt(false, false);
    QVERIFY(!page.strictPromptShown());
    // The answer was no, but not to be remembered, so b.test has no policy and will be asked about
    // again below.
    QVERIFY(policies.value(u"b.test"_s).isEmpty());
    // The site now refuses without asking; past the waiting room a page is refused with a notice.
    page.requestSiteDownload(QUrl(u"https://a.test/four.pdf"_s), u"four.pdf"_s, PageDownloadCoordinator::sourceOf(&a));
    QVERIFY(!page.strictPromptShown());
    QSignalSpy notices(&page, &PageDownloadCoordinator::noticeRequested);
    // The loop makes maxWaitingQuestions + 2 requests: the first is shown, the next
    // maxWaitingQuestions wait, and the last finds no room and gives the single notice.
    for (int i = 0; i <= PageDownloadCoordinator::maxWaitingQuestions + 1; ++i)
        page.requestSiteDownload(QUrl(u"https://b.test/f%1.pdf"_s.arg(i)), u"f%1.pdf"_s.arg(i),
                                 PageDownloadCoordinator::sourceOf(&b));
    QCOMPARE(page.strictWaiting(), PageDownloadCoordinator::maxWaitingQuestions);
    QCOMPARE(notices.size(), 1);
    // The overflow leaves the question on show untouched; it is still about the first file of the
    // loop.
    QCOMPARE(page.strictFileName(), u"f0.pdf"_s);
}

void MediaDetectionTest::tapRoutesByTheSiteAndFollowsTheTab()
{
    webview::FakeWebViewController a(u"tab_a"_s);
    webview::FakeWebViewController b(u"tab_b"_s);
    // Where the page's downloads would go: a queue kept in memory.
    downloads::CentralDownloadManager queue{corvane::testsupport::queueServices()};
    platform::HttpClient http;
    PageDownloadCoordinator::Services services{.queue = queue, .http = http};
    // Makes video.test the one site of the quick downloader, so site.test below takes the other
    // route.
    services.isQuickDownloaderSite = [](const QUrl &url) { return url.host() == "video.test"_L1; };
    PageDownloadCoordinator page(services);
    QSignalSpy quick(&page, &PageDownloadCoordinator::quickDownloaderRequested);
    QSignalSpy notices(&page, &PageDownloadCoordinator::noticeRequested);

    page.attach(&a);
    // attach() puts the detection script into the view at once, before any page has loaded.
    QCOMPARE(a.documentScripts.size(), 1);
    a.finishLoad(QUrl(u"http://site.test/watch"_s));
    a.post(webview::PageChannels::Media, j("{'event':'mediaDetected','url':'/a.mp4','type':'video'}"));
    QVERIFY(page.pill()->isVisible());

    // The pill's tap on an ordinary site opens the sheet with a name for the file.
    page.pill()->download();
    // The tap takes the current medium from the detection service; the name is the last part of
    // /a.mp4.
    QCOMPARE(page.sheetStatus(), PageDownloadCoordinator::SheetStatus::Ready);
    QCOMPARE(page.sheetFileName(), u"a.mp4"_s);
    QCOMPARE(quick.count(), 0);

    // Another tab: its page starts clean, and the old tab's script is gone.
    page.attach(&b);
    // The sheet belonged to the medium of the tab left behind, so attaching another view closes
    // it.
    QCOMPARE(page.sheetStatus(), PageDownloadCoordinator::SheetStatus::Closed);
    QVERIFY(a.documentScripts.isEmpty());
    QVERIFY(!page.detection()->currentMedia());
    // The old view can still send after the switch. Its message must not reach the detection, or
    // the pill would offer tab a's file over tab b.
    a.post(webview::PageChannels::Media, j("{'event':'mediaDetected','url':'/late.mp4','type':'video'}"));
    QVERIFY(!page.detection()->currentMedia());

    // A site of the quick downloader goes there; nothing detected on another page says so.
    b.finishLoad(QUrl(u"https://video.test/w/1"_s));
    // Nothing has been detected in this tab, yet the press works: the quick downloader is given
    // the page address, not a media address.
    page.onFloatingButtonPressed();
    QCOMPARE(quick.count(), 1);
    QCOMPARE(quick.first().first().toUrl(), QUrl(u"https://video.test/w/1"_s));
    // The same press now takes the direct route, which needs a detected medium. There is none, so
    // the sheet ends in NotFound with a notice, and the count of quick requests stays at 1.
    page.setFailedLinks({QUrl(u"https://video.test/w/1"_s)});
    page.onFloatingButtonPressed();
    QCOMPARE(quick.count(), 1);
    QCOMPARE(page.sheetStatus(), PageDownloadCoordinator::SheetStatus::NotFound);
    QCOMPARE(notices.last().first().toString(), u"Could not detect downloadable media on this page."_s);
}

namespace {

// Never Wi-Fi: a queue told to wait for it keeps its tasks, headers and all, without a transfer.
class NoWifi : public downloads::IConnectivity {
public:
    std::optional<bool> hasWifiOrEthernet() const override { return false; }
};

} // namespace

// The page downloads the program builds (media::Installed) read the photo site's app id from the
// preferences when a download starts.
void MediaDetectionTest::pageDownloadsCarryTheSiteValuesFromPreferences()
{
    platform::PrefsStore prefs;
    // Makes this local store the one that code asking for the shared instance will get.
    platform::PrefsStore::setInstance(&prefs);
    platform::Paths paths(testsupport::makeScratchDir(u"sitevalues"_s));
    storage::StorageService storage(paths, prefs);
    platform::FakeNotifier notifier;
    downloads::BackgroundDownloadService notices(notifier);
    platform::HttpClient http;
    NoWifi connectivity;
    // Starts from the in-memory services and replaces what this test needs. The queue gets
    // pointers to locals, so they are declared before it and outlive it.
    downloads::CentralDownloadManager::Services q = corvane::testsupport::queueServices();
    q.http = &http;
    q.notices = &notices;
    q.connectivity = &connectivity;
    q.storage = &storage;
    // Together with NoWifi this holds the task in the queue, where its headers can be read.
    q.downloadOnWifiOnly = [] { return true; };
    downloads::CentralDownloadManager queue(q);
    const platform::FfmpegRunner ffmpeg;
    media::Installed parts(storage, queue, http, ffmpeg, notifier, downloads::TempFolder::privateRootOf(paths));
    PageDownloadCoordinator::Services services = parts.pageServices;
    PageDownloadCoordinator page(services);
    webview::FakeWebViewController view(u"tab_1"_s);
    view.scriptAnswer = [](const QString &) { return std::optional<QString>(u"\"\""_s); };
    page.attach(&view);
    // Set after the services, the coordinator and the attachment exist: a value read while
    // building them would miss it, and the header check below would fail.
    prefs.setString(u"downloads.photoSiteAppId"_s, u"4242"_s);
    view.finishLoad(QUrl(u"https://www.instagram.com/p/abc/"_s));
    view.post(webview::PageChannels::Media,
              j("{'event':'mediaDetected','url':'https://scontent.cdninstagram.com/v/clip.mp4','type':'video'}"));
    page.pill()->download();
    QCOMPARE(page.sheetStatus(), PageDownloadCoordinator::SheetStatus::Ready);
    page.confirmDirectDownload();
    // The task may arrive after confirmDirectDownload() returns, so the check lets the event loop
    // run and tries again until it holds or times out.
    QTRY_COMPARE(queue.tasks().size(), 1);
    QCOMPARE(queue.tasks().first().headers.value(u"X-IG-App-ID"_s), u"4242"_s);
    queue.removeTask(queue.tasks().first().id);
    platform::PrefsStore::setInstance(nullptr);
}

void MediaDetectionTest::questionNamesTheFilesSiteWhenThereIsNoPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("site");
    // A link opened from outside lands in a new tab that never loaded a page.
    QTest::newRow("no page") << QString() << u"https://files.test/report.pdf"_s << u"files.test"_s;
    // QUrl gives hosts in lower case, so FILES.Test and files.test share one remembered answer.
    QTest::newRow("no page, upper case") << QString() << u"https://FILES.Test/report.pdf"_s << u"files.test"_s;
    // When there is a page, its host is asked about, not the host that serves the file.
    QTest::newRow("page names its own site") << u"https://a.test/page"_s << u"https://cdn.test/report.pdf"_s
                                             << u"a.test"_s;
    // Neither has a host: nothing can be remembered, and nothing else is answered with it.
    QTest::newRow("no host at all") << QString() << u"https:///report.pdf"_s << QString();
}

void MediaDetectionTest::questionNamesTheFilesSiteWhenThereIsNoPage()
{
    QFETCH(QString, page);
    QFETCH(QString, file);
    QFETCH(QString, site);
    webview::FakeWebViewController tab(u"tab_new"_s);
    // Without a load the tab has no page address, and the source made from it below has none
    // either.
    if (!page.isEmpty())
        tab.finishLoad(QUrl(page));
    AskingCoordinator asking([](const QString &) { return false; });
    QHash<QString, QString> &policies = asking.policies;
    PageDownloadCoordinator &coordinator = asking.coordinator;
    QSignalSpy asked(&coordinator, &PageDownloadCoordinator::strictPromptRequested);
    const auto source = PageDownloadCoordinator::sourceOf(&tab);
    coordinator.requestSiteDownload(QUrl(file), u"report.pdf"_s, source);
    // Sent while the first question is open, so it waits; how it is settled depends on whether the
    // first answer could be remembered.
    coordinator.requestSiteDownload(QUrl(file), u"second.pdf"_s, source);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().at(0).toString(), site);
    QCOMPARE(coordinator.strictHost(), site);

    // "Remember for this site", blocked: the rule keys on the site named, never on an empty host.
    coordinator.answerStrictPrompt(false, true);
    QVERIFY(!policies.contains(QString()));
    if (site.isEmpty()) {
        QVERIFY(policies.isEmpty());
        // The other download is still asked about, not refused along with it.
        QCOMPARE(asked.size(), 2);
        // With no host to tie the two together, the answer to the first settles the first alone.
        QCOMPARE(coordinator.strictFileName(), u"second.pdf"_s);
        return;
    }
    // Comparing the whole table also proves that no second key was written, such as cdn.test in
    // the row with a page.
    QCOMPARE(policies, (QHash<QString, QString>{{site, u"block"_s}}));
    QVERIFY(!coordinator.strictPromptShown());
    // The next one from there is refused without a question.
    coordinator.requestSiteDownload(QUrl(file), u"third.pdf"_s, source);
    // The remembered block settles third.pdf at the gate, so the number of questions stays at 1.
    QCOMPARE(asked.size(), 1);
    QVERIFY(!coordinator.strictPromptShown());
}

// Runs the tests with a QCoreApplication and so needs no display. The .moc include that follows is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(MediaDetectionTest)
#include "mediadetectiontest.moc"
