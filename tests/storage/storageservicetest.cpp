/*
 * Exercises the storage service against real files in scratch folders: saving, listing, renaming,
 * deleting and wiping. Small media and text samples are made once at the start, and the save tests
 * then feed them in as finished downloads. Apart from copyRoads and
 * serviceGoneMidRebuildTouchesNothing, the tests build a Fixture of their own, call the service
 * through awaitTask, and compare the disk, the service's in-memory list and often the list stored
 * in the preferences. Those two views of the list can differ, so a test names the one it means.
 * ArtCache and FileOps are also called directly where a test needs a particular folder state or
 * copy method.
 */
#include "platform/datawipe.h"
#include "platform/paths.h"
#include "platform/prefsstore.h"
#include "storage/artcache.h"
#include "storage/fileops.h"
#include "storage/mediafactscache.h"
#include "storage/thumbnailservice.h"
#include "storage/storageservice.h"
#include "support/awaittask.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace corvane;
using namespace corvane::storage;
using testsupport::awaitTask;

// Lets MediaType travel in a QVariant, which both the typed test column in savesByType_data and
// the value read back from the fileSaved spy depend on.
Q_DECLARE_METATYPE(corvane::storage::MediaType)

namespace {

// A file that can't be opened reads as empty bytes, the same as an empty file, so a comparison
// proves the file exists only when the expected bytes are not empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders and replaces old content. A failed QVERIFY marks the running test
// as failed but returns only from this helper, so the caller still goes on to its next line.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// QFile changes times only on an open file. ReadWrite is used because it keeps the content, where
// WriteOnly alone would truncate it. Given a link, it dates the target.
void setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// One service over its own folder tree and preferences.
struct Fixture {
    // The scratch folder is named per test, so tests with different names do not see each other's
    // files.
    explicit Fixture(const QString &name)
        : root(testsupport::makeScratchDir(name))
        , paths(root)
        , service(paths, prefs)
    {
    }
    // The folder that holds Images, Videos, Audio and Documents. Expected paths in the tests are
    // built from it.
    QString base() const { return root + QStringLiteral("/Downloads/Corvane"); }
    // Declaration order matters here: members are built top to bottom, so root exists before paths
    // uses it, and paths and prefs exist before service is given them. Destruction runs the other
    // way, so the service goes first.
    QString root;
    platform::Paths paths;
    platform::PrefsStore prefs;
    StorageService service;
};

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase ahead of the tests. A
// slot ending in _data is not a test; it supplies the rows for the slot of the same name, which
// then runs once per row.
class StorageServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void initializeMakesFoldersAndLoadsList();
    void initializeWaitersShareOneRun();
    void savesByType_data();
    void savesByType();
    void takenNameGetsUniqueName();
    void longNamesSaveTwice_data();
    void longNamesSaveTwice();
    void simultaneousSavesNeverOverwrite();
    void missingSourceIsAnError();
    void savedFileSharesBlocksOnOneFileSystem();
    void copyRoads_data();
    void copyRoads();
    void listingOrderAndFilter();
    void listingTakesRegularFilesOnly();
    void coversMoveOutOfTheDocumentsFolderOnce();
    void deleteAllDataForgetsEveryTrace();
    void rebuildStoresSortedList();
    void serviceGoneMidRebuildTouchesNothing();
    void alternatePath();
    void rename_data();
    void rename();
    void renameFindsMovedFile();
    void listEdits();

private:
    QString fixture(const QString &name) const { return m_fixtures + u'/' + name; }
    // Set once in initTestCase and shared by the tests, which read the samples but must not change
    // or remove them.
    QString m_fixtures;
};

