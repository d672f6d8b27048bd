#include "installedbrowser.h"
#include "hostaccelerators.h"
#include "webview/webenginetestmain.h"

#include "app/neighbours.h"
#include "browser/tablistmodel.h"
#include "i18n/browserwindowstrings.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "chrome/desktopapplicationmenu.h"
#include "chrome/install.h"
#include "chrome/neighbours.h"
#include "desktop/desktopcommanddispatcher.h"
#include "desktop/desktoppagecommands.h"
#include "desktop/desktopshortcutservice.h"
#include "desktop/desktoptabwindowservice.h"
#include "desktop/install.h"
#include "host/acceleratorfilter.h"
#include "platform/appnavigator.h"
#include "settings/browserprefs.h"
#include "support/quietshare.h"
#include "support/fakedesktop.h"
#include "support/quickitems.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QWheelEvent>

#include <algorithm>

using namespace corvane;
using namespace corvane::testsupport;
using namespace Qt::StringLiterals;
using settings::BrowserPrefs;

namespace {

// The item with the keyboard focus while a command runs: it notes the editing keys it is sent.
class KeyRecorder : public QQuickItem {
public:
    QStringList *log = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QMetaEnum keys = QMetaEnum::fromType<QKeySequence::StandardKey>();
        for (int i = 0; i < keys.keyCount(); ++i) {
            const auto key = QKeySequence::StandardKey(keys.value(i));
            if (event->matches(key) && log)
                log->append(u"edit:"_s + QString::fromLatin1(keys.key(i)));
        }
        event->accept();
    }
};

} // namespace

// Every command of the application menu and of the key bindings, taken the way the user gives it
// (a menu item triggered in the window, a key pressed on it) over the browser page as the program
// installs it, leaves a trace of its work. One page of two loaded tabs serves every row: a row
// looks at what its command did, and what it changed is put back after it.
class DesktopCommandsWindowTest : public InstalledBrowser {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void everyMenuItemDoesItsWork_data();
    void everyMenuItemDoesItsWork();
    void everyShortcutDoesItsWork_data();
    void everyShortcutDoesItsWork();
    void editMenuActsOnTheFocusedPage_data();
    void editMenuActsOnTheFocusedPage();
    void reopenedTabComesBackWhereItWas();
    void wheelZoomIsThePageZoom();
    void bookmarkInAPrivateTabSaysWhyNot();
    // While the address suggestions show, one click on another control of the window ends the
    // editing and does that control's work.
    void aClickBesideTheAddressSuggestionsActsAtOnce_data();
    void aClickBesideTheAddressSuggestionsActsAtOnce();

private:
    // What a command needs to show its work: a closed tab to reopen, tabs to select, history.
    void prepare(const QString &command);
    // Back to two tabs, One and Two, the second in front, with nothing open over the page.
    void restore();
    void closePopups();
    QObject *menuEntry(QObject *menu, const QString &name);
    // Opens the application menu with a click on its button; entry is its item for command.
    bool openMenuAt(const QString &command, QObject *&menu, QObject *&entry);
    QString traces();
    // The effect of a command, waited for.
    bool waitFor(const QString &effect);
    QStringList m_log;
    std::unique_ptr<QObject> m_shortcuts;
    std::unique_ptr<host::AcceleratorFilter> m_accelerators;
    KeyRecorder *m_focus = nullptr;
    // What a row connected for itself.
    QList<QMetaObject::Connection> m_rowConnections;
};

