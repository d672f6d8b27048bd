/*
 * Mounts the bootstrap state and lets start-up wait for the window's frames, turning callback
 * hooks into something a coroutine can await.
 */
#include "shell/windowstartup.h"

#include "shell/bootstrapstate.h"

#include <QCoroFuture>
#include <QPromise>
#include <QTimer>

namespace corvane::shell {

WindowStartupSteps::WindowStartupSteps() = default;

// Defined where BootstrapState is a complete type, which the unique_ptr needs to delete it. The
// state goes before the services it was given, being declared after them.
WindowStartupSteps::~WindowStartupSteps() = default;

void WindowStartupSteps::mountRoot(platform::PrefsStore &prefs, const QStringList &launchArgs)
{
    // The services are dereferenced here, so setBootstrapServices must have run before.
    m_state = std::make_unique<BootstrapState>(prefs, launchArgs, *m_services);
    m_state->setWindowManager(m_windowManager);
    m_state->start();
    if (m_mounter)
        m_mounter(*m_state);
}

QCoro::Task<> WindowStartupSteps::windowFirstFrame()
{
    const FrameHook &hook = m_shownHook ? m_shownHook : m_frameHook;
    if (!hook)
        co_return;
    // The hook may call back after this coroutine is gone (the sequence ended on an error): the
    // promise outlives both.
    auto made = std::make_shared<QPromise<void>>();
    made->start();
    // A hook that calls back at once is fine: the future is then already finished.
    hook([made] { made->finish(); });
    QFuture<void> frame = made->future();
    co_await frame;
}

void WindowStartupSteps::whenFirstFrameRendered(std::function<void()> callback)
{
    if (m_frameHook)
        m_frameHook(std::move(callback));
    else
        QTimer::singleShot(0, std::move(callback));
}

} // namespace corvane::shell
