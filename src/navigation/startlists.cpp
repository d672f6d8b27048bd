/*
 * Keeps the start screen's copies of the stored history, bookmarks and bottom layout switch, and
 * signals when one of them really changes. load() reads the three values from the store and
 * compares each with its copy, and follow() makes library changes run load() again. Edits take the
 * other direction: a removal changes the copy first, for an immediate redraw, and is then passed
 * to the browsing library. addBookmark() instead asks the library first and reloads afterwards.
 * The grouped and row forms are built from the copies at the time they are read.
 */
#include "navigation/startlists.h"

#include "browser/browsinglibrary.h"
#include "i18n/navigationstrings.h"
#include "navigation/libraryrecords.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/navigationprefs.h"
#include "navigation/shortcut.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane::navigation {

namespace {

// A missing key counts as an empty list, while a stored text that is not a JSON array gives
// nullopt. Stored "{}" therefore gives nullopt and "[]" an empty list, which lets load() tell
// damage from emptiness.
std::optional<QVariantList> readList(const platform::PrefsStore &store, const QString &key)
{
    const QString text = store.getString(key).value_or(QStringLiteral("[]"));
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray())
        return std::nullopt;
    return doc.array().toVariantList();
}

} // namespace

StartLists::StartLists(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

// Call it once, after the neighbours table is installed: a second call would connect everything
// twice, and without the table the library is not followed. It reads no lists itself, so the first
// load() is up to the caller.
void StartLists::follow()
{
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed()) {
        connect(&neighbours->library, &browser::BrowsingLibrary::historyChanged, this, [this] { load(); });
        connect(&neighbours->library, &browser::BrowsingLibrary::bookmarksChanged, this, [this] { load(); });
    }
    NavigationPrefs &prefs = NavigationPrefs::instance();
    prefs.initialize();
    connect(&prefs, &NavigationPrefs::bottomNavEnabledChanged, this, [this] {
        if (m_hooks.mounted())
            setBottomLayout(NavigationPrefs::instance().bottomNavEnabled());
    });
}

void StartLists::load()
{
    const platform::PrefsStore &s = m_hooks.store();
    // An absent switch means false. A present one for which getBool() gives no value leaves bottom
    // empty, and the check below then stops the whole load.
    const auto bottom = s.contains(NavigationPrefs::bottomNavKey()) ? s.getBool(NavigationPrefs::bottomNavKey())
                                                                    : std::optional<bool>(false);
    const auto history = readList(s, QStringLiteral("history"));
    const auto bookmarks = readList(s, QStringLiteral("bookmarks"));
    // Nothing of this block applies when one part is damaged.
    if (!bottom || !history || !bookmarks || !m_hooks.mounted())
        return;
    setBottomLayout(*bottom);
    // Cut before comparing: of 45 stored entries the first 30 are kept, so a change further down
    // the list emits nothing.
    const QVariantList shown = history->mid(0, historyShown);
    if (shown != m_history) {
        m_history = shown;
        emit historyChanged();
    }
    if (*bookmarks != m_bookmarks) {
        m_bookmarks = *bookmarks;
        emit bookmarksChanged();
    }
}

void StartLists::setBottomLayout(bool bottom)
{
    if (m_bottomLayout == bottom)
        return;
    m_bottomLayout = bottom;
    emit bottomLayoutChanged();
}

// A damaged list gives no links. An entry that is not an object still gives a row, with empty name
// and url, because toMap() returns an empty map for it.
QVariantList StartLists::moreSavedLinks() const
{
    const auto list = readList(m_hooks.store(), QStringLiteral("quick_access_sites"));
    QVariantList out;
    if (!list)
        return out;
    for (const QVariant &v : *list) {
        const QVariantMap o = v.toMap();
        out.append(QVariantMap{{QStringLiteral("name"), o.value(QStringLiteral("name")).toString()},
                               {QStringLiteral("url"), o.value(QStringLiteral("url")).toString()}});
    }
    return out;
}

// The layout is set here directly as well, whether or not the screen is mounted. If the
// preference's signal has already brought the new value, the second call ends at the equality
// check in setBottomLayout().
void StartLists::setBottomBar(bool bottom)
{
    NavigationPrefs::instance().setBottomNav(bottom);
    setBottomLayout(bottom);
}

