/*
 * Checks how accent palettes, readable text colours, accessibility settings and the theme mode
 * turn stored preferences into the colours and sizes the interface draws with. The palette and
 * accessibility services are process-wide singletons that share a preferences store with the
 * tests, so state would leak between cases without the reset in init(). A test that checks loading
 * fills the store first and then calls applyPrefs() or constructs a ThemeNotifier, since those are
 * the moments at which values are read. Changes then go through the setters, and signal spies
 * count the notifications and store writes that follow.
 */
#include "platform/prefsstore.h"
#include "uikit/accessibilityservice.h"
#include "uikit/themecolorservice.h"
#include "uikit/themenotifier.h"
#include "uikit/themepalette.h"

#include <algorithm>
#include <cmath>

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace corvane::uikit;
using namespace Qt::StringLiterals;
using corvane::platform::PrefsStore;

// Palettes, the accent service, the accessibility settings and the theme built from them.
class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs the private slots in declaration order. init() and cleanup() are called around
    // the others, and a slot ending in _data supplies the rows for the slot of the same name
    // without the suffix.
    void init();
    void cleanup();
    void byId_data();
    void byId();
    void customIdIsPadded();
    void onAccentByLuminance();
    void readableAgainstReachesTheRatio_data();
    void readableAgainstReachesTheRatio();
    void textOverAPictureReadsOnIt_data();
    void textOverAPictureReadsOnIt();
    void screenRolesRead_data();
    void screenRolesRead();
    void storedPaletteApplies();
    void selectSameWritesNothing();
    void extensionAccentOverrides();
    void accessibilityPrefsTolerant();
    void textScaling_data();
    void textScaling();
    void highContrastMatrix();
    void themeModeStored_data();
    void themeModeStored();
    void setThemeModeOnlyOnChange();
    void oledForcesDark();
    void highContrastChangesBothThemes();
    void notifierRepeatsAccentChanges();
    void changesGoToTheStoreGiven_data();
    void changesGoToTheStoreGiven();

private:
    // Installed as the process-wide store while a test runs, so it is a member and not a local:
    // the installed pointer must stay valid until cleanup() clears it.
    PrefsStore m_prefs;
};

// Runs before each test function and again before each data row, so a row never sees the
// preferences, palette or accessibility settings of the row before it.
void ThemeTest::init()
{
    m_prefs.clear();
    PrefsStore::setInstance(&m_prefs);
    ThemeColorService::instance().resetForTest();
    AccessibilityService::instance().resetForTest();
}

// Runs after a failed test too, so the installed pointer does not go on naming m_prefs once the
// test object is gone.
void ThemeTest::cleanup() { PrefsStore::setInstance(nullptr); }

void ThemeTest::byId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expectedId");
    QTest::addColumn<quint32>("accent");
    QTest::addRow("custom") << u"custom_FF1E88E5"_s << u"custom_FF1E88E5"_s << 0xFF1E88E5u;
    // Lower-case digits are accepted, but the id comes back in upper case, so one colour has one
    // id whichever way it was written.
    QTest::addRow("custom lower-case digits") << u"custom_ff1e88e5"_s << u"custom_FF1E88E5"_s << 0xFF1E88E5u;
    // A custom id needs exactly eight hex digits, alpha included; any other count falls back to
    // the default palette.
    QTest::addRow("custom seven digits") << u"custom_F1E88E5"_s << u"crimson"_s << 0xFFE5192Au;
    QTest::addRow("custom non-hex") << u"custom_FF1E88EG"_s << u"crimson"_s << 0xFFE5192Au;
    // The part after the prefix is eight characters long, so a length check alone lets it through;
    // the sign has to be refused as a non-digit.
    QTest::addRow("custom with sign") << u"custom_+F1E88E5"_s << u"crimson"_s << 0xFFE5192Au;
    QTest::addRow("further palette") << u"ember"_s << u"ember"_s << 0xFFFF3D00u;
    QTest::addRow("standard palette") << u"ocean"_s << u"ocean"_s << 0xFF1E88E5u;
    QTest::addRow("wrong case") << u"Crimson"_s << u"crimson"_s << 0xFFE5192Au;
    QTest::addRow("unknown") << u"nope"_s << u"crimson"_s << 0xFFE5192Au;
}

