// The extension screens as the composition root opens them, on a navigator like the root
// element's: the settings hub's extensions entry pushes the extensions page and opens what it
// closes with, the extensions page's library button lays the library over it, and a launcher link
// to the extension store opens the library.
#include "desktop/widgetrouterservice.h"
#include "filtering/userscriptservice.h"
#include "i18n/applocale.h"
#include "navigation/platformglyphs.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "settings/install.h"
#include "settings/settingspagestate.h"
#include "shell/startupsteps.h"
#include "support/quickitems.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(Corvane_ChromePlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ExtensionsPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_I18nPlugin)

using namespace corvane;
using namespace Qt::StringLiterals;
using filtering::UserScriptService;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;
using testsupport::findItem;

namespace {

// The root element's navigator as Main.qml keeps it.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Corvane.Shell
ApplicationWindow {
    width: 900; height: 900; visible: true
    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: Item { objectName: "firstPage" }
    }
    Connections {
        target: AppNavigator
        function onPushRequested(page, properties) { AppNavigator.reportPushed(navigator.push(page, properties)) }
        function onPopRequested() { if (navigator.depth > 1) navigator.pop() }
    }
}
)";

} // namespace

class ExtensionScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void settingsHubOpensTheExtensionsPage_data();
    void settingsHubOpensTheExtensionsPage();
    void libraryButtonLaysTheLibraryOver();
    void launcherLinkOpensTheLibrary();

private:
    QQuickItem *stack() const { return findItem(m_window->contentItem(), u"navigator"_s); }
    QQuickItem *top() const { return qvariant_cast<QQuickItem *>(stack()->property("currentItem")); }
    int depth() const { return stack()->property("depth").toInt(); }
    // The navigator takes no input and pops nothing while a page slides in or out.
    bool settled() const { return !stack()->property("busy").toBool(); }
    QQuickItem *openExtensionsFromTheHub(settings::SettingsPageState &hub);

    std::unique_ptr<platform::Paths> m_paths;
    platform::PrefsStore m_prefs;
    std::unique_ptr<UserScriptService> m_scripts;
    ScriptedHttpServer m_store;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_root;
    QQuickWindow *m_window = nullptr;
};

void ExtensionScreensTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s));
    navigation::PlatformGlyphs::loadFonts();
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(u"extensionscreens"_s));
    platform::Paths::setInstance(m_paths.get());
    platform::PrefsStore::setInstance(&m_prefs);
    settings::BrowserPrefs::instance().initialize();
    m_scripts = std::make_unique<UserScriptService>();
    UserScriptService::setInstance(m_scripts.get());
    QVERIFY(m_store.listen());
    for (const char *service : {UserScriptService::kWebStoreService, UserScriptService::kAddonsApiService})
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(service), m_store.url("/"));
    m_store.serve("/category/extensions",
                  ScriptedResponse::ok("<div data-item-id=\"" + QByteArray(32, 'c') + "\"><h2 class=\"CiI2if\">Front</h2></div>",
                                       "text/html"));
    // The program's own neighbours of the settings screens.
    settings::install({});
}

