#include "chrome/developerpanelstate.h"

#include "browser/browsertab.h"
#include "browser/tablistmodel.h"
#include "chrome/logging.h"
#include "downloads/centraldownloadmanager.h"
#include "filtering/userscriptviews.h"
#include "i18n/browserwindowstrings.h"
#include "media/mediadetectionservice.h"
#include "media/pagedownloadcoordinator.h"
#include "platform/appnavigator.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/desktoplayers.h"
#include "platform/offthreadread.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "uikit/qmltables.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace corvane::chrome {

namespace {

QString trueFalse(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString extra(const char *key) { return i18n::BrowserExtraStrings::get(QString::fromLatin1(key)); }
QString yesNo(bool v) { return extra(v ? "devpanel_yes" : "devpanel_no"); }

QVariantMap row(const QString &label, const QString &value, bool mono = false)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("mono"), mono}};
}

QVariantMap section(const QString &title, const QVariantList &rows)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("rows"), rows}};
}

QVariantMap interceptRow(const DeveloperPanelState::Intercept &r)
{
    return row(r.method + QStringLiteral(" · ") + (r.contentType.isEmpty() ? QStringLiteral("—") : r.contentType), r.url, true);
}

// The value of a quoted JSON text as the view hands it back (one level of quoting).
std::optional<QString> unquote(const QString &json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + json.toUtf8() + QByteArray("]"));
    if (!doc.isArray() || doc.array().size() != 1 || !doc.array().first().isString())
        return std::nullopt;
    return doc.array().first().toString();
}

const char *const kMetricKeys[][2] = {
    {"dev_mode_label_ready_state", "readyState"},
    {"dev_mode_label_dom_nodes", "domNodes"},
    {"dev_mode_label_scripts", "scripts"},
    {"dev_mode_label_stylesheets", "stylesheets"},
    {"dev_mode_label_images", "images"},
    {"dev_mode_label_iframes", "iframes"},
    {"dev_mode_label_videos", "videos"},
    {"dev_mode_label_audios", "audios"},
    {"dev_mode_label_viewport", "viewport"},
    {"dev_mode_label_dpr", "devicePixel"},
    {"dev_mode_label_cookie_len", "cookieLen"},
    {"dev_mode_label_service_worker", "serviceWorker"},
    {"dev_mode_label_dom_ready", "domReady"},
    {"dev_mode_label_page_load", "pageLoad"},
    {"dev_mode_label_js_heap", "jsHeap"},
};

} // namespace

DeveloperPanelState::DeveloperPanelState(QObject *parent)
    : QObject(parent)
{
    // Developer mode as the page starts with it.
    m_devMode = platform::PrefsStore::instance().getBool(QString::fromLatin1(devModeKey)).value_or(false);
}

DeveloperPanelState::DeveloperPanelState(filtering::UserScriptService &scripts, platform::Clipboard &clipboard, QObject *parent)
    : DeveloperPanelState(parent)
{
    m_scripts = &scripts;
    m_clipboard = &clipboard;
}

void DeveloperPanelState::classBegin()
{
    if (!m_scripts)
        m_scripts = &filtering::userScriptsOf(*this);
}

DeveloperPanelState::~DeveloperPanelState()
{
    m_stop.cancel();
}

void DeveloperPanelState::setPage(browser::PlatformBrowserPageState *page)
{
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}

void DeveloperPanelState::setDeveloperMode(bool on)
{
    if (m_devMode != on) {
        m_devMode = on;
        emit developerModeChanged();
    }
    platform::PrefsStore::instance().setBool(QString::fromLatin1(devModeKey), on);
    if (on)
        refreshMetrics();
}

void DeveloperPanelState::setScriptInput(const QString &text)
{
    if (m_scriptInput == text)
        return;
    m_scriptInput = text;
    emit scriptInputChanged();
}

void DeveloperPanelState::setLastResult(const QString &text)
{
    m_lastResult = text;
    emit lastResultChanged();
}

