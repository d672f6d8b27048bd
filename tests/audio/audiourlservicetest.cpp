/*
 * Checks the link service over a scripted video-site client: how links are classified, which
 * stream is picked, how long results are kept, and how music searches for a radio queue are built,
 * filtered and spread over artists. Each test gets a fake clock, its own preferences and a new
 * script, and the service makes its clients through a factory that shares this script. Tests
 * therefore steer the site's answers through the script and read back how often it was asked. Time
 * moves only when a test moves the clock, which makes ages and overlapping requests exact. Rules
 * that need no state are called as static functions, mostly from data tables.
 */
#include "audio/audiourlservice.h"
#include "audio/videositeclient.h"
#include "platform/clock.h"
#include "platform/prefsstore.h"
#include "support/awaittask.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <limits>
#include <optional>

using namespace corvane;
using audio::AudioUrlKind;
using audio::AudioUrlService;
using audio::ResolvedAudio;
using audio::SiteAudioStream;
using audio::YouTubeMusicSearchResult;

namespace {

// The video site as a script: every video has one AAC stream of 128 kbit/s and a length of 200 s;
// manifests answer after manifestMs of virtual time.
struct SiteScript {
    // Both counters sit in the script and not in the client, so they add up over all clients the
    // service makes.
    int manifestCalls = 0;
    int detailCalls = 0;
    // At zero the client answers without suspending at all.
    qint64 manifestMs = 0;
    // Holds each query in the order asked, including those that have no page.
    QStringList searches;
    // Keyed by the exact query text; a query without an entry finds nothing.
    QHash<QString, QList<audio::SiteVideo>> pages;
};

// Holds the script by shared pointer, so the counts can still be read after the service has closed
// or destroyed a client.
class ScriptedSorvex : public audio::ISorvex {
public:
    explicit ScriptedSorvex(std::shared_ptr<SiteScript> script)
        : m_script(std::move(script))
    {
    }
    QCoro::Task<QList<SiteAudioStream>> audioStreams(QString videoId, audio::SiteProfile) override
    {
        // Counted before the wait, so a request that is still pending or is given up counts too.
        ++m_script->manifestCalls;
        if (m_script->manifestMs > 0) {
            // The wait runs on virtual time: it ends when a test advances the fake clock by
            // manifestMs, not after real milliseconds.
            auto wait = platform::afterMs(m_script->manifestMs, &m_context);
            co_await wait;
        }
        // The address ends in the video id, so a test can tell from the stream which video was
        // asked for. The codec string mp4a.40.2 stands for AAC-LC.
        co_return QList<SiteAudioStream>{{QStringLiteral("https://r1.googlevideo.com/") + videoId, QStringLiteral("mp4"),
                                          QStringLiteral("mp4a.40.2"), 128000, std::nullopt, QString()}};
    }
    QCoro::Task<audio::SiteVideo> video(QString idOrUrl) override
    {
        ++m_script->detailCalls;
        audio::SiteVideo video;
        // The argument is taken over unparsed, whether it is an id or a whole link.
        video.id = idOrUrl;
        video.title = QStringLiteral("Song ") + idOrUrl;
        video.author = QStringLiteral("Nova Reyes");
        video.durationMs = 200000;
        co_return video;
    }
    QCoro::Task<std::optional<QList<audio::SiteVideo>>> relatedVideos(audio::SiteVideo) override { co_return std::nullopt; }
    QCoro::Task<QList<audio::SiteVideo>> search(QString query) override
    {
        m_script->searches.append(query);
        // A missing key gives an empty list, not an error, so a test without pages sees all
        // searches succeed with no results.
        co_return m_script->pages.value(query);
    }
    void close() override {}

private:
    std::shared_ptr<SiteScript> m_script;
    QObject m_context;
};

SiteAudioStream stream(qint64 kbits, const QString &codec = QStringLiteral("mp4a.40.2"))
{
    return {QStringLiteral("https://s/%1").arg(kbits), QStringLiteral("mp4"), codec, kbits * 1000, std::nullopt, QString()};
}

// Pads the number to two digits: watch(1) has the id vid01abcdef. From 0 to 99 that keeps the 11
// characters of a real video id.
QString watch(int i) { return QStringLiteral("https://www.youtube.com/watch?v=vid%1abcdef").arg(i, 2, 10, QLatin1Char('0')); }

// An empty title becomes "Song " and the id. The length is 200 s unless the test changes it.
YouTubeMusicSearchResult hit(const QString &id, const QString &author, const QString &title = {})
{
    return {id, title.isEmpty() ? QStringLiteral("Song ") + id : title, author, QString(), std::nullopt, 200000};
}

// What a resolution ended with: its stream, or the failure's text.
QCoro::Task<QString> outcomeOf(AudioUrlService *service, QString link)
{
    // An exception thrown inside the awaited task comes out at co_await, so one comparison can
    // cover both success and failure.
    try {
        const ResolvedAudio audio = co_await service->resolve(link);
        co_return audio.streamUrl;
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
}

} // namespace

// The link resolver and the music search over a scripted video-site client, in virtual time.
class AudioUrlServiceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void classify_data();
    void classify();
    void streamPick_data();
    void streamPick();
    void hostileBitRatesAreUnknown_data();
    void hostileBitRatesAreUnknown();
    void cacheLifetime_data();
    void cacheLifetime();
    void concurrentResolvesShareOne();
    void playlistLinkIsNoTrack();
    void playlistsComeFromTheServiceOfEachLinkService();
    void warmTriesFour();
    void durationsKeepEightHundred();
    void seedCleaning_data();
    void seedCleaning();
    void nonMusic_data();
    void nonMusic();
    void titleOnlyRadioQueries();
    void artistCaps();
    void interleave();

private:
    AudioUrlService::Services services();

