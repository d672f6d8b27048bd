#include "videosite/site.h"

#include "videosite/errors.h"
#include "videosite/json.h"

#include "platform/httpclient.h"
#include "platform/logging.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"

#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcVideoSiteHttp, "corvane.videosite.http")
Q_LOGGING_CATEGORY(lcVideoSiteRetry, "corvane.videosite.retry")
Q_LOGGING_CATEGORY(lcVideoSiteStreams, "corvane.videosite.streams")
Q_LOGGING_CATEGORY(lcVideoSiteHls, "corvane.videosite.hls")
Q_LOGGING_CATEGORY(lcVideoSiteSearch, "corvane.videosite.search")

namespace corvane::videosite {

namespace {
// The site's public keys for its web API; the preferences may replace them.
constexpr auto kDefaultBrowseKey = "AIzaSyAO_FJ2SlqU8Q4STEHLGCilw_Y9_11qcW8";
constexpr auto kDefaultPlayerKey = "AIzaSyB-63vPrdThhKuerbB2N_l7Kwwcxj6yUAc";

QUrl base(const char *service)
{
    site::registerDefaults();
    return platform::ServiceHosts::instance().baseUrl(QString::fromLatin1(service));
}
} // namespace

namespace site {

void registerDefaults()
{
    auto &hosts = platform::ServiceHosts::instance();
    const auto add = [&](const char *service, const char *url) {
        if (!hosts.contains(QString::fromLatin1(service)))
            hosts.setDefault(QString::fromLatin1(service), QUrl(QString::fromLatin1(url)));
    };
    add(kWebService, "https://www.youtube.com");
    add(kShortLinkService, "https://youtu.be");
    add(kImageService, "https://i.ytimg.com");
    add(kAntiAbuseService, "https://google.com");
    add(kLinkDomainService, "https://youtube.com");
    add(kNoCookieService, "https://youtube-nocookie.com");
}

QUrl webUrl(const QString &path, const QString &query)
{
    QUrl url = base(kWebService);
    url.setPath(path);
    if (!query.isEmpty())
        url.setQuery(query, QUrl::TolerantMode);
    return url;
}

QString webOrigin()
{
    const QUrl url = base(kWebService);
    return url.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
}

QString shortLinkHost() { return base(kShortLinkService).host(); }

QString imageUrl(const QString &path)
{
    QUrl url = base(kImageService);
    url.setPath(path);
    return url.toString();
}

QString antiAbuseDomain() { return base(kAntiAbuseService).host(); }

QString domainLabel() { return base(kLinkDomainService).host().section(u'.', 0, 0); }

bool isSiteLink(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString host = url.host().toLower();
    for (const char *service : {kShortLinkService, kLinkDomainService, kNoCookieService}) {
        const QString domain = base(service).host().toLower();
        if (host == domain || host.endsWith(u'.' + domain))
            return true;
    }
    return false;
}

QString browseKey()
{
    return platform::PrefsStore::instance().getString(QString::fromLatin1(kBrowseKeyPref)).value_or(QString::fromLatin1(kDefaultBrowseKey));
}

QString playerKey()
{
    return platform::PrefsStore::instance().getString(QString::fromLatin1(kPlayerKeyPref)).value_or(QString::fromLatin1(kDefaultPlayerKey));
}

} // namespace site

MediaType MediaType::parse(const QString &text)
{
    static const QRegularExpression head(QStringLiteral("^\\s*([A-Za-z0-9!#$&^_.+-]+)/([A-Za-z0-9!#$&^_.+-]+)\\s*"));
    const auto match = head.match(text);
    if (!match.hasMatch())
        throw FormatError(QStringLiteral("Invalid media type: %1").arg(text));
    MediaType media;
    media.type = match.captured(1).toLower();
    media.subtype = match.captured(2).toLower();
    qsizetype i = match.capturedEnd(0);
    const qsizetype n = text.size();
    while (i < n) {
        if (text[i] != u';')
            throw FormatError(QStringLiteral("Invalid media type: %1").arg(text));
        ++i;
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            throw FormatError(QStringLiteral("Invalid media type: %1").arg(text));
        const QString name = text.mid(i, eq - i).trimmed().toLower();
        if (name.isEmpty())
            throw FormatError(QStringLiteral("Invalid media type: %1").arg(text));
        i = eq + 1;
        QString value;
        if (i < n && text[i] == u'"') {
            ++i;
            while (i < n && text[i] != u'"') {
                if (text[i] == u'\\' && i + 1 < n)
                    ++i;
                value += text[i++];
            }
            if (i >= n)
                throw FormatError(QStringLiteral("Invalid media type: %1").arg(text));
            ++i;
        } else {
            const qsizetype end = text.indexOf(u';', i);
            value = text.mid(i, end < 0 ? -1 : end - i).trimmed();
            i = end < 0 ? n : end;
        }
        while (i < n && text[i].isSpace())
            ++i;
        media.parameters.append({name, value});
    }
    return media;
}

QString MediaType::parameter(const QString &name) const
{
    for (const auto &[key, value] : parameters) {
        if (key == name)
            return value;
    }
    return {};
}

bool MediaType::hasParameter(const QString &name) const
{
    for (const auto &parameter : parameters) {
        if (parameter.first == name)
            return true;
    }
    return false;
}

QString MediaType::toString() const
{
    QString text = type + u'/' + subtype;
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+$"));
    for (const auto &[name, value] : parameters) {
        text += QStringLiteral("; ") + name + u'=';
        if (plain.match(value).hasMatch())
            text += value;
        else
            text += u'"' + QString(value).replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")) + u'"';
    }
    return text;
}

// ---- JSON ----

namespace {
Json decodeWithin(const std::string &text, const platform::ReadStop *stop)
{
    if (qint64(text.size()) > kMaxJsonBytes)
        throw FormatError(QStringLiteral("Invalid JSON: larger than %1 bytes").arg(kMaxJsonBytes));
    switch (platform::jsonLimit(text)) {
    case platform::JsonLimit::Within:
        break;
    case platform::JsonLimit::TooDeep:
        throw FormatError(QStringLiteral("Invalid JSON: it nests deeper than %1 levels").arg(platform::kMaxJsonDepth));
    case platform::JsonLimit::TooLarge:
        throw FormatError(QStringLiteral("Invalid JSON: its values would take more than %1 MiB").arg(platform::kMaxJsonTreeBytes >> 20));
    }
    try {
        if (!stop)
            return Json::parse(text);
        // The stop is looked at on the first value and every 4096th after it.
        unsigned events = 0;
        const Json::parser_callback_t watch = [stop, &events](int, Json::parse_event_t, Json &) {
            if ((events++ & 0xfffu) == 0 && stop->stopped())
                throw HttpClientClosedException();
            return true;
        };
        return Json::parse(text, watch);
    } catch (const nlohmann::json::parse_error &error) {
        throw FormatError(QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(error.what())));
    }
}
} // namespace

