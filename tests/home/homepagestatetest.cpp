/*
 * Checks what the home page offers and where it sends the user. What leaves the page is observed
 * in two ways: the callbacks in HomeScreens collect quick downloads in a string list, and a signal
 * spy catches requests for the browser. The other tests build HomePageState in C++ over a
 * PrefsStore or call its static functions, while the last one creates it from QML to check that
 * attachViews() ties the screens to an engine.
 */
#include "home/bgtheme.h"
#include "home/homepagestate.h"
#include "home/install.h"
#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace corvane;
using home::HomePageState;

namespace {

// The screens a test's home page opens: none, and a quick download lands in the list when given.
home::HomeScreens screensFor(QStringList *quick = nullptr)
{
    // The list is captured by pointer, so it must outlive whatever keeps the returned screens.
    // Without a list the address is dropped.
    return {.quickDownload = [quick](const QString &url) { if (quick) quick->append(url); },
            .linkStorage = [] {},
            .audioLibrary = [] {}};
}

} // namespace

// The home page: its twelve tiles, the newest saved links, what a submitted text opens, the saved
// links' site colours and the background's photo credit.
class HomePageStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void twelveTiles();
    void savedLinksSkipThoseWithoutAddress();
    void submitOpensWhatTheTextIs_data();
    void submitOpensWhatTheTextIs();
    void credit_data();
    void credit();
    void linkColours();
    void viewOpensTheScreensOfItsEngine();
};

void HomePageStateTest::twelveTiles()
{
    QCOMPARE(HomePageState::platforms().size(), 12);
    int quick = 0;
    // Each flag adds 0 or 1, so the sum is the number of tiles that lead to the quick downloader.
    for (const home::PlatformShortcut &p : HomePageState::platforms())
        quick += p.quickDownload;
    QCOMPARE(quick, 9);
    // The two library tiles are checked by position, so a change in the order of the tiles fails
    // here.
    QCOMPARE(HomePageState::platforms().at(10).kind, home::PlatformKind::audioLibrary);
    QCOMPARE(HomePageState::platforms().at(11).kind, home::PlatformKind::videoLibrary);
}

void HomePageStateTest::savedLinksSkipThoseWithoutAddress()
{
    platform::PrefsStore prefs;
    // Builds both kinds of link without an address: an empty string stores an empty url, a null
    // pointer leaves the key out.
    const auto link = [](const char *title, const char *url) {
        QJsonObject o{{QStringLiteral("title"), QString::fromUtf8(title)}};
        if (url)
            o.insert(QStringLiteral("url"), QString::fromUtf8(url));
        return o;
    };
    // Of these seven, "one" and "three" have no address and are skipped. Five remain, the page
    // shows four, so "seven" drops out and "six" is at index 3.
    const QJsonArray stored{link("one", ""), link("two", "https://a.test/2"), link("three", nullptr),
                            link("", "https://www.b.test/4"), link("five", "https://a.test/5"),
                            link("six", "https://a.test/6"), link("seven", "https://a.test/7")};
    prefs.setString(QStringLiteral("stored_links"), QString::fromUtf8(QJsonDocument(stored).toJson()));
    HomePageState page(screensFor(), &prefs);
    page.loadRecentLinks();
    const QList<home::QuickAccessSite> &sites = page.recentSites();
    QCOMPARE(sites.size(), 4);
    QCOMPARE(sites.at(0).name, QStringLiteral("two"));
    QCOMPARE(sites.at(1).name, QStringLiteral("www.b.test")); // no title: the host
    QCOMPARE(sites.at(3).name, QStringLiteral("six"));
    QCOMPARE(HomePageState::linkHost(sites.at(1).url), QStringLiteral("b.test"));

    // A damaged list keeps what was shown.
    prefs.setString(QStringLiteral("stored_links"), QStringLiteral("[1, 2]"));
    // The text is valid JSON, but its items are numbers and not objects, so parsing alone does not
    // decide whether the list is replaced.
    page.loadRecentLinks();
    QCOMPARE(page.recentSites().size(), 4);
}

void HomePageStateTest::submitOpensWhatTheTextIs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("browser"); // empty: the quick downloader
    QTest::addRow("address") << "https://example.test/page"
                             << "https://example.test/page";
    // The scheme is compared with its case. The colon and slashes become %3A and %2F, so the whole
    // text stays one query value.
    QTest::addRow("upper-case scheme is a search") << "HTTPS://example.test"
                                                   << "https://www.google.com/search?q=HTTPS%3A%2F%2Fexample.test";
    QTest::addRow("bare domain is a search") << "example.test"
                                             << "https://www.google.com/search?q=example.test";
    QTest::addRow("media link") << "  https://www.youtube.com/watch?v=abc  "
                                << "";
    // The sentence goes to the downloader whole, not cut down to the link inside it.
    QTest::addRow("sentence with a media site") << "look at tiktok.com/@x/video/1 now"
                                                << "";
}

void HomePageStateTest::submitOpensWhatTheTextIs()
{
    QFETCH(QString, text);
    QFETCH(QString, browser);
    QStringList quick;
    platform::PrefsStore prefs;
    HomePageState page(screensFor(&quick), &prefs);
    // The spy must be connected before the submit, as it records only what is emitted after that.
    QSignalSpy opened(&page, &HomePageState::browserRequested);
    QVERIFY(page.submitSearch(text));
    if (browser.isEmpty()) {
        // Each branch also checks that the other way out stayed unused, so a text that opened both
        // would fail.
        QCOMPARE(quick, QStringList{text.trimmed()});
        QCOMPARE(opened.size(), 0);
    } else {
        QCOMPARE(quick.size(), 0);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), browser);
    }
    // Text that is blank once trimmed opens nothing and is reported as false.
    QVERIFY(!page.submitSearch(QStringLiteral("   ")));
}

