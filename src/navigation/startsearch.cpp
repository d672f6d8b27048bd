/*
 * Runs the start page's search field as a small state machine driven by text and focus. setText()
 * and setFocused() store the value, signal it and then derive the rest: overlay, rows, media flag
 * and typed link offer. Local rows appear at once, and after a typing pause fetchAutoComplete()
 * merges web suggestions into them. Typed, tapped and spoken input all end in openBrowser or
 * openMediaSaver, after the field has been emptied and its focus released. Timers and coroutines
 * may finish after the screen has gone, so they check that it is mounted, and that the text is
 * still theirs, before changing anything.
 */
#include "navigation/startsearch.h"

#include "i18n/applocale.h"
#include "platform/prefsstore.h"
#include "i18n/browserwindowstrings.h"
#include "home/tasks.h"
#include "navigation/customenginestore.h"
#include "navigation/homeshortcuts.h"
#include "navigation/mainnavcontrollerstate.h"
#include "navigation/logging.h"
#include "navigation/mediaurl.h"
#include "navigation/startlists.h"
#include "navigation/timedfetch.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/offthreadread.h"
#include "settings/browserprefs.h"
#include "settings/searchengine.h"
#include "webview/urlrules.h"

#include <QPointer>

#include <utility>

namespace corvane::navigation {

namespace {

QString browserExtraText(const char *key)
{
    return i18n::BrowserExtraStrings::get(QString::fromLatin1(key));
}

// Without the program's table there is no private tab to ask about.
bool privateTabActive()
{
    const MainNavNeighbours *neighbours = MainNavNeighbours::installed();
    return neighbours && neighbours->privateTabActive();
}

} // namespace

// The lists and tiles are kept by reference and must outlive this object.
StartSearch::StartSearch(StartLists &lists, HomeShortcuts &tiles, Screen screen, QObject *parent)
    : QObject(parent)
    , m_lists(lists)
    , m_tiles(tiles)
    , m_screen(std::move(screen))
{
    // The chips leave out the shortcuts' sites in edit mode and follow the history.
    connect(&lists, &StartLists::historyChanged, this, &StartSearch::mostVisitedChanged);
    connect(&tiles, &HomeShortcuts::listChanged, this, &StartSearch::mostVisitedChanged);
    connect(&tiles, &HomeShortcuts::editingChanged, this, &StartSearch::mostVisitedChanged);
}

// Call it once, as a further call would add the connections again. The engines are loaded before
// their signal is connected, so a signal sent during load() is not passed on.
void StartSearch::follow()
{
    CustomEngineStore &engines = m_screen.engines();
    engines.load();
    readAppLanguage();
    settings::BrowserPrefs &browserPrefs = settings::BrowserPrefs::instance();
    for (auto signal : {&settings::BrowserPrefs::searchEngineIdChanged, &settings::BrowserPrefs::aiEnabledChanged,
                        &settings::BrowserPrefs::aiProviderIdChanged})
        connect(&browserPrefs, signal, this, &StartSearch::engineChanged);
    connect(&engines, &CustomEngineStore::enginesChanged, this, &StartSearch::engineChanged);
}

// A missing or empty code keeps the previous one. The stored form is normalized before comparing:
// "pt_BR" becomes "pt-br", so a change of case or separator alone emits nothing.
void StartSearch::readAppLanguage()
{
    const QString code = m_screen.store().getString(QStringLiteral("app_language")).value_or(QString());
    if (code.isEmpty() || !mounted())
        return;
    const QString normalized = code.toLower().replace(u'_', u'-');
    if (normalized == m_appLanguageCode)
        return;
    m_appLanguageCode = normalized;
    emit appLanguageCodeChanged();
}

void StartSearch::setMediaUrl(bool media)
{
    if (media == m_isMediaUrl)
        return;
    m_isMediaUrl = media;
    emit isMediaUrlChanged();
}

// A text of 40 characters stays whole, while one of 41 becomes its first 40 plus the ellipsis.
QString StartSearch::shortQuery(const QString &query)
{
    return query.size() > 40 ? query.left(40) + QStringLiteral("…") : query;
}

QVariantList StartSearch::suggestions() const
{
    QVariantList out;
    for (const Suggestion &s : m_suggestions)
        out.append(s.toVariant());
    return out;
}

void StartSearch::setSuggestions(QList<Suggestion> list)
{
    if (m_suggestions == list)
        return;
    m_suggestions = std::move(list);
    emit suggestionsChanged();
}

void StartSearch::setOverlayOpen(bool open)
{
    if (m_overlayOpen == open)
        return;
    m_overlayOpen = open;
    emit overlayOpenChanged();
}

void StartSearch::setVoice(bool listening, bool searching)
{
    if (m_voiceListening == listening && m_voiceSearching == searching)
        return;
    m_voiceListening = listening;
    m_voiceSearching = searching;
    emit voiceChanged();
}

// The equality check stops a view that writes the same text back from running the listeners again.
// textChanged goes out before onTextChanged(), so its direct receivers still see the rows and
// flags of the previous text.
void StartSearch::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
    onTextChanged();
}

