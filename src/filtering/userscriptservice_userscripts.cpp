// User-script installation: links of the script sites turned into code links, libraries (@require,
// https or loopback only, integrity checked when the address names a hash) and resources (@resource),
// and the entry that replaces an earlier script of the same name.
#include "filtering/userscriptservice.h"

#include "filtering/boundedfetch.h"
#include "filtering/logging.h"
#include "filtering/scriptadmission.h"
#include "platform/clock.h"
#include "platform/hostnames.h"
#include "platform/offthreadread.h"

#include <QCryptographicHash>

#include <algorithm>

namespace corvane::filtering {

namespace {

const QString kGreasyFork = QStringLiteral("greasyfork.org");
const QString kSleazyFork = QStringLiteral("sleazyfork.org");
const QString kOpenUserJs = QStringLiteral("openuserjs.org");
const QString kGitHub = QStringLiteral("github.com");
const QString kGitHubRaw = QStringLiteral("raw.githubusercontent.com");
const QByteArray kScriptUserAgent = "Mozilla/5.0 (compatible; Corvane/1.0)";
const QByteArray kScriptAccept = "text/javascript, application/javascript, */*";

QString forLog(const QUrl &url) { return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(); }

QStringList pathSegments(const QUrl &url)
{
    QString path = url.path(QUrl::FullyEncoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path.isEmpty() ? QStringList() : path.split(QLatin1Char('/'));
}

platform::HttpRequest scriptRequest(const QUrl &url, const QByteArray &accept)
{
    platform::HttpRequest request;
    request.url = url;
    request.headers = {{"User-Agent", kScriptUserAgent}, {"Accept", accept}};
    return request;
}

// A download of at most maxBytes: a script, or what is left of the budget its libraries and
// resources share.
FetchLimits scriptLimits(qint64 wholeMs, qint64 maxBytes = UserScriptService::kMaxScriptBytes)
{
    FetchLimits limits;
    limits.wholeMs = wholeMs;
    limits.maxBytes = std::max<qint64>(maxBytes, 0);
    limits.tooLargeDetail = limits.maxBytes >= 1024 * 1024 ? QStringLiteral("The download is larger than %1 MiB").arg(limits.maxBytes / (1024 * 1024))
                                                           : QStringLiteral("The download is larger than %1 KiB").arg(limits.maxBytes / 1024);
    return limits;
}

// The SHA-256 an address's fragment names ("sha256=<hex or base64>", among others separated by
// commas), if any.
std::optional<QByteArray> expectedSha256(const QUrl &url)
{
    const QString fragment = url.fragment(QUrl::FullyDecoded);
    for (const QString &part : fragment.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        const QString item = part.trimmed();
        if (!item.startsWith(QLatin1StringView("sha256"), Qt::CaseInsensitive) || item.size() < 8)
            continue;
        const QString value = item.mid(7);
        if (value.size() == 64 && QRegularExpression(QStringLiteral("^[0-9a-fA-F]+$")).match(value).hasMatch())
            return QByteArray::fromHex(value.toLatin1());
        return QByteArray::fromBase64(value.toLatin1());
    }
    return std::nullopt;
}

} // namespace

QString UserScriptService::normaliseUserScriptUrl(const QString &link)
{
    QString text = link.trimmed();
    if (text.isEmpty())
        return text;
    if (!text.contains(QLatin1StringView("://"))) {
        for (const QString &host : {kGreasyFork, kSleazyFork, kOpenUserJs}) {
            for (const QString &prefix : {host, QStringLiteral("www.") + host}) {
                if (text.startsWith(prefix + QLatin1Char('/'), Qt::CaseInsensitive)) {
                    text = QStringLiteral("https://") + text;
                    break;
                }
            }
            if (text.startsWith(QLatin1StringView("https://")))
                break;
        }
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return text;
    QString host = url.host().toLower();
    if (host.startsWith(QLatin1StringView("www.")))
        host.remove(0, 4);
    const QString path = url.path().toLower();
    const QStringList segments = pathSegments(url);
    if (host == kGitHub && segments.size() >= 5 && segments.at(2) == QLatin1StringView("blob")
        && segments.last().toLower().endsWith(QLatin1StringView(".user.js"))) {
        QStringList raw = segments;
        raw.removeAt(2);
        QUrl out;
        out.setScheme(QStringLiteral("https"));
        out.setHost(kGitHubRaw);
        out.setPath(QLatin1Char('/') + raw.join(QLatin1Char('/')), QUrl::TolerantMode);
        if (url.hasQuery())
            out.setQuery(url.query(QUrl::FullyEncoded), QUrl::TolerantMode);
        return out.toString(QUrl::FullyEncoded);
    }
    if (path.endsWith(QLatin1StringView(".user.js")))
        return text;
    if (host == kGreasyFork || host == kSleazyFork) {
        for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
            if (segments.at(i).compare(QLatin1StringView("scripts"), Qt::CaseInsensitive) != 0)
                continue;
            const QRegularExpressionMatch digits = QRegularExpression(QStringLiteral("^\\d+")).match(segments.at(i + 1));
            if (digits.hasMatch())
                return QStringLiteral("https://%1/scripts/%2.user.js").arg(host, digits.captured());
            break;
        }
    }
    if (host == kOpenUserJs && segments.size() >= 3 && segments.first() == QLatin1StringView("scripts")) {
        QString rest = segments.mid(2).join(QLatin1Char('/'));
        if (rest.endsWith(QLatin1StringView(".user.js"), Qt::CaseInsensitive))
            rest.chop(8);
        return QStringLiteral("https://%1/install/%2/%3.user.js").arg(kOpenUserJs, segments.at(1), rest);
    }
    return text;
}

QString UserScriptService::resourceMimeType(const platform::HttpResponse &reply, const QUrl &url)
{
    static const QRegularExpression mediaType(QStringLiteral("^[a-z0-9!#$&^_.+\\-]+/[a-z0-9!#$&^_.+\\-]+$"));
    const QString declared = QString::fromLatin1(reply.header("Content-Type")).section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (mediaType.match(declared).hasMatch())
        return declared;
    const QString path = url.path().toLower();
    static const std::pair<const char *, const char *> endings[] = {
        {".css", "text/css"}, {".js", "text/javascript"}, {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".webp", "image/webp"}, {".woff", "font/woff"}, {".woff2", "font/woff2"}};
    for (const auto &[ending, type] : endings) {
        if (path.endsWith(QLatin1StringView(ending)))
            return QString::fromLatin1(type);
    }
    return QStringLiteral("application/octet-stream");
}

namespace {

// The review of a script before it is installed; none installs at once.
QCoro::Task<bool> reviewScript(const UserScriptService::ScriptReview &review, const UserScriptService::MetaMap &meta)
{
    if (!review)
        co_return true;
    const QStringList names = meta.value(QStringLiteral("name"));
    // A block without a name reaches the review nameless: the screen names it in its language.
    const QString name = names.isEmpty() ? QString() : names.first().trimmed();
    const QStringList matches = meta.value(QStringLiteral("match")) + meta.value(QStringLiteral("include"));
    const QStringList grants = meta.value(QStringLiteral("grant"));
    // Started here and awaited by name: GCC 12 mishandles temporaries inside a co_await.
    QCoro::Task<bool> answer = review(name, matches, grants);
    co_return co_await answer;
}

// A required library's text, or why it could not be had.
struct Fetched {
    QString text;
    QString failure;
};

// budget: the bytes the script may still pull in, less this library's when it comes. The caller
// awaits at once, so the reference outlives the coroutine.
QCoro::Task<Fetched> fetchLibrary(platform::HttpClient &http, QUrl address, qint64 &budget)
{
    Fetched out;
    QString &failure = out.failure;
    const QString scheme = address.scheme().toLower();
    // Code runs in every matching page: it comes only over https, or from this machine.
    if (!(scheme == QLatin1StringView("https") || (scheme == QLatin1StringView("http") && platform::isLoopbackHost(address.host())))) {
        failure = QStringLiteral("libraries are loaded only over https");
    } else {
        const platform::HttpResult result =
            co_await boundedFetch(http, scriptRequest(address.adjusted(QUrl::RemoveFragment), kScriptAccept), scriptLimits(10000, budget));
        if (!result) {
            failure = failureDetail(result.error());
        } else if (!result->isSuccess()) {
            failure = QStringLiteral("HTTP %1").arg(result->status);
        } else if (const std::optional<QByteArray> hash = expectedSha256(address);
                   hash && QCryptographicHash::hash(result->body, QCryptographicHash::Sha256) != *hash) {
            failure = QStringLiteral("its SHA-256 does not match the one the address names");
        } else if (const std::optional<QString> body = decodeBody(*result, "ISO-8859-1", true)) {
            out.text = *body + u'\n';
            budget -= result->body.size();
        } else {
            failure = QStringLiteral("the library is not valid UTF-8");
        }
    }
    co_return out;
}

// The entry's name, texts, patterns and timing from the script's metadata block; a script without
// a name is called after the last segment of the address it came from.
void describeFromMeta(UserScript &entry, const UserScriptService::MetaMap &meta, const std::optional<QString> &sourceUrl)
{
    const auto first = [&](const char *key, const QString &fallback) {
        const QStringList values = meta.value(QString::fromLatin1(key));
        return values.isEmpty() ? fallback : values.first();
    };
    QString fallbackName = QStringLiteral("Script");
    if (sourceUrl) {
        const QUrl source(*sourceUrl);
        QString path = source.isValid() ? source.path(QUrl::FullyDecoded) : QString();
        if (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        if (!path.isEmpty())
            fallbackName = path.section(QLatin1Char('/'), -1);
    }
    entry.name = first("name", fallbackName);
    entry.description = first("description", QString());
    entry.version = first("version", QStringLiteral("1.0"));
    entry.author = first("author", QString());
    entry.scriptNamespace = first("namespace", QString());
    entry.matchPatterns = meta.value(QStringLiteral("match")) + meta.value(QStringLiteral("include"));
    entry.excludePatterns = meta.value(QStringLiteral("exclude")) + meta.value(QStringLiteral("exclude-match"));
    const QStringList runAt = meta.value(QStringLiteral("run-at"));
    entry.runAt = UserScriptService::normaliseRunAt(runAt.isEmpty() ? std::nullopt : std::optional<QString>(runAt.first()));
    entry.sourceUrl = sourceUrl;
}

// Why the store would keep out the script the block describes, asked before anything is fetched
// (the store holds the entry to the same rules when it joins).
std::optional<ExtensionInstallError> refusalOf(const UserScriptService::MetaMap &meta, const std::optional<QString> &sourceUrl)
{
    if (meta.value(QStringLiteral("require")).size() + meta.value(QStringLiteral("resource")).size() > UserScriptService::kMaxPulledInParts)
        return ExtensionInstallError::failed(QStringLiteral("ext_err_script_parts"),
                                             {{QStringLiteral("n"), QString::number(UserScriptService::kMaxPulledInParts)}});
    UserScript described;
    describeFromMeta(described, meta, sourceUrl);
    return storeRefusal(described);
}

} // namespace

QCoro::Task<InstallResult> UserScriptService::installFromUrl(QString link, ScriptReview review)
{
    const QString normalised = normaliseUserScriptUrl(link);
    const QUrl url(normalised, QUrl::StrictMode);
    if (!url.isValid())
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_script_bad_url"), {}, url.errorString());
    const platform::HttpResult result = co_await boundedFetch(http(), scriptRequest(url, kScriptAccept), scriptLimits(20000));
    if (!result)
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_network"), {}, failureDetail(result.error()));
    const QString text = decodeBody(*result, "ISO-8859-1", false).value_or(QString());
    if (result->status != 200)
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_script_http"), {{QStringLiteral("status"), QString::number(result->status)}});
    if (!text.contains(QLatin1StringView("==UserScript==")))
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_script_not_at_url"));
    QCoro::Task<std::optional<MetaMap>> reading = readMeta(text);
    const std::optional<MetaMap> meta = co_await reading;
    if (!meta)
        co_return ExtensionInstallError::declined();
    QCoro::Task<bool> reviewed = reviewScript(review, *meta);
    if (!co_await reviewed)
        co_return ExtensionInstallError::declined();
    InstallResult installed = co_await installContent(text, *meta, normalised);
    if (installed)
        recordInstallHistory(normalised, installed->name);
    co_return installed;
}

QCoro::Task<InstallResult> UserScriptService::installFromText(QString text, ScriptReview review)
{
    if (!text.contains(QLatin1StringView("==UserScript==")))
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_script_no_block"));
    QCoro::Task<std::optional<MetaMap>> reading = readMeta(text);
    const std::optional<MetaMap> meta = co_await reading;
    if (!meta)
        co_return ExtensionInstallError::declined();
    QCoro::Task<bool> reviewed = reviewScript(review, *meta);
    if (!co_await reviewed)
        co_return ExtensionInstallError::declined();
    co_return co_await installContent(text, *meta);
}

// A block may run to a script's size (megabytes of "// @" lines): it is read on a worker, and the
// install ends quietly when the store stops its reads (nothing is read on after that).
QCoro::Task<std::optional<UserScriptService::MetaMap>> UserScriptService::readMeta(QString text)
{
    QCoro::Task<std::optional<MetaMap>> reading = platform::readOffThread(m_scriptReads, [text = std::move(text)] { return parseMeta(text); });
    co_return co_await reading;
}

void UserScriptService::stopScriptReads()
{
    m_scriptReads.cancel();
    m_scriptReads = platform::CancelToken();
}

QCoro::Task<InstallResult> UserScriptService::installContent(QString text, MetaMap meta, std::optional<QString> sourceUrl)
{
    if (std::optional<ExtensionInstallError> why = refusalOf(meta, sourceUrl))
        co_return *std::move(why);
    // What the lines pull in is held and stored with the script: all of it within a script's size.
    qint64 budget = kMaxScriptBytes;
    QString libraries;
    for (const QString &value : meta.value(QStringLiteral("require"))) {
        const std::optional<QUrl> address = resolveUserScriptAssetUrl(value, sourceUrl);
        if (!address)
            co_return ExtensionInstallError::failed(QStringLiteral("ext_err_script_bad_require"), {{QStringLiteral("url"), value}});
        QCoro::Task<Fetched> fetching = fetchLibrary(http(), *address, budget);
        const Fetched library = co_await fetching;
        libraries += library.text;
        if (!library.failure.isEmpty()) {
            qCWarning(lcExtensions).noquote() << QStringLiteral("[UserScriptService] @require failed (%1):").arg(forLog(*address)) << library.failure;
            co_return ExtensionInstallError::failed(QStringLiteral("ext_err_script_library"), {{QStringLiteral("url"), value}}, library.failure);
        }
    }

    UserScript entry{.id = QStringLiteral("script_%1").arg(platform::Clock::instance().now().toMSecsSinceEpoch()),
                     .name = QStringLiteral("Script")};
    entry.content = libraries.isEmpty() ? text : libraries + u'\n' + text;
    entry.grants = meta.value(QStringLiteral("grant"));

    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &value : meta.value(QStringLiteral("resource"))) {
        const QStringList parts = value.split(blanks, Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        const QString resourceName = parts.first();
        const QString target = parts.mid(1).join(QLatin1Char(' '));
        const std::optional<QUrl> address = resolveUserScriptAssetUrl(target, sourceUrl);
        if (!address) {
            qCWarning(lcExtensions).noquote() << QStringLiteral("[UserScriptService] invalid @resource URL (%1)").arg(value);
            continue;
        }
        const platform::HttpResult result = co_await boundedFetch(http(), scriptRequest(*address, "*/*"), scriptLimits(10000, budget));
        if (!result) {
            qCWarning(lcExtensions).noquote() << QStringLiteral("[UserScriptService] @resource failed (%1 %2):").arg(resourceName, forLog(*address))
                                              << failureDetail(result.error());
            continue;
        }
        if (!result->isSuccess())
            continue;
        budget -= result->body.size();
        entry.resources.insert(resourceName, QString::fromUtf8(result->body));
        entry.resourceUrls.insert(resourceName, QStringLiteral("data:") + resourceMimeType(*result, *address)
                                                    + QStringLiteral(";base64,") + QString::fromLatin1(result->body.toBase64()));
    }
    entry.connectHosts = meta.value(QStringLiteral("connect"));

    describeFromMeta(entry, meta, sourceUrl);

    // The script of that name is replaced; extension entries and built-ins of the same name stay.
    QList<UserScript> kept;
    QStringList replaced;
    for (const UserScript &existing : std::as_const(m_scripts)) {
        if (existing.name == entry.name && existing.sourceType == QLatin1StringView("userscript"))
            replaced.append(existing.id);
        else
            kept.append(existing);
    }
    // Ids are made of the install time: a second script installed within the same millisecond takes
    // the next free one (two entries of one id were one script at the next start, the other lost).
    const auto taken = [&kept](const QString &id) {
        return std::any_of(kept.cbegin(), kept.cend(), [&id](const UserScript &e) { return e.id == id; });
    };
    for (qint64 stamp = platform::Clock::instance().now().toMSecsSinceEpoch(); taken(entry.id); ++stamp)
        entry.id = QStringLiteral("script_%1").arg(stamp);
    kept.append(entry);
    replaceList(kept);
    for (const QString &id : std::as_const(replaced))
        invalidateInjectionCache(id);
    save();
    for (const QString &id : std::as_const(replaced))
        mirrorDeletion(id);
    fire(QStringLiteral("installed"), entry);
    co_return entry;
}

} // namespace corvane::filtering
