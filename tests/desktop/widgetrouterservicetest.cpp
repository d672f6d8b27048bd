/*
 * Hands widget links to the shared WidgetRouterService and checks which actions each one sets off.
 * A Fixture gives the router callbacks that append a short word to one list, so a test compares
 * that list with the words it expects, in order. The router is a singleton that outlives each
 * test, which is why every Fixture installs its own callbacks and preferences before a link is
 * opened. The table-driven test covers one link at a time; the others cover a repeated link, a
 * link that comes before the navigator is ready, and the stored favourites.
 */
#include "desktop/widgetrouterservice.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::desktop;
using Router = WidgetRouterService;

namespace {

// The router over a fake navigator, audio engine and clock.
struct Fixture {
    // Declared first, so it is built before the other members and destroyed after them. The tests
    // move it by hand to step over the time in which a repeated link is dropped.
    platform::FakeClock clock;
    platform::PrefsStore prefs;
    // What the router did, oldest first, with the dismissal of the overlay among it; acted() gives
    // the same list without that entry.
    QStringList seen;
    // Read at the moment the router asks, so a test can switch it between two links. False makes
    // the router put a link off until after a frame.
    bool navigator = true;
    bool playing = false;
    QString currentFile = QStringLiteral("/music/a.mp3");
    // Work the router wants done after the next frame. Nothing here runs it by itself: a test
    // takes it out and calls it, which stands for the frame.
    QList<std::function<void()>> frames;

    Fixture()
    {
        // Copied into each callback below. The copies all hold the same this, so they write into
        // one list and the order across audio and screen calls is kept.
        auto note = [this](const QString &e) { seen.append(e); };
        Router::Audio a;
        a.exists = [] { return true; };
        a.isPlaying = [this] { return playing; };
        // A QCoro task starts running when it is called, and this body has no point where it
        // waits, so the word is in the list before the call returns. That also means the captured
        // note is not needed once the call is over.
        a.play = [note]() -> QCoro::Task<> { note(QStringLiteral("play")); co_return; };
        a.pause = [note] { note(QStringLiteral("pause")); };
        a.skipToNext = [note]() -> QCoro::Task<> { note(QStringLiteral("next")); co_return; };
        a.skipToPrevious = [note]() -> QCoro::Task<> { note(QStringLiteral("previous")); co_return; };
        a.currentFilePath = [this] { return currentFile; };
        Router::Screens s;
        s.navigatorReady = [this] { return navigator; };
        s.afterFrame = [this](std::function<void()> f) { frames.append(std::move(f)); };
        s.hideQuickDownloaderWithDismissal = [note] { note(QStringLiteral("hide")); };
        s.enableFloatingButton = [note] { note(QStringLiteral("floating")); };
        // The arguments become part of the word, so one comparison of strings checks both which
        // screen was opened and how.
        s.searchEntry = [note](WidgetEntryMode m) { note(m == WidgetEntryMode::Search ? QStringLiteral("entry:search") : QStringLiteral("entry:play")); };
        s.urlActions = [note](WidgetUrlActionMode m) {
            note(QStringLiteral("actions:") + QLatin1StringView(m == WidgetUrlActionMode::Browser ? "browser" : m == WidgetUrlActionMode::Play ? "play"
                                                                                                                                               : "download"));
        };
        // The prefix carries the private flag: an address opened privately reads
        // "private:about:blank", the same address in a normal tab would read
        // "browser:about:blank".
        s.browser = [note](const QString &url, bool isPrivate) { note((isPrivate ? QStringLiteral("private:") : QStringLiteral("browser:")) + url); };
        s.searchHomeUrl = [] { return QStringLiteral("https://search.test/"); };
        s.mainNavigationAlone = [note] { note(QStringLiteral("main alone")); };
        s.downloads = [note] { note(QStringLiteral("downloads")); };
        s.audioLibrary = [note] { note(QStringLiteral("audio library")); };
        s.onlineMedia = [note](const QString &url) { note(QStringLiteral("media:") + url); };
        s.extensionLibrary = [note] { note(QStringLiteral("extensions")); };
        s.quickDownload = [note](const QString &url) { note(QStringLiteral("quick:") + url); };
        s.audioPlayer = [note](const QString &path) { note(QStringLiteral("player:") + path); };
        Router::instance().setServices(a, s);
        Router::instance().setPrefs(&prefs);
    }
    // The router lives on after this fixture while prefs is a member of it. The destructor's body
    // runs before the members go, so the router lets go of the pointer in time.
    ~Fixture() { Router::instance().setPrefs(nullptr); }
    // The pattern matches at the start of an entry unless the entry is exactly "hide", so that one
    // word is left out and the order of the rest stays.
    QStringList acted() const { return seen.filter(QRegularExpression(QStringLiteral("^(?!hide$)"))); }
    void open(const char *link) { Router::instance().handleUri(QUrl(QString::fromUtf8(link))); }
};

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out.append(QString::fromUtf8(i));
    return out;
}

} // namespace

class WidgetRouterServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Sends the standard folders to Qt's test locations, so a run does not touch the user's own
    // settings or data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void routes_data();
    void routes();
    void repeatWithin1200ms();
    void startLinkWaitsForTheFirstFrame();
    void favouriteToggles();
};

