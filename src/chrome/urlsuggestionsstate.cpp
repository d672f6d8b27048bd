/*
 * Fills the list under an address field in two passes: local rows from the typed text and the
 * history at once, then web suggestions appended behind them. textChanged does the first pass and
 * arms a timer, the timer starts fetch, and fetch merges its answer into the list if the field
 * still holds the same text. m_query is what the view is told, while m_current is what late work
 * compares itself with. start and clear set both and cancel the timer.
 */
#include "chrome/urlsuggestionsstate.h"

#include "chrome/chromeflags.h"
#include "navigation/searchsuggestions.h"
#include "navigation/timedfetch.h"
#include "i18n/applocale.h"
#include "platform/desktoplayers.h"
#include "platform/httpclient.h"
#include "settings/browserprefs.h"
#include "uikit/qmltables.h"
#include "webview/urlrules.h"
#include "home/tasks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace corvane::chrome {

namespace {

QString entryText(const QVariant &entry, const char *key)
{
    return entry.toMap().value(QLatin1StringView(key)).toString();
}

} // namespace

UrlSuggestionsState::UrlSuggestionsState(QObject *parent)
    : QObject(parent)
{
}

UrlSuggestionsState::UrlSuggestionsState(platform::HttpClient &http, QObject *parent)
    : QObject(parent)
    , m_http(&http)
{
}

void UrlSuggestionsState::setKind(Kind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    emit kindChanged();
    // The recents property notifies through historyChanged and its length depends on the kind, so
    // without this signal the view would keep the old number of rows.
    emit historyChanged();
}

void UrlSuggestionsState::setHistory(const QVariantList &history)
{
    if (m_history == history)
        return;
    m_history = history;
    emit historyChanged();
}

void UrlSuggestionsState::setPrivateTab(bool privateTab)
{
    if (m_private == privateTab)
        return;
    // A timer already armed is not cancelled here; for the sheet it reads this flag again when it
    // fires.
    m_private = privateTab;
    emit privateTabChanged();
}

QVariantList UrlSuggestionsState::recents() const
{
    const int limit = m_kind == Panel ? panelRecentLimit : sheetRecentLimit;
    QVariantList out;
    for (const QVariant &entry : m_history) {
        const QString url = entryText(entry, "url");
        // Skipped entries do not count toward the limit: with a limit of 3 and an about: page in
        // front, the second to fourth entries are shown.
        if (url.isEmpty() || url.startsWith(QLatin1StringView("about:")))
            continue;
        out.append(QVariantMap{{QStringLiteral("url"), url},
                               {QStringLiteral("title"), entryText(entry, "title")},
                               {QStringLiteral("host"), shownHost(url)}});
        if (out.size() >= limit)
            break;
    }
    return out;
}

void UrlSuggestionsState::setSuggestions(const QStringList &list)
{
    if (m_suggestions == list)
        return;
    m_suggestions = list;
    emit suggestionsChanged();
}

void UrlSuggestionsState::textChanged(const QString &text)
{
    const QString q = text.trimmed();
    m_current = q;
    // The panel: a cursor move or a selection change leaves the list and the network alone.
    if (m_kind == Panel && q == m_query)
        return;
    if (m_query != q) {
        m_query = q;
        emit queryChanged();
    }
    // Cancelled ahead of the empty and private returns below, so neither of them leaves a timer of
    // the previous text running.
    m_pause.cancel();
    if (q.isEmpty()) {
        setSuggestions({});
        return;
    }
    // This replaces the whole list, so web rows of the previous text vanish at once and new ones
    // come only with the next answer.
    setSuggestions(typedRows(q, m_history));
    // A function and not a stored value, because it is asked now and again when the timer fires.
    // It reaches this object through a plain pointer, so the timer has to test self before calling
    // it.
    const auto isPrivate = [this] { return m_kind == Panel ? ChromeFlags::instance().privateTabActive() : m_private; };
    // An address the user types to reach a page (a path, a private or local host) is not asked about.
    if (isPrivate() || !webview::UrlRules::maySendToSuggestions(q))
        return;
    QPointer<UrlSuggestionsState> self(this);
    m_pause = platform::Clock::instance().singleShot(typingPauseMs, this, [self, q, isPrivate] {
        // A private tab that became the current one while the typing rested keeps it too.
        if (self && self->m_current == q && !isPrivate())
            home::detach(self->fetch(q), "fetching address suggestions");
    });
}

