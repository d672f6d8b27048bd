// The start page's search field, its suggestions, the engine picker and voice input.
#include "navigation/mainnavcontrollerstate.h"

#include "i18n/applocale.h"
#include "i18n/browserwindowstrings.h"
#include "home/tasks.h"
#include "navigation/customenginestore.h"
#include "navigation/logging.h"
#include "navigation/mediaurl.h"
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

QVariantList MainNavControllerState::suggestions() const
{
    QVariantList out;
    for (const Suggestion &s : m_suggestions)
        out.append(s.toVariant());
    return out;
}

void MainNavControllerState::setSuggestions(QList<Suggestion> list)
{
    // An equal list sends no signal, so the view does not rebuild its rows for nothing.
    if (m_suggestions == list)
        return;
    m_suggestions = std::move(list);
    emit suggestionsChanged();
}

void MainNavControllerState::setOverlayOpen(bool open)
{
    if (m_searchOverlayOpen == open)
        return;
    m_searchOverlayOpen = open;
    emit searchOverlayOpenChanged();
}

void MainNavControllerState::setVoice(bool listening, bool searching)
{
    if (m_voiceListening == listening && m_voiceSearching == searching)
        return;
    m_voiceListening = listening;
    m_voiceSearching = searching;
    emit voiceChanged();
}

void MainNavControllerState::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // Runs within the call and may fill the suggestions. Callers that want an empty list must
    // clear it after setting the text, not before.
    onUrlChanged();
}

void MainNavControllerState::setSearchFocused(bool focused)
{
    if (m_searchFocused == focused)
        return;
    m_searchFocused = focused;
    emit searchFocusedChanged();
    onSearchFocusChange();
}

QList<Suggestion> MainNavControllerState::recentSuggestions() const
{
    return SearchSuggestions::recentRows(m_history);
}

bool MainNavControllerState::claimStartFocus()
{
    // One claim for the whole process, not one for each screen: a second start screen gets false.
    static bool claimed = false;
    if (claimed || !m_mounted)
        return false;
    claimed = true;
    // Read and cleared by the next focus change, which then leaves the overlay and suggestions
    // alone.
    m_quietFocus = true;
    return true;
}

void MainNavControllerState::onSearchFocusChange()
{
    if (!m_mounted)
        return;
    // The exchange comes first so that the flag is used up by any focus change, though only a
    // gained focus is kept quiet.
    if (std::exchange(m_quietFocus, false) && m_searchFocused)
        return;
    // In this layout the overlay follows the focus. Focusing an empty field lists recent entries;
    // with text in it, the rows already there stay. In the bottom layout a focus change can only
    // close the overlay.
    if (!m_bottomLayout) {
        setOverlayOpen(m_searchFocused);
        if (m_searchFocused && m_searchText.trimmed().isEmpty())
            setSuggestions(recentSuggestions());
        else if (!m_searchFocused)
            setSuggestions({});
    } else if (m_searchOverlayOpen) {
        setOverlayOpen(false);
    }
}

