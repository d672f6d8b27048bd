/*
 * Turns a host's tabs and groups into the cell maps the tab overview draws, and turns gestures on
 * those cards back into host calls. readHost() copies the host's data into members, items(),
 * groupItems() and openGroupItems() build their cells from those copies on each read, and
 * viewChanged tells the page to read again. Tabs are opened and closed only through the host,
 * while pins and groups change here first and are then reported to it. Groups hold positions in
 * the tab list, not tab ids, so the two lists have to stay in step.
 */
#include "navigation/chrometabsviewstate.h"

#include "i18n/navigationstrings.h"
#include "navigation/mainnavcontrollerstate.h"

#include <QDateTime>
#include <QUrl>

#include <algorithm>

namespace corvane::navigation {

namespace {

QString thumbnailUrl(const QByteArray &bytes)
{
    // No bytes means no picture, so the cell gets an empty string instead of a data URL with
    // nothing after its header.
    if (bytes.isEmpty())
        return {};
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The host for the cards' preview, site icon and mosaic: empty when the URL does not parse.
QString parsedHost(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() ? parsed.host() : QString();
}

} // namespace

ChromeTabsViewState::ChromeTabsViewState(QObject *parent)
    : QObject(parent)
{
}

ChromeTabsViewState::~ChromeTabsViewState() = default;

QString ChromeTabsViewState::text(const QString &key)
{
    return i18n::TabsNavStrings::get(key);
}

// Swaps the host and reloads everything from it, groups included. The old host is disconnected
// first, so that its later changes no longer trigger a read of the new one. A null host is allowed
// and leaves the overview empty.
void ChromeTabsViewState::setHost(TabsOverviewHost *host)
{
    if (m_host == host)
        return;
    if (m_host)
        disconnect(m_host, nullptr, this, nullptr);
    m_host = host;
    if (m_host)
        connect(m_host, &TabsOverviewHost::overviewChanged, this, &ChromeTabsViewState::handleHostChanged);
    // The members are refilled before hostChanged goes out, so a listener already finds the new
    // host's tabs.
    readHost(true);
    emit hostChanged();
}

void ChromeTabsViewState::setAccent(const QColor &accent)
{
    if (m_accent == accent)
        return;
    m_accent = accent;
    emit accentChanged();
    // openGroupColor() and groupColorForTab() fall back to the accent, so the view has to be read
    // again as well.
    emit viewChanged();
}

void ChromeTabsViewState::setWindowWidth(double width)
{
    if (qFuzzyCompare(m_windowWidth, width))
        return;
    m_windowWidth = width;
    emit windowWidthChanged();
}

// Each bound belongs to the wider layout: 900 gives 4 columns and 899 gives 3. The result is never
// below 2, and groupColumns() caps the same number at 3.
int ChromeTabsViewState::gridColumnsFor(double width)
{
    if (width >= 1100)
        return 5;
    if (width >= 900)
        return 4;
    if (width >= 650)
        return 3;
    return 2;
}

void ChromeTabsViewState::handleHostChanged(bool groupsReplaced)
{
    readHost(groupsReplaced);
}

// Tabs, thumbnails and the current index are taken anew on each call. The groups are taken only
// when the caller says they were replaced or when the number of tabs changed; otherwise the
// working copy in m_groups stays, with the edits made here.
void ChromeTabsViewState::readHost(bool groupsReplaced)
{
    // The old count has to be taken before m_tabs is overwritten, since it decides below whether
    // the groups are read again.
    const qsizetype before = m_tabs.size();
    if (!m_host) {
        m_tabs.clear();
        m_thumbnails.clear();
        m_current = 0;
    } else {
        m_tabs = m_host->overviewTabs();
        m_current = m_host->overviewCurrentIndex();
        m_thumbnails = m_host->overviewThumbnails();
    }
    if (groupsReplaced || before != m_tabs.size()) {
        m_selection.keepListed();
        QList<browser::TabGroup> groups = m_host ? m_host->overviewGroups() : QList<browser::TabGroup>();
        // Positions past the end of the new tab list are dropped, then groups left with none. With
        // 5 tabs, a group on {2, 7} becomes {2} and a group on {6} disappears. These removals are
        // not reported to the host.
        for (browser::TabGroup &g : groups)
            g.indices.removeIf([this](int p) { return !inRange(p); });
        groups.removeIf([](const browser::TabGroup &g) { return g.indices.isEmpty(); });
        m_groups = groups;
        // An open group page cannot outlive its group, so the id is cleared and the overview falls
        // back to its main pages.
        if (!m_openGroupId.isEmpty() && !findGroup(m_openGroupId))
            m_openGroupId.clear();
    }
    emit viewChanged();
}

// The pointer leads into m_groups and holds only until that list is changed or replaced. Callers
// that go on to edit the list or report to the host copy the group or its id first.
browser::TabGroup *ChromeTabsViewState::findGroup(const QString &id)
{
    for (browser::TabGroup &g : m_groups) {
        if (g.id == id)
            return &g;
    }
    return nullptr;
}

const browser::TabGroup *ChromeTabsViewState::findGroup(const QString &id) const
{
    for (const browser::TabGroup &g : m_groups) {
        if (g.id == id)
            return &g;
    }
    return nullptr;
}

// ---- what the pages list

QList<int> ChromeTabsViewState::ungroupedTabs() const
{
    // Grouped tabs are part of the result too; allTabItems() is what folds them into their groups.
    // A tab must pass the privacy filter and, when a query is set, contain it in its title or
    // address, whatever the case.
    const QString needle = m_query.toLower();
    QList<int> out;
    for (int i = 0; i < m_tabs.size(); ++i) {
        const OverviewTab &t = m_tabs.at(i);
        if ((m_filter == Regular && t.isIncognito) || (m_filter == Private && !t.isIncognito))
            continue;
        if (!needle.isEmpty() && !t.title.toLower().contains(needle) && !t.url.toLower().contains(needle))
            continue;
        out.append(i);
    }
    // The comparison knows only pinned before unpinned, so the sort must be stable to keep tabs of
    // the same kind in position order. With only tab 2 of 0 to 3 pinned, the result is 2, 0, 1, 3.
    std::stable_sort(out.begin(), out.end(),
                     [this](int a, int b) { return m_tabs.at(a).isPinned && !m_tabs.at(b).isPinned; });
    return out;
}

// A group takes the place of its first listed member and its later members are skipped. With tabs
// 0 to 3, none pinned, and a group on {1, 3}, the items are tab 0, the group, tab 2. Because the
// input is already filtered, a search shows a group as soon as one member matches.
QList<ChromeTabsViewState::Item> ChromeTabsViewState::allTabItems() const
{
    QList<Item> out;
    QStringList seen;
    for (int i : ungroupedTabs()) {
        if (const browser::TabGroup *g = groupForTab(i)) {
            if (!seen.contains(g->id)) {
                seen.append(g->id);
                out.append(Item{-1, g->id});
            }
            continue;
        }
        out.append(Item{i, {}});
    }
    return out;
}

// Keeps the group's own member order, not the pinned-first order of the tab pages, and leaves
// private tabs out.
QList<int> ChromeTabsViewState::tabsForGroup(const browser::TabGroup &group) const
{
    QList<int> out;
    for (int i : group.indices) {
        if (inRange(i) && !m_tabs.at(i).isIncognito)
            out.append(i);
    }
    return out;
}

QString ChromeTabsViewState::domain(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return url;
    QString host = parsed.host();
    const qsizetype www = host.indexOf(QLatin1StringView("www."));
    if (www >= 0)
        host.remove(www, 4);
    return host;
}

// Up to 14 characters stay whole; anything longer keeps 12 and gains an ellipsis, so
// "documentation.example" becomes "documentatio…".
QString ChromeTabsViewState::shortDomain(const QString &domain)
{
    return domain.size() > 14 ? domain.left(12) + QStringLiteral("…") : domain;
}

int ChromeTabsViewState::regularCount() const
{
    return int(std::count_if(m_tabs.cbegin(), m_tabs.cend(), [](const OverviewTab &t) { return !t.isIncognito; }));
}

int ChromeTabsViewState::privateCount() const
{
    return int(m_tabs.size()) - regularCount();
}

// Builds the map for one tab card. The index must be in range, as m_tabs.at() is called without a
// check. inSelection only decides whether the group's colour and name are filled in, which the
// flat selection list needs because it shows no group cards.
QVariantMap ChromeTabsViewState::tabCell(int index, bool inSelection) const
{
    const OverviewTab &t = m_tabs.at(index);
    const QString shown = domain(t.url);
    // For an address that does not parse, domain() returns the address itself while parsedHost()
    // is empty. The card can then still show some text, but gets no site icon and no made-up
    // preview domain.
    const QString host = parsedHost(t.url);
    QString previewDomain = host;
    const qsizetype www = previewDomain.indexOf(QLatin1StringView("www."));
    if (www >= 0)
        previewDomain.remove(www, 4);
    QVariantMap cell;
    cell.insert(QStringLiteral("kind"), QStringLiteral("tab"));
    cell.insert(QStringLiteral("index"), index);
    cell.insert(QStringLiteral("id"), t.id);
    cell.insert(QStringLiteral("url"), t.url);
    // A blank title falls back to the domain, and to a single space when that is empty too, so the
    // title is never an empty string.
    cell.insert(QStringLiteral("title"), t.title.isEmpty() ? (shown.isEmpty() ? QStringLiteral(" ") : shown) : t.title);
    cell.insert(QStringLiteral("domain"), shown);
    cell.insert(QStringLiteral("previewDomain"), previewDomain);
    cell.insert(QStringLiteral("previewChip"), shortDomain(previewDomain));
    cell.insert(QStringLiteral("previewColor"), previewColor(previewDomain));
    cell.insert(QStringLiteral("showSiteIcon"),
                !previewDomain.isEmpty() && !t.url.startsWith(QLatin1StringView("about:")));
    cell.insert(QStringLiteral("accessibleName"),
                (t.isIncognito ? text(QStringLiteral("tabs_private_preview")) + QStringLiteral(": ") : QString())
                    + (t.title.trimmed().isEmpty() ? shown : t.title.trimmed()));
    cell.insert(QStringLiteral("isPinned"), t.isPinned);
    cell.insert(QStringLiteral("isIncognito"), t.isIncognito);
    cell.insert(QStringLiteral("isCurrent"), index == m_current);
    // Private tabs never show their page.
    cell.insert(QStringLiteral("thumbnail"), t.isIncognito ? QString() : thumbnailUrl(m_thumbnails.value(t.id)));
    const browser::TabGroup *group = inSelection ? groupForTab(index) : nullptr;
    // Without a group the colour is an invalid QVariant rather than some default colour, so the
    // page can tell that there is none.
    cell.insert(QStringLiteral("groupColor"), group ? QVariant(group->accent) : QVariant());
    cell.insert(QStringLiteral("groupLabel"), group ? group->name : QString());
    cell.insert(QStringLiteral("selected"), m_selection.contains(index));
    // Dragging is what builds groups, and handleTabDropOnTab() refuses private tabs, so their
    // cards do not offer it. Selection mode turns it off for the rest.
    cell.insert(QStringLiteral("draggable"), !t.isIncognito && !m_selection.selectionMode());
    return cell;
}

// Picks the largest unit that fits and rounds down: 90 seconds is "1 minute", 10 days is "1 week",
// 364 days is "12 months".
QString ChromeTabsViewState::formatCreatedAgo(const QDateTime &createdAt, const QDateTime &now)
{
    // A creation time later than now, as after the clock was set back, counts as zero and reads
    // "Created just now".
    const qint64 seconds = std::max<qint64>(0, createdAt.secsTo(now));
    auto phrase = [](qint64 n, const char *unit) {
        return QStringLiteral("Created %1 %2%3 ago").arg(n).arg(QLatin1StringView(unit), n == 1 ? QString() : QStringLiteral("s"));
    };
    if (seconds < 60)
        return QStringLiteral("Created just now");
    if (seconds < 3600)
        return phrase(seconds / 60, "minute");
    if (seconds < 86400)
        return phrase(seconds / 3600, "hour");
    const qint64 days = seconds / 86400;
    if (days < 7)
        return phrase(days, "day");
    if (days < 30)
        return phrase(days / 7, "week");
    if (days < 365)
        return phrase(days / 30, "month");
    return phrase(days / 365, "year");
}

// Builds the map for one group card from its non-private members. The previews are full tab cells
// of the first four, while memberIndices lists them all.
QVariantMap ChromeTabsViewState::groupCell(const browser::TabGroup &group) const
{
    const QList<int> members = tabsForGroup(group);
    QVariantList previews;
    for (int i : members.mid(0, 4))
        previews.append(tabCell(i, false));
    // The mosaic: site cells, a "+n" cell standing for the rest from five members on, empty cells.
    const int overflow = members.size() >= 5 ? int(members.size()) - 3 : 0;
    QVariantList mosaic;
    // The mosaic comes out with exactly four cells. Four members give four sites; five give three
    // sites and "+2", since the plus cell takes the fourth place; two give two sites and two empty
    // cells.
    for (int i : members.mid(0, overflow > 0 ? 3 : 4)) {
        const QString url = m_tabs.at(i).url;
        const QString host = parsedHost(url);
        const QString shown = domain(url);
        QVariantMap cell;
        cell.insert(QStringLiteral("kind"), QStringLiteral("site"));
        cell.insert(QStringLiteral("host"), host);
        // A character outside the basic plane takes two UTF-16 units, so both are kept; cutting
        // after one would leave half a character.
        cell.insert(QStringLiteral("initial"),
                    host.isEmpty() || shown.isEmpty() ? QStringLiteral("?") : shown.left(shown.at(0).isHighSurrogate() ? 2 : 1).toUpper());
        mosaic.append(cell);
    }
    if (overflow > 0)
        mosaic.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("plus")},
                                  {QStringLiteral("text"), QStringLiteral("+%1").arg(overflow)}});
    while (mosaic.size() < 4)
        mosaic.append(QVariantMap{{QStringLiteral("kind"), QStringLiteral("empty")}});
    QVariantList memberIndices;
    for (int i : members)
        memberIndices.append(i);
    QVariantMap cell;
    cell.insert(QStringLiteral("kind"), QStringLiteral("group"));
    cell.insert(QStringLiteral("id"), group.id);
    cell.insert(QStringLiteral("name"), group.name);
    cell.insert(QStringLiteral("color"), group.accent);
    cell.insert(QStringLiteral("count"), int(members.size()));
    cell.insert(QStringLiteral("containsCurrent"), group.indices.contains(m_current));
    cell.insert(QStringLiteral("members"), previews);
    cell.insert(QStringLiteral("memberIndices"), memberIndices);
    cell.insert(QStringLiteral("mosaic"), mosaic);
    cell.insert(QStringLiteral("createdAgo"), formatCreatedAgo(group.createdAt, QDateTime::currentDateTime()));
    return cell;
}

