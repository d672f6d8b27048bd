/*
 * Checks how a downloaded file is prepared for showing or sharing: a text preview, a saved page
 * reduced to plain text, a file name cleaned for sharing, and MIME types. The preview tests write
 * a file into their own scratch folder and read it back by path, while the others pass strings
 * straight in.
 */
#include "downloadsui/fileopening.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTest>

using namespace corvane;
using namespace corvane::downloadsui;

class FileOpeningTest : public QObject {
    Q_OBJECT
private slots:
    void previewReadsAtMostOneMiB();
    void previewRefusesNonUtf8();
    void savedPageCleaned();
    void shareNames();
    void mimeTypes();
};

void FileOpeningTest::previewReadsAtMostOneMiB()
{
    const QString path = testsupport::makeScratchDir(QStringLiteral("preview")) + QStringLiteral("/big.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // "é" is two bytes; the limit falls inside one, which is left out rather than broken.
    QByteArray body = QByteArray(int(FileOpening::kPreviewLimit) - 1, 'a') + QByteArray("\xC3\xA9") + QByteArray(5000, 'b');
    f.write(body);
    // Closing flushes the buffered bytes, so the read by path below sees the whole file.
    f.close();
    const auto text = FileOpening::readTextPreview(path);
    QVERIFY(text.ok());
    // Each "a" is one byte and one UTF-16 unit, so the text length can be compared with the byte
    // limit.
    QCOMPARE(text.value().size(), FileOpening::kPreviewLimit - 1);
    QVERIFY(!text.value().contains(u'b'));
}

void FileOpeningTest::previewRefusesNonUtf8()
{
    const QString path = testsupport::makeScratchDir(QStringLiteral("preview2")) + QStringLiteral("/bad.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The bytes FF and FE never occur in UTF-8, and they make the whole preview fail although the
    // text around them is readable.
    f.write("ok \xFF\xFE broken");
    f.close();
    QVERIFY(!FileOpening::readTextPreview(path).ok());
}

void FileOpeningTest::savedPageCleaned()
{
    // The script holds a bare "<", so its content has to go along with its tags.
    const QString html = QStringLiteral("<html><style>p{}</style><script>if (a < b) x();</script><p>Hello</p>\n\n\n\n<b>World</b></html>");
    QCOMPARE(FileOpening::cleanSavedPage(html), QStringLiteral("Hello\n\nWorld"));
}

void FileOpeningTest::shareNames()
{
    // Each accented letter or bracket becomes one underscore, while spaces and dots stay.
    QCOMPARE(FileOpening::cleanFilenameForSharing(QStringLiteral("Vidéo été 2024 (final).mp4")), QStringLiteral("Vid_o _t_ 2024 _final_.mp4"));
    const QString longName = QString(120, u'a') + QStringLiteral(".mp4");
    // Only the stem is cut: 124 characters come out as 95 plus the four of the extension.
    QCOMPARE(FileOpening::cleanFilenameForSharing(longName), QString(95, u'a') + QStringLiteral(".mp4"));
}

void FileOpeningTest::mimeTypes()
{
    QCOMPARE(FileOpening::mimeType(QStringLiteral(".MKV")), QStringLiteral("video/x-matroska"));
    QCOMPARE(FileOpening::mimeType(QStringLiteral(".m4v")), QString());
    // An MKV shared alone goes out as MP4, unlike its entry in mimeType.
    QCOMPARE(FileOpening::singleShareMimeType(QStringLiteral("clip.MKV")), QStringLiteral("video/mp4"));
    QCOMPARE(FileOpening::singleShareMimeType(QStringLiteral("a.gif")), QStringLiteral("application/octet-stream"));
}

QTEST_GUILESS_MAIN(FileOpeningTest)
#include "fileopeningtest.moc"
