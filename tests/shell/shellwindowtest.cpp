/*
 * Loads the shell's Main.qml in a window of its own and drives it as a user would, with clicks,
 * keys and pointer moves, then reads back visible items, QML properties, stored preferences and
 * grabbed pixels. Most tests fill m_prefs first, because the root decides at start-up between
 * onboarding and main navigation, and then build an App, which starts the bootstrap state and
 * loads the QML. Items are found by objectName, and since pages, animations and focus settle
 * through the event loop, results are mostly awaited with QTRY macros. The theme, accessibility,
 * lock and navigator services are process-wide, so init() puts back the state that one test could
 * leave for the next.
 */
#include "corvane_config.h"
#include "home/homebackgroundnotifier.h"
#include "platform/appnavigator.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "uikit/accessibilityservice.h"
#include "shell/applockgate.h"
#include "shell/bootstrapstate.h"
#include "shell/install.h"
#include "uikit/sharedholders.h"
#include "shell/shellslots.h"
#include "app/startupsteps.h"
#include "downloads/centraldownloadmanager.h"
#include "filtering/userscriptservice.h"
#include "support/quiethttp.h"
#include "support/quickitems.h"
#include "support/homescreens.h"
#include "support/quietshell.h"
#include "support/quietviews.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"
#include "support/queueservices.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>


using namespace corvane::shell;
using namespace corvane::uikit;
using namespace Qt::StringLiterals;
using corvane::platform::AppNavigator;
using corvane::platform::PrefsStore;

namespace {


// The root element in a window, over a bootstrap state of its own.
struct App {
    // Members are initialised in the order they are declared, and services takes scripts,
    // downloadQueue and startParts as arguments, so those three have to stay above it.
    corvane::filtering::UserScriptService scripts{corvane::testsupport::quietHttp()};
    corvane::downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
    const corvane::app::StartupParts startParts{};
    std::unique_ptr<BootstrapServices> services = corvane::app::makeDefaultBootstrapServices(scripts, downloadQueue, corvane::testsupport::quietHttp(), startParts, corvane::testsupport::quietDesktop().lifecycle, nullptr);
    // Built in the constructor body from *services, so it has to be gone before services is; the
    // destructor sees to that.
    std::unique_ptr<BootstrapState> state;
    // Declared before the view, whose engine reads through them.
    corvane::testsupport::QmlFileLog qmlFiles;
    AppLockStatus lockStatus{nullptr};
    std::unique_ptr<QQuickView> view;

