#include "assistant/osselbrainservice.h"

#include "assistant/logging.h"
#include "assistant/osselanswers.h"
#include "assistant/osselintentrouter.h"
#include "assistant/osselpagecontext.h"
#include "i18n/catalogdata.h"
#include "platform/cappedfetch.h"
#include "platform/canceltoken.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "platform/offthreadread.h"
#include "platform/servicehosts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace corvane::assistant {

namespace {

constexpr int kServiceLimitMs = 12000;
constexpr int kTranslationLimitMs = 6000;

const QByteArray kUserAgent = "Corvane/1.0 (https://corvane.app; contact=support@corvane.app)";

QString t(const OptionalContext &context, const QString &key) { return osselWords(context, key); }

QString enc(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// A service URL with the query written in this order, each value percent-encoded.
QUrl serviceUrl(const QString &service, const QString &path, const QList<std::pair<QString, QString>> &query)
{
    QUrl url = platform::ServiceHosts::instance().url(service, path);
    QStringList parts;
    for (const auto &[key, value] : query)
        parts.append(key + u'=' + enc(value));
    url.setQuery(parts.join(u'&'), QUrl::TolerantMode);
    return url;
}

QString stripTrailingMarks(QString text)
{
    static const QRegularExpression marks(u"[?.!]+$"_s);
    return text.remove(marks).trimmed();
}

QRegularExpression rx(const QString &pattern, bool multiline = false, bool caseless = false)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (multiline)
        options |= QRegularExpression::MultilineOption;
    if (caseless)
        options |= QRegularExpression::CaseInsensitiveOption;
    return OsselIntentRouter::ecma(pattern, options);
}

QString hostWithoutWww(const QString &url)
{
    QString host = QUrl(url).host().toLower();
    if (host.startsWith(u"www."_s))
        host = host.mid(4);
    return host;
}

// Request pieces are built outside the coroutines: GCC 12 mishandles initializer lists and string
// literals in braces inside them.
platform::HttpHeaders withUserAgent(platform::HttpHeaders headers)
{
    headers.append({"User-Agent", kUserAgent});
    return headers;
}
platform::HttpHeaders acceptJson() { return {{"Accept", "application/json"}}; }
platform::HttpHeaders readerHeaders() { return {{"Accept", "text/plain"}, {"X-Return-Format", "markdown"}}; }

QUrl instantAnswerUrl(const QString &question, const QString &region, bool related)
{
    QList<std::pair<QString, QString>> query{{u"q"_s, question}, {u"format"_s, u"json"_s}, {u"no_html"_s, u"1"_s}};
    if (!related)
        query.append({u"skip_disambig"_s, u"1"_s});
    query.append({u"kl"_s, region});
    return serviceUrl(OsselBrainService::kInstantAnswerService, u"/"_s, query);
}

QUrl encyclopediaSearchUrl(const QString &service, const QString &q)
{
    return serviceUrl(service, u"/w/api.php"_s,
                      {{u"action"_s, u"opensearch"_s}, {u"format"_s, u"json"_s}, {u"limit"_s, u"1"_s}, {u"search"_s, q}});
}

QUrl translationUrl(const QString &text, const QString &language)
{
    return serviceUrl(OsselBrainService::kTranslationService, u"/get"_s, {{u"q"_s, text}, {u"langpair"_s, u"autodetect|"_s + language}});
}

// The question words the encyclopedia search drops.
QString withoutQuestionWords(QString q)
{
    static const QStringList prefixes{u"what is "_s, u"who is "_s, u"what was "_s, u"who was "_s,
                                      u"what are "_s, u"who are "_s, u"tell me about "_s, u"explain "_s,
                                      u"describe "_s, u"define "_s, u"definition of "_s};
    for (const QString &p : prefixes)
        if (q.startsWith(p))
            return q.mid(p.size()).trimmed();
    return q;
}

QString ensureEdition(const QString &edition)
{
    const QString service = OsselBrainService::encyclopediaService(edition);
    platform::ServiceHosts::instance().setDefault(service, QUrl(u"https://"_s + edition + u".wikipedia.org"_s));
    return service;
}

} // namespace

OsselBrainService::OsselBrainService(platform::HttpClient &http, QObject *parent)
    : QObject(parent)
    , m_http(http)
{
    registerHosts();
}

void OsselBrainService::registerHosts()
{
    auto &hosts = platform::ServiceHosts::instance();
    hosts.setDefault(kInstantAnswerService, QUrl(u"https://api.duckduckgo.com"_s));
    hosts.setDefault(kReaderService, QUrl(u"https://r.jina.ai"_s));
    hosts.setDefault(kTranslationService, QUrl(u"https://api.mymemory.translated.net"_s));
}

