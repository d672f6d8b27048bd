/*
 * Loads the toolbar customiser's QML page into a shown window, works it with mouse events and
 * compares what BrowserPrefs then holds. One store, one engine and one window serve the whole run,
 * while openPage builds a new page and cleanup deletes it. Preferences are reset before a page
 * opens, because opening is what starts the repair of the stored lists. The repair and the popups
 * may finish later than the call that causes them, so many checks poll with the QTRY macros before
 * the next step goes on.
 */
#include "chrome/customizetoolbarpagestate.h"
#include "i18n/applocale.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/settingsstrings.h"
#include "uikit/platformglyphs.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"

#include "support/quickitems.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>


using namespace corvane;
using chrome::CustomizeToolbarPageState;
using settings::BrowserPrefs;
using testsupport::findItem;

namespace {

// Splits a comma-separated list, so "tabs,back" becomes two ids. Empty parts are skipped, which
// makes an empty text an empty list and not a list of one empty id.
QStringList ids(const char *text) { return QString::fromLatin1(text).split(u',', Qt::SkipEmptyParts); }

} // namespace

// The toolbar customiser as it is drawn: opening it repairs the stored lists, its rows remove,
// add and reorder, the sync and reset dialogs write both bars, and the bars' limits hold.
class CustomizeToolbarPageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots itself: initTestCase once, init and cleanup around each test
    // function and again around each data row. A slot ending in _data fills the table for the slot
    // of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void openingRepairsWhatIsStored_data();
    void openingRepairsWhatIsStored();
    void rowsRemoveAddAndReorder();
    void fullBarsAndTheQuickAccessLimit();
    void syncAndResetDialogs();
    void textsInTheAppLanguage_data();
    void textsInTheAppLanguage();

private:
    // Sets m_page, which state(), reveal() and addSheet() read without a null check, so a test has
    // to verify this result before it goes on.
    QQuickItem *openPage(int width);
    CustomizeToolbarPageState *state() const;
    // Scrolls the page until the item is wholly on screen; false when it never comes inside.
    bool reveal(QQuickItem *item);
    void clickShown(QQuickItem *item);
    QQuickItem *item(const QString &name) const;
    // The add sheet (a popup, so no item of the window).
    QObject *addSheet() const { return m_page->findChild<QObject *>(QStringLiteral("customizeAddSheet")); }
    void dragHandle(QQuickItem *handle, double dy);

    // Declared first and so destroyed last, after the window and the engine; the store is
    // registered by its address and has to outlive what reads it.
    platform::PrefsStore m_store;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Owned by the test: its parent item in the window places it on screen but does not delete it,
    // so cleanup does.
    QQuickItem *m_page = nullptr;
};

