#pragma once

#include "platform/prefsstore.h"
#include "webview/iwebviewcontroller.h"
#include "webview/webprofiles.h"

#include <QFutureWatcher>

#include <QByteArray>
#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>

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

// Web profiles over a temporary folder of their own, and a stage for their views, for a test whose
// engine starts with settings stored beforehand (the theme, the language): prefs is the program's
// store from the fixture's making, the test stores what it needs in it, and start() starts the
// profiles. Gone, the stage goes first, then the profiles, and prefs is no longer the store.
class ProfileStage {
public:
    explicit ProfileStage(platform::PrefsStore &prefs) { platform::PrefsStore::setInstance(&prefs); }
    ~ProfileStage()
    {
        m_stage.reset();
        m_profiles.reset();
        platform::PrefsStore::setInstance(nullptr);
    }
    ProfileStage(const ProfileStage &) = delete;
    ProfileStage &operator=(const ProfileStage &) = delete;

    // False when the folder cannot be made or the window does not show.
    bool start()
    {
        if (!m_storage.isValid())
            return false;
        m_profiles = std::make_unique<WebProfiles>(m_storage.path());
        m_stage = std::make_unique<ViewStage>();
        return m_stage->exposed();
    }
    WebProfiles &profiles() { return *m_profiles; }
    ViewStage &stage() { return *m_stage; }

private:
    QTemporaryDir m_storage;
    std::unique_ptr<WebProfiles> m_profiles;
    std::unique_ptr<ViewStage> m_stage;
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
