#include "media/pagedownloadcoordinator.h"

#include "media/logging.h"
#include "media/mediapill.h"

#include "downloads/centraldownloadmanager.h"
#include "downloads/filenames.h"
#include "downloads/pagestreamdownloads.h"
#include "downloads/services.h"
#include "i18n/browserwindowstrings.h"
#include "platform/clock.h"
#include "platform/httpclient.h"
#include "storage/filenaming.h"
#include "storage/mediatypes.h"
#include "platform/paths.h"
#include "webview/iwebviewcontroller.h"
#include "webview/pagechannels.h"
#include "webview/cookiemirror.h"
#include "webview/webprofiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QQuickWebEngineProfile>
#include <QWebEngineDownloadRequest>
#include <QWebEngineUrlRequestInfo>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace corvane::media {

namespace {

// document.cookie of the page in the tab, read when a download is confirmed.
class ControllerCookieReader : public downloads::IPageCookieReader {
public:
    explicit ControllerCookieReader(webview::IWebViewController *controller) : m_controller(controller) {}
    QCoro::Task<std::optional<QString>> readDocumentCookie() override
    {
        if (!m_controller || !m_controller->isViewAlive())
            co_return std::nullopt;
        QFuture<webview::ScriptResult> future = m_controller->runScript(u"document.cookie"_s);
        const webview::ScriptResult result = co_await future;
        if (!result.ok)
            co_return std::nullopt;
        co_return result.json;
    }

private:
    QPointer<webview::IWebViewController> m_controller;
};

// The live cookies of the view's profile, matched to the download's address by RFC 6265.
class MirrorCookieJar : public downloads::ICookieJar {
public:
    explicit MirrorCookieJar(webview::CookieMirror *mirror) : m_mirror(mirror) {}
    QCoro::Task<QString> liveCookieHeaderForUrl(const QString &url) override
    {
        co_return m_mirror ? m_mirror->cookieHeaderForUrl(QUrl(url)) : QString();
    }

private:
    QPointer<webview::CookieMirror> m_mirror;
};

} // namespace

// Hands the engine's download requests of one profile to the page that should take them.
class EngineDownloadTap : public QObject {
    Q_OBJECT
public:
    EngineDownloadTap(std::function<PageDownloadCoordinator *()> target, QObject *parent)
        : QObject(parent), m_target(std::move(target))
    {
    }
    Q_INVOKABLE void take(QObject *object)
    {
        auto *request = qobject_cast<QWebEngineDownloadRequest *>(object);
        if (!request)
            return;
        PageDownloadCoordinator *page = m_target ? m_target() : nullptr;
        if (!page) {
            request->cancel();
            return;
        }
        page->handleEngineDownload(request);
    }

private:
    std::function<PageDownloadCoordinator *()> m_target;
};

namespace {

// Every live page, for the interceptor's sightings.
QList<QPointer<PageDownloadCoordinator>> &livePages()
{
    static QList<QPointer<PageDownloadCoordinator>> pages;
    return pages;
}

QString mediaTypeWord(MediaKind kind)
{
    return kind == MediaKind::Audio ? u"audio"_s : u"video"_s;
}

// The queue's type of a file a site handed over, by its name: the queue checks media types' bytes.
QString queueTypeForName(const QString &name)
{
    const QString ext = storage::FileNaming::split(name).extension;
    if (storage::isVideoExtension(ext))
        return u"video"_s;
    if (storage::isAudioExtension(ext))
        return u"audio"_s;
    if (storage::isImageExtension(ext))
        return u"image"_s;
    if (storage::isDocumentExtension(ext))
        return u"document"_s;
    return u"file"_s;
}

} // namespace

