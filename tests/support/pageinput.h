#pragma once

#include "support/awaittask.h"
#include "support/quickitems.h"
#include "webview/quickwebviewcontroller.h"

#include <QCoroFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace corvane::testsupport {

// What script gives back in view's page (JSON; empty when it failed).
inline QString runInPage(webview::IWebViewController *view, const QString &script,
                         webview::ScriptWorld world = webview::ScriptWorld::Main)
{
    QFuture<webview::ScriptResult> future = view->runScript(script, world);
    const webview::ScriptResult result = awaitTask([](QFuture<webview::ScriptResult> f) -> QCoro::Task<webview::ScriptResult> {
        co_return co_await f;
    }(future));
    return result.ok ? result.json : QString();
}

// Waits until the page has drawn two frames and the window has shown one: the engine drops input
// that arrives before the page's first frames are on screen.
inline bool pageReadyForInput(QQuickWindow *window, webview::QuickWebViewController *view)
{
    using namespace Qt::StringLiterals;
    runInPage(view, u"window.__cvPainted = false; requestAnimationFrame(function () {"
                    " requestAnimationFrame(function () { window.__cvPainted = true; }); }); true"_s);
    if (!QTest::qWaitFor([view] { return runInPage(view, u"window.__cvPainted"_s) == u"true"_s; }, 10000))
        return false;
    return waitForFrame(window, 10000);
}

// Waits until the fields of view's page have stood still as the autofill's input watch sees them
// (a press counts only on a field that has): at once where no watch is installed.
inline bool pageSettled(webview::IWebViewController *view)
{
    using namespace Qt::StringLiterals;
    return QTest::qWaitFor([view] {
        return runInPage(view, u"var w = window.__cvUserInputV1; !w || typeof w.settled !== 'function' || w.settled()"_s,
                         webview::ScriptWorld::Application)
               == u"true"_s;
    },
                           10000);
}

// A press and release of the mouse on the middle of the element selector names in view's page, as
// the window system delivers it, once the page's fields have settled (settle false: at once).
inline bool clickInPage(QQuickWindow *window, webview::QuickWebViewController *view, const QString &selector,
                        bool settle = true)
{
    using namespace Qt::StringLiterals;
    if (!pageReadyForInput(window, view) || (settle && !pageSettled(view)))
        return false;
    const QString json = runInPage(view, u"(function () { var r = document.querySelector('%1').getBoundingClientRect();"
                                         " return [r.left + r.width / 2, r.top + r.height / 2]; })()"_s.arg(selector));
    const QJsonArray at = QJsonDocument::fromJson(json.toUtf8()).array();
    if (at.size() != 2 || !view->viewItem())
        return false;
    const QPoint scene = view->viewItem()->mapToScene(QPointF(at[0].toDouble(), at[1].toDouble())).toPoint();
    // The engine also drops input while a fresh view settles, the press or only its release: the
    // click is made again until the page has seen one (a press alone clicks nothing). A click that
    // took the page to another document has been seen too.
    runInPage(view, u"window.__cvClicked = false; addEventListener('click', function (e) {"
                    " if (e.isTrusted) window.__cvClicked = true; }, { capture: true }); true"_s);
    const auto clicked = [view] {
        const QString seen = runInPage(view, u"window.__cvClicked === undefined ? 'gone' : String(window.__cvClicked)"_s);
        return seen == u"\"true\""_s || seen == u"\"gone\""_s;
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
        // The pointer comes to the element from elsewhere, as a hand moves it.
        QTest::mouseMove(window, QPoint(window->width() - 1, window->height() - 1));
        QTest::mouseMove(window, scene);
        QTest::mouseClick(window, Qt::LeftButton, {}, scene);
        if (QTest::qWaitFor(clicked, 1000))
            return true;
    }
    return false;
}

// Makes window the active one, which keys go to (other windows on the display may hold it).
inline bool activateWindow(QQuickWindow *window)
{
    window->requestActivate();
    return QTest::qWaitForWindowActive(window);
}

// Types keys into window as the window system delivers them; "\t" is the Tab key, pressed with
// tabModifiers. After each character it waits until the page expression landed (how many typed
// characters have arrived) has grown by one, after a Tab until the page's focus has moved.
inline bool typeInPage(QQuickWindow *window, webview::IWebViewController *view, const QString &keys, const QString &landed,
                       Qt::KeyboardModifiers tabModifiers = {})
{
    using namespace Qt::StringLiterals;
    int printable = 0;
    for (const QChar key : keys) {
        if (!activateWindow(window))
            return false;
        if (key == u'\t') {
            const QString before = runInPage(view, u"String(document.activeElement.id)"_s);
            QTest::keyClick(window, Qt::Key_Tab, tabModifiers);
            if (!QTest::qWaitFor([&] { return runInPage(view, u"String(document.activeElement.id)"_s) != before; }, 10000))
                return false;
            continue;
        }
        QTest::keyClick(window, key.toLatin1());
        ++printable;
        if (!QTest::qWaitFor([&] { return runInPage(view, landed).toInt() == printable; }, 10000))
            return false;
    }
    return true;
}

} // namespace corvane::testsupport