void ThemeTest::byId()
{
    QFETCH(QString, id);
    QFETCH(QString, expectedId);
    QFETCH(quint32, accent);
    const ThemePalette p = ThemePalettes::byId(id);
    QCOMPARE(p.id, expectedId);
    QCOMPARE(p.accent, QRgb(accent));
    // Tests the expected id, not the input: malformed custom ids also begin with this prefix but
    // resolve to crimson, which has a label of its own.
    if (expectedId.startsWith(u"custom_"_s))
        QCOMPARE(p.labelKey, u"theme_color_custom"_s);
    // No id at all ends at the same default as an unknown one.
    QCOMPARE(ThemePalettes::byId(std::nullopt).id, u"crimson"_s);
}

// The id holds all eight digits of the ARGB value. Without the padding 0x00123456 would become
// custom_123456, which byId() turns down as too short, and the colour would be lost on the next
// load.
void ThemeTest::customIdIsPadded()
{
    QCOMPARE(ThemePalettes::custom(0xFFE5192A).id, u"custom_FFE5192A"_s);
    QCOMPARE(ThemePalettes::custom(0x00123456).id, u"custom_00123456"_s);
    QCOMPARE(ThemePalettes::byId(u"custom_00123456"_s).accent, QRgb(0x00123456));
}

// onAccent() gives near-black on a light accent and white otherwise. The loop gathers the palettes
// that get near-black, so a changed accent or threshold shows up as a changed list of names.
void ThemeTest::onAccentByLuminance()
{
    QStringList dark;
    for (const auto &list : {ThemePalettes::standard(), ThemePalettes::further()})
        for (const ThemePalette &p : list)
            if (p.onAccent() == 0xFF0A0A0A)
                dark << p.id;
    // Compares order as well as content: standard palettes come before further ones, each in table
    // order.
    QCOMPARE(dark, (QStringList{u"cream"_s, u"aurora"_s}));
    QCOMPARE(ThemePalettes::standard().size(), 20);
    QCOMPARE(ThemePalettes::byId(u"crimson"_s).onAccent(), QRgb(0xFFFFFFFF));
    // Crimson has channels from 0x19 to 0xE5, a lightness of (25 + 229) / 510, about 0.50. The
    // shifts therefore land near 0.38 and 0.62, well inside 0 to 1, and clamping plays no part.
    // One 8-bit step is 1/255, about 0.0039, which is where the 0.004 tolerance comes from.
    const ThemePalette crimson = ThemePalettes::defaultPalette();
    // 8-bit channels: the lightness lands within one step of the exact shift.
    QVERIFY(qAbs(QColor::fromRgba(crimson.accentDark()).lightnessF()
                 - (QColor::fromRgba(crimson.accent).lightnessF() - 0.12f))
            < 0.004f);
    QVERIFY(qAbs(QColor::fromRgba(crimson.accentLight()).lightnessF()
                 - (QColor::fromRgba(crimson.accent).lightnessF() + 0.12f))
            < 0.004f);
}

void ThemeTest::readableAgainstReachesTheRatio_data()
{
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QRgb>("background");
    // About 3.7:1 as it stands, so the colour has to be moved.
    QTest::addRow("blue on white") << QRgb(0xFF1E88E5) << QRgb(0xFFFFFFFF);
    // Already about 5.4:1, so this row starts above the ratio asked for.
    QTest::addRow("blue on black") << QRgb(0xFF1E88E5) << QRgb(0xFF0A0A0A);
    QTest::addRow("yellow on white") << QRgb(0xFFFFEB3B) << QRgb(0xFFFFFFFF);
    // Darker than a dark ground: only lightening past it reaches the ratio.
    QTest::addRow("near-black purple on a dark card") << QRgb(0xFF1A0033) << QRgb(0xFF1C1C1E);
    QTest::addRow("black on black") << QRgb(0xFF000000) << QRgb(0xFF0A0A0A);
    // Lighter than a light ground: only darkening past it reaches the ratio.
    QTest::addRow("white on a light grey") << QRgb(0xFFFFFFFF) << QRgb(0xFFF2F2F7);
}

