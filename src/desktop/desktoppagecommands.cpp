#include "desktop/desktoppagecommands.h"

#include "browser/browsertab.h"
#include "browser/platformbrowserpagestate.h"
#include "desktop/desktoptabwindowservice.h"
#include "desktop/logging.h"
#include "desktop/windowswindowchrome.h"
#include "settings/browserprefs.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>

namespace corvane::desktop {

namespace {

bool is(const QString &command, const char *id) { return command == QLatin1StringView(id); }

void call(const DesktopPageCommands::PageAction &action, browser::PlatformBrowserPageState *page, const char *name)
{
    if (action)
        action(page);
    else
        qCDebug(lcDesktop) << "no screen for" << name;
}

QCoro::Task<> windowCall(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCWarning(lcDesktop).noquote() << what << "failed:" << e.what();
    }
}

void zoomBy(int delta)
{
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.setTextZoomPercent(delta == 0 ? 100 : std::clamp(prefs.textZoomPercent() + delta, 50, 200));
}

} // namespace

DesktopPageCommands &DesktopPageCommands::instance()
{
    static DesktopPageCommands commands;
    return commands;
}

std::optional<QKeySequence::StandardKey> DesktopPageCommands::editKeyOf(const QString &command)
{
    static const QHash<QString, QKeySequence::StandardKey> keys = {
        {QStringLiteral("edit_undo"), QKeySequence::Undo},   {QStringLiteral("edit_redo"), QKeySequence::Redo},
        {QStringLiteral("edit_cut"), QKeySequence::Cut},     {QStringLiteral("edit_copy"), QKeySequence::Copy},
        {QStringLiteral("edit_paste"), QKeySequence::Paste}, {QStringLiteral("edit_select_all"), QKeySequence::SelectAll},
    };
    const auto it = keys.constFind(command);
    if (it == keys.constEnd())
        return std::nullopt;
    return *it;
}

void DesktopPageCommands::sendToFocusObject(QKeySequence::StandardKey key)
{
    QObject *target = QGuiApplication::focusObject();
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (!target || bindings.isEmpty())
        return;
    const QKeyCombination combination = bindings.first()[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

QCoro::Task<bool> DesktopPageCommands::run(browser::PlatformBrowserPageState *page, QString command)
{
    QPointer<browser::PlatformBrowserPageState> guard(page);
    if (!page || !page->isMounted())
        co_return false;
    if (page->handleDesktopCommand(command))
        co_return true;
    const Services &s = m_services;
    if (is(command, "close_window")) {
        co_await windowCall(WindowsWindowChrome::close(), "closing the window");
    } else if (is(command, "minimize_window")) {
        co_await windowCall(WindowsWindowChrome::minimize(), "minimising the window");
    } else if (is(command, "toggle_maximize") || is(command, "toggle_fullscreen")) {
        co_await windowCall(WindowsWindowChrome::toggleMaximize(), "maximising the window");
    } else if (is(command, "quit_app")) {
        if (s.quitApp)
            s.quitApp();
    } else if (is(command, "zoom_in")) {
        zoomBy(10);
    } else if (is(command, "zoom_out")) {
        zoomBy(-10);
    } else if (is(command, "zoom_reset")) {
        zoomBy(0);
    } else if (const auto key = editKeyOf(command)) {
        if (s.editFocused)
            s.editFocused(*key);
    } else if (is(command, "detach_current_tab")) {
        browser::BrowserTab *tab = page->activeTab();
        if (!tab)
            co_return true;
        if (DesktopTabWindowService::instance().open(tab->isIncognito(), tab->url()))
            page->closeTab(page->currentIndex());
        else
            emit page->noticeRequested(QStringLiteral("Could not open a new browser window."), 3000);
    } else if (is(command, "save_page")) {
        call(s.savePage, page, "save_page");
    } else if (is(command, "history")) {
        call(s.showHistory, page, "history");
    } else if (is(command, "bookmarks")) {
        call(s.showBookmarks, page, "bookmarks");
    } else if (is(command, "about")) {
        call(s.showAbout, page, "about");
    } else if (is(command, "faq")) {
        call(s.showHelp, page, "faq");
    } else if (is(command, "keyboard_shortcuts")) {
        call(s.showKeyboardShortcuts, page, "keyboard_shortcuts");
    } else if (is(command, "quick_downloader")) {
        const browser::BrowserTab *tab = page->activeTab();
        if (s.quickDownloader)
            s.quickDownloader(tab ? tab->url() : QString());
    } else if (is(command, "split_with_next_tab")) {
        call(s.splitWithNextTab, page, "split_with_next_tab");
    } else if (is(command, "close_split_view")) {
        call(s.closeSplitView, page, "close_split_view");
    } else if (is(command, "show_tab_context_menu")) {
        call(s.showTabContextMenu, page, "show_tab_context_menu");
    } else {
        co_return false;
    }
    co_return true;
}

DesktopCommandDispatcher::Handler DesktopPageCommands::pageHandler(browser::PlatformBrowserPageState *page)
{
    QPointer<browser::PlatformBrowserPageState> guard(page);
    return [this, guard](QString command) -> QCoro::Task<bool> {
        if (!guard)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return run(guard.data(), std::move(command));
    };
}

void DesktopPageCommands::installPageRegistration()
{
    browser::PlatformBrowserPageState::setLifecycleHooks(
        [](browser::PlatformBrowserPageState *page) {
            DesktopBrowserCommandService::instance().attach(page, DesktopPageCommands::instance().pageHandler(page));
        },
        [](browser::PlatformBrowserPageState *page) { DesktopBrowserCommandService::instance().detach(page); });
}

} // namespace corvane::desktop
