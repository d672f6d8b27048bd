/*
 * Turns the link in the quick-download field into a result on screen, or hands it to the browser,
 * a dialog or a sign-in prompt. process() first routes away links that need no analysis, then
 * takes a new generation number and runs a planned number of attempts through fetchOnce().
 * Outcomes travel back as a Fetched value, and showResult() or endWithoutResult() closes the run.
 * Shared state sits in m_result, written through change(), and in m_isFetching, followed by
 * changed(). Since the coroutines can outlive the object or the link, code after an await checks a
 * QPointer and isStaleFetch() before it publishes fetched data.
 */
#include "quickdl/quicklinkanalysis.h"

#include "downloads/downloadservice.h"
#include "downloads/failures.h"
#include "downloads/services.h"
#include "downloads/youtubedownloadservice.h"
#include "extractors/multiplatformdownloadservice.h"
#include "i18n/catalogregistry.h"
#include "i18n/downloadstrings.h"
#include "platform/clockdelay.h"
#include "platform/logging.h"
#include "quickdl/logging.h"
#include "quickdl/quickdownloadnames.h"
#include "quickdl/quickdownloadqualities.h"
#include "quickdl/quickdownloadresult.h"
#include "quickdl/quicklinks.h"
#include "webview/cookiejar.h"

#include <algorithm>