DeveloperPanelState::Snapshot DeveloperPanelState::read() const
{
    Snapshot s;
    s.now = platform::Clock::instance().now();
#ifdef Q_OS_WIN
    s.platform = QStringLiteral("windows ") + QSysInfo::productVersion();
#else
    s.platform = QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion();
#endif
    browser::PlatformBrowserPageState *page = m_page;
    s.tabs = page->tabs()->count();
    s.currentIndex = page->currentIndex();
    if (const browser::BrowserTab *tab = page->activeTab()) {
        s.url = tab->controller() ? tab->controller()->url().toString() : tab->url();
        s.title = tab->title();
        s.incognito = tab->isIncognito();
        s.pinned = tab->isPinned();
    }
    s.desktopMode = settings::BrowserPrefs::instance().forceDesktop();
    s.adBlock = page->adBlocking()->adBlockEnabled();
    s.adsBlocked = page->blockedAdCount();
    s.popupsBlocked = page->blockedPopupCount();
    if (media::PageDownloadCoordinator *downloads = page->media()->coordinator()) {
        if (media::MediaDetectionService *detection = downloads->detection()) {
            s.detectedPlatform = media::MediaDetectionService::detectPlatformFromUrl(s.url);
            if (const auto current = detection->currentMedia()) {
                s.hasMedia = true;
                s.mediaFlagged = true;
                s.mediaType = current->type;
                s.mediaUrl = current->url.toString();
                s.mediaIsBlob = current->isBlob;
                s.mediaId = current->mediaId;
            }
            for (const media::InterceptedRequest &r : detection->interceptedRequests())
                s.intercepts.append({r.method, r.contentType, r.url.toString()});
        }
    }
    const QList<filtering::UserScript> entries = m_scripts ? m_scripts->scripts() : QList<filtering::UserScript>();
    for (const filtering::UserScript &e : entries)
        s.entries.append({e.name, e.sourceType, e.enabled});
    // The downloads of the page's queue (none without its coordinator).
    if (const media::PageDownloadCoordinator *coordinator = m_page ? m_page->media()->coordinator() : nullptr) {
        s.activeDownloads = int(coordinator->queue().activeTasks().size());
        s.completedDownloads = int(coordinator->queue().completedTasks().size());
    }
    return s;
}

bool DeveloperPanelState::open()
{
    if (!m_page || !m_page->isMounted() || m_page->tabs()->count() == 0)
        return false;
    if (m_devMode)
        refreshMetrics();
    m_snapshot = read();
    emit snapshotChanged();
    return true;
}

