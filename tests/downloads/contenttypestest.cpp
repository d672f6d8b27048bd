/*
 * Table-driven checks for guessing a download's name and kind from its HTTP headers and first
 * bytes. Qt Test calls each data function first, then runs the test function of the same name once
 * per row, fetching the cells by column name. Rows share no state, so their order does not matter.
 * Optional values run through most tables: an empty optional stands for a header that was absent
 * on input, or for no usable answer on output.
 */
#include "downloads/contenttypes.h"
#include "downloads/transferutil.h"

#include <QTest>

using namespace corvane::downloads;
using namespace corvane::downloads::ContentTypes;

using OptText = std::optional<QString>;
// Table cells travel through Qt's metatype system, so the optional is registered here, at global
// scope, before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(OptText)

class ContentTypesTest : public QObject {
    Q_OBJECT
private slots:
    // The _data suffix ties a table to its test by name. Renaming one half alone leaves the test
    // without its rows.
    void extension_data();
    void extension();
    void disposition_data();
    void disposition();
    void headerBytes_data();
    void headerBytes();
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
    // Parameters after the semicolon and letter case must not affect the lookup.
    QTest::addRow("mpeg with charset") << OptText(QStringLiteral("Audio/MPEG; charset=binary")) << OptText(QStringLiteral(".mp3"));
    // An unlisted audio or video subtype still gets its family's default extension, whereas the
    // icon row below shows that an image type may get none.
    QTest::addRow("unknown audio") << OptText(QStringLiteral("audio/x-unknown")) << OptText(QStringLiteral(".mp3"));
    QTest::addRow("unknown video") << OptText(QStringLiteral("video/x-unknown")) << OptText(QStringLiteral(".mp4"));
    // The top-level type decides here: mp4 under audio gives .m4a, and the "audio behind video"
    // promotion row depends on it.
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
    // The extended form wins even when the plain one comes first. The bytes C3 A9 decode together
    // to a single é.
    QTest::addRow("extended wins") << OptText(QStringLiteral("attachment; filename=\"a.mp3\"; filename*=UTF-8''b%C3%A9.mp3"))
                                   << OptText(QStringLiteral("bé.mp3"));
    // A semicolon inside quotes belongs to the name, so splitting the header at every semicolon
    // would return only "part".
    QTest::addRow("quoted with semicolon") << OptText(QStringLiteral("attachment; filename=\"part;two.mp4\""))
                                           << OptText(QStringLiteral("part;two.mp4"));
    // The parameter name matches in any case, and spaces around the equals sign are dropped.
    QTest::addRow("plain") << OptText(QStringLiteral("inline; FILENAME = report.pdf")) << OptText(QStringLiteral("report.pdf"));
    QTest::addRow("none") << OptText(QStringLiteral("attachment")) << OptText();
    // This optional does hold a value, a null string, and must still give an empty result.
    QTest::addRow("empty") << OptText(QString()) << OptText();
    // The extended form in the charsets a recipient reads, in any letter case.
    const OptText pound(QStringLiteral("£ rates.pdf"));
    // One byte, A3, is the pound sign in ISO-8859-1, while UTF-8 needs C2 A3. The declared charset
    // must therefore drive the decoding.
    QTest::addRow("extended iso-8859-1") << OptText(QStringLiteral("attachment; filename*=ISO-8859-1''%A3%20rates.pdf")) << pound;
    QTest::addRow("extended iso-8859-1, lower case, language")
        << OptText(QStringLiteral("attachment; filename*=iso-8859-1'en'%A3%20rates.pdf")) << pound;
    QTest::addRow("extended utf8 without dash") << OptText(QStringLiteral("attachment; filename*=utf8''%C2%A3%20rates.pdf")) << pound;
    QTest::addRow("extended utf-8 lower case") << OptText(QStringLiteral("attachment; filename*=utf-8''%c2%a3%20rates.pdf")) << pound;
    QTest::addRow("extended UtF-8 mixed case") << OptText(QStringLiteral("attachment; filename*=UtF-8''%C2%A3%20rates.pdf")) << pound;
    // Anything the extended form cannot say gives way to the plain name sent beside it.
    const OptText good(QStringLiteral("good.pdf"));
    // An unsupported charset is refused rather than guessed at, and the plain name is used
    // although it comes later in the header.
    QTest::addRow("unknown charset, plain name after")
        << OptText(QStringLiteral("attachment; filename*=windows-1252''%A3.pdf; filename=\"good.pdf\"")) << good;
    QTest::addRow("empty charset, plain name before")
        << OptText(QStringLiteral("attachment; filename=good.pdf; filename*=''%A3%20rates.pdf")) << good;
    // G is not a hexadecimal digit, so the whole extended value is dropped, not just the bad
    // escape.
    QTest::addRow("broken escape") << OptText(QStringLiteral("attachment; filename*=UTF-8''bad%G1.pdf; filename=good.pdf")) << good;
    QTest::addRow("cut escape") << OptText(QStringLiteral("attachment; filename*=UTF-8''bad%A; filename=good.pdf")) << good;
    // A3 is a UTF-8 continuation byte and cannot begin a character.
    QTest::addRow("bytes that are not utf-8") << OptText(QStringLiteral("attachment; filename*=UTF-8''%A3.pdf; filename=good.pdf")) << good;
    // C2 announces a second byte that never comes.
    QTest::addRow("utf-8 cut short") << OptText(QStringLiteral("attachment; filename*=UTF-8''ab%C2; filename=good.pdf")) << good;
    QTest::addRow("no apostrophes") << OptText(QStringLiteral("attachment; filename*=rates.pdf; filename=good.pdf")) << good;
    // With no plain name to fall back on, the result is empty rather than a partly decoded name.
    QTest::addRow("broken and alone") << OptText(QStringLiteral("attachment; filename*=UTF-8''%ZZ.pdf")) << OptText();
    // Quoted strings lose their escapes (RFC 6266 section 4.1).
    QTest::addRow("escaped quotes") << OptText(QStringLiteral("attachment; filename=\"the \\\"plans\\\".pdf\""))
                                    << OptText(QStringLiteral("the \"plans\".pdf"));
    // The C++ literal doubles each backslash: the header carries two, and unescaping leaves one.
    QTest::addRow("escaped backslash") << OptText(QStringLiteral("attachment; filename=\"a\\\\b.pdf\""))
                                       << OptText(QStringLiteral("a\\b.pdf"));
    QTest::addRow("first of two plain names") << OptText(QStringLiteral("attachment; filename=first.pdf; filename=second.pdf"))
                                              << OptText(QStringLiteral("first.pdf"));
    QTest::addRow("first of two extended names")
        << OptText(QStringLiteral("attachment; filename*=UTF-8''first.pdf; filename*=UTF-8''second.pdf"))
        << OptText(QStringLiteral("first.pdf"));
    // Parameter names must match as a whole. A bare search for "filename=" would stop inside
    // xfilename and return evil.exe.
    QTest::addRow("a parameter that only ends in filename")
        << OptText(QStringLiteral("attachment; xfilename=evil.exe; filename=good.pdf")) << good;
}

