#include "media/pagedownloadcoordinator.h"

#include "media/logging.h"
#include "media/mediapill.h"

#include "downloads/centraldownloadmanager.h"
#include "downloads/filenames.h"
#include "downloads/pagestreamdownloads.h"
#include "downloads/services.h"
#include "i18n/browserwindowstrings.h"
#include "i18n/catalogregistry.h"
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickWebEngineProfile>
#include <QWebEngineDownloadRequest>
#include <QWebEngineUrlRequestInfo>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace corvane::media {

namespace {

// The site a download's question names and its remembered answer keys on: the page's, or for a
// download with no page (a link opened from outside into a new tab) the file's own address.
QString siteHostOf(const QUrl &pageUrl, const QUrl &url)
{
    const QString host = pageUrl.host();
    return (host.isEmpty() ? url.host() : host).toLower();
}

// The string a script gave, from its JSON text; none for any other value.
std::optional<QString> decodeScriptString(const QString &json)
{
    const QJsonArray wrapped = QJsonDocument::fromJson((u"["_s + json + u"]"_s).toUtf8()).array();
    if (wrapped.size() != 1 || !wrapped.first().isString())
        return std::nullopt;
    return wrapped.first().toString();
}

// document.cookie of the page in the tab, read when a download is confirmed. It is read in the
// app's isolated world, where no getter the page defines can answer instead, and its JSON text is
// decoded (a value may hold quotes); anything but a string counts as unreadable.
class ControllerCookieReader : public downloads::IPageCookieReader {
public:
    explicit ControllerCookieReader(webview::IWebViewController *controller)
        : m_controller(controller)
    {
    }
    QCoro::Task<std::optional<QString>> readDocumentCookie() override
    {
        if (!m_controller || !m_controller->isViewAlive())
            co_return std::nullopt;
        QFuture<webview::ScriptResult> future = m_controller->runScript(u"document.cookie"_s, webview::ScriptWorld::Application);
        const webview::ScriptResult result = co_await future;
        if (!result.ok)
            co_return std::nullopt;
        co_return decodeScriptString(result.json);
    }

private:
    QPointer<webview::IWebViewController> m_controller;
};

// The live cookies of the view's profile, matched to the download's address by RFC 6265, and by
// SameSite for a request the page makes: a target on another site gets only SameSite=None cookies.
class MirrorCookieJar : public downloads::ICookieJar {
public:
    MirrorCookieJar(webview::CookieMirror *mirror, QUrl initiator)
        : m_mirror(mirror)
        , m_initiator(std::move(initiator))
    {
    }
    QCoro::Task<QString> liveCookieHeaderForUrl(const QString &url) override
    {
        co_return m_mirror ? m_mirror->cookieHeaderForUrl(QUrl(url), m_initiator) : QString();
    }

private:
    QPointer<webview::CookieMirror> m_mirror;
    QUrl m_initiator;
};

} // namespace

