#include "navigation/mainnavcontrollerstate.h"

#include "i18n/navigationstrings.h"
#include "navigation/browsersession.h"
#include "navigation/logging.h"
#include "navigation/navigationprefs.h"
#include "navigation/shortcutservice.h"
#include "navigation/tabmanagementservice.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace corvane::navigation {

namespace {

std::optional<QVariantList> readList(const platform::PrefsStore &store, const QString &key)
{
    const QString text = store.getString(key).value_or(QStringLiteral("[]"));
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    return doc.array().toVariantList();
}

} // namespace

MainNavControllerState::MainNavControllerState(QObject *parent)
    : MainNavControllerState(nullptr, nullptr, nullptr, parent)
{
}

MainNavControllerState::MainNavControllerState(platform::PrefsStore *store, TabManagementService *tabs,
                                               BrowserSession *session, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_tabs(tabs)
    , m_session(session)
{
}

MainNavControllerState::~MainNavControllerState()
{
    dispose();
}

platform::PrefsStore &MainNavControllerState::store() const
{
    return m_store ? *m_store : platform::PrefsStore::instance();
}

TabManagementService &MainNavControllerState::tabStore() const
{
    return m_tabs ? *m_tabs : TabManagementService::instance();
}

BrowserSession &MainNavControllerState::session() const
{
    return m_session ? *m_session : BrowserSession::instance();
}

void MainNavControllerState::initState()
{
    NavigationPrefs &prefs = NavigationPrefs::instance();
    prefs.initialize();
    connect(&prefs, &NavigationPrefs::bottomNavEnabledChanged, this, [this] {
        if (!m_mounted)
            return;
        m_bottomLayout = NavigationPrefs::instance().bottomNavEnabled();
        emit storedStateChanged();
    });
    tabStore().initialize();
    updateTabCount();
    connect(&tabStore(), &TabManagementService::tabUpdated, this, [this] {
        if (m_mounted)
            updateTabCount();
    });
    BrowserSession &session = this->session();
    connect(&session, &BrowserSession::browserRequested, this, [this](const QString &url, bool isPrivate, bool asNewTab) {
        if (m_mounted)
            emit browserRequested(url, isPrivate, asNewTab);
    });
    // A shortcut added from another screen shows at once.
    connect(&ShortcutService::instance(), &ShortcutService::shortcutAdded, this, [this] {
        if (m_mounted)
            loadShortcuts();
    });
    loadPrefs();
    m_attached = true;
    // What was asked before the start screen existed (an address given at launch) opens now.
    const auto pending = session.attachNavigator();
    for (const BrowserSession::PageRequest &request : pending)
        emit browserRequested(request.url, request.isPrivate, request.asNewTab);
}

void MainNavControllerState::dispose()
{
    if (!m_mounted)
        return;
    m_mounted = false;
    disconnect(&NavigationPrefs::instance(), nullptr, this, nullptr);
    if (m_attached)
        session().detachNavigator();
    emit mountedChanged();
}

void MainNavControllerState::updateTabCount()
{
    const int count = tabStore().count();
    if (m_tabCount == count)
        return;
    m_tabCount = count;
    emit tabCountChanged();
}

void MainNavControllerState::loadShortcuts()
{
    try {
        QList<Shortcut> list = Shortcuts::loadAndRepair(store());
        if (m_mounted)
            setShortcuts(std::move(list));
    } catch (const std::exception &e) {
        qCWarning(lcNavigation).noquote() << "[shortcuts] load failed:" << e.what();
        if (m_mounted)
            setShortcuts(Shortcuts::defaultShortcuts());
    }
}

void MainNavControllerState::setShortcuts(QList<Shortcut> list)
{
    m_shortcuts = std::move(list);
    emit shortcutsChanged();
}

QVariantList MainNavControllerState::shortcuts() const
{
    QVariantList out;
    for (const Shortcut &s : m_shortcuts) {
        QVariantMap row = s.toJson().toVariantMap();
        row.insert(QStringLiteral("tileLabel"), Shortcuts::tileLabel(s));
        row.insert(QStringLiteral("iconKind"), int(Shortcuts::iconKindFor(s)));
        row.insert(QStringLiteral("favicon"), s.resolvedFavicon());
        out.append(row);
    }
    return out;
}

void MainNavControllerState::setEditingShortcuts(bool editing)
{
    if (m_editingShortcuts == editing)
        return;
    m_editingShortcuts = editing;
    emit editingShortcutsChanged();
}

bool MainNavControllerState::removeShortcut(int index)
{
    if (index < 0 || index >= m_shortcuts.size())
        return false;
    const Shortcut gone = m_shortcuts.at(index);
    try {
        QList<Shortcut> list = Shortcuts::readStored(store()).value_or(m_shortcuts);
        // The shown tile in the stored list: the same place when it is still there, else its first copy.
        qsizetype at = index < list.size() && list.at(index) == gone ? index : list.indexOf(gone);
        if (at < 0) {
            setShortcuts(std::move(list));
            return false;
        }
        list.removeAt(at);
        Shortcuts::write(store(), list);
        setShortcuts(std::move(list));
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcNavigation).noquote() << "shortcut not removed:" << e.what();
        return false;
    }
}