void ExtensionScreensTest::init()
{
    QTest::failOnWarning(QRegularExpression(u"Extension(s|Library)Page\\.qml"_s));
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(u"qrc:/"_s);
    QQmlComponent component(m_engine.get());
    component.setData(kWindow, QUrl(u"qrc:/extensionscreens.qml"_s));
    m_root.reset(component.create());
    QVERIFY2(m_root, qPrintable(component.errorString()));
    m_window = qobject_cast<QQuickWindow *>(m_root.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void ExtensionScreensTest::cleanup()
{
    m_root.reset();
    m_engine.reset();
    m_window = nullptr;
}

QQuickItem *ExtensionScreensTest::openExtensionsFromTheHub(settings::SettingsPageState &hub)
{
    if (!QTest::qWaitFor([this] { return settled(); }))
        return nullptr;
    hub.openExtensionsSettings();
    if (!QTest::qWaitFor([this] { return depth() == 2 && top() && top()->objectName() == u"extensionsPage"_s && settled(); }))
        return nullptr;
    return top();
}

void ExtensionScreensTest::settingsHubOpensTheExtensionsPage_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("opens");
    QTest::addRow("a website") << u"https://example.org/help"_s << true;
    QTest::addRow("an options file") << u"file:///tmp/ext/options.html"_s << true;
    QTest::addRow("a popup is the browser page's") << u"corvane-popup://abc"_s << false;
}

// The page closes with what the user picked; the hub opens a web address or file in the browser.
void ExtensionScreensTest::settingsHubOpensTheExtensionsPage()
{
    QFETCH(QString, result);
    QFETCH(bool, opens);
    settings::SettingsPageState hub;
    QSignalSpy opened(&hub, &settings::SettingsPageState::browserPageRequested);
    QQuickItem *page = openExtensionsFromTheHub(hub);
    QVERIFY(page);
    QVERIFY(page->property("closesItself").toBool());
    QVERIFY(QMetaObject::invokeMethod(page, "closed", Q_ARG(QString, result)));
    QTRY_COMPARE(depth(), 1);
    if (opens) {
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), result);
    } else {
        QTest::qWait(50);
        QCOMPARE(opened.size(), 0);
    }
    // Its back arrow closes it with nothing.
    QVERIFY(openExtensionsFromTheHub(hub));
    testsupport::click(m_window, findItem(top(), u"extensionsBack"_s));
    QTRY_COMPARE(depth(), 1);
    QTest::qWait(50);
    QCOMPARE(opened.size(), opens ? 1 : 0);
}

// Opened from the hub, the extensions page stays under the library and reads its list again when
// the library closes.
void ExtensionScreensTest::libraryButtonLaysTheLibraryOver()
{
    settings::SettingsPageState hub;
    QQuickItem *page = openExtensionsFromTheHub(hub);
    QVERIFY(page);
    QObject *state = page->property("pageState").value<QObject *>();
    QVERIFY(state);
    testsupport::click(m_window, findItem(page, u"extensionsLibrary"_s));
    QTRY_COMPARE(top()->objectName(), u"extensionLibraryPage"_s);
    QCOMPARE(depth(), 3);
    QTRY_VERIFY(findItem(top(), u"cardName"_s) && settled());
    QCOMPARE(depth(), 3);
    QSignalSpy reread(state, SIGNAL(listChanged()));
    testsupport::click(m_window, findItem(top(), u"libraryBack"_s));
    QTRY_COMPARE(depth(), 2);
    QCOMPARE(top(), page);
    QTRY_VERIFY(!reread.isEmpty());
    QTRY_VERIFY(settled());
    testsupport::click(m_window, findItem(page, u"extensionsBack"_s));
    QTRY_COMPARE(depth(), 1);
}

// A launcher link to the extension store opens the library; one to another scheme opens nothing.
void ExtensionScreensTest::launcherLinkOpensTheLibrary()
{
    desktop::InstallServices services = shell::desktopNeighbourStandIns();
    services.routerScreens.navigatorReady = [] { return true; };
    desktop::WidgetRouterService::instance().setServices({}, services.routerScreens);
    desktop::WidgetRouterService::instance().handleUri(QUrl(u"corvane://widget/open?url=javascript%3Aalert(1)"_s));
    QTest::qWait(50);
    QCOMPARE(depth(), 1);
    desktop::WidgetRouterService::instance().handleUri(QUrl(u"corvane://widget/open?url=corvane%3A%2F%2Fextension-store"_s));
    QTRY_COMPARE(depth(), 2);
    QCOMPARE(top()->objectName(), u"extensionLibraryPage"_s);
    QTRY_VERIFY(findItem(top(), u"cardName"_s) && settled());
    testsupport::click(m_window, findItem(top(), u"libraryBack"_s));
    QTRY_COMPARE(depth(), 1);
}

QTEST_MAIN(ExtensionScreensTest)
#include "extensionscreenstest.moc"
