/*
 * Keeps one process-wide set of shared objects for C++ and QML, where each setter ignores an
 * unchanged value and otherwise stores first and then emits the one signal that all properties
 * share.
 */
#include "uikit/sharedholders.h"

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
    // The instance is a function-local static, so the QML engine must never delete it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void SharedHolders::setTheme(ThemeNotifier *theme)
{
    if (m_theme == theme)
        return;
    m_theme = theme;
    emit holdersChanged();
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
    m_theme.clear();
    m_bootstrap.clear();
    m_localeCode = QStringLiteral("en");
    emit holdersChanged();
}

} // namespace corvane::uikit
