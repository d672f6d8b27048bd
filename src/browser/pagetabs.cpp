#include "browser/pagetabs.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "browser/logging.h"
#include "browser/tablistmodel.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/mediastrings.h"
#include "platform/clock.h"
#include "settings/browserprefs.h"

#include <algorithm>

namespace corvane::browser {

namespace {

// A tab's title until its page gives one, in the interface's language.
QString newTabTitle()
{
    return i18n::BrowserUIStrings::get(QStringLiteral("new_tab_title"));
}
// The title of a tab opened from another until its page gives one, in the interface's language.
QString loadingTitle()
{
    return i18n::AudioPlayerChromeStrings::get(QStringLiteral("loading"));
}

bool isWebOrLocal(const QString &scheme)
{
    static const QStringList kept = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                                     QStringLiteral("about"), QStringLiteral("blob"), QStringLiteral("corvane")};
    return kept.contains(scheme);
}

// The address a page's request for a child tab names, resolved against the opener; invalid when
// it names nothing to open here (empty, blank, unparsable, relative without a path, script or data).
QUrl childTarget(const QString &address, const BrowserTab *opener)
{
    const QString a = address.trimmed();
    if (a.isEmpty() || a == QLatin1StringView("about:blank"))
        return {};
    const QUrl parsed(a, QUrl::StrictMode);
    if (!parsed.isValid())
        return {};
    QUrl target = parsed;
    if (parsed.scheme().isEmpty()) {
        if (!a.startsWith(QLatin1Char('/')))
            return {};
        target = QUrl(opener->url()).resolved(parsed);
        if (!target.isValid() || target.scheme().isEmpty())
            return {};
    }
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1StringView("javascript") || scheme == QLatin1StringView("data"))
        return {};
    return target;
}

} // namespace

PageTabs::PageTabs(std::unique_ptr<Page> page, BrowserPageSignals &out, QObject *parent)
    : QObject(parent)
    , m_page(std::move(page))
    , m_signals(out)
    , m_tabs(new TabListModel(parent))
{
    // Switched on while private tabs are open: they are kept from now on.
    connect(&settings::BrowserPrefs::instance(), &settings::BrowserPrefs::lockIncognitoTabsChanged, this,
            &PageTabs::persistLockedIncognitoTabs);
}

PageTabs::~PageTabs() = default;

BrowserTab *PageTabs::activeTab() const
{
    return m_tabs->at(m_current);
}

bool PageTabs::privateTabActive() const
{
    const BrowserTab *tab = activeTab();
    return tab && tab->isIncognito();
}

BrowserTab *PageTabs::insertTab(int index, BrowserTab *tab, bool makeCurrent)
{
    tab->setParent(parent());
    m_tabs->insert(index, tab);
    const int at = m_tabs->indexOf(tab);
    if (makeCurrent || m_current < 0)
        setCurrent(at);
    else if (at <= m_current)
        setCurrent(m_current + 1);
    if (tab->isIncognito())
        watchPrivateTab(tab);
    qCDebug(lcBrowser) << "tab opened, private:" << tab->isIncognito();
    return tab;
}

BrowserTab *PageTabs::addNewTab(const QString &initialUrl, bool isIncognito)
{
    return openTabAt(m_tabs->count(), initialUrl, isIncognito);
}

BrowserTab *PageTabs::openTabAt(int index, const QString &initialUrl, bool isIncognito)
{
    if (!mounted())
        return nullptr;
    QString url = initialUrl.trimmed();
    if (url.isEmpty())
        url = isIncognito ? QStringLiteral("about:blank") : m_page->homePage();
    BrowserTab::Options options;
    options.isIncognito = isIncognito;
    auto *tab = new BrowserTab(newTabTitle(), url, options);
    tab->setParent(parent());
    m_page->ensureController(tab);
    insertTab(std::clamp(index, 0, m_tabs->count()), tab, true);
    m_page->markUserInitiatedLoad(tab->id());
    m_page->loadInTab(tab, url);
    if (!isIncognito)
        emit m_signals.ordinaryTabsChanged();
    else
        emit m_signals.privateTabAdded();
    // A blank tab is opened to type an address into.
    if (url == QLatin1StringView("about:blank"))
        emit m_signals.focusAddressRequested();
    return tab;
}

