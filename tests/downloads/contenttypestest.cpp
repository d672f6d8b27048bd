#include "downloads/contenttypes.h"

#include <QTest>

using namespace corvane::downloads;
using namespace corvane::downloads::ContentTypes;

using OptText = std::optional<QString>;
Q_DECLARE_METATYPE(OptText)

class ContentTypesTest : public QObject {
    Q_OBJECT
private slots:
    void extension_data();
    void extension();
    void disposition_data();
    void disposition();
    void promotion_data();
    void promotion();
    void webPageChecks();
    void signatures_data();
    void signatures();
};

void ContentTypesTest::extension_data()
{
    QTest::addColumn<OptText>("type");
    QTest::addColumn<OptText>("expected");
    QTest::addRow("mpeg with charset") << OptText(QStringLiteral("Audio/MPEG; charset=binary")) << OptText(QStringLiteral(".mp3"));
    QTest::addRow("unknown audio") << OptText(QStringLiteral("audio/x-unknown")) << OptText(QStringLiteral(".mp3"));
    QTest::addRow("unknown video") << OptText(QStringLiteral("video/x-unknown")) << OptText(QStringLiteral(".mp4"));
    QTest::addRow("audio mp4") << OptText(QStringLiteral("audio/mp4")) << OptText(QStringLiteral(".m4a"));
    QTest::addRow("icon") << OptText(QStringLiteral("image/x-icon")) << OptText();
    QTest::addRow("octet-stream") << OptText(QStringLiteral("application/octet-stream")) << OptText();
    QTest::addRow("none") << OptText() << OptText();
    QTest::addRow("docx") << OptText(QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"))
                          << OptText(QStringLiteral(".docx"));
}

void ContentTypesTest::extension()
{
    QFETCH(OptText, type);
    QFETCH(OptText, expected);
    QCOMPARE(extensionFromContentType(type), expected);
}

void ContentTypesTest::disposition_data()
{
    QTest::addColumn<OptText>("value");
    QTest::addColumn<OptText>("expected");
    QTest::addRow("extended utf-8") << OptText(QStringLiteral("attachment; filename*=UTF-8''My%20Song.mp3"))
                                    << OptText(QStringLiteral("My Song.mp3"));
    QTest::addRow("extended wins") << OptText(QStringLiteral("attachment; filename=\"a.mp3\"; filename*=UTF-8''b%C3%A9.mp3"))
                                   << OptText(QStringLiteral("bé.mp3"));
    QTest::addRow("quoted with semicolon") << OptText(QStringLiteral("attachment; filename=\"part;two.mp4\""))
                                           << OptText(QStringLiteral("part"));
    QTest::addRow("plain") << OptText(QStringLiteral("inline; FILENAME = report.pdf")) << OptText(QStringLiteral("report.pdf"));
    QTest::addRow("none") << OptText(QStringLiteral("attachment")) << OptText();
    QTest::addRow("empty") << OptText(QString()) << OptText();
}

void ContentTypesTest::disposition()
{
    QFETCH(OptText, value);
    QFETCH(OptText, expected);
    QCOMPARE(parseContentDispositionFilename(value), expected);
}

void ContentTypesTest::promotion_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<OptText>("disposition");
    QTest::addColumn<OptText>("type");
    QTest::addColumn<QString>("expected");
    const OptText none;
    QTest::addRow("generated takes sent name") << QStringLiteral("video.mp4") << OptText(QStringLiteral("attachment; filename=Holiday.mp4")) << none << QStringLiteral("Holiday.mp4");
    QTest::addRow("meaningful kept") << QStringLiteral("Holiday clip.mp4") << OptText(QStringLiteral("attachment; filename=Other.mp4")) << none << QStringLiteral("Holiday clip.mp4");
    QTest::addRow("audio behind video") << QStringLiteral("Holiday.mp4") << none << OptText(QStringLiteral("audio/mp4")) << QStringLiteral("Holiday.m4a");
    QTest::addRow("no type keeps name") << QStringLiteral("Holiday.mp4") << none << none << QStringLiteral("Holiday.mp4");
    QTest::addRow("bin corrected") << QStringLiteral("Holiday.bin") << none << OptText(QStringLiteral("image/png")) << QStringLiteral("Holiday.png");
    QTest::addRow("jpg kept") << QStringLiteral("Holiday.jpg") << none << OptText(QStringLiteral("image/png")) << QStringLiteral("Holiday.jpg");
    QTest::addRow("sent without extension") << QStringLiteral("file.pdf") << OptText(QStringLiteral("attachment; filename=report")) << none << QStringLiteral("report.pdf");
    QTest::addRow("sent name from type") << QStringLiteral("download") << OptText(QStringLiteral("attachment; filename=report")) << OptText(QStringLiteral("application/pdf")) << QStringLiteral("report.pdf");
    QTest::addRow("generated gets type ext") << QStringLiteral("video_1700000000123.bin") << none << OptText(QStringLiteral("video/webm")) << QStringLiteral("video_1700000000123.webm");
}

void ContentTypesTest::promotion()
{
    QFETCH(QString, current);
    QFETCH(OptText, disposition);
    QFETCH(OptText, type);
    QFETCH(QString, expected);
    const auto promoted = promotedFileName(current, disposition, type);
    QCOMPARE(promoted ? promoted->newName : current, expected);
}

void ContentTypesTest::webPageChecks()
{
    QVERIFY(isWebPageContentType(QStringLiteral("Text/HTML; charset=utf-8"), false));
    QVERIFY(isWebPageContentType(QStringLiteral("application/json"), false));
    QVERIFY(!isWebPageContentType(QStringLiteral("video/mp4"), true));
    QVERIFY(!isWebPageContentType(QStringLiteral("application/x-javascript"), false));
    QVERIFY(isWebPageContentType(QStringLiteral("application/x-javascript"), true));
    QVERIFY(looksLikeWebPage("<!DOCTYPE html><html>"));
    QVERIFY(looksLikeWebPage("{\"error\":1}"));
    QVERIFY(!looksLikeWebPage(QByteArray("\x00\x00\x00\x18" "ftypmp42", 12)));
}

void ContentTypesTest::signatures_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("media");
    QTest::addRow("mp4") << QByteArray("\x00\x00\x00\x18" "ftypisom", 12) << true;
    QTest::addRow("webm") << QByteArray("\x1A\x45\xDF\xA3\x01", 5) << true;
    QTest::addRow("ts") << QByteArray("\x47\x40") << true;
    QTest::addRow("flv") << QByteArray("FLV\x01\x05") << true;
    QTest::addRow("id3") << QByteArray("ID3\x04") << true;
    QTest::addRow("ogg") << QByteArray("OggS\x00", 5) << true;
    QTest::addRow("riff") << QByteArray("RIFF....AVI ") << true;
    QTest::addRow("ftyp too short") << QByteArray("\x00\x00\x00\x18" "fty", 7) << false;
    QTest::addRow("zip") << QByteArray("PK\x03\x04") << false;
}

void ContentTypesTest::signatures()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, media);
    QCOMPARE(hasMediaSignature(head), media);
}

QTEST_GUILESS_MAIN(ContentTypesTest)
#include "contenttypestest.moc"
