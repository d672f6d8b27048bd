#include "platform/paths.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace corvane::platform;

namespace {
constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
    | QFile::WriteUser | QFile::ExeUser;

bool isOwnerOnly(const QString &dir)
{
    return (QFileInfo(dir).permissions() & ~kOwnerOnly) == 0;
}
} // namespace

class PathsTest : public QObject {
    Q_OBJECT
private slots:
    void rootedFoldersLieBelowTheRoot_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::addRow("app data") << QStringLiteral("appData") << QStringLiteral("data");
        QTest::addRow("cache") << QStringLiteral("cache") << QStringLiteral("cache");
        QTest::addRow("images") << QStringLiteral("images") << QStringLiteral("Downloads/Corvane/Images");
        QTest::addRow("videos") << QStringLiteral("videos") << QStringLiteral("Downloads/Corvane/Videos");
        QTest::addRow("audio") << QStringLiteral("audio") << QStringLiteral("Downloads/Corvane/Audio");
        QTest::addRow("documents") << QStringLiteral("documents") << QStringLiteral("Downloads/Corvane/Documents");
        QTest::addRow("locked media") << QStringLiteral("locked") << QStringLiteral("Documents/LockedMedia");
        QTest::addRow("temp root") << QStringLiteral("temp") << QStringLiteral("tmp");
    }

    void rootedFoldersLieBelowTheRoot()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("paths"));
        const Paths paths(root);
        const QHash<QString, QString> got{
            {QStringLiteral("appData"), paths.appDataDir()}, {QStringLiteral("cache"), paths.cacheDir()},
            {QStringLiteral("images"), paths.imagesDir()}, {QStringLiteral("videos"), paths.videosDir()},
            {QStringLiteral("audio"), paths.audioDir()}, {QStringLiteral("documents"), paths.documentsDir()},
            {QStringLiteral("locked"), paths.lockedMediaDir()}, {QStringLiteral("temp"), paths.tempRoot()}};
        const QString dir = got.value(folder);
        QCOMPARE(dir, root + QLatin1Char('/') + expected);
        QVERIFY(QFileInfo(dir).isDir());
    }

    void standardFoldersFollowTheHomeFolder()
    {
        const QString home = corvane::testsupport::makeScratchDir(QStringLiteral("home"));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            qunsetenv(name);
        const Paths paths;
        QCOMPARE(paths.productDir(), home + QStringLiteral("/Downloads/Corvane"));
        QCOMPARE(paths.lockedMediaDir(), home + QStringLiteral("/Documents/LockedMedia"));
        QVERIFY(paths.appDataDir().startsWith(home + QStringLiteral("/.local/share/")));
        QVERIFY(paths.tempRoot().startsWith(home + QStringLiteral("/.cache/")));
        qputenv("HOME", oldHome);
    }

    void privateFoldersAreOwnerOnly()
    {
        const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("paths"));
        // A temp root that already exists with loose permissions is tightened.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/tmp")));
        QVERIFY(QFile::setPermissions(root + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777)));
        const Paths paths(root);
        QVERIFY(isOwnerOnly(paths.tempRoot()));
        QVERIFY(isOwnerOnly(paths.lockedMediaDir()));
    }

    void ensureDirReportsWhatCannotBeMade()
    {
        const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("paths"));
        QFile file(root + QStringLiteral("/plain"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const Status underFile = Paths::ensureDir(root + QStringLiteral("/plain/sub"));
        QVERIFY(!underFile);
        QCOMPARE(underFile.error().code, Error::Code::Io);
        QVERIFY(!Paths::ensureDir(root + QStringLiteral("/plain")));
        QVERIFY(!Paths::ensureDir(QString()));
        QVERIFY(Paths::ensureDir(root + QStringLiteral("/a/b/c"), true));
        QVERIFY(isOwnerOnly(root + QStringLiteral("/a/b/c")));
    }

    void installedPathsAreTheInstance()
    {
        const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("paths"));
        {
            Paths paths(root);
            Paths::setInstance(&paths);
            QCOMPARE(Paths::instance().root(), root);
        }
        QVERIFY(Paths::instance().root().isEmpty());
    }
};

QTEST_GUILESS_MAIN(PathsTest)
#include "pathstest.moc"