BrowserTab *PageTabs::openChildTab(const QString &address, BrowserTab *opener, bool foreground)
{
    if (!mounted() || !opener || m_tabs->indexOf(opener) < 0)
        return nullptr;
    const QUrl target = childTarget(address, opener);
    if (!target.isValid())
        return nullptr;
    if (!isWebOrLocal(target.scheme().toLower())) {
        m_page->handleExternalLink(target);
        return nullptr;
    }
    const QString url = target.toString();

    if (BrowserTab *existing = recentChildOf(opener, url)) {
        if (foreground)
            switchTab(m_tabs->indexOf(existing));
        return existing;
    }
    int at = 0;
    BrowserTab *tab = newChildTab(opener, url, false, &at);
    insertTab(at, tab, foreground);
    recordChildOpen(opener, url, tab);
    m_page->markUserInitiatedLoad(tab->id());
    m_page->loadInTab(tab, url);
    emit m_signals.ordinaryTabsChanged();
    return tab;
}

void PageTabs::recordChildOpen(BrowserTab *opener, const QString &url, BrowserTab *child)
{
    m_childOpens.append({opener->id(), url, child->id(), platform::Clock::instance().nowMs()});
}

BrowserTab *PageTabs::recentChildOf(BrowserTab *opener, const QString &url)
{
    const qint64 now = platform::Clock::instance().nowMs();
    m_childOpens.removeIf([now](const ChildOpen &o) { return now - o.atMs >= childDedupeMs; });
    for (const ChildOpen &o : std::as_const(m_childOpens)) {
        const int existing = m_tabs->indexOfId(o.childId);
        if (o.openerId == opener->id() && o.url == url && existing >= 0)
            return m_tabs->at(existing);
    }
    return nullptr;
}

BrowserTab *PageTabs::newChildTab(BrowserTab *opener, const QString &url, bool authPopup, int *at)
{
    // After the opener and the children it already has.
    *at = m_tabs->indexOf(opener) + 1;
    while (*at < m_tabs->count() && m_tabs->at(*at)->openerTabId() == opener->id())
        ++*at;
    BrowserTab::Options options;
    options.isIncognito = opener->isIncognito();
    options.isAuthPopup = authPopup;
    options.openerTabId = opener->id();
    options.groupId = opener->groupId();
    options.groupLabel = opener->groupLabel();
    options.cookieStoreId = opener->cookieStoreId();
    auto *tab = new BrowserTab(loadingTitle(), url, options);
    tab->setParent(parent());
    m_page->ensureController(tab);
    return tab;
}

BrowserTab *PageTabs::openChildFromActiveTab(const QString &url)
{
    if (m_tabs->count() == 0)
        return addNewTab(url, false);
    BrowserTab *opener = m_tabs->at(std::clamp(m_current, 0, m_tabs->count() - 1));
    return openChildTab(url, opener, true);
}

void PageTabs::closeTab(int index)
{
    if (index < 0 || index >= m_tabs->count())
        return;
    const int wasCurrent = m_current;
    BrowserTab *tab = m_tabs->take(index);
    rememberClosed(tab, index);
    m_page->forgetTab(tab);
    m_childOpens.removeIf([&](const ChildOpen &o) { return o.childId == tab->id(); });
    const bool wasPrivate = tab->isIncognito();
    tab->deleteLater();
    if (wasPrivate)
        persistLockedIncognitoTabs();
    // A split view is two tabs: it ends when either of them closes or leaves the window, before
    // the next tab becomes the active one (the partner is never put beside another tab).
    if (m_splitPartner == tab || m_splitOwner == tab) {
        m_splitPartner = nullptr;
        m_splitOwner = nullptr;
    }
    settleAfterClose(index, wasCurrent);
    emit splitChanged();
    emit m_signals.ordinaryTabsChanged();
}

void PageTabs::forgetAllTabs()
{
    if (!mounted())
        return;
    const QList<BrowserTab *> old = m_tabs->tabs();
    m_splitPartner = nullptr;
    m_splitOwner = nullptr;
    m_childOpens.clear();
    // The blank tab first, so the page is never without one while the old ones close.
    openTabAt(m_tabs->count(), QStringLiteral("about:blank"), false);
    for (BrowserTab *tab : old) {
        m_tabs->take(m_tabs->indexOf(tab));
        m_page->forgetTab(tab);
        tab->deleteLater();
    }
    m_current = m_tabs->count() - 1;
    emit m_signals.currentIndexChanged();
    m_page->followActiveTab();
    m_recentlyClosed.clear();
    emit recentlyClosedChanged();
    persistLockedIncognitoTabs();
    emit splitChanged();
    emit m_signals.ordinaryTabsChanged();
}