void DesktopCommandsWindowTest::initTestCase()
{
    setUp();
    reset();
    // The editing items go to the focused field of the active window.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_server.serve("/one", ScriptedResponse::ok(html("One", "<p>first</p>"), "text/html"));
    m_server.serve("/two", ScriptedResponse::ok(html("Two", "<p>second</p>"), "text/html"));
    m_server.serve("/edit", ScriptedResponse::ok(html("Edit", "<textarea id=\"t\"></textarea>"), "text/html"));
    m_server.serve("/three", ScriptedResponse::ok(html("Three", "<p>third</p>"), "text/html"));
    // The host's accelerators, handed to the desktop-commands channel as the host hands them.
    m_accelerators = routeHostAccelerators(m_window.get(), m_commands.commands);
    // The window's own calls (close, minimise, maximise, full screen) are the host's: noted here.
    channels::ChannelRegistry::instance().setHandler(channels::kWindowChromeChannel,
                                                     [this](const channels::MethodCall &call, const channels::Responder &responder) {
                                                         m_log.append(u"window:"_s + call.method);
                                                         responder.success();
                                                     });
    // The key layer the shell lays over every screen.
    QQmlComponent layer(m_engine.get(), desktop::shortcutHostView());
    m_shortcuts.reset(layer.create());
    auto *item = qobject_cast<QQuickItem *>(m_shortcuts.get());
    QVERIFY2(item, qPrintable(layer.errorString()));
    item->setParentItem(m_window->contentItem());

    // As the composition root installs the chrome and the commands, with recorders where another
    // screen would open.
    chrome::install(app::chromeNeighbours(m_desktopCamera, testsupport::quietDesktop().shareSheet, testsupport::quietDesktop().http, m_commands, testsupport::quietShare()));
    desktop::InstallServices d = app::desktopServices(
        *m_router, [] { return true; }, [](std::function<void()> callback) { callback(); }, m_commands.pageSaver, m_editing);
    auto screen = [this](const QString &name) { return [this, name] { m_log.append(u"screen:"_s + name); }; };
    auto pageScreen = [this](const QString &name) {
        return [this, name](browser::PlatformBrowserPageState *) { m_log.append(u"screen:"_s + name); };
    };
    d.routes.settings = screen(u"settings"_s);
    d.routes.downloads = screen(u"downloads"_s);
    d.routes.audioLibrary = screen(u"audio_library"_s);
    d.routes.gallery = screen(u"gallery"_s);
    d.routes.linkStorage = screen(u"link_storage"_s);
    d.routes.lockedFolder = screen(u"locked_folder"_s);
    d.routes.assistant = screen(u"assistant"_s);
    d.pageCommands.savePage = pageScreen(u"save_page"_s);
    d.pageCommands.showHistory = pageScreen(u"history"_s);
    d.pageCommands.showBookmarks = pageScreen(u"bookmarks"_s);
    d.pageCommands.showAbout = pageScreen(u"about"_s);
    d.pageCommands.showHelp = pageScreen(u"help"_s);
    d.pageCommands.showKeyboardShortcuts = pageScreen(u"keyboard_shortcuts"_s);
    d.pageCommands.quickDownloader = [this](const QString &url) { m_log.append(u"quick:"_s + url); };
    desktop::install(std::move(d), m_commands);
    m_commands.tabWindows.setStarter([this](const QString &, const QStringList &args) {
        m_log.append(u"started:"_s + args.last());
        return true;
    });
    const auto &app = platform::AppNavigator::instance();
    connect(&app, &platform::AppNavigator::popToRootRequested, this, [this] { m_log.append(u"home"_s); });
    connect(&m_commands.commands, &desktop::DesktopPageCommands::quitRequested, this,
            [this] { m_log.append(u"quit"_s); });

    // The page, its two tabs loaded from the server.
    BrowserPrefs::instance().setTextZoomPercent(100);
    QVERIFY(openPage(url("/one")));
    QVERIFY(waitForPage(page()->activeTab(), u"One"_s));
    page()->pageTabs()->addNewTab(url("/two"));
    QVERIFY(waitForPage(page()->activeTab(), u"Two"_s));
    // A closed tab to reopen: the one a row reopens is closed again after it, so the list of
    // closed tabs is never empty.
    page()->pageTabs()->addNewTab(url("/three"));
    QVERIFY(waitForPage(page()->activeTab(), u"Three"_s));
    page()->pageTabs()->closeTab(2);
    QCOMPARE(page()->pageTabs()->recentlyClosedCount(), 1);
    browser::PlatformBrowserPageState *p = page();
    const auto note = [this](const QString &what) { return [this, what] { m_log.append(what); }; };
    connect(p, &browser::PlatformBrowserPageState::focusAddressRequested, this, note(u"focus"_s));
    connect(p, &browser::PlatformBrowserPageState::downloadsPopoverRequested, this, note(u"downloads popover"_s));
    connect(p, &browser::PlatformBrowserPageState::settingsRequested, this, note(u"settings"_s));
    connect(p, &browser::PlatformBrowserPageState::tabsOverviewRequested, this, note(u"tabs overview"_s));
    connect(p, &browser::PlatformBrowserPageState::leaveRequested, this, note(u"leave"_s));
    connect(p, &browser::PlatformBrowserPageState::splitChooserRequested, this, note(u"split"_s));
    connect(p->pageTabs(), &browser::PageTabs::splitChanged, this, note(u"split"_s));
    // A field of the window has the focus, as a text field would.
    m_focus = new KeyRecorder;
    m_focus->log = &m_log;
    m_focus->setParentItem(m_window->contentItem());
    m_focus->setFocus(true);
}

