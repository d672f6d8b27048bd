/*
 * Checks that a download record survives the trip to JSON and back, that absent keys take their
 * defaults, and that a value of the wrong type makes fromJson() return nothing. The negative rows
 * are valid JSON with a name and a url, so it is the record's own type checks that must refuse
 * them.
 */
#include "downloads/downloaditem.h"

#include <QJsonDocument>
#include <QTest>

using namespace corvane::downloads;

class DownloadItemTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void defaults();
    void wrongTypes_data();
    void wrongTypes();
};

static QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

void DownloadItemTest::roundTrip()
{
    DownloadItem item;
    item.name = QStringLiteral("clip.mp4");
    item.url = QStringLiteral("https://h.test/clip.mp4");
    item.progress = 40;
    item.isPaused = true;
    item.platform = QStringLiteral("vimeo");
    item.type = QStringLiteral("video");
    item.downloadSpeed = 12.5;
    item.activeConnections = 6;
    item.taskId = QStringLiteral("t-7");
    const QJsonObject json = item.toJson();
    // Unset optional fields are written as explicit nulls rather than left out, so they count
    // among the 14 keys.
    QVERIFY(json.value(QStringLiteral("error")).isNull());
    QVERIFY(json.value(QStringLiteral("mediaId")).isNull());
    QCOMPARE(json.size(), 14);
    QCOMPARE(DownloadItem::fromJson(json), item);
    const QByteArray text = item.toJsonText();
    // QJsonObject sorts its keys, so the fixed order, name first and taskId last, can only be
    // checked on the text that toJsonText() builds.
    const QByteArray head = "{\"name\":\"clip.mp4\",\"url\":\"https://h.test/clip.mp4\",\"progress\":40,"
                            "\"isComplete\":false,";
    const QByteArray tail = "\"error\":null,\"downloadSpeed\":12.5,\"activeConnections\":6,\"taskId\":\"t-7\"}";
    QVERIFY2(text.startsWith(head), text.constData());
    QVERIFY(text.endsWith(tail));
    QCOMPARE(DownloadItem::fromJson(QJsonDocument::fromJson(text).object()), item);
}

void DownloadItemTest::defaults()
{
    // An unknown key and a null error are both accepted. Only name and url carry values, so the
    // other fields checked below hold defaults.
    const auto item = DownloadItem::fromJson(parse(R"({"name":"a","url":"u","legacyKey":5,"error":null})"));
    QVERIFY(item);
    QCOMPARE(item->progress, 0);
    QVERIFY(!item->isComplete && !item->isFailed);
    QCOMPARE(item->downloadSpeed, 0.0);
    QCOMPARE(item->activeConnections, 1);
    QVERIFY(!item->error);
    // A record stored before records named their task follows none.
    QVERIFY(item->taskId.isEmpty());
}

void DownloadItemTest::wrongTypes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addRow("fractional progress") << QByteArray(R"({"name":"a","url":"u","progress":1.5})");
    QTest::addRow("flag as text") << QByteArray(R"({"name":"a","url":"u","isComplete":"true"})");
    QTest::addRow("name as number") << QByteArray(R"({"name":3,"url":"u"})");
}

void DownloadItemTest::wrongTypes()
{
    QFETCH(QByteArray, json);
    QVERIFY(!DownloadItem::fromJson(QJsonDocument::fromJson(json).object()));
}

QTEST_GUILESS_MAIN(DownloadItemTest)
#include "downloaditemtest.moc"
