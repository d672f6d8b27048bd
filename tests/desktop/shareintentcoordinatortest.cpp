/*
 * Feeds shared texts, links, payloads, files and launch arguments to the coordinator and checks
 * what it does with them, as an ordered list of strings. A fixture hands it callbacks, many of
 * which append a tagged entry such as "overlay:" plus the address to one shared log. Time and
 * frames stand still until a test moves them, so a typical test awaits the coordinator's task,
 * draws the queued frames and then compares the log. Work that finishes on a worker or in a later
 * event is waited for with the QTRY macros. Rows of the data-driven tests write @DIR@ for a
 * temporary directory.
 */
#include "desktop/shareintentcoordinator.h"

#include "channels/methodchannel.h"
#include "platform/clock.h"
#include "platform/lifecycle.h"
#include "support/awaittask.h"

#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using namespace corvane;
using namespace corvane::desktop;
using Coordinator = ShareIntentCoordinator;

namespace {

// The coordinator over fakes: an in-memory pending slot, frames run by the test, a clock it sets.
struct Fixture {
    // Effects in call order, each a tag plus its argument. Tests that compare the whole list also
    // fail on an extra entry or a wrong order.
    QStringList seen;
    // A single slot: a second stash overwrites the first, and taking empties it, so one stashed
    // link can't be taken twice.
    std::optional<QString> pending;
    QList<std::function<void()>> frames;
    // Moves only when a test adds to it, so the repeat window is measured without sleeping.
    qint64 nowMs = 1'000'000;
    bool direct = false;
    bool navigator = true;
    bool approve = false;
    // Atomic because the inspect callback stores it from a worker thread while the test thread
    // reads it.
    std::atomic<QThread *> inspectedOn = nullptr;
    // Focused and in front until a test moves it.
    platform::FakeLifecycle lifecycle;
    // Declared last so that it is destroyed first: the callbacks it holds capture this fixture and
    // use the fields above.
    std::unique_ptr<Coordinator> c;

