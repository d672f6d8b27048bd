#include "platform/clock.h"
#include "platform/jsonfileprefsstore.h"
#include "platform/prefsstore.h"
#include "quickdl/install.h"
#include "quickdl/quickdownloaderservice.h"
#include "support/logcapture.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using corvane::platform::FakeClock;
using corvane::platform::PrefsStore;
using corvane::quickdl::QuickDownloaderService;
using Kind = QuickDownloaderService::SharedContentType;

// The app-wide offers of the floating overlay and the switches behind it, in virtual time over an
// in-memory store (and a file store for restarts).
class QuickDownloaderServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void intake_data();
    void intake();
    void repeatGuard();
    void searchOffersHideAfterTwelveSeconds();
    void stashAndShareWindows();
    void floatingButtonSwitchHoldsAcrossRestarts();
    void clipboardMemoryKeepsOnlyAHash();
    void openHomeRequestsReachTheStartScreenOnce();
    void offerLogLinesCarryNoSecrets_data();
    void offerLogLinesCarryNoSecrets();
};

void QuickDownloaderServiceTest::intake_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("pending");
    QTest::addColumn<bool>("unlocks");

    QTest::addRow("trailing bracket and full stop, escaped ampersand")
        << u"  https://www.instagram.com/p/Cabc/?a=1&amp;b=2)."_s << true << u"https://www.instagram.com/p/Cabc/?a=1&b=2"_s << true;
    QTest::addRow("bare domain with a path: offered, tile stays") << u"example.org/clip"_s << true << u"example.org/clip"_s << false;
    QTest::addRow("video-site watch") << u"https://www.youtube.com/watch?v=abcdefghijk"_s << true
                                      << u"https://www.youtube.com/watch?v=abcdefghijk"_s << true;
    QTest::addRow("video-site short link") << u"https://youtu.be/abcdefghijk"_s << true << u"https://youtu.be/abcdefghijk"_s << true;
    QTest::addRow("video-site link with a list") << u"https://m.youtube.com/feed?list=PL_x-1"_s << true
                                                 << u"https://m.youtube.com/feed?list=PL_x-1"_s << true;
    QTest::addRow("video-site channel") << u"https://www.youtube.com/@somebody"_s << false << QString() << false;
    QTest::addRow("plain words") << u"just some words"_s << false << QString() << false;
    QTest::addRow("only punctuation") << u" ).;"_s << false << QString() << false;
}

void QuickDownloaderServiceTest::intake()
{
    QFETCH(QString, link);
    QFETCH(bool, offered);
    QFETCH(QString, pending);
    QFETCH(bool, unlocks);
    FakeClock clock;
    PrefsStore prefs;
    QuickDownloaderService service(&prefs);
    service.showDownloader(link, true, false, u"share_intent"_s);
    QCOMPARE(service.isVisible(), offered);
    QCOMPARE(service.pendingUrl().value_or(QString()), pending);
    QCOMPARE(service.tileUnlocked(), unlocks);
    // The first discovery by a link also switches the floating button on.
    QCOMPARE(service.floatingButtonEnabled(), unlocks);
    QCOMPARE(prefs.getBool(u"quick_download_tile_unlocked"_s).value_or(false), unlocks);
    if (offered) {
        QCOMPARE(service.contentKind(), u"url"_s);
        QVERIFY(service.fromShare());
    }
}

void QuickDownloaderServiceTest::repeatGuard()
{
    FakeClock clock;
    PrefsStore prefs;
    QuickDownloaderService service(&prefs);
    QSignalSpy changes(&service, &QuickDownloaderService::changed);
    const QString link = u"https://vimeo.com/12345"_s;
    service.showDownloader(link, false, true);
    const int afterFirst = int(changes.size());
    QVERIFY(afterFirst >= 1);
    service.hideDownloader(false);
    changes.clear();
    clock.advance(499);
    service.showDownloader(link, false, true);
    QCOMPARE(changes.size(), 0);
    QVERIFY(!service.isVisible());
    // The guard is shared by the kinds: the same string as a text is a repeat too.
    service.showTextSearch(link);
    QCOMPARE(changes.size(), 0);
    clock.advance(1);
    service.showDownloader(link, false, true);
    QVERIFY(service.isVisible());
    QCOMPARE(changes.size(), 1);

    // The app's share link is no link to offer but leaves the card; another app-internal link
    // closes the overlay and forgets the offer.
    service.showDownloader(u"corvane://share?u=https://vimeo.com/1"_s, false, true);
    QVERIFY(service.isVisible());
    QCOMPARE(service.pendingUrl(), std::optional<QString>(link));
    service.showDownloader(u"corvane://settings"_s, false, true);
    QVERIFY(!service.isVisible());
    QVERIFY(!service.pendingUrl());
}

