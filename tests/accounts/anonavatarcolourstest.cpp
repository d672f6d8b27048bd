#include "accounts/accountscreens.h"
#include "accounts/browseraccountservice.h"
#include "uikit/themenotifier.h"
#include "uikit/themepalette.h"

#include <QTest>

#include <cmath>

using namespace corvane;
using accounts::AnonSetupState;

// The anonymous profile's avatar colour is drawn at random from its palette: whichever is drawn,
// in either theme, its ink reads as text does on every point of the avatar's gradient.
class AnonAvatarColoursTest : public QObject {
    Q_OBJECT
private slots:
    void inkReadsOnEveryColourOfThePalette_data();
    void inkReadsOnEveryColourOfThePalette();
};

void AnonAvatarColoursTest::inkReadsOnEveryColourOfThePalette_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QRgb>("ground");
    const QList<quint32> &palette = accounts::BrowserAccountService::anonColors();
    QVERIFY(palette.contains(accounts::BrowserAccountService::defaultAnonColor));
    for (const bool dark : {false, true}) {
        const QRgb ground = uikit::ThemeNotifier::buildTheme(dark).background.rgba();
        for (const quint32 colour : palette)
            QTest::addRow("#%06x, %s", colour & 0xFFFFFF, dark ? "dark" : "light") << QRgb(colour) << ground;
    }
}

void AnonAvatarColoursTest::inkReadsOnEveryColourOfThePalette()
{
    QFETCH(QRgb, colour);
    QFETCH(QRgb, ground);
    const QRgb ink = AnonSetupState::inkOn(colour);
    QVERIFY(ink == 0xFFFFFFFF || qGray(ink) < 32);
    const QRgb faded = AnonSetupState::fadedEndOf(colour, ground);
    // Where the colour laid over the ground already reads, the faded end is just that.
    const auto over = [](int top, int under) {
        return int(std::lround(top * AnonSetupState::fadedShare + under * (1 - AnonSetupState::fadedShare)));
    };
    const QRgb laid = qRgb(over(qRed(colour), qRed(ground)), over(qGreen(colour), qGreen(ground)), over(qBlue(colour), qBlue(ground)));
    if (uikit::contrastRatio(ink, laid) >= AnonSetupState::inkRatio)
        QCOMPARE(QColor(faded).name(), QColor(laid).name());
    // Every point of the gradient, its two ends as well (it runs straight between them).
    for (int step = 0; step <= 10; ++step) {
        const auto mixed = [step](int from, int to) { return (from * (10 - step) + to * step + 5) / 10; };
        const QRgb point = qRgb(mixed(qRed(faded), qRed(colour)), mixed(qGreen(faded), qGreen(colour)), mixed(qBlue(faded), qBlue(colour)));
        const double ratio = uikit::contrastRatio(ink, point);
        QVERIFY2(ratio >= AnonSetupState::inkRatio,
                 qPrintable(QStringLiteral("%1 on %2: %3").arg(QColor(ink).name(), QColor(point).name()).arg(ratio, 0, 'f', 2)));
    }
}

QTEST_GUILESS_MAIN(AnonAvatarColoursTest)
#include "anonavatarcolourstest.moc"