    // The lock screen checks pins; the root element shows shellSlots.
    App(PrefsStore &prefs, corvane::platform::PinGate &pins, ShellSlots &shellSlots)
    {
        // The preferences are read from here on, so a test writes the ones it depends on before it
        // constructs an App.
        state = std::make_unique<BootstrapState>(prefs, QStringList{}, *services);
        state->start();
        view = std::make_unique<QQuickView>();
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // Loaded as the host loads it: without arguments.
        view->resize(1280, 720);
        // Files outside the module find its QML types through the qrc root.
        view->engine()->addImportPath(u"qrc:/"_s);
        // The attach calls come before setSource(), which creates the root element at once for a
        // qrc address; whatever Main.qml looks up on the engine while it is being created has to
        // be there already.
        corvane::testsupport::attachQuietViews(*view->engine());
        corvane::testsupport::attachQuietShell(*view->engine());
        attachAppLock(*view->engine(), {.pins = pins, .status = lockStatus});
        attachShellSlots(*view->engine(), {.shellSlots = shellSlots});
        // Added before the first load, so the log also covers Main.qml and what it pulls in. A
        // file that is missing from the log was then really not asked for, which
        // nextStartOpensMainNavigation relies on.
        view->engine()->addUrlInterceptor(&qmlFiles);
        view->setSource(QUrl(u"qrc:/Corvane/Shell/Main.qml"_s));
        view->show();
    }
    ~App()
    {
        // The view goes first, since its items and engine still use the state, the lock status and
        // the file log. After that the state goes, and the remaining members follow in reverse
        // order of declaration.
        view.reset();
        state.reset();
    }
    // Walks the visual tree: delegates and pushed pages are not QObject children of the root, and
    // pop-ups live in the window's overlay.
    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        // Depth first, with the item itself tested before its children, so when two items share a
        // name the first one met in child order wins. Tests therefore wait until a replaced or
        // popped page has left the tree before they rely on a name again.
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findIn(child, name))
                return found;
        return nullptr;
    }
    // Null when nothing has that name. The pointer is only good while the item lives, so look it
    // up again after a page has been replaced or popped.
    QQuickItem *find(const QString &name) const { return findIn(view->contentItem(), name); }
    bool shows(const QString &name) const
    {
        // isVisible() takes hidden ancestors into account but not items drawn on top: a page under
        // the lock layer still counts as shown.
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    void click(const QString &name)
    {
        QQuickItem *item = find(name);
        // A failed check here returns from click() alone; the calling test is marked as failed but
        // runs on to its own next check.
        QVERIFY2(item, qPrintable(name));
        // Item coordinates are turned into scene coordinates, which are the window's own, so the
        // click lands on the item's middle wherever its parents have placed it.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    // A bottom sheet over the root whose content is contentHeight tall, not yet open, once the
    // window shows at size (null, with the reason logged, when it does not or the sheet cannot be made).
    std::unique_ptr<QObject> sheetIn(QSize size, int contentHeight)
    {
        view->resize(size);
        // Exposure alone is not enough: the content item gets its new size only when the resize
        // has been handled, and the sheet's limits and position are measured against that size.
        if (!QTest::qWaitForWindowExposed(view.get()) || !QTest::qWaitFor([&] { return view->contentItem()->size() == QSizeF(size); })) {
            qWarning("The window did not show at %dx%d", size.width(), size.height());
            return nullptr;
        }
        // The sheet is written as inline QML so that its content height can vary. The address
        // given with it resolves no file; it serves as the base address and as the name in error
        // messages.
        QQmlComponent component(view->engine());
        component.setData(QStringLiteral("import QtQuick\nimport Corvane.Ui\nResponsiveBottomSheet {\n"
                                         "  Rectangle { objectName: \"sheetContent\"; width: 300; height: %1; color: \"blue\" }\n}")
                              .arg(contentHeight)
                              .toUtf8(),
                          QUrl(u"qrc:/sheettest.qml"_s));
        std::unique_ptr<QObject> sheet(component.create());
        if (!sheet) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        QQuickItem *root = find(u"myApp"_s);
        // The root becomes the QObject parent while the caller's unique_ptr also owns the sheet.
        // This works as long as the pointer is destroyed before the App, since a dying QObject
        // leaves its parent's list. Callers declare the sheet after the App for that reason; the
        // other way round it would be deleted twice.
        sheet->setParent(root);
        // This is the QML property named parent, the item the pop-up is placed in, and is separate
        // from the QObject parent set above. Without it the sheet would have no window to open in.
        sheet->setProperty("parent", QVariant::fromValue(root));
        return sheet;
    }
};

// The keys are sent to the window and not to an item, so the item with active focus receives them.
// That is what lets the lock test see where typing ends up.
void typeDigits(QWindow *window, const char *digits)
{
    for (const char *c = digits; *c; ++c)
        QTest::keyClick(window, *c);
}

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test function and each
// data row. The stores and slots below are members, so they outlive the App that a single test
// builds on its stack.
class ShellWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstLaunchShowsEightPagesThenMainNavigation();
    void onboardingRibbonsRestUntilTouched_data();
    void onboardingRibbonsRestUntilTouched();
    void nextStartOpensMainNavigation();
    void navigatorReplacesTheTopPage();
    void themeAndAccessibilityChangeScreenLive();
    void lockCoversScreensAndTakesFocus();
    void languageScreenPicksAndCloses();
    void logoDrawsInAccent();
    void toolPageAsDialogThenFullPage();
    void bottomSheetLimits();
    void bottomSheetSlidesUpAsItOpens();
    void bottomSheetVeilDarkensTheScreen_data();
    void bottomSheetVeilDarkensTheScreen();
    void namedRouteOpensAndTellsItsClose();

private:
    // The program's preferences for the test that is running: handed to App and also installed as
    // the PrefsStore instance by init().
    PrefsStore m_prefs;
    // The PIN gate the lock screens use, over a keychain of its own.
    PrefsStore m_pinPrefs;
    corvane::platform::FakeSecureStore m_secrets;
    // Built over the two stores above, so it has to be declared after them.
    corvane::platform::PinGate m_pins{m_pinPrefs, m_secrets};
    // The places the root element shows.
    ShellSlots m_shellSlots{nullptr};
};

