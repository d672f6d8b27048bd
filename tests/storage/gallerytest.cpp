/*
 * Exercises the gallery model together with the storage, the locked folder and the PIN gate
 * beneath it, over a scratch folder and a fake secret store. Files are put on disk, the model is
 * reloaded and its rows, messages and side effects are checked. Locking a file takes it from the
 * model through the vault, and the locked folder's controller gives it back once the gate accepts
 * the PIN. The tests await coroutines to their end, but filters and video previews arrive through
 * the event loop and are polled. Real ffmpeg runs make the sample videos.
 */
#include "i18n/applocale.h"
#include "i18n/mediastrings.h"
#include "platform/clock.h"
#include "platform/ffmpegrunner.h"
#include "platform/lifecycle.h"
#include "platform/paths.h"
#include "platform/pingate.h"
#include "platform/prefsstore.h"
#include "platform/securestore.h"
#include "platform/sharesheet.h"
#include "shell/applockgate.h"
#include "storage/gallerymodel.h"
#include "storage/lockedfoldercontroller.h"
#include "storage/mediafactscache.h"
#include "storage/privatevaultstore.h"
#include "storage/storageservice.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/quietviews.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using namespace corvane::storage;
using testsupport::awaitTask;

namespace {

// The object graph a test works on. Members are built in the order written and several keep
// company with earlier ones: the gate takes prefs and secrets, the vault takes the gate and the
// storage. Moving a member above what it is built from would pass on an object that does not exist
// yet. Models and controllers are declared after the Rig in a test, so they are destroyed before
// it.
struct Rig {
    QString root = testsupport::makeScratchDir(QStringLiteral("gallery"));
    platform::Paths paths{root};
    platform::PrefsStore prefs;
    // In place of the system keyring. Tests can look at its entries and make it fail with
    // setFailure.
    platform::FakeSecureStore secrets;
    // The vault and the locked folder's controller are given this same gate, so a PIN set here
    // counts for both.
    platform::PinGate gate{prefs, secrets};
    StorageService storage{paths, prefs};
    PrivateVaultStore vault{paths, prefs, secrets, gate, storage};
    testsupport::NoKeptPrivateTabs noTabs;
    // The sheet of this desktop, which has none.
    platform::UnavailableShareSheet sheet;
    // What makes the video previews: the ffmpeg on PATH.
    platform::FfmpegRunner ffmpeg;
    // Creates the folder if needed and returns the full path. The file is closed when f goes out
    // of scope, so the body is on disk by the time the caller uses the path. The default body is
    // one byte and not real media, so tests using it rely on name and place.
    QString file(const QString &dir, const QString &name, const QByteArray &body = "x")
    {
        QDir().mkpath(dir);
        QFile f(dir + u'/' + name);
        f.open(QIODevice::WriteOnly);
        f.write(body);
        return f.fileName();
    }
};

// A two-second test picture as an mp4.
bool makeVideo(const QString &path)
{
    // There is no -y here, and with -nostdin ffmpeg cannot ask, so an existing file at path makes
    // this return false. The folder must exist beforehand, as ffmpeg does not create it.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                            QStringLiteral("testsrc=size=160x120:rate=5:duration=2"), QStringLiteral("-pix_fmt"),
                                            QStringLiteral("yuv420p"), path});
    // The exit code means something only after a normal exit, so the status is looked at first.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Names are sorted so that tests compare what the model holds, whatever order its rows have.
QStringList names(const GalleryModel &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out.append(m.data(m.index(i), GalleryModel::NameRole).toString());
    out.sort();
    return out;
}

} // namespace

// Each test builds its own Rig. The locale lives in a process-wide instance instead, so a test
// that changes it has to put English back for the others.
class GalleryTest : public QObject {
    Q_OBJECT
private slots:
    // Several tests compare messages with literal English text, so the locale must not come from
    // the machine.
    void initTestCase() { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); }
    void chipsFilter();
    void deleteRemovesTheFile();
    void shareGoesToTheShareSheet();
    void lockedFileLeavesGalleryAndNeedsPin();
    void pinSetUpAndChange();
    void unreachableKeyringIsSaidInTheUsersLanguage_data();
    void unreachableKeyringIsSaidInTheUsersLanguage();
    void appLockAndLockedFolderShareOneCount();
    void tilesGetPreviews();
    void previewsRunTheHandedFfmpeg();
    void lockedVideoLeavesNoTraces();
};

