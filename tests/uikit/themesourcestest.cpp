// The theme has one owner: the screens read dark and light from the theme notifier (through the
// holders or a property handed down by the screen that made them), never from the palette of the
// style, which stays light under the dark Material theme and which the Material controls do not
// draw with. Colours written into a view are counted, file by file, and may only become fewer.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QHash>
#include <QTest>

class ThemeSourcesTest : public QObject {
    Q_OBJECT
private slots:
    void noViewDecidesDarkFromThePalette();
    void colourUsesFound_data();
    void colourUsesFound();
    void noViewTakesColoursFromThePalette();
    void viewsWriteNoNewColours();
};

// The scanner's patterns are raw strings, which moc's tokenizer does not read.
#ifndef Q_MOC_RUN
namespace {

bool isComment(const QString &line)
{
    return line.trimmed().startsWith(QLatin1String("//"));
}

// Uses of the style's palette on one line: read (`page.palette.text`, `palette["text"]`) or set
// (`palette.button: …`, `palette { button: … }`).
int paletteUses(const QString &line)
{
    static const QRegularExpression use(QStringLiteral(R"((?<![\w])palette\s*(?:\.\w|\[|\{))"));
    if (isComment(line))
        return 0;
    int n = 0;
    for (auto it = use.globalMatch(line); it.hasNext(); it.next())
        ++n;
    return n;
}

// Colours a view decides itself on one line: a "#rgb…" literal, a named colour (in either quotes),
// a Qt.rgba/rgb/hsla/hsva call. "transparent" is no colour; Qt.darker of a theme colour is the theme's.
int writtenColours(const QString &line)
{
    static const QRegularExpression colour(QStringLiteral(
        R"re(["']#[0-9A-Fa-f]{3,8}["']|["'](?:white|black|red|green|blue|grey|gray|yellow|orange|purple|pink|lightgray|lightgrey|darkgray|darkgrey)["']|\bQt\.(?:rgba?|hsla|hsva)\()re"));
    if (isComment(line))
        return 0;
    int n = 0;
    for (auto it = colour.globalMatch(line); it.hasNext(); it.next())
        ++n;
    return n;
}

template <typename Count>
QHash<QString, int> countPerView(Count count)
{
    QHash<QString, int> counts;
    const QDir source(QStringLiteral(CORVANE_SOURCE_DIR));
    QDirIterator it(QStringLiteral(CORVANE_SOURCE_DIR "/src"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        int n = 0;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
            n += count(line);
        counts.insert(source.relativeFilePath(path), n);
    }
    return counts;
}

} // namespace
#endif

void ThemeSourcesTest::noViewDecidesDarkFromThePalette()
{
    // The palette's window or base colour taken for the brightness: its lightness, its value or
    // a comparison of its colour.
    const QRegularExpression fromPalette(QStringLiteral(
        R"(palette\.(window|base|windowText|text)\.(hsl|hsv)?(lightness|value|hslLightness|hsvValue)\b)"
        R"(|palette\.(window|base)\s*[=!<>]=?)"));
    QStringList offenders;
    int files = 0;
    QDirIterator it(QStringLiteral(CORVANE_SOURCE_DIR "/src"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        ++files;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (fromPalette.match(lines[i]).hasMatch())
                offenders << QStringLiteral("%1:%2").arg(QDir(QStringLiteral(CORVANE_SOURCE_DIR)).relativeFilePath(path)).arg(i + 1);
        }
    }
    QVERIFY(files > 100);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(u' ')));
}

void ThemeSourcesTest::colourUsesFound_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("palette");
    QTest::addColumn<int>("colours");
    QTest::addRow("palette read") << QStringLiteral("color: page.palette.buttonText") << 1 << 0;
    QTest::addRow("palette as a group") << QStringLiteral("palette { buttonText: accent }") << 1 << 0;
    QTest::addRow("palette by name") << QStringLiteral("color: control.palette[\"text\"]") << 1 << 0;
    QTest::addRow("palette set") << QStringLiteral("palette.button: sheet.accent; palette.buttonText: \"white\"") << 2 << 1;
    QTest::addRow("hex") << QStringLiteral("color: dark ? \"#1E1E1E\" : \"#FFF\"") << 0 << 2;
    QTest::addRow("rgba") << QStringLiteral("color: Qt.rgba(0, 0, 0, 0.4)") << 0 << 1;
    QTest::addRow("hsla and single quotes") << QStringLiteral("color: dark ? Qt.hsla(0.6, 1, 0.5, 1) : 'white'") << 0 << 2;
    QTest::addRow("derived from the theme") << QStringLiteral("color: Qt.darker(ScreenTheme.colors.card, 1.1)") << 0 << 0;
    QTest::addRow("transparent") << QStringLiteral("color: \"transparent\"") << 0 << 0;
    QTest::addRow("theme") << QStringLiteral("Material.foreground: ThemeColorService.textOn(pill.color)") << 0 << 0;
    QTest::addRow("own type") << QStringLiteral("PaletteDot { palettes: model.palettes }") << 0 << 0;
    QTest::addRow("comment") << QStringLiteral("// palette.text was \"#333\" here") << 0 << 0;
}

void ThemeSourcesTest::colourUsesFound()
{
    QFETCH(QString, line);
    QFETCH(int, palette);
    QFETCH(int, colours);
    QCOMPARE(paletteUses(line), palette);
    QCOMPARE(writtenColours(line), colours);
}

void ThemeSourcesTest::noViewTakesColoursFromThePalette()
{
    const QHash<QString, int> uses = countPerView(&paletteUses);
    QVERIFY(uses.size() > 100);
    QStringList offenders;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        if (it.value() > 0)
            offenders << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
    offenders.sort();
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(u'\n')));
}

// The views still writing colours of their own, with how many, are listed in data/viewcolours.txt:
// a view off the list writes none, a listed one no more than its count, and a view that writes
// fewer than listed has its line lowered with it, so the list only shrinks.
void ThemeSourcesTest::viewsWriteNoNewColours()
{
    QFile listFile(QStringLiteral(CORVANE_SOURCE_DIR "/tests/uikit/data/viewcolours.txt"));
    QVERIFY(listFile.open(QIODevice::ReadOnly));
    QHash<QString, int> allowed;
    for (const QString &line : QString::fromUtf8(listFile.readAll()).split(u'\n')) {
        const QStringList parts = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() == 2 && !parts[0].startsWith(u'#'))
            allowed.insert(parts[0], parts[1].toInt());
    }
    const QHash<QString, int> written = countPerView(&writtenColours);
    QVERIFY(written.size() > 100);
    QStringList more, fewer;
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        const int listed = allowed.value(it.key(), 0);
        if (it.value() > listed)
            more << QStringLiteral("%1: %2, listed %3").arg(it.key()).arg(it.value()).arg(listed);
        else if (it.value() < listed)
            fewer << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    }
    for (auto it = allowed.cbegin(); it != allowed.cend(); ++it)
        if (!written.contains(it.key()))
            fewer << QStringLiteral("%1 0 (gone)").arg(it.key());
    more.sort();
    fewer.sort();
    QVERIFY2(more.isEmpty(), qPrintable(QStringLiteral("colours a view decides itself instead of the theme:\n") + more.join(u'\n')));
    QVERIFY2(fewer.isEmpty(), qPrintable(QStringLiteral("lower these lines of data/viewcolours.txt:\n") + fewer.join(u'\n')));
}

QTEST_GUILESS_MAIN(ThemeSourcesTest)
#include "themesourcestest.moc"