void ShellWindowTest::initTestCase()
{
    // The controls in the program's own style.
    qunsetenv("QT_QUICK_CONTROLS_STYLE");
    // Done once and before any QML is loaded: Qt Quick Controls settles its style for the whole
    // process when the controls are first used, so init() would be too late from the second test
    // on. The environment variable is removed first so that the tester's own setting has no say.
    useControlsStyle();
}

// The warning rule is set here and not in initTestCase() because Qt Test drops it at the end of
// each test function.
void ShellWindowTest::init()
{
    // Any QML error of the shell's files fails the test.
    QTest::failOnWarning(QRegularExpression(u"qrc:/Corvane/(Shell|Ui)/"_s));
    m_prefs.clear();
    PrefsStore::setInstance(&m_prefs);
    // The accent and the accessibility choices live in singletons. Without the reset, the ocean
    // accent picked in the theme test would still be set when logoDrawsInAccent expects crimson.
    ThemeColorService::instance().resetForTest();
    AccessibilityService::instance().resetForTest();
    m_pinPrefs.clear();
    // The PIN stored by the lock test has to go as well as the preferences beside it. Removal is a
    // coroutine, so it is waited for here, before a test can build an App.
    QCoro::waitFor(m_secrets.remove(corvane::platform::PinGate::kPinKey));
    // The lock test turns this off itself at its end, but a failed check leaves that test early,
    // and the next App would then start with the lock still on.
    AppLockServices::current().setting->setEnabled(false);
}

// Runs after the test's App has been destroyed, so no view is left that could look for the store.
void ShellWindowTest::cleanup() { PrefsStore::setInstance(nullptr); }

// With the preferences empty the root treats the start as a first launch. The test walks the pager
// to its last page and checks when the first-launch key is written.
void ShellWindowTest::firstLaunchShowsEightPagesThenMainNavigation()
{
    App app(m_prefs, m_pins, m_shellSlots);
    QVERIFY(QTest::qWaitForWindowExposed(app.view.get()));
    QTRY_VERIFY(app.shows(u"splashScreen"_s));
    QTRY_VERIFY(app.shows(u"ctaButton"_s));
    // The pages are all created up front, not as they are reached, so each can be found while page
    // 0 is showing.
    for (int i = 0; i < 8; ++i)
        QVERIFY2(app.find(u"onboardingPage%1"_s.arg(i)), qPrintable(QString::number(i)));
    QQuickItem *pager = app.find(u"pager"_s);
    QQuickItem *cta = app.find(u"ctaButton"_s);
    const QStringList labels{u"Get started"_s, u"Continue"_s, u"Continue"_s, u"Continue"_s,
                             u"Continue"_s, u"Continue"_s, u"Set as default"_s, u"Let's go"_s};
    // Index and label are both awaited, as they change after the click. Pages 0 to 6 are left by a
    // click inside the loop; page 7 is only checked, so the state just before the last click can
    // be examined below.
    for (int page = 0; page < 8; ++page) {
        QTRY_COMPARE(pager->property("currentIndex").toInt(), page);
        QTRY_COMPARE(cta->property("text").toString(), labels.at(page));
        if (page < 7)
            app.click(u"ctaButton"_s);
    }
    // Reaching the last page does not count as finishing: the key is still absent here and is
    // written by the click that follows.
    QVERIFY(!m_prefs.contains(u"corvane_first_launch_v1"_s));
    app.click(u"ctaButton"_s);
    QTRY_VERIFY(app.shows(u"mainNavigation"_s));
    QCOMPARE(m_prefs.getBool(u"corvane_first_launch_v1"_s), false);
    // It must be gone from the tree, not just hidden, so the onboarding's items do not live on
    // behind the main navigation.
    QTRY_VERIFY(!app.find(u"splashScreen"_s));
}

// Left alone, the onboarding's ribbons come to rest (so the window stops drawing); a pointer
// moving over the screen or a page change sets them going again.
void ShellWindowTest::onboardingRibbonsRestUntilTouched_data()
{
    QTest::addColumn<bool>("pointer");
    QTest::newRow("the pointer moves") << true;
    QTest::newRow("the page changes") << false;
}

