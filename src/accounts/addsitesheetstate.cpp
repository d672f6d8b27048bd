/*
 * Turns the text typed into the sheet into candidate rows and, at a pick, into one address and a
 * title. An edit changes the text at once and restarts a timer; when the timer fires, fetch asks
 * the autocomplete service and its phrases become further rows. The rows are not stored but
 * computed from the text and the suggestions at every read, so code that changes either has to
 * emit rowsChanged. The session number, raised at each opening and closing, is compared after the
 * network wait so that a late reply is dropped.
 */
#include "accounts/addsitesheetstate.h"

#include "accounts/sitestoresectionstate.h"
#include "i18n/catalogregistry.h"
#include "i18n/navigationstrings.h"
#include "navigation/clipboardlinks.h"
#include "navigation/searchsuggestions.h"
#include "platform/cappedfetch.h"
#include "platform/desktoplayers.h"
#include "platform/httpclient.h"
#include "platform/servicehosts.h"
#include "settings/orderedjson.h"
#include "uikit/qmltables.h"
#include "webview/urlrules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUrlQuery>

namespace corvane::accounts {

namespace {
QString t(const char *key) { return i18n::MainNavStrings::get(QString::fromLatin1(key)); }
} // namespace

AddSiteSheetState::AddSiteSheetState(QObject *parent)
    : QObject(parent)
{
}

AddSiteSheetState::AddSiteSheetState(platform::HttpClient &http, QObject *parent)
    : QObject(parent)
    , m_http(&http)
{
}

// A pending edit timer is cancelled with the object, so no fetch starts for a sheet that is gone.
AddSiteSheetState::~AddSiteSheetState() { m_debounce.cancel(); }

platform::HttpClient &AddSiteSheetState::http() const
{
    // Only the engine's start or the constructor that takes a client sets it.
    if (!m_http)
        qFatal("AddSiteSheetState was made outside a QML engine without a client");
    return *m_http;
}

// The engine calls this before it sets any property, so the client is in place before a binding or
// handler can lead to a fetch.
void AddSiteSheetState::classBegin()
{
    m_http = &uikit::tableOf<platform::DesktopLayers>(*this).http;
}

QString AddSiteSheetState::toUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Only a web address is taken as typed: "javascript:" or "file:" text becomes a site name.
    if (navigation::ClipboardLinks::isWebAddress(trimmed))
        return trimmed;
    QString name;
    for (const QChar c : trimmed) {
        if (!c.isSpace())
            name.append(c);
    }
    if (!name.contains(QLatin1Char('.')))
        name += QStringLiteral(".com");
    return QStringLiteral("https://") + name;
}

QUrl AddSiteSheetState::autocompleteUrl(const QString &query)
{
    // The same DuckDuckGo autocomplete host as the start page's suggestions.
    navigation::SearchSuggestions::registerServiceHosts();
    // QUrlQuery takes its items as already percent-encoded, so the text is encoded first; "a&b"
    // goes in as "a%26b" and stays one value instead of starting a second item.
    QUrlQuery items;
    items.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(query)));
    return platform::ServiceHosts::instance().url(QString(navigation::SearchSuggestions::duckDuckGoSuggest),
                                                  QStringLiteral("ac/"), items);
}

std::optional<QStringList> AddSiteSheetState::parsePhrases(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    QStringList out;
    if (!doc.isArray())
        return out;
    // Items without a usable phrase are skipped rather than failing the whole reply:
    // [{"phrase":"cats"}, 5, {"phrase":null}] gives just "cats".
    for (const QJsonValue &item : doc.array()) {
        if (!item.isObject())
            continue;
        const QJsonValue phrase = item.toObject().value(QStringLiteral("phrase"));
        if (phrase.isUndefined() || phrase.isNull())
            continue;
        out.append(settings::jsonValueAsText(phrase));
    }
    return out;
}

QVariantList AddSiteSheetState::rows() const
{
    QVariantList out;
    const QString q = m_text.trimmed();
    const QString typedUrl = toUrl(q);
    const QString typedHost = siteHost(typedUrl);
    const auto row = [](const char *kind, const QString &title, const QString &subtitle, const QString &url,
                        const QString &value) {
        return QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)}, {QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}, {QStringLiteral("url"), url}, {QStringLiteral("value"), value}};
    };
    if (!q.isEmpty())
        out.append(row("add", typedHost, t("site_store_add_this_site"), typedUrl, q));
    for (const QString &phrase : m_suggestions) {
        const QString url = toUrl(phrase);
        const QString host = siteHost(url);
        if (host != typedHost)
            out.append(row("suggestion", phrase, host, url, phrase));
    }
    // The web search comes last and has an empty url, since it leads to no site; its text travels
    // in value.
    if (!q.isEmpty()) {
        const QString title = i18n::catalogText(QStringLiteral("main_nav"), QStringLiteral("site_store_search_web_for"), {{QStringLiteral("query"), q}});
        out.append(row("search", title, t("site_store_opens_in_browser"), QString(), q));
    }
    return out;
}

