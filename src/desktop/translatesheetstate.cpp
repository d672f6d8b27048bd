/*
 * Keeps the language choice for page translation and runs the translation, while a small host
 * object asks for the sheet to be opened. A choice goes from saveTargetAndRun into the
 * preferences, then into the members, then to runTranslation, which awaits the service and reports
 * back through signals. The running flag blocks a second choice and the shown flag silences
 * results for a hidden sheet. An HTTP client must be set, by constructor or classBegin, before a
 * translation starts. The host checks a tab's address before it emits its request.
 */
#include "desktop/translatesheetstate.h"

#include "browser/browsertab.h"
#include "browser/platformbrowserpagestate.h"
#include "desktop/desktopcommands.h"
#include "desktop/logging.h"
#include "desktop/pagetranslationservice.h"
#include "desktop/tasks.h"
#include "i18n/catalogregistry.h"
#include "platform/desktoplayers.h"
#include "platform/prefsstore.h"
#include "uikit/qmltables.h"
#include "webview/iwebviewcontroller.h"

#include <QJSEngine>

namespace corvane::desktop {

using namespace Qt::StringLiterals;

namespace {

const QString kTargetKey = u"translate_target_v1"_s;
const QString kRecentKey = u"translate_recent_v1"_s;

QVariantMap entry(const TranslateSheetState::Language &language)
{
    return {{u"code"_s, language.code}, {u"label"_s, language.label}};
}

} // namespace

// The order here is the order languages() lists. The codes are also what the preferences store, so
// changing one makes recentLanguages() skip entries saved under the old code.
const QList<TranslateSheetState::Language> &TranslateSheetState::table()
{
    static const QList<Language> languages{
        {u"en"_s, u"English"_s},
        {u"es"_s, u"Español"_s},
        {u"fr"_s, u"Français"_s},
        {u"de"_s, u"Deutsch"_s},
        {u"it"_s, u"Italiano"_s},
        {u"pt"_s, u"Português"_s},
        {u"ru"_s, u"Русский"_s},
        {u"zh-CN"_s, u"中文 (简体)"_s},
        {u"zh-TW"_s, u"中文 (繁體)"_s},
        {u"ja"_s, u"日本語"_s},
        {u"ko"_s, u"한국어"_s},
        {u"ar"_s, u"العربية"_s},
        {u"hi"_s, u"हिन्दी"_s},
        {u"bn"_s, u"বাংলা"_s},
        {u"tr"_s, u"Türkçe"_s},
        {u"nl"_s, u"Nederlands"_s},
        {u"pl"_s, u"Polski"_s},
        {u"sv"_s, u"Svenska"_s},
        {u"no"_s, u"Norsk"_s},
        {u"da"_s, u"Dansk"_s},
        {u"fi"_s, u"Suomi"_s},
        {u"uk"_s, u"Українська"_s},
        {u"cs"_s, u"Čeština"_s},
        {u"ro"_s, u"Română"_s},
        {u"hu"_s, u"Magyar"_s},
        {u"el"_s, u"Ελληνικά"_s},
        {u"he"_s, u"עברית"_s},
        {u"fa"_s, u"فارسی"_s},
        {u"ur"_s, u"اردو"_s},
        {u"vi"_s, u"Tiếng Việt"_s},
        {u"th"_s, u"ไทย"_s},
        {u"id"_s, u"Bahasa Indonesia"_s},
        {u"ms"_s, u"Bahasa Melayu"_s},
        {u"tl"_s, u"Filipino"_s},
        {u"sw"_s, u"Kiswahili"_s},
        {u"am"_s, u"አማርኛ"_s},
        {u"yo"_s, u"Yorùbá"_s},
        {u"zu"_s, u"isiZulu"_s},
    };
    return languages;
}

// Without stored values the target is "en" and the recent list is empty. A stored target is taken
// as it is, not checked against the table.
TranslateSheetState::TranslateSheetState(QObject *parent)
    : QObject(parent)
{
    auto &prefs = platform::PrefsStore::instance();
    m_target = prefs.getString(kTargetKey).value_or(u"en"_s);
    m_recent = prefs.getStringList(kRecentKey).value_or(QStringList());
}

TranslateSheetState::TranslateSheetState(platform::HttpClient &http, QObject *parent)
    : TranslateSheetState(parent)
{
    m_http = &http;
}

platform::HttpClient &TranslateSheetState::http() const
{
    // Only the engine's start or the constructor that takes a client sets it.
    if (!m_http)
        qFatal("TranslateSheetState was made outside a QML engine without a client");
    return *m_http;
}

// QML calls this before it assigns the element's properties, so the client is in place before any
// binding or handler can start a translation.
void TranslateSheetState::classBegin()
{
    m_http = &uikit::tableOf<platform::DesktopLayers>(*this).http;
}

void TranslateSheetState::setController(webview::IWebViewController *controller)
{
    // A translation already running keeps the controller it was given; a change here affects the
    // next one.
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
}

// Keeps the stored order, newest first. A code that the table lacks is left out here, though
// recent() still returns it.
QVariantList TranslateSheetState::recentLanguages() const
{
    QVariantList out;
    for (const QString &code : m_recent) {
        for (const Language &language : table()) {
            if (language.code == code) {
                out.append(entry(language));
                break;
            }
        }
    }
    return out;
}

void TranslateSheetState::setQuery(const QString &query)
{
    // Compared after trimming, so typing a trailing space emits nothing and the list is not
    // rebuilt.
    const QString trimmed = query.trimmed();
    if (trimmed == m_query)
        return;
    m_query = trimmed;
    emit queryChanged();
}

QVariantList TranslateSheetState::languages() const
{
    QVariantList out;
    const QString q = m_query.toLower();
    for (const Language &language : table()) {
        // Matches anywhere in the label or code, ignoring case: "de" finds both Deutsch and
        // Nederlands. An empty query lists the whole table.
        if (q.isEmpty() || language.label.toLower().contains(q) || language.code.toLower().contains(q))
            out.append(entry(language));
    }
    return out;
}

void TranslateSheetState::setShown(bool shown)
{
    // Hiding does not cancel a running translation; runTranslation reads this flag once the
    // service has answered.
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

void TranslateSheetState::saveTargetAndRun(const QString &code)
{
    // One choice at a time: set before anything is stored, so quick repeated taps count once.
    if (m_running)
        return;
    m_running = true;
    emit runningChanged();
    auto &prefs = platform::PrefsStore::instance();
    prefs.setString(kTargetKey, code);
    QStringList recent = m_recent;
    // Removing before prepending keeps codes unique: with fr, de, es, it stored, picking de gives
    // de, fr, es, it, while picking ja gives ja, fr, de, es and drops it.
    recent.removeAll(code);
    recent.prepend(code);
    while (recent.size() > 4)
        recent.removeLast();
    prefs.setStringList(kRecentKey, recent);
    // The choice is already stored at this point; a hidden sheet only skips updating its own
    // members and translating.
    if (!m_shown)
        return;
    // Set before runTranslation, which takes the target from this member.
    m_target = code;
    m_recent = recent;
    emit choiceChanged();
    runTranslation();
}

void TranslateSheetState::runTranslation()
{
    // The lambda captures nothing: its parameters live in the coroutine frame across the await.
    // The sheet and the controller are held as QPointers because either may be destroyed
    // meanwhile, hence the check of self before any member is used.
    detach([](QPointer<TranslateSheetState> self, PageTranslationService service, QPointer<webview::IWebViewController> controller,
              QString target) -> QCoro::Task<> {
        const auto outcome = co_await service.translate(controller.data(), target);
        if (!self)
            co_return;
        // Every request failed: the service could not be reached, and the user may pick again.
        const bool unreachable = outcome.ok() && outcome.value().translatedCount < 1 && outcome.value().failedTexts > 0;
        // With 0 translated and 3 failed the service counts as unreachable. With 0 and 0 there was
        // nothing to translate, and with 5 and 2 the page is partly done; both of these close the
        // sheet with a message.
        if (outcome.ok() && !unreachable) {
            if (!self->m_shown)
                co_return;
            const int count = outcome.value().translatedCount;
            emit self->closeRequested();
            emit self->messageRequested(count < 1 ? i18n::catalogText(u"browser_extra"_s, u"translate_nothing_found"_s)
                                                  : i18n::catalogText(u"browser_extra"_s, u"translate_done_count"_s, {{u"n"_s, QString::number(count)}}),
                                        3000);
            co_return;
        }
        // Logged even when the sheet is hidden. The error is read only if the outcome holds one,
        // since an unreachable service still gives an ok outcome.
        qCWarning(lcDesktop).noquote() << "[Translate] in-page translation failed:"
                                       << (outcome.ok() ? u"no translation request succeeded"_s : outcome.error().message);
        if (!self->m_shown)
            co_return;
        // Only this failure path clears the flag, leaving the sheet open for another choice; a
        // success leaves it set and asks for the sheet to close.
        self->m_running = false;
        emit self->runningChanged();
        emit self->messageRequested(i18n::catalogText(u"browser_extra"_s, u"translate_unreachable"_s), 4000);
    }(this, PageTranslationService(http()), m_controller, m_target),
           "the page translation");
}

TranslateSheetHost *TranslateSheetHost::create(QQmlEngine *engine, QJSEngine *)
{
    TranslateSheetHost *host = &uikit::engineTable<CommandViews>(*engine, "TranslateSheetHost").translateSheets;
    // The host belongs to the engine's table. Without this the QML engine would take ownership of
    // the singleton and delete it on its own shutdown.
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

bool TranslateSheetHost::translatePage(browser::PlatformBrowserPageState *page)
{
    // A missing page and a page without an active tab both end in false.
    browser::BrowserTab *tab = page ? page->activeTab() : nullptr;
    return tab && showForTab(tab->controller());
}

bool TranslateSheetHost::showForTab(webview::IWebViewController *controller)
{
    if (!controller)
        return false;
    const QString url = controller->url().toString();
    if (url.isEmpty() || url.startsWith(u"about:"_s))
        return false;
    return show(controller);
}

// True means that the request was emitted, not that a sheet appeared. The address is not checked
// here, only in showForTab.
bool TranslateSheetHost::show(webview::IWebViewController *controller)
{
    if (!controller)
        return false;
    emit sheetRequested(controller);
    return true;
}

} // namespace corvane::desktop
