/*
 * Builds Paths on scratch folders and checks where each folder lies, who may open it and what
 * happens when one cannot be used. Most tests pass a root, so that everything lands below it; one
 * leaves the root out and points HOME at a scratch folder instead. Folders fall into two groups:
 * data and cache are narrowed to the owner when found open, while the temporary root and the
 * locked folder are refused in that state and come back as a Result to be tested before use.
 * Several tests therefore prepare the disk before they ask Paths for a folder.
 */
#include "platform/paths.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <unistd.h>

using namespace corvane::platform;

namespace {
// Qt reports the owner's rights and the current user's rights as separate flags, and for a folder
// of one's own both sets are present. With the User flags missing here, a folder of mode 0700
// would seem to have rights left over.
constexpr auto kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                            | QFile::WriteUser | QFile::ExeUser;

// True when no group or other bit remains once the owner's are masked off: 0700 passes, 0755
// leaves read and execute for group and others and fails. A missing path has no bits at all and
// passes too, so this does not show that a folder exists.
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
        // The first column is a name looked up in the test's hash, not a path; the second is the
        // path below the root.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::addRow("app data") << QStringLiteral("appData") << QStringLiteral("data");
        QTest::addRow("cache") << QStringLiteral("cache") << QStringLiteral("cache");
        QTest::addRow("images") << QStringLiteral("images") << QStringLiteral("Downloads/Corvane/Images");
        QTest::addRow("videos") << QStringLiteral("videos") << QStringLiteral("Downloads/Corvane/Videos");
        QTest::addRow("audio") << QStringLiteral("audio") << QStringLiteral("Downloads/Corvane/Audio");
        QTest::addRow("documents") << QStringLiteral("documents") << QStringLiteral("Downloads/Corvane/Documents");
        QTest::addRow("locked media") << QStringLiteral("locked") << QStringLiteral("Documents/LockedMedia");
        QTest::addRow("extensions") << QStringLiteral("extensions") << QStringLiteral("Documents/corvane_extensions");
        QTest::addRow("temp root") << QStringLiteral("temp") << QStringLiteral("tmp");
    }

    void rootedFoldersLieBelowTheRoot()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("paths"));
        const Paths paths(root);
        // Each row calls all the getters and then picks one. A refused folder becomes an empty
        // string through valueOr, and a row name missing from the hash gives one as well, so both
        // fail the comparison with the expected path.
        const QHash<QString, QString> got{
            {QStringLiteral("appData"), paths.appDataDir()}, {QStringLiteral("cache"), paths.cacheDir()}, {QStringLiteral("images"), paths.imagesDir()}, {QStringLiteral("videos"), paths.videosDir()}, {QStringLiteral("audio"), paths.audioDir()}, {QStringLiteral("documents"), paths.documentsDir()}, {QStringLiteral("locked"), paths.lockedMediaDir().valueOr({})}, {QStringLiteral("extensions"), paths.extensionsDir()}, {QStringLiteral("temp"), paths.tempRoot().valueOr({})}};
        const QString dir = got.value(folder);
        QCOMPARE(dir, root + QLatin1Char('/') + expected);
        // Nothing in this test makes the folder, so asking Paths for it has to have done so.
        QVERIFY(QFileInfo(dir).isDir());
    }

    // Files of the locked folder and of the private temporary root (viewing copies) keep no traces;
    // a link elsewhere that points in counts as inside, and a name that only starts alike does not.
    void keepsNoTraces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("none");
        QTest::addRow("locked file") << QStringLiteral("Documents/LockedMedia/cvlt-1") << true;
        QTest::addRow("viewing copy") << QStringLiteral("tmp/locked-view-1/song.mp3") << true;
        // The test makes this file's folder but not the file, so the answer may not depend on the
        // file being there, as when a copy has just been deleted.
        QTest::addRow("gone viewing copy") << QStringLiteral("tmp/locked-view-2/gone.mp3") << true;
        QTest::addRow("link into the locked folder") << QStringLiteral("Downloads/Corvane/Audio/link.mp3") << true;
        QTest::addRow("saved song") << QStringLiteral("Downloads/Corvane/Audio/song.mp3") << false;
        // A plain comparison of leading text would match this one; the match has to end at a
        // folder boundary.
        QTest::addRow("look-alike folder") << QStringLiteral("Documents/LockedMediaX/song.mp3") << false;
        // The text starts inside tmp, but the .. leads out of it, so the path has to be resolved
        // before it is judged.
        QTest::addRow("climbs out") << QStringLiteral("tmp/../Downloads/Corvane/Audio/song.mp3") << false;
    }

    void keepsNoTraces()
    {
        QFETCH(QString, path);
        QFETCH(bool, none);
        const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("traces"));
        const Paths paths(root);
        // A failing QVERIFY returns from the lambda only; the failure is recorded, yet the test
        // goes on.
        const auto touch = [&](const QString &relative) {
            QDir().mkpath(QFileInfo(root + u'/' + relative).absolutePath());
            QFile f(root + u'/' + relative);
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        // Has to come before the files are made. Paths makes both folders owner-only here; if
        // touch made them first, their mode would follow the umask, and an open one such as 0755
        // is refused.
        QVERIFY(paths.lockedMediaDir().ok() && paths.tempRoot().ok());
        touch(QStringLiteral("Documents/LockedMedia/cvlt-1"));
        touch(QStringLiteral("tmp/locked-view-1/song.mp3"));
        touch(QStringLiteral("Downloads/Corvane/Audio/song.mp3"));
        touch(QStringLiteral("Documents/LockedMediaX/song.mp3"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/tmp/locked-view-2")));
        // Relies on the saved song above having made the Audio folder. The link lies outside the
        // locked folder and only its target is inside.
        QVERIFY(QFile::link(root + QStringLiteral("/Documents/LockedMedia/cvlt-1"), root + QStringLiteral("/Downloads/Corvane/Audio/link.mp3")));
        QCOMPARE(paths.keepsNoTraces(root + u'/' + path), none);
    }

    void standardFoldersFollowTheHomeFolder()
    {
        const QString home = corvane::testsupport::makeScratchDir(QStringLiteral("home"));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        // These variables take precedence over HOME in QStandardPaths, so a value set on the
        // developer's machine would lead the data and cache folders away from the scratch home.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
            qunsetenv(name);
        const Paths paths;
        QCOMPARE(paths.productDir(), home + QStringLiteral("/Downloads/Corvane"));
        QCOMPARE(paths.lockedMediaDir().valueOr({}), home + QStringLiteral("/Documents/LockedMedia"));
        QCOMPARE(paths.extensionsDir(), home + QStringLiteral("/Documents/corvane_extensions"));
        // Only the front of the path is compared here and for the temporary root; what follows it
        // is left open.
        QVERIFY(paths.appDataDir().startsWith(home + QStringLiteral("/.local/share/")));
        QVERIFY(paths.tempRoot().valueOr({}).startsWith(home + QStringLiteral("/.cache/")));
        qputenv("HOME", oldHome);
    }

    void privateFoldersAreMadeOwnerOnly()
    {
        const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("paths"));
        const Paths paths(root);
        // Tests the Result first, since the next line dereferences it.
        QVERIFY(paths.tempRoot());
        QVERIFY(isOwnerOnly(*paths.tempRoot()));
        QVERIFY(paths.lockedMediaDir());
        QVERIFY(isOwnerOnly(*paths.lockedMediaDir()));
    }

    // The program's data and cache (the preferences, the engine's cookies and history, the queue's
    // partial files) are the user's alone: made so, and narrowed where an older start left them open.
    void dataFoldersAreOwnerOnly_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("existing");
        // Two folders by two starting states, four rows; addRow formats its name as printf does.
        for (const char *folder : {"data", "cache"}) {
            QTest::addRow("%s, new", folder) << QString::fromLatin1(folder) << false;
            QTest::addRow("%s, left readable", folder) << QString::fromLatin1(folder) << true;
        }
    }

    void dataFoldersAreOwnerOnly()
    {
        QFETCH(QString, folder);
        QFETCH(bool, existing);
        const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("paths"));
        const QString dir = root + QLatin1Char('/') + folder;
        if (existing) {
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(QFile::setPermissions(dir, kOwnerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
            // Makes sure the setup took effect. On a folder that was already narrow, the last
            // check would prove nothing.
            QVERIFY(!isOwnerOnly(dir));
        }
        const Paths paths(root);
        // The getter runs before the mode is looked at, so the test holds whether the narrowing is
        // done there or in the constructor.
        QCOMPARE(folder == QLatin1String("data") ? paths.appDataDir() : paths.cacheDir(), dir);
        QVERIFY(isOwnerOnly(dir));
    }

    // A private folder found in a state that someone else could have used is refused, not repaired:
    // files may already have been read, planted or swapped.
    void unsafePrivateFoldersAreRefused_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("state");
        for (const char *folder : {"tmp", "Documents/LockedMedia"}) {
            for (const char *state : {"link", "another owner", "mode 0777", "mode 0755"})
                QTest::addRow("%s, %s", folder, state) << QString::fromLatin1(folder) << QString::fromLatin1(state);
        }
    }

    void unsafePrivateFoldersAreRefused()
    {
        QFETCH(QString, folder);
        QFETCH(QString, state);
        const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("paths"));
        const QString dir = root + u'/' + folder;
        // Makes the parent only, as the folder itself has to come into being in the state under
        // test.
        QVERIFY(QDir().mkpath(QFileInfo(dir).path()));
        if (state == QLatin1String("link")) {
            const QString elsewhere = root + QStringLiteral("/elsewhere");
            // The target is a proper owner-only folder, so the link itself is the one reason to
            // refuse.
            QVERIFY(QDir().mkdir(elsewhere, kOwnerOnly));
            QVERIFY(QFile::link(elsewhere, dir));
        } else {
            // Starts from mode 0700, so that each state below changes one thing: the owner or the
            // mode.
            QVERIFY(QDir().mkdir(dir, kOwnerOnly));
            if (state == QLatin1String("another owner")) {
                if (::geteuid() != 0)
                    QSKIP("handing a folder to another user needs root");
                QCOMPARE(::chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
            } else {
                const bool all = state == QLatin1String("mode 0777");
                // Read and execute for group and others turn 0700 into 0755; adding write for both
                // gives 0777.
                QVERIFY(QFile::setPermissions(dir, kOwnerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther
                                                       | (all ? QFile::WriteGroup | QFile::WriteOther : QFile::Permissions())));
            }
        }
        const Paths paths(root);
        // Has to be registered before the call that warns. It also makes the warning a
        // requirement: the test fails if no matching message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Private folder")));
        const Result<QString> got = folder == QLatin1String("tmp") ? paths.tempRoot() : paths.lockedMediaDir();
        QVERIFY(!got);
        QCOMPARE(got.error().code, Error::Code::Denied);
        // Asks the static function directly as well, with the flag that makes a folder private.
        // The mode check at the end skips the folder with another owner, because its mode was 0700
        // from the start.
        QVERIFY(!Paths::ensureDir(dir, true));
        // Left as found: the folder is neither repaired nor followed.
        if (state == QLatin1String("link"))
            QVERIFY(QFileInfo(dir).isSymLink());
        else if (state != QLatin1String("another owner"))
            QVERIFY(!isOwnerOnly(dir));
    }

    void ensureDirReportsWhatCannotBeMade()
    {
        const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("paths"));
        QFile file(root + QStringLiteral("/plain"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A plain file stands where a parent folder is needed. This is reported as Io, unlike the
        // Denied of a refused private folder.
        const Status underFile = Paths::ensureDir(root + QStringLiteral("/plain/sub"));
        QVERIFY(!underFile);
        QCOMPARE(underFile.error().code, Error::Code::Io);
        // That something exists at the path is not enough, it has to be a folder; an empty path is
        // refused too.
        QVERIFY(!Paths::ensureDir(root + QStringLiteral("/plain")));
        QVERIFY(!Paths::ensureDir(QString()));
        // Missing parents are made along the way; the mode is checked for the last folder only.
        QVERIFY(Paths::ensureDir(root + QStringLiteral("/a/b/c"), true));
        QVERIFY(isOwnerOnly(root + QStringLiteral("/a/b/c")));
    }

    void installedPathsAreTheInstance()
    {
        const QString root = corvane::testsupport::makeScratchDir(QStringLiteral("paths"));
        {
            // Lives on the stack, so setInstance is given a pointer it cannot own.
            Paths paths(root);
            Paths::setInstance(&paths);
            QCOMPARE(Paths::instance().root(), root);
        }
        // The installed object ended with the block above, and instance() has to answer with an
        // empty root instead of reaching for it.
        QVERIFY(Paths::instance().root().isEmpty());
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PathsTest)
#include "pathstest.moc"