void ShellWindowTest::onboardingRibbonsRestUntilTouched()
{
    QFETCH(bool, pointer);
    App app(m_prefs, m_pins, m_shellSlots);
    QVERIFY(QTest::qWaitForWindowExposed(app.view.get()));
    QTRY_VERIFY(app.shows(u"ctaButton"_s));
    QQuickItem *ribbons = app.find(u"onboardingRibbons"_s);
    QVERIFY(ribbons);
    QVERIFY(ribbons->property("running").toBool());
    // setProperty() returns true only for a property the item declares, so these checks also catch
    // a renamed one. The values are set while the ribbons still run, ahead of the wait for them to
    // rest.
    QVERIFY(ribbons->setProperty("slowDown", 100));
    QVERIFY(ribbons->setProperty("restAfter", 150));
    // A pointer that stands still over the moving content does not keep them going.
    if (pointer)
        QTest::mouseMove(app.view.get(), QPoint(200, 300));
    // The wait is 20 seconds instead of the macro's usual 5, as coming to rest takes a while on a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!ribbons->property("running").toBool(), 20000);
    // The clock's value at rest. Later it has to grow beyond this, which shows that the ribbons
    // really move again and that running was not merely switched on.
    const double clock = ribbons->property("clock").toDouble();
    if (pointer) {
        // A different point from the (200, 300) used above, so this is a real move and not a
        // second report of a pointer standing still.
        QTest::mouseMove(app.view.get(), QPoint(240, 320));
    } else {
        app.find(u"pager"_s)->setProperty("currentIndex", 2);
    }
    QTRY_VERIFY(ribbons->property("running").toBool());
    QTRY_VERIFY(ribbons->property("clock").toDouble() > clock);
    // One touch buys only another spell of movement: the ribbons have to settle a second time, or
    // the window would go on drawing for good.
    QTRY_VERIFY_WITH_TIMEOUT(!ribbons->property("running").toBool(), 20000);
}

void ShellWindowTest::nextStartOpensMainNavigation()
{
    // A stored false is what the onboarding leaves behind, as the first test shows. Tests that
    // want to begin at the main navigation write it before they build the App.
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    App app(m_prefs, m_pins, m_shellSlots);
    QVERIFY(QTest::qWaitForWindowExposed(app.view.get()));
    QTRY_VERIFY(app.shows(u"mainNavigation"_s));
    QVERIFY(!app.find(u"splashScreen"_s));
    // Nor was the onboarding read: a returning user's start compiles none of it.
    QVERIFY(!app.qmlFiles.read(u"/Shell/SplashScreen.qml"_s));
    QVERIFY(!app.qmlFiles.read(u"/Shell/OnboardingPage.qml"_s));
    // Start-up made the home background state and offers it to every view.
    corvane::home::HomeBackgroundNotifier *background = corvane::home::HomeBackgroundOffer::instance().notifier();
    QVERIFY(background);
    // Compares the class name held in the meta-object, so the notifier has to be a complete
    // QObject type of that name and not just a non-null pointer.
    QVERIFY(background->inherits("corvane::home::HomeBackgroundNotifier"));
}

void ShellWindowTest::navigatorReplacesTheTopPage()
{
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    App app(m_prefs, m_pins, m_shellSlots);
    QVERIFY(QTest::qWaitForWindowExposed(app.view.get()));
    QQuickItem *navigator = app.find(u"navigator"_s);
    const QUrl screen = QUrl::fromLocalFile(QStringLiteral(CORVANE_SOURCE_DIR "/tests/shell/TestScreen.qml"));
    AppNavigator::instance().push(screen);
    QTRY_VERIFY(app.shows(u"testScreen"_s));
    // The transition has to end before the next navigation, so that the replacement starts from a
    // settled stack and not from a page still moving in.
    QTRY_VERIFY(!navigator->property("busy").toBool());
    // The same file is loaded again with a different objectName as an initial property; that name
    // is the one thing that tells the new page from the old.
    AppNavigator::instance().replace(screen, {{u"objectName"_s, u"replacementScreen"_s}});
    QTRY_VERIFY(app.shows(u"replacementScreen"_s));
    QTRY_VERIFY(!navigator->property("busy").toBool());
    QTRY_VERIFY(!app.find(u"testScreen"_s));
    // Main navigation plus the replacement. Had the page been pushed instead of replaced, the
    // depth would be 3.
    QCOMPARE(navigator->property("depth").toInt(), 2);
    // Back from the replacement is the page that was below the replaced one.
    AppNavigator::instance().pop();
    QTRY_VERIFY(!app.find(u"replacementScreen"_s));
    QCOMPARE(navigator->property("depth").toInt(), 1);
    QVERIFY(app.shows(u"mainNavigationSlot"_s));
}