void GalleryTest::chipsFilter()
{
    Rig rig;
    rig.file(rig.paths.imagesDir(), QStringLiteral("a.png"));
    rig.file(rig.paths.videosDir(), QStringLiteral("b.mp4"));
    rig.file(rig.paths.audioDir(), QStringLiteral("c.mp3"));
    // The counterexample: a document must not show up in the gallery even without a filter.
    rig.file(rig.paths.documentsDir(), QStringLiteral("d.pdf"));
    GalleryModel model(rig.storage, rig.vault, rig.paths, rig.sheet, rig.ffmpeg);
    // Listens to the model's signals and reports inconsistent row changes as test failures. It is
    // attached before the first reload so that the first filling is checked too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    awaitTask(model.reload());
    QCOMPARE(names(model), (QStringList{QStringLiteral("a.png"), QStringLiteral("b.mp4"), QStringLiteral("c.mp3")}));
    model.setFilter(QStringLiteral("videos"));
    // Polled, because the new rows need not be there when setFilter returns.
    QTRY_COMPARE(names(model), QStringList{QStringLiteral("b.mp4")});
    model.setFilter(QStringLiteral("images"));
    QTRY_COMPARE(names(model), QStringList{QStringLiteral("a.png")});
}

void GalleryTest::shareGoesToTheShareSheet()
{
    Rig rig;
    // The space shows whether the path reaches the sheet as it is or in an encoded form.
    const QString image = rig.file(rig.paths.imagesDir(), QStringLiteral("a b.png"));
    platform::UnavailableShareSheet none;
    GalleryModel unshared(rig.storage, rig.vault, rig.paths, none, rig.ffmpeg);
    QSignalSpy failures(&unshared, &GalleryModel::message);
    // No share sheet on this desktop: the gallery says so.
    unshared.share(image);
    QCOMPARE(failures.count(), 1);
    // Looked up by its key, so a rewording of the text does not break the test.
    QCOMPARE(failures.at(0).at(0).toString(), i18n::MediaPlayerStrings::get(QStringLiteral("share_failed")));
    {
        // Declared before the model, which works with a reference to it and so must be destroyed
        // first.
        platform::FakeShareSheet sheet;
        GalleryModel model(rig.storage, rig.vault, rig.paths, sheet, rig.ffmpeg);
        QSignalSpy messages(&model, &GalleryModel::message);
        model.share(image);
        QCOMPARE(sheet.requests.size(), 1);
        QCOMPARE(sheet.requests.at(0).files.at(0).path, image);
        // The content is the single byte "x", so this type has to come from the file's name.
        QCOMPARE(sheet.requests.at(0).files.at(0).mimeType, QStringLiteral("image/png"));
        QCOMPARE(messages.count(), 0);
    }
}

void GalleryTest::deleteRemovesTheFile()
{
    Rig rig;
    const QString a = rig.file(rig.paths.imagesDir(), QStringLiteral("a.png"));
    // Same base name in another folder: removing by path must leave this one alone.
    const QString b = rig.file(rig.paths.videosDir(), QStringLiteral("a.mp4"));
    GalleryModel model(rig.storage, rig.vault, rig.paths, rig.sheet, rig.ffmpeg);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    awaitTask(model.reload());
    QVERIFY(model.remove(a));
    QVERIFY(!QFile::exists(a));
    QVERIFY(QFile::exists(b));
    // No reload in between, so remove itself has to drop the row.
    QCOMPARE(names(model), QStringList{QStringLiteral("a.mp4")});
}