void MainNavControllerState::onUrlChanged()
{
    if (!m_mounted)
        return;
    const QString text = m_searchText.trimmed();
    const bool media = isMediaUrl(text);
    if (media != m_searchIsMediaUrl) {
        m_searchIsMediaUrl = media;
        emit searchIsMediaUrlChanged();
    }
    // Each change of the text cancels the waiting request, so the service is asked only about text
    // that has rested for typingPauseMs.
    m_suggestPause.cancel();
    if (!text.isEmpty() && m_searchFocused && !m_bottomLayout)
        setOverlayOpen(true);
    if (!text.isEmpty()) {
        // These rows come from the typed text and the history and show at once; the service's
        // answers are merged into them later.
        setSuggestions(SearchSuggestions::typedRows(text, m_history, browserExtraText("search_prefix"),
                                                    browserExtraText("open_prefix")));
        // An address the user types to reach a page (a path, a private or local host) is not asked about.
        if (text.size() >= SearchSuggestions::minQueryLength && !privateTabActive()
            && webview::UrlRules::maySendToSuggestions(text)) {
            m_suggestPause = platform::Clock::instance().singleShot(SearchSuggestions::typingPauseMs, this, [this, text] {
                // A private tab that became the current one while the typing rested keeps it too.
                if (m_mounted && m_searchText.trimmed() == text && !privateTabActive())
                    home::detach(fetchAutoComplete(text), "fetching search suggestions");
            });
        }
    } else if (!m_bottomLayout && m_searchFocused) {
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

// A link passes through two stages: m_pendingOffer while the typing rests, then m_offered once it
// was handed over. Three quick keys replace the pending link twice, and only the third is offered.
void MainNavControllerState::offerTyped(const QString &link)
{
    // A burst of keys makes one offer: the last text, once the field has been quiet a while.
    if (!m_offered.isEmpty() && m_offered != link)
        dropTypedOffer();
    // This link was already handed over and is not offered again.
    if (link == m_offered)
        return;
    m_pendingOffer = link;
    m_offerTimer.cancel();
    QPointer<MainNavControllerState> self(this);
    m_offerTimer = platform::Clock::instance().singleShot(SearchSuggestions::typedOfferQuietMs, this, [self] {
        if (!self || !self->m_mounted || self->m_pendingOffer.isEmpty())
            return;
        // Moved from pending to offered before the call, so code that it runs already sees the
        // offer as made.
        const QString link = std::exchange(self->m_pendingOffer, QString());
        self->m_offered = link;
        if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
            neighbours->offerLink(link);
    });
}

// Undoes either stage: a waiting offer is cancelled without a word, one already made is withdrawn.
void MainNavControllerState::dropTypedOffer()
{
    m_offerTimer.cancel();
    m_pendingOffer.clear();
    if (m_offered.isEmpty())
        return;
    // Emptied before the call, so the same offer is withdrawn only once.
    const QString offered = std::exchange(m_offered, QString());
    if (const MainNavNeighbours *neighbours = MainNavNeighbours::installed())
        neighbours->withdrawOffer(offered);
}

QString MainNavControllerState::effectiveLangCode() const
{
    return SearchSuggestions::languageCode(i18n::currentLocale(), m_appLanguageCode);
}

QUrl MainNavControllerState::suggestUrl(const QString &query) const
{
    return SearchSuggestions::suggestUrl(settings::BrowserPrefs::instance().searchEngineId(), query, effectiveLangCode());
}

// The query is taken by value because the coroutine goes on after the caller's string may be gone.
QCoro::Task<> MainNavControllerState::fetchAutoComplete(QString query)
{
    query = query.trimmed();
    if (query.size() < SearchSuggestions::minQueryLength)
        co_return;
    // The screen can be deleted during either wait, so self must be tested before any member is
    // touched after a co_await.
    QPointer<MainNavControllerState> self(this);
    platform::HttpRequest request;
    request.url = suggestUrl(query);
    const platform::HttpResult result = co_await fetchWithin(platform::HttpClient::instance(), std::move(request),
                                                             SearchSuggestions::requestLimitMs, SearchSuggestions::maxReplyBytes);
    // A newer keystroke, a closed screen or a failed answer: nothing changes.
    if (!self || !m_mounted || m_searchText.trimmed() != query || !result || result->status != 200)
        co_return;
    // Up to the reply cap of outside JSON: read on a worker, and looked at again when it is read.
    auto reading = platform::readOffThread(platform::CancelToken(), [body = result->body] { return SearchSuggestions::parseReply(body); });
    // The outer optional belongs to the off-thread read, the inner one to the parsing; if either
    // is empty the rows stay as they are.
    const std::optional<std::optional<QStringList>> items = co_await std::move(reading);
    if (!self || !m_mounted || m_searchText.trimmed() != query || !items || !*items)
        co_return;
    // The text is still the one asked about, so the current rows belong to it and can be added to.
    setSuggestions(SearchSuggestions::merge(m_suggestions, **items, query));
}

void MainNavControllerState::onSearchSubmit(const QString &text)
{
    // A trimmed copy: the field is cleared below, while the query is needed to the end.
    const QString q = text.trimmed();
    if (q.isEmpty())
        return;
    // The text goes on as a navigation: an offer made or waiting for it is dropped.
    dropTypedOffer();
    setSearchText(QString());
    releaseSearchFocus();
    // setSearchText() returns early when the field was already empty, so the flag is settled here
    // as well.
    if (m_searchIsMediaUrl) {
        m_searchIsMediaUrl = false;
        emit searchIsMediaUrlChanged();
    }
    const QString target = SearchSuggestions::submitTarget(
        q, [](const QString &query) { return settings::BrowserPrefs::instance().buildSearchUrl(query); });
    // Judged by the submitted text, since the flag for the field has just been reset.
    if (isMediaUrl(q)) {
        openMediaSaver(target);
    } else {
        openBrowser(target);
    }
}

void MainNavControllerState::tapSuggestion(int index)
{
    if (index < 0 || index >= m_suggestions.size())
        return;
    // A copy, because tapSuggestionRow() empties the list before it uses the value.
    const Suggestion tapped = m_suggestions.at(index);
    tapSuggestionRow(tapped.value, tapped.isSearch);
}

void MainNavControllerState::tapSuggestionRow(const QString &value, bool isSearch)
{
    dropTypedOffer();
    setSearchText(QString());
    // After the text, since clearing a focused field would list the recent entries.
    setSuggestions({});
    releaseSearchFocus();
    // A search row holds words that still have to become an address, which onSearchSubmit() does;
    // the other rows open their value directly.
    if (isSearch)
        onSearchSubmit(value);
    else
        openBrowser(value);
}

void MainNavControllerState::releaseSearchFocus()
{
    // The view is told to let go of the field first; the state is then set whether or not it
    // answered.
    emit searchFocusReleaseRequested();
    setSearchFocused(false);
}

void MainNavControllerState::dismissSearch()
{
    setSearchText(QString());
    releaseSearchFocus();
    if (!m_mounted)
        return;
    // Needed when the field had no focus: setSearchFocused() then returns early and leaves the
    // overlay open.
    setOverlayOpen(false);
    setSuggestions({});
}

QString MainNavControllerState::voiceStatusLabel() const
{
    return browserExtraText(m_voiceSearching ? "voice_searching" : "voice_listening");
}

void MainNavControllerState::startHomeVoiceSearch()
{
    // Covers both phases, listening and the short pause before the submit, so two voice searches
    // cannot overlap.
    if (m_voiceListening || m_voiceSearching)
        return;
    const MainNavNeighbours *neighbours = MainNavNeighbours::installed();
    if (!neighbours)
        return;
    releaseSearchFocus();
    setVoice(true, false);
    setSuggestions({});
    QPointer<MainNavControllerState> self(this);
    // The answer may come after the screen is gone, hence the QPointer in place of this.
    neighbours->listen([self](const QString &heard) {
        if (!self || !self->m_mounted)
            return;
        const QString text = heard.trimmed();
        if (text.isEmpty()) {
            self->setVoice(false, false);
            return;
        }
        self->setSearchText(text);
        // Setting the text has just built rows for it; they are removed because the text is
        // submitted shortly.
        self->setSuggestions({});
        self->setVoice(false, true);
        // The heard text stays visible for this delay. The callback submits its own copy, so an
        // edit of the field in between does not change what is searched.
        platform::Clock::instance().singleShot(SearchSuggestions::voiceSubmitDelayMs, self, [self, text] {
            if (!self || !self->m_mounted)
                return;
            self->onSearchSubmit(text);
            // Tested again because the submit sends signals, and their handlers may have removed
            // the screen.
            if (self && self->m_mounted)
                self->setVoice(false, false);
        });
    });
}

QVariantList MainNavControllerState::mostVisited() const
{
    QVariantList out;
    for (const MostVisitedSuggestion &s : SearchSuggestions::topVisited(m_history, m_shortcuts.list(), m_shortcuts.editing()))
        out.append(s.toVariant());
    return out;
}

void MainNavControllerState::tapMostVisited(int index)
{
    // Worked out again from the same inputs as mostVisited(), so the index fits the chips on show
    // as long as the history and shortcuts have not changed; the range check catches a list that
    // became shorter.
    const auto chips = SearchSuggestions::topVisited(m_history, m_shortcuts.list(), m_shortcuts.editing());
    if (index < 0 || index >= chips.size())
        return;
    // While the shortcuts are being edited, a tap adds the chip as a shortcut instead of opening
    // it.
    if (m_shortcuts.editing())
        addShortcut(chips.at(index).label, chips.at(index).url);
    else
        openBrowser(chips.at(index).url);
}

QString MainNavControllerState::engineIconUrl() const
{
    // A built-in engine's icon comes with the program; a user's engine shows the icon it names,
    // else its page's own (engineIconPage).
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    // The AI provider comes first, then a user's engine, then the built-in one. engineIconPage()
    // must keep this order, or the icon and the page would belong to different engines.
    if (prefs.aiEnabled())
        return prefs.aiProvider().faviconUrl;
    if (const auto custom = CustomEngineStore::instance().find(prefs.searchEngineId()))
        return custom->faviconUrl.value_or(QString());
    return prefs.searchEngine().faviconUrl;
}

QString MainNavControllerState::engineIconPage() const
{
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    if (prefs.aiEnabled())
        return prefs.aiProvider().searchUrl;
    if (const auto custom = CustomEngineStore::instance().find(prefs.searchEngineId()))
        return custom->searchUrl;
    return prefs.searchEngine().homeUrl();
}

QVariantList MainNavControllerState::enginePickerRows() const
{
    const settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    const auto row = [&prefs](const QString &id, const QString &name, const QString &logo, const QString &page) {
        // With the AI provider switched on no row is selected, even though an engine id is still
        // stored.
        return QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("logo"), logo},
                           {QStringLiteral("page"), page},
                           {QStringLiteral("selected"), !prefs.aiEnabled() && prefs.searchEngineId() == id}};
    };
    // Built-in engines come first, then the user's own, each group in the order its source gives.
    QVariantList rows;
    for (const settings::SearchEngine &e : settings::SearchEngine::builtIn())
        rows.append(row(e.id, e.name, e.faviconUrl, e.homeUrl()));
    for (const settings::CustomEngineEntry &e : CustomEngineStore::instance().engines())
        rows.append(row(e.id, e.name, e.faviconUrl.value_or(QString()), e.searchUrl));
    return rows;
}

void MainNavControllerState::chooseEngine(const QString &id)
{
    settings::BrowserPrefs &prefs = settings::BrowserPrefs::instance();
    // Choosing an engine also leaves the AI provider; otherwise the new id would be stored but its
    // row would not show as selected.
    prefs.set(settings::BrowserPrefs::Setting::AiEnabled, false);
    prefs.set(settings::BrowserPrefs::Setting::SearchEngineId, id);
}

void MainNavControllerState::showEnginePickerSheet()
{
    if (m_mounted)
        emit enginePickerRequested();
}

} // namespace corvane::navigation