void ShellWindowTest::themeAndAccessibilityChangeScreenLive()
{
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    // Value 1 is the light theme and 2 the dark one, as the rows of the veil test also have it. It
    // is fixed here so that the system's own theme cannot decide the starting colours.
    m_prefs.setInt(u"theme_mode"_s, 1);
    App app(m_prefs, m_pins, m_shellSlots);
    QVERIFY(QTest::qWaitForWindowExposed(app.view.get()));
    AppNavigator::instance().push(QUrl::fromLocalFile(QStringLiteral(CORVANE_SOURCE_DIR "/tests/shell/TestScreen.qml")));
    QTRY_VERIFY(app.shows(u"testScreen"_s));
    QTRY_VERIFY(!app.find(u"navigator"_s)->property("busy").toBool());
    QQuickItem *screen = app.find(u"testScreen"_s);
    QQuickItem *label = app.find(u"testLabel"_s);
    QCOMPARE(screen->property("dark").toBool(), false);
    QCOMPARE(screen->property("scaffold").value<QColor>(), QColor(0xF5, 0xF5, 0xF5));

    ThemeNotifier *theme = app.state->theme();
    // From here on nothing is reloaded: the same screen and label pointers are read after each
    // change, so a colour or font that updates only when a page is created would fail.
    theme->setThemeMode(ThemeMode::Dark);
    QTRY_COMPARE(screen->property("dark").toBool(), true);
    QCOMPARE(screen->property("scaffold").value<QColor>(), QColor(0x0A, 0x0A, 0x0A));

    ThemeColorService::instance().selectById(u"ocean"_s);
    QTRY_COMPARE(screen->property("accent").value<QColor>(), QColor(0x1E, 0x88, 0xE5));

    // The size is compared with the one measured before the change. A label of 16 pixels, for
    // example, would have to become qRound(22.4) = 22.
    const int before = label->property("font").value<QFont>().pixelSize();
    AccessibilityService::instance().setTextScale(TextScalePref::XLarge);
    QTRY_COMPARE(label->property("font").value<QFont>().pixelSize(), qRound(before * 1.4));
    AccessibilityService::instance().setBoldText(true);
    QTRY_VERIFY(label->property("font").value<QFont>().bold());

    // High contrast draws the screens through the colour matrix: grey 128 becomes 138.
    QQuickItem *swatch = app.find(u"greySwatch"_s);
    // A point inside the swatch, turned into window coordinates because grabWindow() returns the
    // whole window.
    const QPoint at = swatch->mapToScene(QPointF(20, 20)).toPoint();
    // The plain grey is confirmed first; otherwise a 138 below could not be put down to high
    // contrast.
    QTRY_COMPARE(qRed(app.view->grabWindow().pixel(at)), 128);
    AccessibilityService::instance().setHighContrast(true);
    QTRY_COMPARE(qRed(app.view->grabWindow().pixel(at)), 138);

    theme->setThemeMode(ThemeMode::Light);
    QTRY_COMPARE(screen->property("dark").toBool(), false);
    // The mode stays Light, yet the screen has to turn dark: OLED black overrides the mode, and
    // its scaffold is pure black where the ordinary dark theme has 0x0A.
    AccessibilityService::instance().setOledBlack(true);
    QTRY_COMPARE(screen->property("dark").toBool(), true);
    QCOMPARE(screen->property("scaffold").value<QColor>(), QColor(0, 0, 0));
}