bool MainNavControllerState::addShortcut(const QString &label, const QString &url)
{
    try {
        QList<Shortcut> list = Shortcuts::readStored(store()).value_or(m_shortcuts);
        const QString normalized = Shortcuts::normalizeShortcutUrl(url);
        if (normalized.isEmpty())
            return false;
        for (const Shortcut &s : std::as_const(list))
            if (Shortcuts::sameShortcutUrl(s.url, normalized))
                return false;
        const QUrl parsed(normalized);
        Shortcut added{label.trimmed().isEmpty() ? parsed.host() : label.trimmed(), normalized, QString(), QString()};
        if (!parsed.host().isEmpty())
            added.faviconUrl = Shortcuts::faviconServiceUrl(parsed.host());
        list.append(added);
        Shortcuts::write(store(), list);
        setShortcuts(std::move(list));
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcNavigation).noquote() << "shortcut not added:" << e.what();
        return false;
    }
}

QString MainNavControllerState::safeMainNavText(const QString &key, const QString &fallback)
{
    try {
        const QString text = i18n::MainNavStrings::get(key).trimmed();
        return !text.isEmpty() && text != key ? text : fallback;
    } catch (const std::exception &e) {
        qCWarning(lcNavigation).noquote() << "MainNavStrings missing/bad key" << (QLatin1Char('"') + key + QLatin1Char('"'))
                                          << ':' << e.what();
        return fallback;
    }
}

void MainNavControllerState::showMoreSheet()
{
    if (m_mounted)
        emit moreSheetRequested();
}

void MainNavControllerState::showAddShortcutSheet()
{
    if (m_mounted)
        emit addShortcutSheetRequested();
}

void MainNavControllerState::loadPrefs()
{
    loadShortcuts();
    const platform::PrefsStore &s = store();
    const auto bottom = s.contains(NavigationPrefs::bottomNavKey()) ? s.getBool(NavigationPrefs::bottomNavKey())
                                                                    : std::optional<bool>(false);
    const auto history = readList(s, QStringLiteral("history"));
    const auto bookmarks = readList(s, QStringLiteral("bookmarks"));
    // Nothing of this block applies when one part is damaged.
    if (!bottom || !history || !bookmarks || !m_mounted)
        return;
    m_bottomLayout = *bottom;
    m_history = history->mid(0, historyShown);
    m_bookmarks = *bookmarks;
    emit storedStateChanged();
}

void MainNavControllerState::openBrowser(const QString &url)
{
    if (!m_mounted)
        return;
    if (url == QLatin1StringView("corvane://extension-store")) {
        emit extensionStoreRequested();
        return;
    }
    emit browserRequested(url, false, false);
}

void MainNavControllerState::handleNavUrl(const QString &url)
{
    if (url == QLatin1StringView("corvane://extension-store"))
        emit extensionStoreRequested();
    else if (url == QLatin1StringView("corvane://history"))
        emit historySheetRequested();
    else if (url == QLatin1StringView("corvane://bookmarks"))
        emit bookmarksSheetRequested();
    else if (url == QLatin1StringView("corvane://account"))
        emit accountSheetRequested();
    else
        openBrowser(url);
}

void MainNavControllerState::setLaunching(bool launching)
{
    if (m_launching == launching)
        return;
    m_launching = launching;
    emit launchingBrowserChanged();
}

void MainNavControllerState::pagePositionChanged(double position, bool settling)
{
    if (m_launching || !m_mounted)
        return;
    if (position >= 1.92 || (settling && position >= 1.5))
        launchBrowserFromSwipe();
}

void MainNavControllerState::launchBrowserFromSwipe()
{
    if (m_launching || !m_mounted)
        return;
    setLaunching(true);
    // After the frame in which the swipe ended, so the view can settle back on the start page.
    QTimer::singleShot(0, this, [this] {
        if (!m_mounted) {
            setLaunching(false);
            return;
        }
        emit startPageRequested();
        const TabManagementService &tabs = tabStore();
        const QString url = tabs.count() == 0 ? settings::BrowserPrefs::instance().searchEngine().homeUrl()
                                              : tabs.currentUrl();
        emit browserRequested(url, false, false);
    });
}

void MainNavControllerState::browserClosed()
{
    loadPrefs();
    if (m_mounted)
        setLaunching(false);
}

} // namespace corvane::navigation
