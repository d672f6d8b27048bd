#include "audio/fakeaudioengine.h"
#include "platform/httpclient.h"
#include "support/scriptedhttpserver.h"

#include <QSignalSpy>
#include <QTest>

using namespace corvane;
using audio::AudioManager;
using audio::ResolvedAudio;
using audio::LibraryTrack;
using platform::ProcessingState;
using testsupport::ScriptedHttpServer;
using testsupport::ScriptedResponse;

using testsupport::watch;

// Online starts on scripted players in virtual time, against a stream host on loopback: the disk
// cache, the two ways of setting a stream, and the download fallback with its replay from disk.
class AudioOnlineStartTest : public QObject, public testsupport::FakeAudioEngine {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cachedCopyNeedsMoreThan64KiB_data();
    void cachedCopyNeedsMoreThan64KiB();
    void secondAttemptJoinsAtSevenSeconds();
    void playingStreamStartsNoDownload();
    void silentStreamIsDownloadedAndReplaysFromTheStart();
    void playlistBodyIsNeverKept();
    void expiredLinkIsResolvedAgainOnce();
    void silentStartIsRestartedOnce();
    void bufferingStartIsLeftAlone();
    void pausedDuringTheDownloadLoadsWithoutPlaying();
    void nextTracksAreResolvedAhead();

private:
    void customize(AudioManager::Services &services) override;
    QStringList loads() const { return main().calls().filter(QStringLiteral("load ")); }

    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<platform::HttpClient> m_http;
    QString m_stream;
    int m_resolves = 0;
    QStringList m_resolved;
    LibraryTrack m_track;
};

void AudioOnlineStartTest::init()
{
    m_server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(m_server->listen());
    m_http = std::make_unique<platform::HttpClient>();
    m_stream = m_server->url("/a.m4a").toString();
    m_track = LibraryTrack::directUrl(QStringLiteral("https://cdn.example/song.m4a"));
    m_resolves = 0;
    m_resolved.clear();
    startEngine(QStringLiteral("onlinestart"));
    m_script->fallback.durationMs = 200000;
}

void AudioOnlineStartTest::cleanup()
{
    stopEngine();
    m_http.reset();
    m_server.reset();
}

void AudioOnlineStartTest::customize(AudioManager::Services &services)
{
    services.http = m_http.get();
    services.resolve = [this](const QString &link) -> QCoro::Task<ResolvedAudio> {
        ++m_resolves;
        m_resolved.append(link);
        co_return ResolvedAudio{m_stream, link, QStringLiteral("Song"), QStringLiteral("cdn.example"), std::nullopt, false, std::nullopt};
    };
}

void AudioOnlineStartTest::cachedCopyNeedsMoreThan64KiB_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("fromDisk");
    QTest::addRow("65,536 bytes: streamed") << 65536 << false;
    QTest::addRow("65,537 bytes: from disk") << 65537 << true;
}

void AudioOnlineStartTest::cachedCopyNeedsMoreThan64KiB()
{
    QFETCH(int, bytes);
    QFETCH(bool, fromDisk);
    const QString cached = m_manager->remote().audioCacheFileFor(m_track.id());
    QDir().mkpath(QFileInfo(cached).absolutePath());
    QFile file(cached);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'a'));
    file.close();
    auto outcome = watch(m_manager->runner().playTracks({m_track}, 0));
    run(0);
    run(2000);
    QVERIFY(outcome->done);
    QCOMPARE(outcome->error, QString());
    QCOMPARE(m_resolves, fromDisk ? 0 : 1);
    QCOMPARE(loads().size(), 1);
    QCOMPARE(loads().first().contains(cached), fromDisk);
    QVERIFY(main().playing());
    QCOMPARE(m_server->requests().size(), 0);
}

