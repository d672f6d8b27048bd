/*
 * Drives the desktop command layer in-process, from a command name down to its effect on a browser
 * page, a screen route, a process start or a host channel. The tests build a DesktopCommands first
 * and then usually a Page, whose started and disposed callbacks register it with those commands
 * and take it off again. Commands enter through the dispatcher, through commands.dispatch or
 * through the method channel, and their effects are read from a shared event log or from the
 * page's state. The channel registry and the browser preferences are process-wide, so tests that
 * install a handler there hand the channel an empty one at their end.
 */
#include "browser/browsertab.h"
#include "support/testbrowserpage.h"
#include "browser/browsinglibrary.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "channels/channelnames.h"
#include "channels/methodchannel.h"
#include "desktop/desktopcommands.h"
#include "desktop/windowswindowchrome.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "shell/applockgate.h"
#include "webview/fakewebviewcontroller.h"

#include "support/awaittask.h"

#include <QMetaEnum>
#include <QPointer>
#include <QSignalSpy>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvane;
using namespace corvane::desktop;
using browser::PlatformBrowserPageState;
using webview::FakeWebViewController;

namespace {

// What the fakes saw: window calls, screens opened, processes started.
struct Log {
    // Kept in order of arrival, so a test can compare the whole list when nothing else may happen,
    // or ask for a single entry when other events are expected too.
    QStringList events;
    // Matches a whole entry, not part of one: "settings" is not found in a log that holds only
    // "route:settings". The route tests rely on that difference.
    bool contains(const QString &e) const { return events.contains(e); }
};

// A browser page over fake views, registered with the commands it is handed as the program registers it.
struct Page {
    // The order of these members matters. The library is built on prefs, and state is declared
    // last so that it is destroyed first, while the library, private tabs and filters it was given
    // still exist.
    platform::PrefsStore prefs;
    browser::BrowsingLibrary library{prefs};
    testsupport::UnkeptPrivateTabs privateTabs;
    testsupport::PageFilters filters;
    std::unique_ptr<PlatformBrowserPageState> state;