QString OsselBrainService::encyclopediaService(const QString &language) { return u"ossel_wikipedia_"_s + language; }
QString OsselBrainService::langOf(const OptionalContext &context)
{
    if (!context)
        return u"en"_s;
    const QString code = i18n::AppLocale::canonicalLanguage(context->locale.language()).toLower();
    return code.isEmpty() ? u"en"_s : code;
}

QString OsselBrainService::wikipediaSubdomain(const QString &language)
{
    static const QStringList editions{u"en"_s, u"ar"_s, u"hi"_s, u"ur"_s, u"bn"_s, u"tl"_s, u"fa"_s, u"ne"_s, u"si"_s,
                                      u"ta"_s, u"es"_s, u"fr"_s, u"de"_s, u"ja"_s, u"ko"_s, u"pt"_s, u"zh"_s, u"ru"_s,
                                      u"it"_s, u"nl"_s, u"tr"_s, u"vi"_s, u"pl"_s, u"sv"_s, u"el"_s, u"cs"_s, u"da"_s,
                                      u"fi"_s, u"hu"_s, u"id"_s, u"no"_s, u"th"_s, u"he"_s, u"ms"_s};
    return editions.contains(language) ? language : u"en"_s;
}

QString OsselBrainService::ddgRegion(const QString &language)
{
    static const QHash<QString, QString> regions{
        {u"en"_s, u"us-en"_s},
        {u"es"_s, u"es-es"_s},
        {u"fr"_s, u"fr-fr"_s},
        {u"de"_s, u"de-de"_s},
        {u"it"_s, u"it-it"_s},
        {u"pt"_s, u"br-pt"_s},
        {u"ja"_s, u"jp-jp"_s},
        {u"ko"_s, u"kr-kr"_s},
        {u"zh"_s, u"cn-zh"_s},
        {u"ru"_s, u"ru-ru"_s},
        {u"ar"_s, u"xa-ar"_s},
        {u"hi"_s, u"in-en"_s},
        {u"tr"_s, u"tr-tr"_s},
        {u"nl"_s, u"nl-nl"_s},
        {u"pl"_s, u"pl-pl"_s},
        {u"sv"_s, u"se-sv"_s},
        {u"da"_s, u"dk-da"_s},
        {u"fi"_s, u"fi-fi"_s},
        {u"no"_s, u"no-no"_s},
        {u"el"_s, u"gr-el"_s},
        {u"cs"_s, u"cz-cs"_s},
        {u"hu"_s, u"hu-hu"_s},
        {u"th"_s, u"th-th"_s},
        {u"he"_s, u"il-he"_s},
        {u"id"_s, u"id-en"_s},
        {u"ms"_s, u"my-en"_s},
        {u"vi"_s, u"vn-vi"_s},
    };
    return regions.value(language, u"us-en"_s);
}

QCoro::Task<std::optional<QByteArray>> OsselBrainService::get(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers, int limitMs)
{
    if (!url.isValid() || url.host().isEmpty())
        co_return std::nullopt;
    platform::HttpRequest request;
    request.url = url;
    request.headers = withUserAgent(headers);
    request.connectTimeoutMs = limitMs;
    request.idleTimeoutMs = limitMs;
    // The limit is for the whole request, however slowly the body keeps coming.
    platform::CancelToken token;
    request.cancel = token;
    platform::TimerHandle timer = platform::Clock::instance().singleShot(limitMs, this, [token]() mutable {
        token.cancel(u"Timed out"_s);
    });
    auto fetching = platform::fetchCapped(m_http, request, answers::kMaxAnswerBytes);
    const platform::CappedFetch fetched = co_await std::move(fetching);
    timer.cancel();
    const platform::HttpResult &result = fetched.result;
    if (!result.ok() || result->status != 200)
        co_return std::nullopt;
    co_return result->body;
}

QCoro::Task<std::optional<QJsonDocument>> OsselBrainService::getJson(QUrl url, QList<std::pair<QByteArray, QByteArray>> headers,
                                                                     int limitMs)
{
    // The same whole-request limit holds the read of the answer: one still being read when it runs
    // out gives nothing.
    platform::CancelToken late;
    platform::TimerHandle timer = platform::Clock::instance().singleShot(limitMs, this, [late]() mutable {
        late.cancel(u"Timed out"_s);
    });
    auto fetching = get(url, headers, limitMs);
    const std::optional<QByteArray> body = co_await std::move(fetching);
    if (!body) {
        timer.cancel();
        co_return std::nullopt;
    }
    auto reading = platform::readJsonOffThread(*body, answers::kMaxAnswerBytes, late);
    const platform::JsonRead read = co_await std::move(reading);
    timer.cancel();
    if (!read.read())
        co_return std::nullopt;
    co_return read.document;
}