    std::unique_ptr<platform::FakeClock> m_clock;
    std::unique_ptr<platform::PrefsStore> m_prefs;
    std::shared_ptr<SiteScript> m_site;
    std::unique_ptr<AudioUrlService> m_service;
};

void AudioUrlServiceTest::init()
{
    m_clock = std::make_unique<platform::FakeClock>();
    // A fixed wall time makes the ages in the cache test exact and independent of the day the test
    // runs.
    m_clock->setWallTime(QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC));
    m_prefs = std::make_unique<platform::PrefsStore>();
    m_site = std::make_shared<SiteScript>();
    // The factory captures this shared pointer and not the test object, so the clients and the
    // test look at the same script.
    const std::shared_ptr<SiteScript> site = m_site;
    m_service = std::make_unique<AudioUrlService>(
        AudioUrlService::Services{[site] { return std::make_unique<ScriptedSorvex>(site); }, m_prefs.get()});
}

void AudioUrlServiceTest::cleanup()
{
    // The service goes first, so that it is never alive without the clock it was used with.
    m_service.reset();
    m_clock.reset();
}

void AudioUrlServiceTest::classify_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<AudioUrlKind>("kind");
    QTest::addRow("blank") << QStringLiteral("  ") << AudioUrlKind::Unsupported;
    QTest::addRow("ftp") << QStringLiteral("ftp://host/a.mp3") << AudioUrlKind::Unsupported;
    QTest::addRow("no scheme") << QStringLiteral("host/a.mp3") << AudioUrlKind::Unsupported;
    // The file extension counts in any case, and the query after it is not part of the path.
    QTest::addRow("upper-case mp3 with a query") << QStringLiteral("https://cdn.example/A.MP3?sig=1") << AudioUrlKind::DirectAudio;
    QTest::addRow("a web page") << QStringLiteral("https://cdn.example/page") << AudioUrlKind::Unsupported;
    QTest::addRow("watch link") << QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk") << AudioUrlKind::Youtube;
    // The list decides over the video: a link that names both is a playlist when the list id is
    // one the service accepts, here one beginning with RD.
    QTest::addRow("mix list") << QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk&list=RDabc") << AudioUrlKind::YoutubePlaylist;
    QTest::addRow("lower-case pl") << QStringLiteral("https://youtube.com/playlist?list=plxyz") << AudioUrlKind::YoutubePlaylist;
    // A list of WL does not turn the link into a playlist. The video it names remains, so it is
    // treated as a single track.
    QTest::addRow("watch later") << QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk&list=WL") << AudioUrlKind::Youtube;
    // Judged by the host as parsed: a host that only holds the site's name is another site.
    QTest::addRow("site name inside another host") << QStringLiteral("https://youtube.com.evil.test/watch?v=abcdefghijk") << AudioUrlKind::Unsupported;
    // This host is not the video site, so only the path counts, and .mp3 makes it direct audio.
    // The row above has a foreign host too, but no audio file in its path.
    QTest::addRow("site name as a prefix") << QStringLiteral("https://notyoutube.com/a.mp3") << AudioUrlKind::DirectAudio;
    // A list id of a single letter P is not accepted as a playlist, and the link falls back to its
    // video.
    QTest::addRow("one-character list") << QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk&list=P") << AudioUrlKind::Youtube;
}

