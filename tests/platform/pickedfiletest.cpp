// A file the user picked, read whole up to a limit off the caller's thread: a regular file by its
// size and by what it gives, a folder, a pipe (with or without a writer) or a device refused with a
// reason, and a read given up the moment its owner stops it.
#include "platform/canceltoken.h"
#include "platform/pickedfile.h"
#include "support/heldpipe.h"
#include "support/heldreads.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::platform;
using namespace Qt::StringLiterals;
using Outcome = PickedFileRead::Outcome;

namespace {

// Small enough that the rows can build a file exactly at the limit (16 bytes) and one just past it
// (17).
constexpr qint64 kLimit = 16;

} // namespace

class PickedFileTest : public QObject {
    Q_OBJECT
private slots:
    void readsWhatThePathNames_data();
    void readsWhatThePathNames();
    void readsOnAWorker();
    void stopsWithItsOwner();
};

void PickedFileTest::readsWhatThePathNames_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("outcome");
    const QByteArray atTheLimit(kLimit, 'a');
    QTest::addRow("a file at the limit") << u"file"_s << atTheLimit << int(Outcome::Read);
    QTest::addRow("a file one byte past") << u"file"_s << atTheLimit + 'b' << int(Outcome::TooLarge);
    QTest::addRow("an empty file") << u"file"_s << QByteArray() << int(Outcome::Read);
    QTest::addRow("a link to a file") << u"link"_s << atTheLimit << int(Outcome::Read);
    // The bytes are within the limit, so only the kind of thing the path names can be the reason
    // for the refusal.
    QTest::addRow("a pipe with a writer") << u"pipe"_s << atTheLimit << int(Outcome::Unreadable);
    // Opening a pipe for reading normally blocks until a writer opens it, so a read that did so
    // would hang here instead of failing.
    QTest::addRow("a pipe no writer has opened yet") << u"lonely pipe"_s << QByteArray() << int(Outcome::Unreadable);
    // /dev/zero reports no size but never ends, so a check of the size alone would let it through.
    QTest::addRow("a link to an endless device") << u"zero"_s << QByteArray() << int(Outcome::Unreadable);
    // /dev/null ends at once, just like the empty file above, yet it has to be refused and not
    // read as zero bytes.
    QTest::addRow("a link to an empty device") << u"null"_s << QByteArray() << int(Outcome::Unreadable);
    QTest::addRow("a folder") << u"folder"_s << QByteArray() << int(Outcome::Unreadable);
    // No branch of the test makes anything for this kind, so the path names nothing in the new
    // folder.
    QTest::addRow("a file gone before it was read") << u"gone"_s << QByteArray() << int(Outcome::Unreadable);
}

void PickedFileTest::readsWhatThePathNames()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(int, outcome);
    QTemporaryDir folder;
    QString path = folder.filePath(u"picked"_s);
    // Stays -1 for the kinds that hold no descriptor; for a pipe it is kept open until the read
    // has returned.
    int writer = -1;
    if (kind == u"file" || kind == u"link") {
        // Lives only in this block: its destructor flushes and closes the file, so the bytes are
        // on disk before the read looks at its size.
        QFile file(kind == u"file" ? path : folder.filePath(u"target"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        if (kind == u"link")
            QVERIFY(QFile::link(file.fileName(), path));
    } else if (kind == u"pipe") {
        writer = testsupport::heldPipe(path, bytes);
        QVERIFY(writer >= 0);
    } else if (kind == u"lonely pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == u"zero" || kind == u"null") {
        // The kind doubles as the device name: "zero" links to /dev/zero.
        QVERIFY(QFile::link(u"/dev/"_s + kind, path));
    } else if (kind == u"folder") {
        path = folder.path();
    }
    std::atomic_bool stopped{false};
    const PickedFileRead read = readPickedFile(path, kLimit, stopped);
    // Closed before the comparisons, because a failing one returns from the function at once.
    if (writer >= 0)
        ::close(writer);
    QCOMPARE(int(read.outcome), outcome);
    // An outcome other than Read carries no bytes: the 17-byte file gives an empty array, not its
    // first 16 bytes.
    QCOMPARE(read.bytes, outcome == int(Outcome::Read) ? bytes : QByteArray());
    // The error text is set for Unreadable and for no other outcome, so TooLarge comes without
    // one.
    QCOMPARE(read.error.isEmpty(), outcome != int(Outcome::Unreadable));
    // The match on "pipe" takes in "lonely pipe" too. The folder and the missing file need some
    // error text, but not this one.
    if (kind.contains(u"pipe") || kind == u"zero" || kind == u"null")
        QVERIFY2(read.error.contains(u"not a regular file"_s), qPrintable(read.error));
}

// The read runs on the thread pool: the caller's thread turns its events while it is held.
void PickedFileTest::readsOnAWorker()
{
    QTemporaryDir folder;
    QFile file(folder.filePath(u"picked.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{}") == 2);
    file.close();
    // Made before the read starts; otherwise the worker could finish before the checks that it is
    // still waiting.
    testsupport::HeldReads held;
    bool done = false;
    PickedFileRead read;
    // Everything is passed as a parameter, not captured: the lambda object is gone after this
    // statement, while the parameters live in the coroutine's frame across the co_await.
    auto reading = [](QString path, PickedFileRead &read, bool &done) -> QCoro::Task<> {
        auto picked = readPickedFileOffThread(std::move(path), kLimit, CancelToken());
        read = co_await std::move(picked);
        done = true;
    }(file.fileName(), read, done);
    QTRY_COMPARE(held.started(), 1);
    QVERIFY(held.thread() != QThread::currentThread());
    QVERIFY(!done);
    held.release();
    QTRY_VERIFY(done);
    QCOMPARE(int(read.outcome), int(Outcome::Read));
    QCOMPARE(read.bytes, QByteArray("{}"));
}

// The owner's stop ends the wait at once, while the worker is still held; the worker, let go, reads
// nothing.
void PickedFileTest::stopsWithItsOwner()
{
    QTemporaryDir folder;
    QFile file(folder.filePath(u"picked.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{}") == 2);
    file.close();
    testsupport::HeldReads held;
    CancelToken stop;
    bool done = false;
    // Begins as Read, so Stopped can be found below only if the coroutine has written it.
    PickedFileRead read{.outcome = Outcome::Read, .bytes = {}, .error = {}};
    auto reading = [](QString path, CancelToken stop, PickedFileRead &read, bool &done) -> QCoro::Task<> {
        auto picked = readPickedFileOffThread(std::move(path), kLimit, stop);
        read = co_await std::move(picked);
        done = true;
    }(file.fileName(), stop, read, done);
    QTRY_COMPARE(held.started(), 1);
    QVERIFY(!done);
    // Cancelled while the read is held. Releasing it first would let the read finish, and a stop
    // that waits for the worker would go unnoticed.
    stop.cancel();
    QTRY_VERIFY(done);
    QCOMPARE(int(read.outcome), int(Outcome::Stopped));
    QVERIFY(read.bytes.isEmpty());
    held.release();
}

QTEST_GUILESS_MAIN(PickedFileTest)
#include "pickedfiletest.moc"