void HomePageStateTest::credit_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("linked");
    QTest::addRow("solid colour") << "sol_midnight" << false << false;
    QTest::addRow("gradient") << "grad_soft_blue" << false << false;
    // This theme is a picture too, yet has no credit: being a photo is not enough.
    QTest::addRow("placeholder photo") << "tex_dark_fabric" << false << false;
    QTest::addRow("stock photo") << "uns_chrome_coast" << true << true;
    QTest::addRow("default") << "default" << false << false;
}

void HomePageStateTest::credit()
{
    QFETCH(QString, id);
    QFETCH(bool, shown);
    QFETCH(bool, linked);
    platform::PrefsStore prefs;
    HomePageState page(screensFor(), &prefs);
    const QVariantMap credit = page.creditFor(home::bgThemeById(id));
    QCOMPARE(credit.value(QStringLiteral("shown")).toBool(), shown);
    QCOMPARE(!credit.value(QStringLiteral("link")).toString().isEmpty(), linked);
    if (shown)
        QVERIFY(credit.value(QStringLiteral("text")).toString().contains(home::bgThemeById(id).photoCredit));
}

void HomePageStateTest::linkColours()
{
    const QColor accent(0xFF0A84FF);
    // notx.com is given a site colour, while nowhere.test has none and falls back to the accent
    // passed in.
    QCOMPARE(HomePageState::linkColor(QStringLiteral("https://notx.com/a"), accent), QColor(0xFF14171A));
    QCOMPARE(HomePageState::linkColor(QStringLiteral("https://nowhere.test"), accent), accent);
    // A near-black site colour reads as grey in the dark theme.
    QCOMPARE(HomePageState::linkDisplayColor(QStringLiteral("https://tiktok.com/@a"), accent, true), QColor(0xFFAEAEB2));
    // The last argument is the dark theme. With false the same link keeps its near-black colour
    // unchanged.
    QCOMPARE(HomePageState::linkDisplayColor(QStringLiteral("https://tiktok.com/@a"), accent, false), QColor(0xFF010101));
    // Threads: its colour, the generic link glyph.
    QCOMPARE(HomePageState::linkColor(QStringLiteral("https://threads.net/@a"), accent), QColor(0xFF101010));
    // A site can have a colour and still no brand glyph, so one does not imply the other.
    QCOMPARE(HomePageState::linkGlyph(QStringLiteral("https://threads.net/@a")).value(QStringLiteral("brand")).toBool(), false);
}


// The home page made by the view's engine opens the screens attached to that engine, and a second
// engine's page those of its own.
void HomePageStateTest::viewOpensTheScreensOfItsEngine()
{
    // Declared before the engines, so that the lists outlive the callbacks attached to them.
    QStringList first;
    QStringList second;
    QQmlEngine engine;
    QQmlEngine other;
    // The QML module is looked up in the compiled-in resources, and the import below needs this
    // path to find it.
    engine.addImportPath(QStringLiteral("qrc:/"));
    other.addImportPath(QStringLiteral("qrc:/"));
    home::attachViews(engine, screensFor(&first));
    home::attachViews(other, screensFor(&second));
    const QByteArray page = "import Corvane.Home\nHomePageState {}\n";
    QQmlComponent component(&engine);
    // The component is compiled from memory. The URL serves as its name in error messages and as
    // the base for relative addresses.
    component.setData(page, QUrl(QStringLiteral("qrc:/homepagestatetest/One.qml")));
    // Owned here and declared after the engine, so the page is destroyed before the engine that
    // made it. create() returns null on failure, and errorString() then says why.
    std::unique_ptr<QObject> state(component.create());
    QVERIFY2(state, qPrintable(component.errorString()));
    QVERIFY(qobject_cast<HomePageState *>(state.get()));
    // Called by name, as QML would do it. The result is false if the page has no such invokable
    // method.
    QVERIFY(QMetaObject::invokeMethod(state.get(), "openLink", Q_ARG(QString, QStringLiteral("https://youtu.be/abc"))));
    QVERIFY(QMetaObject::invokeMethod(state.get(), "openQuickDownloader"));
    // Opening the downloader without a link is passed on as an empty address.
    QCOMPARE(first, (QStringList{QStringLiteral("https://youtu.be/abc"), QString()}));

    QQmlComponent theOther(&other);
    theOther.setData(page, QUrl(QStringLiteral("qrc:/homepagestatetest/Two.qml")));
    std::unique_ptr<QObject> otherState(theOther.create());
    QVERIFY2(otherState, qPrintable(theOther.errorString()));
    QVERIFY(QMetaObject::invokeMethod(otherState.get(), "openLink", Q_ARG(QString, QStringLiteral("https://youtu.be/def"))));
    QCOMPARE(second, QStringList{QStringLiteral("https://youtu.be/def")});
    // The first list has not grown, so the second page did not reach the first engine's screens.
    QCOMPARE(first.size(), 2);
}

QTEST_GUILESS_MAIN(HomePageStateTest)
#include "homepagestatetest.moc"
