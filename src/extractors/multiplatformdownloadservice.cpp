/*
 * Runs the extraction of one link and keeps the state the service's operations share.
 * fetchVideoUrl() normalises the link and repeats dispatch(), which picks an extractor by site
 * key, falls back to generic(), expands a bare HLS playlist and words a missing title. Control can
 * return from an await after the service was destroyed, closed or moved to a new round, so both
 * coroutines check before they touch members again. Downloads are reached separately, through
 * tokens that registerDownload() stores and cancel() takes.
 */
#include "extractors/multiplatformdownloadservice.h"

#include <QSet>

#include "extractors/logging.h"
#include "extractors/sitehosts.h"
#include "extractors/sitesupport.h"

#include "i18n/catalogregistry.h"
#include "i18n/downloadstrings.h"
#include "platform/clockdelay.h"
#include "platform/logging.h"

#include <QPointer>
#include <QtGlobal>

namespace corvane::extractors {

namespace {

using Operation = QCoro::Task<MultiPlatformDownloadService::Extraction> (MultiPlatformDownloadService::*)(QString);

// A site extractor's fallback title ("Naver Video") in the app's language, and the file name made
// of it.
void wordFallbackTitle(ExtractionResult &found)
{
    // The title is matched whole, so a real title that merely contains a fallback wording is left
    // alone.
    const QString written = found.text(QStringLiteral("title"));
    for (const SiteHosts::FallbackTitle &fallback : SiteHosts::fallbackTitles()) {
        if (written != QLatin1StringView(fallback.written))
            continue;
        const QString title = MultiPlatformDownloadService::clean(
            i18n::catalogText(QStringLiteral("quick_download"), QString::fromLatin1(fallback.phraseKey), {{QStringLiteral("site"), QString::fromLatin1(fallback.site)}}));
        // With no usable translation the extractor's own wording stays, in the title and the file
        // name alike.
        if (title.isEmpty())
            return;
        found.insert(QStringLiteral("title"), title);
        const QString name = found.text(QStringLiteral("filename"));
        // Only the leading title is swapped, which keeps the rest: "Naver Video.mp4" becomes the
        // translated title followed by ".mp4". A file name that begins otherwise is not touched.
        if (name.startsWith(written))
            found.insert(QStringLiteral("filename"), title + name.mid(written.size()));
        return;
    }
}

// A page that names no title leaves it empty (its file name is the bare extension): the page readers
// run off the thread that reads the catalogs. It is worded here, in the app's language, as is a
// site extractor's fallback title.
void wordUntitled(ExtractionResult &found)
{
    if (!found.text(QStringLiteral("title")).isEmpty()) {
        wordFallbackTitle(found);
        return;
    }
    const QString title = MultiPlatformDownloadService::clean(i18n::QuickDownloadStrings::get(QStringLiteral("untitled_video")));
    found.insert(QStringLiteral("title"), title);
    const QString name = found.text(QStringLiteral("filename"));
    // A name such as ".mp4" gets the title put before it; a name that already has a stem is kept.
    if (name.startsWith(u'.'))
        found.insert(QStringLiteral("filename"), title + name);
}

// Pairs a site key with a member coroutine, so the table needs no instance; registerExtractors()
// binds the entries to one.
struct Route {
    const char *key;
    Operation operation;
};

// The dispatch table: site key to the extractor that serves it. "bbc" is served by the news
// extractor; "generic" is the fall-back every other key ends in when its extractor finds nothing.
const Route kRoutes[] = {
    {"reddit", &MultiPlatformDownloadService::reddit},
    {"vimeo", &MultiPlatformDownloadService::vimeo},
    {"dailymotion", &MultiPlatformDownloadService::dailymotion},
    {"bilibili", &MultiPlatformDownloadService::bilibili},
    {"douyin", &MultiPlatformDownloadService::douyin},
    {"twitch", &MultiPlatformDownloadService::twitch},
    {"vk", &MultiPlatformDownloadService::vk},
    {"rutube", &MultiPlatformDownloadService::rutube},
    {"rumble", &MultiPlatformDownloadService::rumble},
    {"bitchute", &MultiPlatformDownloadService::bitchute},
    {"weibo", &MultiPlatformDownloadService::weibo},
    {"streamable", &MultiPlatformDownloadService::streamable},
    {"imgur", &MultiPlatformDownloadService::imgur},
    {"soundcloud", &MultiPlatformDownloadService::soundcloud},
    {"flickr", &MultiPlatformDownloadService::flickr},
    {"newgrounds", &MultiPlatformDownloadService::newgrounds},
    {"kick", &MultiPlatformDownloadService::kick},
    {"naver", &MultiPlatformDownloadService::naver},
    {"redgifs", &MultiPlatformDownloadService::redgifs},
    {"coub", &MultiPlatformDownloadService::coub},
    {"odysee", &MultiPlatformDownloadService::odysee},
    {"peertube", &MultiPlatformDownloadService::peertube},
    {"bbc", &MultiPlatformDownloadService::news},
    {"tube", &MultiPlatformDownloadService::tube},
    {"news", &MultiPlatformDownloadService::news},
    {"generic", &MultiPlatformDownloadService::generic},
};

// Marks the one key that registerExtractors() leaves out and for which dispatch() goes straight to
// generic().
const QString kGeneric = QStringLiteral("generic");

// Builds the log line for a failed request. Status 522 on attempt 2 gives "[MPDS] attempt 2 error
// (CF 522): ..." with the message redacted.
QString attemptFailureLine(int attempt, const HttpFailure &failure)
{
    const int status = failure.status();
    // Cloudflare's own 520 to 526 codes are marked, as they tell of trouble between it and the
    // site's server; for other statuses the mark is empty.
    const QString cloudflare = status >= 520 && status <= 526 ? QStringLiteral("(CF %1)").arg(status) : QString();
    // The mark and the message go in through one two-argument arg() call, so a "%1" inside the
    // message, as percent-encoded text may hold, is not taken for a placeholder.
    return QStringLiteral("[MPDS] attempt %1 error %2: %3")
        .arg(attempt)
        .arg(cloudflare, platform::redactUrlsInText(failure.message()));
}

QString attemptFailureLine(int attempt, const QString &text)
{
    // The free text is inserted last, so percent signs in it are not replaced by a later arg().
    return QStringLiteral("[MPDS] attempt %1 error: %2").arg(attempt).arg(platform::redactUrlsInText(text));
}

} // namespace

namespace {
// The services that live, by address.
QSet<const MultiPlatformDownloadService *> &liveServices()
{
    // Created on first use and shared by all instances. It has no lock, so services must be made,
    // asked about and destroyed on one thread.
    static QSet<const MultiPlatformDownloadService *> live;
    return live;
}
} // namespace

// The client is a QObject child and is deleted with the service. The ffmpeg runner is held by
// reference only.
MultiPlatformDownloadService::MultiPlatformDownloadService(const platform::FfmpegRunner &ffmpeg, QObject *parent)
    : QObject(parent)
    , m_client(new SiteClient(this))
    , m_ffmpeg(ffmpeg)
{
    m_client->setDefaultHeaders(baseHeaders());
    registerExtractors();
    liveServices().insert(this);
}

// The address is removed before the members and the child client go, so isAlive() already answers
// false while they are torn down.
MultiPlatformDownloadService::~MultiPlatformDownloadService() { liveServices().remove(this); }

bool MultiPlatformDownloadService::isAlive(const MultiPlatformDownloadService *service)
{
    // The pointer is never dereferenced, which is why a dangling one may be passed; null gives
    // false.
    return service && liveServices().contains(service);
}

void MultiPlatformDownloadService::registerExtractors()
{
    for (const Route &route : kRoutes) {
        // The generic entry is skipped because dispatch() calls generic() directly, as its last
        // resort.
        if (!route.operation || QLatin1String(route.key) == kGeneric)
            continue;
        // Copied so that the lambda holds the member pointer itself. It also holds this, which is
        // sound as the map is a member of the same object.
        const Operation operation = route.operation;
        m_extractors.insert(QString::fromLatin1(route.key),
                            [this, operation](QString url) { return (this->*operation)(std::move(url)); });
    }
}

QStringList MultiPlatformDownloadService::dispatchKeys()
{
    QStringList keys;
    // Follows the table's order, so "generic" must stay its last row for callers that rely on it
    // coming last.
    for (const Route &route : kRoutes)
        keys.append(QString::fromLatin1(route.key));
    return keys;
}

void MultiPlatformDownloadService::setExtractor(const QString &key, Extractor extractor)
{
    // Replaces an existing entry. One stored under "generic" is not consulted, since dispatch()
    // does not look that key up.
    m_extractors.insert(key, std::move(extractor));
}

const QStringList &MultiPlatformDownloadService::userAgents()
{
    // Order matters: desktopUserAgent() takes the first entry, and baseHeaders() steps through the
    // list by retry count.
    static const QStringList agents = {
        QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/124.0.0.0 Safari/537.36"),
        QStringLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/124.0.0.0 Safari/537.36"),
        QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       "Chrome/124.0.0.0 Safari/537.36"),
        QStringLiteral("Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
                       "Gecko) Version/17.4 Mobile/15E148 Safari/604.1"),
    };
    return agents;
}

