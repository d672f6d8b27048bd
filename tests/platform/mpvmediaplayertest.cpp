/*
 * Plays short generated tones through the libmpv player and checks loading, seeking, playing to
 * the end, option mapping, refused sources and the time before a core exists. The tests share one
 * scratch directory and one tone, made once at the start, while players are made anew in each
 * test. A load or seek returns a task that is awaited; state and position changes after that are
 * polled while the event loop runs. A scripted HTTP server on this machine records requests, which
 * shows both what a network load sends and that a local file causes none. Qt Test runs the slots
 * in the order they are declared, and the library test depends on that.
 */
#include "platform/mediaplayer.h"
#include "platform/mpvmediaplayer.h"
#include "platform/videoplayer.h"
#include "support/awaittask.h"
#include "support/mediafixtures.h"
#include "support/scriptedhttpserver.h"
#include "support/testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <clocale>

using namespace corvane;
using platform::MediaSource;
using platform::MpvMediaPlayer;
using platform::PlayerBuffering;
using platform::ProcessingState;

// QTest::addColumn and QFETCH carry values as QVariant, so the types used as columns must be known
// to the meta-type system.
Q_DECLARE_METATYPE(corvane::platform::PlayerBuffering)
Q_DECLARE_METATYPE(corvane::platform::MediaSource)

// The libmpv back-end, silent (ao=null), on tones made by ffmpeg.
class MpvMediaPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // First: no player of this process has started a core before it.
    void theLibraryOpensWithTheFirstCore();
    void theLocaleIsPutBackAndTheBackEndsMakePlayers();
    void fixedOptions();
    void bufferingTableMapsToCacheOptions_data();
    void bufferingTableMapsToCacheOptions();
    void everyWayOfOpeningAFilePlaysToTheEnd_data();
    void everyWayOfOpeningAFilePlaysToTheEnd();
    void restartsAfterTheEndBySeeking();
    void startsAtTheInitialPosition();
    void refusesSourcesOtherThanFilesAndHttp_data();
    void refusesSourcesOtherThanFilesAndHttp();
    void missingFileFailsTheLoad();
    void networkSourceSendsHeadersAndWhitelistsProtocols();
    void localPlaylistNamingTheNetworkReachesNothing_data();
    void localPlaylistNamingTheNetworkReachesNothing();
    void anAudioPlayerMakesItsCoreOnFirstLoad();

private:
    // An empty argument gives the default buffering table, the same one the "fade player" row
    // checks.
    std::unique_ptr<MpvMediaPlayer> makePlayer(PlayerBuffering buffering = {});
    // Tests also write their own files here, under names that differ from the tone's.
    QString m_dir;
    // One second long and not changed after initTestCase, so the tests can share it.
    QString m_tone;
};

void MpvMediaPlayerTest::initTestCase()
{
    m_dir = testsupport::makeScratchDir(QStringLiteral("mpv"));
    // The space in the name is useful: the same file is opened as a path and as a URL, where a
    // space has to be encoded.
    m_tone = m_dir + QStringLiteral("/tone one.mp3");
    QVERIFY(testsupport::makeTone(m_tone, 1.0));
    // libmpv refuses to create a handle unless LC_NUMERIC is "C", so this comes before the first
    // player.
    platform::useCNumericLocale();
}

std::unique_ptr<MpvMediaPlayer> MpvMediaPlayerTest::makePlayer(PlayerBuffering buffering)
{
    auto player = std::make_unique<MpvMediaPlayer>(MpvMediaPlayer::Options{buffering, QStringLiteral("null")});
    // An invalid player is still returned, after a warning; the caller's own checks then fail the
    // test. Tests that look at hasCore() build their player directly instead of coming through
    // here.
    if (!player->isValid())
        qWarning("no mpv handle");
    return player;
}

