/*
 * Drives the home background's customise sheet in a real QML window with clicks and key presses,
 * then checks the sheet's state object, the notifier behind it and the items on screen against
 * each other. A local scripted HTTP server stands in for the photo services and is shared by the
 * test functions, while each test makes its own preferences, notifier, engine and window. The
 * notifier is handed to the sheet before the sheet opens. Choosing a tile only stages it in the
 * state; the set button passes it on to the notifier, whereas the dim slider and the interval menu
 * write to the notifier directly.
 */
#include "support/fakedesktop.h"
#include "support/quiethttp.h"
#include "support/homescreens.h"
#include "home/bgtheme.h"
#include "home/customisesheetstate.h"
#include "home/homebackgroundnotifier.h"
#include "i18n/applocale.h"
#include "uikit/platformglyphs.h"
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


using namespace corvane;
using home::BgCategory;
using home::BgTheme;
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

// Walks up the parents because opacity is not inherited as a value: an item at 1 under a parent at
// 0 paints nothing yet still reports 1. Size and clipping are not looked at, so callers about to
// click also test the width.
bool shown(QQuickItem *item)
{
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        if (!it->isVisible() || it->opacity() == 0)
            return false;
    }
    // A null item skips the loop and counts as not shown, so a "not shown" check passes for an
    // item that doesn't exist as well as for a hidden one.
    return item != nullptr;
}

} // namespace

// The home background's customise sheet under the test display: its body builds, it reads the
// background in force, and a tile tapped and set becomes the background.
class CustomiseSheetTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot once before the test functions, so what it sets up holds for all of
    // them.
    void initTestCase();
    void tappedTileIsSetAsTheBackground();
    void warmUpFetchesAheadOfTheGrid();
    void toolsPanelWritesAtOnce();
    void modeControlAndSetButtonLook();

private:
    // The sheet opened over a window for the background; its state once the body is built.
    struct Shown {
        // Declared before root so that it is destroyed after it: members go in reverse order, and
        // QML objects must not outlive their engine.
        std::unique_ptr<QQmlEngine> engine;
        std::unique_ptr<QObject> root;
        // The window and the sheet are borrowed from root and are valid only as long as it is.
        QQuickWindow *window = nullptr;
        QObject *sheet = nullptr;
        CustomiseSheetState *state = nullptr;
        // Looks the item up afresh on each call, so delegates and menu entries made after the
        // sheet opened are found too.
        QQuickItem *item(const QString &name) const { return testsupport::findItem(window->contentItem(), name); }
    };
    // Not a slot, so Qt Test doesn't run it as a test. The notifier is borrowed and has to outlive
    // ui, which is why the tests declare it first.
    bool show(Shown &ui, HomeBackgroundNotifier *background);

    testsupport::ScriptedHttpServer m_server;
    // Asked first for every request; an answer given here replaces the photo.
    std::function<std::optional<testsupport::ScriptedResponse>(const testsupport::RecordedRequest &)> m_override;
    // Kept so that an override can send the same picture in another way, for instance stopping at
    // half its size.
    QByteArray m_photo;
};

void CustomiseSheetTest::initTestCase()
{
    // Moves the standard writable locations to test directories, away from the user's own settings
    // and files.
    QStandardPaths::setTestModeEnabled(true);
    // Thumbnails and downloads come from here: one photo for every address.
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray photo;
    QBuffer buffer(&photo);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    // Copied after the save, since the buffer writes into the local array and an earlier copy
    // would be empty.
    m_photo = photo;
    // The override is read at each request, not when the handler is installed, so a test can set
    // or clear it while the server runs. An override that returns nullopt lets the request fall
    // through to the photo.
    m_server.setHandler([this, photo](const testsupport::RecordedRequest &request) {
        if (m_override)
            if (auto answer = m_override(request))
                return answer;
        // Wrapped in an optional so that both returns give the lambda the same deduced type.
        return std::optional(testsupport::ScriptedResponse::ok(photo, "image/jpeg"));
    });
    // Comes before the base URLs below, which are taken from the listening server.
    QVERIFY(m_server.listen());
    // The host table is one shared instance, so this single pass redirects the services for every
    // test that follows.
    for (const QLatin1StringView service : {home::BgHosts::stockPhoto, home::BgHosts::stockPhotoWeb,
                                            home::BgHosts::placeholderPhoto, home::BgHosts::gradientPhoto,
                                            home::BgHosts::pinImages, home::BgHosts::pinVideos})
        platform::ServiceHosts::instance().setBaseUrl(QString(service), m_server.url("/"));
    // Fixed to English because later checks compare whole literals such as "Dim 35%".
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en")));
    uikit::PlatformGlyphs::loadFonts();
}

