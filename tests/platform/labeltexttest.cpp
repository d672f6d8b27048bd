/*
 * Checks LabelText::clean through a table of raw texts and the labels they must become. Three
 * treatments meet in the rows: white space and line breaks fold to single spaces, other control
 * characters vanish without leaving a gap, and direction characters stay only as properly matched
 * pairs, overrides excepted.
 */
#include "platform/labeltext.h"

#include <QTest>

using namespace corvane::platform;

// Labels from someone else's file or page: shown as written, on one line, with nothing that
// changes the order of the characters or leaks a direction into the text around them.
class LabelTextTest : public QObject {
    Q_OBJECT
private slots:
    void clean_data();
    void clean();
};

void LabelTextTest::clean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addRow("plain") << QStringLiteral("Paper Boats") << QStringLiteral("Paper Boats");
    QTest::addRow("right-to-left override") << QStringLiteral("\u202Etsitra") << QStringLiteral("tsitra");
    // The closer belongs to the dropped override, so it goes too; kept, it would be a closer
    // without an opener.
    QTest::addRow("closed override still goes") << QStringLiteral("a\u202Ecba\u202Cz") << QStringLiteral("acbaz");
    QTest::addRow("left-to-right override") << QStringLiteral("x\u202Dy") << QStringLiteral("xy");
    // The carriage return and line feed together give one space. The character 0x85 counts as a
    // line break, so a space parts "there" from "end".
    QTest::addRow("line breaks fold") << QString(QStringLiteral("Line\nbreak\r\nhere\u2028and\u2029there") + QChar(0x85) + QStringLiteral("end"))
                                      << QStringLiteral("Line break here and there end");
    QTest::addRow("tabs and runs of space") << QStringLiteral("a\t\t b \v\f c") << QStringLiteral("a b c");
    // The zero character does not end the text: the "e" after it survives.
    QTest::addRow("controls go") << QString(QStringLiteral("a") + QChar(0x01) + QChar(u'b') + QChar(0x7F) + QChar(u'c') + QChar(0x9B) + QChar(u'd') + QChar(0) + QChar(u'e'))
                                 << QStringLiteral("abcde");
    QTest::addRow("trimmed") << QStringLiteral("  \n padded \r ") << QStringLiteral("padded");
    QTest::addRow("paired isolate stays") << QStringLiteral("\u2067\u05E9\u05DC\u05D5\u05DD\u2069 song")
                                          << QStringLiteral("\u2067\u05E9\u05DC\u05D5\u05DD\u2069 song");
    QTest::addRow("paired embedding stays") << QStringLiteral("\u202Babc\u202C") << QStringLiteral("\u202Babc\u202C");
    QTest::addRow("unclosed isolate goes") << QStringLiteral("title\u2068") << QStringLiteral("title");
    QTest::addRow("unopened closer goes") << QStringLiteral("\u2069title\u202C") << QStringLiteral("title");
    // An isolate opener is not closed by the embedding's closer, so neither has a partner and both
    // go.
    QTest::addRow("crossed kinds go") << QStringLiteral("a\u2066b\u202Cc") << QStringLiteral("abc");
    QTest::addRow("nested pairs stay") << QStringLiteral("\u2066a\u202Bb\u202Cc\u2069") << QStringLiteral("\u2066a\u202Bb\u202Cc\u2069");
    // With the opener gone its two neighbouring spaces touch, and they must still fold into one.
    QTest::addRow("gone opener between spaces") << QStringLiteral("a \u2066 b") << QStringLiteral("a b");
    QTest::addRow("marks stay") << QStringLiteral("a\u200Fb") << QStringLiteral("a\u200Fb");
    // The expected null string compares equal to an empty one.
    QTest::addRow("nothing left") << QString(QStringLiteral("\u202E\n") + QChar(0x01)) << QString();
}

void LabelTextTest::clean()
{
    QFETCH(QString, text);
    QFETCH(QString, label);
    QCOMPARE(LabelText::clean(text), label);
}

QTEST_GUILESS_MAIN(LabelTextTest)
#include "labeltexttest.moc"