    // The commands are captured by reference and are called again when the page is disposed, so
    // they must outlive this object; tests declare DesktopCommands before Page. With the default
    // urls the page starts with two tabs and the second, b.test, is current. Counts such as
    // "tabs:3" after new_tab build on that.
    explicit Page(DesktopPageCommands &commands, QStringList urls = {QStringLiteral("https://a.test/"), QStringLiteral("https://b.test/")})
    {
        state = std::make_unique<corvane::testsupport::TestBrowserPage>(
            &library,
            [](browser::BrowserTab *tab) {
                // Each tab gets a fake view under its own id. It counts reloads, backs and
                // forwards, which is how the tests see navigation without a web engine.
                auto *view = new FakeWebViewController(tab->id());
                view->setHistory(true, true);
                // History is set in both directions, so that a back or forward command has an
                // entry to go to on a freshly opened tab.
                return view;
            },
            browser::PageNeighbours{.started = [&commands](PlatformBrowserPageState *page) { commands.pageStarted(page); },
                                    .disposed = [&commands](PlatformBrowserPageState *page) { commands.pageDisposed(page); },
                                    .openExtensionInline = &PlatformBrowserPageState::showInRuntime,
                                    .videoPlaylists = browser::PageMedia::VideoPlaylists::none(),
                                    .privateTabs = privateTabs.unkeptTabs,
                                    .launcher = testsupport::quietDesktop().launcher,
                                    .clipboard = testsupport::quietDesktop().clipboard,
                                    .secrets = testsupport::quietDesktop().secrets,
                                    .adFilters = filters.adFilters,
                                    .adRequests = filters.adRequests});
        // Set before the first tab is added, so the page has a search engine with a fixed test
        // address from the start.
        state->navigation()->setEngineSource([] {
            return webview::SearchEngineRef{QStringLiteral("https://search.test/?q="), QStringLiteral("https://search.test/")};
        });
        for (const QString &url : urls)
            state->pageTabs()->addNewTab(url);
    }
    // Looks up the active tab at the time of the call. A test that wants the view a command acted
    // on must fetch it before dispatching, since the command may change the active tab.
    FakeWebViewController *view() const { return qobject_cast<FakeWebViewController *>(state->activeTab()->controller()); }
};

// Plays the window host: records the method name and answers success at once. The handler keeps a
// reference to the caller's log inside the process-wide registry, so the caller clears the channel
// before that log goes out of scope.
void serveWindowChrome(Log &log)
{
    channels::ChannelRegistry::instance().setHandler(
        channels::kWindowChromeChannel, [&log](const channels::MethodCall &call, const channels::Responder &responder) {
            log.events.append(QStringLiteral("window:") + call.method);
            responder.success();
        });
}

// Builds services that only write to the log, so no dialog, screen or quit really happens. The
// callbacks refer to the log, which has to stay alive for as long as a command may run.
DesktopPageCommands::Services recordingServices(Log &log)
{
    // Makes one recording callback per name. The inner lambda copies just the pointer, which is
    // enough because the names passed below are string literals and live as long as the program.
    auto page = [&log](const char *name) {
        return [&log, name](PlatformBrowserPageState *) { log.events.append(QString::fromLatin1(name)); };
    };
    DesktopPageCommands::Services s;
    s.savePage = page("save_page");
    s.showHistory = page("history");
    s.showBookmarks = page("bookmarks");
    s.showAbout = page("about");
    s.showHelp = page("faq");
    s.showKeyboardShortcuts = page("keyboard_shortcuts");
    s.splitWithNextTab = page("split");
    s.closeSplitView = page("close_split");
    s.quickDownloader = [&log](const QString &url) { log.events.append(QStringLiteral("quick_downloader:") + url); };
    s.quitApp = [&log] { log.events.append(QStringLiteral("quit")); };
    // Turns the key into its enum name through Qt's meta object, so QKeySequence::Undo is logged
    // as "edit:Undo" and the data rows can stay readable text.
    s.editFocused = [&log](QKeySequence::StandardKey key) {
        log.events.append(QStringLiteral("edit:") + QString::fromLatin1(QMetaEnum::fromType<QKeySequence::StandardKey>().valueToKey(key)));
    };
    return s;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row with fresh local objects.
class DesktopCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once before the tests and sends QStandardPaths to its test locations, so settings
        // of the user running the tests are not the ones read or written there.
        QStandardPaths::setTestModeEnabled(true);
    }
    // Runs before each test and each data row. The zoom lives in a shared singleton, so without
    // this reset one row's zoom would leak into the next and "zoom:110" after zoom_in would not
    // hold.
    void init() { settings::BrowserPrefs::instance().setTextZoomPercent(100); }
    void newestPageTakesCommands();
    void channelAnswersAndDropsWithoutPage();
    void lockGateKeepsCommandsAway();
    void everyCommandOfMenuAndHost_data();
    void everyCommandOfMenuAndHost();
    void zoomStaysWithinBounds();
    void detachFailureKeepsTheTab();
    void detachedWindowLeavesTheTestHookBehind();
    void shortcutWithoutPagePushesOneAndRedispatches();
    void shortcutWithoutPageOpensNoTab_data();
    void shortcutWithoutPageOpensNoTab();
    void shortcutRoutesWithPageAlive_data();
    void shortcutRoutesWithPageAlive();
    void unknownRouteIsLogged();
    void defaultBrowserCalls_data();
    void defaultBrowserCalls();
    void windowCallsFailWithoutHost();
};

// Registrations behave like a stack: the page started last gets the commands, and when it goes the
// one below gets them back. Dispatching answers true if the page ran the command and false if
// there is no page or the page does not know it.
void DesktopCommandsTest::newestPageTakesCommands()
{
    DesktopCommands desk;
    auto &dispatcher = desk.dispatcher;
    QCOMPARE(dispatcher.registrationCount(), 0);
    QVERIFY(!testsupport::awaitTask(dispatcher.dispatchToActiveBrowser(QStringLiteral("new_tab"))));

    Page lower(desk.commands, {QStringLiteral("https://a.test/")});
    {
        // Lives in its own block so that its destructor, and with it the disposed callback, runs
        // in the middle of the test.
        Page upper(desk.commands, {QStringLiteral("https://b.test/")});
        QCOMPARE(dispatcher.registrationCount(), 2);
        QVERIFY(testsupport::awaitTask(dispatcher.dispatchToActiveBrowser(QStringLiteral("new_tab"))));
        // The new tab went to the upper page alone: it grows from one tab to two while the lower
        // one stays at one.
        QCOMPARE(upper.state->tabs()->count(), 2);
        QCOMPARE(lower.state->tabs()->count(), 1);
        // A page that never attached leaves the registrations as they are.
        QObject stranger;
        desk.pages.detach(&stranger);
        QCOMPARE(dispatcher.registrationCount(), 2);
        // A command the page does not run answers false, and the page below is not asked.
        QVERIFY(!testsupport::awaitTask(dispatcher.dispatchToActiveBrowser(QStringLiteral("no_such_command"))));
    }
    // The upper page is disposed: the one below takes the commands again.
    QCOMPARE(dispatcher.registrationCount(), 1);
    QVERIFY(testsupport::awaitTask(dispatcher.dispatchToActiveBrowser(QStringLiteral("new_tab"))));
    QCOMPARE(lower.state->tabs()->count(), 2);
}

