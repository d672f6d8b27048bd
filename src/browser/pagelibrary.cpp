/*
 * Bookmarks the active tab's page or a given link in the browsing library and turns the outcomes
 * into timed messages on the page's signals. The page is asked for its tab on each call, so no tab
 * is remembered here and a call without one does nothing to the bookmarks. The library's own
 * change signal is forwarded, so the bookmark mark also follows changes made elsewhere.
 */
#include "browser/pagelibrary.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "browser/browsinglibrary.h"
#include "i18n/browserwindowstrings.h"

namespace corvane::browser {

namespace {

QString ui(const char *key) { return i18n::BrowserUIStrings::get(QLatin1String(key)); }

} // namespace

PageLibrary::PageLibrary(std::unique_ptr<Page> page, BrowsingLibrary &library, BrowserPageSignals &out, QObject *parent)
    : QObject(parent)
    , m_page(std::move(page))
    , m_library(library)
    , m_signals(out)
{
    connect(&m_library, &BrowsingLibrary::bookmarksChanged, &m_signals, &BrowserPageSignals::currentBookmarkedChanged);
}

PageLibrary::~PageLibrary() = default;

bool PageLibrary::currentBookmarked() const
{
    const BrowserTab *tab = m_page->activeTab();
    return tab && m_library.isBookmarked(tab->url());
}

void PageLibrary::addBookmark()
{
    BrowserTab *tab = m_page->activeTab();
    if (!tab)
        return;
    switch (m_library.addBookmark(tab->url(), tab->title(), tab->isIncognito())) {
    case BrowsingLibrary::BookmarkResult::Added:
        emit m_signals.messageRequested(ui("bookmark_added"), 2000);
        break;
    case BrowsingLibrary::BookmarkResult::AlreadyBookmarked:
        emit m_signals.messageRequested(ui("already_bookmarked"), 2000);
        break;
    case BrowsingLibrary::BookmarkResult::RefusedPrivate:
        emit m_signals.messageRequested(ui("bookmarks_disabled_incognito"), 2000);
        break;
    case BrowsingLibrary::BookmarkResult::ListFull:
        emit m_signals.messageRequested(ui("bookmark_list_full"), 3000);
        break;
    case BrowsingLibrary::BookmarkResult::Invalid:
        break;
    }
}

void PageLibrary::toggleCurrentBookmark()
{
    BrowserTab *tab = m_page->activeTab();
    if (!tab)
        return;
    // The removal doubles as the test: false sends the page on to addBookmark with its messages,
    // while a successful removal shows no message.
    if (!m_library.removeBookmark(tab->url()))
        addBookmark();
}

void PageLibrary::saveLinkForLater(const QString &url, const QString &text)
{
    // Returning here keeps a private tab's link from reaching the library. Past this point, a
    // false result from the library passes without a message.
    if (m_page->privateTabActive()) {
        emit m_signals.messageRequested(ui("bookmarks_disabled_incognito"), 2000);
        return;
    }
    if (m_library.saveLinkForLater(url, text, false))
        emit m_signals.messageRequested(i18n::BrowserExtraStrings::get(QStringLiteral("link_saved")), 2000);
}

} // namespace corvane::browser