// libmpv, and the FFmpeg libraries it links, are loaded only once a player starts its core: a
// process that plays nothing, the browser at start among them, carries none of them.
void MpvMediaPlayerTest::theLibraryOpensWithTheFirstCore()
{
    const auto mpvLoaded = [] { return !testsupport::loadedObjects().filter(QStringLiteral("libmpv.so")).isEmpty(); };
    // Proves that the list of loaded objects works. If it were empty, the checks that libmpv is
    // absent would pass without meaning anything.
    QVERIFY2(testsupport::loadedObjects().filter(QStringLiteral("libQt6Core.so")).size() == 1,
             qPrintable(testsupport::loadedObjects().join(u' ')));
    QVERIFY(!mpvLoaded());
    // Making the back-end table and a player from it must not load the library either.
    const std::unique_ptr<platform::MediaPlayer> made = platform::mpvPlayerBackends().audio({});
    QVERIFY(made);
    QVERIFY(!mpvLoaded());
    // A second player, because this one has to load a file and names the null output for it.
    auto player = std::make_unique<MpvMediaPlayer>(MpvMediaPlayer::Options{{}, QStringLiteral("null")});
    QVERIFY(testsupport::awaitTask(player->load(MediaSource::file(m_tone))).ok());
    QVERIFY(player->hasCore());
    QVERIFY(mpvLoaded());
}

void MpvMediaPlayerTest::theLocaleIsPutBackAndTheBackEndsMakePlayers()
{
    // Qt's application object takes LC_NUMERIC from the environment (C.UTF-8 under the tests).
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    // The locale was changed on the line above so that this call has something to undo;
    // initTestCase had already set "C", and the check would otherwise pass without it.
    platform::useCNumericLocale();
    // A null locale name asks for the current setting and changes nothing.
    QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
    // libmpv's audio factory makes libmpv players; the table of none makes nothing.
    const std::unique_ptr<platform::MediaPlayer> made = platform::mpvPlayerBackends().audio({});
    // The factory returns the base type, so the cast shows which player is behind it.
    QVERIFY(qobject_cast<MpvMediaPlayer *>(made.get()));
    QVERIFY(!platform::PlayerBackends::none().audio({}));
    QVERIFY(!platform::PlayerBackends::none().video(MediaSource::file(m_tone)));
}

// Reads back options that the test never passed in, so the values come from the player itself.
// mpv's "options/" prefix reads an option's value. Together they keep video, the youtube-dl hook,
// user scripts and the user's configuration out of the player, and make seeks exact.
void MpvMediaPlayerTest::fixedOptions()
{
    auto player = makePlayer();
    QVERIFY(player->isValid());
    QCOMPARE(player->option(QStringLiteral("options/vid")), QStringLiteral("no"));
    QCOMPARE(player->option(QStringLiteral("options/ytdl")), QStringLiteral("no"));
    QCOMPARE(player->option(QStringLiteral("options/load-scripts")), QStringLiteral("no"));
    QCOMPARE(player->option(QStringLiteral("options/config")), QStringLiteral("no"));
    QCOMPARE(player->option(QStringLiteral("options/hr-seek")), QStringLiteral("yes"));
    QCOMPARE(player->option(QStringLiteral("options/load-unsafe-playlists")), QStringLiteral("no"));
    // No built-in script (and no script thread) in a player whose key bindings are off.
    for (const char *script : {"options/load-stats-overlay", "options/load-osd-console", "options/load-auto-profiles"})
        QCOMPARE(player->option(QString::fromLatin1(script)), QStringLiteral("no"));
}

// Maps milliseconds to the seconds mpv uses, which it prints with six decimals: a maxBufferMs of
// 180000 is read back as "cache-secs=180.000000". The strings are compared as text, so the
// decimals matter.
void MpvMediaPlayerTest::bufferingTableMapsToCacheOptions_data()
{
    QTest::addColumn<PlayerBuffering>("buffering");
    QTest::addColumn<QStringList>("expected"); // name=value as mpv reads them back
    const auto list = [](std::initializer_list<const char *> items) {
        QStringList out;
        for (const char *item : items)
            out.append(QString::fromLatin1(item));
        return out;
    };
    // The two playback thresholds differ on purpose: the expected cache-pause-wait is 2.000000,
    // which comes from bufferForPlaybackMs (2000) and not from the 5000 for after a rebuffer.
    PlayerBuffering main;
    main.minBufferMs = 60000;
    main.maxBufferMs = 180000;
    main.bufferForPlaybackMs = 2000;
    main.bufferForPlaybackAfterRebufferMs = 5000;
    // With time put before size, this row expects a byte limit of 1 GiB (1073741824), against 150
    // MiB (157286400) in the fade row.
    main.preferTimeOverSizeThresholds = true;
    main.preferredForwardBufferMs = 60000;
    main.canUseNetworkWhilePaused = true;
    // Nothing is set here, so a change to the struct's defaults shows up in this row.
    PlayerBuffering fade; // the defaults are the second player's table
    QTest::addRow("main player") << main
                                 << list({"demuxer-readahead-secs=60.000000", "cache-secs=180.000000",
                                          "cache-pause=yes", "cache-pause-initial=yes",
                                          "cache-pause-wait=2.000000", "demuxer-max-bytes=1073741824",
                                          "demuxer-max-back-bytes=0"});
    QTest::addRow("fade player") << fade
                                 << list({"demuxer-readahead-secs=15.000000", "cache-secs=30.000000",
                                          "cache-pause=yes", "cache-pause-initial=yes",
                                          "cache-pause-wait=0.800000", "demuxer-max-bytes=157286400",
                                          "demuxer-max-back-bytes=0"});
}