// The channel answers the caller before the command runs: success only means the call was well
// formed, not that a page acted on it.
void DesktopCommandsTest::channelAnswersAndDropsWithoutPage()
{
    DesktopCommands desk;
    const auto call = [&desk](const QString &method, const QVariant &args) {
        // Filled by the responder while handleMethodCall is still running. The reply is
        // dereferenced right after, so this helper suits only calls that are answered before that
        // function returns.
        std::optional<channels::MethodReply> reply;
        desk.commands.handleMethodCall({method, args},
                                       channels::Responder([&reply](channels::MethodReply r) { reply = r; }));
        return *reply;
    };
    // No page: answered with null, the command reaches nothing.
    QVERIFY(call(QStringLiteral("command"), QStringLiteral("new_tab")).isSuccess());
    // Only the method "command" with a string argument is accepted. Another method name, or a
    // number such as 42 in place of the name, is answered as not implemented.
    QCOMPARE(call(QStringLiteral("dispatch"), QStringLiteral("new_tab")).kind, channels::MethodReply::Kind::NotImplemented);
    QCOMPARE(call(QStringLiteral("command"), 42).kind, channels::MethodReply::Kind::NotImplemented);

    Page page(desk.commands);
    QVERIFY(call(QStringLiteral("command"), QStringLiteral("new_tab")).isSuccess());
    // Polls because the command runs in a later turn of the event loop than its answer. The two
    // opening tabs and the new one make three.
    QTRY_COMPARE(page.state->tabs()->count(), 3);
}

// Puts the lock gate between a channel and the commands. While locked, the gate still answers
// success but does not pass the command on; once unlocked, the same call reaches the page.
void DesktopCommandsTest::lockGateKeepsCommandsAway()
{
    DesktopCommands desk;
    // A registry of the test's own, so the gate is not installed on the process-wide one that
    // other tests use.
    channels::ChannelRegistry registry;
    shell::AppLockStatus lock{nullptr};
    shell::DesktopCommandGate gate(lock);
    gate.install(registry);
    gate.setDownstream(
        [&desk](const channels::MethodCall &call, const channels::Responder &responder) {
            desk.commands.handleMethodCall(call, responder);
        });
    Page page(desk.commands);
    lock.setLocked(true);
    bool answered = false;
    registry.invoke(channels::kDesktopCommandsChannel, QStringLiteral("command"), QStringLiteral("new_tab"),
                    [&answered](const channels::MethodReply &r) { answered = r.isSuccess(); });
    QVERIFY(answered);
    // Without this turn the check below would prove nothing: a command that did get through would
    // not have run yet, and the count would be two either way.
    QTest::qWait(0); // one turn of the event loop: the step the command posted runs
    QCOMPARE(page.state->tabs()->count(), 2);
    lock.setLocked(false);
    registry.invoke(channels::kDesktopCommandsChannel, QStringLiteral("command"), QStringLiteral("new_tab"),
                    [](const channels::MethodReply &) {});
    QTRY_COMPARE(page.state->tabs()->count(), 3);
    gate.setDownstream({});
}

