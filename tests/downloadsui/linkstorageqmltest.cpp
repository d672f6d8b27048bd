/*
 * Checks the saved-links page state and the QML pages built on it, over a preference store made
 * afresh for each test. A test puts links in that store, either as raw JSON or through the
 * service, then reads the outcome from a page state, from items looked up by name in the loaded
 * page, or from signals. init() installs the store as the process-wide instance and makes the
 * service; cleanup() takes both down in the reverse order. Pages come from loadPage(), which needs
 * an engine and an exposed window that outlive the page.
 */
#include "downloadsui/storagemanagerpagestate.h"
#include "desktop/sharehelper.h"
#include "downloadsui/downloadsviews.h"
#include "downloadsui/linkstoragepagestate.h"
#include "downloadsui/linkstorageservice.h"
#include "platform/clipboard.h"
#include "platform/messagebarhost.h"
#include "platform/prefsstore.h"
#include "platform/sharesheet.h"
#include "settings/browserprefs.h"
#include "support/fakedesktop.h"
#include "support/awaittask.h"
#include "support/logcapture.h"
#include "support/quickitems.h"
#include "support/queueservices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>


using namespace corvane;
using downloadsui::LinkStoragePageState;
using downloadsui::LinkStorageService;

namespace {

// Both dates get the one value given, so sorting by creation or by last change gives the same
// order and a test need not care which of them the state reads.
QJsonObject link(const QString &id, const QString &url, const QString &title, const QString &created)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("url"), url}, {QStringLiteral("title"), title}, {QStringLiteral("createdAt"), created}, {QStringLiteral("updatedAt"), created}};
}

// Takes the titles from visible(), the list left after search and sort, and keeps its order. One
// comparison with an expected list therefore checks both which links pass and how they are
// arranged.
QStringList titles(const LinkStoragePageState &state)
{
    QStringList out;
    for (const auto &l : state.visible())
        out << l.title;
    return out;
}

// Callers check the pointer before using it, or poll it with QTRY_VERIFY where the item may turn
// up only after the event loop has run.
QQuickItem *itemNamed(QQuickItem *under, const QString &name)
{
    return testsupport::findItem(under, name);
}

// A window of phone size, shown.
struct TestWindow {
    // The tests declare the engine, then the window, then the page. Locals are destroyed in
    // reverse, so the page goes first, while its window and the engine that made it still exist;
    // keep that order in new tests.
    QQuickWindow window;
    TestWindow()
    {
        window.resize(420, 760);
        window.show();
    }
};

} // namespace

// The saved-links screen's state over stored links and chosen bookmarks, and the screen itself
// under the test display.
class LinkStorageQmlTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test function, and around each row of a
    // data-driven one, so no row sees the links of another.
    void init();
    void cleanup();
    void searchAndSort();
    void bookmarkEntries();
    void screenShowsEmptyStatesAndCards();
    void openSheetOffersTheDownloaderOnlyWhereItApplies_data();
    void openSheetOffersTheDownloaderOnlyWhereItApplies();
    void addSheetSavesWithSchemeAndSiteName();
    void shareWithoutASheetCopiesTheLink_data();
    void shareWithoutASheetCopiesTheLink();
    void storageManagerPageShowsTheCategories();

private:
    void store(const QJsonArray &links);
    std::unique_ptr<QObject> loadPage(QQmlEngine &engine, QQuickWindow &window);

    // Declared ahead of m_links so that the service is also destroyed first if the members go down
    // with the object, the same order cleanup() follows.
    std::unique_ptr<platform::PrefsStore> m_prefs;
    // The program's store of saved links, over no cloud; the screens the test's engines make save
    // through it.
    std::unique_ptr<LinkStorageService> m_links;
};

