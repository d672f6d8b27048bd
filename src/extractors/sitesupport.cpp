#include "extractors/sitesupport.h"

#include "extractors/logging.h"

#include "platform/checkednumbers.h"
#include "platform/httpbodytext.h"
#include "platform/logging.h"
#include "platform/offthreadread.h"

#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace corvane::extractors::site {

QString uriComponent(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()")); }

SiteRequest get(const QString &url, platform::HttpHeaders headers)
{
    SiteRequest request;
    request.url = QUrl(url);
    request.headers = std::move(headers);
    return request;
}

namespace {

// An extractor may catch a failed request and try another with the same service; its owner may have
// destroyed it (unclosed) in between, or while a request or a parse was awaited. Every request asks
// here first, and after each wait: a service that went ends the step as a stopped request would.
class LiveService {
public:
    explicit LiveService(Service *service)
        : m_service(Service::isAlive(service) ? service : nullptr)
    {
        check();
    }
    // The service, or HttpFailure (cancelled) when it went.
    Service &operator*() const
    {
        check();
        return *m_service;
    }
    void check() const
    {
        if (!m_service)
            throw HttpFailure(platform::HttpError::Code::Cancelled, 0, QStringLiteral("the extraction service is gone"));
    }

private:
    QPointer<Service> m_service;
};

} // namespace

QCoro::Task<platform::HttpResponse> fetch(Service *service, SiteRequest request)
{
    const LiveService live(service);
    auto sending = (*live).client().send(std::move(request));
    platform::HttpResponse response = co_await sending;
    live.check();
    co_return response;
}

QCoro::Task<QString> fetchText(Service *service, SiteRequest request)
{
    const LiveService live(service);
    auto sending = fetch(service, std::move(request));
    const platform::HttpResponse response = co_await sending;
    live.check();
    // A body up to the cap (32 MiB) takes tens of milliseconds to decode: on a worker.
    auto decoding = offThread([&response] { return platform::httpBodyText(response); });
    QString text = co_await decoding;
    live.check();
    co_return text;
}

QCoro::Task<Json> fetchJson(Service *service, SiteRequest request)
{
    const QUrl url = request.url;
    const LiveService live(service);
    auto sending = fetch(service, std::move(request));
    const platform::HttpResponse response = co_await sending;
    live.check();
    auto parsing = platform::readOffThread((*live).client().readStop(), [body = response.body] {
        return platform::jsonWithinLimits(body.constBegin(), body.constEnd())
                   ? Json::parse(body.constBegin(), body.constEnd(), nullptr, false)
                   : Json(Json::value_t::discarded);
    });
    std::optional<Json> read = co_await parsing;
    live.check();
    if (!read)
        throw HttpFailure(platform::HttpError::Code::Cancelled, 0, QStringLiteral("the answer's read was stopped"));
    Json value = std::move(*read);
    if (value.is_discarded())
        throw ExtractionError(QStringLiteral("The answer of %1 is no JSON").arg(platform::redactUrlForLog(url)));
    co_return value;
}

QCoro::Task<std::optional<Json>> readJson(Service *service, QString text)
{
    const LiveService live(service);
    auto parsing = platform::readOffThread((*live).client().readStop(), [text = std::move(text)] { return parseJson(text); });
    std::optional<Json> read = co_await parsing;
    co_return read;
}

QCoro::Task<bool> answersHead(Service *service, QString url, platform::HttpHeaders headers)
{
    SiteRequest probe = get(url, std::move(headers));
    probe.method = "HEAD";
    probe.acceptStatus = [](int status) { return status > 0 && status < 400; };
    try {
        auto probing = fetch(service, probe);
        co_await probing;
        co_return true;
    } catch (const std::exception &) {
        // Nothing there.
    }
    co_return false;
}

Page parsePage(QString text, const QUrl &pageUrl, const platform::HtmlParseStop &stop)
{
    Page page;
    page.document = platform::HtmlDocument::parse(text, stop);
    page.text = std::move(text);
    page.base = documentBase(page.document, pageUrl);
    return page;
}

QCoro::Task<Page> fetchPage(Service *service, SiteRequest request)
{
    const QUrl asked = request.url;
    const LiveService live(service);
    auto sending = fetch(service, std::move(request));
    const platform::HttpResponse response = co_await sending;
    live.check();
    // Relative addresses belong to the page that answered, after any redirect.
    const QUrl pageUrl = response.url.isValid() && !response.url.isRelative() ? response.url : asked;
    // Decoded on the worker as well: the charset is the server's, and some are slow.
    auto parsing = offThread([response, pageUrl, stop = (*live).client().parseStop()] {
        return parsePage(platform::httpBodyText(response, stop), pageUrl, stop);
    });
    Page page = co_await parsing;
    live.check();
    if (const std::optional<platform::HtmlParseError> error = page.document.error();
        error && error->code == platform::HtmlParseError::Code::Cancelled)
        throw HttpFailure(platform::HttpError::Code::Cancelled, 0, QStringLiteral("the page parse was stopped"));
    co_return page;
}

QUrl documentBase(const platform::HtmlDocument &document, const QUrl &pageUrl)
{
    if (const auto element = document.selectFirst(QStringLiteral("base[href]"))) {
        const QUrl declared = pageUrl.resolved(QUrl(element->attribute(QStringLiteral("href")).trimmed()));
        if (declared.isValid() && !declared.isRelative())
            return declared;
    }
    return pageUrl;
}

std::optional<QString> usableMediaUrl(const std::optional<QString> &written, const QUrl &base)
{
    if (!written)
        return std::nullopt;
    const QString text = written->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text);
    const bool absolute = url.isValid() && !url.isRelative();
    const QUrl resolved = absolute                               ? url
                          : base.isValid() && !base.isRelative() ? base.resolved(url)
                          : text.startsWith(QLatin1String("//")) ? QUrl(QStringLiteral("https:") + text)
                                                                 : QUrl();
    const QString scheme = resolved.scheme().toLower();
    if (!resolved.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || resolved.host().isEmpty())
        return std::nullopt;
    // An absolute address stays as written; a resolved one is written out in full.
    return absolute ? text : resolved.toString(QUrl::FullyEncoded);
}

