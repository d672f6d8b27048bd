/*
 * Carries out one parsed request and answers with a success flag and the text to show. dispatch
 * first asks confirmationFor, which for a request that needs consent returns a question with the
 * follow-up stored inside; otherwise dispatchOnce tries the screen table and then a chain of group
 * handlers, where the first one to return a result ends the search. The handlers reach the rest of
 * the program through m_services, whose entries may be unset, and read the active page from the
 * shared OsselPageContext. Parameters of the wrong type, a navigator that never gets ready and an
 * unset answer service end the task with an exception.
 */
#include "assistant/osselintentdispatcher.h"
#include "assistant/osselintentrouter.h"

#include "assistant/logging.h"
#include "assistant/osselhostbridge.h"
#include "assistant/osselknowledgebase.h"
#include "assistant/osselpagecontext.h"
#include "i18n/catalogregistry.h"
#include "navigation/navigationprefs.h"
#include "platform/clockdelay.h"
#include "platform/jsliteral.h"
#include "settings/browserprefs.h"
#include "webview/browsersettingsservice.h"
#include "webview/iwebviewcontroller.h"
#include "platform/appnavigator.h"

#include <QCoroFuture>
#include <QPointer>
#include <QRegularExpression>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

using Setting = settings::BrowserPrefs::Setting;

// Every screen of another folder is named by its route; the folder that owns it registers it.

QUrl routed(QLatin1StringView route) { return platform::AppNavigator::instance().route(QString(route)); }

// How a screen goes onto the root navigator: inside the assistant's screen host (pages that ask
// to be closed), as a page of its own (pages with their own back button), or by a named route.
enum class Hosting { screenHost,
                     ownPage,
                     route,
                     // Opened by a service function of its own, which takes neither a page nor
                     // properties.
                     extensions };

// One intent that is carried out by showing a screen and replying. A row that leaves out the last
// two members goes through the screen host with no properties.
struct ScreenRow {
    OsselIntent intent;
    // A leading '/' marks a route; pageFor and screenRoutes tell a route from a plain page
    // address, such as the qrc one, by that character alone.
    QString page; // the route's name for a route; empty for the extensions, which open their own way
    QString replyKey;
    QString fallback; // for the replies the catalog has no entry for
    Hosting hosting = Hosting::screenHost;
    QVariantMap properties = {};
};

// Built on the first call and kept until the program ends, so the row pointers handed out by
// screenRow stay valid across waits. dispatchOnce looks here before it asks the group handlers, so
// a row for an intent that also has a case in a handler would keep that case from being reached.
const QList<ScreenRow> &screenRows()
{
    static const QList<ScreenRow> rows{
        {OsselIntent::openDownloads, QString(platform::Routes::downloads), u"ossel_done_open_downloads"_s, {}},
        {OsselIntent::openSettings, QString(platform::Routes::settings), u"ossel_done_open_settings"_s, {}},
        {OsselIntent::openSafetyCenter, QString(platform::Routes::safetyCenter), u"ossel_done_open_safety_center"_s, {}},
        {OsselIntent::openSavedLinks, QString(platform::Routes::savedLinks), u"ossel_done_open_saved_links"_s, {}},
        {OsselIntent::openAudioLibrary, QString(platform::Routes::audioLibrary), u"ossel_done_open_audio"_s, {}, Hosting::ownPage},
        {OsselIntent::openAudioPlayer, QString(platform::Routes::audioLibrary), u"ossel_done_open_audio_player"_s, {}, Hosting::ownPage},
        {OsselIntent::openGallery, QString(platform::Routes::gallery), u"ossel_done_open_gallery"_s, {}},
        {OsselIntent::openStorageManager, QString(platform::Routes::storageManager), u"ossel_done_open_storage"_s, {}},
        {OsselIntent::openLanguageSettings, QString(platform::Routes::languageSelection), u"ossel_done_open_language"_s, {}},
        {OsselIntent::openFaq, QString(platform::Routes::help), u"ossel_done_open_faq"_s, {}, Hosting::ownPage},
        {OsselIntent::openLockedFolder, QString(platform::Routes::lockedFolder), u"ossel_done_open_locked"_s, {}},
        {OsselIntent::openTabsManagement, QString(platform::Routes::tabsManagement), u"ossel_done_open_tabs"_s, {}},
        {OsselIntent::openQuickDownloader, QString(platform::Routes::quickDownload), u"ossel_done_open_quick_downloader"_s, {}, Hosting::route, {{u"url"_s, QString()}, {u"startInAudioMode"_s, false}, {u"autoStartAfterSearch"_s, false}}},
        {OsselIntent::openAccount, QString(platform::Routes::account), u"ossel_done_open_account"_s, {}},
        {OsselIntent::openSiteSettings, QString(platform::Routes::siteSettings), u"ossel_done_open_site_settings"_s, {}},
        {OsselIntent::openOnlinePlaylists, QString(platform::Routes::onlineVideoPlaylists), u"ossel_done_open_playlists"_s, {}},
        {OsselIntent::openExtensions, {}, u"ossel_done_open_extensions"_s, u"Opened browser extensions."_s, Hosting::extensions},
        {OsselIntent::openNotifications, QString(platform::Routes::notifications), u"ossel_done_open_notifications"_s,
         u"Opened notifications."_s},
        {OsselIntent::openOsselDiagnostics, u"qrc:/Corvane/Assistant/qml/OsselDiagnosticsPage.qml"_s, u"ossel_done_open_diagnostics"_s,
         u"Opened Ossel diagnostics."_s},
    };
    return rows;
}

// Null means the intent is not a plain screen, which is how dispatchOnce decides to go on to the
// group handlers. With two rows for one intent the first would win.
const ScreenRow *screenRow(OsselIntent intent)
{
    for (const ScreenRow &row : screenRows())
        if (row.intent == intent)
            return &row;
    return nullptr;
}

// A parameter as an optional string; another type ends the dispatch.
std::optional<QString> param(const IntentParams &params, const QString &key)
{
    // A missing key and a null variant both read as absent, while an empty string counts as
    // present. Callers therefore follow up with value_or and their own test for empty text.
    const auto it = params.constFind(key);
    if (it == params.constEnd() || !it->isValid() || it->isNull())
        return std::nullopt;
    // Tests the stored type, not whether it could be converted: the number 5 is refused although
    // QVariant could turn it into "5".
    if (it->metaType().id() != QMetaType::QString)
        throw std::invalid_argument("the parameter " + key.toStdString() + " is no text");
    return it->toString();
}

// With the text "Zoom {z}%", the name "z" and the value "110" the result is "Zoom 110%". A text
// without the placeholder comes back unchanged, and braces inside the value are not looked at
// again.
QString fill(QString text, const QString &name, const QString &value) { return text.replace(u'{' + name + u'}', value); }

