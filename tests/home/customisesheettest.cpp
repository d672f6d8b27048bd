#include "home/bgtheme.h"
#include "home/customisesheetstate.h"
#include "home/homebackgroundnotifier.h"
#include "i18n/applocale.h"
#include "navigation/platformglyphs.h"
#include "platform/prefsstore.h"
#include "support/quickitems.h"
#include "support/testsupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Corvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Corvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Corvane_I18nPlugin)

using namespace corvane;
using home::BgCategory;
using home::CustomiseSheetState;
using home::HomeBackgroundNotifier;

namespace {

// The sheet as the home page and the settings hub show it: over a window, given the background.
const QByteArray kWindow = R"(
import QtQuick
import QtQuick.Controls
import Corvane.Home
ApplicationWindow {
    width: 1000; height: 900; visible: true
    property alias sheet: sheet
    CustomiseSheet { id: sheet }
}
)";

bool shown(QQuickItem *item)
{
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() == 0)
            return false;
    }
    return item != nullptr;
}

} // namespace

// The home background's customise sheet under the test display: its body builds, it reads the
// background in force, and a tile tapped and set becomes the background.
class CustomiseSheetTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tappedTileIsSetAsTheBackground();
};

void CustomiseSheetTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
    navigation::PlatformGlyphs::loadFonts();
}

void CustomiseSheetTest::tappedTileIsSetAsTheBackground()
{
    // A body that fails to build, or a binding that throws, fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "Cannot instantiate|TypeError|ReferenceError|not ready|Unable to assign|is not a function|Required property|Binding loop")));
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    const auto restore = qScopeGuard([] { platform::PrefsStore::setInstance(nullptr); });
    HomeBackgroundNotifier background({.prefs = &prefs,
                                       .documentsDir = testsupport::makeScratchDir(QStringLiteral("customise-sheet")),
                                       .platformDark = [] { return false; }});
    const QString applied = QStringLiteral("sol_midnight");
    background.applySolid(home::bgThemeById(applied), true, true);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(kWindow, QUrl(QStringLiteral("qrc:/customisesheettest.qml")));
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *sheet = root->property("sheet").value<QObject *>();
    QVERIFY(sheet);
    sheet->setProperty("notifier", QVariant::fromValue(&background));
    QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
    QTRY_VERIFY(sheet->property("opened").toBool());

    // The body was built and its state reads the background in force.
    CustomiseSheetState *state = nullptr;
    QTRY_VERIFY((state = sheet->property("sheetState").value<CustomiseSheetState *>()));
    QCOMPARE(state->background(), &background);
    QCOMPARE(state->property("appliedId").toString(), applied);
    // The sheet sits in the window's overlay, under the scene's root item.
    QQuickItem *scene = window->contentItem();
    QQuickItem *grid = testsupport::findItem(scene, QStringLiteral("themeGrid"));
    QVERIFY(grid);
    QTRY_VERIFY(grid->property("count").toInt() > 0);
    QVERIFY(shown(testsupport::findItem(scene, QStringLiteral("resetBackground"))));

    // The solid colours' chip; its first tile other than the one in force.
    state->setSelectedCategory(int(BgCategory::solidColor));
    QAbstractItemModel *themes = state->themesModel();
    QTRY_VERIFY(themes->rowCount() > 1);
    int row = 0;
    const auto idAt = [&](int r) { return themes->index(r, 0).data(home::ThemeGridModel::ThemeIdRole).toString(); };
    while (idAt(row) == applied)
        ++row;
    const QString chosen = idAt(row);
    QVERIFY(home::bgThemeById(chosen).solidColor.has_value());
    QQuickItem *tile = nullptr;
    QTRY_VERIFY(QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, row)) && tile
                && shown(tile) && tile->width() > 0);
    QCOMPARE(tile->property("themeId").toString(), chosen);

    // A tap only stages the tile: the set button shows, the background stays.
    testsupport::click(window, tile);
    QTRY_COMPARE(state->pendingId(), chosen);
    QVERIFY(tile->property("selected").toBool());
    QCOMPARE(background.themeId(), applied);
    QQuickItem *set = testsupport::findItem(scene, QStringLiteral("setBackground"));
    QTRY_VERIFY(shown(set));

    // The set button applies it through the background.
    testsupport::click(window, set);
    QTRY_COMPARE(background.themeId(), chosen);
    QVERIFY(background.sameForBoth());
    QTRY_VERIFY(!shown(set));
    QCOMPARE(state->property("appliedId").toString(), chosen);
}

QTEST_MAIN(CustomiseSheetTest)
#include "customisesheettest.moc"