namespace corvane::quickdl {

using downloads::YoutubeDownloadService;
using webview::CookieJar;

namespace {

// Reads the "quick_download" catalogue, while server() below reads a different table, so a key has
// to go with the matching helper.
QString qs(const char *key, const i18n::Params &params = {})
{
    return i18n::catalogText(QStringLiteral("quick_download"), QLatin1String(key), params);
}
QString server(const char *key) { return i18n::QServerStrings::get(QLatin1String(key)); }

// A missing key gives an empty string, so callers test isEmpty() and need no separate contains().
QString s(const QVariantMap &map, const char *key) { return map.value(QLatin1String(key)).toString(); }

bool isTrueValue(const QVariant &v) { return QuickDownloadFields::isTrueValue(v); }

// A carousel item whose link's extension and declared type agree needs no check.
bool typeIsPlain(const QVariantMap &item)
{
    // Cuts the query off and lowers the case before the suffix test: "clip.MP4?x=1" becomes
    // "clip.mp4", which is plain with type "Video". The same link declared "image" is not plain,
    // and neither is a link without a listed extension, so verifyMediaItemTypes() asks the backend
    // about both.
    const QString path = s(item, "url").toLower().section(u'?', 0, 0);
    static const QStringList videoExt{QStringLiteral(".mp4"), QStringLiteral(".mov"), QStringLiteral(".webm"),
                                      QStringLiteral(".mkv")};
    static const QStringList imageExt{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                      QStringLiteral(".gif"), QStringLiteral(".webp")};
    const auto endsWithAny = [&path](const QStringList &list) {
        return std::any_of(list.begin(), list.end(), [&path](const QString &e) { return path.endsWith(e); });
    };
    const QString declared = s(item, "type").toLower();
    return (endsWithAny(videoExt) && declared == u"video") || (endsWithAny(imageExt) && declared == u"image");
}

} // namespace

// Tells process() to return without touching the screen. A default Fetched differs: with no
// result, error or login platform it counts as a failed attempt, and the loop goes on.
QuickLinkAnalysis::Fetched QuickLinkAnalysis::ended()
{
    Fetched fetched;
    fetched.end = true;
    return fetched;
}

QuickLinkAnalysis::QuickLinkAnalysis(Services services, QuickDownloadResult &result, Screen &screen, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_result(result)
    , m_screen(screen)
{
}

QuickLinkAnalysis::~QuickLinkAnalysis() = default;

QString QuickLinkAnalysis::openingInBrowserText() { return qs("opening_in_browser"); }

// The generation catches a newer analysis, and the text comparison catches an edit of the field
// that has not started one. Both sides are compared in cleaned form, so a raw spelling of the same
// link in the field does not make the fetch stale.
bool QuickLinkAnalysis::isStaleFetch(qint64 generation, const QString &link) const
{
    return !m_generation.mounted() || generation != m_generation.current()
           || YoutubeDownloadService::cleanYouTubeUrl(m_screen.linkText()).trimmed() != link.trimmed();
}

// Leaves the ready flag false when there is no service or reset() throws, so the next attempt of
// process() calls this again. The restart after a failed reset is not awaited: the caller carries
// on, and the flag is set whenever the restart succeeds.
void QuickLinkAnalysis::initializeVideoSite()
{
    if (!m_services.videoSite)
        return;
    try {
        m_services.videoSite->reset();
        m_youtubeServiceReady = true;
    } catch (const std::exception &error) {
        qCWarning(lcQuickdl) << "Error resetting YouTube service:" << error.what();
        restartVideoSite(this, m_services.videoSite);
    }
}

// Static with a guarded pointer because nobody awaits it and the analysis object may be gone when
// it resumes. The site pointer has no such guard, so the service must stay alive until
// reinitialize() has finished.
QCoro::Task<void> QuickLinkAnalysis::restartVideoSite(QPointer<QuickLinkAnalysis> self, IVideoSiteSource *site)
{
    try {
        co_await site->reinitialize();
    } catch (const std::exception &e) {
        qCWarning(lcQuickdl) << "video-site service did not start again:" << e.what();
        co_return;
    }
    if (self && self->m_generation.mounted()) {
        self->m_youtubeServiceReady = true;
        emit self->changed();
    }
}

QMap<QString, QString> QuickLinkAnalysis::cookiesForLink(const QMap<QString, QString> &stored, const QString &link)
{
    // Only the link's own site gets its session; other sites' cookies never leave for another link.
    QMap<QString, QString> out;
    // The map holds at most one entry. With cookies stored for sites A and B and a link of A, just
    // A's entry is returned; a link without a domain key, or a site without stored cookies, gives
    // an empty map.
    if (const auto key = CookieJar::domainKeyForUrl(link); key && stored.contains(*key))
        out.insert(*key, stored.value(*key));
    return out;
}

// Drops the previous result and its preview before announcing the change, so listeners of
// changed() find the fetching flag set and the old analysis already forgotten.
void QuickLinkAnalysis::resetResultForNewAnalysis()
{
    m_isFetching = true;
    m_result.change([](QuickDownloadFields &r) { r.forgetAnalysis(); });
    m_screen.releasePreview();
    emit changed();
}

// --- The analysis, step by step ------------------------------------------------------------------

QCoro::Task<void> QuickLinkAnalysis::process()
{
    // Lives in the coroutine frame and becomes null when the object is destroyed during an await.
    // After a suspension it has to be tested before members are used.
    QPointer<QuickLinkAnalysis> self(this);
    const QString source = YoutubeDownloadService::cleanYouTubeUrl(m_screen.linkText());
    if (source != m_screen.linkText().trimmed())
        m_screen.setLinkText(source);
    if (source.isEmpty()) {
        m_screen.showToast(qs("toast_enter_valid_url"), false);
        co_return;
    }
    // Routing comes before the generation moves on, so a link that is handed elsewhere does not
    // stop page reads or clear the result on screen.
    auto routing = routeElsewhere(source);
    if (co_await routing)
        co_return;
    if (!self)
        co_return;

    qCDebug(lcQuickdl) << "analysis starts";
    // The analysis before this one is stale from now on: its page reads stop.
    if (const std::shared_ptr<IPageExtractor> extractor = m_screen.extractor())
        extractor->stopExtractions();
    // An earlier process() still waiting in an await now holds an old number and returns at its
    // next isStaleFetch() check, so it cannot overwrite this run. The number must be taken before
    // the first fetch, which carries it along.
    const qint64 generation = m_generation.next();
    beginAnalysis(source);
    const Plan plan = planFor(source);
    std::optional<QString> lastError;

    // An error or an empty answer uses up one attempt. A result, a sign-in request, a playlist or
    // a stale link leaves the function from inside the loop, so the code after it runs when the
    // budget is spent.
    for (int attempt = 1; attempt <= plan.budget; ++attempt) {
        if (attempt > 1) {
            m_screen.showToast(i18n::catalogText(QStringLiteral("qserver"), QStringLiteral("retry_attempt"), {{QStringLiteral("attempt"), QString::number(attempt)}}), false);
            // The pause grows with the attempt number: 2000 before the second attempt and 3000
            // before the third. The link may change meanwhile, hence the stale check right after
            // it.
            platform::ClockDelay pause(attempt * 1000, this);
            co_await pause;
            if (!self || self->isStaleFetch(generation, source))
                co_return;
        }
        if (!m_youtubeServiceReady)
            initializeVideoSite();
        // A playlist has its own fetch and its own failure toasts, so it leaves the loop for good
        // and is not retried.
        if (plan.videoSite && YoutubeDownloadService::isPlaylistOnlyUrl(source)) {
            auto playlist = handleYouTubePlaylist(source, generation);
            co_await playlist;
            co_return;
        }
        auto fetching = fetchOnce(source, generation, plan);
        const Fetched fetched = co_await fetching;
        if (!self || fetched.end || self->isStaleFetch(generation, source)) // a stale attempt's failure is no failure of the link now shown
            co_return;
        // Signing in needs the user, so the remaining attempts are not spent on it.
        if (fetched.loginPlatform) {
            auto asking = askToSignIn(source, *fetched.loginPlatform);
            co_await asking;
            co_return;
        }
        if (fetched.errorText) {
            // Kept unredacted because stopAfterError() inspects the full text; the log line below
            // and the later report each redact their own copy. A later attempt that fails without
            // an error text leaves this value in place.
            lastError = fetched.errorText;
            qCInfo(lcQuickdl).noquote() << "Attempt" << attempt << "failed:" << platform::redactUrlsInText(*fetched.errorText);
            auto deciding = stopAfterError(source, *fetched.errorText, fetched.brokenConnection);
            if (co_await deciding || !self)
                co_return;
            continue;
        }
        if (isStaleFetch(generation, source))
            co_return;
        // No result and no error: the next attempt follows, and lastError keeps what an earlier
        // attempt left there, if anything.
        if (!fetched.result)
            continue;
        showResult(source, *fetched.result);
        co_return;
    }
    if (!self || isStaleFetch(generation, source))
        co_return;
    endWithoutResult(source, plan, lastError);
}

// Links the screen does not analyse: each goes to its dialog, the browser or a toast. True when
// the link was one of them.
QCoro::Task<bool> QuickLinkAnalysis::routeElsewhere(QString source)
{
    // The first matching check wins. Torrent input is tested before isUrl(), because input that
    // isUrl() rejects would be dropped or sent to the browser by the next check.
    if (QuickLinks::isTorrentInput(source)) {
        m_screen.showTorrentHandoffDialog(source);
        co_return true;
    }
    // Text that is neither a URL nor a home page opens in the browser if it looks navigable and is
    // otherwise ignored without a message. Both cases return true, so no analysis starts.
    if (!QuickLinks::isUrl(source) && !QuickLinks::isHomePageUrl(source)) {
        if (QuickLinks::looksLikeNavigableText(source)) {
            auto opening = m_screen.openInBrowser(source);
            co_await opening;
        }
        co_return true;
    }
    if (QuickLinks::isHomePageUrl(source)) {
        auto opening = m_screen.openInBrowser(source);
        co_await opening;
        co_return true;
    }
    if (QuickLinks::isRestrictedUrl(source)) {
        m_screen.showToast(qs("toast_platform_unsupported"), false);
        co_return true;
    }
    if (QuickLinks::isBrowserOnlyStoryUrl(source) || QuickLinks::isBrowserDetectionOnlyUrl(source)) {
        if (QuickLinks::isBrowserOnlyStoryUrl(source))
            m_screen.showToast(openingInBrowserText(), true);
        else
            m_screen.showToast(server("opening_browser_fallback"), false);
        auto opening = m_screen.openInBrowser(source);
        co_await opening;
        co_return true;
    }
    if (QuickLinks::isVideoSiteLink(source) && !QuickLinks::isDownloadableYouTubeUrl(source)) {
        m_screen.showToast(openingInBrowserText(), true);
        m_screen.openInBrowser(source);
        co_return true;
    }
    co_return false;
}

// Runs before any fetch, so the link is handed to saveHistory() even if the analysis later fails.
void QuickLinkAnalysis::beginAnalysis(const QString &source)
{
    m_screen.bumpPreview();
    emit unfocusLinkFieldRequested();
    resetResultForNewAnalysis();
    m_screen.saveHistory(source);
}

QuickLinkAnalysis::Plan QuickLinkAnalysis::planFor(const QString &source)
{
    Plan plan;
    plan.videoSite = QuickLinks::isVideoSiteLink(source);
    plan.mainPlatform = QuickLinks::isMainPlatform(QuickLinks::getPlatformFromUrl(source));
    plan.backendFirst = QuickLinks::shouldUseServerExtractor(source);
    // A link that is neither a video-site link nor meant for the backend first falls to the in-app
    // extractor, so it still has a source to ask.
    plan.inApp = extractors::MultiPlatformDownloadService::shouldUseInAppExtractor(source)
                 || (!plan.videoSite && !plan.backendFirst);
    // The first match decides. A link with both backendFirst and inApp set gets 3 attempts, not 2,
    // and in each of them fetchFromExtractors() still asks the in-app extractor before the
    // backend.
    plan.budget = plan.videoSite ? 1 : plan.backendFirst ? 3
                                   : plan.inApp          ? 2
                                                         : 1;
    return plan;
}

// Turns exceptions into fields of Fetched, so process() can decide between a sign-in, a retry and
// the end in one place. The arguments are taken by value because the coroutine frame has to own
// them across awaits. A video-site link without a video-site service yields an empty Fetched,
// which counts as a failed attempt.
QCoro::Task<QuickLinkAnalysis::Fetched> QuickLinkAnalysis::fetchOnce(QString source, qint64 generation, Plan plan)
{
    Fetched fetched;
    try {
        if (!plan.videoSite) {
            auto fetching = fetchFromExtractors(source, generation, plan.inApp);
            fetched = co_await fetching;
        } else if (m_services.videoSite) {
            auto fetching = fetchFromVideoSite(source, generation);
            fetched = co_await fetching;
        }
    } catch (const downloads::LoginRequiredException &error) {
        fetched.loginPlatform = error.platform();
    } catch (const std::exception &error) {
        fetched.errorText = QString::fromUtf8(error.what());
        fetched.brokenConnection = YoutubeDownloadService::brokeTheConnection(error);
    }
    co_return fetched;
}

// The in-app extractor first and the backend after it (with the link's own cookies), or the
// backend alone.
QCoro::Task<QuickLinkAnalysis::Fetched> QuickLinkAnalysis::fetchFromExtractors(QString source, qint64 generation, bool inApp)
{
    QPointer<QuickLinkAnalysis> self(this);
    Fetched fetched;
    IExtractionBackend *backend = m_services.backend;
    // Here the backend's reply is passed on as it comes, and its exceptions go up to fetchOnce().
    // The fallback further down drops replies with an empty url and logs ordinary errors instead.
    if (!inApp) {
        if (!backend)
            co_return fetched;
        const QMap<QString, QString> stored = co_await CookieJar::getAllStored(*m_services.secrets);
        if (!self)
            co_return ended();
        fetched.result = co_await backend->fetchVideoUrl(source, cookiesForLink(stored, source), m_generation.reads());
        co_return fetched;
    }
    if (const std::shared_ptr<IPageExtractor> extractor = m_screen.extractor()) {
        // An exception thrown here leaves the function, so the backend is asked only when the
        // extractor returns without a result, not when it throws.
        fetched.result = co_await extractor->fetchVideoUrl(source);
        if (!self)
            co_return ended();
    }
    if (fetched.result || isStaleFetch(generation, source) || !backend)
        co_return fetched;
    const QMap<QString, QString> stored = co_await CookieJar::getAllStored(*m_services.secrets);
    if (!self)
        co_return ended();
    try {
        QVariantMap reply = co_await backend->fetchVideoUrl(source, cookiesForLink(stored, source), m_generation.reads());
        if (!self)
            co_return ended();
        // A reply with an empty url counts as no result, so process() tries again instead of
        // letting showResult() report a failed extraction.
        if (!reply.value(QStringLiteral("url")).toString().isEmpty())
            fetched.result = reply;
    } catch (const downloads::LoginRequiredException &) {
        // Passed on so that fetchOnce() can record the platform and the user is asked to sign in.
        // Other backend errors end in the log, so such an attempt looks empty and leaves lastError
        // unchanged.
        throw;
    } catch (const std::exception &error) {
        qCWarning(lcQuickdl) << "backend fallback failed:" << platform::redactUrlsInText(QString::fromUtf8(error.what()));
    }
    co_return fetched;
}

// The video site's instant preview is shown while its full information comes.
QCoro::Task<QuickLinkAnalysis::Fetched> QuickLinkAnalysis::fetchFromVideoSite(QString source, qint64 generation)
{
    QPointer<QuickLinkAnalysis> self(this);
    IVideoSiteSource *site = m_services.videoSite;
    // A QCoro task starts running when it is called, so the full request is already under way
    // while the preview is awaited. Awaiting it here would hold the preview back until the full
    // information had arrived.
    QCoro::Task<QVariantMap> full = site->fetchVideoInfo(source);
    const std::optional<QVariantMap> preview = co_await site->fetchInstantPreview(source);
    if (!self)
        co_return ended();
    if (preview && !isStaleFetch(generation, source)) {
        QVariantMap info = *preview;
        info.insert(QStringLiteral("sourceUrl"), source);
        info.insert(QStringLiteral("isShort"), source.toLower().contains(u"/shorts/"));
        // An empty format list, no selected quality and the isPreviewOnly mark keep the preview
        // from passing for a complete result. showResult() later replaces the whole videoInfo map,
        // so these entries do not linger.
        info.insert(QStringLiteral("allFormats"), QVariantList{});
        info.remove(QStringLiteral("selectedQuality"));
        info.insert(QStringLiteral("isPreviewOnly"), true);
        m_result.change([&](QuickDownloadFields &r) { r.videoInfo = info; });
    }
    QVariantMap fullInfo = co_await full;
    if (!self || self->isStaleFetch(generation, source))
        co_return ended();
    Fetched fetched;
    // Even an empty map counts as a result; showResult() then finds no "url" key and turns to the
    // browser.
    fetched.result = fullInfo;
    co_return fetched;
}

// Clears the fetching flag before waiting on the sign-in, so the screen does not show a running
// analysis while the user decides.
QCoro::Task<void> QuickLinkAnalysis::askToSignIn(QString source, QString platform)
{
    if (!m_generation.mounted())
        co_return;
    m_isFetching = false;
    emit changed();
    auto asking = m_screen.handleLoginRequired(source, platform);
    co_await asking;
}

// A failed attempt: a sign-in the error names ends the analysis (true); a broken connection to
// the video site restarts it before the next attempt.
QCoro::Task<bool> QuickLinkAnalysis::stopAfterError(QString source, QString errorText, bool brokenConnection)
{
    QPointer<QuickLinkAnalysis> self(this);
    if (CookieJar::errorIndicatesLoginRequired(errorText)) {
        // The error text names no platform, so it is derived from the link; a link without a
        // domain key is passed as "unknown".
        auto asking = askToSignIn(source, CookieJar::domainKeyForUrl(source).value_or(QStringLiteral("unknown")));
        co_await asking;
        co_return true;
    }
    if (brokenConnection && m_services.videoSite) {
        try {
            co_await m_services.videoSite->reinitialize();
        } catch (const std::exception &e) {
            // A failed restart is logged and does not end the analysis: the function still returns
            // false, and the attempt budget decides what follows.
            qCWarning(lcQuickdl) << "video-site service did not start again:" << e.what();
        }
        if (!self)
            co_return true;
    }
    co_return false;
}

void QuickLinkAnalysis::showResult(const QString &source, QVariantMap info)
{
    // A missing "url" key or a sign-in mark sends the link to the browser. A key that is present
    // but empty passes this test and is handled below, where it matters only for results with
    // fewer than two items.
    if (!info.contains(QStringLiteral("url")) || isTrueValue(info.value(QStringLiteral("requiresAuth")))) {
        m_isFetching = false;
        emit changed();
        m_screen.showToast(openingInBrowserText(), true);
        m_screen.openInBrowserAfter(500, source);
        return;
    }
    info.insert(QStringLiteral("sourceUrl"), source);
    const QVariantList items = info.value(QStringLiteral("mediaItems")).toList();
    // A list with a single item is treated like a plain result and uses the top-level url. With
    // two or more items the first item's url becomes the resolved one, and the top-level url may
    // be empty.
    if (items.size() > 1) {
        m_result.change([&](QuickDownloadFields &r) {
            r.showItems(items);
            r.videoInfo = info;
            r.resolvedUrl = items.first().toMap().value(QStringLiteral("url")).toString();
        });
        // Started without waiting, so the carousel appears at once and corrected types follow
        // later. It copies the items from m_result, so they must be stored before this call.
        verifyMediaItemTypes();
    } else {
        const QString url = info.value(QStringLiteral("url")).toString();
        if (url.isEmpty()) {
            m_isFetching = false;
            emit changed();
            m_screen.showToast(qs("toast_extract_failed"), false);
            m_screen.showDownloadFailedDialog(source);
            return;
        }
        m_result.change([&](QuickDownloadFields &r) {
            r.clearItems();
            r.videoInfo = info;
            r.resolvedUrl = url;
        });
    }
    // Needs the videoInfo and items stored above, and comes before changed() so that listeners see
    // the result together with its qualities.
    setUpQualities(source);
    m_isFetching = false;
    emit changed();
    m_screen.showToast(qs("toast_video_found"), true);
    scrollToResultLater(this);
    m_screen.resultShown();
}

void QuickLinkAnalysis::setUpQualities(const QString &source)
{
    const QString resolved = m_result->resolved();
    if (QuickLinks::getPlatformFromUrl(source) == u"youtube"
        && (m_result->videoInfo->contains(QStringLiteral("allFormats")) || m_result->videoInfo->contains(QStringLiteral("formats")))) {
        // change() hands back what the setup decided, and the screen is touched only after the
        // fields are written. The preview reads resolved() again instead of the earlier copy
        // because the setup receives the fields for writing.
        switch (m_result.change([&](QuickDownloadFields &r) { return QuickDownloadQualities::setupYouTube(r, resolved); })) {
        case QuickDownloadQualities::PreviewStep::Release: m_screen.releasePreview(); break;
        case QuickDownloadQualities::PreviewStep::Show: m_screen.showPreview(m_result->resolved()); break;
        case QuickDownloadQualities::PreviewStep::Keep: break;
        }
    } else if (isTrueValue(m_result->videoInfo->value(QStringLiteral("isImageSlideshow"))) || m_result->isMultiItem) {
        m_screen.releasePreview();
        // A slideshow or a result with several items has no single stream to preview or to pick a
        // quality for.
        m_result.change([](QuickDownloadFields &r) { r.needsQualityChoice = false; });
    } else {
        m_result.change([&](QuickDownloadFields &r) { QuickDownloadQualities::setupExtracted(r, resolved); });
        m_screen.showPreview(m_result->resolved());
    }
}

QCoro::Task<void> QuickLinkAnalysis::scrollToResultLater(QPointer<QuickLinkAnalysis> self)
{
    // Gives the screen time to lay out the new result before it is asked to scroll. The object can
    // vanish or be unmounted during the wait, hence the check before the signal.
    platform::ClockDelay wait(400, self.data());
    co_await wait;
    if (self && self->m_generation.mounted())
        emit self->scrollToVideoSectionRequested();
}

// Every attempt failed: the maintenance sheet for a main platform's link, else the browser.
void QuickLinkAnalysis::endWithoutResult(const QString &source, const Plan &plan, const std::optional<QString> &lastError)
{
    m_isFetching = false;
    emit changed();
    // Both conditions must hold for the maintenance sheet. A main-platform link that was planned
    // for the in-app extractor alone goes to the browser, as does a backend-first link of another
    // platform.
    if (plan.videoSite || (plan.backendFirst && !QuickLinks::isBrowserDetectionOnlyUrl(source))) {
        if (plan.mainPlatform) {
            handleFetchFailedAfterRetries(source, lastError);
            return;
        }
    }
    m_screen.showToast(server("opening_browser_fallback"), false);
    m_screen.openInBrowserAfter(500, source);
}

void QuickLinkAnalysis::handleFetchFailedAfterRetries(const QString &source, const std::optional<QString> &lastError)
{
    m_screen.enableFloatingButton();
    if (!QuickLinks::isQuickDownloaderSupported(source)) {
        m_screen.showToast(server("opening_browser_fallback"), true);
        m_screen.openInBrowserAfter(800, source);
        return;
    }
    const bool videoSite = QuickLinks::isVideoSiteLink(source);
    // The video id and playlist mark are worked out for video-site links; other links report an
    // empty id and false.
    const QVariantMap meta{
        {QStringLiteral("videoId"), videoSite ? YoutubeDownloadService::extractVideoId(source).value_or(QString()) : QString()},
        {QStringLiteral("isPlaylist"), videoSite && YoutubeDownloadService::isYouTubePlaylistUrl(source)},
        {QStringLiteral("maintenanceUi"), true}};
    // Stands in when the attempts came back empty without an error text, so the report still
    // carries a reason.
    const QString error = lastError.value_or(QStringLiteral("fetchFailedAfterRetries"));
    const QString link = downloads::Failures::reportableUrl(source);
    if (m_services.reporter)
        m_services.reporter->report(platform::redactUrlsInText(error), meta, QuickLinks::platformLabelForUrl(source), link);
    else
        qCInfo(lcQuickdl).noquote() << "failure report:" << QuickLinks::platformLabelForUrl(source) << link;
    emit maintenanceSheetRequested(source);
}

// --- A video-site playlist -----------------------------------------------------------------------

QCoro::Task<void> QuickLinkAnalysis::handleYouTubePlaylist(QString source, qint64 generation)
{
    QPointer<QuickLinkAnalysis> self(this);
    IVideoSiteSource *site = m_services.videoSite;
    std::optional<QString> failure;
    QString friendly;
    std::optional<QVariantMap> preview;
    QVariantList videos;
    try {
        preview = co_await site->previewPlaylist(source);
        if (!self || self->isStaleFetch(generation, source))
            co_return;
        if (preview)
            emit changed();
        videos = co_await site->resolvePlaylist(source);
        if (!self || self->isStaleFetch(generation, source))
            co_return;
    } catch (const std::exception &error) {
        // Both texts are taken while the exception exists; the toast and the state change wait
        // until after the handler, where a failure and an empty list share one path.
        failure = QString::fromUtf8(error.what());
        friendly = QuickDownloadNames::friendlyError(error);
    }
    if (!self || !m_generation.mounted())
        co_return;
    // An empty list without an exception is shown as a private playlist, while an exception shows
    // its friendly text.
    if (failure || videos.isEmpty()) {
        if (failure)
            qCWarning(lcQuickdl).noquote() << "playlist fetch failed:" << platform::redactUrlsInText(*failure);
        m_isFetching = false;
        emit changed();
        m_screen.showToast(failure ? qs("toast_playlist_failed", {{QStringLiteral("error"), friendly}}) : qs("toast_playlist_private"), false);
        co_return;
    }
    showPlaylist(source, preview, videos);
    auto scrolling = scrollToResultLater(self);
    co_await scrolling;
}

// Needs a non-empty list because it takes videos.first(); handleYouTubePlaylist() turns an empty
// one away beforehand. Title and author come from the preview when it has them. With 12 videos and
// no title, the title is the "playlist_title_count" text with n = 12, and a missing author is
// taken from the first video.
void QuickLinkAnalysis::showPlaylist(const QString &source, const std::optional<QVariantMap> &preview, const QVariantList &videos)
{
    const int n = int(videos.size());
    const QVariantMap first = videos.first().toMap();
    QString title = preview ? s(*preview, "title") : QString();
    if (title.isEmpty())
        title = qs("playlist_title_count", {{QStringLiteral("n"), QString::number(n)}});
    QString author = preview ? s(*preview, "author") : QString();
    if (author.isEmpty())
        author = s(first, "author");
    const QVariantList videoFormats = QuickDownloadQualities::createDefaultVideoQualities({});
    const QVariantList audioFormats = QuickDownloadQualities::createDefaultAudioQualities({});
    m_result.change([&](QuickDownloadFields &r) {
        r.isPlaylist = true;
        r.showItems(videos);
        r.videoInfo = QVariantMap{{QStringLiteral("title"), title},
                                  {QStringLiteral("thumbnail"), first.value(QStringLiteral("thumbnail"))},
                                  {QStringLiteral("author"), author},
                                  {QStringLiteral("duration"), 0},
                                  {QStringLiteral("sourceUrl"), source},
                                  {QStringLiteral("isYouTubePlaylist"), true},
                                  {QStringLiteral("playlistInfo"), preview ? QVariant(*preview) : QVariant()},
                                  {QStringLiteral("videoFormats"), videoFormats},
                                  {QStringLiteral("audioFormats"), audioFormats}};
        r.resolvedUrl = s(first, "url");
        r.qualityOptions = r.isAudioMode ? audioFormats : videoFormats;
        // These labels are written out and not looked up in qualityOptions, so a change to the
        // default quality lists has to be matched here.
        r.selectedQuality = r.isAudioMode ? QStringLiteral("128 kb/s") : QStringLiteral("360p");
        r.needsQualityChoice = r.qualityOptions.size() > 1;
    });
    m_screen.releasePreview();
    m_isFetching = false;
    emit changed();
    m_screen.showToast(qs("toast_videos_found", {{QStringLiteral("n"), QString::number(n)}}), true);
}

// The carousel's items whose link and declared type disagree are asked of the backend; a
// corrected type replaces the declared one, unless the items changed meanwhile.
QCoro::Task<void> QuickLinkAnalysis::verifyMediaItemTypes()
{
    QPointer<QuickLinkAnalysis> self(this);
    if (m_result->mediaItems.isEmpty() || !m_services.backend)
        co_return;
    IExtractionBackend *backend = m_services.backend;
    QVariantList items = m_result->mediaItems;
    // Stays as it was at the start, while corrections gather in the separate copy. m_result is not
    // written until the end, so this function's own corrections cannot trip the comparison in the
    // loop.
    const QVariantList started = m_result->mediaItems;
    bool changedAny = false;
    for (int i = 0; i < items.size(); ++i) {
        const QVariantMap item = items.at(i).toMap();
        const QString url = s(item, "url");
        if (url.isEmpty() || typeIsPlain(item))
            continue;
        const QString declared = s(item, "type").toLower();
        std::optional<QString> detected;
        try {
            detected = co_await backend->detectMediaType(url);
        } catch (const std::exception &) {
            // A failed check leaves the declared type standing, and the loop moves on to the next
            // item.
            detected.reset();
        }
        // Compares the lists by value after the await. If another analysis has replaced the items,
        // all corrections are dropped, since their indexes belong to the old list.
        if (!self || self->m_result->mediaItems != started)
            co_return;
        if (detected && *detected != declared) {
            QVariantMap corrected = item;
            corrected.insert(QStringLiteral("type"), *detected);
            items[i] = corrected;
            changedAny = true;
            qCInfo(lcQuickdl).noquote() << "Type corrected:" << i << declared << "->" << *detected
                                        << platform::redactUrlForLog(url).left(60);
        }
    }
    if (!changedAny || !m_generation.mounted())
        co_return;
    m_result.change([&](QuickDownloadFields &r) {
        r.mediaItems = items;
        // A corrected type can turn a selected item into an image, which has no place in an audio
        // selection, so the selection is pruned after the new types are stored.
        if (r.isAudioMode)
            r.dropImagesFromSelectionInAudioMode();
    });
}

} // namespace corvane::quickdl