    Fixture()
    {
        Coordinator::Services s;
        // The callbacks below copy this lambda, since the local itself ends with the constructor.
        // The copies still point at the fixture.
        auto note = [this](const QString &e) { seen.append(e); };
        s.quick.stashPendingUrl = [this](const QString &url) { pending = url; };
        s.quick.takePendingUrl = [this] { return std::exchange(pending, std::nullopt); };
        // Lets every link through but logs the question. The "asked:" entry is how tests tell
        // input that consults the repeat record from live input that skips it.
        s.quick.shouldProcessShareUrl = [note](const QString &url) {
            note(QStringLiteral("asked:") + url);
            return true;
        };
        // Leaves no entry in the log, like the home and first-screen callbacks below, so the
        // expected lists can't show whether these ran.
        s.quick.recordShareHandled = [](const QString &) {};
        s.quick.showDownloader = [note](const QString &url) { note(QStringLiteral("overlay:") + url); };
        s.quick.showTextSearch = [note](const QString &t) { note(QStringLiteral("text:") + t); };
        s.quick.showImageSearch = [note](const QString &t, bool local) {
            note((local ? QStringLiteral("image-file:") : QStringLiteral("image-url:")) + t);
        };
        // The flag is part of the entry: an internal link is expected to give "hide+dismiss", a
        // launch page opened directly plain "hide".
        s.quick.hideDownloader = [note](bool dismiss) { note(dismiss ? QStringLiteral("hide+dismiss") : QStringLiteral("hide")); };
        s.quick.requestOpenHomeForShare = [] {};
        s.openHome = [] {};
        // Reads the field at call time, so a test can take the navigator away after the
        // coordinator is built.
        s.navigatorReady = [this] { return navigator; };
        s.openBrowserPage = [note](const QString &url, bool isPrivate) {
            note((isPrivate ? QStringLiteral("private-page:") : QStringLiteral("page:")) + url);
            return true;
        };
        s.popToFirstScreen = [] {};
        s.openMediaScreen = [note](const QString &path, bool audio) {
            note((audio ? QStringLiteral("audio:") : QStringLiteral("viewer:")) + path);
        };
        // Only queues the callback. Nothing handed over here runs until a test calls drawFrames or
        // runs the frame itself.
        s.afterFrame = [this](std::function<void()> cb) { frames.append(std::move(cb)); };
        s.openSharedUrlsDirectly = [this] { return direct; };
        s.showMessage = [note](const QString &text, bool error) { note((error ? QStringLiteral("red:") : QStringLiteral("green:")) + text); };
        s.nowMs = [this] { return nowMs; };
        // Ignores the bytes, which is why the one-byte packages written by the tests are enough.
        // The name goes into the preview as received.
        s.installer.inspect = [this](const QByteArray &, const QString &name) {
            inspectedOn = QThread::currentThread();
            filtering::ExtensionPermissionPreview p;
            p.name = name;
            return platform::Result<filtering::ExtensionPermissionPreview, QString>(p);
        };
        // Logs before it answers, so a declined review still leaves its entry while no "install:"
        // entry follows. The name is taken by value, so the coroutine owns it.
        s.installer.review = [this, note](QString name, filtering::ExtensionPermissionPreview) -> QCoro::Task<bool> {
            note(QStringLiteral("review:") + name);
            co_return approve;
        };
        // Adds the script's own name only when there is one: "confirm:tool.user.js" without,
        // "confirm:named.user.js as Tidy Tables" with.
        s.installer.confirmUserScript = [this, note](QString name, QString scriptName) -> QCoro::Task<bool> {
            note(QStringLiteral("confirm:") + name + (scriptName.isEmpty() ? QString() : QStringLiteral(" as ") + scriptName));
            co_return approve;
        };
        // Succeeds with a title unlike the file's name, so the tests can see that the success
        // message uses the outcome's title: "install:ext" is followed by a message about "Dark
        // Reader".
        s.installer.installPackage = [note](QByteArray, QString name, QString, bool) -> QCoro::Task<Coordinator::InstallOutcome> {
            note(QStringLiteral("install:") + name);
            co_return Coordinator::InstallOutcome{true, QStringLiteral("Dark Reader")};
        };
        // Fails with an "Exception: " prefix, which the message shown to the user is expected to
        // have lost.
        s.installer.installUserScript = [note](QString) -> QCoro::Task<Coordinator::InstallOutcome> {
            note(QStringLiteral("install-script"));
            co_return Coordinator::InstallOutcome{false, QStringLiteral("Exception: File does not contain a ==UserScript== block.")};
        };
        c = std::make_unique<Coordinator>(std::move(s), lifecycle);
    }
    // Runs the frames queued so far (and those they queue), as the window would draw them.
    void drawFrames()
    {
        // Stops after ten rounds, so a callback that keeps queuing itself can't hang the test.
        for (int i = 0; i < 10 && !frames.isEmpty(); ++i) {
            // The queue is swapped out before it runs, because a callback may append to it and
            // would invalidate the loop's iterators. New frames wait for the next round.
            const auto now = std::exchange(frames, {});
            for (const auto &f : now)
                f();
            // Lets resumed tasks and posted events run between rounds, as they may queue the next
            // frame.
            QCoreApplication::processEvents();
        }
    }
};

} // namespace

// Qt Test runs these slots in the order declared, and fills a slot's rows from the one with the
// same name plus _data just before it.
class ShareIntentCoordinatorTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots and points QStandardPaths at test locations, away from the
    // user's own data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void extractFirstUrl_data();
    void extractFirstUrl();
    void launchArguments_data();
    void launchArguments();
    void repeatsWithin900ms();
    void textsWithoutLink_data();
    void textsWithoutLink();
    void directOpenAndItsFallback();
    void linkTakenInDuringHandOverIsHandedOver();
    void shareLinksAndPayloads_data();
    void shareLinksAndPayloads();
    void installsNeedApproval();
    void sharedExtensionFiles_data();
    void sharedExtensionFiles();
    void sharePollAtStartAndOnResume();
};

