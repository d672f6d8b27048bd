/*
 * Exercises the customise sheet's state on a real background notifier, without a view. A Fixture
 * joins preferences, HTTP client, notifier and sheet; the tests then act on the sheet as a user
 * would and read the result from the notifier, or change the notifier and read the sheet. Commit,
 * reset and undo may finish later, so their results are awaited, and an emptied pendingId() marks
 * the end of a commit. The service addresses are redirected before the first test because turning
 * on the automatic change starts a rotation.
 */
#include "home/bgtheme.h"
#include "home/customisesheetstate.h"
#include "home/homebackgroundnotifier.h"
#include "i18n/applocale.h"
#include "platform/httpclient.h"
#include "platform/prefsstore.h"
#include "platform/servicehosts.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using home::BgCategory;
using home::CustomiseSheetState;
using home::HomeBackgroundNotifier;

// The customise sheet: a tapped tile is only staged, the set button commits it to the slots of the
// mode, reset can be undone, chips hide empty categories, and the grid's columns follow the width.
class CustomiseSheetStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stagingAndCommitPerMode();
    void defaultInModeZeroResetsEverything();
    void resetThenUndoRestores();
    void chipsHideEmptyCategories();
    void gridColumns_data();
    void gridColumns();
    void toolsPanelAndSummary();
    void chosenIntervalTurnsTheChangeOn_data();
    void chosenIntervalTurnsTheChangeOn();
    void intervalLabels_data();
    void intervalLabels();
    void chipChangeWarmsItsThumbnails();
    void namesFollowALanguageChosenLater();

private:
    // The order of the members matters: the notifier holds pointers to the preferences and the
    // HTTP client, and the sheet is given the notifier. Members are destroyed in reverse order, so
    // each one goes before what it points to.
    struct Fixture {
        platform::PrefsStore prefs;
        platform::HttpClient http;
        std::unique_ptr<HomeBackgroundNotifier> bg;
        CustomiseSheetState sheet;
        // The name picks the scratch folder for documents; each test passes its own, so their
        // files stay apart.
        explicit Fixture(const QString &name)
        {
            HomeBackgroundNotifier::Services services{.http = &http};
            services.prefs = &prefs;
            services.documentsDir = testsupport::makeScratchDir(name);
            bg = std::make_unique<HomeBackgroundNotifier>(services);
            sheet.setBackground(bg.get());
        }
    };
};

void CustomiseSheetStateTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Turning the automatic change on rotates at once: its downloads go nowhere.
    for (const QLatin1StringView service : {home::BgHosts::stockPhoto, home::BgHosts::stockPhotoWeb,
                                            home::BgHosts::placeholderPhoto, home::BgHosts::gradientPhoto,
                                            home::BgHosts::pinImages, home::BgHosts::pinVideos})
        platform::ServiceHosts::instance().setBaseUrl(QString(service), QUrl(QStringLiteral("http://127.0.0.1:9/")));
}

void CustomiseSheetStateTest::stagingAndCommitPerMode()
{
    Fixture f(QStringLiteral("sheet-stage"));
    f.sheet.onTileSelected(QStringLiteral("sol_midnight"));
    QCOMPARE(f.sheet.pendingId(), QStringLiteral("sol_midnight"));
    QVERIFY(f.sheet.hasUnappliedSelection());
    QCOMPARE(f.sheet.previewTheme().id, QStringLiteral("sol_midnight"));
    QVERIFY(!f.bg->hasBackground()); // staged only
    f.sheet.commit();
    // The commit is over once nothing is staged any more; only then are the notifier's slots read.
    QTRY_VERIFY(f.sheet.pendingId().isEmpty());
    QCOMPARE(f.bg->themeId(), QStringLiteral("sol_midnight"));

    // The dark mode: separate slots; a commit reaches only the dark one.
    QSignalSpy messages(&f.sheet, &CustomiseSheetState::messageRequested);
    f.sheet.onTileSelected(QStringLiteral("sol_teal"));
    f.sheet.setMode(2);
    QVERIFY(f.sheet.pendingId().isEmpty()); // a mode change drops what was staged, and says so
    QCOMPARE(messages.size(), 1);
    // Choosing a single mode separates the two slots at once, before anything is committed in it.
    QVERIFY(!f.bg->sameForBoth());
    // Staged again, because the mode change dropped the first choice.
    f.sheet.onTileSelected(QStringLiteral("sol_teal"));
    f.sheet.commit();
    QTRY_VERIFY(f.sheet.pendingId().isEmpty());
    QCOMPARE(f.bg->themeFor(true).id, QStringLiteral("sol_teal"));
    // The light slot still has the entry from the first commit, which was made for both modes.
    QCOMPARE(f.bg->themeFor(false).id, QStringLiteral("sol_midnight"));

    // Staging the applied entry leaves nothing to commit.
    f.sheet.onTileSelected(QStringLiteral("sol_teal"));
    // The staged entry is compared with the slot of the current mode, so staging alone does not
    // count as a change.
    QVERIFY(!f.sheet.hasUnappliedSelection());
}