// Each row is a link and the words it must leave in acted(). An empty list means the link is
// dropped without an action.
void WidgetRouterServiceTest::routes_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("downloads") << "corvane://widget/downloads" << list({"downloads"});
    QTest::addRow("browser at the engine's home") << "corvane://widget/browser" << list({"browser:https://search.test/"});
    QTest::addRow("incognito") << "corvane://widget/incognito" << list({"private:about:blank"});
    QTest::addRow("bookmarks: main navigation alone") << "corvane://widget/bookmarks" << list({"main alone"});
    // The url decodes to two blanks, which counts as no address at all.
    QTest::addRow("open with blank url") << "corvane://widget/open?url=%20%20" << QStringList();
    // Decoded, the value is the store's address with a blank on either side; the blanks must not
    // stop it from being recognised.
    QTest::addRow("open the extension store") << "corvane://widget/open?url=%20corvane%3A%2F%2Fextension-store%20"
                                              << list({"extensions"});
    // The order matters here: the floating button is enabled first, then the browser opens the
    // address.
    QTest::addRow("open a web address") << "corvane://widget/open?url=https%3A%2F%2Fa.test%2Fp"
                                        << list({"floating", "browser:https://a.test/p"});
    QTest::addRow("open another scheme is dropped") << "corvane://widget/open?url=file%3A%2F%2F%2Fetc%2Fpasswd" << QStringList();
    QTest::addRow("url-download without url") << "corvane://widget/url-download" << list({"actions:download"});
    QTest::addRow("url-download with url") << "corvane://widget/url-download?url=https%3A%2F%2Fv.test%2Fw"
                                           << list({"quick:https://v.test/w"});
    QTest::addRow("play-url without url") << "corvane://widget/play-url" << list({"entry:play"});
    QTest::addRow("url-play with javascript url") << "corvane://widget/url-play?url=javascript%3Aalert(1)" << QStringList();
    // The path names a file that is not on the disk, so the router falls back to the audio library
    // where an existing file would go to the player.
    QTest::addRow("audio-now of a missing file") << "corvane://widget/audio-now?path=%2Fgone.mp3" << list({"audio library"});
    // Actions are matched by exact case: "Search" is not "search" and does nothing.
    QTest::addRow("capitalised action") << "corvane://widget/Search" << QStringList();
    QTest::addRow("another host") << "corvane://share?url=x" << QStringList();
    QTest::addRow("play-pause while stopped") << "corvane://widget/audio-play-pause" << list({"play"});
    QTest::addRow("skip next, extra segments ignored") << "corvane://widget/audio-skip-next/more" << list({"next"});
}

void WidgetRouterServiceTest::routes()
{
    QFETCH(QString, link);
    QFETCH(QStringList, expected);
    Fixture f;
    f.open(link.toUtf8().constData());
    QTRY_COMPARE(f.acted(), expected);
    // Only launcher links dismiss the overlay.
    QCOMPARE(f.seen.contains(QStringLiteral("hide")), link.startsWith(QLatin1StringView("corvane://widget")));
}

// The same link within 1200 ms counts as one press. At 1199 ms the second one is dropped; at
// exactly 1200 ms it acts again, so the window does not include its end.
void WidgetRouterServiceTest::repeatWithin1200ms()
{
    Fixture f;
    f.open("corvane://widget/downloads");
    f.clock.advance(1199);
    f.open("corvane://widget/downloads");
    QCOMPARE(f.acted(), QStringList{QStringLiteral("downloads")});
    QCOMPARE(f.seen.count(QStringLiteral("hide")), 2); // the repeat still dismisses the overlay
    f.open("corvane://widget/incognito");              // another link acts at once
    f.clock.advance(1200);
    f.open("corvane://widget/incognito");
    QCOMPARE(f.acted(), (QStringList{QStringLiteral("downloads"), QStringLiteral("private:about:blank"),
                                     QStringLiteral("private:about:blank")}));
}

// A link that arrives before the navigator exists is kept in one frame callback and acted on when
// that callback runs.
void WidgetRouterServiceTest::startLinkWaitsForTheFirstFrame()
{
    Fixture f;
    f.navigator = false;
    f.open("corvane://widget/downloads");
    QVERIFY(f.acted().isEmpty());
    QCOMPARE(f.frames.size(), 1);
    f.navigator = true;
    // The list is emptied before the callback runs. Were the router to ask for a further frame
    // from inside it, that request would land in the fresh list and the last check would see it.
    std::exchange(f.frames, {}).first()();
    QCOMPARE(f.acted(), QStringList{QStringLiteral("downloads")});
    QVERIFY(f.frames.isEmpty());
}

// Toggles /music/a.mp3 in the stored list. The list starts with b twice: adding a leaves [b, a],
// so the double entry goes as well, and the second toggle takes a out and leaves [b].
void WidgetRouterServiceTest::favouriteToggles()
{
    Fixture f;
    f.prefs.setString(Router::favoritesKey, QStringLiteral(R"(["/music/b.mp3","/music/b.mp3"])"));
    f.open("corvane://widget/audio-favorite");
    QCOMPARE(*f.prefs.getString(Router::favoritesKey), QStringLiteral(R"(["/music/b.mp3","/music/a.mp3"])"));
    // Past the 1200 ms in which the same link is dropped as a repeat; without this step the second
    // toggle would not take place.
    f.clock.advance(1300);
    f.open("corvane://widget/audio-favorite");
    QCOMPARE(*f.prefs.getString(Router::favoritesKey), QStringLiteral(R"(["/music/b.mp3"])"));
    // An online track has no local file: nothing changes.
    f.currentFile.clear();
    // Needed again, or the link would be dropped as a repeat and an unchanged list would say
    // nothing about the missing file.
    f.clock.advance(1300);
    f.open("corvane://widget/audio-favorite");
    QCOMPARE(*f.prefs.getString(Router::favoritesKey), QStringLiteral(R"(["/music/b.mp3"])"));
}

// Runs with a core application and no display. The moc output is included below because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(WidgetRouterServiceTest)
#include "widgetrouterservicetest.moc"