void AudioUrlServiceTest::classify()
{
    QFETCH(QString, link);
    QFETCH(AudioUrlKind, kind);
    QCOMPARE(AudioUrlService::classify(link), kind);
}

void AudioUrlServiceTest::streamPick_data()
{
    QTest::addColumn<QList<SiteAudioStream>>("streams");
    QTest::addColumn<QString>("chosen");
    // The streams are listed out of order, so the choice cannot rest on position. The middle rate
    // wins over both the larger and the smaller one.
    QTest::addRow("48/128/256") << QList<SiteAudioStream>{stream(256), stream(48), stream(128)} << QStringLiteral("https://s/128");
    // Without a 128 the higher rate is taken and not the 48.
    QTest::addRow("48/256") << QList<SiteAudioStream>{stream(48), stream(256)} << QStringLiteral("https://s/256");
    // Between two low rates the smaller wins, so the rule is not simply "the higher one unless it
    // is too high".
    QTest::addRow("32/48") << QList<SiteAudioStream>{stream(48), stream(32)} << QStringLiteral("https://s/32");
    // The codec mp4a.40.5 is HE-AAC. At 128 it loses to 256, although an AAC-LC stream of the same
    // rate wins in the first row.
    QTest::addRow("HE-AAC 128 beside 256") << QList<SiteAudioStream>{stream(128, QStringLiteral("mp4a.40.5")), stream(256)}
                                           << QStringLiteral("https://s/256");
}

void AudioUrlServiceTest::streamPick()
{
    QFETCH(QList<SiteAudioStream>, streams);
    QFETCH(QString, chosen);
    QCOMPARE(AudioUrlService::pickFastStartAudioStream(streams).url, chosen);
}

// A rate the site states that no qint64 holds, or below zero, is an unknown rate (0), never a
// wrapped number that would sort before every real one.
void AudioUrlServiceTest::hostileBitRatesAreUnknown_data()
{
    QTest::addColumn<std::optional<double>>("kbits");
    QTest::addColumn<QString>("text");
    // The text rows leave the numeric rate empty, so that the text is what has to be read.
    const auto none = std::optional<double>();
    QTest::addRow("1e300 kbit/s") << std::optional<double>(1e300) << QString();
    // 2^63 bit/s is 9223372036854775.808 kbit/s. Doubles of this size lie 2 apart and cannot hold
    // the fraction, so one per cent is added to land clearly beyond the limit.
    QTest::addRow("just past 2^63 bit/s") << std::optional<double>(9223372036854775.808 * 1.01) << QString();
    // NaN compares false with every number, so a check such as "below zero or above the maximum"
    // would let it pass.
    QTest::addRow("NaN kbit/s") << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << QString();
    QTest::addRow("infinite kbit/s") << std::optional<double>(std::numeric_limits<double>::infinity()) << QString();
    QTest::addRow("-1 kbit/s") << std::optional<double>(-1.0) << QString();
    // The largest qint64 has 19 digits, so this number does not fit even before kilobits are
    // turned into bits.
    QTest::addRow("text of 23 digits") << none << QStringLiteral("99999999999999999999999 Kbit/s");
    // One more than the largest qint64, 9223372036854775807. The unit is already bit/s, so the
    // limit is met without any multiplication.
    QTest::addRow("text of 2^63") << none << QStringLiteral("9223372036854775808 bit/s");
    // The largest double is about 1.8e308, a number of 309 digits, so 400 nines are too large for
    // a double as well.
    QTest::addRow("text past a double") << none << QString(QString(400, u'9') + QStringLiteral(" Kbit/s"));
}