void UrlSuggestionsState::start(const QString &text)
{
    m_pause.cancel();
    m_current = text.trimmed();
    if (m_query != m_current) {
        m_query = m_current;
        emit queryChanged();
    }
    setSuggestions({});
}

void UrlSuggestionsState::clear()
{
    m_pause.cancel();
    // With this emptied, an answer still on its way no longer matches and cannot refill the list.
    m_current.clear();
    if (!m_query.isEmpty()) {
        m_query.clear();
        emit queryChanged();
    }
    setSuggestions({});
}

// The query is taken by value because the coroutine goes on after its caller has returned; a
// reference could dangle once it suspends.
QCoro::Task<> UrlSuggestionsState::fetch(QString query)
{
    // The user's engine's service, as the start page's search asks it.
    platform::HttpRequest request;
    request.url = navigation::SearchSuggestions::suggestUrl(
        settings::BrowserPrefs::instance().searchEngineId(), query,
        navigation::SearchSuggestions::languageCode(i18n::currentLocale(), QString()));
    // This object may be destroyed while the request is awaited, so self is tested first
    // afterwards, before any member is read.
    QPointer<UrlSuggestionsState> self(this);
    platform::HttpClient &http = m_http ? *m_http : uikit::tableOf<platform::DesktopLayers>(*this).http;
    const platform::HttpResult result =
        co_await navigation::fetchWithin(http, std::move(request), requestLimitMs,
                                         navigation::SearchSuggestions::maxReplyBytes);
    // A closed field, a newer text, a failed or odd answer: nothing changes.
    if (!self || m_current != query || !result || result->status != 200)
        co_return;
    const std::optional<QStringList> fetched = parseAnswer(result->body);
    if (!fetched)
        co_return;
    // Merged into the list as it stands now: in the sheet, another notification with the same text
    // may have rebuilt it during the request.
    setSuggestions(merged(m_suggestions, *fetched));
}

QStringList UrlSuggestionsState::typedRows(const QString &query, const QVariantList &history)
{
    // For "tea", an entry titled "Green Tea" and an untitled one with "tea" in its address give
    // three rows: "tea", "Green Tea" and that address. An empty query would match every entry;
    // textChanged returns before it gets here.
    QStringList rows{query};
    const QString l = query.toLower();
    int kept = 0;
    for (const QVariant &entry : history) {
        if (kept >= historyMatchLimit)
            break;
        const QString url = entryText(entry, "url");
        const QString title = entryText(entry, "title");
        if (!url.toLower().contains(l) && !title.toLower().contains(l))
            continue;
        rows.append(title.isEmpty() ? url : title);
        ++kept;
    }
    return rows;
}

std::optional<QStringList> UrlSuggestionsState::parseAnswer(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray top = doc.array();
    if (top.size() < 2 || !top.at(1).isArray())
        return std::nullopt;
    const QJsonArray inner = top.at(1).toArray();
    QStringList out;
    // Only the entries taken are checked: a number in fifth place goes unnoticed, while one among
    // the first four rejects the whole answer.
    for (qsizetype i = 0; i < inner.size() && i < webTakeLimit; ++i) {
        if (!inner.at(i).isString())
            return std::nullopt;
        out.append(inner.at(i).toString());
    }
    // An empty inner array ends here with an empty list, which counts as an answer that adds
    // nothing and not as a failure.
    return out;
}

QStringList UrlSuggestionsState::merged(const QStringList &current, const QStringList &fetched)
{
    QStringList out = current;
    // Looking in the growing list, not in current, also drops a text that the answer itself
    // repeats.
    for (const QString &s : fetched)
        if (!out.contains(s))
            out.append(s);
    // The cut is made at the end, so local rows win: the typed text, 4 history rows and 4 new web
    // rows make 9, and the last web row goes.
    return out.mid(0, rowLimit);
}

QString UrlSuggestionsState::rowGlyph(const QString &text)
{
    // Both tests are case-sensitive, and a bare host with neither mark gets "history".
    return text.contains(QLatin1StringView("://")) || text.startsWith(QLatin1StringView("www.")) ? QStringLiteral("globe")
                                                                                                 : QStringLiteral("history");
}

QString UrlSuggestionsState::shownHost(const QString &url)
{
    // The tolerant mode would try to repair a malformed address; strict parsing refuses it, and
    // the result is empty.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return {};
    QString host = parsed.host();
    // Only a leading "www." goes, as in the address bar: "pwww.aypal.com" is not "paypal.com".
    if (host.startsWith(QLatin1StringView("www."), Qt::CaseInsensitive))
        host.remove(0, 4);
    return host;
}

} // namespace corvane::chrome