bool settleMediaUrls(ExtractionResult &result, const QUrl &link)
{
    const std::optional<QString> media = usableMediaUrl(result.optionalText(kUrl), link);
    if (!media)
        return false;
    result.insert(kUrl, *media);
    for (const QString &key : {QStringLiteral("formats"), QStringLiteral("allFormats"), QStringLiteral("mediaItems")}) {
        const std::optional<QList<ValueMap>> entries = result.maps(key);
        if (!entries)
            continue;
        QList<ValueMap> kept;
        for (ValueMap entry : *entries) {
            if (const std::optional<QString> url = usableMediaUrl(entry.optionalText(kUrl), link)) {
                entry.insert(kUrl, *url);
                kept.append(entry);
            }
        }
        result.insert(key, kept);
    }
    const QString audioKey = QStringLiteral("audioUrl");
    if (result.has(audioKey)) {
        const std::optional<QString> audio = usableMediaUrl(result.optionalText(audioKey), link);
        if (!audio)
            return false;
        result.insert(audioKey, *audio);
    }
    return true;
}

QString homePage(const char *host) { return QStringLiteral("https://%1/").arg(QLatin1String(host)); }

const Json *member(const Json *value, const char *key)
{
    if (!value || !value->is_object())
        return nullptr;
    const auto found = value->find(key);
    if (found == value->end() || found->is_null())
        return nullptr;
    return &*found;
}

const Json *member(const Json &value, const char *key) { return member(&value, key); }

const Json *path(const Json *value, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        value = member(value, key);
        if (!value)
            return nullptr;
    }
    return value;
}

const Json *objectOrNull(const Json *value) { return value && value->is_object() ? value : nullptr; }

bool isObject(const Json *value) { return value && value->is_object(); }

bool isList(const Json *value) { return value && value->is_array(); }

std::optional<QString> text(const Json *value)
{
    if (!value || value->is_null() || value->is_object() || value->is_array())
        return std::nullopt;
    if (value->is_string())
        return QString::fromStdString(value->get<std::string>());
    if (value->is_boolean())
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value->is_number_integer())
        return QString::number(value->get<qint64>());
    if (value->is_number_unsigned())
        return QString::number(value->get<quint64>());
    const double d = value->get<double>();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 17);
}

QString textOr(const Json *value, const QString &fallback) { return text(value).value_or(fallback); }