// Follows one tile from staged to applied. It opens the sheet step by step instead of through
// show(), so that a failure points at the exact step.
void CustomiseSheetTest::tappedTileIsSetAsTheBackground()
{
    // A body that fails to build, or a binding that throws, fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "Cannot instantiate|TypeError|ReferenceError|not ready|Unable to assign|is not a function|Required property|Binding loop")));
    platform::PrefsStore prefs;
    platform::PrefsStore::setInstance(&prefs);
    // Runs on every exit, including the early return of a failed QVERIFY. Being declared after
    // prefs, it clears the shared pointer before the store is destroyed.
    const auto restore = qScopeGuard([] { platform::PrefsStore::setInstance(nullptr); });
    // The platform's dark setting is pinned to false and documents go to a scratch directory, so
    // the result doesn't depend on the machine.
    HomeBackgroundNotifier background({.prefs = &prefs, .http = testsupport::quietHttp(), .documentsDir = testsupport::makeScratchDir(QStringLiteral("customise-sheet")), .platformDark = [] { return false; }});
    const QString applied = QStringLiteral("sol_midnight");
    // Applied before the sheet exists, so the appliedId checked below has to come from the
    // notifier.
    background.applySolid(home::bgThemeById(applied), true, true);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Attached ahead of create(), because bindings are already evaluated while the objects are
    // being built.
    testsupport::attachPosterBackgrounds(engine);
    testsupport::quietDesktop().attachTo(engine);
    QQmlComponent component(&engine);
    // The address given with the inline source is the base for relative paths in it and the name
    // that shows up in error messages.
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
    // The assignment sits inside the condition so that each poll reads the property again; once
    // the wait passes, state holds the non-null value.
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
    // At least two rows are needed for the search below: if the applied colour is row 0 the loop
    // stops at row 1, otherwise it stops at row 0 at once.
    QTRY_VERIFY(themes->rowCount() > 1);
    int row = 0;
    const auto idAt = [&](int r) { return themes->index(r, 0).data(home::ThemeGridModel::ThemeIdRole).toString(); };
    while (idAt(row) == applied)
        ++row;
    const QString chosen = idAt(row);
    // An entry without a solid colour here would mean that the category change hadn't reached the
    // model.
    QVERIFY(home::bgThemeById(chosen).solidColor.has_value());
    QQuickItem *tile = nullptr;
    // The view returns null for a row whose delegate isn't made yet, so the call is repeated on
    // each poll. It stands first in the condition so that the later tests see the fresh pointer,
    // and the width test keeps the click from landing on an item not yet laid out.
    QTRY_VERIFY(QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, tile), Q_ARG(int, row)) && tile
                && shown(tile) && tile->width() > 0);
    // Ties the view's row to the model's row; the click would otherwise stage a different theme
    // from the one compared below.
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
    // The same check item that stood at 0.85 while pending becomes fully opaque once its theme is
    // the applied one.
    QTRY_COMPARE(check->opacity(), 1.0);
    QVERIFY(shown(check));
}