void DesktopCommandsWindowTest::cleanupTestCase()
{
    qApp->removeEventFilter(m_accelerators.get());
    delete m_focus;
    m_focus = nullptr;
    closePage();
    m_commands.commands.setServices({});
    BrowserPrefs::instance().setTextZoomPercent(100);
}

void DesktopCommandsWindowTest::init()
{
    failOnMissingViews();
    // After the last row of the tab keys, their blank tabs close.
    browser::PlatformBrowserPageState *p = page();
    if (!QString::fromLatin1(QTest::currentDataTag()).startsWith(u"select_"_s) && p->tabs()->count() > 2) {
        while (p->tabs()->count() > 2)
            p->pageTabs()->closeTab(p->tabs()->count() - 1);
        QTRY_COMPARE(p->tabs()->count(), 2);
        p->pageTabs()->switchTab(1);
        QTRY_COMPARE(p->currentIndex(), 1);
    }
    m_log.clear();
    m_focus->forceActiveFocus();
    QTRY_VERIFY(m_focus->hasActiveFocus());
}

void DesktopCommandsWindowTest::cleanup()
{
    for (const QMetaObject::Connection &c : std::as_const(m_rowConnections))
        disconnect(c);
    m_rowConnections.clear();
    restore();
}

void DesktopCommandsWindowTest::closePopups()
{
    // Whatever opened over the page (a sheet, a popover, the tab chooser, the address suggestions)
    // closes.
    const auto openPopups = [this] {
        QList<QObject *> open;
        const QList<QObject *> objects = m_page->findChildren<QObject *>();
        for (QObject *o : objects) {
            if (o->inherits("QQuickPopup") && o->property("visible").toBool())
                open.append(o);
        }
        return open;
    };
    const QList<QObject *> open = openPopups();
    for (QObject *popup : open)
        QMetaObject::invokeMethod(popup, "close");
    QTRY_VERIFY_WITH_TIMEOUT(openPopups().isEmpty(), 10000);
}

void DesktopCommandsWindowTest::restore()
{
    browser::PlatformBrowserPageState *p = page();
    QVERIFY(p);
    closePopups();
    p->navigation()->setFindBarVisible(false);
    if (p->pageTabs()->splitPartnerIndex() >= 0)
        p->pageTabs()->closeSplitView();
    if (p->currentBookmarked())
        p->pageLibrary()->toggleCurrentBookmark();
    QVERIFY(!p->currentBookmarked());
    BrowserPrefs::instance().setTextZoomPercent(100);

    // The tabs: the two of the page and none of a command's own (a blank one, a private one, one
    // reopened, one with history).
    // The blank tabs of the tab keys stay from one of their rows to the next: a run of rows that
    // each opened and closed seven tabs would keep the engine busy making and ending their views.
    const bool keepBlankTabs = QString::fromLatin1(QTest::currentDataTag()).startsWith(u"select_"_s);
    QTRY_VERIFY(p->tabs()->count() >= 2);
    if (!keepBlankTabs) {
        while (p->tabs()->count() > 2)
            p->pageTabs()->closeTab(p->tabs()->count() - 1);
        QTRY_COMPARE(p->tabs()->count(), 2);
    }
    QVERIFY(p->pageTabs()->recentlyClosedCount() > 0);
    p->pageTabs()->switchTab(1);
    QTRY_COMPARE(p->currentIndex(), 1);
    QVERIFY(waitForPage(p->tabs()->at(0), u"One"_s));
    QVERIFY(waitForPage(p->tabs()->at(1), u"Two"_s));
    QVERIFY(!p->privateTabActive());
}

