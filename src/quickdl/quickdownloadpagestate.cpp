#include "quickdl/quickdownloadpagestate.h"

#include "desktop/downloadformatutils.h"
#include "downloads/backgrounddownloadservice.h"
#include "downloads/downloadservice.h"
#include "downloads/failures.h"
#include "downloads/services.h"
#include "downloads/youtubedownloadservice.h"
#include "extractors/multiplatformdownloadservice.h"
#include "i18n/downloadpagestrings.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/catalogregistry.h"
#include "i18n/downloadstrings.h"
#include "platform/clipboard.h"
#include "platform/launcher.h"
#include "platform/clockdelay.h"
#include "platform/logging.h"
#include "platform/prefsstore.h"
#include "platform/videoplayer.h"
#include "quickdl/logging.h"
#include "quickdl/quicklinks.h"
#include "webview/cookiejar.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace corvane::quickdl {

using downloads::YoutubeDownloadService;
using webview::CookieJar;

namespace {

QuickDownloadPageState::Services &defaults()
{
    static QuickDownloadPageState::Services services;
    return services;
}

const QString kOpeningInBrowser = QStringLiteral("Opening in browser…");

QString qs(const char *key) { return i18n::QuickDownloadStrings::get(QLatin1String(key)); }
QString server(const char *key) { return i18n::QServerStrings::get(QLatin1String(key)); }
QString auth(const char *key, const i18n::Params &vars = {}) { return i18n::AuthCookieStrings::get(QLatin1String(key), vars); }

QString s(const QVariantMap &map, const char *key) { return map.value(QLatin1String(key)).toString(); }

bool isTrueValue(const QVariant &v) { return v.typeId() == QMetaType::Bool ? v.toBool() : v.toString() == u"true"; }

bool isImageItem(const QVariant &item)
{
    return item.toMap().value(QStringLiteral("type")).toString().toLower() == u"image";
}

QVariantMap quality(const char *label, int num, const char *streamType, bool hasAudio, const QString &url)
{
    return {{QStringLiteral("quality"), QLatin1String(label)},
            {QStringLiteral("qualityNum"), num},
            {QStringLiteral("streamType"), QLatin1String(streamType)},
            {QStringLiteral("hasAudio"), hasAudio},
            {QStringLiteral("url"), url}};
}

bool isWebEntry(const QVariantMap &format)
{
    const QString url = format.value(QStringLiteral("url")).toString();
    return url.startsWith(u"http://") || url.startsWith(u"https://");
}

} // namespace

void QuickDownloadPageState::setDefaultServices(Services services)
{
    defaults() = std::move(services);
}

const QuickDownloadPageState::Services &QuickDownloadPageState::defaultServices()
{
    return defaults();
}

QuickDownloadPageState::QuickDownloadPageState(QObject *parent) : QuickDownloadPageState(defaults(), {}, parent) {}