void CustomizeToolbarPageTest::initTestCase()
{
    // Points QStandardPaths at its test locations, so that a run does not touch the user's own
    // files. It comes before anything that could ask for a path.
    QStandardPaths::setTestModeEnabled(true);
    platform::PrefsStore::setInstance(&m_store);
    uikit::PlatformGlyphs::loadFonts();
    m_engine = std::make_unique<QQmlEngine>();
    // Adds the resource root to the places where QML modules are looked up; the page's own URL
    // starts there too.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(1280, 900);
    m_window->show();
    // Mouse events and layout need a window that is really on screen, so nothing starts before it
    // is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void CustomizeToolbarPageTest::init()
{
    // The store is emptied before the preferences are initialised, so each row starts from the
    // defaults. rowsRemoveAddAndReorder, for one, counts on the default top bar without setting
    // it.
    m_store.clear();
    BrowserPrefs::instance().initialize();
}

void CustomizeToolbarPageTest::cleanup()
{
    // The page goes before the next init resets the preferences, so an old page cannot answer that
    // change with a repair of its own. Deleting null is harmless when a test never opened one.
    delete m_page;
    m_page = nullptr;
}

QQuickItem *CustomizeToolbarPageTest::openPage(int width)
{
    // The width matters beyond looks: the top bar's limit depends on it, 30 entries at 1280 and 4
    // at 150 in the rows of openingRepairsWhatIsStored_data.
    m_window->resize(width, 900);
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/Corvane/Chrome/qml/CustomizeToolbarPage.qml")));
    QObject *object = component.create();
    // A page that fails to load gives null here; the errors are printed, null is returned and the
    // caller's QVERIFY ends the test.
    if (!object)
        qWarning() << component.errors();
    m_page = qobject_cast<QQuickItem *>(object);
    if (m_page) {
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(QSizeF(width, 900));
    }
    return m_page;
}

CustomizeToolbarPageState *CustomizeToolbarPageTest::state() const
{
    return m_page->property("layoutState").value<CustomizeToolbarPageState *>();
}

QQuickItem *CustomizeToolbarPageTest::item(const QString &name) const
{
    // Searches from the window's root and not from the page, because sheets and dialogs are drawn
    // in the window's overlay. Hidden items do not count, so a null result also means "closed" or
    // "not shown yet".
    return findItem(m_window->contentItem(), name, [](QQuickItem *i) { return i->isVisible(); });
}

// Returns false at once for an item outside the scroller's content. An item taller than the window
// can never fit and ends in the wait's timeout.
bool CustomizeToolbarPageTest::reveal(QQuickItem *target)
{
    auto *scroller = findItem(m_page, QStringLiteral("customizeScroller"));
    auto *content = scroller ? scroller->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!content || !content->isAncestorOf(target))
        return false;
    // The layout settles over frames: scroll until the item is inside the window.
    return QTest::qWaitFor([&] {
        // Measured within the content, so the value does not change as the page scrolls and each
        // poll aims at the same place.
        const double y = target->mapToItem(content, QPointF(0, 0)).y();
        // Content shorter than the view would give a negative limit, and std::clamp needs its
        // upper bound not to lie below the lower one.
        const double maxY = std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height());
        // Aims to leave 200 above the item, within the scroll range. With content 1500 high in a
        // view of 900 the limit is 600: an item at 900 asks for 700, gets 600 and shows 300 below
        // the view's top.
        scroller->setProperty("contentY", std::clamp(y - 200, 0.0, maxY));
        const double top = target->mapToScene(QPointF(0, 0)).y();
        return top >= 0 && top + target->height() <= m_window->height();
    });
}

void CustomizeToolbarPageTest::clickShown(QQuickItem *target)
{
    // A failure here returns from this helper alone: the test is marked failed and the click is
    // left out, but the calling test goes on.
    QVERIFY(target);
    // The result is not looked at, since an item outside the scroller needs no scrolling and is
    // clicked where it stands.
    reveal(target);
    testsupport::click(m_window.get(), target);
}

void CustomizeToolbarPageTest::dragHandle(QQuickItem *handle, double dy)
{
    // The press goes where the newest frame shows the handle: until a frame is drawn the layout may
    // still move it (a row just added), and Qt Quick lays out before it delivers the press.
    QVERIFY(testsupport::waitForFrame(m_window.get()));
    reveal(handle);
    // Taken after reveal, because scrolling moves the handle; the moves and the release are all
    // counted from this one point.
    const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QTest::mousePress(m_window.get(), Qt::LeftButton, {}, start);
    // The way is cut into steps so that the page sees a pointer travelling and not one jump. A
    // drag of 52 passes 6, 13, 19, 26, 32, 39 and 45 before it reaches 52, where the button is
    // released.
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(m_window.get(), start + QPoint(0, int(dy * i / steps)));
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, start + QPoint(0, int(dy)));
}

void CustomizeToolbarPageTest::openingRepairsWhatIsStored_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("repaired");
    QTest::addColumn<QString>("count");

    // The count text is the number shown over the limit. The seventh default entry goes, which
    // leaves 6 of 30.
    QTest::addRow("default top bar loses its menu entry")
        << "top_bar" << BrowserPrefs::defaultTopBarActions() << 1280 << ids("back,forward,app_home,url_bar,tabs,downloads")
        << "6/30";
    // The old id home is read as app_home, the second tabs is dropped, and the missing search and
    // menu are put at the end: 4 of 9.
    QTest::addRow("home and a repeat on the bottom bar")
        << "bottom_nav" << ids("home,tabs,tabs") << 1280 << ids("app_home,tabs,search,menu") << "4/9";
    // Here the missing ids go in front, so tabs and back keep their order behind app_home and
    // url_bar.
    QTest::addRow("top bar without its required ids") << "top_bar" << ids("tabs,back") << 1280
                                                      << ids("app_home,url_bar,tabs,back") << "4/30";
    // Five ids meet a limit of 4: tabs, the last, is dropped, while the required app_home and
    // url_bar stay, now behind back and forward.
    QTest::addRow("top bar limit of 4") << "top_bar" << ids("app_home,url_bar,back,forward,tabs") << 150
                                        << ids("back,forward,app_home,url_bar") << "4/4";
    // The added back repeats an id of the defaults. What remains is their first 28, and the count
    // text shows no limit for this surface.
    QTest::addRow("quick access cut to 28 and de-duplicated")
        << "menu_strip" << (BrowserPrefs::defaultQuickActionIds() << QStringLiteral("back")) << 1280
        << BrowserPrefs::defaultQuickActionIds().mid(0, 28) << "28";
}