void ShellWindowTest::lockCoversScreensAndTakesFocus()
{
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    // The PIN is stored first, then the lock is switched on, and both happen before the App
    // exists, because the test is about a program that starts locked.
    QVERIFY(QCoro::waitFor(m_pins.setUp(u"2468"_s)).ok());
    AppLockServices::current().setting->setEnabled(true);
    m_shellSlots.setShortcutHost(
        QUrl::fromLocalFile(QStringLiteral(CORVANE_SOURCE_DIR "/tests/shell/TestShortcuts.qml")));
    App app(m_prefs, m_pins, m_shellSlots);
    QVERIFY(QTest::qWaitForWindowExposed(app.view.get()));
    AppNavigator::instance().push(QUrl::fromLocalFile(QStringLiteral(CORVANE_SOURCE_DIR "/tests/shell/TestScreen.qml")));
    QTRY_VERIFY(app.shows(u"testScreen"_s));
    // Started locked: a PIN and the lock on.
    QTRY_VERIFY(app.shows(u"lockLayer"_s));
    QTRY_VERIFY(app.shows(u"pinField"_s));
    QVERIFY(app.lockStatus.locked());
    // The text field lies on the page below the lock. It has to be disabled as well as unfocused,
    // so neither a key nor a tab stop can reach it.
    QQuickItem *field = app.find(u"testField"_s);
    QVERIFY(!field->hasActiveFocus());
    QVERIFY(!field->isEnabled());
    QVERIFY(!app.find(u"testShortcuts"_s)); // no shortcut host while locked
    // Keys go to the lock's PIN input, never to the screen below.
    typeDigits(app.view.get(), "1111");
    // Four digits are judged without Enter. The wrong ones leave the layer up, and the next four
    // are taken as a fresh entry and open it.
    QVERIFY(app.shows(u"lockLayer"_s));
    QCOMPARE(field->property("text").toString(), QString());
    typeDigits(app.view.get(), "2468");
    QTRY_VERIFY(!app.shows(u"lockLayer"_s));
    QVERIFY(!app.lockStatus.locked());
    QVERIFY(field->isEnabled());
    // The shortcut host is created only after unlocking, hence the wait; its address had been in
    // the slot since before the start.
    QTRY_VERIFY(app.find(u"testShortcuts"_s));
    AppLockServices::current().setting->setEnabled(false);
    // The slots are a member that later tests hand to their own App, so the host is taken out
    // again here.
    m_shellSlots.setShortcutHost({});
}

void ShellWindowTest::languageScreenPicksAndCloses()
{
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    m_prefs.setString(u"languageCode"_s, u"pt_BR"_s);
    App app(m_prefs, m_pins, m_shellSlots);
    QVERIFY(QTest::qWaitForWindowExposed(app.view.get()));
    // The stored code has to reach the shared holders before the language page opens, since that
    // page's header is expected in the current language.
    QTRY_COMPARE(SharedHolders::instance().localeCode(), u"pt_BR"_s);
    AppNavigator::instance().push(QUrl(u"qrc:/Corvane/Shell/LanguageSelectionScreen.qml"_s));
    QTRY_VERIFY(app.shows(u"languageSelection"_s));
    // The current language is highlighted and the page speaks it.
    QTRY_COMPARE(app.find(u"headerText"_s)->property("text").toString(), u"Idioma"_s);
    QQuickItem *navigator = app.find(u"navigator"_s);
    QTRY_VERIFY(!navigator->property("busy").toBool());
    // Typing "deu" has to leave exactly one row, the German one, so that row 0 below is known to
    // be the one to click.
    app.find(u"searchField"_s)->setProperty("text", u"deu"_s);
    QTRY_COMPARE(app.find(u"languageList"_s)->property("count").toInt(), 1);
    QQuickItem *list = app.find(u"languageList"_s);
    QQuickItem *row = nullptr;
    // Called by name because ListView has no public C++ class. It gives null when the row's
    // delegate has not been created, which the next check catches.
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
    QVERIFY(row);
    const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseClick(app.view.get(), Qt::LeftButton, {}, centre.toPoint());
    // The header changes language while the page is still up, so it has to be read before the page
    // closes itself.
    QTRY_COMPARE(app.find(u"headerText"_s)->property("text").toString(), u"Sprache"_s);
    QTRY_COMPARE(app.state->localeNotifier()->code(), u"de"_s);
    // The starting language came from the languageCode key, while a choice made on this page is
    // stored under app_language.
    QCOMPARE(m_prefs.getString(u"app_language"_s), u"de"_s);
    // It closes itself shortly after.
    QTRY_VERIFY(!app.find(u"languageSelection"_s));
}

void ShellWindowTest::logoDrawsInAccent()
{
    // A bare view is enough here, since the logo needs only the Ui module and the colour service.
    // It is declared before the component and the object, so both are destroyed while its engine
    // still lives.
    QQuickView view;
    view.engine()->addImportPath(u"qrc:/"_s);
    view.setColor(Qt::white);
    view.resize(80, 80);
    QQmlComponent component(view.engine());
    component.setData("import Corvane.Ui\nOsselLogo { x: 12; y: 12; size: 56; glow: true }", QUrl(u"qrc:/logotest.qml"_s));
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *logo = qobject_cast<QQuickItem *>(object.get());
    // An item created from a component has no visual parent and is not drawn until it is given
    // one.
    logo->setParentItem(view.contentItem());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Crimson by default: the sphere's lower right is clearly red.
    QTRY_VERIFY(qRed(view.grabWindow().pixel(48, 50)) > 150 && qGreen(view.grabWindow().pixel(48, 50)) < 120);
    ThemeColorService::instance().selectById(u"ocean"_s);
    // The logo is not created anew; the same item has to repaint in the new accent.
    QTRY_VERIFY(qBlue(view.grabWindow().pixel(48, 50)) > 150 && qRed(view.grabWindow().pixel(48, 50)) < 120);
}

