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
    void everyIconAlongTextIsTheFontsOwn();
    void everyDirectionIconOfTheVocabulariesTurns();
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
    QTest::addRow("send") << QStringLiteral("send") << 0xe163 << true;
    QTest::addRow("first_page") << QStringLiteral("first_page") << 0xe5dc << true;
    QTest::addRow("last_page") << QStringLiteral("last_page") << 0xe5dd << true;
    QTest::addRow("arrow_left") << QStringLiteral("arrow_left") << 0xe5de << true;
    QTest::addRow("arrow_right") << QStringLiteral("arrow_right") << 0xe5df << true;
    QTest::addRow("forward") << QStringLiteral("forward") << 0xe154 << true;
    QTest::addRow("reply") << QStringLiteral("reply") << 0xe15e << true;
    QTest::addRow("reply_all") << QStringLiteral("reply_all") << 0xe15f << true;
    QTest::addRow("redo") << QStringLiteral("redo") << 0xe15a << true;
    QTest::addRow("arrow_upward") << QStringLiteral("arrow_upward") << 0xe5d8 << false;
    QTest::addRow("arrow_downward") << QStringLiteral("arrow_downward") << 0xe5db << false;
    QTest::addRow("east") << QStringLiteral("east") << 0xf1df << false;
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

// Every icon of the set that turns round right to left is the font's own: its code point draws the
// icon its name does, and it is known by its name (with a style suffix too) and by its code.
void PlatformGlyphsTest::everyIconAlongTextIsTheFontsOwn()
{
    QFont font(PlatformGlyphs::roundedFamily());
    font.setPixelSize(24);
    const QRawFont raw = QRawFont::fromFont(font);
    const auto icons = alongTextIcons();
    QStringList wrong;
    for (const auto &[name, codePoint] : icons) {
        QTextLayout layout(name, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QList<quint32> byName;
        for (const QGlyphRun &run : layout.glyphRuns())
            byName += run.glyphIndexes();
        if (byName != raw.glyphIndexesForString(QString(QChar(char16_t(codePoint)))))
            wrong << name + QStringLiteral(" draws another icon at U+%1").arg(codePoint, 4, 16);
        Glyph glyph;
        glyph.name = name;
        Glyph styled;
        styled.name = name + QStringLiteral("_rounded");
        if (!glyph.pointsAlongText() || !styled.pointsAlongText() || !PlatformGlyphs::pointsAlongText(codePoint))
            wrong << name + QStringLiteral(" is not known as turning round");
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", ")));
    QSet<QString> names;
    for (const auto &icon : icons)
        names.insert(icon.first);
    for (const char *name : {"send", "first_page", "last_page", "forward", "reply", "redo", "arrow_back", "chevron_right"})
        QVERIFY2(names.contains(QString::fromLatin1(name)), name);
}

// An icon of any of the program's icon vocabularies (the glyph set, the stock icons, the settings
// rows', the accounts' and the quick links' tables) whose name says it points along the text turns
// round right to left: a table that adds a send or a last-page icon cannot leave it out.
void PlatformGlyphsTest::everyDirectionIconOfTheVocabulariesTurns()
{
    static const QRegularExpression directed(QStringLiteral(
        R"re(^(arrow_(back|forward|left|right)\w*|chevron_(left|right)|navigate_(before|next)|keyboard_(double_)?arrow_(left|right)|first_page|last_page|send|forward|forward_to_inbox|reply(_all)?|undo|redo|log(in|out)|exit_to_app|open_in_new|launch|subdirectory_arrow_(left|right))$)re"));
    static const QRegularExpression entry(QStringLiteral(R"re(\{QStringLiteral\("([a-z0-9_]+)"\),\s*0x([0-9a-fA-F]{4,5})\})re"));
    QList<std::pair<QString, int>> vocabulary;
    for (const auto &[accessor, glyph] : PlatformGlyphs::all())
        vocabulary.append({glyph.name, int(glyph.text.toUcs4().first())});
    for (const QString &name : PlatformGlyphs::stockNames())
        vocabulary.append({name, int(PlatformGlyphs::stock(name).text.toUcs4().first())});
    QDirIterator files(QStringLiteral(CORVANE_SOURCE_DIR "/src"), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = entry.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            vocabulary.append({match.captured(1), match.captured(2).toInt(nullptr, 16)});
        }
    }
    int checked = 0;
    QStringList unturned;
    for (const auto &[name, codePoint] : std::as_const(vocabulary)) {
        if (!directed.match(name).hasMatch())
            continue;
        ++checked;
        Glyph glyph;
        glyph.name = name;
        if (!glyph.pointsAlongText() || !PlatformGlyphs::pointsAlongText(codePoint))
            unturned << name;
    }
    unturned.removeDuplicates();
    // The vocabularies were read: their back arrows and chevrons are among them.
    QVERIFY2(checked >= 4, qPrintable(QString::number(checked)));
    QVERIFY2(unturned.isEmpty(), qPrintable(unturned.join(u", ")));
}

QTEST_MAIN(PlatformGlyphsTest)
#include "platformglyphstest.moc"
