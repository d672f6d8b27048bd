#include "storage/filenaming.h"
#include "support/testsupport.h"

#include <QFile>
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
    void namesByKind_data();
    void namesByKind();
    void everyComponentFits_data();
    void everyComponentFits();
    void splits_data();
    void splits();
    void runsCode_data();
    void runsCode();
    void fileContentCanRunCode();
};

namespace {

qsizetype bytes(const QString &s) { return s.toUtf8().size(); }

// A name's text for the eye: no control and nothing that turns the text around.
bool readsAsWritten(const QString &s)
{
    return std::none_of(s.begin(), s.end(), [](QChar c) {
        switch (c.direction()) {
        case QChar::DirLRE:
        case QChar::DirRLE:
        case QChar::DirLRO:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
        return c.category() == QChar::Other_Control || c == QChar(0x200E) || c == QChar(0x200F) || c == QChar(0x061C);
    });
}

} // namespace

void FileNamingTest::clean_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("expected");
    const QString long100 = QString(100, u'a');
    QTest::addRow("plain") << "clip.mp4"
                           << "clip.mp4";
    QTest::addRow("forbidden characters removed") << "a<b>c:d\"e/f\\g|h?i*j.png"
                                                  << "abcdefghij.png";
    QTest::addRow("control characters removed, a tab is a space") << QStringLiteral("x\u0001y\ty\u007f.txt") << "xy y.txt";
    QTest::addRow("white space runs as one space") << QStringLiteral("My \t holiday\n\u00a0clip.mp4") << "My holiday clip.mp4";
    QTest::addRow("leading dashes dropped") << "--output=x.sh"
                                            << "output=x.sh";
    QTest::addRow("dash dot mix dropped") << " -.-clip.mp4"
                                          << "clip.mp4";
    QTest::addRow("only forbidden and an extension: its kind's word") << "/:*?.wav"
                                                                      << "audio.wav";
    QTest::addRow("only forbidden and an unknown word") << "<>.xyz"
                                                        << "xyz";
    QTest::addRow("trimmed") << "   song.mp3  "
                             << "song.mp3";
    QTest::addRow("extension lower-cased") << "Holiday.JPG"
                                           << "Holiday.jpg";
    QTest::addRow("empty") << ""
                           << "download.bin";
    QTest::addRow("only forbidden") << "<>:?*"
                                    << "download.bin";
    QTest::addRow("dot dot") << ".."
                             << "download.bin";
    QTest::addRow("dots and slashes") << "../../etc/passwd"
                                      << "etcpasswd";
    QTest::addRow("only an extension") << ".mp4"
                                       << "video.mp4";
    QTest::addRow("only an unknown extension") << ".bashrc"
                                               << "bashrc";
    QTest::addRow("leading dots dropped") << "...hidden.txt"
                                          << "hidden.txt";
    QTest::addRow("trailing dots dropped") << "name. . ."
                                           << "name";
    QTest::addRow("base of 100 kept") << long100 + QStringLiteral(".mp4") << long100 + QStringLiteral(".mp4");
    QTest::addRow("base cut to 255 bytes") << QString(300, u'a') + QStringLiteral(".mp4")
                                           << QString(251, u'a') + QStringLiteral(".mp4");
    QTest::addRow("no extension cut to 255 bytes") << QString(300, u'a') << QString(255, u'a');
    QTest::addRow("CJK cut to 255 bytes") << QString(300, QChar(0x6F22)) + QStringLiteral(".mp4")
                                          << QString(83, QChar(0x6F22)) + QStringLiteral(".mp4");
    QTest::addRow("long tail is no extension") << "a.verylongtailtext"
                                               << "a.verylongtailtext";
    QTest::addRow("space after dot is no extension") << "Report v2.final draft"
                                                     << "Report v2.final draft";
    QTest::addRow("surrogate pair not split")
        << QString(250, u'a') + QStringLiteral("\U0001F600.png") << QString(250, u'a') + QStringLiteral(".png");
    QTest::addRow("device name") << "con.txt"
                                 << "con_.txt";
    QTest::addRow("device name COM1") << "COM1"
                                      << "COM1_";
    QTest::addRow("device name LPT9 upper extension") << "lpt9.TXT"
                                                      << "lpt9_.txt";
    QTest::addRow("device name aux") << "Aux.mp4"
                                     << "Aux_.mp4";
    QTest::addRow("not a device name COM0") << "COM0.txt"
                                            << "COM0.txt";
    QTest::addRow("device name before a second extension") << "con.tar.gz"
                                                           << "con_.tar.gz";
    QTest::addRow("device name with a superscript digit") << QStringLiteral("COM\u00B9.txt") << QStringLiteral("COM\u00B9_.txt");
    QTest::addRow("invisible characters removed") << QStringLiteral("clip\u200B\u2060\uFEFF.mp4") << "clip.mp4";
    QTest::addRow("not a device name") << "console.txt"
                                       << "console.txt";
    QTest::addRow("unicode kept") << QStringLiteral("Été à Noël.mp3") << QStringLiteral("Été à Noël.mp3");
    QTest::addRow("right-to-left override removed")
        << QStringLiteral("invoice\u202Efdp.exe") << QStringLiteral("invoicefdp.exe");
    QTest::addRow("isolates and marks removed")
        << QStringLiteral("\u2066a\u2069\u200Eb\u200F\u061Cc\u202A.pdf") << QStringLiteral("abc.pdf");
    QTest::addRow("DEL removed, the C1 line end is white space") << QStringLiteral("abc.txt") << QStringLiteral("ab c.txt");
    // 80 CJK characters are 240 bytes: the base stays whole and the name fits.
    const QString cjk80 = QString(80, QChar(0x6F22));
    QTest::addRow("CJK base of 80 kept") << cjk80 + QStringLiteral(".mp4") << cjk80 + QStringLiteral(".mp4");
    // An extension of 17 characters is no extension: the whole text is a base, cut to 255 bytes.
    QTest::addRow("long text after the dot")
        << QStringLiteral("a.") + QString(300, u'e') << QStringLiteral("a.") + QString(253, u'e');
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
    QTest::addRow("video by extension") << "a.mp4"
                                        << "/t/x.part"
                                        << "mp4" << MediaType::Video << false << "a.mp4" << MediaType::Video;
    QTest::addRow("extension wins over bytes") << "a.mp3"
                                               << "/t/x"
                                               << "mp4" << MediaType::Video << false << "a.mp3" << MediaType::Audio;
    QTest::addRow("no extension: known source extension") << "a"
                                                          << "/t/x.png"
                                                          << "jpg" << MediaType::Image << false << "a.png" << MediaType::Image;
    QTest::addRow("no extension: temp ending ignored, sniffed") << "a"
                                                                << "/t/x.part"
                                                                << "webm" << MediaType::Video << false << "a.webm" << MediaType::Video;
    QTest::addRow("no extension, nothing known") << "a"
                                                 << "/t/x"
                                                 << "" << doc << false << "a" << doc;
    QTest::addRow("no extension, audio flag") << "a"
                                              << "/t/x"
                                              << "" << doc << true << "a" << MediaType::Audio;
    QTest::addRow("unknown extension, audio flag") << "a.xyz"
                                                   << "/t/x"
                                                   << "" << doc << true << "a.xyz" << MediaType::Audio;
    QTest::addRow("document extension stays with audio flag") << "a.pdf"
                                                              << "/t/x"
                                                              << "pdf" << doc << true << "a.pdf" << doc;
    QTest::addRow("document sniffing as image gets its extension") << "scan.bin"
                                                                   << "/t/x"
                                                                   << "png" << MediaType::Image << false << "scan.bin.png" << MediaType::Image;
    QTest::addRow("empty name sniffing as video") << ""
                                                  << "/t/x"
                                                  << "mp4" << MediaType::Video << false << "download.bin.mp4" << MediaType::Video;
    QTest::addRow("document sniffing as document stays") << "a.txt"
                                                         << "/t/x"
                                                         << "zip" << doc << false << "a.txt" << doc;
    QTest::addRow("sniffed audio in a document") << "a.html"
                                                 << "/t/x"
                                                 << "mp3" << MediaType::Audio << false << "a.html.mp3" << MediaType::Audio;
    QTest::addRow("unknown extension, audio flag, sniffed video") << "a.xyz"
                                                                  << "/t/x"
                                                                  << "mp4" << MediaType::Video << true << "a.xyz" << MediaType::Audio;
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

void FileNamingTest::namesByKind_data()
{
    QTest::addColumn<QString>("title"); // named() from this and extension, unless wanted is given
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("wanted"); // clean() of this when not empty
    QTest::addColumn<MediaType>("kind");
    QTest::addColumn<QString>("expected");
    QTest::addRow("empty video") << ""
                                 << ""
                                 << "" << MediaType::Video << "video.mp4";
    QTest::addRow("empty audio") << ""
                                 << ""
                                 << "" << MediaType::Audio << "audio.m4a";
    QTest::addRow("empty image: its bytes give the extension") << ""
                                                               << ""
                                                               << "" << MediaType::Image << "image";
    QTest::addRow("empty document") << ""
                                    << ""
                                    << "" << MediaType::Document << "download.bin";
    QTest::addRow("only forbidden, audio") << ""
                                           << ""
                                           << "<>:?*" << MediaType::Audio << "audio.m4a";
    QTest::addRow("only an extension, audio") << ""
                                              << ""
                                              << "/:?.mp3" << MediaType::Audio << "audio.mp3";
    QTest::addRow("a title's dots are no extension") << "Report v2.final"
                                                     << "mp4"
                                                     << "" << MediaType::Video
                                                     << "Report v2.final.mp4";
    QTest::addRow("a title and a dotted extension") << "My  holiday\tclip"
                                                    << ".MP4"
                                                    << "" << MediaType::Video
                                                    << "My holiday clip.mp4";
    QTest::addRow("empty title keeps the extension") << " . "
                                                     << "mp3"
                                                     << "" << MediaType::Audio << "audio.mp3";
    QTest::addRow("hostile extension dropped") << "up"
                                               << "../../m4a"
                                               << "" << MediaType::Audio << "up";
    QTest::addRow("title of a device") << "nul"
                                       << "png"
                                       << "" << MediaType::Image << "nul_.png";
    QTest::addRow("long title cut to 255 bytes") << QString(300, u'x') << "mp4"
                                                 << "" << MediaType::Video
                                                 << QString(251, u'x') + QStringLiteral(".mp4");
}

// The fallback names by kind, and a title named with an extension, by the same rules as clean().
void FileNamingTest::namesByKind()
{
    QFETCH(QString, title);
    QFETCH(QString, extension);
    QFETCH(QString, wanted);
    QFETCH(MediaType, kind);
    QFETCH(QString, expected);
    const QString name = wanted.isEmpty() ? FileNaming::named(title, extension, kind).fileName()
                                          : FileNaming::cleanName(wanted, kind);
    QCOMPARE(name, expected);
    if (wanted.isEmpty() && title.isEmpty())
        QCOMPARE(FileNaming::cleanName(QString(), kind), expected);
    // The numbered form keeps the extension and the 255 bytes.
    const QString numbered = FileNaming::numberedName(FileNaming::split(name), 12);
    QVERIFY(numbered.endsWith(QStringLiteral(" (12)") + FileNaming::suffixOf(name)));
    QVERIFY(bytes(numbered) <= 255);
}

void FileNamingTest::clashNames()
{
    const SplitName name{QStringLiteral("clip"), QStringLiteral("mp4")};
    QCOMPARE(clashName(name, 1700000000123, 0), QStringLiteral("clip_1700000000123.mp4"));
    QCOMPARE(clashName(name, 1700000000123, 2), QStringLiteral("clip_1700000000123_2.mp4"));
    QCOMPARE(clashName(SplitName{QStringLiteral("readme"), {}}, 5, 0), QStringLiteral("readme_5"));
    // The clash mark never cuts the extension or a character in two: the base gives way.
    const SplitName cjk = FileNaming::clean(QString(80, QChar(0x6F22)) + QStringLiteral(".mp4"));
    const QString clash = clashName(cjk, 1700000000123, 12);
    QVERIFY2(bytes(clash) <= 255, qPrintable(QString::number(bytes(clash))));
    QVERIFY(clash.endsWith(QStringLiteral("_1700000000123_12.mp4")));
    QCOMPARE(clash.left(clash.size() - 21), QString(clash.size() - 21, QChar(0x6F22)));
}

void FileNamingTest::everyComponentFits_data()
{
    QTest::addColumn<QString>("wanted");
    const QString emoji = QStringLiteral("👨‍👩‍👧"); // one family, 18 bytes
    QTest::addRow("long CJK") << QString(300, QChar(0x6F22)) + QStringLiteral(".mkv");
    QTest::addRow("long emoji") << emoji.repeated(40) + QStringLiteral(".jpg");
    QTest::addRow("long Latin") << QString(400, u'x') + QStringLiteral(".webm");
    QTest::addRow("long Latin with accents") << QStringLiteral("é").repeated(300) + QStringLiteral(".png");
    QTest::addRow("long extension") << QStringLiteral("clip.") + QString(300, u'e');
    QTest::addRow("long extension of CJK") << QStringLiteral("clip.") + QString(200, QChar(0x6F22));
}

// Every name the module makes for a wanted name (the saved name, each clash name, a temporary
// name) is at most 255 bytes and ends on a whole character.
void FileNamingTest::everyComponentFits()
{
    QFETCH(QString, wanted);
    const SplitName name = FileNaming::clean(wanted);
    const QStringList made{name.fileName(), clashName(name, 1700000000123, 0), clashName(name, 1700000000123, 999),
                           FileNaming::temporaryName(QStringLiteral("corvane_t1"), wanted, 16),
                           FileNaming::fitName(FileNaming::split(wanted))};
    for (const QString &n : made) {
        QVERIFY2(bytes(n) <= 255, qPrintable(QStringLiteral("%1 bytes").arg(bytes(n))));
        QCOMPARE(QString::fromUtf8(n.toUtf8()), n); // no half a surrogate pair
        QVERIFY(!n.isEmpty());
    }
    // A family emoji is never cut into its single people.
    if (wanted.contains(QChar(0x200D)))
        QVERIFY(!name.base.endsWith(QChar(0x200D)) && name.base.size() % 8 == 0);
    QVERIFY(readsAsWritten(name.fileName()));
}

void FileNamingTest::splits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension"); // extensionOf
    QTest::addColumn<QString>("suffix");    // suffixOf
    QTest::addColumn<QString>("base");
    QTest::addRow("plain") << "clip.MP4"
                           << ".mp4"
                           << ".MP4"
                           << "clip";
    QTest::addRow("path") << "/a/b.c/clip.mkv"
                          << ".mkv"
                          << ".mkv"
                          << "clip";
    QTest::addRow("windows path") << "C:\\x\\a.Txt"
                                  << ".txt"
                                  << ".Txt"
                                  << "a";
    QTest::addRow("leading dot") << ".bashrc"
                                 << ""
                                 << ""
                                 << ".bashrc";
    QTest::addRow("no dot") << "README"
                            << ""
                            << ""
                            << "README";
    QTest::addRow("two dots") << "a.tar.gz"
                              << ".gz"
                              << ".gz"
                              << "a.tar";
    QTest::addRow("space after dot") << "v2.final draft"
                                     << ""
                                     << ""
                                     << "v2.final draft";
    QTest::addRow("16 letters") << QStringLiteral("a.") + QString(16, u'k') << QStringLiteral(".") + QString(16, u'k')
                                << QStringLiteral(".") + QString(16, u'k') << "a";
    QTest::addRow("17 letters") << QStringLiteral("a.") + QString(17, u'k') << ""
                                << "" << QStringLiteral("a.") + QString(17, u'k');
    QTest::addRow("trailing dot") << "name."
                                  << ""
                                  << ""
                                  << "name.";
}

