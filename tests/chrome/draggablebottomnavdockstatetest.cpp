/*
 * Follows the bottom dock through drags, parking, expanding and a restart, using its numbers alone
 * and no window. A dock is given its width first, then usually restores its place; a drag is a run
 * of updateExpandedDrag calls closed by finishExpandedDrag, which decides whether the dock parks.
 * The results are read in three places that have to agree: the dock itself, the shared ChromeFlags
 * and the two keys in the store.
 */
#include "chrome/chromeflags.h"
#include "chrome/draggablebottomnavdockstate.h"
#include "platform/prefsstore.h"

#include <QStandardPaths>
#include <QTest>

using namespace corvane;
using chrome::DraggableBottomNavDockState;
using Edge = chrome::DraggableBottomNavDockState::Edge;

// The dock's place along the bottom: drags that move it, park it at an edge and bring it back,
// the full-width pill's rubber band, and what is stored and read back.
class DraggableBottomNavDockStateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void dropNearAnEdgeParksAndTheHandleBringsItBack_data();
    void dropNearAnEdgeParksAndTheHandleBringsItBack();
    void aFullWidthPillRubberBandsAndParksPast48_data();
    void aFullWidthPillRubberBandsAndParksPast48();
    void storedPlaceIsReadBackClamped_data();
    void storedPlaceIsReadBackClamped();
    void handleDragsOutwardsDoNothing();

private:
    // Shared by all tests through setInstance and emptied in init, so no place stored by one row
    // reaches the next.
    platform::PrefsStore m_store;
};

void DraggableBottomNavDockStateTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    platform::PrefsStore::setInstance(&m_store);
}

void DraggableBottomNavDockStateTest::init()
{
    m_store.clear();
    // The flag lives in a process-wide object that outlasts each dock; a row that ends parked,
    // such as "right" in storedPlaceIsReadBackClamped, would otherwise leave it set.
    chrome::ChromeFlags::instance().setDockCollapsed(false);
}

void DraggableBottomNavDockStateTest::dropNearAnEdgeParksAndTheHandleBringsItBack_data()
{
    // The drag is counted from the centred place at 220, so -210 ends at 10. A left of 18 or less
    // parks and 19 does not. An expanded pill comes back 12 from its edge, which on the right is
    // 440 - 12 = 428.
    QTest::addColumn<double>("drag");
    QTest::addColumn<int>("edge");
    QTest::addColumn<double>("leftAfterExpand");
    // 1000 wide: the pill is 560, 440 to move in, starting centred at 220.
    QTest::addRow("10 from the left") << -210.0 << int(DraggableBottomNavDockState::Left) << 12.0;
    QTest::addRow("18 from the left still parks") << -202.0 << int(DraggableBottomNavDockState::Left) << 12.0;
    QTest::addRow("19 from the left stays") << -201.0 << int(DraggableBottomNavDockState::None) << 19.0;
    QTest::addRow("10 from the right") << 210.0 << int(DraggableBottomNavDockState::Right) << 428.0;
    // The drag runs far beyond the space there is, yet it parks and comes back like the short one.
    QTest::addRow("far past the left edge") << -5000.0 << int(DraggableBottomNavDockState::Left) << 12.0;
}

