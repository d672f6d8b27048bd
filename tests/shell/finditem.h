#pragma once

#include <QQuickItem>
#include <QString>

namespace corvane::shell::testing {

// Walks the visual tree: delegates and pushed pages are not QObject children of the root.
inline QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findNamed(child, name))
            return found;
    return nullptr;
}

} // namespace corvane::shell::testing
