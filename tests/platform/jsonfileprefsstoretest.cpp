#include "platform/jsonfileprefsstore.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace corvane::platform;

namespace {
const char kWriterArg[] = "--prefs-writer";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeRaw(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

QStringList bigList(int generation)
{
    QStringList list;
    for (int i = 0; i < 40000; ++i)
        list.append(QStringLiteral("generation-%1-entry-%2").arg(generation).arg(i));
    return list;
}

// The child half of the kill test: rewrites a large value forever and says how far it got.
int runWriter(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    JsonFilePrefsStore store(QString::fromLocal8Bit(argv[2]));
    if (!store.load())
        return 2;
    for (int generation = 0;; ++generation) {
        store.setStringList(QStringLiteral("big"), bigList(generation));
        store.setInt(QStringLiteral("generation"), generation);
        if (generation % 4 == 0) {
            if (!store.flush())
                return 3;
            std::printf("%d\n", generation);
            std::fflush(stdout);
        }
    }
}
} // namespace

class JsonFilePrefsStoreTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void roundTripKeepsTypes_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addRow("bool") << QVariant(true);
        QTest::addRow("int") << QVariant(qint64(42));
        QTest::addRow("int beyond double precision") << QVariant(qint64(9007199254740993LL));
        QTest::addRow("negative int") << QVariant(qint64(-7));
        QTest::addRow("whole double") << QVariant(2.0);
        QTest::addRow("fractional double") << QVariant(0.1);
        QTest::addRow("string") << QVariant(QStringLiteral("Grüße \"quoted\" \u2603"));
        QTest::addRow("empty string") << QVariant(QString());
        QTest::addRow("string list") << QVariant(QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")});
        QTest::addRow("empty string list") << QVariant(QStringList());
    }

    void roundTripKeepsTypes()
    {
        QFETCH(QVariant, value);
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        {
            JsonFilePrefsStore store(path);
            QVERIFY(store.load());
            switch (value.typeId()) {
            case QMetaType::Bool: store.setBool(QStringLiteral("k"), value.toBool()); break;
            case QMetaType::LongLong: store.setInt(QStringLiteral("k"), value.toLongLong()); break;
            case QMetaType::Double: store.setDouble(QStringLiteral("k"), value.toDouble()); break;
            case QMetaType::QString: store.setString(QStringLiteral("k"), value.toString()); break;
            case QMetaType::QStringList: store.setStringList(QStringLiteral("k"), value.toStringList()); break;
            }
            QVERIFY(store.flush());
        }
        JsonFilePrefsStore reloaded(path);
        QVERIFY(reloaded.load());
        const QVariant back = reloaded.value(QStringLiteral("k"));
        QCOMPARE(back.typeId(), value.typeId());
        QCOMPARE(back, value);
    }

    void damagedFileStartsEmptyAndIsKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("truncated") << QByteArray("{\"version\":1,\"values\":{\"a\":{\"type\":\"bool\",\"val");
        QTest::addRow("binary garbage") << QByteArray("\x00\xff\xfe garbage", 12);
        QTest::addRow("empty file") << QByteArray();
        QTest::addRow("json array") << QByteArray("[1,2,3]");
    }

    void damagedFileStartsEmptyAndIsKept()
    {
        QFETCH(QByteArray, content);
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        writeRaw(path, content);
        JsonFilePrefsStore store(path);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("damaged")));
        const Status status = store.load();
        QVERIFY(!status);
        QCOMPARE(status.error().code, Error::Code::Corrupt);
        QVERIFY(store.keys().isEmpty());
        QCOMPARE(readAll(path + QStringLiteral(".damaged")), content);

        store.setString(QStringLiteral("after"), QStringLiteral("works"));
        QVERIFY(store.flush());
        QVERIFY(JsonFilePrefsStore::parse(readAll(path)));
    }

    // One text past the cap, whether one string or the items of a list together.
    void valuePastTheCapIsNeitherWrittenNorRead_data()
    {
        QTest::addColumn<QVariant>("big");
        QTest::addRow("string") << QVariant(QString(PrefsStore::kMaxValueChars + 1, u'x'));
        QTest::addRow("string list") << QVariant(QStringList{QString(PrefsStore::kMaxValueChars / 2, u'x'), QString(PrefsStore::kMaxValueChars / 2 + 1, u'y')});
    }

    void valuePastTheCapIsNeitherWrittenNorRead()
    {
        QFETCH(QVariant, big);
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        const bool isList = big.typeId() == QMetaType::QStringList;
        const auto write = [isList](PrefsStore &store, const QVariant &value) {
            return isList ? store.setStringList(QStringLiteral("library"), value.toStringList())
                          : store.setString(QStringLiteral("library"), value.toString());
        };
        const QVariant small = isList ? QVariant(QStringList{QStringLiteral("a")}) : QVariant(QStringLiteral("a"));
        {
            JsonFilePrefsStore store(path);
            QVERIFY(store.load());
            QVERIFY(write(store, small));
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("library not saved: \\d+ characters, past the cap")));
            QVERIFY(!write(store, big));
            QCOMPARE(store.value(QStringLiteral("library")), small);
            QVERIFY(store.flush());
            QCOMPARE(JsonFilePrefsStore::parse(readAll(path))->value(QStringLiteral("library")), small);
        }
        // Written by another program (or an older version): left out, the rest read, the file kept.
        const QByteArray content = JsonFilePrefsStore::serialise({{QStringLiteral("library"), big}, {QStringLiteral("kept"), true}});
        writeRaw(path, content);
        JsonFilePrefsStore store(path);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("library left out: \\d+ characters, past the cap")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("read without library .*oversized")));
        QVERIFY(store.load());
        QCOMPARE(store.keys(), QStringList{QStringLiteral("kept")});
        QCOMPARE(readAll(path + QStringLiteral(".oversized")), content);
    }

    // A file past its cap, as one another program grows while it is read: refused whole, kept.
    void filePastItsCapIsRefused()
    {
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(JsonFilePrefsStore::kMaxFileBytes + 1));
        file.close();
        JsonFilePrefsStore store(path);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("damaged.*larger than")));
        const Status status = store.load();
        QVERIFY(!status);
        QVERIFY(store.keys().isEmpty());
        QCOMPARE(QFileInfo(path + QStringLiteral(".damaged")).size(), JsonFilePrefsStore::kMaxFileBytes + 1);
    }

    void unreadableEntriesAreSkipped()
    {
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        writeRaw(path, "{\"version\":1,\"values\":{"
                       "\"good\":{\"type\":\"int\",\"value\":5},"
                       "\"wrongType\":{\"type\":\"bool\",\"value\":\"yes\"},"
                       "\"unknownType\":{\"type\":\"colour\",\"value\":\"red\"},"
                       "\"badList\":{\"type\":\"stringList\",\"value\":[\"a\",1]},"
                       "\"notAnObject\":7}}");
        JsonFilePrefsStore store(path);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Skipping")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Skipping")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Skipping")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Skipping")));
        QVERIFY(store.load());
        QCOMPARE(store.keys(), QStringList{QStringLiteral("good")});
        QCOMPARE(store.getInt(QStringLiteral("good")), std::optional<qint64>(5));
    }

    void rapidWritesEndWithTheLastOne()
    {
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        {
            JsonFilePrefsStore store(path);
            QVERIFY(store.load());
            for (int i = 0; i < 2000; ++i) {
                store.setInt(QStringLiteral("counter"), i);
                // Read-your-write from memory, whatever the disk is doing.
                QCOMPARE(store.getInt(QStringLiteral("counter")), std::optional<qint64>(i));
            }
            store.setString(QStringLiteral("last"), QStringLiteral("yes"));
            store.remove(QStringLiteral("gone"));
            // No flush: destruction must save what is pending.
        }
        JsonFilePrefsStore reloaded(path);
        QVERIFY(reloaded.load());
        QCOMPARE(reloaded.getInt(QStringLiteral("counter")), std::optional<qint64>(1999));
        QCOMPARE(reloaded.getString(QStringLiteral("last")), std::optional<QString>(QStringLiteral("yes")));
    }

    void removeAndClearReachTheDisk()
    {
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        JsonFilePrefsStore store(path);
        QVERIFY(store.load());
        store.setBool(QStringLiteral("a"), true);
        store.setBool(QStringLiteral("b"), true);
        store.remove(QStringLiteral("a"));
        QVERIFY(store.flush());
        QCOMPARE(JsonFilePrefsStore::parse(readAll(path))->keys(), QStringList{QStringLiteral("b")});
        store.clear();
        QVERIFY(store.flush());
        QVERIFY(JsonFilePrefsStore::parse(readAll(path))->isEmpty());
    }

    // Two stores over one file stand for two processes over one profile (the main window and a
    // detached one). Each step is one store's change, saved at once: "A-fav" removes fav in A,
    // "B+tab" sets tab in B, "A!" clears A. Both loaded the seeded file {keep, fav} first.
    void twoWritersKeepEachOthersSaves_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<quint64>("merges");
        const auto L = [](const char *words) { return QString::fromLatin1(words).split(u' ', Qt::SkipEmptyParts); };
        QTest::newRow("a removal is not brought back") << L("A-fav B+tab") << L("keep tab") << quint64(1);
        // B's change was made over values it read before A's clear: it is dropped, not laid over it.
        QTest::newRow("a clear in the other drops this one's changes") << L("A! B+tab") << L("") << quint64(0);
        QTest::newRow("changes after the other's clear are kept") << L("A! B+tab A+x") << L("x") << quint64(0);
        QTest::newRow("the other's removal reaches the disk") << L("A+x B-keep") << L("fav x") << quint64(1);
        QTest::newRow("later saves keep merging") << L("A-fav B+tab A+x B+tab2 B-keep") << L("tab tab2 x") << quint64(4);
        QTest::newRow("a clear after the other's saves is whole") << L("B+tab A-keep B! B+y") << L("y") << quint64(1);
        QTest::newRow("one writer alone never reads back") << L("A+x A-fav A+y A! A+z") << L("z") << quint64(0);
    }

    void twoWritersKeepEachOthersSaves()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        QFETCH(quint64, merges);
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        {
            JsonFilePrefsStore seed(path);
            QVERIFY(seed.load());
            seed.setString(QStringLiteral("keep"), QStringLiteral("k"));
            seed.setString(QStringLiteral("fav"), QStringLiteral("f"));
        }
        JsonFilePrefsStore a(path);
        JsonFilePrefsStore b(path);
        QVERIFY(a.load());
        QVERIFY(b.load());
        for (const QString &step : steps) {
            JsonFilePrefsStore &store = step.startsWith(u'A') ? a : b;
            const QChar op = step.at(1);
            const QString key = step.mid(2);
            if (op == u'+')
                store.setString(key, step);
            else if (op == u'-')
                store.remove(key);
            else
                store.clear();
            QVERIFY(store.flush());
        }
        const auto onDisk = JsonFilePrefsStore::parse(readAll(path));
        QVERIFY(onDisk);
        QStringList keys = onDisk->keys();
        keys.sort();
        QCOMPARE(keys, expected);
        // The newest value of a key is the one whoever saved it last wrote.
        for (const QString &step : steps) {
            if (step.at(1) == u'+' && expected.contains(step.mid(2)))
                QCOMPARE(onDisk->value(step.mid(2)).toString(), step);
        }
        QCOMPARE(a.mergedSaves() + b.mergedSaves(), merges);
        // A restart over the file sees the same.
        JsonFilePrefsStore restarted(path);
        QVERIFY(restarted.load());
        keys = restarted.keys();
        keys.sort();
        QCOMPARE(keys, expected);
    }

    // "Delete all data" in one process while the other holds the old values in memory: the other's
    // next save writes none of them, its store takes the file's values, and what it changes after
    // that is saved as usual. A restart over the file sees nothing of what was deleted.
    void clearInTheOtherIsNotUndone()
    {
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        {
            JsonFilePrefsStore seed(path);
            QVERIFY(seed.load());
            seed.setStringList(QStringLiteral("favourites"), {QStringLiteral("song")});
            seed.setString(QStringLiteral("history"), QStringLiteral("visited"));
        }
        JsonFilePrefsStore primary(path);
        JsonFilePrefsStore detached(path);
        QVERIFY(primary.load());
        QVERIFY(detached.load());
        QSignalSpy cleared(&detached, &JsonFilePrefsStore::clearedByAnotherProcess);
        primary.clear();
        primary.setBool(QStringLiteral("welcomed"), true);
        QVERIFY(primary.flush());
        // The detached window's copy of the list, one item added to what it read before the wipe.
        detached.setStringList(QStringLiteral("favourites"), {QStringLiteral("song"), QStringLiteral("another")});
        QVERIFY(detached.flush());
        // A change before the store has taken the file's values is of the old ones too.
        detached.setString(QStringLiteral("history"), QStringLiteral("visited again"));
        QVERIFY(detached.flush());
        QTRY_COMPARE(cleared.count(), 1);
        QVERIFY(!detached.contains(QStringLiteral("favourites")));
        QVERIFY(!detached.contains(QStringLiteral("history")));
        QCOMPARE(detached.getBool(QStringLiteral("welcomed")), std::optional<bool>(true));
        detached.setString(QStringLiteral("after"), QStringLiteral("a"));
        QVERIFY(detached.flush());
        primary.setString(QStringLiteral("later"), QStringLiteral("l"));
        QVERIFY(primary.flush());
        JsonFilePrefsStore restarted(path);
        QVERIFY(restarted.load());
        QStringList keys = restarted.keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{QStringLiteral("after"), QStringLiteral("later"), QStringLiteral("welcomed")}));
        QCOMPARE(cleared.count(), 1);
        // A second wipe is seen as one too, by the other store and by one started after the first.
        restarted.clear();
        QVERIFY(restarted.flush());
        primary.setString(QStringLiteral("stale"), QStringLiteral("s"));
        QVERIFY(primary.flush());
        detached.setString(QStringLiteral("stale2"), QStringLiteral("s"));
        QVERIFY(detached.flush());
        QTRY_COMPARE(cleared.count(), 2);
        QVERIFY(JsonFilePrefsStore::parse(readAll(path))->isEmpty());
    }

    // Keys another process owns (the tab list is the primary's): the detached store never writes
    // them, whether it saves whole or over the other's save, and a clear still empties them.
    // Steps as above; "D" is the store that owns "tabs" elsewhere, "P" the primary.
    void keysOwnedElsewhereAreNeverWritten_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("tabs");
        QTest::addColumn<QString>("other");
        const auto L = [](const char *words) { return QString::fromLatin1(words).split(u' ', Qt::SkipEmptyParts); };
        QTest::newRow("the detached saves alone") << L("D+tabs D+other") << QStringLiteral("seed") << QStringLiteral("D+other");
        QTest::newRow("the detached saves last") << L("P+tabs D+tabs D+other") << QStringLiteral("P+tabs") << QStringLiteral("D+other");
        QTest::newRow("the primary saves last") << L("D+tabs D+other P+tabs") << QStringLiteral("P+tabs") << QStringLiteral("D+other");
        QTest::newRow("the detached removes them") << L("D-tabs D+other") << QStringLiteral("seed") << QStringLiteral("D+other");
        QTest::newRow("a clear in the detached empties them") << L("P+tabs D! D+other") << QString() << QStringLiteral("D+other");
    }

    void keysOwnedElsewhereAreNeverWritten()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, tabs);
        QFETCH(QString, other);
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        {
            JsonFilePrefsStore seed(path);
            QVERIFY(seed.load());
            seed.setString(QStringLiteral("tabs"), QStringLiteral("seed"));
        }
        JsonFilePrefsStore primary(path);
        JsonFilePrefsStore detached(path);
        QVERIFY(primary.load());
        QVERIFY(detached.load());
        detached.setKeysOwnedElsewhere({QStringLiteral("tabs")});
        for (const QString &step : steps) {
            JsonFilePrefsStore &store = step.startsWith(u'P') ? primary : detached;
            const QChar op = step.at(1);
            if (op == u'+')
                store.setString(step.mid(2), step);
            else if (op == u'-')
                store.remove(step.mid(2));
            else
                store.clear();
            QVERIFY(store.flush());
        }
        const auto onDisk = JsonFilePrefsStore::parse(readAll(path));
        QVERIFY(onDisk);
        QCOMPARE(onDisk->value(QStringLiteral("tabs")).toString(), tabs);
        QCOMPARE(onDisk->value(QStringLiteral("other")).toString(), other);
        // The detached window still shows its own tabs.
        if (steps.contains(QStringLiteral("D+tabs")))
            QCOMPARE(detached.getString(QStringLiteral("tabs")), std::optional<QString>(QStringLiteral("D+tabs")));
    }

    // A failed save keeps its changes owed: once the file can be written again, the retry lays
    // them over what the other process saved meanwhile.
    void failedMergeIsRetriedWithItsChanges()
    {
        const QString dir = corvane::testsupport::makeScratchDir(QStringLiteral("prefs"));
        const QString path = dir + QStringLiteral("/prefs.json");
        JsonFilePrefsStore a(path);
        JsonFilePrefsStore b(path);
        QVERIFY(a.load());
        QVERIFY(b.load());
        a.setString(QStringLiteral("fromA"), QStringLiteral("a"));
        QVERIFY(a.flush());
        // While B saves, a folder stands where the file was, so the save cannot land; then A's file
        // is back (as a new file, the way a save leaves it).
        const QString aside = dir + QStringLiteral("/aside.json");
        QVERIFY(QFile::rename(path, aside));
        QVERIFY(QDir().mkdir(path));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("not saved")));
        b.setString(QStringLiteral("fromB"), QStringLiteral("b"));
        const Status failed = b.flush();
        QVERIFY(QDir().rmdir(path));
        QVERIFY(QFile::rename(aside, path));
        QVERIFY(!failed);
        QVERIFY(b.flush());
        QStringList keys = JsonFilePrefsStore::parse(readAll(path))->keys();
        keys.sort();
        QCOMPARE(keys, (QStringList{QStringLiteral("fromA"), QStringLiteral("fromB")}));
    }

    void saveFailureIsReported()
    {
        const QString dir = corvane::testsupport::makeScratchDir(QStringLiteral("prefs"));
        writeRaw(dir + QStringLiteral("/file"), "x");
        // The parent "folder" is a file, so nothing can be saved there.
        JsonFilePrefsStore store(dir + QStringLiteral("/file/prefs.json"));
        QVERIFY(store.load());
        QSignalSpy failed(&store, &JsonFilePrefsStore::saveFailed);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("not saved")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("not saved")));
        store.setBool(QStringLiteral("a"), true);
        const Status status = store.flush();
        QVERIFY(!status);
        QCOMPARE(status.error().code, Error::Code::Io);
        QVERIFY(failed.wait());
        QCOMPARE(store.getBool(QStringLiteral("a")), std::optional<bool>(true));
        // Still failing when asked again, never reported as saved.
        QVERIFY(!store.flush());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("lost on exit|not saved")));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("lost on exit|not saved")));
    }

    // The file keeps the restore code: nobody but its owner may read it, whether it is written new,
    // over a file an older version left readable, or kept aside as damaged.
    void savedFileIsOwnerOnly_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("damaged");
        QTest::addRow("a new file") << QByteArray() << false;
        QTest::addRow("over a world-readable file") << JsonFilePrefsStore::serialise({{QStringLiteral("a"), true}}) << false;
        QTest::addRow("a damaged file kept aside") << QByteArray("{broken") << true;
    }

    void savedFileIsOwnerOnly()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, damaged);
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        if (!before.isEmpty()) {
            writeRaw(path, before);
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther));
        }
        JsonFilePrefsStore store(path);
        if (damaged)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("damaged")));
        QCOMPARE(bool(store.load()), !damaged);
        store.setString(QStringLiteral("account.restoreCode"), QStringLiteral("RC-1234"));
        QVERIFY(store.flush());
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QFileDevice::Permissions mode = QFile::permissions(path);
        QVERIFY(mode & QFileDevice::ReadOwner);
        QVERIFY(mode & QFileDevice::WriteOwner);
        QCOMPARE(mode & others, QFileDevice::Permissions());
        if (damaged)
            QCOMPARE(QFile::permissions(path + QStringLiteral(".damaged")) & others, QFileDevice::Permissions());
    }

    // A crash during a save leaves QSaveFile's temporary copy behind; the next start removes it and
    // nothing else that shares the name.
    void staleCopiesAreRemovedAtStart()
    {
        const QString dir = corvane::testsupport::makeScratchDir(QStringLiteral("prefs"));
        const QString path = dir + QStringLiteral("/prefs.json");
        writeRaw(path, JsonFilePrefsStore::serialise({{QStringLiteral("kept"), true}}));
        writeRaw(path + QStringLiteral(".ABC123"), "{\"values\":{\"account.restoreCode\":1}}");
        writeRaw(path + QStringLiteral(".x9Yz0q"), "{}");
        writeRaw(path + QStringLiteral(".damaged"), "{broken");
        writeRaw(dir + QStringLiteral("/other.json.ABC123"), "{}");
        JsonFilePrefsStore store(path);
        QVERIFY(store.load());
        QVERIFY(store.getBool(QStringLiteral("kept")).value_or(false));
        QVERIFY(!QFile::exists(path + QStringLiteral(".ABC123")));
        QVERIFY(!QFile::exists(path + QStringLiteral(".x9Yz0q")));
        QVERIFY(QFile::exists(path + QStringLiteral(".damaged")));
        QVERIFY(QFile::exists(dir + QStringLiteral("/other.json.ABC123")));
    }

    void killedWriterLeavesAWholeFile()
    {
        const QString path = corvane::testsupport::makeScratchDir(QStringLiteral("prefs")) + QStringLiteral("/prefs.json");
        // Each round starts from the file the previous kill left.
        for (int round = 0; round < 3; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kWriterArg), path});
            QVERIFY(child.waitForStarted());
            QByteArray output;
            QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains('\n'), 30000);
            // While saves go on, every read must find a whole version (a save that rewrote the
            // file in place would show half of one); then kill the writer, most likely mid-save.
            QDeadlineTimer deadline(30000);
            int reads = 0;
            while (output.count('\n') < 3 && !deadline.hasExpired()) {
                const auto snapshot = JsonFilePrefsStore::parse(readAll(path));
                QVERIFY2(snapshot, qPrintable(snapshot ? QString() : snapshot.error().message));
                ++reads;
                child.waitForReadyRead(5);
                output += child.readAllStandardOutput();
            }
            QVERIFY(reads > 0);
            child.kill();
            QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 30000);
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            const auto parsed = JsonFilePrefsStore::parse(readAll(path));
            QVERIFY2(parsed, qPrintable(parsed ? QString() : parsed.error().message));
            const qint64 generation = parsed->value(QStringLiteral("generation")).toLongLong();
            const QStringList big = parsed->value(QStringLiteral("big")).toStringList();
            QCOMPARE(big.size(), 40000);
            // Written in the order big, generation: a saved snapshot may sit between the two.
            QVERIFY(big == bigList(int(generation)) || big == bigList(int(generation) + 1));
        }
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], kWriterArg) == 0)
        return runWriter(argc, argv);
    QCoreApplication app(argc, argv);
    JsonFilePrefsStoreTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "jsonfileprefsstoretest.moc"
