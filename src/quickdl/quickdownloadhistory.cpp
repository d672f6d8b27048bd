/*
 * Keeps the list in memory and the one in the preferences in step and tells listeners through
 * signals. load() fills the list; add() and clear() write the preferences first, then the member,
 * and emit changed() once both agree. store() is a coroutine that hands a link to the function
 * given at construction and, if the object still exists afterwards, ends in a toast.
 */
#include "quickdl/quickdownloadhistory.h"

#include "i18n/browserwindowstrings.h"
#include "platform/clipboard.h"
#include "platform/prefsstore.h"
#include "quickdl/logging.h"
#include "quickdl/quicklinkpreview.h"
#include "quickdl/quicklinks.h"

#include <QPointer>

namespace corvane::quickdl {

QuickDownloadHistory::QuickDownloadHistory(StoreLink storeLink, platform::Clipboard &clipboard, QObject *parent)
    : QObject(parent)
    , m_storeLink(std::move(storeLink))
    , m_clipboard(clipboard)
{
}

void QuickDownloadHistory::load()
{
    m_urls = platform::PrefsStore::instance().getStringList(key).value_or(QStringList{});
    emit changed();
}

void QuickDownloadHistory::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    emit changed();
}

void QuickDownloadHistory::add(const QString &link)
{
    if (m_urls.contains(link) || !QuickLinks::isUrl(link))
        return;
    QStringList list = m_urls;
    list.prepend(link);
    // A full list of 50 becomes 51 with the new link, and the last entry, the oldest, drops out.
    if (list.size() > kCap)
        list.removeLast();
    platform::PrefsStore::instance().setStringList(key, list);
    qCDebug(lcQuickdl) << "history now holds" << list.size() << "links";
    m_urls = list;
    emit changed();
}

void QuickDownloadHistory::clear()
{
    platform::PrefsStore::instance().remove(key);
    m_urls.clear();
    emit changed();
    emit toastRequested(i18n::BrowserExtraStrings::get(QStringLiteral("qdl_history_cleared")), true);
}

void QuickDownloadHistory::copy(const QString &link)
{
    m_clipboard.setText(link);
    emit toastRequested(i18n::BrowserExtraStrings::get(QStringLiteral("qdl_url_copied")), true);
}

// The link is taken by value because the coroutine can be suspended while the caller's string goes
// away.
QCoro::Task<void> QuickDownloadHistory::store(QString link)
{
    // Turns null if the object is deleted during the await; past that point no member may be
    // touched and no signal emitted.
    QPointer<QuickDownloadHistory> self(this);
    bool stored = false;
    if (m_storeLink) {
        try {
            stored = co_await m_storeLink(link, QuickLinkPreview::generateSimpleTitle(link));
        } catch (const std::exception &error) {
            qCWarning(lcQuickdl) << "the link was not saved:" << error.what();
        }
    }
    if (!self)
        co_return;
    if (stored)
        emit toastRequested(i18n::BrowserExtraStrings::get(QStringLiteral("qdl_link_saved")), true);
    else
        emit toastRequested(i18n::BrowserExtraStrings::get(QStringLiteral("qdl_link_save_failed")), false);
}

} // namespace corvane::quickdl
