/*
 * Fetches a web page and reads a preview (title, description, picture address) from its meta tags.
 * fetch loads the page under a time limit and a size cap, then hands the answer to a worker
 * thread, where read looks up each tag through ogTag. An invalid address or a failed transfer
 * gives an empty Preview, with no error for the caller.
 */
#include "downloadsui/ogfetcher.h"

#include "downloadsui/logging.h"
#include "platform/clock.h"
#include "platform/httpbodytext.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"

#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace corvane::downloadsui {

QByteArray OGFetcher::userAgent()
{
    const QString site = platform::PrefsStore::instance().getString(siteAddressKey).value_or(defaultSiteAddress);
    return "Mozilla/5.0 (compatible; Corvane/1.0; +" + site.toUtf8() + ")";
}

std::optional<QString> OGFetcher::ogTag(const QString &page, const QString &tag)
{
    // Tried in this order, wherever the matches stand in the page. The tag goes into the
    // expression unescaped, so it must hold no special characters; the content must have at least
    // one character, so an empty og:title falls through to twitter:title.
    const QString patterns[] = {
        QStringLiteral("property=\"%1\"\\s+content=\"([^\"]+)\""),
        QStringLiteral("content=\"([^\"]+)\"\\s+property=\"%1\""),
        QStringLiteral("name=\"%1\"\\s+content=\"([^\"]+)\""),
    };
    for (const QString &pattern : patterns) {
        const QRegularExpression expression(pattern.arg(tag), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = expression.match(page);
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

OGFetcher::Preview OGFetcher::read(const QString &page, const QUrl &url)
{
    const auto either = [&page](const char *first, const char *second) {
        auto value = ogTag(page, QLatin1String(first));
        return value ? value : ogTag(page, QLatin1String(second));
    };
    Preview preview;
    preview.title = either("og:title", "twitter:title");
    preview.desc = ogTag(page, QStringLiteral("og:description"));
    std::optional<QString> image = either("og:image", "twitter:image");
    if (image) {
        // Tested before the single slash, which such an address also starts with; otherwise the
        // page's host would be put in front of another host.
        if (image->startsWith(QLatin1String("//")))
            image = QStringLiteral("https:") + *image;
        else if (image->startsWith(QLatin1Char('/')) && url.isValid() && !url.host().isEmpty())
            image = url.scheme() + QStringLiteral("://") + url.host() + *image;
        // A card loads the picture: only web addresses, never a local file or another scheme.
        const QUrl parsed(*image);
        const QString scheme = parsed.scheme().toLower();
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        // An address with no scheme, such as pic.png, is relative and stays as written.
        if (!web && !parsed.isRelative())
            image.reset();
    }
    preview.image = image;
    return preview;
}

QCoro::Task<OGFetcher::Preview> OGFetcher::fetch(platform::HttpClient &http, QUrl url)
{
    if (!url.isValid())
        co_return Preview{};
    platform::HttpRequest request;
    request.url = url;
    request.headers.append({QByteArrayLiteral("User-Agent"), userAgent()});
    request.connectTimeoutMs = timeoutMs;
    request.idleTimeoutMs = timeoutMs;
    // Stopped as the piece that passes it arrives, before it is kept.
    request.maxBodyBytes = bodyCap;
    QPointer<platform::HttpTransfer> transfer = http.start(request);
    if (!transfer)
        co_return Preview{};
    // Limits the transfer as a whole: the idle limit alone would let a page that keeps sending
    // small pieces run on.
    platform::TimerHandle limit = platform::Clock::instance().singleShot(timeoutMs, transfer, [t = transfer.data()] {
        t->cancel(QStringLiteral("no answer within 6 s"));
    });
    const platform::HttpResult result = co_await transfer->waitForFinished();
    // Stopped before the transfer is released, so the timer cannot cancel one that has already
    // ended.
    limit.cancel();
    if (transfer)
        transfer->deleteLater();
    if (!result) {
        qCDebug(lcDownloadsUi) << "page preview failed:" << result.error().message;
        co_return Preview{};
    }
    // Error pages carry meta tags too: the status does not matter.
    // Decoded on the worker too: the charset is the page's choice, and some are slow.
    QFuture<Preview> parsing = QtConcurrent::run([response = result.value(), url] { return read(platform::httpBodyText(response), url); });
    Preview preview = co_await parsing;
    co_return preview;
}

} // namespace corvane::downloadsui
