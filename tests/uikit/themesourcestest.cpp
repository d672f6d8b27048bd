// The theme has one owner: the screens read dark and light from the theme notifier (through the
// holders or a property handed down by the screen that made them), never from the palette of the
// style, which stays light under the dark Material theme.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class ThemeSourcesTest : public QObject {
    Q_OBJECT
private slots:
    void noViewDecidesDarkFromThePalette();
};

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

QTEST_GUILESS_MAIN(ThemeSourcesTest)
#include "themesourcestest.moc"