// A failure here stops the whole run, so a machine without a working ffmpeg runs none of the
// tests.
void StorageServiceTest::initTestCase()
{
    // Points QStandardPaths at test locations, so that code asking it for a folder does not get
    // the user's real ones. It has to come before any service is built.
    QStandardPaths::setTestModeEnabled(true);
    m_fixtures = testsupport::makeScratchDir(QStringLiteral("storage-fixtures"));
    // The fixed arguments end in "-i", so the first entry of args must be the lavfi source and the
    // rest are output options. The output names end in .part, which tells ffmpeg nothing, hence
    // the explicit "-f" in each call.
    const auto make = [this](const QStringList &args, const QString &out) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                           QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                                           QStringLiteral("-i")}
                                                   + args + QStringList{fixture(out)});
        // False when ffmpeg can't be started, runs past 30 seconds or exits with an error.
        return ffmpeg.waitForFinished(30000) && ffmpeg.exitCode() == 0;
    };
    // All samples carry the same .part ending, so the source name gives no hint of the type. When
    // a save picks the right folder, it did so from the bytes, the wanted name or the audio flag.
    QVERIFY(make({QStringLiteral("testsrc=duration=0.3:size=32x32:rate=10"), QStringLiteral("-f"), QStringLiteral("mp4")}, QStringLiteral("video.part")));
    QVERIFY(make({QStringLiteral("sine=duration=0.3"), QStringLiteral("-f"), QStringLiteral("mp3")}, QStringLiteral("audio.part")));
    QVERIFY(make({QStringLiteral("testsrc=size=32x32"), QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-c:v"), QStringLiteral("png")}, QStringLiteral("image.part")));
    // The two texts differ so that takenNameGetsUniqueName can tell which source ended up under
    // which name.
    writeFile(fixture(QStringLiteral("text.part")), "plain notes, nothing to sniff\n");
    writeFile(fixture(QStringLiteral("other.part")), "another text with different bytes\n");
}

// Loading cleans the stored list: the entry without a file is dropped and the repeated one is kept
// once. A listed file may lie outside the service's own folders, as kept.mp3 does.
void StorageServiceTest::initializeMakesFoldersAndLoadsList()
{
    Fixture f(QStringLiteral("storage-init"));
    const QString kept = f.root + QStringLiteral("/elsewhere/kept.mp3");
    writeFile(kept, "x");
    f.prefs.setStringList(QString(StorageService::kDownloadedFilesCacheKey),
                          {kept, f.root + QStringLiteral("/gone.mp4"), kept});
    // Building the service loads nothing. Until initialize has run, the list is empty even though
    // the preferences already hold three entries.
    QVERIFY(!f.service.isReady());
    QVERIFY(f.service.downloadedFiles().isEmpty());
    QSignalSpy ready(&f.service, &StorageService::readyChanged);
    awaitTask(f.service.initialize());
    QVERIFY(f.service.isReady());
    QCOMPARE(ready.size(), 1);
    for (const char *sub : {"Images", "Videos", "Audio", "Documents"})
        QVERIFY(QFileInfo(f.base() + u'/' + QLatin1String(sub)).isDir());
    QCOMPARE(f.service.downloadedFiles(), QStringList{kept});
    // A repeated call finishes without loading again, so readyChanged stays at one emission.
    awaitTask(f.service.initialize());
    QCOMPARE(ready.size(), 1);
    QVERIFY(awaitTask(f.service.requestStoragePermission()));
}

// Both calls are made before either is awaited, and the second is awaited first. The service must
// be ready by the time that second call ends, so it can't return early just because another run is
// under way.
void StorageServiceTest::initializeWaitersShareOneRun()
{
    Fixture f(QStringLiteral("storage-init2"));
    QSignalSpy ready(&f.service, &StorageService::readyChanged);
    auto first = f.service.initialize();
    auto second = f.service.initialize();
    awaitTask(std::move(second));
    QVERIFY(f.service.isReady());
    awaitTask(std::move(first));
    QCOMPARE(ready.size(), 1);
}

// The rows cover where a file goes and what it is called. Bytes that are recognised win over the
// wanted name; otherwise the name and the audio flag decide.
void StorageServiceTest::savesByType_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("isAudio");
    QTest::addColumn<QString>("expected"); // below the base folder
    QTest::addColumn<MediaType>("type");
    // The extension comes out in lower case: Photo.PNG is saved as Photo.png.
    QTest::addRow("image") << "image.part"
                           << "Photo.PNG" << false << "Images/Photo.png" << MediaType::Image;
    QTest::addRow("video without extension") << "video.part"
                                             << "clip" << false << "Videos/clip.mp4" << MediaType::Video;
    QTest::addRow("audio") << "audio.part"
                           << "song.mp3" << false << "Audio/song.mp3" << MediaType::Audio;
    // The extension that fits the bytes is added after the wanted one, not put in its place, so
    // report.bin holding a video becomes report.bin.mp4.
    QTest::addRow("document revealed as video") << "video.part"
                                                << "report.bin" << false << "Videos/report.bin.mp4" << MediaType::Video;
    // An empty name falls back to download.bin, and the PNG bytes then add their own extension,
    // giving download.bin.png.
    QTest::addRow("empty name") << "image.part"
                                << "" << false << "Images/download.bin.png" << MediaType::Image;
    QTest::addRow("text") << "text.part"
                          << "notes.txt" << false << "Documents/notes.txt" << MediaType::Document;
    QTest::addRow("forbidden characters") << "text.part"
                                          << "a<b>:c?|*.txt" << false << "Documents/abc.txt" << MediaType::Document;
    // Losing its slashes and leading dots turns "../../../etc/evil.txt" into the single name
    // etcevil.txt, so a name can't lead out of the type's folder.
    QTest::addRow("path in the name stays inside") << "text.part"
                                                   << "../../../etc/evil.txt" << false << "Documents/etcevil.txt" << MediaType::Document;
    // Neither the bytes nor .xyz point to a type, so the flag is what sends this file to Audio.
    // The next row has unknown bytes and no flag, and lands in Documents.
    QTest::addRow("unknown bytes with the audio flag") << "text.part"
                                                       << "track.xyz" << true << "Audio/track.xyz" << MediaType::Audio;
    QTest::addRow("unknown bytes, no extension") << "text.part"
                                                 << "readme" << false << "Documents/readme" << MediaType::Document;
}

// No call to initialize is needed first: saveFile works on a fresh service, and creates what it
// needs.
void StorageServiceTest::savesByType()
{
    QFETCH(QString, source);
    QFETCH(QString, wanted);
    QFETCH(bool, isAudio);
    QFETCH(QString, expected);
    QFETCH(MediaType, type);
    Fixture f(QStringLiteral("storage-save"));
    QSignalSpy saved(&f.service, &StorageService::fileSaved);
    const auto result = awaitTask(f.service.saveFile(fixture(source), wanted, isAudio));
    // The message is read only on failure, because a successful result has no error to ask for.
    QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().message));
    QCOMPARE(*result, f.base() + u'/' + expected);
    QCOMPARE(readAll(*result), readAll(fixture(source)));
    // Saving leaves the source in place; removing the temporary download is up to the caller.
    QVERIFY(QFile::exists(fixture(source)));
    // A save updates the list in memory and the one in the preferences together, unlike
    // replaceDownloadedFile, which listEdits shows changing memory alone.
    QCOMPARE(f.service.downloadedFiles(), QStringList{*result});
    QCOMPARE(f.prefs.getStringList(QString(StorageService::kDownloadedFilesCacheKey)), QStringList{*result});
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved[0][1].value<MediaType>(), type);
    // No temporary copy is left behind.
    const QDir folder(QFileInfo(*result).absolutePath());
    // Hidden files are included because partial copies have names that start with a dot, such as
    // the .corvane-save-abc used in listingOrderAndFilter, and would otherwise be missed.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(*result).fileName()});
}

