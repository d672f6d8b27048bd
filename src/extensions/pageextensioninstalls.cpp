// Extension installs from the browser page: the add-on and user-script prompts with their progress
// cards and the installed pill, the permission review, the installed-extensions sheet and what the
// extensions page closes with, and installs from extension store pages.
#include "extensions/pageextensioninstalls.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "extensions/runtime/extensionruntime.h"
#include "browser/logging.h"
#include "extensions/extensionpermissionpresenter.h"
#include "extensions/installmessage.h"
#include "filtering/userscriptservice.h"
#include "i18n/catalogregistry.h"
#include "i18n/browserwindowstrings.h"
#include "platform/prefsstore.h"
#include "webview/pagechannels.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace corvane::extensions {

using filtering::ExtensionPermissionPreview;
using filtering::InstallResult;
using filtering::UserScript;
using filtering::UserScriptService;
using webview::IWebViewController;

namespace {

QString extra(const char *key)
{
    return i18n::BrowserExtraStrings::get(QString::fromLatin1(key));
}

// The review callbacks are plain lambdas that must return a task. This gives them one that ends in
// a "no" when the object is gone or no sheet can be shown, without touching a member.
QCoro::Task<bool> answerNo()
{
    co_return false;
}

// A stored value that is missing, empty or made of blanks gives the fallback; others come back
// trimmed, so " example.org " is used as "example.org".
QString prefString(const char *key, const QString &fallback)
{
    const QString value = platform::PrefsStore::instance().getString(QString::fromLatin1(key)).value_or(QString()).trimmed();
    return value.isEmpty() ? fallback : value;
}

// The fallback stands in for a missing list, not for an empty one: a stored empty list is returned
// as it is. Entries are not trimmed here, which is why the callers trim them and skip blank ones.
QStringList prefList(const char *key, const QStringList &fallback)
{
    return platform::PrefsStore::instance().getStringList(QString::fromLatin1(key)).value_or(fallback);
}

const QColor kErrorRed(0xFF, 0x3B, 0x30);
const QColor kSuccessGreen(0x34, 0xC7, 0x59);

} // namespace

// Takes over the page adapter. The runtime is used through a reference up to the end of this
// object's life, so it has to outlive it.
PageExtensionInstalls::PageExtensionInstalls(std::unique_ptr<Page> page, browser::BrowserPageSignals &out, ExtensionRuntime &runtime,
                                             QObject *parent)
    : browser::ExtensionInstallsView(parent)
    , m_page(std::move(page))
    , m_signals(out)
    , m_runtime(runtime)
{
}

PageExtensionInstalls::~PageExtensionInstalls() = default;

// ---- The installers

PageExtensionInstalls::ExtensionInstallers PageExtensionInstalls::extensionInstallers() const
{
    // Works on a copy: an installer already set in m_installers wins, and the empty slots are
    // filled with the script store's functions. These capture the store and not this object, so a
    // run can go on with them after this object is destroyed, as long as the store still exists.
    ExtensionInstallers in = m_installers;
    if (!in.fromAmoSlug)
        in.fromAmoSlug = [&scripts = m_runtime.userScripts()](QString slug, ExtensionInstallers::Confirm confirm, QString name) {
            return scripts.installFromAmoSlug(std::move(slug), std::move(confirm), std::move(name));
        };
    if (!in.fromXpiUrl)
        in.fromXpiUrl = [&scripts = m_runtime.userScripts()](QString url, ExtensionInstallers::Confirm confirm, QString name) {
            return scripts.installFromXpiUrl(std::move(url), std::move(confirm), std::move(name));
        };
    if (!in.fromUrl)
        in.fromUrl = [&scripts = m_runtime.userScripts()](QString link) { return scripts.installFromUrl(std::move(link)); };
    if (!in.fromExtensionId)
        in.fromExtensionId = [&scripts = m_runtime.userScripts()](QString id, ExtensionInstallers::Confirm confirm, std::optional<QString> name,
                                                                  UserScriptService::InstallProgress progress) {
            return scripts.installFromExtensionId(std::move(id), std::move(confirm), std::move(name),
                                                  std::move(progress));
        };
    return in;
}

// ---- Names, labels and keys

QString PageExtensionInstalls::userScriptDedupeKey(const QString &link)
{
    QString key = link.toLower();
    key = key.section(u'?', 0, 0);
    return key.section(u'#', 0, 0);
}

QString PageExtensionInstalls::addonDisplayName(const QString &xpiUrl, const QString &amoSlug, const QString &displayName)
{
    QString name;
    // Null and empty differ here: a null name means none was given and one is derived from the
    // slug or address, while an empty one that is not null goes straight to the generic label
    // below.
    if (!displayName.isNull()) {
        name = displayName;
    } else {
        name = !amoSlug.isEmpty() ? amoSlug : xpiUrl.section(u'/', -1);
        name.remove(QStringLiteral(".xpi"));
        name.replace(u'-', u' ').replace(u'_', u' ');
        name = name.trimmed();
    }
    return name.isEmpty() ? extra("ext_browser_addons") : name;
}

QString PageExtensionInstalls::userScriptDisplayName(const QString &link)
{
    QString name = link.section(u'/', -1);
    name.remove(QStringLiteral(".user.js"));
    name.replace(u'-', u' ').replace(u'_', u' ');
    name = name.trimmed();
    return name.isEmpty() ? extra("ext_userscript_fallback_name") : name;
}