void PageTabs::rememberClosed(const BrowserTab *tab, int index)
{
    // A private tab leaves nothing behind, not even in the list of closed tabs.
    if (tab->isIncognito() || tab->isAuthPopup() || tab->url().isEmpty() || tab->url() == QLatin1StringView("about:blank"))
        return;
    m_recentlyClosed.append({tab->url(), tab->title(), index});
    if (m_recentlyClosed.size() > recentlyClosedCap)
        m_recentlyClosed.removeFirst();
    emit recentlyClosedChanged();
}

void PageTabs::settleAfterClose(int index, int wasCurrent)
{
    const int count = m_tabs->count();
    if (count == 0) {
        m_current = -1;
        emit m_signals.currentIndexChanged();
        m_page->followActiveTab();
        emit m_signals.lastTabClosed();
    } else if (index < wasCurrent) {
        m_current = wasCurrent - 1;
        emit m_signals.currentIndexChanged();
    } else if (index == wasCurrent) {
        m_current = std::min(index, count - 1);
        // The tab that takes its place may be a restored one not shown yet.
        if (BrowserTab *next = activeTab(); next && !next->controller())
            m_page->loadInTab(next, next->url());
        emit m_signals.currentIndexChanged();
        m_page->followActiveTab();
    }
}

void PageTabs::switchTab(int index)
{
    if (index < 0 || index >= m_tabs->count())
        return;
    setCurrent(index);
}

void PageTabs::setCurrent(int index)
{
    if (m_current == index && m_page->followedTab() == m_tabs->at(index))
        return;
    // The split partner's pane becomes the active one; the tab that was active stays beside it.
    BrowserTab *previous = activeTab();
    const bool partnerActivated = m_splitPartner && m_tabs->at(index) == m_splitPartner && previous;
    if (partnerActivated) {
        m_splitPartner = previous;
        m_splitOwner = m_tabs->at(index);
        m_splitPartnerLeft = !m_splitPartnerLeft;
    } else if (m_splitPartner && m_tabs->at(index) != m_splitOwner) {
        // Another tab shown ends the split: its partner belongs beside the tab it was opened with.
        m_splitPartner = nullptr;
        m_splitOwner = nullptr;
    }
    m_current = index;
    // A tab restored from the store gets its view when it is first shown.
    if (BrowserTab *tab = activeTab(); tab && !tab->controller() && !m_holdRestoredLoad)
        m_page->loadInTab(tab, tab->url());
    emit m_signals.currentIndexChanged();
    emit m_signals.currentBookmarkedChanged();
    m_page->followActiveTab();
    emit splitChanged();
    emit m_signals.ordinaryTabsChanged();
}

void PageTabs::reorderDesktopTab(int from, int to)
{
    BrowserTab *active = activeTab();
    if (!m_tabs->move(from, to))
        return;
    const int now = m_tabs->indexOf(active);
    if (now != m_current) {
        m_current = now;
        emit m_signals.currentIndexChanged();
    }
    emit splitChanged();
    emit m_signals.ordinaryTabsChanged();
}

BrowserTab *PageTabs::reopenClosedTab()
{
    if (m_recentlyClosed.isEmpty())
        return nullptr;
    const ClosedTab closed = m_recentlyClosed.takeLast();
    emit recentlyClosedChanged();
    // Back where it was, or at the end when the strip has grown shorter since.
    BrowserTab *tab = openTabAt(closed.index, closed.url, false);
    if (tab && !closed.title.isEmpty())
        tab->setTitle(closed.title);
    return tab;
}

BrowserTab *PageTabs::duplicateTab(int index)
{
    if (!mounted() || index < 0 || index >= m_tabs->count())
        return nullptr;
    const BrowserTab *source = m_tabs->at(index);
    BrowserTab::Options options;
    options.isIncognito = source->isIncognito();
    options.groupId = source->groupId();
    options.groupLabel = source->groupLabel();
    options.cookieStoreId = source->cookieStoreId();
    auto *tab = new BrowserTab(source->title(), source->url(), options);
    tab->setParent(parent());
    m_page->ensureController(tab);
    insertTab(index + 1, tab, true);
    m_page->markUserInitiatedLoad(tab->id());
    m_page->loadInTab(tab, tab->url());
    if (!tab->isIncognito())
        emit m_signals.ordinaryTabsChanged();
    return tab;
}

QList<PageTabs::StoredTab> PageTabs::ordinaryTabs() const
{
    QList<StoredTab> out;
    for (const BrowserTab *tab : m_tabs->tabs()) {
        if (!tab->isIncognito() && !tab->isAuthPopup())
            out.append({tab->url(), tab->title(), tab->id(), tab->isPinned()});
    }
    return out;
}

