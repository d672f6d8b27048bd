/*
 * Drives the style sheet's state against a style service and a preferences store, without any
 * window. The tests build the chain in one order: the store, the service that is given its
 * address, then the sheet on top of the service. Choices go in through the sheet and are read back
 * from the service or the store, while marks and captions are read from the sheet. Nothing here
 * loads stored values, so every service starts from the default style.
 */
#include "platform/prefsstore.h"
#include "video/subtitlestyle.h"
#include "video/subtitlestylesheetstate.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::video;

// The style sheet's marks and choices: the default style's marks and captions, a choice reaching
// the service and the stored preferences at once, slider steps, reset, and values no row offers.
class SubtitleStyleSheetTest : public QObject {
    Q_OBJECT
private slots:
    void defaultMarks();
    void choicesApplyAtOnce();
    void sliderSteps_data();
    void sliderSteps();
    void unofferedValuesMarkNothing();
};

void SubtitleStyleSheetTest::defaultMarks()
{
    platform::PrefsStore store;
    SubtitleStyleService service(&store);
    SubtitleStyleSheetState sheet(service);
    QCOMPARE(sheet.textColorIndex(), 0);
    QCOMPARE(sheet.backgroundColorIndex(), 0);
    // This is a row of the sheet's own list, not the number the service stores: the default weight
    // of 600 is row 2 here.
    QCOMPARE(sheet.weightIndex(), 2);  // Medium
    QCOMPARE(sheet.positionPill(), 2); // Bottom
    QCOMPARE(sheet.edgeIndex(), 1);    // Shadow
    QVERIFY(sheet.lyricsFallback());
    QCOMPARE(sheet.opacityCaption(), QStringLiteral("Background opacity \u00B7 68%"));
    QCOMPARE(sheet.fontSizeCaption(), QStringLiteral("Font size \u00B7 16 sp"));
    QCOMPARE(SubtitleStyleSheetState::textColors().size(), 9);
    QCOMPARE(SubtitleStyleSheetState::backgroundColors().size(), 8);
}

void SubtitleStyleSheetTest::choicesApplyAtOnce()
{
    platform::PrefsStore store;
    SubtitleStyleService service(&store);
    SubtitleStyleSheetState sheet(service);
    QSignalSpy changed(&service, &SubtitleStyleService::styleChanged);
    sheet.chooseTextColor(1);
    QCOMPARE(service.style().textColor, 0xFFFEE440u);
    // Counted before the later choices add signals of their own.
    QCOMPARE(changed.count(), 1);
    sheet.choosePositionPill(0);
    QCOMPARE(service.style().position, SubtitlePosition::Top);
    sheet.chooseEdge(3);
    sheet.chooseWeight(4);
    sheet.setLyricsFallback(false);
    // Row 4 is weight 900. It is read after the lyrics switch was set, so a later choice that
    // rebuilt the style from the defaults would show here.
    QCOMPARE(service.style().weight, 900);
    QVERIFY(!service.style().lyricsFallbackEnabled);
    // Opacity 0: no plate at all.
    sheet.setBackgroundOpacity(0);
    QVERIFY(!service.hasPlate());
    // Stored at once.
    QCOMPARE(store.value(QString(SubtitleStyleService::kWeightKey)).toInt(), SubtitleStyleService::weightIndex(900));
    // Reset brings every default back, lyrics fallback included.
    sheet.reset();
    QCOMPARE(service.style(), SubtitleStyle{});
    // The sheet's draft is checked beside the service's style, as a reset that reached only one of
    // them would leave the two apart.
    QCOMPARE(sheet.draft(), SubtitleStyle{});
    QCOMPARE(sheet.weightIndex(), 2);
    QVERIFY(sheet.lyricsFallback());
}

void SubtitleStyleSheetTest::sliderSteps_data()
{
    QTest::addColumn<double>("opacity");
    QTest::addColumn<double>("storedOpacity");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("storedSize");
    QTest::addRow("steps") << 0.42 << 0.4 << 20.6 << 21.0;
    // Values beyond an end are clamped, not refused: 1.7 becomes 1 and a size of 3 becomes 12. The
    // sheet's range of 12 to 32 is narrower than the 10 to 36 that loading accepts.
    QTest::addRow("past the ends") << 1.7 << 1.0 << 3.0 << 12.0;
    QTest::addRow("below zero and above 32") << -0.2 << 0.0 << 50.0 << 32.0;
}

void SubtitleStyleSheetTest::sliderSteps()
{
    QFETCH(double, opacity);
    QFETCH(double, storedOpacity);
    QFETCH(double, size);
    QFETCH(double, storedSize);
    platform::PrefsStore store;
    SubtitleStyleService service(&store);
    SubtitleStyleSheetState sheet(service);
    sheet.setBackgroundOpacity(opacity);
    sheet.setFontSize(size);
    // Doubles are compared with a relative tolerance, so 0.4 may carry a rounding error, but an
    // expected 0 has to be met exactly.
    QCOMPARE(service.style().backgroundOpacity, storedOpacity);
    QCOMPARE(service.style().fontSize, storedSize);
}

void SubtitleStyleSheetTest::unofferedValuesMarkNothing()
{
    platform::PrefsStore store;
    SubtitleStyleService service(&store);
    SubtitleStyle odd;
    odd.textColor = 0xFF123456;
    odd.weight = 500;
    // The odd values go in through the service because the sheet picks by row. The sheet is made
    // afterwards and takes its first marks from them.
    service.update(odd);
    SubtitleStyleSheetState sheet(service);
    QCOMPARE(sheet.textColorIndex(), -1);
    QCOMPARE(sheet.weightIndex(), -1);
    // The background was left at its default and keeps its mark: an unoffered value clears the
    // mark of its own row list alone.
    QCOMPARE(sheet.backgroundColorIndex(), 0);
}

QTEST_GUILESS_MAIN(SubtitleStyleSheetTest)
#include "subtitlestylesheettest.moc"