QVariantList ChromeTabsViewState::items() const
{
    QVariantList out;
    // Selection works on single tabs, so this mode lists grouped tabs one by one with their
    // group's colour and name. Otherwise groups are folded into cards.
    if (m_selection.selectionMode()) {
        for (int i : ungroupedTabs())
            out.append(tabCell(i, true));
        return out;
    }
    for (const Item &item : allTabItems()) {
        if (item.index >= 0)
            out.append(tabCell(item.index, false));
        else if (const browser::TabGroup *g = findGroup(item.groupId))
            out.append(groupCell(*g));
    }
    return out;
}

QVariantList ChromeTabsViewState::groupItems() const
{
    QVariantList out;
    for (const browser::TabGroup &g : m_groups) {
        // A group whose members are all private gets no card, which would have nothing to show.
        if (!tabsForGroup(g).isEmpty())
            out.append(groupCell(g));
    }
    return out;
}

QVariantList ChromeTabsViewState::openGroupItems() const
{
    QVariantList out;
    if (const browser::TabGroup *g = findGroup(m_openGroupId)) {
        for (int i : tabsForGroup(*g))
            out.append(tabCell(i, false));
    }
    return out;
}

QString ChromeTabsViewState::openGroupName() const
{
    const browser::TabGroup *g = findGroup(m_openGroupId);
    return g ? g->name : QString();
}