void GalleryTest::lockedFileLeavesGalleryAndNeedsPin()
{
    Rig rig;
    const QString photo = rig.file(rig.paths.imagesDir(), QStringLiteral("secret.png"), "pixels");
    GalleryModel model(rig.storage, rig.vault, rig.paths, rig.sheet, rig.ffmpeg);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    awaitTask(model.reload());
    // Both spies start after the reload, so what they count comes from the move.
    QSignalSpy messages(&model, &GalleryModel::message);
    QSignalSpy setUpAsked(&model, &GalleryModel::pinSetupRequested);
    // No PIN yet: refused, said so, and the page asked to set one up for this file.
    QVERIFY(!awaitTask(model.moveToLocked(photo)));
    QCOMPARE(messages.last().at(0).toString(),
             QStringLiteral("Set up a PIN first: nothing moves into the Locked Folder without one"));
    // The request carries the refused file's path, so the page can pick up this very file after
    // set-up.
    QCOMPARE(setUpAsked.count(), 1);
    QCOMPARE(setUpAsked.at(0).at(0).toString(), photo);
    QVERIFY(QFile::exists(photo));
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(rig.vault.lockedFiles().isEmpty());

    // Set on the gate directly; the vault was built with the same one, so the next move is
    // accepted.
    QVERIFY(awaitTask(rig.gate.setUp(QStringLiteral("1357"))).ok());
    QVERIFY(awaitTask(model.moveToLocked(photo)));
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("File moved to Locked Folder"));
    // Checked before and after a reload: first that the row goes at once, then that the file is
    // not found again in the folder listing.
    QCOMPARE(model.rowCount(), 0);
    awaitTask(model.reload());
    QCOMPARE(model.rowCount(), 0);

    LockedFolderController folder(rig.vault, rig.gate, testsupport::lockedFolderOver(rig.noTabs));
    awaitTask(folder.loadNow());
    // With a PIN in place, loading ends at Locked and not at NeedsPin, and the list stays empty
    // until it is entered.
    QCOMPARE(folder.stage(), LockedFolderController::Stage::Locked);
    QVERIFY(folder.files().isEmpty());
    // A single wrong PIN stays below the number that starts a pause, so the right one is accepted
    // directly afterwards.
    QVERIFY(!awaitTask(folder.unlockWith(QStringLiteral("0000"))));
    QCOMPARE(folder.errorText(), QStringLiteral("Incorrect PIN"));
    QVERIFY(folder.files().isEmpty());
    QVERIFY(awaitTask(folder.unlockWith(QStringLiteral("1357"))));
    QCOMPARE(folder.files().size(), 1);
    QCOMPARE(folder.entries().at(0).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("secret.png"));
    // The viewing copy is a separate file on disk. It must not outlive the unlocked state, so
    // lock() has to delete it.
    const QString view = awaitTask(folder.previewCopy(folder.files().at(0)));
    QVERIFY(QFile::exists(view));
    folder.lock();
    QVERIFY(!QFile::exists(view));
    // Locking emptied the list, so the folder must be open again before files() can name anything
    // to restore.
    QVERIFY(awaitTask(folder.unlockWith(QStringLiteral("1357"))));

    // The result is the number of files put back.
    QCOMPARE(awaitTask(folder.restoreFiles(folder.files())), 1);
    awaitTask(model.reload());
    QCOMPARE(names(model), QStringList{QStringLiteral("secret.png")});
    // The file returns to its former folder and name with its bytes unchanged.
    QFile back(rig.paths.imagesDir() + QStringLiteral("/secret.png"));
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("pixels"));

    folder.lock();
    QVERIFY(folder.files().isEmpty());
}

void GalleryTest::unreachableKeyringIsSaidInTheUsersLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::addRow("en") << QStringLiteral("en") << QStringLiteral("The system keyring could not be reached. Try again later.");
    QTest::addRow("de") << QStringLiteral("de") << QStringLiteral("Der Schlüsselbund des Systems ist nicht erreichbar. Versuchen Sie es später erneut.");
    QTest::addRow("ar") << QStringLiteral("ar") << QStringLiteral("تعذّر الوصول إلى سلسلة مفاتيح النظام. حاول مرة أخرى لاحقًا.");
    QTest::addRow("ja") << QStringLiteral("ja") << QStringLiteral("システムのキーリングにアクセスできませんでした。しばらくしてからもう一度お試しください。");
}