void ShareIntentCoordinatorTest::extractFirstUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("link"); // empty: none
    // The closing bracket and full stop are cut from the end of the link, and the HTML entity
    // becomes a plain ampersand.
    QTest::addRow("bracket, stop and &amp;") << "look (https://a.test/x?a=1&amp;b=2)."
                                             << "https://a.test/x?a=1&b=2";
    // The url value ends in %2520. One decoding gives %20, as expected; a second would turn it
    // into a space.
    QTest::addRow("share link decoded once") << "corvane://share?url=https%3A%2F%2Fb.test%2Fp%3Fq%3D1%2520"
                                             << "https://b.test/p?q=1%20";
    // The internal link must not be returned as a link itself when it carries no url value.
    QTest::addRow("share link without url") << "corvane://share?type=text&text=hi"
                                            << "";
    QTest::addRow("other internal link") << "corvane://widget/downloads"
                                         << "";
    // Unlike the url value of a share link, a link found in running text keeps its %20 undecoded.
    QTest::addRow("link in a text kept as written") << "go to https://a.test/a%20b now"
                                                    << "https://a.test/a%20b";
    QTest::addRow("a whole link") << "  https://a.test/p;  "
                                  << "https://a.test/p";
    QTest::addRow("no link") << "just words"
                             << "";
}

void ShareIntentCoordinatorTest::extractFirstUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, link);
    // A missing result is compared as an empty string, so this check can't tell "none" from an
    // empty link.
    QCOMPARE(Coordinator::extractFirstUrl(text).value_or(QString()), link);
}

void ShareIntentCoordinatorTest::launchArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected");
    // What the start screen is told before the window is made: the launch opens a web page.
    QTest::addColumn<bool>("opensPage");
    const QString dir = QStringLiteral("@DIR@");
    QTest::addRow("flags skipped") << QStringList{QStringLiteral("--isolated-window"), QStringLiteral("https://a.test/")}
                                   << QStringList{QStringLiteral("overlay:https://a.test/")} << true;
    // The private flag changes the route as well as the tab: the page opens at once instead of
    // going through the overlay.
    QTest::addRow("private window opens a private tab")
        << QStringList{QStringLiteral("--isolated-window"), QStringLiteral("--incognito"), QStringLiteral("https://a.test/")}
        << QStringList{QStringLiteral("private-page:https://a.test/")} << true;
    QTest::addRow("quoted mp3 after an empty argument")
        << QStringList{QString(), QStringLiteral("\"@DIR@/song.mp3\"")} << QStringList{QStringLiteral("audio:@DIR@/song.mp3")} << false;
    // An argument naming a file that doesn't exist is passed over, and the link after it is used.
    // gone.mp4 is therefore left out of the files the test creates.
    QTest::addRow("missing file then a link") << QStringList{QStringLiteral("@DIR@/gone.mp4"), QStringLiteral("https://a.test/")}
                                              << QStringList{QStringLiteral("overlay:https://a.test/")} << true;
    // A file that exists is taken even when it is no media: its name is searched for and the link
    // after it is ignored.
    QTest::addRow("a PDF then a link") << QStringList{QStringLiteral("@DIR@/doc.pdf"), QStringLiteral("https://a.test/")}
                                       << QStringList{QStringLiteral("text:doc.pdf")} << false;
    // The fixture declines by default, so the review is the last entry and no install follows.
    QTest::addRow("a .crx goes to the review") << QStringList{QStringLiteral("@DIR@/ext.crx")}
                                               << QStringList{QStringLiteral("review:ext")} << false;
    QTest::addRow("a .wma opens in the viewer") << QStringList{QStringLiteral("@DIR@/old.wma")}
                                                << QStringList{QStringLiteral("viewer:@DIR@/old.wma")} << false;
    QTest::addRow("about:blank does nothing") << QStringList{QStringLiteral("about:blank")} << QStringList{} << false;
    // An address without a host ends the search instead of being skipped, so the good link after
    // it isn't opened either.
    QTest::addRow("a web address without a host") << QStringList{QStringLiteral("https://"), QStringLiteral("https://a.test/")}
                                                  << QStringList{} << false;
    QTest::addRow("a quoted address") << QStringList{QStringLiteral("\"https://a.test/\"")}
                                      << QStringList{QStringLiteral("overlay:https://a.test/")} << true;
}