void AudioOnlineStartTest::secondAttemptJoinsAtSevenSeconds()
{
    // The first way of setting the stream fails at once; the second still waits for its 7 s.
    m_script->sources[m_stream].failFirstLoads = 1;
    m_script->sources[m_stream].durationMs = 200000;
    auto outcome = watch(m_manager->runner().playTracks({m_track}, 0));
    run(0);
    run(6900);
    QCOMPARE(loads().size(), 1);
    QVERIFY(!outcome->done);
    run(100);
    run(2000);
    QCOMPARE(loads().size(), 2);
    QVERIFY(outcome->done);
    QCOMPARE(outcome->error, QString());
    QVERIFY(main().playing());
}

void AudioOnlineStartTest::playingStreamStartsNoDownload()
{
    watch(m_manager->runner().playTracks({m_track}, 0));
    run(0);
    run(20000);
    QVERIFY(main().positionMs() > 15000);
    QCOMPARE(m_server->requests().size(), 0);
    QCOMPARE(loads().size(), 1);
}

void AudioOnlineStartTest::silentStreamIsDownloadedAndReplaysFromTheStart()
{
    m_script->sources[m_stream].silent = true;
    const QByteArray audioBytes = ScriptedHttpServer::makeBody(70000);
    m_server->serve("/a.m4a", ScriptedResponse::ok(audioBytes, "audio/mp4"));
    watch(m_manager->runner().playTracks({m_track}, 0));
    run(0);
    run(1500); // the hedge: not playing past 1 s at 1.5 s
    const QString cached = m_manager->remote().audioCacheFileFor(m_track.id());
    QTRY_VERIFY(QFileInfo(cached).size() == audioBytes.size());
    QTRY_VERIFY(loads().size() == 2);
    run(0);
    QVERIFY(loads().last().contains(cached));
    QVERIFY(loads().last().endsWith(QStringLiteral("@0")));
    QVERIFY(!QFileInfo::exists(cached + QStringLiteral(".part")));
    QCOMPARE(m_server->requestCount("/a.m4a"), 1);
    // The next play of the track comes from disk, with no request and no resolution.
    makeManager();
    m_resolves = 0;
    watch(m_manager->runner().playTracks({m_track}, 0));
    run(0);
    QCOMPARE(loads().size(), 1);
    QVERIFY(loads().first().contains(cached));
    QCOMPARE(m_resolves, 0);
    QCOMPARE(m_server->requestCount("/a.m4a"), 1);
}

void AudioOnlineStartTest::playlistBodyIsNeverKept()
{
    m_script->sources[m_stream].silent = true;
    m_server->serve("/a.m4a", ScriptedResponse::ok("#EXTM3U\n#EXT-X-VERSION:3\n" + QByteArray(70000, '#'), "audio/mp4"));
    watch(m_manager->runner().playTracks({m_track}, 0));
    run(0);
    run(1500);
    QTRY_VERIFY(m_server->requestCount("/a.m4a") >= 1);
    QTRY_VERIFY(!m_manager->activity().resolving());
    const QString cached = m_manager->remote().audioCacheFileFor(m_track.id());
    QVERIFY(!QFileInfo::exists(cached));
    QVERIFY(!QFileInfo::exists(cached + QStringLiteral(".part")));
    QCOMPARE(loads().size(), 1);
}

void AudioOnlineStartTest::expiredLinkIsResolvedAgainOnce()
{
    // The stream stays silent and every download of it is refused: one fresh resolution and one
    // more try, then the item is reported as failed.
    m_script->sources[m_stream].silent = true;
    m_server->serve("/a.m4a", ScriptedResponse::withStatus(403));
    QSignalSpy failed(m_manager.get(), &AudioManager::advanceFailed);
    watch(m_manager->runner().playTracks({m_track}, 0));
    run(0);
    run(1500);
    QTRY_VERIFY(m_server->requestCount("/a.m4a") == 2);
    QTRY_VERIFY(!failed.isEmpty());
    QCOMPARE(failed.first().first().toInt(), 0);
    QCOMPARE(m_resolves, 2);
    run(5000);
    QCOMPARE(m_server->requestCount("/a.m4a"), 2);
}

