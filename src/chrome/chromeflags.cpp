#include "chrome/chromeflags.h"

#include <QQmlEngine>

namespace corvane::chrome {

ChromeFlags &ChromeFlags::instance()
{
    static ChromeFlags flags(nullptr);
    return flags;
}

ChromeFlags *ChromeFlags::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void ChromeFlags::setPrivateTabActive(bool active)
{
    if (m_private == active)
        return;
    m_private = active;
    emit privateTabActiveChanged();
}

void ChromeFlags::setUrlBarEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    emit isUrlBarEditingChanged();
}

void ChromeFlags::setDockCollapsed(bool collapsed)
{
    if (m_dockCollapsed == collapsed)
        return;
    m_dockCollapsed = collapsed;
    emit isDockCollapsedChanged();
}

void ChromeFlags::requestDesktopFocus()
{
    ++m_focusToken;
    emit focusRequestTokenChanged();
}

} // namespace corvane::chrome
