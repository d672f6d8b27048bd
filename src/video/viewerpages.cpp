/*
 * Holds the opened files as a list of paths and mirrors them as rows of a list model that a view
 * can bind to. ViewerPages::open fills both from the same list, so a page index is also a row
 * index. Status and player live in the model's rows alone, while kinds, title, dots and playable
 * pages are worked out from the paths on request. Pages have two numberings, the index among all
 * files and the position among the video and audio files, and queueIndexOf and pageOfQueueIndex
 * convert between them.
 */
#include "video/viewerpages.h"

#include "storage/filenaming.h"
#include "video/viewerplayers.h"

namespace corvane::video {

void MediaPageModel::reset(const QStringList &paths, const QStringList &kinds)
{
    beginResetModel();
    m_rows.clear();
    // Each page starts without a player. A kinds list shorter than paths leaves the remaining
    // kinds empty, since value() does not fail past the end.
    for (qsizetype i = 0; i < paths.size(); ++i)
        m_rows.append({paths[i], kinds.value(i), ViewerPlayers::kNone, nullptr});
    endResetModel();
    emit countChanged();
}

void MediaPageModel::setPage(int index, const QString &status, platform::VideoPlayer *player)
{
    if (index < 0 || index >= m_rows.size())
        return;
    Row &row = m_rows[index];
    // An unchanged page emits nothing, so delegates are not refreshed for it. The row's player is
    // a QPointer: once the player is deleted it compares equal to null.
    if (row.status == status && row.player == player)
        return;
    row.status = status;
    row.player = player;
    // The parameter hides the model's index() method, hence this->.
    const QModelIndex at = this->index(index);
    emit dataChanged(at, at, {StatusRole, PlayerRole});
}

// A flat list: a valid parent is a row, and rows have no children.
int MediaPageModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant MediaPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case PathRole:
        return row.path;
    case KindRole:
        return row.kind;
    case StatusRole:
        return row.status;
    case PlayerRole:
        // Handed out as a plain QObject pointer, null when the page has no player or its player
        // has been deleted.
        return QVariant::fromValue(static_cast<QObject *>(row.player.data()));
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaPageModel::roleNames() const
{
    return {{PathRole, "path"}, {KindRole, "kind"}, {StatusRole, "status"}, {PlayerRole, "player"}};
}

ViewerPages::ViewerPages()
    : m_model(std::make_unique<MediaPageModel>())
{
}

ViewerPages::~ViewerPages() = default;

void ViewerPages::open(const QStringList &files, int initialIndex)
{
    m_files = files;
    QStringList kinds;
    for (const QString &path : std::as_const(m_files))
        kinds.append(kindOf(path));
    // The model is reset before the current index moves, so a slot run by the reset still reads
    // the previous index. The signals below come once both agree.
    m_model->reset(m_files, kinds);
    // With three files an initial index of 7 becomes 2 and -1 becomes 0. The empty list is handled
    // apart because its upper bound would be -1, below the lower one.
    m_currentIndex = m_files.isEmpty() ? 0 : qBound(0, initialIndex, int(m_files.size()) - 1);
    emit opened();
    // Emitted even when the number is the same as before, because the title and the current kind
    // also notify through this signal and the files are new.
    emit currentIndexChanged();
}

void ViewerPages::setCurrentIndex(int index)
{
    m_currentIndex = index;
    emit currentIndexChanged();
}

void ViewerPages::setStatus(int index, const QString &status, platform::VideoPlayer *player)
{
    m_model->setPage(index, status, player);
}

// An index outside the rows reads a default row, whose status is "none".
QString ViewerPages::status(int index) const { return m_model->status(index); }

bool ViewerPages::isVideo(const QString &path)
{
    // Matched exactly, so extensionOf has to give the ending in lower case and with its dot.
    static const QStringList endings{QStringLiteral(".mp4"), QStringLiteral(".3gp"), QStringLiteral(".mkv"),
                                     QStringLiteral(".webm"), QStringLiteral(".mov"), QStringLiteral(".avi")};
    return endings.contains(storage::FileNaming::extensionOf(path));
}

bool ViewerPages::isAudio(const QString &path)
{
    static const QStringList endings{QStringLiteral(".mp3"), QStringLiteral(".wav"), QStringLiteral(".aac"),
                                     QStringLiteral(".ogg"), QStringLiteral(".m4a"), QStringLiteral(".flac")};
    return endings.contains(storage::FileNaming::extensionOf(path));
}

QString ViewerPages::kindOf(const QString &path)
{
    if (isVideo(path))
        return QStringLiteral("video");
    if (isAudio(path))
        return QStringLiteral("audio");
    // Whatever has neither a video nor an audio ending counts as an image, a path without an
    // ending included.
    return QStringLiteral("image");
}

QString ViewerPages::currentKind() const { return m_files.isEmpty() ? QString() : kindOf(m_files.value(m_currentIndex)); }

QString ViewerPages::title() const
{
    if (m_files.size() < 2)
        return {};
    return QString::number(m_currentIndex + 1) + QStringLiteral(" / ") + QString::number(m_files.size());
}

// Two to twenty files give as many dots; 1 and 21 both give 0.
int ViewerPages::dotCount() const { return m_files.size() > 1 && m_files.size() <= 20 ? int(m_files.size()) : 0; }

int ViewerPages::nextPlayableIndex(int index) const
{
    for (int i = index + 1; i < m_files.size(); ++i) {
        if (isPlayable(m_files[i]))
            return i;
    }
    return -1;
}

QStringList ViewerPages::playableFiles() const
{
    QStringList out;
    for (const QString &path : m_files) {
        if (isPlayable(path))
            out.append(path);
    }
    return out;
}

// Counts the playable pages before index. For a.mp4, b.jpg, c.mp3, page 2 is queue position 1, and
// page 1 has none because an image is not queued.
std::optional<int> ViewerPages::queueIndexOf(int index) const
{
    if (!contains(index) || !isPlayable(m_files[index]))
        return std::nullopt;
    int position = 0;
    for (int i = 0; i < index; ++i) {
        if (isPlayable(m_files[i]))
            ++position;
    }
    return position;
}

// The inverse of queueIndexOf: for a.mp4, b.jpg, c.mp3, position 1 skips the image and gives page
// 2, and position 2 gives nothing.
std::optional<int> ViewerPages::pageOfQueueIndex(int queueIndex) const
{
    if (queueIndex < 0)
        return std::nullopt;
    int seen = 0;
    for (int i = 0; i < m_files.size(); ++i) {
        if (!isPlayable(m_files[i]))
            continue;
        if (seen == queueIndex)
            return i;
        ++seen;
    }
    return std::nullopt;
}

} // namespace corvane::video
