/*
 * Sends capture requests to a SnapshotChannel over a painted window image and checks the pixels
 * and sizes that come back, and when no image is sent. capture() builds a channel around
 * windowImage(), passes it one method call through callHandler and returns the MethodReply;
 * decode() then turns the JPEG bytes into an image to measure and sample. Request parsing and
 * quality clamping are tested directly, without a channel. A captureRect request that yields no
 * image is still a success with no value, so the tests look at the value as well as at
 * isSuccess().
 */
#include "fakewindowcontrol.h"
#include "host/snapshotchannel.h"

#include <QBuffer>
#include <QImageReader>
#include <QTest>

using namespace corvane::host;
using namespace Qt::StringLiterals;
using corvane::channels::MethodReply;
using corvane::host::test::callHandler;

class SnapshotChannelTest : public QObject {
    Q_OBJECT
private slots:
    void parsesRequest();
    void quality_data();
    void quality();
    void smallestSizes_data();
    void smallestSizes();
    void encodesTheRegion();
    void outsideTheWindowIsBlack();
    void notAMapOrUnknownMethod_data();
    void notAMapOrUnknownMethod();
    void absurdSizesAreHeldToAScreen_data();
    void absurdSizesAreHeldToAScreen();
};

namespace {

// A window image: grey, with a red block at 100,50 .. 300,250 (device pixels).
QImage windowImage()
{
    // The grab is 640 x 400 whatever ratio a request names. The regions, colours and edges
    // expected further down are worked out from these numbers.
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    for (int y = 50; y < 250; ++y)
        for (int x = 100; x < 300; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// Bytes that cannot be read give a null image, whose 0 x 0 size fails the callers' size checks.
QImage decode(const QByteArray &jpeg)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}

// JPEG is lossy, so each colour channel may be off by up to 23: 128 passes from 105 to 151.
bool near(QRgb c, int r, int g, int b)
{
    return qAbs(qRed(c) - r) < 24 && qAbs(qGreen(c) - g) < 24 && qAbs(qBlue(c) - b) < 24;
}

// The channel lives only for this one call. If grabs is given, it counts how often the channel
// asks for the window image, which lets a test prove that nothing was grabbed.
MethodReply capture(const QVariant &arguments, int *grabs = nullptr, const QString &method = u"captureRect"_s)
{
    SnapshotChannel channel([grabs] {
        if (grabs)
            ++*grabs;
        return windowImage();
    });
    return callHandler([&](const auto &c, const auto &r) { channel.handle(c, r); }, method, arguments);
}

} // namespace

void SnapshotChannelTest::parsesRequest()
{
    // Mixes whole numbers and doubles on purpose: both kinds must be read from the map.
    const corvane::channels::MethodCall call{
        u"captureRect"_s,
        QVariantMap{{u"left"_s, 10}, {u"top"_s, 20}, {u"width"_s, 300}, {u"height"_s, 400.0}, {u"devicePixelRatio"_s, 1.5}}};
    const auto r = parseSnapshotRequest(call);
    QVERIFY(r);
    // The rectangle is scaled to device pixels: 10 and 20 times 1.5 give 15 and 30, 300 and 400.0
    // give 450 and 600. The target size and quality are absent from the map, so their defaults
    // appear below, unscaled by the ratio.
    QCOMPARE(r->x, 15);
    QCOMPARE(r->y, 30);
    QCOMPARE(r->width, 450);
    QCOMPARE(r->height, 600);
    QCOMPARE(r->targetWidth, 360);
    QCOMPARE(r->targetHeight, 480);
    QCOMPARE(r->quality, 82);
}

void SnapshotChannelTest::quality_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("used");
    // Values outside 10 to 100 go to the nearer bound rather than being refused.
    QTest::addRow("too low") << 5 << 10;
    QTest::addRow("too high") << 150 << 100;
    QTest::addRow("in range") << 82 << 82;
}

