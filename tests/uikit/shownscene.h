#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QUrl>

#include <memory>

// A QML scene in a window of its own, shown, for reading back what the window draws.
struct ShownScene {
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> root;
    QQuickWindow window;

    // The scene of the text at the given size; why it could not be made or shown, or nothing.
    QString show(const QByteArray &qml, const QSize &size)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/shownscene.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            return component.errorString();
        root->setParentItem(window.contentItem());
        window.resize(size);
        window.show();
        return QTest::qWaitForWindowExposed(&window) ? QString() : QStringLiteral("the window was never shown");
    }
};