// The first file keeps its name and its bytes. The later one gets an underscore and a 13-digit
// number before the extension, and new entries join the end of the list.
void StorageServiceTest::takenNameGetsUniqueName()
{
    Fixture f(QStringLiteral("storage-clash"));
    const auto first = awaitTask(f.service.saveFile(fixture(QStringLiteral("text.part")), QStringLiteral("same.txt")));
    const auto second = awaitTask(f.service.saveFile(fixture(QStringLiteral("other.part")), QStringLiteral("same.txt")));
    QVERIFY(first.ok() && second.ok());
    QCOMPARE(QFileInfo(*first).fileName(), QStringLiteral("same.txt"));
    QVERIFY2(QRegularExpression(QStringLiteral("^same_\\d{13}\\.txt$")).match(QFileInfo(*second).fileName()).hasMatch(),
             qPrintable(*second));
    QCOMPARE(readAll(*first), readAll(fixture(QStringLiteral("text.part"))));
    QCOMPARE(readAll(*second), readAll(fixture(QStringLiteral("other.part"))));
    QCOMPARE(f.service.downloadedFiles(), (QStringList{*first, *second}));
}

// Each name is over 255 bytes in UTF-8, though the first two are under 255 UTF-16 units, so a
// limit counted in QChars would let them through.
void StorageServiceTest::longNamesSaveTwice_data()
{
    QTest::addColumn<QString>("wanted");
    // This character takes 3 bytes: 120 of them plus ".mp4" make 364 bytes from only 124
    // characters.
    QTest::addRow("CJK") << QString(120, QChar(0x5199)) + QStringLiteral(".mp4");
    // Each emoji takes 4 bytes, 364 in all with the extension, and is a surrogate pair in a
    // QString, so shortening must not cut between the two halves.
    QTest::addRow("emoji") << QStringLiteral("\U0001F3AC").repeated(90) + QStringLiteral(".mp4");
    // Here the length sits after the dot: 5 bytes for "clip." and 600 for the rest. Shortening
    // only the part before the dot would not be enough.
    QTest::addRow("long text after the dot") << QStringLiteral("clip.") + QString(300, QChar(0x00E9));
}

// A second download of the same long name lands beside the first: both names fit the file system
// and both files are listed.
void StorageServiceTest::longNamesSaveTwice()
{
    QFETCH(QString, wanted);
    Fixture f(QStringLiteral("storage-long"));
    const auto first = awaitTask(f.service.saveFile(fixture(QStringLiteral("video.part")), wanted));
    const auto second = awaitTask(f.service.saveFile(fixture(QStringLiteral("video.part")), wanted));
    QVERIFY2(first.ok(), qPrintable(first.ok() ? QString() : first.error().message));
    QVERIFY2(second.ok(), qPrintable(second.ok() ? QString() : second.error().message));
    QVERIFY(*first != *second);
    for (const QString &path : {*first, *second}) {
        QVERIFY(QFileInfo(path).isFile());
        // 255 bytes, not characters, is the usual limit for one file name on Linux file systems.
        // The number added to the second name has to fit within it too.
        QVERIFY(QFileInfo(path).fileName().toUtf8().size() <= 255);
    }
    QCOMPARE(f.service.downloadedFiles(), (QStringList{*first, *second}));
}

// Six saves ask for the same name while the others are still in flight. Looking for a free name
// and then writing to it would not be enough, since two saves could find the same name free.
void StorageServiceTest::simultaneousSavesNeverOverwrite()
{
    Fixture f(QStringLiteral("storage-race"));
    // The tasks are all created before the first is awaited; awaiting each one inside the first
    // loop would run the saves one after another and test nothing.
    std::vector<QCoro::Task<platform::Result<QString>>> tasks;
    for (int i = 0; i < 6; ++i)
        tasks.push_back(f.service.saveFile(fixture(QStringLiteral("video.part")), QStringLiteral("clip.mp4")));
    // A set, so two saves returning the same path would leave fewer than six entries.
    QSet<QString> paths;
    for (auto &task : tasks) {
        const auto result = awaitTask(std::move(task));
        QVERIFY(result.ok());
        paths.insert(*result);
        QCOMPARE(readAll(*result), readAll(fixture(QStringLiteral("video.part"))));
    }
    QCOMPARE(paths.size(), 6);
    // Counts hidden files as well: six finished files and no partial copy beside them.
    QCOMPARE(QDir(f.base() + QStringLiteral("/Videos")).entryList(QDir::Files | QDir::Hidden).size(), 6);
    QCOMPARE(f.service.downloadedFiles().size(), 6);
}

void StorageServiceTest::missingSourceIsAnError()
{
    Fixture f(QStringLiteral("storage-missing"));
    // Has to be registered before the call. It also makes the warning compulsory, as Qt Test fails
    // a test whose expected message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("nothing to save")));
    const auto result = awaitTask(f.service.saveFile(f.root + QStringLiteral("/none.part"), QStringLiteral("x.mp4")));
    QVERIFY(!result.ok());
    QCOMPARE(result.error().code, platform::Error::Code::NotFound);
    // The service was never initialized here by hand; the failed save did it on the way, and the
    // failure does not undo it.
    QVERIFY(f.service.isReady());
    QVERIFY(f.service.downloadedFiles().isEmpty());
}