QuickDownloadPageState::QuickDownloadPageState(Services services, QuickDownloadPage page, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_page(std::move(page))
{
    if (m_services.makeExtractor)
        m_extractor = m_services.makeExtractor();
}

QuickDownloadPageState::~QuickDownloadPageState()
{
    if (m_mounted)
        dispose();
}

void QuickDownloadPageState::setPage(const QString &url, bool startInAudioMode, bool autoStartAfterSearch)
{
    m_page = {url, startInAudioMode, autoStartAfterSearch};
}

// --- Lifecycle -----------------------------------------------------------------------------------

void QuickDownloadPageState::initState()
{
    if (m_mounted)
        return;
    m_mounted = true;
    auto &prefs = platform::PrefsStore::instance();
    m_storageLocation = prefs.getString(storageKey).value_or(QStringLiteral("Download"));
    if (m_page.startInAudioMode) {
        m_isAudioMode = true;
        dropImagesFromSelectionInAudioMode();
        refreshQualityDisplay();
    }
    notices().initialize();
    if (m_services.sessionStarted)
        m_services.sessionStarted();
    m_historyUrls = prefs.getStringList(historyKey).value_or(QStringList{});
    initializeYoutubeService();
    emitChanged();
    if (!m_page.url.isEmpty()) {
        setLinkText(m_page.url);
        loadLinkPreview(m_page.url);
        autoSearchIfValid(m_page.url);
        showToast(qs("toast_url_received"), true);
    } else {
        checkClipboard();
    }
}

void QuickDownloadPageState::dispose()
{
    if (!m_mounted)
        return;
    m_mounted = false;
    m_autoSearchTimer.cancel();
    releasePreview();
    closeDialog();
    removeNotificationOverlay();
    // A running run keeps the extractor: it holds its own reference and releases it at its end.
    if (m_extractor && !m_isDownloading && !m_isPreparingDownload)
        m_extractor->dispose();
    m_extractor.reset();
}

void QuickDownloadPageState::setLinkText(const QString &text)
{
    if (text == m_linkText)
        return;
    m_linkText = text;
    m_isValidUrl = QuickLinks::isUrl(text);
    emitChanged();
}

bool QuickDownloadPageState::isYouTube() const
{
    return QuickLinks::getPlatformFromUrl(m_linkText) == u"youtube";
}

QVariantList QuickDownloadPageState::selectedItemList() const
{
    QList<int> sorted = m_selectedItems.values();
    std::sort(sorted.begin(), sorted.end());
    QVariantList out;
    for (int i : sorted)
        out.append(i);
    return out;
}

// --- Analysis ------------------------------------------------------------------------------------

bool QuickDownloadPageState::isStaleFetch(qint64 generation, const QString &link) const
{
    return !m_mounted || generation != m_fetchGeneration
        || YoutubeDownloadService::cleanYouTubeUrl(m_linkText).trimmed() != link.trimmed();
}

void QuickDownloadPageState::initializeYoutubeService()
{
    if (!m_services.videoSite)
        return;
    try {
        m_services.videoSite->reset();
        m_youtubeServiceReady = true;
    } catch (const std::exception &error) {
        qCWarning(lcQuickdl) << "Error resetting YouTube service:" << error.what();
        QPointer<QuickDownloadPageState> self(this);
        [](QPointer<QuickDownloadPageState> self, IVideoSiteSource *site) -> QCoro::Task<void> {
            try {
                co_await site->reinitialize();
            } catch (const std::exception &e) {
                qCWarning(lcQuickdl) << "video-site service did not start again:" << e.what();
                co_return;
            }
            if (self && self->m_mounted) {
                self->m_youtubeServiceReady = true;
                self->emitChanged();
            }
        }(self, m_services.videoSite);
    }
}

QMap<QString, QString> QuickDownloadPageState::cookiesForLink(const QMap<QString, QString> &stored, const QString &link) const
{
    // Only the link's own site gets its session; other sites' cookies never leave for another link.
    QMap<QString, QString> out;
    if (const auto key = CookieJar::domainKeyForUrl(link); key && stored.contains(*key))
        out.insert(*key, stored.value(*key));
    return out;
}

void QuickDownloadPageState::resetResultForNewAnalysis()
{
    m_isFetching = true;
    m_resolvedUrl.reset();
    m_videoInfo.reset();
    m_qualityOptions.clear();
    m_selectedQuality.reset();
    m_needsQualityChoice = false;
    m_qualityChosen = false;
    m_autoStartedSourceUrl.reset();
    releasePreview();
    m_mediaItems.clear();
    m_isMultiItem = false;
    m_isPlaylist = false;
    m_selectedItems = {0};
    emitChanged();
}

QCoro::Task<void> QuickDownloadPageState::processVideoUrl()
{
    QPointer<QuickDownloadPageState> self(this);
    const QString source = YoutubeDownloadService::cleanYouTubeUrl(m_linkText);
    if (source != m_linkText.trimmed())
        setLinkText(source);
    if (source.isEmpty()) {
        showToast(qs("toast_enter_valid_url"), false);
        co_return;
    }
    if (QuickLinks::isTorrentInput(source)) {
        showTorrentHandoffDialog(source);
        co_return;
    }
    if (!QuickLinks::isUrl(source) && !QuickLinks::isHomePageUrl(source)) {
        if (QuickLinks::looksLikeNavigableText(source))
            co_await openInBrowser(source);
        co_return;
    }
    if (QuickLinks::isHomePageUrl(source)) {
        co_await openInBrowser(source);
        co_return;
    }
    if (QuickLinks::isRestrictedUrl(source)) {
        showToast(QStringLiteral("This platform is not supported for direct downloads."), false);
        co_return;
    }
    if (QuickLinks::isBrowserOnlyStoryUrl(source)) {
        showToast(kOpeningInBrowser, true);
        co_await openInBrowser(source);
        co_return;
    }
    if (QuickLinks::isBrowserDetectionOnlyUrl(source)) {
        showToast(server("opening_browser_fallback"), false);
        co_await openInBrowser(source);
        co_return;
    }
    const bool videoSite = QuickLinks::isVideoSiteLink(source);
    if (videoSite && !QuickLinks::isDownloadableYouTubeUrl(source)) {
        showToast(kOpeningInBrowser, true);
        openInBrowser(source);
        co_return;
    }

    qCDebug(lcQuickdl) << "analysis starts";
    const qint64 generation = ++m_fetchGeneration;
    ++m_previewGeneration;
    emit unfocusLinkFieldRequested();
    resetResultForNewAnalysis();
    saveHistory(source);

    const bool mainPlatform = QuickLinks::isMainPlatform(QuickLinks::getPlatformFromUrl(source));
    const bool backendFirst = QuickLinks::shouldUseServerExtractor(source);
    const bool inApp = extractors::MultiPlatformDownloadService::shouldUseInAppExtractor(source)
        || (!videoSite && !backendFirst);
    const int budget = videoSite ? 1 : backendFirst ? 3 : inApp ? 2 : 1;
    std::optional<QString> lastError;

    for (int attempt = 1; attempt <= budget; ++attempt) {
        if (attempt > 1) {
            showToast(server("retry_attempt").replace(QStringLiteral("{attempt}"), QString::number(attempt)), false);
            platform::ClockDelay pause(attempt * 1000, this);
            co_await pause;
            if (!self || self->isStaleFetch(generation, source))
                co_return;
        }
        if (!m_youtubeServiceReady)
            initializeYoutubeService();
        if (videoSite && YoutubeDownloadService::isPlaylistOnlyUrl(source)) {
            co_await handleYouTubePlaylist(source, generation);
            co_return;
        }

        std::optional<QVariantMap> result;
        std::optional<QString> loginPlatform;
        std::optional<QString> errorText;
        try {
            if (!videoSite) {
                if (inApp) {
                    if (m_extractor) {
                        const std::shared_ptr<IPageExtractor> extractor = m_extractor;
                        result = co_await extractor->fetchVideoUrl(source);
                        if (!self)
                            co_return;
                    }
                    if (!result && !isStaleFetch(generation, source) && m_services.backend) {
                        const QMap<QString, QString> stored = co_await CookieJar::getAllStored();
                        if (!self)
                            co_return;
                        try {
                            QVariantMap reply = co_await m_services.backend->fetchVideoUrl(source, cookiesForLink(stored, source));
                            if (!self)
                                co_return;
                            if (!reply.value(QStringLiteral("url")).toString().isEmpty())
                                result = reply;
                        } catch (const downloads::LoginRequiredException &) {
                            throw;
                        } catch (const std::exception &error) {
                            qCWarning(lcQuickdl) << "backend fallback failed:" << platform::redactUrlsInText(QString::fromUtf8(error.what()));
                        }
                    }
                } else if (m_services.backend) {
                    const QMap<QString, QString> stored = co_await CookieJar::getAllStored();
                    if (!self)
                        co_return;
                    result = co_await m_services.backend->fetchVideoUrl(source, cookiesForLink(stored, source));
                }
            } else if (m_services.videoSite) {
                QCoro::Task<QVariantMap> full = m_services.videoSite->fetchVideoInfo(source);
                const std::optional<QVariantMap> preview = co_await m_services.videoSite->fetchInstantPreview(source);
                if (!self)
                    co_return;
                if (preview && !isStaleFetch(generation, source)) {
                    QVariantMap info = *preview;
                    info.insert(QStringLiteral("sourceUrl"), source);
                    info.insert(QStringLiteral("isShort"), source.toLower().contains(u"/shorts/"));
                    info.insert(QStringLiteral("allFormats"), QVariantList{});
                    info.remove(QStringLiteral("selectedQuality"));
                    info.insert(QStringLiteral("isPreviewOnly"), true);
                    m_videoInfo = info;
                    emitChanged();
                }
                QVariantMap fullInfo = co_await full;
                if (!self || isStaleFetch(generation, source))
                    co_return;
                result = fullInfo;
            }
        } catch (const downloads::LoginRequiredException &error) {
            loginPlatform = error.platform();
        } catch (const std::exception &error) {
            errorText = QString::fromUtf8(error.what());
        }
        if (!self)
            co_return;

        if (loginPlatform) {
            if (m_mounted) {
                m_isFetching = false;
                emitChanged();
                co_await handleLoginRequired(source, *loginPlatform);
            }
            co_return;
        }
        if (errorText) {
            lastError = errorText;
            qCInfo(lcQuickdl).noquote() << "Attempt" << attempt << "failed:" << platform::redactUrlsInText(*errorText);
            if (CookieJar::errorIndicatesLoginRequired(*errorText)) {
                if (m_mounted) {
                    m_isFetching = false;
                    emitChanged();
                    co_await handleLoginRequired(source, CookieJar::domainKeyForUrl(source).value_or(QStringLiteral("unknown")));
                }
                co_return;
            }
            if ((errorText->contains(u"SocketException") || errorText->contains(u"Connection closed")
                 || errorText->contains(u"HttpException"))
                && m_services.videoSite) {
                try {
                    co_await m_services.videoSite->reinitialize();
                } catch (const std::exception &e) {
                    qCWarning(lcQuickdl) << "video-site service did not start again:" << e.what();
                }
                if (!self)
                    co_return;
            }
            continue;
        }

        if (isStaleFetch(generation, source))
            co_return;
        if (!result)
            continue;
        QVariantMap info = *result;
        if (!info.contains(QStringLiteral("url")) || isTrueValue(info.value(QStringLiteral("requiresAuth")))) {
            m_isFetching = false;
            emitChanged();
            showToast(kOpeningInBrowser, true);
            openInBrowserAfter(500, source);
            co_return;
        }
        info.insert(QStringLiteral("sourceUrl"), source);
        const QVariantList items = info.value(QStringLiteral("mediaItems")).toList();
        if (items.size() > 1) {
            m_mediaItems = items;
            m_isMultiItem = true;
            m_selectedItems.clear();
            for (int i = 0; i < items.size(); ++i)
                m_selectedItems.insert(i);
            m_videoInfo = info;
            m_resolvedUrl = items.first().toMap().value(QStringLiteral("url")).toString();
            emitChanged();
            verifyMediaItemTypes();
        } else {
            const QString url = info.value(QStringLiteral("url")).toString();
            if (url.isEmpty()) {
                m_isFetching = false;
                emitChanged();
                showToast(QStringLiteral("Could not extract media — could not download automatically"), false);
                showDownloadFailedDialog(source);
                co_return;
            }
            m_mediaItems.clear();
            m_isMultiItem = false;
            m_selectedItems = {0};
            m_videoInfo = info;
            m_resolvedUrl = url;
        }
        if (QuickLinks::getPlatformFromUrl(source) == u"youtube"
            && (m_videoInfo->contains(QStringLiteral("allFormats")) || m_videoInfo->contains(QStringLiteral("formats")))) {
            setupYouTubeQualityFormats(resolvedUrl());
        } else if (isTrueValue(m_videoInfo->value(QStringLiteral("isImageSlideshow"))) || m_isMultiItem) {
            releasePreview();
            m_needsQualityChoice = false;
        } else {
            setupExtractedQualityFormats(resolvedUrl());
            setupVideoPlayer(resolvedUrl());
        }
        m_isFetching = false;
        emitChanged();
        showToast(qs("toast_video_found"), true);
        [](QPointer<QuickDownloadPageState> self) -> QCoro::Task<void> {
            platform::ClockDelay wait(400, self.data());
            co_await wait;
            if (self && self->m_mounted)
                emit self->scrollToVideoSectionRequested();
        }(self);
        maybeAutoStartDownloadAfterSearch();
        co_return;
    }

    if (!self || isStaleFetch(generation, source))
        co_return;
    m_isFetching = false;
    emitChanged();
    if (videoSite || (backendFirst && !QuickLinks::isBrowserDetectionOnlyUrl(source))) {
        if (mainPlatform) {
            handleFetchFailedAfterRetries(source, lastError);
            co_return;
        }
    }
    showToast(server("opening_browser_fallback"), false);
    openInBrowserAfter(500, source);
}

QCoro::Task<void> QuickDownloadPageState::openInBrowserAfter(qint64 ms, QString link)
{
    QPointer<QuickDownloadPageState> self(this);
    platform::ClockDelay wait(ms, this);
    co_await wait;
    if (self && self->m_mounted)
        co_await self->openInBrowser(link);
}

QCoro::Task<void> QuickDownloadPageState::saveHistory(QString link)
{
    if (m_historyUrls.contains(link) || !QuickLinks::isUrl(link))
        co_return;
    QStringList list = m_historyUrls;
    list.prepend(link);
    if (list.size() > kHistoryCap)
        list.removeLast();
    platform::PrefsStore::instance().setStringList(historyKey, list);
    qCDebug(lcQuickdl) << "history now holds" << list.size() << "links";
    m_historyUrls = list;
    emitChanged();
}

QCoro::Task<void> QuickDownloadPageState::handleYouTubePlaylist(QString source, qint64 generation)
{
    QPointer<QuickDownloadPageState> self(this);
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
            emitChanged();
        videos = co_await site->resolvePlaylist(source);
        if (!self || self->isStaleFetch(generation, source))
            co_return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
        friendly = friendlyError(error);
    }
    if (!self || !m_mounted)
        co_return;
    if (failure) {
        qCWarning(lcQuickdl).noquote() << "playlist fetch failed:" << platform::redactUrlsInText(*failure);
        m_isFetching = false;
        emitChanged();
        showToast(QStringLiteral("Playlist fetch failed — ") + friendly, false);
        co_return;
    }
    if (videos.isEmpty()) {
        m_isFetching = false;
        emitChanged();
        showToast(QStringLiteral("Could not read this playlist — is it public?"), false);
        co_return;
    }
    const int n = int(videos.size());
    const QVariantMap first = videos.first().toMap();
    QString title = preview ? s(*preview, "title") : QString();
    if (title.isEmpty())
        title = QStringLiteral("Playlist (%1 videos)").arg(n);
    QString author = preview ? s(*preview, "author") : QString();
    if (author.isEmpty())
        author = s(first, "author");
    const QVariantList videoFormats = createDefaultVideoQualities({});
    const QVariantList audioFormats = createDefaultAudioQualities({});
    m_isPlaylist = true;
    m_mediaItems = videos;
    m_isMultiItem = true;
    m_selectedItems.clear();
    for (int i = 0; i < n; ++i)
        m_selectedItems.insert(i);
    m_videoInfo = QVariantMap{{QStringLiteral("title"), title},
                              {QStringLiteral("thumbnail"), first.value(QStringLiteral("thumbnail"))},
                              {QStringLiteral("author"), author},
                              {QStringLiteral("duration"), 0},
                              {QStringLiteral("sourceUrl"), source},
                              {QStringLiteral("isYouTubePlaylist"), true},
                              {QStringLiteral("playlistInfo"), preview ? QVariant(*preview) : QVariant()},
                              {QStringLiteral("videoFormats"), videoFormats},
                              {QStringLiteral("audioFormats"), audioFormats}};
    m_resolvedUrl = s(first, "url");
    m_qualityOptions = m_isAudioMode ? audioFormats : videoFormats;
    m_selectedQuality = m_isAudioMode ? QStringLiteral("128 kb/s") : QStringLiteral("360p");
    m_needsQualityChoice = m_qualityOptions.size() > 1;
    releasePreview();
    m_isFetching = false;
    emitChanged();
    showToast(n == 1 ? QStringLiteral("1 video found") : QStringLiteral("%1 videos found").arg(n), true);
    platform::ClockDelay wait(400, this);
    co_await wait;
    if (self && self->m_mounted)
        emit self->scrollToVideoSectionRequested();
}

