// The theme has one owner: the screens read dark and light from the theme notifier (through the
// holders or a property handed down by the screen that made them), never from the palette of the
// style, which stays light under the dark Material theme and which the Material controls do not
// draw with. Colours written into a view are counted, file by file, and may only become fewer.
// A Material button is never highlighted: the style letters a highlighted button white on whatever
// accent it is filled with, so the kit's accent button draws the main step of a screen instead;
// nor does a button paint the accent as its own ground, for the same button draws that too.
// A field's hint is in the theme's secondary text colour (the style's own hint colour is too pale on
// the theme's grounds), and a dialog's button box holds the kit's flat dialog buttons, not the
// style's raised ones, on whose grey the box's accent lettering does not read.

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
    void accentGroundsFound_data();
    void accentGroundsFound();
    void noButtonPaintsItsOwnAccentGround();
    void palePlaceholdersFound_data();
    void palePlaceholdersFound();
    void everyHintTakesTheThemeColour();
    void plainDialogButtonsFound_data();
    void plainDialogButtonsFound();
    void noDialogBoxHoldsAPlainButton();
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


// Counts per view held against a list in data/ of the views allowed some, with how many: the views
// above their line (or off the list with any), and the lines to lower (a view below its line, or gone).
std::pair<QStringList, QStringList> againstList(const QHash<QString, int> &counts, const QString &list)
{
    QFile listFile(QStringLiteral(CORVANE_SOURCE_DIR "/tests/uikit/data/") + list);
    QHash<QString, int> allowed;
    if (!listFile.open(QIODevice::ReadOnly))
        return {{QStringLiteral("data/%1 cannot be read").arg(list)}, {}};
    for (const QString &line : QString::fromUtf8(listFile.readAll()).split(u'\n')) {
        const QStringList parts = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() == 2 && !parts[0].startsWith(u'#'))
            allowed.insert(parts[0], parts[1].toInt());
    }
    QStringList more, fewer;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const int listed = allowed.value(it.key(), 0);
        if (it.value() > listed)
            more << QStringLiteral("%1: %2, listed %3").arg(it.key()).arg(it.value()).arg(listed);
        else if (it.value() < listed)
            fewer << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    }
    for (auto it = allowed.cbegin(); it != allowed.cend(); ++it)
        if (!counts.contains(it.key()))
            fewer << QStringLiteral("%1 0 (gone)").arg(it.key());
    more.sort();
    fewer.sort();
    return {more, fewer};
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

// The lines (from 1) of a view where a button of one of the types given sets a background of its
// own filled with the accent: its `color` reads the accent or its fill whole, not a tint of it
// (`faded`, `alpha`), which quiet buttons and chips lie on.
QList<int> accentGroundLines(const QString &text, const QSet<QString> &types)
{
    static const QRegularExpression colour(QStringLiteral(R"([ \t]*color\s*:([^;\n}]*))"));
    static const QRegularExpression tint(QStringLiteral(R"(\b(?:faded|alpha)\s*\()"));
    static const QRegularExpression accent(QStringLiteral(R"((?<![\w])accent(?:Fill)?(?![\w]))"));
    static const QRegularExpression background(QStringLiteral(R"(\bbackground\s*:\s*[\w.]*\s*$)"));
    const QString code = codeOf(text);
    // Each open object: whether it is a button's background.
    QList<bool> open;
    QList<QString> openTypes;
    QList<int> lines;
    int line = 1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'\n')
            ++line;
        if (c == u'{') {
            const QString type = objectTypeAt(code, i);
            const qsizetype lineStart = code.lastIndexOf(u'\n', i - 1) + 1;
            const QString before = code.mid(lineStart, i - lineStart);
            open.append(!type.isEmpty() && !openTypes.isEmpty() && types.contains(openTypes.last())
                        && background.match(before).hasMatch());
            openTypes.append(type);
        } else if (c == u'}' && !open.isEmpty()) {
            open.removeLast();
            openTypes.removeLast();
        }
        if ((c == u'{' || c == u';' || c == u'\n') && !open.isEmpty() && open.last()) {
            const QRegularExpressionMatch set = colour.match(code, i + 1, QRegularExpression::NormalMatch,
                                                             QRegularExpression::AnchorAtOffsetMatchOption);
            if (!set.hasMatch())
                continue;
            // The expression without the tints it takes (their arguments dropped with them).
            QString expression = set.captured(1);
            for (QRegularExpressionMatch call = tint.match(expression); call.hasMatch(); call = tint.match(expression)) {
                qsizetype end = call.capturedEnd();
                for (int depth = 1; end < expression.size() && depth > 0; ++end)
                    depth += expression.at(end) == u'(' ? 1 : expression.at(end) == u')' ? -1
                                                                                         : 0;
                expression.remove(call.capturedStart(), end - call.capturedStart());
            }
            if (accent.match(expression).hasMatch())
                lines.append(line);
        }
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