namespace {

// Follows links and gives 0 on failure, so two missing paths would compare as the same file.
// Callers check first that the save succeeded.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The permission bits along with setuid, setgid and sticky, or -1 when the path can't be examined,
// which no real mode equals.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The process's umask for one test, put back after it.
struct UmaskFor {
    mode_t old;
    // umask sets the new mask and returns the previous one in a single call, so this both applies
    // the mask and remembers what to restore.
    explicit UmaskFor(mode_t mask)
        : old(::umask(mask))
    {
    }
    // Runs on the early returns of a failed QVERIFY or QCOMPARE too, so one test's mask doesn't
    // leak into the next. The mask belongs to the whole process, worker threads included.
    ~UmaskFor() { ::umask(old); }
};

// 3 MiB plus 17 bytes, so a copy made in blocks ends with a short one. The shift changes the
// pattern every 512 bytes: byte 0 is 0, while byte 512 is 1, because 512 * 131 has a low byte of 0
// and is then XORed with 1. The largest product is about 412 million, well within int.
QByteArray bigBytes()
{
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) ^ (i >> 9));
    return bytes;
}

} // namespace

// The finished temporary file and the saved file are one set of blocks; the caller's delete of
// the temporary leaves the saved file whole.
void StorageServiceTest::savedFileSharesBlocksOnOneFileSystem()
{
    Fixture f(QStringLiteral("storage-share"));
    const QString source = f.root + QStringLiteral("/tmp/corvane_task.mp4");
    const QByteArray bytes = bigBytes();
    writeFile(source, bytes);
    // The saved file takes what the user's umask leaves, as any desktop program's would.
    const UmaskFor mask(022);
    const auto result = awaitTask(f.service.saveFile(source, QStringLiteral("clip.mp4")));
    QVERIFY(result.ok());
    // Equal inodes mean the save made a hard link and copied no data.
    QCOMPARE(inodeOf(*result), inodeOf(source));
    // 0666 without the bits of 022 is 0644. The source was written before the mask was set, and as
    // both names share one inode, the source now shows this mode as well.
    QCOMPARE(modeOf(*result), 0644);
    // Must come before the source is written again. While both names share the inode, truncating
    // the source would empty the saved file too; after the removal, the write creates a new file.
    QVERIFY(QFile::remove(source));
    QCOMPARE(readAll(*result), bytes);
    // A second save of a name already there still gets its own name.
    writeFile(source, "second");
    const auto again = awaitTask(f.service.saveFile(source, QStringLiteral("clip.mp4")));
    QVERIFY(again.ok());
    QVERIFY(*again != *result);
    QCOMPARE(readAll(*again), QByteArray("second"));
    QCOMPARE(readAll(*result), bytes);
}

// Each row starts at a given road and states whether the result may share the source's inode. The
// masks differ so that the mode is checked on each road: 0666 less 027 gives 0640, less 002 gives
// 0664, and less 077 gives 0600.
void StorageServiceTest::copyRoads_data()
{
    QTest::addColumn<QString>("sourceDir"); // empty: beside the target folder
    // Stored as int, which QTest can hold in a column without a metatype for Road; the test casts
    // it back.
    QTest::addColumn<int>("firstRoad");
    QTest::addColumn<bool>("sameInode");
    QTest::addColumn<int>("userMask"); // the user's, and the mode it leaves the saved file
    QTest::addColumn<int>("mode");
    QTest::addRow("one file system links") << QString() << int(FileOps::Road::Link) << true << 022 << 0644;
    QTest::addRow("links refused: clone or kernel copy") << QString() << int(FileOps::Road::Clone) << false << 027 << 0640;
    QTest::addRow("kernel copy") << QString() << int(FileOps::Road::KernelCopy) << false << 002 << 0664;
    QTest::addRow("byte copy") << QString() << int(FileOps::Road::ByteCopy) << false << 077 << 0600;
    // Starts at Link but expects a different inode: a hard link can't cross file systems, so the
    // copy has to fall through to a later road.
    QTest::addRow("another file system") << QStringLiteral("/dev/shm") << int(FileOps::Road::Link) << false << 022 << 0644;
}