void GalleryTest::unreachableKeyringIsSaidInTheUsersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    Rig rig;
    // The PIN must be stored before the fault is switched on, since the store would refuse to take
    // it afterwards.
    QVERIFY(awaitTask(rig.gate.setUp(QStringLiteral("1357"))).ok());
    i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(locale));
    // A failed check returns from the function early; the guard restores English on that path as
    // well.
    const auto english = qScopeGuard([] { i18n::AppLocaleSource::instance().setLocale(i18n::AppLocale(QStringLiteral("en"))); });
    // A fresh start with the keyring's service gone: the backend's words reach the log only.
    const QString raw = QStringLiteral("Keychain: Could not open wallet: no session bus");
    rig.secrets.setFailure(platform::Error{platform::Error::Code::Unavailable, raw});
    LockedFolderController folder(rig.vault, rig.gate, testsupport::lockedFolderOver(rig.noTabs));
    // Must be registered before the call that logs. A warning that never comes fails the test, and
    // the closing $ leaves no room for further words after the raw error.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PIN could not be read: ") + QRegularExpression::escape(raw) + u'$'));
    awaitTask(folder.loadNow());
    // A PIN that cannot be read is not the same as no PIN: NeedsPin here would offer set-up over
    // the one that exists.
    QCOMPARE(folder.stage(), LockedFolderController::Stage::Locked);
    QCOMPARE(folder.errorText(), expected);
    // The PIN entered while it is still gone: the folder stays locked and says the same.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PIN could not be checked: ") + QRegularExpression::escape(raw) + u'$'));
    QVERIFY(!awaitTask(folder.unlockWith(QStringLiteral("1357"))));
    QCOMPARE(folder.stage(), LockedFolderController::Stage::Locked);
    QCOMPARE(folder.errorText(), expected);
    QVERIFY(folder.files().isEmpty());
    // Back again: the right PIN opens it.
    rig.secrets.setFailure(std::nullopt);
    // The same controller without another loadNow, so a failed load must not leave it stuck once
    // the store answers again.
    QVERIFY(awaitTask(folder.unlockWith(QStringLiteral("1357"))));
    QCOMPARE(folder.stage(), LockedFolderController::Stage::Unlocked);
}

void GalleryTest::pinSetUpAndChange()
{
    Rig rig;
    LockedFolderController folder(rig.vault, rig.gate, testsupport::lockedFolderOver(rig.noTabs));
    awaitTask(folder.loadNow());
    QCOMPARE(folder.stage(), LockedFolderController::Stage::NeedsPin);
    // A second screen, open since before any PIN existed.
    LockedFolderController early(rig.vault, rig.gate, testsupport::lockedFolderOver(rig.noTabs));
    awaitTask(early.loadNow());
    QCOMPARE(early.stage(), LockedFolderController::Stage::NeedsPin);
    QVERIFY(!awaitTask(folder.setUp(QStringLiteral("1234"), QStringLiteral("4321"))));
    QCOMPARE(folder.errorText(), QStringLiteral("PINs do not match. Try again."));
    // Both entries agree this time, so it is the PIN itself that is refused, for being too short.
    QVERIFY(!awaitTask(folder.setUp(QStringLiteral("12"), QStringLiteral("12"))));
    QVERIFY(awaitTask(folder.setUp(QStringLiteral("1234"), QStringLiteral("1234"))));
    QCOMPARE(folder.stage(), LockedFolderController::Stage::Unlocked);

    // A wrong current PIN must leave the old one in force; the next line proves it by still
    // changing from 1234.
    QVERIFY(!awaitTask(folder.change(QStringLiteral("9999"), QStringLiteral("5678"), QStringLiteral("5678"))));
    QVERIFY(awaitTask(folder.change(QStringLiteral("1234"), QStringLiteral("5678"), QStringLiteral("5678"))));
    // Set-up left the folder open, so it has to be locked before the old and new PINs can be tried
    // on it.
    folder.lock();
    QVERIFY(!awaitTask(folder.unlockWith(QStringLiteral("1234"))));
    QVERIFY(awaitTask(folder.unlockWith(QStringLiteral("5678"))));

    // The early screen still offers set-up, but setting up never replaces the PIN that exists:
    // it asks for that PIN instead.
    QVERIFY(!awaitTask(early.setUp(QStringLiteral("0000"), QStringLiteral("0000"))));
    // Read from the store itself, to show that the refused set-up wrote nothing.
    QCOMPARE(rig.secrets.entries().value(platform::PinGate::kPinKey), QStringLiteral("5678"));
    QCOMPARE(early.stage(), LockedFolderController::Stage::Locked);
    QVERIFY(awaitTask(early.unlockWith(QStringLiteral("5678"))));
}