void AudioUrlServiceTest::hostileBitRatesAreUnknown()
{
    QFETCH(std::optional<double>, kbits);
    QFETCH(QString, text);
    // The exact bit rate is left empty, which makes the function fall back on the value under
    // test.
    const SiteAudioStream hostile{QStringLiteral("https://s/hostile"), QStringLiteral("mp4"), QStringLiteral("mp4a.40.2"),
                                  std::nullopt, kbits, text};
    QCOMPARE(AudioUrlService::streamBitrateBits(hostile), qint64(0));
}

void AudioUrlServiceTest::cacheLifetime_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<bool>("fresh");
    // 719 minutes are 43,140,000 ms, one minute short of the 43,200,000 ms in 12 hours.
    QTest::addRow("direct, 11 h 59 min") << QStringLiteral("https://cdn.example/a.mp3") << qint64((11 * 60 + 59) * 60000) << true;
    // An entry of exactly 12 hours already counts as expired; the limit itself is not included.
    QTest::addRow("direct, 12 h") << QStringLiteral("https://cdn.example/a.mp3") << qint64(12 * 3600000) << false;
    // Links to the video site have a shorter life: 179 minutes are still fresh, and exactly 180
    // are not.
    QTest::addRow("video site, 2 h 59 min") << watch(1) << qint64((2 * 60 + 59) * 60000) << true;
    QTest::addRow("video site, 3 h") << watch(1) << qint64(3 * 3600000) << false;
}

void AudioUrlServiceTest::cacheLifetime()
{
    QFETCH(QString, link);
    QFETCH(qint64, ageMs);
    QFETCH(bool, fresh);
    // The entry is stored at the fake clock's present time, which is why the clock is moved only
    // afterwards.
    m_service->prime(ResolvedAudio{QStringLiteral("https://primed/stream"), link, QStringLiteral("t"), QStringLiteral("a"),
                                   std::nullopt, AudioUrlService::classify(link) == AudioUrlKind::Youtube, 200000});
    m_clock->setWallTime(m_clock->now().addMSecs(ageMs));
    const ResolvedAudio audio = testsupport::awaitTask(m_service->resolve(link));
    // A fresh entry returns the primed address. Any other address shows that the entry was passed
    // over and the link resolved again.
    QCOMPARE(audio.streamUrl == QStringLiteral("https://primed/stream"), fresh);
    // For the four rows this expects true, false, true, true. After the call a video's length is
    // known whether or not its entry had expired, while an expired direct link has none.
    QCOMPARE(m_service->cachedDurationFor(link).has_value(), fresh || AudioUrlService::classify(link) == AudioUrlKind::Youtube);
}

void AudioUrlServiceTest::concurrentResolvesShareOne()
{
    // The delay keeps the first request open while the second is made. With immediate answers the
    // second could simply be served from the cache.
    m_site->manifestMs = 500;
    // A QCoro task starts running when it is called, so this one is already under way before the
    // second link is asked for.
    QCoro::Task<ResolvedAudio> first = m_service->resolve(watch(1));
    // Tracking parameters do not make another key.
    QCoro::Task<ResolvedAudio> second = m_service->resolve(watch(1) + QStringLiteral("&si=tracking&t=3"));
    // Advancing by the full delay completes the pending wait; awaiting the tasks without it would
    // leave them waiting on a clock that stands still.
    m_clock->advance(500);
    const ResolvedAudio a = testsupport::awaitTask(std::move(first));
    const ResolvedAudio b = testsupport::awaitTask(std::move(second));
    QCOMPARE(a, b);
    QCOMPARE(a.streamUrl, QStringLiteral("https://r1.googlevideo.com/vid01abcdef"));
    QCOMPARE(a.durationMs, 200000);
    QVERIFY(a.isYouTube);
    // Two separate resolutions would have asked for the details twice.
    QCOMPARE(m_site->detailCalls, 1);
    QVERIFY(m_site->manifestCalls <= 2); // the two profiles of one race
}