// Calls FileOps directly, because the starting road and the road actually taken can be set and
// seen only there.
void StorageServiceTest::copyRoads()
{
    QFETCH(QString, sourceDir);
    QFETCH(int, firstRoad);
    QFETCH(bool, sameInode);
    QFETCH(int, userMask);
    QFETCH(int, mode);
    const QString folder = testsupport::makeScratchDir(QStringLiteral("storage-roads"));
    QString dir = sourceDir.isEmpty() ? testsupport::makeScratchDir(QStringLiteral("storage-roads-src")) : sourceDir;
    if (!sourceDir.isEmpty()) {
        // A probe: it shows whether a folder can be made there, and is removed again at the end of
        // this block. If it can't, the row is skipped instead of failed.
        QTemporaryDir shm(sourceDir + QStringLiteral("/corvane-test-XXXXXX"));
        if (!shm.isValid())
            QSKIP("no second file system to copy from");
    }
    // Cleans up after itself, which matters for /dev/shm, where the source would otherwise stay
    // behind in memory.
    QTemporaryDir own(dir + QStringLiteral("/roads-XXXXXX"));
    QVERIFY(own.isValid());
    const QString source = own.path() + QStringLiteral("/corvane_task.bin");
    const QByteArray bytes = bigBytes();
    writeFile(source, bytes);
    // Occupies the wanted name, so that each road also has to cope with a clash and not overwrite.
    writeFile(folder + QStringLiteral("/movie.bin"), "taken");
    FileOps::Road used = FileOps::Road::Link;
    // Set after the input files are written, so it shapes only the copy's mode.
    const UmaskFor mask{mode_t(userMask)};
    // 1234 is the number used when the name is taken: movie.bin becomes movie_1234.bin.
    const auto result = FileOps::copyIntoFolder(source, folder, FileNaming::split(QStringLiteral("movie.bin")), 1234,
                                                FileOps::Road(firstRoad), &used);
    QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().message));
    QCOMPARE(QFileInfo(*result).fileName(), QStringLiteral("movie_1234.bin"));
    QCOMPARE(inodeOf(*result) == inodeOf(source), sameInode);
    // used starts out as Link, so in the rows that must not link this also fails if the function
    // never reports its road.
    QCOMPARE(used == FileOps::Road::Link, sameInode);
    // Relies on the order of the Road values: a refused road gives way to a later one, never to an
    // earlier one. Starting at Clone may therefore end at KernelCopy.
    QVERIFY(int(used) >= firstRoad);
    QCOMPARE(modeOf(*result), mode);
    QVERIFY(QFile::remove(source));
    QCOMPARE(readAll(*result), bytes);
    QCOMPARE(readAll(folder + QStringLiteral("/movie.bin")), QByteArray("taken"));
    // Just the occupied name and the new copy, hidden files counted, so no temporary file remains.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Files come back newest first, gathered from three places: the type folders with their
// subfolders, the app_storage folder, and the stored list for files lying elsewhere.
void StorageServiceTest::listingOrderAndFilter()
{
    Fixture f(QStringLiteral("storage-list"));
    const QString b = f.base();
    // A day back, so that even the latest offset of 500 seconds stays in the past. The times are
    // set out of order on purpose, so neither creation order nor folder order would pass.
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addDays(-1);
    const QStringList files{b + QStringLiteral("/Videos/old.mp4"), b + QStringLiteral("/Audio/deep/new.mp3"),
                            b + QStringLiteral("/Images/mid.png"), b + QStringLiteral("/Documents/doc.pdf"),
                            f.root + QStringLiteral("/data/app_storage/cached.m4a")};
    for (int i = 0; i < files.size(); ++i)
        writeFile(files[i], "x");
    setModified(files[0], t0);
    setModified(files[1], t0.addSecs(400));
    setModified(files[2], t0.addSecs(200));
    setModified(files[3], t0.addSecs(100));
    setModified(files[4], t0.addSecs(300));
    const QString outside = f.root + QStringLiteral("/outside/listed.opus");
    writeFile(outside, "x");
    setModified(outside, t0.addSecs(500));
    // The stored list adds outside, which no folder search would reach, while gone.mp3 has no file
    // and must not appear.
    f.prefs.setStringList(QString(StorageService::kDownloadedFilesCacheKey), {outside, f.root + QStringLiteral("/gone.mp3")});
    // A partial save lying in Videos; it must be absent from the full listing and from the Video
    // one.
    writeFile(b + QStringLiteral("/Videos/.corvane-save-abc"), "partial");

    // By offset in seconds: outside 500, new.mp3 400, cached.m4a 300, mid.png 200, doc.pdf 100,
    // old.mp4 0.
    QCOMPARE(awaitTask(f.service.getDownloadedFiles()),
             (QStringList{outside, files[1], files[4], files[2], files[3], files[0]}));
    QCOMPARE(awaitTask(f.service.getDownloadedFiles(MediaType::Audio)), (QStringList{outside, files[1], files[4]}));
    QCOMPARE(awaitTask(f.service.getDownloadedFiles(MediaType::Video)), QStringList{files[0]});
    // The name "videos" has to lead to the same filter as MediaType::Video.
    QCOMPARE(awaitTask(f.service.getDownloadedFiles(mediaTypeFromName(u"videos"))), QStringList{files[0]});
    QCOMPARE(awaitTask(f.service.getDownloadedFiles(MediaType::Document)), QStringList{files[3]});
}

// A folder someone else filled: links to a device, a pipe, a folder and nothing are not files; a
// link to a regular file counts as that file.
void StorageServiceTest::listingTakesRegularFilesOnly()
{
    Fixture f(QStringLiteral("storage-odd"));
    const QString audio = f.base() + QStringLiteral("/Audio");
    const QString song = audio + QStringLiteral("/song.mp3");
    writeFile(song, "x");
    const QString elsewhere = f.root + QStringLiteral("/elsewhere.mp3");
    writeFile(elsewhere, "x");
    const QString fifo = f.root + QStringLiteral("/pipe");
    // Nothing ever writes to this pipe, so code that opened it for reading in the ordinary way
    // would hang. The pipes and /dev/zero, which never ends, are named .mp3 so that the extension
    // alone would let them in.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), audio + QStringLiteral("/zero.mp3")));
    QVERIFY(QFile::link(fifo, audio + QStringLiteral("/pipe.mp3")));
    QCOMPARE(::mkfifo(QFile::encodeName(audio + QStringLiteral("/own-pipe.mp3")).constData(), 0600), 0);
    QVERIFY(QFile::link(f.root, audio + QStringLiteral("/folder.mp3")));
    QVERIFY(QFile::link(f.root + QStringLiteral("/missing.mp3"), audio + QStringLiteral("/dangling.mp3")));
    const QString linked = audio + QStringLiteral("/linked.mp3");
    QVERIFY(QFile::link(elsewhere, linked));
    // Puts song behind linked, whose target was written just now: a link is dated by its target.
    setModified(song, QDateTime::currentDateTimeUtc().addSecs(-100));

    QCOMPARE(awaitTask(f.service.getDownloadedFiles(MediaType::Audio)), (QStringList{linked, song}));
    // The lookup by name follows the same rule as the listing: a link to a device is not found,
    // and a link to a regular file is returned under the link's own path.
    QCOMPARE(FileOps::findByName({audio}, QStringLiteral("zero.mp3")), std::nullopt);
    QCOMPARE(FileOps::findByName({audio}, QStringLiteral("linked.mp3")), std::optional<QString>(linked));
}

