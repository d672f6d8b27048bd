// The browser pages of one program share the profile's extension runtime: a page opened over
// another (a sign-in page another screen pushes, a page opened while one is kept) works with the
// same runtime, so an extension's background runs once, and stays while any page is open.
#include "installedbrowser.h"

#include "extensions/pageaccess.h"
#include "extensions/runtime/extensionruntime.h"
#include "filtering/userscript.h"
#include "navigation/browsersession.h"
#include "webview/webenginetestmain.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

using namespace corvane;
using namespace corvane::extensions;
using namespace Qt::StringLiterals;
using extensions::ExtensionRuntime;
using browser::PlatformBrowserPageState;

class SessionExtensionsTest : public InstalledBrowser {
    Q_OBJECT
private slots:
    void initTestCase() { setUp(); }
    void init() { reset(); }
    void pagesShareOneRuntime();
    void backgroundOutlivesTheFirstPage();

private:
    // An installed extension with a background page, in the profile's extensions folder.
    filtering::UserScript backgroundExtension(const QString &id);
};

filtering::UserScript SessionExtensionsTest::backgroundExtension(const QString &id)
{
    const QString folder = m_paths->extensionsDir() + u'/' + id;
    QDir().mkpath(folder);
    const QList<std::pair<QString, QByteArray>> files = {
        {u"manifest.json"_s, R"({"name": "Bg", "manifest_version": 2, "background": {"page": "bg.html"}})"},
        {u"bg.html"_s, "<html><body>bg</body></html>"}};
    for (const auto &[name, bytes] : files) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    filtering::UserScript entry{.id = u"crx_%1_cs0"_s.arg(id), .name = u"Bg"_s, .content = u"1;"_s};
    entry.sourceType = u"crx"_s;
    entry.extensionDir = folder;
    return entry;
}

void SessionExtensionsTest::pagesShareOneRuntime()
{
    navigation::BrowserSession &session = navigation::BrowserSession::instance();
    QObject firstOwner;
    QObject secondOwner;
    PlatformBrowserPageState *first = session.openPage(&firstOwner, url("/plain"), false, true);
    PlatformBrowserPageState *second = session.openPage(&secondOwner, url("/plain"), false, true);
    QVERIFY(first && second && first != second);
    QVERIFY(extensionRuntimeOf(first));
    QCOMPARE(extensionRuntimeOf(second), extensionRuntimeOf(first));
    QCOMPARE(extensionRuntimeOf(first)->attachedPageCount(), 2);
    session.closePage(second);
    session.closePage(first);
    QCOMPARE(extensionRuntimeOf(first)->attachedPageCount(), 0);
}

void SessionExtensionsTest::backgroundOutlivesTheFirstPage()
{
    navigation::BrowserSession &session = navigation::BrowserSession::instance();
    const filtering::UserScript entry = backgroundExtension(QString(32, u'k'));
    QObject firstOwner;
    QObject secondOwner;
    PlatformBrowserPageState *first = session.openPage(&firstOwner, url("/plain"), false, true);
    QVERIFY(first);
    extensionRuntimeOf(first)->backgrounds().runBackgroundOnInstall(entry);
    QTRY_COMPARE_WITH_TIMEOUT(first->backgroundViews().size(), 1, 30000);
    const QPointer<QObject> view = first->backgroundViews().constFirst();

    // The page opened over it shows the same background, and starts no second one.
    PlatformBrowserPageState *second = session.openPage(&secondOwner, url("/plain"), false, true);
    QVERIFY(second);
    QCOMPARE(second->backgroundViews(), QList<QObject *>{view.data()});

    // The first page goes: the background stays with the page still open.
    session.closePage(first);
    QVERIFY(view);
    QCOMPARE(second->backgroundViews(), QList<QObject *>{view.data()});

    // The last page goes: so do the backgrounds.
    session.closePage(second);
    QVERIFY(second->backgroundViews().isEmpty());
}

CORVANE_WEBENGINE_TEST_MAIN(SessionExtensionsTest)
#include "sessionextensionstest.moc"