void ShareIntentCoordinatorTest::launchArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);
    QFETCH(bool, opensPage);
    QTemporaryDir dir;
    for (const char *name : {"song.mp3", "doc.pdf", "ext.crx", "old.wma"}) {
        QFile f(dir.path() + QLatin1Char('/') + QLatin1StringView(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The directory is made anew for each row, so the placeholder can be filled in only here, in
    // both the arguments and the expected entries.
    for (QString &a : args)
        a.replace(QStringLiteral("@DIR@"), dir.path());
    for (QString &e : expected)
        e.replace(QStringLiteral("@DIR@"), dir.path());
    // A static call that needs no coordinator. It must agree with what the arguments go on to do
    // below.
    QCOMPARE(desktop::ShareIntentCoordinator::launchOpensWebPage(args), opensPage);
    Fixture f;
    testsupport::awaitTask(f.c->handleLaunchArguments(args));
    // The launch's arguments come after the first frame: its web page waits for no other one.
    if (opensPage)
        QVERIFY(f.frames.isEmpty());
    f.drawFrames();
    // The negative lookahead drops "asked:" entries and keeps the rest; those are checked on their
    // own next. Waiting is needed because a package's review arrives from a worker.
    QTRY_COMPARE(f.seen.filter(QRegularExpression(QStringLiteral("^(?!asked:)"))), expected);
    // Launch arguments are live: the repeat record is not asked.
    QVERIFY(f.seen.filter(QStringLiteral("asked:")).isEmpty());

    // Handed over before the window's first screen is made: the same outcome, at once.
    for (const bool direct : {false, true}) {
        // A new fixture for each setting, so that neither the log nor the record of recent links
        // carries over.
        Fixture early;
        early.direct = direct;
        QCOMPARE(early.c->openLaunchPage(args), opensPage);
        // Arguments that open no page must leave no trace here, not even a review or a player,
        // since openLaunchPage reports false for them.
        QStringList now = opensPage ? expected : QStringList{};
        if (opensPage && direct && !now.first().startsWith(QStringLiteral("private-page:")))
            now = QStringList{QStringLiteral("hide"), now.first().replace(QStringLiteral("overlay:"), QStringLiteral("page:"))};
        // Compared without drawing a frame or running events, which proves the page was opened
        // inside the call.
        QCOMPARE(early.seen, now);
    }
}

void ShareIntentCoordinatorTest::repeatsWithin900ms()
{
    Fixture f;
    testsupport::awaitTask(f.c->handleRawText(QStringLiteral("https://a.test/")));
    // The same link 500 ms later falls inside the 900 ms window, so the overlay must appear once,
    // not twice.
    f.nowMs += 500;
    testsupport::awaitTask(f.c->handleRawText(QStringLiteral("https://a.test/")));
    f.drawFrames();
    QTRY_COMPARE(f.seen.filter(QStringLiteral("overlay:")).size(), 1);
    // Not live: the quick downloader's repeat record is asked first.
    QCOMPARE(f.seen.first(), QStringLiteral("asked:https://a.test/"));
    // The clock now reads 1,001,500: 1500 ms after the first link and 1000 ms after the dropped
    // one. Both exceed 900, so the link passes whichever of them the window is counted from.
    f.nowMs += 1000;
    testsupport::awaitTask(f.c->handleRawText(QStringLiteral("https://a.test/"), true));
    f.drawFrames();
    QTRY_COMPARE(f.seen.filter(QStringLiteral("overlay:")).size(), 2);
    // Still one question in total: the repeat was dropped before the record was consulted, and the
    // live link skipped it.
    QCOMPARE(f.seen.filter(QStringLiteral("asked:")).size(), 1);
}

void ShareIntentCoordinatorTest::textsWithoutLink_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("short words search") << "cat videos" << QStringList{QStringLiteral("text:cat videos")};
    // The limit lies between this row and the next: 499 characters are searched in full, 500 are
    // dropped rather than shortened.
    QTest::addRow("500 characters dropped") << QString(500, QLatin1Char('a')) << QStringList{};
    QTest::addRow("499 characters searched") << QString(499, QLatin1Char('a')) << QStringList{QStringLiteral("text:") + QString(499, QLatin1Char('a'))};
    QTest::addRow("a path dropped") << "/etc/passwd" << QStringList{};
    QTest::addRow("a data URL dropped") << "data:text/html,hi" << QStringList{};
    // The ending is matched regardless of case and the outer spaces are trimmed, but the path
    // keeps its capitals.
    QTest::addRow("mediafile mp3 in capitals") << "mediafile: /m/SONG.MP3 " << QStringList{QStringLiteral("audio:/m/SONG.MP3")};
    QTest::addRow("mediafile flac") << "mediafile:/m/a.flac" << QStringList{QStringLiteral("audio:/m/a.flac")};
    QTest::addRow("mediafile alone") << "mediafile:" << QStringList{};
    QTest::addRow("internal link hides the overlay") << "corvane://widget/search" << QStringList{QStringLiteral("hide+dismiss")};
}

void ShareIntentCoordinatorTest::textsWithoutLink()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    Fixture f;
    testsupport::awaitTask(f.c->handleRawText(text, true));
    f.drawFrames();
    QCOMPARE(f.seen, expected);
}