int PageTabs::ordinaryCurrentIndex() const
{
    const BrowserTab *active = activeTab();
    if (!active || active->isIncognito() || active->isAuthPopup())
        return -1;
    int index = 0;
    for (const BrowserTab *tab : m_tabs->tabs()) {
        if (tab == active)
            return index;
        if (!tab->isIncognito() && !tab->isAuthPopup())
            ++index;
    }
    return -1;
}

void PageTabs::restoreTabs(const QList<StoredTab> &stored, int currentIndex, bool loadCurrent)
{
    if (!mounted() || stored.isEmpty())
        return;
    for (int i = 0; i < stored.size(); ++i) {
        BrowserTab::Options options;
        // A stored id is kept unless a tab of this page already has it.
        if (m_tabs->indexOfId(stored[i].id) < 0)
            options.id = stored[i].id;
        options.isPinned = stored[i].isPinned;
        auto *tab = new BrowserTab(stored[i].title.isEmpty() ? newTabTitle() : stored[i].title, stored[i].url, options);
        tab->setParent(parent());
        m_tabs->insert(i, tab);
    }
    if (m_current >= 0)
        m_current += int(stored.size());
    // Only the tab on screen loads now; the others load when they are first shown.
    m_holdRestoredLoad = !loadCurrent;
    setCurrent(std::clamp(currentIndex, 0, int(stored.size()) - 1));
    m_holdRestoredLoad = false;
}

// ---- The split view and the tab strip's context menu: two tabs side by side, the active one and
// its partner, each in a pane of its own.

int PageTabs::splitPartnerIndex() const
{
    if (!m_splitPartner || m_splitPartner == activeTab())
        return -1;
    return m_tabs->indexOf(m_splitPartner);
}

void PageTabs::openSplitView(int partnerIndex, bool partnerOnLeft)
{
    if (!mounted() || partnerIndex < 0 || partnerIndex >= m_tabs->count() || partnerIndex == m_current)
        return;
    BrowserTab *partner = m_tabs->at(partnerIndex);
    // A tab restored from the store gets its view once it is shown.
    if (!partner->controller())
        m_page->loadInTab(partner, partner->url());
    m_splitPartner = partner;
    m_splitOwner = activeTab();
    m_splitPartnerLeft = partnerOnLeft;
    emit splitChanged();
}

void PageTabs::closeSplitView()
{
    if (!m_splitPartner)
        return;
    m_splitPartner = nullptr;
    m_splitOwner = nullptr;
    emit splitChanged();
}

void PageTabs::splitWithNextTab()
{
    if (!mounted())
        return;
    if (splitPartnerIndex() >= 0)
        closeSplitView();
    else if (m_tabs->count() > 1)
        emit m_signals.splitChooserRequested();
}

void PageTabs::handleDesktopTabContextCommand(int index, const QString &command)
{
    if (!mounted() || index < 0 || index >= m_tabs->count())
        return;
    if (command == QLatin1StringView("duplicate_tab")) {
        duplicateTab(index);
    } else if (command == QLatin1StringView("split_left") || command == QLatin1StringView("split_right")) {
        const bool left = command == QLatin1StringView("split_left");
        if (index != m_current) {
            openSplitView(index, left);
        } else if (m_tabs->count() > 1) {
            // The active tab's own menu: it goes to that side, its neighbour to the other.
            const int neighbour = index + 1 < m_tabs->count() ? index + 1 : index - 1;
            openSplitView(neighbour, !left);
        }
    } else if (command == QLatin1StringView("close_split_view")) {
        closeSplitView();
    }
}

// ---- Private tabs behind the locked folder

void PageTabs::watchPrivateTab(BrowserTab *tab)
{
    connect(tab, &BrowserTab::urlChanged, this, &PageTabs::persistLockedIncognitoTabs);
    connect(tab, &BrowserTab::titleChanged, this, &PageTabs::persistLockedIncognitoTabs);
    persistLockedIncognitoTabs();
}

void PageTabs::persistLockedIncognitoTabs()
{
    if (!mounted() || !settings::BrowserPrefs::instance().lockIncognitoTabs())
        return;
    QList<storage::KeptPrivateTabs::Tab> tabs;
    for (const BrowserTab *tab : m_tabs->tabs()) {
        if (tab->isIncognito() && !tab->isAuthPopup() && !tab->url().isEmpty()
            && tab->url() != QLatin1StringView("about:blank"))
            tabs.append({tab->url(), tab->title()});
    }
    m_page->keepPrivateTabs(tabs);
}

} // namespace corvane::browser