QString searchAddress(const QString &host, const QString &text)
{
    // Percent-encoding keeps characters such as '&', '+' and '#' inside the one query value: "C++
    // & Qt" becomes "C%2B%2B%20%26%20Qt". The encoded bytes are plain ASCII, so reading them as
    // Latin-1 loses nothing.
    return u"https://"_s + host + u"/search?q="_s + QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString googleSearch(const QString &text) { return searchAddress(u"www.google.com"_s, text); }
QString musicSearch(const QString &text) { return searchAddress(u"music.youtube.com"_s, text); }

// The way a protection switch is to go: the sentence's "direction", else over from where it is.
bool wantedWay(const IntentParams &params, bool current)
{
    const std::optional<QString> direction = param(params, u"direction"_s);
    if (direction == u"on"_s)
        return true;
    if (direction == u"off"_s)
        return false;
    // Reached without a direction and with any word other than "on" or "off"; a switch that is on
    // then goes off, and the other way round.
    return !current;
}

// Meant for the three switches kept as plain browser settings, with toggleClearOnExit as the
// default. Ad blocking, fingerprint protection and clean links have their own cases in
// protectionOn and setProtection, which must catch them first; otherwise they would read or change
// the clear-on-exit setting.
Setting settingOf(OsselIntent intent)
{
    switch (intent) {
    case OsselIntent::toggleHttpsOnly:
        return Setting::HttpsOnly;
    case OsselIntent::toggleDoNotTrack:
        return Setting::DoNotTrack;
    default:
        return Setting::ClearOnExit;
    }
}

// A catalog key with the English text that tf shows when the catalog has no entry for it.
struct ProtectionQuestion {
    QString key;
    QString fallback;
};

// The question before a protection goes off.
ProtectionQuestion protectionQuestion(OsselIntent intent)
{
    // The default belongs to toggleClearOnExit. A new protection switch needs its own case here
    // and in protectionReply, or it would ask and answer about clearing on exit.
    switch (intent) {
    case OsselIntent::toggleAdBlock:
        return {u"ossel_confirm_adblock_off"_s, u"Turn ad blocking off? Pages will show ads and their trackers again."_s};
    case OsselIntent::toggleHttpsOnly:
        return {u"ossel_confirm_https_off"_s, u"Turn HTTPS-only mode off? Pages may then load over unencrypted connections."_s};
    case OsselIntent::toggleFingerprintProtection:
        return {u"ossel_confirm_fp_off"_s, u"Turn fingerprint protection off? Sites can then recognise this browser more easily."_s};
    case OsselIntent::toggleDoNotTrack:
        return {u"ossel_confirm_dnt_off"_s, u"Turn Do Not Track off? Sites will no longer be asked not to track you."_s};
    case OsselIntent::toggleCleanLinks:
        return {u"ossel_confirm_clean_links_off"_s, u"Turn clean links off? Links you share will keep their tracking parameters."_s};
    default:
        return {u"ossel_confirm_clear_on_exit_off"_s, u"Stop clearing data when the app closes? Your history and cookies will then stay."_s};
    }
}

// Picks the catalog key for the state the switch has after the change, so "on" has to be the new
// value and not the one read before it.
QString protectionReply(OsselIntent intent, bool on)
{
    switch (intent) {
    case OsselIntent::toggleAdBlock:
        return on ? u"ossel_done_adblock_on"_s : u"ossel_done_adblock_off"_s;
    case OsselIntent::toggleHttpsOnly:
        return on ? u"ossel_done_https_on"_s : u"ossel_done_https_off"_s;
    case OsselIntent::toggleDoNotTrack:
        return on ? u"ossel_done_dnt_on"_s : u"ossel_done_dnt_off"_s;
    case OsselIntent::toggleFingerprintProtection:
        return on ? u"ossel_done_fp_on"_s : u"ossel_done_fp_off"_s;
    case OsselIntent::toggleCleanLinks:
        return on ? u"ossel_done_clean_links_on"_s : u"ossel_done_clean_links_off"_s;
    default:
        return on ? u"ossel_done_clear_on_exit_on"_s : u"ossel_done_clear_on_exit_off"_s;
    }
}

// done and failed leave the result's third member, the confirmation, at its default;
// confirmationFor is the place that fills it.
OsselIntentResult done(const QString &message) { return {true, message}; }
OsselIntentResult failed(const QString &message) { return {false, message}; }

} // namespace

OsselIntentDispatcherImpl::OsselIntentDispatcherImpl(DispatcherServices services, webview::BrowserSettingsService &browserSettings,
                                                     QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_browserSettings(browserSettings)
{
}

// Gives an empty address for an intent without a row and also for the extensions row, whose page
// is empty. The diagnostics page comes back as its qrc address, and a page with a leading '/' is
// looked up in the navigator at the time of the call.
QUrl OsselIntentDispatcherImpl::pageFor(OsselIntent intent)
{
    const ScreenRow *row = screenRow(intent);
    if (!row)
        return {};
    // A screen another layer owns is named by its route, registered where that screen lives.
    if (row->page.startsWith(u'/'))
        return platform::AppNavigator::instance().route(row->page);
    return QUrl(row->page);
}

QStringList OsselIntentDispatcherImpl::screenRoutes()
{
    // These three are opened from cases in the group handlers (openPaymentMethods,
    // toggleReaderMode and openDevTools) and have no table row, so the loop below cannot find
    // them. A further route opened from a case has to be added by hand in the same way.
    QStringList routes{QString(platform::Routes::paymentMethods), QString(platform::Routes::readerMode),
                       QString(platform::Routes::devTools)};
    // The test for '/' passes over the qrc page and the empty page of the extensions. The contains
    // test keeps a route that two rows share, as the audio library and the audio player do, to one
    // entry.
    for (const ScreenRow &row : screenRows())
        if (row.page.startsWith(u'/') && !routes.contains(row.page))
            routes.append(row.page);
    return routes;
}

// An intent other than zoomReset and zoomIn is taken as zooming out, so callers pass one of the
// three zoom intents. The current size need not be one of the steps: a size between two steps
// moves to the neighbour on the wanted side.
int OsselIntentDispatcherImpl::nextTextSize(OsselIntent zoom, int current)
{
    if (zoom == OsselIntent::zoomReset)
        return 100;
    if (zoom == OsselIntent::zoomIn) {
        // The first larger step is the nearest one only because kTextSizeSteps runs upwards; the
        // loop for zooming out walks the same list from its end for the same reason.
        for (int step : kTextSizeSteps)
            if (step > current)
                return step;
        // No step is larger, so the answer stays at the upper end; 75 below is its counterpart for
        // zooming out.
        return 150;
    }
    for (auto it = kTextSizeSteps.crbegin(); it != kTextSizeSteps.crend(); ++it)
        if (*it < current)
            return *it;
    return 75;
}

std::optional<QString> OsselIntentDispatcherImpl::normaliseAddress(const QString &input)
{
    QString url = input.trimmed();
    if (url.isEmpty())
        return std::nullopt;
    // Sentence punctuation and brackets at the very end go; a slash is not in the set, so
    // "example.com/" keeps it.
    static const QRegularExpression trailing(uR"([\]\[(){}.,;:!?]+$)"_s);
    url.remove(trailing);
    static const QRegularExpression scheme(u"^https?://"_s);
    // Has to come before the parse: QUrl reads a bare "example.com" as a path without a host, and
    // the test below would refuse it.
    if (!scheme.match(url).hasMatch())
        url.prepend(u"https://"_s);
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid() || (parsed.scheme() != u"http"_s && parsed.scheme() != u"https"_s) || parsed.host().isEmpty())
        return std::nullopt;
    // The edited text is returned and not the parsed URL, which serves for checking only, so
    // whatever QUrl tidied up while parsing does not show in the address or the reply.
    return url;
}