void CustomizeToolbarPageTest::openingRepairsWhatIsStored()
{
    QFETCH(QString, surface);
    QFETCH(QStringList, stored);
    QFETCH(int, width);
    QFETCH(QStringList, repaired);
    QFETCH(QString, count);

    const auto setting = surface == QLatin1StringView("top_bar")      ? BrowserPrefs::Setting::TopBarActions
                         : surface == QLatin1StringView("bottom_nav") ? BrowserPrefs::Setting::BottomNavActions
                                                                      : BrowserPrefs::Setting::QuickActionIds;
    // Stored before the page is opened, since opening is the step under test.
    BrowserPrefs::instance().set(setting, stored);
    QVERIFY(openPage(width));
    QTRY_COMPARE(BrowserPrefs::instance().value(setting).toStringList(), repaired);
    QTRY_COMPARE(item(QStringLiteral("count-") + surface)->property("text").toString(), count);
    // One row per shown id, in order, with its label.
    for (const QString &id : repaired)
        QVERIFY2(findItem(m_page, QStringLiteral("row-%1-%2").arg(surface, id)), qPrintable(id));
    // The repaired list is its own repair: nothing is stored again.
    QSignalSpy stores(&BrowserPrefs::instance(), &BrowserPrefs::topBarActionsChanged);
    // Two rounds, so that work queued by the first round also gets its turn before the signals are
    // counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(stores.count(), 0);
}

void CustomizeToolbarPageTest::rowsRemoveAddAndReorder()
{
    QVERIFY(openPage(1280));
    BrowserPrefs &prefs = BrowserPrefs::instance();
    // Waits until the repair has taken menu out of the defaults; a click before that would work on
    // the old list.
    QTRY_COMPARE(prefs.topBarActions(), ids("back,forward,app_home,url_bar,tabs,downloads"));

    // A required row's lock cannot be pressed; an optional row goes.
    QQuickItem *lock = findItem(m_page, QStringLiteral("remove-top_bar-url_bar"));
    // The required row keeps a remove button, but a disabled one.
    QVERIFY(lock && !lock->isEnabled());
    clickShown(findItem(m_page, QStringLiteral("remove-top_bar-downloads")));
    QTRY_COMPARE(prefs.topBarActions(), ids("back,forward,app_home,url_bar,tabs"));

    // The add sheet lists the allowed ids not shown, in the bar's order; a tapped one is appended.
    clickShown(findItem(m_page, QStringLiteral("add-top_bar")));
    QVERIFY(addSheet());
    QTRY_VERIFY(addSheet()->property("opened").toBool());
    const QVariantList candidates = state()->addCandidates(QStringLiteral("top_bar"));
    QCOMPARE(candidates.first().toMap().value(QStringLiteral("id")).toString(), QStringLiteral("reload"));
    // The top bar allows 17 ids and shows 5 after the removal. The removed downloads is on offer
    // again, and reload comes first because back and forward are shown.
    QCOMPARE(candidates.size(), 17 - 5);
    QQuickItem *history = nullptr;
    // The assignment sits inside the condition, so each poll looks again until the sheet has built
    // and shown its entry.
    QTRY_VERIFY((history = item(QStringLiteral("candidate-history"))));
    testsupport::click(m_window.get(), history);
    QTRY_COMPARE(prefs.topBarActions(), ids("back,forward,app_home,url_bar,tabs,history"));
    // The sheet is modal until it has gone: a drag started while it closes would reach it, not the row.
    QTRY_VERIFY(!addSheet()->property("visible").toBool());

    // The last row dragged to the first gap goes first; the first dragged past the second swaps them.
    QQuickItem *last = nullptr;
    QTRY_VERIFY((last = findItem(m_page, QStringLiteral("handle-top_bar-history"))));
    // history is the last of six rows. Rows lie 52 apart, so five of them upwards, 260 in all,
    // take it from index 5 to index 0.
    dragHandle(last, -52 * 5);
    QTRY_COMPARE(prefs.topBarActions(), ids("history,back,forward,app_home,url_bar,tabs"));
    QQuickItem *first = nullptr;
    // Looked up again after the reorder, because the rows may have been rebuilt and the old
    // pointer may be gone.
    QTRY_VERIFY((first = findItem(m_page, QStringLiteral("handle-top_bar-history"))));
    dragHandle(first, 52);
    QTRY_COMPARE(prefs.topBarActions(), ids("back,history,forward,app_home,url_bar,tabs"));
    // A required row moves like any other.
    QTRY_VERIFY((first = findItem(m_page, QStringLiteral("handle-top_bar-url_bar"))));
    // url_bar now stands at index 4, so four rows upwards bring it to the front.
    dragHandle(first, -52 * 4);
    QTRY_COMPARE(prefs.topBarActions(), ids("url_bar,back,history,forward,app_home,tabs"));
}