Json decodeJson(const std::string &text) { return decodeWithin(text, nullptr); }
Json decodeJson(const QString &text) { return decodeWithin(text.toStdString(), nullptr); }
Json decodeJson(const std::string &text, const platform::ReadStop &stop) { return decodeWithin(text, &stop); }
Json decodeJson(const QString &text, const platform::ReadStop &stop) { return decodeWithin(text.toStdString(), &stop); }

QString encodeJson(const Json &value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString jsonKindName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object: return QStringLiteral("Map");
    case Json::value_t::array: return QStringLiteral("List");
    case Json::value_t::string: return QStringLiteral("String");
    case Json::value_t::boolean: return QStringLiteral("bool");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return QStringLiteral("int");
    case Json::value_t::number_float: return QStringLiteral("double");
    case Json::value_t::null: return QStringLiteral("Null");
    default: return QStringLiteral("unknown");
    }
}

// ---- Failures ----

NetworkError::NetworkError(const platform::HttpError &error)
    : RecoverableError(error.message)
    , m_error(std::make_shared<const platform::HttpError>(error))
{
}

SorvexException::SorvexException(const QString &message)
    : m_message(message)
    , m_utf8(message.toStdString())
{
}

QString requestText(const platform::HttpRequest &request)
{
    return QString::fromLatin1(request.method) + u' ' + platform::redactUrlForLog(request.url);
}