// Hands the engine's download requests of one profile to the page whose tab's view asked for them.
class EngineDownloadTap : public QObject {
    Q_OBJECT
public:
    EngineDownloadTap(std::function<PageDownloadCoordinator::Owner(QWebEngineDownloadRequest *)> owner, QObject *parent)
        : QObject(parent)
        , m_owner(std::move(owner))
    {
    }
    Q_INVOKABLE void take(QObject *object)
    {
        auto *request = qobject_cast<QWebEngineDownloadRequest *>(object);
        if (!request)
            return;
        // The tab that asked, never the one on top; none when that tab has closed.
        const PageDownloadCoordinator::Owner owner = m_owner ? m_owner(request) : PageDownloadCoordinator::Owner{};
        // A page save goes back to the tab that asked for it, never to the download queue.
        if (request->isSavePageDownload()) {
            if (!owner.view || !owner.view->takeSavePageDownload(request)) {
                qCInfo(lcMedia) << "a page save no tab asked for was refused";
                request->cancel();
            }
            return;
        }
        if (!owner.coordinator || !owner.view) {
            qCInfo(lcMedia) << "a download no tab asked for was refused";
            request->cancel();
            return;
        }
        owner.coordinator->handleEngineDownload(request, PageDownloadCoordinator::sourceOf(owner.view));
    }

private:
    std::function<PageDownloadCoordinator::Owner(QWebEngineDownloadRequest *)> m_owner;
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

// A file the engine writes itself (a blob or data address), in the private temp root. It reaches
// the product folders only once allowed; refused, it is cancelled and deleted, also when the engine
// finishes it later.
class EngineFile : public QObject {
public:
    EngineFile(QWebEngineDownloadRequest *request, QString path, QString name, bool isPrivate,
               downloads::CentralDownloadManager *queue, downloads::IFileSaver *saver,
               std::function<void(const QString &)> onSaved, QObject *parent)
        : QObject(parent)
        , m_request(request)
        , m_path(std::move(path))
        , m_name(std::move(name))
        , m_private(isPrivate)
        , m_queue(queue)
        , m_saver(saver)
        , m_onSaved(std::move(onSaved))
    {
        connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, &EngineFile::handleProgress);
        connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, &EngineFile::handleFinished);
    }

    QString path() const { return m_path; }
    QString taskId() const { return m_taskId; }

    void allow()
    {
        if (m_answer != Answer::Waiting || !m_queue)
            return;
        m_answer = Answer::Allowed;
        m_taskId = m_queue->trackExternalDownload(m_name, queueTypeForName(m_name), m_private, m_cancel);
        // Cancelling the task stops the engine's transfer and takes its file away.
        m_cancel.onCancelled(this, [this](const QString &) { refuse(); });
        if (m_finished)
            save();
        else
            handleProgress();
    }

    void refuse()
    {
        if (m_answer == Answer::Refused)
            return;
        m_answer = Answer::Refused;
        if (m_request && !m_finished)
            m_request->cancel();
        QFile::remove(m_path);
        if (m_finished && !m_saving)
            deleteLater();
    }

private:
    enum class Answer { Waiting,
                        Allowed,
                        Refused };

    void handleProgress()
    {
        if (m_answer == Answer::Allowed && m_request && m_request->totalBytes() > 0 && !m_finished)
            m_queue->updateTrackedTask(m_taskId, int(m_request->receivedBytes() * 100 / m_request->totalBytes()),
                                       downloads::DownloadStatus::Downloading);
    }

    void handleFinished()
    {
        if (!m_request || !m_request->isFinished() || m_finished)
            return;
        m_finished = true;
        m_ok = m_request->state() == QWebEngineDownloadRequest::DownloadCompleted;
        m_error = m_request->interruptReasonString();
        if (!m_ok)
            QFile::remove(m_path);
        switch (m_answer) {
        case Answer::Waiting:
            break; // the file waits for the answer
        case Answer::Refused:
            QFile::remove(m_path);
            deleteLater();
            break;
        case Answer::Allowed:
            save();
            break;
        }
    }

    void save()
    {
        if (!m_queue)
            return;
        if (!m_ok) {
            m_queue->updateTrackedTask(m_taskId, std::nullopt, downloads::DownloadStatus::Failed, std::nullopt, m_error);
            deleteLater();
            return;
        }
        m_queue->updateTrackedTask(m_taskId, 100, downloads::DownloadStatus::Saving);
        m_saving = true;
        [](QPointer<EngineFile> self, QPointer<downloads::CentralDownloadManager> queue, QString taskId,
           downloads::IFileSaver *saver, QString path, QString name, platform::CancelToken cancel,
           std::function<void(const QString &)> onSaved) -> QCoro::Task<void> {
            auto saving = saver->saveFile(path, name, false);
            const auto saved = co_await saving;
            QFile::remove(path);
            if (cancel.isCancelled()) {
                // Cancelled while the copy ran: the user does not want the file.
                if (saved)
                    QFile::remove(*saved);
            } else if (queue) {
                if (saved) {
                    queue->updateTrackedTask(taskId, 100, downloads::DownloadStatus::Complete, *saved);
                    if (onSaved)
                        onSaved(QFileInfo(*saved).fileName());
                } else
                    queue->updateTrackedTask(taskId, std::nullopt, downloads::DownloadStatus::Failed, std::nullopt,
                                             u"Failed to save the file"_s);
            }
            if (self)
                self->deleteLater();
        }(this, m_queue, m_taskId, m_saver, m_path, m_name, m_cancel, m_onSaved);
    }

    QPointer<QWebEngineDownloadRequest> m_request;
    QString m_path;
    QString m_name;
    bool m_private;
    QPointer<downloads::CentralDownloadManager> m_queue;
    downloads::IFileSaver *m_saver;
    std::function<void(const QString &)> m_onSaved;
    QString m_taskId;
    platform::CancelToken m_cancel;
    Answer m_answer = Answer::Waiting;
    bool m_saving = false;
    bool m_finished = false;
    bool m_ok = false;
    QString m_error;
};

