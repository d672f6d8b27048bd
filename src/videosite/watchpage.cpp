/*
 * Fetches a video's watch page, parses it off the calling thread and reads engagement counts,
 * music credits and embedded script data from it. WatchPage::get drives the sequence: request,
 * cookies, HTML parse, script reading on a worker, then two checks before the page is handed out.
 * Script data is cached in the page as either a value or a stored exception, so later getter calls
 * repeat the first outcome. WatchPageInitialData walks renderer JSON by path and answers with
 * nullopt where a step is missing, which lets WatchPage::count fall back to the page source and
 * then to the HTML elements.
 */
#include "videosite/watchpage.h"

#include "videosite/errors.h"
#include "videosite/offthread.h"
#include "videosite/youtubehttpclient.h"

#include <QRegularExpression>

namespace corvane::videosite {

// The worker gets its own copy of the stop signal and takes over the HTML string, so the lambda
// never touches the client pointer.
QCoro::Task<platform::HtmlDocument> parseHtmlOffThread(const YoutubeHttpClient *client, QString html)
{
    const platform::ReadStop stop = client->readStop();
    QCoro::Task<platform::HtmlDocument> parsing = readOffThread(stop, client->closeToken(), [html = std::move(html), stop] {
        platform::HtmlDocument document = platform::HtmlDocument::parse(html, stop);
        // Only a cancelled parse becomes an exception, so that closing the client surfaces as
        // HttpClientClosedException. Another parse error travels on inside the returned document's
        // error().
        if (document.error() && document.error()->code == platform::HtmlParseError::Code::Cancelled)
            throw HttpClientClosedException();
        return document;
    });
    platform::HtmlDocument document = co_await parsing;
    co_return document;
}

// The pointer refers into m_root, so it must not outlive this object. The first item holding
// videoPrimaryInfoRenderer decides the result, even when the path below it is missing. The value
// found is not checked to be an array, which is why both callers test that themselves.
const Json *WatchPageInitialData::topLevelButtons() const
{
    const Json *contents = GetOrNullMap::getJson(m_root, QStringLiteral("contents/twoColumnWatchNextResults/results/results/contents"));
    if (!contents || !contents->is_array())
        return nullptr;
    for (const Json &item : *contents) {
        if (item.is_object() && item.contains("videoPrimaryInfoRenderer"))
            return GetOrNullMap::getJson(item, QStringLiteral("videoPrimaryInfoRenderer/videoActions/menuRenderer/topLevelButtons"));
    }
    return nullptr;
}

std::optional<qint64> WatchPageInitialData::likesCount() const
{
    const Json *buttons = topLevelButtons();
    // The empty test protects the [0] access below, which has no bounds check of its own.
    if (!buttons || !buttons->is_array() || buttons->empty())
        return std::nullopt;
    std::optional<QString> text;
    if (const Json *label = GetOrNullMap::getJson((*buttons)[0], QStringLiteral("segmentedLikeDislikeButtonViewModel/likeButtonViewModel/likeButtonViewModel/toggleButtonViewModel/toggleButtonViewModel/defaultButtonViewModel/buttonViewModel/accessibilityText"));
        label && label->is_string())
        text = fromStd(label->get<std::string>());
    // Tried only when the first button lacks the segmented like/dislike layout.
    if (!text) {
        for (const Json &button : *buttons) {
            if (button.is_object() && button.contains("toggleButtonRenderer")) {
                const Json *label = GetOrNullMap::getJson(button, QStringLiteral("toggleButtonRenderer/defaultText/accessibility/accessibilityData/label"));
                if (label && label->is_string())
                    text = fromStd(label->get<std::string>());
                // Stops at the first toggle button whether or not it has a label. Going on would
                // let the second toggle, which disLikesCount reads as the dislike button,
                // overwrite the like text.
                break;
            }
        }
    }
    return text ? StringUtility2::parseInt(text) : std::nullopt;
}

// Takes the second toggleButtonRenderer as the dislike button, counting toggles rather than array
// positions. With [toggle, other, toggle], seen becomes 1 at index 0, index 1 is skipped, and seen
// becomes 2 at index 2, whose label is parsed. With fewer than two toggles the result is nullopt.
std::optional<qint64> WatchPageInitialData::disLikesCount() const
{
    const Json *buttons = topLevelButtons();
    if (!buttons || !buttons->is_array())
        return std::nullopt;
    int seen = 0;
    for (const Json &button : *buttons) {
        if (!button.is_object() || !button.contains("toggleButtonRenderer"))
            continue;
        if (++seen < 2)
            continue;
        const Json *label = GetOrNullMap::getJson(button, QStringLiteral("toggleButtonRenderer/defaultText/accessibility/accessibilityData/label"));
        if (!label || !label->is_string())
            return std::nullopt;
        return StringUtility2::parseInt(fromStd(label->get<std::string>()));
    }
    return std::nullopt;
}

// Nullopt means the music section could not be located, while an empty list means the cards array
// exists but no card in it carries a videoAttributeViewModel.
std::optional<QList<MusicRecord>> WatchPageInitialData::getMusicData() const
{
    const Json *panels = GetOrNullMap::getJson(m_root, QStringLiteral("engagementPanels"));
    if (!panels || !panels->is_array())
        return std::nullopt;
    const Json *panel = nullptr;
    for (const Json &candidate : *panels) {
        const Json *id = GetOrNullMap::getJson(candidate, QStringLiteral("engagementPanelSectionListRenderer/panelIdentifier"));
        if (id && id->is_string() && id->get<std::string>() == "engagement-panel-structured-description") {
            // Keeping the address is valid because the loop variable is a reference to the element
            // inside m_root, not a copy.
            panel = &candidate;
            break;
        }
    }
    if (!panel)
        return std::nullopt;
    const Json *items = GetOrNullMap::getJson(*panel, QStringLiteral("engagementPanelSectionListRenderer/content/structuredDescriptionContentRenderer/items"));
    if (!items || !items->is_array())
        return std::nullopt;
    const Json *cards = nullptr;
    for (const Json &item : *items) {
        if (item.is_object() && item.contains("horizontalCardListRenderer")) {
            cards = GetOrNullMap::getJson(item, QStringLiteral("horizontalCardListRenderer/cards"));
            // Only the first card list is considered; if it has no cards array, the result is
            // nullopt and later items are not searched.
            break;
        }
    }
    if (!cards || !cards->is_array())
        return std::nullopt;
    QList<MusicRecord> records;
    const auto text = [](const Json &object, const QString &path) -> std::optional<QString> {
        const Json *value = GetOrNullMap::getJson(object, path);
        return value && value->is_string() ? std::optional<QString>(fromStd(value->get<std::string>())) : std::nullopt;
    };
    for (const Json &card : *cards) {
        const Json *model = card.is_object() ? GetOrNullMap::getJson(card, QStringLiteral("videoAttributeViewModel")) : nullptr;
        if (!model)
            continue;
        // Each field is optional by itself, so a card with a title but no album still yields a
        // record.
        MusicRecord record;
        record.song = text(*model, QStringLiteral("title"));
        record.artist = text(*model, QStringLiteral("subtitle"));
        record.album = text(*model, QStringLiteral("secondarySubtitle/content"));
        if (const auto image = text(*model, QStringLiteral("image/sources/0/url")))
            record.image = StringUtility2::toUri(*image);
        records.append(record);
    }
    return records;
}

namespace {
// English is requested here and again through hl=en in the URL. The label patterns in count()
// match the words "likes" and "dislikes", so a page in another language would leave that fallback
// without a match.
platform::HttpHeaders watchPageHeaders()
{
    return {
        {"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/96.0.4664.18 Safari/537.36"},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"Accept-Language", "en-us,en;q=0.5"},
        {"Sec-Fetch-Mode", "navigate"},
        {"Cookie", "PREF=hl=en&tz=UTC; SOCS=CAI; GPS=1"},
    };
}
} // namespace