void DraggableBottomNavDockStateTest::dropNearAnEdgeParksAndTheHandleBringsItBack()
{
    QFETCH(double, drag);
    QFETCH(int, edge);
    QFETCH(double, leftAfterExpand);
    DraggableBottomNavDockState dock;
    dock.setAvailableWidth(1000);
    // Nothing is stored yet, so the fraction is 0.5 and the pill starts at 440 * 0.5 = 220.
    dock.restorePosition();
    QCOMPARE(dock.pillWidth(), 560.0);
    QCOMPARE(dock.pillLeft(), 220.0);
    // Two steps, as a pointer sends them.
    dock.updateExpandedDrag(drag / 2);
    dock.updateExpandedDrag(drag / 2);
    QVERIFY(dock.dragging());
    // Parking is decided at the drop: the edge, the shared flag and both stored values are checked
    // after this call.
    dock.finishExpandedDrag();
    QVERIFY(!dock.dragging());
    QCOMPARE(int(dock.collapsedEdge()), edge);
    QCOMPARE(chrome::ChromeFlags::instance().isDockCollapsed(), edge != DraggableBottomNavDockState::None);
    const QString stored = edge == DraggableBottomNavDockState::Left    ? QStringLiteral("left")
                           : edge == DraggableBottomNavDockState::Right ? QStringLiteral("right")
                                                                        : QString();
    // A missing key reads as an empty text here, which is what a pill that stayed expanded has to
    // leave.
    QCOMPARE(m_store.getString(DraggableBottomNavDockState::edgeKey).value_or(QString()), stored);
    QVERIFY(m_store.getDouble(DraggableBottomNavDockState::fractionKey).has_value());

    // Called for the row that did not park as well; there it has to leave the pill at 19.
    dock.expandFromEdge();
    QCOMPARE(int(dock.collapsedEdge()), int(DraggableBottomNavDockState::None));
    QVERIFY(!chrome::ChromeFlags::instance().isDockCollapsed());
    QCOMPARE(dock.pillLeft(), leftAfterExpand);
    // Expanding removes the edge key altogether, so a later start finds nothing to park by.
    QVERIFY(!m_store.contains(DraggableBottomNavDockState::edgeKey));
    QCOMPARE(*m_store.getDouble(DraggableBottomNavDockState::fractionKey), dock.fraction());
}

void DraggableBottomNavDockStateTest::aFullWidthPillRubberBandsAndParksPast48_data()
{
    // The shown shift is 0.35 of the drag: 60 gives 21 and 40 gives 14. A drag of 300 would give
    // 105 but is held at 33.6, the shift for a drag of 96.
    QTest::addColumn<double>("drag");
    QTest::addColumn<double>("shownShift");
    QTest::addColumn<int>("edge");
    QTest::addRow("60 right parks right") << 60.0 << 21.0 << int(DraggableBottomNavDockState::Right);
    QTest::addRow("40 right springs back") << 40.0 << 14.0 << int(DraggableBottomNavDockState::None);
    // Exactly 48 already parks, so the limit itself belongs to the parking side.
    QTest::addRow("48 left parks left") << -48.0 << -16.8 << int(DraggableBottomNavDockState::Left);
    QTest::addRow("300 right moves at most 33.6") << 300.0 << 33.6 << int(DraggableBottomNavDockState::Right);
}

void DraggableBottomNavDockStateTest::aFullWidthPillRubberBandsAndParksPast48()
{
    QFETCH(double, drag);
    QFETCH(double, shownShift);
    QFETCH(int, edge);
    DraggableBottomNavDockState dock;
    // At 500 the pill takes the whole width and has no room to move, so a drag shows as a rubber
    // offset while its left stays at 0.
    dock.setAvailableWidth(500);
    QCOMPARE(dock.pillWidth(), 500.0);
    dock.updateExpandedDrag(drag);
    QCOMPARE(dock.pillLeft(), 0.0);
    // rubberOffset is the value before the follow factor, hence the product. The 1 on both sides
    // is the usual guard, as qFuzzyCompare compares relatively and does not work near 0.
    QVERIFY(qFuzzyCompare(1 + dock.rubberOffset() * DraggableBottomNavDockState::rubberFollow, 1 + shownShift));
    dock.finishExpandedDrag();
    QCOMPARE(dock.rubberOffset(), 0.0);
    QCOMPARE(int(dock.collapsedEdge()), edge);
    // A full-width pill comes back centred (and one that never parked stays there).
    dock.expandFromEdge();
    // With no room the left is 0 for every fraction, so the fraction has to be checked itself.
    QCOMPARE(dock.fraction(), 0.5);
}