PageDownloadCoordinator::PageDownloadCoordinator(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_detection(new MediaDetectionService(this))
    , m_pill(new MediaPillController(this))
{
    m_pill->setService(m_detection);
    if (m_services.followFloatingButton)
        m_services.followFloatingButton(m_pill, [pill = m_pill](bool on) { pill->setFloatingButtonEnabled(on); });
    else
        m_pill->followFloatingButtonSetting(m_services.settings);
    if (m_services.openQuickDownloader)
        connect(this, &PageDownloadCoordinator::quickDownloaderRequested, this,
                [open = m_services.openQuickDownloader](const QUrl &url) { open(url); });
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

PageDownloadCoordinator::Source PageDownloadCoordinator::sourceOf(webview::IWebViewController *view)
{
    Source source;
    source.view = view;
    if (view) {
        source.tabId = view->tabId();
        source.pageUrl = view->url();
        source.isPrivate = view->isOffTheRecord();
    }
    return source;
}

void PageDownloadCoordinator::routeProfileDownloads(QQuickWebEngineProfile *profile,
                                                    std::function<Owner(QWebEngineDownloadRequest *request)> target)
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
    return m_services.queue;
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
        const QString rate = QString::number(v.bandwidth / 1000);
        labels << (v.resolution.isEmpty() ? i18n::catalogText(u"quality"_s, u"variant_bitrate"_s, {{u"rate"_s, rate}})
                                          : i18n::catalogText(u"quality"_s, u"variant_resolution_bitrate"_s, {{u"resolution"_s, v.resolution}, {u"rate"_s, rate}}));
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
    m_sheetPlaylists.reset();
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
        auto task = runStreamDownload(media.url, name, std::nullopt, sourceOf(m_controller), nullptr);
        Q_UNUSED(task);
        return;
    }
    auto task = runDirectDownload(media, name, sourceOf(m_controller));
    Q_UNUSED(task);
}

QCoro::Task<void> PageDownloadCoordinator::openVariants(MediaInfo media, QString name)
{
    const quint64 generation = ++m_generation;
    setSheet(SheetStatus::Detecting);
    const Source source = sourceOf(m_controller);
    auto building = headersFor(media.url, source);
    const downloads::OrderedHeaders headers = co_await building;
    // Fetched and parsed once: the sheet's variants and the download after it read the same value.
    downloads::StreamPlaylistsPtr playlists;
    if (m_services.streams) {
        auto fetching = m_services.streams->openPlaylists(media.url.toString(), headers, streamCookies(source));
        playlists = co_await fetching;
    }
    if (generation != m_generation)
        co_return;
    QList<downloads::HlsPlaylist::Variant> variants =
        playlists ? playlists->variants() : QList<downloads::HlsPlaylist::Variant>();
    std::stable_sort(variants.begin(), variants.end(),
                     [](const auto &a, const auto &b) { return a.bandwidth > b.bandwidth; });
    if (variants.size() < 2) {
        closeSheet();
        auto task = runStreamDownload(media.url, name, std::nullopt, source, playlists);
        co_await task;
        co_return;
    }
    m_sheetMedia = media;
    m_sheetName = name;
    m_variants = variants;
    m_sheetPlaylists = playlists;
    setSheet(SheetStatus::ChoosingVariant);
}

void PageDownloadCoordinator::chooseVariant(int index)
{
    if (m_sheetStatus != SheetStatus::ChoosingVariant || !m_sheetMedia || index < 0 || index >= m_variants.size())
        return;
    const QUrl url = m_sheetMedia->url;
    const QString name = m_sheetName;
    const int variant = m_variants.at(index).index;
    const downloads::StreamPlaylistsPtr playlists = m_sheetPlaylists;
    closeSheet();
    auto task = runStreamDownload(url, name, variant, sourceOf(m_controller), playlists);
    Q_UNUSED(task);
}