void AudioUrlServiceTest::playlistLinkIsNoTrack()
{
    const QString link = QStringLiteral("https://www.youtube.com/watch?v=vid01abcdef&list=PLxyz");
    // Even an entry primed under this very link does not make it a track: the accepted list id
    // makes it a playlist, and resolve() refuses it.
    m_service->prime(ResolvedAudio{QStringLiteral("https://primed"), link, {}, {}, std::nullopt, true, std::nullopt});
    QCOMPARE(testsupport::awaitTask(outcomeOf(m_service.get(), link)), QStringLiteral("This URL is not a supported audio source."));
}

namespace {

// A playlist service that answers one playlist of its own name.
class NamedPlaylists : public audio::IPlaylistService {
public:
    explicit NamedPlaylists(QString name)
        : m_name(std::move(name))
    {
    }
    QCoro::Task<std::optional<QVariantMap>> previewYouTubePlaylist(QString) override
    {
        co_return QVariantMap{{QStringLiteral("title"), m_name}, {QStringLiteral("videoCount"), 1}};
    }
    QCoro::Task<QList<QVariantMap>> resolveYouTubePlaylist(QString) override
    {
        // The outer braces are the list, the next pair its single map, and the inner pairs are the
        // map's keys and values.
        co_return QList<QVariantMap>{{{QStringLiteral("url"), QStringLiteral("https://www.youtube.com/watch?v=") + m_name},
                                      {QStringLiteral("title"), m_name}}};
    }

private:
    QString m_name;
};

QCoro::Task<QString> previewTitle(AudioUrlService &service, QString link)
{
    try {
        const audio::YouTubePlaylistInfo info = co_await service.previewPlaylist(link);
        co_return info.title;
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
}

// The titles of the playlist's items, or the failure's text.
QCoro::Task<QStringList> listedTitles(AudioUrlService &service, QString link)
{
    try {
        QStringList titles;
        const QList<ResolvedAudio> items = co_await service.resolvePlaylist(link);
        for (const ResolvedAudio &item : items)
            titles.append(item.title);
        co_return titles;
    } catch (const std::exception &e) {
        co_return QStringList{QString::fromUtf8(e.what())};
    }
}

} // namespace

// Each link service lists playlists through the service it was made with, and one made with none
// has no playlists.
void AudioUrlServiceTest::playlistsComeFromTheServiceOfEachLinkService()
{
    const QString link = QStringLiteral("https://www.youtube.com/playlist?list=PL1");
    // Each name serves as title and as video id, so both are 11 characters long.
    NamedPlaylists first(QStringLiteral("first0000aa")), second(QStringLiteral("second000bb"));
    // The client factory is left empty: in this test playlists are read without a video-site
    // client.
    AudioUrlService one({.makeClient = {}, .prefs = m_prefs.get(), .playlists = &first});
    AudioUrlService two({.makeClient = {}, .prefs = m_prefs.get(), .playlists = &second});
    AudioUrlService none({.makeClient = {}, .prefs = m_prefs.get(), .playlists = nullptr});
    // The service made later is asked first. If the playlist service were shared between them,
    // both calls would give the same title.
    QCOMPARE(testsupport::awaitTask(previewTitle(two, link)), QStringLiteral("second000bb"));
    QCOMPARE(testsupport::awaitTask(previewTitle(one, link)), QStringLiteral("first0000aa"));
    QCOMPARE(testsupport::awaitTask(listedTitles(two, link)), QStringList{QStringLiteral("second000bb")});
    // Without a playlist service, preview and listing both fail, each with its own text. The
    // exception's name is part of that text.
    QCOMPARE(testsupport::awaitTask(previewTitle(none, link)), QStringLiteral("YouTubeExtractionException: Playlist unavailable."));
    QCOMPARE(testsupport::awaitTask(listedTitles(none, link)),
             QStringList{QStringLiteral("YouTubeExtractionException: Playlist is empty or private.")});
}

void AudioUrlServiceTest::warmTriesFour()
{
    // Puts one link in the cache beforehand, so the list below begins with two links that need no
    // request: this one and a direct audio file.
    m_service->prime(ResolvedAudio{QStringLiteral("https://primed"), watch(0), {}, {}, std::nullopt, true, std::nullopt});
    QStringList links{watch(0), QStringLiteral("https://cdn.example/a.mp3")};
    for (int i = 1; i <= 6; ++i)
        links.append(watch(i));
    testsupport::awaitTask(m_service->warm(links));
    // The cached and the direct link do not use up the allowance of four, so requests go out for
    // videos 1 to 4, and 5 and 6 stay untouched.
    QCOMPARE(m_site->detailCalls, 4);
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(m_service->hasCacheEntry(watch(i)), i <= 4);
}

void AudioUrlServiceTest::durationsKeepEightHundred()
{
    // The values follow the keys, so id0500 stands for 1500 ms and a value read back can be
    // checked against its id.
    QJsonObject stored;
    for (int i = 0; i < 800; ++i)
        stored.insert(QStringLiteral("id%1").arg(i, 4, 10, QLatin1Char('0')), 1000 + i);
    // Stored newest last, not in key order: the oldest is the first written.
    QByteArray text = "{\"zz-oldest\":5000";
    // The text is put together by hand because QJsonObject sorts its keys and would move zz-oldest
    // to the end. Here it stays first, followed by id0000 to id0799.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        text += ",\"" + it.key().toUtf8() + "\":" + QByteArray::number(it.value().toInteger());
    text += "}";
    m_prefs->setString(QString::fromLatin1(AudioUrlService::kDurationsKey), QString::fromUtf8(text));
    // Reads the preferences anew on each call, so it shows what was stored and not what the
    // service holds in memory.
    const auto keys = [this] {
        return QJsonDocument::fromJson(m_prefs->getString(QString::fromLatin1(AudioUrlService::kDurationsKey))->toUtf8()).object();
    };
    QCOMPARE(keys().size(), 801);
    // The new id makes 802 entries, two more than are kept, so the two written first have to go:
    // zz-oldest and id0000.
    m_service->primeYouTubeDuration(QStringLiteral("newvideo01"), 180000);
    QCOMPARE(keys().size(), 800);
    QVERIFY(keys().contains(QStringLiteral("newvideo01")));
    // Dropping entries by key order would have kept this one, since it sorts last.
    QVERIFY(!keys().contains(QStringLiteral("zz-oldest")));
    QVERIFY(!keys().contains(QStringLiteral("id0000")));
    // A known id read back answers without asking the site.
    QCOMPARE(testsupport::awaitTask(m_service->durationForYouTubeId(QStringLiteral("id0500"))), 1500);
    QCOMPARE(m_site->detailCalls, 0);
}

void AudioUrlServiceTest::seedCleaning_data()
{
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("cleaned");
    QTest::addRow("topic channel") << QStringLiteral("Nova Reyes - Topic") << QStringLiteral("Nova Reyes");
    QTest::addRow("vevo") << QStringLiteral("NovaReyes VEVO") << QStringLiteral("NovaReyes");
    // Nothing is left of a name that is only the channel suffix. The radio search further down
    // relies on this to treat such an artist as absent.
    QTest::addRow("only topic") << QStringLiteral("Topic") << QString();
}

void AudioUrlServiceTest::seedCleaning()
{
    QFETCH(QString, artist);
    QFETCH(QString, cleaned);
    QCOMPARE(AudioUrlService::cleanRadioSeedArtist(artist), cleaned);
}

void AudioUrlServiceTest::nonMusic_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("nonMusic");
    // Words in brackets about the video do not count against a song.
    QTest::addRow("artist - song (official video)") << QStringLiteral("Nova Reyes - Paper Boats (Official Video)") << qint64(180000) << false;
    QTest::addRow("best of") << QStringLiteral("Best of Nova Reyes") << qint64(180000) << true;
    QTest::addRow("1 hour") << QStringLiteral("Paper Boats 1 hour") << qint64(180000) << true;
    // In "Remix" the letters "mix" are only part of a word and the title passes, while "mix" as a
    // word of its own in the next row marks a compilation.
    QTest::addRow("(remix)") << QStringLiteral("Paper Boats (Remix)") << qint64(180000) << false;
    QTest::addRow("a mix") << QStringLiteral("Summer mix") << qint64(180000) << true;
    // The title alone would pass, as the rows above suggest; the length of 20 s decides.
    QTest::addRow("a 20 s clip") << QStringLiteral("Paper Boats") << qint64(20000) << true;
}

