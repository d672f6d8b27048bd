#pragma once

#include "webview/iwebviewcontroller.h"

#include <QFutureWatcher>

#include <QByteArray>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QString>
#include <QUrl>
#include <QVariant>

namespace corvane::webview::testing {

// An engine that reads the web view's QML types and an 800 x 600 window, shown, to hold the views
// a test makes; exposed() waits until the window can draw.
struct ViewStage {
    QQmlEngine engine;
    QQuickWindow window;

    ViewStage()
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        window.resize(800, 600);
        window.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&window); }
};

// One of the web view's QML types ("TabWebView", ...) over controller, 800 x 600 in window; null
// (with the QML errors logged) when it cannot be made.
inline QQuickItem *makeViewItem(QQmlEngine &engine, QQuickWindow &window, const QString &type, QObject *controller)
{
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport Corvane.Webview\n") + type.toUtf8()
                          + QByteArrayLiteral(" { width: 800; height: 600 }\n"),
                      QUrl(QStringLiteral("qrc:/test/") + type + QStringLiteral(".qml")));
    QObject *object = component.createWithInitialProperties({{QStringLiteral("controller"), QVariant::fromValue(controller)}});
    if (!object)
        qWarning() << component.errors();
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item)
        item->setParentItem(window.contentItem());
    return item;
}

// Loads url and waits for the page to finish; false when it does not within 20 s.
inline bool loadAndWait(IWebViewController *c, const QUrl &url)
{
    QSignalSpy finished(c, &IWebViewController::pageFinished);
    c->load(url);
    return finished.wait(20000);
}

// The JSON of expression run in the page (in the world given), or "<no answer>" when it fails or
// gives none within 10 s.
inline QString evaluateJson(IWebViewController *c, const QString &expression, ScriptWorld world = ScriptWorld::Main)
{
    QFuture<ScriptResult> result = c->runScript(expression, world);
    QFutureWatcher<ScriptResult> watcher;
    QSignalSpy done(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(result);
    if (!result.isFinished())
        done.wait(10000);
    return result.isFinished() && result.result().ok ? result.result().json : QStringLiteral("<no answer>");
}

} // namespace corvane::webview::testing
