#pragma once

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::uikit {

// Window-size rules every screen uses to choose between a compact and a wide layout, in logical
// pixels of the window.
namespace ResponsiveContext {
inline bool isTablet(QSizeF window) { return qMin(window.width(), window.height()) >= 600; }
inline bool isDesktopWindow(QSizeF window) { return window.width() >= 920; }
inline bool isDesktopWide(QSizeF window) { return window.width() >= 1100; }
template <typename T>
T responsive(QSizeF window, T compact, T large)
{
    return isTablet(window) ? large : compact;
}
} // namespace ResponsiveContext

int responsiveGridColumns(QSizeF window);

// The bottom sheet's limits: on a tablet-sized window at most maxWidth wide and the given maximum
// height (or 92 % of the window); otherwise the caller's limits (negative: none).
QSizeF bottomSheetMaxSize(QSizeF window, double maxWidth = 920, double constraintMaxHeight = -1,
                          double constraintMaxWidth = -1);
// The desktop tool page's dialog size, or an empty size when it opens as a full page.
QSizeF desktopToolPageSize(QSizeF window, double maxWidth, double maxHeight);

// QML face: `Responsive.isTablet(width, height)`, ...
class ResponsiveQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Responsive)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE bool isTablet(double w, double h) const { return ResponsiveContext::isTablet({w, h}); }
    Q_INVOKABLE bool isDesktopWindow(double w) const { return ResponsiveContext::isDesktopWindow({w, 0}); }
    Q_INVOKABLE bool isDesktopWide(double w) const { return ResponsiveContext::isDesktopWide({w, 0}); }
    Q_INVOKABLE int gridColumns(double w) const { return responsiveGridColumns({w, 0}); }
    Q_INVOKABLE QSizeF sheetMaxSize(double w, double h, double maxWidth = 920, double constraintMaxHeight = -1) const
    {
        return bottomSheetMaxSize({w, h}, maxWidth, constraintMaxHeight);
    }
    Q_INVOKABLE QSizeF toolPageSize(double w, double h, double maxWidth, double maxHeight) const
    {
        return desktopToolPageSize({w, h}, maxWidth, maxHeight);
    }
};

} // namespace corvane::uikit
