#include "platform/jsliteral.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace corvane::platform;

// The string literal every page script the app writes quotes its values with.
class JsLiteralTest : public QObject {
    Q_OBJECT
private slots:
    void literal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::addRow("plain") << u"abc"_s << u"\"abc\""_s;
        QTest::addRow("empty") << QString() << u"\"\""_s;
        QTest::addRow("quote and backslash") << u"a\"b\\c"_s << u"\"a\\\"b\\\\c\""_s;
        QTest::addRow("line end and tab") << u"a\nb\tc"_s << u"\"a\\nb\\tc\""_s;
        QTest::addRow("control character") << u"a\u0001b"_s << u"\"a\\u0001b\""_s;
        // Only one of the copies did this; a value inside an HTML <script> needs it.
        QTest::addRow("closing script tag") << u"x</script><b>"_s << u"\"x<\\/script><b>\""_s;
        QTest::addRow("any closing tag") << u"</p"_s << u"\"<\\/p\""_s;
        QTest::addRow("line and paragraph separators") << u"a\u2028b\u2029c"_s << u"\"a\\u2028b\\u2029c\""_s;
        QTest::addRow("non-ASCII kept as written") << u"caf\u00E9 \U0001F600"_s << u"\"caf\u00E9 \U0001F600\""_s;
    }

    void literal()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(jsStringLiteral(text), literal);
    }

    void decodesToTheText_data() { literal_data(); }

    // The literal is also a JSON string ("\/" is one of JSON's escapes), and it reads back as the text.
    void decodesToTheText()
    {
        QFETCH(QString, text);
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + jsStringLiteral(text).toUtf8() + QByteArray("]"));
        QVERIFY(document.isArray());
        QCOMPARE(document.array().at(0).toString(), text);
    }

    // A whole value (the bridge hands objects and lists to pages) keeps the same guards in every
    // string it holds, keys included, and reads back as the same value.
    void valuesKeepTheGuards()
    {
        const QJsonObject value{{u"k</script>"_s, QJsonArray{u"a\u2028b"_s, 3, true, QJsonObject{{u"n"_s, u"</p"_s}}}}};
        const QString literal = jsValueLiteral(value);
        QVERIFY(!literal.contains(u"</"_s));
        QVERIFY(!literal.contains(QChar(0x2028)));
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + literal.toUtf8() + QByteArray("]"));
        QCOMPARE(document.array().at(0).toObject(), value);
        QCOMPARE(jsValueLiteral(QJsonValue(u"x</y"_s)), jsStringLiteral(u"x</y"));
    }
};

QTEST_GUILESS_MAIN(JsLiteralTest)
#include "jsliteraltest.moc"