QCoro::Task<downloads::OrderedHeaders> PageDownloadCoordinator::headersFor(QUrl url, Source source)
{
    // The tab that asked: its page is the Referer and the initiator its cookies are judged by.
    const QString pageUrl = source.pageUrl.toString();
    ControllerCookieReader reader(source.view);
    if (!m_services.requests) {
        MirrorCookieJar jar(source.view ? source.view->cookieMirror() : nullptr, source.pageUrl);
        downloads::PlatformDownloadService requests(&jar, nullptr,
                                                    m_services.siteValues ? m_services.siteValues()
                                                                          : downloads::PlatformDownloadService::SiteValues{});
        auto building = requests.getWebViewCookiesAndHeaders(url.toString(), &reader, m_services.desktopMode, pageUrl);
        co_return co_await building;
    }
    auto building = m_services.requests->getWebViewCookiesAndHeaders(url.toString(), &reader, m_services.desktopMode,
                                                                     pageUrl);
    co_return co_await building;
}

QString PageDownloadCoordinator::requesterOf(const Source &source)
{
    // The page's origin: a download is a duplicate only of one the same site asked for.
    const QUrl origin = source.pageUrl.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                                | QUrl::RemoveFragment);
    return u"page "_s + origin.toString(QUrl::FullyEncoded).toLower();
}

QCoro::Task<void> PageDownloadCoordinator::runDirectDownload(MediaInfo media, QString name, Source source)
{
    auto building = headersFor(media.url, source);
    const downloads::OrderedHeaders headers = co_await building;
    queueDownload(media.url, name, mediaTypeWord(media.kind), headers, source);
}

QCoro::Task<void> PageDownloadCoordinator::runSiteDownload(QUrl url, QString name, Source source)
{
    auto building = headersFor(url, source);
    const downloads::OrderedHeaders headers = co_await building;
    queueDownload(url, name, queueTypeForName(name), headers, source);
}

void PageDownloadCoordinator::queueDownload(const QUrl &url, const QString &name, const QString &type,
                                            const std::optional<downloads::OrderedHeaders> &headers, const Source &source)
{
    const auto before = queue().tasks();
    std::optional<QMap<QString, QString>> map;
    if (headers)
        map = headers->toMap();
    // A private tab's download stays out of the stored task records (its file is the user's).
    const QString id = queue().startDownload(name, type, url.toString(), map, source.isPrivate, {}, requesterOf(source));
    const bool existed = std::any_of(before.begin(), before.end(), [&id](const auto &t) { return t.id == id; });
    emit noticeRequested(i18n::BrowserUIStrings::get(existed ? u"already_downloading"_s : u"download_started"_s));
    if (!existed) {
        m_startedTasks << id;
        emit taskStarted(id, source.isPrivate);
    }
}

downloads::StreamCookies PageDownloadCoordinator::streamCookies(const Source &source)
{
    // The playlist, its keys and segments are requests the page makes: SameSite decides as it does
    // for a file download, so a stream on another site gets only SameSite=None cookies.
    QPointer<webview::CookieMirror> mirror = source.view ? source.view->cookieMirror() : nullptr;
    return [mirror, initiator = source.pageUrl](const QUrl &url) {
        return mirror ? mirror->cookiesForUrl(url, initiator) : QList<QNetworkCookie>();
    };
}

QCoro::Task<void> PageDownloadCoordinator::runStreamDownload(QUrl url, QString name, std::optional<int> variant,
                                                             Source source, downloads::StreamPlaylistsPtr playlists)
{
    if (!m_services.streams)
        co_return;
    auto building = headersFor(url, source);
    const downloads::OrderedHeaders headers = co_await building;
    const QString fixed = downloads::PageStreamDownloads::fixStreamFileName(name);
    // Cancelling the task stops the stream download itself.
    platform::CancelToken cancel;
    const QString taskId = queue().trackExternalDownload(fixed, u"video"_s, source.isPrivate, cancel);
    queue().setTrackedSource(taskId, url.toString());
    m_startedTasks << taskId;
    emit taskStarted(taskId, source.isPrivate);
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
    downloads::StreamOptions options;
    options.variantIndex = variant;
    options.cancel = cancel;
    options.cookies = streamCookies(source);
    options.playlists = playlists;
    auto running = m_services.streams->attemptHlsDashDownload(url.toString(), fixed, item, callbacks, headers, options);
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
    auto task = runImageDownload(url, title, sourceOf(m_controller));
    Q_UNUSED(task);
}