void MpvMediaPlayerTest::bufferingTableMapsToCacheOptions()
{
    QFETCH(PlayerBuffering, buffering);
    QFETCH(QStringList, expected);
    auto player = makePlayer(buffering);
    QVERIFY(player->isValid());
    QStringList actual;
    for (const QString &line : std::as_const(expected)) {
        // The expected line supplies the option's name: "cache-secs=180.000000" gives
        // "cache-secs", whose value is then read from the player.
        const QString name = line.section(QLatin1Char('='), 0, 0);
        actual.append(name + QLatin1Char('=') + player->option(QStringLiteral("options/") + name));
    }
    // Comparing whole "name=value" lists makes a failure show which option differs.
    QCOMPARE(actual, expected);
}

void MpvMediaPlayerTest::everyWayOfOpeningAFilePlaysToTheEnd_data()
{
    // The kind travels as an int and is cast back in the test.
    QTest::addColumn<int>("kind");
    QTest::addRow("path") << int(MediaSource::Kind::FilePath);
    QTest::addRow("file URL") << int(MediaSource::Kind::FileUrl);
    QTest::addRow("generic demuxer") << int(MediaSource::Kind::FileDemuxer);
}

void MpvMediaPlayerTest::everyWayOfOpeningAFilePlaysToTheEnd()
{
    QFETCH(int, kind);
    auto player = makePlayer();
    // Set up before the load, so that the first state it records is the one the load begins with.
    QSignalSpy states(player.get(), &platform::MediaPlayer::processingStateChanged);
    const platform::Status loaded =
        testsupport::awaitTask(player->load(MediaSource::file(m_tone, MediaSource::Kind(kind))));
    // The message may be evaluated on success too, so error() is asked only when the load failed.
    QVERIFY2(loaded.ok(), qPrintable(loaded.ok() ? QString() : loaded.error().message));
    // On a busy machine the engine may still be filling its read-ahead when the file is open.
    QTRY_COMPARE(player->processingState(), ProcessingState::Ready);
    QVERIFY(!player->playing()); // loaded paused
    QVERIFY(player->durationMs().has_value());
    // Encoded audio need not be exactly as long as the tone it was made from, so 901 to 1099 ms is
    // accepted.
    QVERIFY(qAbs(*player->durationMs() - 1000) < 100);
    QSignalSpy positions(player.get(), &platform::MediaPlayer::positionChanged);
    player->play();
    QVERIFY(player->playing());
    // The tone lasts a second, but a busy machine may need longer than the macro's default wait.
    QTRY_COMPARE_WITH_TIMEOUT(player->processingState(), ProcessingState::Completed, 10000);
    QVERIFY(!player->playing());
    // At the end the position stays near the end and does not fall back to zero.
    QVERIFY(player->positionMs() > 800);
    // It played through: positions on the way, not only the end.
    QVERIFY(std::any_of(positions.cbegin(), positions.cend(), [](const QList<QVariant> &args) {
        // Takes a position well inside the tone. A player that jumped from 0 straight to 1000
        // would have no value between 100 and 900.
        const qint64 ms = args.first().toLongLong();
        return ms > 100 && ms < 900;
    }));
    QCOMPARE(states.first().first().value<ProcessingState>(), ProcessingState::Loading);
}

