#pragma once

#include "webview/iwebviewcontroller.h"

#include <QObject>
#include <QQmlEngine>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

namespace corvane::browser {

// What the browser page's view shows of an extension's popup panel: its view, whether it still
// loads, its measured size, name and icon, its place on the screen and the panel's own buttons.
// The panel itself belongs to the extension runtime (src/extensions), which makes it for the page.
class ExtensionPopupView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ExtensionPopup)
    QML_UNCREATABLE("made by the extension runtime")
    Q_PROPERTY(corvane::webview::IWebViewController *controller READ controller CONSTANT)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasMeasuredSize READ hasMeasuredSize NOTIFY measuredSizeChanged)
    Q_PROPERTY(QSizeF measuredSize READ measuredSizeOrEmpty NOTIFY measuredSizeChanged)
    Q_PROPERTY(QString name READ name CONSTANT)
    // The entry's icon as a data address ("" for none or bytes that are no image).
    Q_PROPERTY(QString iconSource READ iconSource CONSTANT)
public:
    using QObject::QObject;

    virtual webview::IWebViewController *controller() const = 0;
    virtual bool isLoading() const = 0;
    virtual bool hasMeasuredSize() const = 0;
    virtual QSizeF measuredSizeOrEmpty() const = 0;
    virtual QString name() const = 0;
    virtual QString iconSource() const = 0;
    // {narrow, maxWidth, maxHeight, width, height, x, y, promote} for the panel of this screen size.
    Q_INVOKABLE virtual QVariantMap panelLayout(double screenWidth, double screenHeight) const = 0;
    // Closes the panel (the tap outside it, and every step that leaves it).
    Q_INVOKABLE virtual void close() = 0;
    // The zoom button: closes the panel and opens the page in a tab after the frame.
    Q_INVOKABLE virtual void promote() = 0;

signals:
    void loadingChanged();
    void measuredSizeChanged();
    void closed();
};

} // namespace corvane::browser