// For next_tab and previous_tab both rows expect index 0: the page starts on index 1 of two tabs,
// so next wraps round to the first and previous steps back to it.
void DesktopCommandsTest::everyCommandOfMenuAndHost_data()
{
    // The effect each command leaves: a token of the fakes' log or of the page's state.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("effect");
    const QList<std::pair<const char *, const char *>> rows = {
        // The host's accelerators.
        {"new_tab", "tabs:3"},
        {"new_incognito_tab", "private"},
        {"reopen_closed_tab", "tabs:2"},
        {"focus_address", "focus"},
        {"close_tab", "tabs:1"},
        {"close_window", "window:close"},
        {"reload_page", "reload"},
        {"find_in_page", "find"},
        {"save_page", "save_page"},
        {"bookmark_page", "bookmarked"},
        {"downloads", "downloads popover"},
        {"history", "history"},
        {"bookmarks", "bookmarks"},
        {"next_tab", "current:0"},
        {"previous_tab", "current:0"},
        {"back", "back"},
        {"forward", "forward"},
        {"faq", "faq"},
        // The application menu.
        {"settings", "settings"},
        {"about", "about"},
        {"quit_app", "quit"},
        // The downloader opens empty: the page in front is not analysed unasked.
        {"quick_downloader", "quick_downloader:"},
        {"edit_undo", "edit:Undo"},
        {"edit_redo", "edit:Redo"},
        {"edit_cut", "edit:Cut"},
        {"edit_copy", "edit:Copy"},
        {"edit_paste", "edit:Paste"},
        {"edit_select_all", "edit:SelectAll"},
        {"zoom_in", "zoom:110"},
        {"zoom_out", "zoom:90"},
        {"zoom_reset", "zoom:100"},
        {"toggle_fullscreen", "window:setFullScreen"},
        {"toggle_maximize", "window:toggleMaximize"},
        {"minimize_window", "window:minimize"},
        {"detach_current_tab", "started:--isolated-window https://b.test/"},
        {"split_with_next_tab", "split"},
        {"keyboard_shortcuts", "keyboard_shortcuts"},
        // The key bindings' own.
        {"app_home", "leave"},
        {"tabs_overview", "tabs overview"},
        {"extensions", "extensions"},
    };
    // The command doubles as the row name, so a failure report shows which command it was.
    for (const auto &[command, effect] : rows)
        QTest::addRow("%s", command) << QString::fromLatin1(command) << QString::fromUtf8(effect);
}

// Runs one command against a fully faked desktop and gathers what happened into one log: callbacks
// write to it during the command, and the page's state is added as tokens afterwards. One lookup
// of the expected token then serves for rows of quite different kinds.
void DesktopCommandsTest::everyCommandOfMenuAndHost()
{
    DesktopCommands desk;
    QFETCH(QString, command);
    QFETCH(QString, effect);
    Log log;
    serveWindowChrome(log);
    desk.commands.setServices(recordingServices(log));
    // Stands in for starting a process and reports success, so detach_current_tab goes through.
    // Only the arguments are logged, as the program path depends on where the test runs.
    desk.tabWindows.setStarter([&log](const QString &, const QStringList &args) {
        log.events.append(QStringLiteral("started:") + args.join(QLatin1Char(' ')));
        return true;
    });
    Page page(desk.commands);
    // Something has to be closed before it can be reopened. Closing index 1 leaves one tab, so
    // "tabs:2" can only come from the reopened one.
    if (command == QLatin1StringView("reopen_closed_tab"))
        page.state->pageTabs()->closeTab(1);
    // The start value must differ from the expected one, or the row would pass with a command that
    // does nothing. Reset therefore starts at 150 and has to come back to 100; zoom_out goes from
    // 100 to 90.
    if (command == QLatin1StringView("zoom_out") || command == QLatin1StringView("zoom_reset"))
        settings::BrowserPrefs::instance().setTextZoomPercent(command == QLatin1StringView("zoom_out") ? 100 : 150);
    QObject::connect(page.state.get(), &PlatformBrowserPageState::focusAddressRequested, [&log] { log.events.append(QStringLiteral("focus")); });
    QObject::connect(page.state.get(), &PlatformBrowserPageState::downloadsPopoverRequested,
                     [&log] { log.events.append(QStringLiteral("downloads popover")); });
    QObject::connect(page.state.get(), &PlatformBrowserPageState::settingsRequested, [&log] { log.events.append(QStringLiteral("settings")); });
    QObject::connect(page.state.get(), &PlatformBrowserPageState::leaveRequested, [&log] { log.events.append(QStringLiteral("leave")); });
    QObject::connect(page.state.get(), &PlatformBrowserPageState::tabsOverviewRequested,
                     [&log] { log.events.append(QStringLiteral("tabs overview")); });
    QObject::connect(page.state.get(), &PlatformBrowserPageState::extensionsPageRequested,
                     [&log] { log.events.append(QStringLiteral("extensions")); });
    // Taken before the command so that the counts below belong to the view that was in front at
    // the time. The pointer turns null if that view is deleted, hence the checks before each use.
    QPointer<FakeWebViewController> view = page.view(); // a command may close its tab

    QVERIFY(testsupport::awaitTask(desk.dispatcher.dispatchToActiveBrowser(command)));
    QTest::qWait(0); // one turn of the event loop: the settings hub opens after the current frame

    // The count, index and zoom tokens are added for every row, whether or not the command touched
    // them. A row expecting one of them is meaningful only if the value differs from the one
    // before the command.
    log.events.append(QStringLiteral("tabs:%1").arg(page.state->tabs()->count()));
    log.events.append(QStringLiteral("current:%1").arg(page.state->currentIndex()));
    log.events.append(QStringLiteral("zoom:%1").arg(settings::BrowserPrefs::instance().textZoomPercent()));
    if (page.state->privateTabActive())
        log.events.append(QStringLiteral("private"));
    if (page.state->navigation()->findBarVisible())
        log.events.append(QStringLiteral("find"));
    if (page.state->currentBookmarked())
        log.events.append(QStringLiteral("bookmarked"));
    if (view && view->reloads > 0)
        log.events.append(QStringLiteral("reload"));
    if (view && view->backs > 0)
        log.events.append(QStringLiteral("back"));
    if (view && view->forwards > 0)
        log.events.append(QStringLiteral("forward"));
    // QVERIFY reports just the failed expression, so the events seen are printed first.
    if (!log.contains(effect))
        qWarning().noquote() << "seen:" << log.events.join(QStringLiteral(", "));
    QVERIFY(log.contains(effect));
    channels::ChannelRegistry::instance().setHandler(channels::kWindowChromeChannel, {});
}

