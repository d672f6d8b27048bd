// Pictures from outside (covers, site icons, a package's icon) reach the views through the picture
// provider, which decodes them within its limits off the UI thread: no source builds a data: address
// of picture bytes for a view, except for the few pictures the program makes itself.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

class PictureSourcesTest : public QObject {
    Q_OBJECT
private slots:
    void noViewIsHandedPictureBytesInAnAddress();
};

void PictureSourcesTest::noViewIsHandedPictureBytesInAnAddress()
{
    // A "data:" picture address or bytes put after ";base64,", in C++, QML or a script.
    const QRegularExpression inlinePicture(QStringLiteral(R"(data:image/|;base64,)"));
    // Pictures of the program's own making, and addresses that are no picture of a view.
    const QStringList own{
        // The tab cards' thumbnails, grabbed from the program's own window.
        QStringLiteral("src/navigation/chrometabsviewstate.cpp"),
        // The seek preview's frames, which the player's own decoder renders at a size it chooses.
        QStringLiteral("src/video/gesturescrub.cpp"),
        // The built-in search engines' marks, drawn from the program's own SVG text.
        QStringLiteral("src/settings/searchengine.cpp"),
        // A user script's resources, handed to the page's script, never to a view.
        QStringLiteral("src/filtering/userscriptservice_userscripts.cpp"),
        QStringLiteral("src/filtering/userscriptservice_wrappers.cpp"),
        QStringLiteral("src/filtering/scripts/gmbridge.js"),
        // The log cuts such addresses out of its lines.
        QStringLiteral("src/platform/logging.cpp"),
        QStringLiteral("src/platform/logging.h"),
    };
    QStringList offenders;
    int files = 0;
    const QDir root(QStringLiteral(CORVANE_SOURCE_DIR));
    QDirIterator it(root.filePath(QStringLiteral("src")), {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml"), QStringLiteral("*.js")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        ++files;
        if (own.contains(relative))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (inlinePicture.match(lines[i]).hasMatch())
                offenders << QStringLiteral("%1:%2").arg(relative).arg(i + 1);
        }
    }
    QVERIFY(files > 100);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(u' ')));
}

QTEST_GUILESS_MAIN(PictureSourcesTest)
#include "picturesourcestest.moc"
