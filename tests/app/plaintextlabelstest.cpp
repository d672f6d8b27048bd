// Every Text and Label in the program's views that shows data from outside declares its
// textFormat, so a title, name or label from a page or a server never renders as rich text (an
// <img> in a subtitle language would load a remote image; a <font> would restyle the page).
//
// The rule, kept simple so a reader can apply it by eye: a Text or Label element must set
// textFormat when its own text binding reads
//   - model data: the words modelData or model, or a required property the file declares
//     (delegates receive their row that way), or
//   - a property with a name that pages and servers fill: title, name, label, description,
//     subtitle, siteName, artist, album, author, uploader, channel, channelName, language, host,
//     url, snippet, summary, query, errorText, error or message.
// String literals in the binding are ignored; only the element's own bindings count, not those
// of elements nested in it.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// From `from` (just past an opening brace) to the matching closing brace; quoted text is skipped.
qsizetype matchingBrace(const QString &text, qsizetype from)
{
    int depth = 1;
    qsizetype i = from;
    while (i < text.size() && depth > 0) {
        const QChar c = text[i];
        if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            --depth;
        } else if (c == u'"' || c == u'\'') {
            for (++i; i < text.size() && text[i] != c; ++i) {
                if (text[i] == u'\\')
                    ++i;
            }
        }
        ++i;
    }
    return i - 1;
}

// The element's body without the bodies of the elements (and blocks) inside it.
QString ownBindings(QStringView body)
{
    QString out;
    int depth = 0;
    for (const QChar c : body) {
        if (c == u'{')
            ++depth;
        else if (c == u'}')
            --depth;
        else if (depth == 0)
            out += c;
    }
    return out;
}

QStringList offenders(const QString &relativePath, const QString &source)
{
    static const QRegularExpression element(QStringLiteral("(?<![\\w.])(Text|Label)\\s*\\{"));
    static const QRegularExpression required(QStringLiteral("required\\s+property\\s+[\\w.<>]+\\s+(\\w+)"));
    static const QRegularExpression format(QStringLiteral("\\btextFormat\\s*:"));
    static const QRegularExpression textBinding(QStringLiteral("(?:^|[;\\n])\\s*text\\s*:\\s*([^\\n;]*)"));
    static const QRegularExpression literal(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^'\\\\]|\\\\.)*'"));
    static const QRegularExpression word(QStringLiteral("\\b\\w+\\b"));
    static const QRegularExpression property(QStringLiteral("\\.(\\w+)\\b(?!\\s*\\()"));
    static const QSet<QString> outsideNames{
        QStringLiteral("title"), QStringLiteral("name"), QStringLiteral("label"), QStringLiteral("description"),
        QStringLiteral("subtitle"), QStringLiteral("siteName"), QStringLiteral("artist"), QStringLiteral("album"),
        QStringLiteral("author"), QStringLiteral("uploader"), QStringLiteral("channel"), QStringLiteral("channelName"),
        QStringLiteral("language"), QStringLiteral("host"), QStringLiteral("url"), QStringLiteral("snippet"),
        QStringLiteral("summary"), QStringLiteral("query"), QStringLiteral("errorText"), QStringLiteral("error"),
        QStringLiteral("message")};

    QSet<QString> modelWords{QStringLiteral("modelData"), QStringLiteral("model")};
    for (auto it = required.globalMatch(source); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (name != QLatin1String("index"))
            modelWords.insert(name);
    }
    QStringList found;
    for (auto it = element.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedEnd();
        const QString own = ownBindings(QStringView(source).mid(start, matchingBrace(source, start) - start));
        if (format.match(own).hasMatch())
            continue;
        const QRegularExpressionMatch text = textBinding.match(own);
        if (!text.hasMatch())
            continue;
        QString expression = text.captured(1);
        expression.replace(literal, QStringLiteral("\"\""));
        bool outside = false;
        for (auto w = word.globalMatch(expression); w.hasNext() && !outside;)
            outside = modelWords.contains(w.next().captured());
        for (auto p = property.globalMatch(expression); p.hasNext() && !outside;)
            outside = outsideNames.contains(p.next().captured(1));
        if (outside) {
            const qsizetype line = source.left(m.capturedStart()).count(u'\n') + 1;
            found << QStringLiteral("%1:%2: %3 { text: %4 }").arg(relativePath).arg(line).arg(m.captured(1), text.captured(1).trimmed());
        }
    }
    return found;
}

} // namespace

class PlainTextLabelsTest : public QObject {
    Q_OBJECT
private slots:
    // The rule itself, on small views: what it flags and what it lets pass.
    void rule_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<int>("flagged");
        QTest::addRow("model data") << QStringLiteral("Item { Label { text: card.modelData.language } }") << 1;
        QTest::addRow("declared") << QStringLiteral("Item { Label { textFormat: Text.PlainText; text: card.modelData.language } }") << 0;
        QTest::addRow("required property") << QStringLiteral("Item { required property string release\n Text {\n text: row.release\n } }") << 1;
        QTest::addRow("outside name on state") << QStringLiteral("Item { Text { text: reader.article.siteName } }") << 1;
        QTest::addRow("translation only") << QStringLiteral("Item { Label { text: page.t(\"title\") } }") << 0;
        QTest::addRow("literal naming a field") << QStringLiteral("Item { Label { text: \"modelData.title\" } }") << 0;
        QTest::addRow("nested element's binding") << QStringLiteral("Item { Label { text: \"x\"; Rectangle { property string s: a.title } } }") << 0;
        QTest::addRow("nested label counted on its own")
            << QStringLiteral("Item { Label { textFormat: Text.PlainText; text: a.title; Label { text: b.name } } }") << 1;
    }

    void rule()
    {
        QFETCH(QString, qml);
        QFETCH(int, flagged);
        QCOMPARE(offenders(QStringLiteral("test.qml"), qml).size(), flagged);
    }

    void viewsDeclareTextFormat()
    {
        const QString root = QStringLiteral(CORVANE_SOURCE_DIR "/src");
        QStringList found;
        int files = 0;
        for (QDirIterator it(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            found << offenders(relative, QString::fromUtf8(file.readAll()));
            ++files;
        }
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("set textFormat: Text.PlainText on:\n") + found.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(PlainTextLabelsTest)
#include "plaintextlabelstest.moc"
