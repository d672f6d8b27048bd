/*
 * Feeds shared text through UrlSanitizer and ShareHelper and checks what reaches the share sheet.
 * Link cleaning runs first without redirects, then against a scripted local server that stands in
 * for the shorteners through HttpClient's test host map. The share tests replace the sheet with
 * fakes, so an outcome or a recorded request shows how far a share got. An empty optional means
 * there was nothing to share, which is kept apart from outcomes such as Dismissed or Unavailable.
 * Coroutines are either awaited to the end or watched through a continuation when the test must
 * act while they are still running.
 */
#include "desktop/sharehelper.h"
#include "desktop/urlsanitizer.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/sharesheet.h"

#include "support/awaittask.h"
#include "support/quiethttp.h"
#include "support/scriptedhttpserver.h"

#include <QCoroTimer>
#include <QStandardPaths>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::desktop;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

class UrlSanitizerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test runs this after each test function and data row, even when a check returned early,
    // so no host stays mapped to the port of a server that is already gone.
    void cleanup() { platform::HttpClient::clearTestHostMap(); }
    void cleansWithoutNetwork_data();
    void cleansWithoutNetwork();
    void shortLinksResolveThroughRedirects();
    void stallingShortenerIsSharedUnresolvedAtTheDeadline();
    void oneSheetAtATime();
    void missingFileCancelsTheFileShare();
    void cleaningSwitchAndUnavailableSheet();
    void anchors_data();
    void anchors();
};

void UrlSanitizerTest::cleansWithoutNetwork_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned"); // empty: no link
    // The path segment becomes the v parameter; t and list survive because they change what is
    // played, while si is dropped.
    QTest::addRow("short video link") << "https://youtu.be/abc123?si=track&t=42&list=PL1"
                                      << "https://www.youtube.com/watch?v=abc123&t=42&list=PL1";
    QTest::addRow("mobile watch link") << "https://m.youtube.com/watch?v=abc&feature=share&si=x"
                                       << "https://www.youtube.com/watch?v=abc";
    QTest::addRow("status with a photo tail") << "https://twitter.com/user/status/12345/photo/1?s=20&t=x"
                                              << "https://twitter.com/user/status/12345";
    QTest::addRow("X stays on X") << "https://www.x.com/user/status/9?ref=a"
                                  << "https://x.com/user/status/9";
    QTest::addRow("unknown site") << "see HTTPS://WWW.Example.COM/a/b/?utm_source=x&id=2#frag"
                                  << "https://example.com/a/b";
    // A bare host gains the slash that longer paths lose.
    QTest::addRow("scheme and host only") << "https://example.com"
                                          << "https://example.com/";
    QTest::addRow("www. and a host alone") << "go www.example.org now"
                                           << "https://example.org/";
    QTest::addRow("reel keeps its code") << "https://www.instagram.com/reel/Cx_1-9/?igsh=abc&utm_medium=copy"
                                         << "https://www.instagram.com/reel/Cx_1-9";
    QTest::addRow("no link") << "nothing to see"
                             << "";
    QTest::addRow("link ends at a bracket") << "(https://www.reddit.com/r/x/comments/1/)"
                                            << "https://www.reddit.com/r/x/comments/1";
}

void UrlSanitizerTest::cleansWithoutNetwork()
{
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    const UrlSanitizer sanitizer;
    // A missing link comes back as an empty optional; folding it into an empty string lets one
    // column cover both results.
    QCOMPARE(testsupport::awaitTask(sanitizer.cleanAndResolve(text, testsupport::quietHttp())).value_or(QString()), cleaned);
}

