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
        QCOMPARE(jsonDepthWithin(arrays), within);
        std::string objects;
        for (int i = 0; i < depth; ++i)
            objects += "{\"a\":";
        objects += "1" + std::string(std::size_t(depth), '}');
        QCOMPARE(jsonDepthWithin(objects.cbegin(), objects.cend()), within);
        // Brackets in a text do not count.
        QVERIFY(jsonDepthWithin("[\"" + arrays + "\"]"));
    }
};

QTEST_GUILESS_MAIN(OrderedJsonTest)
#include "orderedjsontest.moc"
