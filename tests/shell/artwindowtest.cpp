#include "platform/prefsstore.h"
#include "shell/ribbonfield.h"
#include "uikit/themecolorservice.h"

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>


using namespace corvane::shell;
using namespace corvane::uikit;
using namespace Qt::StringLiterals;
using corvane::platform::PrefsStore;

namespace {

constexpr QRgb kAccent = 0xFFFF2D95;
constexpr QRgb kOtherAccent = 0xFF18C0E0;

// One QML snippet shown in a window of its own.
struct Scene {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    explicit Scene(const QString &qml)
    {
        engine.addImportPath(u"qrc:/"_s);
        QQmlComponent component(&engine);
        component.setData(qml.toUtf8(), QUrl(u"qrc:/artwindowtest.qml"_s));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            qWarning() << component.errors();
            return;
        }
        root->setParentItem(window.contentItem());
        window.resize(int(root->width()), int(root->height()));
        window.show();
    }
    ~Scene() { root.reset(); }

    static QQuickItem *findIn(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findIn(child, name))
                return found;
        return nullptr;
    }
    QQuickItem *find(const QString &name) const { return name.isEmpty() ? root.get() : findIn(root.get(), name); }

    QImage grab() const
    {
        const QSharedPointer<QQuickItemGrabResult> result = root->grabToImage();
        if (!result)
            return {};
        QSignalSpy ready(result.data(), &QQuickItemGrabResult::ready);
        if (!ready.wait())
            return {};
        return result->image();
    }
};

// Pixels whose colour lies within a small distance of the given one.
int pixelsNear(const QImage &image, QRgb colour, int tolerance = 24)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 128 && std::abs(c.red() - qRed(colour)) <= tolerance
                && std::abs(c.green() - qGreen(colour)) <= tolerance
                && std::abs(c.blue() - qBlue(colour)) <= tolerance)
                ++count;
        }
    }
    return count;
}

// Renders go to this folder when it is set, for a look at them by eye.
void keep(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("CORVANE_ART_SNAPSHOTS");
    if (!dir.isEmpty())
        image.save(dir + u'/' + name + u".png"_s);
}

QString logoQml(bool animate, bool glow)
{
    return uR"(import QtQuick
import Corvane.Ui
OsselLogo { size: 56; animate: %1; glow: %2 })"_s.arg(animate ? u"true"_s : u"false"_s, glow ? u"true"_s : u"false"_s);
}

QString illustrationQml(const QString &name, bool dark, const QString &extra = {})
{
    return uR"(import QtQuick
import Corvane.Shell
OnboardingIllustration {
    width: 480
    height: 320
    name: "%1"
    accent: "%2"
    dark: %3
    %4
    Rectangle { z: -1; anchors.fill: parent; color: %3 ? "#08080C" : "#FCFBFC" }
    NumberAnimation on t { from: 0; to: 1; duration: name === "SmileArt" ? 2600 : 1150; loops: Animation.Infinite }
})"_s.arg(name, QColor::fromRgba(kAccent).name(), dark ? u"true"_s : u"false"_s, extra);
}

} // namespace

// The logo and the onboarding illustrations in a window: drawn in the accent, and moving.
class ArtWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void logoFollowsAccent();
    void logoAnimatesAndRestsWhenStopped();
    void hiddenLogoDoesNotMove();
    void ribbonWaveStepsOnlyWhileShown();
    void ribbonWaveRestsWhenLeftAlone();
    void ribbonFieldDraws_data();
    void ribbonFieldDraws();
    void artStepsWithTheRibbonClock();
    void illustrationsDrawAndMove_data();
    void illustrationsDrawAndMove();
    void logoImageOrGlobe_data();
    void logoImageOrGlobe();

private:
    PrefsStore m_prefs;
};

void ArtWindowTest::init()
{
    // Any QML error of the shell's files fails the test.
    QTest::failOnWarning(QRegularExpression(u"qrc:/Corvane/(Shell|Ui)/"_s));
    m_prefs.clear();
    PrefsStore::setInstance(&m_prefs);
    ThemeColorService::instance().resetForTest();
}

void ArtWindowTest::cleanup()
{
    ThemeColorService::instance().resetForTest();
    PrefsStore::setInstance(nullptr);
}

void ArtWindowTest::logoFollowsAccent()
{
    ThemeColorService::instance().selectCustom(QColor::fromRgba(kAccent));
    Scene scene(logoQml(false, true));
    QVERIFY(scene.root);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    const QImage first = scene.grab();
    keep(first, u"OsselLogo"_s);
    QCOMPARE(first.size(), QSize(56, 56));
    QVERIFY(pixelsNear(first, kAccent) > 20);

    ThemeColorService::instance().selectCustom(QColor::fromRgba(kOtherAccent));
    const QImage second = scene.grab();
    QVERIFY(pixelsNear(second, kOtherAccent) > 20);
    QCOMPARE(pixelsNear(second, kAccent), 0);
}