QString PageExtensionInstalls::userScriptSourceLabel(const QString &link)
{
    const QString lower = link.toLower();
    // Domain, label: the sites a script link names as its source.
    const QStringList sites = prefList(kUserScriptSitesKey, {QStringLiteral("greasyfork.org"), QStringLiteral("sleazyfork.org"),
                                                             QStringLiteral("openuserjs.org")});
    const QStringList labels = {QStringLiteral("Greasy Fork"), QStringLiteral("Sleazy Fork"), QStringLiteral("OpenUserJS")};
    // Sites and labels are paired by position, so a stored list renames no label: its second entry
    // is shown as the second label. The shorter list bounds the loop, which leaves extra stored
    // sites without effect. The first match wins.
    for (qsizetype i = 0; i < std::min(sites.size(), labels.size()); ++i) {
        // A blank entry has to be skipped, because an empty text is contained in every link and
        // would claim them all for its label. Blanking an entry thus switches its label off
        // without shifting the others.
        if (!sites.at(i).trimmed().isEmpty() && lower.contains(sites.at(i).trimmed().toLower()))
            return labels.at(i);
    }
    return QStringLiteral("UserScript (.user.js)");
}

// ---- Sheets

QCoro::Task<bool> PageExtensionInstalls::askInstallSheet(QString title, QString subtitle, bool addon)
{
    const int id = m_nextInstallSheet++;
    platform::Completion<bool> answer;
    // The answer is filed under its id before the signal goes out, so a handler that answers at
    // once through answerInstallSheet still finds it. The coroutine then waits for that call, or
    // for dispose(), which answers no.
    m_installSheets.insert(id, answer);
    emit m_signals.installSheetRequested(id, title, subtitle, addon);
    auto wait = answer.wait();
    co_return co_await wait;
}

void PageExtensionInstalls::answerInstallSheet(int id, bool yes)
{
    auto it = m_installSheets.find(id);
    if (it == m_installSheets.end())
        return;
    platform::Completion<bool> answer = *it;
    // The entry leaves the map before the answer is given, because completing may wake the waiting
    // coroutine, which can open another sheet and change the map. A second answer for the same id
    // finds nothing and is ignored.
    m_installSheets.erase(it);
    answer.complete(yes);
}

QCoro::Task<bool> PageExtensionInstalls::confirmUserScriptInstall(QString fileName, QString scriptName)
{
    // Without a mounted page nobody could answer the sheet and the caller would wait on, so the
    // answer is no straight away.
    if (!mounted())
        co_return false;
    QCoro::Task<bool> sheet = askInstallSheet(scriptName.isEmpty() ? userScriptDisplayName(fileName) : scriptName, userScriptSourceLabel(fileName), false);
    co_return co_await sheet;
}

QCoro::Task<bool> PageExtensionInstalls::showExtensionPermissionReview(QString name, ExtensionPermissionPreview preview,
                                                                       QString iconUrl)
{
    if (!mounted())
        co_return false;
    // The caller's name goes before the one in the package's preview unless it is blank: " Foo "
    // is shown as "Foo", and "  " shows preview.name.
    const QString shown = name.trimmed().isEmpty() ? preview.name : name.trimmed();
    const QVariantList rows = extensions::ExtensionPermissionPresenter::toVariant(extensions::ExtensionPermissionPresenter::rows(preview));
    // Reviews draw their ids from the same counter and wait in the same map as the install sheets.
    // Their answers therefore come in through answerInstallSheet too, and dispose() ends both
    // kinds.
    const int id = m_nextInstallSheet++;
    platform::Completion<bool> answer;
    m_installSheets.insert(id, answer);
    emit m_signals.permissionReviewRequested(id, shown, preview.version, rows, iconUrl);
    auto wait = answer.wait();
    co_return co_await wait;
}

// ---- Cards and the pill

QVariantList PageExtensionInstalls::installCards() const
{
    QVariantList cards;
    for (const auto &[id, addon] : m_installCards)
        cards.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("addon"), addon}});
    return cards;
}

int PageExtensionInstalls::addInstallCard(bool addon)
{
    const int id = m_nextInstallCard++;
    m_installCards.append({id, addon});
    emit installCardsChanged();
    return id;
}

void PageExtensionInstalls::removeInstallCard(int id)
{
    // The timeout, the permission review and the end of a run can each try to remove the same
    // card. Whichever comes first takes it out and emits the change; the later calls find nothing
    // and stay silent.
    const auto n = m_installCards.removeIf([id](const std::pair<int, bool> &card) { return card.first == id; });
    if (n > 0)
        emit installCardsChanged();
}

void PageExtensionInstalls::showExtensionInstalledPill(const QString &name)
{
    if (!mounted())
        return;
    // The former pill goes first together with its timer. Otherwise, with two installs shortly
    // after each other, the first pill's timer would take the second one down too early.
    dismissExtInstalledPill();
    m_pillText = i18n::catalogText(QStringLiteral("browser_extra"), QStringLiteral("crx_installed"), {{QStringLiteral("name"), name}});
    emit installedPillChanged();
    m_pillTimer = platform::Clock::instance().singleShot(installedPillMs, this, [this] { dismissExtInstalledPill(); });
}

void PageExtensionInstalls::dismissExtInstalledPill()
{
    m_pillTimer.cancel();
    m_pillTimer = {};
    // An empty text means that no pill is up, so the method can be called at any time, as
    // dispose() does, without emitting a needless change.
    if (m_pillText.isEmpty())
        return;
    m_pillText.clear();
    emit installedPillChanged();
}

void PageExtensionInstalls::manageFromInstalledPill()
{
    dismissExtInstalledPill();
    // The request waits for the next turn of the event loop, after the click on the pill has been
    // dealt with. The page can be left in between, so mounted() is asked then and not now.
    QTimer::singleShot(0, this, [this] {
        if (mounted())
            emit m_signals.extensionsPageRequested();
    });
}

void PageExtensionInstalls::finishInstallRun(int card, platform::TimerHandle &timer, const InstallResult &result)
{
    // The timer is the run's own handle, passed by reference. Cancelling it comes first, since the
    // card it would remove is taken down here.
    timer.cancel();
    removeInstallCard(card);
    if (result.ok()) {
        // A message bar from an earlier attempt would contradict the pill, so the bars are cleared
        // before it shows. A run the user cancelled takes neither branch and ends without a word.
        emit m_signals.messageBarsCleared();
        showExtensionInstalledPill(result->name);
    } else if (!result.error().cancelled) {
        emit m_signals.extensionMessageRequested(extensions::shownInstallMessage(result.error()), int(installErrorBarMs), kErrorRed);
    }
}