QVariantList DeveloperPanelState::sections() const
{
    const Snapshot &s = m_snapshot;
    QVariantList browser{row(extra("devpanel_tabs"), QString::number(s.tabs)),
                         row(extra("devpanel_active_tab"), QStringLiteral("#") + QString::number(s.currentIndex)),
                         row(extra("devpanel_current_url"), s.url, true),
                         row(extra("devpanel_title"), s.title.isEmpty() ? extra("devpanel_no_title") : s.title),
                         row(extra("devpanel_incognito"), yesNo(s.incognito)),
                         row(extra("devpanel_desktop_mode"), extra(s.desktopMode ? "devpanel_on" : "devpanel_off")),
                         row(extra("devpanel_platform"), s.platform, true)};
    if (s.desktopUserAgent)
        browser.append(row(extra("devpanel_desktop_ua"), *s.desktopUserAgent, true));
    const QString none = extra("devpanel_none");
    QVariantList media{row(extra("devpanel_detected_platform"), s.detectedPlatform.value_or(none)),
                       row(extra("devpanel_media_flagged"), yesNo(s.mediaFlagged)),
                       row(extra("devpanel_type"), s.hasMedia && !s.mediaType.isEmpty() ? s.mediaType : none),
                       row(extra("devpanel_url"), s.hasMedia ? s.mediaUrl : none, true),
                       row(extra("devpanel_blob_url"), yesNo(s.hasMedia && s.mediaIsBlob)),
                       row(extra("devpanel_media_id"), s.hasMedia && !s.mediaId.isEmpty() ? s.mediaId : none),
                       row(extra("devpanel_intercepted"), QString::number(s.intercepts.size()))};
    QVariantList extensions{row(extra("devpanel_installed"), QString::number(s.entries.size()))};
    for (const Entry &e : s.entries.mid(0, 10))
        extensions.append(row(e.name, e.sourceType + QStringLiteral(" · ") + extra(e.enabled ? "devpanel_on" : "devpanel_off")));
    if (s.entries.size() > 10)
        extensions.append(row(extra("devpanel_and_more"), QStringLiteral("+") + QString::number(s.entries.size() - 10)));
    QVariantList network;
    for (const Intercept &r : s.intercepts.mid(0, 5))
        network.append(interceptRow(r));
    if (network.isEmpty())
        network.append(row(QStringLiteral("—"), extra("devpanel_no_intercepts")));
    return {section(extra("devpanel_section_browser"), browser),
            section(extra("devpanel_section_adblock"),
                    {row(extra("devpanel_enabled"), yesNo(s.adBlock)),
                     row(extra("devpanel_ads_blocked"), QString::number(s.adsBlocked)),
                     row(extra("devpanel_popups_blocked"), QString::number(s.popupsBlocked))}),
            section(extra("devpanel_section_media"), media),
            section(extra("devpanel_section_extensions"), extensions),
            section(extra("devpanel_section_downloads"), {row(extra("ext_dev_status_active"), QString::number(s.activeDownloads)),
                                                          row(extra("devpanel_completed"), QString::number(s.completedDownloads))}),
            section(extra("devpanel_section_network"), network)};
}

QVariantList DeveloperPanelState::metricRows() const
{
    QVariantList rows;
    if (m_metrics.isEmpty())
        return {row(QStringLiteral("—"), extra("dev_mode_metrics_empty"))};
    for (const auto &pair : kMetricKeys)
        rows.append(row(extra(pair[0]), m_metrics.value(QString::fromLatin1(pair[1]), QStringLiteral("-")).toString()));
    return rows;
}

QVariantList DeveloperPanelState::allIntercepts() const
{
    QVariantList rows;
    for (const Intercept &r : m_snapshot.intercepts)
        rows.append(interceptRow(r));
    if (rows.isEmpty())
        rows.append(row(QStringLiteral("—"), extra("dev_mode_intercepts_empty")));
    return rows;
}