// Zoom moves in steps of ten and is held between 50 and 200. From 195 a step would give 205 and
// ends at 200, a further one stays there, and from 55 a step down would give 45 and ends at 50.
void DesktopCommandsTest::zoomStaysWithinBounds()
{
    DesktopCommands desk;
    Page page(desk.commands);
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.setTextZoomPercent(195);
    testsupport::awaitTask(desk.dispatcher.dispatchToActiveBrowser(QStringLiteral("zoom_in")));
    QCOMPARE(prefs.textZoomPercent(), 200);
    testsupport::awaitTask(desk.dispatcher.dispatchToActiveBrowser(QStringLiteral("zoom_in")));
    QCOMPARE(prefs.textZoomPercent(), 200);
    prefs.setTextZoomPercent(55);
    testsupport::awaitTask(desk.dispatcher.dispatchToActiveBrowser(QStringLiteral("zoom_out")));
    QCOMPARE(prefs.textZoomPercent(), 50);
}

// A tab is closed only after its new window has started. If the start fails, the tab stays and the
// page raises a notice, so the user does not lose what was open.
void DesktopCommandsTest::detachFailureKeepsTheTab()
{
    DesktopCommands desk;
    QStringList started;
    desk.tabWindows.setStarter([&started](const QString &program, const QStringList &args) {
        started.append(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
        // The entry is appended before this comparison, so the size is 1 on the first call, giving
        // true, and 2 on the second, giving false.
        return started.size() == 1; // the first start works, the second fails
    });
    Page page(desk.commands);
    // A third, private tab that becomes the current one. Detaching it has to pass --incognito on,
    // or the address would open in an ordinary window.
    page.state->pageTabs()->addNewTab(QStringLiteral("https://secret.test/?q=1"), true);
    QSignalSpy notices(page.state.get(), &PlatformBrowserPageState::noticeRequested);
    testsupport::awaitTask(desk.dispatcher.dispatchToActiveBrowser(QStringLiteral("detach_current_tab")));
    QCOMPARE(started.size(), 1);
    // Compares only the end, because the text begins with the program path.
    QVERIFY(started[0].endsWith(QStringLiteral(" --isolated-window --incognito https://secret.test/?q=1")));
    QCOMPARE(page.state->tabs()->count(), 2); // the detached tab closed
    testsupport::awaitTask(desk.dispatcher.dispatchToActiveBrowser(QStringLiteral("detach_current_tab")));
    // Still two tabs, since the failed start closed none. The single notice below also shows that
    // the successful detach before it raised none.
    QCOMPARE(page.state->tabs()->count(), 2);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices[0][0].toString(), QStringLiteral("Could not open a new browser window."));
    // An empty address is replaced by about:blank, so the new window still gets a page argument.
    QCOMPARE(DesktopTabWindowService::argumentsFor(false, QString()),
             (QStringList{QStringLiteral("--isolated-window"), QStringLiteral("about:blank")}));
}

