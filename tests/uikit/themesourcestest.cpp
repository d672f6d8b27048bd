// The theme has one owner: the screens read dark and light from the theme notifier (through the
// holders or a property handed down by the screen that made them), never from the palette of the
// style, which stays light under the dark Material theme and which the Material controls do not
// draw with. Colours written into a view are counted, file by file, and may only become fewer.
// A Material button is never highlighted: the style letters a highlighted button white on whatever
// accent it is filled with, so the kit's accent button draws the main step of a screen instead.

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QFile>
#include <QRegularExpression>
#include <QHash>
#include <QTest>

#include <algorithm>

class ThemeSourcesTest : public QObject {
    Q_OBJECT
private slots:
    void noViewDecidesDarkFromThePalette();
    void colourUsesFound_data();
    void colourUsesFound();
    void noViewTakesColoursFromThePalette();
    void viewsWriteNoNewColours();
    void highlightedButtonsFound_data();
    void highlightedButtonsFound();
    void noViewHighlightsAMaterialButton();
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


// The text of a view with its comments and its strings blanked out (lines kept), so that neither
// is read as code.
QString codeOf(const QString &text)
{
    QString out = text;
    const qsizetype size = out.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < size ? out.at(i + 1) : QChar();
        qsizetype end = 0;
        if (c == u'/' && next == u'/') {
            end = out.indexOf(u'\n', i);
            end = end < 0 ? size - 1 : end - 1;
        } else if (c == u'/' && next == u'*') {
            end = out.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? size - 1 : end + 1;
        } else if (c == u'"' || c == u'\'' || c == u'`') {
            for (end = i + 1; end < size && out.at(end) != c && out.at(end) != u'\n'; ++end)
                if (out.at(end) == u'\\')
                    ++end;
            end = std::min(end, size - 1);
        } else {
            continue;
        }
        for (qsizetype j = i; j <= end; ++j)
            if (out.at(j) != u'\n')
                out[j] = u' ';
        i = end;
    }
    return out;
}

// The type an opening brace at `at` begins an object of (`Button {`, `delegate: Controls.Button {`),
// or none for a block, a group or a script's object.
QString objectTypeAt(const QString &code, qsizetype at)
{
    qsizetype end = at;
    while (end > 0 && code.at(end - 1).isSpace())
        --end;
    qsizetype start = end;
    while (start > 0 && (code.at(start - 1).isLetterOrNumber() || code.at(start - 1) == u'_' || code.at(start - 1) == u'.'))
        --start;
    const QString name = code.mid(start, end - start).section(u'.', -1);
    return !name.isEmpty() && name.at(0).isUpper() ? name : QString();
}

// The lines (from 1) of a view where `highlighted` is set on an object of one of the types given.
QList<int> highlightedLines(const QString &text, const QSet<QString> &types)
{
    // A binding begins a line or follows the object's brace or a semicolon.
    static const QRegularExpression setting(QStringLiteral(R"([ \t]*highlighted\s*:)"));
    const QString code = codeOf(text);
    QList<QString> open;
    QList<int> lines;
    int line = 1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'\n')
            ++line;
        if (c == u'{')
            open.append(objectTypeAt(code, i));
        else if (c == u'}' && !open.isEmpty())
            open.removeLast();
        if ((c == u'{' || c == u';' || c == u'\n') && !open.isEmpty() && types.contains(open.last())
            && setting.match(code, i + 1, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption).hasMatch())
            lines.append(line);
    }
    return lines;
}

// The Material style's buttons that fill with the accent when highlighted, and every view of ours
// whose root is one of them (or one of those, and so on).
QSet<QString> materialButtonTypes(const QHash<QString, QString> &roots)
{
    QSet<QString> types{QStringLiteral("Button"), QStringLiteral("RoundButton")};
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = roots.cbegin(); it != roots.cend(); ++it)
            if (types.contains(it.value()) && !types.contains(it.key()))
                types.insert(it.key()), grew = true;
    }
    return types;
}

// Each view's type (its file's name) and the type of its root object.
QHash<QString, QString> viewRoots(const QHash<QString, QString> &views)
{
    QHash<QString, QString> roots;
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        const QString code = codeOf(it.value());
        if (const qsizetype brace = code.indexOf(u'{'); brace > 0)
            roots.insert(QFileInfo(it.key()).completeBaseName(), objectTypeAt(code, brace));
    }
    return roots;
}