void LinkStorageQmlTest::init()
{
    // Turns a warning that mentions qml in either spelling into a failure, so a broken binding
    // cannot pass unnoticed. Qt Test forgets such patterns at the end of each test function, which
    // is why this is set here and not once for the class.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qml|QML")));
    testsupport::failOnComponentWarnings();
    m_prefs = std::make_unique<platform::PrefsStore>();
    // The store has to be installed before a test reads or writes links:
    // LinkStorageService::getAll() is static and takes no store, so it can reach this one only
    // through the instance.
    platform::PrefsStore::setInstance(m_prefs.get());
    settings::BrowserPrefs::instance().initialize();
    m_links = std::make_unique<LinkStorageService>(nullptr);
}

void LinkStorageQmlTest::cleanup()
{
    // BrowserPrefs is a process-wide object that outlives the test. The flag is put back while a
    // store is still installed, so bookmarks do not turn up among the links of the next test.
    settings::BrowserPrefs::instance().set(settings::BrowserPrefs::Setting::IncludeBookmarksInSavedLinks, false);
    m_links.reset();
    // The instance pointer is cleared before the store behind it is freed, so it does not dangle
    // between two tests.
    platform::PrefsStore::setInstance(nullptr);
    m_prefs.reset();
}

// Writes the array straight under the service's key, past add(), which lets a test choose its own
// ids and dates. Both callers do this before they make the page state, so the state starts out
// with these links.
void LinkStorageQmlTest::store(const QJsonArray &links)
{
    m_prefs->setString(LinkStorageService::prefsKey, QString::fromUtf8(QJsonDocument(links).toJson(QJsonDocument::Compact)));
}

void LinkStorageQmlTest::searchAndSort()
{
    // The order of creation (1, 3, 2) differs from the order of the ids, and the titles mix a
    // capital, small letters and a blank, so the sorts below depend on more than the stored order.
    store({link(QStringLiteral("1"), QStringLiteral("https://news.test/alpha"), QStringLiteral("apple"), QStringLiteral("2024-01-01T00:00:00.000")),
           link(QStringLiteral("2"), QStringLiteral("https://zeta.test/"), QStringLiteral("Zebra"), QStringLiteral("2024-01-03T00:00:00.000")),
           link(QStringLiteral("3"), QStringLiteral("https://b.test/"), QStringLiteral("a b"), QStringLiteral("2024-01-02T00:00:00.000"))});
    LinkStoragePageState state;
    // With no sort chosen the newest link comes first: 3 January, then 2 January, then 1 January.
    QCOMPARE(titles(state), (QStringList{QStringLiteral("Zebra"), QStringLiteral("a b"), QStringLiteral("apple")}));
    state.setSortBy(QStringLiteral("title"));
    // Titles compare by character code, not as in a dictionary: "Z" (0x5A) comes before "a"
    // (0x61), and the blank in "a b" (0x20) before the "p" of "apple" (0x70). A sort that ignored
    // case would put "Zebra" last.
    QCOMPARE(titles(state), (QStringList{QStringLiteral("Zebra"), QStringLiteral("a b"), QStringLiteral("apple")}));
    state.setSortBy(QStringLiteral("oldest"));
    QCOMPARE(titles(state), (QStringList{QStringLiteral("apple"), QStringLiteral("a b"), QStringLiteral("Zebra")}));
    // Capitals find small letters in the URL; a leading blank is kept.
    state.setSearchText(QStringLiteral("ALPHA"));
    QCOMPARE(titles(state), QStringList{QStringLiteral("apple")});
    // Trimmed to "b", this search would also find the "b" in "Zebra". With the blank kept, only "a
    // b" contains it.
    state.setSearchText(QStringLiteral(" b"));
    QCOMPARE(titles(state), QStringList{QStringLiteral("a b")});
    state.setSearchText(QString());
    QCOMPARE(state.visible().size(), 3);
    QCOMPARE(state.itemCount(), 3);
}

