/*
 * Keeps the list behind the saved-links screen and carries out the actions on its entries. A load
 * reads the stored links, appends the chosen bookmarks and replaces the full list, from which the
 * filter builds the sorted list QML reads. Changes to the search or sort only rebuild that second
 * list, while a finished add, edit or delete goes through the store and then loads again. Work
 * that finishes later holds a guarded pointer to the state, and generation counters discard
 * results that no longer apply.
 */
#include "downloadsui/linkstoragepagestate.h"

#include "desktop/sharehelper.h"
#include "downloadsui/downloadsrouter.h"
#include "downloadsui/downloadsviews.h"
#include "downloadsui/linksites.h"
#include "downloadsui/linkstorageservice.h"
#include "downloadsui/logging.h"
#include "downloadsui/ogfetcher.h"
#include "downloadsui/savedlinksbookmarkpickerpagestate.h"
#include "downloadsui/savedlinksbookmarkservice.h"
#include "i18n/navigationstrings.h"
#include "navigation/browsersession.h"
#include "uikit/platformglyphs.h"
#include "platform/appnavigator.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/desktoplayers.h"
#include "platform/sharesheet.h"
#include "platform/zone.h"
#include "settings/browserprefs.h"
#include "uikit/qmltables.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace corvane::downloadsui {

LinkStoragePageState::LinkStoragePageState(QObject *parent)
    : QObject(parent)
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    // The preference itself is the value behind includeBookmarks, so its change signal is passed
    // on here, before the reload that adds or removes the bookmark entries.
    connect(&prefs, &settings::BrowserPrefs::includeBookmarksInSavedLinksChanged, this, [this] {
        emit includeBookmarksChanged();
        load();
    });
    connect(&prefs, &settings::BrowserPrefs::savedLinksBookmarkUrlsChanged, this, &LinkStoragePageState::load);
    load();
}

// The delegated constructor has already loaded by the time the store is set. That works because
// load reads through the static getAll and needs no store. The store is borrowed, not owned, so it
// has to outlive its use here.
LinkStoragePageState::LinkStoragePageState(LinkStorageService &store, QObject *parent)
    : LinkStoragePageState(parent)
{
    m_store = &store;
}

LinkStoragePageState::~LinkStoragePageState() = default;

void LinkStoragePageState::classBegin()
{
    // A store given to the constructor is kept; the engine's table is asked only when there is
    // none.
    if (!m_store)
        m_store = &uikit::tableOf<SavedLinksViews>(*this).links;
}

bool LinkStoragePageState::includeBookmarks() const
{
    return settings::BrowserPrefs::instance().includeBookmarksInSavedLinks();
}

void LinkStoragePageState::setSortBy(const QString &key)
{
    if (m_sortBy == key)
        return;
    // The key is not checked: applyFilter knows "oldest" and "title" and sorts anything else
    // newest first.
    m_sortBy = key;
    applyFilter();
}

void LinkStoragePageState::setGridView(bool grid)
{
    if (m_gridView == grid)
        return;
    m_gridView = grid;
    emit gridViewChanged();
}

void LinkStoragePageState::setAccent(const QColor &accent)
{
    if (m_accent == accent)
        return;
    m_accent = accent;
    // Card colours are worked out from the accent when an entry is read, so the filtered list can
    // stay as it is and QML only has to read it again.
    emit linksChanged();
}

void LinkStoragePageState::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    emit linksChanged();
}

void LinkStoragePageState::chooseBookmarks()
{
    QPointer<LinkStoragePageState> self(this);
    platform::AppNavigator::instance().pushForResult(SavedLinksBookmarkPickerPageState::page(), {}, [self](const QVariant &) {
        if (self)
            self->load();
    });
}

