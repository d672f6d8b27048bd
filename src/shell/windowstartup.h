#pragma once

#include "shell/bootstrapservices.h"
#include "shell/startup.h"

#include <functional>
#include <memory>

namespace corvane::shell {

class BootstrapState;
class WindowManager;

// Start-up steps that run in the host window. The shell's install hands them the window manager,
// the frame hooks and the mounter that puts the bootstrap state on screen; the composition root
// derives the production steps from it and gives it the bootstrap services it made.
class WindowStartupSteps : public StartupSteps {
public:
    ~WindowStartupSteps() override;

    // The composition root puts the bootstrap state on screen (loads the root element).
    using Mounter = std::function<void(BootstrapState &state)>;
    void setMounter(Mounter mounter) { m_mounter = std::move(mounter); }
    // Runs a callback once after the window's next frame is made (its scene handed to the render thread).
    using FrameHook = std::function<void(std::function<void()>)>;
    void setFrameHook(FrameHook hook) { m_frameHook = std::move(hook); }
    // Runs a callback once the window's first frame is made, soon after when it already was.
    void setFirstFrameHook(FrameHook hook) { m_firstFrameHook = std::move(hook); }
    // Runs a callback once the window has been drawn for the first time (shown), soon after when it
    // already was; the frame hook stands in without one.
    void setShownHook(FrameHook hook) { m_shownHook = std::move(hook); }

    // The main window, prepared by the locale holder at each change.
    void setWindowManager(WindowManager *manager) { m_windowManager = manager; }

    BootstrapState *bootstrapState() const { return m_state.get(); }
    BootstrapServices &bootstrapServices() { return *m_services; }

    // Makes the bootstrap state over the services, starts it and hands it to the mounter.
    void mountRoot(platform::PrefsStore &prefs, const QStringList &launchArgs) override;
    // The frame hook's call; on the next turn of the event loop without one.
    void whenFirstFrameRendered(std::function<void()> callback) override;
    // The shown hook's call (or the frame hook's); at once without either.
    QCoro::Task<> windowFirstFrame() override;

protected:
    WindowStartupSteps();
    // Called once by the derived steps' constructor; the services may keep the two hooks' addresses.
    void setBootstrapServices(std::unique_ptr<BootstrapServices> services) { m_services = std::move(services); }
    FrameHook *frameHook() { return &m_frameHook; }
    FrameHook *firstFrameHook() { return &m_firstFrameHook; }

private:
    FrameHook m_frameHook;
    FrameHook m_firstFrameHook;
    FrameHook m_shownHook;
    std::unique_ptr<BootstrapServices> m_services;
    std::unique_ptr<BootstrapState> m_state;
    Mounter m_mounter;
    WindowManager *m_windowManager = nullptr;
};

} // namespace corvane::shell
