#pragma once

#include "platform/videoplayer.h"

#include <QPointer>

#include <memory>
#include <mutex>

struct mpv_handle;
struct mpv_render_context;

namespace corvane::platform {

class MpvMediaPlayer;
struct MpvLibrary;

// The OpenGL side of a libmpv video player: one render context at a time (mpv allows one per
// core), made and used on the render thread of the surface that draws it. It holds the core, so
// that the core outlives its render context even when the player goes first; the core is then let
// go on the UI thread, never on the render thread. Its lock is never held across a call into
// libmpv: mpv runs the update callback under a lock of its own, and the callback takes this one.
class MpvFrameSource : public VideoFrameSource {
public:
    explicit MpvFrameSource(MpvMediaPlayer &player);
    // Over a core and the calls that reach it (the library's own, or a stand-in's); player, when
    // given, is told when pictures have somewhere to go.
    MpvFrameSource(std::shared_ptr<mpv_handle> core, const MpvLibrary &calls, MpvMediaPlayer *player = nullptr);
    ~MpvFrameSource() override;

    bool attach(ProcAddress resolve, void *resolveContext, std::function<void()> frameReady) override;
    void render(quint32 framebuffer, QSize size) override;
    void detach() override;
    void releaseOutput() override;

    // Shared by the render thread, the UI thread and mpv's update callback.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace corvane::platform
