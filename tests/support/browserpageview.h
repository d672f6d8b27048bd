#pragma once

#include "browser/browsertab.h"
#include "browser/pagetabs.h"
#include "browser/platformbrowserpagestate.h"
#include "browser/tablistmodel.h"

#include <QByteArray>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

namespace corvane::testsupport {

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

} // namespace corvane::testsupport
