/*
 * Follows one assistant intent from the dispatcher to a loaded screen. The dispatcher resolves the
 * intent to a page and calls showPage, which here stands in for the root navigator by creating the
 * QML host with that page in a real window; the test then reads the page through the host's
 * properties. Preferences, tabs, routes and locale are process-wide, so they are set before the
 * dispatch, and the tabs and preferences are put back at the end.
 */
#include "assistant/osselintentdispatcher.h"
#include "i18n/applocale.h"
#include "i18n/settingsstrings.h"
#include "navigation/install.h"
#include "navigation/tabmanagementservice.h"
#include "platform/appnavigator.h"
#include "platform/prefsstore.h"
#include "support/quickitems.h"
#include "support/testsupport.h"
#include "support/programsiteicons.h"
#include "webview/browsersettingsservice.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>


using namespace corvane;
using namespace corvane::assistant;
using namespace Qt::StringLiterals;

// The screens the assistant opens arrive on the root navigator as its screen host with the page
// the dispatcher chose; the host loads that page.
class OsselScreenHostTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The result message is compared with the English text, so the locale can't be left to the
        // machine.
        i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s));
        testsupport::closeOutsideHosts();
    }
    void openTabsShowsTheTabsPage();
};

void OsselScreenHostTest::openTabsShowsTheTabsPage()
{
    platform::PrefsStore prefs;
    // The shared instance now points at a local object, so it has to be reset before this function
    // returns.
    platform::PrefsStore::setInstance(&prefs);
    QList<navigation::TabRecord> stored;
    for (int i = 0; i < 3; ++i) {
        navigation::TabRecord t;
        t.id = u"tab_%1"_s.arg(i);
        t.url = u"https://site%1.test/"_s.arg(i);
        t.title = u"Site %1"_s.arg(i);
        stored << t;
    }
    navigation::TabManagementService::instance().importTabsFromPlatformBrowser(stored, 0);

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    testsupport::attachProgramSiteIcons(engine);
    QQuickWindow window;
    window.resize(900, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Declared after the engine and the window, so it is destroyed before both even if the test
    // leaves early.
    std::unique_ptr<QObject> host;
    QString loadErrors;
    // What the root navigator does with the assistant's screen route: the host on the page.
    DispatcherServices services;
    services.context = [] { return OptionalContext(OsselContext{i18n::AppLocale(u"en"_s)}); };
    services.showPage = [&](const QUrl &page, const QVariantMap &properties) {
        QQmlComponent component(&engine, QUrl(u"qrc:/Corvane/Assistant/qml/OsselScreenHost.qml"_s));
        // Initial properties are set before creation completes, so the host has its page from the
        // start.
        host.reset(component.createWithInitialProperties({{u"page"_s, page}, {u"pageProperties"_s, properties}}));
        // Copied out because the component is gone by the time the test reports a failure.
        loadErrors = component.errorString();
        if (auto *item = qobject_cast<QQuickItem *>(host.get())) {
            item->setParentItem(window.contentItem());
            item->setSize(window.size());
        }
        // A host that couldn't be created is reported to the dispatcher as a page not shown.
        return host != nullptr;
    };
    platform::AppNavigator::instance().registerRoute(platform::Routes::tabsManagement, navigation::tabsManagementPage());
    webview::BrowserSettingsService browserSettings(prefs);
    OsselIntentDispatcherImpl dispatcher(services, browserSettings);
    std::optional<OsselIntentResult> result;
    // The lambda captures nothing on purpose: its closure dies at the end of this statement while
    // the coroutine may still be suspended. Parameters live in the coroutine's frame, and the two
    // references name locals that outlive it.
    [](OsselIntentDispatcher &d, IntentParams params, std::optional<OsselIntentResult> &out) -> QCoro::Task<> {
        out = co_await d.dispatch(OsselIntent::openTabsManagement, std::move(params));
    }(dispatcher, IntentParams(), result);
    QTRY_VERIFY(result.has_value());
    QVERIFY(result->success);
    QCOMPARE(result->message, i18n::SettingsStrings::getForLocale(i18n::AppLocale(u"en"_s), u"ossel_done_open_tabs"_s));
    QVERIFY2(host, qPrintable(loadErrors));
    QObject *screen = host->property("screen").value<QObject *>();
    QVERIFY(screen);
    QCOMPARE(screen->objectName(), u"tabsManagementPage"_s);
    // The page shows the stored tabs.
    QObject *overview = screen->property("overview").value<QObject *>();
    QVERIFY(overview);
    // Waited for, as the page may take up its tabs after it is created.
    QTRY_COMPARE(overview->property("state").value<QObject *>()->property("tabCount").toInt(), 3);

    // The screen goes first, so it isn't alive while the tabs close and the preferences are
    // detached.
    host.reset();
    navigation::TabManagementService::instance().closeAllTabs();
    platform::PrefsStore::setInstance(nullptr);
}

QTEST_MAIN(OsselScreenHostTest)
#include "osselscreenhosttest.moc"
