/*
 * Opens each listed settings page in a real window and checks that it becomes the current page and
 * can be seen. For each row, init installs a fresh preference store, a fake clock and the faked
 * neighbours, then starts a QML engine and loads a window whose StackView begins with the settings
 * hub. The row pushes its page through the window's pushPage function, and cleanup takes
 * everything down in the reverse order. QML warnings that match the pattern set in init fail the
 * row, so a page that loads with a broken binding does not pass.
 */
#include "settingsfakes.h"

#include "i18n/applocale.h"
#include "navigation/browsersession.h"
#include "navigation/platformglyphs.h"
#include "platform/clock.h"
#include "platform/lifecycle.h"
#include "platform/prefsstore.h"
#include "settings/browserprefs.h"
#include "settings/safetyauditservice.h"
#include "settings/settingskit.h"
#include "settings/sitesettingsservice.h"
#include "shell/messagebarhost.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QQmlNetworkAccessManagerFactory>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// With statically linked QML modules these macros pull the plugins into the program; without them
// the imports in the window and the pages would not resolve.
Q_IMPORT_QML_PLUGIN(Corvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_I18nPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_FilteringPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_StoragePlugin)

using namespace corvane;
using namespace corvane::settings;

namespace {

// Depth-first search that tests the item itself before its children and returns the first match,
// or null. It follows childItems, the visual tree, so it also finds pages whose QObject parent
// lies elsewhere.
QQuickItem *findItem(QQuickItem *from, QLatin1StringView name)
{
    if (!from)
        return nullptr;
    if (from->objectName() == name)
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Every item of that name under from, in tree order.
void findAll(QQuickItem *from, QLatin1StringView name, QList<QQuickItem *> &out)
{
    if (!from)
        return;
    if (from->objectName() == name)
        out.append(from);
    for (QQuickItem *child : from->childItems())
        findAll(child, name, out);
}

// isVisible already takes the ancestors into account, but opacity holds only the item's own value,
// so the walk up is needed: a page at opacity 1 inside a parent at 0 is not shown. A null item
// skips the loop and counts as not shown.
bool shown(QQuickItem *item)
{
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() == 0)
            return false;
    }
    return item != nullptr;
}

// The window: the settings hub as the first page of the app's navigator.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Corvane.Shell
ApplicationWindow {
    width: 1000; height: 1600; visible: true
    function pushPage(url, properties) { return stack.push(url, properties) }
    StackView {
        id: stack
        objectName: "navigator"
        anchors.fill: parent
        initialItem: "qrc:/Corvane/Settings/qml/SettingsPage.qml"
    }
    Connections {
        target: AppNavigator
        function onPushRequested(page, properties) { stack.push(page, properties) }
        function onPopRequested() { if (stack.depth > 1) stack.pop() }
    }
}
)";

// Image loads (engine icons) go to a closed local port instead of the network.
class LocalOnlyNetwork : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override
    {
        // The QML engine may call this from its worker threads as well, so it makes a new manager
        // each time and touches no shared state. The given parent owns the result.
        auto *manager = new QNetworkAccessManager(parent);
        manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
        return manager;
    }
};

} // namespace

// The settings screens under the test display, over fakes of their neighbours.
class SettingsPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyPageLoads_data();
    void everyPageLoads();

private:
    QQuickItem *item(const char *name) const { return findItem(m_window->contentItem(), QLatin1StringView(name)); }
    QQuickItem *stack() const { return item("navigator"); }
    // Read through the property system because StackView has no public C++ class.
    QQuickItem *top() const { return qvariant_cast<QQuickItem *>(stack()->property("currentItem")); }
    int depth() const { return stack()->property("depth").toInt(); }
    QQuickItem *push(const QString &page, const QVariantMap &properties = {});
    void click(QQuickItem *target);

    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<settingstest::Neighbours> m_neighbours;
    // The engine does not own its factory, so this member is declared before m_engine and is
    // destroyed after it.
    LocalOnlyNetwork m_network;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_root;
    // Points into m_root, which owns the window, so it is usable only between init and cleanup.
    QQuickWindow *m_window = nullptr;
};

// Locale and fonts belong to the whole process and are the same for all rows, so they are set
// once, before the first window exists.
void SettingsPagesTest::initTestCase()
{
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
    navigation::PlatformGlyphs::loadFonts();
    SettingsKit::loadBrandFont();
}