namespace {

// A device without biometrics or a system login prompt, which leaves the PIN as the way through
// the app lock.
class NoLocalAuth : public platform::LocalAuth {
public:
    QCoro::Task<bool> isSupported() override { co_return false; }
    QCoro::Task<Outcome> authenticate(QString) override { co_return Outcome::Error; }
};

} // namespace

// One gate for both locks: five wrong PINs on the app lock pause the locked folder too, also
// after a restart over the same stores.
void GalleryTest::appLockAndLockedFolderShareOneCount()
{
    // Handed to nobody, yet the gate's pause follows it. It comes before the Rig, so it is in
    // place when the gate is built and is destroyed after it.
    platform::FakeClock clock;
    Rig rig;
    QVERIFY(awaitTask(rig.gate.setUp(QStringLiteral("2468"))).ok());
    NoLocalAuth auth;
    shell::AppLockSetting setting;
    setting.setEnabled(true);
    platform::FakeLifecycle lifecycle;
    shell::AppLockStatus status{nullptr};
    {
        // The block ends the app lock's life before the restart is played out below.
        shell::AppLockGateState appLock(auth, rig.gate, setting, lifecycle, status);
        awaitTask(appLock.bootstrap());
        QVERIFY(appLock.locked());
        // Uses up exactly the free attempts, so the last wrong PIN is the one that starts the
        // pause.
        for (int i = 0; i < platform::PinGate::kFreeAttempts; ++i)
            awaitTask(appLock.checkPin(QStringLiteral("0000")));
        QVERIFY(appLock.locked());
    }
    // A new gate over the same two stores knows nothing from memory. The failure count checked
    // below can therefore only come from what the first gate saved.
    platform::PinGate afterRestart(rig.prefs, rig.secrets);
    LockedFolderController folder(rig.vault, afterRestart, testsupport::lockedFolderOver(rig.noTabs));
    awaitTask(folder.loadNow());
    QCOMPARE(afterRestart.failures(), platform::PinGate::kFreeAttempts);
    // The right PIN during the pause is not compared, and is told to wait, not that it is wrong.
    clock.advance(1500);
    QVERIFY(!awaitTask(folder.unlockWith(QStringLiteral("2468"))));
    // 1.5 s have passed, so a first pause of 30 s has 28.5 s left, which is shown as 29.
    QCOMPARE(folder.errorText(), QStringLiteral("Too many wrong PINs. Try again in 29 s"));
    QCOMPARE(folder.stage(), LockedFolderController::Stage::Locked);
    // Together with the 1500 ms above this is exactly the first pause. The right PIN must work at
    // that moment, so the attempt made during the pause has not lengthened it.
    clock.advance(platform::PinGate::kFirstPauseMs - 1500);
    QVERIFY(awaitTask(folder.unlockWith(QStringLiteral("2468"))));
    // Success clears the count, so later mistakes start from zero.
    QCOMPARE(afterRestart.failures(), 0);
}

void GalleryTest::tilesGetPreviews()
{
    Rig rig;
    QDir().mkpath(rig.paths.videosDir());
    const QString video = rig.paths.videosDir() + QStringLiteral("/clip.mp4");
    QVERIFY(makeVideo(video));
    // In a URL a bare # begins the fragment, so a preview address built without encoding would
    // lose the end of this name.
    const QString image = rig.file(rig.paths.imagesDir(), QStringLiteral("a b#.png"));
    GalleryModel model(rig.storage, rig.vault, rig.paths, rig.sheet, rig.ffmpeg);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    awaitTask(model.reload());
    // Turns the role's URL back into a local path. An empty string means that the row has no
    // preview yet or that no row has this path.
    const auto previewOf = [&](const QString &path) {
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.data(model.index(i), GalleryModel::PathRole).toString() == path)
                return QUrl(model.data(model.index(i), GalleryModel::PreviewRole).toString()).toLocalFile();
        return QString();
    };
    // An image is its own preview and needs no waiting, unlike the video below.
    QCOMPARE(previewOf(image), image);
    // The picture is made by an ffmpeg process in the background, so the event loop has to run
    // until it appears.
    QTRY_VERIFY_WITH_TIMEOUT(!previewOf(video).isEmpty(), 30000);
    QVERIFY(previewOf(video).startsWith(rig.paths.cacheDir()));
    QFile jpeg(previewOf(video));
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    // The first two bytes of a JPEG, which shows that a picture was written and not just an empty
    // file.
    QVERIFY(jpeg.read(2) == QByteArray("\xFF\xD8"));
}