platform::HttpHeaders MultiPlatformDownloadService::baseHeaders(const std::optional<QString> &referer) const
{
    const qint64 count = qint64(userAgents().size());
    // Wraps the count into the list: with four agents, count 5 gives index 1. Adding count before
    // the second remainder keeps a negative value in range too, so -1 would give 3.
    const qint64 index = ((m_retryCount % count) + count) % count;
    platform::HttpHeaders headers{
        {"User-Agent", userAgents().at(index).toUtf8()},
        {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
        {"Accept-Language", "en-US,en;q=0.9"},
        // Kept in the set as sites expect it; SiteClient leaves the header itself to the HTTP client,
        // which asks for what it can decompress.
        {"Accept-Encoding", "gzip, deflate, br"},
        {"Connection", "keep-alive"},
        {"Upgrade-Insecure-Requests", "1"},
    };
    // Only an absent referer leaves the header out; a present but empty string still adds it.
    if (referer)
        headers.emplaceBack("Referer", referer->toUtf8());
    return headers;
}

QCoro::Task<MultiPlatformDownloadService::Extraction> MultiPlatformDownloadService::fetchVideoUrl(QString input)
{
    const QString url = normalizeUrl(input);
    if (url.isEmpty())
        co_return std::nullopt;
    // Left to the in-app browser's media detection.
    if (shouldPreferBrowserDetection(url))
        co_return std::nullopt;

    // The service may go while a step is awaited (its owner destroyed it unclosed): nothing of it is
    // touched after that.
    const QPointer<MultiPlatformDownloadService> self(this);
    // Remembered so that a later stopExtractions() is noticed, while an extraction started after
    // it takes the new number and runs on.
    const quint64 round = m_extractionRound;
    // self is tested first, because the other two conditions read members through this.
    const auto ended = [this, self, round] { return !self || m_client->isClosed() || m_extractionRound != round; };
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (ended())
            co_return std::nullopt;
        if (attempt >= 2) {
            // Raised before the headers are built, so that the retry goes out with the next agent.
            // The count is not reset between links, so the next link starts with the agent last
            // used.
            ++m_retryCount;
            m_client->setDefaultHeaders(baseHeaders());
            // Attempt 2 waits 350 ms and attempt 5 waits 1400 ms, so with five attempts the 2000
            // ms ceiling is not reached.
            platform::ClockDelay pause{qBound(350, (attempt - 1) * 350, 2000), this};
            co_await pause;
            if (ended())
                co_return std::nullopt;
        }
        Extraction result;
        QString failure;
        // An exception is turned into text and ends only this attempt; the loop then goes on.
        try {
            auto pass = dispatch(url);
            result = co_await pass;
        } catch (const HttpFailure &error) {
            failure = attemptFailureLine(attempt, error);
        } catch (const std::exception &error) {
            failure = attemptFailureLine(attempt, QString::fromUtf8(error.what()));
        }
        // Comes before the logging and the result, so a stopped extraction reports neither, even
        // when it had found something.
        if (ended())
            co_return std::nullopt;
        if (!failure.isEmpty())
            logLine(failure);
        // An attempt that finds nothing without an exception is retried as well.
        if (result)
            co_return result;
    }
    co_return std::nullopt;
}

