#include "downloadsui/downloadsopenedentry.h"

#include "downloadsui/downloadspagestate.h"
#include "downloadsui/fileopening.h"

namespace corvane::downloadsui {

DownloadsOpenedEntry::DownloadsOpenedEntry(DownloadsPageState &page)
    : QObject(&page)
    , m_page(page)
{
}

QVariantMap DownloadsOpenedEntry::selectedDownload() const
{
    const DownloadsPageState::Entry *e = m_page.entryByKey(m_key);
    if (!e)
        return {};
    return {{QStringLiteral("key"), e->key()},
            {QStringLiteral("name"), e->item.name},
            {QStringLiteral("path"), e->path},
            {QStringLiteral("taskId"), e->taskId},
            {QStringLiteral("progress"), e->item.progress},
            {QStringLiteral("isComplete"), e->item.isComplete},
            {QStringLiteral("isFailed"), e->item.isFailed}};
}

void DownloadsOpenedEntry::selectDownload(const QString &key)
{
    const DownloadsPageState::Entry *e = m_page.entryByKey(key);
    // Only a finished entry with its file opens; the list never shows a second copy of a row.
    if (!e || !e->item.isComplete || e->path.isEmpty())
        return;
    const QString path = e->path;
    m_page.facts()->probeMediaInfo(path);
    DownloadsInlinePlayer &player = *m_page.player();
    // A second tap on the entry that plays inline lets the player go.
    if (m_key == key && !player.playingFilePath().isEmpty() && player.playingFilePath() == path) {
        collapse();
        player.stopPlayback();
        return;
    }
    if (!FileOpening::isMedia(path)) {
        collapse();
        m_page.opener()->openFile(path);
        return;
    }
    // An audio or video file plays at once: audio in the audio player, a video inline.
    if (m_key != key) {
        m_key = key;
        emit selectedDownloadChanged();
    }
    m_page.opener()->playMedia(path);
}

void DownloadsOpenedEntry::openDownloadedFile(const QString &path)
{
    if (path.isEmpty())
        return;
    if (m_page.lists(path))
        selectDownload(path);
    else
        m_pending = path;
}

void DownloadsOpenedEntry::collapse()
{
    if (m_key.isEmpty())
        return;
    m_key.clear();
    emit selectedDownloadChanged();
}

void DownloadsOpenedEntry::openPending()
{
    if (!m_pending.isEmpty())
        selectDownload(std::exchange(m_pending, {}));
}

void DownloadsOpenedEntry::forget(const QString &key)
{
    if (!key.isEmpty() && m_key == key)
        collapse();
}

void DownloadsOpenedEntry::rekey(const QString &key, const QString &newKey)
{
    if (m_key == key) {
        m_key = newKey;
        emit selectedDownloadChanged();
    }
}

} // namespace corvane::downloadsui