void MpvMediaPlayerTest::restartsAfterTheEndBySeeking()
{
    auto player = makePlayer();
    QVERIFY(testsupport::awaitTask(player->load(MediaSource::file(m_tone))).ok());
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->processingState(), ProcessingState::Completed, 10000);
    // The seek is awaited before play(), so that playback starts again from the beginning and not
    // from the end.
    QVERIFY(testsupport::awaitTask(player->seek(0)).ok());
    player->play();
    // The old Completed state must be gone at once. If it lingered, the wait for the second end
    // below could pass on the first one.
    QVERIFY(player->processingState() != ProcessingState::Completed);
    // Shows that sound is really moving on again before the end is awaited a second time.
    QTRY_VERIFY_WITH_TIMEOUT(player->playing() && player->positionMs() > 100, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(player->processingState(), ProcessingState::Completed, 10000);
}

void MpvMediaPlayerTest::startsAtTheInitialPosition()
{
    // The shared tone is too short for a start at 3000 ms, so this test makes one of five seconds.
    const QString longer = m_dir + QStringLiteral("/five.ogg");
    QVERIFY(testsupport::makeTone(longer, 5.0));
    auto player = makePlayer();
    // The second argument is the start position in milliseconds, which leaves about two seconds to
    // play.
    QVERIFY(testsupport::awaitTask(player->load(MediaSource::file(longer), 3000)).ok());
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(player->positionMs() > 3000, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(player->processingState(), ProcessingState::Completed, 10000);
}

void MpvMediaPlayerTest::refusesSourcesOtherThanFilesAndHttp_data()
{
    QTest::addColumn<MediaSource>("source");
    QTest::addRow("ftp") << MediaSource::network(QUrl(QStringLiteral("ftp://127.0.0.1/a.mp3")));
    QTest::addRow("data") << MediaSource::network(QUrl(QStringLiteral("data:audio/mp3;base64,AAAA")));
    // A path has to be absolute; "a.mp3" would depend on the working directory.
    QTest::addRow("relative path") << MediaSource::file(QStringLiteral("a.mp3"));
    QTest::addRow("protocol-like path") << MediaSource::file(QStringLiteral("lavf://file:/etc/passwd"));
    // The kind says file URL while the address says http. The url field is replaced after the
    // source is made, so the player has to check the scheme itself and cannot rely on the kind.
    QTest::addRow("http as file URL") << [] {
        MediaSource s = MediaSource::file(QStringLiteral("/x.mp3"), MediaSource::Kind::FileUrl);
        s.url = QUrl(QStringLiteral("http://127.0.0.1/x.mp3"));
        return s;
    }();
}

void MpvMediaPlayerTest::refusesSourcesOtherThanFilesAndHttp()
{
    QFETCH(MediaSource, source);
    auto player = makePlayer();
    QSignalSpy states(player.get(), &platform::MediaPlayer::processingStateChanged);
    const platform::Status loaded = testsupport::awaitTask(player->load(source));
    QVERIFY(!loaded.ok());
    // These sources are malformed or of an unsupported scheme, which is Invalid; a readable
    // playlist that names the network gets Denied in a later test.
    QCOMPARE(loaded.error().code, platform::Error::Code::Invalid);
    QCOMPARE(states.count(), 0); // refused before anything was opened
}

void MpvMediaPlayerTest::missingFileFailsTheLoad()
{
    auto player = makePlayer();
    const platform::Status loaded = testsupport::awaitTask(player->load(MediaSource::file(m_dir + QStringLiteral("/gone.mp3"))));
    QVERIFY(!loaded.ok());
    // A failed load must end in Idle and not leave the player in Loading.
    QCOMPARE(player->processingState(), ProcessingState::Idle);
}

void MpvMediaPlayerTest::networkSourceSendsHeadersAndWhitelistsProtocols()
{
    // The server hands out the bytes of the shared tone, so the network load plays real audio.
    QFile tone(m_tone);
    QVERIFY(tone.open(QIODevice::ReadOnly));
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    server.serve("/tone.mp3", testsupport::ScriptedResponse::ok(tone.readAll(), "audio/mpeg"));
    auto player = makePlayer();
    // The extra header travels with the source, and the server's record shows whether it was sent.
    const platform::Status loaded = testsupport::awaitTask(
        player->load(MediaSource::network(server.url("/tone.mp3"), {{"X-Corvane-Test", "one"}})));
    QVERIFY2(loaded.ok(), qPrintable(loaded.ok() ? QString() : loaded.error().message));
    // Checked first because first() may not be called on an empty list.
    QVERIFY(!server.requests("/tone.mp3").isEmpty());
    QCOMPARE(server.requests("/tone.mp3").first().header("X-Corvane-Test"), QByteArray("one"));
    // FFmpeg's whitelist limits which protocols may be opened, including those an opened stream
    // leads to. This list has no "file", so a remote source cannot lead to a local file. It is
    // checked for the stream and for the demuxer, as each has its own options.
    QVERIFY(player->option(QStringLiteral("options/stream-lavf-o")).contains(QStringLiteral("protocol_whitelist=http,https,tls,tcp,crypto")));
    QVERIFY(player->option(QStringLiteral("options/demuxer-lavf-o")).contains(QStringLiteral("protocol_whitelist=http,https,tls,tcp,crypto")));
    // A local file afterwards reaches local protocols only.
    QVERIFY(testsupport::awaitTask(player->load(MediaSource::file(m_tone))).ok());
    // The same player is used again on purpose: the list has to be replaced on each load. Had the
    // earlier one remained, a local file could still reach http and tcp.
    QVERIFY(player->option(QStringLiteral("options/stream-lavf-o")).contains(QStringLiteral("protocol_whitelist=file,crypto,data")));
    QVERIFY(player->option(QStringLiteral("options/demuxer-lavf-o")).contains(QStringLiteral("protocol_whitelist=file,crypto,data")));
}

// A file someone handed the user: a ".mp4" that is a playlist naming a segment on a listener. The
// listener hears nothing, whichever way the file is opened; one that says so at once is refused
// with that reason, and one that hides the address past the part read first finds no protocol to
// reach it by.
void MpvMediaPlayerTest::localPlaylistNamingTheNetworkReachesNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("head");
    // True when the address stands near the start of the file, where the load must be refused with
    // a clear reason; false when padding pushes it further back, where any failure will do.
    QTest::addColumn<bool>("named");
    const QByteArray hls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n";
    // 6000 lines of 15 bytes put 90000 bytes in front of the address.
    const QByteArray padding = QByteArray("#EXT-X-PADDING\n").repeated(6000);
    for (const auto &[name, kind] : {std::pair{"path", MediaSource::Kind::FilePath}, std::pair{"file URL", MediaSource::Kind::FileUrl},
                                     std::pair{"generic demuxer", MediaSource::Kind::FileDemuxer}}) {
        // HLS is tried through each of the three ways of opening a file, because each has to keep
        // the network out.
        QTest::addRow("HLS, %s", name) << int(kind) << hls << true;
        QTest::addRow("HLS past the head, %s", name) << int(kind) << hls + padding << false;
    }
    // Without the HLS tags this is a plain M3U list, another format that can name addresses.
    QTest::addRow("plain list past the head") << int(MediaSource::Kind::FilePath) << QByteArray("#EXTM3U\n") + padding << false;
    // A PLS list names its entries as FileN= lines, the first of them past the part read first.
    QTest::addRow("PLS, named") << int(MediaSource::Kind::FilePath) << QByteArray("[playlist]\n") << true;
    // 4000 lines of 23 bytes, 92000 in total, stand before the first entry.
    QTest::addRow("PLS past the head") << int(MediaSource::Kind::FilePath)
                                       << QByteArray("[playlist]\n") + QByteArray("Title9=padding padding\n").repeated(4000) << false;
}

