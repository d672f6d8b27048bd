#include "navigation/platformglyphs.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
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
};

void PlatformGlyphsTest::initTestCase()
{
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

void PlatformGlyphsTest::everyGlyphIsInItsFont()
{
    for (const auto &[name, glyph] : PlatformGlyphs::all()) {
        const QFontMetrics metrics{QFont(glyph.family)};
        QVERIFY2(metrics.inFontUcs4(glyph.text.toUcs4().first()), qPrintable(name));
    }
}

void PlatformGlyphsTest::namesKeepTheirIcons()
{
    QCOMPARE(PlatformGlyphs::bookmark().name, QStringLiteral("bookmark_border"));
    QCOMPARE(PlatformGlyphs::more().name, QStringLiteral("keyboard_control"));
    QCOMPARE(PlatformGlyphs::globe().name, QStringLiteral("public"));
    QCOMPARE(PlatformGlyphs::share().name, QStringLiteral("ios_share"));
    QVERIFY(PlatformGlyphs::stock(QStringLiteral("no_such_icon")).text.isEmpty());
}

QTEST_MAIN(PlatformGlyphsTest)
#include "platformglyphstest.moc"