void LinkStorageQmlTest::bookmarkEntries()
{
    // The saved link shares its exact URL with the first bookmark below. That bookmark must not
    // appear a second time; the one with a trailing slash counts as another URL, and the third is
    // left out because it was not chosen.
    store({link(QStringLiteral("1"), QStringLiteral("https://a.test/page"), QStringLiteral("stored"), QStringLiteral("2024-01-01T00:00:00.000"))});
    m_prefs->setString(QStringLiteral("bookmarks"), QString::fromUtf8(QJsonDocument(QJsonArray{
                                                                                        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://a.test/page")}, {QStringLiteral("title"), QStringLiteral("same")}},
                                                                                        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://a.test/page/")}, {QStringLiteral("title"), QStringLiteral("slash")}},
                                                                                        QJsonObject{{QStringLiteral("url"), QStringLiteral("https://c.test/")}, {QStringLiteral("title"), QStringLiteral("unchosen")}},
                                                                                    })
                                                                          .toJson()));
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::SavedLinksBookmarkUrls,
              QStringList{QStringLiteral("https://a.test/page"), QStringLiteral("https://a.test/page/")});
    LinkStoragePageState state;
    // Choosing bookmarks is not enough to show them: until the include setting is on, the list
    // holds the saved link alone.
    QCOMPARE(titles(state), QStringList{QStringLiteral("stored")});
    // The state already exists and is not told to reload, so it has to follow the setting by
    // itself. The count becomes 2: the saved link and the bookmark with the slash, which comes
    // after it.
    prefs.set(settings::BrowserPrefs::Setting::IncludeBookmarksInSavedLinks, true);
    QCOMPARE(state.itemCount(), 2);
    QCOMPARE(state.links().last().title, QStringLiteral("slash"));
    QVERIFY(state.links().last().isBookmark);
    // The prefix keeps a bookmark's id apart from the ids of saved links.
    QVERIFY(state.links().last().id.startsWith(QStringLiteral("bookmark:")));
    prefs.set(settings::BrowserPrefs::Setting::IncludeBookmarksInSavedLinks, false);
    QCOMPARE(state.itemCount(), 1);
}

// Builds the saved-links page and places it in the window. The caller owns the result and must
// keep the engine and the window alive longer than it. When the QML fails to load, the errors are
// printed and null is returned, so callers check the page before going on.
std::unique_ptr<QObject> LinkStorageQmlTest::loadPage(QQmlEngine &engine, QQuickWindow &window)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The service is attached before the component is created, so it is already there for the page
    // while its objects are being built.
    downloadsui::attachSavedLinksViews(engine, {.links = *m_links});
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Corvane/Downloadsui/qml/LinkStoragePage.qml")));
    std::unique_ptr<QObject> page(component.create());
    if (!page)
        qWarning() << component.errors();
    auto *item = qobject_cast<QQuickItem *>(page.get());
    if (item) {
        // This sets the visual parent only; the unique_ptr still owns the page. The size is copied
        // once, so a later resize of the window would not reach the page.
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
    }
    return page;
}

void LinkStorageQmlTest::screenShowsEmptyStatesAndCards()
{
    QQmlEngine engine;
    TestWindow shown;
    QQuickWindow &window = shown.window;
    // Waits until the window is really on the display, since Qt Quick lays out and draws items for
    // an exposed window.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto page = loadPage(engine, window);
    QVERIFY(page);
    auto *root = qobject_cast<QQuickItem *>(page.get());
    QQuickItem *emptyTitle = itemNamed(root, QStringLiteral("emptyTitle"));
    QVERIFY(emptyTitle);
    QCOMPARE(emptyTitle->property("text").toString(), QStringLiteral("No saved links yet"));
    QCOMPARE(itemNamed(root, QStringLiteral("itemCount"))->property("visible").toBool(), false);

    const auto added = testsupport::awaitTask(m_links->add(QStringLiteral("https://example.org/x"), QStringLiteral("Example")));
    QVERIFY(added.ok());
    // The link was added through the service and not through the page, so the page is told to read
    // the store again. The checks after it poll, as the cards appear only once the view has made
    // them.
    QMetaObject::invokeMethod(page.get(), "reload");
    QTRY_COMPARE(itemNamed(root, QStringLiteral("emptyState"))->property("visible").toBool(), false);
    QTRY_VERIFY(itemNamed(root, QStringLiteral("linkTitle")));
    QCOMPARE(itemNamed(root, QStringLiteral("linkTitle"))->property("text").toString(), QStringLiteral("Example"));
    // The count has no singular form, so one link reads "1 items".
    QCOMPARE(itemNamed(root, QStringLiteral("itemCount"))->property("text").toString(), QStringLiteral("1 items"));

    itemNamed(root, QStringLiteral("searchField"))->setProperty("text", QStringLiteral("nothing-like-it"));
    // The same title item serves both empty states. It said "No saved links yet" for an empty
    // store; now a link exists but none matches the search, so its text has to change.
    QTRY_COMPARE(emptyTitle->property("text").toString(), QStringLiteral("No results found"));
    QCOMPARE(itemNamed(root, QStringLiteral("emptySubtitle"))->property("text").toString(),
             QStringLiteral("Try a different search term"));
}

