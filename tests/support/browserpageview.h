#pragma once

#include "browser/browsertab.h"
#include "browser/pagetabs.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"
#include "extensions/extensionserver.h"
#include "extensions/install.h"
#include "webview/iwebviewcontroller.h"
#include "webview/webprofiles.h"

#include <QByteArray>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>

#include <memory>

namespace corvane::testsupport {

// The views' engine (reading the program's modules from its resources) and a window of the given
// size for a test, shown; false when the window was never exposed.
[[nodiscard]] inline bool showTestWindow(std::unique_ptr<QQmlEngine> &engine, std::unique_ptr<QQuickWindow> &window,
                                         QSize size = {800, 600})
{
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    window = std::make_unique<QQuickWindow>();
    window->resize(size);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

// What the running program adds to the profiles for the extensions' own requests (this run's token),
// and the extension server of those parts (on a free loopback port here, in place of the program's);
// parts must outlive the profiles. False when the server does not listen.
[[nodiscard]] inline bool serveExtensions(std::unique_ptr<extensions::Installed> &parts, extensions::ExtensionServer *&server,
                                          webview::WebProfiles &profiles)
{
    parts = extensions::install(profiles, 0);
    server = &parts->server;
    return server->start().result();
}

// The browser page's own view over a test's page state, of the given size, in the test's window:
// what a user of the program sees of the page. Null, with the component's errors in error, when the
// view cannot be made.
inline QQuickItem *mountBrowserPage(QQmlEngine &engine, QQuickWindow &window, browser::PlatformBrowserPageState &state,
                                    QString &error, QSize size = {800, 600})
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Corvane.Browser\nPlatformBrowserPage { width: " + QByteArray::number(size.width())
                          + "; height: " + QByteArray::number(size.height()) + " }\n",
                      QUrl(QStringLiteral("qrc:/test/Page.qml")));
    auto *page = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("state"), QVariant::fromValue(&state)}}));
    if (!page) {
        error = component.errorString();
        return nullptr;
    }
    page->setParentItem(window.contentItem());
    return page;
}

// The address of every tab the page opens, in order, appended to opened for as long as context lives.
inline void recordOpenedTabs(browser::PlatformBrowserPageState &state, QObject *context, QStringList &opened)
{
    QObject::connect(state.tabs(), &QAbstractItemModel::rowsInserted, context,
                     [&state, &opened](const QModelIndex &, int first) { opened.append(state.tabs()->at(first)->url()); });
}

// Every tab of the page closes, one after the other as the user closes them.
inline void closeEveryTab(browser::PlatformBrowserPageState &state)
{
    while (state.tabs()->count() > 0)
        state.pageTabs()->closeTab(0);
}

// A new tab of the page at url once its first load finished (20 s at most); null when it did not.
inline browser::BrowserTab *openLoadedTab(browser::PlatformBrowserPageState &state, const QUrl &url)
{
    browser::BrowserTab *tab = state.pageTabs()->addNewTab(url.toString());
    if (!tab || !tab->controller())
        return nullptr;
    QSignalSpy finished(tab->controller(), &webview::IWebViewController::pageFinished);
    return finished.wait(20000) ? tab : nullptr;
}

// The JSON text of what js gives in the view's world (10 s at most), or "<no answer>".
inline QString evalIn(webview::IWebViewController *view, const QString &js, webview::ScriptWorld world = webview::ScriptWorld::Main)
{
    auto future = view->runScript(js, world);
    (void)QTest::qWaitFor([&future] { return future.isFinished(); }, 10000);
    return future.isFinished() ? future.result().json : QStringLiteral("<no answer>");
}

} // namespace corvane::testsupport
