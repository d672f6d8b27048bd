/*
 * Everything starts in onChanged(), which stores the text and restarts two timers; these lead to
 * fetch() for suggestions and probe() for the site check. Both are coroutines, so an older one may
 * still be waiting when a newer one starts, and each compares its answer with m_text as it then
 * stands before publishing it. The typed row, the suggestion rows and the committed shortcut share
 * one chain, from toUrl() to hostOf() to sld(), so they agree on the address. commit() only
 * returns a shortcut's fields; m_existing, against which duplicates are judged, is filled by
 * setExistingUrls().
 */
#include "navigation/addshortcutsheetstate.h"

#include "navigation/faviconservice.h"
#include "navigation/logging.h"
#include "navigation/searchsuggestions.h"
#include "platform/desktoplayers.h"
#include "platform/httpclient.h"
#include "platform/servicehosts.h"
#include "uikit/qmltables.h"
#include "webview/urlrules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

namespace corvane::navigation {

namespace {

// matchIconKey() looks a whole, lower-cased name up here, so an entry with a capital letter would
// never match.
const QStringList &iconKeys()
{
    static const QStringList keys{
        QStringLiteral("google"), QStringLiteral("youtube"), QStringLiteral("reddit"), QStringLiteral("wikipedia"),
        QStringLiteral("x"), QStringLiteral("instagram"), QStringLiteral("github"), QStringLiteral("maps"),
        QStringLiteral("gmail"), QStringLiteral("tiktok"), QStringLiteral("facebook"), QStringLiteral("pinterest"),
        QStringLiteral("news"), QStringLiteral("twitch"), QStringLiteral("spotify"), QStringLiteral("amazon"),
        QStringLiteral("whatsapp"), QStringLiteral("telegram"), QStringLiteral("linkedin"), QStringLiteral("webstore"),
        QStringLiteral("greasyfork"), QStringLiteral("userstyles"), QStringLiteral("tampermonkey")};
    return keys;
}

} // namespace

AddShortcutSheetState::AddShortcutSheetState(QObject *parent)
    : QObject(parent)
{
}

AddShortcutSheetState::AddShortcutSheetState(platform::HttpClient &http, QObject *parent)
    : QObject(parent)
    , m_http(&http)
{
}

// Cancels the fetch and probe that have not begun. Those already waiting on the network find out
// through their QPointer that the object is gone.
AddShortcutSheetState::~AddShortcutSheetState()
{
    m_suggestTimer.cancel();
    m_probeTimer.cancel();
}

// The table is looked up at each request and not in the constructor, so an object made by QML
// needs it only once a timer has fired.
platform::HttpClient &AddShortcutSheetState::http() const
{
    return m_http ? *m_http : uikit::tableOf<platform::DesktopLayers>(*this).http;
}

// "git hub" loses its space and gains ".com", giving the host github.com; "example.org/a b" has a
// dot and only loses its space. Blank text would give the host ".com", which is why the typed row
// and shortcutFor() test for blank text first.
QString AddShortcutSheetState::toUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1StringView("http://")) || trimmed.startsWith(QLatin1StringView("https://")))
        return trimmed;
    QString compact = trimmed;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    if (!compact.contains(QLatin1Char('.')))
        compact += QStringLiteral(".com");
    return QStringLiteral("https://") + compact;
}

// In onChanged() this decides whether a probe is due. "example.org" passes on its dot and "new
// york" fails on its space. "github" fails too, although toUrl() would make an address of it, so a
// plain search word is not probed.
bool AddShortcutSheetState::looksLikeUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char(' ')))
        return false;
    return trimmed.startsWith(QLatin1StringView("http")) || trimmed.contains(QLatin1Char('.'));
}

QString AddShortcutSheetState::sld(const QString &host)
{
    const QStringList parts = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return host.toLower();
    if (parts.size() == 1)
        return parts.first().toLower();
    return parts.at(parts.size() - 2).toLower();
}

QString AddShortcutSheetState::matchIconKey(const QString &host)
{
    const QString key = sld(host);
    return iconKeys().contains(key) ? key : QString();
}

// The host "en.wikipedia.org" gives the label "Wikipedia".
QString AddShortcutSheetState::deriveLabel(const QString &host)
{
    const QString key = sld(host);
    if (key.isEmpty())
        return host;
    return key.left(1).toUpper() + key.mid(1);
}

QString AddShortcutSheetState::hostOf(const QString &address)
{
    return FaviconCacheService::hostOf(address);
}

void AddShortcutSheetState::setExistingUrls(const QStringList &urls)
{
    if (urls == m_existing)
        return;
    m_existing = urls;
    emit existingUrlsChanged();
    // The text itself is unchanged, but typedDuplicate and the duplicate flag in suggestionRows
    // depend on this list, and these two signals are the ones their properties notify by.
    emit textChanged();
    emit suggestionsChanged();
}

