#include "platform/mpvframesource.h"

#include "platform/logging.h"
#include "platform/mpvlibrary.h"
#include "platform/mpvmediaplayer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <mpv/render_gl.h>

#include <utility>

namespace corvane::platform {

// What the render thread and the UI thread share; the player pointer is read on the UI thread only.
struct MpvFrameSource::Shared {
    const MpvLibrary *calls = nullptr;
    std::mutex lock;
    std::shared_ptr<mpv_handle> core;
    mpv_render_context *context = nullptr;
    // An attach is making its context (outside the lock): a second one waits its turn by failing.
    bool attaching = false;
    std::function<void()> frameReady;
    // Counts attaches, so that a late notice of an attach that has since ended changes nothing.
    quint64 attachment = 0;
    QPointer<MpvMediaPlayer> player;
};

namespace {

// Runs fn on the UI thread (at once when already there).
void onUiThread(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void handleUpdate(void *data)
{
    // mpv's own thread, under mpv's update lock; the callback may not call into mpv.
    auto *shared = static_cast<MpvFrameSource::Shared *>(data);
    std::function<void()> ready;
    {
        std::lock_guard guard(shared->lock);
        ready = shared->frameReady;
    }
    if (ready)
        ready();
}

} // namespace

// A frame source works on a player's core: the library is open by then.
MpvFrameSource::MpvFrameSource(MpvMediaPlayer &player)
    : MpvFrameSource(player.core(), MpvLibrary::loaded(), &player)
{
}

MpvFrameSource::MpvFrameSource(std::shared_ptr<mpv_handle> core, const MpvLibrary &calls, MpvMediaPlayer *player)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->calls = &calls;
    m_shared->core = std::move(core);
    m_shared->player = player;
}

MpvFrameSource::~MpvFrameSource()
{
    // The last holder may be a surface's renderer on the render thread: the core ends on the UI thread.
    std::shared_ptr<mpv_handle> core;
    mpv_render_context *context = nullptr;
    {
        std::lock_guard guard(m_shared->lock);
        // A surface that never detached (its window torn down): its context goes with it.
        context = std::exchange(m_shared->context, nullptr);
        m_shared->frameReady = nullptr;
        core = std::move(m_shared->core);
    }
    if (context) {
        m_shared->calls->renderContextSetUpdateCallback(context, nullptr, nullptr);
        m_shared->calls->renderContextFree(context);
    }
    if (core)
        onUiThread([core = std::move(core)]() mutable { core.reset(); });
}

bool MpvFrameSource::attach(ProcAddress resolve, void *resolveContext, std::function<void()> frameReady)
{
    const MpvLibrary &mpv = *m_shared->calls;
    std::shared_ptr<mpv_handle> core;
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->context || m_shared->attaching || !m_shared->core)
            return false;
        m_shared->attaching = true;
        core = m_shared->core;
    }
    mpv_opengl_init_params gl{resolve, resolveContext};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context *context = nullptr;
    const int rc = mpv.renderContextCreate(&context, core.get(), params);
    quint64 attachment = 0;
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->attaching = false;
        if (rc >= 0) {
            m_shared->context = context;
            m_shared->frameReady = std::move(frameReady);
            attachment = ++m_shared->attachment;
        }
    }
    if (rc < 0) {
        qCWarning(lcPlatform) << "video surface: no render context:" << mpv.errorString(rc);
        return false;
    }
    // Outside the lock: mpv may call the callback at once, and the callback takes the lock.
    mpv.renderContextSetUpdateCallback(context, &handleUpdate, m_shared.get());
    // Pictures go to this context from now on; the switch is made on the UI thread.
    onUiThread([weak = std::weak_ptr<Shared>(m_shared), attachment] {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared)
            return;
        {
            std::lock_guard check(shared->lock);
            if (shared->attachment != attachment || !shared->context)
                return;
        }
        if (shared->player)
            shared->player->setVideoOutputAttached(true);
    });
    return true;
}

void MpvFrameSource::render(quint32 framebuffer, QSize size)
{
    mpv_render_context *context = nullptr;
    {
        std::lock_guard guard(m_shared->lock);
        context = m_shared->context;
    }
    if (!context || size.isEmpty())
        return;
    mpv_opengl_fbo fbo{int(framebuffer), size.width(), size.height(), 0};
    int flipY = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    m_shared->calls->renderContextRender(context, params);
}

void MpvFrameSource::detach()
{
    mpv_render_context *context = nullptr;
    {
        std::lock_guard guard(m_shared->lock);
        context = std::exchange(m_shared->context, nullptr);
        if (!context)
            return;
        m_shared->frameReady = nullptr;
        ++m_shared->attachment;
    }
    // Unlocked: both calls wait for an update callback in flight, which takes the lock. detach()
    // and render() run on the same render thread, so no frame is drawn into the freed context.
    m_shared->calls->renderContextSetUpdateCallback(context, nullptr, nullptr);
    m_shared->calls->renderContextFree(context);
}

void MpvFrameSource::releaseOutput()
{
    // Before the render context is freed: a context freed under a running output would end the
    // file ("video output initialization failed"); with the null output the file plays on.
    {
        std::lock_guard guard(m_shared->lock);
        ++m_shared->attachment;
    }
    if (m_shared->player)
        m_shared->player->setVideoOutputAttached(false);
}

} // namespace corvane::platform