void StartSearch::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    emit focusedChanged();
    onFocusChange();
}

QList<Suggestion> StartSearch::recentSuggestions() const
{
    return SearchSuggestions::recentRows(m_lists.history());
}

// The claim is shared by all instances in the process. A call on an unmounted screen does not use
// it up. The quiet flag is set before returning, so it is in place when the view then gives the
// field its focus.
bool StartSearch::claimStartFocus()
{
    static bool claimed = false;
    if (claimed || !mounted())
        return false;
    claimed = true;
    m_quietFocus = true;
    return true;
}

void StartSearch::onFocusChange()
{
    if (!mounted())
        return;
    // The flag is spent by the next focus change in either direction, but it silences just a gain.
    // If focus is lost first, the normal closing below still runs.
    if (std::exchange(m_quietFocus, false) && m_focused)
        return;
    // With the bar at the top the overlay follows the focus. Gaining focus with text already in
    // the field leaves the rows as they were, since they belong to that text.
    if (!m_lists.bottomLayout()) {
        setOverlayOpen(m_focused);
        if (m_focused && m_text.trimmed().isEmpty())
            setSuggestions(recentSuggestions());
        else if (!m_focused)
            setSuggestions({});
    } else if (m_overlayOpen) {
        // The overlay is opened just in the top layout, so one found open here dates from before
        // the layout changed.
        setOverlayOpen(false);
    }
}

// Runs after each real text change: updates the media flag, replaces the rows, restarts the wait
// for web suggestions and renews or drops the link offer. Every step works on the trimmed text.
void StartSearch::onTextChanged()
{
    if (!mounted())
        return;
    const QString text = m_text.trimmed();
    const bool media = navigation::isMediaUrl(text);
    setMediaUrl(media);
    // Each change cancels the wait of the one before. Typing "cat" and then "cats" within the
    // pause leaves just "cats" to be asked about.
    m_suggestPause.cancel();
    // This opens the overlay for a field that got its focus quietly, where onFocusChange() left it
    // closed.
    if (!text.isEmpty() && m_focused && !m_lists.bottomLayout())
        setOverlayOpen(true);
    if (!text.isEmpty()) {
        setSuggestions(SearchSuggestions::typedRows(text, m_lists.history(), browserExtraText("search_prefix"),
                                                    browserExtraText("open_prefix")));
        // An address the user types to reach a page (a path, a private or local host) is not asked about.
        if (text.size() >= SearchSuggestions::minQueryLength && !privateTabActive()
            && webview::UrlRules::maySendToSuggestions(text)) {
            // The text is captured and compared again when the timer fires, so a request goes out
            // just for what the field still holds.
            m_suggestPause = platform::Clock::instance().singleShot(SearchSuggestions::typingPauseMs, this, [this, text] {
                // A private tab that became the current one while the typing rested keeps it too.
                if (mounted() && m_text.trimmed() == text && !privateTabActive())
                    home::detach(fetchAutoComplete(text), "fetching search suggestions");
            });
        }
    } else if (!m_lists.bottomLayout() && m_focused) {
        setSuggestions(recentSuggestions());
    } else {
        setSuggestions({});
    }
    const bool scheme = text.startsWith(QLatin1StringView("http://")) || text.startsWith(QLatin1StringView("https://"));
    if (!text.isEmpty() && (media || scheme))
        offerTyped(scheme ? text : QStringLiteral("https://") + text);
    else
        dropTypedOffer();
}

// m_pendingOffer is the link still waiting and m_offered the one already handed over. If A was
// offered and B is typed, A is withdrawn at once and B starts waiting. Going back to A before the
// wait ends puts A in B's place, as a new offer.
void StartSearch::offerTyped(const QString &link)
{
    // A burst of keys makes one offer: the last text, once the field has been quiet a while.
    if (!m_offered.isEmpty() && m_offered != link)
        dropTypedOffer();
    // The same link again needs no second offer.
    if (link == m_offered)
        return;
    m_pendingOffer = link;
    m_offerTimer.cancel();
    QPointer<StartSearch> self(this);
    m_offerTimer = platform::Clock::instance().singleShot(SearchSuggestions::typedOfferQuietMs, this, [self] {
        if (!self || !self->mounted() || self->m_pendingOffer.isEmpty())
            return;
        // Both fields are updated before the link is handed over, so a call back into
        // dropTypedOffer() from there would find it recorded as offered.
        const QString link = std::exchange(self->m_pendingOffer, QString());
        self->m_offered = link;
        if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
            neighbours->offerLink(link);
    });
}