// A colour moved for readability reads at 4.5:1 on its background, whichever side of it it starts.
void ThemeTest::readableAgainstReachesTheRatio()
{
    QFETCH(QRgb, colour);
    QFETCH(QRgb, background);
    // The ratio is measured on the 8-bit colour that comes back, so rounding the channels must not
    // drop it under the limit.
    const QRgb readable = readableAgainst(colour, background, 4.5);
    QVERIFY2(contrastRatio(readable, background) >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3").arg(QColor(readable).name(), QColor(background).name()).arg(contrastRatio(readable, background))));
}

void ThemeTest::textOverAPictureReadsOnIt_data()
{
    // The left and right half of the test picture. Two equal entries make a picture of one colour.
    QTest::addColumn<QList<QRgb>>("halves");
    QTest::addColumn<double>("dim");
    QTest::addColumn<QRgb>("text");
    QTest::addRow("pale green photo") << QList<QRgb>{0xFFEBF5EE, 0xFFEBF5EE} << 0.0 << QRgb(0xFF0A0A0A);
    QTest::addRow("dark blue photo") << QList<QRgb>{0xFF1A2A3A, 0xFF1A2A3A} << 0.0 << QRgb(0xFFFFFFFF);
    // Half white, half black: the mean light is bright, dark text reads on more of it.
    QTest::addRow("half white, half black") << QList<QRgb>{0xFFFFFFFF, 0xFF000000} << 0.0 << QRgb(0xFF0A0A0A);
    // Read with the 0.78 row below: on the same pale photo the answer changes from near-black to
    // white somewhere between the two dims.
    QTest::addRow("pale photo dimmed by the black layer") << QList<QRgb>{0xFFEBF5EE, 0xFFEBF5EE} << 0.85 << QRgb(0xFFFFFFFF);
    QTest::addRow("pale photo, a little dim") << QList<QRgb>{0xFFEBF5EE, 0xFFEBF5EE} << 0.2 << QRgb(0xFF0A0A0A);
    // On a mid grey neither reads at 5:1 (white 4.5, near-black 4.4): the shade brings white there.
    QTest::addRow("mid grey photo") << QList<QRgb>{0xFF777777, 0xFF777777} << 0.0 << QRgb(0xFFFFFFFF);
    // White reads at only about 3.9:1 here and near-black at about 5.01:1, so this grey just gets
    // by without a shade, while the slightly darker 0x77 does not.
    QTest::addRow("grey photo") << QList<QRgb>{0xFF808080, 0xFF808080} << 0.0 << QRgb(0xFF0A0A0A);
    QTest::addRow("pale photo dimmed to a mid grey") << QList<QRgb>{0xFFEBF5EE, 0xFFEBF5EE} << 0.78 << QRgb(0xFF0A0A0A);
    QTest::addRow("pure yellow photo") << QList<QRgb>{0xFFFFFF00, 0xFFFFFF00} << 0.0 << QRgb(0xFF0A0A0A);
    QTest::addRow("pure black photo") << QList<QRgb>{0xFF000000, 0xFF000000} << 0.0 << QRgb(0xFFFFFFFF);
}

// The text over a user's background picture is near-black or white by the picture's mean light
// under its dim, and the text reads at 4.5:1 on a picture of one colour; without a picture the
// background's colours count the same way.
void ThemeTest::textOverAPictureReadsOnIt()
{
    QFETCH(QList<QRgb>, halves);
    QFETCH(double, dim);
    QFETCH(QRgb, text);
    // In Format_RGB32 a pixel value has the layout of an opaque QRgb, so fill() and setPixel()
    // take the row's colours unconverted.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(halves[0]);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = picture.width() / 2; x < picture.width(); ++x)
            picture.setPixel(x, y, halves[1]);
    // The same colours go in twice, first as pixels and then as a plain list beside a null image.
    // Both routes have to choose the same text colour.
    QCOMPARE(textColourOverPicture(picture, {}, dim), text);
    QCOMPARE(textColourOverPicture(QImage(), halves, dim), text);
    // (On a picture that needs the shade below, no text colour reads at 4.5:1 straight on it.)
    if (halves[0] == halves[1] && dim == 0 && textShadeOver(halves[0]) == 0)
        QVERIFY(contrastRatio(text, halves[0]) >= 4.5);
    // Under the shade text drawn straight on the picture needs, its text reads at 5:1; a ground
    // that reads already is not shaded.
    const QRgb ground = pictureGround(QImage(), halves, dim);
    const QRgb shaded = shadedForText(ground);
    const double ratio = contrastRatio(textColourOn(shaded), shaded);
    // The bound sits slightly under 5 because the shaded colour is rounded to 8-bit channels. Near
    // that ratio a single step of grey counts: white reads at about 5.03:1 on 0x6F and 4.95:1 on
    // 0x70.
    QVERIFY2(ratio >= 4.95, qPrintable(QStringLiteral("%1 under the shade: %2").arg(QColor(shaded).name()).arg(ratio)));
    // The better of the two text colours decides. A ground of 0x808080 reaches 5.01 with
    // near-black and must come back untouched; 0x777777 reaches only about 4.5 with white and must
    // get a shade.
    if (std::max(contrastRatio(0xFF0A0A0A, ground), contrastRatio(0xFFFFFFFF, ground)) >= 5.0)
        QCOMPARE(shaded, ground);
    else
        QVERIFY(textShadeOver(ground) > 0);
}

void ThemeTest::screenRolesRead_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("highContrast");
    QTest::addRow("light") << false << false;
    QTest::addRow("dark") << true << false;
    QTest::addRow("light, high contrast") << false << true;
    QTest::addRow("dark, high contrast") << true << true;
}

