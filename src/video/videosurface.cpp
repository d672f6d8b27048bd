#include "video/videosurface.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

namespace corvane::video {

namespace {

void *resolveGl(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(name)) : nullptr;
}

// Lives on the render thread; synchronize() runs while the UI thread waits.
class VideoSurfaceRenderer : public QQuickFramebufferObject::Renderer {
public:
    ~VideoSurfaceRenderer() override
    {
        if (m_attached && m_source)
            m_source->detach();
    }

    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *surface = static_cast<VideoSurface *>(item);
        m_item = surface;
        std::shared_ptr<platform::VideoFrameSource> frames = surface->frames();
        if (frames == m_source)
            return;
        if (m_attached && m_source)
            m_source->detach();
        m_attached = false;
        m_source = std::move(frames);
    }

    void render() override
    {
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        if (m_source && !m_attached) {
            // mpv asks for a redraw from its own thread: the item is updated on the UI thread.
            m_attached = m_source->attach(&resolveGl, nullptr, [item = m_item] {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [item] {
                        if (item) {
                            item->notePicture();
                            item->update();
                        }
                    },
                    Qt::QueuedConnection);
            });
        }
        if (!m_attached) {
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        m_source->render(framebufferObject()->handle(), framebufferObject()->size());
    }

private:
    std::shared_ptr<platform::VideoFrameSource> m_source;
    QPointer<VideoSurface> m_item;
    bool m_attached = false;
};

} // namespace

VideoSurface::VideoSurface(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
{
    // The render API draws into the framebuffer object the OpenGL way up (its first row at the
    // bottom), which is how the scene graph samples the object's texture: no mirroring.
}

VideoSurface::~VideoSurface() { releaseOutput(); }

void VideoSurface::setPlayer(platform::VideoPlayer *player)
{
    if (player == m_player)
        return;
    releaseOutput();
    m_player = player;
    m_frames = player ? player->frameSource() : nullptr;
    if (m_pictureShown) {
        m_pictureShown = false;
        emit pictureShownChanged();
    }
    emit playerChanged();
    update();
}

void VideoSurface::notePicture()
{
    if (m_pictureShown || !m_frames)
        return;
    m_pictureShown = true;
    emit pictureShownChanged();
}

void VideoSurface::releaseOutput()
{
    if (m_frames)
        m_frames->releaseOutput();
}

void VideoSurface::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Leaving the window ends the renderer: the player's pictures are dropped first.
    if (change == ItemSceneChange && !value.window)
        releaseOutput();
    QQuickFramebufferObject::itemChange(change, value);
}

QQuickFramebufferObject::Renderer *VideoSurface::createRenderer() const { return new VideoSurfaceRenderer; }

} // namespace corvane::video
