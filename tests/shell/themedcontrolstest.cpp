/*
 * Loads the real root QML into a window once per theme mode and checks that the wordmark's contour
 * stands out from the page colour. The style is set once before the table runs. Each row then
 * writes its mode to a fresh preference store, starts the bootstrap state from it, and only then
 * builds the view. The wordmark is found by walking the item tree, as it is looked up by its text.
 * The path and preference instances are process-wide and point at locals of the test, so they are
 * reset after the view and state are gone.
 */
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "shell/bootstrapstate.h"
#include "shell/install.h"
#include "shell/shellslots.h"
#include "app/startupsteps.h"
#include "downloads/centraldownloadmanager.h"
#include "filtering/userscriptservice.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"
#include "support/quiethttp.h"
#include "support/testsupport.h"
#include "support/homescreens.h"
#include "support/quietshell.h"
#include "support/quietviews.h"
#include "support/programsiteicons.h"

#include "finditem.h"
#include "support/queueservices.h"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>


using namespace corvane;
using namespace corvane::shell;
using namespace corvane::uikit;
using namespace Qt::StringLiterals;
using corvane::shell::testing::findNamed;

// The controls take their colours from the app's theme: the start screen's wordmark in the real
// root element and main navigation, in the style the program sets.
class ThemedControlsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void wordmarkFollowsTheTheme_data();
    void wordmarkFollowsTheTheme();
};

namespace {

// Searches depth first, an item before its children, and returns the first match in child order,
// or null when the subtree has none.
QQuickItem *findText(QQuickItem *item, const QString &text)
{
    // A property the item lacks reads as an invalid QVariant. The colour check passes over items
    // that carry the same text but do not draw it in a colour of their own.
    if (item->property("text").toString() == text && item->property("color").isValid())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findText(child, text))
            return found;
    return nullptr;
}


} // namespace

void ThemedControlsTest::initTestCase()
{
    testsupport::closeOutsideHosts();
    QStandardPaths::setTestModeEnabled(true);
    // A style inherited from the environment is removed, so the name checked below does not depend
    // on the machine.
    qunsetenv("QT_QUICK_CONTROLS_STYLE");
    // As the program does, before any QML is loaded.
    useControlsStyle();
    QCOMPARE(QQuickStyle::name(), u"Material"_s);
}

void ThemedControlsTest::wordmarkFollowsTheTheme_data()
{
    QTest::addColumn<int>("themeMode");
    QTest::addColumn<bool>("dark");
    QTest::addRow("dark") << 2 << true;
    QTest::addRow("light") << 1 << false;
}

void ThemedControlsTest::wordmarkFollowsTheTheme()
{
    QFETCH(int, themeMode);
    QFETCH(bool, dark);
    QTemporaryDir root;
    platform::Paths paths(root.path());
    platform::Paths::setInstance(&paths);
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    prefs.setBool(u"corvane_first_launch_v1"_s, false);
    prefs.setInt(u"theme_mode"_s, themeMode);
    // The service is one instance for the whole process, so a colour state left by the dark row
    // must not reach the light one.
    ThemeColorService::instance().resetForTest();
    ShellSlots shellSlots{nullptr};
    shellSlots.setMainNavigation(QUrl(u"qrc:/Corvane/Navigation/qml/MainNavigation.qml"_s));

    {
        // This scope ends before the instances are reset. Locals die in reverse order: the view
        // with its QML goes first, then the state, then the services the state refers to.
        corvane::filtering::UserScriptService scripts{corvane::testsupport::quietHttp()};
        downloads::CentralDownloadManager downloadQueue{corvane::testsupport::queueServices()};
        const app::StartupParts startParts{};
        const auto services = app::makeDefaultBootstrapServices(scripts, downloadQueue, testsupport::quietHttp(), startParts, testsupport::quietDesktop().lifecycle, nullptr);
        BootstrapState state(prefs, {}, *services);
        state.start();
        // Compared without waiting, so the theme has to be settled when start() returns.
        QCOMPARE(state.theme()->isDark(), dark);
        QQuickView view;
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 720);
        // The import path and everything attached below must be in place before setSource(), which
        // creates the root element and resolves its imports.
        view.engine()->addImportPath(u"qrc:/"_s);
        corvane::testsupport::attachQuietViews(*view.engine());
        corvane::testsupport::attachQuietShell(*view.engine());
        attachShellSlots(*view.engine(), {.shellSlots = shellSlots});
        corvane::testsupport::attachProgramSiteIcons(*view.engine());
        view.setSource(QUrl(u"qrc:/Corvane/Shell/Main.qml"_s));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem *startPage = nullptr;
        // The macro evaluates its expression again on each try, so the assignment inside repeats
        // the search until the page exists and is visible.
        QTRY_VERIFY((startPage = findNamed(view.contentItem(), u"startPage"_s)) && startPage->isVisible());
        // The wordmark's trailing run is a contour in the theme's text colour, which stands out
        // from the page behind it.
        QQuickItem *wordmark = findText(startPage, u"vane"_s);
        QVERIFY(wordmark);

        const AppTheme theme = state.theme()->theme();
        const QColor contour = wordmark->property("styleColor").value<QColor>();
        QTRY_COMPARE(wordmark->property("styleColor").value<QColor>().lightnessF() > 0.5, dark);
        // Being on the right side of 0.5 is not enough: a contour of 0.6 on a page of 0.2 passes
        // the line above but differs by only 0.4 and fails here.
        QVERIFY2(qAbs(contour.lightnessF() - theme.scaffold.lightnessF()) > 0.5,
                 qPrintable(u"%1 on %2"_s.arg(contour.name(), theme.scaffold.name())));
    }
    platform::PrefsStore::setInstance(nullptr);
    platform::Paths::setInstance(nullptr);
}

QTEST_MAIN(ThemedControlsTest)
#include "themedcontrolstest.moc"
