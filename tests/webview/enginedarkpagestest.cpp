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
#include <QTemporaryDir>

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
    std::unique_ptr<QTemporaryDir> m_storage;
    std::unique_ptr<WebProfiles> m_profiles;
    std::unique_ptr<testing::ViewStage> m_stage;
};

void EngineDarkPagesTest::initTestCase()
{
    // The dark theme picked in the appearance settings, stored before this start (the system's
    // own look stays light).
    platform::PrefsStore::setInstance(&m_prefs);
    m_prefs.setInt(QStringLiteral("theme_mode"), 2);
    m_storage = std::make_unique<QTemporaryDir>();
    QVERIFY(m_storage->isValid());
    m_profiles = std::make_unique<WebProfiles>(m_storage->path());
    m_stage = std::make_unique<testing::ViewStage>();
    QVERIFY(m_stage->exposed());
}

void EngineDarkPagesTest::cleanupTestCase()
{
    m_stage.reset();
    m_profiles.reset();
    platform::PrefsStore::setInstance(nullptr);
}

// A load of a closed port on this machine: the engine's page of the failure, as the window draws
// it, is dark behind its text.
void EngineDarkPagesTest::failedLoadIsDarkInTheDarkTheme()
{
    testsupport::RefusingPort refusing;
    QVERIFY(refusing.port());
    auto *controller = new QuickWebViewController(QStringLiteral("tab_error"), m_profiles->ordinary());
    const auto gone = qScopeGuard([&] { delete controller; });
    std::unique_ptr<QQuickItem> view(testing::makeViewItem(m_stage->engine, m_stage->window, QStringLiteral("TabWebView"), controller));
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
        const QImage shot = m_stage->window.grabWindow();
        ground = testsupport::mostCommonColour(shot, area & shot.rect());
        return testsupport::luminance(ground) < 0.05;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(drawnDark(), qPrintable(QColor(ground).name()), 20000);
    // Pages of the web are told so too.
    QCOMPARE(testing::evaluateJson(controller, QStringLiteral("matchMedia('(prefers-color-scheme: dark)').matches")), QStringLiteral("true"));
}

CORVANE_WEBENGINE_TEST_MAIN(EngineDarkPagesTest)
#include "enginedarkpagestest.moc"