QCoro::Task<std::shared_ptr<const WatchPage>> WatchPage::get(YoutubeHttpClient *client, const QString &videoId, bool once)
{
    const QUrl url = site::webUrl(QStringLiteral("/watch"), QStringLiteral("v=%1&bpctr=9999999999&has_verified=1&hl=en").arg(videoId));
    // This lambda is a coroutine, and its captures live in the closure rather than in the
    // coroutine frame. Holding it in a named local keeps client, url and videoId alive until the
    // await at the end of get() has finished.
    const std::function<QCoro::Task<std::shared_ptr<const WatchPage>>()> attempt = [client, url, videoId]() -> QCoro::Task<std::shared_ptr<const WatchPage>> {
        const platform::HttpHeaders headers = watchPageHeaders();
        const platform::HttpResponse response = co_await client->get(url, headers, true);
        QStringList values;
        for (const auto &[name, value] : response.headers) {
            // One header value can hold several cookies separated by newlines, so it is split
            // before everything is joined with commas for parseCookies. Values "a=1\nb=2" and
            // "c=3" become "a=1,b=2,c=3".
            if (name.compare("set-cookie", Qt::CaseInsensitive) == 0)
                values << QString::fromUtf8(value).split(u'\n');
        }
        if (values.isEmpty())
            throw StateError(QStringLiteral("The watch page came without set-cookie"));
        Cookies cookies = parseCookies(values.join(u','));
        platform::HtmlDocument document = co_await parseHtmlOffThread(client, YoutubeHttpClient::decodeBody(response));
        std::shared_ptr<const WatchPage> parsed = parse(std::move(document), std::move(cookies));
        // The page's scripts are read here, on a worker, not by the first caller that asks.
        QCoro::Task<std::shared_ptr<const WatchPage>> reading = readOffThread(client->readStop(), client->closeToken(), [parsed] {
            // The captured shared_ptr keeps the page alive while the worker uses it. readScripts
            // swallows getter failures, so a page with unreadable scripts still reaches the checks
            // below.
            parsed->readScripts();
            return parsed;
        });
        const std::shared_ptr<const WatchPage> page = co_await reading;
        // This check has to come before the availability check: a broken page may lack the og:url
        // tag too, and would then be reported as an unavailable video instead of a transient
        // failure.
        if (!page->isOk())
            throw TransientFailureException(QStringLiteral("Video watch page is broken."));
        if (!page->isVideoAvailable())
            throw VideoUnavailableException::unavailable(videoId);
        co_return page;
    };
    // With once set, a failure of the single attempt goes straight to the caller; otherwise retry
    // receives the callable and can start a fresh request with it.
    QCoro::Task<std::shared_ptr<const WatchPage>> retried = once ? attempt() : retry<std::shared_ptr<const WatchPage>>(client, attempt);
    auto awaited = co_await retried;
    co_return awaited;
}