// Asks for the context on every call, so a reply written after a long wait uses the context of
// that moment and not the one from the start of the request.
QString OsselIntentDispatcherImpl::t(const QString &key) const
{
    return osselText(m_services.context ? m_services.context() : std::nullopt, key);
}

QString OsselIntentDispatcherImpl::t(const QString &key, const i18n::Params &params) const
{
    // Taken once for both the text and the locale of its placeholders, so the two cannot come from
    // different contexts. Without a context there is no locale to format with, and the
    // placeholders stay in the text.
    const OptionalContext context = m_services.context ? m_services.context() : std::nullopt;
    const QString text = osselText(context, key);
    return context ? i18n::fillPlaceholders(text, params, i18n::appLocaleCode(context->locale)) : text;
}

QString OsselIntentDispatcherImpl::tf(const QString &key, const QString &fallback) const
{
    const QString text = t(key);
    // A text equal to its own key is taken as a missing catalog entry, which is when the fallback
    // is shown.
    return text == key ? fallback : text;
}

// This is a plain function that returns as soon as the task first waits, so the closure keeps its
// own copies of page and properties for the later tries. An unset showPage counts as a failed try,
// the same as a navigator that is not ready.
QCoro::Task<> OsselIntentDispatcherImpl::push(QUrl page, QVariantMap properties)
{
    return showWhenReady([this, page, properties] { return m_services.showPage && m_services.showPage(page, properties); });
}

// Calls show at once, so a ready navigator costs no wait. Since show may run up to 12 times, it
// must change nothing when it answers false. It is taken by value because it has to live in the
// coroutine's frame across the waits.
QCoro::Task<> OsselIntentDispatcherImpl::showWhenReady(std::function<bool()> show)
{
    // The navigator may not be built yet at the very start: 12 tries, 50 ms apart.
    for (int attempt = 0; attempt < 12; ++attempt) {
        if (show())
            co_return;
        platform::ClockDelay wait(50, this);
        co_await wait;
    }
    // Thrown after about 600 ms without success. Because it is an exception, callers that await
    // the opening never get to their success reply.
    throw std::runtime_error("Corvane navigator is not ready");
}

// The same 12 tries as showWhenReady, but giving up is an ordinary false, which the caller turns
// into its own failure reply.
QCoro::Task<bool> OsselIntentDispatcherImpl::runHostAction(std::function<bool()> action)
{
    // The bridge answers false while the main navigation has not attached itself (about 0.6 s).
    for (int attempt = 0; attempt < 12; ++attempt) {
        // The bridge also answers false when a callback threw, so a failing action is called again
        // on the next try and is not told apart from a bridge with nothing attached.
        if (action())
            co_return true;
        platform::ClockDelay wait(50, this);
        co_await wait;
    }
    co_return false;
}

void OsselIntentDispatcherImpl::openInPlatformBrowser(const QString &url)
{
    if (url.isEmpty() || !m_services.openInBrowser)
        return;
    m_services.openInBrowser(url);
}

QString OsselIntentDispatcherImpl::resolveAiProviderUrl() const
{
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    static const QHash<QString, QString> providers{
        {u"chatgpt"_s, u"https://chatgpt.com/"_s},
        {u"gemini"_s, u"https://gemini.google.com/"_s},
        {u"claude"_s, u"https://claude.ai/"_s},
        {u"copilot"_s, u"https://copilot.microsoft.com/"_s},
        {u"you"_s, u"https://you.com/"_s},
        {u"phind"_s, u"https://www.phind.com/"_s},
    };
    // An id that is not in the table, an empty one included, leads to Perplexity.
    return providers.value(prefs.aiProviderId(), u"https://www.perplexity.ai/"_s);
}

// Reads the present state of a protection switch from wherever that switch is kept. It is a
// coroutine because the fingerprint setting has to be loaded first. Both confirmationFor and
// dispatchSettings call it, so the question and the change judge the state by the same rule.
QCoro::Task<bool> OsselIntentDispatcherImpl::protectionOn(OsselIntent intent)
{
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    switch (intent) {
    case OsselIntent::toggleAdBlock:
        // Ad blocking is kept in two preference stores and counts as on when either says so. With
        // one store off and the other on, a request without a direction therefore means turning it
        // off, and the user is asked first.
        co_return navigation::NavigationPrefs::instance().adBlockEnabled() || prefs.adBlockEnabled();
    case OsselIntent::toggleFingerprintProtection: {
        auto loading = m_browserSettings.load();
        const webview::BrowserSettings current = co_await loading;
        co_return current.fingerprintBlock;
    }
    case OsselIntent::toggleCleanLinks:
        // Without the service clean links count as on, so a request to turn them on runs without a
        // question, while a plain toggle asks.
        co_return m_services.cleanLinksEnabled ? m_services.cleanLinksEnabled() : true;
    default:
        co_return prefs.value(settingOf(intent)).toBool();
    }
}

// Writes the new state to the stores that protectionOn reads. A switch added to one of the two
// functions needs its place in the other, or the next toggle would start from a stale value.
void OsselIntentDispatcherImpl::setProtection(OsselIntent intent, bool on)
{
    auto &prefs = settings::BrowserPrefs::instance();
    prefs.initialize();
    switch (intent) {
    case OsselIntent::toggleAdBlock:
        // Both preference stores are written together, since protectionOn would go on reporting
        // the blocker as on if one of them kept its old true. The browser settings service is told
        // as well.
        navigation::NavigationPrefs::instance().setAdBlock(on);
        prefs.set(Setting::AdBlockEnabled, on);
        m_browserSettings.setAdBlock(on);
        break;
    case OsselIntent::toggleFingerprintProtection:
        m_browserSettings.setFingerprintBlock(on);
        break;
    case OsselIntent::toggleCleanLinks:
        if (m_services.setCleanLinksEnabled)
            m_services.setCleanLinksEnabled(on);
        break;
    default:
        prefs.set(settingOf(intent), on);
        break;
    }
}