// Runs to its end in one call. Only handlers of the signals it emits can start another load inside
// it, and the generation number then makes the outer one give up its result.
void LinkStoragePageState::load()
{
    const int generation = ++m_loadGeneration;
    // The flag starts out true, so the first load emits nothing here and only finishLoad reports
    // the change.
    if (!m_loading) {
        m_loading = true;
        emit loadingChanged();
    }
    const LinksResult stored = LinkStorageService::getAll();
    if (!stored) {
        qCWarning(lcDownloadsUi) << "the saved links cannot be read:" << stored.error();
        // The empty list passed here is not used: with ok false the entries already shown stay,
        // and only the loading state ends.
        finishLoad(generation, {}, false);
        return;
    }
    QList<StoredLink> links = stored.value();
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    if (prefs.includeBookmarksInSavedLinks()) {
        const QSet<QString> chosen = SavedLinksBookmarkService::selectedUrls(prefs);
        QSet<QString> storedUrls;
        for (const StoredLink &link : links)
            storedUrls.insert(link.url);
        for (const SavedLinksBookmark &bookmark : SavedLinksBookmarkService::loadBookmarks()) {
            // URLs are compared as exact strings. With a and b chosen and a already stored, only b
            // is added, so a stored link takes precedence over its bookmark.
            if (!chosen.contains(bookmark.url) || storedUrls.contains(bookmark.url))
                continue;
            StoredLink entry;
            // The store makes its ids from digits alone, so the prefix keeps a bookmark's id from
            // matching one of them.
            entry.id = QStringLiteral("bookmark:") + QString::number(qHash(bookmark.url));
            entry.url = bookmark.url;
            entry.title = bookmark.title;
            entry.createdAt = LinkTime::fromDateTime(bookmark.addedAt);
            entry.updatedAt = entry.createdAt;
            entry.isBookmark = true;
            links.append(entry);
        }
    }
    finishLoad(generation, std::move(links), true);
}

void LinkStoragePageState::finishLoad(int generation, QList<StoredLink> links, bool ok)
{
    // A newer load has taken over and clears the loading flag itself, so this one must leave both
    // the list and the flag alone.
    if (generation != m_loadGeneration)
        return;
    if (ok)
        m_links = std::move(links);
    m_loading = false;
    applyFilter();
    emit loadingChanged();
}

void LinkStoragePageState::setSearchText(const QString &text)
{
    m_query = text.toLower();
    applyFilter();
}

// Rebuilds the visible list from the full one, so a shorter search brings back entries that an
// earlier one hid. The query is already lower-cased, and an entry stays if its title or its URL
// contains it.
void LinkStoragePageState::applyFilter()
{
    m_visible.clear();
    for (const StoredLink &link : std::as_const(m_links)) {
        if (m_query.isEmpty() || link.title.toLower().contains(m_query) || link.url.toLower().contains(m_query))
            m_visible.append(link);
    }
    if (m_sortBy == QLatin1String("oldest")) {
        std::stable_sort(m_visible.begin(), m_visible.end(),
                         [](const StoredLink &a, const StoredLink &b) { return a.createdAt.micros < b.createdAt.micros; });
    } else if (m_sortBy == QLatin1String("title")) {
        // Code unit by code unit: capitals before small letters, no locale rules.
        std::stable_sort(m_visible.begin(), m_visible.end(),
                         [](const StoredLink &a, const StoredLink &b) { return a.title.compare(b.title) < 0; });
    } else {
        // Creation times 100, 300 and 200 come out as 300, 200, 100. The sort is stable, so
        // entries of equal time keep their loaded order, stored links before bookmarks.
        std::stable_sort(m_visible.begin(), m_visible.end(),
                         [](const StoredLink &a, const StoredLink &b) { return a.createdAt.micros > b.createdAt.micros; });
    }
    emit linksChanged();
}

QVariantMap LinkStoragePageState::siteOf(const QString &url) const
{
    const LinkSites::Glyph glyph = LinkSites::platformIcon(url);
    return {{QStringLiteral("host"), LinkSites::hostLabel(url)},
            {QStringLiteral("color"), LinkSites::cardColor(url, m_accent, m_dark)},
            {QStringLiteral("glyph"), QString::fromUcs4(&glyph.codePoint, 1)},
            {QStringLiteral("family"), glyph.brand ? uikit::PlatformGlyphs::brandsFamily()
                                                   : uikit::PlatformGlyphs::solidFamily()},
            {QStringLiteral("quick"), LinkSites::isQuickDownloadable(url)}};
}

