// The extension screens as the composition root opens them, on a navigator like the root
// element's: the settings hub's extensions entry pushes the extensions page and opens what it
// closes with, the extensions page's library button lays the library over it, a launcher link
// to the extension store opens the library, and the page's add sheet installs from an address
// and from a picked file, each after the user's review.
#include "extensionfixture.h"
#include "desktop/widgetrouterservice.h"
#include "desktop/pagesaver.h"
#include "filtering/userscriptviews.h"
#include "i18n/applocale.h"
#include "uikit/platformglyphs.h"
#include "platform/filepicker.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "settings/browserprefs.h"
#include "settingsui/install.h"
#include "settingsui/settingspagestate.h"
#include "../settingsui/settingsfakes.h"
#include "app/neighbours.h"
#include "support/quietshare.h"
#include "support/quietviews.h"
#include "webview/focusedediting.h"
#include "support/quiethttp.h"
#include "support/fakedesktop.h"
#include "support/quickitems.h"
#include "support/quietsettingsviews.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"
#include "support/downloadsrouting.h"
#include "video/videoplaybacksettings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>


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
import Corvane.Platform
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
    void aboutCommandShowsTheAboutDialog();
    void addSheetInstallsFromAnAddress();
    void addSheetInstallsAPickedPackage();
    void libraryInstallsFromTheStoreAfterTheReview();
    void addSheetDrawsTheStoreMarks();

private:
    QQuickItem *stack() const { return findItem(m_window->contentItem(), u"navigator"_s); }
    QQuickItem *top() const { return qvariant_cast<QQuickItem *>(stack()->property("currentItem")); }
    int depth() const { return stack()->property("depth").toInt(); }
    // The navigator takes no input and pops nothing while a page slides in or out.
    bool settled() const { return !stack()->property("busy").toBool(); }
    QQuickItem *openExtensionsFromTheHub(settingsui::SettingsPageState &hub);
    // A visible item of the window (pop-ups included) by its object name.
    QQuickItem *shown(const QString &name) const
    {
        return findItem(m_window->contentItem(), name, [](QQuickItem *i) { return i->isVisible() && i->isEnabled(); });
    }
    // Opens the add sheet of the page on top.
    bool openAddSheet();
    // The pop-up of that name under the page on top, once it has opened (slid in where it is pressed).
    bool opened(const QString &name) const
    {
        return QTest::qWaitFor([&] {
            QObject *popup = top() ? top()->findChild<QObject *>(name) : nullptr;
            return popup && popup->property("opened").toBool();
        },
                               10000);
    }

    std::unique_ptr<platform::Paths> m_paths;
    platform::PrefsStore m_prefs;
    browser::BrowsingLibrary m_library{m_prefs};
    webview::BrowserSettingsService m_browserSettings{m_prefs};
    std::unique_ptr<UserScriptService> m_scripts;
    ScriptedHttpServer m_store;
    // The desktop's layers the screens reach, as the program attaches them to its engine.
    testsupport::FakeDesktop m_desktop;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_root;
    QQuickWindow *m_window = nullptr;
};

void ExtensionScreensTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(u"en"_s));
    uikit::PlatformGlyphs::loadFonts();
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(u"extensionscreens"_s));
    platform::Paths::setInstance(m_paths.get());
    platform::PrefsStore::setInstance(&m_prefs);
    settings::BrowserPrefs::instance().initialize();
    m_scripts = std::make_unique<UserScriptService>(testsupport::quietHttp());
    QVERIFY(m_store.listen());
    for (const char *service : {UserScriptService::kWebStoreService, UserScriptService::kAddonsApiService})
        platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(service), m_store.url("/"));
    m_store.serve("/category/extensions",
                  ScriptedResponse::ok("<div data-item-id=\"" + QByteArray(32, 'c') + "\"><h2 class=\"CiI2if\">Front</h2></div>",
                                       "text/html"));
    settingsui::install();
    // The program's own neighbours of the settings screens, over fake personal data.
    static settingsuitest::FakeDataTransfer dataTransfer;
    static settingsuitest::FakeSensitiveCheck sensitiveCheck;
    static app::SheetShareActions settingsShare(testsupport::quietDesktop().shareSheet, testsupport::quietShare());
    static app::LauncherNotificationSwitch notifications(testsupport::quietDesktop().launcher);
    static video::VideoPlaybackSettings playback;
    static app::PlaybackQualitySetting videoQuality(playback);
    settings::SettingsNeighbours::install(app::settingsNeighbours({.dataTransfer = dataTransfer, .sensitiveCheck = sensitiveCheck}, settingsShare, notifications, videoQuality, testsupport::quietStartPageStores().engines));
}