QCoro::Task<bool> PageExtensionInstalls::reviewForRun(int card, QString name, ExtensionPermissionPreview preview, QString iconUrl)
{
    // The progress card makes way for the review and is not brought back after a yes. Its timeout
    // may still fire later and then finds no card. Without a mounted page the answer is no.
    removeInstallCard(card);
    if (!mounted())
        co_return false;
    QCoro::Task<bool> review = showExtensionPermissionReview(name, preview, iconUrl);
    co_return co_await review;
}

// ---- The add-on prompt

QCoro::Task<> PageExtensionInstalls::promptInstallFirefoxAddon(QString xpiUrl, QString amoSlug, QString displayName)
{
    if (!mounted())
        co_return;
    // At least one of the two must be given. With both, the slug decides the key, the subtitle and
    // the installer used below.
    if (xpiUrl.isEmpty() && amoSlug.isEmpty()) {
        qCInfo(lcBrowser).noquote() << "[XPI] install prompt called without xpiUrl/amoSlug — skipping";
        co_return;
    }
    const QString key = !amoSlug.isEmpty() ? amoSlug : xpiUrl;
    if (m_offeredAddonKeys.contains(key)) {
        qCInfo(lcBrowser).noquote() << "[XPI] install sheet already shown for" << key << "— skipping";
        co_return;
    }
    // Remembered before the user answers, so a page that triggers the prompt again does not stack
    // a second sheet, and a declined add-on is not offered again by this object. A failed install
    // takes the key out further down.
    m_offeredAddonKeys.insert(key);
    // The address without its fragment, so that a link matches an installed entry whose stored
    // source carries a marker after the "#".
    const QString packagePrefix = xpiUrl.section(u'#', 0, 0);
    for (const UserScript &entry : m_runtime.userScripts().scripts()) {
        const QString source = entry.sourceUrl.value_or(QString());
        // The slash after the slug keeps "dark" from matching an installed "/addon/dark-mode/".
        // The marker is required as well, so an entry that merely mentions such a path does not
        // count as this add-on.
        const bool bySlug = !amoSlug.isEmpty() && source.contains(QLatin1StringView("#firefox-xpi"))
                            && source.contains(QStringLiteral("/addon/") + amoSlug + u'/');
        const bool byPackage = !xpiUrl.isEmpty() && !packagePrefix.isEmpty() && source.startsWith(packagePrefix);
        if (bySlug || byPackage) {
            qCInfo(lcBrowser).noquote() << "[XPI] add-on already installed — skipping prompt";
            co_return;
        }
    }
    const QString name = addonDisplayName(xpiUrl, amoSlug, displayName);
    const QString subtitle = !amoSlug.isEmpty() ? prefString(kAddonsSiteHostKey, QStringLiteral("addons.mozilla.org"))
                                                : extra("ext_browser_addons") + QStringLiteral(" (.xpi)");
    // Both waits below can outlast this object. The guard lives in the coroutine's frame and is
    // tested before members are touched, so it has to stay first in each condition.
    const QPointer<PageExtensionInstalls> self(this);
    QCoro::Task<bool> sheet = askInstallSheet(name, subtitle, true);
    const bool yes = co_await sheet;
    if (!self || !yes || !mounted())
        co_return;
    const int card = addInstallCard(true);
    // The timeout takes the card down and nothing more: the install runs on, and its result is
    // still shown when it arrives.
    platform::TimerHandle timer =
        platform::Clock::instance().singleShot(addonCardTimeoutMs, this, [this, card] { removeInstallCard(card); });
    // The installer may ask for the review long after the prompt, when the page is gone. The guard
    // then turns the question into a no, so the add-on is not installed without a review.
    UserScriptService::ConfirmInstall review = [self, card, name](ExtensionPermissionPreview preview) {
        return self ? self->reviewForRun(card, name, preview, QString()) : answerNo();
    };
    // Copies: the run outlives nothing it calls, even when the page goes meanwhile.
    const ExtensionInstallers installers = extensionInstallers();
    QCoro::Task<InstallResult> install = !amoSlug.isEmpty() ? installers.fromAmoSlug(amoSlug, review, name)
                                                            : installers.fromXpiUrl(xpiUrl, review, name);
    const InstallResult result = co_await install;
    if (!self)
        co_return;
    // With the page no longer on screen the outcome is not announced, and the offered key stays
    // even after a failure.
    if (!mounted()) {
        timer.cancel();
        co_return;
    }
    // Not ok covers a failure as well as a refused review: both let the add-on be offered again.
    // After a success the key stays.
    if (!result.ok())
        m_offeredAddonKeys.remove(key);
    finishInstallRun(card, timer, result);
}

// ---- The user-script prompt