void MpvMediaPlayerTest::localPlaylistNamingTheNetworkReachesNothing()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, head);
    QFETCH(bool, named);
    testsupport::ScriptedHttpServer server;
    QVERIFY(server.listen());
    // The address really answers, so a player that followed it would get data and leave a request
    // in the server's record.
    server.serve("/leak.ts", testsupport::ScriptedResponse::ok(QByteArray(4096, 'G'), "video/mp2t"));
    // The ".mp4" ending hides what the file is; its content has to decide. The rows share this
    // name, and opening with Truncate drops what the row before wrote.
    const QString path = m_dir + QStringLiteral("/handed.mp4");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray address = server.url("/leak.ts?who=local-file").toEncoded();
    // Chooses how the address is written: a PLS list needs a FileN= line, the M3U kinds an #EXTINF
    // line with the address below it. The padded PLS head starts the same way and is matched too.
    if (head.startsWith("[playlist]"))
        file.write(head + "File1=" + address + "\nNumberOfEntries=1\nVersion=2\n");
    else
        file.write(head + "#EXTINF:10,\n" + address + "\n#EXT-X-ENDLIST\n");
    // Closing writes out what is still buffered, so the player reads the whole file.
    file.close();
    auto player = makePlayer();
    const platform::Status loaded = testsupport::awaitTask(player->load(MediaSource::file(path, MediaSource::Kind(kind))));
    QVERIFY(!loaded.ok());
    // A hidden address fails later and for another reason, so code and message are fixed only for
    // the named rows.
    if (named) {
        QCOMPARE(loaded.error().code, platform::Error::Code::Denied);
        QVERIFY(loaded.error().message.contains(QStringLiteral("addresses on the network")));
    }
    // Counts requests for any path, not just the segment's.
    QCOMPARE(server.requests().size(), 0);
    // The same player still plays a real file after it.
    QVERIFY(testsupport::awaitTask(player->load(MediaSource::file(m_tone))).ok());
    // Counted again after the second load, which gives a late request from the refused file time
    // to show up.
    QCOMPARE(server.requests().size(), 0);
}

