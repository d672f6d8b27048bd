#include "uikit/pictureprovider.h"

#include "platform/boundedimage.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>
#include <QTemporaryDir>
#include <QFile>

#include <sys/stat.h>
#include <zlib.h>

#include <memory>

using namespace corvane::uikit;

namespace {

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QImage filled(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// A PNG whose header claims width x height, with no pixels behind it.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray bytes = encoded(filled(4, 4, Qt::red), "PNG");
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    return bytes;
}

// A JPEG whose frame header claims width x height.
QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QByteArray bytes = encoded(filled(8, 8, Qt::red), "JPEG");
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
    qToBigEndian(height, bytes.data() + frame + 5);
    qToBigEndian(width, bytes.data() + frame + 7);
    return bytes;
}

// A JPEG of width x height coded progressively, its frame header then made to claim side x side
// (or the claimed size).
QByteArray progressiveJpeg(int width, int height, quint16 side = 0, QSize claimed = QSize())
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(filled(width, height, Qt::red));
    if (side > 0) {
        const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc2", 2));
        qToBigEndian(side, bytes.data() + frame + 5);
        qToBigEndian(side, bytes.data() + frame + 7);
    }
    if (claimed.isValid()) {
        const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc2", 2));
        qToBigEndian(quint16(claimed.height()), bytes.data() + frame + 5);
        qToBigEndian(quint16(claimed.width()), bytes.data() + frame + 7);
    }
    return bytes;
}

// A baseline JPEG claiming side x side whose first scan names one of its three components (its
// reader then holds the whole frame, as for a progressive one).
QByteArray jpegOfPartialScan(quint16 side)
{
    QByteArray bytes = jpegClaiming(side, side);
    const qsizetype scan = bytes.indexOf(QByteArray("\xff\xda", 2));
    const int length = (quint8(bytes.at(scan + 2)) << 8) | quint8(bytes.at(scan + 3));
    const QByteArray body = bytes.mid(scan + 4, length - 2);
    const QByteArray partial = QByteArray(1, '\1') + body.mid(1, 2) + body.mid(7);
    QByteArray header("\xff\xda", 2);
    header.append(char(((partial.size() + 2) >> 8) & 0xff));
    header.append(char((partial.size() + 2) & 0xff));
    return bytes.left(scan) + header + partial + bytes.mid(scan + 2 + length);
}

// An icon file whose list says 16 px and whose picture is the PNG png.
QByteArray iconHoldingPng(const QByteArray &png)
{
    QByteArray bytes("\0\0\1\0\1\0", 6);
    QByteArray entry(16, '\0');
    entry[0] = 16;
    entry[1] = 16;
    entry[4] = 1;
    entry[6] = 32;
    qToLittleEndian(quint32(png.size()), entry.data() + 8);
    qToLittleEndian(quint32(6 + 16), entry.data() + 12);
    return bytes + entry + png;
}

// A PNG chunk: its length, type, data and check.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray typed = QByteArray(type, 4) + data;
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(data.size()), bytes.data());
    QByteArray check(4, '\0');
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))), check.data());
    return bytes + typed + check;
}

// The PNG with chunks put right after its header.
QByteArray pngWith(const QByteArray &png, const QByteArray &chunks) { return png.left(8 + 25) + chunks + png.mid(8 + 25); }

// A GIF of a 12 x 8 screen with `frames` frames of one pixel each.
QByteArray gifOfFrames(int frames)
{
    QByteArray bytes("GIF89a\x0c\x00\x08\x00\x80\x00\x00", 13);
    bytes.append(QByteArray("\x00\x00\x00\xff\xff\xff", 6));
    for (int i = 0; i < frames; ++i) {
        bytes.append(QByteArray("\x21\xf9\x04\x00\x01\x00\x00\x00", 8));
        bytes.append(QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10));
        bytes.append(QByteArray("\x02\x02\x44\x01\x00", 5));
    }
    bytes.append(';');
    return bytes;
}