QColor ChromeTabsViewState::openGroupColor() const
{
    const browser::TabGroup *g = findGroup(m_openGroupId);
    return g ? g->accent : m_accent;
}

QString ChromeTabsViewState::emptyTitle() const
{
    // A running search takes precedence over the privacy filter in choosing the text, and
    // emptyDescription() then gives none.
    if (!m_query.isEmpty())
        return text(QStringLiteral("tabs_search_placeholder"));
    return text(m_filter == Private ? QStringLiteral("tabs_private_empty_title") : QStringLiteral("tabs_empty_title"));
}

QString ChromeTabsViewState::emptyDescription() const
{
    if (!m_query.isEmpty())
        return {};
    return text(m_filter == Private ? QStringLiteral("tabs_private_empty_desc") : QStringLiteral("tabs_empty_desc"));
}

void ChromeTabsViewState::setShowGroups(bool show)
{
    if (m_showGroups == show)
        return;
    m_showGroups = show;
    emit viewChanged();
}

void ChromeTabsViewState::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit viewChanged();
}

void ChromeTabsViewState::setPrivacyFilter(int filter)
{
    if (filter < All || filter > Private)
        return;
    m_filter = filter;
    // The filter changes which tabs are listed, so a selection made under the earlier list is
    // dropped. This happens even when the same filter is set again.
    m_selection.clear();
    emit viewChanged();
}