void QuickDownloaderServiceTest::searchOffersHideAfterTwelveSeconds()
{
    FakeClock clock;
    PrefsStore prefs;
    QuickDownloaderService service(&prefs);
    service.showTextSearch(u"  what a nice song  "_s);
    QVERIFY(service.isVisible());
    QCOMPARE(service.contentKind(), u"searchText"_s);
    QCOMPARE(service.pendingText().value_or(QString()), u"what a nice song"_s);
    clock.advance(11999);
    QVERIFY(service.isVisible());
    clock.advance(1);
    QVERIFY(!service.isVisible());
    QVERIFY(!service.pendingText());
    QCOMPARE(service.contentKind(), u"url"_s);

    // A link offered during an image offer's countdown stops it: the link stays until the user acts.
    service.showImageSearch(u"/tmp/picture.png"_s, true);
    QCOMPARE(service.contentKind(), u"imageFile"_s);
    clock.advance(5000);
    service.showDownloader(u"https://vimeo.com/777"_s, true);
    QVERIFY(!service.autoHideTimerActive());
    clock.advance(20000);
    QVERIFY(service.isVisible());
    QCOMPARE(service.pendingUrl().value_or(QString()), u"https://vimeo.com/777"_s);
    QCOMPARE(service.pendingImage().value_or(QString()), u"/tmp/picture.png"_s);
}

void QuickDownloaderServiceTest::stashAndShareWindows()
{
    FakeClock clock;
    PrefsStore prefs;
    QuickDownloaderService service(&prefs);
    service.stashPendingUrl(u"ftp://example.org/a"_s);
    QVERIFY(!prefs.contains(u"pending_shared_url"_s));
    service.stashPendingUrl(u"https://vimeo.com/1"_s);
    clock.advance(600000);
    QCOMPARE(service.takePendingUrl(), std::optional<QString>(u"https://vimeo.com/1"_s));
    QVERIFY(!prefs.contains(u"pending_shared_url"_s));
    service.stashPendingUrl(u"https://vimeo.com/2"_s);
    clock.advance(600001);
    QCOMPARE(service.takePendingUrl(), std::nullopt);
    QVERIFY(!prefs.contains(u"pending_shared_url"_s));
    QVERIFY(!prefs.contains(u"pending_shared_url_ts"_s));
    // Without its time stamp a stashed link is returned whatever its age.
    prefs.setString(u"pending_shared_url"_s, u" https://vimeo.com/3 "_s);
    QCOMPARE(service.takePendingUrl(), std::optional<QString>(u"https://vimeo.com/3"_s));

    const QString shared = u"https://vimeo.com/9"_s;
    QVERIFY(service.shouldProcessShareUrl(shared));
    service.recordShareHandled(shared);
    clock.advance(119999);
    QVERIFY(!service.shouldProcessShareUrl(shared));
    QVERIFY(service.shouldProcessShareUrl(u"https://vimeo.com/10"_s));
    clock.advance(1);
    QVERIFY(service.shouldProcessShareUrl(shared));
    QVERIFY(!service.shouldProcessShareUrl(u"   "_s));

    // The overlay's start offers a stashed share once, as a share.
    service.stashPendingUrl(u"https://vimeo.com/11"_s);
    service.offerStashedShare();
    QVERIFY(service.isVisible());
    QVERIFY(service.fromShare());
    QVERIFY(!service.shouldProcessShareUrl(u"https://vimeo.com/11"_s));
}

void QuickDownloaderServiceTest::floatingButtonSwitchHoldsAcrossRestarts()
{
    FakeClock clock;
    QTemporaryDir dir;
    const QString file = dir.filePath(u"prefs.json"_s);
    {
        corvane::platform::JsonFilePrefsStore prefs(file);
        QVERIFY(prefs.load().ok());
        QuickDownloaderService first(&prefs);
        first.initialize();
        QVERIFY(first.isFirstLaunch());
        QVERIFY(first.floatingButtonEnabled());
        QVERIFY(!first.tileUnlocked());
        // An open browser page follows the switch.
        bool pill = false;
        QObject page;
        corvane::quickdl::followFloatingButton(&page, [&pill](bool on) { pill = on; });
        QVERIFY(pill);
        first.showDownloader(u"https://vimeo.com/5"_s, true);
        QVERIFY(first.isVisible());
        first.setFloatingButtonEnabled(false);
        QVERIFY(!pill);
        // Switching off closes a visible overlay and forgets its offer.
        QVERIFY(!first.isVisible());
        QVERIFY(!first.pendingUrl());
    }
    {
        corvane::platform::JsonFilePrefsStore prefs(file);
        QVERIFY(prefs.load().ok());
        QuickDownloaderService second(&prefs);
        second.initialize();
        QVERIFY(!second.isFirstLaunch());
        QVERIFY(!second.floatingButtonEnabled());
        // From the second start on the tile counts as discovered.
        QVERIFY(second.tileUnlocked());
        second.setFloatingButtonEnabled(true);
    }
    {
        corvane::platform::JsonFilePrefsStore prefs(file);
        QVERIFY(prefs.load().ok());
        QuickDownloaderService third(&prefs);
        third.initialize();
        QVERIFY(third.floatingButtonEnabled());
    }
}