void ShellWindowTest::toolPageAsDialogThenFullPage()
{
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    App app(m_prefs, m_pins, m_shellSlots);
    app.view->resize(1000, 700);
    QVERIFY(QTest::qWaitForWindowExposed(app.view.get()));
    // The panel's size is worked out from the window's, so the new width has to have arrived
    // before the dialog opens.
    QTRY_COMPARE(app.view->contentItem()->width(), 1000.0);
    QQmlComponent component(app.view->engine());
    component.setData("import QtQuick\nimport Corvane.Ui\nDesktopToolPage {\n"
                      "  maxWidth: 720; maxHeight: 760\n"
                      "  page: Component { Rectangle { objectName: \"toolContent\"; color: \"red\" } }\n}",
                      QUrl(u"qrc:/tooltest.qml"_s));
    QScopedPointer<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    qobject_cast<QQuickItem *>(object.get())->setParentItem(app.find(u"myApp"_s));
    QMetaObject::invokeMethod(object.get(), "open");
    QTRY_VERIFY(app.shows(u"toolContent"_s));
    QQuickItem *panel = app.find(u"toolPanel"_s);
    // The width reaches its maximum of 720. The height cannot reach 760 in a window 700 tall and
    // ends at 652, which leaves 48 pixels of the window free.
    QTRY_COMPARE(QSizeF(panel->width(), panel->height()), QSizeF(720, 652));
    app.click(u"openFullPage"_s);
    // The same page again, now as a full page on the navigator.
    QQuickItem *navigator = app.find(u"navigator"_s);
    QTRY_COMPARE(navigator->property("depth").toInt(), 2);
    QTRY_VERIFY(!navigator->property("busy").toBool());
    // Looked up again, because the dialog's item is not the one to measure. On the navigator the
    // page spans the full 1000 pixels and the dialog's 720 no longer applies.
    QQuickItem *content = app.find(u"toolContent"_s);
    QVERIFY(content);
    QTRY_COMPARE(content->width(), 1000.0);
}

void ShellWindowTest::bottomSheetLimits()
{
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    App app(m_prefs, m_pins, m_shellSlots);
    const std::unique_ptr<QObject> sheet = app.sheetIn(QSize(1600, 1000), 2000);
    QVERIFY(sheet);
    QMetaObject::invokeMethod(sheet.get(), "open");
    QTRY_VERIFY(app.shows(u"sheetContent"_s));
    // Window and content are both larger than the sheet may be, so these are its limits: 920 wide
    // in a window of 1600, and 920 tall in a window of 1000 with 2000 pixels of content.
    QTRY_COMPARE(sheet->property("width").toReal(), 920.0);
    QCOMPARE(sheet->property("height").toReal(), 920.0);
    // With the caller's maximum height.
    sheet->setProperty("constraintMaxHeight", 500);
    // The sheet is still open, so a new limit has to take effect at once and not only at the next
    // opening.
    QTRY_COMPARE(sheet->property("height").toReal(), 500.0);
}

// Opening, the sheet starts below its place (its top under the window's bottom edge) and slides up
// to rest on the bottom edge; a second opening slides again, and Escape closes it.
void ShellWindowTest::bottomSheetSlidesUpAsItOpens()
{
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    App app(m_prefs, m_pins, m_shellSlots);
    const std::unique_ptr<QObject> sheet = app.sheetIn(QSize(800, 500), 200);
    QVERIFY(sheet);
    for (int round = 0; round < 2; ++round) {
        QMetaObject::invokeMethod(sheet.get(), "open");
        // Read straight after open() with no waiting, while the slide is still at its start. The
        // window is 500 tall, so the top edge has to be at 500 or below, with one pixel of
        // tolerance.
        QVERIFY(sheet->property("y").toReal() >= 500.0 - 1);
        // At rest the top is at the window's height less the content's: 500 - 200 = 300.
        QTRY_COMPARE(sheet->property("y").toReal(), 300.0);
        QTRY_VERIFY(sheet->property("opened").toBool());
        if (round == 0) {
            QMetaObject::invokeMethod(sheet.get(), "close");
        } else {
            // Escape closes it as a tap outside would.
            app.view->requestActivate();
            // Escape reaches the sheet only if the window is active and the sheet holds focus;
            // without both waits the key could be lost.
            QVERIFY(QTest::qWaitForWindowActive(app.view.get()));
            QTRY_VERIFY(sheet->property("activeFocus").toBool());
            QTest::keyClick(app.view.get(), Qt::Key_Escape);
        }
        // The sheet counts as visible until its closing movement ends, so this wait lets the
        // second round begin from a fully closed sheet.
        QTRY_VERIFY(!sheet->property("visible").toBool());
    }
}