QCoro::Task<MultiPlatformDownloadService::Extraction> MultiPlatformDownloadService::dispatch(QString url)
{
    const QString key = platform(url);
    Extraction result;
    const auto extractor = m_extractors.constFind(key);
    // What an extractor read from a page or an answer is made absolute against the link; a result
    // whose media address no request could fetch counts as none found.
    const auto settled = [&url](Extraction found, const QString &by) -> Extraction {
        if (found && !site::settleMediaUrls(*found, QUrl(url))) {
            logLine(QStringLiteral("[MPDS/%1] no usable media address").arg(by));
            return std::nullopt;
        }
        return found;
    };
    const QPointer<MultiPlatformDownloadService> self(this);
    // A key without an entry goes to the generic extractor. An exception from the site's extractor
    // leaves dispatch() at once, so the fall-back does not run in that pass.
    if (key != kGeneric && extractor != m_extractors.constEnd()) {
        auto site = (*extractor)(url);
        Extraction found = co_await site;
        if (!self)
            co_return std::nullopt;
        result = settled(std::move(found), key);
    }
    // Also reached when the site's extractor did find something but settled() rejected its media
    // address.
    if (!result) {
        auto fallback = generic(url);
        Extraction found = co_await fallback;
        if (!self)
            co_return std::nullopt;
        result = settled(std::move(found), kGeneric);
    }
    // A bare HLS playlist is offered as its variants.
    if (result && result->value(QStringLiteral("formats")).isNull()) {
        const QString media = result->text(QStringLiteral("url"));
        // Lower case serves the test only; the address is requested with its own spelling, as
        // paths can be case-sensitive.
        if (media.toLower().contains(QLatin1String(".m3u8"))) {
            auto expansion = hlsVariantFormats(media, url);
            const MediaFormats variants = co_await expansion;
            // With no variants the result keeps the playlist's own address.
            if (!variants.isEmpty()) {
                // Variants come best first, so the best one becomes the default address.
                result->insert(QStringLiteral("url"), variants.first().text(QStringLiteral("url")));
                // A single variant leaves nothing to choose, so no format lists are added.
                if (variants.size() > 1) {
                    result->insert(QStringLiteral("formats"), variants);
                    result->insert(QStringLiteral("allFormats"), variants);
                }
            }
        }
    }
    // Done last, so results from site extractors, replaced extractors and the generic one are all
    // worded here.
    if (result)
        wordUntitled(*result);
    co_return result;
}

