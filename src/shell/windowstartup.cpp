#include "shell/windowstartup.h"

#include "shell/bootstrapstate.h"

#include <QTimer>

namespace corvane::shell {

WindowStartupSteps::WindowStartupSteps() = default;

WindowStartupSteps::~WindowStartupSteps() = default;

void WindowStartupSteps::mountRoot(platform::PrefsStore &prefs, const QStringList &launchArgs)
{
    m_state = std::make_unique<BootstrapState>(prefs, launchArgs, *m_services);
    m_state->setWindowManager(m_windowManager);
    m_state->start();
    if (m_mounter)
        m_mounter(*m_state);
}

void WindowStartupSteps::whenFirstFrameRendered(std::function<void()> callback)
{
    if (m_frameHook)
        m_frameHook(std::move(callback));
    else
        QTimer::singleShot(0, std::move(callback));
}

} // namespace corvane::shell