// Checks that a detached process inherits the environment except for CORVANE_TEST_HOOK. The second
// variable is a control: it has to arrive as "kept", which rules out that the child simply got an
// empty environment.
void DesktopCommandsTest::detachedWindowLeavesTheTestHookBehind()
{
    // The real starter runs a shell that writes what it inherited, then renames the file into place.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("environment"));
    const QByteArray hook = dir.filePath(QStringLiteral("hook.sock")).toUtf8();
    qputenv("CORVANE_TEST_HOOK", hook);
    qputenv("CORVANE_DETACH_MARK", "kept");
    // The argument after the script becomes $0 in the shell, here the output path.
    // ${CORVANE_TEST_HOOK-unset} prints "unset" only if the variable is missing altogether; one
    // that is set but empty would print nothing, and the test would tell the two apart.
    const bool started = DesktopTabWindowService::startDetached(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("printf '%s|%s' \"${CORVANE_TEST_HOOK-unset}\" \"$CORVANE_DETACH_MARK\" > \"$0.part\" && mv \"$0.part\" \"$0\""), out});
    // Both variables are removed before the first check that can leave the function, so a failure
    // here does not carry them into later tests.
    qunsetenv("CORVANE_TEST_HOOK");
    qunsetenv("CORVANE_DETACH_MARK");
    QVERIFY(started);
    // The process is detached and cannot be waited for, so the test polls for its file. The rename
    // makes the file appear under this name only when it is complete.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("unset|kept"));
}

// With no page alive, a command that needs one opens a browser page first and is sent again two
// frames later, when that page has registered itself.
void DesktopCommandsTest::shortcutWithoutPagePushesOneAndRedispatches()
{
    DesktopCommands desk;
    Log log;
    desk.commands.setServices(recordingServices(log));
    // Declared after desk so that the page is destroyed first and can still sign off from the
    // commands.
    std::unique_ptr<Page> opened;
    // Holds the frame callbacks until the test runs them, which lets it look at the state between
    // one frame and the next.
    QList<std::function<void()>> frames;
    CommandScreens::Routes routes;
    routes.newBrowserPage = [&] {
        log.events.append(QStringLiteral("push browser"));
        // Building the Page registers it with the commands, so the repeated save_page finds a page
        // to act on.
        opened = std::make_unique<Page>(desk.commands, QStringList{QStringLiteral("https://search.test/")});
    };
    routes.afterFrame = [&frames](std::function<void()> callback) { frames.append(std::move(callback)); };
    desk.screens.setRoutes(routes);

    testsupport::awaitTask(desk.commands.dispatch(QStringLiteral("save_page")));
    QCOMPARE(log.events, QStringList{QStringLiteral("push browser")});
    // One frame later nothing yet; the frame after, the page is saved from the new page.
    QCOMPARE(frames.size(), 1);
    // The callback is taken out of the list before it runs, because running it asks for another
    // frame and appends to the same list. The size of 1 checked below is that second request.
    frames.takeFirst()();
    QVERIFY(!log.contains(QStringLiteral("save_page")));
    QCOMPARE(frames.size(), 1);
    frames.takeFirst()();
    QTRY_VERIFY(log.contains(QStringLiteral("save_page")));
}

void DesktopCommandsTest::shortcutWithoutPageOpensNoTab_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("effect");
    // From the start screen these keys open their own screen, not a browser tab at the search
    // engine's home with the screen over it.
    QTest::addRow("history") << "history"
                             << "history";
    QTest::addRow("bookmarks") << "bookmarks"
                               << "bookmarks";
    QTest::addRow("extensions") << "extensions"
                                << "route:extensions";
}