QString responseText(const platform::HttpResponse &response)
{
    QString text = QString::number(response.status);
    if (!response.reason.isEmpty())
        text += u' ' + QString::fromLatin1(response.reason);
    return text;
}

FatalFailureException::FatalFailureException(const platform::HttpRequest &request, const platform::HttpResponse &response)
    : SorvexException(QStringLiteral("Failed to perform an HTTP request to YouTube due to a fatal failure.\n"
                                     "In most cases, this error indicates that YouTube most likely changed something, which broke the video-site client.\n"
                                     "If this issue persists, please report it to Corvane support.\n"
                                     "Request: %1\n"
                                     "Response: (%2)\n")
                          .arg(requestText(request))
                          .arg(response.status))
{
}

TransientFailureException::TransientFailureException(const platform::HttpRequest &request, const platform::HttpResponse &response)
    : SorvexException(QStringLiteral("Failed to perform an HTTP request to YouTube due to a transient failure.\n"
                                     "In most cases, this error indicates that the problem is on YouTube's side and this is not a bug in Corvane.\n"
                                     "To resolve this error, please wait some time and try again.\n"
                                     "If this issue persists, please report it to Corvane support.\n"
                                     "Request: %1\n"
                                     "Response: %2\n")
                          .arg(requestText(request), responseText(response)))
{
}

RequestLimitExceededException::RequestLimitExceededException(const platform::HttpRequest &request, const platform::HttpResponse &response)
    : SorvexException(QStringLiteral("Failed to perform an HTTP request to YouTube because of rate limiting.\n"
                                     "This error indicates that YouTube thinks there were too many requests made from this IP and considers it suspicious.\n"
                                     "To resolve this error, please wait some time and try again -or- sign in to the video site in Corvane.\n"
                                     "Unfortunately, there's nothing Corvane can do to work around this error.\n"
                                     "Request: %1\n"
                                     "Response: %2\n")
                          .arg(requestText(request), responseText(response)))
{
}

HttpClientClosedException::HttpClientClosedException()
    : SorvexException(QStringLiteral("The request could not be completed because the Sorvex's http-client was closed."))
{
}

VideoUnplayableException VideoUnplayableException::unplayable(const QString &videoId, const QString &reason)
{
    return VideoUnplayableException(QStringLiteral("Video '%1' is unplayable.\n"
                                                   "Streams are not available for this video.\n"
                                                   "In most cases, this error indicates that there are \n"
                                                   "some restrictions in place that prevent watching this video.\n"
                                                   "Reason: %2")
                                        .arg(videoId, reason));
}

VideoUnavailableException VideoUnavailableException::unavailable(const QString &videoId)
{
    return VideoUnavailableException(
        QStringLiteral("Video '%1' is unavailable\n"
                       "In most cases, this error indicates that the video doesn't exist, is private, or has been taken down.\n"
                       "If you can however open this video in your browser in incognito mode, it most likely means that YouTube changed something, which broke the video-site client.\n"
                       "Please report this issue to Corvane support in that case.")
            .arg(videoId));
}

VideoRequiresPurchaseException::VideoRequiresPurchaseException(const QString &videoId)
    : VideoUnplayableException(QStringLiteral("Video `%1` is unplayable because it requires purchase.").arg(videoId))
{
}

VideoRequiresPurchaseException VideoRequiresPurchaseException::preview(const QString &videoId, const QString &previewVideoId)
{
    return VideoRequiresPurchaseException(Message{}, QStringLiteral("Video `%1` is unplayable because it requires purchase.\n"
                                                                    "Streams are not available for this video.\n"
                                                                    "There is a preview video available: `%2`.")
                                                         .arg(videoId, previewVideoId));
}

int retryCostOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SorvexException &error) {
        return error.retryCost();
    } catch (const RecoverableError &) {
        return 1;
    } catch (...) {
        return -1;
    }
}

QString failureLogLine(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SorvexException &error) {
        return error.toString();
    } catch (const FormatError &error) {
        return QStringLiteral("FormatException: ") + error.message();
    } catch (const RecoverableError &error) {
        return error.message();
    } catch (const ArgumentError &error) {
        return QStringLiteral("ArgumentError (%1): %2: %3").arg(error.name(), error.message(), error.value());
    } catch (const Defect &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace corvane::videosite