QVariantMap LinkStoragePageState::entryOf(const StoredLink &link) const
{
    QVariantMap entry = siteOf(link.url);
    entry.insert(QStringLiteral("id"), link.id);
    entry.insert(QStringLiteral("url"), link.url);
    entry.insert(QStringLiteral("title"), link.title);
    // A missing image or description becomes an empty string, so QML finds the same keys in each
    // entry.
    entry.insert(QStringLiteral("ogImage"), link.ogImage.value_or(QString()));
    entry.insert(QStringLiteral("ogDesc"), link.ogDesc.value_or(QString()));
    entry.insert(QStringLiteral("isBookmark"), link.isBookmark);
    // The age is taken against the clock at the time of reading and moves on only when the entry
    // is read again.
    entry.insert(QStringLiteral("age"),
                 LinkSites::ageText(link.createdAt.toDateTime(), platform::Clock::instance().now()));
    return entry;
}

QVariantList LinkStoragePageState::visibleLinks() const
{
    QVariantList out;
    for (const StoredLink &link : m_visible)
        out.append(entryOf(link));
    return out;
}

QVariantMap LinkStoragePageState::linkById(const QString &id) const
{
    // Searches the full list, so an entry hidden by the current search is still found.
    for (const StoredLink &link : m_links) {
        if (link.id == id)
            return entryOf(link);
    }
    return {};
}

void LinkStoragePageState::copyLink(const QString &url)
{
    uikit::tableOf<platform::DesktopLayers>(*this).clipboard.setText(url);
    emit messageRequested(i18n::LinkStorageStrings::get(QStringLiteral("link_copied_short")));
}

namespace {

// The link goes to the share sheet cleaned as every shared link is. A desktop without a share
// sheet (or one that failed to show) gets the same cleaned link on the clipboard and the "copied"
// bar instead, so the action always does something the user can see.
QCoro::Task<> shareOrCopy(QPointer<LinkStoragePageState> self, QString url)
{
    // The task starts running at once, while the caller's object still exists, so self can be used
    // unchecked up to the first wait. After that it has to be tested.
    desktop::ShareHelper &helper = uikit::tableOf<desktop::ShareViews>(*self).share;
    const platform::DesktopLayers &desktop = uikit::tableOf<platform::DesktopLayers>(*self);
    platform::ShareSheet &sheet = desktop.shareSheet;
    const QString link = co_await helper.cleanLink(url, desktop.http);
    const std::optional<platform::ShareOutcome> outcome = co_await helper.shareText(sheet, link, QString(), QRectF());
    // Closing the sheet without sharing is the user's own choice and counts as handled. Any other
    // outcome, or none at all, leads to the copy.
    if (outcome == platform::ShareOutcome::Shared || outcome == platform::ShareOutcome::Dismissed)
        co_return;
    qCInfo(lcDownloadsUi) << "no share sheet for a saved link: copied it instead";
    if (self)
        self->copyLink(link);
}

} // namespace

void LinkStoragePageState::shareLink(const QString &url)
{
    if (url.trimmed().isEmpty())
        return;
    platform::Zone::spawn(shareOrCopy(QPointer<LinkStoragePageState>(this), url));
}

void LinkStoragePageState::deleteLink(const QString &id)
{
    if (!m_store) {
        qCWarning(lcDownloadsUi) << "a saved link could not be deleted: the screen has no store of links";
        return;
    }
    QPointer<LinkStoragePageState> self(this);
    // The list is reloaded only after the store reports success; a failure is logged and the list
    // stays as it was.
    m_store->remove(id).then([self](const LinkStatus &status) {
        if (!status)
            qCWarning(lcDownloadsUi) << "a saved link could not be deleted:" << status.error();
        else if (self)
            self->load();
    });
}

void LinkStoragePageState::openInQuickDownloader(const QString &url)
{
    if (!LinkSites::isQuickDownloadable(url))
        return;
    emit quickDownloadRequested(url);
    uikit::tableOf<DownloadsViews>(*this).router.openQuickDownload(url);
}