QCoro::Task<std::optional<QJsonObject>> OsselBrainService::duckDuckGo(QString question, QString language, bool related)
{
    const QUrl url = instantAnswerUrl(question, ddgRegion(language), related);
    const auto doc = co_await getJson(url, platform::HttpHeaders(), kServiceLimitMs);
    if (!doc || !doc->isObject())
        co_return std::nullopt;
    co_return answers::instantAnswer(*doc);
}

QCoro::Task<std::optional<QString>> OsselBrainService::wikipediaSummary(QString title, QString language)
{
    const QString t = stripTrailingMarks(title.toLower().trimmed());
    if (t.isEmpty())
        co_return std::nullopt;
    const QString service = ensureEdition(wikipediaSubdomain(language));
    QUrl url = platform::ServiceHosts::instance().url(service, u"/api/rest_v1/page/summary/"_s);
    url.setPath(url.path(QUrl::FullyEncoded) + enc(t), QUrl::TolerantMode);
    const auto doc = co_await getJson(url, acceptJson(), kServiceLimitMs);
    if (!doc)
        co_return std::nullopt;
    co_return answers::encyclopediaSummary(*doc, t);
}

QCoro::Task<std::optional<QString>> OsselBrainService::wikipediaSearch(QString question, QString language)
{
    QString q = withoutQuestionWords(question.toLower().trimmed());
    q = stripTrailingMarks(q);
    if (q.isEmpty())
        co_return std::nullopt;
    const QUrl url = encyclopediaSearchUrl(ensureEdition(wikipediaSubdomain(language)), q);
    const auto doc = co_await getJson(url, acceptJson(), kServiceLimitMs);
    if (!doc)
        co_return std::nullopt;
    const std::optional<QString> title = answers::encyclopediaFirstTitle(*doc);
    if (!title)
        co_return std::nullopt;
    co_return co_await wikipediaSummary(*title, language);
}

QCoro::Task<QString> OsselBrainService::answer(QString question, OptionalContext context)
{
    const QString q = question.trimmed();
    if (q.isEmpty())
        co_return t(context, u"ossel_ask_anything"_s);
    const QString language = langOf(context);
    if (const auto o = co_await duckDuckGo(q, language, false)) {
        if (std::optional<QString> found = answers::instantAbstract(*o))
            co_return *found;
    }
    if (const auto o = co_await duckDuckGo(q, language, true)) {
        // The related topics, at most three, under their header.
        const QStringList items = answers::relatedTopics(*o);
        if (!items.isEmpty())
            co_return t(context, u"ossel_heres_what_i_found"_s) + u"\n\n"_s + items.join(u'\n');
    }
    if (auto summary = co_await wikipediaSummary(q, language))
        co_return *summary;
    if (auto found = co_await wikipediaSearch(q, language))
        co_return *found;
    const auto &page = OsselPageContext::instance();
    if (page.hasActivePage()) {
        const QString s = co_await summariseUrl(page.urlText(), context);
        if (!s.startsWith(t(context, u"ossel_couldnt_read_prefix"_s)) && !s.startsWith(u"I couldn't read"_s))
            co_return t(context, u"ossel_no_direct_answer_page_help"_s)
                + u"\n\n"_s + s;
    }
    const QString shown = q.size() > 60 ? q.left(60) + u"…"_s : q;
    co_return i18n::fillPlaceholders(
        t(context, u"ossel_no_quick_answer"_s),
        {{u"q"_s, shown}});
}

QCoro::Task<QString> OsselBrainService::askAboutActivePage(QString question, OptionalContext context)
{
    const auto &page = OsselPageContext::instance();
    if (!page.hasActivePage())
        co_return co_await answer(question, context);
    const QString summary = co_await summariseUrl(page.urlText(), context);
    co_return summary + u"\n\n"_s
        + i18n::fillPlaceholders(t(context, u"ossel_deeper_answer_cta"_s),
                                 {{u"q"_s, question}});
}