// The roles the screens draw with instead of colours of their own read where the screens put them:
// quiet text on every ground of the theme, a notice's text on its ground, text over a picture on
// the layers laid over it (a white photo, the worst), a sheet's grabber on the sheet.
void ThemeTest::screenRolesRead()
{
    QFETCH(bool, dark);
    QFETCH(bool, highContrast);
    AccessibilityService::instance().setHighContrast(highContrast);
    // QVERIFY returns from the function when it fails, so the setting is put back by a guard
    // instead of a last line that might not be reached.
    const auto ordinary = qScopeGuard([] { AccessibilityService::instance().setHighContrast(false); });
    // Only the brightness is passed in. High contrast is taken from the accessibility service, so
    // it has to be set before this call.
    const AppTheme t = ThemeNotifier::buildTheme(dark);
    // Plain source-over blending, which yields the opaque colour the eye sees. For example, black
    // at 0.4 alpha over white gives 255 * 0.6 = 153 in each channel.
    const auto over = [](const QColor &layer, QRgb ground) {
        const double a = layer.alphaF();
        const auto mix = [a](int top, int under) { return int(std::lround(top * a + under * (1 - a))); };
        return qRgb(mix(layer.red(), qRed(ground)), mix(layer.green(), qGreen(ground)), mix(layer.blue(), qBlue(ground)));
    };
    // Returns the verdict instead of asserting, because QVERIFY in here would leave only the
    // lambda and not the test. The warning names the failing pair and its ratio, which QVERIFY's
    // own message would not show.
    const auto reads = [](const char *what, const QColor &text, QRgb ground, double ratio) {
        const double measured = contrastRatio(text.rgb(), ground);
        if (measured < ratio)
            qWarning("%s: %s on %s at %.2f", what, qPrintable(text.name()), qPrintable(QColor(ground).name()), measured);
        return measured >= ratio;
    };
    // The usual WCAG contrast levels: 4.5:1 for normal text and 7:1 for the enhanced level. Quiet
    // text below is held to 4.5 in both modes.
    const double text = highContrast ? 7.0 : 4.5;
    for (const QColor &ground : {t.card, t.scaffold, t.elevated, t.frame, t.topBar}) {
        QVERIFY(reads("text", t.text, ground.rgb(), text));
        QVERIFY(reads("quiet text", t.textSecondary, ground.rgb(), 4.5));
        QVERIFY(reads("quiet text over a faint layer", t.textSecondary, over(t.overlay, ground.rgb()), 4.5));
    }
    QVERIFY(reads("notice", ThemeColorService::instance().textOn(t.snackbar), t.snackbar.rgb(), text));
    // White is the hard case for light text over a dark layer, black for dark text over a light
    // one, so the photos cover both extremes.
    for (const QRgb photo : {QRgb(0xFFFFFFFF), QRgb(0xFFFFEB3B), QRgb(0xFF000000)}) {
        QVERIFY(reads("over a picture's scrim", t.onMedia, over(t.mediaScrim, photo), 4.5));
        QVERIFY(reads("over glass on a picture", t.onMedia, over(t.glass, photo), 4.5));
        QVERIFY(reads("the theme's text over its veil on a picture", t.text, over(t.veil, photo), 4.5));
    }
    // A grabber is a shape and not text, so the lower 3:1 applies.
    for (const QColor &sheet : {t.card, t.elevated})
        QVERIFY(reads("grabber", t.handle, sheet.rgb(), 3.0));
}