void LinkStoragePageState::openInBrowser(const QString &url)
{
    // The screen closes first (its opener takes it off its stack), so the browser page the link
    // opens in is the one on top.
    emit browserPageRequested(url);
    navigation::BrowserSession::instance().openInNewTab(url);
}

QString LinkStoragePageState::withScheme(const QString &url)
{
    return url.startsWith(QLatin1String("http")) ? url : QStringLiteral("https://") + url;
}

void LinkStoragePageState::resetPreview()
{
    // Fetches still running carry the old number and return without touching the counter, which is
    // why it can be set to zero here.
    ++m_previewGeneration;
    m_fetching = 0;
    m_fetchedImage.reset();
    m_fetchedDesc.reset();
    emit previewChanged();
}

void LinkStoragePageState::fetchPreview(const QString &urlText)
{
    const QString url = urlText.trimmed();
    if (url.isEmpty())
        return;
    // A count rather than a flag, because fetches can overlap: with two running it goes from 2 to
    // 1 to 0, and fetching stays true until the last one ends.
    ++m_fetching;
    emit previewChanged();
    QPointer<LinkStoragePageState> self(this);
    const int generation = m_previewGeneration;
    OGFetcher::fetch(uikit::tableOf<platform::DesktopLayers>(*this).http, QUrl(withScheme(url))).then([self, generation](const OGFetcher::Preview &preview) {
        // A fetch that ends after its sheet closed has nowhere to go.
        if (!self || generation != self->m_previewGeneration)
            return;
        self->m_fetching = std::max(0, self->m_fetching - 1);
        self->m_fetchedImage = preview.image;
        self->m_fetchedDesc = preview.desc;
        // The title is not kept here; the sheet receives it by signal and hands its own text back
        // to saveLink.
        if (preview.title)
            emit self->previewTitleFetched(*preview.title);
        emit self->previewChanged();
    });
}

// True means the request went to the store, not that it succeeded; the outcome comes through saved
// or saveFailed, possibly before this returns. False means nothing was sent: a blank URL, no
// store, or an id that is not an editable link.
bool LinkStoragePageState::saveLink(const QString &editingId, const QString &urlText, const QString &titleText)
{
    const QString trimmedUrl = urlText.trimmed();
    if (trimmedUrl.isEmpty())
        return false;
    if (!m_store) {
        qCWarning(lcDownloadsUi) << "a saved link could not be stored: the screen has no store of links";
        return false;
    }
    const QString url = withScheme(trimmedUrl);
    QString title = titleText.trimmed();
    if (title.isEmpty())
        title = LinkSites::platformName(url);
    const std::optional<QString> image = m_fetchedImage;
    const std::optional<QString> desc = m_fetchedDesc;
    QPointer<LinkStoragePageState> self(this);
    // Shared by add and edit, with an empty error standing for success.
    const auto finished = [self](const QString &error) {
        if (!self)
            return;
        if (!error.isEmpty()) {
            qCWarning(lcDownloadsUi) << "a saved link could not be stored:" << error;
            emit self->saveFailed(error);
            return;
        }
        emit self->saved();
        self->load();
    };
    if (editingId.isEmpty()) {
        m_store->add(url, title, image, desc).then([finished](const LinkResult &result) {
            finished(result ? QString() : result.error());
        });
        return true;
    }
    const auto stored = std::find_if(m_links.cbegin(), m_links.cend(), [&editingId](const StoredLink &l) {
        // Bookmark entries sit in the same list but do not belong to the store, so they cannot be
        // edited here.
        return l.id == editingId && !l.isBookmark;
    });
    if (stored == m_links.cend())
        return false;
    // Starting from a copy keeps the id, the creation time and the other fields the sheet does not
    // edit.
    StoredLink edited = *stored;
    edited.url = url;
    edited.title = title;
    // Without a newly fetched image the link keeps the one it had, and the description below
    // follows the same rule.
    if (image)
        edited.ogImage = image;
    if (desc)
        edited.ogDesc = desc;
    m_store->update(edited).then([finished](const LinkStatus &status) {
        finished(status ? QString() : status.error());
    });
    return true;
}

} // namespace corvane::downloadsui