// ---- close with undo

void ChromeTabsViewState::closeTabWithUndo(int index)
{
    if (!inRange(index) || !m_host)
        return;
    // Address and privacy are copied out before the close, because the host may answer closeTab()
    // with a change that makes readHost() replace m_tabs.
    const QString url = m_tabs.at(index).url;
    const bool isPrivate = m_tabs.at(index).isIncognito;
    QPointer<TabsOverviewHost> host = m_host;
    host->closeTab(index);
    // The undo opens a new tab on the address, so tabs with no address or an "about:" one are
    // closed without an offer, and so are private ones. The host is held through a QPointer
    // because it may be gone by the time undo is pressed.
    if (!isPrivate && !url.isEmpty() && !url.startsWith(QLatin1StringView("about:"))) {
        m_undo.showUndo(text(QStringLiteral("tabs_tab_closed")), [host, url, isPrivate] {
            if (host)
                host->openUrl(url, isPrivate);
        });
    }
}

// ---- cards and pages

void ChromeTabsViewState::tapTab(int index)
{
    // In selection mode a tap marks the card instead of opening the tab.
    if (m_selection.selectionMode()) {
        m_selection.toggleTabSelection(index);
        return;
    }
    if (inRange(index) && m_host)
        m_host->selectTab(index);
}

void ChromeTabsViewState::openGroup(const QString &groupId)
{
    if (!findGroup(groupId) || m_openGroupId == groupId)
        return;
    m_openGroupId = groupId;
    emit viewChanged();
}