// Does not call isOk or isVideoAvailable, so code that builds a page here instead of through get()
// has to run them itself.
std::shared_ptr<const WatchPage> WatchPage::parse(platform::HtmlDocument document, Cookies cookies)
{
    return std::shared_ptr<const WatchPage>(new WatchPage(std::move(document), std::move(cookies)));
}

bool WatchPage::isOk() const
{
    const auto body = m_document.body();
    return body && body->selectFirst(QStringLiteral("#player"));
}

bool WatchPage::isVideoAvailable() const
{
    return m_document.selectFirst(QStringLiteral("meta[property=\"og:url\"]")).has_value();
}

// The first call fills either m_ytCfg or m_ytCfgFailure, and later calls only read them. A failure
// is therefore permanent for this page object. The returned reference is valid as long as the page
// is.
const Json &WatchPage::ytCfg() const
{
    if (m_ytCfgFailure)
        std::rethrow_exception(m_ytCfgFailure);
    if (!m_ytCfg) {
        try {
            // The lazy group grows until a closing brace is followed by ")" and ";", so nested
            // objects survive: ytcfg.set({"a":{"b":1}}); captures {"a":{"b":1}}. The dot does not
            // match a newline, so the object must sit on one line. Calls whose first argument is
            // not an object are passed over.
            static const QRegularExpression form(QStringLiteral("ytcfg\\.set\\s*\\(\\s*({.+?})\\s*\\)\\s*;"));
            const auto match = form.match(m_document.source());
            if (!match.hasMatch())
                throw StateError(QStringLiteral("The watch page has no configuration object"));
            Json value = decodeJson(match.captured(1));
            if (!value.is_object())
                throw StateError(QStringLiteral("The watch page's configuration is not a JSON object"));
            m_ytCfg = std::move(value);
        } catch (...) {
            // Also catches the StateErrors thrown above, so a missing or non-object configuration
            // is remembered just like a JSON decoding error.
            m_ytCfgFailure = std::current_exception();
            throw;
        }
    }
    return *m_ytCfg;
}