// Carries out a request after the user has accepted it. It goes straight to dispatchOnce, because
// going through dispatch would ask the same question again.
QCoro::Task<OsselIntentResult> OsselIntentDispatcherImpl::runConfirmed(QPointer<OsselIntentDispatcherImpl> self, OsselIntent intent,
                                                                       IntentParams params)
{
    // The acceptance can come long after the question, so the dispatcher may have been destroyed
    // by then; the guarded pointer then reads null and the task fails instead of using it.
    if (!self)
        throw std::runtime_error("the dispatcher is gone");
    co_return co_await self->dispatchOnce(intent, params);
}

// The entry for a new request. When a question comes back, nothing has been carried out yet, and
// the request goes on only if the stored run function is called.
QCoro::Task<OsselIntentResult> OsselIntentDispatcherImpl::dispatch(OsselIntent intent, IntentParams params)
{
    std::optional<OsselIntentResult> ask = co_await confirmationFor(intent, params);
    if (ask)
        co_return *ask;
    co_return co_await dispatchOnce(intent, params);
}

// Returns a question for clearing browsing data, for closing all tabs and for turning an active
// protection off, and nothing for a request that may run at once. The result it returns is marked
// as not done and carries the accept label and the function that carries the request out.
QCoro::Task<std::optional<OsselIntentResult>> OsselIntentDispatcherImpl::confirmationFor(OsselIntent intent, IntentParams params)
{
    QString questionKey;
    QString question;
    // The general accept label; clearing data replaces it with a more telling one.
    QString acceptKey = u"ossel_confirm_accept"_s;
    QString accept = u"Go ahead"_s;
    switch (intent) {
    case OsselIntent::clearBrowsingData:
        questionKey = u"ossel_confirm_clear_data"_s;
        question = u"Clear your browsing history, cache and cookies? This cannot be undone."_s;
        acceptKey = u"clear"_s;
        accept = u"Clear"_s;
        break;
    case OsselIntent::closeAllTabs:
        questionKey = u"ossel_confirm_close_all_tabs"_s;
        question = u"Close all your tabs?"_s;
        break;
    default: {
        if (!OsselIntentRouter::isProtectionSwitch(intent))
            co_return std::nullopt;
        // Only turning a protection off lowers it; turning it on, or leaving it as it is, runs at once.
        auto reading = protectionOn(intent);
        const bool current = co_await reading;
        // With the switch on and no direction, wantedWay gives false and the question is asked.
        // With the switch on and "on" wanted, or with the switch already off, the request goes
        // through without one.
        if (!current || wantedWay(params, current))
            co_return std::nullopt;
        // What was asked is what runs when accepted, whatever the switch says by then.
        params.insert(u"direction"_s, u"off"_s);
        // From here on params holds "off", which the closure below copies; without it, a plain
        // toggle accepted after the switch had changed elsewhere would turn the protection back
        // on.
        const ProtectionQuestion ask = protectionQuestion(intent);
        questionKey = ask.key;
        question = ask.fallback;
        break;
    }
    }
    // Shared, so copies of the result refer to one confirmation with one run function.
    auto confirmation = std::make_shared<OsselConfirmation>();
    confirmation->acceptLabel = tf(acceptKey, accept);
    // The closure holds a guarded pointer and no plain this, because the confirmation can outlive
    // the dispatcher.
    const QPointer<OsselIntentDispatcherImpl> self(this);
    confirmation->run = [self, intent, params] { return runConfirmed(self, intent, params); };
    // The flag is false because nothing has happened yet; the confirmation tells this answer apart
    // from a real failure.
    co_return OsselIntentResult{false, tf(questionKey, question), std::move(confirmation)};
}

// The screen of a table row, on the navigator as the row says.
QCoro::Task<> OsselIntentDispatcherImpl::openScreen(OsselIntent intent)
{
    // The row is used without a null test, so the intent must have one; dispatchOnce checks that
    // before it calls.
    const ScreenRow *row = screenRow(intent);
    QVariantMap properties = row->properties;
    switch (row->hosting) {
    case Hosting::screenHost: {
        auto pushing = push(pageFor(intent), properties);
        co_await pushing;
        break;
    }
    case Hosting::ownPage: {
        // page and properties are copied into the closure, as the tries may go on after the first
        // wait. This way uses pushPage where the screen host uses showPage.
        auto showing = showWhenReady([this, page = pageFor(intent), properties] {
            return m_services.pushPage && m_services.pushPage(page, properties);
        });
        co_await showing;
        break;
    }
    case Hosting::route: {
        // The route's name is handed over as it stands, without pageFor, because pushRoute takes a
        // name and not an address.
        auto showing = showWhenReady([this, route = row->page, properties] {
            return m_services.pushRoute && m_services.pushRoute(route, properties);
        });
        co_await showing;
        break;
    }
    case Hosting::extensions: {
        auto showing = showWhenReady([this] { return m_services.openExtensions && m_services.openExtensions(); });
        co_await showing;
        break;
    }
    }
}