void ChromeTabsViewState::closeGroupPage()
{
    if (m_openGroupId.isEmpty())
        return;
    m_openGroupId.clear();
    emit viewChanged();
}

void ChromeTabsViewState::swipe(double velocity)
{
    // A fling during a card drag, or one slower than pageSwipeSpeed, is ignored, so moving a card
    // does not also turn the page.
    if (m_drag.dragging() || std::abs(velocity) < pageSwipeSpeed)
        return;
    // A fling to the right closes an open group page, or else goes to the groups. One to the left
    // only leads from the groups back to the tabs and does nothing while a group is open.
    if (velocity > 0) {
        if (!m_openGroupId.isEmpty())
            closeGroupPage();
        else
            setShowGroups(true);
    } else if (m_openGroupId.isEmpty() && m_showGroups) {
        setShowGroups(false);
    }
}

void ChromeTabsViewState::newTab()
{
    if (!m_host)
        return;
    // Follows the filter, so a tab opened from the private list is private; menuNewTab() ignores
    // the filter.
    if (m_filter == Private)
        m_host->newIncognitoTab();
    else
        m_host->newTab();
}

void ChromeTabsViewState::menuNewTab(bool isPrivate)
{
    if (!m_host)
        return;
    if (isPrivate)
        m_host->newIncognitoTab();
    else
        m_host->newTab();
}

void ChromeTabsViewState::closeAll()
{
    if (m_host)
        m_host->closeAll();
}

void ChromeTabsViewState::openSettings()
{
    if (m_host)
        m_host->openSettings();
}

// ---- groups

const browser::TabGroup *ChromeTabsViewState::groupForTab(int position) const
{
    // Private tabs count as ungrouped, even if a group lists their position. Otherwise the first
    // group holding the position wins, and the pointer is valid only until m_groups changes.
    if (!inRange(position) || m_tabs.at(position).isIncognito)
        return nullptr;
    for (const browser::TabGroup &g : m_groups) {
        if (g.indices.contains(position))
            return &g;
    }
    return nullptr;
}

QString ChromeTabsViewState::groupIdForTab(int position) const
{
    const browser::TabGroup *g = groupForTab(position);
    return g ? g->id : QString();
}

QColor ChromeTabsViewState::groupColorForTab(int position) const
{
    const browser::TabGroup *g = groupForTab(position);
    return g ? g->accent : m_accent;
}

void ChromeTabsViewState::report(const browser::TabGroup &group)
{
    if (m_host)
        m_host->groupChanged(group);
}

// Replaces the group with the same id or appends a new one, then tells the host. It does not emit
// viewChanged, which is left to the caller.
void ChromeTabsViewState::saveGroup(const browser::TabGroup &group)
{
    if (browser::TabGroup *found = findGroup(group.id))
        *found = group;
    else
        m_groups.append(group);
    report(group);
}

// Removes groups without members and reports each with its empty list, which the host takes as
// removal. Copies are collected first, since the originals are gone from m_groups by the time they
// are reported.
void ChromeTabsViewState::pruneEmptyGroups()
{
    QList<browser::TabGroup> emptied;
    for (const browser::TabGroup &g : std::as_const(m_groups)) {
        if (g.indices.isEmpty())
            emptied.append(g);
    }
    if (emptied.isEmpty())
        return;
    m_groups.removeIf([](const browser::TabGroup &g) { return g.indices.isEmpty(); });
    for (const browser::TabGroup &g : std::as_const(emptied)) {
        if (g.id == m_openGroupId)
            m_openGroupId.clear();
    }
    // The view is told before the host, whose answer to a report may set off another readHost().
    emit viewChanged();
    for (const browser::TabGroup &g : std::as_const(emptied))
        report(g);
}

QString ChromeTabsViewState::autoGroupName(int target) const
{
    if (inRange(target)) {
        // A URL that does not parse names no site.
        const QString url = m_tabs.at(target).url;
        const QString d = QUrl(url, QUrl::StrictMode).isValid() ? domain(url) : QString();
        const QString label = d.section(QLatin1Char('.'), 0, 0);
        if (!label.isEmpty())
            return label.left(1).toUpper() + label.mid(1);
    }
    return text(QStringLiteral("tabs_new_group")) + QLatin1Char(' ') + QString::number(m_groups.size() + 1);
}

