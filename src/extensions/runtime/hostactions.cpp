/*
 * Carries out what an extension asks of the browser itself, answering with a JSON object that the
 * bridge can hand back. The caller has already resolved the request to an installed extension, and
 * stored or checked things are keyed to that entry rather than to anything the request says about
 * itself. The sign-in flow is a coroutine that waits for a redirect and must check that its object
 * still exists afterwards; the other actions finish in one call. Downloads pass the permission,
 * private view and address checks before the queue hears of them.
 */
#include "extensions/runtime/hostactions.h"

#include "extensions/runtime/extensionruntime.h"

#include "browser/browserpagesignals.h"
#include "browser/browsertab.h"
#include "browser/containerstoreservice.h"
#include "extensions/extensionbridgejson.h"
#include "browser/logging.h"
#include "browser/pagescripttokens.h"
#include "browser/tablistmodel.h"
#include "downloads/centraldownloadmanager.h"
#include "extensions/extensionthemeservice.h"
#include "filtering/hostpermissions.h"
#include "filtering/userscriptservice.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QCoroFuture>

#include <memory>

namespace corvane::extensions {

using filtering::UserScript;
using filtering::UserScriptService;
using webview::IWebViewController;
using webview::ScriptWorld;
using extjson::jsonText;

namespace {

bool isWebAddressWithHost(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https"));
}

// Goes by the file name's ending alone, in any letter case: "Clip.MP4" gives "video", while
// "archive.zip" and a name without an ending both give "document".
QString mediaTypeOf(const QString &fileName)
{
    const QString lower = fileName.toLower();
    const auto endsWithAny = [&lower](std::initializer_list<const char *> endings) {
        for (const char *e : endings) {
            if (lower.endsWith(QLatin1StringView(e)))
                return true;
        }
        return false;
    };
    if (endsWithAny({".mp4", ".m4v", ".mov", ".webm", ".mkv", ".avi"}))
        return QStringLiteral("video");
    if (endsWithAny({".mp3", ".m4a", ".aac", ".wav", ".flac", ".ogg"}))
        return QStringLiteral("audio");
    if (endsWithAny({".jpg", ".jpeg", ".png", ".gif", ".webp", ".bmp"}))
        return QStringLiteral("image");
    return QStringLiteral("document");
}

// An absent container becomes an explicit JSON null, so the "result" key is still there for the
// receiver to read.
QJsonValue containerJson(const std::optional<browser::BrowserContainer> &container)
{
    return container ? QJsonValue(container->toJson()) : QJsonValue(QJsonValue::Null);
}

// Keeps "not given" apart from "given but empty": a missing or null key yields nullopt, "" stays
// an empty text, and a number such as 7 becomes "7".
std::optional<QString> optionalText(const QJsonObject &object, QStringView key)
{
    const QJsonValue v = object.value(key);
    return v.isUndefined() || v.isNull() ? std::nullopt : std::optional<QString>(v.toVariant().toString());
}

} // namespace

// Only references are kept, so all five objects must outlive this one.
ExtensionHostActions::ExtensionHostActions(ExtensionRuntime &runtime, browser::ContainerStoreService &containers,
                                           ExtensionThemeService &themes, platform::PrefsStore &prefs,
                                           downloads::CentralDownloadManager &queue)
    : m_runtime(runtime)
    , m_containers(containers)
    , m_themes(themes)
    , m_prefs(prefs)
    , m_queue(queue)
{
}

// The closing slash ends the host name. Without it, a comparison by prefix would also accept a
// longer host that merely begins with the same characters.
QString ExtensionHostActions::identityRedirectPrefix(const QString &extensionId)
{
    // The same host the page side's chrome.identity.getRedirectURL names.
    return QStringLiteral("https://") + extensionId + u'.' + UserScriptService::identityRedirectDomain() + u'/';
}

// Both arguments are taken by value because the coroutine goes on after its caller has returned,
// when references could dangle. Each failure, from an empty address to a timeout, ends in the same
// answer with a null redirectUrl.
QCoro::Task<QJsonObject> ExtensionHostActions::performLaunchWebAuthFlow(QJsonObject request, UserScript entry)
{
    // Guards the code after the wait, during which this object may be destroyed.
    const QPointer<ExtensionHostActions> self(this);
    const QString url = request.value(u"url").toString();
    const QJsonObject none{{QStringLiteral("redirectUrl"), QJsonValue(QJsonValue::Null)}};
    if (url.isEmpty() || !m_runtime.currentPage().isMounted())
        co_return none;
    // The tab pointer is used only up to the wait, since the user can close the tab while the flow
    // runs. The registrations carry its id instead.
    browser::BrowserTab *tab = m_runtime.currentPage().addNewTab(url);
    if (!tab)
        co_return none;
    // The waiter and the waiting coroutine each hold a copy of this completion, so the address
    // handed to one copy has to arrive at the other.
    platform::Completion<std::optional<QUrl>> done;
    const browser::ExtensionHostPage::AuthWaiter waiter = [done](const std::optional<QUrl> &address) mutable { done.complete(address); };
    // Holds one id, or two when the request brings a usable hint; both registrations report to the
    // same waiter.
    QList<quint64> registrations;
    // The redirect address belongs to the extension the request was resolved to, whatever it claims.
    registrations.append(m_runtime.currentPage().addPendingAuthFlow(identityRedirectPrefix(ExtensionRuntime::extensionKeyOf(entry)), waiter, tab->id()));
    // A hint counts only as a web address with a host ("https://" alone would catch every page).
    const QString hint = request.value(u"redirectHint").toString();
    if (!hint.isEmpty() && isWebAddressWithHost(hint))
        registrations.append(m_runtime.currentPage().addPendingAuthFlow(hint, waiter, tab->id()));
    // The outer optional is empty when the time ran out, the inner one when the waiter was called
    // without an address. The completion goes in as a parameter, not a capture, because a
    // coroutine keeps its parameters in its own frame but not the captures of its lambda.
    const std::optional<std::optional<QUrl>> answer = co_await platform::withTimeout(
        [](platform::Completion<std::optional<QUrl>> c) -> QCoro::Task<std::optional<QUrl>> { co_return co_await c.wait(); }(done),
        authFlowWaitMs, this);
    // This test has to come before any use of m_runtime, which is a member of the object that may
    // be gone.
    if (!self)
        co_return none;
    // Only this flow's own registrations go: a later flow of the same extension keeps its own.
    for (const quint64 id : std::as_const(registrations))
        m_runtime.currentPage().removePendingAuthFlow(id);
    if (!answer || !*answer)
        co_return none;
    co_return QJsonObject{{QStringLiteral("redirectUrl"), (*answer)->toString()}};
}

// The checks run from cheap to specific and the first one that fails decides the error text.
// Nothing is queued and no notice is shown until all of them have passed.
QJsonObject ExtensionHostActions::performExtensionDownload(const ExtRequester &requester, const QJsonObject &request,
                                                           const UserScript &entry)
{
    const QString url = request.value(u"url").toString();
    if (url.isEmpty())
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("no-url")}};
    if (!ExtensionNetwork::extensionHasPermission(entry, QStringLiteral("downloads")))
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("Extension has no downloads permission")}};
    // Also passed on with the download, where the starter's parameter is called keepOutOfRecords.
    const bool privateView = m_runtime.isPrivateView(requester.view);
    if (privateView && !entry.runsInPrivate())
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("Not allowed in private tabs")}};
    // Only a web address or a data address is queued: the queue takes a local file over as the
    // finished download (its own muxed streams, a private tab's among them), which is never an
    // extension's to name. A web address needs the extension's host access, and so does every
    // address a redirect of the download leads to (the queue asks the same check at each hop
    // before it sends anything there).
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    const bool web = scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https");
    if (!web && scheme != QLatin1StringView("data"))
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("Only web and data addresses can be downloaded")}};
    if (web && !filtering::HostPermissions::of(entry).grants(address))
        return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("No host permission for ") + address.host()}};
    // Built from the resolved entry now, because the redirects come up only after this method has
    // returned.
    platform::RedirectCheck mayRedirectTo = ExtensionNetwork::grantedHostsCheck(entry);
    QString name = request.value(u"filename").toString();
    if (name.isEmpty()) {
        const QUrl parsed(url);
        const QString last = parsed.isValid() ? parsed.path().section(u'/', -1) : QString();
        name = last.isEmpty() ? QStringLiteral("download") : last;
    }
    // Keeps only what follows the last slash of either kind, so a requested name cannot pick a
    // folder: "docs/old\a.txt" first becomes "old\a.txt" and then "a.txt". A name such as "docs/"
    // is empty after this, hence the second fallback.
    name = name.section(u'/', -1).section(u'\\', -1);
    if (name.isEmpty())
        name = QStringLiteral("download");
    // Headers may come as a list of name and value objects or as one plain object. List items
    // lacking either key are skipped, and of two entries with the same spelling the later one
    // wins.
    QMap<QString, QString> headers;
    const QJsonValue given = request.value(u"headers");
    if (given.isArray()) {
        for (const QJsonValue &v : given.toArray()) {
            const QJsonObject h = v.toObject();
            if (v.isObject() && h.contains(u"name") && h.contains(u"value"))
                headers.insert(h.value(u"name").toVariant().toString(), h.value(u"value").toVariant().toString());
        }
    } else if (given.isObject()) {
        const QJsonObject h = given.toObject();
        for (auto it = h.begin(); it != h.end(); ++it)
            headers.insert(it.key(), it.value().toVariant().toString());
    }
    const std::optional<QMap<QString, QString>> givenHeaders = headers.isEmpty() ? std::nullopt : std::optional(headers);
    // The redirect check is moved in exactly one of the two branches, so it must not be used
    // below.
    if (m_downloadStarter)
        m_downloadStarter(name, mediaTypeOf(name), url, givenHeaders, privateView, std::move(mayRedirectTo));
    else
        // Asked for by this extension alone: the queue never takes it for another's download.
        m_queue.startDownload(name, mediaTypeOf(name), url, givenHeaders, privateView, std::move(mayRedirectTo),
                              QStringLiteral("extension ") + ExtensionRuntime::extensionKeyOf(entry));
    if (m_runtime.currentPage().isMounted())
        emit m_runtime.pageSignals().successNoticeRequested(entry.name + QStringLiteral(" → ") + name, 2000);
    // The id is taken from the clock, not from the queue. The mask keeps the low 31 bits, so it
    // lies between 0 and 2147483647, which a double holds exactly.
    return {{QStringLiteral("ok"), true}, {QStringLiteral("id"), double(platform::Clock::instance().now().toMSecsSinceEpoch() & 0x7FFFFFFF)}};
}

