#include "storage/filenaming.h"

#include <QTest>

using namespace corvane::storage;
using namespace corvane::storage::FileNaming;

Q_DECLARE_METATYPE(corvane::storage::MediaType)

class FileNamingTest : public QObject {
    Q_OBJECT
private slots:
    void clean_data();
    void clean();
    void cleanedNameIsOneComponent_data();
    void cleanedNameIsOneComponent();
    void planSave_data();
    void planSave();
    void clashNames();
};

void FileNamingTest::clean_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");
    const QString long100 = QString(100, u'a');
    QTest::addRow("plain") << "clip.mp4" << "clip.mp4";
    QTest::addRow("forbidden characters removed") << "a<b>c:d\"e/f\\g|h?i*j.png" << "abcdefghij.png";
    QTest::addRow("control characters removed") << QStringLiteral("x\u0001y\ty\u007f.txt") << "xyy.txt";
    QTest::addRow("trimmed") << "   song.mp3  " << "song.mp3";
    QTest::addRow("extension lower-cased") << "Holiday.JPG" << "Holiday.jpg";
    QTest::addRow("empty") << "" << "download.bin";
    QTest::addRow("only forbidden") << "<>:?*" << "download.bin";
    QTest::addRow("dot dot") << ".." << "download.bin";
    QTest::addRow("dots and slashes") << "../../etc/passwd" << "etcpasswd";
    QTest::addRow("only an extension") << ".mp4" << "mp4";
    QTest::addRow("leading dots dropped") << "...hidden.txt" << "hidden.txt";
    QTest::addRow("trailing dots dropped") << "name. . ." << "name";
    QTest::addRow("base cut to 80") << long100 + QStringLiteral(".mp4") << QString(80, u'a') + QStringLiteral(".mp4");
    QTest::addRow("no extension cut to 80") << long100 << QString(80, u'a');
    QTest::addRow("long tail is no extension") << "a.verylongtailtext" << "a.verylongtailtext";
    QTest::addRow("space after dot is no extension") << "Report v2.final draft" << "Report v2.final draft";
    QTest::addRow("surrogate pair not split")
        << QString(79, u'a') + QStringLiteral("\U0001F600.png") << QString(79, u'a') + QStringLiteral(".png");
    QTest::addRow("device name") << "con.txt" << "con_.txt";
    QTest::addRow("device name COM1") << "COM1" << "COM1_";
    QTest::addRow("not a device name") << "console.txt" << "console.txt";
    QTest::addRow("unicode kept") << QStringLiteral("Été à Noël.mp3") << QStringLiteral("Été à Noël.mp3");
}

void FileNamingTest::clean()
{
    QFETCH(QString, wanted);
    QFETCH(QString, expected);
    QCOMPARE(FileNaming::clean(wanted).fileName(), expected);
}

void FileNamingTest::cleanedNameIsOneComponent_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addRow("absolute") << "/etc/passwd";
    QTest::addRow("windows absolute") << "C:\\Windows\\system32\\x.dll";
    QTest::addRow("dots") << "...";
    QTest::addRow("dot slash dot") << "./.";
    QTest::addRow("spaces and dots") << " . . ";
    QTest::addRow("nul inside") << QString::fromUtf16(u"a\0b", 3);
}

void FileNamingTest::cleanedNameIsOneComponent()
{
    QFETCH(QString, wanted);
    const QString name = FileNaming::clean(wanted).fileName();
    QVERIFY(!name.isEmpty());
    QVERIFY(!name.contains(u'/'));
    QVERIFY(!name.contains(u'\\'));
    QVERIFY(!name.contains(QChar(0)));
    QVERIFY(!name.startsWith(u'.'));
    QVERIFY(name != QLatin1String("..") && name != QLatin1String("."));
}

void FileNamingTest::planSave_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("sniffedExt"); // empty: not recognised
    QTest::addColumn<MediaType>("sniffedType");
    QTest::addColumn<bool>("isAudio");
    QTest::addColumn<QString>("name");
    QTest::addColumn<MediaType>("type");
    const auto doc = MediaType::Document;
    QTest::addRow("video by extension") << "a.mp4" << "/t/x.part" << "mp4" << MediaType::Video << false << "a.mp4" << MediaType::Video;
    QTest::addRow("extension wins over bytes") << "a.mp3" << "/t/x" << "mp4" << MediaType::Video << false << "a.mp3" << MediaType::Audio;
    QTest::addRow("no extension: known source extension") << "a" << "/t/x.png" << "jpg" << MediaType::Image << false << "a.png" << MediaType::Image;
    QTest::addRow("no extension: temp ending ignored, sniffed") << "a" << "/t/x.part" << "webm" << MediaType::Video << false << "a.webm" << MediaType::Video;
    QTest::addRow("no extension, nothing known") << "a" << "/t/x" << "" << doc << false << "a" << doc;
    QTest::addRow("no extension, audio flag") << "a" << "/t/x" << "" << doc << true << "a" << MediaType::Audio;
    QTest::addRow("unknown extension, audio flag") << "a.xyz" << "/t/x" << "" << doc << true << "a.xyz" << MediaType::Audio;
    QTest::addRow("document extension stays with audio flag") << "a.pdf" << "/t/x" << "pdf" << doc << true << "a.pdf" << doc;
    QTest::addRow("document sniffing as image gets its extension") << "scan.bin" << "/t/x" << "png" << MediaType::Image << false << "scan.bin.png" << MediaType::Image;
    QTest::addRow("empty name sniffing as video") << "" << "/t/x" << "mp4" << MediaType::Video << false << "download.bin.mp4" << MediaType::Video;
    QTest::addRow("document sniffing as document stays") << "a.txt" << "/t/x" << "zip" << doc << false << "a.txt" << doc;
    QTest::addRow("sniffed audio in a document") << "a.html" << "/t/x" << "mp3" << MediaType::Audio << false << "a.html.mp3" << MediaType::Audio;
    QTest::addRow("unknown extension, audio flag, sniffed video") << "a.xyz" << "/t/x" << "mp4" << MediaType::Video << true << "a.xyz" << MediaType::Audio;
}

void FileNamingTest::planSave()
{
    QFETCH(QString, wanted);
    QFETCH(QString, source);
    QFETCH(QString, sniffedExt);
    QFETCH(MediaType, sniffedType);
    QFETCH(bool, isAudio);
    QFETCH(QString, name);
    QFETCH(MediaType, type);
    std::optional<SniffedType> sniffed;
    if (!sniffedExt.isEmpty())
        sniffed = SniffedType{sniffedType, sniffedExt};
    const SavePlan plan = FileNaming::planSave(wanted, source, sniffed, isAudio);
    QCOMPARE(plan.name.fileName(), name);
    QCOMPARE(plan.type, type);
}

void FileNamingTest::clashNames()
{
    const SplitName name{QStringLiteral("clip"), QStringLiteral("mp4")};
    QCOMPARE(clashName(name, 1700000000123, 0), QStringLiteral("clip_1700000000123.mp4"));
    QCOMPARE(clashName(name, 1700000000123, 2), QStringLiteral("clip_1700000000123_2.mp4"));
    QCOMPARE(clashName(SplitName{QStringLiteral("readme"), {}}, 5, 0), QStringLiteral("readme_5"));
}

QTEST_GUILESS_MAIN(FileNamingTest)
#include "filenamingtest.moc"
