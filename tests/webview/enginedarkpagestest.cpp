#include "viewfixture.h"
#include "webenginetestmain.h"

#include "../support/refusingport.h"
#include "../support/shotreading.h"
#include "platform/prefsstore.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>

#include <memory>

using namespace corvane;
using namespace corvane::webview;

// The pages the engine draws itself follow the theme the program starts in: with the dark theme
// chosen, a failed load's page is dark, and pages are told the user prefers dark.
class EngineDarkPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void failedLoadIsDarkInTheDarkTheme();

private:
    platform::PrefsStore m_prefs;
    std::unique_ptr<testing::ProfileStage> m_views;
};

void EngineDarkPagesTest::initTestCase()
{
    // The dark theme picked in the appearance settings, stored before this start (the system's
    // own look stays light).
    m_views = std::make_unique<testing::ProfileStage>(m_prefs);
    m_prefs.setInt(QStringLiteral("theme_mode"), 2);
    QVERIFY(m_views->start());
}

void EngineDarkPagesTest::cleanupTestCase()
{
    m_views.reset();
}

// A load of a closed port on this machine: the engine's page of the failure, as the window draws
// it, is dark behind its text.
void EngineDarkPagesTest::failedLoadIsDarkInTheDarkTheme()
{
    testsupport::RefusingPort refusing;
    QVERIFY(refusing.port());
    auto *controller = new QuickWebViewController(QStringLiteral("tab_error"), m_views->profiles().ordinary());
    const auto gone = qScopeGuard([&] { delete controller; });
    std::unique_ptr<QQuickItem> view(testing::makeViewItem(m_views->stage().engine, m_views->stage().window, QStringLiteral("TabWebView"), controller));
    QVERIFY(view);
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/").arg(refusing.port()));
    QVERIFY(testing::loadAndWait(controller, closed));
    QTRY_VERIFY_WITH_TIMEOUT(testing::evaluateJson(controller, QStringLiteral("document.body ? document.body.innerText : ''"))
                                 .contains(QStringLiteral("127.0.0.1")),
                             20000);
    QCOMPARE(testing::evaluateJson(controller, QStringLiteral("location.protocol")), QStringLiteral("\"chrome-error:\""));
    // What shows most over the view, once the page has been drawn, is dark.
    const QRect area = view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).toAlignedRect();
    QRgb ground = 0;
    const auto drawnDark = [&] {
        const QImage shot = m_views->stage().window.grabWindow();
        ground = testsupport::mostCommonColour(shot, area & shot.rect());
        return testsupport::luminance(ground) < 0.05;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(drawnDark(), qPrintable(QColor(ground).name()), 20000);
    // Pages of the web are told so too.
    QCOMPARE(testing::evaluateJson(controller, QStringLiteral("matchMedia('(prefers-color-scheme: dark)').matches")), QStringLiteral("true"));
}

CORVANE_WEBENGINE_TEST_MAIN(EngineDarkPagesTest)
#include "enginedarkpagestest.moc"