QJsonObject ExtensionHostActions::performSetUninstallUrl(const QJsonObject &request, const UserScript &entry)
{
    const QString url = request.value(u"url").toString();
    const QString key = QString::fromLatin1(kUninstallUrlPrefix) + ExtensionRuntime::extensionKeyOf(entry);
    // Only the test uses the lower-case copy; the address is stored as given. Anything that is not
    // a web address, an empty text included, clears the stored one and still answers ok.
    const QString lower = url.toLower();
    if (lower.startsWith(QLatin1StringView("http://")) || lower.startsWith(QLatin1StringView("https://")))
        m_prefs.setString(key, url);
    else
        m_prefs.remove(key);
    return {{QStringLiteral("ok"), true}};
}

QJsonObject ExtensionHostActions::performI18nMessages(const UserScript &entry)
{
    // An entry without a folder is looked up with an empty one. Text that does not parse to a JSON
    // object gives an empty object, so "messages" can be read without a null check.
    const QString text = UserScriptService::i18nMessagesJsonForDir(entry.extensionDir.value_or(QString()));
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return {{QStringLiteral("messages"), doc.isObject() ? doc.object() : QJsonObject()}};
}

QJsonObject ExtensionHostActions::performContainerAction(const QString &action, const QJsonObject &request)
{
    browser::ContainerStoreService &store = m_containers;
    // Loading comes first because every action below reads or changes the store's contents.
    store.load();
    const QJsonObject details = request.value(u"details").toObject();
    const QString id = request.value(u"cookieStoreId").toString();
    if (action == QLatin1StringView("containers:query")) {
        QJsonArray list;
        for (const browser::BrowserContainer &c : store.query(details.value(u"name").toString()))
            list.append(c.toJson());
        return {{QStringLiteral("result"), list}};
    }
    if (action == QLatin1StringView("containers:get"))
        return {{QStringLiteral("result"), containerJson(store.get(id))}};
    if (action == QLatin1StringView("containers:create")) {
        // The defaults stand in only for missing or null fields; an empty text from the extension
        // is passed on as it is.
        const browser::BrowserContainer c = store.create(optionalText(details, u"color").value_or(QStringLiteral("blue")),
                                                         optionalText(details, u"icon").value_or(QStringLiteral("circle")),
                                                         optionalText(details, u"name").value_or(QStringLiteral("Container")));
        return {{QStringLiteral("result"), c.toJson()}};
    }
    // Fields the extension left out go in as nullopt, which lets the store tell them from fields
    // set to an empty text.
    if (action == QLatin1StringView("containers:update"))
        return {{QStringLiteral("result"), containerJson(store.update(id, optionalText(details, u"color"), optionalText(details, u"icon"),
                                                                      optionalText(details, u"name")))}};
    if (action == QLatin1StringView("containers:remove")) {
        const std::optional<browser::BrowserContainer> removed = store.remove(id);
        // Open tabs still carrying the removed id are put back to an empty one, so that none
        // refers to a container that no longer exists. If the store removed nothing, the tabs are
        // left alone.
        if (removed) {
            for (browser::BrowserTab *tab : m_runtime.currentPage().tabs()->tabs()) {
                if (tab->cookieStoreId() == id)
                    tab->setCookieStoreId({});
            }
        }
        return {{QStringLiteral("result"), containerJson(removed)}};
    }
    // An unknown action yields an empty object without a "result" key, unlike a container that was
    // not found, whose result is null.
    return {};
}

QJsonObject ExtensionHostActions::performThemeUpdate(const QJsonObject &request, const UserScript &entry)
{
    // A missing or null theme means going back from the extension's colours. A value of another
    // kind, such as a text, changes nothing but is still answered with ok.
    const QJsonValue theme = request.value(u"theme");
    if (theme.isUndefined() || theme.isNull())
        m_themes.reset(ExtensionRuntime::extensionKeyOf(entry));
    else if (theme.isObject())
        m_themes.applyFromExtension(ExtensionRuntime::extensionKeyOf(entry), theme.toObject());
    return {{QStringLiteral("ok"), true}};
}

} // namespace corvane::extensions