QCoro::Task<> PageExtensionInstalls::promptInstallUserScript(QString link)
{
    if (!mounted())
        co_return;
    // The same key is built for the link and for the stored sources, so "a.user.js?v=1" in the
    // store matches "a.user.js?v=2" on a page and no prompt appears.
    const QString key = userScriptDedupeKey(link);
    for (const UserScript &entry : m_runtime.userScripts().scripts()) {
        const QString source = entry.sourceUrl.value_or(QString());
        if (!source.isEmpty() && userScriptDedupeKey(source) == key) {
            qCInfo(lcBrowser).noquote() << "[UserScript]" << key << "is already installed — skipping prompt";
            // Marked as offered too, so this address stays without a prompt even when the entry is
            // later no longer in the store.
            m_offeredUserScriptKeys.insert(key);
            co_return;
        }
    }
    if (m_offeredUserScriptKeys.contains(key)) {
        qCInfo(lcBrowser).noquote() << "[UserScript] install sheet already shown for" << key << "— skipping";
        co_return;
    }
    // Set before the sheet opens: a second click on the link while the user is still deciding
    // stops at the check above.
    m_offeredUserScriptKeys.insert(key);
    const QPointer<PageExtensionInstalls> self(this);
    QCoro::Task<bool> sheet = askInstallSheet(userScriptDisplayName(link), userScriptSourceLabel(link), false);
    const bool yes = co_await sheet;
    if (!self || !yes || !mounted())
        co_return;
    const int card = addInstallCard(false);
    platform::TimerHandle timer =
        platform::Clock::instance().singleShot(userScriptCardTimeoutMs, this, [this, card] { removeInstallCard(card); });
    const ExtensionInstallers installers = extensionInstallers();
    // Unlike the add-on installers this one takes no review callback, so the sheet above is the
    // one question this run puts to the user.
    QCoro::Task<InstallResult> install = installers.fromUrl(link);
    const InstallResult result = co_await install;
    if (!self)
        co_return;
    if (!mounted()) {
        timer.cancel();
        co_return;
    }
    finishInstallRun(card, timer, result);
}

// ---- Page start

bool PageExtensionInstalls::interceptInstallAddress(browser::BrowserTab *tab, const QUrl &url)
{
    Q_UNUSED(tab);
    if (!mounted())
        return false;
    const QString text = url.toString();
    const bool userScript = UserScriptService::isDirectUserScriptUrl(text);
    const bool addon = !userScript && text.toLower().section(u'?', 0, 0).endsWith(QLatin1StringView(".xpi"));
    if (!userScript && !addon)
        return false;
    // The navigation is refused before it starts, so the tab stays on the page it was on (this
    // engine reports a page start before the new page commits, when going back would leave it).
    QTimer::singleShot(0, this, [this, text, userScript] {
        if (!mounted())
            return;
        // The returned task is dropped on purpose-free ground: a QCoro task starts at once and
        // runs to its end without its handle being kept.
        if (userScript)
            promptInstallUserScript(text);
        else
            promptInstallFirefoxAddon(text);
    });
    return true;
}

void PageExtensionInstalls::connectExtensionInstalls(browser::BrowserTab *tab, IWebViewController *controller)
{
    const QPointer<browser::BrowserTab> guard(tab);
    const QPointer<IWebViewController> view(controller);
    connect(controller, &IWebViewController::urlChanged, this, [this, guard] {
        // The banner is worked out from the active tab, so an address change in a background tab
        // does not concern it. The guard also covers a tab destroyed before its view.
        if (guard && guard == m_page->activeTab())
            emit storeBannerChanged();
    });
    // The store page's install buttons: after each load, then again as the page builds itself.
    connect(controller, &IWebViewController::pageFinished, this, [this, view](const QUrl &url, bool ok) {
        // Failed loads and pages outside the extension stores get no script. Firefox store pages
        // are left out as well: their add-ons are installed through the banner or a package link.
        if (!ok || !view || !mounted() || !ExtensionRuntime::isExtensionStoreUrl(url) || isFirefoxAddonStoreUrl(url.toString()))
            return;
        const QString script = storePageScript();
        // The store fills in its buttons after the load has finished, so the script runs at once,
        // after 1.2 seconds and after 3 seconds. It marks the buttons it has handled, so a
        // repeated run adds no second click handler.
        for (const qint64 delay : {qint64(0), qint64(1200), qint64(3000)}) {
            platform::Clock::instance().singleShot(delay, view, [this, view, script, url] {
                // The tab may have moved on during the delay. The address is compared with the
                // loaded one, so the script is not put into a page it was not meant for.
                if (view && mounted() && view->url() == url)
                    m_page->runScript(view, script, QStringLiteral("ExtInstallChannel"), webview::ScriptWorld::Application);
            });
        }
    });
    controller->registerChannel(webview::PageChannels::ExtInstall, [this, guard](const webview::ChannelMessage &message) {
        if (guard)
            handleExtInstallMessage(guard, message);
    });
}

// ---- The installed-extensions sheet

QVariantList PageExtensionInstalls::installedExtensionRows(const QList<UserScript> &entries)
{
    QVariantList rows;
    for (const UserScript &e : entries) {
        const bool popup = e.hasPopup();
        const bool options = e.hasOptions();
        const bool site = e.hasHomepage();
        // The first page an extension has, in the order popup, options, website, becomes the
        // action of a tap on its row. With none of them the action is empty and the row just
        // informs.
        const QString primary = popup ? QStringLiteral("popup") : options ? QStringLiteral("options")
                                                              : site      ? QStringLiteral("website")
                                                                          : QString();
        const QString caption = popup ? extra("ext_cap_popup") : options ? extra("ext_cap_settings")
                                                             : site      ? extra("ext_cap_site")
                                                                         : QString();
        // An extension with both popup and options gets primary "popup" and trailing "options", so
        // both can be reached. With a homepage alone it gets "website" and "chevron", and with
        // nothing to open "check".
        const QString trailing = popup && options ? QStringLiteral("options") : primary.isEmpty() ? QStringLiteral("check")
                                                                                                  : QStringLiteral("chevron");
        QString status = extra("ext_cap_active");
        if (!caption.isEmpty())
            status += QStringLiteral("  ·  ") + caption;
        rows.append(QVariantMap{{QStringLiteral("id"), e.id},
                                {QStringLiteral("name"), e.name},
                                {QStringLiteral("iconSource"), e.iconSource()},
                                {QStringLiteral("primary"), primary},
                                {QStringLiteral("caption"), caption},
                                {QStringLiteral("status"), status},
                                {QStringLiteral("trailing"), trailing}});
    }
    return rows;
}