QCoro::Task<void> QuickDownloadPageState::verifyMediaItemTypes()
{
    QPointer<QuickDownloadPageState> self(this);
    if (m_mediaItems.isEmpty() || !m_services.backend)
        co_return;
    QVariantList items = m_mediaItems;
    const QVariantList started = m_mediaItems;
    bool changedAny = false;
    for (int i = 0; i < items.size(); ++i) {
        const QVariantMap item = items.at(i).toMap();
        const QString url = s(item, "url");
        if (url.isEmpty())
            continue;
        const QString path = url.toLower().section(u'?', 0, 0);
        static const QStringList videoExt{QStringLiteral(".mp4"), QStringLiteral(".mov"), QStringLiteral(".webm"),
                                          QStringLiteral(".mkv")};
        static const QStringList imageExt{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                                          QStringLiteral(".gif"), QStringLiteral(".webp")};
        const auto endsWithAny = [&path](const QStringList &list) {
            return std::any_of(list.begin(), list.end(), [&path](const QString &e) { return path.endsWith(e); });
        };
        const bool looksVideo = endsWithAny(videoExt);
        const bool looksImage = endsWithAny(imageExt);
        const QString declared = s(item, "type").toLower();
        if ((looksVideo && declared == u"video") || (looksImage && declared == u"image"))
            continue;
        std::optional<QString> detected;
        try {
            detected = co_await m_services.backend->detectMediaType(url);
        } catch (const std::exception &) {
            detected.reset();
        }
        if (!self || self->m_mediaItems != started)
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
    if (!changedAny || !m_mounted)
        co_return;
    m_mediaItems = items;
    if (m_isAudioMode)
        dropImagesFromSelectionInAudioMode();
    emitChanged();
}

void QuickDownloadPageState::dropImagesFromSelectionInAudioMode()
{
    for (int i = 0; i < m_mediaItems.size(); ++i)
        if (isImageItem(m_mediaItems.at(i)))
            m_selectedItems.remove(i);
    if (m_selectedItems.isEmpty())
        for (int i = 0; i < m_mediaItems.size(); ++i)
            if (!isImageItem(m_mediaItems.at(i))) {
                m_selectedItems.insert(i);
                break;
            }
}

void QuickDownloadPageState::handleFetchFailedAfterRetries(const QString &source, const std::optional<QString> &lastError)
{
    autoEnableFloatingButtonForBrowserHandoff();
    if (!QuickLinks::isQuickDownloaderSupported(source)) {
        showToast(server("opening_browser_fallback"), true);
        openInBrowserAfter(800, source);
        return;
    }
    const bool videoSite = QuickLinks::isVideoSiteLink(source);
    const QVariantMap meta{
        {QStringLiteral("videoId"), videoSite ? YoutubeDownloadService::extractVideoId(source).value_or(QString()) : QString()},
        {QStringLiteral("isPlaylist"), videoSite && YoutubeDownloadService::isYouTubePlaylistUrl(source)},
        {QStringLiteral("maintenanceUi"), true}};
    const QString error = lastError.value_or(QStringLiteral("fetchFailedAfterRetries"));
    const QString link = downloads::Failures::reportableUrl(source);
    if (m_services.reporter)
        m_services.reporter->report(platform::redactUrlsInText(error), meta, QuickLinks::platformLabelForUrl(source), link);
    else
        qCInfo(lcQuickdl).noquote() << "failure report:" << QuickLinks::platformLabelForUrl(source) << link;
    emit maintenanceSheetRequested(source);
}

// --- Dialogs -------------------------------------------------------------------------------------

QCoro::Task<void> QuickDownloadPageState::handleLoginRequired(QString source, QString platform)
{
    QPointer<QuickDownloadPageState> self(this);
    if (!m_mounted)
        co_return;
    const QString key = CookieJar::domainKeyForUrl(source).value_or(platform).toLower();
    static const QStringList sessionSites{QStringLiteral("instagram"), QStringLiteral("facebook"), QStringLiteral("tiktok"),
                                          QStringLiteral("twitter")};
    if (sessionSites.contains(key)) {
        const QMap<QString, QString> stored = co_await CookieJar::getAllStored();
        if (!self || !self->m_mounted)
            co_return;
        if (!stored.value(key).trimmed().isEmpty())
            showSessionExpiredDialog(source, key);
        else
            showSignInRequiredDialog(source, key);
        co_return;
    }
    openDialog(Dialog::UnsupportedSignIn, source, platform, i18n::AuthCookieStrings::platformDisplay(platform));
}

void QuickDownloadPageState::openDialog(Dialog dialog, const QString &link, const QString &domain, const QString &platformName)
{
    m_dialog = dialog;
    m_dialogLink = link;
    m_dialogDomain = domain;
    m_dialogPlatformName = platformName;
    emit dialogChanged();
}

void QuickDownloadPageState::closeDialog()
{
    if (m_dialog == Dialog::None)
        return;
    m_dialog = Dialog::None;
    emit dialogChanged();
}

void QuickDownloadPageState::showSignInRequiredDialog(const QString &source, const QString &key)
{
    if (m_mounted)
        openDialog(Dialog::SignInRequired, source, key, i18n::AuthCookieStrings::platformDisplay(key));
}

void QuickDownloadPageState::showSessionExpiredDialog(const QString &source, const QString &key)
{
    if (m_mounted)
        openDialog(Dialog::SessionExpired, source, key, i18n::AuthCookieStrings::platformDisplay(key));
}

void QuickDownloadPageState::showDownloadFailedDialog(const QString &source)
{
    if (m_mounted)
        openDialog(Dialog::DownloadFailed, source, {}, {});
}

void QuickDownloadPageState::showTorrentHandoffDialog(const QString &link)
{
    if (m_mounted)
        openDialog(Dialog::Torrent, link, {}, {});
}

QString QuickDownloadPageState::dialogPlatform() const
{
    return m_dialogPlatformName;
}

QString QuickDownloadPageState::dialogTitle() const
{
    switch (m_dialog) {
    case Dialog::SignInRequired: return auth("sign_in_required_title");
    case Dialog::SessionExpired: return QStringLiteral("Open in browser to download");
    case Dialog::UnsupportedSignIn: return auth("unsupported_signin_title");
    case Dialog::DownloadFailed: return auth("fetch_failed_title");
    case Dialog::Torrent: return i18n::catalogText(QStringLiteral("browser_extra"), QStringLiteral("torrent_sheet_title"));
    case Dialog::None: break;
    }
    return {};
}

QString QuickDownloadPageState::dialogBody() const
{
    const i18n::Params vars{{QStringLiteral("platform"), m_dialogPlatformName}};
    switch (m_dialog) {
    case Dialog::SignInRequired: return auth("sign_in_required_body", vars);
    case Dialog::SessionExpired: {
        const QString p = m_dialogPlatformName;
        return QStringLiteral("We couldn't fetch this %1 link directly even with your sign-in. This usually means %1 needs an "
                              "extra session check that only its own page can do.\n\nTap below to open the link in the in-app "
                              "browser — your %1 session is already active there. When the video loads, tap the download "
                              "button that appears.")
            .arg(p);
    }
    case Dialog::UnsupportedSignIn: return auth("unsupported_signin_body", vars);
    case Dialog::DownloadFailed: return auth("fetch_failed_body");
    case Dialog::Torrent: return i18n::catalogText(QStringLiteral("browser_extra"), QStringLiteral("torrent_sheet_body"));
    case Dialog::None: break;
    }
    return {};
}

QVariantList QuickDownloadPageState::dialogButtons() const
{
    const auto button = [](const char *action, const QString &text, bool primary = false) {
        return QVariantMap{{QStringLiteral("action"), QLatin1String(action)}, {QStringLiteral("text"), text},
                           {QStringLiteral("primary"), primary}};
    };
    const i18n::Params vars{{QStringLiteral("platform"), m_dialogPlatformName}};
    const auto extra = [](const char *key) { return i18n::catalogText(QStringLiteral("browser_extra"), QLatin1String(key)); };
    switch (m_dialog) {
    case Dialog::SignInRequired:
        return {button("dismiss", auth("sign_in_later_button")), button("signIn", auth("sign_in_button", vars), true)};
    case Dialog::SessionExpired:
        return {button("dismiss", auth("sign_in_later_button")), button("signIn", QStringLiteral("Sign in again")),
                button("openInBrowser", QStringLiteral("Open in browser"), true)};
    case Dialog::UnsupportedSignIn:
        return {button("dismiss", auth("unsupported_signin_button"), true)};
    case Dialog::DownloadFailed:
        return {button("dismiss", auth("dismiss_button")), button("tryAnotherLink", auth("try_another_link_button")),
                button("openInBrowser", auth("open_in_browser_button"), true)};
    case Dialog::Torrent:
        return {button("copyTorrentLink", extra("torrent_copy_link")), button("openTorrentApp", extra("torrent_open_app"), true)};
    case Dialog::None: break;
    }
    return {};
}

void QuickDownloadPageState::dialogAction(const QString &action)
{
    if (action == u"dismiss")
        dismissDialog();
    else if (action == u"signIn")
        dialogSignIn();
    else if (action == u"openInBrowser")
        dialogOpenInBrowser();
    else if (action == u"tryAnotherLink")
        dialogTryAnotherLink();
    else if (action == u"copyTorrentLink")
        dialogCopyTorrentLink();
    else if (action == u"openTorrentApp")
        dialogOpenTorrentApp();
}

void QuickDownloadPageState::dismissDialog()
{
    closeDialog();
}

void QuickDownloadPageState::dialogSignIn()
{
    const Dialog dialog = m_dialog;
    closeDialog();
    if (dialog == Dialog::SignInRequired || dialog == Dialog::SessionExpired)
        openSignInBrowser(m_dialogLink, m_dialogDomain);
}

void QuickDownloadPageState::dialogOpenInBrowser()
{
    const Dialog dialog = m_dialog;
    closeDialog();
    if (dialog == Dialog::SessionExpired) {
        autoEnableFloatingButtonForBrowserHandoff();
        if (m_services.browser)
            m_services.browser->openBrowserPage({m_dialogLink, {}, {}});
    } else if (dialog == Dialog::DownloadFailed) {
        openInBrowser(m_dialogLink);
    }
}

void QuickDownloadPageState::dialogTryAnotherLink()
{
    if (m_dialog != Dialog::DownloadFailed)
        return;
    closeDialog();
    setLinkText({});
    m_resolvedUrl.reset();
    m_videoInfo.reset();
    m_mediaItems.clear();
    m_isMultiItem = false;
    m_selectedItems = {0};
    emitChanged();
    showToast(qs("toast_ready_new_search"), true);
    emit unfocusLinkFieldRequested();
}

void QuickDownloadPageState::dialogCopyTorrentLink()
{
    if (m_dialog != Dialog::Torrent)
        return;
    closeDialog();
    platform::Clipboard::instance().setText(m_dialogLink);
    if (m_mounted)
        showToast(i18n::catalogText(QStringLiteral("browser_extra"), QStringLiteral("torrent_copied")), true);
}

void QuickDownloadPageState::dialogOpenTorrentApp()
{
    if (m_dialog != Dialog::Torrent)
        return;
    closeDialog();
    // Only magnet links and web links to .torrent files leave the app; anything else could name a
    // local file or another program's scheme.
    bool opened = false;
    if (QuickLinks::isOpenableTorrentLink(m_dialogLink))
        opened = platform::Launcher::instance().openUrl(QUrl(m_dialogLink.trimmed(), QUrl::StrictMode));
    if (!opened && m_mounted)
        showToast(i18n::catalogText(QStringLiteral("browser_extra"), QStringLiteral("torrent_no_app")), false);
}

QCoro::Task<void> QuickDownloadPageState::openSignInBrowser(QString source, QString key)
{
    QPointer<QuickDownloadPageState> self(this);
    if (!m_services.browser)
        co_return;
    BrowserPageRequest request{CookieJar::loginUrlForDomain(key), key, {}};
    const std::optional<QString> header = co_await m_services.browser->openBrowserPage(std::move(request));
    if (!self || !self->m_mounted)
        co_return;
    if (header && !header->isEmpty()) {
        showToast(auth("cookies_saved_toast"), true);
        retryAfterSignIn(source);
    } else {
        showToast(auth("cookies_missing_toast"), false);
    }
}

void QuickDownloadPageState::retryAfterSignIn(const QString &source)
{
    if (!m_mounted)
        return;
    autoEnableFloatingButtonForBrowserHandoff();
    if (m_services.browser)
        m_services.browser->openBrowserPage({source, {}, {source}});
}

// --- Browser hand-off ----------------------------------------------------------------------------

QCoro::Task<void> QuickDownloadPageState::openInBrowser(std::optional<QString> rawInput)
{
    if (!m_mounted)
        co_return;
    const QString text = rawInput.value_or(m_linkText).trimmed();
    if (text.isEmpty())
        co_return;
    const QString target = QuickLinks::toSafeBrowserUrl(text);
    autoEnableFloatingButtonForBrowserHandoff();
    showToast(kOpeningInBrowser, true);
    if (m_services.browser) {
        BrowserPageRequest request{target, {}, {target}};
        co_await m_services.browser->openBrowserPage(std::move(request));
    }
}

void QuickDownloadPageState::autoEnableFloatingButtonForBrowserHandoff()
{
    if (m_mounted && m_services.enableFloatingButton)
        m_services.enableFloatingButton();
}

void QuickDownloadPageState::showToast(const QString &message, bool isSuccess)
{
    emit toastRequested(message, isSuccess);
}

// --- Qualities -----------------------------------------------------------------------------------

QVariantList QuickDownloadPageState::createDefaultAudioQualities(const QString &url)
{
    return {quality("128 kb/s", 128, "audioOnly", true, url), quality("256 kb/s", 256, "audioOnly", true, url)};
}

QVariantList QuickDownloadPageState::createDefaultVideoQualities(const QString &url)
{
    return {quality("144p", 144, "muxed", true, url),      quality("240p", 240, "muxed", true, url),
            quality("360p", 360, "muxed", true, url),      quality("480p", 480, "muxed", true, url),
            quality("720p", 720, "videoOnly", false, url), quality("1080p", 1080, "videoOnly", false, url)};
}

QVariantMap QuickDownloadPageState::pickYouTubePreviewStream(const QVariantList &formats, const QString &preferredUrl)
{
    QList<QVariantMap> candidates;
    for (const QVariant &v : formats) {
        const QVariantMap f = v.toMap();
        if (isWebEntry(f) && s(f, "streamType") == u"muxed")
            candidates.append(f);
    }
    if (!preferredUrl.isEmpty())
        for (const QVariantMap &c : std::as_const(candidates))
            if (s(c, "url") == preferredUrl)
                return c;
    if (!candidates.isEmpty()) {
        for (const QVariantMap &c : std::as_const(candidates))
            if (c.value(QStringLiteral("qualityNum")).toInt() == 360)
                return c;
        std::stable_sort(candidates.begin(), candidates.end(), [](const QVariantMap &a, const QVariantMap &b) {
            return std::abs(a.value(QStringLiteral("qualityNum")).toInt() - 360)
                < std::abs(b.value(QStringLiteral("qualityNum")).toInt() - 360);
        });
        return candidates.first();
    }
    for (const QVariant &v : formats)
        if (isWebEntry(v.toMap()))
            return v.toMap();
    return {};
}

QString QuickDownloadPageState::formatQualityLabel(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("?");
    const QString t = value.toString().toLower();
    static const QRegularExpression digitsP(QStringLiteral("(\\d+)p"));
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    if (t.contains(u'p'))
        if (const auto m = digitsP.match(t); m.hasMatch())
            return m.captured(1) + u'p';
    if (t.contains(u"kb/s"))
        if (const auto m = digits.match(t); m.hasMatch())
            return m.captured() + QStringLiteral(" kbps");
    if (t.contains(u"mp4"))
        return t;
    if (t.contains(u"opus"))
        return QStringLiteral("Opus Audio");
    if (t.contains(u"m4a"))
        return QStringLiteral("M4A Audio");
    return QString(t).remove(u'(').remove(u')');
}

void QuickDownloadPageState::setupExtractedQualityFormats(const QString &url)
{
    if (!m_videoInfo)
        return;
    m_qualityOptions = desktop::DownloadFormatUtils::selectableFormats(*m_videoInfo, m_isAudioMode);
    m_needsQualityChoice = m_qualityOptions.size() > 1;
    if (m_qualityOptions.isEmpty()) {
        m_selectedQuality.reset();
        return;
    }
    const QVariantMap best = m_qualityOptions.first().toMap();
    m_selectedQuality = s(best, "quality");
    m_videoInfo->insert(QStringLiteral("selectedQuality"), best);
    const QString bestUrl = s(best, "url");
    if (!bestUrl.isEmpty()) {
        m_videoInfo->insert(QStringLiteral("url"), bestUrl);
        m_resolvedUrl = s(best, "streamType") == u"videoOnly" ? url : bestUrl;
    } else {
        m_resolvedUrl = url;
    }
}

void QuickDownloadPageState::setupYouTubeQualityFormats(const QString &url)
{
    if (!m_videoInfo)
        return;
    QVariant streams = m_videoInfo->value(QStringLiteral("allFormats"));
    if (!streams.isValid() || streams.isNull())
        streams = m_videoInfo->value(QStringLiteral("formats"));
    if (streams.typeId() != QMetaType::QVariantList) {
        m_qualityOptions = m_isAudioMode ? createDefaultAudioQualities(url) : createDefaultVideoQualities(url);
        m_selectedQuality = m_isAudioMode ? QStringLiteral("128 kb/s") : QStringLiteral("360p");
        m_needsQualityChoice = true;
        return;
    }
    const QVariantList all = streams.toList();
    QVariantList video, audio;
    for (const QVariant &v : all) {
        const QString type = s(v.toMap(), "streamType");
        if (type == u"audioOnly")
            audio.append(v.toMap());
        else if (type == u"muxed" || type == u"videoOnly")
            video.append(v.toMap());
    }
    const auto byNumber = [](const QVariant &a, const QVariant &b) {
        return a.toMap().value(QStringLiteral("qualityNum")).toInt() < b.toMap().value(QStringLiteral("qualityNum")).toInt();
    };
    std::stable_sort(video.begin(), video.end(), byNumber);
    std::stable_sort(audio.begin(), audio.end(), byNumber);
    m_videoInfo->insert(QStringLiteral("videoFormats"), video);
    m_videoInfo->insert(QStringLiteral("audioFormats"), audio);
    if (m_isAudioMode) {
        m_qualityOptions = audio;
        if (!audio.isEmpty()) {
            m_selectedQuality = s(audio.last().toMap(), "quality");
            m_videoInfo->insert(QStringLiteral("selectedQuality"), audio.last());
        }
        releasePreview();
    } else {
        m_qualityOptions = video;
        QString preferred = s(*m_videoInfo, "previewUrl");
        if (preferred.isEmpty())
            preferred = s(*m_videoInfo, "url");
        if (preferred.isEmpty())
            preferred = url;
        const QVariantMap previewStream = pickYouTubePreviewStream(all, preferred);
        const QString previewUrl = s(previewStream, "url");
        m_resolvedUrl = previewUrl.isEmpty() ? url : previewUrl;
        if (!video.isEmpty()) {
            QVariantMap chosen = video.first().toMap();
            for (const QVariant &v : std::as_const(video))
                if (v.toMap().value(QStringLiteral("qualityNum")).toInt() == 360) {
                    chosen = v.toMap();
                    break;
                }
            m_selectedQuality = s(chosen, "quality");
            m_videoInfo->insert(QStringLiteral("selectedQuality"), chosen);
        }
        if (!resolvedUrl().isEmpty())
            setupVideoPlayer(resolvedUrl());
    }
    m_needsQualityChoice = m_qualityOptions.size() > 1;
}

void QuickDownloadPageState::selectQuality(const QVariantMap &format)
{
    if (isYouTube())
        selectYoutubeQuality(format);
    else
        selectExtractedQuality(format);
}

void QuickDownloadPageState::selectYoutubeQuality(const QVariantMap &format)
{
    if (m_selectedQuality && *m_selectedQuality == s(format, "quality") && m_qualityChosen) {
        startDownload();
        return;
    }
    applyQualitySelection(format);
    maybeAutoStartDownloadAfterSearch();
}

void QuickDownloadPageState::selectExtractedQuality(const QVariantMap &format)
{
    const QString url = s(format, "url");
    if (url.isEmpty())
        return;
    m_selectedQuality = s(format, "quality");
    if (m_videoInfo) {
        m_videoInfo->insert(QStringLiteral("selectedQuality"), format);
        m_videoInfo->insert(QStringLiteral("url"), url);
    }
    emitChanged();
}

void QuickDownloadPageState::applyQualitySelection(const QVariantMap &format)
{
    m_qualityChosen = true;
    m_selectedQuality = s(format, "quality");
    if (m_videoInfo)
        m_videoInfo->insert(QStringLiteral("selectedQuality"), format);
    const QString type = format.contains(QStringLiteral("streamType")) ? s(format, "streamType") : QStringLiteral("muxed");
    if (type != u"videoOnly" && format.contains(QStringLiteral("url"))) {
        m_resolvedUrl = s(format, "url");
        if (m_videoInfo)
            m_videoInfo->insert(QStringLiteral("url"), *m_resolvedUrl);
    }
    m_needsQualityChoice = false;
    emitChanged();
}

void QuickDownloadPageState::maybeAutoStartDownloadAfterSearch()
{
    if (!m_page.autoStartAfterSearch || m_isDownloading || m_isPreparingDownload)
        return;
    if (resolvedUrl().isEmpty())
        return;
    const QVariantMap info = videoInfo();
    if (isYouTube())
        return;
    if (m_isPlaylist || isTrueValue(info.value(QStringLiteral("isYouTubePlaylist")))
        || isTrueValue(info.value(QStringLiteral("isPlaylist"))))
        return;
    if (m_isMultiItem || m_mediaItems.size() > 1 || info.value(QStringLiteral("mediaItems")).toList().size() > 1
        || isTrueValue(info.value(QStringLiteral("isImageSlideshow"))))
        return;
    if (m_needsQualityChoice || m_qualityOptions.size() > 1)
        return;
    QString sourceUrl = s(info, "sourceUrl");
    if (sourceUrl.isEmpty())
        sourceUrl = m_linkText.trimmed();
    if (m_autoStartedSourceUrl && *m_autoStartedSourceUrl == sourceUrl)
        return;
    m_autoStartedSourceUrl = sourceUrl;
    startDownload();
}

void QuickDownloadPageState::selectAudioMode()
{
    if (!m_mounted)
        return;
    m_isAudioMode = true;
    releasePreview();
    emitChanged();
    refreshQualityDisplay();
}

void QuickDownloadPageState::selectVideoMode()
{
    m_isAudioMode = false;
    emitChanged();
    refreshQualityDisplay();
    // Audio mode ended the preview; back in video mode the frame would wait for a player forever.
    if (m_mounted && !m_previewController && !m_isMultiItem && !resolvedUrl().isEmpty()
        && !isTrueValue(videoInfo().value(QStringLiteral("isImageSlideshow"))))
        setupVideoPlayer(resolvedUrl());
}

void QuickDownloadPageState::refreshQualityDisplay()
{
    if (!m_videoInfo || QuickLinks::getPlatformFromUrl(m_linkText) != u"youtube")
        return;
    const QVariantList videoList = m_videoInfo->value(QStringLiteral("videoFormats")).toList();
    const QVariantList audioList = m_videoInfo->value(QStringLiteral("audioFormats")).toList();
    if (m_isAudioMode) {
        m_qualityOptions = audioList;
        if (!audioList.isEmpty()) {
            const QString q = s(audioList.last().toMap(), "quality");
            m_selectedQuality = q.isEmpty() ? QStringLiteral("128kb/s") : q;
        }
    } else {
        m_qualityOptions = videoList;
        if (videoList.isEmpty() && m_resolvedUrl)
            m_qualityOptions = {QVariantMap{{QStringLiteral("quality"), QStringLiteral("360p")},
                                            {QStringLiteral("qualityNum"), 360},
                                            {QStringLiteral("url"), *m_resolvedUrl},
                                            {QStringLiteral("type"), QStringLiteral("video/mp4")},
                                            {QStringLiteral("extension"), QStringLiteral("mp4")},
                                            {QStringLiteral("hasAudio"), true}}};
        if (!m_qualityOptions.isEmpty()) {
            QVariantMap pick = m_qualityOptions.first().toMap();
            for (const QVariant &v : std::as_const(m_qualityOptions))
                if (s(v.toMap(), "quality").contains(u"360")) {
                    pick = v.toMap();
                    break;
                }
            const QString q = s(pick, "quality");
            m_selectedQuality = q.isEmpty() ? QStringLiteral("360p") : q;
        } else {
            m_selectedQuality = QStringLiteral("360p");
        }
    }
    m_needsQualityChoice = m_qualityOptions.size() > 1;
    emitChanged();
}

QString QuickDownloadPageState::downloadButtonLabel() const
{
    const bool several = m_isMultiItem;
    if (m_isAudioMode) {
        if (several && isTrueValue(videoInfo().value(QStringLiteral("isImageSlideshow"))))
            return QStringLiteral("Extract Audio Track");
        if (!several)
            return qs("button_extract_audio");
        int n = 0;
        for (int i : m_selectedItems)
            if (i >= 0 && i < m_mediaItems.size() && !isImageItem(m_mediaItems.at(i)))
                ++n;
        if (n == 0)
            return QStringLiteral("No videos selected");
        return n == 1 ? QStringLiteral("Extract Audio (1 video)") : QStringLiteral("Extract Audio (%1 videos)").arg(n);
    }
    if (!several)
        return qs("button_download");
    const int n = int(m_selectedItems.size());
    if (n == 0)
        return QStringLiteral("Select items above");
    return n == 1 ? QStringLiteral("Download 1 item") : QStringLiteral("Download %1 items").arg(n);
}


// --- Downloads -----------------------------------------------------------------------------------

QString QuickDownloadPageState::friendlyError(const std::exception &error)
{
    if (const auto *unavailable = dynamic_cast<const downloads::YouTubeUnavailableException *>(&error)) {
        switch (unavailable->reason()) {
        case downloads::YouTubeUnavailableReason::privateVideo: return i18n::YoutubeStrings::get(QStringLiteral("err_yt_private"));
        case downloads::YouTubeUnavailableReason::ageRestricted:
            return i18n::YoutubeStrings::get(QStringLiteral("err_yt_age_restricted"));
        case downloads::YouTubeUnavailableReason::unavailable:
            return i18n::YoutubeStrings::get(QStringLiteral("err_yt_unavailable"));
        case downloads::YouTubeUnavailableReason::network: return i18n::YoutubeStrings::get(QStringLiteral("err_yt_network"));
        }
    }
    return friendlyError(QString::fromUtf8(error.what()));
}

QString QuickDownloadPageState::friendlyError(const QString &error)
{
    static const QStringList friendly{
        QStringLiteral("Download cancelled."),
        QStringLiteral("Not enough storage space. Free up space and try again."),
        QStringLiteral("Storage permission needed. Please allow access in Settings."),
        QStringLiteral("Network error. Check your internet connection."),
        QStringLiteral("This file could not be downloaded. The link may have expired."),
        QStringLiteral("This file is not available for download."),
        QStringLiteral("File not found. The link may have expired."),
        QStringLiteral("Download failed. Please try again."),
    };
    static const QList<QStringList> words{
        {QStringLiteral("cancel")},
        {QStringLiteral("no space"), QStringLiteral("enospc"), QStringLiteral("storage")},
        {QStringLiteral("permission")},
        {QStringLiteral("socket"), QStringLiteral("network"), QStringLiteral("host lookup")},
        {QStringLiteral("too small"), QStringLiteral("empty"), QStringLiteral("invalid")},
        {QStringLiteral("403"), QStringLiteral("forbidden")},
        {QStringLiteral("404"), QStringLiteral("not found")},
    };
    if (friendly.contains(error))
        return error;
    const QString lower = error.toLower();
    for (qsizetype i = 0; i < words.size(); ++i)
        for (const QString &word : words.at(i))
            if (lower.contains(word))
                return friendly.at(i);
    return friendly.last();
}

} // namespace corvane::quickdl