void CustomiseSheetStateTest::defaultInModeZeroResetsEverything()
{
    Fixture f(QStringLiteral("sheet-default"));
    // Fill the slots of the two single modes with different entries and add a blur, so that the
    // last commit has something to clear in each place.
    f.sheet.setMode(1);
    f.sheet.onTileSelected(QStringLiteral("sol_cream"));
    f.sheet.commit();
    QTRY_VERIFY(f.sheet.pendingId().isEmpty());
    f.sheet.setMode(2);
    f.sheet.onTileSelected(QStringLiteral("sol_teal"));
    f.sheet.commit();
    QTRY_VERIFY(f.sheet.pendingId().isEmpty());
    f.bg->setBlur(6);
    f.sheet.setMode(0);
    f.sheet.onTileSelected(QStringLiteral("default"));
    // Committing the default for both modes does more than replace the shown entry: the light
    // slot, the dark slot and the blur all go back to their defaults.
    f.sheet.commit();
    QTRY_VERIFY(f.sheet.pendingId().isEmpty());
    QVERIFY(!f.bg->hasBackground());
    QCOMPARE(f.bg->lightThemeId(), QStringLiteral("default"));
    QCOMPARE(f.bg->darkThemeId(), QStringLiteral("default"));
    QCOMPARE(f.bg->blur(), 0.0);
}

void CustomiseSheetStateTest::resetThenUndoRestores()
{
    Fixture f(QStringLiteral("sheet-undo"));
    f.sheet.onTileSelected(QStringLiteral("sol_midnight"));
    f.sheet.commit();
    QTRY_COMPARE(f.bg->themeId(), QStringLiteral("sol_midnight"));
    QSignalSpy messages(&f.sheet, &CustomiseSheetState::messageRequested);
    // The spy was made after the commit, so it counts only what the reset announces.
    f.sheet.reset();
    QTRY_VERIFY(!f.bg->hasBackground());
    QCOMPARE(messages.size(), 1);
    // Argument 0 is the message and argument 2 the action offered with it. Both are compared as
    // keys.
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("bg_reset_done"));
    QCOMPARE(messages.at(0).at(2).toString(), QStringLiteral("bg_undo"));
    // Nothing is passed in: the sheet itself has to remember what reset() removed.
    f.sheet.undoReset();
    QTRY_COMPARE(f.bg->themeId(), QStringLiteral("sol_midnight"));
}

void CustomiseSheetStateTest::chipsHideEmptyCategories()
{
    Fixture f(QStringLiteral("sheet-chips"));
    QList<int> shown;
    for (const QVariant &chip : f.sheet.chips())
        shown.append(chip.toMap().value(QStringLiteral("category")).toInt());
    // Emptiness is judged by what a chip would show, not by the rows filed under it. No entry is
    // filed under videos, yet the chip appears because the catalogue has videos; minimal has
    // nothing to show and is left out.
    QVERIFY(shown.contains(int(BgCategory::videos)));
    QVERIFY(shown.contains(int(BgCategory::solidColor)));
    QVERIFY(!shown.contains(int(BgCategory::minimal)));
    QVERIFY(!shown.contains(int(BgCategory::technology)));
    QCOMPARE(shown.first(), int(BgCategory::all));
    // A chip's grid only holds what it names, offered in the mode's brightness.
    f.sheet.setSelectedCategory(int(BgCategory::videos));
    // All 46 videos of the catalogue are offered in the sheet's starting mode.
    QCOMPARE(f.sheet.grid().rowCount({}), 46);
}

void CustomiseSheetStateTest::gridColumns_data()
{
    QTest::addColumn<double>("width");
    // The grid's height (0: not given).
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("columns");
    // The limits are 900, 650 and 430, each belonging to the larger column count; one less drops a
    // column. A height of 0 leaves the width alone to decide.
    QTest::addRow("900") << 900.0 << 0.0 << 5;
    QTest::addRow("899") << 899.0 << 0.0 << 4;
    QTest::addRow("650") << 650.0 << 0.0 << 4;
    QTest::addRow("649") << 649.0 << 0.0 << 3;
    QTest::addRow("430") << 430.0 << 0.0 << 3;
    QTest::addRow("429") << 429.0 << 0.0 << 2;
    // A row of four 222 wide is 268 high: in a grid 255 high, five of 178 (214 high) fit.
    QTest::addRow("888 in a tall grid") << 888.0 << 1000.0 << 4;
    QTest::addRow("888 in a grid 255 high") << 888.0 << 255.0 << 5;
    // No number of columns fits a height of 20. Even eight tiles are 888 / 8 = 111 wide and far
    // higher than that, so the count stops at 8 instead of growing further.
    QTest::addRow("888 in a grid too short for any row") << 888.0 << 20.0 << 8;
}