void SettingsPagesTest::init()
{
    // A page that fails to build, or a binding that throws, fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "TypeError|ReferenceError|not ready|unavailable|Invalid property|Cannot instantiate|Unable to assign|is not a function")));
    m_prefs = std::make_unique<platform::PrefsStore>();
    // The new store is installed before the preferences are initialised. BrowserPrefs::instance()
    // outlives a row while the store does not, so this pair of steps is repeated for each one.
    platform::PrefsStore::setInstance(m_prefs.get());
    BrowserPrefs::instance().initialize();
    m_clock = std::make_unique<platform::FakeClock>();
    platform::Clock::setInstance(m_clock.get());
    m_neighbours = std::make_unique<settingstest::Neighbours>();
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->setNetworkAccessManagerFactory(&m_network);
    // Makes an import such as Corvane.Shell resolve to qrc:/Corvane/Shell. It has to be set before
    // the window's source is compiled below.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(m_engine.get());
    // The source comes from memory; the URL serves as the base for relative paths and as the name
    // shown in errors, so no such file is needed.
    component.setData(kWindow, QUrl(QStringLiteral("qrc:/settingstest.qml")));
    m_root.reset(component.create());
    QVERIFY2(m_root, qPrintable(component.errorString()));
    m_window = qobject_cast<QQuickWindow *>(m_root.get());
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Polls until the StackView has its first page. The null test comes first because currentItem
    // may still be empty.
    QTRY_VERIFY(top() && top()->objectName() == QLatin1StringView("settingsPage"));
}

// The order matters: the QML objects go before their engine, and the engine before the fakes,
// clock and store that its pages may use. The global clock and store pointers are cleared before
// their objects die, so nobody can reach a destroyed one through them.
void SettingsPagesTest::cleanup()
{
    m_root.reset();
    m_engine.reset();
    m_neighbours.reset();
    platform::Clock::setInstance(nullptr);
    m_clock.reset();
    platform::PrefsStore::setInstance(nullptr);
    m_prefs.reset();
}

QQuickItem *SettingsPagesTest::push(const QString &page, const QVariantMap &properties)
{
    QVariant pushed;
    // An untyped QML function takes and returns QVariant, and invokeMethod matches the exact
    // signature, so the URL and the map are both wrapped. If no page was created the cast gives
    // null, which the caller checks.
    QMetaObject::invokeMethod(m_root.get(), "pushPage", Q_RETURN_ARG(QVariant, pushed),
                              Q_ARG(QVariant, QVariant::fromValue(SettingsKit::pageUrl(page))),
                              Q_ARG(QVariant, QVariant::fromValue(properties)));
    return qvariant_cast<QQuickItem *>(pushed);
}

void SettingsPagesTest::click(QQuickItem *target)
{
    QVERIFY(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
}

void SettingsPagesTest::everyPageLoads_data()
{
    QTest::addColumn<QString>("page");
    // The name serves both as the row's tag, so a failure names its page, and as the argument that
    // push turns into a URL.
    for (const char *page : {"SettingsPage", "AppearancePage", "SafetyCenterPage", "SiteSettingsPage", "SiteDetailPage",
                             "NotificationsPage", "SearchSettingsPage", "ListenInBackgroundPage", "VideoOptionsSettingsPage",
                             "ShowVideoToolbarPage", "ShowVideoMenuPage", "YouTubeOptionPage", "YouTubeQualityPage",
                             "DisplaySettingsPage", "ForceDarkSettingsPage", "DownloadsSettingsPage", "NavigationSettingsPage",
                             "ToolbarSettingsPage", "PasswordsSettingsPage", "BackupDataSettingsPage",
                             "LinksAndUrlsSettingsPage", "SupportRequestPage"})
        QTest::addRow("%s", page) << QString::fromLatin1(page);
}

void SettingsPagesTest::everyPageLoads()
{
    QFETCH(QString, page);
    QVariantMap properties;
    if (page == QLatin1StringView("SiteDetailPage"))
        properties.insert(QStringLiteral("host"), QStringLiteral("example.com"));
    // These two pages get the hub object of the settings page. It is read before the push, while
    // that page is still on top.
    if (page == QLatin1StringView("NavigationSettingsPage") || page == QLatin1StringView("DownloadsSettingsPage"))
        properties.insert(QStringLiteral("hub"), top()->property("hub"));
    QQuickItem *pushed = push(page, properties);
    QVERIFY2(pushed, qPrintable(page));
    QCOMPARE(top(), pushed);
    // The push transition may still be running, so visibility is polled instead of tested once.
    QTRY_VERIFY(shown(pushed));
}

QTEST_MAIN(SettingsPagesTest)
#include "settingspagestest.moc"