void AudioOnlineStartTest::silentStartIsRestartedOnce()
{
    // A stream that says it plays and is ready but never moves, with no download to fall back on:
    // the guard restarts it once at 15 s, from where it stood, and never a second time.
    m_script->sources[m_stream].silent = true;
    m_server->serve("/a.m4a", ScriptedResponse::withStatus(500));
    watch(m_manager->runner().playTracks({m_track}, 0));
    run(0);
    run(1500);
    QTRY_VERIFY(m_server->requestCount("/a.m4a") == 1);
    QTRY_VERIFY(!m_manager->activity().resolving());
    QCOMPARE(loads().size(), 1);
    run(13000);
    QCOMPARE(loads().size(), 1);
    run(1000);
    QTRY_VERIFY(loads().size() == 2);
    QCOMPARE(loads().last(), loads().first());
    QVERIFY(main().playing());
    run(40000);
    QCOMPARE(loads().size(), 2);
    QCOMPARE(m_resolves, 1);
}

void AudioOnlineStartTest::bufferingStartIsLeftAlone()
{
    // Still buffering at the 15 s mark: the stream is on its way, so the guard does not restart it.
    m_script->sources[m_stream].stallAtMs = 0;
    m_server->serve("/a.m4a", ScriptedResponse::withStatus(500));
    watch(m_manager->runner().playTracks({m_track}, 0));
    run(0);
    run(1500);
    QTRY_VERIFY(m_server->requestCount("/a.m4a") == 1);
    QTRY_VERIFY(!m_manager->activity().resolving());
    run(20000);
    QVERIFY(main().playing());
    QCOMPARE(main().processingState(), ProcessingState::Buffering);
    QCOMPARE(loads().size(), 1);
}

void AudioOnlineStartTest::pausedDuringTheDownloadLoadsWithoutPlaying()
{
    m_script->sources[m_stream].silent = true;
    const QByteArray audioBytes = ScriptedHttpServer::makeBody(70000);
    m_server->serve("/a.m4a", ScriptedResponse::ok(audioBytes, "audio/mp4"));
    watch(m_manager->runner().playTracks({m_track}, 0));
    run(0);
    run(1500);
    // The download is under way (its answer has not been read yet) when the user pauses.
    m_manager->pause();
    const QString cached = m_manager->remote().audioCacheFileFor(m_track.id());
    QTRY_VERIFY(loads().size() == 2);
    QTRY_VERIFY(!m_manager->activity().resolving());
    run(500);
    QVERIFY(loads().last().contains(cached));
    QVERIFY(!main().playing());
    QCOMPARE(main().positionMs(), 0);
}

void AudioOnlineStartTest::nextTracksAreResolvedAhead()
{
    // The next track is resolved while the first plays, the one after it from the half-way point,
    // and the advance then takes the prefetched stream without resolving again.
    const QList<LibraryTrack> tracks{m_track, LibraryTrack::directUrl(QStringLiteral("https://cdn.example/two.m4a")),
                                     LibraryTrack::directUrl(QStringLiteral("https://cdn.example/three.m4a"))};
    watch(m_manager->runner().playTracks(tracks, 0));
    run(0);
    run(2000);
    QCOMPARE(m_resolved, QStringList({tracks[0].ref, tracks[1].ref}));
    run(97000); // 99 s of 200
    QCOMPARE(m_resolved.size(), 2);
    run(2000);
    QCOMPARE(m_resolved, QStringList({tracks[0].ref, tracks[1].ref, tracks[2].ref}));
    run(102000);
    QCOMPARE(m_manager->playQueue().currentIndex(), 1);
    QVERIFY(main().playing());
    QCOMPARE(m_resolved.size(), 3);
    QCOMPARE(loads().size(), 2);
}

QTEST_GUILESS_MAIN(AudioOnlineStartTest)
#include "audioonlinestarttest.moc"