void DraggableBottomNavDockStateTest::storedPlaceIsReadBackClamped_data()
{
    // An invalid QVariant stands for a key that is not stored, which a plain double or text could
    // not express.
    QTest::addColumn<QVariant>("fraction");
    QTest::addColumn<QVariant>("edge");
    QTest::addColumn<double>("restoredFraction");
    QTest::addColumn<int>("restoredEdge");
    QTest::addRow("nothing stored") << QVariant() << QVariant() << 0.5 << int(DraggableBottomNavDockState::None);
    QTest::addRow("1.7 reads as 1") << QVariant(1.7) << QVariant() << 1.0 << int(DraggableBottomNavDockState::None);
    QTest::addRow("-3 reads as 0") << QVariant(-3.0) << QVariant() << 0.0 << int(DraggableBottomNavDockState::None);
    QTest::addRow("left") << QVariant(0.0) << QVariant(QStringLiteral("left")) << 0.0 << int(DraggableBottomNavDockState::Left);
    QTest::addRow("right") << QVariant(1.0) << QVariant(QStringLiteral("right")) << 1.0 << int(DraggableBottomNavDockState::Right);
    // An unknown edge text does not spoil the fraction stored beside it: 0.3 is kept and the pill
    // stands at 132.
    QTest::addRow("another text: expanded") << QVariant(0.3) << QVariant(QStringLiteral("top")) << 0.3
                                            << int(DraggableBottomNavDockState::None);
}

void DraggableBottomNavDockStateTest::storedPlaceIsReadBackClamped()
{
    QFETCH(QVariant, fraction);
    QFETCH(QVariant, edge);
    QFETCH(double, restoredFraction);
    QFETCH(int, restoredEdge);
    // Written before the dock is made and only when the row has a value, so "nothing stored"
    // really meets a store without the keys.
    if (fraction.isValid())
        m_store.setDouble(DraggableBottomNavDockState::fractionKey, fraction.toDouble());
    if (edge.isValid())
        m_store.setString(DraggableBottomNavDockState::edgeKey, edge.toString());
    DraggableBottomNavDockState dock;
    dock.setAvailableWidth(1000);
    dock.restorePosition();
    QCOMPARE(dock.fraction(), restoredFraction);
    QCOMPARE(int(dock.collapsedEdge()), restoredEdge);
    QCOMPARE(chrome::ChromeFlags::instance().isDockCollapsed(), restoredEdge != DraggableBottomNavDockState::None);
    // Holds for parked docks too: the place is the fraction of the 440 to move in, so a dock
    // parked right reads 440.
    QCOMPARE(dock.pillLeft(), 440 * restoredFraction);
}

void DraggableBottomNavDockStateTest::handleDragsOutwardsDoNothing()
{
    m_store.setString(DraggableBottomNavDockState::edgeKey, QStringLiteral("left"));
    DraggableBottomNavDockState dock;
    dock.setAvailableWidth(1000);
    dock.restorePosition();
    // For a dock parked on the left a negative drag points out of the window, so it stays parked.
    dock.dragHandle(-30);
    QCOMPARE(int(dock.collapsedEdge()), int(DraggableBottomNavDockState::Left));
    // A drag on the parked dock does not move the pill either.
    dock.updateExpandedDrag(100);
    dock.finishExpandedDrag();
    QCOMPARE(int(dock.collapsedEdge()), int(DraggableBottomNavDockState::Left));
    // A small pull inwards is enough to expand it, and it comes back at the same 12 from the edge
    // as after expandFromEdge.
    dock.dragHandle(5);
    QCOMPARE(int(dock.collapsedEdge()), int(DraggableBottomNavDockState::None));
    QCOMPARE(dock.pillLeft(), 12.0);
}

// The dock's state is plain numbers and flags, so a core application without a display is enough.
QTEST_GUILESS_MAIN(DraggableBottomNavDockStateTest)
#include "draggablebottomnavdockstatetest.moc"
