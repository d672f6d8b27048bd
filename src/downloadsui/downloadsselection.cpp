/*
 * Keeps the selected keys and the mode flag for the downloads page, and runs deletion and sharing
 * over them. User actions change the state, then have the page publish its rows, then emit
 * selectionChanged. forget() and rekey() adjust the keys and emit only when one was really
 * selected, leaving the publishing aside. Both bulk actions finish through end(), though sharing
 * does so only once the share sheet reports success.
 */
#include "downloadsui/downloadsselection.h"

#include "downloadsui/downloadspagestate.h"
#include "downloadsui/logging.h"
#include "i18n/downloadpagestrings.h"

#include <QFileInfo>

namespace corvane::downloadsui {

namespace {

QString ds(const char *key, const i18n::Params &params = {})
{
    return i18n::DownloadStrings::get(QString::fromLatin1(key), params);
}

QString filesWord(qsizetype count)
{
    // Zero takes the plural form, as does any count but 1.
    return ds(count == 1 ? "file_singular" : "file_plural");
}

} // namespace

DownloadsSelection::DownloadsSelection(DownloadsPageState &page)
    : QObject(&page)
    , m_page(page)
{
}

void DownloadsSelection::toggleSelectionMode()
{
    m_selectionMode = !m_selectionMode;
    if (!m_selectionMode)
        m_selected.clear();
    m_page.publish();
    emit selectionChanged();
}

void DownloadsSelection::toggleItemSelection(const QString &key)
{
    if (m_selected.contains(key))
        m_selected.removeAll(key);
    else
        m_selected.append(key);
    // The mode follows the selection: picking a first entry turns it on, letting the last one go
    // turns it off.
    if (m_selectionMode && m_selected.isEmpty())
        m_selectionMode = false;
    else if (!m_selected.isEmpty())
        m_selectionMode = true;
    m_page.publish();
    emit selectionChanged();
}

void DownloadsSelection::selectAllItems()
{
    // Adds to what is selected already, so picks made in another tab stay. The contains() check
    // keeps each key in the list once, which rekey() relies on.
    for (const DownloadRow &r : m_page.tabAt(m_page.currentTabIndex())->rows())
        if (!m_selected.contains(r.key))
            m_selected.append(r.key);
    m_page.publish();
    emit selectionChanged();
}

void DownloadsSelection::deselectAllItems()
{
    // Leaves the mode as it is, unlike end(), so the user can go on picking.
    m_selected.clear();
    m_page.publish();
    emit selectionChanged();
}

void DownloadsSelection::end()
{
    m_selected.clear();
    m_selectionMode = false;
    m_page.publish();
    emit selectionChanged();
}

int DownloadsSelection::deleteSelectedItems()
{
    int deleted = 0;
    int failures = 0;
    // Works on a copy, because forget() changes m_selected and may be called for an entry while
    // the loop runs.
    const QStringList keys = m_selected;
    for (const QString &key : keys) {
        if (!m_page.lists(key))
            continue;
        const platform::Result<bool> dropped = m_page.dropEntry(key, true);
        if (!dropped.ok()) {
            qCWarning(lcDownloadsUi) << "Failed to delete" << m_page.nameOf(key);
            ++failures;
            continue;
        }
        // An entry dropped without a true value counts neither as deleted nor as failed. With five
        // keys, one no longer listed, one failing, one answering false and two answering true, the
        // message and the counts say 2 deleted, 1 failed.
        if (dropped.value())
            ++deleted;
    }
    end();
    if (failures > 0)
        m_page.showMessage(ds("delete_some_failed", {{QStringLiteral("deleted"), QString::number(deleted)}, {QStringLiteral("failed"), QString::number(failures)}}));
    else
        m_page.showMessage(ds("deleted_multiple", {{QStringLiteral("count"), QString::number(deleted)},
                                                   {QStringLiteral("files"), filesWord(deleted)}}));
    return deleted;
}

void DownloadsSelection::shareSelectedItems()
{
    QStringList paths;
    // Entries without a path or without a regular file on disk are left out silently; the user
    // hears of it only if nothing remains to share.
    for (const QString &key : std::as_const(m_selected))
        if (const QString path = m_page.pathOf(key); !path.isEmpty() && QFileInfo(path).isFile())
            paths.append(path);
    // The copies are kept for 10 seconds.
    const QList<platform::SharedFile> copies = m_page.sharing()->makeShareCopies(paths, true, 10'000);
    if (copies.isEmpty()) {
        m_page.showMessage(ds("no_files_to_share"));
        return;
    }
    m_page.sharing()->share(copies, [this](platform::ShareOutcome outcome) {
        if (outcome == platform::ShareOutcome::Unavailable) {
            m_page.showMessage(ds("share_retry_many"));
            return;
        }
        // Any other outcome leaves the selection in place, so the user can try again with the same
        // entries.
        if (outcome == platform::ShareOutcome::Shared)
            end();
    });
}

void DownloadsSelection::forget(const QString &key)
{
    if (m_selected.removeAll(key) > 0)
        emit selectionChanged();
}

void DownloadsSelection::rekey(const QString &key, const QString &newKey)
{
    if (const qsizetype i = m_selected.indexOf(key); i >= 0) {
        // Replaced in place, so the entry keeps its position in the selection.
        m_selected[i] = newKey;
        emit selectionChanged();
    }
}

} // namespace corvane::downloadsui
