#include "webview/scriptvalue.h"

#include <QJSEngine>
#include <QTest>

using namespace corvane::webview;

namespace {
// Small limits, so that a table row can sit just inside or just past each one.
constexpr ScriptValueLimits kSmall{100, 4, 20};
} // namespace

class ScriptValueTest : public QObject {
    Q_OBJECT
private slots:
    void valuesAndRefusals_data();
    void valuesAndRefusals();
    void plainDataIsBoundToo();
    void defaultLimitsRefuseWhatAHostilePageSends_data();
    void defaultLimitsRefuseWhatAHostilePageSends();
};

void ScriptValueTest::valuesAndRefusals_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("answer"); // the JSON text, or the start of the error

    const QString tooLarge = QStringLiteral("the script's value is too large");
    const QString tooDeep = QStringLiteral("the script's value is nested too deeply");
    QTest::newRow("number") << "1 + 1" << true << "2";
    QTest::newRow("text") << "'a\"b'" << true << "\"a\\\"b\"";
    QTest::newRow("object") << "({k: [1, 'x']})" << true << "{\"k\":[1,\"x\"]}";
    QTest::newRow("null") << "null" << false << "the script gave no value";
    QTest::newRow("undefined") << "undefined" << false << "the script gave no value";
    // 98 letters and two quotes make the limit; one more letter is past it.
    QTest::newRow("text at the limit") << "'a'.repeat(98)" << true << QString(u'"' + QString(98, u'a') + u'"');
    QTest::newRow("text past the limit") << "'a'.repeat(99)" << false << tooLarge;
    // Each quote, backslash or line end takes two characters of JSON text, another control six.
    QTest::newRow("escapes at the limit") << "'\"\\\\\\n'.repeat(16) + 'aa'" << true
                                          << QString(QStringLiteral("\"") + QStringLiteral("\\\"\\\\\\n").repeated(16) + QStringLiteral("aa\""));
    QTest::newRow("escapes past the limit") << "'\"\\\\\\n'.repeat(16) + 'aaa'" << false << tooLarge;
    QTest::newRow("controls past the limit") << "'\\u0001'.repeat(17)" << false << tooLarge;
    QTest::newRow("text inside an array past the limit") << "[1, 'a'.repeat(99)]" << false << tooLarge;
    QTest::newRow("key past the limit") << "({['k'.repeat(99)]: 1})" << false << tooLarge;
    QTest::newRow("values at the limit") << "Array(19).fill(0)" << true << QString(u'[' + QStringList(19, u"0"_qs).join(u',') + u']');
    QTest::newRow("values past the limit") << "Array(20).fill(0)" << false << tooLarge;
    QTest::newRow("nested at the limit") << "[[[[1]]]]" << true << "[[[[1]]]]";
    QTest::newRow("nested past the limit") << "[[[[[1]]]]]" << false << tooDeep;
    QTest::newRow("objects nested past the limit") << "({a:{b:{c:{d:{e:1}}}}})" << false << tooDeep;
    QTest::newRow("a cycle") << "(function(){var a=[];a.push(a);return a;})()" << false << tooDeep;
}

void ScriptValueTest::valuesAndRefusals()
{
    QFETCH(QString, script);
    QFETCH(bool, ok);
    QFETCH(QString, answer);
    QJSEngine engine;
    const QJSValue value = engine.evaluate(script);
    if (value.isError())
        QFAIL(qPrintable(value.toString()));
    // Objects and arrays reach the view as script values, plain data as variants.
    const QVariant handed = value.isObject() ? QVariant::fromValue(value) : value.toVariant();
    const ScriptResult result = scriptResultOf(handed, kSmall);
    QCOMPARE(result.ok, ok);
    if (ok) {
        QCOMPARE(result.json, answer);
        QVERIFY(result.error.isEmpty());
    } else {
        QVERIFY2(result.error.startsWith(answer), qPrintable(result.error));
        QVERIFY(result.json.isEmpty());
    }
}

// A list or map handed as plain data is walked as a script value is.
void ScriptValueTest::plainDataIsBoundToo()
{
    const QVariantList deep{QVariantList{QVariantList{QVariantList{QVariantList{1}}}}};
    QVERIFY(!scriptResultOf(deep, kSmall).ok);
    QCOMPARE(scriptResultOf(deep.first(), kSmall).json, QStringLiteral("[[[[1]]]]"));
    QVariantMap map;
    map.insert(QString(99, u'k'), 1);
    QVERIFY(!scriptResultOf(map, kSmall).ok);
    QVERIFY(!scriptResultOf(QString(99, u'a'), kSmall).ok);
    QCOMPARE(scriptResultOf(QString(98, u'a'), kSmall).json.size(), 100);
}

void ScriptValueTest::defaultLimitsRefuseWhatAHostilePageSends_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("ok");
    QTest::newRow("a text of 8 MiB") << "'a'.repeat(8 * 1024 * 1024 - 2)" << true;
    QTest::newRow("a text one letter longer") << "'a'.repeat(8 * 1024 * 1024 - 1)" << false;
    QTest::newRow("a text of escapes past 8 MiB") << "'\\u0001'.repeat(1398102)" << false;
    QTest::newRow("a hundred thousand values") << "Array(99999).fill(0)" << true;
    QTest::newRow("a hundred thousand and one") << "Array(100000).fill(0)" << false;
    QTest::newRow("64 levels") << "JSON.parse('['.repeat(64) + ']'.repeat(64))" << true;
    QTest::newRow("65 levels") << "JSON.parse('['.repeat(65) + ']'.repeat(65))" << false;
}

void ScriptValueTest::defaultLimitsRefuseWhatAHostilePageSends()
{
    QFETCH(QString, script);
    QFETCH(bool, ok);
    QJSEngine engine;
    const QJSValue value = engine.evaluate(script);
    if (value.isError())
        QFAIL(qPrintable(value.toString()));
    const ScriptResult result = scriptResultOf(value.isObject() ? QVariant::fromValue(value) : value.toVariant());
    QVERIFY2(result.ok == ok, qPrintable(result.error));
    QCOMPARE(result.json.isEmpty(), !ok);
}

QTEST_GUILESS_MAIN(ScriptValueTest)
#include "scriptvaluetest.moc"