void ThemeTest::storedPaletteApplies()
{
    auto &service = ThemeColorService::instance();
    QSignalSpy spy(&service, &ThemeColorService::changed);
    m_prefs.setString(u"theme_palette_id"_s, u"custom_FF123456"_s);
    service.applyPrefs(m_prefs);
    QCOMPARE(service.accent(), QRgb(0xFF123456));
    // Loading is silent: the accent has changed, yet no signal was sent.
    QCOMPARE(spy.count(), 0);
    m_prefs.setInt(u"theme_palette_id"_s, 3); // wrong type
    service.applyPrefs(m_prefs);
    // A value of the wrong type resets to the default palette; the custom one loaded before is not
    // kept.
    QCOMPARE(service.palette().id, u"crimson"_s);
}

// init() leaves the default palette selected, so choosing it again is no change: no signal and no
// write. Since applyPrefs() is not called here, the later choice lands in the store init()
// installed.
void ThemeTest::selectSameWritesNothing()
{
    auto &service = ThemeColorService::instance();
    QSignalSpy spy(&service, &ThemeColorService::changed);
    QSignalSpy writes(&m_prefs, &PrefsStore::valueChanged);
    service.select(ThemePalettes::defaultPalette());
    QCOMPARE(spy.count(), 0);
    service.selectCustom(QColor::fromRgba(0xFF112233));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_prefs.getString(u"theme_palette_id"_s), u"custom_FF112233"_s);
    service.selectCustom(QColor::fromRgba(0xFF112233));
    QCOMPARE(spy.count(), 1);
    // Counts the whole test: of three selections only the first custom one wrote anything.
    QCOMPARE(writes.count(), 1);
}

void ThemeTest::extensionAccentOverrides()
{
    auto &service = ThemeColorService::instance();
    // Done before the spy exists, so its signal is not counted below.
    service.selectById(u"ocean"_s);
    QSignalSpy spy(&service, &ThemeColorService::changed);
    service.setExtensionOverride(0xFF00E5A0, std::nullopt);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(service.accent(), QRgb(0xFF00E5A0));
    // No text colour came with the override, so one is worked out from the new accent: near-black
    // on this light green. A given colour, as further down, is used as it is.
    QCOMPARE(service.onAccent(), QRgb(0xFF0A0A0A));
    QCOMPARE(service.accentDark(), shiftLightness(0xFF00E5A0, -0.12));
    // The glow is the overriding accent at alpha 51, a fifth of 255.
    QCOMPARE(OsselColors::primaryGlow(), qRgba(0x00, 0xE5, 0xA0, 51));
    service.setExtensionOverride(0xFF00E5A0, 0xFF123456);
    QCOMPARE(service.onAccent(), QRgb(0xFF123456));
    // The stored choice comes back when the override goes.
    service.setExtensionOverride(std::nullopt, std::nullopt);
    QCOMPARE(service.accent(), QRgb(0xFF1E88E5));
    // The override never replaced the stored id, which is what makes going back to ocean possible.
    QCOMPARE(m_prefs.getString(u"theme_palette_id"_s), u"ocean"_s);
}

// Each key is judged alone: an out-of-range scale and a bold flag stored as text fall back to
// their defaults, while the valid high contrast flag beside them still applies.
void ThemeTest::accessibilityPrefsTolerant()
{
    auto &a11y = AccessibilityService::instance();
    m_prefs.setInt(u"a11y_text_scale_v1"_s, 3);
    m_prefs.setString(u"a11y_bold_text"_s, u"yes"_s);
    m_prefs.setBool(u"a11y_high_contrast"_s, true);
    a11y.applyPrefs(m_prefs);
    QCOMPARE(a11y.textScale(), TextScalePref::Standard);
    QCOMPARE(a11y.boldText(), false);
    QCOMPARE(a11y.highContrast(), true);
    m_prefs.setInt(u"a11y_text_scale_v1"_s, 2);
    a11y.applyPrefs(m_prefs);
    QCOMPARE(a11y.textScaleFactor(), 1.4);
}

