#include "home/bgtheme.h"
#include "home/customisesheetstate.h"
#include "home/homebackgroundnotifier.h"
#include "i18n/applocale.h"
#include "navigation/platformglyphs.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "support/scriptedhttpserver.h"
#include "support/quickitems.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QImage>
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
    void warmUpFetchesAheadOfTheGrid();
    void toolsPanelWritesAtOnce();

private:
    // The sheet opened over a window for the background; its state once the body is built.
    struct Shown {
        std::unique_ptr<QQmlEngine> engine;
        std::unique_ptr<QObject> root;
        QQuickWindow *window = nullptr;
        QObject *sheet = nullptr;
        CustomiseSheetState *state = nullptr;
        QQuickItem *item(const QString &name) const { return testsupport::findItem(window->contentItem(), name); }
    };
    bool show(Shown &ui, HomeBackgroundNotifier *background);

    testsupport::ScriptedHttpServer m_server;
};

void CustomiseSheetTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Thumbnails and downloads come from here: one photo for every address.
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray photo;
    QBuffer buffer(&photo);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    m_server.setHandler([photo](const testsupport::RecordedRequest &) {
        return std::optional(testsupport::ScriptedResponse::ok(photo, "image/jpeg"));
    });
    QVERIFY(m_server.listen());
    for (const QLatin1StringView service : {home::BgHosts::stockPhoto, home::BgHosts::stockPhotoWeb,
                                            home::BgHosts::placeholderPhoto, home::BgHosts::gradientPhoto,
                                            home::BgHosts::pinImages, home::BgHosts::pinVideos})
        platform::ServiceHosts::instance().setBaseUrl(QString(service), m_server.url("/"));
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
    // Marked as the pending one: its check and border a little faint.
    QQuickItem *check = testsupport::findItem(tile, QStringLiteral("tileCheck"));
    QTRY_VERIFY(shown(check));
    QCOMPARE(check->opacity(), 0.85);
    QVERIFY(shown(testsupport::findItem(tile, QStringLiteral("tileBorder"))));
    QCOMPARE(background.themeId(), applied);
    QQuickItem *set = testsupport::findItem(scene, QStringLiteral("setBackground"));
    QTRY_VERIFY(shown(set));

    // The set button applies it through the background.
    testsupport::click(window, set);
    QTRY_COMPARE(background.themeId(), chosen);
    QVERIFY(background.sameForBoth());
    QTRY_VERIFY(!shown(set));
    QCOMPARE(state->property("appliedId").toString(), chosen);
    QTRY_COMPARE(check->opacity(), 1.0);
    QVERIFY(shown(check));
}

bool CustomiseSheetTest::show(Shown &ui, HomeBackgroundNotifier *background)
{
    ui.engine = std::make_unique<QQmlEngine>();
    ui.engine->addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(ui.engine.get());
    component.setData(kWindow, QUrl(QStringLiteral("qrc:/customisesheettest.qml")));
    ui.root.reset(component.create());
    if (!ui.root) {
        qWarning() << component.errorString();
        return false;
    }
    ui.window = qobject_cast<QQuickWindow *>(ui.root.get());
    if (!ui.window || !QTest::qWaitForWindowExposed(ui.window))
        return false;
    ui.sheet = ui.root->property("sheet").value<QObject *>();
    ui.sheet->setProperty("notifier", QVariant::fromValue(background));
    QMetaObject::invokeMethod(ui.sheet, "open");
    return QTest::qWaitFor([&] {
        ui.state = ui.sheet->property("sheetState").value<CustomiseSheetState *>();
        return ui.sheet->property("opened").toBool() && ui.state;
    });
}

void CustomiseSheetTest::warmUpFetchesAheadOfTheGrid()
{
    platform::PrefsStore prefs;
    HomeBackgroundNotifier background({.prefs = &prefs,
                                       .documentsDir = testsupport::makeScratchDir(QStringLiteral("customise-warm")),
                                       .platformDark = [] { return false; }});
    Shown ui;
    QVERIFY(show(ui, &background));
    const auto requested = [&](const QString &url) {
        const QByteArray path = QUrl(url).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
        for (const testsupport::RecordedRequest &r : m_server.requests())
            if (r.path == path)
                return true;
        return false;
    };

    // The first 48 thumbnails on offer are fetched, the last of them far below the rows the grid
    // has made.
    ui.state->setSelectedCategory(int(BgCategory::all));
    QTRY_COMPARE(ui.state->warmUrls().size(), 48);
    const QStringList warm = ui.state->warmUrls();
    QQuickItem *grid = ui.item(QStringLiteral("themeGrid"));
    QVERIFY(grid);
    int lastRow = 0;
    while (ui.state->grid().themes().at(lastRow).resolvedThumb() != warm.last())
        ++lastRow;
    QTRY_COMPARE(grid->property("count").toInt(), ui.state->grid().rowCount({}));
    QQuickItem *last = nullptr;
    QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, lastRow));
    QVERIFY(!last);
    for (const QString &url : warm)
        QTRY_VERIFY2(requested(url), qPrintable(url));

    // A video's tile: its thumbnail from the network under the play badge.
    ui.state->setSelectedCategory(int(BgCategory::videos));
    QQuickItem *video = nullptr;
    QTRY_VERIFY(QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, video), Q_ARG(int, 0)) && video
                && video->property("themeId").toString() == ui.state->grid().themes().first().id);
    QVERIFY(shown(testsupport::findItem(video, QStringLiteral("tilePlayBadge"))));
    QTRY_VERIFY(shown(testsupport::findItem(video, QStringLiteral("tileThumb"))));
    QVERIFY(!shown(testsupport::findItem(video, QStringLiteral("tileBroken"))));
}