void DesktopCommandsWindowTest::prepare(const QString &command)
{
    browser::PlatformBrowserPageState *p = page();
    if (command == u"go_back"_s || command == u"go_forward"_s) {
        // A third tab in front with One behind Two in its history (One in front, Two ahead of it,
        // for going forward).
        p->pageTabs()->addNewTab(url("/one"));
        QVERIFY(waitForPage(p->activeTab(), u"One"_s));
        p->navigation()->navigateCurrentTab(url("/two"));
        QVERIFY(waitForPage(p->activeTab(), u"Two"_s));
        QTRY_VERIFY(viewOf(p->activeTab())->canGoBack());
        if (command == u"go_forward"_s) {
            p->navigation()->goBack();
            QVERIFY(waitForPage(p->activeTab(), u"One"_s));
            QTRY_VERIFY(viewOf(p->activeTab())->canGoForward());
        }
    } else if (command == u"close_tab"_s || command == u"detach_current_tab"_s) {
        // A third tab in front, that the command closes.
        p->pageTabs()->addNewTab(u"about:blank"_s);
        QTRY_COMPARE(p->tabs()->count(), 3);
        QTRY_COMPARE(p->currentIndex(), 2);
        // Once the new tab is shown and has settled, the focus is back on the field.
        QTRY_VERIFY(viewOf(p->activeTab())->viewItem() && !viewOf(p->activeTab())->isLoading());
        QVERIFY(testsupport::waitForFrame(m_window.get()));
        closePopups();
        m_focus->forceActiveFocus();
        QTRY_VERIFY(m_focus->hasActiveFocus());
    } else if (command == u"zoom_reset"_s) {
        BrowserPrefs::instance().setTextZoomPercent(150);
        m_log.append(u"zoomed back"_s);
    } else if (command.startsWith(u"select_"_s)) {
        // Nine tabs, the first in front (the second for the first's key).
        while (p->tabs()->count() < 9)
            p->pageTabs()->addNewTab(u"about:blank"_s);
        const int front = command == u"select_tab_1"_s ? 1 : 0;
        p->pageTabs()->switchTab(front);
        QTRY_COMPARE(p->currentIndex(), front);
    } else if (command == u"reload_page"_s || command == u"hard_reload"_s) {
        const int before = m_server.requestCount("/two");
        auto *view = viewOf(p->activeTab());
        m_rowConnections.append(connect(view, &webview::IWebViewController::pageFinished, this, [this, before] {
            if (m_server.requestCount("/two") > before)
                m_log.append(u"reload"_s);
        }));
    }
}

QObject *DesktopCommandsWindowTest::menuEntry(QObject *menu, const QString &name)
{
    // The submenus' items, as the menu holds them.
    const QJSValue top = m_engine->toScriptValue(menu);
    const int menus = menu->property("count").toInt();
    for (int i = 0; i < menus; ++i) {
        const QJSValue submenu = top.property(u"menuAt"_s).callWithInstance(top, {i});
        QObject *object = submenu.toQObject();
        if (!object)
            continue;
        const int items = object->property("count").toInt();
        for (int j = 0; j < items; ++j) {
            QObject *item = submenu.property(u"itemAt"_s).callWithInstance(submenu, {j}).toQObject();
            if (item && item->objectName() == name)
                return item;
        }
    }
    return nullptr;
}

bool DesktopCommandsWindowTest::openMenuAt(const QString &command, QObject *&menu, QObject *&entry)
{
    QQuickItem *button = itemNamed(u"desktopApplicationMenuButton"_s);
    if (!button || !clickItem(button))
        return false;
    menu = button->property("menu").value<QObject *>();
    if (!menu || !QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 5000))
        return false;
    return QTest::qWaitFor([&] { return (entry = menuEntry(menu, u"appMenu-"_s + command)) != nullptr; }, 5000);
}

QString DesktopCommandsWindowTest::traces()
{
    QStringList out = m_log;
    browser::PlatformBrowserPageState *p = page();
    out.append(u"tabs:%1"_s.arg(p->tabs()->count()));
    out.append(u"current:%1"_s.arg(p->currentIndex()));
    out.append(u"zoom:%1"_s.arg(BrowserPrefs::instance().textZoomPercent()));
    if (p->privateTabActive())
        out.append(u"private"_s);
    if (p->navigation()->findBarVisible())
        out.append(u"find"_s);
    if (p->currentBookmarked())
        out.append(u"bookmarked"_s);
    if (p->activeTab())
        out.append(u"title:"_s + p->activeTab()->title());
    // The extensions page shown over the browser page, with its list.
    if (QQuickItem *extensions = itemNamed(u"extensionsPage"_s); extensions && extensions->isVisible())
        out.append(u"extensions page"_s);
    return out.join(u", "_s);
}

bool DesktopCommandsWindowTest::waitFor(const QString &effect)
{
    const QStringList wanted = effect.split(u'|');
    const auto seen = [&] {
        const QStringList now = traces().split(u", "_s);
        return std::all_of(wanted.cbegin(), wanted.cend(), [&now](const QString &w) { return now.contains(w); });
    };
    if (QTest::qWaitFor(seen, 15000))
        return true;
    qWarning().noquote() << "wanted" << effect << "seen:" << traces();
    return false;
}

