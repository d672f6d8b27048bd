#include "downloadsui/savedlinksbookmarkpickerpagestate.h"

#include "settings/browserprefs.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace corvane::downloadsui {

SavedLinksBookmarkPickerPageState::SavedLinksBookmarkPickerPageState(QObject *parent)
    : QObject(parent)
{
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    // The stored order, so a save changes nothing the user did not touch.
    for (const QString &url : prefs.savedLinksBookmarkUrls()) {
        const QString trimmed = url.trimmed();
        if (!trimmed.isEmpty() && !m_selection.contains(trimmed))
            m_selection.append(trimmed);
    }
    QTimer::singleShot(0, this, &SavedLinksBookmarkPickerPageState::load);
}

void SavedLinksBookmarkPickerPageState::load()
{
    m_bookmarks = SavedLinksBookmarkService::loadBookmarks();
    m_loading = false;
    emit changed();
}

QVariantList SavedLinksBookmarkPickerPageState::shownBookmarks() const
{
    QVariantList rows;
    for (const SavedLinksBookmark &bookmark : m_bookmarks)
        rows.append(QVariantMap{{u"url"_s, bookmark.url},
                                {u"title"_s, bookmark.title},
                                {u"ticked"_s, m_selection.contains(bookmark.url)}});
    return rows;
}

void SavedLinksBookmarkPickerPageState::toggle(const QString &url)
{
    if (!m_selection.removeOne(url))
        m_selection.append(url);
    emit changed();
}

void SavedLinksBookmarkPickerPageState::save()
{
    if (m_saving)
        return;
    m_saving = true;
    emit changed();
    SavedLinksBookmarkService::saveSelection(settings::BrowserPrefs::instance(), m_selection);
    emit saved();
}

} // namespace corvane::downloadsui
