/*
 * Checks the accelerator table and the two lookups that belong to it, from a key press to a
 * command and from a command id to its name. One test looks at the table as a whole, and the
 * data-driven ones try single keys and ids, including those that must find nothing.
 */
#include "host/accelerators.h"

#include <QSet>
#include <QTest>

using namespace corvane::host;

class AcceleratorsTest : public QObject {
    Q_OBJECT
private slots:
    void tableShape();
    void matches_data();
    void matches();
    void commandIds_data();
    void commandIds();
};

void AcceleratorsTest::tableShape()
{
    const QList<Accelerator> &table = accelerators();
    // One entry more than there are ids, because Ctrl+R and F5 share 41007.
    QCOMPARE(table.size(), 19);
    QSet<quint16> ids;
    for (const Accelerator &a : table)
        ids.insert(a.id);
    QCOMPARE(ids.size(), 18);
    // With 18 distinct ids and every number of the range among them, a gap between the first and
    // last id cannot go unnoticed.
    for (quint16 id = kFirstCommandId; id <= kLastCommandId; ++id)
        QVERIFY2(ids.contains(id), qPrintable(QString::number(id)));
}

void AcceleratorsTest::matches_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("command"); // empty: no accelerator
    QTest::addColumn<int>("id");
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto ctrlShift = Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::addRow("Ctrl+T") << int(Qt::Key_T) << ctrl << "new_tab" << 41001;
    QTest::addRow("Ctrl+Shift+T differs") << int(Qt::Key_T) << ctrlShift << "reopen_closed_tab" << 41003;
    QTest::addRow("Ctrl+R") << int(Qt::Key_R) << ctrl << "reload_page" << 41007;
    QTest::addRow("F5 same as Ctrl+R") << int(Qt::Key_F5) << Qt::KeyboardModifiers() << "reload_page" << 41007;
    // Qt reports Tab with Shift held as Key_Backtab, so the command must be found under that key.
    // The next row shows that it is found even when the Shift flag is missing.
    QTest::addRow("Ctrl+Shift+Tab as Backtab") << int(Qt::Key_Backtab) << ctrlShift << "previous_tab" << 41015;
    QTest::addRow("Backtab without Shift flag") << int(Qt::Key_Backtab) << ctrl << "previous_tab" << 41015;
    QTest::addRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << "next_tab" << 41014;
    QTest::addRow("keypad flag ignored") << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::AltModifier | Qt::KeypadModifier)
                                         << "back" << 41016;
    QTest::addRow("plain T") << int(Qt::Key_T) << Qt::KeyboardModifiers() << "" << 0;
    // Apart from the keypad flag the modifiers must match exactly: one more than the table asks
    // for means no command.
    QTest::addRow("Ctrl+Alt+T is no accelerator") << int(Qt::Key_T) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
                                                  << "" << 0;
    QTest::addRow("Shift+F5") << int(Qt::Key_F5) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << 0;
    QTest::addRow("Shift+Tab alone") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "" << 0;
}

void AcceleratorsTest::matches()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, command);
    QFETCH(int, id);
    const auto match = matchAccelerator(key, modifiers);
    if (command.isEmpty()) {
        // Leaves before the lines below, which read the match and so need one.
        QVERIFY(!match);
        return;
    }
    QVERIFY(match);
    QCOMPARE(QString(match->command), command);
    QCOMPARE(int(match->id), id);
}

void AcceleratorsTest::commandIds_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QString>("command");
    QTest::addRow("first") << 41001u << "new_tab";
    QTest::addRow("shared") << 41007u << "reload_page";
    QTest::addRow("last") << 41018u << "faq";
    QTest::addRow("one past the end") << 41019u << "";
    // Shifted up by 16 bits, 41001 leaves a low word of 0, so the value must not be taken for the
    // command.
    QTest::addRow("in the high word only") << (41001u << 16) << "";
    QTest::addRow("zero") << 0u << "";
}

void AcceleratorsTest::commandIds()
{
    QFETCH(quint32, id);
    QFETCH(QString, command);
    const auto name = commandForId(id);
    // A missing name is turned into an empty string, which is how the rows mark an id without a
    // command.
    QCOMPARE(name ? QString(*name) : QString(), command);
}

QTEST_GUILESS_MAIN(AcceleratorsTest)
#include "acceleratorstest.moc"