namespace {

// The trace each command leaves over a page of two tabs, the second (titled Two) in front, with
// what prepare() added.
QString effectOf(const QString &command)
{
    static const QHash<QString, QString> effects = {
        {u"settings"_s, u"settings"_s},
        {u"about"_s, u"screen:about"_s},
        {u"quit_app"_s, u"quit"_s},
        {u"new_tab"_s, u"tabs:3"_s},
        {u"new_incognito_tab"_s, u"private"_s},
        {u"reopen_closed_tab"_s, u"tabs:3"_s},
        {u"quick_downloader"_s, u"quick:"_s},
        {u"downloads"_s, u"downloads popover"_s},
        {u"save_page"_s, u"screen:save_page"_s},
        {u"bookmark_page"_s, u"bookmarked"_s},
        {u"add_bookmark"_s, u"bookmarked"_s},
        {u"close_tab"_s, u"tabs:2"_s},
        {u"close_window"_s, u"window:close"_s},
        {u"edit_undo"_s, u"edit:Undo"_s},
        {u"edit_redo"_s, u"edit:Redo"_s},
        {u"edit_cut"_s, u"edit:Cut"_s},
        {u"edit_copy"_s, u"edit:Copy"_s},
        {u"edit_paste"_s, u"edit:Paste"_s},
        {u"edit_select_all"_s, u"edit:SelectAll"_s},
        {u"find_in_page"_s, u"find"_s},
        {u"reload_page"_s, u"reload"_s},
        {u"hard_reload"_s, u"reload"_s},
        {u"focus_address"_s, u"focus"_s},
        {u"zoom_in"_s, u"zoom:110"_s},
        {u"zoom_out"_s, u"zoom:90"_s},
        {u"zoom_reset"_s, u"zoom:100|zoomed back"_s},
        {u"toggle_fullscreen"_s, u"window:setFullScreen"_s},
        {u"fullscreen"_s, u"window:setFullScreen"_s},
        {u"next_tab"_s, u"current:0"_s},
        {u"previous_tab"_s, u"current:0"_s},
        {u"detach_current_tab"_s, u"tabs:2|started:about:blank"_s},
        {u"split_with_next_tab"_s, u"split"_s},
        {u"minimize_window"_s, u"window:minimize"_s},
        {u"toggle_maximize"_s, u"window:toggleMaximize"_s},
        {u"faq"_s, u"screen:help"_s},
        {u"keyboard_shortcuts"_s, u"screen:keyboard_shortcuts"_s},
        {u"select_last_tab"_s, u"current:8"_s},
        {u"go_back"_s, u"title:One"_s},
        {u"go_forward"_s, u"title:Two"_s},
        {u"app_home"_s, u"leave"_s},
        {u"tabs_overview"_s, u"tabs overview"_s},
        {u"history"_s, u"screen:history"_s},
        {u"bookmarks"_s, u"screen:bookmarks"_s},
        {u"extensions"_s, u"extensions page"_s},
        {u"ossel_assistant"_s, u"screen:assistant"_s},
        {u"audio_library"_s, u"screen:audio_library"_s},
        {u"gallery"_s, u"screen:gallery"_s},
        {u"link_storage"_s, u"screen:link_storage"_s},
        {u"locked_folder"_s, u"screen:locked_folder"_s},
    };
    if (command.startsWith(u"select_tab_"_s))
        return u"current:%1"_s.arg(command.mid(11).toInt() - 1);
    return effects.value(command);
}

} // namespace

void DesktopCommandsWindowTest::everyMenuItemDoesItsWork_data()
{
    QTest::addColumn<QString>("command");
    for (const QString &command : chrome::DesktopApplicationMenuState::commandIds())
        QTest::addRow("%s", qPrintable(command)) << command;
}

void DesktopCommandsWindowTest::everyMenuItemDoesItsWork()
{
    QFETCH(QString, command);
    const QString effect = effectOf(command);
    QVERIFY2(!effect.isEmpty(), "a menu command with no known effect");
    prepare(command);

    // The menu opens, and the item is triggered as a click on it triggers it.
    QObject *menu = nullptr;
    QObject *entry = nullptr;
    QVERIFY(openMenuAt(command, menu, entry));
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("visible").toBool());
    m_focus->forceActiveFocus();
    QVERIFY(QMetaObject::invokeMethod(entry, "triggered"));
    QVERIFY(waitFor(effect));
}