QString StartLists::domainOf(const QString &url)
{
    return LibraryRecords::historyDomain(url);
}

// Groups just the entries held in m_history, at most historyShown of them, with the day labels
// worked out from the clock at the time of the call.
QVariantList StartLists::historyGroups() const
{
    QVariantList out;
    const auto groups = LibraryRecords::groupHistoryByDate(m_history, platform::Clock::instance().now(),
                                                           i18n::MainNavStrings::get(QStringLiteral("date_today")),
                                                           i18n::MainNavStrings::get(QStringLiteral("date_yesterday")));
    for (const LibraryRecords::DayGroup &group : groups) {
        QVariantList items;
        for (const QVariant &entry : group.items)
            items.append(LibraryRecords::row(entry, u'G'));
        out.append(QVariantMap{{QStringLiteral("label"), group.label}, {QStringLiteral("items"), items}});
    }
    return out;
}

QVariantList StartLists::bookmarkRows() const
{
    QVariantList out;
    for (const QVariant &entry : m_bookmarks)
        out.append(LibraryRecords::row(entry, u'B'));
    return out;
}

// All three fields must match as strings, so two visits to one page at different times stay
// distinct. With 45 stored entries the copy drops from 30 to 29 here, and the next load() moves
// the 31st up.
void StartLists::removeHistoryEntry(const QString &url, const QString &title, const QString &timestamp)
{
    for (qsizetype i = 0; i < m_history.size(); ++i) {
        const QVariantMap entry = m_history.at(i).toMap();
        if (entry.value(QStringLiteral("url")).toString() == url && entry.value(QStringLiteral("title")).toString() == title
            && entry.value(QStringLiteral("timestamp")).toString() == timestamp) {
            m_history.removeAt(i);
            emit historyChanged();
            // One entry is removed per call. Stopping here also matters because the removal has
            // shifted the indexes.
            break;
        }
    }
    // The library is asked even when nothing matched above, since the entry may lie beyond the
    // shown ones.
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
        neighbours->library.removeHistoryEntry(url, title, timestamp);
}

void StartLists::clearHistory()
{
    m_history.clear();
    emit historyChanged();
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
        neighbours->library.clearHistory();
}

void StartLists::removeBookmark(const QString &url)
{
    const auto before = m_bookmarks.size();
    // Removes all bookmarks with exactly this address. The looser sameShortcutUrl() comparison is
    // used when adding, not here.
    m_bookmarks.removeIf([&url](const QVariant &b) { return b.toMap().value(QStringLiteral("url")).toString() == url; });
    if (m_bookmarks.size() != before)
        emit bookmarksChanged();
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
        neighbours->library.removeBookmark(url);
}

// The answer "exists" can come from the shown copy, before the library is needed, or from the
// library itself, whose list may differ from that copy.
QString StartLists::addBookmark(const QString &url, const QString &title)
{
    const QString unavailable = QStringLiteral("unavailable");
    if (url.trimmed().isEmpty())
        return unavailable;
    for (const QVariant &b : std::as_const(m_bookmarks))
        if (Shortcuts::sameShortcutUrl(b.toMap().value(QStringLiteral("url")).toString(), url))
            return QStringLiteral("exists");
    const MainNavNeighbours *neighbours = MainNavNeighbours::installed();
    if (!neighbours)
        return unavailable;
    browser::BrowsingLibrary *library = &neighbours->library;
    using Result = browser::BrowsingLibrary::BookmarkResult;
    // A blank title is replaced by the address, so the bookmark has something to show.
    const Result result = library->addBookmark(url, title.trimmed().isEmpty() ? url : title, false);
    if (result == Result::AlreadyBookmarked)
        return QStringLiteral("exists");
    // Added only when the stored list holds it now.
    if (result != Result::Added || !library->isBookmarked(url))
        return unavailable;
    // Brings the new bookmark into m_bookmarks before the caller gets its answer. A load already
    // run by the library's signal does no harm, as equal lists emit nothing.
    load();
    return QStringLiteral("added");
}

} // namespace corvane::navigation