void CustomiseSheetStateTest::gridColumns()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, columns);
    QCOMPARE(CustomiseSheetState::themeGridColumns(width, height), columns);
}

void CustomiseSheetStateTest::toolsPanelAndSummary()
{
    Fixture f(QStringLiteral("sheet-tools"));
    f.bg->setOverlayOpacity(0.35);
    f.bg->setBlur(6.6);
    // The opacity is shown as a percentage and the blur in whole pixels, rounded: 6.6 becomes 7,
    // and 2.2 below becomes 2.
    QCOMPARE(f.sheet.toolsSummary(), QStringLiteral("Dim 35%  ·  Blur 7px"));
    QSignalSpy summary(&f.sheet, &CustomiseSheetState::selectionChanged);
    f.bg->setBlur(2.2);
    // The blur was changed on the notifier, not through the sheet, so the sheet has to pass the
    // change on for the summary to be read again.
    QVERIFY(!summary.isEmpty());
    QCOMPARE(f.sheet.toolsSummary(), QStringLiteral("Dim 35%  ·  Blur 2px"));

    // Dim and blur stay put while the default is previewed.
    QVERIFY(!f.sheet.adjustEnabled());
    // Nothing is committed here: whether the controls are enabled follows the staged entry, not
    // the applied one.
    f.sheet.onTileSelected(QStringLiteral("sol_midnight"));
    QVERIFY(f.sheet.adjustEnabled());
    f.sheet.onTileSelected(QStringLiteral("default"));
    QVERIFY(!f.sheet.adjustEnabled());

    // Closing the panel drops the search and the card; the grid is whole again.
    const int all = f.sheet.grid().rowCount({});
    f.sheet.toggleAutoCard();
    QVERIFY(!f.sheet.autoCardOpen()); // not without the panel
    f.sheet.toggleTools();
    f.sheet.toggleAutoCard();
    // Capitals and surrounding blanks do not matter: this still finds the midnight entries and
    // narrows the grid.
    f.sheet.setQuery(QStringLiteral("  MIDNIGHT "));
    QVERIFY(f.sheet.autoCardOpen());
    QVERIFY(f.sheet.grid().rowCount({}) > 0);
    QVERIFY(f.sheet.grid().rowCount({}) < all);
    f.sheet.toggleTools();
    QVERIFY(!f.sheet.toolsOpen());
    QVERIFY(!f.sheet.autoCardOpen());
    QVERIFY(f.sheet.query().isEmpty());
    QCOMPARE(f.sheet.grid().rowCount({}), all);
    f.sheet.toggleTools();
    // Opening the panel again does not bring the card back; closing it really dropped that state.
    QVERIFY(!f.sheet.autoCardOpen());
}

void CustomiseSheetStateTest::chosenIntervalTurnsTheChangeOn_data()
{
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<int>("minutes");
    // 0 is a valid interval, a change at every opening, and must not be taken for "off".
    QTest::addRow("off, every opening") << false << 0;
    QTest::addRow("off, daily") << false << 1440;
    QTest::addRow("on, two hours") << true << 120;
}

void CustomiseSheetStateTest::chosenIntervalTurnsTheChangeOn()
{
    QFETCH(bool, enabledBefore);
    QFETCH(int, minutes);
    Fixture f(QStringLiteral("sheet-interval"));
    // Checked before the choice, so the row marked as off really starts off.
    f.bg->setAutoRotateEnabled(enabledBefore);
    QCOMPARE(f.bg->autoRotateEnabled(), enabledBefore);
    // Choosing an interval does two things: it stores the minutes and turns the automatic change
    // on, or leaves it on.
    f.sheet.chooseInterval(minutes);
    QCOMPARE(f.bg->autoRotateMinutes(), minutes);
    QVERIFY(f.bg->autoRotateEnabled());
}