void DesktopCommandsWindowTest::everyShortcutDoesItsWork_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    for (const desktop::DesktopShortcutDefinition &d : desktop::DesktopShortcutService::definitions()) {
        const int key = *d.defaultBinding.logicalKey();
        int modifiers = 0;
        if (d.defaultBinding.control)
            modifiers |= Qt::ControlModifier;
        if (d.defaultBinding.shift)
            modifiers |= Qt::ShiftModifier;
        if (d.defaultBinding.alt)
            modifiers |= Qt::AltModifier;
        QTest::addRow("%s", qPrintable(d.id)) << d.id << key << modifiers;
    }
    // The zoom key with Shift, as "+" comes on most keyboards; the host's help key.
    QTest::addRow("zoom_in with shift") << u"zoom_in"_s << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::addRow("faq on F1") << u"faq"_s << int(Qt::Key_F1) << 0;
}

void DesktopCommandsWindowTest::everyShortcutDoesItsWork()
{
    QFETCH(QString, command);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const QString effect = effectOf(command);
    QVERIFY2(!effect.isEmpty(), "a shortcut with no known effect");
    prepare(command);
    m_focus->forceActiveFocus();
    QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(waitFor(effect));
}

void DesktopCommandsWindowTest::editMenuActsOnTheFocusedPage_data()
{
    QTest::addColumn<QString>("command");
    // What the text area holds (and selects) before, text typed into it by keys, a key pressed
    // after that, and the clipboard before.
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("undoByKey");
    QTest::addColumn<QString>("clipboardBefore");
    // The text area's value and selection after the menu item, and the clipboard.
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("clipboardAfter");
    const QString held = u"t.value = 'hello'; t.setSelectionRange(5, 5);"_s;
    const QString selected = u"t.value = 'hello'; t.select();"_s;
    QTest::newRow("edit_undo") << u"edit_undo"_s << u"t.value = '';"_s << u"typed"_s << false << u"-"_s << u"|0,0"_s << u"-"_s;
    QTest::newRow("edit_redo") << u"edit_redo"_s << u"t.value = '';"_s << u"typed"_s << true << u"-"_s << u"typed|5,5"_s << u"-"_s;
    QTest::newRow("edit_cut") << u"edit_cut"_s << selected << QString() << false << u"-"_s << u"|0,0"_s << u"hello"_s;
    QTest::newRow("edit_copy") << u"edit_copy"_s << selected << QString() << false << u"-"_s << u"hello|0,5"_s << u"hello"_s;
    QTest::newRow("edit_paste") << u"edit_paste"_s << held << QString() << false << u" world"_s << u"hello world|11,11"_s
                                << u" world"_s;
    QTest::newRow("edit_select_all") << u"edit_select_all"_s << held << QString() << false << u"-"_s << u"hello|0,5"_s
                                     << u"-"_s;
}

void DesktopCommandsWindowTest::editMenuActsOnTheFocusedPage()
{
    QFETCH(QString, command);
    QFETCH(QString, setUp);
    QFETCH(QString, typed);
    QFETCH(bool, undoByKey);
    QFETCH(QString, clipboardBefore);
    QFETCH(QString, after);
    QFETCH(QString, clipboardAfter);
    // The window has the display's focus again: a window of another program may have taken it.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // A page of the browser with its text area focused, as a click in it leaves it.
    browser::PlatformBrowserPageState *p = page();
    p->pageTabs()->addNewTab(url("/edit"));
    QVERIFY(waitForPage(p->activeTab(), u"Edit"_s));
    webview::QuickWebViewController *view = viewOf(p->activeTab());
    QTRY_VERIFY(view->viewItem() && view->viewItem()->isVisible());
    QVERIFY(clickInPage(p->activeTab(), u"#t"_s));
    QTRY_COMPARE(evaluate(view, u"document.activeElement.id"_s), u"\"t\""_s);
    QCOMPARE(evaluate(view, u"(() => { const t = document.getElementById('t'); "_s + setUp + u" return 'set'; })()"_s), u"\"set\""_s);
    const auto state = [this, view] {
        // The script's value comes back as JSON: a string in quotes.
        const QString json = evaluate(view, u"(() => { const t = document.getElementById('t'); return t.value + '|' + t.selectionStart + ',' + t.selectionEnd; })()"_s);
        return json.mid(1, json.size() - 2);
    };
    if (!typed.isEmpty()) {
        for (const QChar c : std::as_const(typed))
            QTest::keyClick(m_window.get(), c.toLatin1());
        QTRY_COMPARE(state(), typed + u"|5,5"_s);
    }
    if (undoByKey) {
        QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(state(), u"|0,0"_s);
    }
    QGuiApplication::clipboard()->setText(clipboardBefore);

    // The Edit item of the application menu, as a click on it triggers it: the menu has the
    // focus while it is open and gives it up as it closes.
    QObject *menu = nullptr;
    QObject *entry = nullptr;
    QVERIFY(openMenuAt(command, menu, entry));
    const auto inView = [view](QObject *object) {
        for (auto *item = qobject_cast<QQuickItem *>(object); item; item = item->parentItem()) {
            if (item == view->viewItem())
                return true;
        }
        return false;
    };
    QTRY_VERIFY(!inView(QGuiApplication::focusObject()));
    QVERIFY(QMetaObject::invokeMethod(entry, "triggered"));
    QTRY_VERIFY(!menu->property("visible").toBool());

    QTRY_COMPARE(state(), after);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
}

