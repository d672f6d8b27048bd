// A file the user picked, read whole up to a limit off the caller's thread: a regular file by its
// size, a pipe, a device or a growing file by what it gives, a folder refused, and a pipe that never
// ends given up the moment its owner stops it, its worker ending and closing it.
#include "platform/canceltoken.h"
#include "platform/pickedfile.h"
#include "support/heldpipe.h"
#include "support/heldreads.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include <sys/ioctl.h>

using namespace corvane;
using namespace corvane::platform;
using namespace Qt::StringLiterals;
using Outcome = PickedFileRead::Outcome;

namespace {

constexpr qint64 kLimit = 16;

} // namespace

class PickedFileTest : public QObject {
    Q_OBJECT
private slots:
    void readsWhatThePathNames_data();
    void readsWhatThePathNames();
    void readsOnAWorker();
    void endlessPipeStopsWithItsOwner();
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
    QTest::addRow("a pipe at the limit, then closed") << u"pipe"_s << atTheLimit << int(Outcome::Read);
    QTest::addRow("a pipe one byte past") << u"pipe"_s << atTheLimit + 'b' << int(Outcome::TooLarge);
    QTest::addRow("a link to an endless device") << u"zero"_s << QByteArray() << int(Outcome::TooLarge);
    QTest::addRow("a folder") << u"folder"_s << QByteArray() << int(Outcome::Unreadable);
    QTest::addRow("a file gone before it was read") << u"gone"_s << QByteArray() << int(Outcome::Unreadable);
}

void PickedFileTest::readsWhatThePathNames()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(int, outcome);
    QTemporaryDir folder;
    QString path = folder.filePath(u"picked"_s);
    int writer = -1;
    if (kind == u"file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    } else if (kind == u"pipe") {
        writer = testsupport::heldPipe(path, bytes);
        QVERIFY(writer >= 0);
    } else if (kind == u"zero") {
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    } else if (kind == u"folder") {
        path = folder.path();
    }
    std::atomic_bool stopped{false};
    PickedFileRead read;
    if (writer >= 0) {
        // The writer lets the pipe go once the reader holds it open, so that it reads to its end.
        QThread *reading = QThread::create([&] { read = readPickedFile(path, kLimit, stopped); });
        reading->start();
        QTRY_VERIFY(testsupport::openHolders(path) == 2 || reading->isFinished());
        ::close(writer);
        QVERIFY(reading->wait());
        delete reading;
    } else {
        read = readPickedFile(path, kLimit, stopped);
    }
    QCOMPARE(int(read.outcome), outcome);
    QCOMPARE(read.bytes, outcome == int(Outcome::Read) ? bytes : QByteArray());
    QCOMPARE(read.error.isEmpty(), outcome != int(Outcome::Unreadable));
}

// The read runs on the thread pool: the caller's thread turns its events while it is held.
void PickedFileTest::readsOnAWorker()
{
    QTemporaryDir folder;
    QFile file(folder.filePath(u"picked.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{}") == 2);
    file.close();
    testsupport::HeldReads held;
    bool done = false;
    PickedFileRead read;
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

// A pipe whose writer neither writes nor closes: the owner's stop ends the wait at once, and the
// worker lets the pipe go.
void PickedFileTest::endlessPipeStopsWithItsOwner()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"endless"_s);
    const int writer = testsupport::heldPipe(path, "[");
    QVERIFY(writer >= 0);
    CancelToken stop;
    bool done = false;
    PickedFileRead read{.outcome = Outcome::Read, .bytes = {}, .error = {}};
    auto reading = [](QString path, CancelToken stop, PickedFileRead &read, bool &done) -> QCoro::Task<> {
        auto picked = readPickedFileOffThread(std::move(path), kLimit, stop);
        read = co_await std::move(picked);
        done = true;
    }(path, stop, read, done);
    // The worker holds the pipe open and has taken what was written.
    int waiting = 0;
    QTRY_VERIFY(testsupport::openHolders(path) == 2 && ::ioctl(writer, FIONREAD, &waiting) == 0 && waiting == 0);
    QVERIFY(!done);
    stop.cancel();
    QTRY_VERIFY(done);
    QCOMPARE(int(read.outcome), int(Outcome::Stopped));
    QTRY_COMPARE(testsupport::openHolders(path), 1);
    ::close(writer);
}

QTEST_GUILESS_MAIN(PickedFileTest)
#include "pickedfiletest.moc"
