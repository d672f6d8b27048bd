/*
 * Searches the subtitle web service and fetches a chosen subtitle into the temporary folder. A
 * search goes from splitYear to a request with the stored or default key and on to parseResults;
 * its failures are only logged and look like an empty list to the caller. A download takes three
 * steps in order: ask for a link, fetch what the link names, save it. The first step to fail ends
 * it and leaves its text in one shared string, which lastError returns.
 */
#include "video/subtitleservice.h"

#include "i18n/catalogregistry.h"
#include "platform/checkednumbers.h"
#include "platform/httpclient.h"
#include "video/cappedfetch.h"
#include "platform/paths.h"
#include "platform/securestore.h"
#include "platform/servicehosts.h"
#include "storage/filenaming.h"
#include "video/logging.h"
#include "video/subtitlecues.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <memory>

namespace corvane::video {

namespace {

// One string for the whole process, made at first use. The download steps write it through failed,
// and each new download clears it.
QString &lastErrorText()
{
    static QString text;
    return text;
}

QByteArray userAgent() { return QByteArray(SubtitleService::kUserAgent.data(), SubtitleService::kUserAgent.size()); }

// The common part of both API requests. The caller adds its timeout, and the download request also
// its method, body and content type.
platform::HttpRequest serviceRequest(const QUrl &url, const QString &key)
{
    platform::HttpRequest request;
    request.url = url;
    request.headers = {{"Api-Key", key.toUtf8()}, {"User-Agent", userAgent()}, {"Accept", "application/json"}};
    // The key belongs to the API host alone: a redirect is an answer, never followed.
    request.maxRedirects = 0;
    return request;
}

} // namespace

// Has to run before ServiceHosts is asked for this service's URL. search and downloadSrt both call
// it first, and requestLink relies on downloadSrt having done so.
void SubtitleService::registerHost()
{
    platform::ServiceHosts::instance().setDefault(kService, QUrl(QStringLiteral("https://api.opensubtitles.com")));
}

// Empty after a download that worked, since downloadSrt clears the text at its start. A search
// neither clears nor sets it.
QString SubtitleService::lastError() { return lastErrorText(); }

// A failed read, a missing entry and a blank one all end in the default key, so callers get no
// error to handle. The store is read for each request, so a newly saved key counts from the next
// one.
QCoro::Task<QString> SubtitleService::apiKey(platform::SecureStore &secrets)
{
    auto reading = secrets.read(QString(kApiKeyEntry));
    const auto stored = co_await std::move(reading);
    if (stored.ok() && stored.value() && !stored.value()->trimmed().isEmpty())
        co_return stored.value()->trimmed();
    co_return QString(kDefaultApiKey);
}

// Takes the first free-standing year from 1900 to 2099 out of the query: "Dune 2021" gives "Dune"
// and "2021". The word boundaries keep longer numbers whole, so "20215" is no year, and neither is
// "Dune_2021", because an underscore counts as a word character.
std::pair<QString, QString> SubtitleService::splitYear(const QString &query)
{
    static const QRegularExpression yearRe(QStringLiteral("\\b(19|20)\\d{2}\\b"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QRegularExpressionMatch m = yearRe.match(query);
    if (!m.hasMatch())
        return {query, {}};
    const QString year = m.captured(0);
    QString text = query;
    text.remove(year);
    // Taking a year out of the middle leaves two blanks, as in "Show 2021 S01"; they become one
    // again.
    return {text.replace(spaces, QStringLiteral(" ")).trimmed(), year};
}

// Returns nothing, with the reason in error, only when the answer as a whole can't be used. A
// faulty entry is skipped and the rest are kept, so an empty list is a valid outcome.
std::optional<QList<SubtitleResult>> SubtitleService::parseResults(const QByteArray &body, const QString &searchText,
                                                                   const QString &language, QString *error)
{
    const auto fail = [error](const QString &why) -> std::optional<QList<SubtitleResult>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const platform::Result<QString> text = SubtitleFormats::decodeUtf8(body);
    if (!text.ok())
        return fail(QStringLiteral("the answer is not UTF-8"));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.value().toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("the answer is not a JSON object"));
    const QJsonValue data = doc.object().value(QStringLiteral("data"));
    // A missing list means no hits, while a null or any other type falls through to the check
    // below and fails the answer.
    if (data.isUndefined())
        return QList<SubtitleResult>{};
    if (!data.isArray())
        return fail(QStringLiteral("data is not a list"));
    const QJsonArray entries = data.toArray();
    QList<SubtitleResult> out;
    // The limit counts entries looked at, not entries kept: two skipped ones make the list two
    // shorter, and later ones don't take their place.
    for (qsizetype i = 0; i < qMin<qsizetype>(kMaxResults, entries.size()); ++i) {
        // toObject gives an empty object for any other type, so reading ahead of the check on the
        // next line does no harm.
        const QJsonObject attributes = entries[i].toObject().value(QStringLiteral("attributes")).toObject();
        if (!entries[i].isObject() || !entries[i].toObject().value(QStringLiteral("attributes")).isObject())
            continue;
        const QJsonValue files = attributes.value(QStringLiteral("files"));
        if (!files.isArray() || files.toArray().isEmpty())
            continue;
        // Only the first file is used below, but one element that isn't an object rules out the
        // entry.
        bool filesOk = true;
        for (const QJsonValue &f : files.toArray())
            filesOk = filesOk && f.isObject();
        if (!filesOk)
            continue;
        const QJsonValue fileIdValue = files.toArray().first().toObject().value(QStringLiteral("file_id"));
        // A file id is positive (its whole part is taken); anything else names no file to fetch.
        const std::optional<qint64> fileId =
            platform::checked::jsonInt64(fileIdValue, platform::checked::Fraction::TowardZero, 1);
        if (!fileId)
            continue;
        // Missing and null both read as blank text. Any other type that isn't a string sets the
        // flag, which drops the entry further down.
        const auto optionalString = [](const QJsonValue &v, bool *wrong) {
            if (v.isUndefined() || v.isNull())
                return QString();
            if (!v.isString())
                *wrong = true;
            return v.toString();
        };
        bool wrong = false;
        // The title is the release name, then the film's name, then the searched text. Trimming
        // comes before each test, so a release of blanks moves on to the next choice.
        QString title = optionalString(attributes.value(QStringLiteral("release")), &wrong).trimmed();
        const QJsonValue details = attributes.value(QStringLiteral("feature_details"));
        if (title.isEmpty() && details.isObject())
            title = optionalString(details.toObject().value(QStringLiteral("movie_name")), &wrong).trimmed();
        if (title.isEmpty())
            title = searchText;
        const QJsonValue languageValue = attributes.value(QStringLiteral("language"));
        // An entry that names no language is taken to be in the one asked for.
        const QString lang = languageValue.isUndefined() || languageValue.isNull()
                                 ? language
                                 : optionalString(languageValue, &wrong);
        const QJsonValue countValue = attributes.value(QStringLiteral("download_count"));
        // A missing or null count stays 0 and keeps the entry; one that is present but unreadable
        // drops it.
        qint64 count = 0;
        if (!countValue.isUndefined() && !countValue.isNull()) {
            const std::optional<qint64> read =
                platform::checked::jsonInt64(countValue, platform::checked::Fraction::TowardZero, 0);
            if (!read)
                wrong = true;
            else
                count = *read;
        }
        // Checked once, after all the fields are read, so an entry with any wrong type is left out
        // whole.
        if (wrong)
            continue;
        out.append({*fileId, title, lang, count});
    }
    return out;
}

// The query and language are copies because they are used after the first wait. The client and the
// store are references, so both have to outlive the search.
QCoro::Task<QList<SubtitleResult>> SubtitleService::search(platform::HttpClient &http, QString query, QString language, platform::SecureStore &secrets)
{
    registerHost();
    const auto [searchText, year] = splitYear(query);
    // Each value is encoded by itself, so an "&" in a title becomes "%26" and doesn't start a new
    // parameter.
    const auto encode = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    // A query that is just a year, such as "1999", leaves no search text, so the whole query is
    // sent instead.
    QString q = QStringLiteral("query=") + encode(searchText.isEmpty() ? query : searchText)
                + QStringLiteral("&languages=") + encode(language)
                + QStringLiteral("&type=movie&order_by=download_count&order_direction=desc");
    if (!year.isEmpty())
        q += QStringLiteral("&year=") + year;
    QUrl url = platform::ServiceHosts::instance().url(kService, QStringLiteral("/api/v1/subtitles"));
    // The string is already percent-encoded, so it is set strictly, without Qt's tolerant repairs.
    url.setQuery(q, QUrl::StrictMode);

    auto keying = apiKey(secrets);
    const QString key = co_await std::move(keying);
    platform::HttpRequest request = serviceRequest(url, key);
    request.connectTimeoutMs = kSearchTimeoutMs;
    auto fetching = fetchCapped(http, request, kMaxAnswerBytes);
    const CappedFetch fetched = co_await std::move(fetching);
    if (!fetched.result.ok()) {
        qCInfo(lcVideo).noquote() << "_SubtitleService.search error:" << fetched.result.error().message;
        co_return {};
    }
    const platform::HttpResponse &response = fetched.result.value();
    // A redirect ends here too, because serviceRequest lets none be followed.
    if (response.status != 200) {
        qCInfo(lcVideo).noquote() << "_SubtitleService.search: status" << response.status;
        co_return {};
    }
    QString error;
    // The text without its year is passed on, since it becomes the title of an entry that has
    // none.
    const std::optional<QList<SubtitleResult>> results = parseResults(response.body, searchText, language, &error);
    if (!results) {
        qCInfo(lcVideo).noquote() << "_SubtitleService.search error:" << error;
        co_return {};
    }
    co_return *results;
}

// Builds the saved name from title, id and extension: "Heat", 42 and "heat.vtt" give
// "Heat_42.vtt". The title is cut before the id and extension are added, so a long one can't push
// them off, and the id keeps apart two subtitles with the same title.
QString SubtitleService::fileNameFor(const QString &title, qint64 fileId, const QString &serviceFileName)
{
    QString name = storage::FileNaming::cutToLength(storage::FileNaming::replaceForbidden(title), 60);
    if (title.isEmpty())
        name = QStringLiteral("subtitle");
    static const QStringList allowed{QStringLiteral(".srt"), QStringLiteral(".vtt"), QStringLiteral(".ass"),
                                     QStringLiteral(".ssa"), QStringLiteral(".sub")};
    QString extension = storage::FileNaming::extensionOf(serviceFileName);
    // The service's name supplies nothing but the extension, and one outside the list, or none at
    // all, becomes ".srt".
    if (!allowed.contains(extension))
        extension = QStringLiteral(".srt");
    return name + QLatin1Char('_') + QString::number(fileId) + extension;
}

namespace {

// A failure's words in the app's language, with the HTTP status for the two that carry one.
QString failureText(const QString &key, std::optional<int> status = std::nullopt)
{
    // Only a text that shows the HTTP status gets a parameter; the others are looked up with none.
    return i18n::catalogText(QStringLiteral("media_player"), key,
                             status ? i18n::Params{{QStringLiteral("status"), QString::number(*status)}} : i18n::Params{});
}

// Sets the failure the subtitle screen shows; the caller gets nothing.
std::nullopt_t failed(const QString &why)
{
    // Returning nullopt_t lets the link, fetch and save steps, whose optionals hold different
    // types, all end with the same call.
    lastErrorText() = why;
    return std::nullopt;
}

// Both kinds of timeout share one message; every other transport error gets the general failure
// text and a log line.
bool timedOut(const platform::HttpError &e)
{
    return e.code == platform::HttpError::Code::ConnectTimeout || e.code == platform::HttpError::Code::IdleTimeout;
}

// The service's answer to a download request: where the file is and the name it has there.
struct DownloadLink {
    // Not empty in a link that linkOf returns.
    QString link;
    // May be empty, when the answer has no name; the saved file then ends in ".srt".
    QString fileName;
};

std::optional<DownloadLink> linkOf(const platform::HttpResponse &head)
{
    // Decoded ahead of the status checks because the log line for a failed request quotes the body
    // as well.
    const platform::Result<QString> bodyText = SubtitleFormats::decodeUtf8(head.body);
    if (!bodyText.ok()) {
        qCInfo(lcVideo).noquote() << "_SubtitleService.downloadSrt error: the answer is not UTF-8";
        return failed(failureText(QStringLiteral("subtitle_error_failed")));
    }
    // The statuses with a message of their own come before the general test for 200, which would
    // otherwise catch them first.
    if (head.status == 401 || head.status == 403) {
        qCInfo(lcVideo).noquote() << "_SubtitleService.downloadSrt: auth" << head.status;
        return failed(failureText(QStringLiteral("subtitle_error_auth")));
    }
    if (head.status == 406) {
        qCInfo(lcVideo).noquote() << "_SubtitleService.downloadSrt: 406 quota";
        return failed(failureText(QStringLiteral("subtitle_error_quota")));
    }
    if (head.status != 200) {
        // The body is cut to 300 characters to keep a long error page out of the log.
        qCInfo(lcVideo).noquote() << "_SubtitleService.downloadSrt: post failed" << head.status
                                  << QStringLiteral("body=") + bodyText.value().left(300);
        return failed(failureText(QStringLiteral("subtitle_error_service"), head.status));
    }
    // Text that isn't JSON gives a null document, which the isObject test below refuses.
    const QJsonDocument doc = QJsonDocument::fromJson(bodyText.value().toUtf8());
    const QJsonValue linkValue = doc.object().value(QStringLiteral("link"));
    const QJsonValue nameValue = doc.object().value(QStringLiteral("file_name"));
    // A missing or null value isn't a wrong type: without a link the answer gets the "no link"
    // message, and without a name it is still good.
    const auto wrongType = [](const QJsonValue &v) { return !v.isUndefined() && !v.isNull() && !v.isString(); };
    if (!doc.isObject() || wrongType(linkValue) || wrongType(nameValue)) {
        qCInfo(lcVideo).noquote() << "_SubtitleService.downloadSrt error: the answer is not the expected JSON object";
        return failed(failureText(QStringLiteral("subtitle_error_failed")));
    }
    const QString link = linkValue.toString();
    if (link.isEmpty())
        return failed(failureText(QStringLiteral("subtitle_error_no_link")));
    return DownloadLink{link, nameValue.toString()};
}

// Asks the service for a file's download link.
QCoro::Task<std::optional<DownloadLink>> requestLink(platform::HttpClient &http, qint64 fileId, platform::SecureStore &secrets)
{
    auto keying = SubtitleService::apiKey(secrets);
    const QString key = co_await std::move(keying);
    platform::HttpRequest post = serviceRequest(
        platform::ServiceHosts::instance().url(SubtitleService::kService, QStringLiteral("/api/v1/download")), key);
    post.method = "POST";
    post.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    // Written by hand because a number needs no escaping; id 42 gives
    // {"file_id":42,"sub_format":"srt"}.
    post.body = "{\"file_id\":" + QByteArray::number(fileId) + ",\"sub_format\":\"srt\"}";
    post.connectTimeoutMs = SubtitleService::kDownloadTimeoutMs;
    auto posting = fetchCapped(http, post, SubtitleService::kMaxAnswerBytes);
    const CappedFetch answer = co_await std::move(posting);
    if (!answer.result.ok()) {
        if (timedOut(answer.result.error()))
            co_return failed(failureText(QStringLiteral("subtitle_error_timed_out")));
        qCInfo(lcVideo).noquote() << "_SubtitleService.downloadSrt error:" << answer.result.error().message;
        co_return failed(failureText(QStringLiteral("subtitle_error_failed")));
    }
    // Only transport errors are handled above; the status and the body are judged in linkOf.
    co_return linkOf(answer.result.value());
}

// The subtitle file behind the service's link, refused when it is empty or an error page.
QCoro::Task<std::optional<QByteArray>> fetchLinked(platform::HttpClient &http, QString link)
{
    // Built from scratch and not with serviceRequest, which would put the API key in the headers.
    platform::HttpRequest get;
    get.url = QUrl(link, QUrl::StrictMode);
    // The link's host is the service's to choose: it gets the client name and nothing else.
    get.headers = {{"User-Agent", userAgent()}};
    get.connectTimeoutMs = SubtitleService::kLinkTimeoutMs;
    auto getting = fetchCapped(http, get, SubtitleService::kMaxSubtitleBytes);
    const CappedFetch file = co_await std::move(getting);
    if (!file.result.ok()) {
        if (timedOut(file.result.error()))
            co_return failed(failureText(QStringLiteral("subtitle_error_timed_out")));
        qCInfo(lcVideo).noquote() << "_SubtitleService.downloadSrt error:" << file.result.error().message;
        co_return failed(failureText(QStringLiteral("subtitle_error_failed")));
    }
    const platform::HttpResponse &got = file.result.value();
    if (got.status != 200) {
        qCInfo(lcVideo).noquote() << "_SubtitleService.downloadSrt: link status" << got.status;
        co_return failed(failureText(QStringLiteral("subtitle_error_link_status"), got.status));
    }
    if (got.body.isEmpty())
        co_return failed(failureText(QStringLiteral("subtitle_error_empty")));
    // An error page can arrive with status 200, so the start of the body is looked at. Trimmed and
    // in lower case, a line break followed by "<!DOCTYPE html>" still matches. The cut at 256
    // bytes may split a character, but that touches only the end of the text, not the start
    // compared here.
    const QString start = QString::fromUtf8(got.body.left(256)).trimmed().toLower();
    if (start.startsWith(QLatin1String("<!doctype")) || start.startsWith(QLatin1String("<html"))) {
        qCInfo(lcVideo).noquote() << "_SubtitleService.downloadSrt: HTML response, not a subtitle";
        co_return failed(failureText(QStringLiteral("subtitle_error_error_page")));
    }
    co_return got.body;
}

// Writes the subtitle into the temporary folder under its cleaned name; its path.
std::optional<QString> saveSubtitle(const QByteArray &body, const QString &title, qint64 fileId, const QString &serviceName)
{
    const platform::Result<QString> temp = platform::Paths::instance().tempRoot();
    if (!temp.ok()) {
        qCInfo(lcVideo).noquote() << "_SubtitleService.downloadSrt error: no temp folder";
        return failed(failureText(QStringLiteral("subtitle_error_failed")));
    }
    // The same title, id and extension give the same path, so downloading a subtitle again
    // replaces the earlier file.
    const QString path = QDir(temp.value()).filePath(SubtitleService::fileNameFor(title, fileId, serviceName));
    QSaveFile out(path);
    // The order matters: a commit comes only after a complete write. QSaveFile puts the file in
    // place at commit, so a failure before it leaves an earlier file under that name as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit()) {
        qCInfo(lcVideo).noquote() << "_SubtitleService.downloadSrt error:" << out.errorString();
        return failed(failureText(QStringLiteral("subtitle_error_failed")));
    }
    return path;
}

} // namespace

// The client and the store have to outlive the download, as references held across its waits.
// Nothing is written to disk until the whole body has been fetched and accepted.
QCoro::Task<std::optional<QString>> SubtitleService::downloadSrt(platform::HttpClient &http, qint64 fileId, QString title, platform::SecureStore &secrets)
{
    registerHost();
    // Cleared first, so the text of an earlier failure isn't taken for this download's.
    lastErrorText().clear();
    auto asking = requestLink(http, fileId, secrets);
    const std::optional<DownloadLink> link = co_await asking;
    // The failed step has already set the text for lastError, so there is nothing to add here.
    if (!link)
        co_return std::nullopt;
    auto fetching = fetchLinked(http, link->link);
    const std::optional<QByteArray> body = co_await fetching;
    if (!body)
        co_return std::nullopt;
    co_return saveSubtitle(*body, title, fileId, link->fileName);
}

} // namespace corvane::video