// One rule splits every name, whoever asks.
void FileNamingTest::splits()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, suffix);
    QFETCH(QString, base);
    QCOMPARE(FileNaming::extensionOf(name), extension);
    QCOMPARE(FileNaming::suffixOf(name), suffix);
    QCOMPARE(FileNaming::baseNameOf(name), base);
}

void FileNamingTest::runsCode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("risky");
    QTest::addRow("shell script") << "setup.sh" << true;
    QTest::addRow("desktop entry") << "app.desktop" << true;
    QTest::addRow("windows program") << "Setup.EXE" << true;
    QTest::addRow("installer") << "tool.msi" << true;
    QTest::addRow("app package") << "tool.msix" << true;
    QTest::addRow("program information file") << "old.pif" << true;
    QTest::addRow("management console") << "tool.msc" << true;
    QTest::addRow("internet shortcut") << "site.url" << true;
    QTest::addRow("shared library") << "libx.so" << true;
    QTest::addRow("windows library") << "x.dll" << true;
    QTest::addRow("apple script") << "x.applescript" << true;
    QTest::addRow("web page") << "page.html" << true;
    QTest::addRow("video") << "clip.mp4" << false;
    QTest::addRow("text") << "notes.txt" << false;
    QTest::addRow("bidi hides a program") << QStringLiteral("invoice\u202Efdp.exe") << true;
}

void FileNamingTest::runsCode()
{
    QFETCH(QString, name);
    QFETCH(bool, risky);
    QCOMPARE(FileNaming::nameCanRunCode(name), risky);
    QCOMPARE(FileNaming::canRunCode(QStringLiteral("/nowhere/") + name), risky);
}

void FileNamingTest::fileContentCanRunCode()
{
    const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("exec")) + QStringLiteral("/tool");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("plain words\n");
    f.close();
    QVERIFY(!FileNaming::canRunCode(path));
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(FileNaming::canRunCode(path));
    // A script without an ending or an execute bit is still a script.
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nrm -rf ~\n");
    f.close();
    QVERIFY(FileNaming::canRunCode(path));
}

QTEST_GUILESS_MAIN(FileNamingTest)
#include "filenamingtest.moc"
