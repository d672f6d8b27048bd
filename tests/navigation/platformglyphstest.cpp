/*
 * Checks the glyph table against the fonts it depends on and against the names the QML screens
 * use. The fonts are loaded once before the other tests, whose metrics would otherwise be taken
 * from a substitute font. The last test scans the source tree, so its result depends on the files
 * found there as well as on the table.
 */
#include "navigation/platformglyphs.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace corvane::navigation;

class PlatformGlyphsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sixtyGlyphsSixOutlined();
    void everyGlyphIsInItsFont();
    void namesKeepTheirIcons();
    void everyStockNameTheScreensUseExists();
};

void PlatformGlyphsTest::initTestCase()
{
    // A failure here makes Qt Test skip the remaining test functions.
    QVERIFY(PlatformGlyphs::loadFonts());
}

void PlatformGlyphsTest::sixtyGlyphsSixOutlined()
{
    const auto all = PlatformGlyphs::all();
    QCOMPARE(all.size(), 60);
    QSet<QString> outlined;
    for (const auto &[name, glyph] : all) {
        if (glyph.outlined)
            outlined.insert(name);
        QCOMPARE(glyph.family, glyph.outlined ? PlatformGlyphs::outlinedFamily() : PlatformGlyphs::roundedFamily());
    }
    QCOMPARE(outlined, (QSet<QString>{QStringLiteral("image"), QStringLiteral("notifications"), QStringLiteral("shield"),
                                      QStringLiteral("sidebarLeft"), QStringLiteral("sidebarRight"), QStringLiteral("video")}));
    QCOMPARE(PlatformGlyphs::back(), PlatformGlyphs::back());
}

// Reads the first code point through UCS-4, because an icon outside the basic plane takes two
// UTF-16 units. The text must not be empty, since first() needs an element.
void PlatformGlyphsTest::everyGlyphIsInItsFont()
{
    for (const auto &[name, glyph] : PlatformGlyphs::all()) {
        const QFontMetrics metrics{QFont(glyph.family)};
        QVERIFY2(metrics.inFontUcs4(glyph.text.toUcs4().first()), qPrintable(name));
    }
}

void PlatformGlyphsTest::namesKeepTheirIcons()
{
    // The accessor and the icon name may differ, so renaming one must not change the other.
    QCOMPARE(PlatformGlyphs::bookmark().name, QStringLiteral("bookmark_border"));
    QCOMPARE(PlatformGlyphs::more().name, QStringLiteral("keyboard_control"));
    QCOMPARE(PlatformGlyphs::globe().name, QStringLiteral("public"));
    QCOMPARE(PlatformGlyphs::share().name, QStringLiteral("ios_share"));
    QVERIFY(PlatformGlyphs::stock(QStringLiteral("no_such_icon")).text.isEmpty());
}

// Every stock name written in the screens' QML must resolve to a glyph of its font: an unknown
// name gives an empty glyph, and the button it decorates shows nothing.
void PlatformGlyphsTest::everyStockNameTheScreensUseExists()
{
    // Finds only literal names in double quotes made of lowercase letters, digits and underscores.
    // A name computed at run time or written in single quotes is not checked.
    static const QRegularExpression use(QStringLiteral(R"re(PlatformGlyphs\.stock\("([a-z0-9_]+)"\))re"));
    QSet<QString> names;
    QDirIterator files(QStringLiteral(CORVANE_SOURCE_DIR "/src"), {QStringLiteral("*.qml"), QStringLiteral("*.js")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = use.globalMatch(text); it.hasNext();)
            names.insert(it.next().captured(1));
    }
    // Guards against a scan that found nothing: with an empty set the loop below would pass
    // without checking a single name.
    QVERIFY(names.contains(QStringLiteral("power_settings_new")));
    for (const QString &name : std::as_const(names)) {
        const Glyph glyph = PlatformGlyphs::stock(name);
        // Must come before the metrics check, which takes the first code point of this text.
        QVERIFY2(!glyph.text.isEmpty(), qPrintable(name));
        const QFontMetrics metrics{QFont(glyph.family)};
        QVERIFY2(metrics.inFontUcs4(glyph.text.toUcs4().first()), qPrintable(name));
    }
}

QTEST_MAIN(PlatformGlyphsTest)
#include "platformglyphstest.moc"