// Builds the window and opens the sheet for the tests that don't examine the opening itself. It
// returns false rather than using QVERIFY, whose bare return doesn't fit a bool function and
// wouldn't stop the caller. After false, ui may be only partly filled, so callers wrap the call in
// QVERIFY.
bool CustomiseSheetTest::show(Shown &ui, HomeBackgroundNotifier *background)
{
    ui.engine = std::make_unique<QQmlEngine>();
    ui.engine->addImportPath(QStringLiteral("qrc:/"));
    testsupport::attachPosterBackgrounds(*ui.engine);
    testsupport::quietDesktop().attachTo(*ui.engine);
    // Can be local: the object it creates belongs to root, and the engine lives on in ui.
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
    // Waits for the opened flag and the state together and stores the state on each poll, so a
    // true result means ui.state is not null. Running out of time gives false.
    return QTest::qWaitFor([&] {
        ui.state = ui.sheet->property("sheetState").value<CustomiseSheetState *>();
        return ui.sheet->property("opened").toBool() && ui.state;
    });
}

// Shows that thumbnails are requested without a tile asking for them: the last warmed address
// belongs to a row that has no delegate, and its request still arrives.
void CustomiseSheetTest::warmUpFetchesAheadOfTheGrid()
{
    platform::PrefsStore prefs;
    HomeBackgroundNotifier background({.prefs = &prefs, .http = testsupport::quietHttp(), .documentsDir = testsupport::makeScratchDir(QStringLiteral("customise-warm")), .platformDark = [] { return false; }});
    Shown ui;
    QVERIFY(show(ui, &background));
    // Compares only the encoded path and query, because the scheme and host of a theme's address
    // needn't match the local server's. The recorded requests are read on each call, so the check
    // can be polled.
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
    // A copy, so the category change further down can't alter the list being checked.
    const QStringList warm = ui.state->warmUrls();
    QQuickItem *grid = ui.item(QStringLiteral("themeGrid"));
    QVERIFY(grid);
    // The row is found by its thumbnail address instead of being taken as 47, so entries and
    // fetched addresses needn't pair up one to one.
    int lastRow = 0;
    while (ui.state->grid().themes().at(lastRow).resolvedThumb() != warm.last())
        ++lastRow;
    // The view must know all the model's rows first; otherwise the null item below could just mean
    // that the row hadn't arrived.
    QTRY_COMPARE(grid->property("count").toInt(), ui.state->grid().rowCount({}));
    QQuickItem *last = nullptr;
    QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, lastRow));
    QVERIFY(!last);
    // Each address gets its own wait, and a failure prints the one that was never requested.
    for (const QString &url : warm)
        QTRY_VERIFY2(requested(url), qPrintable(url));

    // A video's tile: its thumbnail from the network under the play badge.
    ui.state->setSelectedCategory(int(BgCategory::videos));
    QQuickItem *video = nullptr;
    // Index 0 may still hold a tile of the previous category, so the tile's id has to match the
    // model's first video before its parts are examined.
    QTRY_VERIFY(QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, video), Q_ARG(int, 0)) && video
                && video->property("themeId").toString() == ui.state->grid().themes().first().id);
    QVERIFY(shown(testsupport::findItem(video, QStringLiteral("tilePlayBadge"))));
    QTRY_VERIFY(shown(testsupport::findItem(video, QStringLiteral("tileThumb"))));
    QVERIFY(!shown(testsupport::findItem(video, QStringLiteral("tileBroken"))));
}

