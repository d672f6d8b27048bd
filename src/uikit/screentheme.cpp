#include "uikit/screentheme.h"

#include "uikit/sharedholders.h"

#include <QQmlEngine>

namespace corvane::uikit {

ScreenTheme::ScreenTheme(QObject *parent) : QObject(parent)
{
    connect(&SharedHolders::instance(), &SharedHolders::holdersChanged, this, &ScreenTheme::follow);
    follow();
}

ScreenTheme &ScreenTheme::instance()
{
    static ScreenTheme theme;
    return theme;
}

ScreenTheme *ScreenTheme::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void ScreenTheme::follow()
{
    ThemeNotifier *notifier = SharedHolders::instance().theme();
    if (notifier == m_notifier)
        return;
    disconnect(m_notifierChanged);
    m_notifier = notifier;
    if (notifier)
        m_notifierChanged = connect(notifier, &ThemeNotifier::changed, this, &ScreenTheme::changed);
    emit changed();
}

bool ScreenTheme::dark() const { return m_notifier && m_notifier->isDark(); }

AppTheme ScreenTheme::colors() const { return m_notifier ? m_notifier->theme() : ThemeNotifier::buildTheme(false); }

} // namespace corvane::uikit
