/*
 * Tracks the first-launch and splash flags and forwards language changes to the offered notifier.
 * The splash ends through setFirstLaunch(false) or onboardingFinished(), and each acts only while
 * m_showSplash is true.
 */
#include "shell/myappstate.h"

#include "shell/localenotifier.h"

namespace corvane::shell {

using i18n::AppLocale;

MyAppState::MyAppState(QObject *parent)
    : QObject(parent)
{
}

void MyAppState::setFirstLaunch(bool firstLaunch)
{
    // The first call emits both signals even if the values equal the defaults, but not
    // onboardingEnded.
    if (!m_initialised) {
        m_initialised = true;
        m_firstLaunch = firstLaunch;
        m_showSplash = firstLaunch;
        emit firstLaunchChanged();
        emit showSplashChanged();
        return;
    }
    if (firstLaunch == m_firstLaunch)
        return;
    m_firstLaunch = firstLaunch;
    emit firstLaunchChanged();
    if (!firstLaunch && m_showSplash) {
        m_showSplash = false;
        emit showSplashChanged();
        emit onboardingEnded();
    }
}

void MyAppState::onboardingFinished()
{
    if (!m_showSplash)
        return;
    m_showSplash = false;
    emit showSplashChanged();
    emit onboardingEnded();
}

QCoro::Task<> MyApp::setLocale(AppLocale locale)
{
    // With no notifier offered, the task finishes without effect.
    if (LocaleNotifier *notifier = offeredLocale())
        co_await notifier->setLocale(std::move(locale));
}

} // namespace corvane::shell