QCoro::Task<QString> OsselBrainService::summariseActivePage(OptionalContext context)
{
    const auto &page = OsselPageContext::instance();
    if (!page.hasActivePage())
        co_return t(context, u"ossel_open_page_first"_s);
    co_return co_await summariseUrl(page.urlText(), context);
}

QCoro::Task<QString> OsselBrainService::summariseUrl(QString url, OptionalContext context)
{
    const QString address = url.trimmed();
    if (address.isEmpty())
        co_return t(context, u"ossel_need_url"_s);
    std::optional<QString> text = co_await fetchFromActiveWebView(address);
    if (!text || text->trimmed().isEmpty())
        text = co_await fetchClean(address);
    if (!text)
        co_return t(context, u"ossel_couldnt_read"_s);
    if (looksLikeBotBlock(*text))
        co_return t(context, u"ossel_bot_blocked"_s);
    // Up to the answer cap of a page's text: the gist is picked on a worker.
    auto picking = platform::readOffThread(platform::CancelToken(), [page = *text] { return summaryBullets(page); });
    const std::optional<QStringList> bullets = co_await std::move(picking);
    co_return co_await maybeTranslateSummary(summaryOf(*bullets, context), context);
}

QCoro::Task<std::optional<QString>> OsselBrainService::fetchFromActiveWebView(QString url)
{
    auto &page = OsselPageContext::instance();
    if (!page.hasActivePage())
        co_return std::nullopt;
    const QString asked = hostWithoutWww(url);
    const QString shown = hostWithoutWww(page.urlText());
    if (!asked.isEmpty() && !shown.isEmpty() && asked != shown)
        co_return std::nullopt;
    // The view hands the result back decoded from its JSON form.
    co_return co_await page.runJavaScriptReturning(
        u"document.body && document.body.innerText? document.body.innerText.slice(0, 50000) : \"\""_s);
}

std::optional<QString> OsselBrainService::addressForReader(const QString &url)
{
    QUrl page(url.trimmed(), QUrl::TolerantMode);
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || page.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        return std::nullopt;
    // What follows the path (search words, session ids, tokens) and any sign-in stay here.
    return page.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::FullyEncoded);
}

QCoro::Task<std::optional<QString>> OsselBrainService::fetchClean(QString url)
{
    const std::optional<QString> address = addressForReader(url);
    if (!address)
        co_return std::nullopt;
    // The page's address, without its query and fragment, goes after the reader's root.
    QString root = platform::ServiceHosts::instance().url(kReaderService, u"/"_s).toString();
    if (!root.endsWith(u'/'))
        root += u'/';
    const QUrl reader(root + *address, QUrl::TolerantMode);
    const auto body = co_await get(reader, readerHeaders(), kServiceLimitMs);
    if (!body)
        co_return std::nullopt;
    co_return QString::fromUtf8(*body);
}

bool OsselBrainService::looksLikeBotBlock(const QString &text)
{
    static const QStringList phrases{u"unusual traffic from your computer network"_s,
                                     u"detected unusual traffic"_s,
                                     u"this page checks to see if it's really you"_s,
                                     u"verify you are human"_s,
                                     u"verify you're not a robot"_s,
                                     u"verifying you are human"_s,
                                     u"please complete the security check"_s,
                                     u"security check to access"_s,
                                     u"press and hold the button"_s,
                                     u"cf_chl_"_s,
                                     u"recaptcha"_s,
                                     u"are you a robot"_s,
                                     u"just a moment"_s,
                                     u"enable javascript and cookies to continue"_s};
    const QString lower = text.toLower();
    int hits = 0;
    for (const QString &p : phrases)
        if (lower.contains(p))
            ++hits;
    if (hits >= 2)
        return true;
    return lower.size() < 1500 && lower.contains(u"captcha"_s);
}

QString OsselBrainService::extractiveSummary(const QString &input, const OptionalContext &context)
{
    return summaryOf(summaryBullets(input), context);
}

QString OsselBrainService::summaryOf(const QStringList &bullets, const OptionalContext &context)
{
    if (bullets.isEmpty())
        return t(context, u"ossel_no_summary"_s);
    return t(context, u"ossel_gist_header"_s) + u"\n\n"_s + bullets.join(u'\n');
}