// Raw header bytes are read as UTF-8 when they form valid UTF-8, and otherwise as ISO-8859-1,
// where every byte maps to a character.
void ContentTypesTest::headerBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addRow("utf-8") << QByteArray("attachment; filename=\"\xC2\xA3 rates.pdf\"") << QStringLiteral("attachment; filename=\"£ rates.pdf\"");
    QTest::addRow("raw iso-8859-1") << QByteArray("attachment; filename=\"\xA3 rates.pdf\"") << QStringLiteral("attachment; filename=\"£ rates.pdf\"");
    // E9 opens a three-byte UTF-8 sequence, but a space follows, so the whole text falls back to
    // ISO-8859-1.
    QTest::addRow("iso-8859-1 that starts like utf-8") << QByteArray("caf\xE9 \xE0 la carte.pdf") << QStringLiteral("café à la carte.pdf");
    QTest::addRow("utf-8 cut short") << QByteArray("ab\xC2") << QStringLiteral("ab\u00c2");
    QTest::addRow("ascii") << QByteArray("inline") << QStringLiteral("inline");
}

void ContentTypesTest::headerBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(headerText(bytes), text);
    // A replacement character would mean that invalid bytes had been decoded as UTF-8 and lost, so
    // this is checked for every row.
    QVERIFY(!headerText(bytes).contains(QChar::ReplacementCharacter));
}

void ContentTypesTest::disposition()
{
    QFETCH(OptText, value);
    QFETCH(OptText, expected);
    QCOMPARE(parseContentDispositionFilename(value), expected);
}