// Covers the tools panel from closed to open and back: dim and blur, the search row and the
// automatic change card, each checked in the item and in the state or notifier behind it.
void CustomiseSheetTest::toolsPanelWritesAtOnce()
{
    // Applies to the current test function only, so each test that wants it sets it again.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "TypeError|ReferenceError|Unable to assign|is not a function|Required property|Binding loop")));
    platform::PrefsStore prefs;
    HomeBackgroundNotifier background({.prefs = &prefs, .http = testsupport::quietHttp(), .documentsDir = testsupport::makeScratchDir(QStringLiteral("customise-tools")), .platformDark = [] { return false; }});
    // Set before the sheet opens, so the first summary must already show them: 0.35 reads as 35%,
    // and 6.6 is rounded to 7px rather than cut to 6.
    background.setOverlayOpacity(0.35);
    background.setBlur(6.6);
    Shown ui;
    QVERIFY(show(ui, &background));
    QQuickItem *header = ui.item(QStringLiteral("toolsHeader"));
    QQuickItem *panel = ui.item(QStringLiteral("toolsPanel"));
    QVERIFY(header && panel);
    QVERIFY(shown(header));
    // A closed panel is measured by its height, which is 0 when closed and grows on opening.
    QCOMPARE(panel->height(), 0.0);
    QCOMPARE(ui.item(QStringLiteral("toolsSummary"))->property("text").toString(),
             QStringLiteral("Dim 35%  ·  Blur 7px"));

    testsupport::click(ui.window, header);
    QTRY_VERIFY(ui.state->toolsOpen());
    // The bound only tells an open panel from a closed one; it doesn't fix the layout's exact
    // height.
    QTRY_VERIFY2(panel->height() > 100, qPrintable(QString::number(panel->height())));
    QVERIFY(ui.state->toolsOpen());
    QCOMPARE(ui.item(QStringLiteral("dimControlValue"))->property("text").toString(), QStringLiteral("35%"));
    QCOMPARE(ui.item(QStringLiteral("blurControlValue"))->property("text").toString(), QStringLiteral("7px"));

    // Over the default the sliders stay put; over another entry a press at the dim slider's end
    // stores the most dimming there is, and the summary follows.
    QQuickItem *dim = ui.item(QStringLiteral("dimControlSlider"));
    QVERIFY(dim);
    QVERIFY(!dim->isEnabled());
    // Two pixels inside the right edge at mid height, so a slider 200 by 20 is pressed at (198,
    // 10) in its own coordinates. The point is used again after the tile is staged, which relies
    // on the slider keeping its place.
    const QPoint end = dim->mapToScene(QPointF(dim->width() - 2, dim->height() / 2)).toPoint();
    QTest::mouseClick(ui.window, Qt::LeftButton, {}, end);
    QCOMPARE(background.overlayOpacity(), 0.35);
    // Nor does the preview show them over the default; over the staged entry it does.
    QVERIFY(!shown(ui.item(QStringLiteral("previewBlur"))));
    QVERIFY(!shown(ui.item(QStringLiteral("previewDim"))));
    // Called directly, so the tile needn't be scrolled into view; the effect wanted here is only
    // that an entry is staged.
    ui.state->onTileSelected(QStringLiteral("sol_midnight"));
    QTRY_VERIFY(dim->isEnabled());
    QVERIFY(shown(ui.item(QStringLiteral("previewBlur"))));
    QCOMPARE(ui.item(QStringLiteral("previewDim"))->opacity(), 0.35);
    QCOMPARE(ui.item(QStringLiteral("previewLabel"))->property("text").toString(),
             home::themeLabel(home::bgThemeById(QStringLiteral("sol_midnight"))));
    QTest::mouseClick(ui.window, Qt::LeftButton, {}, end);
    // The press falls just short of the slider's end, so only a lower bound is asked of the raw
    // value; the summary below settles the rounded figure.
    QTRY_VERIFY(background.overlayOpacity() > 0.65);
    QTRY_COMPARE(ui.item(QStringLiteral("toolsSummary"))->property("text").toString(),
                 QStringLiteral("Dim 70%  ·  Blur 7px"));
    QVERIFY(background.themeId() != QStringLiteral("sol_midnight")); // still only staged

    // The search row filters the grid; its clear button empties it.
    const int all = ui.state->grid().rowCount({});
    QQuickItem *search = ui.item(QStringLiteral("themeSearch"));
    testsupport::click(ui.window, search);
    // Key events go to the item with focus, so typing has to wait for it.
    QTRY_VERIFY(search->hasActiveFocus());
    for (const char c : QByteArrayView("midnight"))
        QTest::keyClick(ui.window, c);
    QTRY_COMPARE(ui.state->query(), QStringLiteral("midnight"));
    QVERIFY(ui.state->grid().rowCount({}) < all);
    QQuickItem *clear = ui.item(QStringLiteral("clearThemeSearch"));
    QTRY_VERIFY(shown(clear));
    testsupport::click(ui.window, clear);
    QTRY_VERIFY(ui.state->query().isEmpty());
    // The field's text and the state's query are separate values, so both are checked after
    // clearing.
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
    // The entries are named by minutes, so 120 is the two hour choice. It is looked up again on
    // each poll, as the entry may not exist until the menu has opened.
    QTRY_VERIFY((twoHours = ui.item(QStringLiteral("interval_120"))) && shown(twoHours) && twoHours->width() > 0);
    testsupport::click(ui.window, twoHours);
    QTRY_COMPARE(background.autoRotateMinutes(), 120);
    QVERIFY(background.autoRotateEnabled());
    QTRY_VERIFY(shown(dot));
    QCOMPARE(ui.item(QStringLiteral("autoState"))->property("text").toString(),
             CustomiseSheetState::themesText(QStringLiteral("bg_auto_2_hours")));

    // Closing the panel closes the card and drops a search.
    ui.state->setQuery(QStringLiteral("midnight"));
    // The card is still open from the steps above and a query has just been set, so this one click
    // has both to undo.
    testsupport::click(ui.window, header);
    QTRY_COMPARE(panel->height(), 0.0);
    QVERIFY(!ui.state->autoCardOpen());
    QVERIFY(ui.state->query().isEmpty());
    QCOMPARE(search->property("text").toString(), QString());
}