// A tab closed from its chip's close button comes back with the key where it was in the strip, in
// front, and the strip shows it there.
void DesktopCommandsWindowTest::reopenedTabComesBackWhereItWas()
{
    browser::PlatformBrowserPageState *p = page();
    p->pageTabs()->addNewTab(url("/three"));
    QVERIFY(waitForPage(p->activeTab(), u"Three"_s));
    p->pageTabs()->switchTab(1);
    QTRY_COMPARE(p->currentIndex(), 1);
    // The visible items of a name in the strip, left to right.
    const auto inStrip = [this](const QString &name) {
        QList<QQuickItem *> found;
        QList<QQuickItem *> queue{m_window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == name && item->isVisible())
                found.append(item);
            queue.append(item->childItems());
        }
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
        });
        return found;
    };
    const auto titles = [&] {
        QStringList shown;
        for (QQuickItem *chip : inStrip(u"tabChip"_s))
            shown.append(chip->property("title").toString());
        return shown;
    };
    QTRY_COMPARE(titles(), (QStringList{u"One"_s, u"Two"_s, u"Three"_s}));
    QTRY_COMPARE(inStrip(u"tabClose"_s).size(), 3);
    QVERIFY(clickItem(inStrip(u"tabClose"_s).at(1)));
    QTRY_COMPARE(titles(), (QStringList{u"One"_s, u"Three"_s}));

    m_focus->forceActiveFocus();
    QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(p->tabs()->count(), 3);
    QCOMPARE(p->currentIndex(), 1);
    QVERIFY(waitForPage(p->tabs()->at(1), u"Two"_s));
    QTRY_COMPARE(titles(), (QStringList{u"One"_s, u"Two"_s, u"Three"_s}));
}

// Ctrl with the wheel over the page moves the one page zoom, as the zoom keys do (a touchpad's small
// turns add up to a notch): the figure the menu shows follows, the page shows it, the engine keeps
// its own zoom at 1, and Ctrl+0 puts the page back.
void DesktopCommandsWindowTest::wheelZoomIsThePageZoom()
{
    webview::QuickWebViewController *view = viewOf(page()->activeTab());
    QVERIFY(view && view->viewItem());
    QQuickItem *item = view->viewItem();
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const auto wheel = [&](int turn) {
        QWheelEvent event(at, m_window->mapToGlobal(at), QPoint(), QPoint(0, turn), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window.get(), &event);
    };
    const auto pageZoom = [&] { return evaluate(view, u"String(document.documentElement.style.zoom || '1')"_s); };
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 100);
    wheel(120);
    QTRY_COMPARE(BrowserPrefs::instance().textZoomPercent(), 110);
    wheel(60);
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 110);
    wheel(60);
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 120);
    QTRY_COMPARE(pageZoom(), u"\"1.2\""_s);
    wheel(-120);
    QCOMPARE(BrowserPrefs::instance().textZoomPercent(), 110);
    QCOMPARE(item->property("zoomFactor").toReal(), 1.0);

    m_focus->forceActiveFocus();
    QTest::keyClick(m_window.get(), Qt::Key_0, Qt::ControlModifier);
    QTRY_COMPARE(BrowserPrefs::instance().textZoomPercent(), 100);
    QTRY_COMPARE(pageZoom(), u"\"1\""_s);
    QCOMPARE(item->property("zoomFactor").toReal(), 1.0);
}