void UrlSanitizerTest::shortLinksResolveThroughRedirects()
{
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.serve("/abc", ScriptedResponse::redirect("https://www.tiktok.com/@user/video/777?is_from_webapp=1&_r=1"));
    server.serve("/@user/video/777?is_from_webapp=1&_r=1", ScriptedResponse::ok("video page", "text/html"));
    platform::HttpClient::mapTestHost(QStringLiteral("vm.tiktok.com"), server.port());
    // The redirect target needs a mapping too, or following it would leave the local server.
    platform::HttpClient::mapTestHost(QStringLiteral("www.tiktok.com"), server.port());
    const UrlSanitizer sanitizer;
    // The fallback "none" can't equal a link, so a run that finds no link fails the comparison.
    QCOMPARE(testsupport::awaitTask(sanitizer.cleanAndResolve(QStringLiteral("watch https://vm.tiktok.com/abc !"), testsupport::quietHttp())).value_or(QStringLiteral("none")),
             QStringLiteral("https://www.tiktok.com/@user/video/777"));
    // HEAD went first and did the job.
    QCOMPARE(server.requests("/abc").size(), 1);
    QCOMPARE(server.requests("/abc").first().method, QByteArray("HEAD"));

    // A shortener whose HEAD fails is asked with GET; one that fails both keeps the short link,
    // moved to the site's canonical host.
    server.serve("/h", ScriptedResponse::withStatus(405));
    // /loop redirects to itself, so neither HEAD nor GET ever reaches a final page and resolving
    // has to give up.
    server.setHandler([](const testsupport::RecordedRequest &r) -> std::optional<ScriptedResponse> {
        if (r.path == "/loop")
            return ScriptedResponse::redirect("/loop");
        return std::nullopt;
    });
    QCOMPARE(testsupport::awaitTask(sanitizer.cleanAndResolve(QStringLiteral("https://vm.tiktok.com/loop"), testsupport::quietHttp())).value_or(QStringLiteral("none")),
             QStringLiteral("https://www.tiktok.com/loop"));
    // Just the first and last methods are compared, since either one may go round the loop several
    // times.
    QCOMPARE(server.requests("/loop").first().method, QByteArray("HEAD"));
    QCOMPARE(server.requests("/loop").last().method, QByteArray("GET"));
}

void UrlSanitizerTest::stallingShortenerIsSharedUnresolvedAtTheDeadline()
{
    ScriptedHttpServer server;
    QVERIFY(server.listen());
    auto stall = ScriptedResponse::redirect("https://example.com/target");
    // Ten minutes of real time is far beyond what the test waits, so a result can only come from
    // the deadline.
    stall.headerDelayMs = 600000;
    server.serve("/slow", stall);
    platform::HttpClient::mapTestHost(QStringLiteral("bit.ly"), server.port());
    // Nothing hands this clock to the sanitizer; it has to exist before the call starts so that
    // the deadline is measured on it.
    platform::FakeClock clock;
    const UrlSanitizer sanitizer;
    // The outer optional tells whether the task has finished, the inner one whether it found a
    // link.
    std::optional<std::optional<QString>> result;
    auto task = sanitizer.cleanAndResolve(QStringLiteral("https://bit.ly/slow?utm_source=a"), testsupport::quietHttp());
    auto continuation = task.then([&result](std::optional<QString> v) { result = v; });
    // Time moves only after the request has arrived, which proves the call is waiting on the
    // shortener.
    QTRY_COMPARE(server.requestCount("/slow"), 1);
    // One millisecond short of the deadline nothing may be delivered; the events are processed so
    // that an early result would show.
    clock.advance(UrlSanitizer::resolveDeadlineMs - 1);
    QCoreApplication::processEvents();
    QVERIFY(!result);
    clock.advance(1);
    QTRY_VERIFY(result.has_value());
    // Cleaning still applies to an unresolved link: utm_source is gone although the target was
    // never learned.
    QCOMPARE(result->value_or(QString()), QStringLiteral("https://bit.ly/slow"));
}

void UrlSanitizerTest::oneSheetAtATime()
{
    // A sheet that stays open until the test closes it.
    class HeldSheet : public platform::ShareSheet {
    public:
        bool available() const override { return true; }
        int presented = 0;
        bool closed = false;

    protected:
        QCoro::Task<platform::ShareOutcome> present(platform::ShareRequest) override
        {
            ++presented;
            // Polls every 5 ms; awaiting the timer returns to the event loop, so the test can
            // start the second share and set closed meanwhile.
            while (!closed) {
                QTimer tick;
                tick.setSingleShot(true);
                tick.start(5);
                co_await tick;
            }
            co_return platform::ShareOutcome::Dismissed;
        }
    } sheet;
    platform::PrefsStore prefs;
    ShareHelper share(prefs);
    std::optional<std::optional<platform::ShareOutcome>> first, second;
    auto a = share.shareText(sheet, QStringLiteral("one"), {}, {});
    auto ca = a.then([&first](std::optional<platform::ShareOutcome> o) { first = o; });
    // Starts while the first sheet is still open. It also ends as Dismissed, yet present() is
    // entered just once.
    auto b = share.shareLink(sheet, QStringLiteral("https://example.com/x?utm_source=1"), {}, {}, testsupport::quietHttp());
    auto cb = b.then([&second](std::optional<platform::ShareOutcome> o) { second = o; });
    QTRY_COMPARE(sheet.presented, 1);
    QCoreApplication::processEvents();
    QCOMPARE(sheet.presented, 1);
    sheet.closed = true;
    QTRY_VERIFY(first && second);
    QCOMPARE(*first, std::optional(platform::ShareOutcome::Dismissed));
    QCOMPARE(*second, std::optional(platform::ShareOutcome::Dismissed));
    QCOMPARE(sheet.presented, 1);
}

