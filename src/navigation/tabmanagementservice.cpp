/*
 * Holds the tab list, the current position and the thumbnails in memory, and mirrors them to the
 * preferences and to one image file per tab id. Startup runs through initialize(), which empties
 * an outdated thumbnail folder, then loads the list, the thumbnails that belong to it, and deletes
 * files no tab claims. Calls that change the list or the position alter memory first, then
 * announce, then write through saveTabs. Listeners of changed() therefore see the new list in
 * memory while the preferences still hold the previous one; tabUpdated follows later from the
 * event loop.
 */
#include "navigation/tabmanagementservice.h"

#include "browser/browsertab.h"
#include "i18n/mediastrings.h"
#include "navigation/logging.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "settings/orderedjson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlEngine>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

namespace corvane::navigation {

namespace {

// Null and empty differ here: a null string is written as JSON null, an empty one stays a string.
QJsonValue textOrNull(const QString &text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Accepts a number as well as a string, so a numeric id in the stored data is still usable as
// text. Other kinds, JSON null among them, give a null string, which decodeTab takes as a missing
// id.
QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return settings::jsonValueAsText(value);
    return {};
}

// Exact sign-in hosts of the providers whose pop-ups older versions stored as tabs.
bool isSignInHost(const QString &host)
{
    static const QSet<QString> hosts = {
        QStringLiteral("accounts.google.com"),
        QStringLiteral("accounts.youtube.com"),
        QStringLiteral("appleid.apple.com"),
        QStringLiteral("login.microsoftonline.com"),
        QStringLiteral("login.live.com"),
    };
    // The suffix begins with a dot, so "x.accounts.google.com" matches and "myaccounts.google.com"
    // does not. The comparison is case-sensitive; the caller passes the host in lower case.
    return hosts.contains(host) || host.endsWith(QLatin1StringView(".accounts.google.com"));
}

// A tab id is ours ("tab_" and safe characters), but a file name is still checked to stay one component.
bool isSafeId(const QString &id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\')) && id != QLatin1StringView("..")
           && id != QLatin1StringView(".");
}

} // namespace

// Reads nothing from storage: the list stays empty until initialize() runs or tabs are added.
TabManagementService::TabManagementService(platform::PrefsStore *store, const QString &cacheDir, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_cacheDir(cacheDir)
{
}

TabManagementService &TabManagementService::instance()
{
    static TabManagementService service(nullptr);
    return service;
}

TabManagementService *TabManagementService::create(QQmlEngine *, QJSEngine *)
{
    TabManagementService *service = &instance();
    // The object is a function-local static; without this the QML engine would take ownership of
    // what create() returns and delete it at its own end.
    QQmlEngine::setObjectOwnership(service, QQmlEngine::CppOwnership);
    return service;
}

platform::PrefsStore &TabManagementService::store() const
{
    return m_store ? *m_store : platform::PrefsStore::instance();
}

QString TabManagementService::thumbnailFolder()
{
    return QDir(platform::Paths::instance().cacheDir()).filePath(QStringLiteral("tab_thumbnails"));
}

QString TabManagementService::thumbDir() const
{
    const QString dir = m_cacheDir.isEmpty() ? thumbnailFolder() : QDir(m_cacheDir).filePath(QStringLiteral("tab_thumbnails"));
    // Created at each use, so reading and writing thumbnails also works after the cache folder was
    // emptied while the program runs.
    QDir().mkpath(dir);
    return dir;
}

QString TabManagementService::currentUrl() const
{
    // Has to come before the clamp, whose upper bound would be -1 for an empty list, below its
    // lower bound of 0.
    if (m_tabs.isEmpty())
        return {};
    return m_tabs[std::clamp(m_current, 0, int(m_tabs.size()) - 1)].url;
}

QVariant TabManagementService::activeTabScrollOffset(int activeIndex, double currentOffset, double leadingInset,
                                                     double maxExtent, double minExtent, double tabExtent,
                                                     double viewportExtent) const
{
    const auto target = calculateActiveTabScrollOffset(activeIndex, currentOffset, leadingInset, maxExtent, minExtent,
                                                       tabExtent, viewportExtent);
    // An invalid QVariant stands for "stay where you are", which a caller could not tell from a
    // real target of 0 if a plain number were returned.
    return target ? QVariant(*target) : QVariant();
}

void TabManagementService::announce(TabUpdateType type)
{
    // Direct listeners of changed() run inside this call, before the caller reaches saveTabs. The
    // queued call runs once control is back in the event loop, so by then the list is saved and
    // may even have changed again; type is captured by value for that reason. With this as
    // context, a pending call is dropped if the service is destroyed.
    emit changed();
    QMetaObject::invokeMethod(
        this, [this, type] { emit tabUpdated(type); }, Qt::QueuedConnection);
}

void TabManagementService::createTab(const QString &url)
{
    TabRecord tab;
    tab.id = browser::BrowserTab::makeId();
    tab.url = url;
    // Until its page gives a title, in the interface's language as a tab opened from another reads.
    tab.title = i18n::AudioPlayerChromeStrings::get(QStringLiteral("loading"));
    m_tabs.append(tab);
    m_current = int(m_tabs.size()) - 1;
    announce(TabUpdateType::Created);
    saveTabs();
}

int TabManagementService::openUrl(const QString &url)
{
    createTab(url);
    // createTab appends, so the last position is that of the new tab.
    return int(m_tabs.size()) - 1;
}

void TabManagementService::closeTab(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    const QString id = m_tabs[index].id;
    m_thumbnails.remove(id);
    deleteThumbnailFile(id);
    m_tabs.removeAt(index);
    // With tab 3 current, closing 1 moves the position to 2, so it stays on the same tab; closing
    // 3 itself selects its left neighbour 2; closing 5 changes nothing. Closing 0 while it is
    // current keeps 0, which is now the tab that followed.
    if (m_tabs.isEmpty())
        m_current = 0;
    else if (m_current >= index)
        m_current = std::max(0, m_current - 1);
    announce(TabUpdateType::Closed);
    saveTabs();
}

void TabManagementService::closeAllTabs()
{
    // The file names come from the tab ids, so the files go before the list is cleared.
    for (const TabRecord &tab : std::as_const(m_tabs))
        deleteThumbnailFile(tab.id);
    m_tabs.clear();
    m_thumbnails.clear();
    m_current = 0;
    announce(TabUpdateType::AllClosed);
    saveTabs();
}

void TabManagementService::switchToTab(int index)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    m_current = index;
    announce(TabUpdateType::Switched);
    saveTabs();
}

void TabManagementService::updateTabFlags(int index, bool pinned)
{
    if (index < 0 || index >= m_tabs.size())
        return;
    m_tabs[index].isPinned = pinned;
    saveTabs();
}

void TabManagementService::updateThumbnail(const QString &tabId, const QByteArray &bytes)
{
    if (tabId.isEmpty())
        return;
    // The id is not checked against the list; a file that belongs to no tab is removed at the next
    // load. The list itself is unchanged, so it is not written again.
    m_thumbnails.insert(tabId, bytes);
    emit changed();
    saveThumbnailFile(tabId, bytes);
}

void TabManagementService::importTabsFromPlatformBrowser(const QList<TabRecord> &tabs, int current)
{
    // The current tab is remembered by id because the filter below shifts positions. If that tab
    // is private, has no id yet, or is a pop-up whose opener is not kept, no match is found and
    // the first tab becomes current.
    QString keyId;
    if (current >= 0 && current < tabs.size()) {
        const TabRecord &c = tabs[current];
        keyId = c.isAuthPopup ? c.openerTabId : c.id;
    }
    QList<TabRecord> kept;
    for (const TabRecord &tab : tabs) {
        if (!tab.isPersistable())
            continue;
        TabRecord copy = tab;
        copy.isAuthPopup = false;
        if (copy.id.isEmpty())
            copy.id = browser::BrowserTab::makeId();
        kept.append(copy);
    }
    // Nothing to keep means the store is emptied, files included, just as when all tabs are
    // closed.
    if (kept.isEmpty()) {
        for (const TabRecord &tab : std::as_const(m_tabs))
            deleteThumbnailFile(tab.id);
        m_tabs.clear();
        m_thumbnails.clear();
        m_current = 0;
    } else {
        QSet<QString> ids;
        for (const TabRecord &tab : std::as_const(kept))
            ids.insert(tab.id);
        // Drops the images of vanished tabs from memory only; their files stay on disk until
        // cleanOrphanThumbnails runs at the next load.
        m_thumbnails.removeIf([&](const auto &it) { return !ids.contains(it.key()); });
        m_tabs = kept;
        m_current = 0;
        for (int i = 0; i < m_tabs.size(); ++i) {
            if (!keyId.isEmpty() && m_tabs[i].id == keyId) {
                m_current = i;
                break;
            }
        }
    }
    announce(TabUpdateType::Imported);
    saveTabs();
}

QByteArray TabManagementService::encodeTab(const TabRecord &tab)
{
    settings::OrderedJsonObject o;
    o.insert(QStringLiteral("id"), tab.id);
    o.insert(QStringLiteral("url"), tab.url);
    o.insert(QStringLiteral("title"), tab.title);
    o.insert(QStringLiteral("isPinned"), tab.isPinned);
    o.insert(QStringLiteral("isIncognito"), tab.isIncognito);
    // Written as a constant, since saveTabs passes persistable tabs and a pop-up is not one.
    o.insert(QStringLiteral("isAuthPopup"), false);
    o.insert(QStringLiteral("openerTabId"), textOrNull(tab.openerTabId));
    o.insert(QStringLiteral("groupId"), textOrNull(tab.groupId));
    o.insert(QStringLiteral("groupLabel"), textOrNull(tab.groupLabel));
    o.insert(QStringLiteral("cookieStoreId"), textOrNull(tab.cookieStoreId));
    return o.toJson();
}

TabRecord TabManagementService::decodeTab(const QJsonObject &o)
{
    TabRecord tab;
    tab.id = textOf(o.value(QStringLiteral("id")));
    // The fresh id cannot match the remembered id in loadTabs or an existing thumbnail file, so
    // such a tab starts without either.
    if (tab.id.isEmpty())
        tab.id = browser::BrowserTab::makeId();
    tab.url = o.value(QStringLiteral("url")).toString();
    tab.title = o.value(QStringLiteral("title")).toString();
    tab.isPinned = o.value(QStringLiteral("isPinned")).toBool(false);
    tab.isIncognito = o.value(QStringLiteral("isIncognito")).toBool(false);
    tab.isAuthPopup = false;
    tab.openerTabId = textOf(o.value(QStringLiteral("openerTabId")));
    tab.groupId = textOf(o.value(QStringLiteral("groupId")));
    tab.groupLabel = textOf(o.value(QStringLiteral("groupLabel")));
    tab.cookieStoreId = textOf(o.value(QStringLiteral("cookieStoreId")));
    return tab;
}

bool TabManagementService::looksLikeLegacyAuthPopup(const QJsonObject &object)
{
    // The opener is what marks a pop-up: a tab without one is kept even when it shows a sign-in
    // page.
    if (textOf(object.value(QStringLiteral("openerTabId"))).isEmpty())
        return false;
    const QUrl url(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    return isSignInHost(url.host().toLower());
}

void TabManagementService::saveTabs()
{
    QList<TabRecord> persistable;
    for (const TabRecord &tab : std::as_const(m_tabs)) {
        if (tab.isPersistable())
            persistable.append(tab);
    }
    // With 53 tabs the cut is 3 and the entries 3 to 52 are written. A current position of 10 is
    // stored as 7, one of 1 as -2. The list in memory keeps all 53.
    const int cut = std::max(0, int(persistable.size()) - maxStoredTabs);
    QList<QByteArray> encoded;
    for (int i = cut; i < persistable.size(); ++i)
        encoded.append(encodeTab(persistable[i]));
    store().setString(tabsKey(), QString::fromUtf8(settings::encodeJsonArray(encoded)));
    // Negative when the current tab itself was cut off: the loader then remembers no tab.
    store().setInt(currentIndexKey(), m_current - cut);
}

void TabManagementService::loadTabs()
{
    // The lambda lets the early returns skip just the replacement of the list. With nothing stored
    // or with unreadable text, m_tabs and the stored value stay as they are, and the signal and
    // thumbnail steps below it still run.
    [&] {
        const auto stored = store().getString(tabsKey());
        if (!stored)
            return;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
        if (!doc.isArray()) {
            qCWarning(lcNavigation).noquote() << "Error loading tabs:" << error.errorString();
            return;
        }
        const QJsonArray array = doc.array();
        const qint64 index = store().getInt(currentIndexKey()).value_or(0);
        // Taken from the raw array, before entries are dropped, because the stored index counts
        // them. For a pop-up, A, B with index 2 the id is B's; once the pop-up is gone, B is found
        // again at 1.
        QString rememberedId;
        if (index >= 0 && index < array.size() && array.at(index).isObject())
            rememberedId = textOf(array.at(index).toObject().value(QStringLiteral("id")));
        bool dropped = false;
        QList<TabRecord> tabs;
        for (const QJsonValue &value : array) {
            if (!value.isObject()) {
                dropped = true;
                continue;
            }
            const QJsonObject o = value.toObject();
            if (o.value(QStringLiteral("isAuthPopup")).toBool(false) || looksLikeLegacyAuthPopup(o)) {
                dropped = true;
                continue;
            }
            tabs.append(decodeTab(o));
        }
        m_tabs = tabs;
        m_current = 0;
        for (int i = 0; !rememberedId.isEmpty() && i < m_tabs.size(); ++i) {
            if (m_tabs[i].id == rememberedId) {
                m_current = i;
                break;
            }
        }
        // Writes the filtered list back, so that dropped entries are not met again at the next
        // start.
        if (dropped)
            saveTabs();
    }();
    // A group store that has no ids yet reloads its groups on this signal, so the list has to be
    // complete by now. loadThumbnails signals a second time if it finds images.
    emit changed();
    loadThumbnails();
    cleanOrphanThumbnails();
}

void TabManagementService::initialize()
{
    // Has to precede loadTabs, which would otherwise read old images into memory just before they
    // are wiped.
    migrateThumbnailCacheIfNeeded();
    loadTabs();
}

void TabManagementService::migrateThumbnailCacheIfNeeded()
{
    // A missing version counts as 0 and is below 2, so the folder is emptied once; with 2 stored
    // this returns at once.
    if (store().getInt(thumbVersionKey()).value_or(0) >= thumbCacheVersion)
        return;
    QDir dir(thumbDir());
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // A link to a folder is removed as a link; following it would delete the contents of a
        // folder elsewhere.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    m_thumbnails.clear();
    // Written last, so a wipe that was interrupted is done again at the next start.
    store().setInt(thumbVersionKey(), thumbCacheVersion);
}

void TabManagementService::loadThumbnails()
{
    const QDir dir(thumbDir());
    bool any = false;
    for (const TabRecord &tab : std::as_const(m_tabs)) {
        if (!isSafeId(tab.id))
            continue;
        QFile file(dir.filePath(tab.id + QStringLiteral(".jpg")));
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (!bytes.isEmpty()) {
            m_thumbnails.insert(tab.id, bytes);
            any = true;
        }
    }
    // One signal after the loop instead of one per image.
    if (any)
        emit changed();
}

void TabManagementService::cleanOrphanThumbnails()
{
    QSet<QString> ids;
    for (const TabRecord &tab : std::as_const(m_tabs))
        ids.insert(tab.id);
    const QDir dir(thumbDir());
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        // completeBaseName cuts at the last dot, so an id that itself contains a dot still
        // matches: "tab_a.b.jpg" gives "tab_a.b".
        if (!ids.contains(entry.completeBaseName()))
            QFile::remove(entry.absoluteFilePath());
    }
}

void TabManagementService::deleteThumbnailFile(const QString &id) const
{
    if (!isSafeId(id))
        return;
    QFile::remove(QDir(thumbDir()).filePath(id + QStringLiteral(".jpg")));
}

void TabManagementService::saveThumbnailFile(const QString &id, const QByteArray &bytes) const
{
    if (!isSafeId(id))
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the previous thumbnail intact.
    QSaveFile file(QDir(thumbDir()).filePath(id + QStringLiteral(".jpg")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
}

std::optional<double> calculateActiveTabScrollOffset(int activeIndex, double currentOffset, double leadingInset,
                                                     double maxExtent, double minExtent, double tabExtent,
                                                     double viewportExtent)
{
    if (activeIndex < 0 || tabExtent <= 0 || viewportExtent <= 0)
        return std::nullopt;
    // With an inset of 8, tabs 100 wide, a viewport of 300 and offset 0, tab 4 spans 408 to 508
    // and gives 208, which lines up its right edge. Tab 1 spans 108 to 208 and is in view, so
    // nothing is returned; from offset 150 it would give 108, its left edge.
    const double start = leadingInset + activeIndex * tabExtent;
    const double end = start + tabExtent;
    double target;
    if (start < currentOffset)
        target = start;
    else if (end > currentOffset + viewportExtent)
        target = end - viewportExtent;
    else
        return std::nullopt;
    // Needs minExtent not above maxExtent, as std::clamp is undefined otherwise. With a maximum of
    // 150 the target 208 becomes 150.
    return std::clamp(target, minExtent, maxExtent);
}

} // namespace corvane::navigation