void ThemeTest::textScaling_data()
{
    QTest::addColumn<double>("system");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("drawn");
    QTest::addRow("xlarge at system 1.0") << 1.0 << 1.4 << 19.6;
    QTest::addRow("xlarge at system 1.5 hits 2.0") << 1.5 << 1.4 << 28.0;
    QTest::addRow("standard at system 0.7 hits 0.8") << 0.7 << 1.0 << 11.2;
    QTest::addRow("large") << 1.0 << 1.18 << 16.52;
}

void ThemeTest::textScaling()
{
    QFETCH(double, system);
    QFETCH(double, factor);
    QFETCH(double, drawn);
    // Products such as 14 * 1.18 have no exact binary value, so the comparison is relative and not
    // bit for bit.
    QVERIFY(qFuzzyCompare(AccessibilityService::scaledSize(14, system, factor), drawn));
}

// Black and white stay where they are, so the result does not leave 0 to 255 at either end, while
// mid grey is lifted from 128 to 138.
void ThemeTest::highContrastMatrix()
{
    QCOMPARE(highContrastChannel(0, 0, 0), 0);
    QCOMPARE(highContrastChannel(128, 128, 128), 138);
    QCOMPARE(highContrastChannel(255, 255, 255), 255);
}

void ThemeTest::themeModeStored_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("mode");
    QTest::addRow("dark") << QVariant(qint64(2)) << int(ThemeMode::Dark);
    QTest::addRow("out of range") << QVariant(qint64(5)) << int(ThemeMode::System);
    // Text is not converted, even when it spells a valid number.
    QTest::addRow("wrong type") << QVariant(u"2"_s) << int(ThemeMode::System);
    QTest::addRow("absent") << QVariant() << int(ThemeMode::System);
}

void ThemeTest::themeModeStored()
{
    QFETCH(QVariant, stored);
    QFETCH(int, mode);
    // The variant's type selects the setter, so the store receives the value with that type. An
    // invalid variant matches neither branch and leaves the key absent.
    if (stored.typeId() == QMetaType::LongLong)
        m_prefs.setInt(u"theme_mode"_s, stored.toLongLong());
    else if (stored.isValid())
        m_prefs.setString(u"theme_mode"_s, stored.toString());
    // The mode is read during construction, so the store must be filled before this line.
    ThemeNotifier theme(m_prefs);
    QCOMPARE(int(theme.themeMode()), mode);
}

void ThemeTest::setThemeModeOnlyOnChange()
{
    m_prefs.setInt(u"theme_mode"_s, 1);
    ThemeNotifier theme(m_prefs);
    QSignalSpy spy(&theme, &ThemeNotifier::changed);
    QSignalSpy writes(&m_prefs, &PrefsStore::valueChanged);
    // The store already holds 1, which is Light, so this call must neither signal nor write.
    theme.setThemeMode(ThemeMode::Light);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(writes.count(), 0);
    theme.setThemeMode(ThemeMode::Dark);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(m_prefs.getInt(u"theme_mode"_s), 2);
}

void ThemeTest::oledForcesDark()
{
    m_prefs.setInt(u"theme_mode"_s, 1);
    ThemeNotifier theme(m_prefs);
    QVERIFY(!theme.isDark());
    QSignalSpy spy(&theme, &ThemeNotifier::changed);
    AccessibilityService::instance().setOledBlack(true);
    QCOMPARE(spy.count(), 1);
    // The mode in effect and the user's choice are separate: OLED black forces Dark while the
    // choice stays Light, which is what the theme returns to once the setting is off.
    QCOMPARE(theme.currentThemeMode(), ThemeMode::Dark);
    QCOMPARE(theme.themeMode(), ThemeMode::Light);
    QVERIFY(theme.isDark());
    const AppTheme dark = theme.theme();
    QCOMPARE(dark.scaffold, QColor(0xFF000000));
    QCOMPARE(dark.topBar, QColor(0xFF000000));
    // Cards and fields stay slightly above pure black, so they can still be told from the page
    // behind them.
    QCOMPARE(dark.card, QColor::fromRgba(0xFF141414));
    QCOMPARE(dark.field, QColor::fromRgba(0xFF141414));
    AccessibilityService::instance().setOledBlack(false);
    QVERIFY(!theme.isDark());
}