void AudioUrlServiceTest::nonMusic()
{
    QFETCH(QString, title);
    QFETCH(qint64, ms);
    QFETCH(bool, nonMusic);
    YouTubeMusicSearchResult result = hit(QStringLiteral("abc"), QStringLiteral("Nova Reyes"), title);
    // Replaces the 200 s that hit() sets, so each row controls both things that are judged.
    result.durationMs = ms;
    QCOMPARE(AudioUrlService::looksNonMusic(result), nonMusic);
}

void AudioUrlServiceTest::titleOnlyRadioQueries()
{
    testsupport::awaitTask(m_service->searchYouTubeMusicRadio({}, QString(), QStringLiteral("Paper Boats"), QString()));
    // A title without an artist is still enough for three queries. The script has no pages, so the
    // count shows the attempts and not the results.
    QCOMPARE(m_site->searches.size(), 3);
    // The artist "Topic" is cleaned to nothing and the title is only a bracketed note. No usable
    // seed remains, so the result is empty and, as the unchanged count shows, no search is sent.
    QVERIFY(testsupport::awaitTask(m_service->searchYouTubeMusicRadio({}, QStringLiteral("Topic"), QStringLiteral("(Official Video)"), QString()))
                .isEmpty());
    QCOMPARE(m_site->searches.size(), 3);
}