// What an older version left in the documents folder: covers move to the cache folder (owner-only),
// empty miss markers and links go, and so do the old folders; a second start finds nothing.
void StorageServiceTest::coversMoveOutOfTheDocumentsFolderOnce()
{
    Fixture f(QStringLiteral("storage-covers"));
    const QString documents = f.paths.userDocumentsDir();
    writeFile(documents + QStringLiteral("/audio_art/hit.jpg"), "catalogue cover");
    writeFile(documents + QStringLiteral("/audio_art/miss.jpg"), "");
    writeFile(documents + QStringLiteral("/audio_art_by_path/0123.jpg"), "played cover");
    writeFile(documents + QStringLiteral("/remote_audio_art/abcd.img"), "remote cover");
    writeFile(documents + QStringLiteral("/remote_audio_art/empty.img"), "");
    writeFile(f.root + QStringLiteral("/secret.txt"), "not a cover");
    // Following this link while moving would carry the contents of secret.txt into the cache. The
    // link must disappear and its target stay untouched.
    QVERIFY(QFile::link(f.root + QStringLiteral("/secret.txt"), documents + QStringLiteral("/audio_art/link.jpg")));
    writeFile(documents + QStringLiteral("/own notes.txt"), "the user's own");

    // Three of the seven entries in the old folders or beside them count as moved: hit.jpg,
    // 0123.jpg and abcd.img. The two empty files, the link and the user's notes do not.
    QCOMPARE(ArtCache::moveFromDocuments(f.paths), 3);
    const QString cache = f.paths.cacheDir();
    QCOMPARE(readAll(cache + QStringLiteral("/audio_art/hit.jpg")), QByteArray("catalogue cover"));
    QCOMPARE(readAll(cache + QStringLiteral("/audio_art_by_path/0123.jpg")), QByteArray("played cover"));
    QCOMPARE(readAll(cache + QStringLiteral("/remote_audio_art/abcd.img")), QByteArray("remote cover"));
    // QDir::System also lists broken links and special files, so a leftover of that kind would
    // show up here.
    QCOMPARE(QDir(cache + QStringLiteral("/audio_art")).entryList(QDir::Files | QDir::System), QStringList{QStringLiteral("hit.jpg")});
    QCOMPARE(QDir(cache + QStringLiteral("/remote_audio_art")).entryList(QDir::Files | QDir::System), QStringList{QStringLiteral("abcd.img")});
    for (const QString &name : {QStringLiteral("audio_art"), QStringLiteral("audio_art_by_path"), QStringLiteral("remote_audio_art")}) {
        QVERIFY2(!QFileInfo::exists(documents + u'/' + name), qPrintable(name));
        // In Qt's permission flags, 0x0070 covers the group and 0x0007 everyone else, so zero
        // means that neither has any access.
        QCOMPARE(int(QFileInfo(cache + u'/' + name).permissions() & 0x0077), 0);
    }
    QCOMPARE(int(QFileInfo(cache + QStringLiteral("/audio_art/hit.jpg")).permissions() & 0x0077), 0);
    QCOMPARE(readAll(f.root + QStringLiteral("/secret.txt")), QByteArray("not a cover"));
    // The user's own file in the same folder is left alone; only the old cover folders are gone.
    QCOMPARE(QDir(documents).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("own notes.txt")});
    QCOMPARE(ArtCache::moveFromDocuments(f.paths), 0);
}

// "Delete all data": every cover, thumbnail and measured fact of any file goes, on disk and in
// memory (the facts are not written back from memory by the next save).
void StorageServiceTest::deleteAllDataForgetsEveryTrace()
{
    Fixture f(QStringLiteral("storage-wipe"));
    const QString song = f.base() + QStringLiteral("/Audio/song.mp3");
    writeFile(song, "x");
    QVERIFY(ArtCache::write(platform::WipeMark(), ArtCache::fileForPath(f.paths, song), "cover"));
    QVERIFY(ArtCache::write(platform::WipeMark(), ArtCache::dir(f.paths, ArtCache::Folder::Remote) + QStringLiteral("/r.img"), "remote"));
    writeFile(f.service.thumbnailCacheDir() + QStringLiteral("/abc-1.jpg"), "frame");
    f.service.mediaFacts().store(song, MediaFacts{{QStringLiteral("size"), QStringLiteral("1 B")}}, MediaFactsCache::stampOf(song));
    // Checked before the wipe, so that the later opposite check proves the facts were forgotten
    // and not merely never stored.
    QVERIFY(f.service.mediaFacts().holds(song));
    f.prefs.clear();
    f.service.forgetAllTraces();
    QVERIFY(!f.service.mediaFacts().holds(song));
    // The folders themselves have to be gone, not just emptied. Writing a cover afterwards must
    // still work, as the next step shows.
    for (const QString &name : {QStringLiteral("audio_art"), QStringLiteral("audio_art_by_path"), QStringLiteral("remote_audio_art"),
                                QStringLiteral("thumbnails")})
        QVERIFY2(!QFileInfo::exists(f.paths.cacheDir() + u'/' + name), qPrintable(name));
    // One file's road: deleting the song forgets its cover.
    QVERIFY(ArtCache::write(platform::WipeMark(), ArtCache::fileForPath(f.paths, song), "cover"));
    QVERIFY(f.service.deleteFile(song).ok());
    QVERIFY(!QFileInfo::exists(ArtCache::fileForPath(f.paths, song)));
}

