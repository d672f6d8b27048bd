#include "viewfixture.h"
#include "webenginetestmain.h"

#include "../support/refusingport.h"
#include "platform/prefsstore.h"
#include "webview/quickwebviewcontroller.h"
#include "webview/webprofiles.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>

#include <memory>

using namespace corvane;
using namespace corvane::webview;

// The pages the engine draws itself speak the language the user chose for the program: a failed
// load in German reads German, whatever the system's language.
class EngineLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void engineKnowsTheAppsLanguages_data();
    void engineKnowsTheAppsLanguages();
    void failedLoadSpeaksTheChosenLanguage();

private:
    platform::PrefsStore m_prefs;
    std::unique_ptr<testing::ProfileStage> m_views;
};

void EngineLanguageTest::initTestCase()
{
    // The language picked in the program's settings, stored before this start; the system's
    // language stays English.
    m_views = std::make_unique<testing::ProfileStage>(m_prefs);
    m_prefs.setString(QStringLiteral("languageCode"), QStringLiteral("de"));
    QVERIFY(m_views->start());
}

void EngineLanguageTest::cleanupTestCase()
{
    m_views.reset();
}

void EngineLanguageTest::engineKnowsTheAppsLanguages_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("engine");
    QTest::addRow("German") << QStringLiteral("de") << QStringLiteral("de");
    QTest::addRow("Arabic") << QStringLiteral("ar") << QStringLiteral("ar");
    QTest::addRow("English, as the engine names it") << QStringLiteral("en") << QStringLiteral("en-US");
    QTest::addRow("Brazilian Portuguese") << QStringLiteral("pt_BR") << QStringLiteral("pt-BR");
    QTest::addRow("Portuguese") << QStringLiteral("pt") << QStringLiteral("pt-PT");
    QTest::addRow("traditional Chinese") << QStringLiteral("zh_TW") << QStringLiteral("zh-TW");
    QTest::addRow("simplified Chinese") << QStringLiteral("zh") << QStringLiteral("zh-CN");
    QTest::addRow("Filipino") << QStringLiteral("tl") << QStringLiteral("fil");
    // A stored value that is no language code never reaches the engine's switches.
    QTest::addRow("a switch of its own") << QStringLiteral("de --no-sandbox") << QString();
    QTest::addRow("nothing stored") << QString() << QString();
}

void EngineLanguageTest::engineKnowsTheAppsLanguages()
{
    QFETCH(QString, code);
    QFETCH(QString, engine);
    QCOMPARE(WebProfiles::engineLanguage(code), engine);
}

void EngineLanguageTest::failedLoadSpeaksTheChosenLanguage()
{
    testsupport::RefusingPort refusing;
    QVERIFY(refusing.port());
    auto *controller = new QuickWebViewController(QStringLiteral("tab_error"), m_views->profiles().ordinary());
    const auto gone = qScopeGuard([&] { delete controller; });
    std::unique_ptr<QQuickItem> view(testing::makeViewItem(m_views->stage().engine, m_views->stage().window, QStringLiteral("TabWebView"), controller));
    QVERIFY(view);
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/").arg(refusing.port()));
    QVERIFY(testing::loadAndWait(controller, closed));
    // The engine's own page of the failure, as it shows in the view.
    QString shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown = testing::evaluateJson(controller, QStringLiteral("document.body ? document.body.innerText : ''")))
                                 .contains(QStringLiteral("127.0.0.1")),
                             20000);
    QVERIFY2(shown.contains(QStringLiteral("Die Website ist nicht erreichbar")), qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("be reached")),
             qPrintable(shown));
    // No dark theme is stored, and the system's look is light: so are the engine's pages.
    QCOMPARE(testing::evaluateJson(controller, QStringLiteral("matchMedia('(prefers-color-scheme: dark)').matches")), QStringLiteral("false"));
}

CORVANE_WEBENGINE_TEST_MAIN(EngineLanguageTest)
#include "enginelanguagetest.moc"
