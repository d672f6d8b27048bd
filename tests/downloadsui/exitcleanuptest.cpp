#include "browser/browsinglibrary.h"
#include "downloadsui/exitcleanup.h"
#include "downloadsui/storagemanagerpagestate.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "support/testsupport.h"
#include "support/queueservices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace corvane;
using namespace Qt::StringLiterals;
using downloadsui::ExitCleanUp;
using downloadsui::StorageManagerPageState;

namespace {

void writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

// "Clear data on exit": the history, the cookies, the site data and the session's tabs, favicons and
// last shared link after a quit of the app, and after a run that ended without quitting, at the next
// start before any profile; nothing with the switch off.
class ExitCleanUpTest : public QObject {
    Q_OBJECT
private slots:
    void endOfRun_data();
    void endOfRun();
};

void ExitCleanUpTest::endOfRun_data()
{
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("crashed");
    QTest::addRow("switch on, quit") << true << false;
    QTest::addRow("switch on, crash") << true << true;
    QTest::addRow("switch off, quit") << false << false;
    QTest::addRow("switch off, crash") << false << true;
}

void ExitCleanUpTest::endOfRun()
{
    QFETCH(bool, switchOn);
    QFETCH(bool, crashed);
    const QString root = testsupport::makeScratchDir(u"exitcleanup"_s);
    platform::Paths paths(root);
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    settings::BrowserPrefs &browserPrefs = settings::BrowserPrefs::instance();
    browserPrefs.initialize();
    QVERIFY(browserPrefs.set(settings::BrowserPrefs::Setting::ClearOnExit, switchOn));

    const QString siteData = root + u"/web/storage"_s;
    const QString cache = root + u"/web/cache"_s;
    const QString cookieFile = siteData + u"/Cookies"_s;
    const QString favicons = root + u"/favicons"_s;
    const QString faviconFile = favicons + u"/example.org.png"_s;
    const downloadsui::ProfileFolders folders{.siteData = {siteData},
                                              .cache = {cache},
                                              .sessionFolders = {favicons},
                                              .sessionKeys = {u"browser_tabs"_s, u"qds_last_share_url"_s}};
    browser::BrowsingLibrary library(prefs);
    QStringList liveCookies;

    {
        // The run: its profile holds a cookie, a page was visited.
        ExitCleanUp::beginRun(prefs, folders);
        QVERIFY(QFileInfo::exists(ExitCleanUp::runMarker()));
        const downloadsui::StorageCleaner cleaner({.storage = testsupport::quietStorage(), .deleteAllCookies = [&liveCookies] { liveCookies.clear(); }, .clearHistory = [&library] { library.clearHistory(); }});
        auto run = std::make_unique<ExitCleanUp>(prefs, folders, cleaner);
        liveCookies << u"sid=1"_s;
        writeFile(cookieFile);
        writeFile(cache + u"/index"_s);
        library.recordVisit(u"https://example.org/"_s, u"Example"_s, false);
        QCOMPARE(library.history().size(), 1);
        // The session's traces: its tabs, the link last shared in, the favicon of the host.
        prefs.setString(u"browser_tabs"_s, uR"([{"url":"https://example.org/"}])"_s);
        prefs.setString(u"qds_last_share_url"_s, u"https://example.org/shared"_s);
        writeFile(faviconFile);
        if (!crashed) {
            // The quit the program makes: the application's aboutToQuit.
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
            QVERIFY(!QFileInfo::exists(ExitCleanUp::runMarker()));
            QCOMPARE(library.history().isEmpty(), switchOn);
            QCOMPARE(liveCookies.isEmpty(), switchOn);
            QCOMPARE(prefs.getString(u"browser_tabs"_s).has_value(), !switchOn);
            QCOMPARE(QFileInfo::exists(faviconFile), !switchOn);
            // A tab list the closing views save after the quit goes with the clean-up's own end.
            prefs.setString(u"browser_tabs"_s, uR"([{"url":"https://example.org/late"}])"_s);
        }
    }
    QCOMPARE(QFileInfo::exists(ExitCleanUp::runMarker()), crashed);
    if (!crashed) {
        QCOMPARE(prefs.getString(u"browser_tabs"_s).has_value(), !switchOn);
        QCOMPARE(QFileInfo::exists(cookieFile), !switchOn);
    }

    // The next start, before any profile or library: nothing live to clear through.
    StorageManagerPageState::applyPendingSiteDataClear({siteData});
    ExitCleanUp::beginRun(prefs, folders);
    const downloadsui::StorageCleaner nothingLive({.storage = testsupport::quietStorage()});
    auto next = std::make_unique<ExitCleanUp>(prefs, folders, nothingLive);
    QCOMPARE(QFileInfo::exists(cookieFile), !switchOn);
    QCOMPARE(library.history().isEmpty(), switchOn);
    QCOMPARE(prefs.getString(u"browser_tabs"_s).has_value(), !switchOn);
    QCOMPARE(prefs.getString(u"qds_last_share_url"_s).has_value(), !switchOn);
    QCOMPARE(QFileInfo::exists(faviconFile), !switchOn);
    if (crashed)
        QCOMPARE(QFileInfo::exists(cache + u"/index"_s), !switchOn);
    QVERIFY(QFileInfo::exists(ExitCleanUp::runMarker()));
    next.reset();

    platform::PrefsStore::setInstance(nullptr);
    platform::Paths::setInstance(nullptr);
}

QTEST_GUILESS_MAIN(ExitCleanUpTest)
#include "exitcleanuptest.moc"