QCoro::Task<void> PageDownloadCoordinator::runImageDownload(QUrl url, QString title, Source source)
{
    platform::HttpRequest head;
    head.url = url;
    head.method = "HEAD";
    head.headers = {{"User-Agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                   "Chrome/136.0.7103.49 Safari/537.36"},
                    {"Accept", "image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8"}};
    if (source.pageUrl.isValid())
        head.headers.append({"Referer", source.pageUrl.toEncoded()});
    head.connectTimeoutMs = 10000;
    platform::HttpClient &client = m_services.http;
    auto asking = client.fetch(head);
    const platform::HttpResult answer = co_await asking;
    const QString type = answer ? QString::fromLatin1(answer->header("Content-Type")) : QString();
    const QString name = uniqueName(storage::FileNaming::named(title, imageExtensionFor(type, url), storage::MediaType::Image).fileName());
    emit noticeRequested(i18n::BrowserUIStrings::get(u"downloading_image"_s) + u": "_s + name);
    auto building = headersFor(url, source);
    const downloads::OrderedHeaders all = co_await building;
    // An image goes with the page's cookies only.
    downloads::OrderedHeaders headers;
    if (const auto cookie = all.value(u"Cookie"_s))
        headers.set(u"Cookie"_s, *cookie);
    const QString id = queue().startDownload(name, u"image"_s, url.toString(),
                                             headers.entries().isEmpty()
                                                 ? std::nullopt
                                                 : std::optional<QMap<QString, QString>>(headers.toMap()),
                                             source.isPrivate, {}, requesterOf(source));
    if (id.isEmpty()) {
        emit noticeRequested(i18n::BrowserUIStrings::get(u"image_download_failed"_s));
        co_return;
    }
    m_startedTasks << id;
    emit taskStarted(id, source.isPrivate);
}

void PageDownloadCoordinator::reinjectMediaDetection()
{
    if (!m_controller)
        return;
    // The script guards itself, so only a page that lost it runs it again.
    m_controller->runScript(detectorScript());
    emit noticeRequested(i18n::BrowserExtraStrings::get(u"debug_scripts_reinjected"_s));
}

QString PageDownloadCoordinator::strictHost() const
{
    return m_strict.isEmpty() ? QString() : m_strict.first().host;
}

QString PageDownloadCoordinator::strictFileName() const
{
    return m_strict.isEmpty() ? QString() : m_strict.first().name;
}

GateDecision PageDownloadCoordinator::gateFor(const QString &host, const QUrl &url, const Source &source) const
{
    const bool strict = m_services.strictDownloadsEnabled ? m_services.strictDownloadsEnabled() : true;
    const QString policy = m_services.hostPolicy ? m_services.hostPolicy(host) : QString();
    // The gesture of the tab that asked, seen by its own view, or the file's own address typed by
    // the user into that tab.
    const bool gesture = !source.tabId.isEmpty()
                         && ((m_services.recentUserGesture && m_services.recentUserGesture(source.tabId))
                             || (m_services.typedDownload && m_services.typedDownload(source.tabId, url)));
    return strictGate(strict, policy, gesture);
}

void PageDownloadCoordinator::requestSiteDownload(const QUrl &url, const QString &suggestedName, const Source &source)
{
    if (!(url.scheme() == "http"_L1 || url.scheme() == "https"_L1))
        return;
    const QString host = siteHostOf(source.pageUrl, url);
    const QString name = uniqueName(suggestedName.isEmpty() ? proposedName(url, MediaKind::None) : suggestedName);
    switch (gateFor(host, url, source)) {
    case GateDecision::Block:
        qCInfo(lcMedia) << "a download was blocked by the site's policy";
        return;
    case GateDecision::Allow: {
        auto task = runSiteDownload(url, name, source);
        Q_UNUSED(task);
        return;
    }
    case GateDecision::Ask:
        ask({host, name, url, source, nullptr});
        return;
    }
}

void PageDownloadCoordinator::ask(const StrictRequest &request)
{
    // Each question waits its turn behind the one shown, so an answer is always about the file the
    // dialog names; a page that keeps asking is refused past a few.
    if (m_strict.size() > maxWaitingQuestions) {
        qCInfo(lcMedia) << "too many downloads wait for an answer; one more was refused";
        settle(request, false);
        emit noticeRequested(i18n::BrowserExtraStrings::get(u"strict_download_dialog_title"_s) + u": "_s + request.name);
        return;
    }
    m_strict.append(request);
    emit strictPromptChanged();
    if (m_strict.size() == 1)
        emit strictPromptRequested(request.host, request.name);
}

void PageDownloadCoordinator::settle(const StrictRequest &request, bool allow)
{
    if (request.file) {
        auto *file = static_cast<EngineFile *>(request.file.data());
        if (allow) {
            file->allow();
            m_startedTasks << file->taskId();
            emit taskStarted(file->taskId(), request.source.isPrivate);
            emit noticeRequested(i18n::BrowserUIStrings::get(u"download_started"_s));
        } else {
            file->refuse();
        }
        return;
    }
    if (allow) {
        auto task = runSiteDownload(request.url, request.name, request.source);
        Q_UNUSED(task);
    }
}

void PageDownloadCoordinator::answerStrictPrompt(bool allow, bool remember)
{
    if (m_strict.isEmpty())
        return;
    const StrictRequest answered = m_strict.takeFirst();
    if (remember && m_services.setHostPolicy && !answered.host.isEmpty())
        m_services.setHostPolicy(answered.host, allow ? u"allow"_s : u"block"_s);
    settle(answered, allow);
    if (remember && !answered.host.isEmpty()) {
        // What else waits from that site takes the answer it now has.
        for (qsizetype i = 0; i < m_strict.size();) {
            if (m_strict.at(i).host == answered.host)
                settle(m_strict.takeAt(i), allow);
            else
                ++i;
        }
    }
    emit strictPromptChanged();
    if (!m_strict.isEmpty())
        emit strictPromptRequested(m_strict.first().host, m_strict.first().name);
}

void PageDownloadCoordinator::handleEngineDownload(QWebEngineDownloadRequest *request, const Source &source)
{
    if (!request)
        return;
    const QUrl url = request->url();
    if (url.scheme() == "http"_L1 || url.scheme() == "https"_L1) {
        // The queue fetches it again with the tab's cookies; the engine's own copy is dropped.
        request->cancel();
        requestSiteDownload(url, request->suggestedFileName(), source);
        return;
    }
    if (!(url.scheme() == "blob"_L1 || url.scheme() == "data"_L1) || !m_services.saver) {
        request->cancel();
        return;
    }
    const QString host = siteHostOf(source.pageUrl, url);
    const GateDecision decision = gateFor(host, url, source);
    if (decision == GateDecision::Block) {
        qCInfo(lcMedia) << "a page-made download was blocked by the site's policy";
        request->cancel();
        return;
    }
    // Blob and data addresses exist only inside the page: the engine writes the file into the
    // private temp root, and only an allowed one goes on to the storage service.
    const platform::Result<QString> tempRoot =
        m_services.tempDir.isEmpty() ? platform::Paths::instance().tempRoot() : platform::Result<QString>(m_services.tempDir);
    if (!tempRoot) {
        request->cancel();
        return;
    }
    const QString root = tempRoot.value();
    QDir().mkpath(root);
    const QString name = uniqueName(request->suggestedFileName());
    static quint64 counter = 0;
    const QString tempName = storage::FileNaming::temporaryName(
        u"page_%1_%2"_s.arg(platform::Clock::instance().nowMs()).arg(++counter), name);
    request->setDownloadDirectory(root);
    request->setDownloadFileName(tempName);
    auto *file = new EngineFile(request, QDir(root).filePath(tempName), name, source.isPrivate, &queue(),
                                m_services.saver, m_services.pageFileSaved, this);
    request->accept();
    const StrictRequest pending{host, name, url, source, file};
    if (decision == GateDecision::Allow)
        settle(pending, true);
    else
        ask(pending);
}

} // namespace corvane::media

#include "pagedownloadcoordinator.moc"