// A video's preview is made by the runner the grid is handed (the program's one), not by another.
void GalleryTest::previewsRunTheHandedFfmpeg()
{
    Rig rig;
    QDir().mkpath(rig.paths.videosDir());
    QVERIFY(makeVideo(rig.paths.videosDir() + QStringLiteral("/clip.mp4")));
    testsupport::StuckFfmpeg stuck;
    QVERIFY(stuck.isValid());
    // A different runner from rig.ffmpeg, which the sample video did not need either. A model that
    // ignored its argument would never start this program.
    const platform::FfmpegRunner handed(platform::FfmpegPrograms{.ffmpeg = stuck.program()});
    GalleryModel model(rig.storage, rig.vault, rig.paths, rig.sheet, handed);
    awaitTask(model.reload());
    QCOMPARE(model.rowCount(), 1);
    // It is enough that the handed program was started; no finished preview is expected from it.
    QTRY_VERIFY_WITH_TIMEOUT(!stuck.processPath().isEmpty(), 30000);
}

// A video with a thumbnail and measured facts moved into the locked folder: no cache keeps a
// picture or a fact of it, and the grid lets go of it at once.
void GalleryTest::lockedVideoLeavesNoTraces()
{
    Rig rig;
    QDir().mkpath(rig.paths.videosDir());
    const QString video = rig.paths.videosDir() + QStringLiteral("/private.mp4");
    QVERIFY(makeVideo(video));
    // Puts the video on the list of downloads, so the last check has an entry that can disappear.
    rig.storage.insertDownloadedFile(video);
    GalleryModel model(rig.storage, rig.vault, rig.paths, rig.sheet, rig.ffmpeg);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    awaitTask(model.reload());
    QCOMPARE(model.rowCount(), 1);
    // The move must wait for the preview. Without a thumbnail in the cache, finding none
    // afterwards would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!model.data(model.index(0), GalleryModel::PreviewRole).toString().isEmpty(), 30000);
    // Stored with the file's current stamp, as a measured fact would be.
    rig.storage.mediaFacts().store(video, {{QStringLiteral("resolution"), QStringLiteral("160×120")}},
                                   MediaFactsCache::stampOf(video));
    // Searches subfolders too, so the test does not depend on how the cache is laid out.
    const auto imagesUnder = [](const QString &dir) {
        QStringList found;
        QDirIterator it(dir, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    // These two checks make sure that the traces exist before the move that has to remove them.
    QVERIFY(!imagesUnder(rig.paths.cacheDir()).isEmpty());
    QVERIFY(rig.prefs.getString(MediaFactsCache::kCacheKey).value_or(QString()).contains(QStringLiteral("private.mp4")));

    // Without a PIN the move would be refused, as lockedFileLeavesGalleryAndNeedsPin shows.
    QVERIFY(awaitTask(rig.gate.setUp(QStringLiteral("2468"))).ok());
    QVERIFY(awaitTask(model.moveToLocked(video)));
    QCOMPARE(model.rowCount(), 0);
    // Compared with an empty list so that a failure reports the difference, not just a false
    // condition.
    QCOMPARE(imagesUnder(rig.paths.cacheDir()), QStringList());
    // The cache object and its saved text in the preferences are checked separately, as the name
    // could survive in one after leaving the other.
    QVERIFY(!rig.storage.mediaFacts().holds(video));
    QVERIFY(!rig.prefs.getString(MediaFactsCache::kCacheKey).value_or(QString()).contains(QStringLiteral("private.mp4")));
    QVERIFY(!rig.storage.downloadedFiles().contains(video));
}

// No display is needed: previews are checked through model roles and files, never drawn.
QTEST_GUILESS_MAIN(GalleryTest)
#include "gallerytest.moc"