// An icon file that lists `entries` images, all of them the one 16 px picture behind the list.
QByteArray iconOfEntries(int entries)
{
    const QByteArray single = encoded(filled(16, 16, Qt::blue, QImage::Format_ARGB32), "ICO");
    const QByteArray entry = single.mid(6, 16);
    const QByteArray data = single.mid(6 + 16);
    QByteArray bytes = single.left(6);
    qToLittleEndian(quint16(entries), bytes.data() + 4);
    const quint32 offset = quint32(6 + 16 * entries);
    for (int i = 0; i < entries; ++i) {
        QByteArray listed = entry;
        qToLittleEndian(offset, listed.data() + 12);
        bytes.append(listed);
    }
    return bytes + data;
}

// A JPEG segment: its marker, its length and body.
QByteArray segment(quint8 code, const QByteArray &body)
{
    QByteArray bytes("\xff", 1);
    bytes.append(char(code));
    bytes.append(char(((body.size() + 2) >> 8) & 0xff));
    bytes.append(char((body.size() + 2) & 0xff));
    return bytes + body;
}

// The JPEG with segments put right after its start.
QByteArray jpegWith(const QByteArray &jpeg, const QByteArray &segments) { return jpeg.left(2) + segments + jpeg.mid(2); }

// An EXIF block saying the picture is to be turned a quarter clockwise (orientation 6).
QByteArray exifTurned()
{
    return QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
}

// What the provider answers for id, waited for on its own signal.
QImage answer(PictureProvider &provider, const QString &id, QSize requested)
{
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, requested));
    QSignalSpy done(response.get(), &QQuickImageResponse::finished);
    if (!done.wait(15000))
        return QImage(1, 1, QImage::Format_Mono);
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    return factory ? factory->image() : QImage();
}

QString keyOf(const Picture &picture) { return picture.source().mid(int(qstrlen("image://picture/"))); }

} // namespace

// The picture provider serves held pictures only, decodes them within its limits at the size a view
// asks, and keeps its decoded pictures within a budget.
class PictureProviderTest : public QObject {
    Q_OBJECT

private slots:
    void hostilePicturesStayWithinTheLimits_data();
    void hostilePicturesStayWithinTheLimits();
    void aKeyAnswersOnlyWhileItsPictureIsHeld();
    void decodedPicturesKeepToTheBudget();
    void jpegMetadataIsNotKept_data();
    void jpegMetadataIsNotKept();
    void pngTextsAreNotRead_data();
    void pngTextsAreNotRead();
    void pictureFilesAreReadOnlyWhenRegular_data();
    void pictureFilesAreReadOnlyWhenRegular();
};