void SnapshotChannelTest::quality()
{
    QFETCH(int, asked);
    QFETCH(int, used);
    QCOMPARE(clampJpegQuality(asked), used);
}

void SnapshotChannelTest::smallestSizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("image");
    // With the height held at 10, a width of 1 is too small to encode and 2 is the smallest that
    // gives an image.
    QTest::addRow("width 1") << 1 << false;
    QTest::addRow("width 2") << 2 << true;
}

void SnapshotChannelTest::smallestSizes()
{
    QFETCH(int, width);
    QFETCH(bool, image);
    const MethodReply reply = capture(QVariantMap{{u"width"_s, width}, {u"height"_s, 10}});
    QVERIFY(reply.isSuccess());
    // Compares two truth values, so the width 1 row demands a success that carries no byte array.
    QCOMPARE(reply.value.typeId() == QMetaType::QByteArray, image);
}

void SnapshotChannelTest::encodesTheRegion()
{
    // The red block in logical pixels at ratio 2, asked at 80 x 60.
    const MethodReply reply = capture(QVariantMap{{u"left"_s, 50}, {u"top"_s, 25}, {u"width"_s, 100}, {u"height"_s, 100}, {u"devicePixelRatio"_s, 2}, {u"targetWidth"_s, 80}, {u"targetHeight"_s, 60}});
    QVERIFY(reply.isSuccess());
    // At ratio 2 the rectangle becomes 100,50 with 200 x 200 device pixels, exactly the red block.
    // Had the origin not been scaled, 50,25 would lie in the grey and the sample at 2,2 would
    // fail.
    const QByteArray jpeg = reply.value.toByteArray();
    // FF D8 is the marker that starts a JPEG stream.
    QVERIFY(jpeg.startsWith("\xff\xd8"));
    const QImage image = decode(jpeg);
    QCOMPARE(image.size(), QSize(80, 60));
    QVERIFY(near(image.pixel(40, 30), 255, 0, 0));
    QVERIFY(near(image.pixel(2, 2), 255, 0, 0));

    // Without a target size the image is 360 x 480.
    const MethodReply defaults = capture(QVariantMap{{u"width"_s, 640}, {u"height"_s, 400}});
    // A 640 x 400 region still gives 360 x 480, so the default size does not follow the region's
    // proportions.
    QCOMPARE(decode(defaults.value.toByteArray()).size(), QSize(360, 480));
}

void SnapshotChannelTest::outsideTheWindowIsBlack()
{
    // Half of the rectangle lies right of the window.
    const MethodReply reply = capture(QVariantMap{{u"left"_s, 540}, {u"top"_s, 0}, {u"width"_s, 200}, {u"height"_s, 100}, {u"targetWidth"_s, 200}, {u"targetHeight"_s, 100}});
    // The rectangle covers x 540 to 739 and the window ends at 640, so the left 100 columns are
    // window and the right 100 are not. Region and target have the same size; x 40 and x 160 each
    // lie 60 columns from the edge, clear of JPEG blur.
    const QImage image = decode(reply.value.toByteArray());
    QCOMPARE(image.size(), QSize(200, 100));
    QVERIFY(near(image.pixel(40, 50), 128, 128, 128));
    QVERIFY(near(image.pixel(160, 50), 0, 0, 0));
}

void SnapshotChannelTest::notAMapOrUnknownMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("arguments");
    QTest::addColumn<int>("kind");
    QTest::addRow("list") << u"captureRect"_s << QVariant(QVariantList{1, 2, 3, 4}) << int(MethodReply::Kind::Success);
    QTest::addRow("string") << u"captureRect"_s << QVariant(u"0,0,10,10"_s) << int(MethodReply::Kind::Success);
    QTest::addRow("null") << u"captureRect"_s << QVariant() << int(MethodReply::Kind::Success);
    // Numbers written as strings are not converted, so this request has no usable size.
    QTest::addRow("strings in the map") << u"captureRect"_s
                                        << QVariant(QVariantMap{{u"width"_s, u"100"_s}, {u"height"_s, u"100"_s}})
                                        << int(MethodReply::Kind::Success);
    // The map is a valid one, so it is the method name alone that leads to NotImplemented.
    QTest::addRow("capture") << u"capture"_s << QVariant(QVariantMap{{u"width"_s, 10}, {u"height"_s, 10}})
                             << int(MethodReply::Kind::NotImplemented);
}