// Checks looks as well as state: the three mode segments first, then the set button when absent,
// staged and downloading. The mode is left at 2, so the photos set at the end go to the dark slot.
void CustomiseSheetTest::modeControlAndSetButtonLook()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(
        "TypeError|ReferenceError|Unable to assign|is not a function|Required property|Binding loop")));
    platform::PrefsStore prefs;
    HomeBackgroundNotifier background({.prefs = &prefs, .http = testsupport::quietHttp(), .documentsDir = testsupport::makeScratchDir(QStringLiteral("customise-look")), .platformDark = [] { return false; }});
    // The override lives in the test object and would outlast this function, so it is cleared on
    // every way out.
    const auto restore = qScopeGuard([this] { m_override = {}; });
    Shown ui;
    QVERIFY(show(ui, &background));
    const QColor accent = ui.sheet->property("accent").value<QColor>();
    // An alpha of 51 out of 255 is 0.2, the accent at a fifth of full strength.
    const QColor glow(QColor::fromRgba(qRgba(accent.red(), accent.green(), accent.blue(), 51)));
    const QColor secondary = ui.sheet->property("secondary").value<QColor>();
    // Allows 0.02 on each channel, about five steps of 255, which absorbs rounding: 0.35 stored in
    // eight bits is 89/255, or 0.349. Alpha counts too, so the glow at 0.2 is never taken for
    // transparent.
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.redF() - b.redF()) < 0.02 && qAbs(a.greenF() - b.greenF()) < 0.02
               && qAbs(a.blueF() - b.blueF()) < 0.02 && qAbs(a.alphaF() - b.alphaF()) < 0.02;
    };
    const auto segment = [&](int i) { return ui.item(QStringLiteral("modeSegment%1").arg(i)); };
    const auto fill = [&](int i) { return segment(i)->property("color").value<QColor>(); };
    // The border is a grouped property, so it is read as an object first and its colour from that.
    const auto ring = [&](int i) {
        return segment(i)->property("border").value<QObject *>()->property("color").value<QColor>();
    };
    const auto label = [&](int i) { return ui.item(QStringLiteral("modeLabel%1").arg(i)); };
    const QColor accentRing(QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.35));
    // The accent moved until it reads on the chosen segment (measured on the rendered sheet by the
    // program's contrast test).
    QQuickItem *control = ui.item(QStringLiteral("modeControl"));
    QVERIFY(control);
    const QColor ink = control->property("chosenInk").value<QColor>();
    QVERIFY(ink.isValid());
    // The chosen segment: the glow, an accent ring, its icon and text in that accent and semibold;
    // the others bare, in the secondary colour.
    const auto chosenIs = [&](int chosen) {
        for (int i = 0; i < 3; ++i) {
            const bool on = i == chosen;
            const QFont font = label(i)->property("font").value<QFont>();
            // Tests both directions: the chosen segment must have the look and the others must
            // lack it, so two segments highlighted at once fail. It returns false instead of
            // failing outright so that the caller can poll through the fade.
            if (!near(fill(i), on ? glow : QColor(0, 0, 0, 0)) || near(ring(i), accentRing) != on
                || (font.weight() == QFont::DemiBold) != on
                || !near(label(i)->property("color").value<QColor>(), on ? ink : secondary))
                return false;
        }
        return true;
    };
    QVERIFY(segment(0) && segment(2) && label(0));
    QCOMPARE(ui.state->mode(), 0);
    QTRY_VERIFY(chosenIs(0));
    QCOMPARE(segment(0)->height(), 36.0);

    // A tap chooses; the look follows.
    testsupport::click(ui.window, segment(1));
    QTRY_COMPARE(ui.state->mode(), 1);
    QTRY_VERIFY(chosenIs(1));
    // It fades over rather than jumping: right after the change nothing has moved yet.
    ui.state->setMode(2);
    // Nothing may run the event loop between the mode change and these two checks, or the fade
    // would already have moved on.
    QVERIFY(near(fill(1), glow));
    QVERIFY(near(fill(2), QColor(0, 0, 0, 0)));
    QTRY_VERIFY(chosenIs(2));

    // The set button: absent until something is staged, then sliding open beside the add-photo
    // button, with its check mark, its label for the dark slot and the accent's glow under it.
    QQuickItem *set = ui.item(QStringLiteral("setBackground"));
    QQuickItem *addPhoto = ui.item(QStringLiteral("addPhoto"));
    QQuickItem *row = set->parentItem();
    QVERIFY(set && addPhoto && row);
    QVERIFY(!shown(set));
    // With nothing staged the add-photo button takes the whole row.
    QTRY_COMPARE(addPhoto->width(), row->width());
    QCOMPARE(ui.item(QStringLiteral("addPhotoLabel"))->property("font").value<QFont>().pixelSize(), 15);
    QCOMPARE(addPhoto->height(), 50.0);

    QList<BgTheme> images;
    for (const BgTheme &theme : home::kAllBgThemes())
        if (theme.kind() == BgTheme::Kind::Image && theme.offeredIn(true) && images.size() < 2)
            images << theme;
    // The download loop below indexes both entries, so it needs two.
    QCOMPARE(images.size(), 2);
    ui.state->onTileSelected(images[0].id);
    QVERIFY(ui.state->hasUnappliedSelection());
    // Read before the event loop runs again: the button starts from zero width and slides open
    // from there.
    QCOMPARE(set->width(), 0.0);
    // Two equal buttons with a gap of 8: a row of 408 gives 200 each, with the add-photo button
    // starting at 208.
    QTRY_COMPARE(set->width(), (row->width() - 8) / 2);
    QVERIFY(shown(set));
    QCOMPARE(addPhoto->x(), set->width() + 8);
    QCOMPARE(addPhoto->width(), set->width());
    // The label drops from 15 to 13 pixels when its button shares the row.
    QCOMPARE(ui.item(QStringLiteral("addPhotoLabel"))->property("font").value<QFont>().pixelSize(), 13);
    QCOMPARE(ui.item(QStringLiteral("setLabel"))->property("text").toString(),
             CustomiseSheetState::themesText(QStringLiteral("bg_set_for_dark")));
    QVERIFY(shown(ui.item(QStringLiteral("setCheckIcon"))));
    QVERIFY(!shown(ui.item(QStringLiteral("setProgressRing"))));
    QQuickItem *shadow = ui.item(QStringLiteral("setShadow"));
    QVERIFY(shown(shadow));
    const QColor shadowColor = shadow->property("color").value<QColor>();
    // Rebuilt without its alpha, so only the colour is compared and the shadow may be translucent.
    QVERIFY(near(QColor::fromRgbF(shadowColor.redF(), shadowColor.greenF(), shadowColor.blueF()), accent));
    QVERIFY(shadow->property("radius").toReal() > 0);
    QQuickItem *setFill = ui.item(QStringLiteral("setFill"));
    QTRY_VERIFY(near(setFill->property("color").value<QColor>(), accent));

    // Set while the server holds the photo half sent: first without a length (no progress known,
    // the ring turns), then with one (the ring fills to the half).
    struct Hold {
        // Whether the answer carries a content length, without which the client can't work out a
        // fraction.
        bool withLength;
        bool indeterminate;
        // The arc expected in degrees: a fixed quarter turn of 90 when progress is unknown, and
        // 180, half of 360, when half has arrived.
        qreal sweep;
    };
    for (const Hold hold : {Hold{false, true, 90}, Hold{true, false, 180}}) {
        // Each pass takes its own image, because the first one is already the dark background when
        // the second pass starts.
        const BgTheme &theme = images[hold.withLength ? 1 : 0];
        // Shared between the test and the pending answer, so it stays alive for whichever lets go
        // last. Each pass has a new, closed gate.
        auto gate = std::make_shared<testsupport::ResponseGate>();
        // Captures by value, since it is called for later requests and mustn't depend on locals of
        // this pass.
        m_override = [photo = m_photo, gate, url = theme.imageUrl, withLength = hold.withLength](
                         const testsupport::RecordedRequest &request) -> std::optional<testsupport::ScriptedResponse> {
            // The request has only a path while the theme's address is complete, so the ends are
            // compared. Requests that don't match, such as those for other pictures, get the
            // ordinary photo at once.
            if (!url.endsWith(QString::fromLatin1(request.path)))
                return std::nullopt;
            auto answer = testsupport::ScriptedResponse::ok(photo, "image/jpeg");
            answer.sendContentLength = withLength;
            // Half the bytes go out and the rest waits for the gate, which keeps the download in
            // one steady state while the button is examined.
            answer.stallAfterBytes = photo.size() / 2;
            answer.gate = gate;
            return answer;
        };
        ui.state->onTileSelected(theme.id);
        QTRY_VERIFY(set->isEnabled());
        QTRY_COMPARE(set->width(), (row->width() - 8) / 2);
        testsupport::click(ui.window, set);
        QTRY_VERIFY(background.isDownloading());
        QQuickItem *progress = ui.item(QStringLiteral("setProgressRing"));
        // Asked only when the length is known; half the photo has then arrived, so the value
        // settles near 0.5.
        if (hold.withLength)
            QTRY_VERIFY(background.downloadProgress() > 0.45);
        QTRY_VERIFY(shown(progress));
        QVERIFY(!shown(ui.item(QStringLiteral("setCheckIcon"))));
        QCOMPARE(progress->property("indeterminate").toBool(), hold.indeterminate);
        QCOMPARE(progress->width(), 18.0);
        // The arc as drawn.
        QObject *arc = progress->findChild<QObject *>(QStringLiteral("ringArc"));
        QVERIFY(arc);
        // Polled because the arc may still be moving. Five degrees is about 0.014 of the circle,
        // so progress from roughly 0.487 to 0.513 passes for the half.
        QTRY_VERIFY2(qAbs(arc->property("sweepAngle").toReal() - hold.sweep) < 5,
                     qPrintable(QString::number(arc->property("sweepAngle").toReal())));
        QCOMPARE(ui.item(QStringLiteral("setLabel"))->property("text").toString(),
                 CustomiseSheetState::themesText(QStringLiteral("bg_downloading")));
        QVERIFY(!set->isEnabled());
        // While the button is disabled its fill keeps the accent's colour at 0.6 alpha, which
        // near() tells apart from the full accent.
        QTRY_VERIFY(near(setFill->property("color").value<QColor>(),
                         QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.6)));
        // Releases the second half; the download can't finish before this, so the checks above
        // don't race with its end.
        gate->open();
        QTRY_VERIFY(!background.isDownloading());
        QTRY_COMPARE(background.darkThemeId(), theme.id);
        QTRY_VERIFY(!shown(set));
        // Waits for the row to return to its resting layout, so the next pass starts from the same
        // place as the first.
        QTRY_COMPARE(addPhoto->width(), row->width());
    }
}

// Supplies main() with an application object and runs the slots. The moc output is included after
// it because a Q_OBJECT class defined in a .cpp has its generated code compiled there.
QTEST_MAIN(CustomiseSheetTest)
#include "customisesheettest.moc"
