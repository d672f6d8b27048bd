#include "support/quiethttp.h"
#include "installedbrowser.h"

#include "extensions/pageaccess.h"
#include "extensionfixture.h"
#include "webview/webenginetestmain.h"

#include "desktop/shareintentcoordinator.h"
#include "filtering/userscriptservice.h"
#include "navigation/browsersession.h"
#include "shell/bootstrapservices.h"
#include "platform/messagebarhost.h"
#include "app/startupsteps.h"
#include "downloads/centraldownloadmanager.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QTest>

#include <memory>
#include <vector>


using namespace corvane;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using filtering::UserScriptService;

// Extension files handed to the program (a launch argument or a shared file) through the share
// intake the program's bootstrap services make: a user script installs only after the browser
// page's install sheet, a package only after its permission review, each with the file's name.
class SharedExtensionsTest : public InstalledBrowser {
    Q_OBJECT
private slots:
    void initTestCase();
    // One browser page for the suite, as the program keeps its page while files come in.
    void cleanupTestCase() { closePage(); }
    void sharedUserScriptWaitsForTheSheet();
    void sharedPackageWaitsForTheReview();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    bool openBrowser();
    void share(const QString &path);
    // The page's pop-up of that name, once it has opened (slid in where it is pressed).
    bool opened(const QString &name) const
    {
        return QTest::qWaitFor([&] {
            QObject *popup = m_page->findChild<QObject *>(name);
            return popup && popup->property("opened").toBool();
        },
                               10000);
    }


    const app::StartupParts m_startParts{};
    std::unique_ptr<shell::BootstrapServices> m_services;
    std::unique_ptr<desktop::ShareIntentCoordinator> m_coordinator;
    std::vector<QCoro::Task<>> m_runs;
};

void SharedExtensionsTest::initTestCase()
{
    setUp();
    m_services = app::makeDefaultBootstrapServices(m_scripts, *m_queue, testsupport::quietHttp(), m_startParts, testsupport::quietDesktop().lifecycle, nullptr);
    m_coordinator.reset(qobject_cast<desktop::ShareIntentCoordinator *>(m_services->createShareCoordinator(nullptr, {})));
    QVERIFY(m_coordinator);
}

QString SharedExtensionsTest::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_root.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return file.fileName();
}

bool SharedExtensionsTest::openBrowser()
{
    if (!m_page && (!openPage(url("/plain")) || !waitForPage(page()->activeTab(), u"Plain"_s)))
        return false;
    return navigation::BrowserSession::instance().activePage() == page();
}

void SharedExtensionsTest::share(const QString &path)
{
    m_runs.push_back(m_coordinator->handleLaunchArguments({path}));
}

void SharedExtensionsTest::sharedUserScriptWaitsForTheSheet()
{
    UserScriptService &store = m_scripts;
    const QString script = writeFile(u"hello_tool.user.js"_s, "// ==UserScript==\n// @name Shared Hello\n"
                                                              "// @match https://h.test/*\n// ==/UserScript==\nvoid 0;\n");
    const QString headless = writeFile(u"no_block.user.js"_s, "void 0;\n");
    QVERIFY(!script.isEmpty() && !headless.isEmpty());
    QVERIFY(openBrowser());
    const qsizetype before = store.scripts().size();

    // Cancel on the sheet, which names the script as it names itself: nothing installed.
    share(script);
    QVERIFY(opened(u"extensionInstallSheet"_s));
    QCOMPARE(itemNamed(u"installSheetTitle"_s)->property("text").toString(), u"Shared Hello"_s);
    QVERIFY(clickItem(itemNamed(u"installSheetCancel"_s)));
    QTRY_VERIFY(!itemNamed(u"installSheetCancel"_s));
    QTRY_COMPARE(extensionInstallsOf(page())->openInstallSheets(), 0);
    QCOMPARE(store.scripts().size(), before);

    // Install: the script is in the store under its own name, and the bar says so.
    share(script);
    QVERIFY(opened(u"extensionInstallSheet"_s));
    QCOMPARE(store.scripts().size(), before);
    QVERIFY(clickItem(itemNamed(u"installSheetInstall"_s)));
    QTRY_COMPARE(store.scripts().size(), before + 1);
    QCOMPARE(store.scripts().last().name, u"Shared Hello"_s);
    QTRY_COMPARE(platform::MessageBarHost::instance().text(), u"Installed \"Shared Hello\" — manage it on the Extensions page"_s);

    // A file without the metadata block is asked about by its file's name, and refused with the
    // store's message.
    share(headless);
    QVERIFY(opened(u"extensionInstallSheet"_s));
    QCOMPARE(itemNamed(u"installSheetTitle"_s)->property("text").toString(), u"no block"_s);
    QVERIFY(clickItem(itemNamed(u"installSheetInstall"_s)));
    QTRY_COMPARE(platform::MessageBarHost::instance().text(), u"The file has no ==UserScript== block."_s);
    QCOMPARE(store.scripts().size(), before + 1);
    QTRY_VERIFY(!m_page->findChild<QObject *>(u"extensionInstallSheet"_s)); // gone before the page goes
    store.remove(store.scripts().last().id);
}

void SharedExtensionsTest::sharedPackageWaitsForTheReview()
{
    UserScriptService &store = m_scripts;
    const QByteArray zip = filteringtest::packageOf(
        QJsonObject{{u"manifest_version"_s, 3}, {u"name"_s, u"Manifest Name"_s}, {u"version"_s, u"2.0"_s}, {u"host_permissions"_s, QJsonArray{u"https://a.test/*"_s}}, {u"content_scripts"_s, QJsonArray{QJsonObject{{u"matches"_s, QJsonArray{u"https://a.test/*"_s}}, {u"js"_s, QJsonArray{u"a.js"_s}}}}}},
        {{u"a.js"_s, QByteArray("1;")}});
    const QString package = writeFile(u"Shared Pack.crx"_s, filteringtest::crx3Of(zip, filteringtest::makeSigningKey()));
    QVERIFY(!package.isEmpty());
    QVERIFY(openBrowser());
    const qsizetype before = store.scripts().size();

    share(package);
    QVERIFY(opened(u"extensionPermissionReview"_s));
    QCOMPARE(itemNamed(u"reviewName"_s)->property("text").toString(), u"Shared Pack · v2.0"_s);
    QCOMPARE(store.scripts().size(), before); // nothing before the answer
    QVERIFY(clickItem(itemNamed(u"reviewInstall"_s)));
    QTRY_COMPARE(store.scripts().size(), before + 1);
    QCOMPARE(store.scripts().last().name, u"Shared Pack"_s);
    QCOMPARE(store.scripts().last().matchPatterns, QStringList{u"https://a.test/*"_s});
    QTRY_COMPARE(platform::MessageBarHost::instance().text(), u"Installed \"Shared Pack\" — manage it on the Extensions page"_s);
    QTRY_VERIFY(!m_page->findChild<QObject *>(u"extensionPermissionReview"_s));
    store.remove(store.scripts().last().id);
}

CORVANE_WEBENGINE_TEST_MAIN(SharedExtensionsTest)
#include "sharedextensionstest.moc"
#include "support/fakedesktop.h"