// Calls the getters only for their caching effect. Each one is wrapped separately so that a
// failure in one does not keep the next from being read.
void WatchPage::readScripts() const
{
    const auto tryRead = [](const auto &read) {
        try {
            read();
        } catch (...) {
            // Kept by the getter, which throws it again when asked.
        }
    };
    tryRead([this] { ytCfg(); });
    tryRead([this] { playerResponse(); });
    tryRead([this] { initialDataJson(); });
}

// Follows the same value-or-exception caching as ytCfg: the member is assigned only when
// extraction succeeds, and a failure is rethrown on every later call.
const PlayerResponse &WatchPage::playerResponse() const
{
    if (m_playerResponseFailure)
        std::rethrow_exception(m_playerResponseFailure);
    if (!m_playerResponse) {
        try {
            m_playerResponse = GenericExtract::extractGenericData<PlayerResponse>(
                scriptTexts(), {QStringLiteral("var ytInitialPlayerResponse = ")},
                [](const Json &object) { return PlayerResponse(object); },
                [] {
                    throw TransientFailureException(
                        QStringLiteral("Failed to retrieve initial player response, please report this to the project GitHub page."));
                });
        } catch (...) {
            m_playerResponseFailure = std::current_exception();
            throw;
        }
    }
    return *m_playerResponse;
}

// Produces the form of a Cookie request header, such as "a=1; b=2", and an empty string when there
// are no cookies.
QString WatchPage::cookieString() const
{
    QStringList parts;
    for (const auto &[name, value] : m_cookies)
        parts << name + u'=' + value;
    return parts.join(QStringLiteral("; "));
}

// Tries three sources in turn: the initial data JSON, a label in the raw source, then the text of
// the button element. A source that yields 0 ends the search, because the tests ask whether a
// value is present, not whether it is nonzero. A result of 0 can thus mean either no votes or no
// count found.
qint64 WatchPage::count(bool likes) const
{
    const WatchPageInitialData data = initialData();
    std::optional<qint64> value = likes ? data.likesCount() : data.disLikesCount();
    if (!value) {
        // For "label":"1,234 likes" the capture is 1,234. The like pattern cannot pick up a
        // dislike label, since " likes" must directly follow the number.
        const QRegularExpression label(likes ? QStringLiteral("\"label\"\\s*:\\s*\"([\\d,\\.]+) likes\"")
                                             : QStringLiteral("\"label\"\\s*:\\s*\"([\\d,\\.]+) dislikes\""));
        const auto match = label.match(m_document.source());
        if (match.hasMatch())
            value = StringUtility2::parseInt(match.captured(1));
    }
    if (!value) {
        const auto button = m_document.selectFirst(likes ? QStringLiteral(".like-button-renderer-like-button")
                                                         : QStringLiteral(".like-button-renderer-dislike-button"));
        if (button)
            value = StringUtility2::parseInt(button->text());
    }
    return value.value_or(0);
}

qint64 WatchPage::videoLikeCount() const { return count(true); }
qint64 WatchPage::videoDislikeCount() const { return count(false); }

} // namespace corvane::videosite