void MultiPlatformDownloadService::cancel()
{
    // The map is emptied before any token is cancelled, so a download that unregisters itself in
    // response cannot disturb the loop.
    const auto tokens = std::exchange(m_downloadTokens, {});
    for (const auto &[id, token] : tokens) {
        platform::CancelToken stop = token;
        stop.cancel(QStringLiteral("Download cancelled"));
    }
}

void MultiPlatformDownloadService::stopExtractions()
{
    // The round moves on first, so an extraction woken by its stopped parse already sees that it
    // has ended.
    ++m_extractionRound;
    m_client->stopParses();
}

void MultiPlatformDownloadService::dispose()
{
    cancel();
    // Once the client is closed, fetchVideoUrl() ends at its next check and isDisposed() is true.
    m_client->close();
}

quint64 MultiPlatformDownloadService::registerDownload(const platform::CancelToken &token)
{
    // Ids start at 1 and are not reused, so a late unregisterDownload() cannot remove another
    // download's token.
    const quint64 id = ++m_nextDownloadId;
    m_downloadTokens.emplace(id, token);
    return id;
}

// Erasing an id that cancel() has already taken out does nothing, so a download may call this
// however it ended.
void MultiPlatformDownloadService::unregisterDownload(quint64 id) { m_downloadTokens.erase(id); }

platform::HttpHeaders MultiPlatformDownloadService::toHttpHeaders(const ValueMap &headers)
{
    platform::HttpHeaders out;
    // Entries are merged one at a time, which leaves the treatment of a repeated name to
    // mergeHeaders().
    for (const auto &[name, value] : headers.entries())
        out = SiteClient::mergeHeaders(out, {{name.toUtf8(), ValueMap::textOf(value).toUtf8()}});
    return out;
}

} // namespace corvane::extractors