void UrlSanitizerTest::missingFileCancelsTheFileShare()
{
    platform::FakeShareSheet sheet;
    QTemporaryDir dir;
    QStringList paths;
    for (const char *name : {"a.mp4", "b.mp4"}) {
        QFile f(dir.filePath(QLatin1StringView(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        paths.append(f.fileName());
    }
    // Placed between two existing files, so the share is cancelled as a whole instead of going out
    // with the remaining two.
    paths.insert(1, dir.filePath(QStringLiteral("gone.mp4")));
    platform::PrefsStore prefs;
    ShareHelper share(prefs);
    // Must be registered before the call; the test also fails if this message never appears.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^\\[Share\\] skipped missing file: .*gone.mp4$")));
    QVERIFY(!testsupport::awaitTask(share.shareFiles(sheet, paths, {}, {})));
    QVERIFY(sheet.requests.isEmpty());
    paths.removeAt(1);
    // The same helper accepts a new share at once, so a cancelled one doesn't leave it busy.
    QCOMPARE(testsupport::awaitTask(share.shareFiles(sheet, paths, {}, {})), std::optional(platform::ShareOutcome::Shared));
    QCOMPARE(sheet.requests.size(), 1);
    QCOMPARE(sheet.requests.first().files.size(), 2);
    QVERIFY(!testsupport::awaitTask(share.shareText(sheet, QStringLiteral("   "), {}, {})));
    QCOMPARE(sheet.requests.size(), 1);
}

void UrlSanitizerTest::cleaningSwitchAndUnavailableSheet()
{
    platform::FakeShareSheet sheet;
    platform::PrefsStore prefs;
    ShareHelper helper(prefs);
    QVERIFY(helper.isCleanLinksEnabled()); // absent: on
    const QString link = QStringLiteral("https://Example.com/p/?utm_campaign=x#top");
    testsupport::awaitTask(helper.shareLink(sheet, link, QStringLiteral("subject"), {}, testsupport::quietHttp()));
    QCOMPARE(sheet.requests.last().text, QStringLiteral("https://example.com/p"));
    QCOMPARE(sheet.requests.last().subject, QStringLiteral("subject"));
    helper.setCleanLinksEnabled(false);
    // With cleaning off the link passes unchanged, capitals, query and fragment included.
    testsupport::awaitTask(helper.shareLink(sheet, link, {}, {}, testsupport::quietHttp()));
    QCOMPARE(sheet.requests.last().text, link);
    // This desktop has no sheet: the share ends unavailable.
    platform::UnavailableShareSheet none;
    QCOMPARE(testsupport::awaitTask(helper.shareText(none, QStringLiteral("x"), {}, {})), std::optional(platform::ShareOutcome::Unavailable));
}

void UrlSanitizerTest::anchors_data()
{
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<QRectF>("element"); // empty: none
    QTest::addColumn<QRectF>("anchor");
    // With no area to centre in, a fixed 1x1 rectangle at 0.5, 0.5 is expected.
    QTest::addRow("zero-size view") << QSizeF(0, 0) << QRectF() << QRectF(0.5, 0.5, 1, 1);
    QTest::addRow("no element: the middle") << QSizeF(800, 600) << QRectF() << QRectF(399.5, 299.5, 1, 1);
    // The anchor is a 1x1 square around the centre: 100 + 50/2 - 0.5 = 124.5 and 100 + 20/2 - 0.5
    // = 109.5.
    QTest::addRow("element's centre") << QSizeF(800, 600) << QRectF(100, 100, 50, 20) << QRectF(124.5, 109.5, 1, 1);
    // The centre 830, 640 lies outside the view, so the square is pushed back to 800 - 1 and 600 -
    // 1.
    QTest::addRow("partly outside: clamped") << QSizeF(800, 600) << QRectF(780, 590, 100, 100) << QRectF(799, 599, 1, 1);
}

void UrlSanitizerTest::anchors()
{
    QFETCH(QSizeF, view);
    QFETCH(QRectF, element);
    QFETCH(QRectF, anchor);
    QCOMPARE(ShareHelper::originInsideView(view, element.isNull() ? std::nullopt : std::optional(element)), anchor);
}

// Timers and sockets need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(UrlSanitizerTest)
#include "urlsanitizertest.moc"