// Moves the dragged tab into the target's group, or makes a new group of both when the target has
// none. With a group on {1, 3}, dropping 1 on ungrouped 5 leaves {3} and creates {5, 1}. Private
// tabs, a tab dropped on itself and two tabs of the same group change nothing.
void ChromeTabsViewState::handleTabDropOnTab(int dragged, int target)
{
    if (dragged == target || !inRange(dragged) || !inRange(target) || m_tabs.at(dragged).isIncognito
        || m_tabs.at(target).isIncognito)
        return;
    const browser::TabGroup *targetGroup = groupForTab(target);
    const browser::TabGroup *sourceGroup = groupForTab(dragged);
    if (targetGroup && sourceGroup && targetGroup->id == sourceGroup->id)
        return;
    // Only the id is kept, because saving the source group below reports to the host, which may
    // replace m_groups and leave targetGroup dangling.
    const QString targetId = targetGroup ? targetGroup->id : QString();
    if (sourceGroup) {
        // The tab leaves its old group before it joins the new one, so it is not a member of both.
        // An emptied source is written back but not reported here, which spares the host a second
        // report.
        browser::TabGroup source = *sourceGroup;
        source.indices.removeAll(dragged);
        *findGroup(source.id) = source;
        // An emptied source goes with the prune below.
        if (!source.indices.isEmpty())
            saveGroup(source);
    }
    browser::TabGroup joined;
    if (targetId.isEmpty()) {
        joined.id = QString::number(QDateTime::currentMSecsSinceEpoch());
        // Two groups made within one millisecond keep apart.
        while (findGroup(joined.id))
            joined.id = QString::number(joined.id.toLongLong() + 1);
        joined.name = autoGroupName(target);
        // The colour is chosen from the number of groups before the new one is appended.
        joined.accent = NewGroupColours::next(m_groups.size(), m_accent);
        joined.indices = {target, dragged};
        m_groups.append(joined);
    } else {
        joined = *findGroup(targetId);
        if (!joined.indices.contains(dragged))
            joined.indices.append(dragged);
    }
    saveGroup(joined);
    emit viewChanged();
    pruneEmptyGroups();
}

bool ChromeTabsViewState::groupAccepts(const QString &groupId, int dragged) const
{
    const browser::TabGroup *g = findGroup(groupId);
    return g && !g->indices.contains(dragged);
}

void ChromeTabsViewState::dropOnGroup(int dragged, const QString &groupId)
{
    const browser::TabGroup *g = findGroup(groupId);
    // The drop is passed on as a drop on the group's first member, so an empty group has to be
    // turned away before first() is called.
    if (!g || g->indices.contains(dragged) || g->indices.isEmpty())
        return;
    handleTabDropOnTab(dragged, g->indices.first());
}

void ChromeTabsViewState::removeTabFromGroups(int position)
{
    const browser::TabGroup *found = groupForTab(position);
    if (!found)
        return;
    // The undo needs the group after the removal and the place the tab had, so both are kept in
    // copies that outlast the list entry.
    browser::TabGroup group = *found;
    const qsizetype place = group.indices.indexOf(position);
    group.indices.removeAt(place);
    *findGroup(group.id) = group;
    if (!group.indices.isEmpty())
        saveGroup(group);
    emit viewChanged();
    pruneEmptyGroups();
    m_undo.showUndo(text(QStringLiteral("tabs_removed_from_group")), [this, group, position, place] {
        browser::TabGroup restored = group;
        // The undo starts from the group as it is now, so later edits such as a new name survive.
        // If the group was pruned meanwhile, the copy is used and saveGroup() adds it again under
        // its old id.
        if (const browser::TabGroup *now = findGroup(group.id))
            restored = *now;
        // The place is clamped because the group may have shrunk since: place 3 in a group now of
        // one member becomes 1, the end.
        if (!restored.indices.contains(position))
            restored.indices.insert(std::clamp<qsizetype>(place, 0, restored.indices.size()), position);
        saveGroup(restored);
        emit viewChanged();
    });
}

void ChromeTabsViewState::togglePin(int position)
{
    if (!inRange(position) || m_tabs.at(position).isIncognito)
        return;
    OverviewTab &tab = m_tabs[position];
    tab.isPinned = !tab.isPinned;
    // The new value is copied out before the signal, as a listener or the host could cause m_tabs
    // to be replaced and the reference to dangle.
    const bool pinned = tab.isPinned;
    emit viewChanged();
    if (m_host)
        m_host->togglePin(position, pinned);
}

QVariantList ChromeTabsViewState::groupChoices() const
{
    QVariantList out;
    for (const browser::TabGroup &g : m_groups)
        out.append(QVariantMap{{QStringLiteral("id"), g.id}, {QStringLiteral("name"), g.name}, {QStringLiteral("color"), g.accent}});
    return out;
}

void ChromeTabsViewState::addToGroup(int position, const QString &groupId)
{
    const browser::TabGroup *g = findGroup(groupId);
    if (!g || !inRange(position) || m_tabs.at(position).isIncognito)
        return;
    browser::TabGroup group = *g;
    // A tab already in the group is not added twice, though the group is still saved and reported.
    if (!group.indices.contains(position))
        group.indices.append(position);
    saveGroup(group);
    emit viewChanged();
}

// With five tabs, none private, the positions {4, 2, 2, 9} give {2, 4}: the repeat and the one out
// of range fall away.
QList<int> ChromeTabsViewState::createDialogMembers(const QList<int> &positions) const
{
    QList<int> members;
    for (int p : positions) {
        if (inRange(p) && !m_tabs.at(p).isIncognito && !members.contains(p))
            members.append(p);
    }
    std::sort(members.begin(), members.end());
    return members;
}