void ArtWindowTest::logoAnimatesAndRestsWhenStopped()
{
    Scene scene(logoQml(true, true));
    QVERIFY(scene.root);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QQuickItem *painter = scene.find(u"osselWavePainter"_s);
    QVERIFY(painter);
    QTRY_VERIFY(painter->property("phaseA").toDouble() > 0);
    QTRY_VERIFY(painter->property("halo").toDouble() > 0);
    const double seen = painter->property("phaseB").toDouble();
    QTRY_VERIFY(painter->property("phaseB").toDouble() != seen);
    keep(scene.grab(), u"OsselLogo-animated"_s);

    scene.root->setProperty("animate", false);
    QCOMPARE(scene.root->property("waveA").toDouble(), 0.0);
    QCOMPARE(scene.root->property("halo").toDouble(), 0.0);
    QCOMPARE(painter->property("phaseA").toDouble(), 0.0);
    QCOMPARE(painter->property("phaseB").toDouble(), 0.0);
    QTest::qWait(50); // quiet window: frames pass, a stopped logo stays at rest
    QCOMPARE(painter->property("phaseA").toDouble(), 0.0);

    scene.root->setProperty("animate", true);
    QTRY_VERIFY(painter->property("phaseA").toDouble() > 0);
}

// A logo asked to animate drives frames only while it is seen: hidden (itself or under a hidden
// parent) its drift stops, shown again it moves on.
void ArtWindowTest::hiddenLogoDoesNotMove()
{
    Scene scene(uR"(import QtQuick
import Corvane.Ui
Item {
    width: 56; height: 56
    Item { objectName: "holder"; anchors.fill: parent
        OsselLogo { objectName: "logo"; size: 56; animate: true } }
})"_s);
    QVERIFY(scene.root);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QQuickItem *logo = scene.find(u"logo"_s);
    QVERIFY(logo);
    const QList<QObject *> drift = logo->findChildren<QObject *>(QRegularExpression(u"^osselLogo(WaveA|WaveB|Halo)$"_s));
    QCOMPARE(drift.size(), 3);
    const auto running = [&drift] {
        int n = 0;
        for (QObject *animation : drift)
            n += animation->property("running").toBool() ? 1 : 0;
        return n;
    };
    QCOMPARE(running(), 3);
    for (QQuickItem *hidden : {logo, scene.find(u"holder"_s)}) {
        hidden->setVisible(false);
        QCOMPARE(running(), 0);
        hidden->setVisible(true);
        QCOMPARE(running(), 3);
    }
    // Not asked to animate, a seen logo stays still too.
    logo->setProperty("animate", false);
    QCOMPARE(running(), 0);
}

// The onboarding's ribbons step their wave while they are seen, and rest (no timer, so no frames)
// while they or a parent are hidden; shown again, the wave goes on from where it stood.
void ArtWindowTest::ribbonWaveStepsOnlyWhileShown()
{
    Scene scene(uR"(import QtQuick
import Corvane.Shell
Item {
    width: 320; height: 200
    Item { objectName: "holder"; anchors.fill: parent
        RibbonBackground { objectName: "ribbons"; anchors.fill: parent; base: "#08080C" } }
})"_s);
    QVERIFY(scene.root);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QQuickItem *ribbons = scene.find(u"ribbons"_s);
    QVERIFY(ribbons);
    QObject *wave = ribbons->findChild<QObject *>(u"ribbonWave"_s);
    QVERIFY(wave);
    QVERIFY(wave->property("running").toBool());
    QTRY_VERIFY(ribbons->property("phase").toDouble() > 0);
    // The field is drawn: the ribbons tint the dark base across the middle.
    const QImage drawn = scene.grab();
    QCOMPARE(drawn.size(), QSize(320, 200));
    QVERIFY2(drawn.width() * drawn.height() - pixelsNear(drawn, qRgb(8, 8, 12), 6) > 2000,
             qPrintable(QString::number(pixelsNear(drawn, qRgb(8, 8, 12), 6))));
    for (QQuickItem *hidden : {ribbons, scene.find(u"holder"_s)}) {
        hidden->setVisible(false);
        QVERIFY(!wave->property("running").toBool());
        hidden->setVisible(true);
        QVERIFY(wave->property("running").toBool());
        const double phase = ribbons->property("phase").toDouble();
        QTRY_VERIFY(ribbons->property("phase").toDouble() != phase);
    }
}