void QuickDownloaderServiceTest::clipboardMemoryKeepsOnlyAHash()
{
    PrefsStore prefs;
    QuickDownloaderService service(&prefs);
    const QString secret = u"correct horse battery staple"_s;
    QVERIFY(!service.shouldProcessClipboardContent(u"  "_s));
    QVERIFY(service.shouldProcessClipboardContent(secret));
    service.recordClipboardHandled(u"  "_s + secret + u"\n"_s);
    QVERIFY(!service.shouldProcessClipboardContent(secret));
    QVERIFY(service.shouldProcessClipboardContent(u"something else"_s));
    const QString stored = prefs.getString(u"qds_last_clipboard_content"_s).value_or(QString());
    QCOMPARE(stored.size(), 64);
    QVERIFY(!stored.contains(u"horse"_s));

    QVERIFY(service.claimClipboardAutoDetectPrompt());
    QVERIFY(!service.claimClipboardAutoDetectPrompt());
    QuickDownloaderService other(&prefs);
    other.setClipboardAutoDetectEnabled(false);
    QVERIFY(!other.claimClipboardAutoDetectPrompt());
    QCOMPARE(prefs.getBool(u"clipboard_auto_detect_enabled"_s), std::optional<bool>(false));
}

void QuickDownloaderServiceTest::openHomeRequestsReachTheStartScreenOnce()
{
    PrefsStore prefs;
    QuickDownloaderService service(&prefs);
    // The start screen reads the count through the property and acts when it grows.
    QSignalSpy notified(&service, &QuickDownloaderService::changed);
    const auto homes = [&service] { return service.property("openHomeRequestCount").toInt(); };
    service.showDownloader(u"https://vimeo.com/1"_s, false, true);
    service.hideDownloader(true);
    QCOMPARE(homes(), 0);
    const int before = int(notified.count());
    service.requestOpenHomeForShare();
    QCOMPARE(homes(), 1);
    QCOMPARE(notified.count(), before + 1);
    service.hideDownloader(false);
    QCOMPARE(homes(), 1);
    service.requestOpenHomeForShare();
    QCOMPARE(homes(), 2);
}


void QuickDownloaderServiceTest::offerLogLinesCarryNoSecrets_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("logged");
    QTest::addRow("token in the query") << u"https://vimeo.com/123?token=s3cr3t&sig=abc"_s << u"https://vimeo.com/123"_s;
    QTest::addRow("password in the user info") << u"https://bob:s3cr3t@vimeo.com/5"_s << u"https://vimeo.com/5"_s;
    QTest::addRow("token in the fragment") << u"https://vimeo.com/7#access_token=s3cr3t"_s << u"https://vimeo.com/7"_s;
    QTest::addRow("bare domain with a query") << u"example.org/clip?key=s3cr3t"_s << u"example.org/clip"_s;
}

// The service's "[QuickDL]" lines name the offered link without its query, fragment or user info.
void QuickDownloaderServiceTest::offerLogLinesCarryNoSecrets()
{
    QFETCH(QString, link);
    QFETCH(QString, logged);
    FakeClock clock;
    PrefsStore prefs;
    QuickDownloaderService service(&prefs);
    corvane::testsupport::LogCapture log("corvane.quickdl");
    service.showDownloader(link, false, true, u"clipboard"_s);
    QVERIFY(service.isVisible());
    const QStringList lines = log.lines();
    QStringList offers;
    for (const QString &line : lines)
        if (line.startsWith(u"[QuickDL] offer"_s))
            offers << line;
    QCOMPARE(offers.size(), 1);
    QVERIFY2(offers.first().contains(u" "_s + logged + u" "_s), qPrintable(offers.first()));
    QVERIFY(lines.filter(u"[QuickDL] accepted"_s).size() == 1);
    for (const QString &line : lines)
        QVERIFY2(!line.contains(u"s3cr3t"_s), qPrintable(line));
}

QTEST_GUILESS_MAIN(QuickDownloaderServiceTest)
#include "quickdownloaderservicetest.moc"
