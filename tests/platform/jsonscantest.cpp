/*
 * Checks balancedObject as a pure function from a text and a start index to the slice holding one
 * whole object, or to nothing. The data slot fills a table and Qt Test runs the test slot once per
 * row. The rows cover nesting, braces and quotes inside strings, objects that never close and
 * unusable starts.
 */
#include "platform/jsonscan.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace corvane::platform;

// The scanner the watch-page and playlist-page readers share: the object is the brace at start
// and the brace that balances it.
class JsonScanTest : public QObject {
    Q_OBJECT
private slots:
    void balancedObject_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<std::optional<QString>>("expected");
        // Wraps the text because a streamed value must have exactly the column's type; a bare
        // QString would be rejected.
        const auto some = [](const QString &text) { return std::optional<QString>(text); };
        QTest::addRow("flat") << u"x = {\"a\":1};"_s << 4 << some(u"{\"a\":1}"_s);
        QTest::addRow("nested, code with braces after") << u"{\"a\":{\"b\":2}} if (x) { y(); }"_s << 0
                                                        << some(u"{\"a\":{\"b\":2}}"_s);
        QTest::addRow("braces inside a string") << u"{\"a\":\"}{\"}tail"_s << 0 << some(u"{\"a\":\"}{\"}"_s);
        // The backslash keeps the string open past the inner quote, so the first closing brace is
        // content and the second ends the object.
        QTest::addRow("escaped quote inside a string") << u"{\"a\":\"\\\"}\"}x"_s << 0 << some(u"{\"a\":\"\\\"}\"}"_s);
        // Index 20 is the second opening brace; the pair at 8 and 9 must not be returned.
        QTest::addRow("starts past the text's start") << u"var y = {}; var z = {\"k\":[]};"_s << 20 << some(u"{\"k\":[]}"_s);
        QTest::addRow("never closes") << u"{\"a\":{\"b\":1}"_s << 0 << std::optional<QString>();
        QTest::addRow("string never closes") << u"{\"a\":\"}}}"_s << 0 << std::optional<QString>();
        // One reader started its scan at any character; an object only starts at a brace.
        QTest::addRow("start is not a brace") << u"x{\"a\":1}"_s << 0 << std::optional<QString>();
        QTest::addRow("start out of range") << u"{}"_s << 2 << std::optional<QString>();
        QTest::addRow("negative start") << u"{}"_s << -1 << std::optional<QString>();
    }

    void balancedObject()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(std::optional<QString>, expected);
        // The result is a view into text, which must outlive it. The full name is needed because
        // this slot hides the function.
        const std::optional<QStringView> found = corvane::platform::balancedObject(text, start);
        QCOMPARE(found ? std::optional<QString>(found->toString()) : std::optional<QString>(), expected);
    }
};

QTEST_GUILESS_MAIN(JsonScanTest)
#include "jsonscantest.moc"