void LinkStorageQmlTest::openSheetOffersTheDownloaderOnlyWhereItApplies_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("quick");
    QTest::addRow("a watch page") << "https://www.youtube.com/watch?v=abc" << true;
    QTest::addRow("a plain page") << "https://example.org/" << false;
}

void LinkStorageQmlTest::openSheetOffersTheDownloaderOnlyWhereItApplies()
{
    QFETCH(QString, url);
    QFETCH(bool, quick);
    // Added before the page is loaded, so the page finds the link at once and needs no reload.
    testsupport::awaitTask(m_links->add(url, QStringLiteral("L")));
    QQmlEngine engine;
    TestWindow shown;
    QQuickWindow &window = shown.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto page = loadPage(engine, window);
    QVERIFY(page);
    auto *state = page->property("pageState").value<LinkStoragePageState *>();
    QVERIFY(state);
    QObject *sheet = page->property("openSheet").value<QObject *>();
    // A QML function with untyped parameters takes each argument as a QVariant, so the link is
    // wrapped in one for the call to match.
    QMetaObject::invokeMethod(sheet, "openFor", Q_ARG(QVariant, QVariant(state->visibleLinks().first())));
    QTRY_VERIFY(sheet->property("opened").toBool());
    QQuickItem *content = sheet->property("contentItem").value<QQuickItem *>();
    QQuickItem *option = itemNamed(content, QStringLiteral("quickDownloadOption"));
    QVERIFY(option);
    // The option item exists in both rows and only its visibility differs, so finding it proves
    // nothing about whether the downloader is offered.
    QCOMPARE(option->property("visible").toBool(), quick);
    QVERIFY(itemNamed(content, QStringLiteral("browserOption"))->property("visible").toBool());
    // The page is known here only as a QObject, so the signal is named by its text signature. The
    // spy has to exist before the click, because the signal is counted right after it without
    // waiting.
    QSignalSpy browser(page.get(), SIGNAL(browserPageRequested(QString)));
    QMetaObject::invokeMethod(itemNamed(content, QStringLiteral("browserOption")), "clicked");
    QCOMPARE(browser.size(), 1);
    QCOMPARE(browser.first().first().toString(), url);
}

