#pragma once

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QVariantMap>

namespace corvane::testsupport {

// A browser page made by the engine with these initial properties (initialUrl at least), filling
// the window's content; null, with the errors logged, when it could not be made.
inline QQuickItem *openBrowserPage(QQmlEngine &engine, QQuickWindow &window, const QVariantMap &initial)
{
    QQmlComponent component(&engine);
    component.setData("import Corvane.Chrome\nBrowserPage {}\n", QUrl(QStringLiteral("qrc:/test/BrowserPageHost.qml")));
    auto *page = qobject_cast<QQuickItem *>(component.isError() ? nullptr : component.createWithInitialProperties(initial));
    if (!page) {
        qWarning() << component.errors();
        return nullptr;
    }
    page->setParentItem(window.contentItem());
    page->setSize(window.size());
    return page;
}

} // namespace corvane::testsupport
