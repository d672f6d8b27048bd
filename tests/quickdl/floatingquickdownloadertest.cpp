/*
 * Checks the link and text helpers of FloatingQuickDownloaderState on fixed inputs, then runs
 * whole overlays on a QuickDownloaderService. The overlay's actions are lambdas that write a line
 * into one string list, so a single comparison covers which action ran, its arguments and the
 * order. Delayed actions wait for the test to advance a FakeClock, so no real time passes.
 */
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "quickdl/floatingquickdownloaderstate.h"
#include "quickdl/quickdownloaderservice.h"

#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;
using corvane::quickdl::FloatingQuickDownloaderState;
using corvane::quickdl::QuickDownloaderService;

// What the floating overlay's cards show of an offer, and where their actions lead, in virtual time.
class FloatingQuickDownloaderTest : public QObject {
    Q_OBJECT
private slots:
    // Test mode moves the standard paths to separate test directories, away from the user's own
    // files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void quickDownloadable_data();
    void quickDownloadable();
    void shownForms();
    void linkActionsHideThenOpenAfter60ms();
    void searchAddresses();
};

// Qt Test pairs this with quickDownloadable() by the _data suffix and runs that slot once per row.
void FloatingQuickDownloaderTest::quickDownloadable_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("quick");
    QTest::addRow("social post") << u"https://www.instagram.com/p/Cabc/"_s << true;
    QTest::addRow("social subdomain") << u"https://m.facebook.com/watch?v=1"_s << true;
    QTest::addRow("short pin link") << u"https://pin.it/abc"_s << true;
    QTest::addRow("video-site watch") << u"https://www.youtube.com/watch?v=abcdefghijk"_s << true;
    // Same host as the row above, so the host alone cannot decide: the path has to name a video.
    QTest::addRow("video-site channel") << u"https://www.youtube.com/@someone"_s << false;
    QTest::addRow("in-app extractor site") << u"https://vimeo.com/12345"_s << true;
    QTest::addRow("search page") << u"https://www.google.com/search?q=cats"_s << false;
    // The host contains "instagram.com" but ends in another domain, so a plain substring match
    // would fail this row.
    QTest::addRow("look-alike host") << u"https://notinstagram.com.evil.example/p/1"_s << false;
    QTest::addRow("article") << u"https://news.example.org/story"_s << false;
}

void FloatingQuickDownloaderTest::quickDownloadable()
{
    QFETCH(QString, link);
    QFETCH(bool, quick);
    QCOMPARE(FloatingQuickDownloaderState::isQuickDownloadable(link), quick);
}

void FloatingQuickDownloaderTest::shownForms()
{
    const QString fifty = u"https://example.org/"_s + QString(30, u'a');
    // The prefix has 20 characters and 30 are added; this guards the boundary the next checks rely
    // on.
    QCOMPARE(fifty.size(), 50);
    QCOMPARE(FloatingQuickDownloaderState::formatUrl(fifty), fifty);
    const QString fiftyOne = fifty + u'b';
    // One character over the limit: 47 are kept and three dots added, which makes 50 again.
    QCOMPARE(FloatingQuickDownloaderState::formatUrl(fiftyOne), fiftyOne.left(47) + u"..."_s);

    const QString text = QString(81, u'x');
    // The ellipsis here is one character, so 81 characters become 78, while a text of exactly 80
    // stays whole.
    QCOMPARE(FloatingQuickDownloaderState::quoteText(text), QString(77, u'x') + u"…"_s);
    QCOMPARE(FloatingQuickDownloaderState::quoteText(QString(80, u'x')), QString(80, u'x'));

    QCOMPARE(FloatingQuickDownloaderState::cardWidth(800), 600.0);
    QCOMPARE(FloatingQuickDownloaderState::cardWidth(1400), 600.0);
    // Below 800 the card takes the width less 32, so 799 gives 767, wider than the fixed 600 used
    // from 800 up.
    QCOMPARE(FloatingQuickDownloaderState::cardWidth(799), 767.0);

    QCOMPARE(FloatingQuickDownloaderState::extractDomain(u"https://www.vimeo.com/1"_s), u"vimeo.com"_s);
    // Without a scheme no domain is found, and the result is empty.
    QCOMPARE(FloatingQuickDownloaderState::extractDomain(u"vimeo.com/1"_s), QString());
}

