/*
 * Shows an ordered list of tabs to Qt's views. insert, take and move wrap each change in the
 * matching begin and end calls, and watch turns a tab's own signals into dataChanged for its row.
 * The model holds plain pointers and deletes no tab: take hands the tab back, and a tab must be
 * taken out before it is destroyed.
 */
#include "browser/tablistmodel.h"

#include "browser/browsertab.h"

namespace corvane::browser {

TabListModel::TabListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int TabListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tabs.size());
}

QVariant TabListModel::data(const QModelIndex &index, int role) const
{
    // value() gives null for a row out of range, including the -1 of an invalid index, so reading
    // before the check does no harm.
    const BrowserTab *tab = m_tabs.value(index.row());
    if (!index.isValid() || !tab)
        return {};
    switch (role) {
    case TabRole:
        return QVariant::fromValue(const_cast<BrowserTab *>(tab));
    case IdRole:
        return tab->id();
    case Qt::DisplayRole:
    case TitleRole:
        return tab->title();
    case UrlRole:
        return tab->url();
    case IncognitoRole:
        return tab->isIncognito();
    case PinnedRole:
        return tab->isPinned();
    case LoadingRole:
        // A tab brought back from the stored session has no view until it is first shown: it loads
        // nothing, though it counts as loading until its first page has come.
        return tab->isLoading() && tab->controller();
    case ProgressRole:
        return tab->progress();
    }
    return {};
}

QHash<int, QByteArray> TabListModel::roleNames() const
{
    return {{TabRole, "tab"}, {IdRole, "tabId"}, {TitleRole, "title"}, {UrlRole, "url"}, {IncognitoRole, "isIncognito"}, {PinnedRole, "isPinned"}, {LoadingRole, "isLoading"}, {ProgressRole, "progress"}};
}

int TabListModel::indexOf(const BrowserTab *tab) const
{
    return int(m_tabs.indexOf(const_cast<BrowserTab *>(tab)));
}

int TabListModel::indexOfId(const QString &id) const
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i]->id() == id)
            return i;
    }
    return -1;
}

void TabListModel::watch(BrowserTab *tab)
{
    auto changed = [this, tab](int role) {
        // Looked up at each signal, since the row shifts as tabs are inserted, taken or moved. A
        // tab no longer listed gives -1 and stays silent.
        const int row = indexOf(tab);
        if (row >= 0)
            emit dataChanged(index(row), index(row), {role});
    };
    connect(tab, &BrowserTab::titleChanged, this, [changed] { changed(TitleRole); });
    connect(tab, &BrowserTab::urlChanged, this, [changed] { changed(UrlRole); });
    connect(tab, &BrowserTab::pinnedChanged, this, [changed] { changed(PinnedRole); });
    connect(tab, &BrowserTab::loadingChanged, this, [changed] { changed(LoadingRole); });
    // LoadingRole also depends on the tab having a view, so a new controller can change it while
    // isLoading() stays the same.
    connect(tab, &BrowserTab::controllerChanged, this, [changed] { changed(LoadingRole); });
    connect(tab, &BrowserTab::progressChanged, this, [changed] { changed(ProgressRole); });
}

void TabListModel::insert(int index, BrowserTab *tab)
{
    // With three tabs, 99 becomes 3 and appends, and -1 becomes 0.
    index = std::clamp(index, 0, count());
    beginInsertRows({}, index, index);
    m_tabs.insert(index, tab);
    endInsertRows();
    watch(tab);
    emit countChanged();
}

BrowserTab *TabListModel::take(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    beginRemoveRows({}, index, index);
    BrowserTab *tab = m_tabs.takeAt(index);
    endRemoveRows();
    // Cuts the connections made by watch; otherwise a tab put back later would report each change
    // twice.
    tab->disconnect(this);
    emit countChanged();
    return tab;
}

bool TabListModel::move(int from, int to)
{
    // Qt refuses a move onto the same place, so that case must end before beginMoveRows.
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count())
        return false;
    // beginMoveRows names the row before which the moved row lands.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // Here the target is the final position: moving 0 to 2 in A, B, C gives B, C, A, while
    // beginMoveRows was told 3. Moving 2 to 0 uses 0 for both.
    m_tabs.move(from, to);
    endMoveRows();
    return true;
}

} // namespace corvane::browser
