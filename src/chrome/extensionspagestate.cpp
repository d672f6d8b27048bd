/*
 * Turns the script store's entries into the cards and rows of the extensions page and carries the
 * page's actions back to the store. The store must be set, by a C++ maker or in classBegin, before
 * anything is read; after that listChanged tells the view to read again. Installs run as
 * coroutines that hold the busy flag and put a review to the user through a promise that
 * answerReview settles. Since the page may go during any wait, they check a weak pointer to it
 * before they touch a member again.
 */
#include "chrome/extensionspagestate.h"
#include "uikit/pictureprovider.h"

#include "platform/appnavigator.h"

#include "accounts/browsersyncservice.h"
#include "accounts/views.h"
#include "chrome/logging.h"
#include "extensions/extensionpermissionpresenter.h"
#include "extensions/installmessage.h"
#include "filtering/packagereview.h"
#include "filtering/userscriptviews.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/catalogregistry.h"
#include "platform/clock.h"
#include "platform/desktoplayers.h"
#include "platform/filepicker.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "uikit/qmltables.h"

#include <QCoroFuture>

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace corvane::chrome {

using filtering::UserScript;
using filtering::UserScriptService;

namespace {

// A catalog text, or the fallback when the catalog has none.
QString ds(const char *catalog, const QString &key, const QString &fallback = {})
{
    // An empty text and one equal to its key both count as missing, so a raw key does not reach
    // the screen; without a fallback the label is then empty.
    const QString text = i18n::catalogText(QString::fromLatin1(catalog), key);
    return text.isEmpty() || text == key ? fallback : text;
}
QString extra(const char *key, const QString &fallback = {}) { return ds("browser_extra", QString::fromLatin1(key), fallback); }
QString bookmark(const char *key) { return ds("bookmark", QString::fromLatin1(key)); }

QString withCount(const char *key, qsizetype n)
{
    return i18n::catalogText(QStringLiteral("browser_extra"), QString::fromLatin1(key), {{QStringLiteral("n"), QString::number(n)}});
}

// Only this exact spelling counts as all pages; cardOf accepts a second one, for host permissions
// alone.
bool isAllPages(const QString &pattern) { return pattern == QLatin1StringView("*://*/*"); }

// The review shows a script's pages and its grants each this far, as the script's card does (a
// package's rows are one a kind of access, and need no limit).
constexpr qsizetype kReviewListLines = 8;

// A list as the review shows it: its first lines, then how many more there are. A block may name
// hundreds of thousands of pages, and each line shown is an item the screen makes.
QStringList shownLines(const QStringList &lines, qsizetype shown)
{
    // Ten lines with a limit of 8 give the first 8 and a line that counts 2 more, so the result
    // has at most one line over the limit.
    if (lines.size() <= shown)
        return lines;
    QStringList out = lines.mid(0, shown);
    out.append(withCount("ext_more_count", lines.size() - shown));
    return out;
}

bool isWebAddress(const QString &address)
{
    // QUrl lower-cases the scheme as it parses, so capitals in it pass too. The host is required
    // because a bare scheme can still parse as a valid address.
    const QUrl url(address);
    return url.isValid() && (url.scheme() == QLatin1StringView("http") || url.scheme() == QLatin1StringView("https"))
           && !url.host().isEmpty();
}

// The first occurrence of "Exception: " goes: the store's messages read as they stand.
QString cleanMessage(QString text)
{
    // Only the first occurrence is cut, wherever it stands; 11 is the length of the searched text,
    // its trailing space included.
    const qsizetype at = text.indexOf(QLatin1StringView("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

// A type that is not named here is labelled as a script; kindColour and kindIcon fall through in
// the same way, to the accent and the code icon.
QString kindLabel(const QString &type)
{
    if (type == QLatin1StringView("crx"))
        return QStringLiteral("Chrome");
    if (type == QLatin1StringView("xpi"))
        return QStringLiteral("Firefox");
    if (type == QLatin1StringView("builtin"))
        return bookmark("ext_builtin");
    return extra("ext_type_script");
}

QString kindColour(const QString &type)
{
    if (type == QLatin1StringView("crx"))
        return QStringLiteral("#4285F4");
    if (type == QLatin1StringView("xpi"))
        return QStringLiteral("#FF7139");
    if (type == QLatin1StringView("builtin"))
        return QStringLiteral("#34C759");
    return {}; // the accent
}

QString kindIcon(const QString &type)
{
    if (type == QLatin1StringView("crx") || type == QLatin1StringView("xpi"))
        return QStringLiteral("extension");
    if (type == QLatin1StringView("builtin"))
        return QStringLiteral("shield");
    return QStringLiteral("code");
}

QString grantLabel(QString grant)
{
    // "GM_setValue" becomes "setValue". Underscores that remain turn into spaces, so
    // "window_close" reads "window close".
    const qsizetype at = grant.indexOf(QLatin1StringView("GM_"));
    if (at >= 0)
        grant.remove(at, 3);
    return grant.replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

ExtensionsPageState::ExtensionsPageState(QObject *parent)
    : QObject(parent)
{
    // Developer mode and the pins live in BrowserPrefs, so the page passes on their changes from
    // there. The mode needs both signals because the cards' devLine depends on it as well.
    auto &prefs = settings::BrowserPrefs::instance();
    connect(&prefs, &settings::BrowserPrefs::developerExtensionsEnabledChanged, this, [this] {
        emit developerModeChanged();
        emit listChanged();
    });
    connect(&prefs, &settings::BrowserPrefs::pinnedExtensionIdsChanged, this, &ExtensionsPageState::listChanged);
}

ExtensionsPageState::~ExtensionsPageState()
{
    // A review still open is answered with no, so that the coroutine waiting on its future resumes
    // and ends instead of waiting for good. The result goes in before finish, since a finished
    // promise takes no more results.
    for (const auto &promise : std::as_const(m_reviews)) {
        promise->addResult(false);
        promise->finish();
    }
}

ExtensionsPageState::ExtensionsPageState(UserScriptService &store, accounts::BrowserSyncService &sync, platform::FilePicker &picker, QObject *parent)
    : ExtensionsPageState(parent)
{
    // The store goes in before classBegin, which looks one up only while m_store is null and then
    // connects whichever it has.
    m_store = &store;
    m_given = {.sync = &sync, .picker = &picker};
    classBegin();
}

// The store QML's engine has, unless a maker in C++ handed one in.
void ExtensionsPageState::classBegin()
{
    if (!m_store)
        m_store = &filtering::userScriptsOf(*this);
    connect(m_store, &UserScriptService::events, this, &ExtensionsPageState::listChanged);
    emit listChanged();
}

void ExtensionsPageState::setFilterId(const QString &id)
{
    if (m_filter == id)
        return;
    m_filter = id;
    emit listChanged();
}

void ExtensionsPageState::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit listChanged();
}

bool ExtensionsPageState::developerMode() const
{
    return settings::BrowserPrefs::instance().developerExtensionsEnabled();
}

void ExtensionsPageState::setDeveloperMode(bool on)
{
    // Nothing is announced here: BrowserPrefs reports the change and the constructor's connections
    // pass it on.
    settings::BrowserPrefs::instance().setDeveloperExtensionsEnabled(on);
}

// Gives the store's visible entries that pass both the filter and the search, in the store's
// order. An empty or unknown filter keeps them all, and an empty query does not narrow the list.
QList<UserScript> ExtensionsPageState::visibleScripts() const
{
    QList<UserScript> out;
    const QString needle = m_query.toLower();
    for (const UserScript &entry : m_store->visibleScripts()) {
        const QString &type = entry.sourceType;
        bool keep = true;
        // The "crx" filter stands for both kinds of package, so an entry of type "xpi" passes it
        // too; the next two filters compare the type as it is.
        if (m_filter == QLatin1StringView("crx"))
            keep = type == QLatin1StringView("crx") || type == QLatin1StringView("xpi");
        else if (m_filter == QLatin1StringView("userscript") || m_filter == QLatin1StringView("builtin"))
            keep = type == m_filter;
        else if (m_filter == QLatin1StringView("enabled"))
            keep = entry.enabled;
        // The search only narrows what the filter let through. A hit in one of the three fields is
        // enough, and both sides are lower-cased, so "DARK" finds "Dark pages".
        if (keep && !needle.isEmpty())
            keep = UserScriptService::shownName(entry).toLower().contains(needle) || UserScriptService::shownDescription(entry).toLower().contains(needle)
                   || entry.author.toLower().contains(needle);
        if (keep)
            out.append(entry);
    }
    return out;
}

// The counts go by the store and not by visibleScripts() of the page, so they hold still while the
// user filters or searches. Built-in entries are in this total and among the enabled ones, but in
// neither addonCount nor scriptCount.
int ExtensionsPageState::totalCount() const { return int(m_store->visibleScripts().size()); }

int ExtensionsPageState::enabledCount() const
{
    const auto all = m_store->visibleScripts();
    return int(std::count_if(all.begin(), all.end(), [](const UserScript &e) { return e.enabled; }));
}

int ExtensionsPageState::addonCount() const
{
    const auto all = m_store->visibleScripts();
    return int(std::count_if(all.begin(), all.end(), [](const UserScript &e) {
        return e.sourceType == QLatin1StringView("crx") || e.sourceType == QLatin1StringView("xpi");
    }));
}

int ExtensionsPageState::scriptCount() const
{
    const auto all = m_store->visibleScripts();
    return int(std::count_if(all.begin(), all.end(), [](const UserScript &e) { return e.sourceType == QLatin1StringView("userscript"); }));
}

QVariantList ExtensionsPageState::cards() const
{
    QVariantList out;
    uikit::PictureProvider::attachFor(this);
    // Read once for the whole list and handed to each card, rather than fetched again for every
    // entry.
    const QStringList pinned = settings::BrowserPrefs::instance().pinnedExtensionIds();
    for (const UserScript &entry : visibleScripts())
        out.append(cardOf(entry, m_expanded.contains(entry.id), developerMode(), pinned));
    return out;
}

// Builds one card from its arguments, without using the page's members. The long lists are cut
// here, so the view gets few items even from an entry that names very many pages.
QVariantMap ExtensionsPageState::cardOf(const UserScript &entry, bool expanded, bool developerMode, const QStringList &pinned)
{
    QVariantMap card;
    const QString &type = entry.sourceType;
    const bool builtin = type == QLatin1StringView("builtin");
    card[QStringLiteral("id")] = entry.id;
    card[QStringLiteral("name")] = UserScriptService::shownName(entry);
    card[QStringLiteral("description")] = UserScriptService::shownDescription(entry);
    card[QStringLiteral("author")] = entry.author;
    card[QStringLiteral("version")] = entry.version;
    card[QStringLiteral("enabled")] = entry.enabled;
    card[QStringLiteral("expanded")] = expanded;
    card[QStringLiteral("kindLabel")] = kindLabel(type);
    card[QStringLiteral("kindColour")] = kindColour(type);
    card[QStringLiteral("kindIcon")] = kindIcon(type);
    card[QStringLiteral("icon")] = entry.iconSource();

    // The summary chips.
    const QStringList &matches = entry.matchPatterns;
    QStringList chips;
    // No pattern at all reads the same as the single all-pages pattern. From two patterns on the
    // chip gives their number, even if one of them covers all pages.
    chips.append(matches.isEmpty() || (matches.size() == 1 && isAllPages(matches.first()))
                     ? extra("ext_all_pages")
                     : withCount("ext_n_sites", matches.size()));
    chips.append(runAtShortLabel(entry.runAt));
    if (!entry.grants.isEmpty())
        chips.append(withCount("ext_n_apis", entry.grants.size()));
    card[QStringLiteral("chips")] = chips;
    // Only the "crx" type gets this line, and only in developer mode; "xpi" entries do not.
    card[QStringLiteral("devLine")] = developerMode && type == QLatin1StringView("crx");

    // The details.
    QStringList runsOn;
    for (const QString &p : matches.mid(0, 8))
        runsOn.append(isAllPages(p) ? extra("ext_all_pages") : shortenPattern(p));
    // Twelve patterns give eight lines and a ninth that counts 4 more.
    if (matches.size() > 8)
        runsOn.append(withCount("ext_more_count", matches.size() - 8));
    card[QStringLiteral("runsOn")] = runsOn;
    QStringList excludes;
    // Excluded pages stop at four, with no line for the rest.
    for (const QString &p : entry.excludePatterns.mid(0, 4))
        excludes.append(shortenPattern(p));
    card[QStringLiteral("excludes")] = excludes;
    card[QStringLiteral("timing")] = runAtLabel(entry.runAt);
    QStringList grants;
    for (const QString &g : entry.grants.mid(0, 8))
        grants.append(grantLabel(g));
    if (entry.grants.size() > 8)
        grants.append(withCount("ext_more_count", entry.grants.size() - 8));
    card[QStringLiteral("grants")] = grants;
    // The title counts all the grants, including those the list above leaves out.
    card[QStringLiteral("grantsTitle")] =
        extra("ext_capabilities") + QStringLiteral(" (") + QString::number(entry.grants.size()) + QLatin1Char(')');
    QStringList hosts;
    for (const QString &h : entry.hostPermissions.mid(0, 6))
        hosts.append(h == QLatin1StringView("<all_urls>") || isAllPages(h)
                         ? extra("ext_permission_all_sites_short", QStringLiteral("All websites"))
                         : shortenPattern(h));
    card[QStringLiteral("hostPermissions")] = hosts;
    QStringList declared = entry.declaredPermissions.mid(0, 10);
    const qsizetype permissionTotal = entry.hostPermissions.size() + entry.declaredPermissions.size();
    if (permissionTotal > 16)
        declared.append(QStringLiteral("+") + QString::number(permissionTotal - 16));
    card[QStringLiteral("declaredPermissions")] = declared;
    card[QStringLiteral("codeSize")] = formatBytes(entry.content.size());
    // Links leave the page only for web addresses.
    const bool hasSource = entry.sourceUrl && isWebAddress(*entry.sourceUrl);
    // The shortened text is for show only; resultFor hands out the full address, under the same
    // test.
    card[QStringLiteral("source")] = hasSource ? shortenUrl(*entry.sourceUrl) : QString();
    card[QStringLiteral("hasPopup")] = entry.hasPopup();
    card[QStringLiteral("hasOptions")] = entry.hasOptions();
    card[QStringLiteral("hasHomepage")] = entry.homepageUrl && isWebAddress(*entry.homepageUrl);
    const std::optional<QString> extensionId = UserScriptService::extensionIdOf(entry);
    // Pins are kept under the extension's id where there is one, so this key can differ from the
    // card's "id". It is the form that the pinned list is searched for, and so the one setPinned
    // has to be given.
    const QString pinKey = extensionId.value_or(entry.id);
    card[QStringLiteral("pinKey")] = pinKey;
    // A pin needs something to open: an extension with neither a popup nor options cannot be
    // pinned.
    card[QStringLiteral("canPin")] = !builtin && extensionId.has_value() && (entry.hasPopup() || entry.hasOptions());
    card[QStringLiteral("pinned")] = pinned.contains(pinKey);
    card[QStringLiteral("canPrivate")] = !builtin && entry.canRunInPrivate();
    card[QStringLiteral("allowedInPrivate")] = entry.allowedInPrivate;
    card[QStringLiteral("removable")] = !builtin;
    return card;
}

void ExtensionsPageState::reload()
{
    m_store->load();
    emit listChanged();
}

void ExtensionsPageState::openExtensionLibrary()
{
    // The library opens as a page of its own; the list is read again once it closes.
    const QPointer<ExtensionsPageState> self(this);
    platform::AppNavigator::instance().pushForResult(QUrl(QStringLiteral("qrc:/Corvane/Extensions/qml/ExtensionLibraryPage.qml")), {},
                                                     [self](const QVariant &) {
                                                         // The library can stay open longer than this page
                                                         // lives, so the callback holds a weak pointer and
                                                         // does nothing once the page is gone.
                                                         if (self)
                                                             self->reload();
                                                     });
}

void ExtensionsPageState::updateExtensions()
{
    runUpdate();
}

// Waits for the sync service's pull, then reads the store again. False means only that the page
// went during the wait, and tells the callers to leave its members alone; true means the list was
// read again, whatever the pull itself answered.
QCoro::Task<bool> ExtensionsPageState::pullAndReload()
{
    QPointer<ExtensionsPageState> self(this);
    QCoro::Task<bool> pull = (m_given.sync ? *m_given.sync : accounts::syncOf(*this)).pullExtensions();
    co_await pull;
    if (!self)
        co_return false;
    reload();
    co_return true;
}

QCoro::Task<> ExtensionsPageState::runUpdate()
{
    QCoro::Task<bool> run = pullAndReload();
    // On false the page no longer exists, so the signal must not be sent.
    if (co_await run)
        emit messageRequested(extra("ext_dev_update_done"));
}

void ExtensionsPageState::pullToRefresh()
{
    if (m_refreshing)
        return;
    // The flag goes up before the coroutine starts: a pull that ends without waiting would
    // otherwise lower it first, and it would then stay up.
    m_refreshing = true;
    emit refreshingChanged();
    runPullToRefresh();
}

QCoro::Task<> ExtensionsPageState::runPullToRefresh()
{
    QCoro::Task<bool> run = pullAndReload();
    // False means the page is gone, and m_refreshing with it.
    if (!co_await run)
        co_return;
    m_refreshing = false;
    emit refreshingChanged();
}

void ExtensionsPageState::toggleExpanded(const QString &id)
{
    // remove tells whether the id was in the set: if it was, the card is now folded; if not, it is
    // added and the card opens.
    if (!m_expanded.remove(id))
        m_expanded.insert(id);
    emit listChanged();
}

void ExtensionsPageState::setEnabled(const QString &id, bool enabled)
{
    m_store->setEnabled(id, enabled);
    emit listChanged();
}

void ExtensionsPageState::setAllowedInPrivate(const QString &id, bool allowed)
{
    m_store->setAllowedInPrivate(id, allowed);
    emit listChanged();
}

void ExtensionsPageState::setPinned(const QString &key, bool pinned)
{
    QStringList ids = settings::BrowserPrefs::instance().pinnedExtensionIds();
    // Taking the key out first keeps it from standing in the list twice; pinning it again moves it
    // to the end. The list's signal comes through BrowserPrefs, as connected in the constructor.
    ids.removeAll(key);
    if (pinned)
        ids.append(key);
    settings::BrowserPrefs::instance().setPinnedExtensionIds(ids);
}

void ExtensionsPageState::remove(const QString &id)
{
    // The mark goes with the entry, or one installed later under the same id would show up already
    // opened.
    m_expanded.remove(id);
    m_store->remove(id);
    emit listChanged();
}

// Gives the address to open for one control of a card. An empty string means there is nothing to
// open: the id or the control is unknown, the source or homepage is not a web address, or the
// popup or options file is not set or not on disk.
QString ExtensionsPageState::resultFor(const QString &id, const QString &control) const
{
    const QList<UserScript> all = m_store->visibleScripts();
    const auto it = std::find_if(all.begin(), all.end(), [&](const UserScript &e) { return e.id == id; });
    if (it == all.end())
        return {};
    if (control == QLatin1StringView("source"))
        return it->sourceUrl && isWebAddress(*it->sourceUrl) ? *it->sourceUrl : QString();
    if (control == QLatin1StringView("homepage"))
        return it->homepageUrl && isWebAddress(*it->homepageUrl) ? *it->homepageUrl : QString();
    const bool popup = control == QLatin1StringView("popup");
    if (!popup && control != QLatin1StringView("options"))
        return {};
    const std::optional<QString> path = popup ? it->popupFilePath() : it->optionsFilePath();
    if (!path || path->isEmpty())
        return {};
    // The path is stored with the entry and can outlive its file, so the disk is asked each time.
    if (!QFileInfo::exists(*path)) {
        qCWarning(lcChrome).noquote() << "[ExtUI] popup/options file missing:" << *path;
        return {};
    }
    // A popup's address carries the entry's id and not the file's path, which was needed only for
    // the checks above. Options open as an encoded file address.
    if (popup)
        return QString::fromLatin1(popupScheme) + it->id;
    return QUrl::fromLocalFile(*path).toString(QUrl::FullyEncoded);
}

// Builds the label and value rows of the inspect view in the order they are shown. An unknown id
// gives no rows, and the path and the matches are left out when the entry has none.
QVariantList ExtensionsPageState::inspectRows(const QString &id) const
{
    QVariantList rows;
    const QList<UserScript> all = m_store->visibleScripts();
    const auto it = std::find_if(all.begin(), all.end(), [&](const UserScript &e) { return e.id == id; });
    if (it == all.end())
        return rows;
    const auto row = [&rows](const QString &label, const QString &value, bool mono) {
        rows.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("mono"), mono}});
    };
    row(extra("ext_inspect_extension"), it->name, false);
    row(extra("ext_inspect_id"), it->id, true);
    row(extra("ext_inspect_version"), it->version, false);
    if (it->extensionDir && !it->extensionDir->isEmpty())
        row(extra("ext_inspect_path"), *it->extensionDir, true);
    if (!it->matchPatterns.isEmpty()) {
        // Five patterns give the first three, joined by commas, then an ellipsis and "+2".
        QString matches = it->matchPatterns.mid(0, 3).join(QStringLiteral(", "));
        if (it->matchPatterns.size() > 3)
            matches += QStringLiteral("  \u2026+") + QString::number(it->matchPatterns.size() - 3);
        row(extra("ext_inspect_matches"), matches, false);
    }
    row(extra("ext_inspect_status"),
        it->enabled ? extra("ext_dev_status_active") : extra("ext_dev_status_inactive"),
        false);
    return rows;
}

void ExtensionsPageState::reloadEntry(const QString &id)
{
    // The entry goes off now and on again after a pause, so the store takes two separate changes.
    // It ends up enabled whatever it was before, and the message waits for the second step.
    m_store->setEnabled(id, false);
    platform::Clock::instance().singleShot(200, this, [this, id] {
        m_store->setEnabled(id, true);
        emit listChanged();
        emit messageRequested(extra("ext_dev_reloaded"));
    });
}

// Values under 1024 stay in bytes; 1536 gives 1.5 in the KB unit and 1572864 gives 1.5 in the MB
// unit. There is no larger unit, so 1073741824 reads as 1024 MB.
QString ExtensionsPageState::formatBytes(qint64 count)
{
    if (count < 1024)
        return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_bytes"), double(count));
    if (count < 1048576)
        return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_kb"), double(count) / 1024.0, 1);
    return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_mb"), double(count) / 1048576.0, 2);
}

QString ExtensionsPageState::shortenUrl(const QString &text)
{
    // Strict parsing lets a malformed address through unchanged instead of repairing it. Otherwise
    // only the host and the path are kept, so a port, a query or a fragment is not shown.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return text;
    QString path = url.path();
    // A path of up to 28 characters stays whole; one of 29 becomes 25 and an ellipsis.
    if (path.size() > 28)
        path = path.left(25) + QChar(0x2026);
    return url.host() + path;
}

QString ExtensionsPageState::shortenPattern(const QString &text)
{
    // Forty characters stay whole; 41 become 37 and an ellipsis.
    return text.size() > 40 ? text.left(37) + QChar(0x2026) : text;
}

QString ExtensionsPageState::runAtLabel(const QString &runAt)
{
    if (runAt == QLatin1StringView("document-start"))
        return extra("ext_runat_start");
    if (runAt == QLatin1StringView("document-end"))
        return extra("ext_runat_end");
    if (runAt == QLatin1StringView("document-idle"))
        return extra("ext_runat_idle");
    // An unknown timing is shown as the entry has it rather than left empty.
    return runAt;
}

QString ExtensionsPageState::runAtShortLabel(const QString &runAt)
{
    if (runAt == QLatin1StringView("document-start"))
        return extra("ext_runat_start_short");
    if (runAt == QLatin1StringView("document-end"))
        return extra("ext_runat_end_short");
    if (runAt == QLatin1StringView("document-idle"))
        return extra("ext_runat_idle_short");
    // An unknown timing only loses its prefix: "document-body" reads "body".
    return QString(runAt).remove(QStringLiteral("document-"));
}

// Builds the rows of the store list from a fixed table, in the table's order. Each address is put
// together from the service's base, which settings can replace, and the row's own path and query.
QVariantList ExtensionsPageState::storeSites()
{
    // The sites' hosts are service settings; the paths and queries are the sites' own.
    auto &hosts = platform::ServiceHosts::instance();
    struct Site {
        const char *service, *base, *title, *subtitleKey, *logo, *colour, *path, *query;
    };
    static constexpr Site sites[] = {
        {"ext_site_tampermonkey", "https://www.tampermonkey.net", "Tampermonkey", "ext_store_tm_sub", "chip:tampermonkey", "", "/", ""},
        {"ext_site_violentmonkey", "https://violentmonkey.github.io", "Violentmonkey", "ext_store_vm_sub", "shield", "#1D6FB0", "/", ""},
        {"ext_site_greasyfork", "https://greasyfork.org", "Greasy Fork", "ext_store_gf_sub", "chip:greasyfork", "", "/en/scripts", ""},
        {"ext_site_openuserjs", "https://openuserjs.org", "OpenUserJS", "ext_store_oujs_sub", "code", "#1565C0", "/", ""},
        {"ext_site_sleazyfork", "https://sleazyfork.org", "Sleazy Fork", "ext_store_sf_sub", "bolt", "#D81B60", "/en/scripts", ""},
        {"ext_site_github", "https://github.com", "GitHub userscripts", "ext_store_gh_sub", "code_off", "#24292E",
         "/topics/userscript", "l=javascript&o=desc&s=stars"},
        {"ext_site_webstore", "https://chromewebstore.google.com", "Chrome Web Store", "ext_store_cws_sub", "chip:webstore", "",
         "/category/extensions", ""},
        {"ext_site_addons", "https://addons.mozilla.org", "Firefox Add-ons", "", "chip:firefox", "", "/firefox/extensions/", ""},
        {"ext_site_maker", "https://corvane.app", "", "", "help", "#0A84FF", "/apps/corvane/extensions.html", ""},
    };
    QVariantList out;
    for (const Site &site : sites) {
        const QString service = QString::fromLatin1(site.service);
        // The default has to be in place before baseUrl asks for the service's address.
        hosts.setDefault(service, QUrl(QString::fromLatin1(site.base)));
        QUrl url = hosts.baseUrl(service);
        // setPath replaces whatever path the base address has; it does not add to it.
        url.setPath(QString::fromLatin1(site.path));
        // An empty but non-null query would still count as present for QUrl and leave a bare
        // question mark at the end of the address.
        if (*site.query)
            url.setQuery(QString::fromLatin1(site.query));
        QString title = QString::fromLatin1(site.title);
        QString subtitle = *site.subtitleKey ? extra(site.subtitleKey) : QString();
        // An empty title marks the help row, whose two texts both come from the bookmark catalog.
        // A titled row without a subtitle, because it has no key or the catalog has no text for
        // it, gets the general one with its host put in.
        if (title.isEmpty()) {
            title = bookmark("ext_help_title");
            subtitle = bookmark("ext_help_sub");
        } else if (subtitle.isEmpty()) {
            subtitle = i18n::catalogText(QStringLiteral("bookmark"), QStringLiteral("ext_site_sub"), {{QStringLiteral("host"), url.host()}});
        }
        out.append(QVariantMap{{QStringLiteral("title"), title},
                               {QStringLiteral("subtitle"), subtitle},
                               {QStringLiteral("logo"), QString::fromLatin1(site.logo)},
                               {QStringLiteral("colour"), QString::fromLatin1(site.colour)},
                               {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}});
    }
    return out;
}

void ExtensionsPageState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

// Puts a review to the user and returns at once with a future for the answer, which answerReview
// settles later or the destructor settles with no.
QFuture<bool> ExtensionsPageState::review(const QString &name, const QStringList &lines)
{
    // QPromise can be moved but not copied, so m_reviews holds it through a shared pointer.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    const int id = m_nextReview++;
    // The promise is stored before the signal goes out, because a directly connected slot may call
    // answerReview before emit returns. Each review takes a new id, so a late answer cannot settle
    // a later review.
    m_reviews.insert(id, promise);
    emit reviewRequested(id, name, lines);
    return promise->future();
}

void ExtensionsPageState::answerReview(int id, bool confirmed)
{
    // take also removes the promise, so a second answer or an unknown id finds null and does
    // nothing, and the destructor does not finish an answered promise again.
    if (const auto promise = m_reviews.take(id)) {
        promise->addResult(confirmed);
        promise->finish();
    }
}

void ExtensionsPageState::installFromAddress(const QString &text)
{
    const QString address = text.trimmed();
    // An empty field and an install already running are passed over without a message.
    if (address.isEmpty() || m_busy)
        return;
    if (!address.startsWith(QLatin1StringView("http"))) {
        emit messageRequested(bookmark("ext_install_error"));
        return;
    }
    runAddressInstall(UserScriptService::normaliseUserScriptUrl(address));
}

void ExtensionsPageState::installFromFile()
{
    // One install runs at a time: the coroutine raises the flag before its first wait, so a second
    // call finds it up.
    if (!m_busy)
        runFileInstall();
}

void ExtensionsPageState::finishInstall(const UserScript &entry)
{
    // The flag comes down before the signals, so a slot that starts another install from one of
    // them is not turned away.
    setBusy(false);
    emit installed();
    emit listChanged();
    emit messageRequested(i18n::catalogText(QStringLiteral("bookmark"), QStringLiteral("ext_installed"), {{QStringLiteral("name"), entry.name}}));
}

void ExtensionsPageState::failInstall(const QString &message, bool dialog)
{
    setBusy(false);
    // An install from an address asks for the dialog, one from a file for the message bar.
    if (dialog)
        emit installErrorRequested(cleanMessage(message));
    else
        emit messageRequested(cleanMessage(message));
}

namespace {

// Shows the page's review and waits for the user's answer; a page that is gone answers no.
QCoro::Task<bool> awaitReview(QPointer<ExtensionsPageState> page, QString name, QStringList lines)
{
    if (!page)
        co_return false;
    // The future does not depend on the page, which is not touched after this line: if the page
    // goes, its destructor settles the answer and the wait ends. The parameters are taken by value
    // because they have to live in the coroutine's frame.
    QFuture<bool> answer = page->review(name, lines);
    co_return co_await answer;
}

// What the file picker offers (a braced list in a coroutine trips GCC 12).
QStringList packageExtensions()
{
    return {QStringLiteral("js"), QStringLiteral("crx"), QStringLiteral("xpi"), QStringLiteral("zip")};
}

// Makes the callback through which the store asks the user about a script. The lambda is not a
// coroutine itself: it hands copies to awaitReview, so the wait does not need the lambda to stay
// alive. The page is held weakly, since the call can come after it has gone.
UserScriptService::ScriptReview reviewOn(ExtensionsPageState *page)
{
    return [page = QPointer<ExtensionsPageState>(page)](QString name, QStringList matches, QStringList grants) {
        // Each list as the script's card shows it, so that the pages a block names leave its grants in view.
        return awaitReview(page, name.isEmpty() ? i18n::BrowserExtraStrings::get(QStringLiteral("ext_userscript_fallback_name")) : name,
                           shownLines(matches, kReviewListLines) + shownLines(grants, kReviewListLines));
    };
}

} // namespace

QCoro::Task<> ExtensionsPageState::runAddressInstall(QString address)
{
    // Taken before the first wait; afterwards it is the one way to tell whether this object still
    // exists.
    QPointer<ExtensionsPageState> self(this);
    setBusy(true);
    // The script is installed only once the user has seen what it asks for.
    // Every task is started first and awaited by name: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QCoro::Task<filtering::InstallResult> install = m_store->installFromUrl(address, reviewOn(this));
    const filtering::InstallResult result = co_await install;
    if (!self)
        co_return;
    if (!result) {
        // The user's own no is not an error, so the flag comes down without a dialog.
        if (result.error().cancelled)
            setBusy(false);
        else
            failInstall(extensions::shownInstallMessage(result.error()), true);
        co_return;
    }
    finishInstall(result.value());
}

// Picks a file, reads it, has the user review it and installs it. Each way out with the page still
// there must lower the busy flag, directly or through failInstall or finishInstall, or no further
// install could start.
QCoro::Task<> ExtensionsPageState::runFileInstall()
{
    QPointer<ExtensionsPageState> self(this);
    setBusy(true);
    // A picker handed in by a C++ maker goes before the engine's.
    platform::FilePicker &picker = m_given.picker ? *m_given.picker : uikit::tableOf<platform::DesktopLayers>(*this).filePicker;
    const std::optional<QString> picked = co_await picker.openFile(bookmark("ext_from_file"), packageExtensions());
    if (!self)
        co_return;
    // The picker was closed without a choice, which needs no message.
    if (!picked) {
        setBusy(false);
        co_return;
    }
    const QString path = *picked;
    const QString fileName = QFileInfo(path).fileName();
    const QString lower = fileName.toLower();
    // The package is read and reviewed on a worker: it runs to kMaxPackageBytes.
    QCoro::Task<platform::Result<QByteArray, filtering::ExtensionInstallError>> reading = filtering::readPackageFileOffThread(path, UserScriptService::kMaxPackageBytes);
    const platform::Result<QByteArray, filtering::ExtensionInstallError> read = co_await reading;
    if (!self)
        co_return;
    if (!read) {
        failInstall(extensions::shownInstallMessage(read.error()), false);
        co_return;
    }
    const QByteArray bytes = read.value();
    // The kind goes by the ending of the file's name in either case, so "Tool.ZIP" is taken as a
    // crx package. A name with another ending is read as the text of a user script.
    const bool xpi = lower.endsWith(QLatin1StringView(".xpi"));
    const bool crx = lower.endsWith(QLatin1StringView(".crx")) || lower.endsWith(QLatin1StringView(".zip"));
    // Both branches leave their outcome here, so cancelling, failure and success are handled once,
    // at the end.
    filtering::InstallResult result;
    if (xpi || crx) {
        // The extension's own name from its manifest; the file's name only when the manifest has none.
        QCoro::Task<platform::Result<filtering::ExtensionPermissionPreview, filtering::ExtensionInstallError>> inspecting =
            filtering::inspectPackageOffThread(bytes, std::nullopt, QFileInfo(path).completeBaseName());
        const auto preview = co_await inspecting;
        if (!self)
            co_return;
        if (!preview) {
            failInstall(extensions::shownInstallMessage(preview.error()), false);
            co_return;
        }
        const QString name = preview.value().name;
        // The package's review lines are the permission review's rows (site access, kinds of access).
        QStringList asks;
        for (const extensions::PermissionReviewRow &row : extensions::ExtensionPermissionPresenter::rows(preview.value()))
            asks.append(row.text);
        // A package that asks for nothing says so in a line of its own; an empty review would
        // leave the user guessing.
        if (asks.isEmpty())
            asks.append(i18n::BrowserExtraStrings::get(QStringLiteral("ext_permission_none")));
        // A package is reviewed here, before the store is called. For a script the store asks
        // through reviewOn's callback, so a no comes back as a cancelled result.
        QCoro::Task<bool> reviewed = awaitReview(self, name, asks);
        const bool confirmed = co_await reviewed;
        if (!self)
            co_return;
        if (!confirmed) {
            setBusy(false);
            co_return;
        }
        // The bytes inspected above are the ones installed: the file is not read again, so a
        // change on disk during the review has no effect. Its address goes along as the source.
        const QString source = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        QCoro::Task<filtering::InstallResult> install = xpi ? m_store->installFromXpiBytes(bytes, name, source)
                                                            : m_store->installFromCrxBytes(bytes, name, source);
        result = co_await install;
    } else {
        const auto text = UserScriptService::decodeStrictUtf8(bytes);
        // Text that does not decode is turned down rather than installed with characters replaced.
        if (!text) {
            failInstall(QStringLiteral("The file is not UTF-8 text."), false);
            co_return;
        }
        // A user script is reviewed like a package: its name, where it runs and what it may call.
        QCoro::Task<filtering::InstallResult> install = m_store->installFromText(*text, reviewOn(this));
        result = co_await install;
    }
    // This covers the last wait of either branch.
    if (!self)
        co_return;
    // Tested before other errors, because failInstall would show a message for a choice the user
    // made.
    if (!result && result.error().cancelled) {
        setBusy(false);
        co_return;
    }
    if (!result) {
        failInstall(extensions::shownInstallMessage(result.error()), false);
        co_return;
    }
    finishInstall(result.value());
}

} // namespace corvane::chrome
