#include "uikit/sharedholders.h"

#include "uikit/accessibilityservice.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"

#include <QJSEngine>

namespace corvane::uikit {

SharedHolders &SharedHolders::instance()
{
    static SharedHolders holders;
    return holders;
}

SharedHolders *SharedHolders::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void SharedHolders::setHolder(Role role, QObject *holder)
{
    if (m_holders[size_t(role)] == holder)
        return;
    m_holders[size_t(role)] = holder;
    emit holdersChanged();
}

ThemeNotifier *SharedHolders::theme() const { return qobject_cast<ThemeNotifier *>(holder(Role::Theme)); }
ThemeColorService *SharedHolders::themeColors() const
{
    return qobject_cast<ThemeColorService *>(holder(Role::ThemeColors));
}
AccessibilityService *SharedHolders::accessibility() const
{
    return qobject_cast<AccessibilityService *>(holder(Role::Accessibility));
}

void SharedHolders::setLocaleCode(const QString &code)
{
    if (code == m_localeCode)
        return;
    m_localeCode = code;
    emit holdersChanged();
}

void SharedHolders::setBootstrap(QObject *state)
{
    if (m_bootstrap == state)
        return;
    m_bootstrap = state;
    emit holdersChanged();
}

void SharedHolders::clear()
{
    for (auto &h : m_holders)
        h.clear();
    m_bootstrap.clear();
    m_localeCode = QStringLiteral("en");
    emit holdersChanged();
}

} // namespace corvane::uikit