// Ends both stages: a waiting link is forgotten without notice, and one already offered is also
// withdrawn.
void StartSearch::dropTypedOffer()
{
    m_offerTimer.cancel();
    m_pendingOffer.clear();
    if (m_offered.isEmpty())
        return;
    // Emptied before the withdrawal, so a nested call finds nothing left to withdraw.
    const QString offered = std::exchange(m_offered, QString());
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
        neighbours->withdrawOffer(offered);
}

QString StartSearch::effectiveLangCode() const
{
    return SearchSuggestions::languageCode(i18n::currentLocale(), m_appLanguageCode);
}

QUrl StartSearch::suggestUrl(const QString &query) const
{
    return SearchSuggestions::suggestUrl(settings::BrowserPrefs::instance().searchEngineId(), query, effectiveLangCode());
}

// The query is taken by value because the coroutine goes on after its caller has returned. It is
// trimmed to stay comparable with the trimmed field text checked after each wait.
QCoro::Task<> StartSearch::fetchAutoComplete(QString query)
{
    query = query.trimmed();
    if (query.size() < SearchSuggestions::minQueryLength)
        co_return;
    // This object may be destroyed during either co_await, so after each one the pointer is tested
    // before any member is touched.
    QPointer<StartSearch> self(this);
    platform::HttpRequest request;
    request.url = suggestUrl(query);
    const platform::HttpResult result = co_await fetchWithin(m_screen.http(), std::move(request),
                                                             SearchSuggestions::requestLimitMs, SearchSuggestions::maxReplyBytes);
    // A newer keystroke, a closed screen or a failed answer: nothing changes.
    if (!self || !mounted() || m_text.trimmed() != query || !result || result->status != 200)
        co_return;
    // Up to the reply cap of outside JSON: read on a worker, and looked at again when it is read.
    auto reading = platform::readOffThread(platform::CancelToken(), [body = result->body] { return SearchSuggestions::parseReply(body); });
    // There are two levels of optional: the outer is empty when the worker gave no result, the
    // inner when parseReply() gave no list. Both leave the rows unchanged.
    const std::optional<std::optional<QStringList>> items = co_await std::move(reading);
    if (!self || !mounted() || m_text.trimmed() != query || !items || !*items)
        co_return;
    // Merges into the rows shown now, not those present when the request started.
    setSuggestions(SearchSuggestions::merge(m_suggestions, **items, query));
}

// Blank text does nothing. The trimmed copy is made before the field is cleared, so it stays whole
// even if the argument refers to m_text.
void StartSearch::submit(const QString &text)
{
    const QString q = text.trimmed();
    if (q.isEmpty())
        return;
    // The text goes on as a navigation: an offer made or waiting for it is dropped.
    dropTypedOffer();
    // Clearing a focused field in the top layout brings up the recent rows for a moment. Releasing
    // the focus next removes them and closes the overlay, so this order leaves nothing open.
    setText(QString());
    releaseFocus();
    // Covers the case where setText() changed nothing or the listener returned early, so the flag
    // was not updated there.
    setMediaUrl(false);
    // The media test below looks at what was typed, while the address opened is the one
    // submitTarget() makes from it.
    const QString target = SearchSuggestions::submitTarget(
        q, [](const QString &query) { return settings::BrowserPrefs::instance().buildSearchUrl(query); });
    if (navigation::isMediaUrl(q)) {
        m_screen.openMediaSaver(target);
    } else {
        m_screen.openBrowser(target);
    }
}

void StartSearch::tapSuggestion(int index)
{
    if (index < 0 || index >= m_suggestions.size())
        return;
    // A copy is needed, because tapSuggestionRow() empties m_suggestions while it still uses the
    // value.
    const Suggestion tapped = m_suggestions.at(index);
    tapSuggestionRow(tapped.value, tapped.isSearch);
}

// A search row goes through submit(), which finds the field already empty and builds the target. A
// page row opens its value as it stands, without the media check.
void StartSearch::tapSuggestionRow(const QString &value, bool isSearch)
{
    dropTypedOffer();
    setText(QString());
    setSuggestions({});
    releaseFocus();
    if (isSearch)
        submit(value);
    else
        m_screen.openBrowser(value);
}

// The view is asked first. If it answers by writing focused as false, the call below changes
// nothing; if it does not, the state here is still put right.
void StartSearch::releaseFocus()
{
    emit focusReleaseRequested();
    setFocused(false);
}

