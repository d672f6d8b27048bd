#include "uikit/platformglyphs.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QSet>
#include <QTest>

using namespace corvane::uikit;

class PlatformGlyphsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sixtyGlyphsSixOutlined();
    void everyGlyphIsInItsFont();
    void namesKeepTheirIcons();
    void everyStockNameTheScreensUseExists();
    void everyCodeDrawsTheIconOfItsName();
    void directionIconsKnownByNameAndCodePoint_data();
    void directionIconsKnownByNameAndCodePoint();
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

// Every stock name written in the screens' QML must resolve to a glyph of its font: an unknown
// name gives an empty glyph, and the button it decorates shows nothing.
void PlatformGlyphsTest::everyStockNameTheScreensUseExists()
{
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
    QVERIFY(names.contains(QStringLiteral("power_settings_new")));
    for (const QString &name : std::as_const(names)) {
        const Glyph glyph = PlatformGlyphs::stock(name);
        QVERIFY2(!glyph.text.isEmpty(), qPrintable(name));
        const QFontMetrics metrics{QFont(glyph.family)};
        QVERIFY2(metrics.inFontUcs4(glyph.text.toUcs4().first()), qPrintable(name));
    }
}

// The icon fonts also draw an icon from its name spelled out. A code that draws another glyph than
// its name does shows the wrong icon (a currency sign where a cookie was meant).
void PlatformGlyphsTest::everyCodeDrawsTheIconOfItsName()
{
    auto shaped = [](const QFont &font, const QString &text) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QList<quint32> out;
        for (const QGlyphRun &run : layout.glyphRuns())
            out += run.glyphIndexes();
        return out;
    };
    QList<Glyph> glyphs;
    for (const auto &entry : PlatformGlyphs::all())
        glyphs.append(entry.second);
    for (const QString &name : PlatformGlyphs::stockNames())
        glyphs.append(PlatformGlyphs::stock(name));
    int checked = 0;
    QStringList wrong;
    for (const Glyph &glyph : std::as_const(glyphs)) {
        QFont font(glyph.family);
        font.setPixelSize(24);
        const QList<quint32> byName = shaped(font, glyph.name);
        if (byName.size() != 1)
            continue; // a name the font has no ligature for
        ++checked;
        const QList<quint32> byCode = QRawFont::fromFont(font).glyphIndexesForString(glyph.text);
        if (byCode != byName)
            wrong.append(glyph.name);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", ")));
    QVERIFY2(checked >= glyphs.size() * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(checked).arg(glyphs.size())));
}

void PlatformGlyphsTest::directionIconsKnownByNameAndCodePoint_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("codePoint");
    QTest::addColumn<bool>("alongText");
    QTest::addRow("arrow_back") << QStringLiteral("arrow_back") << 0xe5c4 << true;
    QTest::addRow("arrow_forward") << QStringLiteral("arrow_forward") << 0xe5c8 << true;
    QTest::addRow("chevron_left") << QStringLiteral("chevron_left") << 0xe5cb << true;
    QTest::addRow("chevron_right") << QStringLiteral("chevron_right") << 0xe5cc << true;
    QTest::addRow("navigate_before") << QStringLiteral("navigate_before") << 0xe408 << true;
    QTest::addRow("navigate_next") << QStringLiteral("navigate_next") << 0xe409 << true;
    QTest::addRow("keyboard_arrow_left") << QStringLiteral("keyboard_arrow_left") << 0xe314 << true;
    QTest::addRow("keyboard_arrow_right") << QStringLiteral("keyboard_arrow_right") << 0xe315 << true;
    QTest::addRow("arrow_back_ios") << QStringLiteral("arrow_back_ios") << 0xe5e0 << true;
    QTest::addRow("arrow_forward_ios") << QStringLiteral("arrow_forward_ios") << 0xe5e1 << true;
    QTest::addRow("arrow_upward") << QStringLiteral("arrow_upward") << 0xe5d8 << false;
    QTest::addRow("play_arrow") << QStringLiteral("play_arrow") << 0xe037 << false;
    QTest::addRow("forward_10") << QStringLiteral("forward_10") << 0xe056 << false;
    QTest::addRow("close") << QStringLiteral("close") << 0xe5cd << false;
}

// An icon drawn by its name and one drawn by its code point turn round alike in a right-to-left
// layout: both are known as pointing along the text, and the row's code point is the font's
// own for the name.
void PlatformGlyphsTest::directionIconsKnownByNameAndCodePoint()
{
    QFETCH(QString, name);
    QFETCH(int, codePoint);
    QFETCH(bool, alongText);
    QFont font(PlatformGlyphs::roundedFamily());
    font.setPixelSize(24);
    QTextLayout layout(name, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> byName;
    for (const QGlyphRun &run : layout.glyphRuns())
        byName += run.glyphIndexes();
    QCOMPARE(byName, QRawFont::fromFont(font).glyphIndexesForString(QString(QChar(char16_t(codePoint)))));
    Glyph glyph;
    glyph.name = name;
    QCOMPARE(glyph.pointsAlongText(), alongText);
    QCOMPARE(PlatformGlyphs::pointsAlongText(codePoint), alongText);
}

QTEST_MAIN(PlatformGlyphsTest)
#include "platformglyphstest.moc"