// The intents of the browser: history, bookmarks, tabs; none for another intent.
QCoro::Task<std::optional<OsselIntentResult>> OsselIntentDispatcherImpl::dispatchBrowsing(OsselIntent intent)
{
    auto &page = OsselPageContext::instance();
    // Without a bridge service the member bridge stands in, so the cases below can call through a
    // reference and need no null test of their own.
    OsselHostBridge &bridge = m_services.hostBridge ? *m_services.hostBridge : m_unattached;
    const QString homeMissing = u"ossel_home_not_available"_s;
    const QString noPage = u"ossel_no_active_page"_s;
    // This lambda is itself a coroutine and refers to the locals above and to its key argument. It
    // has to be awaited in the same expression that calls it, as the cases do, so that all of
    // these are still alive when it resumes.
    const auto hostAction = [&](std::function<bool()> action, const QString &key) -> QCoro::Task<OsselIntentResult> {
        const bool ok = co_await runHostAction(std::move(action));
        co_return ok ? done(t(key)) : failed(t(homeMissing));
    };

    switch (intent) {
    case OsselIntent::openHistory:
        co_return co_await hostAction([&bridge] { return bridge.showHistory(); }, u"ossel_done_open_history"_s);
    case OsselIntent::openBookmarks:
        co_return co_await hostAction([&bridge] { return bridge.showBookmarks(); }, u"ossel_done_open_bookmarks"_s);
    case OsselIntent::openHomePage:
        co_return co_await hostAction([&bridge] { return bridge.goHome(); }, u"ossel_done_go_home"_s);
    case OsselIntent::newTab:
        co_return co_await hostAction([&bridge] { return bridge.newTab(); }, u"ossel_done_new_tab"_s);
    case OsselIntent::newPrivateTab:
        co_return co_await hostAction([&bridge] { return bridge.newPrivateTab(); }, u"ossel_done_new_private_tab"_s);
    case OsselIntent::openBrowser:
        // Both ways are tried within each attempt: a new tab is asked for when opening the browser
        // answers false, and the wait comes only after both have failed.
        co_return co_await hostAction([&bridge] { return bridge.openBrowser() || bridge.newTab(); }, u"ossel_done_open_browser"_s);
    case OsselIntent::closeAllTabs: {
        // Awaited once without the retries of hostAction, so an unattached main navigation gives
        // the failure reply at once.
        const bool ok = co_await bridge.closeAllTabs();
        co_return ok ? done(t(u"ossel_done_close_all_tabs"_s)) : failed(t(homeMissing));
    }
    case OsselIntent::bookmarkPage: {
        if (!page.hasActivePage())
            co_return failed(t(noPage));
        // The bridge answers with a word and not a flag. "exists" counts as success, since the
        // page is bookmarked either way, and any word other than the two tested below gives the
        // failure reply.
        const QString answer = co_await bridge.addBookmark(page.urlText(), page.titleText());
        if (answer == u"added"_s)
            co_return done(t(u"ossel_done_bookmark_added"_s));
        if (answer == u"exists"_s)
            co_return done(t(u"ossel_bookmark_exists"_s));
        co_return failed(t(homeMissing));
    }
    default:
        break;
    }
    co_return std::nullopt;
}

// The intents of themes and the protection switches; none for another intent.
QCoro::Task<std::optional<OsselIntentResult>> OsselIntentDispatcherImpl::dispatchSettings(OsselIntent intent, IntentParams params)
{
    const OptionalContext context = m_services.context ? m_services.context() : std::nullopt;

    switch (intent) {
    case OsselIntent::switchThemeLight:
    case OsselIntent::switchThemeDark:
    case OsselIntent::switchThemeSystem: {
        // The mode numbers passed on are 0 for following the system, 1 for light and 2 for dark;
        // the reply below is chosen by the same numbers.
        const int mode = intent == OsselIntent::switchThemeSystem ? 0 : intent == OsselIntent::switchThemeLight ? 1
                                                                                                                : 2;
        if (context && m_services.setThemeMode) {
            try {
                m_services.setThemeMode(mode);
            } catch (const std::exception &e) {
                qCWarning(lcAssistant) << "the theme mode was not changed:" << e.what();
            }
        }
        co_return done(t(mode == 0 ? u"ossel_done_theme_system"_s : mode == 1 ? u"ossel_done_theme_light"_s
                                                                              : u"ossel_done_theme_dark"_s));
    }
    case OsselIntent::switchThemePalette: {
        // A missing palette and a blank one are treated alike: nothing is selected and the answer
        // is a failure.
        const QString id = param(params, u"palette"_s).value_or(QString()).trimmed();
        if (id.isEmpty())
            co_return failed(t(u"ossel_freeform_placeholder"_s));
        // selectPalette answers with the catalog key of the palette's label. Without that service
        // the id itself takes the key's place, and without a context the reply shows the plain id.
        const QString labelKey = m_services.selectPalette ? m_services.selectPalette(id) : id;
        const QString label = context ? osselText(context, labelKey) : id;
        co_return done(fill(t(u"ossel_done_theme_palette"_s), u"p"_s, label));
    }
    case OsselIntent::toggleAdBlock:
    case OsselIntent::toggleHttpsOnly:
    case OsselIntent::toggleDoNotTrack:
    case OsselIntent::toggleClearOnExit:
    case OsselIntent::toggleFingerprintProtection:
    case OsselIntent::toggleCleanLinks: {
        // Read again although confirmationFor has read it before, because a confirmed request
        // arrives here later. Its direction is "off" by then, so the result no longer depends on
        // this reading.
        auto reading = protectionOn(intent);
        const bool next = wantedWay(params, co_await reading);
        // Written even when the state does not change, so "turn it on" for a switch that is on
        // still ends with the reply for on.
        setProtection(intent, next);
        co_return done(t(protectionReply(intent, next)));
    }
    default:
        break;
    }
    co_return std::nullopt;
}

// The intents of browsing data, text size, the home lock and the payment methods; none for another intent.
QCoro::Task<std::optional<OsselIntentResult>> OsselIntentDispatcherImpl::dispatchControls(OsselIntent intent)
{
    const OptionalContext context = m_services.context ? m_services.context() : std::nullopt;

    switch (intent) {
    // Clears without asking; the question belongs to confirmationFor, so a caller that goes to
    // dispatchOnce directly must have asked already.
    case OsselIntent::clearBrowsingData:
        if (m_services.clearBrowsingData)
            co_await m_services.clearBrowsingData();
        co_return done(t(u"ossel_done_clear_data"_s));
    case OsselIntent::zoomIn:
    case OsselIntent::zoomOut:
    case OsselIntent::zoomReset: {
        auto &prefs = settings::BrowserPrefs::instance();
        prefs.initialize();
        // Starts from the stored percentage and not from the page, and the number saved is the
        // same one put into the reply's {z}.
        const int next = nextTextSize(intent, prefs.textZoomPercent());
        prefs.set(Setting::TextZoomPercent, next);
        co_return done(fill(t(u"ossel_done_zoom"_s), u"z"_s, QString::number(next)));
    }
    case OsselIntent::unlockHome: {
        // No service and no answer both read as false and give the unlock_home reply; a true
        // answer gives the unlock_all reply.
        const std::optional<bool> wasOff = m_services.unlockHome ? m_services.unlockHome() : std::nullopt;
        co_return done(t(wasOff.value_or(false) ? u"ossel_done_unlock_all"_s : u"ossel_done_unlock_home"_s));
    }
    case OsselIntent::openPaymentMethods: {
        // Without a context or a way to authenticate the page stays closed; there is no path to it
        // that skips the check.
        if (!context || !m_services.authenticate)
            co_return failed(t(u"ossel_intent_failed"_s));
        // The route is looked up and pushed only after this wait has ended with true, so nothing
        // of the page is shown before.
        const bool allowed = co_await m_services.authenticate(u"pm_title"_s);
        if (!allowed)
            co_return failed(t(u"ossel_intent_failed"_s));
        const QUrl cards = routed(platform::Routes::paymentMethods);
        auto pushing = push(cards);
        co_await pushing;
        co_return done(t(u"ossel_done_open_payment"_s));
    }
    default:
        break;
    }
    co_return std::nullopt;
}