void PageExtensionInstalls::showInstalledExtensionsSheet()
{
    if (!mounted())
        return;
    // The entries are kept as they were when the sheet opened, and a tapped row is looked up among
    // them, so it acts on what was shown even when the store changes meanwhile. With no visible
    // entry no sheet opens.
    m_sheetSnapshot = m_runtime.userScripts().visibleScripts();
    if (m_sheetSnapshot.isEmpty())
        return;
    emit m_signals.installedExtensionsSheetRequested(installedExtensionRows(m_sheetSnapshot));
}

void PageExtensionInstalls::runInstalledExtensionAction(const QString &entryId, const QString &action)
{
    if (!mounted())
        return;
    const auto it = std::find_if(m_sheetSnapshot.cbegin(), m_sheetSnapshot.cend(), [&entryId](const UserScript &e) { return e.id == entryId; });
    if (it == m_sheetSnapshot.cend())
        return;
    if (action == QLatin1StringView("popup")) {
        m_page->openExtensionInlinePage(*it, true);
    } else if (action == QLatin1StringView("options")) {
        const std::optional<QString> path = it->optionsFilePath();
        // The stored path does not prove that the file still exists, so it is checked on disk; a
        // tab on a missing file would show an error page.
        if (path && QFileInfo(*path).isFile())
            m_page->openChildFromActiveTab(QUrl::fromLocalFile(*path).toString());
    } else if (action == QLatin1StringView("website") && it->hasHomepage()) {
        m_page->openChildFromActiveTab(*it->homepageUrl);
    }
}

void PageExtensionInstalls::handleExtensionsPageResult(const QString &result)
{
    if (result.isEmpty() || !mounted())
        return;
    if (result.startsWith(QLatin1StringView("http://")) || result.startsWith(QLatin1StringView("https://"))
        || result.startsWith(QLatin1StringView("file://"))) {
        m_page->openChildFromActiveTab(result);
        return;
    }
    static const QLatin1StringView popupScheme("corvane-popup://");
    if (!result.startsWith(popupScheme))
        return;
    const QString id = result.mid(popupScheme.size());
    // Looked up in the store as it is now, not in the sheet's snapshot, because the extensions
    // page can add or remove entries before it closes. The local list keeps the iterator valid
    // until the popup is opened.
    const QList<UserScript> all = m_runtime.userScripts().scripts();
    const auto it = std::find_if(all.cbegin(), all.cend(), [&id](const UserScript &e) { return e.id == id; });
    if (it == all.cend() || !it->popupFilePath())
        return;
    m_page->openExtensionInlinePage(*it, true);
}

// ---- Store pages

bool PageExtensionInstalls::isFirefoxAddonStoreUrl(const QString &url)
{
    const QString lower = url.toLower();
    const QStringList hosts = prefList(kFirefoxStoreHostsKey, {QStringLiteral("addons.mozilla.org"), QStringLiteral("addons.thunderbird.net")});
    // Blank preference entries are skipped, since an empty text is contained in every address and
    // would turn each page into a Firefox store page.
    return std::any_of(hosts.cbegin(), hosts.cend(), [&lower](const QString &h) { return !h.trimmed().isEmpty() && lower.contains(h.trimmed().toLower()); });
}