PageDownloadCoordinator::PageDownloadCoordinator(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_detection(new MediaDetectionService(this)),
      m_pill(new MediaPillController(this))
{
    m_pill->setService(m_detection);
    livePages().removeAll(nullptr);
    livePages().append(this);
    connect(m_pill, &MediaPillController::downloadRequested, this, &PageDownloadCoordinator::onFloatingButtonPressed);
    connect(m_detection, &MediaDetectionService::pageUrlChanged, m_pill, &MediaPillController::setPageUrl);
}

PageDownloadCoordinator::~PageDownloadCoordinator()
{
    livePages().removeAll(this);
}

void PageDownloadCoordinator::watchRequests(webview::RequestInterceptor *interceptor)
{
    if (!interceptor)
        return;
    // Quick and never blocking: a look at the address, then a queued hand-over to the page.
    interceptor->addHook([](QWebEngineUrlRequestInfo &info) {
        const auto type = info.resourceType();
        if (type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            || type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
            return;
        const QUrl url = info.requestUrl();
        if (MediaDetectionService::classify(url, QString()) == MediaKind::None)
            return;
        const QUrl page = info.firstPartyUrl().adjusted(QUrl::RemoveFragment);
        const QString method = QString::fromLatin1(info.requestMethod());
        for (const auto &coordinator : std::as_const(livePages())) {
            if (!coordinator)
                continue;
            if (coordinator->m_detection->pageUrl().adjusted(QUrl::RemoveFragment) != page)
                continue;
            QPointer<MediaDetectionService> detection = coordinator->m_detection;
            QMetaObject::invokeMethod(
                detection,
                [detection, url, method] {
                    if (detection)
                        detection->handleInterceptedRequest(url, method);
                },
                Qt::QueuedConnection);
        }
    });
}

void PageDownloadCoordinator::routeProfileDownloads(QQuickWebEngineProfile *profile,
                                                    std::function<PageDownloadCoordinator *()> target)
{
    if (!profile)
        return;
    // The signal's argument class is private to the engine's Quick module, so it cannot be named
    // in a typed connection. It derives from the public QWebEngineDownloadRequest alone, so the
    // argument is that object's address and the tap takes it as a QObject.
    auto *tap = new EngineDownloadTap(std::move(target), profile);
    const QMetaObject *meta = profile->metaObject();
    const int signal = meta->indexOfSignal("downloadRequested(QQuickWebEngineDownloadRequest*)");
    const int slot = tap->metaObject()->indexOfMethod("take(QObject*)");
    if (signal < 0 || slot < 0 || !QMetaObject::connect(profile, signal, tap, slot, Qt::DirectConnection))
        qCWarning(lcMedia) << "the engine's downloads cannot be routed to the queue";
}

downloads::CentralDownloadManager &PageDownloadCoordinator::queue() const
{
    return m_services.queue ? *m_services.queue : downloads::CentralDownloadManager::instance();
}

QString PageDownloadCoordinator::detectorScript()
{
    static const QString source = [] {
        QFile file(u":/corvane/media/mediadetector.js"_s);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return source;
}

void PageDownloadCoordinator::attach(webview::IWebViewController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller) {
        disconnect(m_controller, nullptr, this, nullptr);
        if (!m_scriptId.isEmpty())
            m_controller->removeDocumentCreationScript(m_scriptId);
        m_controller->registerChannel(webview::PageChannels::Media, nullptr);
    }
    m_controller = controller;
    m_scriptId.clear();
    closeSheet();
    // Another tab's page: what was seen on the last one is not this one's.
    m_detection->handlePageStarted(controller ? controller->url() : QUrl());
    if (!controller)
        return;
    m_scriptId = controller->addDocumentCreationScript(detectorScript(), webview::ScriptWorld::Main);
    QPointer<MediaDetectionService> detection = m_detection;
    controller->registerChannel(webview::PageChannels::Media, [detection](const webview::ChannelMessage &message) {
        if (detection)
            detection->handleChannelMessage(message);
    });
    connect(controller, &webview::IWebViewController::pageStarted, this, [this](const QUrl &url) {
        m_detection->handlePageStarted(url);
        m_pill->setPageUrl(url);
        closeSheet();
    });
    connect(controller, &webview::IWebViewController::urlChanged, this, [this] {
        if (m_controller)
            m_pill->setPageUrl(m_controller->url());
    });
    m_pill->setPageUrl(controller->url());
}

PillRoute PageDownloadCoordinator::routeFor(const QUrl &pageUrl, bool quickDownloaderSite, const QSet<QUrl> &failedLinks)
{
    if (quickDownloaderSite && !failedLinks.contains(pageUrl))
        return PillRoute::QuickDownloader;
    return PillRoute::DirectSheet;
}

GateDecision PageDownloadCoordinator::strictGate(bool strictEnabled, const QString &hostPolicy, bool recentUserGesture)
{
    if (hostPolicy == "block"_L1)
        return GateDecision::Block;
    if (!strictEnabled || hostPolicy == "allow"_L1 || recentUserGesture)
        return GateDecision::Allow;
    return GateDecision::Ask;
}

QString PageDownloadCoordinator::proposedName(const QUrl &url, MediaKind kind)
{
    QString name = url.scheme() == "blob"_L1 ? QString() : QFileInfo(url.path()).fileName();
    name = QUrl::fromPercentEncoding(name.toUtf8());
    if (name.isEmpty() || name.startsWith(u'.'))
        name = mediaTypeWord(kind);
    if (kind == MediaKind::Hls || kind == MediaKind::Dash)
        name = downloads::PageStreamDownloads::fixStreamFileName(name);
    else if (storage::FileNaming::split(name).extension.isEmpty())
        name += kind == MediaKind::Audio ? u".mp3"_s : u".mp4"_s;
    return name;
}

QString PageDownloadCoordinator::uniqueName(const QString &name) const
{
    return downloads::FileNames::uniqueFileName(name, m_services.savedFiles ? m_services.savedFiles() : QStringList());
}

QString PageDownloadCoordinator::sheetText() const
{
    switch (m_sheetStatus) {
    case SheetStatus::Detecting:
        return i18n::BrowserUIStrings::get(u"detecting_media"_s);
    case SheetStatus::NotFound:
        return i18n::BrowserUIStrings::get(u"could_not_detect_media"_s);
    case SheetStatus::ChoosingVariant:
        return i18n::BrowserExtraStrings::get(u"qp_choose_quality_title"_s);
    case SheetStatus::Ready:
    case SheetStatus::Closed:
        break;
    }
    return {};
}

QStringList PageDownloadCoordinator::variantLabels() const
{
    QStringList labels;
    for (const auto &v : m_variants) {
        QString label = v.resolution.isEmpty() ? u"%1 kbit/s"_s.arg(v.bandwidth / 1000)
                                               : u"%1 · %2 kbit/s"_s.arg(v.resolution).arg(v.bandwidth / 1000);
        labels << label;
    }
    return labels;
}

void PageDownloadCoordinator::setSheet(SheetStatus status)
{
    m_sheetStatus = status;
    emit sheetChanged();
}

void PageDownloadCoordinator::closeSheet()
{
    ++m_generation;
    m_sheetMedia.reset();
    m_variants.clear();
    if (m_sheetStatus != SheetStatus::Closed)
        setSheet(SheetStatus::Closed);
}

void PageDownloadCoordinator::onFloatingButtonPressed()
{
    const QUrl page = m_pill->pageUrl();
    const bool quick = m_services.isQuickDownloaderSite && m_services.isQuickDownloaderSite(page);
    if (routeFor(page, quick, m_failedLinks) == PillRoute::QuickDownloader) {
        emit quickDownloaderRequested(page);
        return;
    }
    setSheet(SheetStatus::Detecting);
    const auto media = m_detection->currentMedia();
    if (!media || media->isBlob) {
        // A blob lives only inside the page; without a stream address there is nothing to fetch.
        setSheet(SheetStatus::NotFound);
        emit noticeRequested(i18n::BrowserUIStrings::get(u"could_not_detect_media"_s));
        return;
    }
    m_sheetMedia = media;
    m_sheetName = uniqueName(proposedName(media->url, media->kind));
    m_sheetType = mediaTypeWord(media->kind);
    setSheet(SheetStatus::Ready);
}

void PageDownloadCoordinator::confirmDirectDownload()
{
    if (m_sheetStatus != SheetStatus::Ready || !m_sheetMedia)
        return;
    const MediaInfo media = *m_sheetMedia;
    const QString name = m_sheetName;
    if (media.kind == MediaKind::Hls) {
        auto task = openVariants(media, name);
        Q_UNUSED(task);
        return;
    }
    closeSheet();
    if (media.kind == MediaKind::Dash) {
        auto task = runStreamDownload(media.url, name, std::nullopt);
        Q_UNUSED(task);
        return;
    }
    auto task = runDirectDownload(media, name);
    Q_UNUSED(task);
}

QCoro::Task<void> PageDownloadCoordinator::openVariants(MediaInfo media, QString name)
{
    const quint64 generation = ++m_generation;
    setSheet(SheetStatus::Detecting);
    auto building = headersFor(media.url);
    const downloads::OrderedHeaders headers = co_await building;
    QList<downloads::HlsPlaylist::Variant> variants;
    if (m_services.streams) {
        auto fetching = m_services.streams->fetchVariants(media.url.toString(), headers);
        variants = co_await fetching;
    }
    if (generation != m_generation)
        co_return;
    std::stable_sort(variants.begin(), variants.end(),
                     [](const auto &a, const auto &b) { return a.bandwidth > b.bandwidth; });
    if (variants.size() < 2) {
        closeSheet();
        auto task = runStreamDownload(media.url, name, std::nullopt);
        co_await task;
        co_return;
    }
    m_sheetMedia = media;
    m_sheetName = name;
    m_variants = variants;
    setSheet(SheetStatus::ChoosingVariant);
}

void PageDownloadCoordinator::chooseVariant(int index)
{
    if (m_sheetStatus != SheetStatus::ChoosingVariant || !m_sheetMedia || index < 0 || index >= m_variants.size())
        return;
    const QUrl url = m_sheetMedia->url;
    const QString name = m_sheetName;
    const int variant = m_variants.at(index).index;
    closeSheet();
    auto task = runStreamDownload(url, name, variant);
    Q_UNUSED(task);
}

QCoro::Task<downloads::OrderedHeaders> PageDownloadCoordinator::headersFor(QUrl url)
{
    const QString pageUrl = m_controller ? m_controller->url().toString() : m_pill->pageUrl().toString();
    if (!m_services.requests) {
        MirrorCookieJar jar(m_controller ? m_controller->cookieMirror() : nullptr);
        downloads::PlatformDownloadService requests(&jar, nullptr,
                                                    m_services.siteValues ? m_services.siteValues()
                                                                          : downloads::PlatformDownloadService::SiteValues{});
        ControllerCookieReader reader(m_controller);
        auto building = requests.getWebViewCookiesAndHeaders(url.toString(), &reader, m_services.desktopMode, pageUrl);
        co_return co_await building;
    }
    ControllerCookieReader reader(m_controller);
    auto building = m_services.requests->getWebViewCookiesAndHeaders(url.toString(), &reader, m_services.desktopMode,
                                                                     pageUrl);
    co_return co_await building;
}

QCoro::Task<void> PageDownloadCoordinator::runDirectDownload(MediaInfo media, QString name)
{
    auto building = headersFor(media.url);
    const downloads::OrderedHeaders headers = co_await building;
    queueDownload(media.url, name, mediaTypeWord(media.kind), headers);
}

QCoro::Task<void> PageDownloadCoordinator::runSiteDownload(QUrl url, QString name)
{
    auto building = headersFor(url);
    const downloads::OrderedHeaders headers = co_await building;
    queueDownload(url, name, queueTypeForName(name), headers);
}

void PageDownloadCoordinator::queueDownload(const QUrl &url, const QString &name, const QString &type,
                                            const std::optional<downloads::OrderedHeaders> &headers)
{
    const auto before = queue().tasks();
    std::optional<QMap<QString, QString>> map;
    if (headers)
        map = headers->toMap();
    const QString id = queue().startDownload(name, type, url.toString(), map);
    const bool existed = std::any_of(before.begin(), before.end(), [&id](const auto &t) { return t.id == id; });
    emit noticeRequested(i18n::BrowserUIStrings::get(existed ? u"already_downloading"_s : u"download_started"_s));
    if (!existed) {
        m_startedTasks << id;
        emit taskStarted(id);
    }
}

QCoro::Task<void> PageDownloadCoordinator::runStreamDownload(QUrl url, QString name, std::optional<int> variant)
{
    if (!m_services.streams)
        co_return;
    auto building = headersFor(url);
    const downloads::OrderedHeaders headers = co_await building;
    const QString fixed = downloads::PageStreamDownloads::fixStreamFileName(name);
    const QString taskId = queue().trackExternalDownload(fixed, u"video"_s);
    m_startedTasks << taskId;
    emit taskStarted(taskId);
    emit noticeRequested(i18n::BrowserUIStrings::get(u"download_started"_s));
    auto item = std::make_shared<downloads::DownloadItem>();
    item->name = fixed;
    item->url = url.toString();
    item->type = u"video"_s;
    QPointer<downloads::CentralDownloadManager> manager = &queue();
    downloads::StreamCallbacks callbacks;
    callbacks.onProgress = [manager, taskId](const downloads::DownloadItem &record) {
        if (manager)
            manager->updateTrackedTask(taskId, record.progress, downloads::DownloadStatus::Downloading);
    };
    callbacks.onComplete = [manager, taskId](const downloads::DownloadItem &) {
        if (manager)
            manager->updateTrackedTask(taskId, 100, downloads::DownloadStatus::Complete);
    };
    callbacks.onError = [manager, taskId](const downloads::DownloadItem &, const QString &error) {
        if (manager)
            manager->updateTrackedTask(taskId, std::nullopt, downloads::DownloadStatus::Failed, std::nullopt, error);
    };
    auto running = m_services.streams->attemptHlsDashDownload(url.toString(), fixed, item, callbacks, headers, variant);
    co_await running;
}

QString PageDownloadCoordinator::imageExtensionFor(const QString &contentType, const QUrl &url)
{
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    const QString path = url.path().toLower();
    const std::pair<const char *, const char *> table[] = {
        {"png", ".png"}, {"gif", ".gif"}, {"webp", ".webp"}, {"svg", ".svg"}, {"bmp", ".bmp"}};
    for (const auto &[word, ext] : table)
        if (type.contains(QLatin1StringView(word)))
            return QString::fromLatin1(ext);
    for (const auto &[word, ext] : table)
        if (path.endsWith(QLatin1StringView(ext)))
            return QString::fromLatin1(ext);
    return u".jpg"_s;
}

void PageDownloadCoordinator::directDownloadImage(const QString &address, const QString &title)
{
    QString text = address.trimmed();
    if (text.startsWith("//"_L1))
        text.prepend(u"https:"_s);
    const QUrl url(text);
    if (!url.isValid() || !(url.scheme() == "http"_L1 || url.scheme() == "https"_L1)) {
        emit noticeRequested(i18n::BrowserUIStrings::get(u"image_download_failed"_s));
        return;
    }
    auto task = runImageDownload(url, title);
    Q_UNUSED(task);
}

QCoro::Task<void> PageDownloadCoordinator::runImageDownload(QUrl url, QString title)
{
    platform::HttpRequest head;
    head.url = url;
    head.method = "HEAD";
    head.headers = {{"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                   "Chrome/136.0.7103.49 Safari/537.36"},
                    {"Accept", "image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8"}};
    if (m_controller)
        head.headers.append({"Referer", m_controller->url().toEncoded()});
    head.connectTimeoutMs = 10000;
    platform::HttpClient &client = m_services.http ? *m_services.http : platform::HttpClient::instance();
    auto asking = client.fetch(head);
    const platform::HttpResult answer = co_await asking;
    const QString type = answer ? QString::fromLatin1(answer->header("Content-Type")) : QString();
    const QString base = downloads::FileNames::sanitize(title.trimmed().isEmpty() ? u"image"_s : title.left(80));
    const QString name = uniqueName((base == "download"_L1 ? u"image"_s : base) + imageExtensionFor(type, url));
    emit noticeRequested(i18n::BrowserUIStrings::get(u"downloading_image"_s));
    auto building = headersFor(url);
    const downloads::OrderedHeaders all = co_await building;
    // An image goes with the page's cookies only.
    downloads::OrderedHeaders headers;
    if (const auto cookie = all.value(u"Cookie"_s))
        headers.set(u"Cookie"_s, *cookie);
    const QString id = queue().startDownload(name, u"image"_s, url.toString(),
                                             headers.entries().isEmpty()
                                                 ? std::nullopt
                                                 : std::optional<QMap<QString, QString>>(headers.toMap()));
    if (id.isEmpty()) {
        emit noticeRequested(i18n::BrowserUIStrings::get(u"image_download_failed"_s));
        co_return;
    }
    m_startedTasks << id;
    emit taskStarted(id);
}

void PageDownloadCoordinator::reinjectMediaDetection()
{
    if (!m_controller)
        return;
    // The script guards itself, so only a page that lost it runs it again.
    m_controller->runScript(detectorScript());
    emit noticeRequested(i18n::BrowserExtraStrings::get(u"debug_scripts_reinjected"_s));
}

void PageDownloadCoordinator::requestSiteDownload(const QUrl &url, const QString &suggestedName, bool userGesture)
{
    if (!(url.scheme() == "http"_L1 || url.scheme() == "https"_L1))
        return;
    const QString host = (m_controller ? m_controller->url() : m_pill->pageUrl()).host().toLower();
    const bool strict = m_services.strictDownloadsEnabled ? m_services.strictDownloadsEnabled() : true;
    const QString policy = m_services.hostPolicy ? m_services.hostPolicy(host) : QString();
    const QString name = uniqueName(suggestedName.isEmpty() ? proposedName(url, MediaKind::None) : suggestedName);
    switch (strictGate(strict, policy, userGesture)) {
    case GateDecision::Block:
        qCInfo(lcMedia) << "a download was blocked by the site's policy";
        return;
    case GateDecision::Allow: {
        auto task = runSiteDownload(url, name);
        Q_UNUSED(task);
        return;
    }
    case GateDecision::Ask:
        m_strictHost = host;
        m_strictName = name;
        m_strictUrl = url;
        emit strictPromptChanged();
        emit strictPromptRequested(host, name);
        return;
    }
}

void PageDownloadCoordinator::answerStrictPrompt(bool allow, bool remember)
{
    if (m_strictUrl.isEmpty())
        return;
    const QUrl url = m_strictUrl;
    const QString name = m_strictName;
    if (remember && m_services.setHostPolicy && !m_strictHost.isEmpty())
        m_services.setHostPolicy(m_strictHost, allow ? u"allow"_s : u"block"_s);
    m_strictUrl.clear();
    m_strictHost.clear();
    m_strictName.clear();
    emit strictPromptChanged();
    if (allow) {
        auto task = runSiteDownload(url, name);
        Q_UNUSED(task);
    }
}

void PageDownloadCoordinator::handleEngineDownload(QWebEngineDownloadRequest *request)
{
    if (!request)
        return;
    const QUrl url = request->url();
    const bool gesture = m_controller && m_controller->lastUserInputMs() >= 0
                         && platform::Clock::instance().nowMs() - m_controller->lastUserInputMs() <= 5000;
    if (url.scheme() == "http"_L1 || url.scheme() == "https"_L1) {
        // The queue fetches it again with the page's cookies; the engine's own copy is dropped.
        request->cancel();
        requestSiteDownload(url, request->suggestedFileName(), gesture);
        return;
    }
    if (!(url.scheme() == "blob"_L1 || url.scheme() == "data"_L1) || !m_services.saver) {
        request->cancel();
        return;
    }
    // The engine will not hold a request while a dialog waits, so a page-made file meets only the
    // site's remembered answer: a blocked site gets nothing.
    const QString host = (m_controller ? m_controller->url() : m_pill->pageUrl()).host().toLower();
    if (m_services.hostPolicy && m_services.hostPolicy(host) == "block"_L1) {
        request->cancel();
        return;
    }
    // Blob and data addresses exist only inside the page: the engine writes them to our temp
    // folder, the queue shows a tracked task, and the storage service takes the finished file.
    const platform::Result<QString> tempRoot =
        m_services.tempDir.isEmpty() ? platform::Paths::instance().tempRoot() : platform::Result<QString>(m_services.tempDir);
    if (!tempRoot) {
        request->cancel();
        return;
    }
    const QString root = tempRoot.value();
    QDir().mkpath(root);
    const QString name = uniqueName(downloads::FileNames::sanitize(request->suggestedFileName()));
    const QString tempName = storage::FileNaming::temporaryName(u"blob_%1"_s.arg(platform::Clock::instance().nowMs()), name);
    request->setDownloadDirectory(root);
    request->setDownloadFileName(tempName);
    const QString taskId = queue().trackExternalDownload(name, queueTypeForName(name));
    m_startedTasks << taskId;
    emit taskStarted(taskId);
    QPointer<downloads::CentralDownloadManager> manager = &queue();
    downloads::IFileSaver *saver = m_services.saver;
    const QString path = QDir(root).filePath(tempName);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, [manager, taskId, request] {
        if (manager && request->totalBytes() > 0)
            manager->updateTrackedTask(taskId, int(request->receivedBytes() * 100 / request->totalBytes()),
                                       downloads::DownloadStatus::Downloading);
    });
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, [manager, taskId, request, saver, path, name] {
        if (!request->isFinished() || !manager)
            return;
        if (request->state() != QWebEngineDownloadRequest::DownloadCompleted) {
            manager->updateTrackedTask(taskId, std::nullopt, downloads::DownloadStatus::Failed, std::nullopt,
                                       request->interruptReasonString());
            QFile::remove(path);
            return;
        }
        manager->updateTrackedTask(taskId, 100, downloads::DownloadStatus::Saving);
        [](QPointer<downloads::CentralDownloadManager> manager, QString taskId, downloads::IFileSaver *saver,
           QString path, QString name) -> QCoro::Task<void> {
            auto saving = saver->saveFile(path, name, false);
            const auto saved = co_await saving;
            QFile::remove(path);
            if (!manager)
                co_return;
            if (saved)
                manager->updateTrackedTask(taskId, 100, downloads::DownloadStatus::Complete, *saved);
            else
                manager->updateTrackedTask(taskId, std::nullopt, downloads::DownloadStatus::Failed, std::nullopt,
                                           u"Failed to save the file"_s);
        }(manager, taskId, saver, path, name);
    });
    request->accept();
}

} // namespace corvane::media

#include "pagedownloadcoordinator.moc"