void ExtensionScreensTest::init()
{
    QTest::failOnWarning(QRegularExpression(u"Extension(s|Library)Page\\.qml"_s));
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(u"qrc:/"_s);
    testsupport::attachQuietSettingsViews(*m_engine);
    m_desktop.attachTo(*m_engine);
    filtering::attachUserScripts(*m_engine, {.scripts = *m_scripts});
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

QQuickItem *ExtensionScreensTest::openExtensionsFromTheHub(settingsui::SettingsPageState &hub)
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
    settingsui::SettingsPageState hub(testsupport::quietSettingsScreens(m_library, m_browserSettings));
    QSignalSpy opened(&hub, &settingsui::SettingsPageState::browserPageRequested);
    QQuickItem *page = openExtensionsFromTheHub(hub);
    QVERIFY(page);
    QVERIFY(page->property("closesItself").toBool());
    QVERIFY(QMetaObject::invokeMethod(page, "closed", Q_ARG(QString, result)));
    QTRY_COMPARE(depth(), 1);
    if (opens) {
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), result);
    } else {
        QTest::qWait(50); // quiet window: a page closed without a result opens nothing
        QCOMPARE(opened.size(), 0);
    }
    // Its back arrow closes it with nothing.
    QVERIFY(openExtensionsFromTheHub(hub));
    testsupport::click(m_window, findItem(top(), u"extensionsBack"_s));
    QTRY_COMPARE(depth(), 1);
    QTest::qWait(50); // quiet window: the back arrow opens nothing more
    QCOMPARE(opened.size(), opens ? 1 : 0);
}