std::optional<QString> PageExtensionInstalls::amoSlugFromUrl(const QString &url)
{
    if (!isFirefoxAddonStoreUrl(url))
        return std::nullopt;
    // The slug must be followed by a slash, a query or the end of the address, so one of more than
    // 81 characters is refused instead of cut short. "/firefox/addon/Dark-Mode/" gives "dark-mode"
    // after lowering.
    static const QRegularExpression slugPattern(QStringLiteral("/addon/([a-z0-9][a-z0-9_-]{0,80})(?:/|\\?|$)"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString slug = slugPattern.match(url).captured(1).toLower().trimmed();
    // No match gives an empty capture. The two words are path parts that have the form of a slug
    // but are not accepted as an add-on's name.
    if (slug.isEmpty() || slug == QLatin1StringView("static") || slug == QLatin1StringView("preview"))
        return std::nullopt;
    return slug;
}

QString PageExtensionInstalls::slugTitle(const QString &slug)
{
    QStringList words;
    // "dark-mode" becomes "Dark Mode". Doubled hyphens leave no empty word, and an empty slug
    // gives an empty title, which extensionDetailFromUrl replaces with a generic one.
    for (const QString &part : slug.split(u'-', Qt::SkipEmptyParts))
        words.append(part.left(1).toUpper() + part.mid(1));
    return words.join(u' ');
}

std::optional<PageExtensionInstalls::ExtensionDetail> PageExtensionInstalls::extensionDetailFromUrl(const QString &url)
{
    if (url.isEmpty() || !ExtensionRuntime::isExtensionStoreUrl(QUrl(url)))
        return std::nullopt;
    QString cut = url.toLower();
    const qsizetype q = cut.indexOf(u'?');
    const qsizetype h = cut.indexOf(u'#');
    // Cuts at whichever of "?" and "#" comes first. A missing one is -1 and must not win the
    // comparison: with q = -1 and h = 40 the cut is at 40, with both at -1 nothing is cut.
    const qsizetype end = q < 0 ? h : h < 0 ? q
                                            : std::min(q, h);
    if (end >= 0)
        cut.truncate(end);
    if (isFirefoxAddonStoreUrl(cut)) {
        const std::optional<QString> slug = amoSlugFromUrl(cut);
        if (!slug)
            return std::nullopt;
        const QString title = slugTitle(*slug);
        // The "firefox:" prefix keeps these ids apart from the 32-letter ids of the other store,
        // because both kinds share the set of dismissed banners.
        return ExtensionDetail{QStringLiteral("firefox:") + *slug, title.isEmpty() ? extra("ext_unnamed") : title,
                               QStringLiteral("firefox"), *slug};
    }
    // Matched against the lowered address, hence no option for case. This pattern is tried before
    // the bare one: a name of exactly 32 letters would otherwise be taken for the id that follows
    // it.
    static const QRegularExpression withSlug(QStringLiteral("/detail/([a-z0-9][a-z0-9_.-]*)/([a-z]{32})(?:/|$)"));
    static const QRegularExpression bare(QStringLiteral("/detail/([a-z]{32})(?:/|$)"));
    QString slug, id;
    if (const QRegularExpressionMatch m = withSlug.match(cut); m.hasMatch()) {
        slug = m.captured(1);
        id = m.captured(2);
    } else if (const QRegularExpressionMatch b = bare.match(cut); b.hasMatch()) {
        id = b.captured(1);
    }
    // Store pages without an extension in their address, such as a category or search page, end
    // here and get neither banner nor install.
    if (id.isEmpty())
        return std::nullopt;
    const QString title = slugTitle(slug);
    // A page address without a name shows the interface language's word for an extension.
    return ExtensionDetail{id, title.isEmpty() ? extra("ext_unnamed") : title, QStringLiteral("chrome"), QString()};
}

QString PageExtensionInstalls::fmtBytes(qint64 bytes)
{
    // Nothing received yet gives an empty text and not "0". Above that, 512 stays in bytes, 1536
    // is passed on as 1.5 in the KB unit and 1572864 as 1.5 in the MB unit.
    if (bytes < 1)
        return {};
    if (bytes < 1024)
        return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_bytes"), double(bytes));
    if (bytes >= 1048576)
        return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_mb"), double(bytes) / 1048576.0, 1);
    return i18n::unitText(QStringLiteral("downloads"), QStringLiteral("unit_kb"), double(bytes) / 1024.0);
}

std::optional<QString> PageExtensionInstalls::unsupportedStoreExtension(const QString &id, const QString &name)
{
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("cjpalhdlnbpafiamejdnhcphjbkeiagm"), QStringLiteral("uBlock Origin")},
        {QStringLiteral("gighmmpiobklfepjocnamgkkbiglidom"), QStringLiteral("AdBlock")},
        {QStringLiteral("cfhdojbkjhnklbpkdaibdccddilifddb"), QStringLiteral("Adblock Plus")},
        {QStringLiteral("mlomiejdfkolichcflejclcbmpeaniij"), QStringLiteral("Ghostery")},
    };
    // The id is checked first and settles the matter whatever name the page gives.
    for (const auto &[storeId, storeName] : table) {
        if (storeId == id)
            return storeName;
    }
    if (name.isEmpty())
        return std::nullopt;
    // A second pass by name catches the same extension under another id. The whole name has to
    // match apart from case: "adblock" is refused, "AdBlock Helper" is not.
    for (const auto &[storeId, storeName] : table) {
        if (storeName.compare(name, Qt::CaseInsensitive) == 0)
            return storeName;
    }
    return std::nullopt;
}

// The script may run several times in one page: marks on the buttons and on the window keep
// handlers, wrapper and timer from being set up twice. A click and the page's own install call can
// both lead to post(), so one id is sent at most once in 1.5 seconds. The address is polled twice
// a second because such a page can change it without a new load, and the id is read from the
// address when posting.
QString PageExtensionInstalls::storePageScript()
{
    // Runs in the application world beside the channel. The store's own chrome.webstore.install
    // lives in the page's world: a small wrapper put there hands the call over by a DOM event.
    return QStringLiteral(R"JS((function () {
  var w = window;
  function idFromAddress() {
    var m = String(location.href).toLowerCase().split('?')[0].split('#')[0].match(/\/detail\/(?:[^\/]+\/)?([a-z]{32})(?:\/|$)/);
    return m ? m[1] : '';
  }
  function pageName() {
    var h = document.querySelector('h1');
    return h ? String(h.textContent || '').trim().slice(0, 200) : '';
  }
  function report() {
    try { if (w.CorvaneMedia) w.CorvaneMedia.postMessage(JSON.stringify({ event: 'urlChanged', url: String(location.href) })); } catch (e) {}
  }
  function post() {
    var id = idFromAddress();
    if (!id) return;
    var now = Date.now();
    w.__cvStoreInstallAt = w.__cvStoreInstallAt || {};
    if (w.__cvStoreInstallAt[id] && now - w.__cvStoreInstallAt[id] < 1500) return;
    w.__cvStoreInstallAt[id] = now;
    try { if (w.ExtInstallChannel) w.ExtInstallChannel.postMessage(JSON.stringify({ action: 'installExtension', extensionId: id, name: pageName() })); } catch (e) {}
  }
  var words = ['add to chrome', 'add to edge', 'get', 'install', 'remove', 'zu chrome hinzufügen', 'ajouter à chrome',
               'añadir a chrome', 'agregar a chrome', 'aggiungi a chrome', 'adicionar ao chrome', 'добавить в chrome'];
  function isInstallText(t) {
    t = String(t || '').replace(/\s+/g, ' ').trim().toLowerCase();
    if (!t || t.length > 40) return false;
    for (var i = 0; i < words.length; i++) {
      if (t === words[i] || t.indexOf(words[i] + ' ') === 0) return true;
    }
    return false;
  }
  var buttons = document.querySelectorAll('button, [role=button], a');
  for (var i = 0; i < buttons.length; i++) {
    var b = buttons[i];
    if (b.__cvInstallMarked || !isInstallText(b.textContent)) continue;
    b.__cvInstallMarked = true;
    b.addEventListener('click', function (ev) { ev.preventDefault(); ev.stopPropagation(); post(); }, true);
  }
  if (!w.__cvStoreHooked) {
    w.__cvStoreHooked = true;
    document.addEventListener('__cvWebstoreInstall', function () { post(); });
    var s = document.createElement('script');
    s.textContent = "(function(){try{window.chrome=window.chrome||{};var ws=window.chrome.webstore=window.chrome.webstore||{};" +
      "ws.install=function(){document.dispatchEvent(new CustomEvent('__cvWebstoreInstall'));};}catch(e){}})();";
    (document.head || document.documentElement).appendChild(s);
    s.remove();
    var last = String(location.href);
    setInterval(function () { if (String(location.href) !== last) { last = String(location.href); report(); } }, 500);
  }
  report();
  return true;
})())JS");
}

