/*
 * Lays the reviewed right-to-left texts out in a real window and checks glyph coverage and
 * alignment. For each review document and each of four locales, the test collects the catalog
 * texts the review names, filled with samples, and checks that the Noto fonts cover their
 * characters. It then hands the same texts to a small QML window, finds the row items by object
 * name, reads the alignment Qt chose and saves a screenshot. The font checks come first, so a
 * missing font is reported before a window opens.
 */
#include "fixture.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QTest>

using namespace corvane::i18n;
using namespace corvane::i18n::testing;

namespace {

// A mirrored window that lays out one text per row, as the app's right-to-left screens do.
const char *const kWindow = R"(
import QtQuick
Window {
    id: root
    property var rows: []
    property string family
    width: 900
    height: column.implicitHeight + 32
    visible: true
    color: "white"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Column {
        id: column
        objectName: "column"
        x: 16; y: 16
        width: root.width - 32
        spacing: 12
        Repeater {
            model: root.rows
            delegate: Text {
                required property string modelData
                objectName: "row"
                width: column.width
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: root.family
                font.pixelSize: 17
                color: "#1d1d1d"
            }
        }
    }
}
)";

// Each script's own Noto face, then the Noto faces that carry Latin, digits and symbols.
QString scriptFamily(const QString &locale)
{
    if (locale == QLatin1String("he"))
        return QStringLiteral("Noto Sans Hebrew");
    if (locale == QLatin1String("ur"))
        return QStringLiteral("Noto Nastaliq Urdu");
    return QStringLiteral("Noto Sans Arabic");
}

// Covers characters that steer the layout or leave a gap instead of drawing a shape, such as the
// right-to-left mark U+200F or a space. A font may lack them without harm to the text, so the
// glyph check skips them.
bool isLayoutOnly(char32_t c)
{
    const auto category = QChar::category(c);
    return category == QChar::Other_Format || category == QChar::Separator_Space || category == QChar::Other_Control
           || c == U'\n';
}

} // namespace

class RtlLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void reviewRowsLayOutRightToLeft_data();
    void reviewRowsLayOutRightToLeft();
};

void RtlLayoutTest::reviewRowsLayOutRightToLeft_data()
{
    QTest::addColumn<QString>("catalog");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("locale");
    // The four locales are fixed here and not taken from document.sections: a document without
    // rows for one of them fails on the count of texts.
    for (const ReviewDocument &document : reviewDocuments())
        for (const char *locale : {"ar", "fa", "he", "ur"})
            QTest::addRow("%s %s", qPrintable(document.catalog), locale)
                << document.catalog << document.path << QString::fromLatin1(locale);
}

void RtlLayoutTest::reviewRowsLayOutRightToLeft()
{
    QFETCH(QString, catalog);
    QFETCH(QString, path);
    QFETCH(QString, locale);
    QString error;
    QStringList texts;
    for (const ReviewRow &row : reviewRows(path, &error))
        if (row.locale == locale)
            texts << filledWithSamples(catalogText(catalog, locale, row.key));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(texts.size() >= 8);

    // Every character has a glyph in the Noto fonts found on the system.
    const QString family = scriptFamily(locale);
    QList<QRawFont> fonts;
    for (const QString &name : {family, QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Symbols"),
                                QStringLiteral("Noto Sans Symbols 2"), QStringLiteral("Noto Sans Math")}) {
        // QFont replaces a family that is not installed with some other font, whose glyphs would
        // then count as Noto coverage. The four general families may be absent; the script's own
        // is required just below.
        if (QFontDatabase::hasFamily(name))
            fonts << QRawFont::fromFont(QFont(name));
    }
    QVERIFY2(QFontDatabase::hasFamily(family), qPrintable(family + QStringLiteral(" is not installed (scripts/setup installs fonts-noto-core)")));
    QStringList missing;
    for (const QString &text : std::as_const(texts)) {
        // UCS-4 gives one value per character; in UTF-16 a character above U+FFFF would arrive as
        // two surrogates, which supportsCharacter() could not match to a glyph.
        for (const char32_t c : text.toUcs4()) {
            if (isLayoutOnly(c))
                continue;
            const bool covered = std::any_of(fonts.cbegin(), fonts.cend(), [c](const QRawFont &font) { return font.supportsCharacter(c); });
            // Pads to four hex digits: 0xA9 becomes U+00A9. Gaps are collected, so one failure
            // names each missing character.
            if (!covered)
                missing << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        }
    }
    missing.removeDuplicates();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no glyph for ") + missing.join(QStringLiteral(", "))));

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(kWindow, QUrl(QStringLiteral("file:///rtl-rows/RtlRows.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("rows"), texts}, {QStringLiteral("family"), family}}));
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(object.get());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));

    // Qt's own text layout decides each row's alignment from its first strong character: right to
    // left rows align right on their own, mirrored window or not.
    auto *column = window->findChild<QQuickItem *>(QStringLiteral("column"));
    QVERIFY(column);
    QList<QQuickItem *> rows;
    // The Repeater is a child item of the column too, so the rows are picked by name.
    for (QQuickItem *item : column->childItems())
        if (item->objectName() == QLatin1String("row"))
            rows << item;
    QCOMPARE(rows.size(), texts.size());
    for (QQuickItem *row : std::as_const(rows))
        QVERIFY2(row->property("effectiveHorizontalAlignment").toInt() == Qt::AlignRight,
                 qPrintable(row->property("text").toString().left(40)));

    // The screenshot stays with the test's output for a person to look at.
    QDir().mkpath(QStringLiteral("rtl-layout"));
    const QString shot = QDir::current().absoluteFilePath(QStringLiteral("rtl-layout/%1-%2.png").arg(catalog, locale));
    // A grab that cannot be saved yet is tried again until the macro's timeout.
    QTRY_VERIFY(window->grabWindow().save(shot));
    qInfo("screenshot %s", qPrintable(shot));
}

// Fonts and windows need a GUI application, which the guiless main would not create.
QTEST_MAIN(RtlLayoutTest)
#include "rtllayouttest.moc"