// Opened from the hub, the extensions page stays under the library and reads its list again when
// the library closes.
void ExtensionScreensTest::libraryButtonLaysTheLibraryOver()
{
    settingsui::SettingsPageState hub(testsupport::quietSettingsScreens(m_library, m_browserSettings));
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

// The window menu's About opens the settings hub with its about dialog shown over it.
void ExtensionScreensTest::aboutCommandShowsTheAboutDialog()
{
    desktop::PageSaver pageSaver{nullptr};
    webview::FocusedEditing editing;
    const desktop::InstallServices services = app::desktopServices(testsupport::quietRouter(), {}, {}, pageSaver, editing);
    services.pageCommands.showAbout(nullptr);
    QTRY_COMPARE(depth(), 2);
    QCOMPARE(top()->objectName(), u"settingsPage"_s);
    QVERIFY(opened(u"aboutDialog"_s));
    testsupport::click(m_window, shown(u"aboutClose"_s));
    QTRY_VERIFY(!top()->findChild<QObject *>(u"aboutDialog"_s)->property("visible").toBool());
}

// A launcher link to the extension store opens the library; one to another scheme opens nothing.
void ExtensionScreensTest::launcherLinkOpensTheLibrary()
{
    desktop::PageSaver pageSaver{nullptr};
    webview::FocusedEditing editing;
    desktop::InstallServices services = app::desktopServices(testsupport::quietRouter(), {}, {}, pageSaver, editing);
    services.routerScreens.navigatorReady = [] { return true; };
    desktop::WidgetRouterService::instance().setServices({}, services.routerScreens);
    desktop::WidgetRouterService::instance().handleUri(QUrl(u"corvane://widget/open?url=javascript%3Aalert(1)"_s));
    QTest::qWait(50); // quiet window: a script link opens no screen
    QCOMPARE(depth(), 1);
    desktop::WidgetRouterService::instance().handleUri(QUrl(u"corvane://widget/open?url=corvane%3A%2F%2Fextension-store"_s));
    QTRY_COMPARE(depth(), 2);
    QCOMPARE(top()->objectName(), u"extensionLibraryPage"_s);
    QTRY_VERIFY(findItem(top(), u"cardName"_s) && settled());
    testsupport::click(m_window, findItem(top(), u"libraryBack"_s));
    QTRY_COMPARE(depth(), 1);
}

bool ExtensionScreensTest::openAddSheet()
{
    QQuickItem *add = findItem(top(), u"extensionsAdd"_s);
    if (!add)
        return false;
    testsupport::click(m_window, add);
    return opened(u"addExtensionSheet"_s);
}

// A pasted link to a user script on a loopback site: the review names the script and lists where
// it runs and what it may call; Install adds it and closes the sheet. A link the site does not
// have ends in the error dialog with the store's message, and nothing is added.
void ExtensionScreensTest::addSheetInstallsFromAnAddress()
{
    m_store.serve("/s/Hello.user.js", ScriptedResponse::ok("// ==UserScript==\n// @name Hello Sheet\n// @match https://h.test/*\n"
                                                           "// @grant GM_setValue\n// ==/UserScript==\nvoid 0;\n",
                                                           "text/javascript"));
    settingsui::SettingsPageState hub(testsupport::quietSettingsScreens(m_library, m_browserSettings));
    QQuickItem *page = openExtensionsFromTheHub(hub);
    QVERIFY(page);
    QTRY_VERIFY(settled());
    const int before = m_scripts->scripts().size();

    QVERIFY(openAddSheet());
    QQuickItem *address = shown(u"extensionAddress"_s);
    QVERIFY(address);
    address->setProperty("text", m_store.url("/s/missing.user.js").toString());
    testsupport::click(m_window, shown(u"installFromAddress"_s));
    QQuickItem *error = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((error = testsupport::findText(m_window->contentItem(),
                                                            u"Could not download the script (HTTP 404). Paste a .user.js "
                                                            "link or a script page link."_s)),
                             10000);
    QVERIFY(opened(u"extensionInstallError"_s));
    QCOMPARE(m_scripts->scripts().size(), before);
    QVERIFY(QMetaObject::invokeMethod(top()->findChild<QObject *>(u"extensionInstallError"_s), "close"));
    QTRY_VERIFY(!top()->findChild<QObject *>(u"extensionInstallError"_s)->property("visible").toBool());
    QVERIFY(opened(u"addExtensionSheet"_s)); // the sheet stays open under the error
    address->setProperty("text", m_store.url("/s/Hello.user.js").toString());
    testsupport::click(m_window, shown(u"installFromAddress"_s));
    QVERIFY(opened(u"extensionReviewDialog"_s));
    QQuickItem *allow = shown(u"reviewAllow"_s);
    QVERIFY(allow);
    QVERIFY(testsupport::findText(m_window->contentItem(), u"• https://h.test/*"_s));
    QVERIFY(testsupport::findText(m_window->contentItem(), u"• GM_setValue"_s));
    QCOMPARE(m_scripts->scripts().size(), before); // nothing before the answer
    testsupport::click(m_window, allow);
    QTRY_COMPARE(m_scripts->scripts().size(), before + 1);
    QCOMPARE(m_scripts->scripts().last().name, u"Hello Sheet"_s);
    QTRY_VERIFY(!shown(u"installFromAddress"_s));
    QTRY_COMPARE(findItem(page, u"extensionsTotal"_s)->property("text").toString(),
                 QString::number(page->property("pageState").value<QObject *>()->property("totalCount").toInt()));
    m_scripts->remove(m_scripts->scripts().last().id);
}

// A package the user picks through the file picker: its review lists the sites it reads; Cancel
// installs nothing, Install adds it under the file's name. A file that is no package is refused
// (an archive without a manifest) with the reader's message before any review.
void ExtensionScreensTest::addSheetInstallsAPickedPackage()
{
    platform::FakeFilePicker &picker = m_desktop.filePicker;
    const QString folder = testsupport::makeScratchDir(u"extensionscreens-files"_s);
    const auto write = [&folder](const QString &name, const QByteArray &bytes) {
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray zip = filteringtest::packageOf(
        QJsonObject{{u"manifest_version"_s, 3}, {u"name"_s, u"Packed"_s}, {u"version"_s, u"2.0"_s}, {u"host_permissions"_s, QJsonArray{u"https://a.test/*"_s}}, {u"content_scripts"_s, QJsonArray{QJsonObject{{u"matches"_s, QJsonArray{u"https://a.test/*"_s}}, {u"js"_s, QJsonArray{u"a.js"_s}}}}}},
        {{u"a.js"_s, QByteArray("1;")}});
    const QString package = write(u"Sheet Tool.crx"_s, filteringtest::crx3Of(zip, filteringtest::makeSigningKey()));
    const QString notPackage = write(u"Broken.crx"_s, filteringtest::zipOf({{u"a.js"_s, QByteArray("1;")}}));
    QVERIFY(!package.isEmpty() && !notPackage.isEmpty());

    settingsui::SettingsPageState hub(testsupport::quietSettingsScreens(m_library, m_browserSettings));
    QQuickItem *page = openExtensionsFromTheHub(hub);
    QVERIFY(page);
    QTRY_VERIFY(settled());
    QObject *state = page->property("pageState").value<QObject *>();
    const int before = m_scripts->scripts().size();
    QSignalSpy messages(state, SIGNAL(messageRequested(QString)));

    QVERIFY(openAddSheet());
    picker.answer = notPackage;
    testsupport::click(m_window, shown(u"installFromFile"_s));
    QTRY_COMPARE(messages.size(), 1);
    QCOMPARE(messages.first().first().toString(), u"This package is not a valid extension, so it was not installed."_s);
    QVERIFY(!shown(u"reviewAllow"_s));
    QCOMPARE(m_scripts->scripts().size(), before);

    picker.answer = package;
    QTRY_VERIFY(shown(u"installFromFile"_s));
    testsupport::click(m_window, shown(u"installFromFile"_s));
    QVERIFY(opened(u"extensionReviewDialog"_s));
    QQuickItem *cancel = shown(u"reviewCancel"_s);
    QVERIFY(cancel);
    QVERIFY(testsupport::findText(m_window->contentItem(), u"• Read and change data on specific websites: a.test"_s));
    testsupport::click(m_window, cancel);
    QTRY_VERIFY(!shown(u"reviewCancel"_s));
    QTRY_VERIFY(!state->property("busy").toBool());
    QCOMPARE(m_scripts->scripts().size(), before);

    picker.answer = package;
    QTRY_VERIFY(shown(u"installFromFile"_s));
    testsupport::click(m_window, shown(u"installFromFile"_s));
    QVERIFY(opened(u"extensionReviewDialog"_s));
    QQuickItem *allow = shown(u"reviewAllow"_s);
    QVERIFY(allow);
    testsupport::click(m_window, allow);
    QTRY_COMPARE(m_scripts->scripts().size(), before + 1);
    // Installed under the name its manifest gives, not the file's.
    QCOMPARE(m_scripts->scripts().last().name, u"Packed"_s);
    QCOMPARE(m_scripts->scripts().last().matchPatterns, QStringList{u"https://a.test/*"_s});
    m_scripts->remove(m_scripts->scripts().last().id);
}

// A card of the library: Install downloads the package of its id from the loopback store, shows
// the permission review and installs the package (signed as that id) once the user agreed.
void ExtensionScreensTest::libraryInstallsFromTheStoreAfterTheReview()
{
    const filteringtest::SigningKey key = filteringtest::makeSigningKey();
    const QByteArray zip = filteringtest::packageOf(
        QJsonObject{{u"manifest_version"_s, 3}, {u"name"_s, u"Signed"_s}, {u"version"_s, u"3.1"_s}, {u"content_scripts"_s, QJsonArray{QJsonObject{{u"matches"_s, QJsonArray{u"https://s.test/*"_s}}, {u"js"_s, QJsonArray{u"s.js"_s}}}}}},
        {{u"s.js"_s, QByteArray("2;")}});
    const QByteArray front = "<div data-item-id=\"" + QByteArray(32, 'c') + "\"><h2 class=\"CiI2if\">Front</h2></div>";
    m_store.serve("/category/extensions",
                  ScriptedResponse::ok("<div data-item-id=\"" + key.extensionId.toLatin1()
                                           + "\"><h2 class=\"CiI2if\">Signed Tool</h2></div>",
                                       "text/html"));
    const auto restore = qScopeGuard([this, front] { m_store.serve("/category/extensions", ScriptedResponse::ok(front, "text/html")); });
    platform::ServiceHosts::instance().setBaseUrl(QString::fromLatin1(UserScriptService::kWebStoreUpdateService), m_store.url("/"));
    m_store.serve("/service/update2/crx", ScriptedResponse::ok(filteringtest::crx3Of(zip, key), "application/x-chrome-extension"));
    const qsizetype before = m_scripts->scripts().size();

    settingsui::SettingsPageState hub(testsupport::quietSettingsScreens(m_library, m_browserSettings));
    QQuickItem *page = openExtensionsFromTheHub(hub);
    QVERIFY(page);
    testsupport::click(m_window, findItem(page, u"extensionsLibrary"_s));
    QTRY_COMPARE(top()->objectName(), u"extensionLibraryPage"_s);
    QTRY_VERIFY(findItem(top(), u"cardName"_s, [](QQuickItem *i) { return i->property("text").toString() == u"Signed Tool"_s; })
                && settled());
    QQuickItem *install = nullptr;
    QTRY_VERIFY((install = shown(u"installButton"_s)));
    testsupport::click(m_window, install);
    QVERIFY(opened(u"extensionPermissionReview"_s));
    QQuickItem *agree = shown(u"reviewInstall"_s);
    QVERIFY(agree);
    QCOMPARE(m_store.requests("/service/update2/crx").size(), 1);
    QCOMPARE(m_scripts->scripts().size(), before); // nothing before the answer
    testsupport::click(m_window, agree);
    QTRY_COMPARE(m_scripts->scripts().size(), before + 1);
    QCOMPARE(m_scripts->scripts().last().id, u"crx_%1_0"_s.arg(key.extensionId));
    QCOMPARE(m_scripts->scripts().last().name, u"Signed Tool"_s);
    QTRY_VERIFY(shown(u"installedChip"_s));
    m_scripts->remove(m_scripts->scripts().last().id);
    testsupport::click(m_window, findItem(top(), u"libraryBack"_s));
    QTRY_COMPARE(depth(), 2);
    QTRY_VERIFY(settled());
    testsupport::click(m_window, findItem(top(), u"extensionsBack"_s));
    QTRY_COMPARE(depth(), 1);
}

// The add sheet's store rows carry their four marks, drawn by the marks' painters: read from the
// rendered window at points inside each shape (in units of the mark's half width from its centre).
void ExtensionScreensTest::addSheetDrawsTheStoreMarks()
{
    settingsui::SettingsPageState hub(testsupport::quietSettingsScreens(m_library, m_browserSettings));
    QVERIFY(openExtensionsFromTheHub(hub));
    QTRY_VERIFY(settled());
    QVERIFY(openAddSheet());
    QList<QQuickItem *> chips;
    QTRY_VERIFY(QTest::qWaitFor([&] {
        chips.clear();
        QList<QQuickItem *> pending{m_window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem *item = pending.takeLast();
            pending.append(item->childItems());
            if (qstrcmp(item->metaObject()->className(), "corvane::chrome::StoreLogoChip") == 0 && item->isVisible())
                chips.append(item);
        }
        return chips.size() == 4;
    },
                                10000));
    QTRY_VERIFY(settled() && opened(u"addExtensionSheet"_s));
    // The sheet slides in: read the marks once they stand still.
    QPointF last(-1, -1);
    QTRY_VERIFY(QTest::qWaitFor([&] {
        const QPointF at = chips.first()->mapToScene(QPointF(0, 0));
        const bool still = at == last;
        last = at;
        return still;
    },
                                200));
    const QImage frame = m_window->grabWindow();
    struct Sample {
        double dx, dy;
        QRgb colour;
    };
    // Points in units of r from the centre, each well inside one shape.
    const QHash<int, QList<Sample>> marks{
        {0, {{0.7, 0, 0xFF4285F4}, {-0.35, 0.6, 0xFFFBBC05}, {-0.35, -0.6, 0xFF34A853}}},    // web store
        {1, {{0.75, 0.3, 0xFF630000}, {-0.75, 0.3, 0xFF630000}}},                            // fork site
        {2, {{0.6, 0.55, 0xFFFF6D00}, {0, 0.35, 0xFFFFCC99}, {0, -0.2, 0xFFFFFFFF}}},        // monkey
        {3, {{-0.75, 0.4, 0xFFFF7139}, {-0.4, -0.3, 0xFFFFB454}, {0.14, 0.18, 0xFFE36F1A}}}, // add-ons site
    };
    const auto near = [](QRgb got, QRgb want) {
        return qAbs(qRed(got) - qRed(want)) <= 24 && qAbs(qGreen(got) - qGreen(want)) <= 24 && qAbs(qBlue(got) - qBlue(want)) <= 24;
    };
    QSet<int> seen;
    for (QQuickItem *chip : chips) {
        const int kind = chip->property("kind").toInt();
        seen.insert(kind);
        const double r = chip->width() / 2;
        QVERIFY(r >= 8);
        const QPointF centre = chip->mapToScene(QPointF(r, chip->height() / 2));
        const qreal scale = frame.devicePixelRatio();
        for (const Sample &sample : marks.value(kind)) {
            const QPoint at = ((centre + QPointF(sample.dx * r, sample.dy * r)) * scale).toPoint();
            const QRgb got = frame.pixel(at);
            QVERIFY2(near(got, sample.colour), qPrintable(u"mark %1 at (%2, %3): #%4, expected #%5"_s.arg(kind).arg(sample.dx).arg(sample.dy).arg(got & 0xFFFFFF, 6, 16, QChar(u'0')).arg(sample.colour & 0xFFFFFF, 6, 16, QChar(u'0'))));
        }
        if (kind != 0)
            continue;
        // The web store's centre: the white disc holding the blue glyph of the program's icon font.
        int white = 0, glyph = 0;
        const int inner = int(0.4 * r * scale);
        const QPoint middle = (centre * scale).toPoint();
        for (int y = -inner; y <= inner; ++y) {
            for (int x = -inner; x <= inner; ++x) {
                const QRgb got = frame.pixel(middle + QPoint(x, y));
                white += near(got, 0xFFFFFFFF);
                glyph += near(got, 0xFF1A73E8);
            }
        }
        QVERIFY2(white > 0 && glyph > 0, qPrintable(u"white %1, glyph %2"_s.arg(white).arg(glyph)));
    }
    QCOMPARE(seen.size(), 4);
}

QTEST_MAIN(ExtensionScreensTest)
#include "extensionscreenstest.moc"