void PictureProviderTest::hostilePicturesStayWithinTheLimits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("requested");
    // An invalid size: no picture.
    QTest::addColumn<QSize>("expected");
    QTest::addRow("large jpeg at a tile's width") << encoded(filled(3000, 2000, Qt::red), "JPEG", 90) << QSize(96, 0) << QSize(96, 64);
    QTest::addRow("large png, no size asked") << encoded(filled(1400, 700, Qt::green), "PNG") << QSize() << QSize(1024, 512);
    QTest::addRow("small picture is not enlarged") << encoded(filled(16, 16, Qt::blue), "PNG") << QSize(64, 64) << QSize(16, 16);
    QTest::addRow("png header claiming 40000 px edges") << pngClaiming(40000, 40000) << QSize(96, 96) << QSize();
    // 5000 x 5000 grey pixels pack into some kilobytes and would be 100 MB decoded, before scaling.
    QTest::addRow("decompression bomb png") << encoded(filled(5000, 5000, Qt::black, QImage::Format_Grayscale8), "PNG") << QSize(96, 96)
                                            << QSize();
    QTest::addRow("jpeg header claiming 60000 px") << jpegClaiming(60000, 100) << QSize(96, 96) << QSize();
    QTest::addRow("html sent as a picture") << QByteArray("<!doctype html><html><body>not found</body></html>") << QSize(96, 96)
                                            << QSize();
    QTest::addRow("svg naming a local file")
        << QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="64" height="64">)"
                      R"(<image xlink:href="/etc/hosts" width="64" height="64"/></svg>)")
        << QSize(64, 64) << QSize();
    QTest::addRow("gif of 20000 frames: the first") << gifOfFrames(20000) << QSize() << QSize(12, 8);
    QTest::addRow("icon listing 256 images") << iconOfEntries(256) << QSize(32, 32) << QSize(16, 16);
    // A progressive reader holds the whole frame's coefficients at any scale: 546 bytes claiming
    // 16384 px took 800 MiB.
    QTest::addRow("progressive jpeg claiming 8192 px") << progressiveJpeg(64, 64, 8192) << QSize(96, 96) << QSize();
    QTest::addRow("jpeg whose first scan has one component, claiming 8192 px") << jpegOfPartialScan(8192) << QSize(96, 96) << QSize();
    QTest::addRow("progressive jpeg of 1400 x 700") << progressiveJpeg(1400, 700) << QSize(96, 0) << QSize(96, 48);
    // A photo's size of the usual colour sampling is within what its reader may hold (72 MiB).
    QTest::addRow("progressive jpeg claiming 6000 x 4000") << progressiveJpeg(64, 64, 0, QSize(6000, 4000)) << QSize(96, 0) << QSize(96, 64);
    QTest::addRow("baseline jpeg claiming 8192 px") << jpegClaiming(8192, 8192) << QSize(96, 96) << QSize(96, 96);
    // An icon's list says 16 px, whatever the PNG it holds is.
    QTest::addRow("icon holding a 4200 px png") << iconHoldingPng(encoded(filled(4200, 4200, Qt::black, QImage::Format_Grayscale8), "PNG"))
                                                << QSize(96, 96) << QSize();
    QTest::addRow("icon holding a 1400 x 700 png") << iconHoldingPng(encoded(filled(1400, 700, Qt::green), "PNG")) << QSize(96, 0)
                                                   << QSize(96, 48);
    QTest::addRow("empty") << QByteArray() << QSize() << QSize();
}

void PictureProviderTest::hostilePicturesStayWithinTheLimits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    const QImage decoded = PictureProvider::decode(bytes, requested);
    QCOMPARE(decoded.isNull() ? QSize() : decoded.size(), expected);
    // The same through a held picture and the provider, as a view asks.
    const Picture held = Picture::hold(bytes);
    PictureProvider provider;
    const QImage served = answer(provider, keyOf(held), requested);
    QCOMPARE(served.isNull() ? QSize() : served.size(), expected);
}

void PictureProviderTest::aKeyAnswersOnlyWhileItsPictureIsHeld()
{
    PictureProvider provider;
    const QByteArray png = encoded(filled(40, 20, Qt::red), "PNG");
    auto first = std::make_unique<Picture>(Picture::hold(png));
    QVERIFY(first->source().startsWith(QStringLiteral("image://picture/")));
    const QString key = keyOf(*first);
    // Two holders of the same bytes share them and their address.
    auto second = std::make_unique<Picture>(Picture::hold(QByteArray(png)));
    QCOMPARE(second->source(), first->source());
    QCOMPARE(answer(provider, key, QSize()).size(), QSize(40, 20));
    first.reset();
    QCOMPARE(answer(provider, key, QSize(10, 10)).size(), QSize(10, 5));
    second.reset();
    // Let go: the key answers nothing, whatever size is asked (the decoded picture is not served).
    QVERIFY(answer(provider, key, QSize()).isNull());
    QVERIFY(answer(provider, key, QSize(10, 10)).isNull());
    // Addresses nobody was given.
    QVERIFY(answer(provider, QString(64, QLatin1Char('0')), QSize()).isNull());
    QVERIFY(answer(provider, QStringLiteral("/etc/hosts"), QSize()).isNull());
    QVERIFY(Picture::hold(QByteArray()).isNull());
    QVERIFY(Picture::hold(QByteArray()).source().isEmpty());
}

