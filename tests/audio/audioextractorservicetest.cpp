/*
 * Runs extractAudio to its end on small clips and checks the result, the error text and the file
 * it leaves. initTestCase first generates two one-second clips in a scratch directory that the
 * tests share, one with AAC sound and one with PCM. Tests on real media pass a default
 * FfmpegRunner and may read the codec back through codecOf. Tests that need a forced outcome pass
 * a runner whose two programs are both a shell script from writeProgram, which logs its runs
 * beside itself.
 */
#include "audio/audioextractorservice.h"
#include "platform/ffmpegrunner.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

using namespace corvane;
using audio::AudioExtractorService;

// Extraction with the real ffmpeg on generated videos, and with a stand-in program where what ffmpeg
// would do must be forced (a too-small output, a run that must not happen).
class AudioExtractorServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void badInputFailsBeforeAnyRun_data();
    void badInputFailsBeforeAnyRun();
    void copiesTheAudioStream();
    void pcmInMatroskaFallsBackToAac();
    void tooSmallOutputFails_data();
    void tooSmallOutputFails();
    void awkwardFileNamesWork();

private:
    QString writeProgram(const QString &name, int outputBytes);
    QString codecOf(const QString &path);
    QString m_dir;
    QString m_aacVideo;
    QString m_pcmVideo;
};

void AudioExtractorServiceTest::initTestCase()
{
    m_dir = testsupport::makeScratchDir(QStringLiteral("extract"));
    m_aacVideo = m_dir + QStringLiteral("/clip.mp4");
    m_pcmVideo = m_dir + QStringLiteral("/clip.mkv");
    const QStringList sources{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc=duration=1:size=64x64:rate=5"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                              QStringLiteral("-i"), QStringLiteral("sine=duration=1"), QStringLiteral("-c:v"), QStringLiteral("mpeg4")};
    // The sound codec is what sets the two clips apart. A failure here ends the program before any
    // test function, so the tests can take both clips as present.
    QVERIFY(testsupport::runFfmpeg(sources + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"), m_aacVideo}));
    QVERIFY(testsupport::runFfmpeg(sources + QStringList{QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), m_pcmVideo}));
}

QString AudioExtractorServiceTest::writeProgram(const QString &name, int outputBytes)
{
    // Writes outputBytes to its last argument (the output) and notes that it ran.
    const QString path = m_dir + QLatin1Char('/') + name;
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    // The empty loop leaves the last argument in $last whatever options precede it, so the caller
    // has to pass the output path last. The log is appended to, and its absence later proves that
    // the script never started.
    script.write(QStringLiteral("#!/bin/sh\necho run >> '%1.runs'\nfor last; do :; done\nhead -c %2 /dev/zero > \"$last\"\n")
                     .arg(path)
                     .arg(outputBytes)
                     .toUtf8());
    script.close();
    // Without the execute bit the runner could not start the script as a program.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString AudioExtractorServiceTest::codecOf(const QString &path)
{
    // Looks at the first stream, which suits outputs that hold just sound. A probe without streams
    // ends in an empty string, so the comparison fails instead of crashing.
    const platform::FfprobeResult probe = testsupport::awaitTask(platform::FfmpegRunner().probe(path));
    return probe.json.value(QStringLiteral("streams")).toArray().first().toObject().value(QStringLiteral("codec_name")).toString();
}

void AudioExtractorServiceTest::badInputFailsBeforeAnyRun_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("message");
    QTest::addRow("missing") << false << "Input file not found: ";
    QTest::addRow("empty") << true << "Input file is empty: ";
}

void AudioExtractorServiceTest::badInputFailsBeforeAnyRun()
{
    QFETCH(bool, exists);
    QFETCH(QString, message);
    // The flag in the name gives each row its own input, so the file made for the empty row cannot
    // turn up in the missing one.
    const QString input = m_dir + QStringLiteral("/input-%1.mp4").arg(exists);
    if (exists) {
        QFile empty(input);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    // 4096 bytes is more than the size check asks for, so a run could not fail for a small output
    // and pass as a rejected input.
    const QString program = writeProgram(QStringLiteral("never-%1").arg(exists), 4096);
    platform::FfmpegRunner runner(platform::FfmpegPrograms{program, program});
    const auto result = testsupport::awaitTask(
        AudioExtractorService::extractAudio(input, {}, m_dir + QStringLiteral("/out.m4a"), runner));
    QVERIFY(!result.ok());
    QCOMPARE(result.error().message, message + input);
    QVERIFY(!QFile::exists(program + QStringLiteral(".runs")));
}

void AudioExtractorServiceTest::copiesTheAudioStream()
{
    const QString output = m_dir + QStringLiteral("/copied.m4a");
    QList<double> fractions;
    const auto result = testsupport::awaitTask(AudioExtractorService::extractAudio(
        m_aacVideo, [&fractions](double fraction, const QString &) { fractions.append(fraction); }, output, platform::FfmpegRunner()));
    // The message can be evaluated on success too, when there is no error to read, hence the
    // second ok().
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().message));
    QCOMPARE(result.value(), output);
    // The list has to match in full: an extra, repeated or reordered progress report fails.
    QCOMPARE(fractions, QList<double>({0.05, 0.15, 1.0}));
    QCOMPARE(codecOf(output), QStringLiteral("aac"));
}

void AudioExtractorServiceTest::pcmInMatroskaFallsBackToAac()
{
    // An .m4a cannot hold PCM, so the stream copy fails and the audio is re-encoded.
    const QString output = m_dir + QStringLiteral("/from-pcm.m4a");
    const auto result = testsupport::awaitTask(AudioExtractorService::extractAudio(m_pcmVideo, {}, output, platform::FfmpegRunner()));
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().message));
    QCOMPARE(codecOf(output), QStringLiteral("aac"));
}