void ShareIntentCoordinatorTest::directOpenAndItsFallback()
{
    Fixture f;
    f.direct = true;
    testsupport::awaitTask(f.c->handleRawText(QStringLiteral("https://a.test/"), true));
    f.drawFrames();
    QTRY_VERIFY(f.seen.contains(QStringLiteral("page:https://a.test/")));
    QVERIFY(f.seen.filter(QStringLiteral("overlay:")).isEmpty());
    // No navigator through the three attempts: the overlay shows the link.
    f.seen.clear();
    f.navigator = false;
    // The clock hasn't moved since the first link, so this one has to differ or it would be
    // dropped as a repeat.
    testsupport::awaitTask(f.c->handleRawText(QStringLiteral("https://b.test/"), true));
    f.drawFrames();
    QTRY_VERIFY(f.seen.contains(QStringLiteral("overlay:https://b.test/")));
    QVERIFY(f.seen.filter(QStringLiteral("page:")).isEmpty());
}

void ShareIntentCoordinatorTest::linkTakenInDuringHandOverIsHandedOver()
{
    Fixture f;
    f.direct = true;
    Coordinator *c = f.c.get();
    testsupport::awaitTask(c->handleRawText(QStringLiteral("https://b.test/"), true));
    // Taking in a link asks for exactly one frame, and the hand-over starts in it. The test runs
    // that frame by hand to stop halfway through.
    QCOMPARE(f.frames.size(), 1);
    // The hand-over starts and waits inside the direct open; a take-in meanwhile only stashes.
    std::exchange(f.frames, {}).first()();
    testsupport::awaitTask(c->handleRawText(QStringLiteral("https://c.test/"), true));
    // No second frame is queued for the new link, so the running hand-over has to look at the slot
    // again before it ends, or this link would stay there.
    QVERIFY(f.frames.isEmpty());
    // Both pages open, in the order the links arrived, once the event loop lets the first open
    // finish.
    QTRY_COMPARE(f.seen.filter(QStringLiteral("page:")), (QStringList{QStringLiteral("page:https://b.test/"), QStringLiteral("page:https://c.test/")}));
    QVERIFY(!f.pending);
}

