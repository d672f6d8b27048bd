/*
 * Stores subtitles through the static functions of SubtitleCacheService and checks them both
 * through read() and in the files on disk. An entry is a .srt and a .meta file named after a hash
 * of the video's path. The service finds its directory through the global Paths instance, so
 * initTestCase() has to set that before anything else runs. The tests share this directory, so
 * they use video paths of their own or compare its listing before and after.
 */
#include "platform/clock.h"
#include "platform/paths.h"
#include "support/awaittask.h"
#include "support/testsupport.h"
#include "video/subtitlecacheservice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace corvane;
using namespace corvane::video;
using testsupport::awaitTask;

namespace {

// A file that cannot be opened gives an empty text, so a missing entry shows up as a failed
// comparison in the caller.
QString readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

// The per-video subtitle cache: keys, entries, lookups and clearing.
class SubtitleCacheTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keysAreTheExactPath();
    void writeReadAndMeta();
    void blankInputWritesNothing_data();
    void blankInputWritesNothing();
    void ingestAndClear();

private:
    // The global instance is only a pointer to this object, so it is owned here and lives through
    // all the tests.
    std::unique_ptr<platform::Paths> m_paths;
};

void SubtitleCacheTest::initTestCase()
{
    m_paths = std::make_unique<platform::Paths>(testsupport::makeScratchDir(QStringLiteral("subcache")));
    platform::Paths::setInstance(m_paths.get());
}

void SubtitleCacheTest::keysAreTheExactPath()
{
    // The accented letter makes the encoding matter: the key is the SHA-1 of the path's UTF-8
    // bytes, written as 40 hex digits for 20 bytes.
    const QString path = QStringLiteral("/videos/Caf\u00e9 Clip.mp4");
    QCOMPARE(SubtitleCacheService::keyFor(path),
             QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex()));
    QCOMPARE(SubtitleCacheService::keyFor(path).size(), 40);
    // The path is hashed without folding its case, so two spellings are two videos.
    QVERIFY(SubtitleCacheService::keyFor(path) != SubtitleCacheService::keyFor(QStringLiteral("/videos/caf\u00e9 clip.mp4")));
    QCOMPARE(SubtitleCacheService::cacheDir(), m_paths->appDataDir() + QStringLiteral("/subtitles_cache"));
}

void SubtitleCacheTest::writeReadAndMeta()
{
    const QString video = QStringLiteral("/videos/Movie.mkv");
    const QString srt = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHi\n\n");
    awaitTask(SubtitleCacheService::writeSrt(video, QStringLiteral("Movie.en.srt"), srt));
    const std::optional<CachedSubtitle> hit = awaitTask(SubtitleCacheService::read(video));
    QVERIFY(hit);
    QCOMPARE(readAll(hit->file), srt);
    // A path that differs in letter case misses.
    QVERIFY(!awaitTask(SubtitleCacheService::read(QStringLiteral("/videos/movie.mkv"))));

    // The .meta: its members in order, local time with milliseconds, language null.
    const QString meta = readAll(SubtitleCacheService::cacheDir() + QLatin1Char('/') + SubtitleCacheService::keyFor(video)
                                 + QStringLiteral(".meta"));
    // Compared as raw text because a parsed QJsonObject sorts its keys and would hide the order of
    // the members.
    QVERIFY2(meta.startsWith(QStringLiteral("{\"source\":\"Movie.en.srt\",\"savedAt\":\"")), qPrintable(meta));
    QVERIFY(meta.endsWith(QStringLiteral("\",\"language\":null,\"videoPath\":\"/videos/Movie.mkv\"}")));
    const QString savedAt = QJsonDocument::fromJson(meta.toUtf8()).object().value(QStringLiteral("savedAt")).toString();
    // The pattern has to match the whole string, so a zone suffix after the milliseconds would
    // fail here.
    QVERIFY2(QDateTime::fromString(savedAt, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).isValid(), qPrintable(savedAt));

    // A deleted .meta still hits: an entry exists while its .srt does.
    QVERIFY(QFile::remove(SubtitleCacheService::cacheDir() + QLatin1Char('/') + SubtitleCacheService::keyFor(video)
                          + QStringLiteral(".meta")));
    QVERIFY(awaitTask(SubtitleCacheService::read(video)));
}

void SubtitleCacheTest::blankInputWritesNothing_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("text");
    QTest::addRow("blank path") << QStringLiteral(" \t") << QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nA");
    // Qt does not count U+FEFF as a space, so trimming alone would leave this text non-empty; the
    // mark has to be disregarded as well.
    QTest::addRow("blank text") << QStringLiteral("/videos/blank.mp4") << QStringLiteral("\uFEFF \n ");
}

void SubtitleCacheTest::blankInputWritesNothing()
{
    QFETCH(QString, video);
    QFETCH(QString, text);
    // Other tests may have left entries behind, so the listing is compared with itself and not
    // with an empty one.
    const QStringList before = QDir(SubtitleCacheService::cacheDir()).entryList(QDir::Files);
    awaitTask(SubtitleCacheService::writeSrt(video, QStringLiteral("label"), text));
    QCOMPARE(QDir(SubtitleCacheService::cacheDir()).entryList(QDir::Files), before);
    QVERIFY(!awaitTask(SubtitleCacheService::read(video)));
}

void SubtitleCacheTest::ingestAndClear()
{
    const QString video = QStringLiteral("/videos/Show.mp4");
    const QString file = testsupport::makeScratchDir(QStringLiteral("subfile")) + QStringLiteral("/show.ass");
    // The accented letter is given as its two UTF-8 bytes, so the comparison below also catches a
    // change of encoding on the way into the cache.
    const QByteArray ass = "[Script Info]\n\n[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Caf\xc3\xa9\n";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ass);
    // Closing flushes the bytes to disk before the service reads the file.
    f.close();
    // The loaded file's own text becomes the entry, whatever its format.
    awaitTask(SubtitleCacheService::ingestFile(video, file, QStringLiteral("show.ass")));
    const std::optional<CachedSubtitle> hit = awaitTask(SubtitleCacheService::read(video));
    QVERIFY(hit);
    QCOMPARE(readAll(hit->file).toUtf8(), ass);
    awaitTask(SubtitleCacheService::clear(video));
    QVERIFY(!awaitTask(SubtitleCacheService::read(video)));
    // read() goes by the .srt alone, so a leftover .meta would not show there; both files are
    // looked for directly.
    const QString base = SubtitleCacheService::cacheDir() + QLatin1Char('/') + SubtitleCacheService::keyFor(video);
    QVERIFY(!QFile::exists(base + QStringLiteral(".srt")));
    QVERIFY(!QFile::exists(base + QStringLiteral(".meta")));
    // A file that is not UTF-8 is not taken in.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The byte E9 followed by a line feed is no valid UTF-8 sequence. The entry was cleared above,
    // so a hit afterwards could only come from this file.
    f.write("1\n00:00:01,000 --> 00:00:02,000\nCaf\xe9\n");
    f.close();
    awaitTask(SubtitleCacheService::ingestFile(video, file, QStringLiteral("show.srt")));
    QVERIFY(!awaitTask(SubtitleCacheService::read(video)));
}

QTEST_GUILESS_MAIN(SubtitleCacheTest)
#include "subtitlecachetest.moc"
