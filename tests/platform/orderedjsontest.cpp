#include "platform/orderedjson.h"

#include <QTest>

#include <string>

using namespace corvane::platform;

class OrderedJsonTest : public QObject {
    Q_OBJECT
private slots:
    // Objects large enough to be indexed read and change as small ones do: keys in document order,
    // a key given twice keeps its first place and its last value, and look-ups stay right after an
    // erase moves the keys behind it and after a copy.
    void largeObjectsKeepOrderAndLookUps_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addRow("below the index") << 5;
        QTest::addRow("at the index") << 16;
        QTest::addRow("well past it") << 5000;
    }

    void largeObjectsKeepOrderAndLookUps()
    {
        QFETCH(int, keys);
        std::string text = "{";
        for (int i = 0; i < keys; ++i)
            text += (i ? ",\"k" : "\"k") + std::to_string(keys - i) + "\":" + std::to_string(i);
        text += ",\"k1\":\"again\"}";
        OrderedJson value = OrderedJson::parse(text);
        QCOMPARE(int(value.size()), keys);
        QCOMPARE(value.begin().key(), "k" + std::to_string(keys));
        QCOMPARE(value.at("k1").get<std::string>(), std::string("again"));
        QCOMPARE((--value.end()).key(), std::string("k1"));
        QVERIFY(!value.contains("k0"));
        QCOMPARE(value.count("k2"), std::size_t(1));

        value.erase("k" + std::to_string(keys));
        QCOMPARE(int(value.size()), keys - 1);
        QVERIFY(!value.contains("k" + std::to_string(keys)));
        for (int i = 2; i < keys; ++i)
            QCOMPARE(value["k" + std::to_string(i)].get<int>(), keys - i);

        OrderedJson copy = value;
        copy["added"] = 1;
        QCOMPARE((--copy.end()).key(), std::string("added"));
        QCOMPARE(copy.at("k2").get<int>(), keys - 2);
        QVERIFY(!value.contains("added"));
    }

    // Nesting past the cap is refused before anything is built; the cap itself is taken.
    void depthIsCapped_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("within");
        QTest::addRow("at the cap") << kMaxJsonDepth << true;
        QTest::addRow("one past it") << kMaxJsonDepth + 1 << false;
        QTest::addRow("a million") << 1'000'000 << false;
    }

    void depthIsCapped()
    {
        QFETCH(int, depth);
        QFETCH(bool, within);
        std::string arrays = std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
        QCOMPARE(jsonWithinLimits(arrays), within);
        std::string objects;
        for (int i = 0; i < depth; ++i)
            objects += "{\"a\":";
        objects += "1" + std::string(std::size_t(depth), '}');
        QCOMPARE(jsonWithinLimits(objects.cbegin(), objects.cend()), within);
        // Brackets in a text do not count.
        QVERIFY(jsonWithinLimits("[\"" + arrays + "\"]"));
        QCOMPARE(jsonLimit(arrays), within ? JsonLimit::Within : JsonLimit::TooDeep);
    }

    // A text whose tree would take far more than the text is refused before it is built, whatever
    // values make it up; texts of the same size whose trees fit are taken.
    void treeIsCapped_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("within");
        QTest::addRow("empty objects") << QByteArray("{}") << 2'000'000 << false;
        QTest::addRow("empty lists") << QByteArray("[]") << 3'000'000 << false;
        QTest::addRow("objects of one key") << QByteArray(R"({"a":0})") << 1'500'000 << false;
        QTest::addRow("long keys") << QByteArray(R"({"a key longer than sixteen":0})") << 800'000 << false;
        QTest::addRow("long strings") << QByteArray(R"("a text longer than sixteen")") << 2'000'000 << false;
        QTest::addRow("a few objects") << QByteArray("{}") << 1'000 << true;
        QTest::addRow("numbers") << QByteArray("1") << 4'000'000 << true;
        QTest::addRow("one long string") << QByteArray('"' + QByteArray(16 << 20, 'x') + '"') << 1 << true;
    }

    void treeIsCapped()
    {
        QFETCH(QByteArray, unit);
        QFETCH(int, count);
        QFETCH(bool, within);
        std::string text = "[";
        text.reserve(std::size_t(unit.size() + 1) * std::size_t(count) + 2);
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + unit.toStdString();
        text += ']';
        QCOMPARE(jsonLimit(text), within ? JsonLimit::Within : JsonLimit::TooLarge);
        QCOMPARE(jsonWithinLimits(text.cbegin(), text.cend()), within);
    }
};

QTEST_GUILESS_MAIN(OrderedJsonTest)
#include "orderedjsontest.moc"
