// Answers read as text: the charset the Content-Type names, decoded whole or a piece at a time on a
// worker, where the owner's stop ends the decode between pieces.
#include "platform/httpbodytext.h"

#include <QFuture>
#include <QStringEncoder>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace corvane::platform;

namespace {

HttpResponse answer(const QByteArray &type, const QByteArray &body)
{
    HttpResponse response;
    response.status = 200;
    if (!type.isEmpty())
        response.headers.append({"Content-Type", type});
    response.body = body;
    return response;
}

// Just under a piece of the piecewise decode, so that the next character is cut between two pieces.
constexpr qsizetype kNearPiece = 1024 * 1024 - 1;

} // namespace

class HttpBodyTextTest : public QObject {
    Q_OBJECT
private slots:
    void decodesTheNamedCharsetAcrossPieces_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QString>("text");
        const QString tail = QStringLiteral("\u65e5\u672c\u8a9e \u00e9t\u00e9 ");
        QTest::addRow("utf-8") << QByteArray("text/html; charset=utf-8") << QByteArray("UTF-8") << tail;
        QTest::addRow("none named") << QByteArray("text/html") << QByteArray("UTF-8") << tail;
        QTest::addRow("unknown") << QByteArray("text/html; charset=x-nothing") << QByteArray("UTF-8") << tail;
        QTest::addRow("EUC-JP, quoted") << QByteArray("text/html; charset=\"EUC-JP\"; x=1") << QByteArray("EUC-JP")
                                        << QStringLiteral("\u65e5\u672c\u8a9e ");
        QTest::addRow("UTF-16LE") << QByteArray("text/plain;charset=UTF-16LE") << QByteArray("UTF-16LE") << tail;
    }

    void decodesTheNamedCharsetAcrossPieces()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, charset);
        QFETCH(QString, text);
        QStringEncoder encoder(charset.constData());
        QVERIFY(encoder.isValid());
        const QString lead(kNearPiece / (charset.startsWith("UTF-16") ? 2 : 1), u'a');
        QString whole = lead;
        for (int i = 0; i < 150000; ++i)
            whole += text;
        const QByteArray body = encoder.encode(whole);
        QVERIFY(body.size() > 2 * 1024 * 1024);
        const HttpResponse response = answer(type, body);
        const QString piecewise = httpBodyText(response, ReadStop());
        QCOMPARE(piecewise.size(), whole.size());
        QCOMPARE(piecewise, whole);
        QCOMPARE(httpBodyText(response), whole);
    }

    void aStoppedDecodeGivesNothing()
    {
        const HttpResponse response = answer("text/html; charset=EUC-JP", QByteArray(3 * 1024 * 1024, char(0x8e)));
        ReadStop stop;
        stop.stop();
        QCOMPARE(httpBodyText(response, stop), QString());
        QVERIFY(!httpBodyText(response, ReadStop()).isEmpty());
    }

    // The owner stops while a page at the body limit, in a slow charset, is being decoded on a worker.
    void theOwnersStopEndsADecodeUnderWay()
    {
        const HttpResponse response = answer("text/html; charset=EUC-JP", QByteArray(32 * 1024 * 1024 - 1, char(0x8e)));
        ReadStop stop;
        QFuture<QString> decoding = QtConcurrent::run([response, stop] { return httpBodyText(response, stop); });
        stop.stop();
        QTRY_VERIFY_WITH_TIMEOUT(decoding.isFinished(), 30000);
        QCOMPARE(decoding.result(), QString());
    }
};

QTEST_GUILESS_MAIN(HttpBodyTextTest)
#include "httpbodytexttest.moc"
