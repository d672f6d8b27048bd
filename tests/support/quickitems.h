#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QPointer>
#include <QMutex>
#include <QQmlAbstractUrlInterceptor>
#include <QSet>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

namespace corvane::testsupport {

// The QML files an engine reads, as its type loader asks for them (on its own thread too): added to
// an engine before its first screen, it tells which files that screen made the engine read. It
// outlives the engine it is added to.
class QmlFileLog : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl &url, DataType type) override
    {
        if (type == QmlFile) {
            const QMutexLocker lock(&m_mutex);
            m_paths.insert(url.path());
        }
        return url;
    }
    // Whether a file whose path ends with tail (say "/Navigation/qml/MoreSheet.qml") was read.
    bool read(const QString &tail) const
    {
        const QMutexLocker lock(&m_mutex);
        return std::any_of(m_paths.cbegin(), m_paths.cend(), [&](const QString &path) { return path.endsWith(tail); });
    }

private:
    mutable QMutex m_mutex;
    QSet<QString> m_paths;
};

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

// Waits until the window has drawn a frame. Positioners and layouts place their items while a frame
// is prepared: until then an item that has just appeared may still sit where it was made, under
// whatever a press at its middle would reach.
inline bool waitForFrame(QQuickWindow *window, int timeoutMs = 5000)
{
    // The threaded render loop swaps on its own thread: the flag is set back on this one.
    QObject context;
    bool swapped = false;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &context, [&swapped] { swapped = true; },
        Qt::QueuedConnection);
    window->update();
    return QTest::qWaitFor([&swapped] { return swapped; }, timeoutMs);
}

// Whether a press at the item's middle can reach it: no item that clips its children (a panel still
// growing open, a list scrolled past it) cuts that point off, as Qt Quick delivers no press there.
inline bool reachable(QQuickItem *item)
{
    const QPointF centre(item->width() / 2, item->height() / 2);
    for (QQuickItem *clip = item->parentItem(); clip; clip = clip->parentItem()) {
        if (clip->clip() && !clip->contains(clip->mapFromItem(item, centre)))
            return false;
    }
    return true;
}

// Whether no view around the item scrolls: a press on a moving Flickable (a flick, a return to
// its bounds after the content shrank) stops it and reaches nothing inside.
inline bool still(QQuickItem *item)
{
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        if (view->property("moving").toBool())
            return false;
    }
    return true;
}

// A left click at the middle of the item, as a person makes it: on what the window shows, once the
// item is laid out, not cut off, and where it was on the frame before, in a view that is not moving.
inline void click(QQuickWindow *window, QQuickItem *item)
{
    // Each frame may move it again (a layout following an animation): judged on the newest two.
    const QPointer<QQuickItem> target(item);
    QDeadlineTimer deadline(5000);
    std::optional<QPointF> before;
    while (waitForFrame(window) && target && !deadline.hasExpired()) {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        if (before == centre && reachable(target) && still(target))
            break;
        before = centre;
    }
    if (!target)
        return;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// Where in the item its text is painted across: a text narrower than its item lies at the side its
// alignment in force puts it (a Latin text in a right-to-left screen keeps its own direction unless
// its alignment is set, and then lies on the left of a row that fills the width).
inline QRectF paintedLine(QQuickItem *item)
{
    const double width = item->width();
    const double drawn = item->property("contentWidth").toDouble();
    const QVariant aligned = item->property("effectiveHorizontalAlignment");
    if (!aligned.isValid() || drawn <= 0 || drawn >= width)
        return QRectF(0, 0, width, item->height());
    double left = 0;
    switch (aligned.toInt()) {
    case Qt::AlignRight:
        left = width - drawn;
        break;
    case Qt::AlignHCenter:
        left = (width - drawn) / 2;
        break;
    case Qt::AlignJustify:
        return QRectF(0, 0, width, item->height());
    default:
        break;
    }
    return QRectF(left, 0, drawn, item->height());
}

// A condition to wait on (QTRY_VERIFY) while a fade ends under a point: each call grabs the window
// once and holds when the pixel at point (scene coordinates) came out alike in the last four grabs.
class SteadyPixel {
public:
    SteadyPixel(QQuickWindow *window, QPoint point)
        : m_window(window)
        , m_point(point)
    {
    }
    bool operator()()
    {
        const QImage shot = m_window->grabWindow();
        const QRgb now = shot.pixel(m_point * shot.devicePixelRatio());
        m_steady = now == m_last ? m_steady + 1 : 0;
        m_last = now;
        return m_steady >= 3;
    }

private:
    QQuickWindow *m_window;
    QPoint m_point;
    QRgb m_last = 0;
    int m_steady = 0;
};

} // namespace corvane::testsupport