void CustomizeToolbarPageTest::fullBarsAndTheQuickAccessLimit()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    // Nine different allowed ids with app_home, tabs, search and menu among them, so the repair
    // has nothing to change and the bar is exactly full.
    prefs.set(BrowserPrefs::Setting::BottomNavActions, ids("back,forward,search,app_home,tabs,downloads,extensions,reload,menu"));
    QVERIFY(openPage(1280));
    QTRY_COMPARE(item(QStringLiteral("count-bottom_nav"))->property("text").toString(), QStringLiteral("9/9"));
    QSignalSpy messages(state(), &CustomizeToolbarPageState::messageRequested);
    clickShown(findItem(m_page, QStringLiteral("add-bottom_nav")));
    // A full bar answers the add button with a message, and the sheet stays shut.
    QTRY_COMPARE(messages.count(), 1);
    QCOMPARE(messages.last().at(0).toString(), i18n::chrome::SettingsStrings::get(QStringLiteral("customize_nav_full")));
    QVERIFY(!addSheet()->property("visible").toBool());

    // Quick access is never refused as full; the 29th id is cut off again by the repair.
    QTRY_COMPARE(prefs.quickActionIds().size(), 28);
    clickShown(findItem(m_page, QStringLiteral("add-menu_strip")));
    QQuickItem *debug = nullptr;
    QTRY_VERIFY((debug = item(QStringLiteral("candidate-debug"))));
    QSignalSpy stored(&prefs, &BrowserPrefs::quickActionIdsChanged);
    testsupport::click(m_window.get(), debug);
    // One tap, two stores: the first appends debug as the 29th id, the second is the repair
    // cutting the list back to 28. The spy has to exist before the click to catch both.
    QTRY_COMPARE(stored.count(), 2);
    QCOMPARE(prefs.quickActionIds().size(), 28);
    QVERIFY(!prefs.quickActionIds().contains(QStringLiteral("debug")));

    // With every allowed id shown, nothing is left to add.
    prefs.set(BrowserPrefs::Setting::TopBarActions, QStringList{QStringLiteral("app_home"), QStringLiteral("url_bar")}
                                                        + ids("back,forward,reload,tabs,downloads,extensions,bookmarks,history,"
                                                              "find,translate,read_mode,save_page,add_bookmark,voice_search,share_page"));
    QTRY_COMPARE(item(QStringLiteral("count-top_bar"))->property("text").toString(), QStringLiteral("17/30"));
    clickShown(findItem(m_page, QStringLiteral("add-top_bar")));
    // The bar is not full at 17 of 30, so this text differs from the one above. A total of 2 also
    // shows that quick access sent no message of its own.
    QTRY_COMPARE(messages.count(), 2);
    QCOMPARE(messages.last().at(0).toString(), i18n::BrowserExtraStrings::get(QStringLiteral("customize_all_added")));
}