// The intents of addresses, searches, music and translation; none for another intent.
QCoro::Task<std::optional<OsselIntentResult>> OsselIntentDispatcherImpl::dispatchWeb(OsselIntent intent, IntentParams params)
{
    const OptionalContext context = m_services.context ? m_services.context() : std::nullopt;
    auto &page = OsselPageContext::instance();

    switch (intent) {
    case OsselIntent::goToUrl: {
        // A missing address becomes an empty text, for which normaliseAddress gives nothing, so it
        // gets the same reply as an address that cannot be used.
        const auto url = normaliseAddress(param(params, u"url"_s).value_or(QString()));
        if (!url)
            co_return failed(t(u"ossel_url_empty"_s));
        openInPlatformBrowser(*url);
        // Shows the address that was opened, with the scheme added and the end stripped, and not
        // the user's own wording.
        co_return done(fill(t(u"ossel_done_goto"_s), u"u"_s, *url));
    }
    case OsselIntent::searchWeb: {
        const QString query = param(params, u"query"_s).value_or(QString()).trimmed();
        if (query.isEmpty())
            co_return failed(t(u"ossel_search_empty"_s));
        openInPlatformBrowser(googleSearch(query));
        co_return done(fill(t(u"ossel_done_search"_s), u"q"_s, query));
    }
    case OsselIntent::checkWebsite: {
        const QString domain = param(params, u"domain"_s).value_or(QString()).trimmed();
        if (domain.isEmpty())
            co_return failed(t(u"ossel_url_empty"_s));
        // The added words turn the check into a web search: for "example.com" the query is
        // "example.com reviews safe legitimate", encoded as one value.
        openInPlatformBrowser(googleSearch(domain + u" reviews safe legitimate"_s));
        co_return done(fill(t(u"ossel_done_check_site"_s), u"d"_s, domain));
    }
    case OsselIntent::playMusic: {
        const QString query = param(params, u"query"_s).value_or(QString()).trimmed();
        if (query.isEmpty()) {
            // routed is called inside the closure, so the address is looked up afresh on each try.
            auto showing = showWhenReady([this] { return m_services.pushPage && m_services.pushPage(routed(platform::Routes::audioLibrary), {}); });
            co_await showing;
            co_return done(t(u"ossel_done_open_audio_player"_s));
        }
        openInPlatformBrowser(musicSearch(query));
        co_return done(fill(t(u"ossel_done_play_music"_s), u"q"_s, query));
    }
    case OsselIntent::openOnlinePlay: {
        const QString query = param(params, u"query"_s).value_or(QString()).trimmed();
        // Without a query this opens the online player's start page, where playMusic goes to the
        // audio library instead.
        if (query.isEmpty()) {
            openInPlatformBrowser(u"https://music.youtube.com/"_s);
            co_return done(t(u"ossel_done_open_online_player"_s));
        }
        openInPlatformBrowser(musicSearch(query));
        co_return done(fill(t(u"ossel_done_play_music"_s), u"q"_s, query));
    }
    case OsselIntent::openAiAssistant:
        openInPlatformBrowser(resolveAiProviderUrl());
        co_return done(t(u"ossel_done_open_ai"_s));
    case OsselIntent::translatePage: {
        // The translation sheet over the active page; without one, Google Translate's start page.
        webview::IWebViewController *controller = page.controller();
        // The order of the tests matters: the sheet is asked for last, when there is a context, a
        // controller and an address for it to work on. Its own false answer leads to the start
        // page as well.
        const bool sheet = context && controller && !page.url().value_or(QString()).isEmpty() && m_services.showTranslateSheet
                           && m_services.showTranslateSheet(controller);
        if (!sheet)
            openInPlatformBrowser(u"https://translate.google.com/"_s);
        co_return done(t(u"ossel_done_translate"_s));
    }
    default:
        break;
    }
    co_return std::nullopt;
}

// The intents of answers of the assistant and reading aloud; none for another intent.
QCoro::Task<std::optional<OsselIntentResult>> OsselIntentDispatcherImpl::dispatchAnswers(OsselIntent intent, IntentParams params)
{
    const OptionalContext context = m_services.context ? m_services.context() : std::nullopt;
    auto &page = OsselPageContext::instance();
    const QString noPage = u"ossel_no_active_page"_s;

    switch (intent) {
    case OsselIntent::freeform: {
        // Two forms are kept: the untouched prompt goes to the tool and answer services, the
        // trimmed one serves the tests and the web search.
        const QString prompt = param(params, u"prompt"_s).value_or(QString());
        const QString trimmed = prompt.trimmed();
        if (trimmed.isEmpty())
            co_return failed(t(u"ossel_freeform_placeholder"_s));
        // "Never purge my mailbox", "if it rains, …": nothing is asked for now, not even a search.
        if (!OsselIntentRouter::isQuestion(trimmed) && (OsselIntentRouter::isNegated(trimmed) || OsselIntentRouter::isConditional(trimmed)))
            co_return done(t(u"ossel_declined"_s));
        // A question is answered, never carried out by a tool server.
        if (m_services.tryFreeformTool && OsselIntentRouter::asksToAct(trimmed)) {
            // An empty result means that no tool took the request, and the prompt goes on to the
            // answer service. Any result a tool does give is final, a failure included.
            if (auto tool = co_await m_services.tryFreeformTool(prompt, context))
                co_return *tool;
        }
        if (!m_services.answers)
            throw std::runtime_error("no answer service");
        const QString answer = co_await m_services.answers->answer(prompt, context);
        // The answer service marks "no quick answer" with a particular text, which only it can
        // recognise; that text is not shown, and the prompt is searched for on the web instead.
        if (m_services.answers->isNoQuickAnswer(answer, context)) {
            openInPlatformBrowser(googleSearch(trimmed));
            co_return done(fill(t(u"ossel_done_search"_s), u"q"_s, trimmed));
        }
        co_return done(answer);
    }
    case OsselIntent::explainFeature: {
        const QString prompt = param(params, u"prompt"_s).value_or(QString());
        // The knowledge base comes first, so a feature it knows is explained even when no answer
        // service is set.
        if (auto known = OsselKnowledgeBase::lookup(prompt, context))
            co_return done(*known);
        if (!m_services.answers)
            throw std::runtime_error("no answer service");
        co_return done(co_await m_services.answers->answer(prompt, context));
    }
    case OsselIntent::askAboutPage: {
        if (!m_services.answers)
            throw std::runtime_error("no answer service");
        co_return done(co_await m_services.answers->askAboutActivePage(param(params, u"prompt"_s).value_or(QString()), context));
    }
    case OsselIntent::summarisePage: {
        if (!m_services.answers)
            throw std::runtime_error("no answer service");
        // An address in the request takes precedence over the active page, so another page can be
        // summarised while this one stays open.
        const QString url = param(params, u"url"_s).value_or(QString());
        if (!url.isEmpty())
            co_return done(co_await m_services.answers->summariseUrl(url, context));
        co_return done(co_await m_services.answers->summariseActivePage(context));
    }
    case OsselIntent::readPageAloud: {
        // Tested before the answer service, so without a page the user gets a plain reply and not
        // an exception.
        if (!page.hasActivePage())
            co_return failed(t(noPage));
        if (!m_services.answers)
            throw std::runtime_error("no answer service");
        // Without a context, so the summary stays in English, as the voice reads it.
        const QString summary = co_await m_services.answers->summariseUrl(page.urlText(), std::nullopt);
        // Asked for anew after the summary, which may have taken a while; when the context has
        // gone in the meantime, nothing is spoken.
        const OptionalContext now = m_services.context ? m_services.context() : std::nullopt;
        if (now && m_services.speak)
            co_await m_services.speak(summary, now);
        co_return done(t(u"ossel_done_read_aloud"_s));
    }
    case OsselIntent::stopSpeaking:
        if (m_services.stopSpeaking)
            m_services.stopSpeaking();
        co_return done(t(u"ossel_done_stop"_s));
    default:
        break;
    }
    co_return std::nullopt;
}