// Makes a group of the chosen tabs and takes them out of all other groups, so none of them ends up
// in two. Nothing happens when no usable position is left.
void ChromeTabsViewState::createGroup(const QList<int> &positions, const QString &name, const QColor &color)
{
    const QList<int> members = createDialogMembers(positions);
    if (members.isEmpty())
        return;
    browser::TabGroup created;
    created.id = QString::number(QDateTime::currentMSecsSinceEpoch());
    while (findGroup(created.id))
        created.id = QString::number(created.id.toLongLong() + 1);
    created.name = name.trimmed().isEmpty()
                       ? text(QStringLiteral("tabs_new_group")) + QLatin1Char(' ') + QString::number(m_groups.size() + 1)
                       : name.trimmed();
    created.accent = color.isValid() ? color : m_accent;
    created.indices = members;
    // Copies of the groups that lost members are kept for reporting, including emptied ones, whose
    // empty list tells the host to remove them.
    QList<browser::TabGroup> changed;
    for (browser::TabGroup &g : m_groups) {
        const qsizetype before = g.indices.size();
        g.indices.removeIf([&members](int p) { return members.contains(p); });
        if (g.indices.size() != before)
            changed.append(g);
    }
    m_groups.removeIf([](const browser::TabGroup &g) { return g.indices.isEmpty(); });
    if (!m_openGroupId.isEmpty() && !findGroup(m_openGroupId))
        m_openGroupId.clear();
    m_groups.append(created);
    m_selection.end();
    emit viewChanged();
    // Reports come after the local change is complete: first the groups that lost tabs, then the
    // new one. saveGroup() finds the entry appended above and replaces it with itself, so in
    // effect it only reports.
    for (const browser::TabGroup &g : std::as_const(changed))
        report(g);
    saveGroup(created);
}

void ChromeTabsViewState::renameGroup(const QString &groupId, const QString &name)
{
    const browser::TabGroup *g = findGroup(groupId);
    if (!g)
        return;
    browser::TabGroup group = *g;
    // A blank name keeps the old one, but the group is still saved and reported.
    if (!name.trimmed().isEmpty())
        group.name = name.trimmed();
    saveGroup(group);
    emit viewChanged();
}

void ChromeTabsViewState::ungroup(const QString &groupId)
{
    const browser::TabGroup *g = findGroup(groupId);
    if (!g)
        return;
    browser::TabGroup group = *g;
    m_groups.removeIf([&groupId](const browser::TabGroup &x) { return x.id == groupId; });
    if (m_openGroupId == groupId)
        m_openGroupId.clear();
    emit viewChanged();
    // The copy is emptied only now, since an empty member list is how the host learns that the
    // group is gone. The tabs themselves stay open.
    group.indices.clear();
    report(group);
}

// ---- selection mode

void ChromeTabsViewState::enterSelectionMode()
{
    m_selection.begin();
    // Leaves the groups page, any open group and the search, so selection starts on the full tab
    // list. The privacy filter is kept.
    m_showGroups = false;
    m_openGroupId.clear();
    m_query.clear();
    emit viewChanged();
}

QList<OverviewTab> ChromeTabsViewState::nonPrivateSelected() const
{
    QList<OverviewTab> out;
    for (int p : m_selection.selectedIndices()) {
        if (!m_tabs.at(p).isIncognito)
            out.append(m_tabs.at(p));
    }
    return out;
}

QString ChromeTabsViewState::shareText(const QList<OverviewTab> &tabs)
{
    QStringList parts;
    for (const OverviewTab &t : tabs) {
        const QString url = t.url.trimmed();
        if (url.isEmpty())
            continue;
        // A tab without an address is skipped even if it has a title.
        const QString title = t.title.trimmed();
        parts.append(title.isEmpty() ? url : title + QLatin1Char('\n') + url);
    }
    return parts.join(QStringLiteral("\n\n"));
}

void ChromeTabsViewState::shareSelectedTabs()
{
    const QList<OverviewTab> tabs = nonPrivateSelected();
    // The notice also appears when nothing is selected, since the list is then empty as well.
    if (tabs.isEmpty()) {
        emit noticeRequested(text(QStringLiteral("tabs_private_not_shared")));
        return;
    }
    const QString shared = shareText(tabs);
    const MainNavNeighbours *neighbours = MainNavNeighbours::installed();
    if (!shared.isEmpty() && neighbours)
        neighbours->shareText(shared, text(QStringLiteral("tabs_share_tabs")));
}

void ChromeTabsViewState::bookmarkSelectedTabs()
{
    const QList<OverviewTab> tabs = nonPrivateSelected();
    if (tabs.isEmpty()) {
        emit noticeRequested(text(QStringLiteral("tabs_private_not_shared")));
        return;
    }
    if (m_host)
        m_host->bookmarkTabs(tabs);
    m_selection.exitSelectionMode();
}