void CustomizeToolbarPageTest::syncAndResetDialogs()
{
    BrowserPrefs &prefs = BrowserPrefs::instance();
    QVERIFY(openPage(1280));
    // Six entries mean the repair is done; syncing earlier would copy the unrepaired list.
    QTRY_COMPARE(prefs.topBarActions().size(), 6);
    QSignalSpy messages(state(), &CustomizeToolbarPageState::messageRequested);

    // The top bar's layout copied to the bottom: what the bottom bar allows, its required ids added.
    clickShown(item(QStringLiteral("syncCard")));
    QQuickItem *useTop = nullptr;
    QTRY_VERIFY((useTop = item(QStringLiteral("sync-top"))));
    testsupport::click(m_window.get(), useTop);
    // url_bar is left out because the bottom bar does not take it, and the missing search and menu
    // follow at the end: 6 - 1 + 2 = 7 entries.
    QTRY_COMPARE(prefs.bottomNavActions(), ids("back,forward,app_home,tabs,downloads,search,menu"));
    QCOMPARE(prefs.topBarActions(), ids("back,forward,app_home,url_bar,tabs,downloads"));
    QCOMPARE(messages.last().at(0).toString(), i18n::chrome::SettingsStrings::get(QStringLiteral("nav_apply_to_both_done")));

    // Reset: cancel changes nothing; confirm restores the defaults, which the page repairs again.
    prefs.set(BrowserPrefs::Setting::QuickActionIds, ids("print,back"));
    clickShown(item(QStringLiteral("customizeResetButton")));
    QQuickItem *cancel = nullptr;
    QTRY_VERIFY((cancel = item(QStringLiteral("customizeResetCancel"))));
    testsupport::click(m_window.get(), cancel);
    // item() passes over hidden items, so this waits for the dialog to close even if its items
    // live on.
    QTRY_VERIFY(!item(QStringLiteral("customizeResetDialog")));
    QCOMPARE(prefs.quickActionIds(), ids("print,back"));

    clickShown(item(QStringLiteral("customizeResetButton")));
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY((confirm = item(QStringLiteral("customizeResetConfirm"))));
    testsupport::click(m_window.get(), confirm);
    // The 28 ids show both steps at work: the defaults are back, and the repair has cut them to
    // the limit.
    QTRY_COMPARE(prefs.quickActionIds().size(), 28);
    QCOMPARE(prefs.quickActionIds().first(), QStringLiteral("back"));
    QCOMPARE(prefs.quickActionIds().last(), QStringLiteral("zoom_out"));
    QTRY_COMPARE(prefs.topBarActions(), ids("back,forward,app_home,url_bar,tabs,downloads"));
    // Compared with the raw defaults, since the repair leaves the default bottom bar as it is.
    QCOMPARE(prefs.bottomNavActions(), BrowserPrefs::defaultBottomNavActions());
    QCOMPARE(messages.last().at(0).toString(), i18n::BrowserExtraStrings::get(QStringLiteral("customize_reset_done")));
    QTRY_VERIFY(findItem(m_page, QStringLiteral("row-menu_strip-zoom_out")));
}

void CustomizeToolbarPageTest::textsInTheAppLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("searchBar");
    QTest::addColumn<QString>("barFull");
    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("Search bar")
                        << QStringLiteral("This bar is full. Add extra actions to Quick access instead.");
    QTest::newRow("de") << QStringLiteral("de") << QStringLiteral("Suchleiste")
                        << QStringLiteral("Diese Leiste ist voll. Fügen Sie weitere Aktionen stattdessen zum Schnellzugriff hinzu.");
}

// The page's row labels and notices are the catalog's texts of the app's language; a text the
// catalogs lack shows its key, never an English text of the code's own.
void CustomizeToolbarPageTest::textsInTheAppLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, searchBar);
    QFETCH(QString, barFull);
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(locale));
    // Runs on every way out, also when a check returns early; otherwise later tests would go on in
    // the row's language.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); });
    BrowserPrefs::instance().set(BrowserPrefs::Setting::BottomNavActions,
                                 ids("back,forward,search,app_home,tabs,downloads,extensions,reload,menu"));
    QVERIFY(openPage(1280));

    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = item(QStringLiteral("row-top_bar-url_bar"))));
    // Searched within the row, because the name rowLabel is not tied to one id.
    QQuickItem *label = findItem(row, QStringLiteral("rowLabel"));
    QVERIFY(label);
    QCOMPARE(label->property("text").toString(), searchBar);

    QTRY_COMPARE(item(QStringLiteral("count-bottom_nav"))->property("text").toString(), QStringLiteral("9/9"));
    QSignalSpy messages(state(), &CustomizeToolbarPageState::messageRequested);
    // Asking is enough to send the notice: mayAdd refuses and emits before it returns, so the
    // count is compared without waiting.
    QVERIFY(!state()->mayAdd(QStringLiteral("bottom_nav")));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().at(0).toString(), barFull);

    QCOMPARE(CustomizeToolbarPageState::text(QStringLiteral("customize_text_no_catalog_holds")),
             QStringLiteral("customize_text_no_catalog_holds"));
}

// The window needs a GUI application, which this macro sets up. The .moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CustomizeToolbarPageTest)
#include "customizetoolbarpagetest.moc"
