/*
 * Turns an address from the sheet into an online video page: it is resolved to a stream, a player
 * is made and initialized within a time limit, and the page then takes the player over. play
 * returns a message when a step fails, and no value when the page has closed or the viewer has
 * gone. It returns only once an opened page is destroyed, so the loading state that playFromSheet
 * sets around it lasts as long and holds off a second start from the sheet.
 */
#include "video/vieweronlineplay.h"

#include "platform/appnavigator.h"
#include "platform/clockwait.h"
#include "video/install.h"
#include "video/logging.h"
#include "video/mediatext.h"
#include "video/pipcontroller.h"

namespace corvane::video {

ViewerOnlinePlay::ViewerOnlinePlay(Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
}

void ViewerOnlinePlay::setPageOpeners(const VideoViews &views)
{
    // Pointers to the program's shared services are taken, not copies, so the pages opened later
    // work on the same settings as the viewers.
    m_hooks.page.openInBrowser = views.openInBrowser.function();
    m_hooks.page.openQuickDownload = views.openQuickDownload.function();
    m_hooks.page.pip = &views.pip;
    m_hooks.page.playback = &views.playback;
    m_hooks.page.subtitleStyle = &views.subtitleStyle;
}

void ViewerOnlinePlay::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void ViewerOnlinePlay::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void ViewerOnlinePlay::showSheet()
{
    if (m_hooks.shown && !m_hooks.shown())
        return;
    // A message left from an earlier try is cleared before the sheet opens.
    setError({});
    emit sheetRequested();
}

void ViewerOnlinePlay::playFromSheet(const QString &text)
{
    const QString url = text.trimmed();
    if (url.isEmpty() || m_loading)
        return;
    setLoading(true);
    setError({});
    QPointer<ViewerOnlinePlay> self(this);
    play(url).then([self](std::optional<QString> error) {
        if (!self)
            return;
        self->setLoading(false);
        self->setError(error.value_or(QString()));
    });
}

QCoro::Task<std::optional<QString>> ViewerOnlinePlay::play(QString url)
{
    QPointer<ViewerOnlinePlay> self(this);
    auto resolving = OnlineVideoResolver::resolve(url, m_hooks.makeSite);
    platform::Result<ResolvedOnlineVideo, QString> resolved = co_await std::move(resolving);
    // The viewer may have closed during the wait; no value is returned then, as no screen is left
    // to show a message.
    if (!self || !self->m_hooks.shown())
        co_return std::nullopt;
    if (!resolved.ok())
        co_return resolved.error();
    ResolvedOnlineVideo video = resolved.value();
    // This coroutine owns the player until the page takes it over, so each early return before
    // that destroys it.
    std::unique_ptr<platform::VideoPlayer> player =
        self->m_hooks.createPlayer(platform::MediaSource::network(QUrl(video.streamUrl, QUrl::StrictMode)));
    if (!player)
        co_return mediaText("online_play_error");
    QPointer<platform::VideoPlayer> guard(player.get());
    auto initialising = platform::withTimeout(player->initialize(), kInitTimeoutMs, this);
    const std::optional<platform::Status> status = co_await std::move(initialising);
    if (!self || !self->m_hooks.shown() || !guard)
        co_return std::nullopt;
    // No status means the time ran out, and a status that is not ok means the opening failed; the
    // user gets one message for both, and the log tells them apart.
    if (!status || !status->ok()) {
        qCInfo(lcVideo).noquote() << "online video not opened:" << (status ? status->error().message : QStringLiteral("timed out"));
        co_return mediaText("online_play_error");
    }
    if (self->m_hooks.page.pip)
        self->m_hooks.page.pip->setPipActive(false);

    OnlineVideoPageState::Opened opened;
    opened.player = std::move(player);
    opened.title = video.title;
    opened.sourceUrl = url;
    opened.streamUrl = video.streamUrl;
    opened.isYouTube = video.isYouTube;
    opened.manifest = std::move(video.manifest);
    opened.videoId = video.videoId;
    opened.videoTitle = video.videoTitle;
    // A copy, because createPlayer is filled in and the whole is moved into the page while the
    // hooks stay ready for the next one.
    OnlineVideoPageState::Services services = self->m_hooks.page;
    services.createPlayer = self->m_hooks.createPlayer;
    // The page owns the player from here on; the viewer only points at it.
    auto *page = new OnlineVideoPageState(std::move(opened), std::move(services), self);
    self->m_page = page;
    page->start();
    QPointer<OnlineVideoPageState> pageGuard(page);
    // The page's state goes once the page has left the navigator; then this call returns.
    platform::Completion<bool> closed;
    // The lambda holds only the completion and uses nothing of this object, so the wait ends
    // however the page comes to be destroyed.
    connect(page, &QObject::destroyed, [closed]() mutable { closed.complete(true); });
    // deleteLater lets the page outlive the call that reports it has left; the guard covers a page
    // already gone.
    const auto leave = [pageGuard] {
        if (pageGuard)
            pageGuard->deleteLater();
    };
    const bool shown = self->m_hooks.openPage
                           ? self->m_hooks.openPage(page, leave)
                           : platform::AppNavigator::instance().pushRoute(onlineVideoRoute(), {{QStringLiteral("online"), QVariant::fromValue<QObject *>(page)}}, leave);
    if (!shown) {
        // The page owns the player by now, so the player goes with it.
        delete page;
        co_return mediaText("online_play_error");
    }
    // A sheet would lie over the page: it goes now, its work ends when the page closes.
    emit self->sheetCloseRequested();
    // The page may already have gone during the calls above. After the wait nothing of this object
    // is touched, since it may have been destroyed too.
    if (pageGuard) {
        auto waiting = closed.wait();
        co_await waiting;
    }
    co_return std::nullopt;
}

} // namespace corvane::video
