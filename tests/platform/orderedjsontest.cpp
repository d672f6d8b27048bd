#include "platform/orderedjson.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QTest>

#include <limits>
#include <string>

#include <malloc.h>

using namespace corvane::platform;
using namespace Qt::StringLiterals;

namespace {

// A list of count texts, each of unit's letters (as they stand in JSON), or an object of them as keys.
QByteArray textsOf(const QByteArray &unit, qsizetype count, bool keys = false)
{
    QByteArray text(keys ? "{" : "[");
    text.reserve((unit.size() + 16) * count + 2);
    for (qsizetype i = 0; i < count; ++i) {
        text += i ? ",\"" : "\"";
        text += unit;
        if (keys)
            text += QByteArray::number(i) + "\":1";
        else
            text += '"';
    }
    return text + (keys ? "}" : "]");
}

// What the heap holds now (glibc's count: the small blocks in use and the mapped ones).
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

} // namespace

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
        // Every key is found where it stands as read, before anything rebuilds the index.
        for (int i = 2; i <= keys; ++i)
            QCOMPARE(value.at("k" + std::to_string(i)).get<int>(), keys - i);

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
        QTest::addRow("empty objects") << QByteArray("{}") << 3'000'000 << false;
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

    // The count for Qt's reader is never below what its tree really holds, whatever letters the
    // texts have, and not far above it.
    void qtTreeCountsWhatQtHolds_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<bool>("keys");
        QTest::addRow("ASCII") << QByteArray(100, 'a') << false;
        QTest::addRow("ASCII, one escaped line end") << QByteArray(98, 'a') + "\\n"
                                                     << false;
        QTest::addRow("ASCII, one escaped letter past Latin-1") << QByteArray(98, 'a') + "\\u4e00" << false;
        QTest::addRow("ASCII, one escaped accent") << QByteArray(94, 'a') + "\\u00e9" << false;
        QTest::addRow("ASCII, one escaped emoji") << QByteArray(88, 'a') + "\\ud83d\\ude00" << false;
        QTest::addRow("accents as they stand") << QByteArray("\xc3\xa9").repeated(50) << false;
        QTest::addRow("Chinese as it stands") << QByteArray("\xe4\xb8\x80").repeated(33) << false;
        QTest::addRow("Chinese escaped") << QByteArray("\\u4e00").repeated(16) << false;
        QTest::addRow("emoji as they stand") << QByteArray("\xf0\x9f\x98\x80").repeated(25) << false;
        QTest::addRow("emoji beside an escape") << QByteArray("\xf0\x9f\x98\x80").repeated(25) + "\\t" << false;
        QTest::addRow("keys, one escaped accent") << QByteArray(94, 'a') + "\\u00e9" << true;
        QTest::addRow("keys of Chinese as it stands") << QByteArray("\xe4\xb8\x80").repeated(33) << true;
    }

    void qtTreeCountsWhatQtHolds()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator keeps no glibc heap figures to compare the count with");
#endif
        QFETCH(QByteArray, unit);
        QFETCH(bool, keys);
        for (const qsizetype count : {qsizetype(1'000), qsizetype(20'000), qsizetype(70'000)}) {
            const QByteArray text = textsOf(unit, count, keys);
            const qint64 counted = qtJsonTreeBytes(text, std::numeric_limits<qint64>::max());
            const qint64 before = heapInUse();
            const QJsonDocument document = QJsonDocument::fromJson(text);
            const qint64 held = heapInUse() - before;
            QVERIFY(keys ? document.isObject() : document.isArray());
            QVERIFY2(counted >= held, qPrintable(u"%1 texts: counted %2 bytes, the tree holds %3"_s.arg(count).arg(counted).arg(held)));
            QVERIFY2(counted <= 3 * held, qPrintable(u"%1 texts: counted %2 bytes, the tree holds %3"_s.arg(count).arg(counted).arg(held)));
        }
    }

    // Around the cap, a document of texts with one escaped letter each (held in UTF-16 by Qt): the
    // one whose tree passes the cap is refused, the one whose tree is just under it is taken.
    void qtTreeCapHoldsForEscapedTexts_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<bool>("within");
        // Each text takes 2 * (2 * 99 + 8) bytes of Qt's text array and 32 of its list, at most.
        const QByteArray accent = QByteArray(98, 'a') + "\\u00e9";
        const qsizetype fits = (kMaxJsonTreeBytes - 112) / (32 + 2 * (2 * 99 + 8));
        QTest::addRow("escaped accents, just under") << accent << fits << true;
        QTest::addRow("escaped accents, just over") << accent << fits + 1 << false;
        // As measured in Qt 6.4: 818,400 such texts hold 272 MiB, past the cap.
        QTest::addRow("escaped line ends, a tree of 272 MiB") << QByteArray(98, 'a') + "\\n"
                                                              << qsizetype(818'400) << false;
        QTest::addRow("Chinese as it stands, the same number") << QByteArray("\xe4\xb8\x80").repeated(33) << qsizetype(818'400) << true;
    }

    void qtTreeCapHoldsForEscapedTexts()
    {
        QFETCH(QByteArray, unit);
        QFETCH(qsizetype, count);
        QFETCH(bool, within);
        QCOMPARE(qtJsonLimit(textsOf(unit, count)), within ? JsonLimit::Within : JsonLimit::TooLarge);
    }
};

QTEST_GUILESS_MAIN(OrderedJsonTest)
#include "orderedjsontest.moc"