// Add Bookmark from the menu in a private tab keeps no bookmark and says why on the page's
// message bar.
void DesktopCommandsWindowTest::bookmarkInAPrivateTabSaysWhyNot()
{
    browser::PlatformBrowserPageState *p = page();
    m_focus->forceActiveFocus();
    QTest::keyClick(m_window.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(waitFor(u"private"_s));
    closePopups();
    QObject *menu = nullptr;
    QObject *entry = nullptr;
    QVERIFY(openMenuAt(u"bookmark_page"_s, menu, entry));
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("visible").toBool());
    QVERIFY(QMetaObject::invokeMethod(entry, "triggered"));
    QQuickItem *bar = nullptr;
    QTRY_VERIFY((bar = itemNamed(u"browserMessageBar"_s)) != nullptr);
    const QList<QQuickItem *> under = bar->childItems();
    // The catalog's own words (before, the page showed an English fallback of its own here).
    const QString why = i18n::BrowserUIStrings::get(u"bookmarks_disabled_incognito"_s);
    QVERIFY(!why.isEmpty() && why != u"bookmarks_disabled_incognito"_s);
    QVERIFY(std::any_of(under.begin(), under.end(), [&why](QQuickItem *item) {
        return item->property("text").toString() == why;
    }));
    QVERIFY(p->privateTabActive());
    QVERIFY(!p->currentBookmarked());
}

void DesktopCommandsWindowTest::aClickBesideTheAddressSuggestionsActsAtOnce_data()
{
    // The control by its name (and its tab's place for a tab), and what shows its work: a pop-up
    // opened or a trace of the page.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("opens");
    QTest::addColumn<QString>("effect");
    // A new tab gives its own address field the keyboard, with suggestions of its own.
    QTest::addColumn<bool>("suggestionsStayClosed");
    QTest::newRow("application menu") << u"desktopApplicationMenuButton"_s << -1 << u"desktopApplicationMenu"_s << QString() << true;
    QTest::newRow("browser menu") << u"browserMenuButton"_s << -1 << u"browserMenu"_s << QString() << true;
    QTest::newRow("new tab") << u"newTabButton"_s << -1 << QString() << u"tabs:3"_s << false;
    QTest::newRow("another tab") << u"tabChip"_s << 0 << QString() << u"current:0"_s << true;
}

void DesktopCommandsWindowTest::aClickBesideTheAddressSuggestionsActsAtOnce()
{
    QFETCH(QString, control);
    QFETCH(int, tab);
    QFETCH(QString, opens);
    QFETCH(QString, effect);
    QFETCH(bool, suggestionsStayClosed);
    browser::PlatformBrowserPageState *p = page();
    QCOMPARE(p->currentIndex(), 1);
    // Typing in the address field, as a person does: a click on the bar, then keys.
    auto *bar = m_page->property("chrome").value<QObject *>()->property("searchBar").value<QQuickItem *>();
    QVERIFY(bar);
    QVERIFY(clickItem(bar));
    QQuickItem *field = bar->findChild<QQuickItem *>(u"addressField"_s);
    QTRY_VERIFY(field && field->hasActiveFocus());
    QTest::keyClick(m_window.get(), Qt::Key_O);
    QTest::keyClick(m_window.get(), Qt::Key_N);
    QTRY_VERIFY(itemNamed(u"addressSuggestionsLayer"_s));

    QQuickItem *target = nullptr;
    QList<QQuickItem *> queue{m_window->contentItem()};
    while (!queue.isEmpty() && !target) {
        QQuickItem *item = queue.takeFirst();
        if (item->objectName() == control && item->isVisible() && (tab < 0 || item->property("index").toInt() == tab))
            target = item;
        queue.append(item->childItems());
    }
    QVERIFY2(target, qPrintable(control));
    QVERIFY(clickItem(target));

    // That one click both closed the suggestions and acted.
    if (suggestionsStayClosed)
        QTRY_VERIFY(!itemNamed(u"addressSuggestionsLayer"_s));
    if (opens == u"desktopApplicationMenu"_s) {
        auto *menu = target->property("menu").value<QObject *>();
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
    } else if (opens == u"browserMenu"_s) {
        const auto menuOpened = [this] {
            const QList<QObject *> objects = m_page->findChildren<QObject *>();
            return std::any_of(objects.begin(), objects.end(), [](QObject *o) {
                return (o->objectName() == u"browserMenuSidePanel"_s || o->objectName() == u"browserMenuSheet"_s)
                       && o->property("opened").toBool();
            });
        };
        QTRY_VERIFY(menuOpened());
    } else {
        QVERIFY2(waitFor(effect), qPrintable(traces()));
    }
}

CORVANE_WEBENGINE_TEST_MAIN(DesktopCommandsWindowTest)

#include "desktopcommandstest.moc"
