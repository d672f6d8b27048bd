#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

#include <functional>

namespace corvane::testsupport {

// Walks the visual tree: delegates and pop-ups are not QObject children of the item that shows them.
inline QQuickItem *findItem(QQuickItem *item, const QString &name, const std::function<bool(QQuickItem *)> &match = {})
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && (!match || match(item)))
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name, match))
            return found;
    }
    return nullptr;
}

// A visible item showing exactly this text, somewhere under item.
inline QQuickItem *findText(QQuickItem *item, const QString &text)
{
    if (!item)
        return nullptr;
    if (item->isVisible() && item->property("text").toString() == text)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findText(child, text))
            return found;
    }
    return nullptr;
}

// A left click at the middle of the item.
inline void click(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace corvane::testsupport