void PictureProviderTest::decodedPicturesKeepToTheBudget()
{
    PictureProvider provider;
    std::vector<Picture> held;
    // Forty pictures of 1.4 MiB each once decoded: more than the budget.
    for (int i = 0; i < 40; ++i) {
        held.push_back(Picture::hold(encoded(filled(600, 600, QColor::fromHsv(i * 9, 200, 200)), "JPEG", 80)));
        QCOMPARE(answer(provider, keyOf(held.back()), QSize()).size(), QSize(600, 600));
        QVERIFY(PictureProvider::cachedBytes() <= PictureProvider::kCacheBytes);
    }
    // Nearly the whole budget is in use: the pictures are kept, only within it.
    QVERIFY(PictureProvider::cachedBytes() > PictureProvider::kCacheBytes - 2 * 600 * 600 * 4);
}

// A JPEG's comments and foreign application data never reach its reader (it would hold every one
// of them, thousands of 64 KiB comments too): the picture decodes as it would without them, with
// none of their text; what the picture itself needs (its EXIF orientation, its own marker forms)
// is kept.
void PictureProviderTest::jpegMetadataIsNotKept_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("plain");
    const QByteArray jpeg = encoded(filled(64, 48, Qt::red), "JPEG");
    const QByteArray comment = segment(0xfe, QByteArray(16 * 1024 - 2, 'c'));
    QTest::addRow("3000 comments of 16 KiB before the header") << jpegWith(jpeg, comment.repeated(3000)) << jpeg;
    const QByteArray frame = QByteArray("\xff\xc0", 2);
    const qsizetype at = jpeg.indexOf(frame);
    QTest::addRow("comments between the tables and the frame")
        << jpeg.left(at) + segment(0xfe, "Description: hostile").repeated(100) + jpeg.mid(at) << jpeg;
    QTest::addRow("foreign application data, fill bytes and garbage between segments")
        << jpegWith(jpeg, segment(0xe1, "http://ns.adobe.com/xap/1.0/\0" + QByteArray(60000, 'x')) + segment(0xed, QByteArray(60000, 'p'))
                              + QByteArray("junk\xff\xff", 6) + comment.mid(1))
        << jpeg;
    const QByteArray turned = jpegWith(jpeg, segment(0xe1, exifTurned()));
    QTest::addRow("EXIF orientation, then comments") << jpegWith(turned, comment.repeated(10)) << turned;
    QTest::addRow("after the picture, a comment cut short") << jpeg + QByteArray::fromHex("fffe4000") + "abc" << jpeg;
}

void PictureProviderTest::jpegMetadataIsNotKept()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, plain);
    const QImage decoded = PictureProvider::decode(bytes, QSize());
    // As the reader itself makes the picture without them.
    const QImage expected = QImage::fromData(plain);
    QVERIFY(!expected.isNull());
    QCOMPARE(decoded.size(), expected.size());
    QCOMPARE(decoded.pixelColor(decoded.width() / 2, decoded.height() / 2), expected.pixelColor(expected.width() / 2, expected.height() / 2));
    // The reader was handed none of the comments (it turns each into the picture's text).
    QCOMPARE(decoded.textKeys(), expected.textKeys());
    QVERIFY(!decoded.text().contains(QLatin1String("hostile")));
    QVERIFY(!decoded.text().contains(QLatin1String("ccc")));
}