// Left alone the wave slows down to a stop, its clock standing; a wake sets it going again, and
// it rests again after the next quiet spell.
void ArtWindowTest::ribbonWaveRestsWhenLeftAlone()
{
    Scene scene(uR"(import QtQuick
import Corvane.Shell
Item {
    width: 320; height: 200
    RibbonBackground { objectName: "ribbons"; anchors.fill: parent; base: "#08080C"; restAfter: 150; slowDown: 150 }
})"_s);
    QVERIFY(scene.root);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QQuickItem *ribbons = scene.find(u"ribbons"_s);
    QVERIFY(ribbons);
    QObject *wave = ribbons->findChild<QObject *>(u"ribbonWave"_s);
    QVERIFY(wave);
    for (int round = 0; round < 2; ++round) {
        QVERIFY(wave->property("running").toBool());
        const double clock = ribbons->property("clock").toDouble();
        QTRY_VERIFY(ribbons->property("clock").toDouble() != clock);
        QTRY_VERIFY_WITH_TIMEOUT(!wave->property("running").toBool(), 20000);
        QCOMPARE(ribbons->property("pace").toDouble(), 0.0);
        QVERIFY(!ribbons->property("running").toBool());
        QVERIFY(QMetaObject::invokeMethod(ribbons, "wake"));
    }
    // Hidden and shown again, it moves again.
    QTRY_VERIFY_WITH_TIMEOUT(!wave->property("running").toBool(), 20000);
    ribbons->setVisible(false);
    ribbons->setVisible(true);
    QVERIFY(wave->property("running").toBool());
}

namespace {

QRgb texel(const QImage &image, double fx, double fy)
{
    return image.pixel(std::clamp(int(fx * image.width()), 0, image.width() - 1),
                       std::clamp(int(fy * image.height()), 0, image.height() - 1));
}

int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

} // namespace

// The ribbons' field: the ribbons tint the base across the middle and leave it as it is far from
// them, the glow tints the top right, the shade darkens towards the bottom, and the wave moves.
void ArtWindowTest::ribbonFieldDraws_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void ArtWindowTest::ribbonFieldDraws()
{
    QFETCH(bool, dark);
    const QSizeF size(1280, 720);
    const QSize texels = RibbonField::texelsFor(size);
    QCOMPARE(texels, QSize(320, 180));
    QCOMPARE(RibbonField::texelsFor(QSizeF(2, 0)), QSize(1, 1));
    QCOMPARE(RibbonField::texelsFor(QSizeF(3840, 2160)), QSize(400, 225));

    RibbonField::Look look;
    look.dark = dark;
    look.accent = QColor::fromRgba(kAccent);
    look.base = dark ? QColor(u"#08080C"_s) : QColor(u"#FCFBFC"_s);
    const QRgb base = look.base.rgba();
    const QImage plain = RibbonField::fieldImage(texels, size, look);
    QCOMPARE(plain.size(), texels);
    // The top-left corner lies far above every ribbon: the base alone.
    QVERIFY2(distance(texel(plain, 0.02, 0.02), base) <= 3, qPrintable(QString::number(texel(plain, 0.02, 0.02), 16)));
    // Across the middle the ribbons show somewhere in every column band.
    for (double fx : {0.1, 0.5, 0.9}) {
        int strongest = 0;
        for (int y = 0; y < texels.height(); ++y)
            strongest = std::max(strongest, distance(texel(plain, fx, double(y) / texels.height()), base));
        QVERIFY2(strongest > 60, qPrintable(u"%1: %2"_s.arg(fx).arg(strongest)));
    }

    look.time = 3.0;
    const QImage later = RibbonField::fieldImage(texels, size, look);
    int moved = 0;
    for (int y = 0; y < texels.height(); ++y)
        moved = std::max(moved, distance(later.pixel(160, y), plain.pixel(160, y)));
    QVERIFY2(moved > 30, qPrintable(QString::number(moved)));

    // Glow and shade pull their corners towards their own colours.
    look.glow = QColor(0, 120, 255, 160);
    look.shade = QColor(0, 200, 0, 200);
    const QImage overlaid = RibbonField::fieldImage(texels, size, look);
    const QRgb glow = qRgb(0, 120, 255), shade = qRgb(0, 200, 0);
    QVERIFY(distance(texel(overlaid, 0.85, 0.05), glow) + 100 < distance(texel(later, 0.85, 0.05), glow));
    QVERIFY(distance(texel(overlaid, 0.02, 0.98), shade) + 150 < distance(texel(later, 0.02, 0.98), shade));
    // The shade starts below 0.42 of the height; above it, away from the glow, nothing changes.
    QCOMPARE(texel(overlaid, 0.02, 0.3), texel(later, 0.02, 0.3));
}