QStringList OsselBrainService::summaryBullets(const QString &input)
{
    QString text = input;
    const QRegularExpressionMatch marker = rx(uR"((?:^|\n)\s*Markdown Content:\s*\n)"_s).match(text);
    if (marker.hasMatch())
        text = text.mid(marker.capturedEnd());
    text.remove(rx(uR"(^\s*(?:Title|URL Source|Source|Published Time|Published|Warning|Author)\s*:.*$)"_s, true));
    text.remove(rx(uR"(^#+\s.*$)"_s, true));
    text.remove(rx(uR"(```[\s\S]*?```)"_s));
    text.remove(rx(uR"(!\[[^\]]*\]\([^)]*\))"_s));
    text.replace(rx(uR"(\[([^\]]+)\]\([^)]*\))"_s), u"\\1"_s);
    text.replace(rx(uR"(\[([^\]]{1,40})\])"_s), u"\\1"_s);
    text.remove(rx(uR"(^\s*[-*•]\s+)"_s, true));
    text.remove(rx(uR"(^\s*\d+\.\s+)"_s, true));
    text.remove(rx(uR"(^\s*>\s+)"_s, true));
    text.replace(rx(uR"(\*\*([^*]+)\*\*)"_s), u"\\1"_s);
    text.replace(rx(uR"(\*([^*]+)\*)"_s), u"\\1"_s);
    text.replace(rx(uR"(__([^_]+)__)"_s), u"\\1"_s);
    text.remove(rx(uR"(https?://\S+)"_s));
    text.remove(rx(uR"(\$\d+)"_s));
    text.replace(rx(uR"([ \t]+)"_s), u" "_s);
    text.replace(rx(uR"(\n{2,})"_s), u"\n"_s);
    text = text.trimmed();

    static const QRegularExpression boilerplate = rx(
        uR"(^(sign in|sign up|log in|menu|search|skip to|share|comment|subscribe|cookies?|accept|reject|privacy|terms|copyright|all rights reserved|©|advertisement|sponsored|loading|home|about|contact|next|previous))"_s,
        false, true);
    static const QRegularExpression onlySymbols = rx(uR"(^[\W_]+$)"_s);
    QStringList kept;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.size() > 30 && !boilerplate.match(line).hasMatch() && !onlySymbols.match(line).hasMatch())
            kept.append(line);
    }
    const QString joined = kept.join(u' ');
    static const QRegularExpression sentenceBreak = rx(uR"((?<=[\.\?\!])\s+(?=[A-Z\x{C0}-\x{17F}]))"_s);
    QStringList bullets;
    for (QString sentence : joined.split(sentenceBreak)) {
        sentence = sentence.trimmed();
        if (sentence.size() < 40)
            continue;
        if (!sentence.endsWith(u'.') && !sentence.endsWith(u'?') && !sentence.endsWith(u'!'))
            sentence += u'.';
        if (sentence.size() > 220) {
            QString cut = sentence.left(220);
            while (!cut.isEmpty() && cut.back().isSpace())
                cut.chop(1);
            sentence = cut + u"…"_s;
        }
        bullets.append(u"• "_s + sentence);
        if (bullets.size() == 5)
            break;
    }
    return bullets;
}

QCoro::Task<QString> OsselBrainService::maybeTranslateSummary(QString summary, OptionalContext context)
{
    const QString language = langOf(context);
    if (language.isEmpty() || language == u"en"_s || summary.trimmed().isEmpty())
        co_return summary;
    static const QRegularExpression bullet = rx(uR"(^([•\-\*]\s+))"_s);
    QStringList out;
    for (const QString &line : summary.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            out.append(line);
            continue;
        }
        const QRegularExpressionMatch m = bullet.match(trimmed);
        const QString prefix = m.hasMatch() ? m.captured(1) : QString();
        const QString rest = trimmed.mid(prefix.size()).left(480);
        const auto translated = co_await translateLine(rest, language);
        out.append(prefix + translated.value_or(rest));
    }
    co_return out.join(u'\n');
}

QCoro::Task<std::optional<QString>> OsselBrainService::translateLine(QString text, QString language)
{
    if (text.isEmpty())
        co_return text;
    const QUrl url = translationUrl(text, language);
    const auto doc = co_await getJson(url, acceptJson(), kTranslationLimitMs);
    if (!doc)
        co_return std::nullopt;
    co_return answers::translatedLine(*doc);
}

bool OsselBrainService::isNoQuickAnswer(const QString &text, const OptionalContext &context)
{
    const QString full = osselText(context ? context : OptionalContext(OsselContext{}), u"ossel_no_quick_answer"_s);
    const QString prefix = full.left(full.indexOf(u"{q}"_s) < 0 ? full.size() : full.indexOf(u"{q}"_s)).trimmed();
    return !prefix.isEmpty() && text.trimmed().startsWith(prefix);
}

} // namespace corvane::assistant