QHash<QString, QString> everyView()
{
    QHash<QString, QString> views;
    const QDir source(QStringLiteral(CORVANE_SOURCE_DIR));
    QDirIterator it(QStringLiteral(CORVANE_SOURCE_DIR "/src"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            views.insert(source.relativeFilePath(path), QString::fromUtf8(file.readAll()));
    }
    return views;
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

void ThemeSourcesTest::highlightedButtonsFound_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QList<int>>("lines");
    const QString head = QStringLiteral("import QtQuick\nimport QtQuick.Controls\n");
    QTest::addRow("a button set on its own line") << head + QStringLiteral("Item {\n    Button {\n        text: \"Go\"\n        highlighted: true\n    }\n}\n") << QList<int>{6};
    QTest::addRow("a button on one line") << head + QStringLiteral("Row { Button { text: \"Go\"; highlighted: true } }\n") << QList<int>{3};
    QTest::addRow("by a binding") << head + QStringLiteral("Button {\n    highlighted: chosen\n}\n") << QList<int>{4};
    QTest::addRow("a delegate, by its qualified name") << head + QStringLiteral("Repeater {\n    delegate: Controls.Button { highlighted: index === 0 }\n}\n") << QList<int>{4};
    QTest::addRow("a view whose root is a button") << head + QStringLiteral("Item {\n    AccentButton { highlighted: true }\n}\n") << QList<int>{4};
    QTest::addRow("a round button") << head + QStringLiteral("RoundButton { highlighted: true; text: \"+\" }\n") << QList<int>{3};
    QTest::addRow("a row of a list") << head + QStringLiteral("ItemDelegate {\n    highlighted: ListView.isCurrentItem\n}\n") << QList<int>{};
    QTest::addRow("inside a button's handler") << head + QStringLiteral("Button {\n    onClicked: { highlighted: true }\n}\n") << QList<int>{};
    QTest::addRow("a script's object") << head + QStringLiteral("Button {\n    text: pick({highlighted: true})\n}\n") << QList<int>{};
    QTest::addRow("a property of that name declared") << head + QStringLiteral("Rectangle {\n    readonly property bool highlighted: true\n}\n") << QList<int>{};
    QTest::addRow("a comment and a string") << head + QStringLiteral("Button {\n    // highlighted: true\n    text: \"highlighted: true\" /* highlighted: true */\n}\n") << QList<int>{};
    QTest::addRow("the button's child, not it") << head + QStringLiteral("Button {\n    Label { highlighted: true }\n}\n") << QList<int>{};
}

void ThemeSourcesTest::highlightedButtonsFound()
{
    QFETCH(QString, view);
    QFETCH(QList<int>, lines);
    const QSet<QString> types = materialButtonTypes({{QStringLiteral("AccentButton"), QStringLiteral("Button")}});
    QCOMPARE(highlightedLines(view, types), lines);
}

// Every view's buttons, ours and the style's: none sets `highlighted`, which would letter it white
// on the accent whatever the accent is.
void ThemeSourcesTest::noViewHighlightsAMaterialButton()
{
    const QHash<QString, QString> views = everyView();
    QVERIFY(views.size() > 100);
    const QSet<QString> types = materialButtonTypes(viewRoots(views));
    // The kit's own buttons are among them.
    QVERIFY(types.contains(QStringLiteral("AccentButton")));
    QVERIFY(types.contains(QStringLiteral("DestructiveButton")));
    QStringList offenders;
    for (auto it = views.cbegin(); it != views.cend(); ++it)
        for (const int line : highlightedLines(it.value(), types))
            offenders << QStringLiteral("%1:%2").arg(it.key()).arg(line);
    offenders.sort();
    QVERIFY2(offenders.isEmpty(), qPrintable(QStringLiteral("%1 highlighted Material buttons (use AccentButton): ").arg(offenders.size())
                                             + offenders.join(u' ')));
}

QTEST_GUILESS_MAIN(ThemeSourcesTest)
#include "themesourcestest.moc"