void ThemeTest::highContrastChangesBothThemes()
{
    // Created before the setting changes, so the checks below show that an existing notifier
    // follows the accessibility service. Dark and light themes are both available whatever the
    // current mode.
    ThemeNotifier theme(m_prefs);
    QCOMPARE(theme.darkTheme().dividerThickness, 0.5);
    AccessibilityService::instance().setHighContrast(true);
    QCOMPARE(m_prefs.getBool(u"a11y_high_contrast"_s), true);
    for (const AppTheme &t : {theme.darkTheme(), theme.lightTheme()}) {
        QCOMPARE(t.dividerThickness, 1.6);
        QCOMPARE(t.strokeWidth, 2.0);
    }
    QCOMPARE(theme.darkTheme().textSecondary, QColor::fromRgba(0xFFF2F2F2));
    QCOMPARE(theme.lightTheme().textHint, QColor::fromRgba(0xFF3A3A3A));
    QCOMPARE(theme.lightTheme().cardStroke, QColor::fromRgba(0xFF4E4E52));
    // Secondary and hint text styles follow too.
    QCOMPARE(theme.darkTheme().bodySmall.color, QColor::fromRgba(0xFFF2F2F2));
    QCOMPARE(theme.lightTheme().labelSmall.color, QColor::fromRgba(0xFF3A3A3A));
    QCOMPARE(theme.lightTheme().displayLarge.size, 34.0);
    QCOMPARE(theme.lightTheme().displayLarge.color, QColor::fromRgba(0xFF0A0A0A));
}

void ThemeTest::notifierRepeatsAccentChanges()
{
    ThemeNotifier theme(m_prefs);
    QSignalSpy spy(&theme, &ThemeNotifier::changed);
    // The notifier listens to the palette service and passes on one signal of its own for a
    // selection, and one more for the override further down.
    ThemeColorService::instance().selectById(u"teal"_s);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(theme.lightTheme().primary, QColor::fromRgba(0xFF00897B));
    QCOMPARE(theme.darkTheme().primary, QColor::fromRgba(0xFF00897B));
    ThemeColorService::instance().setExtensionOverride(0xFFFF0000, std::nullopt);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(theme.darkTheme().primary, QColor::fromRgba(0xFFFF0000));
}

// Each setting is read from the store its owner was given at start-up and written back there, not
// to whichever store is installed at the time.
void ThemeTest::changesGoToTheStoreGiven_data()
{
    // The rows differ only in the key inspected. The body makes the same four changes every time,
    // so a failure names the setting that went to the wrong store.
    QTest::addColumn<QString>("key");
    QTest::addRow("theme mode") << u"theme_mode"_s;
    QTest::addRow("palette") << u"theme_palette_id"_s;
    QTest::addRow("OLED black") << u"a11y_oled_black"_s;
    QTest::addRow("text scale") << u"a11y_text_scale_v1"_s;
}

void ThemeTest::changesGoToTheStoreGiven()
{
    QFETCH(QString, key);
    // A second store beside m_prefs, which init() has installed as the current one. A setting that
    // looked up the installed store when writing would turn up in m_prefs.
    PrefsStore given;
    ThemeNotifier theme(given);
    ThemeColorService::instance().applyPrefs(given);
    AccessibilityService::instance().applyPrefs(given);
    theme.setThemeMode(ThemeMode::Dark);
    ThemeColorService::instance().selectById(u"ocean"_s);
    AccessibilityService::instance().setOledBlack(true);
    AccessibilityService::instance().setTextScale(TextScalePref::Large);
    QVERIFY2(given.contains(key), qPrintable(key));
    QVERIFY2(!m_prefs.contains(key), qPrintable(key));
    // Both services outlive the local store, so they are reset while it still exists. The notifier
    // is declared after the store and is therefore destroyed before it.
    ThemeColorService::instance().resetForTest();
    AccessibilityService::instance().resetForTest();
}

// Runs under a QCoreApplication without a display, which is enough because QColor and QImage need
// no window system.
QTEST_GUILESS_MAIN(ThemeTest)
#include "themetest.moc"