void CustomiseSheetStateTest::intervalLabels_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("key");
    QTest::addRow("0") << 0 << QStringLiteral("bg_auto_every_open");
    QTest::addRow("30") << 30 << QStringLiteral("bg_auto_30_min");
    QTest::addRow("120") << 120 << QStringLiteral("bg_auto_2_hours");
    QTest::addRow("1440") << 1440 << QStringLiteral("bg_auto_daily");
    // 45 has no label of its own and takes the one for 30, so an unusual stored value still reads
    // as something.
    QTest::addRow("45 stored") << 45 << QStringLiteral("bg_auto_30_min");
}

void CustomiseSheetStateTest::intervalLabels()
{
    QFETCH(int, minutes);
    QFETCH(QString, key);
    QCOMPARE(CustomiseSheetState::autoIntervalLabel(minutes), key);
}

void CustomiseSheetStateTest::chipChangeWarmsItsThumbnails()
{
    Fixture f(QStringLiteral("sheet-warm"));
    // Made after the fixture, so anything the sheet announced while being set up is not counted.
    QSignalSpy warmed(&f.sheet, &CustomiseSheetState::warmUrlsChanged);
    f.sheet.setSelectedCategory(int(BgCategory::videos));
    QCOMPARE(warmed.size(), 1);
    const QStringList urls = f.sheet.warmUrls();
    QCOMPARE(urls.size(), 46);
    // The addresses follow the order of the grid, so the tiles at the top are fetched first.
    QCOMPARE(urls.first(), f.sheet.grid().themes().first().resolvedThumb());
    f.sheet.setSelectedCategory(int(BgCategory::all));
    QCOMPARE(warmed.size(), 2);
    // The full grid has far more entries than this, so warming stops at 48 addresses. The 46
    // videos stayed under that limit and were all included.
    QCOMPARE(f.sheet.warmUrls().size(), 48);
    // The same offered entries again: nothing new to fetch.
    f.sheet.warmThumbs();
    QCOMPARE(warmed.size(), 2);
}

// A sheet made in one language and shown after another is chosen names its themes, the previewed
// one and each tile, in the new language, and says so.
void CustomiseSheetStateTest::namesFollowALanguageChosenLater()
{
    i18n::AppLocaleSource &source = i18n::AppLocaleSource::instance();
    const i18n::AppLocale before = source.locale();
    // The locale is shared by the whole process. The guard puts it back on every way out,
    // including the early return of a failed check.
    const auto restored = qScopeGuard([&] { source.setLocale(before); });
    // Set before the fixture is built, so that the sheet takes its first names in English.
    source.setLocaleTag(QStringLiteral("en"));
    Fixture f(QStringLiteral("sheet-language"));
    QAbstractItemModel &grid = *f.sheet.themesModel();
    // Watches the model for the whole test and reports inconsistent signals or indexes as test
    // failures.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Looks the tile up by id, since its row is not fixed. A missing tile gives an empty string,
    // which fails the comparison.
    const auto tileLabel = [&grid](const QString &id) {
        for (int row = 0; row < grid.rowCount(); ++row)
            if (grid.index(row, 0).data(home::ThemeGridModel::ThemeIdRole).toString() == id)
                return grid.index(row, 0).data(home::ThemeGridModel::LabelRole).toString();
        return QString();
    };
    QString shown = f.sheet.previewLabel();
    QCOMPARE(tileLabel(QStringLiteral("default")), shown);
    // Two changes in a row: each new name is compared with the one shown before it, so the sheet
    // has to follow more than the first change.
    for (const char *tag : {"de", "ar"}) {
        // New spies for each language, so signals from the change before cannot satisfy the
        // checks.
        QSignalSpy selection(&f.sheet, &CustomiseSheetState::selectionChanged);
        QSignalSpy labels(&grid, &QAbstractItemModel::dataChanged);
        source.setLocaleTag(QString::fromLatin1(tag));
        const QString name = home::themeLabel(home::bgThemeById(QStringLiteral("default")));
        // If both languages used the same name, a sheet that never updated would pass the checks
        // below.
        QVERIFY2(name != shown, tag);
        // Told of it, and reading the new names.
        QVERIFY(!selection.isEmpty());
        QCOMPARE(f.sheet.previewLabel(), name);
        QVERIFY(!labels.isEmpty());
        // Argument 2 of dataChanged is the list of changed roles. The label role has to be named
        // in it; an empty list, which Qt reads as all roles, would not pass.
        QVERIFY(labels.constLast().at(2).value<QList<int>>().contains(home::ThemeGridModel::LabelRole));
        QCOMPARE(tileLabel(QStringLiteral("default")), name);
        shown = name;
    }
}

QTEST_GUILESS_MAIN(CustomiseSheetStateTest)
#include "customisesheetstatetest.moc"