// A PNG's texts never reach its reader (it inflates every compressed one before the first pixel,
// megabytes each from a few kilobytes): the picture decodes as it would without them.
void PictureProviderTest::pngTextsAreNotRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray png = encoded(filled(64, 48, Qt::red), "PNG");
    const QByteArray text = pngChunk("tEXt", QByteArray("Comment\0hostile", 15));
    QByteArray deflated = qCompress(QByteArray(100000, 'c')).mid(4);
    const QByteArray compressed = pngChunk("zTXt", QByteArray("Comment\0\0", 9) + deflated);
    const QByteArray international = pngChunk("iTXt", QByteArray("Comment\0\0\0\0\0hostile", 19));
    QTest::addRow("a text") << pngWith(png, text);
    QTest::addRow("200 compressed texts") << pngWith(png, compressed.repeated(200));
    QTest::addRow("international texts and an unknown chunk") << pngWith(png, international + pngChunk("zzZz", "hostile"));
    QTest::addRow("texts after the picture's data") << png.left(png.size() - 12) + text + png.right(12);
}

void PictureProviderTest::pngTextsAreNotRead()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!QImage::fromData(bytes).isNull());
    const QImage decoded = PictureProvider::decode(bytes, QSize());
    QCOMPARE(decoded.size(), QSize(64, 48));
    QCOMPARE(decoded.pixelColor(32, 24), QColor(Qt::red));
    QCOMPARE(decoded.textKeys(), QStringList());
    // A header read alone is handed the same bytes.
    const QByteArray forHeader = corvane::platform::BoundedImage::readerBytes(bytes);
    QVERIFY(!forHeader.contains("hostile"));
    QVERIFY(!forHeader.contains("zTXt"));
    QCOMPARE(QImage::fromData(forHeader).size(), QSize(64, 48));
}

// A picture file the program keeps (a downloaded cover) is read on a decoding thread, and only when
// it is a regular file of bounded length: a link to a device or a pipe, or a picture that names one,
// answers nothing and holds no thread.
void PictureProviderTest::pictureFilesAreReadOnlyWhenRegular_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("expected");
    QTest::addRow("a cover file") << QStringLiteral("cover") << QSize(30, 20);
    QTest::addRow("a link to a pipe") << QStringLiteral("fifo link") << QSize();
    QTest::addRow("a pipe") << QStringLiteral("fifo") << QSize();
    QTest::addRow("a link to endless zeros") << QStringLiteral("zero link") << QSize();
    QTest::addRow("a vector picture naming a pipe") << QStringLiteral("svg") << QSize();
    QTest::addRow("a file too long") << QStringLiteral("long") << QSize();
    QTest::addRow("no file") << QStringLiteral("missing") << QSize();
}

void PictureProviderTest::pictureFilesAreReadOnlyWhenRegular()
{
    QFETCH(QString, kind);
    QFETCH(QSize, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString path = dir.filePath(QStringLiteral("art.img"));
    QFile file(path);
    if (kind == QLatin1String("cover") || kind == QLatin1String("svg") || kind == QLatin1String("long")) {
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("cover"))
            file.write(encoded(filled(30, 20, Qt::red), "PNG"));
        else if (kind == QLatin1String("svg"))
            file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="30" height="20">)"
                       R"(<image xlink:href=")"
                       + QFile::encodeName(fifo) + R"(" width="30" height="20"/></svg>)");
        else
            QVERIFY(file.resize(PictureProvider::kLargestFileBytes + 1));
        file.close();
    } else if (kind == QLatin1String("fifo link")) {
        QVERIFY(QFile::link(fifo, path));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(QFile::rename(fifo, path));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    } else if (kind == QLatin1String("zero link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    }
    const Picture held = Picture::file(path);
    QVERIFY(held.source().startsWith(QStringLiteral("image://picture/")));
    PictureProvider provider;
    const QImage served = answer(provider, keyOf(held), QSize());
    QCOMPARE(served.isNull() ? QSize() : served.size(), expected);
}

QTEST_MAIN(PictureProviderTest)
#include "pictureprovidertest.moc"