bool AddShortcutSheetState::isDuplicate(const QString &address) const
{
    for (const QString &existing : m_existing)
        if (Shortcuts::sameShortcutUrl(existing, address))
            return true;
    return false;
}

QString AddShortcutSheetState::typedUrl() const
{
    return m_text.trimmed().isEmpty() ? QString() : toUrl(m_text);
}

QString AddShortcutSheetState::typedHost() const
{
    const QString q = m_text.trimmed();
    if (q.isEmpty())
        return {};
    const QString host = hostOf(toUrl(q));
    // When no host can be read from the address, the row shows the typed text instead.
    return host.isEmpty() ? q : host;
}

bool AddShortcutSheetState::typedDuplicate() const
{
    return !m_text.trimmed().isEmpty() && isDuplicate(toUrl(m_text));
}

QVariantList AddShortcutSheetState::suggestionRows() const
{
    // typedHost() would not do here, as it may fall back to raw text that is no host. With nothing
    // typed this stays empty and no row is left out.
    const QString typed = m_text.trimmed().isEmpty() ? QString() : hostOf(toUrl(m_text));
    QVariantList rows;
    for (const QString &phrase : m_suggestions) {
        const QString url = toUrl(phrase);
        const QString host = hostOf(url);
        if (!typed.isEmpty() && host == typed)
            continue;
        rows.append(QVariantMap{{QStringLiteral("phrase"), phrase},
                                {QStringLiteral("url"), url},
                                {QStringLiteral("host"), host},
                                {QStringLiteral("duplicate"), isDuplicate(url)}});
    }
    return rows;
}

std::optional<Shortcut> AddShortcutSheetState::shortcutFor(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QString address = toUrl(text);
    if (isDuplicate(address))
        return std::nullopt;
    const QString host = hostOf(address);
    Shortcut shortcut;
    shortcut.label = deriveLabel(host);
    shortcut.url = address;
    // No icon address of its own: the tile asks the site itself, never a third party.
    shortcut.iconKey = matchIconKey(host);
    return shortcut;
}

// Changes no state, so a second commit of the same text gives the same map until m_existing
// changes.
QVariantMap AddShortcutSheetState::commit(const QString &text) const
{
    const std::optional<Shortcut> shortcut = shortcutFor(text);
    if (!shortcut)
        return {};
    return QVariantMap{{QStringLiteral("label"), shortcut->label},
                       {QStringLiteral("url"), shortcut->url},
                       {QStringLiteral("iconKey"), shortcut->iconKey},
                       {QStringLiteral("faviconUrl"), shortcut->faviconUrl}};
}

// Both timers restart on each call, even for an unchanged text; only the signals depend on a
// change. Typing "a", "ab", "abc" with less than 300 ms between the strokes sends one query, for
// "abc".
void AddShortcutSheetState::onChanged(const QString &text)
{
    if (text != m_text) {
        m_text = text;
        emit textChanged();
        emit suggestionsChanged();
    }
    m_suggestTimer.cancel();
    m_suggestTimer = platform::Clock::instance().singleShot(suggestDelayMs, this, [this, text] { fetch(text); });
    m_probeTimer.cancel();
    if (looksLikeUrl(text)) {
        // Set at once and not when the probe starts, so the verdict on the earlier text does not
        // stand beside the new one during the 600 ms of delay.
        setReach(Reach::Checking);
        m_probeTimer = platform::Clock::instance().singleShot(probeDelayMs, this, [this, text] { probe(text); });
    } else {
        setReach(Reach::Unknown);
    }
}