// The illustration moves only in the steps of the ribbons' clock, so the window draws at the
// clock's rate; resting off screen it holds still, and it goes on from there when back.
void ArtWindowTest::artStepsWithTheRibbonClock()
{
    Scene scene(uR"(import QtQuick
import Corvane.Shell
Item {
    width: 480; height: 320
    RibbonBackground { id: ribbons; objectName: "ribbons"; anchors.fill: parent; base: "#08080C"; stepInterval: 1000000 }
    OnboardingArt { objectName: "art"; anchors.fill: parent; name: "HeroArt"; clock: ribbons.clock }
})"_s);
    QVERIFY(scene.root);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QQuickItem *ribbons = scene.find(u"ribbons"_s);
    QQuickItem *art = scene.find(u"art"_s);
    QVERIFY(ribbons && art);
    QObject *wave = ribbons->findChild<QObject *>(u"ribbonWave"_s);
    QVERIFY(wave);
    const auto t = [art] { return art->property("t").toDouble(); };

    // The clock stands (its step is far off): so does the art.
    const double start = t();
    QTest::qWait(120); // quiet window: frames pass, the standing clock moves nothing
    QCOMPARE(t(), start);
    // A step of 115 ms moves the beat (1150 ms) by a tenth.
    wave->setProperty("elapsed", 115.0);
    QCOMPARE(ribbons->property("clock").toDouble(), 115.0);
    QVERIFY2(qAbs(t() - (start + 0.1)) < 1e-9, qPrintable(QString::number(t())));
    // Off screen the art rests while the clock goes on...
    art->setProperty("onScreen", false);
    wave->setProperty("elapsed", 400.0);
    QVERIFY2(qAbs(t() - (start + 0.1)) < 1e-9, qPrintable(QString::number(t())));
    // ...and back on screen it goes on from where it stopped.
    art->setProperty("onScreen", true);
    wave->setProperty("elapsed", 515.0);
    QVERIFY2(qAbs(t() - (start + 0.2)) < 1e-9, qPrintable(QString::number(t())));

    // The running clock drives it.
    ribbons->setProperty("stepInterval", 33);
    const double before = t();
    QTRY_VERIFY(t() != before);
}

void ArtWindowTest::illustrationsDrawAndMove_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QByteArray>("property");
    const struct {
        const char *name;
        const char *probe;
        const char *property;
    } arts[] = {
        {"HeroArt", "heroLogo", "scale"},
        {"ControlArt", "toggle0", "fraction"},
        {"ExtensionsArt", "extensionTile0", "y"},
        {"PlayerArt", "videoProgress", "width"},
        {"PrivacyArt", "privacyRing", "width"},
        {"MusicArt", "equaliserBar0", "height"},
        {"DefaultArt", "confirmPill", "scale"},
        {"SmileArt", "smilePainter", "progress"},
    };
    for (const auto &art : arts) {
        for (const bool dark : {true, false}) {
            QTest::addRow("%s %s", art.name, dark ? "dark" : "light")
                << QString::fromLatin1(art.name) << dark << QString::fromLatin1(art.probe) << QByteArray(art.property);
        }
    }
}

void ArtWindowTest::illustrationsDrawAndMove()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);
    QFETCH(QString, probe);
    QFETCH(QByteArray, property);
    Scene scene(illustrationQml(name, dark));
    QVERIFY(scene.root);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QQuickItem *probed = scene.find(probe);
    QVERIFY2(probed, qPrintable(probe));

    const QVariant before = probed->property(property.constData());
    QVERIFY(before.isValid());
    QTRY_VERIFY(probed->property(property.constData()) != before);

    const QImage image = scene.grab();
    keep(image, name + (dark ? u"-dark"_s : u"-light"_s));
    QCOMPARE(image.size(), QSize(480, 320));
    QVERIFY2(pixelsNear(image, kAccent) > 30, qPrintable(QString::number(pixelsNear(image, kAccent))));
}

void ArtWindowTest::logoImageOrGlobe_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("missing");
    for (const char *name : {"HeroArt", "DefaultArt"}) {
        QTest::addRow("%s, dark", name) << QString::fromLatin1(name) << true << false;
        QTest::addRow("%s, light", name) << QString::fromLatin1(name) << false << false;
        QTest::addRow("%s, image missing", name) << QString::fromLatin1(name) << true << true;
    }
}

void ArtWindowTest::logoImageOrGlobe()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);
    QFETCH(bool, missing);
    Scene scene(illustrationQml(name, dark));
    QVERIFY(scene.root);
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QQuickItem *art = scene.root->property("art").value<QQuickItem *>();
    QVERIFY(art);
    if (missing) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Cannot open"_s));
        art->setProperty("logoSource", QUrl::fromLocalFile(dir.filePath(u"missing.png"_s)));
    }
    QQuickItem *globe = scene.find(u"logoFallback"_s);
    QVERIFY(globe);
    QTRY_COMPARE(globe->isVisible(), missing);
}

QTEST_MAIN(ArtWindowTest)
#include "artwindowtest.moc"