// The list is rebuilt from the type folders, including subfolders such as Documents/sub, sorted
// newest first, and written to memory and preferences alike. The stored list starts out empty, so
// both entries come from the disk.
void StorageServiceTest::rebuildStoresSortedList()
{
    Fixture f(QStringLiteral("storage-rebuild"));
    const QString older = f.base() + QStringLiteral("/Images/a.png");
    const QString newer = f.base() + QStringLiteral("/Documents/sub/b.txt");
    writeFile(older, "x");
    writeFile(newer, "x");
    setModified(older, QDateTime::currentDateTimeUtc().addSecs(-100));
    awaitTask(f.service.rebuildDownloadedFilesList());
    QCOMPARE(f.service.downloadedFiles(), (QStringList{newer, older}));
    QCOMPARE(f.prefs.getStringList(QString(StorageService::kDownloadedFilesCacheKey)), (QStringList{newer, older}));
}

// The service goes (its owner shut down) while its first load checks the stored list on a worker:
// the rebuild that waited on it ends, and neither the service nor the preferences are touched
// (the sanitizer build sees a touch of the service).
void StorageServiceTest::serviceGoneMidRebuildTouchesNothing()
{
    // Built by hand instead of through Fixture, because the service has to be destroyed while
    // paths and prefs live on.
    const QString root = testsupport::makeScratchDir(QStringLiteral("storage-gone"));
    platform::Paths paths(root);
    platform::PrefsStore prefs;
    // Gives the first load a path to check, so there is work in progress when the service is
    // destroyed.
    prefs.setStringList(QString(StorageService::kDownloadedFilesCacheKey), {root + QStringLiteral("/gone.png")});
    writeFile(root + QStringLiteral("/Downloads/Corvane/Images/a.png"), "x");
    auto service = std::make_unique<StorageService>(paths, prefs);
    // Counts writes to the preferences. It watches prefs, which outlives the service, so it can
    // still be read at the end.
    QSignalSpy stored(&prefs, &platform::PrefsStore::valueChanged);
    bool ended = false;
    auto rebuild = service->rebuildDownloadedFilesList().then([&ended] { ended = true; });
    // (A worker that is quick enough lets the rebuild finish before this: what it stored then stands.)
    service.reset();
    // Taken after the reset, so only writes made once the service is gone count as a failure.
    const qsizetype before = stored.count();
    // Runs the event loop while waiting, which lets the worker's result arrive. A rebuild that
    // never ends makes this time out and fail.
    QTRY_VERIFY(ended);
    QCOMPARE(stored.count(), before);
}

// Finds a file again by its name alone, searching the type folders at any depth.
void StorageServiceTest::alternatePath()
{
    Fixture f(QStringLiteral("storage-alt"));
    const QString b = f.base();
    writeFile(b + QStringLiteral("/Videos/a/b/deep.mp4"), "x");
    writeFile(b + QStringLiteral("/Images/both.jpg"), "x");
    writeFile(b + QStringLiteral("/Documents/both.jpg"), "x");
    writeFile(b + QStringLiteral("/Audio/x/[odd] name.mp3"), "x");
    QCOMPARE(awaitTask(f.service.getAlternateFilePath(QStringLiteral("deep.mp4"))), b + QStringLiteral("/Videos/a/b/deep.mp4"));
    // The name exists in both Images and Documents; the one in Images is chosen.
    QCOMPARE(awaitTask(f.service.getAlternateFilePath(QStringLiteral("both.jpg"))), b + QStringLiteral("/Images/both.jpg"));
    // Only the last part of a full path is used, so a path from a folder that no longer exists
    // still finds deep.mp4.
    QCOMPARE(awaitTask(f.service.getAlternateFilePath(QStringLiteral("/some/old/place/deep.mp4"))),
             b + QStringLiteral("/Videos/a/b/deep.mp4"));
    // Square brackets are wildcard characters in a name filter, so the name has to be compared
    // literally; as a pattern, "[odd]" would match a single letter.
    QCOMPARE(awaitTask(f.service.getAlternateFilePath(QStringLiteral("[odd] name.mp3"))), b + QStringLiteral("/Audio/x/[odd] name.mp3"));
    QCOMPARE(awaitTask(f.service.getAlternateFilePath(QStringLiteral("none.mp4"))), std::nullopt);
    // ".." is a directory entry and not a file name, and must not come back as a path to the
    // parent folder.
    QCOMPARE(awaitTask(f.service.getAlternateFilePath(QStringLiteral(".."))), std::nullopt);
}