std::optional<double> number(const Json *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

qint64 rounded(const Json *value, qint64 fallback)
{
    const std::optional<double> n = number(value);
    if (!n)
        return fallback;
    // A number no qint64 holds (1e300, the infinities, NaN) is as good as none.
    return platform::checked::toInt64(*n, platform::checked::Fraction::Nearest).value_or(fallback);
}

QList<const Json *> objects(const Json *list)
{
    QList<const Json *> out;
    if (!isList(list))
        return out;
    for (const Json &element : *list) {
        if (element.is_object())
            out.append(&element);
    }
    return out;
}

Json parseJson(const QString &text)
{
    const std::string utf8 = text.toStdString();
    return platform::jsonWithinLimits(utf8) ? Json::parse(utf8, nullptr, false) : Json(Json::value_t::discarded);
}

QRegularExpression pattern(const QString &expression, bool dotAll, bool caseInsensitive)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (dotAll)
        options |= QRegularExpression::DotMatchesEverythingOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(expression, options);
}

std::optional<QString> firstGroup(const QRegularExpression &expression, const QString &text, int group)
{
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch() || match.capturedStart(group) < 0)
        return std::nullopt;
    return match.captured(group);
}

namespace {
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

// Percent-decoding as decodeURIComponent does it: every "%" must start two hex digits and the bytes
// must be valid UTF-8, else the text is malformed (none).
std::optional<QString> decodeUriComponent(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    QString out;
    out.reserve(text.size());
    QByteArray run;
    auto flush = [&]() -> bool {
        if (run.isEmpty())
            return true;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(run);
        if (decoder.hasError())
            return false;
        out += decoded;
        run.clear();
        return true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%')) {
            if (!flush())
                return std::nullopt;
            out += c;
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text.at(i + 1));
        const int low = hexValue(text.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        run.append(char(high * 16 + low));
        i += 2;
    }
    if (!flush())
        return std::nullopt;
    return out;
}

QString unslash(QString text) { return text.replace(QLatin1String("\\/"), QLatin1String("/")); }

std::optional<QString> unslashed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return unslash(*text);
}

MediaFormat format(const QString &quality, qint64 qualityNum, const QString &url, const QString &extension)
{
    return MediaFormat{{QStringLiteral("quality"), quality},
                       {QStringLiteral("qualityNum"), qualityNum},
                       {QStringLiteral("url"), url},
                       {QStringLiteral("extension"), extension}};
}

QString heightLabel(qint64 height, const QString &fallback)
{
    return height < 1 ? fallback : QStringLiteral("%1p").arg(height);
}

void sortByQuality(MediaFormats &formats)
{
    std::stable_sort(formats.begin(), formats.end(), [](const MediaFormat &a, const MediaFormat &b) {
        return a.integer(QStringLiteral("qualityNum")) > b.integer(QStringLiteral("qualityNum"));
    });
}

ExtractionResult result(const QString &url, const QString &title, const QString &filename, const QString &platform)
{
    return ExtractionResult{{QStringLiteral("url"), url},
                            {QStringLiteral("title"), title},
                            {QStringLiteral("filename"), filename},
                            {QStringLiteral("platform"), platform}};
}

void setThumbnail(ExtractionResult &result, const std::optional<QString> &thumbnail)
{
    if (thumbnail)
        result.insert(QStringLiteral("thumbnail"), *thumbnail);
    else
        result.insertNull(QStringLiteral("thumbnail"));
}

void setFormats(ExtractionResult &result, const MediaFormats &formats, qsizetype minimum)
{
    if (formats.size() < minimum || formats.isEmpty())
        return;
    result.insert(QStringLiteral("formats"), formats);
    result.insert(QStringLiteral("allFormats"), formats);
}

bool addUnique(MediaFormats &formats, const MediaFormat &entry, bool absoluteOnly)
{
    const QString url = entry.text(QStringLiteral("url"));
    if (url.isEmpty() || (absoluteOnly && !url.startsWith(QLatin1String("http"))))
        return false;
    for (const MediaFormat &taken : formats) {
        if (taken.text(QStringLiteral("url")) == url)
            return false;
    }
    formats.append(entry);
    return true;
}

void logFailure(const QString &prefix, const QString &text) { logLine(prefix + platform::redactUrlsInText(text)); }

QCoro::Task<Extraction> guarded(QString prefix, QCoro::Task<Extraction> steps)
{
    QString failure;
    try {
        co_return co_await steps;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    logFailure(prefix, failure);
    co_return std::nullopt;
}

} // namespace corvane::extractors::site