// The intents of the current page: reader mode, tools and history moves; none for another intent.
QCoro::Task<std::optional<OsselIntentResult>> OsselIntentDispatcherImpl::dispatchPage(OsselIntent intent)
{
    auto &page = OsselPageContext::instance();
    const QString noPage = u"ossel_no_active_page"_s;

    switch (intent) {
    case OsselIntent::openSubtitleHub:
        // Always a failure reply: a spoken or typed request brings no video with it, and the hub
        // is not opened from here.
        co_return failed(t(u"ossel_subtitle_needs_video"_s));
    case OsselIntent::toggleReaderMode: {
        // Reader mode is content with a controller, while the developer tools below also want an
        // active page.
        if (!page.controller())
            co_return failed(t(noPage));
        // The property names "controller" and "url" are what the pushed page receives, so they
        // have to match the properties it declares; the developer tools get the same pair.
        const QVariantMap reader{{u"controller"_s, QVariant::fromValue(page.controller())}, {u"url"_s, QUrl(page.urlText())}};
        co_await push(routed(platform::Routes::readerMode), reader);
        co_return done(t(u"ossel_done_reader_mode"_s));
    }
    case OsselIntent::openDevTools: {
        if (!page.controller() || !page.hasActivePage())
            co_return failed(t(noPage));
        const QVariantMap tools{{u"controller"_s, QVariant::fromValue(page.controller())}, {u"url"_s, QUrl(page.urlText())}};
        co_await push(routed(platform::Routes::devTools), tools);
        co_return done(t(u"ossel_done_open_devtools"_s));
    }
    case OsselIntent::browserBack:
    case OsselIntent::browserForward:
    case OsselIntent::browserRefresh: {
        webview::IWebViewController *view = page.controller();
        if (!view)
            co_return failed(t(noPage));
        if (intent == OsselIntent::browserBack)
            view->goBack();
        else if (intent == OsselIntent::browserForward)
            view->goForward();
        else
            view->reload();
        // Sent once the move has been asked for, without waiting for the page to load.
        co_return done(t(intent == OsselIntent::browserBack      ? u"ossel_done_back"_s
                         : intent == OsselIntent::browserForward ? u"ossel_done_forward"_s
                                                                 : u"ossel_done_refresh"_s));
    }
    default:
        break;
    }
    co_return std::nullopt;
}

// The intents of the current page's text: scrolling, finding, printing, sharing; none for another intent.
QCoro::Task<std::optional<OsselIntentResult>> OsselIntentDispatcherImpl::dispatchPageText(OsselIntent intent, IntentParams params)
{
    switch (intent) {
    case OsselIntent::scrollPage:
        // The two scroll functions are plain calls that return their result directly; the
        // remaining cases here are tasks and have to be awaited.
        co_return scrollPage(params);
    case OsselIntent::scrollToText:
        co_return scrollToText(params);
    case OsselIntent::findInPage: {
        auto finding = findInPage(params);
        co_return co_await finding;
    }
    case OsselIntent::printPage: {
        auto printing = printPage();
        co_return co_await printing;
    }
    case OsselIntent::sharePage:
    case OsselIntent::saveReadingList:
    case OsselIntent::copyPageUrl: {
        // These three share the active page test and the page's address, so one function handles
        // them and tells them apart by the intent.
        auto handing = handOnPage(intent);
        co_return co_await handing;
    }
    default:
        break;
    }
    co_return std::nullopt;
}

OsselIntentResult OsselIntentDispatcherImpl::scrollPage(const IntentParams &params) const
{
    webview::IWebViewController *view = OsselPageContext::instance().controller();
    if (!view)
        return failed(t(u"ossel_no_active_page"_s));
    // Scrolling goes down without a direction, and the last branch does the same for a word it
    // does not know. A step is 85 percent of the window's height: at 800 pixels it moves 680,
    // which leaves 120 of the old view in sight.
    const QString direction = param(params, u"direction"_s).value_or(u"down"_s);
    QString script;
    if (direction == u"top"_s)
        script = u"window.scrollTo({top:0,behavior:\"smooth\"});"_s;
    else if (direction == u"bottom"_s)
        script = u"window.scrollTo({top:document.body.scrollHeight,behavior:\"smooth\"});"_s;
    else if (direction == u"up"_s)
        script = u"window.scrollBy({top:-Math.round(window.innerHeight*0.85),behavior:\"smooth\"});"_s;
    else
        script = u"window.scrollBy({top:Math.round(window.innerHeight*0.85),behavior:\"smooth\"});"_s;
    view->runScript(script);
    return done(t(u"ossel_done_scroll_page"_s));
}

OsselIntentResult OsselIntentDispatcherImpl::scrollToText(const IntentParams &params) const
{
    const QString text = param(params, u"text"_s).value_or(QString());
    if (text.isEmpty())
        return failed(t(u"ossel_scroll_no_text"_s));
    webview::IWebViewController *view = OsselPageContext::instance().controller();
    if (!view)
        return failed(t(u"ossel_no_active_page"_s));
    // jsStringLiteral turns the text into a quoted script literal, so quotes or backslashes in it
    // cannot end the string early. The flags ask window.find to ignore case, search forwards, wrap
    // around, accept parts of words and look into frames. The outcome is not awaited here;
    // findInPage makes the same search and reads it.
    view->runScript(u"window.find("_s + platform::jsStringLiteral(text) + u", false, false, true, false, true, false);"_s);
    return done(fill(t(u"ossel_done_scroll"_s), u"q"_s, text));
}