void PageExtensionInstalls::handleExtInstallMessage(browser::BrowserTab *tab, const webview::ChannelMessage &message)
{
    // The tab's own address decides: a message from any page but a store page is ignored.
    IWebViewController *view = tab->controller();
    const QUrl pageUrl = view ? view->url() : message.pageUrl;
    // Both addresses must belong to a store: the view's current one and the one the message was
    // sent from, since the tab may have navigated in between. Oversized messages are dropped
    // before they are parsed.
    if (!mounted() || !ExtensionRuntime::isExtensionStoreUrl(pageUrl) || !ExtensionRuntime::isExtensionStoreUrl(message.pageUrl)
        || message.payload.size() > 65536)
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(message.payload.toUtf8(), &error);
    // Covers broken JSON as well as valid JSON of another shape: "[]" parses without an error and
    // is logged as "not an object".
    if (!doc.isObject()) {
        qCWarning(lcBrowser).noquote() << "[ExtInstallChannel] handler threw —"
                                       << (error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object"));
        return;
    }
    const QJsonObject json = doc.object();
    if (json.value(QStringLiteral("action")).toString() != QLatin1StringView("installExtension"))
        return;
    const QJsonValue idValue = json.value(QStringLiteral("extensionId"));
    const QJsonValue nameValue = json.value(QStringLiteral("name"));
    // A missing id passes this test and is stopped below as empty. The name may be missing or
    // null, as the install can do without it, but a number or an object in either field ends the
    // message here.
    if ((!idValue.isUndefined() && !idValue.isString()) || (!nameValue.isUndefined() && !nameValue.isNull() && !nameValue.isString())) {
        qCWarning(lcBrowser).noquote() << "[ExtInstallChannel] handler threw — a field is not text";
        return;
    }
    // The id must be the one the tab's address shows: the page may claim anything.
    const std::optional<ExtensionDetail> detail = extensionDetailFromUrl(pageUrl.toString());
    const QString id = idValue.toString().trimmed();
    // The kind has to be "chrome", so a Firefox store page cannot start this route. The id from
    // the address is in lower case, and the comparison is exact, so the message must send it that
    // way too.
    if (id.isEmpty() || !detail || detail->kind != QLatin1StringView("chrome") || detail->id != id)
        return;
    handleChromeExtensionInstall(id, nameValue.toString().trimmed());
}

QString PageExtensionInstalls::storeProgressSizeLine() const
{
    // A total below 1 means the size is unknown; then the received part stands alone, without a
    // slash. Before the first byte the line is empty.
    if (m_storeProgress.total >= 1)
        return fmtBytes(m_storeProgress.bytes) + QStringLiteral(" / ") + fmtBytes(m_storeProgress.total);
    return fmtBytes(m_storeProgress.bytes);
}

void PageExtensionInstalls::cancelStoreInstall()
{
    // Raises a flag that the running install meets at its next step: progress reports are ignored,
    // the review is answered with no, and the end of the run shows neither pill nor error.
    m_storeProgress.cancelled = true;
    m_storeProgress.shown = false;
    emit storeProgressChanged();
}

QCoro::Task<> PageExtensionInstalls::handleChromeExtensionInstall(QString id, QString displayName)
{
    if (!mounted())
        co_return;
    id = id.trimmed();
    if (id.isEmpty())
        co_return;
    // A store page can send the request more than once, and the banner can start the same install.
    // The second request for an id stops here until the first run has ended.
    if (m_storeInstallsInFlight.contains(id)) {
        qCInfo(lcBrowser).noquote() << "[CRX] dedup — install already in-flight for" << id;
        co_return;
    }
    // Asked before the id is marked as in flight and before progress shows, so a refusal has
    // nothing to undo.
    if (const std::optional<QString> unsupported = unsupportedStoreExtension(id, displayName)) {
        emit m_signals.storeExtensionUnsupported(extra("ext_unsupported_title"),
                                                 i18n::catalogText(QStringLiteral("browser_extra"), QStringLiteral("ext_unsupported_body"), {{QStringLiteral("name"), *unsupported}}));
        co_return;
    }
    m_storeInstallsInFlight.insert(id);
    // The screen stays on only where the platform has a wake lock; this one has none.
    qCInfo(lcBrowser).noquote() << "[CRX] wakelock enable failed (non-fatal): no wake lock on this platform";
    // A fresh state also clears the cancelled flag of an earlier run, which would otherwise
    // silence this one.
    m_storeProgress = {};
    m_storeProgress.shown = true;
    emit storeProgressChanged();
    const QPointer<PageExtensionInstalls> self(this);
    // No name is passed as nullopt, which tells the installer apart "not given" from a name that
    // is an empty text.
    const std::optional<QString> name = displayName.isEmpty() ? std::nullopt : std::optional<QString>(displayName);
    UserScriptService::InstallProgress progress = [self](std::optional<double> fraction, qint64 received, qint64 total) {
        if (!self || self->m_storeProgress.cancelled)
            return;
        // A missing fraction is stored as -1, which no real share can be, so the display can tell
        // "unknown" from 0.
        self->m_storeProgress.fraction = fraction.value_or(-1);
        self->m_storeProgress.bytes = received;
        self->m_storeProgress.total = total;
        emit self->storeProgressChanged();
    };
    // A plain lambda and not a coroutine: it returns the task of a member that takes its arguments
    // by value, so the captures need not live on while the user reads the review.
    UserScriptService::ConfirmInstall confirm = [self, displayName](ExtensionPermissionPreview preview) -> QCoro::Task<bool> {
        if (!self || !self->mounted() || self->m_storeProgress.cancelled)
            return answerNo();
        // Progress is hidden before the review opens, so the two do not lie over each other. It is
        // not shown again after a yes; the installed pill is the next thing the user sees.
        self->m_storeProgress.shown = false;
        emit self->storeProgressChanged();
        return self->reviewForRun(0, displayName, preview, QString());
    };
    const ExtensionInstallers installers = extensionInstallers();
    QCoro::Task<InstallResult> install = installers.fromExtensionId(id, confirm, name, progress);
    const InstallResult result = co_await install;
    if (!self)
        co_return;
    // Released before the early returns below, so the same id can be installed again after a
    // failure, a cancel or a page that has left the screen.
    m_storeInstallsInFlight.remove(id);
    // Read before the state is reset a few lines on, which would wipe the flag. A cancel has two
    // sources: the progress display and an install that itself reports one, as after a refused
    // review.
    const bool cancelled = m_storeProgress.cancelled || (!result.ok() && result.error().cancelled);
    if (m_storeProgress.shown) {
        m_storeProgress.shown = false;
        emit storeProgressChanged();
    }
    m_storeProgress = {};
    if (!mounted() || cancelled)
        co_return;
    if (!result.ok()) {
        // Id and name go along with the message, so that the answer to it can call
        // retryStoreInstall or searchUserScriptInstead with them.
        emit m_signals.storeInstallFailed(id, displayName, extensions::shownInstallMessage(result.error()));
        co_return;
    }
    // A copy, because the delayed call below runs long after the coroutine and its result are
    // gone.
    const UserScript entry = result.value();
    // An installed extension needs no offer, so its banner is hidden the same way as a dismissed
    // one.
    m_dismissedStoreBannerIds.insert(id);
    emit storeBannerChanged();
    emit m_signals.messageBarsCleared();
    showExtensionInstalledPill(entry.name);
    platform::Clock::instance().singleShot(postInstallSurfaceMs, this, [this, entry] {
        if (!mounted())
            return;
        // The background is started after the delay and not during the install, and is skipped
        // when the page has left the screen by then.
        m_runtime.backgrounds().runBackgroundOnInstall(entry);
        // An extension without homepage, options and popup gives the user nothing to open, so a
        // green message says that it is running.
        if (!entry.hasHomepage() && !entry.hasOptions() && !entry.hasPopup()) {
            emit m_signals.messageBarsCleared();
            emit m_signals.extensionMessageRequested(i18n::catalogText(QStringLiteral("browser_extra"), QStringLiteral("ext_install_done_running"), {{QStringLiteral("name"), entry.name}}),
                                                     int(installErrorBarMs), kSuccessGreen);
        }
    });
}

void PageExtensionInstalls::retryStoreInstall(const QString &id, const QString &name)
{
    // The failed run has already given up its id when the failure is reported, so the retry passes
    // the in-flight check. It starts from the beginning, review included.
    handleChromeExtensionInstall(id, name);
}

void PageExtensionInstalls::searchUserScriptInstead(const QString &name)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(prefString(kScriptSearchHostKey, QStringLiteral("greasyfork.org")));
    url.setPath(QStringLiteral("/en/scripts"));
    QUrlQuery query;
    // Encoded beforehand because QUrlQuery leaves a plus sign as it is and servers commonly read
    // that as a space: "a+b" goes out as "a%2Bb".
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(name)));
    url.setQuery(query);
    m_page->navigateCurrentTab(url.toString(QUrl::FullyEncoded));
}