void AudioExtractorServiceTest::tooSmallOutputFails_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addRow("1023 bytes: empty") << 1023 << false;
    QTest::addRow("1024 bytes") << 1024 << true;
}

void AudioExtractorServiceTest::tooSmallOutputFails()
{
    QFETCH(int, bytes);
    QFETCH(bool, ok);
    // The script succeeds at either size and ignores its input, so the byte count alone decides
    // the row.
    const QString program = writeProgram(QStringLiteral("writes-%1").arg(bytes), bytes);
    platform::FfmpegRunner runner(platform::FfmpegPrograms{program, program});
    const QString output = m_dir + QStringLiteral("/small-%1.m4a").arg(bytes);
    const auto result = testsupport::awaitTask(AudioExtractorService::extractAudio(m_aacVideo, {}, output, runner));
    QCOMPARE(result.ok(), ok);
    if (!ok)
        QCOMPARE(result.error().message, QStringLiteral("Audio extraction produced an empty file."));
    // What a failed run wrote is not left behind.
    QCOMPARE(QFile::exists(output), ok);
}

void AudioExtractorServiceTest::awkwardFileNamesWork()
{
    // Had either name gone through a shell command line, the quotes would have split it and $(...)
    // would have run touch.
    const QString input = m_dir + QStringLiteral("/-in \"quoted\" $(touch pwned-in).mp4");
    const QString output = m_dir + QStringLiteral("/-out \"x\" $(touch pwned-out).m4a");
    QVERIFY(QFile::copy(m_aacVideo, input));
    const auto result = testsupport::awaitTask(AudioExtractorService::extractAudio(input, {}, output, platform::FfmpegRunner()));
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().message));
    QVERIFY(QFileInfo(output).size() >= 1024);
    QVERIFY(!QFile::exists(m_dir + QStringLiteral("/pwned-in")));
    QVERIFY(!QFile::exists(QStringLiteral("pwned-out")));
}

QTEST_GUILESS_MAIN(AudioExtractorServiceTest)
#include "audioextractorservicetest.moc"