// Audio needs no window system, so a core application is enough. The slot defined below still
// runs, through its declaration in the class.
QTEST_GUILESS_MAIN(MpvMediaPlayerTest)
#include "mpvmediaplayertest.moc"

void MpvMediaPlayerTest::anAudioPlayerMakesItsCoreOnFirstLoad()
{
    // The back-end's players (the audio engine makes two at start) have no mpv handle yet.
    const std::unique_ptr<platform::MediaPlayer> made = platform::mpvPlayerBackends().audio({});
    // hasCore() is asked on the libmpv player itself, so the base pointer is cast first.
    auto *backEnd = qobject_cast<MpvMediaPlayer *>(made.get());
    QVERIFY(backEnd);
    QVERIFY(!backEnd->hasCore());

    // What is asked before the first load waits for the handle and is not lost.
    const auto silent = [] { return std::make_unique<MpvMediaPlayer>(MpvMediaPlayer::Options{{}, QStringLiteral("null")}); };
    // Built directly with the null output, since this player goes on to load and play.
    auto player = silent();
    player->setVolume(0.5);
    player->setSpeed(1.5);
    player->pause();
    QVERIFY(!player->hasCore());
    // Without a handle the player answers from what it was told, so callers can read the values
    // back at once.
    QCOMPARE(player->volume(), 0.5);
    QCOMPARE(player->speed(), 1.5);
    QCOMPARE(player->processingState(), ProcessingState::Idle);

    QVERIFY(testsupport::awaitTask(player->load(MediaSource::file(m_tone))).ok());
    QVERIFY(player->hasCore());
    // The player's volume runs from 0 to 1 and mpv's from 0 to 100, so 0.5 is read back as 50.
    // This also shows that the value reached the new handle.
    QCOMPARE(player->option(QStringLiteral("volume")), QStringLiteral("50.000000"));
    QCOMPARE(player->option(QStringLiteral("speed")), QStringLiteral("1.500000"));
    // The pause() from before the load still holds, so the file waits for play().
    QVERIFY(!player->playing());
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->processingState(), ProcessingState::Completed, 10000);

    // A play asked for before the first load starts the file once it is loaded, as with a handle.
    auto early = silent();
    early->play();
    QVERIFY(!early->hasCore());
    // playing() reports the wish to play, although there is no handle and no file yet.
    QVERIFY(early->playing());
    QVERIFY(testsupport::awaitTask(early->load(MediaSource::file(m_tone))).ok());
    // The early play() must reach mpv as "not paused"; no second play() follows, so the file could
    // not reach its end otherwise.
    QCOMPARE(early->option(QStringLiteral("pause")), QStringLiteral("no"));
    QTRY_COMPARE_WITH_TIMEOUT(early->processingState(), ProcessingState::Completed, 10000);
}