// An object a view opens: its type, the line (from 1) it opens on, how deep it lies, the type of the
// object it lies in, and the properties it binds itself.
struct ViewObject {
    QString type;
    int line = 0;
    int depth = 0;
    QString parentType;
    QSet<QString> binds;
};

// Every object of a view (groups and blocks left out), in the order they close.
QList<ViewObject> objectsOf(const QString &text)
{
    // A binding begins a line or follows the object's brace or a semicolon.
    static const QRegularExpression binding(QStringLiteral(R"([ \t]*([\w.]+)\s*:)"));
    const QString code = codeOf(text);
    QList<ViewObject> open;
    QList<ViewObject> objects;
    int line = 1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'\n')
            ++line;
        if (c == u'{') {
            ViewObject object{objectTypeAt(code, i), line, int(open.size()), {}, {}};
            for (auto it = open.crbegin(); it != open.crend() && object.parentType.isEmpty(); ++it)
                object.parentType = it->type;
            open.append(object);
        } else if (c == u'}' && !open.isEmpty()) {
            if (!open.last().type.isEmpty())
                objects.append(open.last());
            open.removeLast();
        }
        if ((c == u'{' || c == u';' || c == u'\n') && !open.isEmpty() && !open.last().type.isEmpty())
            if (const QRegularExpressionMatch set = binding.match(code, i + 1, QRegularExpression::NormalMatch,
                                                                  QRegularExpression::AnchorAtOffsetMatchOption);
                set.hasMatch())
                open.last().binds.insert(set.captured(1));
    }
    return objects;
}

// The types given and every view whose root is one of them (or one of those, and so on).
QSet<QString> typesRootedOn(QSet<QString> types, const QHash<QString, QString> &roots)
{
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = roots.cbegin(); it != roots.cend(); ++it)
            if (types.contains(it.value()) && !types.contains(it.key()))
                types.insert(it.key()), grew = true;
    }
    return types;
}