// The text is taken by value because the coroutine goes on after the timer's callback has
// returned; a reference into that callback could dangle.
QCoro::Task<> AddShortcutSheetState::fetch(QString text)
{
    QPointer<AddShortcutSheetState> self(this);
    const QString q = text.trimmed();
    // An address with a path, or of a private or local host, is not asked about.
    if (q.isEmpty() || !webview::UrlRules::maySendToSuggestions(q)) {
        // Otherwise the phrases for an earlier text would stay under one that is not asked about.
        if (!m_suggestions.isEmpty()) {
            m_suggestions.clear();
            emit suggestionsChanged();
        }
        co_return;
    }
    setLoading(true);
    platform::HttpRequest request;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("q"), q);
    request.url = platform::ServiceHosts::instance().url(QString(SearchSuggestions::duckDuckGoSuggest),
                                                         QStringLiteral("/ac/"), query);
    request.connectTimeoutMs = suggestLimitMs;
    request.idleTimeoutMs = suggestLimitMs;
    // The whole exchange within the limit, and no more of a body than a list of phrases needs.
    platform::HttpTransfer *transfer = http().start(request);
    // The transfer is the context object here, not the sheet, so the size limit holds even if the
    // sheet is closed during the exchange. 262144 bytes are still accepted, one more cancels.
    connect(transfer, &platform::HttpTransfer::progress, transfer, [transfer](qint64 received, qint64) {
        if (received > maxSuggestBytes)
            transfer->cancel(QStringLiteral("Answer too large"));
    });
    platform::TimerHandle limit = platform::Clock::instance().singleShot(
        suggestLimitMs, transfer, [transfer] { transfer->cancel(QStringLiteral("Time limit reached")); });
    const platform::HttpResult result = co_await transfer->waitForFinished();
    limit.cancel();
    // Released before self is tested, so the transfer is freed also when the sheet closed during
    // the wait. No member may be touched between the co_await and that test.
    transfer->deleteLater();
    if (!self)
        co_return;
    // An answer with another status leaves the earlier suggestions in place without a log line;
    // only a failed transfer is logged.
    if (result && result.value().status == 200) {
        const QJsonDocument doc = QJsonDocument::fromJson(result.value().body);
        if (doc.isArray()) {
            QStringList phrases;
            for (const QJsonValue &entry : doc.array()) {
                if (!entry.isObject())
                    continue;
                const QJsonValue phrase = entry.toObject().value(QLatin1StringView("phrase"));
                if (phrase.isNull() || phrase.isUndefined())
                    continue;
                // A phrase that is not a string is kept as its text: the number 42 becomes "42".
                phrases.append(phrase.isString() ? phrase.toString() : phrase.toVariant().toString());
            }
            // Compared without surrounding white space, as q is, so a trailing space typed during
            // the wait does not discard the answer. Of 12 phrases the first 8 are kept.
            if (m_text.trimmed() == q) {
                m_suggestions = phrases.mid(0, suggestionLimit);
                emit suggestionsChanged();
            }
        }
    } else if (!result) {
        qCDebug(lcNavigation).noquote() << "shortcut suggestions not fetched:" << result.error().message;
    }
    setLoading(false);
}

QCoro::Task<> AddShortcutSheetState::probe(QString text)
{
    QPointer<AddShortcutSheetState> self(this);
    const QString address = toUrl(text);
    const QString host = hostOf(address);
    if (host.isEmpty()) {
        setReach(Reach::Unknown);
        co_return;
    }
    // The state may have moved on since onChanged() set it: an earlier probe of the same host can
    // have answered during this one's delay.
    setReach(Reach::Checking);
    const bool answered = co_await reachable(address);
    if (!self)
        co_return;
    // Compared by host and not by text, so going from "example.org" to "example.org/a" keeps the
    // answer, while a change to "example.com" drops it.
    if (hostOf(toUrl(m_text)) != host)
        co_return;
    setReach(answered ? Reach::Reachable : Reach::Unreachable);
}

// HEAD goes first as it asks for no body, then GET for sites that leave HEAD unanswered. GET also
// follows a HEAD that ran out of time, so a silent address can take 2 x 5000 ms, about ten
// seconds.
QCoro::Task<bool> AddShortcutSheetState::reachable(QString address)
{
    QPointer<AddShortcutSheetState> self(this);
    const QByteArray methods[] = {QByteArrayLiteral("HEAD"), QByteArrayLiteral("GET")};
    for (const QByteArray &method : methods) {
        platform::HttpRequest request;
        request.url = QUrl(address);
        request.method = method;
        request.connectTimeoutMs = probeLimitMs;
        request.idleTimeoutMs = probeLimitMs;
        // The status is all the check needs: the body is never read.
        platform::HttpTransfer *transfer = http().start(request);
        connect(transfer, &platform::HttpTransfer::headersReceived, transfer,
                [transfer] { transfer->cancel(QStringLiteral("Answered")); });
        platform::TimerHandle limit = platform::Clock::instance().singleShot(
            probeLimitMs, transfer, [transfer] { transfer->cancel(QStringLiteral("Time limit reached")); });
        const platform::HttpResult result = co_await transfer->waitForFinished();
        limit.cancel();
        // The headers decide and not the result, since the transfer is cancelled as soon as they
        // arrive. An error status such as 404 counts too: it still shows that a site answers.
        const bool answered = transfer->hasHeaders() && transfer->response().status > 0;
        transfer->deleteLater();
        // Another round would call http(), which reads a member, so the loop must end here once
        // the object is gone.
        if (!self)
            co_return false;
        if (answered)
            co_return true;
    }
    co_return false;
}

// Signals only a change, so further edits of an address that is already being checked cause no
// updates.
void AddShortcutSheetState::setReach(Reach reach)
{
    if (reach == m_reach)
        return;
    m_reach = reach;
    emit reachChanged();
}

void AddShortcutSheetState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

} // namespace corvane::navigation