void ShellWindowTest::bottomSheetVeilDarkensTheScreen_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("veilAlpha");
    // The alpha of the black scrim expected in each theme: 0x66 is 102 of 255, 0x8C is 140 of 255.
    QTest::newRow("light") << 1 << 0x66;
    QTest::newRow("dark") << 2 << 0x8C;
}

// Behind an open sheet the screen is veiled in the theme's black scrim: darker in both themes, never
// lifted to grey (which left a dark screen's headers at 2:1 behind the sheet).
void ShellWindowTest::bottomSheetVeilDarkensTheScreen()
{
    QFETCH(int, mode);
    QFETCH(int, veilAlpha);
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    m_prefs.setInt(u"theme_mode"_s, mode);
    App app(m_prefs, m_pins, m_shellSlots);
    const std::unique_ptr<QObject> sheet = app.sheetIn(QSize(800, 500), 100);
    QVERIFY(sheet);
    // Near the top left corner, far above a sheet that takes only the lowest 100 of 500 pixels, so
    // just the veil can change this pixel.
    const QPoint at(12, 12);
    // The colour has to be taken before the sheet opens, as the expected value is worked out from
    // it.
    const QRgb ground = app.view->grabWindow().pixel(at);
    QMetaObject::invokeMethod(sheet.get(), "open");
    QTRY_VERIFY(sheet->property("opened").toBool());
    // Black laid over a channel leaves the share the veil lets through. In the light theme a
    // channel of 245 becomes 245 * 153 / 255 = 147; in the dark one 10 becomes 10 * 115 / 255,
    // rounded to 5.
    const auto veiled = [&](int channel) { return qRound(channel * (255 - veilAlpha) / 255.0); };
    // Blending in the renderer may round differently from qRound(), so two steps either way are
    // accepted.
    const auto near = [](int a, int b) { return qAbs(a - b) <= 2; };
    QRgb shown = 0;
    // The window is grabbed anew at each attempt, as the veil may still be fading in. The
    // assignment inside the condition keeps the last colour for the failure message.
    QTRY_VERIFY2((shown = app.view->grabWindow().pixel(at), near(qRed(shown), veiled(qRed(ground)))
                                                                && near(qGreen(shown), veiled(qGreen(ground))) && near(qBlue(shown), veiled(qBlue(ground)))),
                 qPrintable(QStringLiteral("%1 over %2").arg(QColor(shown).name(), QColor(ground).name())));
}

void ShellWindowTest::namedRouteOpensAndTellsItsClose()
{
    m_prefs.setBool(u"corvane_first_launch_v1"_s, false);
    App app(m_prefs, m_pins, m_shellSlots);
    QVERIFY(QTest::qWaitForWindowExposed(app.view.get()));
    // An unregistered name has to be refused with false, so a caller can tell that no page opened
    // and that no close will follow.
    QVERIFY(!AppNavigator::instance().pushRoute(u"/no-such-page"_s, {}, [] {}));
    AppNavigator::instance().registerRoute(u"/test-screen"_s,
                                           QUrl::fromLocalFile(QStringLiteral(CORVANE_SOURCE_DIR "/tests/shell/TestScreen.qml")));
    bool closed = false;
    // The callback writes to a local variable, so the test has to see the page close before it
    // returns. A callback kept for longer would point at a dead variable.
    QVERIFY(AppNavigator::instance().pushRoute(u"/test-screen"_s, {}, [&closed] { closed = true; }));
    QTRY_VERIFY(app.shows(u"testScreen"_s));
    // Opening the page must not call back; that belongs to the close.
    QVERIFY(!closed);
    AppNavigator::instance().pop();
    QTRY_VERIFY(closed);
    QTRY_VERIFY(!app.find(u"testScreen"_s));
}

// Creates an application object with GUI support, which the views need.
QTEST_MAIN(ShellWindowTest)
#include "shellwindowtest.moc"