void FloatingQuickDownloaderTest::linkActionsHideThenOpenAfter60ms()
{
    // Declared first, so it is destroyed after the service and the overlays that run on it.
    corvane::platform::FakeClock clock;
    corvane::platform::PrefsStore prefs;
    QuickDownloaderService service(&prefs);
    QStringList opened;
    FloatingQuickDownloaderState::Services services;
    services.openQuickDownload = [&opened](const QString &url, bool audio, bool autoStart) {
        // The flags are formatted as numbers, so true reads 1 and false reads 0 in the expected
        // lines.
        opened << u"quick %1 audio=%2 auto=%3"_s.arg(url).arg(audio).arg(autoStart);
    };
    // An empty upload leaves a trailing space, which the expected browser line below carries too.
    services.openBrowser = [&opened](const QString &url, const QString &upload) { opened << u"browser %1 %2"_s.arg(url, upload); };
    services.openLinkStorage = [&opened](const QString &url) { opened << u"save "_s + url; };
    services.showMessage = [&opened](const QString &text, int ms) { opened << u"bar %1 %2"_s.arg(text).arg(ms); };
    corvane::platform::FakeClipboard clipboard;
    services.copyText = [&clipboard](const QString &text) { clipboard.setText(text); };
    FloatingQuickDownloaderState overlay(&service, services);

    const QString link = u"https://vimeo.com/5"_s;
    service.showDownloader(link, true);
    overlay.openQuickDownloadAudio(link);
    // The offer is forgotten at once; the screen opens 60 ms later.
    QVERIFY(!service.isVisible());
    QVERIFY(!service.pendingUrl());
    clock.advance(59);
    QVERIFY(opened.isEmpty());
    // 59 + 1 reaches exactly 60 ms, so the delay is pinned from both sides.
    clock.advance(1);
    QCOMPARE(opened, QStringList{u"quick https://vimeo.com/5 audio=1 auto=1"_s});

    // A pasted link does not start by itself.
    opened.clear();
    clock.advance(1000);
    service.showDownloader(link, false, true);
    overlay.navigateToQuickDownload(link);
    overlay.storeLink(link);
    // Three actions at the same instant each keep their own pending opening: none replaces
    // another, and they open in call order.
    overlay.openInBrowser(link);
    clock.advance(60);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(opened, (QStringList{u"quick https://vimeo.com/5 audio=0 auto=0"_s, u"save https://vimeo.com/5"_s,
                                  u"browser https://vimeo.com/5 "_s}));

    // Gone from the tree before the pause ends: nothing opens.
    opened.clear();
    overlay.navigateToQuickDownload(link);
    // Disposing must drop the pending opening; the 100 ms that follow go well past its 60.
    overlay.dispose();
    clock.advance(100);
    QVERIFY(opened.isEmpty());

    // Copy Text copies the whole text and shows the bar for 2 s.
    FloatingQuickDownloaderState second(&service, services);
    // At 81 characters quoteText() would shorten this, so copying the shown form instead of the
    // full text would fail.
    const QString text = QString(81, u't');
    service.showTextSearch(text);
    second.copyText(text);
    QCOMPARE(clipboard.text(), text);
    QVERIFY(!service.isVisible());
    // The clock was not advanced: copying acts at once, unlike the link actions.
    QCOMPARE(opened, QStringList{u"bar Text copied 2000"_s});

    // The overlay as QML makes it takes the actions of the service it is given, and none before.
    QuickDownloaderService served(services, &prefs);
    FloatingQuickDownloaderState made;
    made.setService(nullptr);
    opened.clear();
    // The clipboard still holds the same text from the check above, which would hide a copy made
    // too early or not at all.
    clipboard.setText(QString());
    made.copyText(text);
    QVERIFY(opened.isEmpty());
    QVERIFY(clipboard.text().isEmpty());
    // From here the overlay uses the actions that were handed to this service's constructor.
    made.setService(&served);
    served.showTextSearch(text);
    made.copyText(text);
    QCOMPARE(opened, QStringList{u"bar Text copied 2000"_s});
    QCOMPARE(clipboard.text(), text);
}

void FloatingQuickDownloaderTest::searchAddresses()
{
    // An unescaped & would end the query early and start another parameter.
    QCOMPARE(FloatingQuickDownloaderState::textSearchUrl(u"cats & dogs"_s), u"https://www.google.com/search?q=cats+%26+dogs"_s);
    QCOMPARE(FloatingQuickDownloaderState::lensUrl(u"blob:https://site/x"_s, false),
             u"https://lens.google.com/uploadbyurl?url=blob%3Ahttps%3A%2F%2Fsite%2Fx"_s);
    // For a local file the path stays out of the address; only the upload page is opened.
    QCOMPARE(FloatingQuickDownloaderState::lensUrl(u"/home/u/p.png"_s, true), u"https://lens.google.com/upload"_s);
    QCOMPARE(FloatingQuickDownloaderState::imageSearchUrl(u"https://cdn.example/p.jpg"_s, false),
             u"https://www.google.com/searchbyimage?image_url=https%3A%2F%2Fcdn.example%2Fp.jpg"_s);
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(FloatingQuickDownloaderTest)
#include "floatingquickdownloadertest.moc"