void ShareIntentCoordinatorTest::shareLinksAndPayloads_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QVariantMap>("payload");
    QTest::addColumn<QString>("expected");
    QTest::addRow("image_url kind") << "corvane://share?type=image_url&url=https%3A%2F%2Fi.test%2Fa.png" << QVariantMap{}
                                    << "image-url:https://i.test/a.png";
    QTest::addRow("text kind") << "corvane://share?type=text&text=hello%20there" << QVariantMap{} << "text:hello there";
    // The value decodes to C:\docs\note.pdf. The name is what follows the last backslash,
    // whichever system the test runs on.
    QTest::addRow("file kind cut at backslash") << "corvane://share?type=file&path=C%3A%5Cdocs%5Cnote.pdf" << QVariantMap{}
                                                << "text:note.pdf";
    // Without a type, a share link that has a url value is handled as a link.
    QTest::addRow("url kind") << "corvane://share?url=https%3A%2F%2Fv.test%2Fw" << QVariantMap{} << "overlay:https://v.test/w";
    // The payload's type is matched regardless of case.
    QTest::addRow("payload TEXT of words") << QString()
                                           << QVariantMap{{QStringLiteral("type"), QStringLiteral("TEXT")}, {QStringLiteral("value"), QStringLiteral("some words")}}
                                           << "text:some words";
    QTest::addRow("payload value wins over url")
        << QString()
        << QVariantMap{{QStringLiteral("type"), QStringLiteral("url")}, {QStringLiteral("value"), QStringLiteral("https://first.test/")}, {QStringLiteral("url"), QStringLiteral("https://second.test/")}}
        << "overlay:https://first.test/";
    QTest::addRow("payload image_file") << QString()
                                        << QVariantMap{{QStringLiteral("type"), QStringLiteral("image_file")}, {QStringLiteral("path"), QStringLiteral("/p/a.png")}}
                                        << "image-file:/p/a.png";
}

void ShareIntentCoordinatorTest::shareLinksAndPayloads()
{
    QFETCH(QString, link);
    QFETCH(QVariantMap, payload);
    QFETCH(QString, expected);
    Fixture f;
    // An empty link column marks a payload row. The URI call gives no task to await, so the event
    // loop is turned once below before frames are drawn.
    if (!link.isEmpty())
        f.c->processIncomingUri(link, true);
    else
        testsupport::awaitTask(f.c->handleSharePayload(payload, true));
    QCoreApplication::processEvents();
    f.drawFrames();
    QTRY_COMPARE(f.seen, QStringList{expected});
}