void AddSiteSheetState::setSuggestions(const QStringList &list)
{
    // An equal list emits nothing, so the view does not rebuild its rows for a reply that changes
    // nothing.
    if (m_suggestions == list)
        return;
    m_suggestions = list;
    emit suggestionsChanged();
    emit rowsChanged();
}

void AddSiteSheetState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void AddSiteSheetState::setShown(bool shown)
{
    // Both steps come before the early return, so opening a sheet that is already open also drops
    // the waiting timer and makes a running request stale.
    m_debounce.cancel();
    ++m_session;
    if (m_shown == shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

void AddSiteSheetState::open()
{
    setShown(true);
    if (!m_text.isEmpty()) {
        m_text.clear();
        emit textChanged();
    }
    // The abandoned fetch returns without touching the loading flag once the session has changed,
    // so the flag is cleared here. The last rowsChanged covers an opening where the suggestions
    // were already empty and setSuggestions stayed silent.
    setSuggestions({});
    setLoading(false);
    emit rowsChanged();
}

void AddSiteSheetState::close() { setShown(false); }

void AddSiteSheetState::onChanged(const QString &text)
{
    if (!m_shown)
        return;
    if (m_text != text) {
        m_text = text;
        emit textChanged();
        emit rowsChanged();
    }
    m_debounce.cancel();
    m_debounce = platform::Clock::instance().singleShot(debounceMs, this, [this, text] {
        // A QCoro task runs on after its handle is dropped, so the result need not be kept; fetch
        // checks for itself whether its reply still matters.
        [[maybe_unused]] auto running = fetch(text);
    });
}

QCoro::Task<> AddSiteSheetState::fetch(QString text)
{
    const QString q = text.trimmed();
    // An address with a path, or of a private or local host, is not asked about.
    if (q.isEmpty() || !webview::UrlRules::maySendToSuggestions(q)) {
        if (m_shown)
            setSuggestions({});
        co_return;
    }
    const int session = m_session;
    // The sheet can be destroyed while the reply is awaited, and this guard is how the code after
    // the wait finds out.
    QPointer<AddSiteSheetState> self(this);
    setLoading(true);
    platform::HttpRequest request;
    request.url = autocompleteUrl(q);
    // At most 6 s for the whole exchange, on the clock.
    request.connectTimeoutMs = requestLimitMs;
    request.idleTimeoutMs = requestLimitMs;
    // Taken out before the request is moved into the fetch, so that the timer still has something
    // to cancel through.
    platform::CancelToken token = request.cancel;
    platform::TimerHandle limit = platform::Clock::instance().singleShot(
        requestLimitMs, this, [token]() mutable { token.cancel(QStringLiteral("Time limit reached")); });
    auto exchange = platform::fetchCapped(http(), std::move(request), maxReplyBytes);
    const platform::CappedFetch answer = co_await std::move(exchange);
    limit.cancel();
    // The guard is tested first because m_session belongs to the object that may be gone; limit is
    // a local of the coroutine and can be cancelled before the test.
    if (!self || session != m_session)
        co_return;
    const platform::HttpResult &result = answer.result;
    // An answer for an older text, a failure, another status or a body that is not JSON leaves the
    // rows as they are.
    if (result && result->status == 200 && m_text.trimmed() == q) {
        // A readable reply with no phrases clears the suggestions, while an unreadable one keeps
        // them. A longer list is cut to its first eight.
        if (const std::optional<QStringList> phrases = parsePhrases(result->body))
            setSuggestions(phrases->mid(0, suggestionLimit));
    }
    setLoading(false);
}

void AddSiteSheetState::commit(const QString &text)
{
    if (!m_shown || text.trimmed().isEmpty())
        return;
    const QString url = toUrl(text);
    // Closing first means that a handler of picked finds the sheet already closed, and a second
    // commit of the same press stops at the m_shown test.
    close();
    emit picked(url, siteHost(url));
}

void AddSiteSheetState::chooseWebSearch(const QString &query)
{
    if (!m_shown)
        return;
    close();
    emit webSearchRequested(query.trimmed());
}

} // namespace corvane::accounts