QString DeveloperPanelState::summary(const Snapshot &s)
{
    QStringList l;
    l << QStringLiteral("— Corvane Debug Info —")
      << QStringLiteral("Date: ") + s.now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
      << QStringLiteral("Platform: ") + s.platform << QString() << QStringLiteral("[Browser]")
      << QStringLiteral("Tabs: ") + QString::number(s.tabs)
      << QStringLiteral("Active tab index: ") + QString::number(s.currentIndex)
      << QStringLiteral("Current URL: ") + s.url << QStringLiteral("Title: ") + s.title
      << QStringLiteral("Incognito: ") + trueFalse(s.incognito) << QStringLiteral("Pinned: ") + trueFalse(s.pinned)
      << QStringLiteral("Desktop mode: ") + trueFalse(s.desktopMode)
      << QStringLiteral("Real desktop UA: ") + s.desktopUserAgent.value_or(QStringLiteral("(not captured)")) << QString()
      << QStringLiteral("[Ad blocking]") << QStringLiteral("Enabled: ") + trueFalse(s.adBlock)
      << QStringLiteral("Ads blocked (session): ") + QString::number(s.adsBlocked)
      << QStringLiteral("Popups blocked (session): ") + QString::number(s.popupsBlocked) << QString()
      << QStringLiteral("[Media detection]")
      << QStringLiteral("Detected platform: ") + s.detectedPlatform.value_or(QStringLiteral("None"))
      << QStringLiteral("Media flagged: ") + trueFalse(s.mediaFlagged)
      << QStringLiteral("Type: ") + (s.hasMedia && !s.mediaType.isEmpty() ? s.mediaType : QStringLiteral("None"))
      << QStringLiteral("URL: ") + (s.hasMedia ? s.mediaUrl : QStringLiteral("None"))
      << QStringLiteral("Blob URL: ") + trueFalse(s.hasMedia && s.mediaIsBlob)
      << QStringLiteral("Media ID: ") + (s.hasMedia && !s.mediaId.isEmpty() ? s.mediaId : QStringLiteral("None"))
      << QStringLiteral("Intercepted: ") + QString::number(s.intercepts.size()) << QString()
      << QStringLiteral("[Extensions]") << QStringLiteral("Installed: ") + QString::number(s.entries.size());
    for (const Entry &e : s.entries.mid(0, 20))
        l << QStringLiteral("  • ") + e.name + QStringLiteral(" [") + e.sourceType + QStringLiteral(", ")
                 + (e.enabled ? QStringLiteral("on") : QStringLiteral("off")) + QLatin1Char(']');
    l << QString() << QStringLiteral("[Downloads]") << QStringLiteral("Active: ") + QString::number(s.activeDownloads)
      << QStringLiteral("Completed: ") + QString::number(s.completedDownloads) << QString()
      << QStringLiteral("[Network — last ") + QString::number(std::min<qsizetype>(s.intercepts.size(), 5))
             + QStringLiteral(" intercepts]");
    for (const Intercept &r : s.intercepts.mid(0, 5))
        l << QStringLiteral("  • ") + r.method + QLatin1Char(' ') + r.contentType + QLatin1Char(' ') + r.url;
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void DeveloperPanelState::copyAll()
{
    platform::Clipboard &clipboard = m_clipboard ? *m_clipboard : uikit::tableOf<platform::DesktopLayers>(*this).clipboard;
    clipboard.setText(summary(m_snapshot));
    if (m_page && m_page->isMounted())
        emit messageRequested(extra("debug_info_copied"));
}

QString DeveloperPanelState::metricsScript()
{
    return QStringLiteral(
        "(function(){function n(v){return (typeof v==='number'&&isFinite(v))?String(v):'-';}"
        "function count(s){try{return String(document.querySelectorAll(s).length);}catch(e){return '0';}}"
        "var r={};r.readyState=document.readyState||'-';r.domNodes=n(document.getElementsByTagName('*').length);"
        "r.scripts=document.scripts?String(document.scripts.length):'0';"
        "r.stylesheets=document.styleSheets?String(document.styleSheets.length):'0';"
        "r.images=document.images?String(document.images.length):'0';"
        "r.iframes=count('iframe');r.videos=count('video');r.audios=count('audio');"
        "r.viewport=n(window.innerWidth)+'x'+n(window.innerHeight);r.devicePixel=n(window.devicePixelRatio);"
        "try{r.cookieLen=String(document.cookie.length);}catch(e){r.cookieLen='-';}"
        "try{r.serviceWorker=(navigator.serviceWorker&&navigator.serviceWorker.controller)?'active':"
        "('serviceWorker' in navigator?'available':'unsupported');}catch(e){r.serviceWorker='-';}"
        "var t=(performance&&performance.timing)||{};function ms(a,b){return (a&&b)?String(a-b)+' ms':'-';}"
        "r.domReady=ms(t.domContentLoadedEventEnd,t.navigationStart);r.pageLoad=ms(t.loadEventEnd,t.navigationStart);"
        "var m=performance&&performance.memory;r.jsHeap=m?(m.usedJSHeapSize/1048576).toFixed(1)+' MB / '+"
        "(m.totalJSHeapSize/1048576).toFixed(1)+' MB':'-';return JSON.stringify(r);})()");
}

void DeveloperPanelState::refreshMetrics()
{
    if (!m_page || !m_page->isMounted() || !m_page->activeTab() || !m_page->activeTab()->controller())
        return;
    const QPointer<DeveloperPanelState> self(this);
    m_page->activeTab()->controller()->runScript(metricsScript()).then(this, [self](const webview::ScriptResult &result) {
        if (!self)
            return;
        const std::optional<QString> text = result.ok ? unquote(result.json) : std::nullopt;
        const QJsonDocument doc = text ? QJsonDocument::fromJson(text->toUtf8()) : QJsonDocument();
        if (!doc.isObject()) {
            qCWarning(lcChrome).noquote() << "[DevMode] metrics read failed:"
                                          << (result.ok ? QStringLiteral("not an object") : result.error);
            return;
        }
        if (!self->m_page || !self->m_page->isMounted())
            return;
        self->m_metrics.clear();
        const QJsonObject object = doc.object();
        for (auto it = object.begin(); it != object.end(); ++it)
            self->m_metrics.insert(it.key(), it.value().isNull() || it.value().isUndefined()
                                                 ? QStringLiteral("-")
                                                 : it.value().toVariant().toString());
        emit self->metricsChanged();
    });
}

QString DeveloperPanelState::wrapScript(const QString &script)
{
    return QStringLiteral("(function(){ try { var __r = (function(){ ") + script.trimmed()
           + QStringLiteral("\n })(); return JSON.stringify({ok:true, value: String(__r)}); } catch(e){ return "
                            "JSON.stringify({ok:false, error: String((e && e.message)||e)}); } })()");
}

std::optional<QString> DeveloperPanelState::runResultText(const QString &json)
{
    // The wrapper answers a JSON text, which the view hands back quoted: two real decodes.
    const std::optional<QString> text = unquote(json);
    if (!text)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    if (object.value(QStringLiteral("ok")).toBool())
        return QStringLiteral("value: ") + object.value(QStringLiteral("value")).toString();
    return QStringLiteral("error: ") + object.value(QStringLiteral("error")).toString();
}

void DeveloperPanelState::runScript(const QString &script)
{
    if (!m_page || !m_page->isMounted() || !m_page->activeTab() || !m_page->activeTab()->controller()
        || script.trimmed().isEmpty())
        return;
    const QPointer<DeveloperPanelState> self(this);
    // The typed script is the user's own: it runs in the page's main world.
    m_page->activeTab()->controller()->runScript(wrapScript(script), webview::ScriptWorld::Main).then(this, [self](const webview::ScriptResult &result) {
        if (!self || !self->m_page || !self->m_page->isMounted())
            return;
        if (!result.ok) {
            self->setLastResult(QStringLiteral("eval error: ") + result.error);
            return;
        }
        // The answer is as long as the page makes it: it is decoded on a worker.
        [](QPointer<DeveloperPanelState> self, platform::CancelToken stop, QString json) -> QCoro::Task<> {
            auto decoding = platform::readOffThread(std::move(stop), [json = std::move(json)] { return runResultText(json); });
            const std::optional<std::optional<QString>> text = co_await std::move(decoding);
            if (!self || !text || !*text || !self->m_page || !self->m_page->isMounted())
                co_return;
            self->setLastResult(**text);
        }(self, self->m_stop, result.json);
    });
}

bool DeveloperPanelState::openDevTools()
{
    if (!m_page || !m_page->isMounted() || !m_page->activeTab() || !m_page->activeTab()->controller())
        return false;
    webview::IWebViewController *view = m_page->activeTab()->controller();
    // The desktop pages' developer tools, opened by address so the chrome needs none of their code.
    platform::AppNavigator::instance().push(QUrl(QStringLiteral("qrc:/Corvane/Desktop/qml/DevToolsPage.qml")),
                                            {{QStringLiteral("controller"), QVariant::fromValue(view)}, {QStringLiteral("url"), view->url()}});
    return true;
}

void DeveloperPanelState::resetDetection()
{
    if (!m_page)
        return;
    if (media::PageDownloadCoordinator *downloads = m_page->media()->coordinator()) {
        if (media::MediaDetectionService *detection = downloads->detection())
            detection->resetDetection();
    }
    emit messageRequested(extra("debug_state_reset"));
}

void DeveloperPanelState::reinjectDetection()
{
    if (m_page && m_page->media()->coordinator())
        m_page->media()->coordinator()->reinjectMediaDetection();
}

} // namespace corvane::chrome