void SnapshotChannelTest::notAMapOrUnknownMethod()
{
    QFETCH(QString, method);
    QFETCH(QVariant, arguments);
    QFETCH(int, kind);
    int grabs = 0;
    const MethodReply reply = capture(arguments, &grabs, method);
    QCOMPARE(int(reply.kind), kind);
    QVERIFY(!reply.value.isValid());
    // A request without an image must not cost a window grab.
    QCOMPARE(grabs, 0);
}

void SnapshotChannelTest::absurdSizesAreHeldToAScreen_data()
{
    QTest::addColumn<QVariantMap>("arguments");
    QTest::addColumn<QSize>("size"); // empty: no image
    const QVariantMap small{{u"width"_s, 100}, {u"height"_s, 100}};
    const auto with = [](QVariantMap map, const QVariantMap &more) {
        // insert() overwrites keys that are already there. The map comes in by value, so small
        // stays unchanged for the next row.
        map.insert(more);
        return map;
    };
    // A negative height leaves no region, and a huge target does not make up for it.
    QTest::addRow("negative height") << QVariantMap{{u"width"_s, 1e12}, {u"height"_s, -1e12}, {u"targetWidth"_s, 1e9}, {u"targetHeight"_s, 1e9}}
                                     << QSize();
    // The rows show the longer side held to 7680 and the shorter to 4320 with the proportions
    // kept. 1e9 x 2e8 is 5 to 1, hence 7680 x 1536; 1000 x 16000 is 1 to 16, hence 480 x 7680.
    QTest::addRow("square target") << with(small, {{u"targetWidth"_s, 100000}, {u"targetHeight"_s, 100000}}) << QSize(4320, 4320);
    QTest::addRow("wide target") << with(small, {{u"targetWidth"_s, 1e9}, {u"targetHeight"_s, 2e8}}) << QSize(7680, 1536);
    QTest::addRow("tall target") << with(small, {{u"targetWidth"_s, 1000}, {u"targetHeight"_s, 16000}}) << QSize(480, 7680);
    QTest::addRow("8K target as asked") << with(small, {{u"targetWidth"_s, 7680}, {u"targetHeight"_s, 4320}}) << QSize(7680, 4320);
    QTest::addRow("rectangle far right") << QVariantMap{{u"left"_s, 1e308}, {u"top"_s, 1e308}, {u"width"_s, 1e308}, {u"height"_s, 1e308}}
                                         << QSize(360, 480);
    // 1e308 times a ratio of 1e308 overflows a double to infinity, and an image of the default
    // size must still come back.
    QTest::addRow("rectangle far left") << QVariantMap{{u"left"_s, -1e308}, {u"top"_s, -1e308}, {u"width"_s, 1e308}, {u"height"_s, 1e308}, {u"devicePixelRatio"_s, 1e308}}
                                        << QSize(360, 480);
}

void SnapshotChannelTest::absurdSizesAreHeldToAScreen()
{
    QFETCH(QVariantMap, arguments);
    QFETCH(QSize, size);
    const MethodReply reply = capture(arguments);
    QVERIFY(reply.isSuccess());
    // A default QSize is -1 x -1, which counts as empty.
    if (size.isEmpty()) {
        QVERIFY(!reply.value.isValid());
        return;
    }
    QCOMPARE(decode(reply.value.toByteArray()).size(), size);
}

// QImage needs no window system, so a plain QCoreApplication is enough here.
QTEST_GUILESS_MAIN(SnapshotChannelTest)
#include "snapshotchanneltest.moc"