void AudioUrlServiceTest::artistCaps()
{
    // Twenty songs by one artist, two by the seed's, scored highest first.
    QList<AudioUrlService::RadioCandidate> candidates;
    // The scores run from 100 down to 81, so by score alone this artist would take all ten places
    // but a few.
    for (int i = 0; i < 20; ++i)
        candidates.append({hit(QStringLiteral("a%1").arg(i), QStringLiteral("Solo Star")), i, 100 - i});
    // Four songs by the seed's artist, scored 90 to 87 and so in the midst of the others. Their
    // second value goes on from 20, so no two candidates share one.
    for (int i = 0; i < 4; ++i)
        candidates.append({hit(QStringLiteral("s%1").arg(i), QStringLiteral("Nova Reyes")), 20 + i, 90 - i});
    const auto count = [](const QList<YouTubeMusicSearchResult> &list, const QString &artist) {
        // std::count_if returns a wider type; the cast gives QCOMPARE the same type on both sides.
        return int(std::count_if(list.begin(), list.end(), [&](const YouTubeMusicSearchResult &r) { return r.author == artist; }));
    };
    const QList<YouTubeMusicSearchResult> queue =
        AudioUrlService::selectDiversifiedRadioQueue(candidates, QStringLiteral("Nova Reyes"), 10);
    // The caps hold even when places stay free: 2 of 4 and 3 of 20 make 5 songs, although 10 were
    // asked for and more candidates are left.
    QCOMPARE(count(queue, QStringLiteral("Nova Reyes")), 2);
    QCOMPARE(count(queue, QStringLiteral("Solo Star")), 3);
}

void AudioUrlServiceTest::interleave()
{
    // Three of the five are by A, so the only order without neighbours by the same artist has A at
    // places 1, 3 and 5, with B and C between them.
    const QList<YouTubeMusicSearchResult> list{hit(QStringLiteral("1"), QStringLiteral("A")), hit(QStringLiteral("2"), QStringLiteral("A")),
                                               hit(QStringLiteral("3"), QStringLiteral("A")), hit(QStringLiteral("4"), QStringLiteral("B")),
                                               hit(QStringLiteral("5"), QStringLiteral("C"))};
    const QList<YouTubeMusicSearchResult> out = AudioUrlService::interleaveByArtist(list);
    // Reordering must neither lose nor repeat a song.
    QCOMPARE(out.size(), 5);
    for (qsizetype i = 1; i < out.size(); ++i)
        QVERIFY2(out.at(i).author != out.at(i - 1).author, qPrintable(out.at(i).videoId));
    // A queue of two keeps its order.
    const QList<YouTubeMusicSearchResult> two{list.at(0), list.at(1)};
    // Both songs are by A, so they cannot be separated, and the list must come back as it was.
    QCOMPARE(AudioUrlService::interleaveByArtist(two), two);
}

QTEST_GUILESS_MAIN(AudioUrlServiceTest)
#include "audiourlservicetest.moc"