QVariantMap PageExtensionInstalls::storeBanner() const
{
    const browser::BrowserTab *tab = m_page->activeTab();
    if (!tab)
        return {};
    const std::optional<ExtensionDetail> detail = extensionDetailFromUrl(tab->url());
    // An empty map stands for "no banner", and the callers below test for that. Dismissed ids are
    // left out here, so dismissing and installing need no more than an entry in the set and a
    // change signal.
    if (!detail || m_dismissedStoreBannerIds.contains(detail->id))
        return {};
    return {{QStringLiteral("id"), detail->id}, {QStringLiteral("name"), detail->name}, {QStringLiteral("kind"), detail->kind}, {QStringLiteral("slug"), detail->slug}};
}

void PageExtensionInstalls::installFromStoreBanner()
{
    // The banner is worked out anew from the active tab, so the install concerns the page now in
    // front. If that page has no banner any more, nothing happens.
    const QVariantMap banner = storeBanner();
    if (banner.isEmpty())
        return;
    const QString slug = banner.value(QStringLiteral("slug")).toString();
    // Firefox add-ons go by their slug through the prompt with its sheet and card. The others go
    // by id through the store install, which shows progress and then the review.
    if (banner.value(QStringLiteral("kind")).toString() == QLatin1StringView("firefox") && !slug.isEmpty())
        promptInstallFirefoxAddon(QString(), slug, banner.value(QStringLiteral("name")).toString());
    else
        handleChromeExtensionInstall(banner.value(QStringLiteral("id")).toString(), banner.value(QStringLiteral("name")).toString());
}

void PageExtensionInstalls::dismissStoreBanner()
{
    const QVariantMap banner = storeBanner();
    if (banner.isEmpty())
        return;
    // Kept by extension and not by address, so the banner stays away on other addresses of the
    // same extension as well.
    m_dismissedStoreBannerIds.insert(banner.value(QStringLiteral("id")).toString());
    emit storeBannerChanged();
}

void PageExtensionInstalls::dispose()
{
    dismissExtInstalledPill();
    // The map is emptied before the answers go out: a coroutine woken by its no finds no open
    // sheets, and a late answerInstallSheet for one of them is ignored. Without these answers the
    // waiting installs would hang.
    const auto sheets = std::exchange(m_installSheets, {});
    for (platform::Completion<bool> answer : sheets)
        answer.complete(false);
}

} // namespace corvane::extensions
