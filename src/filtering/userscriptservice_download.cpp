// Package downloads from the two extension stores: by store id from the package update endpoint,
// by package address, and by add-on slug through the add-on API. Each downloads into memory,
// reports progress, asks the caller's confirmation with the package's permissions and only then
// installs.
#include "filtering/userscriptservice.h"

#include "filtering/boundedfetch.h"
#include "filtering/crxsignature.h"
#include "filtering/logging.h"
#include "filtering/packagereview.h"
#include "i18n/catalogdata.h"
#include "platform/clock.h"
#include "platform/clockdelay.h"
#include "platform/servicehosts.h"

#include <QCoro/QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent>

namespace corvane::filtering {

namespace {

// The add-on store's host as the messages name it (the requests go to the ServiceHosts entries).
const QString kAddonsHost = QStringLiteral("addons.mozilla.org");
// States the same version, 136.0.7103.49, as the prodversion parameter in installFromExtensionId.
// The two are separate literals, so a change to one needs the same change in the other to keep the
// request consistent.
const QByteArray kStoreUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                   "Chrome/136.0.7103.49 Safari/537.36";
const QByteArray kPackageUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:120.0) Gecko/20100101 Firefox/120.0";

// What a finished download hands back, whatever its HTTP status: a 404 arrives here as a value,
// not as an error. Callers therefore check status themselves before they look at the body.
struct PackageReply {
    int status = 0;
    QByteArray reason;
    QByteArray body;
};

// Query, fragment and user info are dropped, so a log line never carries parameters or credentials
// from the address. The store request thus logs without its x parameter, which is why the id is
// logged on its own.
QString forLog(const QUrl &url) { return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString(); }

// Cuts the first "Exception: " (11 characters) and keeps the text on both sides: "Exception:
// socket closed" becomes "socket closed". Text without the marker comes back unchanged.
QString withoutException(QString text)
{
    const qsizetype at = text.indexOf(QLatin1StringView("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

// Formats up to four leading bytes for the log; a body starting "<!DO" gives "3c 21 44 4f". The
// cast to quint8 keeps bytes from 0x80 up from being formatted as negative numbers where char is
// signed.
QString hexHead(const QByteArray &body)
{
    QStringList bytes;
    for (const char byte : body.left(4))
        bytes.append(QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0')));
    return bytes.join(QLatin1Char(' '));
}

// One download of a package into memory. The store path reports progress before the body and
// throttles by a change of one percentage point or 33 ms (100 ms without a size); the package
// path reports every 33 ms with an unclamped fraction. Both cap the body at 100 MiB.
QCoro::Task<platform::Result<PackageReply, QString>> downloadPackage(platform::HttpClient &http, QUrl url, bool storePath,
                                                                     UserScriptService::InstallProgress onProgress)
{
    platform::HttpRequest request;
    request.url = url;
    request.headers = {{"User-Agent", storePath ? kStoreUserAgent : kPackageUserAgent},
                       {"Accept", "*/*"},
                       {"Accept-Language", "en-US,en;q=0.9"},
                       {"Connection", "keep-alive"}};
    // The reply head within 30 s (60 s for a package address), redirects included; then no gap in
    // the body longer than 5 s.
    request.connectTimeoutMs = storePath ? 30000 : 60000;
    request.idleTimeoutMs = 5000;
    platform::Clock &clock = platform::Clock::instance();
    // What the head and body callbacks share. total stays empty unless the head states a positive
    // length, so it can be divided by. lastFraction starts at -1, a full step below any clamped
    // fraction, so the store path's first body report with a known size passes at once.
    struct Throttle {
        std::optional<qint64> total;
        double lastFraction = -1;
        qint64 lastReport = 0;
        qint64 received = 0;
    };
    // Shared ownership, because both callbacks hold it and this coroutine reads total again after
    // the fetch has ended.
    auto throttle = std::make_shared<Throttle>();
    // Dated one second back so that the store path's first body report passes its 33 ms or 100 ms
    // limit without waiting.
    throttle->lastReport = clock.nowMs() - 1000;
    FetchLimits limits;
    limits.headMs = request.connectTimeoutMs;
    limits.maxBytes = UserScriptService::kMaxPackageBytes;
    limits.tooLargeDetail = storePath ? QStringLiteral("CRX too large (>100MB)") : QStringLiteral("Add-on too large (>100MB)");
    limits.onHead = [throttle, storePath, onProgress, &clock](const platform::HttpResponse &head) {
        if (head.contentLength > 0)
            throttle->total = head.contentLength;
        // The package path restarts its interval at the head, so its first report comes more than
        // 33 ms later. The store path keeps the older stamp, since it reports from the head itself
        // just below.
        throttle->lastReport = storePath ? throttle->lastReport : clock.nowMs();
        if (storePath && onProgress)
            onProgress(throttle->total ? std::optional<double>(0.0) : std::nullopt, 0, throttle->total.value_or(0));
    };
    limits.onBody = [throttle, storePath, onProgress, &clock](qint64 received, qint64) {
        throttle->received = received;
        if (!onProgress)
            return;
        const qint64 now = clock.nowMs();
        // Either condition is enough. With 2,000,000 bytes in total and the last report at 0.50,
        // 1,030,000 bytes (0.515) are reported at once, while 1,010,000 (0.505) wait until 33 ms
        // have passed since that report.
        if (storePath && throttle->total) {
            // The clamp holds the fraction at 1.0 should more bytes arrive than the head stated.
            const double fraction = std::clamp(double(received) / double(*throttle->total), 0.0, 1.0);
            if (std::abs(fraction - throttle->lastFraction) >= 0.01 || now - throttle->lastReport >= 33) {
                throttle->lastFraction = fraction;
                throttle->lastReport = now;
                onProgress(fraction, received, *throttle->total);
            }
        } else if (storePath) {
            // Without a size there is no fraction to compare, so time alone decides. The total is
            // given as 0 here, while the package path gives -1 for an unknown size; a progress
            // callback used with both paths has to accept either.
            if (now - throttle->lastReport >= 100) {
                throttle->lastReport = now;
                onProgress(std::nullopt, received, 0);
            }
        } else if (now - throttle->lastReport > 33) {
            throttle->lastReport = now;
            onProgress(throttle->total ? std::optional<double>(double(received) / double(*throttle->total)) : std::nullopt,
                       received, throttle->total.value_or(-1));
        }
    };
    const platform::HttpResult result = co_await boundedFetch(http, request, limits);
    if (!result)
        co_return failureDetail(result.error());
    // The throttle may have swallowed the last chunk, so a closing report brings the fraction to
    // 1.0. The store path sends it only when the size was known; the package path sends it in any
    // case, with no fraction and a total of -1 when it was not. It comes before the caller has
    // looked at the status, so 1.0 means received, not accepted.
    if (onProgress && (throttle->total || !storePath))
        onProgress(throttle->total ? std::optional<double>(1.0) : std::nullopt, result->bodyBytes,
                   throttle->total.value_or(-1));
    co_return PackageReply{result->status, result->reason, result->body};
}

// The permission review of a downloaded package: none when the user approved it.
QCoro::Task<std::optional<ExtensionInstallError>> reviewPackage(QByteArray bytes, std::optional<QString> name,
                                                                UserScriptService::ConfirmInstall confirm)
{
    QCoro::Task<platform::Result<ExtensionPermissionPreview, ExtensionInstallError>> inspecting = inspectPackageOffThread(bytes, name);
    const platform::Result<ExtensionPermissionPreview, ExtensionInstallError> preview = co_await inspecting;
    // A package that cannot be read ends here with the reader's error, and the user is not asked.
    if (!preview)
        co_return preview.error();
    // A missing confirm counts as a refusal, so a caller that passes none gets declined() and
    // nothing is installed.
    const bool approved = confirm ? co_await confirm(*preview) : false;
    if (!approved)
        co_return ExtensionInstallError::declined();
    co_return std::nullopt;
}

QUrl addonPage(const QString &slug)
{
    QUrl url = platform::ServiceHosts::instance().url(QString::fromLatin1(UserScriptService::kAddonsService),
                                                      QStringLiteral("/firefox/addon/"));
    // The path is read fully encoded and set in TolerantMode, which takes the %XX sequences as
    // already encoded; setPath's default mode would turn each % into %25. A slug "a/b" ends up as
    // the single segment "a%2Fb".
    url.setPath(url.path(QUrl::FullyEncoded) + QString::fromLatin1(QUrl::toPercentEncoding(slug)) + QLatin1Char('/'),
                QUrl::TolerantMode);
    return url;
}

// Sorts a download failure into a message by the words in its text, so it depends on the wording
// failureDetail produces. The first match wins: "Connection timeout" is a timeout because that
// test precedes the one for "connection". A text with none of the words, such as "CRX too large
// (>100MB)", becomes the general network error. The detail keeps the original letter case.
ExtensionInstallError storeFailure(const QString &failure)
{
    const QString lower = failure.toLower();
    const QString detail = withoutException(failure);
    if (lower.contains(QLatin1StringView("timeout")))
        return ExtensionInstallError::failed(QStringLiteral("ext_err_store_timeout"), {}, detail);
    if (lower.contains(QLatin1StringView("handshake")) || lower.contains(QLatin1StringView("certificate"))
        || lower.contains(QLatin1StringView("tls")))
        return ExtensionInstallError::failed(QStringLiteral("ext_err_store_secure"), {}, detail);
    if (lower.contains(QLatin1StringView("socket")) || lower.contains(QLatin1StringView("connection"))
        || lower.contains(QLatin1StringView("host lookup")))
        return ExtensionInstallError::failed(QStringLiteral("ext_err_store_connect"), {}, detail);
    return ExtensionInstallError::failed(QStringLiteral("ext_err_network"), {}, detail);
}

i18n::Params statusOf(int status) { return {{QStringLiteral("status"), QString::number(status)}}; }
i18n::Params hostOf(const QString &host) { return {{QStringLiteral("host"), host}}; }

} // namespace

// Runs in a fixed order: download with retries, check of status and leading bytes, signature check
// against id, the user's review, then the install. Each step returns its own error and stops the
// ones after it, so the store is changed only by the last.
QCoro::Task<InstallResult> UserScriptService::installFromExtensionId(QString id, ConfirmInstall confirm,
                                                                     std::optional<QString> name, InstallProgress onProgress)
{
    QUrl url = platform::ServiceHosts::instance().url(QString::fromLatin1(kWebStoreUpdateService), QStringLiteral("/service/update2/crx"));
    // The inner parameters travel as the value of one outer parameter, x, so their = and & must be
    // escaped: id "abc" gives x=id%3Dabc%26installsource%3Dondemand%26uc. Unescaped, the & would
    // split them into parameters of the outer query.
    const QByteArray x = QUrl::toPercentEncoding(QStringLiteral("id=%1&installsource=ondemand&uc").arg(id));
    url.setQuery(QStringLiteral("response=redirect&prodversion=136.0.7103.49&acceptformat=crx3,crx2&x=") + QString::fromLatin1(x),
                 QUrl::StrictMode);
    qCInfo(lcExtensions).noquote() << QStringLiteral("[CRX] install start \u2014 id=") + id;
    qCInfo(lcExtensions).noquote() << "[CRX] GET" << forLog(url);

    // One wait after each of the first three attempts, 14 s in all. The attempt number minus one
    // is the index, so raising the number of attempts needs more entries here.
    static constexpr int kWaitsMs[] = {2000, 4000, 8000};
    platform::Result<PackageReply, QString> reply = QStringLiteral("not started");
    for (int attempt = 1; attempt <= 4; ++attempt) {
        reply = co_await downloadPackage(http(), url, true, onProgress);
        // Any HTTP reply ends the loop, error statuses included; only a download that failed to
        // complete is tried again.
        if (reply)
            break;
        // Must come before the wait is looked up: attempt 4 would index one past the end of
        // kWaitsMs.
        if (attempt == 4) {
            qCWarning(lcExtensions).noquote() << "[CRX] retry 3 also failed:" << reply.error() << "\u2014 giving up";
            break;
        }
        const int wait = kWaitsMs[attempt - 1];
        qCWarning(lcExtensions).noquote() << QStringLiteral("[CRX] attempt %1 failed: %2 \u2014 retrying in %3s\u2026")
                                                 .arg(attempt)
                                                 .arg(reply.error())
                                                 .arg(wait / 1000);
        platform::ClockDelay delay{wait, this};
        co_await delay;
    }
    if (!reply)
        co_return storeFailure(reply.error());

    const PackageReply &answer = *reply;
    qCInfo(lcExtensions).noquote() << QStringLiteral("[CRX] response \u2014 status=%1 len=%2").arg(answer.status).arg(answer.body.size());
    // Tested before the other statuses, so a refusal with a body under 256 bytes is also reported
    // as unavailable rather than refused.
    if (answer.status == 204 || answer.body.size() < 256) {
        qCWarning(lcExtensions).noquote() << "[CRX] empty/short response (likely no-update XML)";
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_store_unavailable"));
    }
    if (answer.status == 200) {
        // Accepts the CRX magic or a ZIP local file header. This only sorts out replies of another
        // kind, such as a web page; whether the package belongs to id is decided by the signature
        // check below.
        if (!answer.body.startsWith("Cr24") && !answer.body.startsWith(QByteArray("PK\x03\x04", 4))) {
            qCWarning(lcExtensions).noquote() << "[CRX] response is not a CRX/ZIP \u2014 first 4 bytes:" << hexHead(answer.body);
            co_return ExtensionInstallError::failed(QStringLiteral("ext_err_store_unexpected"));
        }
        qCInfo(lcExtensions).noquote() << "[CRX] valid CRX received \u2014 parsing manifest\u2026";
    } else if (answer.status == 401 || answer.status == 403) {
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_store_refused"), statusOf(answer.status));
    } else {
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_store_failed"), statusOf(answer.status));
    }

    // The package must be the one asked for: signed for this id, archive included.
    const std::optional<QString> unsigned_ = co_await QtConcurrent::run(&CrxSignature::verify, answer.body, id);
    // A value here is the failure; an empty optional means the check passed.
    if (unsigned_) {
        qCWarning(lcExtensions).noquote() << "[CRX] signature check failed for" << id;
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_not_signed"), {{QStringLiteral("id"), id}});
    }
    // Comes after the signature check, so the user is asked only about a package that passed it.
    if (const std::optional<ExtensionInstallError> refused = co_await reviewPackage(answer.body, name, confirm))
        co_return *refused;
    // The install gets the extension's detail page as its source, not the long update request the
    // bytes came from.
    const QUrl detail = platform::ServiceHosts::instance().url(QString::fromLatin1(kWebStoreService), QStringLiteral("/detail/") + id);
    co_return co_await installFromCrxBytes(answer.body, name, detail.toString());
}

// Also the second half of installFromAmoSlug, which passes the slug along. The slug affects
// neither the download nor the checks, only the source address handed to the install.
QCoro::Task<InstallResult> UserScriptService::installFromXpiUrl(QString url, ConfirmInstall confirm, std::optional<QString> name,
                                                                std::optional<QString> amoSlug, InstallProgress onProgress)
{
    const QUrl address(url);
    qCInfo(lcExtensions).noquote() << "[XPI]   downloading" << forLog(address);
    platform::Result<PackageReply, QString> reply = QStringLiteral("not started");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        reply = co_await downloadPackage(http(), address, false, onProgress);
        if (reply)
            break;
        qCWarning(lcExtensions).noquote() << QStringLiteral("[XPI]   attempt %1 failed: %2").arg(attempt).arg(reply.error());
        // Two attempts with 2 s between them; the second failure falls through to the error below
        // without a wait.
        if (attempt == 1) {
            platform::ClockDelay delay{2000, this};
            co_await delay;
        }
    }
    if (!reply)
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_network"), {}, withoutException(reply.error()));
    const PackageReply &answer = *reply;
    if (answer.status != 200)
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_addon_failed"), statusOf(answer.status));
    qCInfo(lcExtensions).noquote() << QStringLiteral("[XPI]   downloaded %1 bytes \u2014 parsing as ZIP\u2026").arg(answer.body.size());
    // Only a ZIP local file header is accepted, so a package with a CRX header is refused on this
    // path.
    if (answer.body.size() <= 3 || !answer.body.startsWith(QByteArray("PK\x03\x04", 4)))
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_addon_not_xpi"), hostOf(kAddonsHost));
    // With a slug the source is the add-on's page; without one it is the address the caller gave.
    const QString source = amoSlug ? addonPage(*amoSlug).toString() : url;
    if (const std::optional<ExtensionInstallError> refused = co_await reviewPackage(answer.body, name, confirm))
        co_return *refused;
    co_return co_await installFromXpiBytes(answer.body, name, source);
}

// Turns a slug into a package address through the add-on API, then leaves download, review and
// install to installFromXpiUrl. Progress is reported only from that second request on.
QCoro::Task<InstallResult> UserScriptService::installFromAmoSlug(QString slug, ConfirmInstall confirm, std::optional<QString> name,
                                                                 InstallProgress onProgress)
{
    slug = slug.trimmed();
    // Loops, so repeated slashes go too: "//dark-mode/" becomes "dark-mode", and "//" becomes
    // empty and is refused below. Spaces are trimmed before this, so those inside the slashes
    // stay.
    while (slug.startsWith(QLatin1Char('/')))
        slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('/')))
        slug.chop(1);
    if (slug.isEmpty())
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_addon_no_slug"));
    // One path segment, whatever the slug holds (it can come from a catalog reply).
    QUrl api = platform::ServiceHosts::instance().url(QString::fromLatin1(kAddonsApiService), QStringLiteral("/api/v5/addons/addon/"));
    api.setPath(api.path(QUrl::FullyEncoded) + QString::fromLatin1(QUrl::toPercentEncoding(slug)) + QLatin1Char('/'),
                QUrl::TolerantMode);
    api.setQuery(QStringLiteral("lang=en-US"));
    qCInfo(lcExtensions).noquote() << QStringLiteral("[XPI] install start \u2014 slug=") + slug;
    qCInfo(lcExtensions).noquote() << "[XPI]   GET" << forLog(api);

    platform::HttpRequest request;
    request.url = api;
    request.headers = {{"Accept", "application/json"},
                       {"User-Agent", QByteArray("Mozilla/5.0 (compatible; Corvane/1.0; +") + i18n::data::productUrl().toUtf8() + ")"},
                       {"Accept-Language", "en-US,en;q=0.9"}};
    request.connectTimeoutMs = 30000;
    request.idleTimeoutMs = 30000;
    FetchLimits limits;
    // Limits the whole exchange to 30 s, on top of the request's own connect and idle limits, so a
    // reply that trickles in cannot hold the install open.
    limits.wholeMs = 30000;
    limits.maxBytes = kMaxScriptBytes;
    const platform::HttpResult result = co_await boundedFetch(http(), request, limits);
    if (!result) {
        // Both timeout codes give one message that names the host; other failures become the
        // network error with their detail.
        const bool timeout = result.error().code == platform::HttpError::Code::ConnectTimeout
                             || result.error().code == platform::HttpError::Code::IdleTimeout;
        if (timeout)
            co_return ExtensionInstallError::failed(QStringLiteral("ext_err_addon_timeout"), hostOf(kAddonsHost));
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_network"), {}, failureDetail(result.error()));
    }
    if (result->status == 404)
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_addon_not_listed"), hostOf(kAddonsHost));
    if (result->status != 200)
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_addon_http"), statusOf(result->status));
    const std::optional<QString> text = decodeBody(*result, "UTF-8", false);
    // Text that could not be decoded becomes an empty string, which is no JSON object, so it ends
    // in the same bad-reply error as malformed JSON.
    const QJsonDocument doc = QJsonDocument::fromJson(text.value_or(QString()).toUtf8());
    if (!doc.isObject())
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_addon_bad_reply"));
    QString address;
    QString version;
    if (const QJsonValue current = doc.object().value(QLatin1StringView("current_version")); current.isObject()) {
        const QJsonObject object = current.toObject();
        version = object.value(QLatin1StringView("version")).toString();
        // A missing or non-object "file" reads as an empty object and its "url" as undefined, so
        // the chain needs no checks of its own and falls to the "files" list.
        const QJsonValue fileUrl = object.value(QLatin1StringView("file")).toObject().value(QLatin1StringView("url"));
        if (fileUrl.isString()) {
            address = fileUrl.toString();
        } else {
            // The first entry with a text url wins. A missing or empty list runs no turn and
            // leaves the address empty, which the check below reports as no download.
            for (const QJsonValue &file : object.value(QLatin1StringView("files")).toArray()) {
                if (file.isObject() && file.toObject().value(QLatin1StringView("url")).isString()) {
                    address = file.toObject().value(QLatin1StringView("url")).toString();
                    break;
                }
            }
        }
    }
    if (address.isEmpty())
        co_return ExtensionInstallError::failed(QStringLiteral("ext_err_addon_no_download"), hostOf(kAddonsHost));
    qCInfo(lcExtensions).noquote() << "[XPI]   resolved \u2192" << forLog(QUrl(address)) << QStringLiteral("ver=") + version;
    // version is used for the log line only; the install works from the address, and the slug
    // makes the add-on's page its source.
    co_return co_await installFromXpiUrl(address, confirm, name, slug, onProgress);
}

} // namespace corvane::filtering