// Each row gives the current name, the two headers and the name that should result, whether or not
// a rename was needed.
void ContentTypesTest::promotion_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<OptText>("disposition");
    QTest::addColumn<OptText>("type");
    QTest::addColumn<QString>("expected");
    const OptText none;
    // A generic name such as video.mp4 yields to the sent one, while the next row's descriptive
    // name stays.
    QTest::addRow("generated takes sent name") << QStringLiteral("video.mp4") << OptText(QStringLiteral("attachment; filename=Holiday.mp4")) << none << QStringLiteral("Holiday.mp4");
    QTest::addRow("meaningful kept") << QStringLiteral("Holiday clip.mp4") << OptText(QStringLiteral("attachment; filename=Other.mp4")) << none << QStringLiteral("Holiday clip.mp4");
    QTest::addRow("audio behind video") << QStringLiteral("Holiday.mp4") << none << OptText(QStringLiteral("audio/mp4")) << QStringLiteral("Holiday.m4a");
    QTest::addRow("no type keeps name") << QStringLiteral("Holiday.mp4") << none << none << QStringLiteral("Holiday.mp4");
    // The .bin extension gives way to the declared type, but the .jpg in the next row survives the
    // same image/png type.
    QTest::addRow("bin corrected") << QStringLiteral("Holiday.bin") << none << OptText(QStringLiteral("image/png")) << QStringLiteral("Holiday.png");
    QTest::addRow("jpg kept") << QStringLiteral("Holiday.jpg") << none << OptText(QStringLiteral("image/png")) << QStringLiteral("Holiday.jpg");
    // The sent name lacks an extension, so it borrows .pdf from the current name. In the next row
    // neither name has one, and the content type supplies it.
    QTest::addRow("sent without extension") << QStringLiteral("file.pdf") << OptText(QStringLiteral("attachment; filename=report")) << none << QStringLiteral("report.pdf");
    QTest::addRow("sent name from type") << QStringLiteral("download") << OptText(QStringLiteral("attachment; filename=report")) << OptText(QStringLiteral("application/pdf")) << QStringLiteral("report.pdf");
    // Without a sent name the generated stem stays, and only .bin changes to .webm.
    QTest::addRow("generated gets type ext") << QStringLiteral("video_1700000000123.bin") << none << OptText(QStringLiteral("video/webm")) << QStringLiteral("video_1700000000123.webm");
}

void ContentTypesTest::promotion()
{
    QFETCH(QString, current);
    QFETCH(OptText, disposition);
    QFETCH(OptText, type);
    QFETCH(QString, expected);
    const auto promoted = promotedFileName(current, disposition, type);
    // An empty result means no rename, so the current name stands in for it. A promotion to an
    // identical name would pass too.
    QCOMPARE(promoted ? promoted->newName : current, expected);
}

void ContentTypesTest::webPageChecks()
{
    QVERIFY(isWebPageContentType(QStringLiteral("Text/HTML; charset=utf-8"), false));
    QVERIFY(isWebPageContentType(QStringLiteral("application/json"), false));
    QVERIFY(!isWebPageContentType(QStringLiteral("video/mp4"), true));
    // The same type flips with the second argument, whereas video/mp4 above is not a web page even
    // when it is true.
    QVERIFY(!isWebPageContentType(QStringLiteral("application/x-javascript"), false));
    QVERIFY(isWebPageContentType(QStringLiteral("application/x-javascript"), true));
    QVERIFY(looksLikeWebPage("<!DOCTYPE html><html>"));
    QVERIFY(looksLikeWebPage("{\"error\":1}"));
    // The explicit length is needed because the data starts with zero bytes, which would end a C
    // string at once. The literal is split because f is a hexadecimal digit and would otherwise
    // extend the \x18 escape.
    QVERIFY(!looksLikeWebPage(QByteArray("\x00\x00\x00\x18"
                                         "ftypmp42",
                                         12)));
}

void ContentTypesTest::signatures_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("media");
    // Four size bytes come before the ftyp tag, so the signature sits at offset 4, not at the
    // start.
    QTest::addRow("mp4") << QByteArray("\x00\x00\x00\x18"
                                       "ftypisom",
                                       12)
                         << true;
    QTest::addRow("webm") << QByteArray("\x1A\x45\xDF\xA3\x01", 5) << true;
    // Two bytes are enough here, so detection cannot demand a longer minimum for every format.
    QTest::addRow("ts") << QByteArray("\x47\x40") << true;
    QTest::addRow("flv") << QByteArray("FLV\x01\x05") << true;
    QTest::addRow("id3") << QByteArray("ID3\x04") << true;
    // The length of 5 keeps the trailing zero byte in the data.
    QTest::addRow("ogg") << QByteArray("OggS\x00", 5) << true;
    QTest::addRow("riff") << QByteArray("RIFF....AVI ") << true;
    // Seven bytes end one short of the full tag, so the check must respect the buffer's length and
    // answer false.
    QTest::addRow("ftyp too short") << QByteArray("\x00\x00\x00\x18"
                                                  "fty",
                                                  7)
                                    << false;
    QTest::addRow("zip") << QByteArray("PK\x03\x04") << false;
}

void ContentTypesTest::signatures()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, media);
    QCOMPARE(hasMediaSignature(head), media);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ContentTypesTest)
#include "contenttypestest.moc"
