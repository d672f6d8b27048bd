#include "filtering/install.h"

#include "filtering/adfilterservice.h"
#include "filtering/adrequestfilter.h"
#include "filtering/dnrcompiler.h"
#include "filtering/userscriptservice.h"
#include "settings/safetyauditservice.h"
#include "webview/webprofiles.h"

#include <QPointer>
#include <QWebEngineUrlRequestInfo>

namespace corvane::filtering {

namespace {

// The engine's resource types in the request rules' vocabulary.
QString ruleTypeFor(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        return QStringLiteral("main_frame");
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        return QStringLiteral("sub_frame");
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        return QStringLiteral("stylesheet");
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
        return QStringLiteral("script");
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        return QStringLiteral("image");
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        return QStringLiteral("font");
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
        return QStringLiteral("media");
    case QWebEngineUrlRequestInfo::ResourceTypeObject:
    case QWebEngineUrlRequestInfo::ResourceTypePluginResource:
        return QStringLiteral("object");
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        return QStringLiteral("xmlhttprequest");
    case QWebEngineUrlRequestInfo::ResourceTypePing:
    case QWebEngineUrlRequestInfo::ResourceTypeCspReport:
        return QStringLiteral("ping");
    case QWebEngineUrlRequestInfo::ResourceTypeWebSocket:
        return QStringLiteral("websocket");
    default:
        return QStringLiteral("other");
    }
}

// The installed extensions whose request rules the interceptor enforces: the enabled ones that the
// engine does not run itself (a native extension's rules are the engine's).
QList<UserScript> emulatedRuleEntries(UserScriptService &store)
{
    const QSet<QString> &native = store.nativeExtensionIds();
    QList<UserScript> entries = store.scripts();
    entries.removeIf([&native](const UserScript &e) {
        if (!e.isExtension() || !e.enabled || e.dnrRules.isEmpty())
            return true;
        const std::optional<QString> id = UserScriptService::extensionIdOf(e);
        return native.contains(id && !id->isEmpty() ? *id : e.id);
    });
    return entries;
}

} // namespace

Installed::Installed() = default;
Installed::Installed(Installed &&) noexcept = default;
Installed &Installed::operator=(Installed &&) noexcept = default;
Installed::~Installed() = default;

Installed install(webview::WebProfiles &profiles, platform::HttpClient &http, platform::CloudDocs *docs,
                  platform::Lifecycle &lifecycle)
{
    Installed made;
    AdFilterService::registerHosts();
    made.adFilters = std::make_unique<AdFilterService>(http);
    made.requests = std::make_unique<AdRequestFilter>(*made.adFilters);
    AdRequestFilter &requests = *made.requests;
    UserScriptService::registerHosts();
    made.scripts = std::make_unique<UserScriptService>(http, docs);
    UserScriptService *store = made.scripts.get();
    store->storeAtTheEndOf(lifecycle);
    store->load();
    // The store's change count tells a request that its rules are current without reading them.
    requests.setEntriesSource(
        [store = QPointer<UserScriptService>(store)] { return store ? emulatedRuleEntries(*store) : QList<UserScript>(); },
        [store = QPointer<UserScriptService>(store)] { return store ? store->changeCount() : quint64(0); });
    // An install, update, removal or switch changes the rules: they are compiled anew (the request
    // hook's on a worker).
    QObject::connect(store, &UserScriptService::events, &requests, [&requests](const UserScriptEvent &) {
        DnrCompiler::invalidate();
        requests.noteEntriesChanged();
    });

    for (webview::WebProfile *profile : {profiles.ordinary(), profiles.offTheRecord()}) {
        // The private profile's pages get only the rules of extensions allowed in private tabs.
        const bool isPrivate = profile->isOffTheRecord();
        profile->interceptor()->addHook([isPrivate, &requests](QWebEngineUrlRequestInfo &info) {
            // Top-level navigations are the navigation policy's; the page rules cover what pages load.
            if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
                return;
            if (requests.shouldBlock(info.requestUrl(), ruleTypeFor(info.resourceType()),
                                     QString::fromLatin1(info.requestMethod()), info.firstPartyUrl(), isPrivate))
                info.block(true);
        });
    }
    // A host on a list of ad servers counts as an ad, a matching pattern as a tracker.
    QObject::connect(&requests, &AdRequestFilter::requestBlocked,
                     &settings::SafetyAuditService::instance(), [](const QUrl &url, const QUrl &, bool byHost) {
                         settings::SafetyAuditService::instance().recordBlock(
                             byHost ? settings::SafetyAuditCategory::Ads : settings::SafetyAuditCategory::Trackers,
                             url.host());
                     });
    return made;
}

} // namespace corvane::filtering