void DesktopCommandsTest::shortcutWithoutPageOpensNoTab()
{
    DesktopCommands desk;
    QFETCH(QString, command);
    QFETCH(QString, effect);
    Log log;
    desk.commands.setServices(recordingServices(log));
    CommandScreens::Routes routes;
    routes.newBrowserPage = [&log] { log.events.append(QStringLiteral("push browser")); };
    routes.extensionLibrary = [&log] { log.events.append(QStringLiteral("route:extensions")); };
    // Runs the callback at once, so a browser page or a repeated command put off to a later frame
    // would already show in the log when dispatch returns.
    routes.afterFrame = [](std::function<void()> callback) { callback(); };
    desk.screens.setRoutes(routes);

    testsupport::awaitTask(desk.commands.dispatch(command));
    // Compares the whole log, so an additional "push browser" fails the test even if the right
    // screen was opened.
    QCOMPARE(log.events, QStringList{effect});
}

void DesktopCommandsTest::shortcutRoutesWithPageAlive_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("effect");
    // Commands the page runs under its own name, and screens the route table opens for the rest.
    QTest::addRow("go_back reaches the page as back") << "go_back"
                                                      << "back";
    QTest::addRow("hard_reload reaches the page as reload") << "hard_reload"
                                                            << "reload";
    QTest::addRow("add_bookmark as bookmark_page") << "add_bookmark"
                                                   << "bookmarked";
    QTest::addRow("fullscreen as toggle_fullscreen") << "fullscreen"
                                                     << "window:setFullScreen";
    QTest::addRow("gallery opens the gallery") << "gallery"
                                               << "route:gallery";
    QTest::addRow("locked_folder opens it") << "locked_folder"
                                            << "route:locked_folder";
    QTest::addRow("settings is the page's own") << "settings"
                                                << "settings";
    QTest::addRow("tabs_overview opens the page's overview") << "tabs_overview"
                                                             << "tabs overview";
    QTest::addRow("extensions opens the page's extensions") << "extensions"
                                                            << "extensions";
    QTest::addRow("app_home leaves the page") << "app_home"
                                              << "leave";
    QTest::addRow("ossel_assistant opens the assistant") << "ossel_assistant"
                                                         << "route:assistant";
}

// Sends shortcut names through commands.dispatch while a page is alive. Some are translated to the
// page's own name, such as go_back to back, some go to the page unchanged, and the rest are opened
// by the route table.
void DesktopCommandsTest::shortcutRoutesWithPageAlive()
{
    DesktopCommands desk;
    QFETCH(QString, command);
    QFETCH(QString, effect);
    Log log;
    serveWindowChrome(log);
    CommandScreens::Routes routes;
    routes.gallery = [&log] { log.events.append(QStringLiteral("route:gallery")); };
    routes.lockedFolder = [&log] { log.events.append(QStringLiteral("route:locked_folder")); };
    // Installed only to show that it is not used: with a page alive, settings must come from the
    // page's signal.
    routes.settings = [&log] { log.events.append(QStringLiteral("route:settings")); };
    routes.newBrowserPage = [&log] { log.events.append(QStringLiteral("push browser")); };
    routes.assistant = [&log] { log.events.append(QStringLiteral("route:assistant")); };
    routes.afterFrame = [](std::function<void()> callback) { callback(); };
    desk.screens.setRoutes(routes);
    Page page(desk.commands);
    QObject::connect(page.state.get(), &PlatformBrowserPageState::settingsRequested, [&log] { log.events.append(QStringLiteral("settings")); });
    QObject::connect(page.state.get(), &PlatformBrowserPageState::leaveRequested, [&log] { log.events.append(QStringLiteral("leave")); });
    QObject::connect(page.state.get(), &PlatformBrowserPageState::tabsOverviewRequested,
                     [&log] { log.events.append(QStringLiteral("tabs overview")); });
    QObject::connect(page.state.get(), &PlatformBrowserPageState::extensionsPageRequested,
                     [&log] { log.events.append(QStringLiteral("extensions")); });
    QPointer<FakeWebViewController> view = page.view(); // a command may close its tab

    testsupport::awaitTask(desk.commands.dispatch(command));
    QTest::qWait(0); // one turn of the event loop: the step the command posted runs
    if (view && view->backs > 0)
        log.events.append(QStringLiteral("back"));
    if (view && view->reloads > 0)
        log.events.append(QStringLiteral("reload"));
    if (page.state->currentBookmarked())
        log.events.append(QStringLiteral("bookmarked"));
    // With a page in place no second one may be pushed, whichever command the row sends.
    QVERIFY(!log.contains(QStringLiteral("push browser")));
    QVERIFY(!log.contains(QStringLiteral("route:settings")));
    if (effect.isEmpty())
        QVERIFY(log.events.isEmpty());
    else
        QVERIFY2(log.contains(effect), qPrintable(log.events.join(QStringLiteral(", "))));
    channels::ChannelRegistry::instance().setHandler(channels::kWindowChromeChannel, {});
}