void StartSearch::dismiss()
{
    setText(QString());
    releaseFocus();
    if (!mounted())
        return;
    // Needed for a field that was already unfocused: setFocused(false) then returns early and
    // would leave the overlay and rows in place.
    setOverlayOpen(false);
    setSuggestions({});
}

QString StartSearch::voiceStatusLabel() const
{
    return browserExtraText(m_voiceSearching ? "voice_searching" : "voice_listening");
}

// Voice input goes from idle to listening, then searching, and back to idle. A start during either
// active phase is ignored, as is one without the neighbours table. Hearing nothing returns
// straight to idle.
void StartSearch::startVoiceSearch()
{
    if (m_voiceListening || m_voiceSearching)
        return;
    const MainNavNeighbours *neighbours = MainNavNeighbours::installed();
    if (!neighbours)
        return;
    releaseFocus();
    setVoice(true, false);
    setSuggestions({});
    QPointer<StartSearch> self(this);
    neighbours->listen([self](const QString &heard) {
        if (!self || !self->mounted())
            return;
        const QString text = heard.trimmed();
        if (text.isEmpty()) {
            self->setVoice(false, false);
            return;
        }
        self->setText(text);
        // Has to follow setText(), whose listener has just filled the rows for the heard text.
        self->setSuggestions({});
        self->setVoice(false, true);
        // The delay leaves the heard text in the field, under the searching state, before submit()
        // clears it.
        platform::Clock::instance().singleShot(SearchSuggestions::voiceSubmitDelayMs, self, [self, text] {
            if (!self || !self->mounted())
                return;
            self->submit(text);
            // Checked again because submit() opens another page, which may close this screen or
            // destroy this object.
            if (self && self->mounted())
                self->setVoice(false, false);
        });
    });
}

QVariantList StartSearch::mostVisited() const
{
    QVariantList out;
    for (const MostVisitedSuggestion &s : SearchSuggestions::topVisited(m_lists.history(), m_tiles.list(), m_tiles.editing()))
        out.append(s.toVariant());
    return out;
}

void StartSearch::tapMostVisited(int index)
{
    // The chips are computed again from the same three inputs as mostVisited(), so an index from
    // the view points to the same chip as long as those have not changed. The range check catches
    // a list that has become shorter.
    const auto chips = SearchSuggestions::topVisited(m_lists.history(), m_tiles.list(), m_tiles.editing());
    if (index < 0 || index >= chips.size())
        return;
    if (m_tiles.editing())
        m_tiles.add(chips.at(index).label, chips.at(index).url);
    else
        m_screen.openBrowser(chips.at(index).url);
}

QString StartSearch::engineIconUrl() const
{
    // A built-in engine's icon comes with the program; a user's engine shows the icon it names,
    // else its page's own (engineIconPage).
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    // The AI provider comes first while it is on, then a user's engine with the chosen id, then
    // the built-in one. engineIconPage() must keep this order, or icon and page would belong to
    // different engines.
    if (prefs.aiEnabled())
        return prefs.aiProvider().faviconUrl;
    if (const auto custom = m_screen.engines().find(prefs.searchEngineId()))
        return custom->faviconUrl.value_or(QString());
    return prefs.searchEngine().faviconUrl;
}

QString StartSearch::engineIconPage() const
{
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    if (prefs.aiEnabled())
        return prefs.aiProvider().searchUrl;
    if (const auto custom = m_screen.engines().find(prefs.searchEngineId()))
        return custom->searchUrl;
    return prefs.searchEngine().homeUrl();
}

QVariantList StartSearch::enginePickerRows() const
{
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    // While the AI provider is on no row is marked selected, even the one whose id is still
    // stored.
    const auto row = [&prefs](const QString &id, const QString &name, const QString &logo, const QString &page) {
        return QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("logo"), logo},
                           {QStringLiteral("page"), page},
                           {QStringLiteral("selected"), !prefs.aiEnabled() && prefs.searchEngineId() == id}};
    };
    QVariantList rows;
    for (const settings::SearchEngine &e : settings::SearchEngine::builtIn())
        rows.append(row(e.id, e.name, e.faviconUrl, e.homeUrl()));
    for (const settings::CustomEngineEntry &e : m_screen.engines().engines())
        rows.append(row(e.id, e.name, e.faviconUrl.value_or(QString()), e.searchUrl));
    return rows;
}

// Turning AI off is part of the choice: while it is on, its icon hides the engine's. Picking the
// engine already stored therefore still has an effect when AI was on.
void StartSearch::chooseEngine(const QString &id)
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    prefs.set(settings::BrowserPrefs::Setting::AiEnabled, false);
    prefs.set(settings::BrowserPrefs::Setting::SearchEngineId, id);
}

void StartSearch::showEnginePicker()
{
    if (mounted())
        emit enginePickerRequested();
}

} // namespace corvane::navigation