void ChromeTabsViewState::togglePinSelectedTabs()
{
    QList<int> positions;
    for (int p : m_selection.selectedIndices()) {
        if (!m_tabs.at(p).isIncognito)
            positions.append(p);
    }
    if (positions.isEmpty()) {
        emit noticeRequested(text(QStringLiteral("tabs_private_not_shared")));
        return;
    }
    // One value is worked out for the whole selection and given to every tab in it, so a mix of
    // pinned and unpinned ends up uniform instead of each tab being flipped.
    const bool pinned = !m_selection.selectedTabsArePinned();
    for (int p : positions)
        m_tabs[p].isPinned = pinned;
    emit viewChanged();
    // All flips are made and shown before the first report. m_host is tested in each round because
    // a QPointer turns null if the host is destroyed on the way.
    for (int p : positions) {
        if (m_host)
            m_host->togglePin(p, pinned);
    }
}

// Takes the selected tabs out of their groups without closing them. The order is that of
// createGroup(): edit and prune, show, then report the changed groups, emptied ones included.
void ChromeTabsViewState::ungroupSelectedTabs()
{
    const QList<int> positions = m_selection.selectedIndices();
    if (positions.isEmpty())
        return;
    QList<browser::TabGroup> changed;
    for (browser::TabGroup &g : m_groups) {
        const qsizetype before = g.indices.size();
        g.indices.removeIf([&positions](int p) { return positions.contains(p); });
        if (g.indices.size() != before)
            changed.append(g);
    }
    m_groups.removeIf([](const browser::TabGroup &g) { return g.indices.isEmpty(); });
    if (!m_openGroupId.isEmpty() && !findGroup(m_openGroupId))
        m_openGroupId.clear();
    m_selection.end();
    emit viewChanged();
    for (const browser::TabGroup &g : std::as_const(changed))
        report(g);
}

void ChromeTabsViewState::closeSelectedTabs()
{
    QList<int> positions = m_selection.selectedIndices();
    if (positions.isEmpty())
        return;
    // Of the positions {1, 4, 2}, 4 goes first, then 2 and 1. Closing 1 first would move tab 4 to
    // position 3. The list is a copy, so leaving selection mode before the closes does not affect
    // it.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    m_selection.exitSelectionMode();
    // Highest first: an earlier close does not move the positions still to be closed.
    QPointer<TabsOverviewHost> host = m_host;
    for (int p : positions) {
        if (host)
            host->closeTab(p);
    }
}

int ChromeTabsViewState::defaultGroupSeedIndex() const
{
    if (m_tabs.isEmpty())
        return -1;
    // The current tab comes first, then the first one listed under the present filter and search,
    // and then position 0 when that list is empty.
    if (inRange(m_current))
        return m_current;
    const QList<int> listed = ungroupedTabs();
    return listed.isEmpty() ? 0 : listed.first();
}

QColor ChromeTabsViewState::previewColor(const QString &domain)
{
    const QString d = domain.toLower();
    struct Rule {
        const char *part;
        QRgb color;
    };
    static const Rule rules[] = {
        {"google", 0xFF1E88E5},
        {"youtube", 0xFFD32F2F},
        {"facebook", 0xFF1877F2},
        {"instagram", 0xFFE1306C},
        {"twitter", 0xFF424242},
        {"x.com", 0xFF424242},
        {"reddit", 0xFFF4511E},
        {"tiktok", 0xFFC2185B},
    };
    // The first rule whose text occurs anywhere in the lowercased domain decides, so the order of
    // the table matters.
    for (const Rule &r : rules) {
        if (d.contains(QLatin1StringView(r.part)))
            return QColor::fromRgba(r.color);
    }
    // Material primary (500) shades of the 18 hues, red to blue grey.
    static const QRgb palette[] = {0xFFF44336, 0xFFE91E63, 0xFF9C27B0, 0xFF673AB7, 0xFF3F51B5, 0xFF2196F3,
                                   0xFF03A9F4, 0xFF00BCD4, 0xFF009688, 0xFF4CAF50, 0xFF8BC34A, 0xFFCDDC39,
                                   0xFFFFEB3B, 0xFFFFC107, 0xFFFF9800, 0xFFFF5722, 0xFF795548, 0xFF607D8B};
    // A hash of our own, so a domain keeps its colour from run to run.
    quint32 hash = 0;
    for (QChar c : d)
        hash = hash * 31 + c.unicode();
    // For "ab" the hash is 97 * 31 + 98 = 3105, and 3105 % 18 = 9 picks the tenth shade. An empty
    // domain hashes to 0 and gets the first. The 18 has to match the length of the palette.
    return QColor::fromRgba(palette[hash % 18]);
}

} // namespace corvane::navigation
