#pragma once

// What the site extractors share: their requests (text, JSON, off-thread parsing), readers of
// decoded JSON, the formats and results they build, and the guard that turns a failure into one
// prefixed debug line and none. Internal to the extractors library.

#include "extractors/multiplatformdownloadservice.h"

#include "platform/orderedjson.h"

#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <initializer_list>
#include <type_traits>

namespace corvane::extractors::site {

using Json = platform::OrderedJson;
using Service = MultiPlatformDownloadService;
using Extraction = Service::Extraction;

// Runs fn on the thread pool and hands back what it returns; the caller's frame lives until then.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> offThread(F fn)
{
    QFuture<std::invoke_result_t<F>> running = QtConcurrent::run(std::move(fn));
    co_return co_await running;
}

// The key of a result's or format's media URL.
inline const QString kUrl = QStringLiteral("url");
// The Android phone User-Agent that mobile pages are asked for with.
inline constexpr auto kAndroidUserAgent =
    "Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36";

inline QString latin(const char *text) { return QString::fromLatin1(text); }
// A host for a pattern, its dots taken literally.
inline QString escapedHost(const char *host) { return QRegularExpression::escape(QLatin1String(host)); }
// encodeURIComponent: all but letters, digits and -_.!~*'() percent-escaped.
QString uriComponent(const QString &text);

// --- Requests ---------------------------------------------------------------------------------

SiteRequest get(const QString &url, platform::HttpHeaders headers = {});
// The answer as it came. Every request of an extractor goes through here: a service its owner
// destroyed (before the request, or while it was awaited) is not touched, and the request fails as
// a stopped one (HttpFailure, cancelled), so that an extractor that catches a failure and asks again
// ends there. The readers below ask the same after each of their own waits.
QCoro::Task<platform::HttpResponse> fetch(Service *service, SiteRequest request);
// The body as text (its charset, else UTF-8).
QCoro::Task<QString> fetchText(Service *service, SiteRequest request);
// The body decoded as JSON off the UI thread; a body that is no JSON throws ExtractionError. The
// read stops with the client (readStop): it then throws HttpFailure (cancelled) and keeps nothing.
QCoro::Task<Json> fetchJson(Service *service, SiteRequest request);
// JSON text read on a worker as parseJson does, stopped as fetchJson's read is: none when stopped.
QCoro::Task<std::optional<Json>> readJson(Service *service, QString text);
// --- Media addresses a page names ----------------------------------------------------------

// What a page's relative addresses resolve against: its <base href> (itself taken relative to the
// page), else the page's own address.
QUrl documentBase(const platform::HtmlDocument &document, const QUrl &pageUrl);
// A media address as a page or an answer wrote it, made absolute against base (relative paths,
// "//host" forms); none unless it gives an http(s) address with a host, so a "javascript:" or
// "data:" value, or a relative one without a base, counts as not found. An absolute address stays
// as written.
std::optional<QString> usableMediaUrl(const std::optional<QString> &written, const QUrl &base);
// The media addresses of a finished result (url, the renditions of formats, allFormats and
// mediaItems, audioUrl) as usableMediaUrl gives them against link: a rendition without a usable
// address is left out; false when the result's own address or its sound track has none.
bool settleMediaUrls(ExtractionResult &result, const QUrl &link);

// Text and the parsed document, both made off the UI thread. base is what the page's relative
// addresses resolve against (documentBase of the address that answered).
struct Page {
    QString text;
    platform::HtmlDocument document;
    QUrl base;
    // A media address the page wrote, absolute, or none when it is unusable.
    std::optional<QString> media(const std::optional<QString> &written) const { return usableMediaUrl(written, base); }
};
QCoro::Task<Page> fetchPage(Service *service, SiteRequest request);
Page parsePage(QString text, const QUrl &pageUrl, const platform::HtmlParseStop &stop = {});

// A HEAD request that answers below 400 (redirects followed); a failure is no answer.
QCoro::Task<bool> answersHead(Service *service, QString url, platform::HttpHeaders headers = {});
// "https://<host>/"
QString homePage(const char *host);

// --- Decoded JSON ------------------------------------------------------------------------------

// The member of an object, none when the value is no object, the member is missing or null.
const Json *member(const Json *value, const char *key);
const Json *member(const Json &value, const char *key);
const Json *path(const Json *value, std::initializer_list<const char *> keys);
const Json *objectOrNull(const Json *value); // the value when it is an object
bool isObject(const Json *value);
bool isList(const Json *value);
// A value's plain text form: texts as they are, numbers in decimal, booleans; none for missing,
// null, objects and lists.
std::optional<QString> text(const Json *value);
QString textOr(const Json *value, const QString &fallback);
std::optional<double> number(const Json *value);
// A number rounded to the nearest integer (halves away from zero), else fallback.
qint64 rounded(const Json *value, qint64 fallback = 0);
// The object elements of a list (none for anything else).
QList<const Json *> objects(const Json *list);
Json parseJson(const QString &text); // discarded on a parse error or past platform::kMaxJsonDepth

// --- Patterns ------------------------------------------------------------------------------------

QRegularExpression pattern(const QString &expression, bool dotAll = false, bool caseInsensitive = false);
std::optional<QString> firstGroup(const QRegularExpression &expression, const QString &text, int group = 1);
QString unslash(QString text);                                        // every "\/" as "/"
std::optional<QString> unslashed(const std::optional<QString> &text); // unslash of a value, none stays none
// Percent-decoding as decodeURIComponent does it: none when a "%" starts no two hex digits or the
// bytes are no UTF-8.
std::optional<QString> decodeUriComponent(const QString &text);

// --- Formats and results -----------------------------------------------------------------------

MediaFormat format(const QString &quality, qint64 qualityNum, const QString &url, const QString &extension = QStringLiteral("mp4"));
// "<height>p", or fallback for a height below 1.
QString heightLabel(qint64 height, const QString &fallback = QStringLiteral("Original"));
void sortByQuality(MediaFormats &formats); // highest qualityNum first, stable
// url, title, filename, platform, and thumbnail when one is given.
ExtractionResult result(const QString &url, const QString &title, const QString &filename, const QString &platform);
void setThumbnail(ExtractionResult &result, const std::optional<QString> &thumbnail);
// formats and allFormats, when the list holds at least minimum entries.
void setFormats(ExtractionResult &result, const MediaFormats &formats, qsizetype minimum = 2);
// Adds an entry unless its URL was taken before (and, when absolute, unless it begins otherwise than "http").
bool addUnique(MediaFormats &formats, const MediaFormat &entry, bool absoluteOnly);

// --- Failures ----------------------------------------------------------------------------------

// The line: prefix and the error's text, with every link passed through the redaction.
void logFailure(const QString &prefix, const QString &text);
// Awaits the extractor's steps; a failure of any of them writes the prefixed line and gives none.
QCoro::Task<Extraction> guarded(QString prefix, QCoro::Task<Extraction> steps);

} // namespace corvane::extractors::site
