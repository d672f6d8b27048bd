/*
 * Presents the engine's queue as a flat list model without copying it: rows are read straight from
 * the engine's feed, and only the index last shown is kept. Jumps and moves are sent to the
 * engine's runner and leave the rows alone; the view changes when the engine's signals bring
 * reload() or handleIndex().
 */
#include "library/playerqueuemodel.h"

#include "audio/audiomanager.h"
#include "i18n/mediastrings.h"
#include "library/detachedtask.h"

namespace corvane::library {

namespace {

QString chrome(const char *key) { return i18n::AudioPlayerChromeStrings::get(QString::fromLatin1(key)); }

} // namespace

PlayerQueueModel::PlayerQueueModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_mgr(audio::AudioManager::exists() ? &audio::AudioManager::instance() : nullptr)
{
    if (!m_mgr)
        return;
    m_shownIndex = currentIndex();
    connect(m_mgr, &audio::AudioManager::queueChanged, this, &PlayerQueueModel::reload);
    connect(m_mgr, &audio::AudioManager::currentIndexChanged, this, &PlayerQueueModel::handleIndex);
}

int PlayerQueueModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children. Once the engine is gone, m_mgr is null
    // and the model counts as empty.
    return parent.isValid() || !m_mgr ? 0 : int(m_mgr->feed().queue().size());
}

int PlayerQueueModel::currentIndex() const
{
    if (!m_mgr)
        return -1;
    const int index = m_mgr->playQueue().currentIndex();
    return index >= 0 && index < rowCount() ? index : -1;
}

QVariant PlayerQueueModel::data(const QModelIndex &index, int role) const
{
    if (!m_mgr || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const audio::MediaItem &item = m_mgr->feed().queue().at(index.row());
    switch (role) {
    case TitleRole: {
        const QString title = item.title.trimmed();
        return title.isEmpty() ? chrome("queue_unknown_title") : title;
    }
    case ArtistRole:
        return item.artist.trimmed();
    case PositionRole:
        return index.row() + 1;
    case CurrentRole:
        return index.row() == currentIndex();
    case KeyRole: {
        // Equal entries at different positions stay distinct.
        QString second = item.extras.value(QStringLiteral("trackId")).toString();
        if (second.isEmpty())
            second = item.extras.value(QStringLiteral("path")).toString();
        if (second.isEmpty())
            second = item.title;
        // An item with id "a" and trackId "7" in row 2 gets "queue_a_7_2". The row is part of the
        // key, so an item that moves gets a new one.
        return QStringLiteral("queue_%1_%2_%3").arg(item.id, second).arg(index.row());
    }
    }
    return {};
}

QHash<int, QByteArray> PlayerQueueModel::roleNames() const
{
    return {{TitleRole, "title"}, {ArtistRole, "artist"}, {PositionRole, "position"}, {CurrentRole, "current"}, {KeyRole, "key"}};
}

QString PlayerQueueModel::countText() const
{
    const int n = count();
    return n == 0 ? chrome("queue_empty") : chrome("queue_count_prefix") + QString::number(n);
}

void PlayerQueueModel::reload()
{
    beginResetModel();
    // The remembered index must belong to the new queue, or the next handleIndex() would compare
    // against a row of the old one.
    m_shownIndex = currentIndex();
    endResetModel();
    emit countChanged();
    emit currentIndexChanged();
}

void PlayerQueueModel::handleIndex()
{
    const int before = m_shownIndex;
    m_shownIndex = currentIndex();
    if (before == m_shownIndex)
        return;
    // When the index goes from 2 to 3, row 2 loses its mark and row 3 gains it; no other row is
    // refreshed. Either value can be -1, and the old one can lie beyond a shortened queue, hence
    // the range check.
    for (int row : {before, m_shownIndex}) {
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row), index(row), {CurrentRole});
    }
    emit currentIndexChanged();
}

void PlayerQueueModel::jumpTo(int row)
{
    if (m_mgr && row >= 0 && row < rowCount())
        detach(m_mgr->runner().skipToIndex(row), "a jump in the queue");
}

void PlayerQueueModel::move(int from, int to)
{
    // Dragging row 1 to just behind row 3 arrives as from 1, to 4, because the insertion position
    // still counts the dragged row.
    if (m_mgr)
        detach(m_mgr->runner().moveQueueItem(from, to), "a move in the queue");
}

} // namespace corvane::library