// The lines (from 1) of a view where a field of one of the types given shows a hint in the style's
// pale colour: it sets `placeholderText` and no `placeholderTextColor`, and its type (one of
// `themed`) does not set it either.
QList<int> palePlaceholderLines(const QString &text, const QSet<QString> &fields, const QSet<QString> &themed)
{
    QList<int> lines;
    for (const ViewObject &object : objectsOf(text))
        if (fields.contains(object.type) && !themed.contains(object.type)
            && object.binds.contains(QStringLiteral("placeholderText"))
            && !object.binds.contains(QStringLiteral("placeholderTextColor")))
            lines.append(object.line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines (from 1) of a view where a dialog's button box holds one of the style's own buttons.
QList<int> plainDialogButtonLines(const QString &text)
{
    static const QSet<QString> plain{QStringLiteral("Button"), QStringLiteral("RoundButton")};
    QList<int> lines;
    for (const ViewObject &object : objectsOf(text))
        if (object.parentType == u"DialogButtonBox" && plain.contains(object.type))
            lines.append(object.line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The columns of a table of views and the lines a finder reports in each; gives the imports every
// case's view starts with.
QString viewTable()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QList<int>>("lines");
    return QStringLiteral("import QtQuick\nimport QtQuick.Controls\n");
}

// What a finder reports in every view, as sorted "view:line".
template <typename Finder>
QStringList linesInEveryView(const QHash<QString, QString> &views, Finder find)
{
    QStringList found;
    for (auto it = views.cbegin(); it != views.cend(); ++it)
        for (const int line : find(it.value()))
            found << QStringLiteral("%1:%2").arg(it.key()).arg(line);
    found.sort();
    return found;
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
    const QHash<QString, int> written = countPerView(&writtenColours);
    QVERIFY(written.size() > 100);
    const auto [more, fewer] = againstList(written, QStringLiteral("viewcolours.txt"));
    QVERIFY2(more.isEmpty(), qPrintable(QStringLiteral("colours a view decides itself instead of the theme:\n") + more.join(u'\n')));
    QVERIFY2(fewer.isEmpty(), qPrintable(QStringLiteral("lower these lines of data/viewcolours.txt:\n") + fewer.join(u'\n')));
}

void ThemeSourcesTest::highlightedButtonsFound_data()
{
    const QString head = viewTable();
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
    const QStringList offenders = linesInEveryView(views, [&](const QString &view) { return highlightedLines(view, types); });
    QVERIFY2(offenders.isEmpty(), qPrintable(QStringLiteral("%1 highlighted Material buttons (use AccentButton): ").arg(offenders.size())
                                             + offenders.join(u' ')));
}

void ThemeSourcesTest::accentGroundsFound_data()
{
    const QString head = viewTable();
    QTest::addRow("the accent as a button's ground") << head + QStringLiteral("Item {\n    Button {\n        background: Rectangle {\n            radius: 12\n            color: gate.accent\n        }\n    }\n}\n") << QList<int>{7};
    QTest::addRow("the accent's fill, on one line") << head + QStringLiteral("Button { background: Rectangle { radius: 14; color: ThemeColorService.accentFill } }\n") << QList<int>{3};
    QTest::addRow("while it is chosen") << head + QStringLiteral("Button {\n    background: Rectangle { color: pill.selected ? page.accent : page.cardColor }\n}\n") << QList<int>{4};
    QTest::addRow("a round button, by its qualified name") << head + QStringLiteral("Controls.RoundButton {\n    background: Rectangle { color: page.accent }\n}\n") << QList<int>{4};
    QTest::addRow("a view whose root is a button") << head + QStringLiteral("AccentButton {\n    background: Rectangle { color: ThemeColorService.accent }\n}\n") << QList<int>{4};
    QTest::addRow("a tint of the accent") << head + QStringLiteral("Button {\n    background: Rectangle { color: ThemeColorService.faded(row.accent, 0.15) }\n}\n") << QList<int>{};
    QTest::addRow("a tint while pressed") << head + QStringLiteral("Button {\n    background: Rectangle { color: link.down ? SettingsKit.alpha(card.accent, 0.12) : \"transparent\" }\n}\n") << QList<int>{};
    QTest::addRow("the accent as its border") << head + QStringLiteral("Button {\n    background: Rectangle { border.color: page.accent; color: page.card }\n}\n") << QList<int>{};
    QTest::addRow("the accent as its text") << head + QStringLiteral("Button {\n    contentItem: Label { color: page.accent }\n}\n") << QList<int>{};
    QTest::addRow("a shape inside the ground") << head + QStringLiteral("Button {\n    background: Rectangle {\n        color: page.card\n        Rectangle { color: page.accent }\n    }\n}\n") << QList<int>{};
    QTest::addRow("a row of a list") << head + QStringLiteral("ItemDelegate {\n    background: Rectangle { color: page.accent }\n}\n") << QList<int>{};
    QTest::addRow("a comment and a string") << head + QStringLiteral("Button {\n    // background: Rectangle { color: page.accent }\n    background: Rectangle { color: \"accent\" }\n}\n") << QList<int>{};
}

void ThemeSourcesTest::accentGroundsFound()
{
    QFETCH(QString, view);
    QFETCH(QList<int>, lines);
    const QSet<QString> types = materialButtonTypes({{QStringLiteral("AccentButton"), QStringLiteral("Button")}});
    QCOMPARE(accentGroundLines(view, types), lines);
}

// Every view's buttons: none paints the accent as a ground of its own, lettered in an ink it picks
// itself; the kit's accent button fills with the accent moved to read under its ink, in both themes.
// The views that still do are listed in data/accentgrounds.txt, which only shrinks.
void ThemeSourcesTest::noButtonPaintsItsOwnAccentGround()
{
    const QHash<QString, QString> views = everyView();
    QVERIFY(views.size() > 100);
    const QSet<QString> types = materialButtonTypes(viewRoots(views));
    QHash<QString, int> counts;
    QHash<QString, QStringList> where;
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        const QList<int> lines = accentGroundLines(it.value(), types);
        counts.insert(it.key(), int(lines.size()));
        for (const int line : lines)
            where[it.key()] << QString::number(line);
    }
    auto [more, fewer] = againstList(counts, QStringLiteral("accentgrounds.txt"));
    for (QString &view : more)
        view += QStringLiteral(" (line %1)").arg(where.value(view.section(u':', 0, 0)).join(QStringLiteral(", ")));
    QVERIFY2(more.isEmpty(), qPrintable(QStringLiteral("buttons that paint their own accent ground (use AccentButton):\n") + more.join(u'\n')));
    QVERIFY2(fewer.isEmpty(), qPrintable(QStringLiteral("lower these lines of data/accentgrounds.txt:\n") + fewer.join(u'\n')));
}

void ThemeSourcesTest::palePlaceholdersFound_data()
{
    const QString head = viewTable();
    QTest::addRow("a field with a hint") << head + QStringLiteral("Item {\n    TextField {\n        placeholderText: \"Name\"\n    }\n}\n") << QList<int>{4};
    QTest::addRow("a field on one line") << head + QStringLiteral("Row { TextField { id: name; placeholderText: hint; focus: true } }\n") << QList<int>{3};
    QTest::addRow("a text area, by its qualified name") << head + QStringLiteral("Controls.TextArea {\n    placeholderText: page.hint\n}\n") << QList<int>{3};
    QTest::addRow("a view whose root is a field") << head + QStringLiteral("Item {\n    IconTextField { placeholderText: hint }\n}\n") << QList<int>{4};
    QTest::addRow("with the theme's colour") << head + QStringLiteral("TextField {\n    placeholderText: hint\n    placeholderTextColor: ScreenTheme.colors.textSecondary\n}\n") << QList<int>{};
    QTest::addRow("the kit's field") << head + QStringLiteral("Item {\n    ThemeTextField { placeholderText: hint }\n}\n") << QList<int>{};
    QTest::addRow("a field without a hint") << head + QStringLiteral("TextField {\n    text: \"x\"\n}\n") << QList<int>{};
    QTest::addRow("the hint set on the field's child") << head + QStringLiteral("TextField {\n    Label { placeholderText: hint }\n}\n") << QList<int>{};
    QTest::addRow("the colour set in a group inside") << head + QStringLiteral("TextField {\n    placeholderText: hint\n    font { placeholderTextColor: pale }\n}\n") << QList<int>{3};
    QTest::addRow("a comment and a string") << head + QStringLiteral("TextField {\n    // placeholderTextColor: x\n    text: \"placeholderTextColor: x\"\n    placeholderText: hint\n}\n") << QList<int>{3};
}

void ThemeSourcesTest::palePlaceholdersFound()
{
    QFETCH(QString, view);
    QFETCH(QList<int>, lines);
    const QHash<QString, QString> roots{{QStringLiteral("IconTextField"), QStringLiteral("TextField")},
                                        {QStringLiteral("ThemeTextField"), QStringLiteral("TextField")}};
    const QSet<QString> fields = typesRootedOn({QStringLiteral("TextField"), QStringLiteral("TextArea")}, roots);
    QCOMPARE(palePlaceholderLines(view, fields, {QStringLiteral("ThemeTextField")}), lines);
}

// Every view's fields, the style's and ours: a field with a hint is one of the kit's (whose root
// sets the theme's colour) or sets a colour itself.
void ThemeSourcesTest::everyHintTakesTheThemeColour()
{
    const QHash<QString, QString> views = everyView();
    QVERIFY(views.size() > 100);
    const QHash<QString, QString> roots = viewRoots(views);
    const QSet<QString> fields = typesRootedOn({QStringLiteral("TextField"), QStringLiteral("TextArea")}, roots);
    // The views whose root sets the hint's colour, and those built on them.
    QSet<QString> colouring;
    for (auto it = views.cbegin(); it != views.cend(); ++it) {
        const QList<ViewObject> objects = objectsOf(it.value());
        const auto root = std::find_if(objects.cbegin(), objects.cend(), [](const ViewObject &o) { return o.depth == 0; });
        if (root != objects.cend() && root->binds.contains(QStringLiteral("placeholderTextColor")))
            colouring.insert(QFileInfo(it.key()).completeBaseName());
    }
    const QSet<QString> themed = typesRootedOn(colouring, roots);
    QVERIFY(themed.contains(QStringLiteral("ThemeTextField")));
    QVERIFY(themed.contains(QStringLiteral("ThemeTextArea")));
    QVERIFY(themed.contains(QStringLiteral("IconTextField")));
    const QStringList offenders = linesInEveryView(views, [&](const QString &view) { return palePlaceholderLines(view, fields, themed); });
    QVERIFY2(offenders.isEmpty(), qPrintable(QStringLiteral("%1 hints in the style's pale colour (use ThemeTextField or ThemeTextArea): ").arg(offenders.size())
                                             + offenders.join(u' ')));
}

void ThemeSourcesTest::plainDialogButtonsFound_data()
{
    const QString head = viewTable();
    QTest::addRow("a raised button in a footer") << head + QStringLiteral("Dialog {\n    footer: DialogButtonBox {\n        Button { text: \"OK\" }\n    }\n}\n") << QList<int>{5};
    QTest::addRow("flat, still the style's") << head + QStringLiteral("DialogButtonBox {\n    Button {\n        flat: true\n        text: \"OK\"\n    }\n}\n") << QList<int>{4};
    QTest::addRow("two on one line, by a qualified name") << head + QStringLiteral("Controls.DialogButtonBox { Button { text: a } Controls.Button { text: b } }\n") << QList<int>{3, 3};
    QTest::addRow("a round button") << head + QStringLiteral("DialogButtonBox {\n    RoundButton { text: \"+\" }\n}\n") << QList<int>{4};
    QTest::addRow("the kit's buttons") << head + QStringLiteral("DialogButtonBox {\n    DialogButton { text: a }\n    AccentButton { text: b }\n    DestructiveButton { text: c }\n}\n") << QList<int>{};
    QTest::addRow("a button outside the box") << head + QStringLiteral("Dialog {\n    Button { text: a }\n    footer: DialogButtonBox { standardButtons: Dialog.Ok }\n}\n") << QList<int>{};
    QTest::addRow("a button inside a box's child") << head + QStringLiteral("DialogButtonBox {\n    DialogButton {\n        Button { text: a }\n    }\n}\n") << QList<int>{};
    QTest::addRow("a comment and a string") << head + QStringLiteral("DialogButtonBox {\n    // Button { text: a }\n    DialogButton { text: \"Button { }\" }\n}\n") << QList<int>{};
}

void ThemeSourcesTest::plainDialogButtonsFound()
{
    QFETCH(QString, view);
    QFETCH(QList<int>, lines);
    QCOMPARE(plainDialogButtonLines(view), lines);
}

// Every dialog's button box holds the kit's buttons (the flat dialog button, or the accent and the
// destructive button for a filled step), never the style's plain one, which is raised.
void ThemeSourcesTest::noDialogBoxHoldsAPlainButton()
{
    const QHash<QString, QString> views = everyView();
    QVERIFY(views.size() > 100);
    const QStringList offenders = linesInEveryView(views, &plainDialogButtonLines);
    QVERIFY2(offenders.isEmpty(), qPrintable(QStringLiteral("%1 plain buttons in a dialog's button box (use DialogButton): ").arg(offenders.size())
                                             + offenders.join(u' ')));
}

QTEST_GUILESS_MAIN(ThemeSourcesTest)
#include "themesourcestest.moc"