void StorageServiceTest::rename_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("expected"); // empty: refused
    QTest::addRow("new name") << "holiday.mp4"
                              << "holiday.mp4";
    // A new name without an extension keeps the old one, so the file does not lose its type.
    QTest::addRow("old extension kept") << "holiday"
                                        << "holiday.mp4";
    // Dropping the slash, colon and asterisk leaves abc.MP4, and the extension ends up in lower
    // case as abc.mp4.
    QTest::addRow("cleaned") << "a/b:c*.MP4"
                             << "abc.mp4";
    QTest::addRow("unchanged") << "clip.mp4"
                               << "clip.mp4";
    // Unlike a save, a rename does not invent a free name: a taken name is refused and both files
    // stay as they were.
    QTest::addRow("taken") << "taken.mp4"
                           << "";
    QTest::addRow("path in the name stays in the folder") << "../../x.mp4"
                                                          << "x.mp4";
}

void StorageServiceTest::rename()
{
    QFETCH(QString, newName);
    QFETCH(QString, expected);
    Fixture f(QStringLiteral("storage-rename"));
    const QString videos = f.base() + QStringLiteral("/Videos");
    const QString clip = videos + QStringLiteral("/clip.mp4");
    writeFile(clip, "clip");
    writeFile(videos + QStringLiteral("/taken.mp4"), "taken");
    const QString other = f.base() + QStringLiteral("/Images/z.png");
    // The list is loaded first, so that the two inserts below are edits to a loaded list.
    awaitTask(f.service.initialize());
    f.service.insertDownloadedFile(clip);
    // z.png is never written to disk; inserting does not check that the file exists. It is there
    // to show where the renamed entry ends up.
    f.service.insertDownloadedFile(other);

    // A refusal is logged as well as returned, and the expected message has to be registered
    // before the call.
    if (expected.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("renaming")));
    const auto result = awaitTask(f.service.renameFile(clip, newName));
    if (expected.isEmpty()) {
        QVERIFY(!result.ok());
        QCOMPARE(readAll(clip), QByteArray("clip"));
        QCOMPARE(readAll(videos + QStringLiteral("/taken.mp4")), QByteArray("taken"));
        return;
    }
    QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().message));
    QCOMPARE(*result, videos + u'/' + expected);
    QCOMPARE(readAll(*result), QByteArray("clip"));
    // The old path must be gone, except in the row where the name does not change.
    QCOMPARE(QFile::exists(clip), *result == clip);
    // The list was clip, other. The renamed entry goes to the end instead of keeping its place,
    // even when the name is unchanged.
    QCOMPARE(f.service.downloadedFiles(), (QStringList{other, *result}));
}

void StorageServiceTest::renameFindsMovedFile()
{
    Fixture f(QStringLiteral("storage-rename-moved"));
    const QString moved = f.base() + QStringLiteral("/Audio/album/song.mp3");
    writeFile(moved, "song");
    // The path given does not exist. The service finds song.mp3 by name in the album folder and
    // renames it there, without moving it back to Audio.
    const auto result = awaitTask(f.service.renameFile(f.base() + QStringLiteral("/Audio/song.mp3"), QStringLiteral("tune")));
    QVERIFY(result.ok());
    QCOMPARE(*result, f.base() + QStringLiteral("/Audio/album/tune.mp3"));
    QCOMPARE(f.service.downloadedFiles(), QStringList{*result});

    // Here the search by name finds nothing either, so the error is NotFound; a file that exists
    // outside the service's folders gives Denied instead.
    QCOMPARE(awaitTask(f.service.renameFile(f.root + QStringLiteral("/nowhere.mp3"), QStringLiteral("x"))).error().code,
             platform::Error::Code::NotFound);

    // Files outside the product's folders are not the service's to rename.
    const QString outside = f.root + QStringLiteral("/elsewhere/private.txt");
    writeFile(outside, "mine");
    QCOMPARE(awaitTask(f.service.renameFile(outside, QStringLiteral("x"))).error().code, platform::Error::Code::Denied);
    QVERIFY(QFile::exists(outside));
}

// The edits are made on bare paths with no files behind them, so this tests the list alone.
void StorageServiceTest::listEdits()
{
    Fixture f(QStringLiteral("storage-edits"));
    awaitTask(f.service.initialize());
    const QString key = QString(StorageService::kDownloadedFilesCacheKey);
    f.service.insertDownloadedFile(QStringLiteral("/a"));
    f.service.insertDownloadedFile(QStringLiteral("/b"));
    // Inserting a path that is already listed moves it to the end instead of adding it twice: /a,
    // /b becomes /b, /a.
    f.service.insertDownloadedFile(QStringLiteral("/a"));
    QCOMPARE(f.service.downloadedFiles(), (QStringList{QStringLiteral("/b"), QStringLiteral("/a")}));
    QCOMPARE(f.prefs.getStringList(key), (QStringList{QStringLiteral("/b"), QStringLiteral("/a")}));
    // The replacement goes to the front and not to the old entry's place: /b, /a becomes /c, /b.
    f.service.replaceDownloadedFile(QStringLiteral("/a"), QStringLiteral("/c"));
    QCOMPARE(f.service.downloadedFiles(), (QStringList{QStringLiteral("/c"), QStringLiteral("/b")}));
    // Replacing changes only the list in memory; the preferences still hold the list from the last
    // insert.
    QCOMPARE(f.prefs.getStringList(key), (QStringList{QStringLiteral("/b"), QStringLiteral("/a")}));
}

QTEST_GUILESS_MAIN(StorageServiceTest)
#include "storageservicetest.moc"