void CustomiseSheetTest::toolsPanelWritesAtOnce()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "TypeError|ReferenceError|Unable to assign|is not a function|Required property|Binding loop")));
    platform::PrefsStore prefs;
    HomeBackgroundNotifier background({.prefs = &prefs,
                                       .documentsDir = testsupport::makeScratchDir(QStringLiteral("customise-tools")),
                                       .platformDark = [] { return false; }});
    background.setOverlayOpacity(0.35);
    background.setBlur(6.6);
    Shown ui;
    QVERIFY(show(ui, &background));
    QQuickItem *header = ui.item(QStringLiteral("toolsHeader"));
    QQuickItem *panel = ui.item(QStringLiteral("toolsPanel"));
    QVERIFY(header && panel);
    QVERIFY(shown(header));
    QCOMPARE(panel->height(), 0.0);
    QCOMPARE(ui.item(QStringLiteral("toolsSummary"))->property("text").toString(),
             QStringLiteral("Dim 35%  ·  Blur 7px"));

    testsupport::click(ui.window, header);
    QTRY_VERIFY(ui.state->toolsOpen());
    QTRY_VERIFY2(panel->height() > 100, qPrintable(QString::number(panel->height())));
    QVERIFY(ui.state->toolsOpen());
    QCOMPARE(ui.item(QStringLiteral("dimControlValue"))->property("text").toString(), QStringLiteral("35%"));
    QCOMPARE(ui.item(QStringLiteral("blurControlValue"))->property("text").toString(), QStringLiteral("7px"));

    // Over the default the sliders stay put; over another entry a press at the dim slider's end
    // stores the most dimming there is, and the summary follows.
    QQuickItem *dim = ui.item(QStringLiteral("dimControlSlider"));
    QVERIFY(dim);
    QVERIFY(!dim->isEnabled());
    const QPoint end = dim->mapToScene(QPointF(dim->width() - 2, dim->height() / 2)).toPoint();
    QTest::mouseClick(ui.window, Qt::LeftButton, {}, end);
    QCOMPARE(background.overlayOpacity(), 0.35);
    // Nor does the preview show them over the default; over the staged entry it does.
    QVERIFY(!shown(ui.item(QStringLiteral("previewBlur"))));
    QVERIFY(!shown(ui.item(QStringLiteral("previewDim"))));
    ui.state->onTileSelected(QStringLiteral("sol_midnight"));
    QTRY_VERIFY(dim->isEnabled());
    QVERIFY(shown(ui.item(QStringLiteral("previewBlur"))));
    QCOMPARE(ui.item(QStringLiteral("previewDim"))->opacity(), 0.35);
    QCOMPARE(ui.item(QStringLiteral("previewLabel"))->property("text").toString(),
             home::themeLabel(home::bgThemeById(QStringLiteral("sol_midnight"))));
    QTest::mouseClick(ui.window, Qt::LeftButton, {}, end);
    QTRY_VERIFY(background.overlayOpacity() > 0.65);
    QTRY_COMPARE(ui.item(QStringLiteral("toolsSummary"))->property("text").toString(),
                 QStringLiteral("Dim 70%  ·  Blur 7px"));
    QVERIFY(background.themeId() != QStringLiteral("sol_midnight")); // still only staged

    // The search row filters the grid; its clear button empties it.
    const int all = ui.state->grid().rowCount({});
    QQuickItem *search = ui.item(QStringLiteral("themeSearch"));
    testsupport::click(ui.window, search);
    QTRY_VERIFY(search->hasActiveFocus());
    for (const char c : QByteArrayView("midnight"))
        QTest::keyClick(ui.window, c);
    QTRY_COMPARE(ui.state->query(), QStringLiteral("midnight"));
    QVERIFY(ui.state->grid().rowCount({}) < all);
    QQuickItem *clear = ui.item(QStringLiteral("clearThemeSearch"));
    QTRY_VERIFY(shown(clear));
    testsupport::click(ui.window, clear);
    QTRY_VERIFY(ui.state->query().isEmpty());
    QCOMPARE(search->property("text").toString(), QString());
    QCOMPARE(ui.state->grid().rowCount({}), all);

    // The card's interval menu: a choice while the change is off turns it on, and the toggle's
    // dot shows it.
    QQuickItem *dot = ui.item(QStringLiteral("autoOnDot"));
    QVERIFY(!shown(dot));
    testsupport::click(ui.window, ui.item(QStringLiteral("autoCardToggle")));
    QQuickItem *card = ui.item(QStringLiteral("autoSwitchCard"));
    QTRY_VERIFY(shown(card));
    testsupport::click(ui.window, ui.item(QStringLiteral("autoInterval")));
    QQuickItem *twoHours = nullptr;
    QTRY_VERIFY((twoHours = ui.item(QStringLiteral("interval_120"))) && shown(twoHours) && twoHours->width() > 0);
    testsupport::click(ui.window, twoHours);
    QTRY_COMPARE(background.autoRotateMinutes(), 120);
    QVERIFY(background.autoRotateEnabled());
    QTRY_VERIFY(shown(dot));
    QCOMPARE(ui.item(QStringLiteral("autoState"))->property("text").toString(),
             CustomiseSheetState::themesText(QStringLiteral("bg_auto_2_hours")));

    // Closing the panel closes the card and drops a search.
    ui.state->setQuery(QStringLiteral("midnight"));
    testsupport::click(ui.window, header);
    QTRY_COMPARE(panel->height(), 0.0);
    QVERIFY(!ui.state->autoCardOpen());
    QVERIFY(ui.state->query().isEmpty());
    QCOMPARE(search->property("text").toString(), QString());
}

QTEST_MAIN(CustomiseSheetTest)
#include "customisesheettest.moc"
