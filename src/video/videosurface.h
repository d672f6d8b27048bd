#pragma once

#include "platform/videoplayer.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace corvane::video {

// Lets QML name the player type in property declarations.
struct VideoPlayerForeign {
    Q_GADGET
    QML_FOREIGN(corvane::platform::VideoPlayer)
    QML_NAMED_ELEMENT(VideoPlayer)
    QML_UNCREATABLE("players are made by the screens")
};

// Lets QML pass the audio players of the screens along.
struct MediaPlayerForeign {
    Q_GADGET
    QML_FOREIGN(corvane::platform::MediaPlayer)
    QML_ANONYMOUS
};

// A Qt Quick item that draws a video player's pictures, stretched to the item, through the player's
// render API (the scene graph must run on OpenGL). One surface draws a player at a time; the
// viewer, the inline player of the downloads screen and other screens with video place it.
class VideoSurface : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(corvane::platform::VideoPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    // The player's output has asked for a picture since this surface began drawing it (what is drawn
    // before that is blank), for a view that keeps a still over the surface until then.
    Q_PROPERTY(bool pictureShown READ pictureShown NOTIFY pictureShownChanged)
public:
    explicit VideoSurface(QQuickItem *parent = nullptr);
    ~VideoSurface() override;

    platform::VideoPlayer *player() const { return m_player; }
    void setPlayer(platform::VideoPlayer *player);
    bool pictureShown() const { return m_pictureShown; }
    // UI thread: the attached output has a picture to draw.
    void notePicture();
    // What the renderer draws (read while the UI thread waits for the render thread's sync).
    std::shared_ptr<platform::VideoFrameSource> frames() const { return m_frames; }

    Renderer *createRenderer() const override;

signals:
    void playerChanged();
    void pictureShownChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void releaseOutput();

    QPointer<platform::VideoPlayer> m_player;
    std::shared_ptr<platform::VideoFrameSource> m_frames;
    bool m_pictureShown = false;
};

} // namespace corvane::video