void LinkStorageQmlTest::addSheetSavesWithSchemeAndSiteName()
{
    QQmlEngine engine;
    TestWindow shown;
    QQuickWindow &window = shown.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto page = loadPage(engine, window);
    QVERIFY(page);
    QObject *sheet = page->property("editSheet").value<QObject *>();
    // An empty first argument means there is no link to edit, so the sheet opens for a new one;
    // the second argument fills the URL field in advance.
    QMetaObject::invokeMethod(sheet, "openFor", Q_ARG(QVariant, QVariant()), Q_ARG(QVariant, QStringLiteral("www.vimeo.com/42")));
    QTRY_VERIFY(sheet->property("opened").toBool());
    QCOMPARE(sheet->property("urlField").value<QObject *>()->property("text").toString(), QStringLiteral("www.vimeo.com/42"));
    auto *state = page->property("pageState").value<LinkStoragePageState *>();
    QSignalSpy saved(state, &LinkStoragePageState::saved);
    QMetaObject::invokeMethod(sheet, "save");
    QTRY_COMPARE(saved.size(), 1);
    const auto links = LinkStorageService::getAll().value();
    QCOMPARE(links.size(), 1);
    QCOMPARE(links.first().url, QStringLiteral("https://www.vimeo.com/42"));
    QCOMPARE(links.first().title, QStringLiteral("Vimeo"));
    QTRY_COMPARE(state->itemCount(), 1);

    // A store that cannot be read: the save says so instead of losing the link silently.
    m_prefs->setString(LinkStorageService::prefsKey, QStringLiteral("not json"));
    QSignalSpy failed(state, &LinkStoragePageState::saveFailed);
    // The call returns true although this save fails: the result says only that the save was
    // begun, and the failure arrives later as the saveFailed signal.
    QVERIFY(state->saveLink(QString(), QStringLiteral("https://a.test"), QString()));
    QTRY_COMPARE(failed.size(), 1);
}

void LinkStorageQmlTest::shareWithoutASheetCopiesTheLink_data()
{
    QTest::addColumn<bool>("hasSheet");
    // The outcome is what the fake sheet answers, so it plays no part in the row without a sheet.
    // The last row has a sheet that answers Unavailable, which must end the same way as having
    // none.
    QTest::addColumn<platform::ShareOutcome>("outcome");
    QTest::addRow("no share sheet, as on this desktop") << false << platform::ShareOutcome::Unavailable;
    QTest::addRow("a sheet that shares") << true << platform::ShareOutcome::Shared;
    QTest::addRow("a sheet the user closes") << true << platform::ShareOutcome::Dismissed;
    QTest::addRow("a sheet that refuses") << true << platform::ShareOutcome::Unavailable;
}

// The card's Share goes to the share sheet with the link cleaned of its tracking parameters; when
// no sheet takes it, the same link lands on the clipboard and the "copied" bar tells the user.
void LinkStorageQmlTest::shareWithoutASheetCopiesTheLink()
{
    QFETCH(bool, hasSheet);
    QFETCH(platform::ShareOutcome, outcome);
    const QString cleaned = QStringLiteral("https://example.org/article");
    testsupport::awaitTask(m_links->add(cleaned + QStringLiteral("?utm_source=mail&fbclid=x1"), QStringLiteral("Shared")));
    platform::FakeClipboard clipboard;
    platform::FakeShareSheet fakeSheet;
    fakeSheet.outcome = outcome;
    platform::UnavailableShareSheet noSheet;
    testsupport::FakeDesktop desktop;
    platform::MessageBarHost &bars = platform::MessageBarHost::instance();
    bars.dismiss();
    // The message bar is shared by the whole process, and a failed QCOMPARE returns from the
    // function at once. The guard clears the bar on that path too, so it cannot leak into the next
    // row.
    const auto restore = qScopeGuard([&] { bars.dismiss(); });

    QQmlEngine engine;
    platform::DesktopLayers layers = desktop.layers();
    // Rebuilds the fake desktop's table with two layers replaced, the share sheet and the
    // clipboard. The cast gives both branches of the conditional the common base type; the two
    // sheet classes alone would offer it none.
    uikit::attachTable(engine, platform::DesktopLayers{.filePicker = layers.filePicker,
                                                       .shareSheet = hasSheet ? static_cast<platform::ShareSheet &>(fakeSheet) : noSheet,
                                                       .launcher = layers.launcher,
                                                       .clipboard = clipboard,
                                                       .notifier = layers.notifier,
                                                       .http = layers.http,
                                                       .lifecycle = layers.lifecycle,
                                                       .ffmpeg = layers.ffmpeg,
                                                       .players = layers.players,
                                                       .secrets = layers.secrets});
    platform::PrefsStore sharePrefs;
    desktop::ShareHelper shareHelper(sharePrefs);
    uikit::attachTable(engine, desktop::ShareViews{.share = shareHelper});
    TestWindow shown;
    QQuickWindow &window = shown.window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto page = loadPage(engine, window);
    QVERIFY(page);
    auto *root = qobject_cast<QQuickItem *>(page.get());
    QTRY_VERIFY(itemNamed(root, QStringLiteral("linkMenuButton")));
    QMetaObject::invokeMethod(itemNamed(root, QStringLiteral("linkMenuButton")), "clicked");
    QQuickItem *share = nullptr;
    // The assignment sits inside the polled expression, so the lookup is repeated on each try
    // until the menu item exists and shows. It searches from the window's root, not from the page.
    QTRY_VERIFY((share = itemNamed(window.contentItem(), QStringLiteral("menuShare"))) && share->isVisible());
    QMetaObject::invokeMethod(share, "triggered");

    // True for the rows without a sheet and with a refusing one. A sheet the user closes counts as
    // having taken the link, so a dismissed share must not copy anything.
    const bool copied = !hasSheet || outcome == platform::ShareOutcome::Unavailable;
    if (copied) {
        QTRY_COMPARE(clipboard.text(), cleaned);
        QVERIFY(bars.shown());
        QCOMPARE(bars.text(), QStringLiteral("Link copied"));
    } else {
        QTRY_COMPARE(fakeSheet.requests.size(), 1);
        // Gives a late copy the chance to happen before the checks that nothing was copied and no
        // bar was shown.
        QCoreApplication::processEvents();
        QCOMPARE(clipboard.text(), QString());
        QVERIFY(!bars.shown());
    }
    // A refusing sheet is also asked exactly once: the clipboard comes after the sheet, not in
    // place of it.
    QCOMPARE(fakeSheet.requests.size(), hasSheet ? 1 : 0);
    if (hasSheet)
        QCOMPARE(fakeSheet.requests.first().text, cleaned);
}