void DesktopCommandsTest::unknownRouteIsLogged()
{
    DesktopCommands desk;
    // Qt Test fails the test if this message does not arrive, so the line is the actual check.
    // Level and text have to match exactly.
    QTest::ignoreMessage(QtInfoMsg, "CommandScreens: ignoring unknown route \"select_tab_3\"");
    testsupport::awaitTask(desk.commands.dispatch(QStringLiteral("select_tab_3")));
}

void DesktopCommandsTest::defaultBrowserCalls_data()
{
    QTest::addColumn<int>("answer"); // 0 no host, 1 true, 2 null, 3 error, 4 false
    QTest::addColumn<bool>("isDefault");
    QTest::addRow("no host") << 0 << false;
    QTest::addRow("true") << 1 << true;
    QTest::addRow("null reads false") << 2 << false;
    QTest::addRow("settings_launch_failed") << 3 << false;
    QTest::addRow("false") << 4 << false;
}

// The answer has to be a real true to count as default; null, an error and a missing host all read
// as false and do not throw out of the awaited task.
void DesktopCommandsTest::defaultBrowserCalls()
{
    QFETCH(int, answer);
    QFETCH(bool, isDefault);
    QStringList asked;
    // For answer 0 no handler is installed, which is how a missing host looks to the caller.
    if (answer != 0) {
        channels::ChannelRegistry::instance().setHandler(
            channels::kDefaultsChannel, [&asked, answer](const channels::MethodCall &call, const channels::Responder &r) {
                asked.append(call.method);
                if (answer == 3)
                    r.error(QStringLiteral("settings_launch_failed"), QStringLiteral("Windows could not open Default Apps settings"));
                else
                    r.success(answer == 1 ? QVariant(true) : answer == 4 ? QVariant(false)
                                                                         : QVariant());
            });
    }
    QCOMPARE(testsupport::awaitTask(DefaultBrowserService::isDefault()), isDefault);
    // The request completes normally whatever the host answers.
    testsupport::awaitTask(DefaultBrowserService::requestDefault());
    // Without a handler nothing is recorded, so the list is compared only when a host answered.
    // Each call must have reached it once, query first and request second.
    if (answer != 0)
        QCOMPARE(asked, (QStringList{QStringLiteral("isDefaultBrowser"), QStringLiteral("requestDefaultBrowser")}));
    channels::ChannelRegistry::instance().setHandler(channels::kDefaultsChannel, {});
}

// Unlike the default-browser calls, window calls report a missing host by throwing
// WindowChromeError. This needs the channel to be free of handlers at the start, which is why the
// tests that use serveWindowChrome clear it.
void DesktopCommandsTest::windowCallsFailWithoutHost()
{
    bool failed = false;
    // The flag is passed as a parameter and not captured: a coroutine keeps its parameters in its
    // own frame, while captures stay in the lambda object, which the coroutine does not keep
    // alive.
    testsupport::awaitTask([](bool &failed) -> QCoro::Task<> {
        try {
            co_await WindowsWindowChrome::minimize();
        } catch (const WindowChromeError &) {
            failed = true;
        }
    }(failed));
    QVERIFY(failed);
    Log log;
    serveWindowChrome(log);
    // With a host in place the same kind of call completes without throwing and arrives as the
    // method "close".
    testsupport::awaitTask(WindowsWindowChrome::close());
    QCOMPARE(log.events, QStringList{QStringLiteral("window:close")});
    channels::ChannelRegistry::instance().setHandler(channels::kWindowChromeChannel, {});
}

// Runs on a QCoreApplication, so no display is needed, yet there is an event loop for the posted
// steps and polling checks above. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DesktopCommandsTest)
#include "desktopcommandstest.moc"