QCoro::Task<OsselIntentResult> OsselIntentDispatcherImpl::findInPage(IntentParams params)
{
    webview::IWebViewController *view = OsselPageContext::instance().controller();
    if (!view)
        co_return failed(t(u"ossel_no_active_page"_s));
    const QString query = param(params, u"query"_s).value_or(QString()).trimmed();
    if (query.isEmpty())
        co_return failed(t(u"ossel_find_empty"_s));
    // Moves the selection to the match and also yields whether there was one, which is why this
    // call is awaited.
    auto finding = view->runScript(u"window.find("_s + platform::jsStringLiteral(query) + u", false, false, true, false, true, false)"_s);
    const webview::ScriptResult result = co_await finding;
    // The script could not be run, which is a different reply from a search that ran and found
    // nothing.
    if (!result.ok)
        co_return failed(t(u"ossel_find_unavailable"_s));
    // The script's value arrives as JSON and is compared as text: "true" is a match, and
    // everything else, a value that cannot be decoded included, counts as none.
    const QString answer = OsselPageContext::decodeScriptResult(result.json).value_or(QString());
    const QString key = answer == u"true"_s ? u"ossel_done_find_page"_s : u"ossel_find_no_match"_s;
    // No match still counts as done, because the search itself was carried out; the key alone
    // carries the difference. This uses the overload of t that fills {query}, with the query set
    // in quotes.
    co_return done(t(key, {{u"query"_s, u'"' + query + u'"'}}));
}

QCoro::Task<OsselIntentResult> OsselIntentDispatcherImpl::printPage()
{
    webview::IWebViewController *view = OsselPageContext::instance().controller();
    if (!view)
        co_return failed(t(u"ossel_no_active_page"_s));
    auto printing = view->runScript(u"window.print();"_s);
    // Awaited to learn whether the page accepted the script at all; a refusal is reported as
    // printing being unavailable.
    const webview::ScriptResult result = co_await printing;
    if (!result.ok)
        co_return failed(t(u"ossel_print_unavailable"_s));
    co_return done(t(u"ossel_done_print_page"_s));
}

QCoro::Task<OsselIntentResult> OsselIntentDispatcherImpl::handOnPage(OsselIntent intent)
{
    auto &page = OsselPageContext::instance();
    const QString noPage = u"ossel_no_active_page"_s;
    if (intent == OsselIntent::sharePage) {
        const OptionalContext now = m_services.context ? m_services.context() : std::nullopt;
        // Sharing also needs a context, unlike saving and copying, and its absence is answered in
        // the same way as a missing page.
        if (!page.hasActivePage() || !now)
            co_return failed(t(noPage));
        if (m_services.shareLink) {
            auto sharing = m_services.shareLink(page.urlText());
            co_await sharing;
        }
        co_return done(t(u"ossel_done_shared"_s));
    }
    if (!page.hasActivePage())
        co_return failed(t(noPage));
    if (intent == OsselIntent::saveReadingList) {
        // A page without a title is listed under its address, so the saved entry never gets an
        // empty name while there is an address.
        const QString title = page.titleText().isEmpty() ? page.urlText() : page.titleText();
        if (m_services.saveToReadingList) {
            auto saving = m_services.saveToReadingList(page.urlText(), title);
            co_await saving;
        }
        co_return done(t(u"ossel_done_saved_reading_list"_s));
    }
    // What is left at this point is copyPageUrl, as sharing and saving have returned above.
    if (m_services.copyText)
        m_services.copyText(page.urlText());
    co_return done(t(u"ossel_done_copy_url"_s));
}

// The intents of the tool servers; none for another intent.
QCoro::Task<std::optional<OsselIntentResult>> OsselIntentDispatcherImpl::dispatchTools(OsselIntent intent, IntentParams params)
{
    const OptionalContext context = m_services.context ? m_services.context() : std::nullopt;

    switch (intent) {
    case OsselIntent::listMcpTools:
        if (!m_services.listMcpTools)
            throw std::runtime_error("no tool servers");
        // The service's result is passed on whole, so its flag, text and any confirmation reach
        // the caller unchanged.
        co_return co_await m_services.listMcpTools(context);
    case OsselIntent::mcpToolCall:
        if (!m_services.callMcpTool)
            throw std::runtime_error("no tool servers");
        // The order is prompt, server, tool. All three are strings, so swapping them would still
        // compile; a missing one is passed as an empty text.
        co_return co_await m_services.callMcpTool(param(params, u"prompt"_s).value_or(QString()).trimmed(),
                                                  param(params, u"server"_s).value_or(QString()).trimmed(),
                                                  param(params, u"tool"_s).value_or(QString()).trimmed(), context);
    default:
        break;
    }
    co_return std::nullopt;
}
// Carries a request out without asking anything, so it is meant for requests that confirmationFor
// has let through or the user has accepted.
QCoro::Task<OsselIntentResult> OsselIntentDispatcherImpl::dispatchOnce(OsselIntent intent, IntentParams params)
{
    if (const ScreenRow *row = screenRow(intent)) {
        auto opening = openScreen(intent);
        co_await opening;
        // Rows without a fallback rely on the catalog having their key; the others go through tf
        // and show their English text when it does not.
        co_return done(row->fallback.isEmpty() ? t(row->replyKey) : tf(row->replyKey, row->fallback));
    }
    // From here each handler is asked in turn, and an empty result means the intent is not one of
    // its own. Handlers must do nothing visible before their switch has matched, because a request
    // passes through those ahead of its own; scrollPage, for example, goes through six before
    // dispatchPageText takes it.
    auto browsing = dispatchBrowsing(intent);
    if (std::optional<OsselIntentResult> result = co_await browsing)
        co_return std::move(*result);
    auto settings = dispatchSettings(intent, params);
    if (std::optional<OsselIntentResult> result = co_await settings)
        co_return std::move(*result);
    auto controls = dispatchControls(intent);
    if (std::optional<OsselIntentResult> result = co_await controls)
        co_return std::move(*result);
    auto web = dispatchWeb(intent, params);
    if (std::optional<OsselIntentResult> result = co_await web)
        co_return std::move(*result);
    auto answers = dispatchAnswers(intent, params);
    if (std::optional<OsselIntentResult> result = co_await answers)
        co_return std::move(*result);
    auto page = dispatchPage(intent);
    if (std::optional<OsselIntentResult> result = co_await page)
        co_return std::move(*result);
    auto pageText = dispatchPageText(intent, params);
    if (std::optional<OsselIntentResult> result = co_await pageText)
        co_return std::move(*result);
    auto tools = dispatchTools(intent, params);
    if (std::optional<OsselIntentResult> result = co_await tools)
        co_return std::move(*result);
    // Reached by an enumerator that has neither a table row nor a case in a handler, so a newly
    // added intent shows up here by name the first time it is dispatched.
    throw std::logic_error("an intent without a row: " + osselIntentName(intent).toStdString());
}

} // namespace corvane::assistant