void ShareIntentCoordinatorTest::installsNeedApproval()
{
    QTemporaryDir dir;
    for (const char *name : {"ext.crx", "tool.user.js"}) {
        QFile file(dir.path() + QLatin1Char('/') + QLatin1StringView(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Shares a file of the temporary directory as a live payload. The file need not exist, which
    // the missing package below relies on.
    const auto share = [&dir](Fixture &f, const char *name) {
        testsupport::awaitTask(f.c->handleSharePayload(
            {{QStringLiteral("type"), QStringLiteral("file")}, {QStringLiteral("path"), dir.path() + QLatin1Char('/') + QLatin1StringView(name)}}, true));
    };
    {
        Fixture f; // declined: nothing installed, nothing shown
        share(f, "ext.crx");
        // The package is read for its review on a worker: its review comes once that is done.
        QTRY_COMPARE(f.seen, QStringList{QStringLiteral("review:ext")});
        // A script is confirmed, not reviewed. This one has no header, so it is asked about by its
        // file name alone.
        share(f, "tool.user.js");
        QTRY_COMPARE(f.seen, (QStringList{QStringLiteral("review:ext"), QStringLiteral("confirm:tool.user.js")}));
        // A script that names itself is asked about by its own name.
        QFile named(dir.path() + QStringLiteral("/named.user.js"));
        QVERIFY(named.open(QIODevice::WriteOnly));
        // The name has spaces on both sides in the header; the expected entry shows them trimmed.
        named.write("// ==UserScript==\n// @name   Tidy Tables \n// @match https://example.com/*\n// ==/UserScript==\n");
        named.close();
        share(f, "named.user.js");
        QTRY_COMPARE(f.seen.size(), 3);
        QCOMPARE(f.seen.last(), QStringLiteral("confirm:named.user.js as Tidy Tables"));
    }
    {
        Fixture f;
        f.approve = true;
        share(f, "ext.crx");
        QTRY_COMPARE(f.seen.size(), 3);
        QCOMPARE(f.seen, (QStringList{QStringLiteral("review:ext"), QStringLiteral("install:ext"),
                                      QStringLiteral("green:Installed \"Dark Reader\" — manage it on the Extensions page")}));
        // The package was read for its review on a worker, not on the UI thread.
        QVERIFY(f.inspectedOn.load());
        // The check for null comes first because a pointer that was never set would also differ
        // from the current thread.
        QVERIFY(f.inspectedOn.load() != QThread::currentThread());
        f.seen.clear();
        // Must be set before the install, as the warning is written during it. Qt Test also fails
        // the test if the announced message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("extension install failed")));
        share(f, "tool.user.js");
        // Three entries: the confirmation, the install attempt and the error message.
        QTRY_COMPARE(f.seen.size(), 3);
        QCOMPARE(f.seen.last(), QStringLiteral("red:File does not contain a ==UserScript== block."));
        f.seen.clear();
        // A missing file is refused before the user is asked anything, so the error is the only
        // entry even though this fixture approves.
        share(f, "missing.xpi");
        QTRY_COMPARE(f.seen, QStringList{QStringLiteral("red:Extension file not found at ") + dir.path() + QStringLiteral("/missing.xpi")});
    }
}

// What a shared file's address and name make of it before any review: a file URL is its path, a
// package's ending goes from the name the review shows, and what is no package, no local file or
// too large is refused with its reason.
void ShareIntentCoordinatorTest::sharedExtensionFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("warned"); // the failure is written to the log as well
    QTest::addRow("a file URL of a package") << QStringLiteral("file://@DIR@/ext.crx") << QStringList{QStringLiteral("review:ext")}
                                             << false;
    QTest::addRow("a package's ending in capitals") << QStringLiteral("@DIR@/EXT.XPI") << QStringList{QStringLiteral("review:EXT")}
                                                    << false;
    // The part after # belongs to the address and not to the path, so the ending judged is .txt
    // and the package is refused.
    QTest::addRow("a file URL whose fragment names a package")
        << QStringLiteral("file://@DIR@/notes.txt#.crx") << QStringList{QStringLiteral("red:Unsupported extension file type: notes.txt")}
        << false;
    QTest::addRow("a content link")
        << QStringLiteral("content://media/ext.crx")
        << QStringList{QStringLiteral("red:Couldn't open the extension file. Try sharing it from the Files app instead.")} << false;
    QTest::addRow("a package over 64 MiB") << QStringLiteral("@DIR@/big.xpi")
                                           << QStringList{QStringLiteral("red:The extension file is too large.")} << true;
}

void ShareIntentCoordinatorTest::sharedExtensionFiles()
{
    QFETCH(QString, path);
    QFETCH(QStringList, expected);
    QFETCH(bool, warned);
    QTemporaryDir dir;
    for (const char *name : {"ext.crx", "EXT.XPI", "notes.txt", "big.xpi"}) {
        QFile file(dir.path() + QLatin1Char('/') + QLatin1StringView(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    {
        QFile big(dir.path() + QStringLiteral("/big.xpi"));
        // The limit is 64 × 1024 × 1024 = 67,108,864 bytes; one byte more is the smallest size
        // that is refused.
        QVERIFY(big.resize(64 * 1024 * 1024 + 1)); // sparse: nothing is written
    }
    path.replace(QStringLiteral("@DIR@"), dir.path());
    // Announced only for rows that log a failure: in the others the message wouldn't come, and the
    // unmet expectation would fail the row.
    if (warned)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("extension install failed")));
    Fixture f;
    testsupport::awaitTask(f.c->handleSharePayload({{QStringLiteral("type"), QStringLiteral("file")}, {QStringLiteral("path"), path}}, true));
    QTRY_COMPARE(f.seen, expected);
}

// The share channel is asked on 10 ticks of 400 ms after the start and on 5 after each return to
// the front; a text it hands over is taken once and ends that poll.
void ShareIntentCoordinatorTest::sharePollAtStartAndOnResume()
{
    platform::FakeClock clock;
    int asked = 0;
    QString waiting;
    channels::ChannelRegistry::instance().setHandler(
        QStringLiteral("com.corvane/share"), [&](const channels::MethodCall &call, const channels::Responder &responder) {
            // Only reads are counted. Clearing the content doesn't add to the number.
            if (call.method == QLatin1StringView("getSharedText")) {
                ++asked;
                responder.success(waiting);
            } else if (call.method == QLatin1StringView("clearSharedContent")) {
                // The coordinator has to ask for this itself. The handler never empties the text
                // on a read, so an uncleared text would be found again by the next poll.
                waiting.clear();
                responder.success();
            } else {
                responder.notImplemented();
            }
        });
    // The registry outlives this test and the handler refers to its locals, so the handler must go
    // first. Being declared after those locals, the guard runs before they are destroyed.
    auto cleanup = qScopeGuard([] {
        channels::ChannelRegistry::instance().setHandler(QStringLiteral("com.corvane/share"), {});
    });
    // Advances in 100 ms steps with a turn of the event loop after each, so that what one tick
    // sets off can finish before the next is due.
    const auto runFor = [&clock](int ms) {
        for (int t = 0; t < ms; t += 100) {
            clock.advance(100);
            QCoreApplication::processEvents();
        }
    };
    Fixture f;
    platform::FakeLifecycle &lifecycle = f.lifecycle;
    testsupport::awaitTask(f.c->start());
    QCOMPARE(asked, 1); // the initial read
    // The first tick is due at 400 ms, so 300 ms must add no read.
    runFor(300);
    QCOMPARE(asked, 1);
    // The total is now 300 + 4100 = 4400 ms. Ticks at 400 to 4000 ms add ten reads to the initial
    // one, giving 11, and the tick at 4400 ms reads nothing.
    runFor(4100); // ten ticks, the last at 4 s; the eleventh ends the poll
    QCOMPARE(asked, 11);
    runFor(4000);
    QCOMPARE(asked, 11);

    // Back in front with a shared text waiting: the first tick takes it and the poll ends.
    waiting = QStringLiteral("look at https://a.test/clip");
    // Away from the front and back again. Both calls are needed, as it is the return that starts a
    // new poll.
    lifecycle.setState(false, true);
    lifecycle.setState(true, false);
    runFor(400);
    // One read for the tick at 400 ms, 11 + 1 = 12, so the return itself doesn't read at once as
    // the start does.
    QCOMPARE(asked, 12);
    f.drawFrames();
    QTRY_VERIFY(f.seen.contains(QStringLiteral("overlay:https://a.test/clip")));
    QVERIFY(waiting.isEmpty());
    // Long enough for the remaining four ticks, had the taken text not ended the poll.
    runFor(4000);
    QCOMPARE(asked, 12);

    // Nothing waiting: five ticks, then quiet.
    lifecycle.setState(false, true);
    lifecycle.setState(true, false);
    runFor(4000);
    // Ticks at 400 to 2000 ms give five reads, 12 + 5 = 17, and the other 2000 ms add none.
    QCOMPARE(asked, 17);
    QCOMPARE(f.seen.filter(QStringLiteral("overlay:")).size(), 1);

    // Disposed: a return to the front asks nothing.
    f.c->dispose();
    // The coordinator object still exists here, so it is dispose and not destruction that must
    // stop it from reacting.
    lifecycle.setState(false, true);
    lifecycle.setState(true, false);
    runFor(4000);
    QCOMPARE(asked, 17);
}

// Starts a QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ShareIntentCoordinatorTest)
#include "shareintentcoordinatortest.moc"
