/*
 * Turns the site store's categories into plain maps for QML, and the user's actions into calls on
 * the store. The lists are built anew at each read; a change in the store comes back as
 * categoriesChanged while the section is shown. Hosts of the home-screen services are filtered out
 * of the lists and refused as picks by the same test. Adding a site takes two steps that share the
 * target category: addSiteTo() remembers it and acceptPick() uses it.
 */
#include "accounts/sitestoresectionstate.h"

#include "accounts/views.h"
#include "home/homepagestate.h"
#include "i18n/catalogregistry.h"
#include "i18n/navigationstrings.h"
#include "navigation/clipboardlinks.h"
#include "navigation/faviconservice.h"
#include "navigation/mediaurl.h"
#include "navigation/searchsuggestions.h"

#include <QCoroTask>

namespace corvane::accounts {

namespace {
QString t(const char *key) { return i18n::MainNavStrings::get(QString::fromLatin1(key)); }

// Letting go of the handle does not cancel the work: a QCoro task starts at once and its coroutine
// runs on to its end.
template <typename T>
void detach(QCoro::Task<T> &&task)
{
    // Store changes finish on their own; the section follows them through the store's notifications.
    [[maybe_unused]] auto running = std::move(task);
}
} // namespace

bool isMainNavHost(const QString &host)
{
    const navigation::MediaSiteDomains &d = navigation::MediaSiteDomains::configured();
    const QString lower = host.toLower();
    for (const QString &domain : {d.youtube, d.instagram, d.tiktok, d.facebook, d.x, d.twitter, d.pinterest,
                                  d.snapchat, d.threads, QString(navigation::SearchSuggestions::googleSearchHost),
                                  d.reddit}) {
        // With "example.com" configured, "Example.COM" matches and "m.example.com" does not.
        if (lower == domain)
            return true;
    }
    return false;
}

QString siteHost(const QString &url) { return navigation::FaviconCacheService::hostOf(url); }

SiteStoreSectionState::SiteStoreSectionState(SiteStoreService &store, QObject *parent)
    : QObject(parent)
    , m_store(&store)
{
}

void SiteStoreSectionView::classBegin() { m_store = &siteStoreOf(*this); }

// hide() does not touch the store, so this also works when the store has gone first.
SiteStoreSectionState::~SiteStoreSectionState() { hide(); }

// Needs a store: a view made by an engine has none before classBegin().
SiteStoreService &SiteStoreSectionState::store() const
{
    return *m_store;
}

QList<SiteStoreEntry> SiteStoreSectionState::visibleSites(const SiteStoreCategory &category)
{
    QList<SiteStoreEntry> out;
    for (const SiteStoreEntry &site : category.sites) {
        if (!isMainNavHost(siteHost(site.url)))
            out.append(site);
    }
    return out;
}

QVariantList SiteStoreSectionState::categories() const
{
    QVariantList out;
    for (const SiteStoreCategory &category : store().categories()) {
        QVariantList sites;
        for (const SiteStoreEntry &site : visibleSites(category)) {
            const QString host = siteHost(site.url);
            // An empty title can come from stored or synced data, since the store's addSite() puts
            // the address in place of a blank one. The label then shows the host.
            sites.append(QVariantMap{{QStringLiteral("url"), site.url},
                                     {QStringLiteral("title"), site.title},
                                     {QStringLiteral("label"), site.title.isEmpty() ? host : site.title},
                                     {QStringLiteral("host"), host}});
        }
        // A category whose sites are all filtered out is still listed, with count 0.
        out.append(QVariantMap{{QStringLiteral("id"), category.id},
                               {QStringLiteral("name"), category.name},
                               {QStringLiteral("count"), int(sites.size())},
                               {QStringLiteral("sites"), sites}});
    }
    return out;
}

bool SiteStoreSectionState::empty() const { return store().isEmpty(); }

void SiteStoreSectionState::show()
{
    if (m_shown)
        return;
    m_shown = true;
    // Connected before load(), and with the shown flag already set, so that the change the load
    // reports gets through.
    m_listener = connect(&store(), &SiteStoreService::changed, this, [this] {
        if (m_shown)
            emit categoriesChanged();
    });
    emit shownChanged();
    // Needed even though load() notifies: a store that is already loaded stays silent, and changes
    // made while hidden were not passed on.
    emit categoriesChanged();
    detach(store().load());
}

void SiteStoreSectionState::hide()
{
    // Comes before the test so that the connection is dropped in any case; a connection that was
    // not made is simply ignored.
    disconnect(m_listener);
    if (!m_shown)
        return;
    m_shown = false;
    emit shownChanged();
}

void SiteStoreSectionState::addCategory(const QString &text)
{
    // Stopped here because the store would give a blank name the default "Category" instead of
    // refusing it.
    if (text.trimmed().isEmpty())
        return;
    detach(store().addCategory(text.trimmed()));
}

void SiteStoreSectionState::renameCategory(const QString &id, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    detach(store().renameCategory(id, text.trimmed()));
}

void SiteStoreSectionState::removeCategory(const QString &id) { detach(store().removeCategory(id)); }

void SiteStoreSectionState::removeSite(const QString &categoryId, const QString &url)
{
    detach(store().removeSite(categoryId, url));
}

QString SiteStoreSectionState::removeConfirmText(const QString &label, const QString &categoryName)
{
    return i18n::catalogText(QStringLiteral("main_nav"), QStringLiteral("site_store_remove_confirm"),
                             {{QStringLiteral("site"), label}, {QStringLiteral("cat"), categoryName}});
}

void SiteStoreSectionState::addSiteTo(const QString &categoryId)
{
    // Kept after a pick, so several picks in a row go into the same category.
    m_target = categoryId;
    emit addSiteSheetRequested(categoryId);
}

void SiteStoreSectionState::acceptPick(const QString &url, const QString &title)
{
    // A pick with no category chosen before it is ignored.
    if (m_target.isEmpty())
        return;
    if (isMainNavHost(siteHost(url))) {
        // The pick is refused either way; a hidden section just shows no message.
        if (m_shown)
            emit messageRequested(t("site_store_already_added"));
        return;
    }
    // The store drops an address the category already holds, without a message.
    detach(store().addSite(m_target, url, title));
}

void SiteStoreSectionState::openSite(const QString &url)
{
    // A synced catalogue may hold any text; only web addresses open.
    if (navigation::ClipboardLinks::isWebAddress(url))
        emit openRequested(url.trimmed());
}

void SiteStoreSectionState::webSearch(const QString &query)
{
    emit openRequested(home::HomePageState::webSearchUrl(query));
}

} // namespace corvane::accounts