void LinkStorageQmlTest::storageManagerPageShowsTheCategories()
{
    // The screen measures and clears through the cleaner its engine was given.
    QStringList cleared;
    // The cleaner's history callback only notes that it was called, so the test can see which
    // category was cleared without clearing anything real. It holds a reference to the list, which
    // must therefore outlive it.
    const downloadsui::StorageCleaner cleaner({.storage = testsupport::quietStorage(), .clearHistory = [&cleared] { cleared << QStringLiteral("history"); }});
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    downloadsui::attachStorageManagerViews(engine, {.cleaner = cleaner});
    QQuickWindow window;
    window.resize(420, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Corvane/Downloadsui/qml/StorageManagerPage.qml")));
    std::unique_ptr<QObject> page(component.create());
    QVERIFY2(page, qPrintable(component.errorString()));
    auto *root = qobject_cast<QQuickItem *>(page.get());
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    QTRY_VERIFY(itemNamed(root, QStringLiteral("clear_storage_cat_history")));
    // The total above the categories.
    QQuickItem *total = itemNamed(root, QStringLiteral("totalText"));
    QVERIFY(total && total->isVisible());
    QVERIFY(itemNamed(root, QStringLiteral("clear_storage_cat_downloads")));
    QCOMPARE(itemNamed(root, QStringLiteral("size_storage_cat_history"))->property("text").toString(), QStringLiteral("0 B"));
    QTRY_VERIFY(itemNamed(root, QStringLiteral("autoCleanSwitch")));
    auto *state = page->property("managerState").value<QObject *>();
    QVERIFY(state);
    // invokeMethod() returns false when no method takes these argument types, so the check also
    // covers the name and the int parameter. The callback must have run by the time the call
    // returns, as the list is compared without waiting.
    QVERIFY(QMetaObject::invokeMethod(state, "clear", Q_ARG(int, int(downloadsui::StorageManagerPageState::Category::History))));
    QCOMPARE(cleared, QStringList{QStringLiteral("history")});
}

QTEST_MAIN(LinkStorageQmlTest)
#include "linkstorageqmltest.moc"
